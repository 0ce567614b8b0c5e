// ns::Operation and ns::OperationQueue: units of work and the queues that run them, serial (at most
// one operation at a time) or concurrent. The delegate queues of the fetchers and the work queues
// of the kits are operation queues.
#pragma once

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace ns {

class OperationQueue;

// One unit of work. Subclasses override main(); BlockOperation wraps a block.
//
// Ownership: held by shared_ptr; a queue keeps it until it has finished. Threads: cancel, the
// state queries and waitUntilFinished may be called from any thread; main() and the completion
// block run on the thread that starts the operation. An operation runs at most once: a second
// start() does nothing. A cancelled operation finishes without running main().
class Operation : public std::enable_shared_from_this<Operation> {
 public:
  Operation();
  virtual ~Operation() = default;

  // Runs main() unless cancelled, marks the operation finished, then calls the completion block.
  void start();
  virtual void main() {}

  // Asks the operation not to run; main() may check isCancelled() to stop early.
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  bool isExecuting() const { return executing_; }
  bool isFinished() const;

  void setCompletionBlock(std::function<void()> block);
  // Blocks the caller until the operation has finished; false when timeout real seconds passed
  // first.
  bool waitUntilFinished(double timeout = std::numeric_limits<double>::infinity());

 private:
  friend class OperationQueue;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> enqueued_{false};
  struct Completion;
  std::shared_ptr<Completion> completion_;
};

class BlockOperation : public Operation {
 public:
  explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
  void main() override {
    if (block_) block_();
  }

 private:
  std::function<void()> block_;
};

// Runs operations in the order added, up to maxConcurrentOperationCount at a time, on the
// dispatch pool (the main operation queue runs them on the main run loop, one at a time).
//
// Ownership: made by create() and held by shared_ptr; a queue with operations still queued or
// running stays alive until they finish. Threads: every method may be called from any thread.
// Adding an operation that was already added to a queue, or that has started, does nothing and
// returns false.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
 public:
  // As many at a time as the pool gives.
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  static std::shared_ptr<OperationQueue> create(std::string name = {});
  // The queue of the main thread.
  static std::shared_ptr<OperationQueue> mainQueue();
  // The queue whose operation the calling thread is running, or nullptr.
  static std::shared_ptr<OperationQueue> currentQueue();

  bool addOperation(const std::shared_ptr<Operation>& operation);
  // Wraps block in a BlockOperation (the addOperationWithBlock shape).
  bool addOperation(std::function<void()> block);

  // 1 makes the queue serial. Zero or below (other than the default) is taken as 1.
  void setMaxConcurrentOperationCount(int count);
  int maxConcurrentOperationCount() const;
  // Operations added and not yet finished.
  size_t operationCount() const;
  // Cancels every operation not yet finished; queued ones then finish without running.
  void cancelAllOperations();
  // Blocks the caller until every operation added so far has finished; false when timeout real
  // seconds passed first. Not to be called from one of this queue's own operations.
  bool waitUntilAllOperationsAreFinished(double timeout = std::numeric_limits<double>::infinity());

  const std::string& name() const { return name_; }

  struct State;
  OperationQueue(std::string name, bool onMainThread);

 private:
  void startMore();
  const std::string name_;
  const bool onMainThread_;
  std::shared_ptr<State> state_;
};

}  // namespace ns
