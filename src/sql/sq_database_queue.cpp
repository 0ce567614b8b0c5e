/*
 * Serialises all use of one SQDatabase through a serial dispatch queue. setUp opens the connection
 * through makeDatabase, so a subclass can supply another kind, and only then creates queue_. Each
 * entry point first asks refusedReentry whether the caller is already on queue_, then runs the
 * block synchronously there. close() drops the connection, and database() opens a fresh one for
 * the next block.
 */
#include "src/sql/sq_database_queue.h"

#include <atomic>

#include "platform/foundation/log.h"

NS_DEFINE_CLASS(SQDatabaseQueue, ns::Object)

namespace {

// SQLite's code for a call made where it must not be.
constexpr int kMisuseCode = 21;
constexpr const char* kReentryMessage =
    "inDatabase: was called reentrantly on the same queue, which would lead to a deadlock";

std::string describedPath(const std::optional<std::string>& path) { return path ? *path : "(null)"; }

}  // namespace

// made calls setUp and gives nullptr when the connection does not open, so a queue is never handed
// out without queue_.
std::shared_ptr<SQDatabaseQueue> SQDatabaseQueue::databaseQueueWithPath(std::optional<std::string> path, int flags) {
  return made(std::shared_ptr<SQDatabaseQueue>(new SQDatabaseQueue(std::move(path), flags)));
}

SQDatabaseQueue::SQDatabaseQueue(std::optional<std::string> path, int flags) : path_(std::move(path)), openFlags_(flags) {}

SQDatabaseQueue::~SQDatabaseQueue() = default;

bool SQDatabaseQueue::setUp() {
  db_ = makeDatabase(path_);
  if (!db_ || !db_->openWithFlags(openFlags_)) {
    ns::log("Could not create database queue for path " + describedPath(path_));
    db_ = nullptr;
    return false;
  }
  // The queue itself knows whether the calling code runs on it: that is what catches nesting.
  queue_ = ns::dispatch::createSerialQueue("sqdb." + description());
  return true;
}

std::shared_ptr<SQDatabase> SQDatabaseQueue::makeDatabase(const std::optional<std::string>& path) const {
  return SQDatabase::databaseWithPath(path);
}

// A failed reopen is not stored, so each later block tries again.
std::shared_ptr<SQDatabase> SQDatabaseQueue::database() {
  if (!db_) {
    auto db = makeDatabase(path_);
    if (!db || !db->openWithFlags(openFlags_)) {
      ns::log("SQDatabaseQueue could not reopen database for path " + describedPath(path_));
      return nullptr;
    }
    db_ = std::move(db);
  }
  return db_;
}

// A sync onto the queue from code already running on it would wait for itself; this check turns
// that into a logged refusal.
bool SQDatabaseQueue::refusedReentry() const {
  if (!queue_->isCurrent()) return false;
  ns::log(kReentryMessage);
  return true;
}

bool SQDatabaseQueue::inDatabase(const DatabaseBlock& block) {
  if (refusedReentry()) return false;
  queue_->sync([&] {
    auto db = database();
    if (block) block(db);
    // Only a warning: the open result sets are left as they are.
    if (db && db->hasOpenResultSets())
      ns::log("Warning: there is at least one open result set around after performing [SQDatabaseQueue inDatabase:]");
  });
  return true;
}

bool SQDatabaseQueue::runInTransaction(const TransactionBlock& block, bool deferred) {
  if (refusedReentry()) return false;
  queue_->sync([&] {
    auto db = database();
    if (!db) {
      bool ignored = false;
      if (block) block(db, ignored);
      return;
    }
    db->inTransactionBlock(deferred, [&](bool& rollback) {
      if (block) block(db, rollback);
    });
  });
  return true;
}

bool SQDatabaseQueue::inTransaction(const TransactionBlock& block) { return runInTransaction(block, false); }
bool SQDatabaseQueue::inDeferredTransaction(const TransactionBlock& block) { return runInTransaction(block, true); }

ns::ErrorPtr SQDatabaseQueue::inSavePoint(const TransactionBlock& block) {
  static std::atomic<long> savePointIndex{0};
  // Here a refusal is reported as an error carrying SQLite's misuse code rather than as false.
  if (refusedReentry()) return ns::Error::make("SQDatabase", kMisuseCode, {{ns::kLocalizedDescriptionKey, kReentryMessage}});
  ns::ErrorPtr error;
  queue_->sync([&] {
    // The counter is static and shared by all queues, so names never repeat: savePoint0,
    // savePoint1 and so on.
    std::string name = "savePoint" + std::to_string(savePointIndex.fetch_add(1));
    auto db = database();
    if (!db) return;
    error = db->inSavePointNamed(name, [&](bool& rollback) {
      if (block) block(db, rollback);
    });
  });
  return error;
}

// Called from inside a block, close is refused like any other entry point; otherwise db_ is
// cleared so that database() makes a new connection next time.
void SQDatabaseQueue::close() {
  if (refusedReentry()) return;
  queue_->sync([&] {
    if (db_) db_->close();
    db_ = nullptr;
  });
}
