/*
 * Tests the expiring key-value layer built on the LevelDB wrapper, along with the registry and
 * operator that hand it out. Each cached entry is two records: the value, keyed by the MD5 hex
 * digest of the caller key, and an archived expiry date under a prefixed copy of that digest.
 * Cache reads hide a value unless its date lies strictly after the manual clock's now. A sweep,
 * started by a cache read when the random draw modulo 100 is below 5 or by removeGarbage, deletes
 * expiry records that fail that test together with their values. The fixture owns the clock and
 * the random sequence, so every test decides time and sweeps itself; the last test checks the
 * sweep against a model that visits every record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <leveldb/db.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "src/storage/grv_kvdb.h"
#include "src/util/grv_string.h"
#include "src/storage/ldb_snapshot.h"
#include "src/storage/ldb_writebatch.h"
#include "src/storage/level_db.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "tests/support/support.h"

namespace {

using ::testing::IsEmpty;

// The fixture's clock starts here, so expected expiry dates are written as kStart plus an offset.
constexpr double kStart = 1700000000.0;

class ExpiringStoreTest : public qmtest::HomeTest {
 protected:
  // Clears the store registry, so stores opened by one test do not carry over into the next.
  ~ExpiringStoreTest() override { GRVKVDB::reset(); }

  // Fixes the sweep draw: 99 never sweeps, 4 always does.
  void draw(uint32_t value) {
    // The previous scope ends before the new one is built, so the two never overlap and the old
    // one's teardown cannot run after the new sequence is installed.
    random_.reset();
    random_ = std::make_unique<ns::ScopedRandom>(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{value}));
  }
  // Value records live under this digest, never under the caller key; the first test checks it is
  // 32 characters long.
  static std::string hashed(const std::string& key) { return GRVString::stringByMD5Hash(key); }
  // The expiry record's key is the cache prefix followed by the same digest, so stripping the
  // prefix gives the value record's key.
  static std::string expiryKey(const std::string& key) { return std::string(LevelDB::kCachePrefix) + hashed(key); }
  // Collects every stored key as text, including orphaned expiry records, so tests can compare the
  // whole on-disk key set.
  static std::set<std::string> rawKeys(LevelDB& db) {
    std::set<std::string> keys;
    for (const auto& key : db.allKeys()) keys.insert(ns::stringFromData(key));
    return keys;
  }

  // A manual clock: time moves only through set and advance, so expiry comparisons are exact.
  ns::ScopedManualClock clock_{kStart};
  // The default draw of 99 keeps every cache read from sweeping until a test calls draw.
  std::unique_ptr<ns::ScopedRandom> random_ =
      std::make_unique<ns::ScopedRandom>(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{99}));
  // Every test starts from the registry's store named "test".
  std::shared_ptr<LevelDB> db_ = GRVKVDB::customDatabase("test");
};

// One write makes exactly two records and nothing else, as the set comparison shows.
TEST_F(ExpiringStoreTest, EntryIsAValueRecordAndAnExpiryRecord) {
  // A cache time of 0.0 stands for forever.
  db_->setObject(ns::Value("v"), "caller key", 0.0);
  EXPECT_EQ(rawKeys(*db_), (std::set<std::string>{hashed("caller key"), expiryKey("caller key")}));
  EXPECT_EQ(hashed("caller key").size(), 32u);
  EXPECT_EQ(db_->objectForKey(hashed("caller key")), ns::Value("v"));
  EXPECT_EQ(db_->objectForKey(expiryKey("caller key")), ns::Value(ns::Date{kStart + 2147483647.0}))
      << "forever is the write time plus 2147483647 seconds";

  // A positive cache time is added to now, so a week gives kStart + 604800.
  db_->setObject(ns::Value("w"), "week", 604800.0);
  EXPECT_EQ(db_->objectForKey(expiryKey("week")), ns::Value(ns::Date{kStart + 604800.0}));
}

TEST_F(ExpiringStoreTest, ReadsSeeOnlyEntriesWhoseExpiryLiesAhead) {
  struct Case {
    const char* name;
    double cacheTime;
    double later;
    bool readable;
  } cases[] = {
      {"forever, at once", 0.0, 0, true},
      {"forever, sixty years on", 0.0, 60 * 365 * 86400.0, true},
      {"forever, past 2147483647 s", 0.0, 2147483647.0, false},
      {"a week, a second before", 604800.0, 604799.0, true},
      {"a week, exactly then", 604800.0, 604800.0, false},
      {"a week, after", 604800.0, 604801.0, false},
      {"negative, at once", -1.0, 0, false},
      {"a millisecond, at once", 0.001, 0, true},
  };
  for (const auto& c : cases) {
    // Rewinding before each write keeps every case's expiry relative to kStart; each case also
    // uses its own name as the key, so earlier cases cannot interfere.
    clock_->set(kStart);
    db_->setObject(ns::Value(c.name), c.name, c.cacheTime);
    clock_->set(kStart + c.later);
    EXPECT_EQ(db_->objectWithCacheForKey(c.name), c.readable ? ns::Value(c.name) : ns::Value()) << c.name;
  }
}

TEST_F(ExpiringStoreTest, NilObjectWritesNothing) {
  db_->setObject(ns::Value("v"), "k", 0.0);
  // A nil object is skipped, not treated as a delete, so the earlier "v" survives.
  db_->setObject(ns::Value(), "k", 0.0);
  EXPECT_EQ(db_->objectWithCacheForKey("k"), ns::Value("v"));
  db_->setObject(ns::Value(), "other", 0.0);
  // Two records, both belonging to "k": the nil write under "other" added none.
  EXPECT_EQ(rawKeys(*db_).size(), 2u);
}

TEST_F(ExpiringStoreTest, ExpiredValueStaysOnDiskUntilASweep) {
  db_->setObject(ns::Value("old"), "k", 604800.0);
  db_->setObject(ns::Value("live"), "live", 0.0);
  // One second past the week, so "k" has expired while "live" (forever) has not.
  clock_->advance(604801.0);
  EXPECT_TRUE(db_->objectWithCacheForKey("k").isNil());
  // objectForKey on the digest reads the raw record and ignores the expiry.
  EXPECT_EQ(db_->objectForKey(hashed("k")), ns::Value("old")) << "a read deletes nothing";
  EXPECT_TRUE(db_->objectExistsForKey(expiryKey("k")));

  // With the draw at 4, the next cache read sweeps; reading "live" is enough to remove both of k's
  // records.
  draw(4);
  EXPECT_EQ(db_->objectWithCacheForKey("live"), ns::Value("live"));
  EXPECT_EQ(rawKeys(*db_), (std::set<std::string>{hashed("live"), expiryKey("live")}));
}

TEST_F(ExpiringStoreTest, WritingAgainRevivesAnExpiredEntry) {
  db_->setObject(ns::Value("old"), "k", 10.0);
  // Twenty seconds past a ten-second expiry.
  clock_->advance(20.0);
  ASSERT_TRUE(db_->objectWithCacheForKey("k").isNil());
  // The new write replaces the expiry record as well as the value, making "k" readable again.
  db_->setObject(ns::Value("new"), "k", 10.0);
  EXPECT_EQ(db_->objectWithCacheForKey("k"), ns::Value("new"));
}

// Reads remember the expiry dates they decoded; what they remember must never outlive the record.
TEST_F(ExpiringStoreTest, ARewrittenExpiryIsReadAfresh) {
  db_->setObject(ns::Value("v"), "k", 0.0);
  ASSERT_EQ(db_->objectWithCacheForKey("k"), ns::Value("v"));
  // The second write shortens the expiry from forever to ten seconds; the read after it must
  // decode the new date, not reuse the one remembered from the first read.
  db_->setObject(ns::Value("v"), "k", 10.0);
  EXPECT_EQ(db_->objectWithCacheForKey("k"), ns::Value("v"));
  clock_->advance(20.0);
  EXPECT_TRUE(db_->objectWithCacheForKey("k").isNil()) << "the shorter expiry written last holds";

  db_->setObject(ns::Value("v"), "k", 100.0);
  ASSERT_EQ(db_->objectWithCacheForKey("k"), ns::Value("v"));
  // Keeps the current decoder so the replacement can hand every record other than an expiry record
  // on to it.
  const auto decoder = db_->decoder();
  // Expiry records now decode to text instead of a date, so the read is hidden only if the earlier
  // remembered date was dropped when the decoder changed.
  db_->setDecoder([decoder](std::string_view key, const ns::Data& bytes) {
    return key.starts_with(LevelDB::kCachePrefix) ? ns::Value("no date") : decoder(key, bytes);
  });
  EXPECT_TRUE(db_->objectWithCacheForKey("k").isNil()) << "a new decoder reads the expiry again";
}

TEST_F(ExpiringStoreTest, RemovalLeavesTheExpiryRecordForTheSweep) {
  db_->setObject(ns::Value("v"), "k", 100.0);
  // Removing deletes only the value record, as the key set below shows.
  db_->removeObjectWithCacheForKey("k");
  EXPECT_TRUE(db_->objectWithCacheForKey("k").isNil());
  EXPECT_EQ(rawKeys(*db_), (std::set<std::string>{expiryKey("k")}));

  draw(4);
  // Any cache read can start the sweep; "x" was never written.
  db_->objectWithCacheForKey("x");
  EXPECT_EQ(rawKeys(*db_).size(), 1u) << "the leftover stays while its date lies ahead";
  // The orphaned expiry date was kStart + 100, so after this advance it is no longer ahead and the
  // next sweep removes it.
  clock_->advance(100.0);
  db_->objectWithCacheForKey("x");
  EXPECT_THAT(rawKeys(*db_), IsEmpty()) << "and goes once it has passed, its value already gone";
}

// A sweep runs when the draw modulo 100 is below 5: 104 % 100 = 4 sweeps, 105 % 100 = 5 does not,
// and 4294967295 % 100 = 95 does not.
TEST_F(ExpiringStoreTest, SweepRunsOnFiveDrawsInAHundred) {
  struct Case {
    uint32_t draw;
    bool sweeps;
  } cases[] = {{0, true}, {4, true}, {5, false}, {99, false}, {104, true}, {105, false}, {4294967295u, false}};
  for (const auto& c : cases) {
    // The entry expires one second after writing and the clock then moves two, so by the read it
    // is always expired and only a sweep could remove its value.
    db_->setObject(ns::Value("v"), "gone", 1.0);
    clock_->advance(2.0);
    draw(c.draw);
    // The read is of an unrelated key, so any change to "gone" comes from the sweep alone.
    db_->objectWithCacheForKey("unrelated");
    EXPECT_EQ(db_->objectExistsForKey(hashed("gone")), !c.sweeps) << c.draw;
  }
}

TEST_F(ExpiringStoreTest, AnUnreadableExpiryHidesTheValueAndIsSwept) {
  db_->setObject(ns::Value("v"), "k", 0.0);
  db_->setObject(ns::Value("v"), "k2", 0.0);
  // The batch writes the expiry records directly: raw bytes that are not an archive for "k", and
  // an archived value that is not a date for "k2".
  auto batch = db_->newWritebatch();
  batch->setData(ns::dataFromString("not an archive"), expiryKey("k"));
  batch->setObject(ns::Value("not a date"), expiryKey("k2"));
  batch->apply();
  EXPECT_TRUE(db_->objectWithCacheForKey("k").isNil());
  EXPECT_TRUE(db_->objectWithCacheForKey("k2").isNil());
  // removeGarbage sweeps whatever the draw is; both pairs go, because an expiry that does not
  // decode to a date counts as passed.
  db_->removeGarbage();
  EXPECT_THAT(rawKeys(*db_), IsEmpty());
}

TEST_F(ExpiringStoreTest, SweepTouchesOnlyExpiryRecordsAndTheirValues) {
  // The caller key is hashed, so its record is stored under a digest and does not start with the
  // prefix, however the key is spelled.
  db_->setObject(ns::Value("plain"), "GRV_Cache_Prefix", 0);  // a caller key that looks like the prefix
  // This raw key differs from the prefix in its last letter, so it must be left alone.
  db_->setObject(ns::Value("raw"), LevelDBKey("GRV_Cache_Prefiw"));
  db_->setObject(ns::Value("raw"), LevelDBKey("GRV_Cache_Prefix_~"));  // sorts after every hex digest
  // Odd i expire after one second and even i last forever; after five seconds only the odd pairs
  // are swept.
  for (int i = 0; i < 20; ++i) db_->setObject(ns::Value(i), "e" + std::to_string(i), i % 2 ? 1.0 : 0.0);
  clock_->advance(5.0);
  db_->removeGarbage();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(db_->objectExistsForKey(hashed("e" + std::to_string(i))), i % 2 == 0) << i;
  }
  EXPECT_EQ(db_->objectWithCacheForKey("GRV_Cache_Prefix"), ns::Value("plain"));
  EXPECT_TRUE(db_->objectExistsForKey("GRV_Cache_Prefiw"));
  // A record carrying the prefix whose value is not a date is removed like an expired one.
  EXPECT_FALSE(db_->objectExistsForKey("GRV_Cache_Prefix_~")) << "a prefixed record that is no date goes";
}

TEST_F(ExpiringStoreTest, ReadersNeverSeeAValueWithAnotherWritesExpiry) {
  // Write i carries the expiry kStart + i + 1; a snapshot must show a value and the expiry that
  // came with it, never the new value beside the old expiry.
  db_->setObject(ns::Value(0), "k", 1.0);
  // The reader loops until the writer finishes; mismatches are counted atomically so the main
  // thread can check them after the join.
  std::atomic<bool> done{false};
  std::atomic<int> mismatched{0};
  std::thread reader([&] {
    while (!done) {
      // Both reads come from one snapshot, so they see a single moment of the store.
      auto snapshot = db_->newSnapshot();
      const ns::Value value = snapshot->objectForKey(hashed("k"));
      const ns::Value expiry = snapshot->objectForKey(expiryKey("k"));
      // The clock stays at kStart, so value 0, written with 1.0, must sit beside kStart + 1; a
      // missing or non-date expiry also counts as a mismatch.
      if (!expiry.asDate() || expiry.asDate()->secondsSince1970 != kStart + value.doubleValue() + 1) ++mismatched;
    }
  });
  // Write i uses cache time i + 1, keeping the value and its expiry in step so the reader can
  // check the pair.
  for (int i = 1; i <= 2000; ++i) db_->setObject(ns::Value(i), "k", i + 1.0);
  done = true;
  reader.join();
  EXPECT_EQ(mismatched, 0);
}

TEST_F(ExpiringStoreTest, RegistryHandsOutOneStoreADirectory) {
  auto cache = GRVKVDB::customDatabase("networkCache");
  EXPECT_EQ(GRVKVDB::customDatabase("networkCache"), cache);
  // A bare name is placed under GRVKVDBPath().
  EXPECT_EQ(cache->path(), GRVKVDBPath() + "networkCache");
  EXPECT_EQ(cache->name(), "kvdb");
  EXPECT_EQ(GRVKVDBPath(), ns::paths::caches() + "/com.velmor.kvdb/");
  // A name and its full path resolve to the same store, and so does a spelling with a doubled
  // slash and a trailing slash.
  EXPECT_EQ(GRVKVDB::customDatabase(GRVKVDBPath() + "networkCache"), cache) << "a name and its full path";
  EXPECT_EQ(GRVKVDB::customDatabase(ns::paths::caches() + "//com.velmor.kvdb/networkCache/"), cache);
  EXPECT_NE(GRVKVDB::customDatabase("other"), cache);
  EXPECT_EQ(GRVKVDB::defaultDatabase()->path(), GRVKVDBPath() + "default");
  // An empty name gives no store at all.
  EXPECT_EQ(GRVKVDB::customDatabase(""), nullptr);

  // A name containing a slash is taken as the whole path instead of being put under GRVKVDBPath().
  const std::string full = ns::paths::documents() + "/elsewhere/store";
  auto elsewhere = GRVKVDB::customDatabase(full);
  EXPECT_EQ(elsewhere->path(), full) << "a name with a slash is the path";
  EXPECT_FALSE(elsewhere->closed());
}

TEST_F(ExpiringStoreTest, AStoreClosedUnderAHolderIsHandedBackOpen) {
  auto holder = GRVKVDB::customDatabase("held");
  // The registry closes the store while holder still keeps a pointer to it.
  GRVKVDB::closeDatabase("held");
  // Asking again gives an open store; the old holder then reads the value written through the new
  // one.
  auto again = GRVKVDB::customDatabase("held");
  ASSERT_FALSE(again->closed());
  again->setObject(ns::Value("written after the close"), "k", 0.0);
  EXPECT_EQ(holder->objectWithCacheForKey("k"), ns::Value("written after the close"));

  // Once every holder has gone, the directory opens afresh with what was written.
  holder.reset();
  again.reset();
  // With no holders left, the reset lets the next request open the directory from disk.
  GRVKVDB::reset();
  auto restarted = GRVKVDB::customDatabase("held");
  ASSERT_FALSE(restarted->closed());
  EXPECT_EQ(restarted->objectWithCacheForKey("k"), ns::Value("written after the close"));

  // A store closed outright is opened afresh, not handed back closed.
  auto released = GRVKVDB::customDatabase("released");
  released->setObject(ns::Value("gone"), "k", 0.0);
  // Closing and releasing deletes the data, so the next open finds "k" gone.
  GRVKVDB::closeAndReleaseSpace("released");
  auto fresh = GRVKVDB::customDatabase("released");
  ASSERT_FALSE(fresh->closed());
  EXPECT_TRUE(fresh->objectWithCacheForKey("k").isNil());
}

TEST_F(ExpiringStoreTest, FirstOpenFromManyThreadsMakesOneStore) {
  std::vector<std::shared_ptr<LevelDB>> stores(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < stores.size(); ++i) {
    // Eight threads race to open the same name for the first time; all must receive one pointer.
    threads.emplace_back([&, i] { stores[i] = GRVKVDB::customDatabase("shared"); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& store : stores) {
    EXPECT_EQ(store, stores[0]);
  }
  EXPECT_FALSE(stores[0]->closed());
}

TEST_F(ExpiringStoreTest, ClosedStoreOpensAgainWithItsData) {
  auto store = GRVKVDB::customDatabase("kept");
  store->setObject(ns::Value("v"), "k", 0.0);
  GRVKVDB::closeDatabase("kept");
  // The store is closed and its last pointer dropped, so the next request has to reopen the
  // directory from disk.
  store.reset();
  auto again = GRVKVDB::customDatabase("kept");
  EXPECT_EQ(again->objectWithCacheForKey("k"), ns::Value("v"));
}

TEST_F(ExpiringStoreTest, ReleasingSpaceClosesTheStoreAndDeletesItsDirectory) {
  auto held = GRVKVDB::customDatabase("networkCache");
  held->setObject(ns::Value("v"), "k", 0.0);
  GRVKVDB::closeAndReleaseSpace("networkCache");
  EXPECT_FALSE(std::filesystem::exists(GRVKVDBPath() + "networkCache"));
  // After the release the old pointer is closed, so the write below is dropped, as the fresh
  // store's nil read confirms.
  EXPECT_TRUE(held->closed()) << "a holder does not write into a deleted directory";
  held->setObject(ns::Value("lost"), "k", 0.0);

  auto fresh = GRVKVDB::customDatabase("networkCache");
  EXPECT_NE(fresh, held);
  EXPECT_FALSE(fresh->closed());
  EXPECT_TRUE(fresh->objectWithCacheForKey("k").isNil());
  // Releasing a name that was never opened does nothing.
  GRVKVDB::closeAndReleaseSpace("never opened");  // nothing to do, nothing fails
}

TEST_F(ExpiringStoreTest, AStoreThatCannotOpenIsTriedAgain) {
  // The path is read before the file is created, so the file takes the store directory's place.
  const std::string path = QMDatabaseOperator::defaultOperator()->getDatabasePath();
  std::ofstream(path) << "a file in the way";
  auto op = QMDatabaseOperator::defaultOperator();
  ns::LogCapture log;
  // With a file in the way the open fails: the write is lost, the read is nil, and the failure is
  // logged.
  op->setObjectForever(ns::Value("token"), kFetchToken);
  EXPECT_TRUE(op->objectForKey(kFetchToken).isNil());
  EXPECT_TRUE(log.contains("Problem creating LevelDB database: "));

  // Once the file is gone, the next call opens the store, so a failed open is not remembered.
  std::filesystem::remove(path);
  op->setObjectForever(ns::Value("token"), kFetchToken);
  EXPECT_EQ(op->objectForKey(kFetchToken), ns::Value("token"));
}

TEST_F(ExpiringStoreTest, OperatorKeepsTheApplicationStateInItsStore) {
  auto op = QMDatabaseOperator::defaultOperator();
  // The operator is a single shared instance.
  EXPECT_EQ(QMDatabaseOperator::defaultOperator(), op);
  EXPECT_EQ(op->getDatabasePath(), ns::paths::caches() + "/Quillmere.dlb");
  // The operator's store is the registry store for its full path.
  EXPECT_EQ(op->getDatabaseInstance(), GRVKVDB::customDatabase(op->getDatabasePath()));

  // A nested array and dictionary, holding a 64-bit integer and non-ASCII text, must round trip
  // unchanged.
  const ns::Value page = ns::Array{ns::Dictionary{{"secretID", int64_t{9000000000}}, {"content", "今天"}}};
  op->setObjectForever(page, kHomePageCache);
  op->setObjectForever(ns::Value("12345"), kUserID);
  // setObjectWithCache uses a one-week expiry, as the date read back below shows.
  op->setObjectWithCache(ns::Value(3), kPreviosGuideType);
  EXPECT_EQ(op->objectForKey(kHomePageCache), page);
  EXPECT_EQ(op->objectForKey(kUserID), ns::Value("12345"));
  EXPECT_EQ(op->getDatabaseInstance()->objectForKey(expiryKey(kPreviosGuideType)),
            ns::Value(ns::Date{kStart + 604800.0}));
  EXPECT_GT(op->currentDatabaseSize(), 0);

  op->removeObjectForKey(kUserID);
  EXPECT_TRUE(op->objectForKey(kUserID).isNil());
  // Clearing removes every record, expiry records included.
  op->removeAllObject();
  EXPECT_THAT(op->getDatabaseInstance()->allKeys(), IsEmpty());
}

TEST_F(ExpiringStoreTest, StoredStatePersistsAndHoldsOnlyHashedKeys) {
  auto op = QMDatabaseOperator::defaultOperator();
  // The empty key and a non-ASCII key are hashed like any other key.
  const char* keys[] = {kFetchToken, kCurrentCity, kContactsUploadDictKey, "", "\xe4\xbb\x8a"};
  for (const char* key : keys) op->setObjectForever(ns::Value(std::string("value of ") + key), key);
  const std::string path = op->getDatabasePath();
  // Resetting closes the store, so the engine can open the same directory directly below.
  GRVKVDB::reset();

  // The raw database, as the engine itself sees it.
  {
    leveldb::DB* raw = nullptr;
    // Default options do not create a missing store, so this also checks that the directory
    // exists.
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), path, &raw).ok());
    std::unique_ptr<leveldb::DB> owned(raw);
    std::unique_ptr<leveldb::Iterator> it(raw->NewIterator(leveldb::ReadOptions()));
    const std::regex value("[0-9a-f]{32}");
    const std::regex expiry("GRV_Cache_Prefix_[0-9a-f]{32}");
    size_t count = 0;
    for (it->SeekToFirst(); it->Valid(); it->Next(), ++count) {
      const std::string key = it->key().ToString();
      EXPECT_TRUE(std::regex_match(key, value) || std::regex_match(key, expiry)) << key;
    }
    // Two records for each of the five keys, ten in all, and each matches one of the two forms.
    EXPECT_EQ(count, 2 * std::size(keys));
  }

  // The operator reopens the store through the registry and reads every value back.
  for (const char* key : keys) EXPECT_EQ(op->objectForKey(key), ns::Value(std::string("value of ") + key)) << key;
}

// Keys are stored by the digest of these strings, so changing any literal would point reads at
// different records.
TEST_F(ExpiringStoreTest, StoreKeysAreTheirLiterals) {
  const std::pair<std::string_view, std::string_view> keys[] = {
      {kFetchToken, "QMFetch_token"},
      {kUserID, "QMUser_ID"},
      {kCurrentLocation, "currentLocation"},
      {kCurrentCity, "currentCity"},
      {kGUID, "QMGUID"},
      {kHomePageCache, "kHomePageCache"},
      {kHomePageBeginIDCache, "kHomePageBeginIDCache"},
      {kHomePageLockNumCache, "kHomePageLockNumCache"},
      {kFriendSecretsCacheKey, "kFriendSecretsCacheKey"},
      {kFriendSecretsBeginIDKey, "kFriendSecretsBeginIDKey"},
      {kFriendSecretsLockedNumKey, "kFriendSecretsLockedNumKey"},
      {kGuideListCacheKey, "kGuideListCacheKey"},
      {kNotificationCache, "kNotificationCache"},
      {kPreviosGuideType, "kPreviosGuideType"},
      {kDetailPreviousGuideType, "kDetailPreviousGuideType"},
      {kAtTATipKey, "kAtTATipKey"},
      {kContactsUploadDictKey, "kContactsUploadDictKey"},
      {kLocalAddressBook, "kLocalAddressBook"},
  };
  for (const auto& [constant, literal] : keys) EXPECT_EQ(constant, literal);
}

TEST_F(ExpiringStoreTest, FolderSizeCountsFilesLinksAndFolders) {
  // A missing path counts as zero.
  EXPECT_EQ(LevelDB::cacheFolderSize(ns::paths::caches() + "/missing"), 0);
  const std::string root = ns::paths::caches() + "/tree";
  std::filesystem::create_directories(root + "/empty");
  // An empty directory counts zero: the root folder's own size is not included.
  EXPECT_EQ(LevelDB::cacheFolderSize(root + "/empty"), 0);

  std::filesystem::create_directories(root + "/sub");
  std::ofstream(root + "/ten") << "0123456789";
  std::ofstream(root + "/sub/five") << "01234";
  std::filesystem::create_symlink(root + "/ten", root + "/link");
  std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");
  // lstat does not follow links, so a link counts its own size, and a dangling link can still be
  // measured.
  auto lstatSize = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<int64_t>(info.st_size);
  };
  // Files count their bytes, subfolders and links count their lstat size, and the link to "ten"
  // does not add the target's ten bytes again.
  const int64_t expected = 10 + 5 + lstatSize(root + "/sub") + lstatSize(root + "/empty") +
                           lstatSize(root + "/link") + lstatSize(root + "/dangling");
  EXPECT_EQ(LevelDB::cacheFolderSize(root), expected);
  EXPECT_EQ(LevelDB::cacheFolderSize(root + "/"), expected);
  // With no path the count covers the whole caches folder, which contains this tree, so it can
  // only be larger or equal.
  EXPECT_GE(LevelDB::cacheFolderSize(std::nullopt), expected) << "no path is the caches folder";
  // A store's current size is the folder size of its own directory.
  EXPECT_EQ(db_->currentSize(), LevelDB::cacheFolderSize(db_->path()));
}

// A store as homes hold it, written record by record through the engine alone: the sweep's index
// is built from these records, so what was written before it existed reads and sweeps as before.
TEST_F(ExpiringStoreTest, AStoreWrittenBeforeTheIndexReadsAndSweeps) {
  const std::string path = GRVKVDBPath() + "written earlier";
  {
    // The parent directory must exist before the engine opens the store inside it.
    std::filesystem::create_directories(GRVKVDBPath());
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* raw = nullptr;
    ASSERT_TRUE(leveldb::DB::Open(options, path, &raw).ok());
    std::unique_ptr<leveldb::DB> owned(raw);
    auto put = [&](const std::string& key, const ns::Value& value) {
      // Values are keyed archives, the same encoding the store reads back.
      const ns::Data bytes = *ns::KeyedArchiver::archivedDataWithRootObject(value);
      ASSERT_TRUE(raw->Put(leveldb::WriteOptions(), key,
                           leveldb::Slice(reinterpret_cast<const char*>(bytes.data()), bytes.size())).ok());
    };
    // A pair expiring 100 seconds ahead stays readable.
    put(hashed("live"), ns::Value("still here"));
    put(expiryKey("live"), ns::Value(ns::Date{kStart + 100.0}));
    put(hashed("expired"), ns::Value("gone"));
    // Records dated one second before now, and exactly at now, are both expired, because a date
    // must lie strictly ahead.
    put(expiryKey("expired"), ns::Value(ns::Date{kStart - 1.0}));
    put(hashed("now"), ns::Value("gone too"));
    put(expiryKey("now"), ns::Value(ns::Date{kStart}));
    // An expiry record with no value record and no date, which the sweep must still remove.
    put(expiryKey("no date"), ns::Value("not a date"));
    // A key without the prefix, which the sweep never touches.
    put("plain key", ns::Value("untouched"));
  }
  auto db = GRVKVDB::customDatabase(path);
  ASSERT_FALSE(db->closed());
  EXPECT_EQ(db->objectWithCacheForKey("live"), ns::Value("still here"));
  EXPECT_TRUE(db->objectWithCacheForKey("expired").isNil());

  // The read that follows sweeps, leaving only the live pair and the plain key.
  draw(4);
  EXPECT_EQ(db->objectWithCacheForKey("live"), ns::Value("still here"));
  EXPECT_EQ(rawKeys(*db), (std::set<std::string>{hashed("live"), expiryKey("live"), "plain key"}));
  // Now equals the live date, so the live pair has expired and removeGarbage removes it.
  clock_->advance(100.0);
  db->removeGarbage();
  EXPECT_EQ(rawKeys(*db), (std::set<std::string>{"plain key"}));
}

// Every way of writing or removing an expiry record, in a long random run with the clock moving:
// before each sweep the records are read back and judged as a visit of every record would judge
// them, and the sweep must leave exactly the rest; reads must agree with the records too.
TEST_F(ExpiringStoreTest, SweepRemovesWhatAVisitOfEveryRecordWould) {
  // A fixed seed makes the run, and any failing step it reports, repeat exactly.
  std::mt19937 random(20261213);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const std::vector<std::string> keys = {"a", "b", "c", "d", "e", "f", "g", "h"};
  auto anyKey = [&] { return keys[static_cast<size_t>(pick(static_cast<int>(keys.size())))]; };
  // Dates fall from ten seconds before now to nineteen after, so both expired and live records
  // arise.
  auto someDate = [&] { return ns::Value(ns::Date{clock_->now() + pick(30) - 10}); };
  // The model sweep: an expiry record survives only if it decodes to a date later than now;
  // otherwise it goes, along with the value record whose key is the digest after the prefix.
  auto survivors = [&] {
    std::set<std::string> kept = rawKeys(*db_);
    for (const std::string& key : rawKeys(*db_)) {
      if (!key.starts_with(LevelDB::kCachePrefix)) continue;
      const ns::Value date = db_->objectForKey(key);
      if (date.asDate() && date.asDate()->secondsSince1970 > clock_->now()) continue;
      kept.erase(key);
      kept.erase(key.substr(LevelDB::kCachePrefix.size()));
    }
    return kept;
  };
  // What a read should give, judged from the records themselves.
  auto readable = [&](const std::string& key) {
    const ns::Value date = db_->objectForKey(expiryKey(key));
    if (!date.asDate() || date.asDate()->secondsSince1970 <= clock_->now()) return ns::Value();
    return db_->objectForKey(hashed(key));
  };
  // Counts the model checks that ran; the assertion at the end makes sure the run actually tested
  // sweeps.
  int sweeps = 0;
  for (int step = 0; step < 3000; ++step) {
    // Eleven actions with equal odds: writes, removals, raw and batched expiry writes, prefix
    // deletion, clock moves, sweeps and checked reads.
    switch (pick(11)) {
      case 0:
      case 1: {
        // The cache times include forever (0.0) and an already-past expiry (-1.0).
        const double cacheTimes[] = {0.0, 1.0, 5.0, 20.0, -1.0};
        db_->setObject(ns::Value(step), anyKey(), cacheTimes[pick(5)]);
        break;
      }
      case 2:
        db_->removeObjectWithCacheForKey(anyKey());
        break;
      case 3:
        // Writes an expiry record directly under its raw key, without the matching value write
        // that setObject with a cache time would make.
        db_->setObject(someDate(), LevelDBKey(expiryKey(anyKey())));
        break;
      case 4:
        db_->removeObjectForKey(expiryKey(anyKey()));
        break;
      case 5: {
        // The batch mixes a corrupt expiry, a dated expiry, a removal and a bare value write, all
        // applied at once.
        auto batch = db_->newWritebatch();
        batch->setData(ns::dataFromString("not an archive"), expiryKey(anyKey()));
        batch->setObject(someDate(), expiryKey(anyKey()));
        batch->removeObjectForKey(expiryKey(anyKey()));
        batch->setObject(ns::Value(step), hashed(anyKey()));
        batch->apply();
        break;
      }
      case 6:
        db_->addEntriesFromDictionary(ns::Dictionary{{expiryKey(anyKey()), someDate()}});
        break;
      case 7:
        // Deletion is rare because it clears many records. The prefix is 17 characters, so the
        // first 18 are the prefix plus the first hex digit of one digest, and every expiry record
        // whose digest starts with that digit goes.
        if (pick(20) == 0) db_->removeAllObjectsWithPrefix(LevelDBKey(expiryKey(anyKey()).substr(0, 18)));
        break;
      case 8:
        // The clock moves 0 to 5 seconds.
        clock_->advance(pick(6));
        break;
      case 9: {
        // The expected survivors are judged before the sweep changes anything.
        const std::set<std::string> expected = survivors();
        // Half the sweeps come from removeGarbage and half from a cache read with draw 4; the draw
        // then goes back to 99 so later reads do not sweep.
        if (pick(2) == 0) {
          db_->removeGarbage();
        } else {
          draw(4);
          db_->objectWithCacheForKey(anyKey());
          draw(99);
        }
        ASSERT_EQ(rawKeys(*db_), expected) << "step " << step;
        ++sweeps;
        break;
      }
      case 10: {
        const std::string key = anyKey();
        // Every cache read must match the records' own verdict.
        ASSERT_EQ(db_->objectWithCacheForKey(key), readable(key)) << "step " << step;
        break;
      }
    }
  }
  // Case 9 comes up about once in eleven steps, roughly 270 times over 3000 steps, so more than
  // 100 sweeps is expected.
  EXPECT_GT(sweeps, 100);
}

}  // namespace
