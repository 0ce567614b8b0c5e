/*
 * Lends SQDatabase connections and takes them back. Idle ones wait in databaseInPool_ and lent
 * ones are listed in databaseOutPool_; both lists, the maximum and the delegate are read and
 * written only inside sync blocks on lockQueue_. db() reuses the most recently returned idle
 * connection or opens a new one within the maximum, and pushDatabaseBackInPool moves it back. The
 * block methods call db(), run the block on the caller's thread, then hand the connection back, so
 * a block may receive nullptr. After releaseAllDatabases a connection lent earlier is in neither
 * list and is closed when handed back.
 */
#include "src/sql/sq_database_pool.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/log.h"

NS_DEFINE_CLASS(SQDatabasePool, ns::Object)

namespace {

bool contains(const std::vector<std::shared_ptr<SQDatabase>>& list, const std::shared_ptr<SQDatabase>& db) {
  return std::find(list.begin(), list.end(), db) != list.end();
}

void remove(std::vector<std::shared_ptr<SQDatabase>>& list, const std::shared_ptr<SQDatabase>& db) {
  list.erase(std::remove(list.begin(), list.end(), db), list.end());
}

}  // namespace

// The constructor is private, so the shared_ptr is built from new rather than make_shared.
std::shared_ptr<SQDatabasePool> SQDatabasePool::databasePoolWithPath(std::optional<std::string> path, int flags) {
  return std::shared_ptr<SQDatabasePool>(new SQDatabasePool(std::move(path), flags));
}

SQDatabasePool::SQDatabasePool(std::optional<std::string> path, int flags) : path_(std::move(path)), openFlags_(flags) {
  lockQueue_ = ns::dispatch::createSerialQueue("sqdb." + description());
}

SQDatabasePool::~SQDatabasePool() = default;

unsigned SQDatabasePool::maximumNumberOfDatabasesToCreate() const {
  unsigned maximum = 0;
  lockQueue_->sync([&] { maximum = maximumNumberOfDatabasesToCreate_; });
  return maximum;
}

void SQDatabasePool::setMaximumNumberOfDatabasesToCreate(unsigned maximum) {
  lockQueue_->sync([&] { maximumNumberOfDatabasesToCreate_ = maximum; });
}

std::shared_ptr<SQDatabasePoolDelegate> SQDatabasePool::delegate() const {
  std::shared_ptr<SQDatabasePoolDelegate> delegate;
  lockQueue_->sync([&] { delegate = delegate_.lock(); });
  return delegate;
}

void SQDatabasePool::setDelegate(std::weak_ptr<SQDatabasePoolDelegate> delegate) {
  lockQueue_->sync([&] { delegate_ = std::move(delegate); });
}

// Taking a connection, opening it and listing it all happen on lockQueue_, so two callers never
// get the same idle connection; any early return from the lambda leaves lent null.
std::shared_ptr<SQDatabase> SQDatabasePool::db() {
  std::shared_ptr<SQDatabase> lent;
  lockQueue_->sync([&] {
    std::shared_ptr<SQDatabase> db;
    bool made = false;
    if (!databaseInPool_.empty()) {
      db = databaseInPool_.back();
      databaseInPool_.pop_back();
      databaseOutPool_.push_back(db);
    } else {
      // Reached only when there is no idle connection, so open is the lent count: with a maximum
      // of 2 and two connections lent, a third call logs and gets nullptr.
      size_t open = databaseInPool_.size() + databaseOutPool_.size();
      if (maximumNumberOfDatabasesToCreate_ && open >= maximumNumberOfDatabasesToCreate_) {
        ns::logf("Maximum number of databases (%ld) has already been reached!",
                 static_cast<long>(maximumNumberOfDatabasesToCreate_));
        return;
      }
      db = SQDatabase::databaseWithPath(path_);
      made = true;
    }
    // A connection that cannot be lent leaves the pool altogether: kept among the lent ones it
    // would count against the maximum for ever.
    if (!db->openWithFlags(openFlags_)) {
      ns::log("Could not open up the database at path " + (path_ ? *path_ : std::string("(null)")));
      remove(databaseOutPool_, db);
      return;
    }
    auto delegate = delegate_.lock();
    // A refused connection is closed and dropped from the lent list, and
    // databasePoolDidAddDatabase is not called for it.
    if (delegate && !delegate->databasePoolShouldAddDatabaseToPool(*this, db)) {
      db->close();
      remove(databaseOutPool_, db);
      return;
    }
    // A reused connection was already listed when it was popped above; only a new one is added
    // here, and only once.
    if (!contains(databaseOutPool_, db)) databaseOutPool_.push_back(db);
    db->setCheckedOut(true);
    if (made && delegate) delegate->databasePoolDidAddDatabase(*this, db);
    lent = db;
  });
  return lent;
}

void SQDatabasePool::pushDatabaseBackInPool(const std::shared_ptr<SQDatabase>& db) {
  if (!db) return;
  bool alreadyIn = false;
  bool forgotten = false;
  lockQueue_->sync([&] {
    // A second hand-back only sets the flag; the exception is thrown after the sync block has
    // returned.
    if (contains(databaseInPool_, db)) {
      alreadyIn = true;
      return;
    }
    // A connection lent before releaseAllDatabases is no longer the pool's: it closes rather
    // than coming back.
    forgotten = !contains(databaseOutPool_, db);
    db->setCheckedOut(false);
    if (forgotten) return;
    remove(databaseOutPool_, db);
    databaseInPool_.push_back(db);
  });
  if (forgotten) db->close();
  // Thrown here, not on the lock queue, whose thread must not unwind.
  if (alreadyIn)
    throw SQDatabasePoolException("Database already in pool",
                                  "The SQDatabase being put back into the pool is already present in the pool");
}

// A null connection still reaches the block, and pushDatabaseBackInPool returns at once for it.
void SQDatabasePool::inDatabase(const DatabaseBlock& block) {
  auto db = this->db();
  if (block) block(db);
  pushDatabaseBackInPool(db);
}

void SQDatabasePool::runInTransaction(const TransactionBlock& block, bool deferred) {
  auto db = this->db();
  if (db) {
    db->inTransactionBlock(deferred, [&](bool& rollback) {
      if (block) block(db, rollback);
    });
  } else if (block) {
    // Without a connection there is no transaction: the block runs with a flag whose value is
    // discarded.
    bool ignored = false;
    block(db, ignored);
  }
  pushDatabaseBackInPool(db);
}

void SQDatabasePool::inTransaction(const TransactionBlock& block) { runInTransaction(block, false); }
void SQDatabasePool::inDeferredTransaction(const TransactionBlock& block) { runInTransaction(block, true); }

ns::ErrorPtr SQDatabasePool::inSavePoint(const TransactionBlock& block) {
  // Shared by all pools, so every save point gets a new name: savePoint0, savePoint1 and so on.
  static std::atomic<long> savePointIndex{0};
  std::string name = "savePoint" + std::to_string(savePointIndex.fetch_add(1));
  auto db = this->db();
  ns::ErrorPtr error;
  if (db) {
    error = db->inSavePointNamed(name, [&](bool& rollback) {
      if (block) block(db, rollback);
    });
  }
  pushDatabaseBackInPool(db);
  return error;
}

size_t SQDatabasePool::countOfCheckedInDatabases() const {
  size_t count = 0;
  lockQueue_->sync([&] { count = databaseInPool_.size(); });
  return count;
}

size_t SQDatabasePool::countOfCheckedOutDatabases() const {
  size_t count = 0;
  lockQueue_->sync([&] { count = databaseOutPool_.size(); });
  return count;
}

size_t SQDatabasePool::countOfOpenDatabases() const {
  size_t count = 0;
  lockQueue_->sync([&] { count = databaseInPool_.size() + databaseOutPool_.size(); });
  return count;
}

// Drops the pool's references to every connection; all three counts read zero until db() lends
// again.
void SQDatabasePool::releaseAllDatabases() {
  lockQueue_->sync([&] {
    databaseInPool_.clear();
    databaseOutPool_.clear();
  });
}
