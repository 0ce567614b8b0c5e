// Pinyin of an address book's names, as the contact upload and the contact screen sort them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "src/util/py_pinyin.h"

namespace {

// Builds 120 names: each of the ten family characters followed by one of the twelve given parts
// written twice, such as 王伟伟. The Latin part gives names like 王AmyAmy, so mixed text goes through
// the conversion too.
std::vector<std::string> names() {
  const char* family[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
  const char* given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "Amy", "行"};
  std::vector<std::string> out;
  for (const char* f : family)
    for (const char* g : given) out.push_back(std::string(f) + g + g);
  return out;
}

void BM_StringConvert(benchmark::State& state) {
  auto all = names();
  // The cache is built before the loop, so its build is left out of this timing; BM_CacheBuild
  // measures the build on its own.
  PYPinyin::initCache();
  for (auto _ : state)
    for (const auto& name : all) benchmark::DoNotOptimize(PYPinyin::stringConvert(name));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_StringConvert);

void BM_Convert(benchmark::State& state) {
  auto all = names();
  for (auto _ : state)
    for (const auto& name : all) benchmark::DoNotOptimize(PYPinyin::convert(name));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_Convert);

void BM_CacheBuild(benchmark::State& state) {
  for (auto _ : state) {
    // Emptied first so that each iteration builds the cache from nothing.
    PYPinyin::clearCache();
    PYPinyin::initCache();
  }
}
BENCHMARK(BM_CacheBuild);

}  // namespace

BENCHMARK_MAIN();
