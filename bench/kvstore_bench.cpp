// The application's key-value store against the engine beneath it: setObjectForever and
// objectForKey of QMDatabaseOperator, beside raw leveldb Put and Get of the same bytes, so the
// cost of archiving, hashing the key and the expiry record shows as a ratio.
//
// The page is twenty feed rows as dictionaries with the fields of a secret model (the model
// classes live above the storage layer), archived as the feed caches them. Reads keep the store's
// one-in-twenty sweep, as the application sees it.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>

#include <memory>
#include <string>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "src/storage/grv_kvdb.h"
#include "src/storage/qm_database_operator.h"

namespace {

ns::Value secretPage() {
  ns::Array rows;
  for (int64_t i = 0; i < 20; ++i) {
    rows.push_back(ns::Dictionary{
        {"secretID", int64_t{6200000000} + i},
        {"userID", int64_t{81000000} + i * 7},
        {"colorID", 3},
        {"pictureURL", "http://img.invalid/p/" + std::to_string(1234567890 + i) + ".jpg"},
        {"content", "今天终于把想说的话说出来了，感觉轻松了很多。希望明天会更好。"},
        {"type", 1},
        {"localCity", "北京"},
        {"commentCount", 12},
        {"favorCount", 40},
        {"isFavor", true},
        {"isRead", false},
        {"createTime", ns::Date{1700000000.0 + static_cast<double>(i)}},
    });
  }
  return rows;
}

ns::Value valueOfSize(int64_t which) { return which == 0 ? secretPage() : ns::Value("8f2c1e7a"); }
const char* labelOf(int64_t which) { return which == 0 ? "20-secret page" : "short string"; }

// One home and one store for the whole run.
struct Home {
  ns::paths::ScopedTemporaryHome home;
};
Home& home() {
  static Home shared;
  return shared;
}

void BM_SetObjectForever(benchmark::State& state) {
  home();
  const ns::Value value = valueOfSize(state.range(0));
  auto op = QMDatabaseOperator::defaultOperator();
  op->getDatabaseInstance();  // the first open is not part of a write
  for (auto _ : state) op->setObjectForever(value, "kHomePageCache");
  state.SetLabel(labelOf(state.range(0)));
}
BENCHMARK(BM_SetObjectForever)->Arg(0)->Arg(1);

void BM_ObjectForKey(benchmark::State& state) {
  home();
  auto op = QMDatabaseOperator::defaultOperator();
  op->setObjectForever(valueOfSize(state.range(0)), "kHomePageCache");
  for (auto _ : state) benchmark::DoNotOptimize(op->objectForKey("kHomePageCache"));
  state.SetLabel(labelOf(state.range(0)));
}
BENCHMARK(BM_ObjectForKey)->Arg(0)->Arg(1);

// The engine alone, with the archived bytes made once.
struct RawStore {
  std::unique_ptr<leveldb::DB> db;
  RawStore() {
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* raw = nullptr;
    if (leveldb::DB::Open(options, ns::paths::caches() + "/raw.ldb", &raw).ok()) db.reset(raw);
  }
};
RawStore& rawStore() {
  home();
  static RawStore shared;
  return shared;
}

void BM_RawPut(benchmark::State& state) {
  auto& store = rawStore();
  if (!store.db) return state.SkipWithError("raw store did not open");
  const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(valueOfSize(state.range(0)));
  const leveldb::Slice value(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(store.db->Put(leveldb::WriteOptions(), "kHomePageCache", value));
  state.SetLabel(labelOf(state.range(0)));
}
BENCHMARK(BM_RawPut)->Arg(0)->Arg(1);

void BM_RawGet(benchmark::State& state) {
  auto& store = rawStore();
  if (!store.db) return state.SkipWithError("raw store did not open");
  const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(valueOfSize(state.range(0)));
  (void)store.db->Put(leveldb::WriteOptions(), "kHomePageCache",
                      leveldb::Slice(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(store.db->Get(leveldb::ReadOptions(), "kHomePageCache", &out));
  state.SetLabel(labelOf(state.range(0)));
}
BENCHMARK(BM_RawGet)->Arg(0)->Arg(1);

// Reads as the store ages: the same key written `history` times before the reads, each benchmark
// on a store of its own (a fresh home), beside leveldb's Get of the same history plus the
// unarchiving every read of the store does.
void BM_ObjectForKeyAfterWrites(benchmark::State& state) {
  ns::paths::ScopedTemporaryHome own;
  auto op = QMDatabaseOperator::defaultOperator();
  const ns::Value value = valueOfSize(1);
  for (int64_t i = 0; i < state.range(0); ++i) op->setObjectForever(value, "kUnreadCount");
  for (auto _ : state) benchmark::DoNotOptimize(op->objectForKey("kUnreadCount"));
  GRVKVDB::reset();
}
BENCHMARK(BM_ObjectForKeyAfterWrites)->Arg(1)->Arg(1000)->Arg(100000);

void BM_RawGetAndUnarchiveAfterWrites(benchmark::State& state) {
  ns::paths::ScopedTemporaryHome own;
  leveldb::Options options;
  options.create_if_missing = true;
  leveldb::DB* raw = nullptr;
  if (!leveldb::DB::Open(options, ns::paths::caches() + "/raw.ldb", &raw).ok()) return state.SkipWithError("no store");
  std::unique_ptr<leveldb::DB> db(raw);
  const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(valueOfSize(1));
  const leveldb::Slice slice(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (int64_t i = 0; i < state.range(0); ++i) (void)db->Put(leveldb::WriteOptions(), "kUnreadCount", slice);
  std::string out;
  for (auto _ : state) {
    (void)db->Get(leveldb::ReadOptions(), "kUnreadCount", &out);
    benchmark::DoNotOptimize(ns::KeyedUnarchiver::unarchiveObjectWithData(ns::dataFromString(out)));
  }
}
BENCHMARK(BM_RawGetAndUnarchiveAfterWrites)->Arg(1)->Arg(1000)->Arg(100000);


}  // namespace

BENCHMARK_MAIN();
