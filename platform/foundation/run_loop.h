// ns::RunLoop and ns::Timer: the event loop of a thread, its queue of blocks and its timers.
//
// Time for timers and delayed performs comes from ns::Clock. With a ManualClock installed,
// advancing the clock fires what came due in time order, each exactly once: when the thread that
// advances owns the run loop (a test advancing on the main thread), before advance() returns;
// otherwise the owning thread is woken and fires them the next time it runs its loop.
//
// The timeouts of runOnce/runUntil/runFor are real (steady-clock) seconds, never clock time, so a
// test that pumps the main loop while waiting on real I/O with a manual clock installed still
// gives up when the time is out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ns {

class RunLoop;

// A block that a run loop calls at a time on the clock, once or repeatedly.
//
// Ownership: a scheduled timer is kept alive by its run loop until it is invalidated (a one-shot
// timer invalidates itself when it fires). Holders keep a shared_ptr to invalidate it later.
// Threads: every method may be called from any thread. The block runs on the run loop's thread.
// Invalidated on that thread (its own block included), the timer never fires again; from another
// thread, a firing the loop has already begun still runs. Invalidation releases the block.
class Timer {
 public:
  using Block = std::function<void(Timer&)>;

  // A repeating timer with a zero or negative interval would fire without end: it is held to this.
  static constexpr double kMinimumInterval = 0.0001;

  // Makes a timer due interval seconds from now and schedules it on the current thread's run loop.
  static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
  // Makes a timer due interval seconds from now, not yet scheduled (see RunLoop::addTimer).
  static std::shared_ptr<Timer> timer(double interval, bool repeats, Block block);
  // A timer first due at fireDate (clock seconds since 1970), then every interval when it repeats.
  static std::shared_ptr<Timer> timer(double fireDate, double interval, bool repeats, Block block);

  // Fires now, on the calling thread, whatever the fire date; a one-shot timer is then invalidated.
  // Does nothing on an invalidated timer.
  void fire();
  void invalidate();
  bool isValid() const;
  // The next time it is due.
  double fireDate() const;
  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }

  Timer(double fireDate, double interval, bool repeats, Block block, const void* owner);

 private:
  friend class RunLoop;
  mutable std::mutex mutex_;
  const double firstFire_;
  const double interval_;
  const bool repeats_;
  const void* const owner_;  // for RunLoop::cancelPerforms
  bool valid_ = true;
  bool scheduled_ = false;
  std::shared_ptr<Block> block_;
  uint64_t fires_ = 0;                // how many due times have passed; the next is firstFire_ + fires_ * interval_
  std::weak_ptr<RunLoop> loop_;       // set once scheduled
  std::pair<double, uint64_t> key_{};  // place in the loop's schedule
};

// The event loop of one thread: a FIFO queue of blocks and a schedule of timers.
//
// Ownership: the main run loop lives for the whole process. The run loop of another thread is made
// when that thread first asks for RunLoop::current() and ends when the thread exits; hold it by
// shared_ptr (current().shared_from_this()) to post to it from elsewhere. Blocks posted to an
// ended loop are dropped and the post reports false.
// Threads: perform, performAndWait, performAfter, addTimer, cancelPerforms and stop may be called
// from any thread. Running (runOnce, runUntil, runFor, run) is for the loop's own thread only; on
// another thread those calls do nothing and return false.
// Each pass fires the timers that are due, in time order (ties in the order they were scheduled),
// then runs the blocks that were queued when the pass began, in posting order.
class RunLoop : public std::enable_shared_from_this<RunLoop> {
 public:
  using Block = std::function<void()>;

  // The run loop of the main thread (the thread that started the process).
  static RunLoop& main();
  // The run loop of the calling thread, made on first use.
  static RunLoop& current();
  static bool isMainThread();

  // Whether the calling thread is this loop's thread.
  bool isCurrent() const;

  // Queues block to run on this loop's thread. False when the loop's thread has ended.
  bool perform(Block block);
  // Runs block on this loop's thread and returns when it has run; on the loop's own thread it runs
  // at once. False (without running) when the loop's thread has ended before running it. The
  // caller does not pump its own loop while waiting.
  bool performAndWait(Block block);
  // A one-shot timer that runs block after delay seconds of clock time. owner, when given, lets
  // cancelPerforms drop it. Invalidate the returned timer to cancel it.
  std::shared_ptr<Timer> performAfter(double delay, Block block, const void* owner = nullptr);
  // Cancels every delayed perform of owner that has not started yet.
  void cancelPerforms(const void* owner);

  // Makes and schedules a timer on this loop.
  std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Block block);
  // Schedules timer at its fire date. A timer is scheduled on one loop at most; adding an
  // invalidated or already scheduled timer does nothing and returns false.
  bool addTimer(const std::shared_ptr<Timer>& timer);
  // Timers waiting to fire and blocks waiting to run (for tests).
  size_t timerCount() const;
  size_t pendingBlockCount() const;

  // Waits up to timeout real seconds for work, then does one pass. Whether anything ran.
  bool runOnce(double timeout = 0);
  // Runs passes until predicate holds or timeout real seconds have gone by; the predicate is also
  // rechecked every few milliseconds, so it may watch state that other threads change without
  // posting here. Whether the predicate held.
  bool runUntil(const std::function<bool()>& predicate, double timeout);
  // Runs passes for seconds of real time.
  void runFor(double seconds);
  // Runs passes until stop() is called (from a block, or from another thread).
  void run();
  void stop();

  // Empties the main loop's queue and invalidates its timers, so each test starts clean.
  static void resetMainForTesting();

  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  struct State;
  explicit RunLoop(std::thread::id thread);

 private:
  friend class Timer;
  bool fireDueTimers();
  void attachClock();
  void end();
  void removeTimer(Timer& timer);
  std::unique_ptr<State> state_;
};

}  // namespace ns
