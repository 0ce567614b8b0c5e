/*
 * Checks a serialized database queue and a connection pool built over SQLite files. The queue
 * tests cover several things: blocks sent from many threads never overlap, nested calls on the
 * same queue are refused and logged, closing drops the handle and the next block reopens, and a
 * path that cannot open yields no queue. They also cover transactions and save points, and the
 * warning about result sets left open. The pool tests cover the creation limit, the check-out and
 * check-in counts, the refusal to take one connection back twice, distinct connections for
 * concurrent blocks, releasing all connections, and a delegate that can keep a connection out of
 * the pool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "src/sql/sq_database_pool.h"
#include "src/sql/sq_database_queue.h"
#include "tests/support/support.h"

namespace {

using DB = std::shared_ptr<SQDatabase>;

class SQDatabaseQueueTest : public qmtest::HomeTest {
 protected:
  // Joins the name onto the documents folder, so every on-disk database in these tests lives
  // there.
  std::string file(const std::string& name) { return ns::paths::documents() + "/" + name; }
  // The table name is spliced into the SQL text, so only fixed names should be passed; it defaults
  // to the table "t" that most tests create.
  static int count(const DB& db, const char* table = "t") {
    return db->intForQuery(std::string("select count(*) from ") + table);
  }
};

TEST_F(SQDatabaseQueueTest, BlocksFromManyThreadsRunOneAtATime) {
  auto queue = SQDatabaseQueue::databaseQueueWithPath(file("q.sqlite"));
  ASSERT_NE(queue, nullptr);
  // Pins the default open flags a path queue gets when the caller passes none.
  EXPECT_EQ(queue->openFlags(), 6);
  queue->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("create table t (a)")); });

  // Counts blocks currently running; a nonzero value returned by fetch_add means another block was
  // already inside, which would break the one-at-a-time rule.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  // Four threads times 25 inserts gives the 100 rows counted at the end; values t * 100 + i keep
  // every row distinct (0–24, 100–124, 200–224, 300–324).
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop variable changes; everything else is captured by reference,
    // which holds only because all threads are joined before this scope ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        queue->inDatabase([&](const DB& db) {
          if (inside.fetch_add(1) != 0) overlapped = true;
          EXPECT_TRUE(db->executeUpdate("insert into t values (?)", t * 100 + i));
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  queue->inDatabase([](const DB& db) { EXPECT_EQ(count(db), 100); });
}

TEST_F(SQDatabaseQueueTest, NestedUseIsRefusedInsteadOfDeadlocking) {
  // No path is given, so nothing is written to the documents folder.
  auto queue = SQDatabaseQueue::databaseQueueWithPath(std::nullopt);
  ASSERT_NE(queue, nullptr);
  ns::LogCapture log;
  bool innerRan = false;
  bool outerRan = false;
  bool nestedAccepted = true;
  ns::ErrorPtr nestedSavePointError;
  EXPECT_TRUE(queue->inDatabase([&](const DB&) {
    outerRan = true;
    // The || short-circuits: inTransaction is tried only after the nested inDatabase returned
    // false, which is the expected outcome; both must be false and neither inner block may run.
    nestedAccepted = queue->inDatabase([&](const DB&) { innerRan = true; }) ||
                     queue->inTransaction([&](const DB&, bool&) { innerRan = true; });
    // The save-point call reports refusal through a non-null error instead of a bool.
    nestedSavePointError = queue->inSavePoint([&](const DB&, bool&) { innerRan = true; });
  }));
  EXPECT_TRUE(outerRan);
  EXPECT_FALSE(nestedAccepted);
  EXPECT_FALSE(innerRan);
  ASSERT_NE(nestedSavePointError, nullptr);
  EXPECT_TRUE(log.contains("inDatabase: was called reentrantly on the same queue, which would lead to a deadlock"));
}

TEST_F(SQDatabaseQueueTest, CloseThenNextBlockReopens) {
  auto queue = SQDatabaseQueue::databaseQueueWithPath(file("reopen.sqlite"));
  ASSERT_NE(queue, nullptr);
  // Keeping the connection past the block lets the test look at its handle after close.
  DB first;
  queue->inDatabase([&](const DB& db) {
    first = db;
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
  });
  queue->close();
  // close cleared the SQLite handle of the connection lent earlier, even though this test still
  // holds that object.
  EXPECT_EQ(first->sqliteHandle(), nullptr);
  queue->inDatabase([&](const DB& db) {
    ASSERT_NE(db, nullptr);
    // A new connection object is made after close; the count of 1 shows the row came back from the
    // file.
    EXPECT_NE(db, first);
    EXPECT_EQ(count(db), 1);
  });
}

TEST_F(SQDatabaseQueueTest, QueueIsNotMadeWhenTheDatabaseCannotOpen) {
  ns::LogCapture log;
  // The folder does not exist, so the open fails and the queue factory returns null after logging.
  const std::string path = file("no/such/folder.sqlite");
  EXPECT_EQ(SQDatabaseQueue::databaseQueueWithPath(path), nullptr);
  EXPECT_TRUE(log.contains("Could not create database queue for path " + path));
  // Read-only without create: a missing file does not open either.
  EXPECT_EQ(SQDatabaseQueue::databaseQueueWithPath(file("absent.sqlite"), 1), nullptr);
}

TEST_F(SQDatabaseQueueTest, TransactionsAndSavePointsCommitOrRollBack) {
  auto queue = SQDatabaseQueue::databaseQueueWithPath(std::nullopt);
  ASSERT_NE(queue, nullptr);
  queue->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("create table t (a)")); });

  // Setting rollback to true undoes insert 1; blocks that leave the flag alone commit, so only 2
  // and 4 survive as "2,4".
  queue->inTransaction([](const DB& db, bool& rollback) {
    EXPECT_TRUE(db->inTransaction());
    EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
    rollback = true;
  });
  queue->inDeferredTransaction([](const DB& db, bool&) { EXPECT_TRUE(db->executeUpdate("insert into t values (2)")); });
  // inSavePoint returns a null error on success, even when the block asked for a rollback.
  EXPECT_EQ(queue->inSavePoint([](const DB& db, bool& rollback) {
    EXPECT_TRUE(db->executeUpdate("insert into t values (3)"));
    rollback = true;
  }),
            nullptr);
  EXPECT_EQ(queue->inSavePoint([](const DB& db, bool&) { EXPECT_TRUE(db->executeUpdate("insert into t values (4)")); }),
            nullptr);
  queue->inDatabase([](const DB& db) {
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->stringForQuery("select group_concat(a) from t"), "2,4");
  });
}

TEST_F(SQDatabaseQueueTest, WarnsAboutResultSetsLeftOpen) {
  auto queue = SQDatabaseQueue::databaseQueueWithPath(std::nullopt);
  ASSERT_NE(queue, nullptr);
  ns::LogCapture log;
  std::shared_ptr<SQResultSet> left;
  // left keeps a result set open after the block returns, which is what triggers the warning.
  queue->inDatabase([&](const DB& db) { left = db->executeQuery("select 1"); });
  EXPECT_TRUE(log.contains(
      "Warning: there is at least one open result set around after performing [SQDatabaseQueue inDatabase:]"));
  // Closed here so the result set does not outlive the test while still open.
  left->close();
}

// Reuses the queue fixture's file and count helpers.
class SQDatabasePoolTest : public SQDatabaseQueueTest {};

TEST_F(SQDatabasePoolTest, MaximumLimitsTheConnectionsLent) {
  auto pool = SQDatabasePool::databasePoolWithPath(file("pool.sqlite"));
  // With a limit of one, the nested inDatabase below cannot get a second connection and receives
  // null instead of waiting.
  pool->setMaximumNumberOfDatabasesToCreate(1);
  ns::LogCapture log;
  DB outer;
  bool innerGotNil = false;
  pool->inDatabase([&](const DB& db) {
    outer = db;
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->checkedOut());
    EXPECT_EQ(pool->countOfCheckedOutDatabases(), 1u);
    pool->inDatabase([&](const DB& inner) { innerGotNil = inner == nullptr; });
  });
  EXPECT_TRUE(innerGotNil);
  EXPECT_TRUE(log.contains("Maximum number of databases (1) has already been reached!"));
  // After the outer block returns, its connection is checked back in rather than closed.
  EXPECT_EQ(pool->countOfCheckedInDatabases(), 1u);
  EXPECT_EQ(pool->countOfCheckedOutDatabases(), 0u);
  EXPECT_FALSE(outer->checkedOut());

  // The connection that came back is lent again.
  pool->inDatabase([&](const DB& db) { EXPECT_EQ(db, outer); });
  EXPECT_EQ(pool->countOfOpenDatabases(), 1u);
}

TEST_F(SQDatabasePoolTest, PuttingAConnectionBackTwiceThrows) {
  auto pool = SQDatabasePool::databasePoolWithPath(std::nullopt);
  // db() checks out a connection outside any block, so the test must push it back itself.
  DB db = pool->db();
  ASSERT_NE(db, nullptr);
  pool->pushDatabaseBackInPool(db);
  try {
    pool->pushDatabaseBackInPool(db);
    FAIL() << "expected the pool to refuse";
  } catch (const SQDatabasePoolException& e) {
    EXPECT_EQ(e.name(), "Database already in pool");
    EXPECT_EQ(e.reason(), "The SQDatabase being put back into the pool is already present in the pool");
  }
  // The refused second push leaves exactly one checked-in copy.
  EXPECT_EQ(pool->countOfCheckedInDatabases(), 1u);
  pool->pushDatabaseBackInPool(nullptr);  // ignored
  EXPECT_EQ(pool->countOfOpenDatabases(), 1u);
}

TEST_F(SQDatabasePoolTest, BlocksOnDifferentThreadsHoldTheirOwnConnections) {
  auto pool = SQDatabasePool::databasePoolWithPath(file("shared.sqlite"));
  pool->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("create table t (a)")); });

  // Each block waits inside until the other has started: only two connections at once let both
  // finish.
  ns::dispatch::Semaphore firstInside, secondInside;
  DB seen[2];
  bool bothInside[2] = {false, false};
  std::thread first([&] {
    pool->inDatabase([&](const DB& db) {
      seen[0] = db;
      firstInside.signal();
      bothInside[0] = secondInside.wait(10);
    });
  });
  std::thread second([&] {
    pool->inDatabase([&](const DB& db) {
      seen[1] = db;
      secondInside.signal();
      bothInside[1] = firstInside.wait(10);
    });
  });
  first.join();
  second.join();
  EXPECT_TRUE(bothInside[0] && bothInside[1]);
  ASSERT_TRUE(seen[0] && seen[1]);
  EXPECT_NE(seen[0], seen[1]);
  // Both connections returned to the pool when their blocks ended.
  EXPECT_EQ(pool->countOfCheckedInDatabases(), 2u);

  // releaseAllDatabases closes every pooled connection, leaving none open.
  pool->releaseAllDatabases();
  EXPECT_EQ(pool->countOfOpenDatabases(), 0u);
}

TEST_F(SQDatabasePoolTest, AConnectionLentBeforeAReleaseClosesInsteadOfRejoining) {
  auto pool = SQDatabasePool::databasePoolWithPath(file("released.sqlite"));
  DB lent;
  pool->inDatabase([&](const DB& db) {
    lent = db;
    // Releasing while a connection is lent drops the open count to zero at once; the lent one is
    // closed when its block ends instead of rejoining.
    pool->releaseAllDatabases();
    EXPECT_EQ(pool->countOfOpenDatabases(), 0u);
  });
  EXPECT_EQ(pool->countOfOpenDatabases(), 0u);
  EXPECT_FALSE(lent->goodConnection());
  // The next block gets a connection of its own.
  pool->inDatabase([&](const DB& db) { EXPECT_NE(db, lent); });
  // The fresh connection made for the last block is the only one in the pool.
  EXPECT_EQ(pool->countOfCheckedInDatabases(), 1u);
}

// Counts how often the pool asks whether to add a connection and how often it reports an addition;
// accept decides every answer.
class RecordingDelegate : public SQDatabasePoolDelegate {
 public:
  bool databasePoolShouldAddDatabaseToPool(SQDatabasePool&, const DB&) override {
    ++asked;
    return accept;
  }
  void databasePoolDidAddDatabase(SQDatabasePool&, const DB&) override { ++added; }
  bool accept = true;
  int asked = 0;
  int added = 0;
};

TEST_F(SQDatabasePoolTest, DelegateDecidesWhichConnectionsJoin) {
  auto pool = SQDatabasePool::databasePoolWithPath(std::nullopt);
  auto delegate = std::make_shared<RecordingDelegate>();
  pool->setDelegate(delegate);
  pool->inDatabase([](const DB& db) { EXPECT_NE(db, nullptr); });
  pool->inDatabase([](const DB& db) { EXPECT_NE(db, nullptr); });
  // The second block reuses the connection made for the first, so the delegate hears of an
  // addition only once.
  EXPECT_EQ(delegate->added, 1) << "told once, when the connection was made";

  delegate->accept = false;
  // With accept false the pool hands the block null, and the new connection is not kept open.
  pool->inDatabase([](const DB& db) { EXPECT_EQ(db, nullptr); });
  // The refused connection left the pool rather than staying lent for ever.
  EXPECT_EQ(pool->countOfOpenDatabases(), 0u);
  // A limit of one still lets a connection be made here, because the refused one was not counted
  // as open.
  pool->setMaximumNumberOfDatabasesToCreate(1);
  delegate->accept = true;
  pool->inDatabase([](const DB& db) { EXPECT_NE(db, nullptr); });
  EXPECT_EQ(delegate->added, 2);
}

TEST_F(SQDatabasePoolTest, TransactionsAndSavePointsCommitOrRollBack) {
  auto pool = SQDatabasePool::databasePoolWithPath(file("tx.sqlite"));
  pool->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("create table t (a)")); });
  // Insert 1 and insert 3 are rolled back and insert 2 commits, so the table ends as "2"; every
  // connection is back in the pool afterwards.
  pool->inTransaction([](const DB& db, bool& rollback) {
    EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
    rollback = true;
  });
  pool->inDeferredTransaction([](const DB& db, bool&) { EXPECT_TRUE(db->executeUpdate("insert into t values (2)")); });
  EXPECT_EQ(pool->inSavePoint([](const DB& db, bool& rollback) {
    EXPECT_TRUE(db->executeUpdate("insert into t values (3)"));
    rollback = true;
  }),
            nullptr);
  pool->inDatabase([](const DB& db) { EXPECT_EQ(db->stringForQuery("select group_concat(a) from t"), "2"); });
  EXPECT_EQ(pool->countOfCheckedOutDatabases(), 0u);
}

}  // namespace
