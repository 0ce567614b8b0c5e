/*
 * Implements dispatch queues over one growable thread pool. The main queue forwards to the main
 * run loop, global queues hand each block straight to the pool at their priority, and a serial
 * queue keeps its own list, which a single pool block drains at a time. Delays and timers for
 * queues other than main wait on a dedicated timer run loop thread and re-dispatch to their queue
 * when due. A thread-local pointer records which queue a thread is running, for isCurrent.
 * Semaphore and Group keep their counters in shared State, so their copies act as one.
 */
#include "platform/foundation/dispatch.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "platform/foundation/background_activity.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/steady_deadline.h"

namespace ns::dispatch {

namespace {

// Threads the pool may grow to. Blocks that wait on each other (a semaphore signalled by a block
// queued later) need the pool to grow past the number of cores.
constexpr int kMaxPoolThreads = 64;

thread_local const Queue* tlsCurrentQueue = nullptr;

// Marks the calling thread as running a block of queue for the scope.
class ScopedCurrentQueue {
 public:
  // The previous queue is saved, so a sync onto another queue from inside a block restores the
  // outer queue when it ends.
  explicit ScopedCurrentQueue(const Queue* queue) : previous_(tlsCurrentQueue) { tlsCurrentQueue = queue; }
  ~ScopedCurrentQueue() { tlsCurrentQueue = previous_; }
  ScopedCurrentQueue(const ScopedCurrentQueue&) = delete;
  ScopedCurrentQueue& operator=(const ScopedCurrentQueue&) = delete;

 private:
  const Queue* previous_;
};

class Pool {
 public:
  static Pool& shared() {
    // Never destroyed: its threads outlive static destruction.
    static Pool* pool = new Pool;
    return *pool;
  }

  void submit(QueuePriority priority, Block block) {
    bool spawn = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Each priority has its own lane. pending_ counts blocks not yet taken, inHand_ counts
      // blocks queued or running, and queued_ counts every block ever submitted.
      lanes_[static_cast<size_t>(priority)].push_back(std::move(block));
      ++pending_;
      ++inHand_;
      ++queued_;
      // Every waiting block gets a thread of its own while the cap allows.
      if (pending_ > idle_ && threads_ < kMaxPoolThreads) {
        ++threads_;
        spawn = true;
      }
    }
    // The thread starts outside the lock, is detached, and loops in work() for the life of the
    // process.
    if (spawn) std::thread([this] { work(); }).detach();
    cv_.notify_one();
  }

  // Blocks queued or running; blocks ever queued.
  std::pair<size_t, uint64_t> load() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {inHand_, queued_};
  }

 private:
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      // idle_ counts this thread while it waits, so submit can tell whether a waiting thread will
      // take the new block.
      cv_.wait(lock, [&] { return pending_ > 0; });
      --idle_;
      Block block;
      // Lanes are scanned in order, so the first non-empty lane, the highest priority, is served
      // first.
      for (auto& lane : lanes_) {
        if (lane.empty()) continue;
        block = std::move(lane.front());
        lane.pop_front();
        break;
      }
      --pending_;
      lock.unlock();
      if (block) block();
      // The block and its captures are destroyed before the lock is retaken, so a destructor that
      // submits more work does not deadlock on the pool mutex.
      block = nullptr;
      lock.lock();
      // inHand_ drops only after the block has run, so load() still counts running blocks.
      --inHand_;
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::array<std::deque<Block>, 4> lanes_;  // by QueuePriority, highest first
  size_t pending_ = 0;
  size_t inHand_ = 0;
  uint64_t queued_ = 0;
  size_t idle_ = 0;
  int threads_ = 0;
};

// Set once the timer loop exists, so activity() can reach it without creating it.
std::atomic<RunLoop*> madeTimerLoop{nullptr};
// Delays and timer sources given to the timer loop.
std::atomic<uint64_t> timersScheduled{0};

// The run loop that fires the delays of every queue but the main one.
RunLoop& timerLoop() {
  // Static initialization runs once even when several threads call at the same time, and it waits
  // until the new thread has made its RunLoop.
  static RunLoop* loop = [] {
    auto ready = std::make_shared<std::promise<RunLoop*>>();
    auto future = ready->get_future();
    std::thread([ready] {
      RunLoop& own = RunLoop::current();
      // The value is set before run(), which does not return, so the creating thread's
      // future.get() can return.
      ready->set_value(&own);
      own.run();
    }).detach();
    RunLoop* made = future.get();
    madeTimerLoop = made;
    return made;
  }();
  return *loop;
}

class MainQueue : public Queue {
 public:
  MainQueue() : Queue("main") {}
  bool isSerial() const override { return true; }
  void async(Block block) override { RunLoop::main().perform(std::move(block)); }
  void sync(Block block) override {
    // On the main thread the block runs in place; waiting on the main loop from itself would never
    // finish.
    if (RunLoop::isMainThread()) {
      if (block) block();
      return;
    }
    RunLoop::main().performAndWait(std::move(block));
  }
  bool isCurrent() const override { return RunLoop::isMainThread(); }
};

class GlobalQueue : public Queue {
 public:
  GlobalQueue(std::string label, QueuePriority priority) : Queue(std::move(label)), priority_(priority) {}
  bool isSerial() const override { return false; }
  void async(Block block) override {
    // Capturing this is enough because the global queues are held in a never-destroyed array.
    Pool::shared().submit(priority_, [this, block = std::move(block)] {
      ScopedCurrentQueue current(this);
      if (block) block();
    });
  }
  // Nothing orders a concurrent queue's blocks, so the caller's thread may run it.
  void sync(Block block) override {
    ScopedCurrentQueue current(this);
    if (block) block();
  }

 private:
  const QueuePriority priority_;
};

class SerialQueue : public Queue {
 public:
  SerialQueue(std::string label, QueuePriority priority) : Queue(std::move(label)), priority_(priority) {}
  bool isSerial() const override { return true; }

  void async(Block block) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      blocks_.push_back(std::move(block));
      // While a drain is running it will reach the new block, so only one drain exists at a time
      // and blocks run in order.
      if (draining_) return;
      draining_ = true;
    }
    // self keeps the queue alive until its drain finishes; this needs the queue to be owned by a
    // shared_ptr, as createSerialQueue makes it.
    auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
    Pool::shared().submit(priority_, [self] { self->drain(); });
  }

  void sync(Block block) override {
    // A sync from the queue's own block runs in place, since waiting for a later turn on the same
    // queue would deadlock.
    if (isCurrent()) {
      if (block) block();
      return;
    }
    Semaphore done;
    // Capturing block by reference holds up because this call waits below until the block has run.
    // The copied Semaphore shares its count with done.
    async([&block, done]() mutable {
      if (block) block();
      done.signal();
    });
    done.wait();
  }

 private:
  void drain() {
    ScopedCurrentQueue current(this);
    for (;;) {
      Block block;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (blocks_.empty()) {
          // draining_ is cleared under the same lock as the empty check, so an async that pushes
          // afterwards sees false and starts a new drain.
          draining_ = false;
          return;
        }
        block = std::move(blocks_.front());
        blocks_.pop_front();
      }
      if (block) block();
    }
  }

  const QueuePriority priority_;
  std::mutex mutex_;
  std::deque<Block> blocks_;
  bool draining_ = false;
};

}  // namespace

bool Queue::isCurrent() const { return tlsCurrentQueue == this; }

std::shared_ptr<Timer> Queue::after(double delay, Block block) {
  if (this == mainQueue().get()) return RunLoop::main().performAfter(delay, std::move(block));
  auto self = shared_from_this();
  // Counted into the started figure that activity() reports.
  ++timersScheduled;
  // When the delay fires on the timer thread, the block is handed to this queue with async.
  return timerLoop().performAfter(delay, [self, block = std::move(block)] { self->async(block); });
}

std::shared_ptr<Timer> Queue::scheduleTimer(double start, double interval, Block block) {
  struct Source {
    // pending lets only one firing wait on the queue at a time. Firings that come while one is
    // still waiting are dropped, not stacked up.
    std::atomic<bool> pending{false};
    std::weak_ptr<Timer> timer;
  };
  auto source = std::make_shared<Source>();
  auto self = shared_from_this();
  // A start of zero or less makes the first firing due now.
  auto timer = Timer::timer(Clock::nowSeconds() + (start > 0 ? start : 0), interval, true,
                            [source, self, block = std::move(block)](Timer&) {
                              if (source->pending.exchange(true)) return;
                              self->async([source, block] {
                                // pending is cleared before the block runs, so a firing that comes
                                // during the block queues one more run.
                                source->pending = false;
                                // A weak reference keeps the timer from owning itself through its
                                // callback. A firing that was queued before the timer was
                                // invalidated is skipped.
                                auto t = source->timer.lock();
                                if (!t || !t->isValid()) return;
                                if (block) block();
                              });
                            });
  source->timer = timer;
  const bool onMain = this == mainQueue().get();
  if (!onMain) ++timersScheduled;
  RunLoop& loop = onMain ? RunLoop::main() : timerLoop();
  // If the loop refuses the timer, the timer is invalidated, so the caller gets back a timer that
  // is already invalid.
  if (!loop.addTimer(timer)) timer->invalidate();
  return timer;
}

BackgroundActivity activity() {
  BackgroundActivity now;
  // The timer thread first, and a round trip to it: a pass fires every delay due before it runs
  // a block, so once this returns the delays due now are on the pool.
  if (RunLoop* timers = madeTimerLoop.load()) timers->performAndWait([] {});
  // started adds the pool's submissions to the delays and timers handed to the timer loop.
  const auto [inHand, queued] = Pool::shared().load();
  now.inHand = inHand;
  now.started = queued + timersScheduled.load();
  return now;
}

std::shared_ptr<Queue> mainQueue() {
  static auto* queue = new std::shared_ptr<Queue>(std::make_shared<MainQueue>());
  return *queue;
}

std::shared_ptr<Queue> globalQueue(QueuePriority priority) {
  static auto* queues = new std::array<std::shared_ptr<Queue>, 4>{
      std::make_shared<GlobalQueue>("global.high", QueuePriority::High),
      std::make_shared<GlobalQueue>("global.default", QueuePriority::Default),
      std::make_shared<GlobalQueue>("global.low", QueuePriority::Low),
      std::make_shared<GlobalQueue>("global.background", QueuePriority::Background),
  };
  // The array is built in the same order as the priorities, so indexing by priority value picks
  // the matching queue.
  return (*queues)[static_cast<size_t>(priority)];
}

std::shared_ptr<Queue> createSerialQueue(std::string label, QueuePriority priority) {
  return std::make_shared<SerialQueue>(std::move(label), priority);
}

// ---- Semaphore

struct Semaphore::State {
  std::mutex mutex;
  std::condition_variable cv;
  long count;
};

// The count lives in shared State, so copies of a semaphore, such as those captured in blocks,
// signal and wait on one count.
Semaphore::Semaphore(long value) : state_(std::make_shared<State>()) { state_->count = value; }

void Semaphore::signal() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->count;
  }
  state_->cv.notify_one();
}

bool Semaphore::wait(double timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // On timeout it returns false and leaves the count unchanged.
  if (!state_->cv.wait_until(lock, detail::steadyDeadline(timeout), [&] { return state_->count > 0; })) return false;
  --state_->count;
  return true;
}

void Semaphore::wait() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->count > 0; });
  --state_->count;
}

// ---- Group

struct Group::State {
  std::mutex mutex;
  std::condition_variable cv;
  long count = 0;
  std::vector<std::pair<std::shared_ptr<Queue>, Block>> notifications;
};

Group::Group() : state_(std::make_shared<State>()) {}

void Group::enter() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  ++state_->count;
}

void Group::leave() {
  std::vector<std::pair<std::shared_ptr<Queue>, Block>> due;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A leave with the count already at 0 is ignored, so the count never goes negative.
    if (state_->count == 0) return;
    if (--state_->count > 0) return;
    // Notifications are taken under the lock and dispatched after it is released, each one once.
    due.swap(state_->notifications);
  }
  state_->cv.notify_all();
  for (auto& [queue, block] : due) queue->async(std::move(block));
}

void Group::async(const std::shared_ptr<Queue>& queue, Block block) {
  if (!queue) return;
  enter();
  // The copy shares State, so the group's count outlives this object until the block has left.
  Group group = *this;
  queue->async([group, block = std::move(block)]() mutable {
    if (block) block();
    group.leave();
  });
}

void Group::notify(const std::shared_ptr<Queue>& queue, Block block) {
  if (!queue) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // With nothing outstanding, the notification is dispatched at once instead of being stored.
    if (state_->count > 0) {
      state_->notifications.emplace_back(queue, std::move(block));
      return;
    }
  }
  queue->async(std::move(block));
}

bool Group::wait(double timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->cv.wait_until(lock, detail::steadyDeadline(timeout), [&] { return state_->count == 0; });
}

void Group::wait() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->count == 0; });
}

}  // namespace ns::dispatch
