/*
 * Tests the LevelDB wrapper on its own: archived values round trip under keys that are compared as
 * bytes, and bytes that cannot be decoded read as nil. Enumeration follows a direction, an
 * optional start key, a prefix and a predicate, and decodes values only when asked. Write batches
 * and snapshots act as one unit and a fixed view, and a store that is closed, deleted or failed to
 * open does nothing. Stores are opened with initWithPath under caches/stores/<name>; table-driven
 * tests give each case its own name so cases never share records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "src/storage/ldb_snapshot.h"
#include "src/storage/ldb_writebatch.h"
#include "src/storage/level_db.h"
#include "tests/support/support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// An object that keyed archives refuse.
class Unarchivable : public ns::Object {
  NS_DECLARE_CLASS(Unarchivable)
};

}  // namespace

NS_DEFINE_CLASS(Unarchivable, ns::Object)

namespace {

// Turns keys stored as data into text so matchers can compare readable lists.
std::vector<std::string> texts(const std::vector<ns::Data>& keys) {
  std::vector<std::string> result;
  for (const auto& key : keys) result.push_back(ns::stringFromData(key));
  return result;
}

class LevelDBTest : public qmtest::HomeTest {
 protected:
  std::string storePath(const std::string& name = "store") { return ns::paths::caches() + "/stores/" + name; }
  std::shared_ptr<LevelDB> open(const std::string& name = "store") {
    // Checking here that the store opened catches a failed open at the point of opening, not at a
    // later read.
    auto db = LevelDB::initWithPath(storePath(name), name);
    EXPECT_FALSE(db->closed());
    return db;
  }
  static void fill(LevelDB& db, const std::vector<std::string>& keys) {
    // Each value equals its key, so a test can tell which key a value came from.
    for (const auto& key : keys) db.setObject(ns::Value(key), key);
  }
};

TEST_F(LevelDBTest, ValuesRoundTripAndKeysAreBytes) {
  auto db = open();
  ns::Dictionary page{{"id", int64_t{7}}, {"text", "今天"}, {"when", ns::Date{1700000000.0}}};
  // Covers text, signed integers, doubles, booleans, data containing zero bytes, and nested
  // collections holding dates.
  const ns::Value values[] = {ns::Value("短"), ns::Value(int64_t{-3}), ns::Value(2.5), ns::Value(true),
                              ns::Value(ns::dataFromString(std::string("\0\1\2", 3))),
                              ns::Value(ns::Array{page, page}), ns::Value(page)};
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string key = "k" + std::to_string(i);
    db->setObject(values[i], key);
    EXPECT_EQ(db->objectForKey(key), values[i]) << key;
  }

  // A text key and a data key with the same bytes are one record.
  db->setObject(ns::Value("by text"), "same");
  // A text key and a data key with the same bytes reach the same record, in either direction.
  EXPECT_EQ(db->objectForKey(ns::dataFromString("same")), ns::Value("by text"));
  db->setObject(ns::Value("by data"), ns::dataFromString("same"));
  EXPECT_EQ(db->objectForKey("same"), ns::Value("by data"));

  // A missing key is nil, logged nowhere.
  ns::LogCapture log;
  EXPECT_TRUE(db->objectForKey("missing").isNil());
  EXPECT_FALSE(db->objectExistsForKey("missing"));
  EXPECT_TRUE(db->objectExistsForKey("same"));
  EXPECT_THAT(log.lines(), IsEmpty());

  // Missing keys are filled with the given placeholder, keeping the order of the keys asked for.
  EXPECT_EQ(db->objectsForKeys({"k0", "missing", "k2"}, ns::Value::null()),
            (ns::Array{values[0], ns::Value::null(), values[2]}));
  db->addEntriesFromDictionary(ns::Dictionary{{"x", 1}, {"y", 2}});
  // Removes a key added by the dictionary and an older one in one call.
  db->removeObjectsForKeys({"x", "k0"});
  EXPECT_FALSE(db->objectExistsForKey("x"));
  EXPECT_FALSE(db->objectExistsForKey("k0"));
  EXPECT_EQ(db->objectForKey("y"), ns::Value(2));
}

TEST_F(LevelDBTest, AnObjectThatCannotBeArchivedIsNotStoredAndKeepsTheOldValue) {
  auto db = open();
  db->setObject(ns::Value("old"), "k");
  ns::LogCapture log;
  // Archiving fails for the object on its own and also when it is nested in an array; both writes
  // are skipped and logged, and the old value stays.
  db->setObject(ns::Value(std::make_shared<Unarchivable>()), "k");
  db->setObject(ns::Value(ns::Array{std::make_shared<Unarchivable>()}), "k");
  EXPECT_EQ(db->objectForKey("k"), ns::Value("old"));
  EXPECT_TRUE(log.contains("Problem storing key/value pair in database: "));
}

TEST_F(LevelDBTest, BytesThatAreNotAnArchiveReadAsNil) {
  auto db = open();
  auto batch = db->newWritebatch();
  // Bytes that merely look like an archive's opening are not a valid archive.
  batch->setData(ns::dataFromString("bplist00 not really"), "bad");
  batch->setData({}, "empty");
  batch->apply();
  EXPECT_TRUE(db->objectExistsForKey("bad"));
  // The record exists, but its bytes do not decode, so the read is nil.
  EXPECT_TRUE(db->objectForKey("bad").isNil());
  EXPECT_TRUE(db->objectForKey("empty").isNil());
}

TEST_F(LevelDBTest, ValueForKeyReadsOwnPropertiesOnlyBehindAnAt) {
  auto db = open();
  db->setObject(ns::Value("a record"), "path");
  db->setObject(ns::Value("empty key"), "");
  // A leading "@" reads a property of the store itself, so "@path" gives the store's path, not the
  // record named "path".
  EXPECT_EQ(db->valueForKey("@path"), ns::Value(storePath()));
  EXPECT_EQ(db->valueForKey("@closed"), ns::Value(false));
  // An unknown property is nil; the lookup does not fall back to a record.
  EXPECT_TRUE(db->valueForKey("@noSuchProperty").isNil());
  EXPECT_EQ(db->valueForKey("path"), ns::Value("a record"));
  EXPECT_EQ(db->valueForKey(""), ns::Value("empty key"));

  auto snapshot = db->newSnapshot();
  // A snapshot's "@db" gives back the store it was taken from.
  EXPECT_EQ(snapshot->valueForKey("@db").objectAs<LevelDB>(), db);
  EXPECT_EQ(snapshot->valueForKey("path"), ns::Value("a record"));
}

struct EnumerationCase {
  const char* name;
  std::vector<std::string> keys;
  bool backward;
  std::optional<std::string> start;
  std::optional<std::string> prefix;
  std::vector<std::string> expected;
};

TEST_F(LevelDBTest, EnumerationFollowsDirectionStartAndPrefix) {
  const std::vector<std::string> abc = {"aa", "ab1", "ab2", "ac"};
  const std::vector<std::string> withShort = {"a", "aa", "ab1", "ab2", "ac"};
  // Backward enumeration starts at the first key not less than the start: with keys a, aa, ab1,
  // ab2, ac and start "ab15", that is "ab2", followed by ab1, aa and a. A forward start that does
  // not carry the prefix is ignored, so "ac" with prefix "ab" still gives ab1 and ab2. A prefix
  // made only of 0xFF bytes has no key just past it in byte order, so its last carrying key must
  // still be found.
  const EnumerationCase cases[] = {
      {"forward prefix", abc, false, std::nullopt, "ab", {"ab1", "ab2"}},
      {"backward prefix", abc, true, std::nullopt, "ab", {"ab2", "ab1"}},
      {"a key shorter than the prefix does not carry it", withShort, true, std::nullopt, "ab", {"ab2", "ab1"}},
      {"same, forward", {"a", "ab1"}, false, std::nullopt, "ab", {"ab1"}},
      {"backward prefix at the end of the store", abc, true, std::nullopt, "ac", {"ac"}},
      {"backward prefix with no later key and a shorter last key", {"a", "ab1"}, true, std::nullopt, "ab", {"ab1"}},
      {"prefix nothing carries", abc, true, std::nullopt, "ad", {}},
      {"prefix before every key", abc, true, std::nullopt, "A", {}},
      {"empty prefix is every key", abc, true, std::nullopt, "", {"ac", "ab2", "ab1", "aa"}},
      {"all 0xFF prefix", {"\xfe", "\xff\xff", "\xff\xff\x01", "\xff"}, true, std::nullopt, "\xff\xff",
       {"\xff\xff\x01", "\xff\xff"}},
      {"prefix ending in 0xFF", {"a\xff" "1", "a\xff" "2", "b", "b\x01"}, true, std::nullopt, "a\xff",
       {"a\xff" "2", "a\xff" "1"}},
      {"forward from a start key", abc, false, "ab2", std::nullopt, {"ab2", "ac"}},
      {"backward from the first key not less than the start", withShort, true, "ab15", std::nullopt,
       {"ab2", "ab1", "aa", "a"}},
      {"forward, start inside the prefix", abc, false, "ab2", "ab", {"ab2"}},
      {"forward, start outside the prefix", abc, false, "ac", "ab", {"ab1", "ab2"}},
      {"backward, start inside the prefix", abc, true, "ab15", "ab", {"ab2", "ab1"}},
      {"backward, start on a key inside the prefix", abc, true, "ab1", "ab", {"ab1"}},
      {"backward, start past the prefix's keys", {"ab1", "ab2", "ab3x", "b"}, true, "ab3", "ab",
       {"ab3x", "ab2", "ab1"}},
      {"all keys, backward", abc, true, std::nullopt, std::nullopt, {"ac", "ab2", "ab1", "aa"}},
  };
  for (const auto& c : cases) {
    // The case's index in the table names its own store.
    auto db = open(std::string("e") + std::to_string(&c - cases));
    // Values as data: some keys are not UTF-8 text.
    for (const auto& key : c.keys) db->setObject(ns::Value(ns::dataFromString(key)), key);
    // A start or prefix that the case leaves unset stays absent instead of becoming an empty key.
    std::optional<LevelDBKey> start, prefix;
    if (c.start) start = *c.start;
    if (c.prefix) prefix = *c.prefix;

    std::vector<std::string> keys;
    // A null predicate means no filtering.
    db->enumerateKeysBackward(c.backward, start, nullptr, prefix,
                              [&](std::string_view key, bool&) { keys.emplace_back(key); });
    EXPECT_EQ(keys, c.expected) << c.name;

    std::vector<std::string> entries;
    // The second argument is false here, so values are decoded before the block sees them; each
    // must equal its key's bytes.
    db->enumerateKeysAndObjectsBackward(c.backward, false, start, nullptr, prefix,
                                        [&](std::string_view key, LevelDBValueGetter& value, bool&) {
                                          EXPECT_EQ(value(), ns::Value(NSDataFromLevelDBKey(key)));
                                          entries.emplace_back(key);
                                        });
    EXPECT_EQ(entries, c.expected) << c.name;
  }
}

TEST_F(LevelDBTest, StopFlagEndsEnumerationAfterThatKey) {
  auto db = open();
  fill(*db, {"a", "b", "c"});
  std::vector<std::string> keys;
  // Setting stop ends the walk once the block returns, so only the first key is seen.
  db->enumerateKeys([&](std::string_view key, bool& stop) {
    keys.emplace_back(key);
    stop = true;
  });
  EXPECT_THAT(keys, ElementsAre("a"));
  keys.clear();
  // Backward order: the walk passes "c", then stops after "b".
  db->enumerateKeysAndObjectsBackward(true, true, std::nullopt, nullptr, std::nullopt,
                                      [&](std::string_view key, LevelDBValueGetter&, bool& stop) {
                                        keys.emplace_back(key);
                                        stop = key == "b";
                                      });
  EXPECT_THAT(keys, ElementsAre("c", "b"));
}

TEST_F(LevelDBTest, ValuesAreDecodedOnlyWhenNeeded) {
  auto db = open();
  fill(*db, {"a", "b", "c"});
  int decodes = 0;
  // Keeps the store's decoder so the counting wrapper can hand each call on to it.
  auto archive = db->decoder();
  db->setDecoder([&](std::string_view key, const ns::Data& bytes) {
    ++decodes;
    return archive(key, bytes);
  });

  // The number of decodes each kind of walk may make over three records: the value is decoded only
  // if a predicate or the block needs it, and at most once per record.
  struct Case {
    const char* name;
    std::function<void()> run;
    int expectedDecodes;
  } cases[] = {
      {"keys without a predicate", [&] { db->enumerateKeys([](std::string_view, bool&) {}); }, 0},
      {"keys with a predicate",
       [&] {
         db->enumerateKeysBackward(false, std::nullopt, [](const ns::Value&) { return true; }, std::nullopt,
                                   [](std::string_view, bool&) {});
       },
       3},
      {"lazy getter never called",
       [&] {
         db->enumerateKeysAndObjectsBackward(false, true, std::nullopt, nullptr, std::nullopt,
                                             [](std::string_view, LevelDBValueGetter& value, bool&) {
                                               EXPECT_FALSE(value.isDecoded());
                                             });
       },
       0},
      {"lazy getter called twice",
       [&] {
         db->enumerateKeysAndObjectsBackward(false, true, std::nullopt, nullptr, std::nullopt,
                                             [](std::string_view key, LevelDBValueGetter& value, bool&) {
                                               // A second call returns the same decoded value, not
                                               // a new decode, so the count stays at three.
                                               const ns::Value* first = &value();
                                               EXPECT_EQ(&value(), first);
                                               EXPECT_EQ(*first, ns::Value(std::string(key)));
                                             });
       },
       3},
      {"lazy with a predicate decodes once for both",
       [&] {
         db->enumerateKeysAndObjectsBackward(false, true, std::nullopt, [](const ns::Value&) { return true; },
                                             std::nullopt, [](std::string_view, LevelDBValueGetter& value, bool&) {
                                               // The predicate already decoded the value, so the
                                               // getter reuses it.
                                               EXPECT_TRUE(value.isDecoded());
                                               value();
                                             });
       },
       3},
      {"eager", [&] { db->enumerateKeysAndObjects([](std::string_view, LevelDBValueGetter&, bool&) {}); }, 3},
  };
  for (auto& c : cases) {
    decodes = 0;
    c.run();
    EXPECT_EQ(decodes, c.expectedDecodes) << c.name;
  }
}

TEST_F(LevelDBTest, PredicatesFilterKeysAndEntries) {
  auto db = open();
  for (int i = 1; i <= 5; ++i) db->setObject(ns::Value(i), "n" + std::to_string(i));
  auto odd = [](const ns::Value& v) { return v.int64Value() % 2 == 1; };
  // The predicate sees decoded values; the keys come back in key order.
  EXPECT_THAT(texts(db->keysByFilteringWithPredicate(odd)), ElementsAre("n1", "n3", "n5"));
  const ns::Dictionary entries = db->dictionaryByFilteringWithPredicate(odd);
  // The dictionary's keys are data, not text.
  EXPECT_EQ(entries, (ns::Dictionary{{ns::dataFromString("n1"), 1}, {ns::dataFromString("n3"), 3},
                                     {ns::dataFromString("n5"), 5}}));
  // Filtering changes nothing in the store.
  EXPECT_THAT(texts(db->allKeys()), ElementsAre("n1", "n2", "n3", "n4", "n5"));
}

TEST_F(LevelDBTest, PrefixDeletionRemovesOnlyKeysThatCarryThePrefix) {
  // Only keys starting with the prefix go: "ab" takes ab1 and ab2, "a" takes everything, "\xff"
  // matches nothing, and no prefix clears the whole store.
  struct Case {
    std::optional<std::string> prefix;
    std::vector<std::string> left;
  } cases[] = {
      {"ab", {"a", "aa", "ac"}},
      {"a", {}},
      {"b", {"a", "aa", "ab1", "ab2", "ac"}},
      {"\xff", {"a", "aa", "ab1", "ab2", "ac"}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto db = open("p" + std::to_string(&c - cases));
    fill(*db, {"a", "aa", "ab1", "ab2", "ac"});
    if (c.prefix) {
      db->removeAllObjectsWithPrefix(*c.prefix);
    } else {
      db->removeAllObjects();
    }
    EXPECT_EQ(texts(db->allKeys()), c.left) << c.prefix.value_or("(none)");
  }
}

TEST_F(LevelDBTest, BatchesApplyAtOnceInOrderAndCanBeAppliedAgain) {
  auto db = open();
  fill(*db, {"old1", "old2"});
  auto batch = db->newWritebatch();
  batch->setObject(ns::Value("v"), "k");
  // Operations apply in order, so the later removal wins and "k" is never written.
  batch->removeObjectForKey("k");  // the later operation wins
  batch->setObject(ns::Value(1), "n");
  batch->addEntriesFromDictionary(ns::Dictionary{{"d", "dict"}});
  batch->removeObjectsForKeys({"old1"});
  // A batch writes nothing until apply.
  EXPECT_TRUE(db->objectForKey("n").isNil()) << "nothing is written before apply";
  batch->apply();
  EXPECT_FALSE(db->objectExistsForKey("k"));
  EXPECT_FALSE(db->objectExistsForKey("old1"));
  EXPECT_THAT(texts(db->allKeys()), ElementsAre("d", "n", "old2"));

  db->removeObjectForKey("n");
  // Applying the same batch again rewrites "n", so applying does not empty it.
  db->applyWritebatch(batch.get());
  EXPECT_EQ(db->objectForKey("n"), ns::Value(1)) << "a batch keeps its contents";
  // Applying a null batch does nothing.
  db->applyWritebatch(nullptr);

  auto clear = LDBWritebatch::writeBatchFromDB(db);
  // The clear is recorded for the keys present now, so a key written afterwards survives the
  // apply.
  clear->removeAllObjects();
  db->setObject(ns::Value("after"), "late");  // not among the keys the batch saw
  clear->apply();
  EXPECT_THAT(texts(db->allKeys()), ElementsAre("late"));

  auto orphan = std::make_shared<LDBWritebatch>();
  // A batch with no store has nothing to encode the object with, so this write is dropped; raw
  // data needs no encoding.
  orphan->setObject(ns::Value("x"), "needs a store to encode");
  orphan->setData(ns::dataFromString("raw"), "raw");
  // A batch without a store cannot apply itself, but a store can apply its raw records.
  orphan->apply();  // no store: nothing happens
  db->applyWritebatch(orphan.get());
  EXPECT_TRUE(db->objectExistsForKey("raw"));
  EXPECT_FALSE(db->objectExistsForKey("needs a store to encode"));
}

TEST_F(LevelDBTest, SnapshotsSeeTheStoreAsItWas) {
  auto db = open();
  fill(*db, {"a", "b"});
  // The snapshot fixes the store as it is now; the changes that follow must stay invisible to it.
  auto snapshot = db->newSnapshot();
  db->setObject(ns::Value("new"), "c");
  db->setObject(ns::Value("changed"), "a");
  db->removeObjectForKey("b");

  EXPECT_EQ(snapshot->objectForKey("a"), ns::Value("a"));
  EXPECT_TRUE(snapshot->objectExistsForKey("b"));
  EXPECT_FALSE(snapshot->objectExistsForKey("c"));
  EXPECT_THAT(texts(snapshot->allKeys()), ElementsAre("a", "b"));
  std::vector<std::string> backward;
  snapshot->enumerateKeysBackward(true, std::nullopt, nullptr, std::nullopt,
                                  [&](std::string_view key, bool&) { backward.emplace_back(key); });
  EXPECT_THAT(backward, ElementsAre("b", "a"));
  EXPECT_EQ(snapshot->objectsForKeys({"a", "c"}, ns::Value("none")), (ns::Array{"a", "none"}));
  EXPECT_EQ(db->objectForKey("a"), ns::Value("changed"));

  // A snapshot of another store, and a closed one, read nothing.
  auto other = open("other");
  fill(*other, {"a"});
  // A snapshot of another store reads nothing from this one.
  EXPECT_TRUE(other->objectForKey("a", snapshot.get()).isNil());
  snapshot->close();
  // Closing twice does nothing more; a closed snapshot reads nil and lists no keys.
  snapshot->close();
  EXPECT_TRUE(snapshot->objectForKey("a").isNil());
  EXPECT_THAT(snapshot->allKeys(), IsEmpty());
}

TEST_F(LevelDBTest, SnapshotKeepsItsStoreAlive) {
  auto db = open();
  fill(*db, {"a"});
  auto snapshot = db->newSnapshot();
  // The snapshot holds its store, so the store lives on after the test drops its own pointer.
  std::weak_ptr<LevelDB> weak = db;
  db.reset();
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(snapshot->objectForKey("a"), ns::Value("a"));
  snapshot.reset();
  // Dropping the snapshot releases the last holder.
  EXPECT_TRUE(weak.expired());
  // The store closed with its last holder: the directory opens again.
  auto again = open();
  EXPECT_EQ(again->objectForKey("a"), ns::Value("a"));
}

TEST_F(LevelDBTest, DataPersistsAcrossCloseAndReopen) {
  {
    auto db = open();
    db->setObject(ns::Value("kept"), "k");
    // Safe mode syncs each write, but the setting itself is not saved with the store.
    db->setSafe(true);
    db->setObject(ns::Value("synced"), "s");
    db->close();
    // A second close does nothing.
    db->close();
    EXPECT_TRUE(db->closed());
  }
  auto db = open();
  EXPECT_EQ(db->objectForKey("k"), ns::Value("kept"));
  EXPECT_EQ(db->objectForKey("s"), ns::Value("synced"));
  EXPECT_FALSE(db->safe()) << "every open starts unsynchronised";
}

TEST_F(LevelDBTest, OptionsThatOpen) {
  struct Case {
    const char* name;
    LevelDBOptions options;
  } cases[] = {
      {"defaults", LevelDB::makeOptions()},
      {"bloom filter", {.filterPolicy = 10}},
      {"own block cache", {.cacheSize = 1 << 20}},
      {"no compression", {.compression = false}},
      {"paranoid", {.paranoidCheck = true}},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("o") + std::to_string(&c - cases);
    {
      auto db = LevelDB::initWithPath(storePath(name), name, c.options);
      ASSERT_FALSE(db->closed()) << c.name;
      db->setObject(ns::Value(std::string(2000, 'x')), "big");
    }
    auto db = LevelDB::initWithPath(storePath(name), name, c.options);
    EXPECT_EQ(db->objectForKey("big"), ns::Value(std::string(2000, 'x'))) << c.name;
  }
  // A store made by name in the library folder lives directly under that folder.
  auto library = LevelDB::databaseInLibraryWithName("lib");
  EXPECT_FALSE(library->closed());
  EXPECT_EQ(library->path(), ns::paths::library() + "/lib");
}

// Every operation on a store that is not open answers nothing and writes nothing.
void expectInert(const std::shared_ptr<LevelDB>& db, const std::string& why) {
  SCOPED_TRACE(why);
  EXPECT_TRUE(db->closed());
  db->setObject(ns::Value("v"), "k");
  db->setObject(ns::Value("v"), "k", 0.0);
  db->addEntriesFromDictionary(ns::Dictionary{{"k", "v"}});
  db->removeObjectForKey("k");
  db->removeObjectWithCacheForKey("k");
  db->removeAllObjects();
  db->removeGarbage();
  EXPECT_TRUE(db->objectForKey("k").isNil());
  EXPECT_TRUE(db->objectWithCacheForKey("k").isNil());
  EXPECT_FALSE(db->objectExistsForKey("k"));
  EXPECT_THAT(db->allKeys(), IsEmpty());
  int calls = 0;
  db->enumerateKeysAndObjects([&](std::string_view, LevelDBValueGetter&, bool&) { ++calls; });
  EXPECT_EQ(calls, 0);
  auto snapshot = db->newSnapshot();
  // A snapshot of a store that is not open has no engine snapshot.
  EXPECT_EQ(snapshot->getSnapshot(), nullptr);
  EXPECT_TRUE(snapshot->objectForKey("k").isNil());
  auto batch = db->newWritebatch();
  batch->setObject(ns::Value("v"), "k");
  batch->removeAllObjects();
  // A batch from a store that is not open writes nothing when applied.
  batch->apply();
}

TEST_F(LevelDBTest, StoresThatAreNotOpenAreInert) {
  {
    auto db = open("closed");
    db->setObject(ns::Value("v"), "k");
    db->close();
    expectInert(db, "closed");
  }
  {
    auto db = open("deleted");
    db->setObject(ns::Value("v"), "k");
    // Deleting from disk removes the directory and leaves the store closed.
    db->deleteDatabaseFromDisk();
    EXPECT_FALSE(std::filesystem::exists(storePath("deleted")));
    expectInert(db, "deleted from disk");
  }
  {
    std::filesystem::create_directories(storePath("file").substr(0, storePath("file").rfind('/')));
    // A file sits where the store's directory should be, so the open fails.
    std::ofstream(storePath("file")) << "a file where the directory should be";
    ns::LogCapture log;
    auto db = LevelDB::initWithPath(storePath("file"), "file");
    EXPECT_TRUE(log.contains("Problem creating LevelDB database: "));
    expectInert(db, "open failed");
  }
  {
    open("exists");
    ns::LogCapture log;
    // The store already exists and errorIfExists is set, so the open fails.
    auto db = LevelDB::initWithPath(storePath("exists"), "exists", {.errorIfExists = true});
    EXPECT_TRUE(log.contains("Problem creating LevelDB database: "));
    expectInert(db, "error if exists");
  }
  {
    ns::LogCapture log;
    // Nothing exists at the path and creation is turned off.
    auto db = LevelDB::initWithPath(storePath("missing"), "missing", {.createIfMissing = false});
    EXPECT_TRUE(log.contains("Problem creating LevelDB database: "));
    expectInert(db, "not created");
  }
  {
    // The parent cannot be made under a file: logged, and the open fails after it.
    std::ofstream(ns::paths::caches() + "/plain") << "x";
    ns::LogCapture log;
    // One path component is an ordinary file, so the parent directory cannot be made.
    auto db = LevelDB::initWithPath(ns::paths::caches() + "/plain/sub/store", "store");
    EXPECT_TRUE(log.contains("Problem creating parent directory: "));
    expectInert(db, "no parent");
  }
}

TEST_F(LevelDBTest, ClosingWhileOtherThreadsReadAndWriteIsSafe) {
  auto db = open();
  fill(*db, {"a", "b", "c"});
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Workers wait for the go flag so their reads, writes and enumerations overlap the close.
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        db->setObject(ns::Value(i), "t" + std::to_string(t));
        (void)db->objectForKey("a");
        db->enumerateKeys([](std::string_view, bool&) {});
      }
    });
  }
  go = true;
  // Closing while workers run must not crash; their later calls find the store closed.
  db->close();
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(db->closed());
  // After close, reads give nil even for a key written before.
  EXPECT_TRUE(db->objectForKey("a").isNil());
}

}  // namespace
