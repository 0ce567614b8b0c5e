// ns::dispatch: queues of blocks over a shared pool of threads, with the main queue on the main run
// loop, plus semaphores, groups and run-once.
//
// Delays (after, timers) are clock time, fired by a run loop: the main queue's by the main run
// loop; every other queue's by a private timer thread that then queues the block. With a manual
// clock installed they fire when a test advances it. Waits (Semaphore, Group) are real seconds.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/run_loop.h"

namespace ns::dispatch {

using Block = std::function<void()>;

enum class QueuePriority { High, Default, Low, Background };

// A queue of blocks: the main queue, a global (concurrent) queue or a serial queue.
//
// Ownership: queues are held by shared_ptr; a queue with blocks still queued stays alive until
// they have run. Threads: every method may be called from any thread.
// A serial queue runs one block at a time, in the order queued; a global queue runs blocks
// concurrently on the pool, which grows while every thread is busy, so a block that waits for
// another block queued later does not starve it.
class Queue : public std::enable_shared_from_this<Queue> {
 public:
  virtual ~Queue() = default;

  const std::string& label() const { return label_; }
  virtual bool isSerial() const = 0;

  // Queues block and returns.
  virtual void async(Block block) = 0;
  // Runs block on this queue and returns when it has run. Called from a block already running on
  // this queue (or, for the main queue, on the main thread) it runs at once rather than waiting
  // forever on itself. A sync to the main queue from another thread completes as soon as the
  // main thread pumps its run loop.
  virtual void sync(Block block) = 0;
  // Queues block after delay seconds of clock time. Invalidating the returned timer before then
  // cancels it.
  std::shared_ptr<Timer> after(double delay, Block block);
  // A timer source: queues block start seconds from now, then every interval seconds, until the
  // returned timer is invalidated; a firing still waiting in the queue then does not run. While
  // one firing is still waiting in the queue, later firings are merged into it.
  std::shared_ptr<Timer> scheduleTimer(double start, double interval, Block block);
  // Whether the calling code runs in a block of this queue ("am I on this queue"); for the main
  // queue, whether it runs on the main thread.
  virtual bool isCurrent() const;

 protected:
  explicit Queue(std::string label) : label_(std::move(label)) {}

 private:
  const std::string label_;
};

std::shared_ptr<Queue> mainQueue();
std::shared_ptr<Queue> globalQueue(QueuePriority priority = QueuePriority::Default);
// A new serial queue; its blocks run on the pool at the given priority.
std::shared_ptr<Queue> createSerialQueue(std::string label, QueuePriority priority = QueuePriority::Default);

// Runs block once per flag in the whole process; callers racing on the flag wait for the first.
using OnceFlag = std::once_flag;
template <typename F>
void once(OnceFlag& flag, F&& block) {
  std::call_once(flag, std::forward<F>(block));
}

// A counting semaphore. A copy shares the count with the original, so a block may capture it by
// value. Thread-safe.
class Semaphore {
 public:
  explicit Semaphore(long value = 0);
  void signal();
  // Waits until the count is above zero and takes one. False when timeout real seconds passed
  // first (the count is then untouched).
  bool wait(double timeout);
  void wait();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Tracks a set of blocks and tells when all have finished. A copy shares the set with the
// original. Thread-safe. A leave() without a matching enter() is ignored.
class Group {
 public:
  Group();
  void enter();
  void leave();
  // Queues block on queue as a member of this group.
  void async(const std::shared_ptr<Queue>& queue, Block block);
  // Queues block on queue once the group is empty (at once when it already is).
  void notify(const std::shared_ptr<Queue>& queue, Block block);
  // False when timeout real seconds passed before the group emptied.
  bool wait(double timeout);
  void wait();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ns::dispatch
