/*
 * Runs operations and the queues that schedule them. An OperationQueue keeps a FIFO of waiting
 * operations and a list of running ones under one mutex. addOperation and
 * setMaxConcurrentOperationCount call startMore, which moves waiting operations to running up to
 * the limit and hands each one to the dispatch pool, or for the main queue to the main run loop.
 * Each dispatched block owns a Slot whose destructor takes the operation out of running, wakes
 * waiters and calls startMore again, so each finished operation makes room for the next. While an
 * operation runs, a thread-local pointer names its queue for currentQueue.
 */
#include "platform/foundation/operation_queue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/steady_deadline.h"

namespace ns {

namespace {
// Set only while this thread runs a queue's operation; it is a raw pointer, and the running
// block's Slot keeps that queue alive meanwhile.
thread_local OperationQueue* tlsCurrentOperationQueue = nullptr;

// Saves the thread's previous queue and restores it on exit, so an operation started synchronously
// inside another queue's operation leaves the outer queue current again afterwards.
class ScopedCurrentOperationQueue {
 public:
  explicit ScopedCurrentOperationQueue(OperationQueue* queue) : previous_(tlsCurrentOperationQueue) {
    tlsCurrentOperationQueue = queue;
  }
  ~ScopedCurrentOperationQueue() { tlsCurrentOperationQueue = previous_; }
  ScopedCurrentOperationQueue(const ScopedCurrentOperationQueue&) = delete;
  ScopedCurrentOperationQueue& operator=(const ScopedCurrentOperationQueue&) = delete;

 private:
  OperationQueue* previous_;
};
}  // namespace

// ---- Operation

struct Operation::Completion {
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
  std::function<void()> block;
};

Operation::Operation() : completion_(std::make_shared<Completion>()) {}

void Operation::start() {
  // exchange makes the check and the mark one step, so two threads calling start() at once run
  // main() at most once between them.
  if (started_.exchange(true)) return;
  if (!cancelled_) {
    executing_ = true;
    main();
    executing_ = false;
  }
  // The block is moved out under the lock and called after it is released and waiters are
  // notified, so a block that calls isFinished or waitUntilFinished on this operation does not
  // deadlock.
  std::function<void()> block;
  {
    std::lock_guard<std::mutex> lock(completion_->mutex);
    completion_->finished = true;
    block = std::move(completion_->block);
  }
  completion_->cv.notify_all();
  if (block) block();
}

bool Operation::isFinished() const {
  std::lock_guard<std::mutex> lock(completion_->mutex);
  return completion_->finished;
}

void Operation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard<std::mutex> lock(completion_->mutex);
  completion_->block = std::move(block);
}

// Returns true at once when already finished; the predicate guards against spurious wakeups, and
// false means the deadline came with finished still unset.
bool Operation::waitUntilFinished(double timeout) {
  std::unique_lock<std::mutex> lock(completion_->mutex);
  return completion_->cv.wait_until(lock, detail::steadyDeadline(timeout),
                                    [&] { return completion_->finished; });
}

// ---- OperationQueue

struct OperationQueue::State {
  mutable std::mutex mutex;
  std::condition_variable cv;
  // Waiting operations stay here in the order added until startMore moves them to running.
  std::deque<std::shared_ptr<Operation>> waiting;
  std::vector<std::shared_ptr<Operation>> running;
  // kDefaultMaxConcurrentOperationCount, which is -1, means no limit of the queue's own.
  int maxConcurrent = kDefaultMaxConcurrentOperationCount;
};

OperationQueue::OperationQueue(std::string name, bool onMainThread)
    : name_(std::move(name)), onMainThread_(onMainThread), state_(std::make_shared<State>()) {}

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name) {
  return std::make_shared<OperationQueue>(std::move(name), false);
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
  // Heap-allocated and never deleted, so static destruction at exit never destroys the main queue.
  static auto* queue = new std::shared_ptr<OperationQueue>(std::make_shared<OperationQueue>("main", true));
  return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::currentQueue() {
  // shared_from_this is valid here because the running block's Slot holds a shared_ptr to this
  // queue.
  if (tlsCurrentOperationQueue) return tlsCurrentOperationQueue->shared_from_this();
  if (RunLoop::isMainThread()) return mainQueue();
  return nullptr;
}

bool OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
  // started_ refuses operations already run; enqueued_.exchange lets only the first of several
  // addOperation calls, on any queues, accept an operation. An operation cancelled before being
  // added is still accepted and later finishes without running main().
  if (!operation || operation->started_ || operation->enqueued_.exchange(true)) return false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->waiting.push_back(operation);
  }
  startMore();
  return true;
}

bool OperationQueue::addOperation(std::function<void()> block) {
  return addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Only the exact default -1 keeps its meaning; 0 and other negatives become 1, so -1 stays
    // unlimited and 0 or -5 make the queue serial. startMore follows so a raised limit starts
    // waiting operations at once.
    state_->maxConcurrent = count == kDefaultMaxConcurrentOperationCount ? count : std::max(count, 1);
  }
  startMore();
}

int OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->maxConcurrent;
}

size_t OperationQueue::operationCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->waiting.size() + state_->running.size();
}

void OperationQueue::cancelAllOperations() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // This only sets flags: waiting operations are still started in turn and skip main(), and
  // running ones stop only if their main() checks isCancelled().
  for (const auto& op : state_->waiting) op->cancel();
  for (const auto& op : state_->running) op->cancel();
}

bool OperationQueue::waitUntilAllOperationsAreFinished(double timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Returns true at once when the queue is empty; each Slot destructor notifies after removing its
  // operation from running.
  return state_->cv.wait_until(lock, detail::steadyDeadline(timeout),
                               [&] { return state_->waiting.empty() && state_->running.empty(); });
}

void OperationQueue::startMore() {
  std::vector<std::shared_ptr<Operation>> starting;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The main thread runs one thing at a time whatever the count says.
    size_t limit = onMainThread_ ? 1
                   : state_->maxConcurrent == kDefaultMaxConcurrentOperationCount
                       ? SIZE_MAX
                       : static_cast<size_t>(state_->maxConcurrent);
    // Operations count as running from here, before their block runs, so a concurrent startMore
    // cannot pass the limit. With limit 2, one running and three waiting, exactly one is moved.
    while (state_->running.size() < limit && !state_->waiting.empty()) {
      starting.push_back(state_->waiting.front());
      state_->running.push_back(state_->waiting.front());
      state_->waiting.pop_front();
    }
  }
  for (auto& operation : starting) {
    // Frees the operation's slot however its block goes away: after running, or dropped unrun
    // (the main loop reset between tests), when the operation is cancelled instead.
    struct Slot {
      Slot(std::shared_ptr<OperationQueue> q, std::shared_ptr<Operation> op)
          : queue(std::move(q)), operation(std::move(op)) {}
      Slot(const Slot&) = delete;
      Slot& operator=(const Slot&) = delete;
      // Runs when the last copy of the run block is destroyed. Removing the operation from
      // running, notifying, then calling startMore frees the slot and fills it with the next
      // waiting operation.
      ~Slot() {
        if (!operation->started_) operation->cancel();
        {
          std::lock_guard<std::mutex> lock(queue->state_->mutex);
          std::erase(queue->state_->running, operation);
        }
        queue->state_->cv.notify_all();
        queue->startMore();
      }
      // Holding the queue here keeps it alive while any of its operations is queued or running.
      std::shared_ptr<OperationQueue> queue;
      std::shared_ptr<Operation> operation;
    };
    auto slot = std::make_shared<Slot>(shared_from_this(), operation);
    auto run = [slot] {
      ScopedCurrentOperationQueue current(slot->queue.get());
      slot->operation->start();
    };
    if (onMainThread_) {
      RunLoop::main().perform(std::move(run));
    } else {
      dispatch::globalQueue()->async(std::move(run));
    }
  }
}

}  // namespace ns
