/*
 * Exercises SQDatabase and its result sets on sqlite, mostly on in-memory connections. The tests
 * cover opening by path, binding values by their kind, format strings turned into placeholders,
 * the statement cache, save points and transactions, busy retries between two connections to one
 * file, column readers, SQL functions written in C++, and error reporting. LogCapture collects log
 * lines, so each test can check the exact messages the class writes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "src/sql/sq_database.h"
#include "tests/support/support.h"

namespace {

using ::testing::HasSubstr;

class SQDatabaseTest : public qmtest::HomeTest {
 protected:
  std::shared_ptr<SQDatabase> openMemory() {
    // No path means an in-memory database. EXPECT is used because gtest's ASSERT cannot appear in
    // a helper that returns a value.
    auto db = SQDatabase::databaseWithPath(std::nullopt);
    EXPECT_TRUE(db->open());
    return db;
  }
  // Builds a path under the documents folder, so on-disk tests write only there.
  std::string file(const std::string& name) { return ns::paths::documents() + "/" + name; }
};

TEST_F(SQDatabaseTest, PathDecidesWhereTheDatabaseLives) {
  auto memory = SQDatabase::databaseWithPath(std::nullopt);
  EXPECT_EQ(memory->sqlitePath(), ":memory:");
  // An empty path is passed to sqlite as is; sqlite opens a private temporary database for an
  // empty file name.
  auto temporary = SQDatabase::databaseWithPath("");
  EXPECT_EQ(temporary->sqlitePath(), "");
  auto onDisk = SQDatabase::databaseWithPath(file("a.sqlite"));

  for (auto& db : {memory, temporary, onDisk}) {
    EXPECT_FALSE(db->goodConnection());
    ASSERT_TRUE(db->open());
    // Opening an already open connection reports success instead of failing.
    EXPECT_TRUE(db->open()) << "opening an open connection succeeds";
    EXPECT_TRUE(db->goodConnection());
    EXPECT_TRUE(db->close());
    // Closing clears the handle, so goodConnection and later calls see a closed connection.
    EXPECT_EQ(db->sqliteHandle(), nullptr);
  }
  // Only the named path leaves a file behind.
  EXPECT_TRUE(std::filesystem::exists(file("a.sqlite")));
}

TEST_F(SQDatabaseTest, VersionsAndMissingEncryption) {
  EXPECT_EQ(SQDatabase::SQDBUserVersion(), "2.3");
  EXPECT_EQ(SQDatabase::SQDBVersion(), 0x230u);
  EXPECT_EQ(SQDatabase::sqliteLibVersion(), sqlite3_libversion());
  EXPECT_TRUE(SQDatabase::isSQLiteThreadSafe());
  auto db = openMemory();
  EXPECT_FALSE(db->setKey("k"));
  EXPECT_FALSE(db->rekeyWithData(ns::dataFromString("k")));

  ns::LogCapture log;
  // The old timeout getter returns -1 and the setter changes nothing; each call logs a line
  // pointing to the interval-based replacement.
  EXPECT_EQ(db->busyRetryTimeout(), -1);
  db->setBusyRetryTimeout(5);
  EXPECT_TRUE(log.contains("SQDB: busyRetryTimeout no longer works, please use maxBusyRetryTimeInterval"));
  EXPECT_TRUE(log.contains("SQDB: setBusyRetryTimeout does nothing, please use setMaxBusyRetryTimeInterval:"));
}

TEST_F(SQDatabaseTest, OpeningAFolderThatDoesNotExistFails) {
  ns::LogCapture log;
  auto db = SQDatabase::databaseWithPath(file("missing/folder/a.sqlite"));
  EXPECT_FALSE(db->open());
  // 14 is sqlite's SQLITE_CANTOPEN code, which the open failure logs as is.
  EXPECT_TRUE(log.contains("error opening!: 14"));
  EXPECT_EQ(db->sqliteHandle(), nullptr);
  // A query on a connection that never opened returns null and logs that the database is not open.
  EXPECT_EQ(db->executeQuery("select 1"), nullptr);
  EXPECT_TRUE(log.contains("The SQDatabase " + db->description() + " is not open."));
}

// Each value is bound, stored and read back; the number's kind decides how it is stored.
TEST_F(SQDatabaseTest, ValuesBindByTheirKind) {
  struct Case {
    const char* name;
    ns::Value bound;
    const char* storedType;
    ns::Value readBack;
  };
  // The largest uint64 is stored as an integer with the same 64 bits, so it reads back as the
  // signed value -1. A Value with nothing in it binds as NULL, like null. A date without a
  // formatter binds as seconds, and an array as the text of its description.
  const Case cases[] = {
      {"true", true, "integer", int64_t{1}},
      {"false", false, "integer", int64_t{0}},
      {"largest unsigned", std::numeric_limits<uint64_t>::max(), "integer", int64_t{-1}},
      {"smallest signed", std::numeric_limits<int64_t>::min(), "integer", std::numeric_limits<int64_t>::min()},
      {"double", 2.5, "real", 2.5},
      {"text", "秘密 text", "text", "秘密 text"},
      {"data", ns::Data{1, 0, 2}, "blob", ns::Data{1, 0, 2}},
      {"empty data", ns::Data{}, "blob", ns::Data{}},
      {"null", ns::Value::null(), "null", ns::Value::null()},
      {"nil", ns::Value(), "null", ns::Value::null()},
      {"date without formatter", ns::Date{1700000000.25}, "real", 1700000000.25},
      {"array", ns::Array{1, "a"}, "text", ns::Value(ns::Array{1, "a"}).description()},
  };
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (v)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is emptied each round, so the select sees only this round's row.
    ASSERT_TRUE(db->executeUpdate("delete from t"));
    ASSERT_TRUE(db->executeUpdate("insert into t (v) values (?)", c.bound));
    auto rs = db->executeQuery("select typeof(v), v from t");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->stringForColumnIndex(0), c.storedType);
    EXPECT_EQ(rs->objectForColumnIndex(1), c.readBack);
    rs->close();
  }
  // Only the last case's row is left.
  EXPECT_EQ(db->longForQuery("select count(*) from t"), 1);

  ASSERT_TRUE(db->executeUpdate("delete from t"));
  ASSERT_TRUE(db->executeUpdate("insert into t (v) values (?)", std::numeric_limits<uint64_t>::max()));
  auto rs = db->executeQuery("select v from t");
  ASSERT_TRUE(rs && rs->next());
  // The unsigned reader takes the same 64 bits back as the largest uint64, undoing the -1 seen
  // above.
  EXPECT_EQ(rs->unsignedLongLongIntForColumn("v"), std::numeric_limits<uint64_t>::max());
}

TEST_F(SQDatabaseTest, DatesAreTextWithAFormatterAndSecondsWithout) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (d)"));
  const ns::Date date{1700000000};

  ASSERT_TRUE(db->executeUpdate("insert into t values (?)", date));
  // With no formatter, a date is stored as a real number of seconds and read back from it.
  EXPECT_EQ(db->doubleForQuery("select d from t"), 1700000000.0);
  EXPECT_EQ(db->dateForQuery("select d from t"), date);

  auto formatter = SQDatabase::storeableDateFormat("yyyy-MM-dd HH:mm:ss");
  ASSERT_NE(formatter, nullptr);
  // Once a formatter is set, binding writes text in its format and dateForQuery parses that text
  // back.
  db->setDateFormat(formatter);
  ASSERT_TRUE(db->executeUpdate("delete from t"));
  ASSERT_TRUE(db->executeUpdate("insert into t values (?)", date));
  // The expected text holds only when the formatter works in GMT, which the message notes.
  EXPECT_EQ(db->stringForQuery("select d from t"), "2023-11-14 22:13:20") << "GMT, whatever the local zone";
  EXPECT_EQ(db->dateForQuery("select d from t"), date);

  // Text that does not follow the format reads as no date, not as a wrong one.
  EXPECT_EQ(db->dateForQuery("select 'yesterday'"), std::nullopt);
  // NULL also reads as no date.
  EXPECT_EQ(db->dateForQuery("select null"), std::nullopt);
}

TEST_F(SQDatabaseTest, BindCountMismatchLogsAndFails) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a, b)"));
  ns::LogCapture log;

  // One argument against two placeholders fails the statement and logs both counts, the query and
  // the calling method.
  EXPECT_FALSE(db->executeUpdate("insert into t values (?, ?)", 1));
  EXPECT_TRUE(log.contains(
      "Error: the bind count (1) is not correct for the # of variables in the query (2) "
      "(insert into t values (?, ?)) (executeUpdate)"));
  // With no arguments at all for one placeholder, the query returns null and logs a message
  // without the counts.
  EXPECT_EQ(db->executeQuery("select * from t where a = ?"), nullptr);
  EXPECT_TRUE(log.contains("Error: the bind count is not correct for the # of variables (executeQuery)"));

  ns::ErrorPtr error;
  EXPECT_TRUE(db->executeUpdateWithErrorAndBindings("insert into t values (?, ?)", &error, 1, 2, 3))
      << "arguments beyond the placeholders are ignored";
  // Too few bindings fill the error out-parameter with the class's error domain.
  EXPECT_FALSE(db->executeUpdateWithErrorAndBindings("insert into t values (?, ?)", &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), "SQDatabase");
  // Only the call with surplus arguments added a row; both short calls added none.
  EXPECT_EQ(db->longForQuery("select count(*) from t"), 1);
}

// A statement from the cache that is refused for its bind count stays in the cache, usable.
TEST_F(SQDatabaseTest, RefusedCachedStatementStaysUsable) {
  auto db = openMemory();
  db->setShouldCacheStatements(true);
  ASSERT_TRUE(db->executeUpdate("create table t (a, b)"));
  const char* insert = "insert into t values (?, ?)";
  ASSERT_TRUE(db->executeUpdate(insert, 1, 2));
  {
    ns::LogCapture quiet;
    // The capture swallows the expected bind-count error so it does not reach the test output.
    EXPECT_FALSE(db->executeUpdate(insert, 1));
  }
  ASSERT_TRUE(db->executeUpdate(insert, 3, 4));
  EXPECT_EQ(db->longForQuery("select count(*) from t"), 2);
  ASSERT_EQ(db->cachedStatements().at(insert).size(), 1u);
  // Used twice, by the two successful inserts; the refused call did not count as a use.
  EXPECT_EQ(db->cachedStatements().at(insert)[0]->useCount(), 2);
}

TEST_F(SQDatabaseTest, StatementCacheReusesAFreeStatement) {
  auto db = openMemory();
  db->setShouldCacheStatements(true);
  const std::string query = "select ? + 1";
  for (int i = 0; i < 3; ++i) {
    auto rs = db->executeQuery(query, i);
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->intForColumnIndex(0), i + 1);
    // Closing the set frees its statement, so the next round takes it from the cache instead of
    // preparing a new one.
    rs->close();
  }
  ASSERT_EQ(db->cachedStatements().at(query).size(), 1u);
  const auto& statement = db->cachedStatements().at(query)[0];
  EXPECT_EQ(statement->useCount(), 3);
  // The description reports the hit count together with the query text.
  EXPECT_THAT(statement->description(), HasSubstr("3 hit(s) for query select ? + 1"));

  // A statement still read by an open set is not handed out twice.
  auto first = db->executeQuery(query, 10);
  auto second = db->executeQuery(query, 20);
  ASSERT_TRUE(first && second && first->next() && second->next());
  EXPECT_EQ(first->intForColumnIndex(0), 11);
  EXPECT_EQ(second->intForColumnIndex(0), 21);
  // While the first set still holds the cached statement, the second query prepares another one,
  // so the cache now has two for the same text.
  EXPECT_EQ(db->cachedStatements().at(query).size(), 2u);

  db->setShouldCacheStatements(false);
  // Turning caching off empties the cache and closes its statements, including one still read by
  // an open set.
  EXPECT_TRUE(db->cachedStatements().empty());
  EXPECT_FALSE(first->next()) << "a set whose statement was closed ends";
}

TEST_F(SQDatabaseTest, ParameterDictionaryBindsByName) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a, b)"));
  // Names bind to :name placeholders regardless of the dictionary's order.
  ASSERT_TRUE(db->executeUpdateWithParameterDictionary("insert into t values (:a, :b)", {{"b", "two"}, {"a", 1}}));
  auto rs = db->executeQueryWithParameterDictionary("select b from t where a = :a", {{"a", 1}});
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->stringForColumn("b"), "two");
  rs->close();

  ns::LogCapture log;
  EXPECT_FALSE(db->executeUpdateWithParameterDictionary("insert into t values (:a, :b)", {{"a", 1}, {"c", 3}}));
  // A key with no matching placeholder is logged and fails the whole statement.
  EXPECT_TRUE(log.contains("Could not find index for c"));
}

TEST_F(SQDatabaseTest, FormatSpecifiersBecomePlaceholders) {
  struct Case {
    const char* format;
    ns::Array args;
    const char* sql;
    ns::Array bound;
  };
  // Each % code becomes ? and binds its argument converted by the code's C meaning, for example
  // %hi of 70000 keeps 70000 - 65536 = 4464 and %hu of -1 gives 65535. %@ of an empty Value is
  // written into the text as NULL with nothing bound. %% gives %, an unknown code such as %x
  // leaves its letter, and a trailing % is dropped.
  const Case cases[] = {
      {"select * from t where a = %d and b = %@", {5, "x"}, "select * from t where a = ? and b = ?", {5, "x"}},
      {"insert into t values (%@)", {ns::Value()}, "insert into t values (NULL)", {}},
      {"%@", {ns::Value::null()}, "?", {ns::Value::null()}},
      {"%lld %llu %ld %lu %qi %qu", {-1, -1, -2, 7, 3, 4}, "? ? ? ? ? ?",
       {int64_t{-1}, std::numeric_limits<uint64_t>::max(), int64_t{-2}, uint64_t{7}, int64_t{3}, uint64_t{4}}},
      {"%hi %hu %u %U %D %i", {70000, -1, -1, 5, 6, 7}, "? ? ? ? ? ?",
       {int64_t{4464}, uint64_t{65535}, uint64_t{4294967295u}, uint64_t{5}, int64_t{6}, int64_t{7}}},
      {"%f %g", {0.1, 0.1}, "? ?", {0.1, static_cast<double>(0.1f)}},
      {"%s %c %c", {"text", 65, "B"}, "? ? ?", {"text", "A", "B"}},
      {"100%% off %x", {}, "100% off x", {}},
      {"ends with %", {}, "ends with ", {}},
      {"%d and %d", {1}, "? and ?", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string sql;
    ns::Array bound;
    // extractSQL is called on its own here, with no connection, to check the rewritten text and
    // the bound values.
    SQDatabase::extractSQL(c.format, c.args, sql, bound);
    EXPECT_EQ(sql, c.sql);
    EXPECT_EQ(ns::Value(bound), ns::Value(c.bound));
  }

  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a, b)"));
  ASSERT_TRUE(db->executeUpdateWithFormat("insert into t values (%d, %@)", 7, "seven"));
  auto rs = db->executeQueryWithFormat("select b from t where a = %ld", 7);
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->stringForColumnIndex(0), "seven");
  rs->close();
  ns::LogCapture log;
  // The rewrite leaves two placeholders and only one value, so the statement then fails its bind
  // count.
  EXPECT_FALSE(db->executeUpdateWithFormat("insert into t values (%d, %d)", 1)) << "a missing argument is refused";
}

TEST_F(SQDatabaseTest, SavePointNamesWithQuotesAreEscaped) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a)"));
  // Tracing logs each statement run, which shows how the name was quoted.
  db->setTraceExecution(true);
  ns::LogCapture log;
  ASSERT_TRUE(db->startSavePointWithName("it's"));
  ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
  ASSERT_TRUE(db->rollbackToSavePointWithName("it's"));
  ASSERT_TRUE(db->releaseSavePointWithName("it's"));
  // The quote in the name is doubled inside single quotes, so "it's" becomes 'it''s'.
  EXPECT_TRUE(log.contains("executeUpdate: savepoint 'it''s';"));
  EXPECT_TRUE(log.contains("executeUpdate: rollback transaction to savepoint 'it''s';"));
  EXPECT_TRUE(log.contains("executeUpdate: release savepoint 'it''s';"));
  // Rolling back to the save point undid the insert, and releasing it afterwards still succeeds.
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 0);

  ns::ErrorPtr error;
  EXPECT_FALSE(db->releaseSavePointWithName("never started", &error));
  ASSERT_NE(error, nullptr);
  // The message comes from sqlite.
  EXPECT_THAT(error->localizedDescription(), HasSubstr("no such savepoint"));
}

TEST_F(SQDatabaseTest, InSavePointRollsBackOnlyWhenAsked) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a)"));
  // inSavePoint returns null on success. Setting the flag inside the block rolls back that block's
  // insert only.
  EXPECT_EQ(db->inSavePoint([&](bool& rollback) {
    EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
    rollback = true;
  }),
            nullptr);
  EXPECT_EQ(db->inSavePoint([&](bool&) { EXPECT_TRUE(db->executeUpdate("insert into t values (2)")); }), nullptr);
  // Only the 2 survives; group_concat of one row is "2", which reads as the integer 2.
  EXPECT_EQ(db->intForQuery("select group_concat(a) from t"), 2);

  // Save points nest: an inner one rolled back leaves the outer one's work.
  EXPECT_EQ(db->inSavePoint([&](bool&) {
    EXPECT_TRUE(db->executeUpdate("insert into t values (3)"));
    EXPECT_EQ(db->inSavePoint([&](bool& rollback) {
      EXPECT_TRUE(db->executeUpdate("insert into t values (4)"));
      rollback = true;
    }),
              nullptr);
  }),
            nullptr);
  // The inner rollback undid 4 only; the outer block's 3 stayed.
  EXPECT_EQ(db->stringForQuery("select group_concat(a) from t"), "2,3");

  auto closed = SQDatabase::databaseWithPath(std::nullopt);
  bool ran = false;
  ns::LogCapture quiet;
  // On a connection that was never opened, the save point cannot start, so an error comes back and
  // the block is skipped.
  EXPECT_NE(closed->inSavePoint([&](bool&) { ran = true; }), nullptr);
  EXPECT_FALSE(ran) << "the block does not run without its save point";
}

TEST_F(SQDatabaseTest, TransactionsCommitAndRollBack) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a)"));
  ASSERT_TRUE(db->beginTransaction());
  EXPECT_TRUE(db->inTransaction());
  ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
  ASSERT_TRUE(db->rollback());
  EXPECT_FALSE(db->inTransaction());
  ASSERT_TRUE(db->beginDeferredTransaction());
  ASSERT_TRUE(db->executeUpdate("insert into t values (2)"));
  ASSERT_TRUE(db->commit());
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(db->intForQuery("select group_concat(a) from t"), 2);
  // The rolled-back insert left no row behind, so the committed one took row id 1.
  EXPECT_EQ(db->lastInsertRowId(), 1);
  EXPECT_EQ(db->changes(), 1);

  ns::LogCapture quiet;
  // A commit with no open transaction fails and sets the error state.
  EXPECT_FALSE(db->commit());
  EXPECT_TRUE(db->hadError());
}

TEST_F(SQDatabaseTest, SecondConnectionGivesUpAfterTheBusyInterval) {
  const std::string path = file("busy.sqlite");
  auto holder = SQDatabase::databaseWithPath(path);
  ASSERT_TRUE(holder->open());
  ASSERT_TRUE(holder->executeUpdate("create table t (a)"));
  // The holder's open transaction keeps the file locked against the second connection, even for
  // the read below.
  ASSERT_TRUE(holder->beginTransaction());

  auto waiter = SQDatabase::databaseWithPath(path);
  // The waiter keeps retrying for 0.2 s before giving up.
  waiter->setMaxBusyRetryTimeInterval(0.2);
  ASSERT_TRUE(waiter->open());
  ns::LogCapture log;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(waiter->executeUpdate("insert into t values (1)"));
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(waiter->lastErrorCode(), SQLITE_BUSY);
  // Measured on a monotonic clock, so the elapsed time shows the waiter retried for the whole
  // interval.
  EXPECT_GE(waited.count(), 0.2) << "retried for the whole interval";

  ASSERT_TRUE(holder->commit());
  // Once the holder commits, the same insert goes through.
  EXPECT_TRUE(waiter->executeUpdate("insert into t values (1)"));

  // A result set that meets the lock logs and closes.
  ASSERT_TRUE(holder->beginTransaction());
  // With a zero interval, the busy state is met without waiting.
  waiter->setMaxBusyRetryTimeInterval(0);
  auto rs = waiter->executeQuery("select * from t");
  ASSERT_NE(rs, nullptr);
  EXPECT_FALSE(rs->next());
  EXPECT_TRUE(log.contains("Database busy"));
  // The set closes itself once the lock stops it, so none stay open.
  EXPECT_FALSE(waiter->hasOpenResultSets());
  ASSERT_TRUE(holder->commit());
}

TEST_F(SQDatabaseTest, ResultSetReadsColumnsByNameAndIndex) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (Id integer, Name text, Score real, Pic blob, Note)"));
  ASSERT_TRUE(db->executeUpdate("insert into t values (?, ?, ?, ?, ?)", 7, "seven", 1.5, ns::Data{9}, nullptr));
  auto rs = db->executeQuery("select * from t");
  ASSERT_NE(rs, nullptr);
  // Before the first next(), no row is current, so readers give 0 or an empty Value.
  EXPECT_EQ(rs->intForColumnIndex(0), 0) << "no row is current before next()";
  EXPECT_EQ(rs->objectForColumnIndex(0), ns::Value());
  ASSERT_TRUE(rs->next());
  EXPECT_TRUE(rs->hasAnotherRow());
  EXPECT_EQ(rs->columnCount(), 5);
  // Column names are matched without regard to case.
  EXPECT_EQ(rs->columnIndexForName("NAME"), 1);
  EXPECT_EQ(rs->columnNameForIndex(2), "Score");
  EXPECT_EQ(rs->intForColumn("id"), 7);
  EXPECT_EQ(rs->longLongIntForColumn("ID"), 7);
  EXPECT_TRUE(rs->boolForColumn("id"));
  EXPECT_EQ(rs->doubleForColumn("score"), 1.5);
  EXPECT_EQ(rs->stringForColumn("name"), "seven");
  EXPECT_STREQ(rs->UTF8StringForColumnName("name"), "seven");
  EXPECT_EQ(rs->dataForColumn("pic"), ns::Data{9});
  EXPECT_EQ(rs->dataNoCopyForColumn("pic")->size(), 1u);
  EXPECT_TRUE(rs->columnIsNull("note"));
  EXPECT_EQ(rs->stringForColumn("note"), std::nullopt);
  EXPECT_EQ((*rs)["note"], ns::Value::null());
  EXPECT_EQ((*rs)[1], ns::Value("seven"));

  ns::Dictionary expected{{"Id", 7}, {"Name", "seven"}, {"Score", 1.5}, {"Pic", ns::Data{9}}, {"Note", ns::Value::null()}};
  EXPECT_EQ(rs->resultDictionary(), expected);
  auto lower = rs->resultDict();
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->get("name"), ns::Value("seven"));
  ns::Dictionary filled;
  rs->kvcMagic([&](const std::string& key, const std::string& text) { filled.set(key, text); });
  // kvcMagic passes columns in table order and leaves out those holding NULL.
  EXPECT_EQ(filled.keys(), (std::vector<ns::Value>{"Id", "Name", "Score", "Pic"})) << "NULL columns are skipped";

  ns::LogCapture log;
  // An unknown name gives -1 with a warning. The typed readers then return 0, nothing or null.
  EXPECT_EQ(rs->columnIndexForName("nope"), -1);
  EXPECT_TRUE(log.contains("Warning: I could not find the column named 'nope'."));
  EXPECT_EQ(rs->intForColumn("nope"), 0);
  EXPECT_EQ(rs->stringForColumn("nope"), std::nullopt);
  EXPECT_EQ(rs->UTF8StringForColumnName("nope"), nullptr);

  EXPECT_TRUE(db->hasOpenResultSets());
  EXPECT_FALSE(rs->next());
  // The call that finds no further row also closes the set.
  EXPECT_FALSE(db->hasOpenResultSets()) << "the last row closes the set";
  EXPECT_EQ(rs->intForColumnIndex(0), 0);
  EXPECT_EQ(rs->resultDictionary(), std::nullopt);
  // A closed set has no columns, so resultDictionary gives nothing and logs the warning.
  EXPECT_TRUE(log.contains("Warning: There seem to be no columns in this set."));
}

TEST_F(SQDatabaseTest, ClosingTheConnectionClosesSetsAndLeakedStatements) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a)"));
  ASSERT_TRUE(db->executeUpdate("insert into t values (1), (2)"));
  auto open = db->executeQuery("select a from t");
  auto kept = db->executeQuery("select a * 2 from t");
  ASSERT_TRUE(open && kept && open->next() && kept->next());
  // Keeps the statement beyond its set's close, so the connection still finds it unfinalized when
  // it closes.
  std::shared_ptr<SQStatement> leaked = kept->statement();
  kept->close();

  ns::LogCapture log;
  EXPECT_TRUE(db->close());
  // Closing the connection also ended the set that was still open.
  EXPECT_FALSE(open->next());
  EXPECT_EQ(open->parentDB(), nullptr);
  // The statement somebody kept is finalized once, here, and its wrapper emptied.
  EXPECT_TRUE(log.contains("Closing leaked statement"));
  // The kept statement is finalized once, during the connection's close, and its wrapper emptied;
  // with every statement finalized, the close itself reports no error.
  EXPECT_EQ(leaked->statement(), nullptr);
  EXPECT_FALSE(log.contains("error closing!"));
}

TEST_F(SQDatabaseTest, SQLFunctionsRunAndCannotReenterTheConnection) {
  auto db = openMemory();
  ASSERT_TRUE(db->makeFunctionNamed("twice", 1, [](const ns::Array& args) -> ns::Value {
    if (args[0].isString()) return args[0].stringValue() + args[0].stringValue();
    // Strings are doubled by concatenation; anything else is read as an integer and multiplied by
    // 2.
    return args[0].int64Value() * 2;
  }));
  EXPECT_EQ(db->intForQuery("select twice(21)"), 42);
  EXPECT_EQ(db->stringForQuery("select twice('ab')"), "abab");

  ASSERT_TRUE(db->makeFunctionNamed("fails", 0, [](const ns::Array&) -> ns::Value { throw std::runtime_error("no"); }));
  ns::LogCapture log;
  auto rs = db->executeQuery("select fails()");
  ASSERT_NE(rs, nullptr);
  EXPECT_FALSE(rs->next());
  // An exception thrown by the function becomes a step error with code 1 and the exception's
  // message.
  EXPECT_TRUE(log.contains("Error calling sqlite3_step (1: no) rs"));

  std::shared_ptr<SQResultSet> inner;
  ASSERT_TRUE(db->makeFunctionNamed("reenter", 0, [&](const ns::Array&) -> ns::Value {
    // Runs while the outer statement is being stepped, so the connection is still in use and the
    // nested query is refused.
    inner = db->executeQuery("select 1");
    return 0;
  }));
  EXPECT_FALSE(db->executeUpdate("select reenter()"));  // a row is not "done"
  EXPECT_EQ(inner, nullptr);
  EXPECT_TRUE(log.contains("The SQDatabase " + db->description() + " is currently in use."));
}

TEST_F(SQDatabaseTest, FailuresAreLoggedAndKeptAsErrors) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table t (a unique)"));
  ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
  ns::LogCapture log;

  EXPECT_FALSE(db->executeUpdate("insert into t values (1)"));
  // 19 is sqlite's constraint error code, logged together with its message.
  EXPECT_TRUE(log.contains("Unknown error calling sqlite3_step (19: UNIQUE constraint failed: t.a) eu"));

  ns::ErrorPtr error;
  EXPECT_FALSE(db->executeUpdateWithErrorAndBindings("insert into nowhere values (?)", &error, 1));
  // The failing statement is logged as three lines: the error, the query and the path.
  EXPECT_TRUE(log.contains("DB Error: 1 \"no such table: nowhere\""));
  EXPECT_TRUE(log.contains("DB Query: insert into nowhere values (?)"));
  EXPECT_TRUE(log.contains("DB Path: :memory:"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), "SQDatabase");
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->localizedDescription(), "no such table: nowhere");
  EXPECT_TRUE(db->hadError());
  EXPECT_EQ(db->lastErrorMessage(), "no such table: nowhere");

  log.clear();
  db->setLogsErrors(false);
  // With logging off, the failure returns null without writing anything.
  EXPECT_EQ(db->executeQuery("select * from nowhere"), nullptr);
  EXPECT_TRUE(log.lines().empty());

  // SQL that is only a comment runs nothing and counts as success.
  EXPECT_TRUE(db->executeUpdate("  -- nothing to run"));
}

TEST_F(SQDatabaseTest, SingleValueAndSchemaHelpers) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeUpdate("create table People (Name text, Age integer, Photo blob)"));
  ASSERT_TRUE(db->executeUpdate("insert into People values (?, ?, ?)", "ann", 30, ns::Data{1}));

  EXPECT_EQ(db->stringForQuery("select Name from People where Age = ?", 30), "ann");
  EXPECT_EQ(db->intForQuery("select Age from People"), 30);
  EXPECT_TRUE(db->boolForQuery("select Age from People"));
  EXPECT_EQ(db->dataForQuery("select Photo from People"), ns::Data{1});
  // No row: nothing, 0 or false.
  EXPECT_EQ(db->stringForQuery("select Name from People where Age = ?", 99), std::nullopt);
  EXPECT_EQ(db->longForQuery("select Age from People where 0"), 0);
  EXPECT_FALSE(db->boolForQuery("select Age from People where 0"));
  EXPECT_FALSE(db->hasOpenResultSets());

  // Table names are matched without regard to case.
  EXPECT_TRUE(db->tableExists("people"));
  EXPECT_FALSE(db->tableExists("nobody"));
  // The two column checks take their names in opposite orders: column first in one, table first in
  // the other.
  EXPECT_TRUE(db->columnExistsInTableWithName("AGE", "People"));
  EXPECT_TRUE(db->columnExistsColumnName("People", "photo"));
  EXPECT_FALSE(db->columnExistsInTableWithName("height", "People"));
  // A quote in the table name leads to a plain false, not to an error.
  EXPECT_FALSE(db->columnExistsInTableWithName("Name", "it's")) << "a quote in the name is no error";

  auto schema = db->getSchema();
  ASSERT_TRUE(schema && schema->next());
  EXPECT_EQ(schema->stringForColumn("name"), "People");
  schema->close();

  EXPECT_EQ(db->userVersion(), 0u);
  ASSERT_TRUE(db->setUserVersion(12));
  EXPECT_EQ(db->userVersion(), 12u);

  EXPECT_TRUE(db->validateSQL("select * from People"));
  ns::ErrorPtr error;
  EXPECT_FALSE(db->validateSQL("select * from Nobody", &error));
  ASSERT_NE(error, nullptr);
  // The error from validateSQL uses a different domain from the execute methods' "SQDatabase".
  EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
  // Validation only prepares the statement, so the table still holds its one row.
  EXPECT_EQ(db->intForQuery("select count(*) from People"), 1);
}

TEST_F(SQDatabaseTest, ExecuteStatementsRunsEachAndReportsRows) {
  auto db = openMemory();
  ASSERT_TRUE(db->executeStatements("create table t (a, b); insert into t values (1, null); insert into t values (2, 'x');"));
  std::vector<ns::Dictionary> rows;
  ASSERT_TRUE(db->executeStatements("select a, b from t order by a", [&](const ns::Dictionary& row) {
    rows.push_back(row);
    return 0;
  }));
  ASSERT_EQ(rows.size(), 2u);
  // The row callback receives each value as text, and NULL as null.
  EXPECT_EQ(rows[0], (ns::Dictionary{{"a", "1"}, {"b", ns::Value::null()}}));
  EXPECT_EQ(rows[1], (ns::Dictionary{{"a", "2"}, {"b", "x"}}));

  ns::LogCapture log;
  int seen = 0;
  EXPECT_FALSE(db->executeStatements("select a from t", [&](const ns::Dictionary&) { return ++seen; }));
  // A non-zero return from the callback stops the run after that row, and the call reports
  // failure.
  EXPECT_EQ(seen, 1) << "a non-zero answer stops the run";
  EXPECT_FALSE(db->executeStatements("insert into t values (3, 3); bogus;"));
  EXPECT_TRUE(log.contains("Error inserting batch: near \"bogus\": syntax error"));
  // The first insert had already run when the bad statement stopped the batch, giving three rows.
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 3) << "statements before the bad one ran";
}

}  // namespace
