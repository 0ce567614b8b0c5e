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
#include <vector>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "src/storage/grv_kvdb.h"
#include "src/storage/level_db.h"
#include "src/storage/qm_database_operator.h"
#include "src/util/grv_string.h"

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

// The engine alone in the current home, or nullptr when it does not open.
std::unique_ptr<leveldb::DB> openRawStore() {
  leveldb::Options options;
  options.create_if_missing = true;
  leveldb::DB* raw = nullptr;
  if (!leveldb::DB::Open(options, ns::paths::caches() + "/raw.ldb", &raw).ok()) return nullptr;
  return std::unique_ptr<leveldb::DB>(raw);
}

leveldb::Slice slice(const ns::Data& data) { return leveldb::Slice(reinterpret_cast<const char*>(data.data()), data.size()); }

// The engine alone, with the archived bytes made once.
struct RawStore {
  std::unique_ptr<leveldb::DB> db = openRawStore();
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
  for (auto _ : state) benchmark::DoNotOptimize(store.db->Put(leveldb::WriteOptions(), "kHomePageCache", slice(bytes)));
  state.SetLabel(labelOf(state.range(0)));
}
BENCHMARK(BM_RawPut)->Arg(0)->Arg(1);

void BM_RawGet(benchmark::State& state) {
  auto& store = rawStore();
  if (!store.db) return state.SkipWithError("raw store did not open");
  const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(valueOfSize(state.range(0)));
  (void)store.db->Put(leveldb::WriteOptions(), "kHomePageCache", slice(bytes));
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
  auto db = openRawStore();
  if (!db) return state.SkipWithError("no store");
  const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(valueOfSize(1));
  for (int64_t i = 0; i < state.range(0); ++i) (void)db->Put(leveldb::WriteOptions(), "kUnreadCount", slice(bytes));
  std::string out;
  for (auto _ : state) {
    (void)db->Get(leveldb::ReadOptions(), "kUnreadCount", &out);
    benchmark::DoNotOptimize(ns::KeyedUnarchiver::unarchiveObjectWithData(ns::dataFromString(out)));
  }
}
BENCHMARK(BM_RawGetAndUnarchiveAfterWrites)->Arg(1)->Arg(1000)->Arg(100000);


// Reads as the store fills: n expiring entries stored (as the response cache gathers them), reads
// over all of them in turn with the one-in-twenty sweep, beside leveldb's Get of the same records
// plus the unarchiving of the value. The first sweep reads every expiry record into the index;
// it runs before the timing (BM_FirstSweep measures it).
std::string keyOf(int64_t i) { return "https://api.invalid/secret/list?page=" + std::to_string(i); }

void BM_ObjectWithCacheAmongKeys(benchmark::State& state) {
  ns::paths::ScopedTemporaryHome own;
  auto db = GRVKVDB::customDatabase("networkCache");
  const ns::Value value = valueOfSize(1);
  const int64_t count = state.range(0);
  for (int64_t i = 0; i < count; ++i) db->setObject(value, keyOf(i), 86400.0);
  db->removeGarbage();
  std::vector<std::string> keys;
  for (int64_t i = 0; i < count; ++i) keys.push_back(keyOf(i));
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(db->objectWithCacheForKey(keys[next]));
    if (++next == keys.size()) next = 0;
  }
  GRVKVDB::reset();
}
BENCHMARK(BM_ObjectWithCacheAmongKeys)->Arg(10)->Arg(1000)->Arg(10000);

void BM_RawGetAndUnarchiveAmongKeys(benchmark::State& state) {
  ns::paths::ScopedTemporaryHome own;
  auto db = openRawStore();
  if (!db) return state.SkipWithError("no store");
  const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(valueOfSize(1));
  const ns::Data expiry = *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Date{2e9}));
  const int64_t count = state.range(0);
  std::vector<std::string> keys;
  for (int64_t i = 0; i < count; ++i) {
    keys.push_back(GRVString::stringByMD5Hash(keyOf(i)));
    (void)db->Put(leveldb::WriteOptions(), keys.back(), slice(bytes));
    (void)db->Put(leveldb::WriteOptions(), std::string(LevelDB::kCachePrefix) + keys.back(), slice(expiry));
  }
  std::string out;
  size_t next = 0;
  for (auto _ : state) {
    (void)db->Get(leveldb::ReadOptions(), keys[next], &out);
    benchmark::DoNotOptimize(ns::KeyedUnarchiver::unarchiveObjectWithData(ns::dataFromString(out)));
    if (++next == keys.size()) next = 0;
  }
}
BENCHMARK(BM_RawGetAndUnarchiveAmongKeys)->Arg(10)->Arg(1000)->Arg(10000);

// The one scan a store pays for its index: the first sweep after opening, with n entries stored.
void BM_FirstSweep(benchmark::State& state) {
  ns::paths::ScopedTemporaryHome own;
  const std::string name = "networkCache";
  {
    auto db = GRVKVDB::customDatabase(name);
    for (int64_t i = 0; i < state.range(0); ++i) db->setObject(valueOfSize(1), keyOf(i), 86400.0);
  }
  for (auto _ : state) {
    state.PauseTiming();
    GRVKVDB::reset();
    auto db = GRVKVDB::customDatabase(name);
    state.ResumeTiming();
    db->removeGarbage();
  }
  GRVKVDB::reset();
}
BENCHMARK(BM_FirstSweep)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
