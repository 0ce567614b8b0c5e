// The feeds' merge of a reply into their rows, at list lengths a long scroll reaches: every page
// drops the secrets already shown, so its cost should grow with the rows, not with their square.
// A first page of n rows, one in ten a repeat of an earlier secret, replaces the list each time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/foundation/paths.h"
#include "src/homepage/qm_secret_table_view_controller.h"

namespace {

// Opens the merge step, as the feeds' tests do.
class MergingFeed : public QMAllSecretTableViewController {
 public:
  using QMSecretTableViewController::mergeRows;
};

QMHTTPManager::Secrets rows(int64_t count) {
  QMHTTPManager::Secrets secrets;
  for (int64_t i = 0; i < count; ++i) {
    auto row = std::make_shared<QMSecretInfo>();
    row->setSecretID(i % 10 == 9 ? 6200000000 + i / 2 : 6200000000 + i);
    secrets.push_back(std::move(row));
  }
  return secrets;
}

void BM_MergeFirstPage(benchmark::State& state) {
  ns::paths::ScopedTemporaryHome home;
  auto feed = std::make_shared<MergingFeed>();
  const auto page = rows(state.range(0));
  for (auto _ : state) {
    feed->mergeRows(-1, 500, 0, page);
    benchmark::DoNotOptimize(feed->secretInfoArray().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeFirstPage)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
