/*
 * Checks table schemes that generate CREATE TABLE and INSERT OR IGNORE text, and the createTable
 * call that creates a table once and migrates its rows when the scheme changes. It also covers
 * helpers that return rows as dictionaries, directly or through callbacks on the main loop or the
 * query thread, and a background queue that runs blocks later in order. Finally it covers a
 * registry that gives one queue per resolved path. The fixture resets the registry before and
 * after each test and sets a temporary home, and relative registry paths resolve under that home.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "src/sql/grv_sqdb.h"
#include "src/sql/grv_sqdb_table_scheme.h"
#include "src/sql/sq_database.h"
#include "tests/support/main_loop.h"

namespace {

using DB = std::shared_ptr<SQDatabase>;
using Column = GRVSQDBColumnScheme;

// The expected SQL in the first test shows what a column's numbers mean: type 0 is TEXT, 1
// INTEGER, 2 BLOB, 3 REAL and 4 NULL; constraint 1 is PRIMARY KEY and 2 is UNIQUE; type 9 with
// constraint 7 gives a bare column name.
GRVSQDBTableScheme userScheme() {
  return GRVSQDBTableScheme("user", {Column::schemeWithName("id", 1, 1), Column::schemeWithName("name", 0, 0)});
}

class TableSchemeTest : public qmtest::MainLoopTest {
 protected:
  // Resetting on both sides keeps a queue registered in one test from being returned in another.
  TableSchemeTest() { GRVSQDB::resetForTesting(); }
  ~TableSchemeTest() override { GRVSQDB::resetForTesting(); }

  DB openMemory() {
    auto db = SQDatabase::databaseWithPath(std::nullopt);
    // A failed open is recorded but the database is still returned, so the test goes on and fails
    // at its own checks.
    EXPECT_TRUE(db->open());
    return db;
  }

  ns::paths::ScopedTemporaryHome home_;
};

TEST_F(TableSchemeTest, SchemesBuildCreateAndInsertStatements) {
  struct Case {
    GRVSQDBTableScheme scheme;
    const char* create;
    const char* insert;
  };
  const Case cases[] = {
      {userScheme(), "CREATE TABLE user (id INTEGER PRIMARY KEY,name TEXT)",
       "INSERT OR IGNORE INTO user (id,name) VALUES (:id,:name)"},
      {GRVSQDBTableScheme("kinds", {Column("a", 0, 2), Column("b", 1, 0), Column("c", 2, 0), Column("d", 3, 0),
                                    Column("e", 4, 0), Column("f", 9, 7)}),
       "CREATE TABLE kinds (a TEXT UNIQUE,b INTEGER,c BLOB,d REAL,e NULL,f)",
       "INSERT OR IGNORE INTO kinds (a,b,c,d,e,f) VALUES (:a,:b,:c,:d,:e,:f)"},
      // Names that are not plain words are quoted, so they cannot end the statement early.
      {GRVSQDBTableScheme("my \"list\"", {Column("order", 1, 0), Column("when", 0, 0)}),
       "CREATE TABLE \"my \"\"list\"\"\" (\"order\" INTEGER,\"when\" TEXT)",
       "INSERT OR IGNORE INTO \"my \"\"list\"\"\" (\"order\",\"when\") VALUES (:order,:when)"},
      {GRVSQDBTableScheme("t", {Column("my col", 0, 0), Column("a-b", 0, 0)}),
       "CREATE TABLE t (\"my col\" TEXT,\"a-b\" TEXT)",
       "INSERT OR IGNORE INTO t (\"my col\",\"a-b\") VALUES (:my_20col,:a_2Db)"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the expected CREATE text of the case that failed.
    SCOPED_TRACE(c.create);
    EXPECT_EQ(SQDatabase::createTableSql(c.scheme), c.create);
    EXPECT_EQ(SQDatabase::insertSql(c.scheme), c.insert);
  }
}

TEST_F(TableSchemeTest, CreatingTheSameSchemeTwiceChangesNothing) {
  auto db = openMemory();
  // Tracing logs each executed statement, so counting CREATE TABLE lines shows whether the second
  // createTable ran anything.
  db->setTraceExecution(true);
  ns::LogCapture log;
  ASSERT_TRUE(db->createTable(userScheme()));
  ASSERT_TRUE(db->executeUpdate("insert into user values (1, 'ann')"));
  ASSERT_TRUE(db->createTable(userScheme()));
  int creates = 0;
  for (const auto& line : log.lines()) creates += line.find("executeUpdate: CREATE TABLE") != std::string::npos;
  EXPECT_EQ(creates, 1);
  EXPECT_FALSE(log.contains("ALTER TABLE"));
  EXPECT_EQ(db->stringForQuery("select name from user where id = 1"), "ann");
}

TEST_F(TableSchemeTest, ChangedSchemeMigratesTheRows) {
  auto db = openMemory();
  ASSERT_TRUE(db->createTable(userScheme()));
  ASSERT_TRUE(db->executeUpdate("insert into user values (1, 'ann')"));
  ASSERT_TRUE(db->executeUpdate("insert into user values (2, null)"));

  // A new column, a column gone (name), and a unique constraint that two old rows share.
  GRVSQDBTableScheme changed("user", {Column("id", 1, 1), Column("city", 0, 2)});
  ASSERT_TRUE(db->createTable(changed));
  // After a migration the stored schema text equals exactly what createTableSql generates for the
  // new scheme.
  EXPECT_EQ(db->stringForQuery("select sql from sqlite_master where name = 'user'"), SQDatabase::createTableSql(changed));
  EXPECT_EQ(db->selectWithSql("select * from user"),
            (ns::Array{ns::Dictionary{{"id", 1}, {"city", ""}}}))
      << "the new column holds the empty text; the second row broke UNIQUE and was left out";
  EXPECT_FALSE(db->tableExists("tmp_user"));

  GRVSQDBTableScheme widened("user", {Column("id", 1, 1), Column("city", 0, 0), Column("name", 0, 0)});
  // The name column dropped earlier returns as empty text, so data from a removed column is not
  // kept.
  ASSERT_TRUE(db->createTable(widened));
  EXPECT_EQ(db->findWithSql("select * from user"), (ns::Dictionary{{"id", 1}, {"city", ""}, {"name", ""}}));
}

TEST_F(TableSchemeTest, ColumnsWhoseNamesNeedQuotingMigrateWithEveryRow) {
  auto db = openMemory();
  GRVSQDBTableScheme quoted("my table", {Column("my col", 0, 0), Column("order", 1, 0)});
  ASSERT_TRUE(db->createTable(quoted));
  // The insert uses the encoded parameter name my_20col for the column "my col".
  ASSERT_TRUE(db->executeUpdateWithParameterDictionary(SQDatabase::insertSql(quoted),
                                                       ns::Dictionary{{"my_20col", "one"}, {"order", 1}}));
  ASSERT_TRUE(db->executeUpdate("insert into \"my table\" values ('two', 2)"));

  GRVSQDBTableScheme widened("my table", {Column("order", 1, 0), Column("my col", 0, 0), Column("new col", 0, 0)});
  // The new scheme reorders the columns; rows are copied by column name, so each value stays with
  // its column.
  ASSERT_TRUE(db->createTable(widened));
  EXPECT_EQ(db->selectWithSql("select * from \"my table\" order by \"order\""),
            (ns::Array{ns::Dictionary{{"order", 1}, {"my col", "one"}, {"new col", ""}},
                       ns::Dictionary{{"order", 2}, {"my col", "two"}, {"new col", ""}}}));
}

TEST_F(TableSchemeTest, FailedMigrationLeavesTheOldTableIntact) {
  auto db = openMemory();
  ASSERT_TRUE(db->createTable(userScheme()));
  ASSERT_TRUE(db->executeUpdate("insert into user values (1, 'ann')"));
  const auto before = db->stringForQuery("select sql from sqlite_master where name = 'user'");

  // Two primary keys: the new table cannot be made once the old one has been moved aside.
  GRVSQDBTableScheme broken("user", {Column("id", 1, 1), Column("name", 0, 1)});
  ns::LogCapture log;
  // createTable reports false, and the old table, its rows and its schema text survive with no
  // temporary table or open transaction left behind.
  EXPECT_FALSE(db->createTable(broken));
  EXPECT_EQ(db->stringForQuery("select sql from sqlite_master where name = 'user'"), before);
  EXPECT_EQ(db->selectWithSql("select * from user"), (ns::Array{ns::Dictionary{{"id", 1}, {"name", "ann"}}}));
  EXPECT_FALSE(db->tableExists("tmp_user"));
  EXPECT_FALSE(db->inTransaction());

  // And the table still migrates later to a sound scheme.
  ASSERT_TRUE(db->createTable(GRVSQDBTableScheme("user", {Column("id", 1, 1), Column("name", 0, 0), Column("x", 1, 0)})));
  EXPECT_EQ(db->stringForQuery("select name from user"), "ann");
}

TEST_F(TableSchemeTest, TablesWithAwkwardNamesMigrate) {
  auto db = openMemory();
  // Both the table and its column are SQL keywords, so every statement of the migration must quote
  // them.
  GRVSQDBTableScheme first("order", {Column("group", 1, 1)});
  ASSERT_TRUE(db->createTable(first));
  ASSERT_TRUE(db->executeUpdate("insert into \"order\" values (5)"));
  ASSERT_TRUE(db->createTable(GRVSQDBTableScheme("order", {Column("group", 1, 1), Column("note", 0, 0)})));
  EXPECT_EQ(db->findWithSql("select * from \"order\""), (ns::Dictionary{{"group", 5}, {"note", ""}}));
}

TEST_F(TableSchemeTest, SelectAndFindGiveRowsAsDictionaries) {
  auto db = openMemory();
  ASSERT_TRUE(db->createTable(userScheme()));
  ASSERT_TRUE(db->executeUpdate("insert into user values (?, ?)", 1, "ann"));
  // A bound null comes back as ns::Value::null() in the row dictionary, not as a missing key.
  ASSERT_TRUE(db->executeUpdate("insert into user values (?, ?)", 2, nullptr));
  EXPECT_EQ(db->selectWithSql("select * from user where id > ? order by id", 0),
            (ns::Array{ns::Dictionary{{"id", 1}, {"name", "ann"}}, ns::Dictionary{{"id", 2}, {"name", ns::Value::null()}}}));
  EXPECT_EQ(db->findWithSql("select name from user where id = ?", 1), (ns::Dictionary{{"name", "ann"}}));
  EXPECT_EQ(db->findWithSql("select * from user where id = ?", 3), std::nullopt);
  ns::LogCapture quiet;
  // A query on a missing table logs an error, which the quiet capture keeps out of the output,
  // yields an empty array, and leaves no result set open.
  EXPECT_TRUE(db->selectWithSql("select * from nowhere").empty());
  EXPECT_FALSE(db->hasOpenResultSets());
}

TEST_F(TableSchemeTest, CallbacksComeOnTheMainQueueOrAtOnce) {
  auto db = openMemory();
  ASSERT_TRUE(db->createTable(userScheme()));
  ASSERT_TRUE(db->executeUpdate("insert into user values (1, 'ann')"));

  std::optional<ns::Array> rows;
  // The outer optional marks whether the callback ran at all; the inner one is the find result
  // itself.
  std::optional<std::optional<ns::Dictionary>> found;
  db->selectWithCallback([&](const ns::Array& r) { rows = r; }, "select name from user");
  db->findWithCallback([&](const std::optional<ns::Dictionary>& r) { found = r; }, "select * from user where id = ?", 9);
  EXPECT_FALSE(rows || found) << "nothing is delivered before the main loop runs";
  // pumpUntil runs the main loop until both callbacks have delivered.
  ASSERT_TRUE(pumpUntil([&] { return rows && found; }));
  EXPECT_EQ(*rows, (ns::Array{ns::Dictionary{{"name", "ann"}}}));
  EXPECT_EQ(*found, std::nullopt);

  bool direct = false;
  // The query-thread variants call back before returning, so no loop pumping is needed.
  db->findWithCallbackOnQueryThread([&](const std::optional<ns::Dictionary>& r) { direct = r.has_value(); },
                                    "select * from user");
  EXPECT_TRUE(direct);
  size_t directRows = 0;
  db->selectWithCallbackOnQueryThread([&](const ns::Array& r) { directRows = r.size(); }, "select * from user");
  EXPECT_EQ(directRows, 1u);
}

TEST_F(TableSchemeTest, BackgroundQueueRunsBlocksLaterInOrder) {
  auto queue = GRVDatabaseQueue::databaseQueueWithPath(std::nullopt);
  ASSERT_NE(queue, nullptr);
  ns::dispatch::Semaphore release, done;
  std::vector<int> order;
  // The first block holds the queue; inDatabase must still return at once.
  EXPECT_TRUE(queue->inDatabase([&](const DB& db) {
    release.wait(10);
    EXPECT_TRUE(db->createTable(userScheme()));
    order.push_back(1);
  }));
  EXPECT_TRUE(queue->inDatabase([&](const DB& db) {
    EXPECT_TRUE(db->executeUpdate("insert into user values (1, 'ann')"));
    order.push_back(2);
    done.signal();
  }));
  release.signal();
  ASSERT_TRUE(done.wait(10));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  queue->inDatabaseRunOnMainThread([](const DB& db) { EXPECT_EQ(db->intForQuery("select count(*) from user"), 1); });
}

TEST_F(TableSchemeTest, RegistryGivesOneQueuePerPath) {
  auto queue = GRVSQDB::instanceWithPath("tmp/grvDefault.sqlite");
  ASSERT_NE(queue, nullptr);
  // A relative path resolves under the temporary home, and the file is created there at once.
  EXPECT_EQ(queue->path(), home_.path() + "/tmp/grvDefault.sqlite");
  EXPECT_TRUE(std::filesystem::exists(home_.path() + "/tmp/grvDefault.sqlite"));
  // The same relative path returns the same queue object, and the default database is that same
  // queue.
  EXPECT_EQ(GRVSQDB::instanceWithPath("tmp/grvDefault.sqlite"), queue);
  EXPECT_EQ(GRVSQDB::defaultDatabase(), queue);

  // Absolute paths are used as given, whatever folder they name.
  const std::string absolute = ns::paths::caches() + "/abs.sqlite";
  auto other = GRVSQDB::instanceWithPath(absolute);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->path(), absolute);
  EXPECT_NE(other, queue);

  ns::LogCapture quiet;
  // A path whose folder does not exist yields no queue.
  EXPECT_EQ(GRVSQDB::instanceWithPath("/no/such/folder/x.sqlite"), nullptr);
  EXPECT_EQ(GRVSQDB::resolvedPath("a/b.sqlite"), home_.path() + "/a/b.sqlite");
}

}  // namespace
