// The store on a real file: its schema, the limit, batches, retries, the user row and a damaged
// file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/paths.h"
#include "tests/sdk/pemo/telemetry/telemetry_fixture.h"

namespace {

using namespace qmtest;

// Adds helpers that write events through the store's queue and read batch sizes back from the
// collector.
class DUD4EDStoreTest : public TelemetryTest {
 protected:
  // The store's database file in the documents directory, which the damaged-file test overwrites.
  static std::string path() { return ns::paths::documents() + "/rezidar_analysis_qc.db"; }

  static void storeAll(const std::vector<std::shared_ptr<DUD4EDEvent>>& events) {
    // storeEvent is queued, and the empty sync waits for every queued write before the caller
    // reads rows.
    for (const auto& event : events) store().storeEvent(event, nullptr);
    store().queue()->sync([] {});
  }
  // n custom events "e0"... made at seconds first, first+1, ...
  static void storeMany(size_t n, uint32_t first) {
    std::vector<std::shared_ptr<DUD4EDEvent>> events;
    // Event i gets timestamp first + i, so the events are ordered in time and can be checked in
    // order.
    for (size_t i = 0; i < n; ++i) events.push_back(customEvent("e" + std::to_string(i), first + static_cast<uint32_t>(i)));
    storeAll(events);
  }
  std::vector<size_t> uploadSizes() const {
    std::vector<size_t> sizes;
    // count() of an upload's events is the batch size the collector received.
    for (const auto& upload : collector_.uploads()) sizes.push_back(upload.events.count());
    return sizes;
  }
};

TEST_F(DUD4EDStoreTest, TheSchemaIsTheThreeTables) {
  const auto tables = rows("select sql from sqlite_master where type = 'table' and name != 'sqlite_sequence' order by name");
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0][0], "CREATE TABLE config(type INTEGER, content TEXT, md5sum TEXT, version INTEGER, PRIMARY KEY(type))");
  EXPECT_EQ(tables[1][0],
            "CREATE TABLE events(event_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, content TEXT, status INTEGER, "
            "send_count INTEGER, ts INTEGER)");
  EXPECT_EQ(tables[2][0], "CREATE TABLE user(uid TEXT, user_type INTEGER, app_ver TEXT, ts INTEGER, PRIMARY KEY(uid))");
  // The schema version is kept in user defaults as 1.
  EXPECT_EQ(ns::UserDefaults::standardUserDefaults()->integerForKey("DUD4ED_SDK_DB_VER"), 1);
}

TEST_F(DUD4EDStoreTest, EventsCaughtInAnUploadWaitAgainAfterARestart) {
  storeMany(3, 100);
  std::vector<DUD4EDStoreEvent> loaded;
  // The load runs on the store's queue, so it sees every write made above.
  store().queue()->sync([&] { store().loadCachedEvents(&loaded); });
  ASSERT_EQ(loaded.size(), 3u);
  // Status 2 marks the rows as caught in an upload, so they no longer count as stored.
  store().updateEvents(loaded, 2);
  store().queue()->sync([] {});
  EXPECT_EQ(store().storedEventCount(), 0u);

  // After a restart, rows left at status 2 return to status 1 and count again.
  store().resetForTesting();
  EXPECT_EQ(store().storedEventCount(), 3u);
  for (const auto& row : rows()) EXPECT_EQ(row[1], "1");
}

TEST_F(DUD4EDStoreTest, AFullStoreDropsItsOldestSecondOnce) {
  // Three events share ts 100; the 1021 inserted below bring the total to 1024.
  storeAll({customEvent("a", 100), customEvent("b", 100), customEvent("c", 100)});
  // The other 1021 in one transaction, straight into the file.
  store().queue()->sync([] {
    sqlite3* db = store().getDB();
    execute_update(db, "BEGIN TRANSACTION");
    for (uint32_t i = 0; i < 1021; ++i) {
      execute_update(db, "insert into events(content, status, send_count, ts) values(?, 1, 0, ?)", {"{}", 200 + i});
    }
    execute_update(db, "END TRANSACTION");
  });
  store().resetForTesting();
  ASSERT_EQ(store().storedEventCount(), 1024u);

  // At 1024 rows, storing one more first deletes all three rows of the oldest second, ts 100, then
  // adds the new row: 1024 - 3 + 1 = 1022.
  storeAll({customEvent("new", 5000)});
  EXPECT_EQ(store().storedEventCount(), 1022u);
  EXPECT_TRUE(rows("select event_id from events where ts = 100").empty());
  // Below the limit nothing is dropped, so the next oldest second, ts 200, keeps its row.
  storeAll({customEvent("newer", 5001)});
  EXPECT_EQ(store().storedEventCount(), 1023u);
  EXPECT_EQ(rows("select event_id from events where ts = 200").size(), 1u);
}

TEST_F(DUD4EDStoreTest, ABatchIsDroppedAfterItsThirdFailure) {
  storeMany(2, 100);
  collector_.setReply(500);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // Each failed attempt leaves the rows at status 1 and raises send_count by one.
    store().sendCachedEvents(-1);
    drainTelemetry();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][1], "1");
    EXPECT_EQ(stored[0][2], std::to_string(attempt));
  }
  // The third failure deletes both rows; the collector saw the same batch of 2 three times.
  store().sendCachedEvents(-1);
  drainTelemetry();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(uploadSizes(), (std::vector<size_t>{2, 2, 2}));
}

TEST_F(DUD4EDStoreTest, ABatchThatSucceedsAfterTwoFailuresIsDeleted) {
  storeMany(2, 100);
  collector_.setReply(500);
  store().sendCachedEvents(-1);
  drainTelemetry();
  store().sendCachedEvents(-1);
  drainTelemetry();
  collector_.setReply(200);
  store().sendCachedEvents(-1);
  drainTelemetry();
  // A success deletes the rows, whatever send_count they had reached.
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(store().storedEventCount(), 0u);
  EXPECT_EQ(uploadSizes(), (std::vector<size_t>{2, 2, 2}));
}

TEST_F(DUD4EDStoreTest, AWantedCountStillLoadsAFullBatchThenAsksAgain) {
  storeMany(40, 100);
  store().sendCachedEvents(10);
  drainTelemetry();
  // A wanted count of 10 still loads a batch of 30 first; the other 10 go in a second upload, in
  // stored order.
  EXPECT_EQ(uploadSizes(), (std::vector<size_t>{30, 10}));
  const auto events = collector_.events();
  ASSERT_EQ(events.size(), 40u);
  EXPECT_EQ(events[0]["ei"], ns::Value("e0"));
  EXPECT_EQ(events[39]["ei"], ns::Value("e39"));
  EXPECT_TRUE(rows().empty());
}

TEST_F(DUD4EDStoreTest, LongTextsWithQuotesAreStoredAndSentUnchanged) {
  // Quotes and a tail that looks like SQL test quoting: the id must come back byte for byte.
  const std::string id = "it's " + std::string(2000, 'q') + "'); drop table events; --";
  storeAll({customEvent(id, 100)});
  EXPECT_EQ(store().storedEventCount(), 1u);
  store().sendCachedEvents(-1);
  drainTelemetry();
  const auto events = collector_.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["ei"], ns::Value(id));

  // The config content and checksum both hold quotes and must load back unchanged.
  DUD4EDDataConfig config{1, "{\"s\":\"a'b\"}", "m'd5", 4};
  store().storeConfig(config);
  store().queue()->sync([] {});
  std::vector<DUD4EDDataConfig> loaded;
  store().loadConfig([&](const DUD4EDDataConfig& c) { loaded.push_back(c); });
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].content, config.content);
  EXPECT_EQ(loaded[0].md5, config.md5);
  EXPECT_EQ(loaded[0].version, 4u);
}

TEST_F(DUD4EDStoreTest, TheUserRowIsMadeOnceThenLoaded) {
  const auto made = store().loadUser();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->userType, 0);
  // A new user row takes the clock's start time as its tag time.
  EXPECT_EQ(made->tagTime, static_cast<uint32_t>(kStart));
  DUD4EDUser changed = *made;
  changed.userType = 2;
  changed.appVer = "it's 2";
  store().storeUser(changed);
  // From a task on the store's own queue the load runs in place.
  std::optional<DUD4EDUser> loaded;
  store().queue()->sync([&] { loaded = store().loadUser(); });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->uid, made->uid);
  EXPECT_EQ(loaded->userType, 2);
  EXPECT_EQ(loaded->appVer, "it's 2");
  // Storing a changed user replaces the row with the same uid instead of adding one.
  EXPECT_EQ(rows("select uid from user").size(), 1u);
}

TEST_F(DUD4EDStoreTest, AGarbageFileBecomesAFreshDatabase) {
  storeMany(2, 100);
  // The database is closed before its file is overwritten with 4096 junk bytes.
  store().closeDB();
  {
    std::ofstream garbage(path(), std::ios::binary | std::ios::trunc);
    garbage << std::string(4096, '\x5a');
  }
  // On reopening, the file is not a valid database, so a fresh empty one takes its place and the
  // store keeps working.
  store().resetForTesting();
  EXPECT_EQ(store().storedEventCount(), 0u);
  storeAll({customEvent("after", 100)});
  EXPECT_EQ(store().storedEventCount(), 1u);
  EXPECT_EQ(rows().size(), 1u);
}

TEST(DUD4EDStoreFunctionsTest, QueryCallbackSkipsRowsWithoutAFirstValue) {
  DUD4EDRows rows;
  const char* full[] = {"1", nullptr};
  const char* noFirst[] = {nullptr, "x"};
  // Rows whose first value is null, a column count of zero and a null row are all skipped, and
  // each call returns 0, so SQLite does not abort the query.
  EXPECT_EQ(query_callback(&rows, 2, full, nullptr), 0);
  EXPECT_EQ(query_callback(&rows, 2, noFirst, nullptr), 0);
  EXPECT_EQ(query_callback(&rows, 0, full, nullptr), 0);
  EXPECT_EQ(query_callback(&rows, 2, nullptr, nullptr), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::optional<std::string>>{"1", std::nullopt}));
  // A null database handle gives -1 for both queries and updates.
  EXPECT_EQ(execute_query(nullptr, &rows, "select 1"), -1);
  EXPECT_EQ(execute_update(nullptr, "select 1"), -1);
}

}  // namespace
