// SQDatabaseQueue: one SQDatabase behind one serial dispatch queue, so that any thread may use the
// connection: every block runs synchronously on the queue, one at a time.
//
// Ownership: made by databaseQueueWithPath and held by shared_ptr; it owns its connection (made
// again on the next block after close()).
// Threads: any thread, any number. Blocks must not nest: a block that calls back into the same
// queue is refused (logged, the inner block does not run, the call gives false) instead of
// waiting for itself forever. Blocks must not throw.
// Failure: a queue whose connection cannot be opened is not made (nullptr); when the connection
// cannot be reopened after close() the block receives nullptr.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "src/sql/sq_database.h"

class SQDatabaseQueue : public ns::Object {
  NS_DECLARE_CLASS(SQDatabaseQueue)

 public:
  // Read-write and create.
  static constexpr int kDefaultOpenFlags = 6;

  using DatabaseBlock = std::function<void(const std::shared_ptr<SQDatabase>& db)>;
  using TransactionBlock = std::function<void(const std::shared_ptr<SQDatabase>& db, bool& rollback)>;

  // No path: a private in-memory database.
  static std::shared_ptr<SQDatabaseQueue> databaseQueueWithPath(std::optional<std::string> path,
                                                                int flags = kDefaultOpenFlags);
  ~SQDatabaseQueue() override;

  const std::optional<std::string>& path() const { return path_; }
  int openFlags() const { return openFlags_; }

  // Runs block on the queue and returns when it has run; false when refused (nested use).
  virtual bool inDatabase(const DatabaseBlock& block);
  // The block runs inside an exclusive (or deferred) transaction, committed unless the block
  // sets rollback.
  bool inTransaction(const TransactionBlock& block);
  bool inDeferredTransaction(const TransactionBlock& block);
  // The block runs inside a fresh save point, rolled back when it sets rollback. The error of the
  // last step that failed, or nullptr.
  ns::ErrorPtr inSavePoint(const TransactionBlock& block);
  // Closes the connection; the next block opens it again.
  void close();

 protected:
  SQDatabaseQueue(std::optional<std::string> path, int flags);
  // Opens the connection and makes the queue; false when the connection does not open.
  bool setUp();
  // The connection class of this queue: subclasses may make another.
  virtual std::shared_ptr<SQDatabase> makeDatabase(const std::optional<std::string>& path) const;

  template <typename Queue>
  static std::shared_ptr<Queue> made(std::shared_ptr<Queue> queue) {
    return queue->setUp() ? std::move(queue) : nullptr;
  }

 private:
  std::shared_ptr<SQDatabase> database();  // on the queue
  bool refusedReentry() const;
  bool runInTransaction(const TransactionBlock& block, bool deferred);

  std::optional<std::string> path_;
  std::shared_ptr<ns::dispatch::Queue> queue_;
  std::shared_ptr<SQDatabase> db_;
  int openFlags_;
};
