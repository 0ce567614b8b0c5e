// GRVDatabaseQueue and GRVSQDB: the table-scheme layer's database queue, which runs blocks in the
// background, and the process-wide registry that hands out one such queue per database path.
//
// GRVDatabaseQueue: as SQDatabaseQueue, except that inDatabase queues the block and returns at
// once; blocks still run one at a time, in the order given. Any thread. Held by shared_ptr; a
// queued block keeps its queue alive until it has run.
// GRVSQDB: thread-safe. Queues stay in the registry for the life of the process (tests reset it).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/value.h"
#include "src/sql/sq_database_queue.h"

class GRVDatabaseQueue : public SQDatabaseQueue {
  NS_DECLARE_CLASS(GRVDatabaseQueue)

 public:
  static std::shared_ptr<GRVDatabaseQueue> databaseQueueWithPath(std::optional<std::string> path,
                                                                 int flags = kDefaultOpenFlags);

  // Queues block to run on the connection later, after the blocks queued before it; always true.
  bool inDatabase(const DatabaseBlock& block) override;
  // Runs block on the connection now and returns when it has run, as SQDatabaseQueue does.
  bool inDatabaseRunOnMainThread(const DatabaseBlock& block);

  // Kept for callers; nothing here reads it.
  ns::Dictionary queueBlock() const;
  void setQueueBlock(ns::Dictionary queueBlock);

 private:
  using SQDatabaseQueue::SQDatabaseQueue;
  std::shared_ptr<ns::dispatch::Queue> asyncQueue();

  mutable std::mutex mutex_;
  std::shared_ptr<ns::dispatch::Queue> asyncQueue_;  // made on first use
  ns::Dictionary queueBlock_;
};

class GRVSQDB {
 public:
  // The queue of the database at path, made on first request; nullptr when it cannot be opened.
  // A path that begins with "/" is used as it is; any other is taken inside the application's
  // home (whose missing folders are made).
  static std::shared_ptr<GRVDatabaseQueue> instanceWithPath(const std::string& path);
  // instanceWithPath("tmp/grvDefault.sqlite").
  static std::shared_ptr<GRVDatabaseQueue> defaultDatabase();
  // Where a path given to instanceWithPath is opened.
  static std::string resolvedPath(const std::string& path);
  // Forgets every queue (for tests, which each have a home of their own).
  static void resetForTesting();
};
