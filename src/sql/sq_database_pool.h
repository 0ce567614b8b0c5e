// SQDatabasePool: several SQDatabase connections to one file, handed out one per block so that
// blocks on different threads run at the same time, each with a connection of its own.
//
// Ownership: made by databasePoolWithPath and held by shared_ptr; it owns the connections it is
// not lending. The delegate is not owned.
// Threads: any. Only the lending bookkeeping is serialised; blocks run on the caller's thread.
// Failure: when no connection can be lent (the maximum is reached, it does not open, or the
// delegate refuses it) the block receives nullptr. Handing back a connection that is already
// back throws SQDatabasePoolException ("Database already in pool"): a caller error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "src/sql/sq_database.h"

class SQDatabasePool;

// Told about new connections; both methods are optional.
class SQDatabasePoolDelegate {
 public:
  virtual ~SQDatabasePoolDelegate() = default;
  // False keeps the connection out of the pool.
  virtual bool databasePoolShouldAddDatabaseToPool(SQDatabasePool& pool, const std::shared_ptr<SQDatabase>& db) {
    (void)pool;
    (void)db;
    return true;
  }
  virtual void databasePoolDidAddDatabase(SQDatabasePool& pool, const std::shared_ptr<SQDatabase>& db) {
    (void)pool;
    (void)db;
  }
};

class SQDatabasePoolException : public std::logic_error {
 public:
  SQDatabasePoolException(const std::string& name, std::string reason)
      : std::logic_error(name), reason_(std::move(reason)) {}
  std::string name() const { return what(); }
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

class SQDatabasePool : public ns::Object {
  NS_DECLARE_CLASS(SQDatabasePool)

 public:
  static constexpr int kDefaultOpenFlags = 6;  // read-write and create

  using DatabaseBlock = std::function<void(const std::shared_ptr<SQDatabase>& db)>;
  using TransactionBlock = std::function<void(const std::shared_ptr<SQDatabase>& db, bool& rollback)>;

  // No path: every connection is a private in-memory database of its own.
  static std::shared_ptr<SQDatabasePool> databasePoolWithPath(std::optional<std::string> path,
                                                              int flags = kDefaultOpenFlags);
  ~SQDatabasePool() override;

  const std::optional<std::string>& path() const { return path_; }
  int openFlags() const { return openFlags_; }
  // 0: no limit.
  unsigned maximumNumberOfDatabasesToCreate() const;
  void setMaximumNumberOfDatabasesToCreate(unsigned maximum);
  std::shared_ptr<SQDatabasePoolDelegate> delegate() const;
  void setDelegate(std::weak_ptr<SQDatabasePoolDelegate> delegate);

  void inDatabase(const DatabaseBlock& block);
  void inTransaction(const TransactionBlock& block);
  void inDeferredTransaction(const TransactionBlock& block);
  // The error of the last save-point step that failed, or nullptr.
  ns::ErrorPtr inSavePoint(const TransactionBlock& block);

  size_t countOfCheckedInDatabases() const;
  size_t countOfCheckedOutDatabases() const;
  size_t countOfOpenDatabases() const;
  // Forgets every connection; those not lent close now, the lent ones when handed back (their
  // block ends): they never rejoin the pool.
  void releaseAllDatabases();

  // Lends a connection (nullptr when none can be had) and takes it back. The block methods do
  // both; these are for callers that hold a connection across calls.
  std::shared_ptr<SQDatabase> db();
  void pushDatabaseBackInPool(const std::shared_ptr<SQDatabase>& db);

 private:
  SQDatabasePool(std::optional<std::string> path, int flags);
  void runInTransaction(const TransactionBlock& block, bool deferred);

  std::optional<std::string> path_;
  std::shared_ptr<ns::dispatch::Queue> lockQueue_;
  // Touched only on lockQueue_.
  std::vector<std::shared_ptr<SQDatabase>> databaseInPool_;  // last in, first out
  std::vector<std::shared_ptr<SQDatabase>> databaseOutPool_;
  std::weak_ptr<SQDatabasePoolDelegate> delegate_;
  unsigned maximumNumberOfDatabasesToCreate_ = 0;
  const int openFlags_;
};
