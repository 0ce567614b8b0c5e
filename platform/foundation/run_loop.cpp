#include "platform/foundation/run_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/steady_deadline.h"

namespace ns {

namespace {

// Due times are sums of doubles near 1.7e9, where one step of precision is about 2.4e-7 s; a timer
// set for "now + 0.1" must fire when a test advances the clock by 0.1 in any number of steps.
constexpr double kDueTolerance = 1e-6;
// runUntil rechecks its predicate at least this often (real seconds).
constexpr double kPredicatePoll = 0.005;
const std::thread::id kMainThread = std::this_thread::get_id();

using SteadyClock = std::chrono::steady_clock;
using detail::steadyDeadline;

// Clock delays: negative and NaN mean now.
double nonNegative(double seconds) { return seconds > 0 ? seconds : 0; }

double firstFireFor(double fireDate) { return std::isnan(fireDate) ? Clock::nowSeconds() : fireDate; }

double intervalFor(double interval, bool repeats) {
  if (!repeats) return std::max(0.0, std::isnan(interval) ? 0.0 : interval);
  return std::isnan(interval) || interval < Timer::kMinimumInterval ? Timer::kMinimumInterval : interval;
}

std::shared_ptr<RunLoop>& mainLoopPointer() {
  // Never destroyed: threads still running at exit may post to the main loop.
  static auto* loop = new std::shared_ptr<RunLoop>(std::make_shared<RunLoop>(kMainThread));
  return *loop;
}

}  // namespace

struct RunLoop::State {
  explicit State(std::thread::id t) : thread(t) {}
  const std::thread::id thread;

  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<Block> queue;
  std::map<std::pair<double, uint64_t>, std::shared_ptr<Timer>> timers;
  uint64_t nextSequence = 0;
  // While the loop sleeps on the real clock: the time of the earliest timer it had when it went
  // to sleep, and that clock (alive while it sleeps); infinity while it runs, has no timer or
  // follows a manual clock. A timer added for that time or later on the same clock needs no
  // wake-up: the loop wakes by then anyway and sees it.
  double plannedWake = std::numeric_limits<double>::infinity();
  const Clock* plannedClock = nullptr;
  bool wake = false;
  bool stopRequested = false;
  bool ended = false;

  // The manual clock this loop listens to, if any.
  std::mutex clockMutex;
  std::weak_ptr<ManualClock> clock;
  uint64_t observerToken = 0;
  uint64_t scheduleToken = 0;

  void wakeUp() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      wake = true;
    }
    cv.notify_all();
  }
};

// ---- Timer

Timer::Timer(double fireDate, double interval, bool repeats, Block block, const void* owner)
    : firstFire_(firstFireFor(fireDate)),
      interval_(intervalFor(interval, repeats)),
      repeats_(repeats),
      owner_(owner),
      block_(std::make_shared<Block>(std::move(block))) {}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
  return RunLoop::current().scheduleTimer(interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::timer(double interval, bool repeats, Block block) {
  return timer(Clock::nowSeconds() + nonNegative(interval), interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::timer(double fireDate, double interval, bool repeats, Block block) {
  return std::make_shared<Timer>(fireDate, interval, repeats, std::move(block), nullptr);
}

void Timer::fire() {
  std::shared_ptr<Block> block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_ || !block_ || !*block_) return;
    block = block_;
  }
  (*block)(*this);
  if (!repeats_) invalidate();
}

void Timer::invalidate() {
  std::shared_ptr<Block> released;  // destroyed after the locks are dropped
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    released = std::move(block_);
    loop = loop_.lock();
  }
  if (loop) loop->removeTimer(*this);
}

bool Timer::isValid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_;
}

double Timer::fireDate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstFire_ + static_cast<double>(fires_) * interval_;
}

// ---- RunLoop

RunLoop::RunLoop(std::thread::id thread) : state_(std::make_unique<State>(thread)) {}

RunLoop::~RunLoop() {
  std::lock_guard<std::mutex> lock(state_->clockMutex);
  if (auto clock = state_->clock.lock()) {
    clock->removeObserver(state_->observerToken);
    clock->removeSchedule(state_->scheduleToken);
  }
}

RunLoop& RunLoop::main() { return *mainLoopPointer(); }

bool RunLoop::isMainThread() { return std::this_thread::get_id() == kMainThread; }

RunLoop& RunLoop::current() {
  if (isMainThread()) return main();
  struct Holder {
    std::shared_ptr<RunLoop> loop;
    ~Holder() {
      if (loop) loop->end();
    }
  };
  thread_local Holder holder;
  if (!holder.loop) holder.loop = std::make_shared<RunLoop>(std::this_thread::get_id());
  return *holder.loop;
}

bool RunLoop::isCurrent() const { return std::this_thread::get_id() == state_->thread; }

void RunLoop::attachClock() {
  auto manual = std::dynamic_pointer_cast<ManualClock>(Clock::current());
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.clockMutex);
  auto old = s.clock.lock();
  if (old == manual) return;
  if (old) {
    old->removeObserver(s.observerToken);
    old->removeSchedule(s.scheduleToken);
  }
  s.clock.reset();
  if (!manual) return;
  std::weak_ptr<RunLoop> weak = weak_from_this();
  s.observerToken = manual->addObserver([weak](double) {
    auto loop = weak.lock();
    if (!loop) return;
    // The advancing thread owns this loop: fire now, as if the loop had run in between.
    if (loop->isCurrent()) {
      loop->fireDueTimers();
    } else {
      loop->state_->wakeUp();
    }
  });
  s.scheduleToken = manual->addSchedule([weak](double after) -> std::optional<double> {
    auto loop = weak.lock();
    if (!loop) return std::nullopt;
    State& st = *loop->state_;
    std::lock_guard<std::mutex> l(st.mutex);
    auto it = st.timers.upper_bound({after, std::numeric_limits<uint64_t>::max()});
    if (it == st.timers.end()) return std::nullopt;
    return it->first.first;
  });
  s.clock = manual;
}

bool RunLoop::perform(Block block) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.ended) return false;
    s.queue.push_back(std::move(block));
  }
  s.cv.notify_all();
  return true;
}

bool RunLoop::performAndWait(Block block) {
  if (isCurrent()) {
    if (block) block();
    return true;
  }
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
  };
  // Tells the waiter when the posted block is gone: after it ran, or dropped unrun when the
  // loop's thread ended.
  struct Signal {
    explicit Signal(std::shared_ptr<Done> d) : done(std::move(d)) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    std::shared_ptr<Done> done;
    ~Signal() {
      {
        std::lock_guard<std::mutex> lock(done->mutex);
        done->finished = true;
      }
      done->cv.notify_all();
    }
  };
  auto done = std::make_shared<Done>();
  auto signal = std::make_shared<Signal>(done);
  bool posted = perform([block = std::move(block), done, signal]() mutable {
    if (block) block();
    block = nullptr;  // release what it holds before the waiter goes on
    std::lock_guard<std::mutex> lock(done->mutex);
    done->ran = true;
  });
  signal.reset();
  if (!posted) return false;
  std::unique_lock<std::mutex> lock(done->mutex);
  done->cv.wait(lock, [&] { return done->finished; });
  return done->ran;
}

std::shared_ptr<Timer> RunLoop::performAfter(double delay, Block block, const void* owner) {
  auto timer = std::make_shared<Timer>(
      Clock::nowSeconds() + nonNegative(delay), 0, false,
      [block = std::move(block)](Timer&) {
        if (block) block();
      },
      owner);
  if (!addTimer(timer)) timer->invalidate();
  return timer;
}

void RunLoop::cancelPerforms(const void* owner) {
  if (!owner) return;
  std::vector<std::shared_ptr<Timer>> cancelled;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& [key, timer] : state_->timers) {
      if (timer->owner_ == owner) cancelled.push_back(timer);
    }
  }
  for (const auto& timer : cancelled) timer->invalidate();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Block block) {
  auto timer = Timer::timer(interval, repeats, std::move(block));
  if (!addTimer(timer)) timer->invalidate();
  return timer;
}

bool RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  if (!timer) return false;
  attachClock();
  const std::shared_ptr<Clock> clock = Clock::current();
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.ended) return false;
    std::lock_guard<std::mutex> timerLock(timer->mutex_);
    if (!timer->valid_ || timer->scheduled_) return false;
    timer->scheduled_ = true;
    timer->loop_ = weak_from_this();
    timer->key_ = {timer->firstFire_ + static_cast<double>(timer->fires_) * timer->interval_, s.nextSequence++};
    s.timers.emplace(timer->key_, timer);
    // A loop that would wake only after this timer is due recomputes how long it may sleep.
    if (clock.get() == s.plannedClock && timer->key_.first >= s.plannedWake) return true;
    s.wake = true;
  }
  s.cv.notify_all();
  return true;
}

void RunLoop::removeTimer(Timer& timer) {
  std::shared_ptr<Timer> removed;  // may be the last reference: dropped after the lock
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::pair<double, uint64_t> key;
  {
    std::lock_guard<std::mutex> timerLock(timer.mutex_);
    key = timer.key_;
  }
  auto it = state_->timers.find(key);
  if (it != state_->timers.end() && it->second.get() == &timer) {
    removed = std::move(it->second);
    state_->timers.erase(it);
  }
}

size_t RunLoop::timerCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->timers.size();
}

size_t RunLoop::pendingBlockCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->queue.size();
}

bool RunLoop::fireDueTimers() {
  State& s = *state_;
  bool fired = false;
  for (;;) {
    double now = Clock::nowSeconds();
    std::shared_ptr<Timer> timer;
    std::shared_ptr<Timer::Block> block;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.timers.empty()) return fired;
      auto it = s.timers.begin();
      if (it->first.first > now + kDueTolerance) return fired;
      timer = std::move(it->second);
      s.timers.erase(it);
      std::lock_guard<std::mutex> timerLock(timer->mutex_);
      if (!timer->valid_) continue;
      block = timer->block_;
      if (timer->repeats_) {
        Timer& t = *timer;
        t.fires_ += 1;
        double next = t.firstFire_ + static_cast<double>(t.fires_) * t.interval_;
        if (next <= now + kDueTolerance) {
          // Late (a real clock that was held up, or a clock set forward): the intervals that went
          // by are skipped rather than fired in a burst.
          t.fires_ = static_cast<uint64_t>(std::floor((now - t.firstFire_) / t.interval_)) + 1;
          next = t.firstFire_ + static_cast<double>(t.fires_) * t.interval_;
          if (next <= now + kDueTolerance) {
            t.fires_ += 1;
            next += t.interval_;
          }
        }
        t.key_ = {next, s.nextSequence++};
        s.timers.emplace(t.key_, timer);
      } else {
        timer->valid_ = false;
        timer->block_.reset();
      }
    }
    fired = true;
    if (block && *block) (*block)(*timer);
  }
}

bool RunLoop::runOnce(double timeout) {
  if (!isCurrent()) {
    ns::log("RunLoop: a loop runs only on its own thread");
    return false;
  }
  attachClock();
  State& s = *state_;
  auto deadline = steadyDeadline(timeout);
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
      if (!s.queue.empty() || s.wake) break;
      std::shared_ptr<Clock> clock = Clock::current();
      double now = clock->now();
      if (!s.timers.empty() && s.timers.begin()->first.first <= now + kDueTolerance) break;
      auto steadyNow = SteadyClock::now();
      if (steadyNow >= deadline) break;
      auto wakeAt = deadline;
      // A manual clock moves only when told, and telling it wakes this loop.
      if (!clock->isManual() && !s.timers.empty()) {
        wakeAt = std::min(wakeAt, steadyDeadline(s.timers.begin()->first.first - now, steadyNow));
        s.plannedWake = s.timers.begin()->first.first;
        s.plannedClock = clock.get();
      }
      s.cv.wait_until(lock, wakeAt);
      s.plannedWake = std::numeric_limits<double>::infinity();
      s.plannedClock = nullptr;
    }
    s.wake = false;
  }

  bool ran = fireDueTimers();

  // Only the blocks queued when the pass began: a block that queues another does not hold the
  // loop in this pass.
  size_t count;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    count = s.queue.size();
  }
  for (size_t i = 0; i < count; ++i) {
    Block block;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.queue.empty()) break;
      block = std::move(s.queue.front());
      s.queue.pop_front();
    }
    if (block) block();
    ran = true;
  }
  return ran;
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeout) {
  if (!isCurrent()) {
    ns::log("RunLoop: a loop runs only on its own thread");
    return false;
  }
  auto deadline = steadyDeadline(timeout);
  for (;;) {
    if (predicate && predicate()) return true;
    auto now = SteadyClock::now();
    if (now >= deadline) return false;
    double remaining = std::chrono::duration<double>(deadline - now).count();
    runOnce(std::min(remaining, kPredicatePoll));
  }
}

void RunLoop::runFor(double seconds) { runUntil(nullptr, seconds); }

void RunLoop::run() {
  if (!isCurrent()) {
    ns::log("RunLoop: a loop runs only on its own thread");
    return;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->stopRequested) {
        state_->stopRequested = false;
        return;
      }
    }
    runOnce(detail::kLongestWait);
  }
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopRequested = true;
    state_->wake = true;
  }
  state_->cv.notify_all();
}

void RunLoop::end() {
  std::deque<Block> dropped;
  std::map<std::pair<double, uint64_t>, std::shared_ptr<Timer>> timers;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ended = true;
    dropped.swap(state_->queue);
    timers.swap(state_->timers);
  }
  for (auto& [key, timer] : timers) timer->invalidate();
}

void RunLoop::resetMainForTesting() {
  RunLoop& loop = main();
  // Dropping a block may queue another (a queue handing its next piece of work on), so drop
  // until nothing is left.
  for (;;) {
    std::deque<Block> dropped;
    std::map<std::pair<double, uint64_t>, std::shared_ptr<Timer>> timers;
    {
      std::lock_guard<std::mutex> lock(loop.state_->mutex);
      if (loop.state_->queue.empty() && loop.state_->timers.empty()) {
        loop.state_->wake = false;
        loop.state_->stopRequested = false;
        return;
      }
      dropped.swap(loop.state_->queue);
      timers.swap(loop.state_->timers);
    }
    for (auto& [key, timer] : timers) timer->invalidate();
  }
}

}  // namespace ns
