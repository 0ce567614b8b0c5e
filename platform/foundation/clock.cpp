/*
 * Keeps the process-wide clock behind a mutex, and implements the real clock and the manual clock
 * that tests drive. Clock::current returns a copy of the shared_ptr, so a caller keeps its clock
 * alive even if another is installed meanwhile. ManualClock guards its time, observers and
 * schedules with one mutex, and it calls observers and schedules only after releasing that mutex,
 * so they may call back into the clock. advance walks through the due times that the schedules
 * report and notifies the observers at each stop. ScopedManualClock installs a manual clock and
 * later restores whatever was installed before it.
 */
#include "platform/foundation/clock.h"

#include <chrono>

#include "platform/foundation/date.h"

namespace ns {

namespace {
std::mutex& installMutex() {
  static auto* m = new std::mutex;  // never destroyed: see installedClock()
  return *m;
}
std::shared_ptr<Clock>& installedClock() {
  // Never destroyed: the network, timer and pool threads read the clock while the process exits.
  static auto* c = new std::shared_ptr<Clock>(std::make_shared<RealClock>());
  return *c;
}
}  // namespace

std::shared_ptr<Clock> Clock::current() {
  std::lock_guard<std::mutex> lock(installMutex());
  return installedClock();
}

void Clock::install(std::shared_ptr<Clock> clock) {
  std::lock_guard<std::mutex> lock(installMutex());
  // A null clock installs a fresh RealClock, so current() never returns null.
  installedClock() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

double RealClock::now() const {
  using namespace std::chrono;
  // Fractional seconds since the system clock's epoch, which is the Unix epoch.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double ManualClock::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void ManualClock::set(double t) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = t;
  }
  // Observers run after the lock is released, so they may call now(), set() or advance() without
  // deadlocking on the non-recursive mutex.
  notify(t);
}

void ManualClock::advance(double seconds) {
  double target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target = now_ + seconds;
    // The test `!(seconds > 0)` is true for zero, negative and NaN amounts; each of these jumps
    // straight to the target with a single notification.
    if (!(seconds > 0)) {
      now_ = target;
    }
  }
  if (!(seconds > 0)) {
    notify(target);
    return;
  }
  for (;;) {
    double from;
    // The schedules are copied under the lock and called without it, so a schedule or an observer
    // may add or remove schedules while advance runs.
    std::vector<Schedule> schedules;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      from = now_;
      for (const auto& s : schedules_) schedules.push_back(s.second);
    }
    // A nested advance() from an observer may already have carried the clock past the target.
    if (from >= target) return;
    double stop = target;
    for (const auto& schedule : schedules) {
      std::optional<double> due = schedule(from);
      // Only due times strictly after from and before the current stop count, and the earliest one
      // wins. For example, from 100 with a target of 110, schedules reporting 103 and 107 give
      // stops at 103, then 107, then 110.
      if (due && *due > from && *due < stop) stop = *due;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The clock never moves backwards. If an observer already moved it past stop, the clock
      // stays where it is and that later time is the one notified.
      if (now_ < stop) now_ = stop;
      stop = now_;
    }
    notify(stop);
    if (stop >= target) return;
  }
}

namespace {
template <typename F>
uint64_t addTokened(std::vector<std::pair<uint64_t, F>>& list, uint64_t& nextToken, F f) {
  // One counter serves both observers and schedules, so a token is unique across the two lists;
  // the first token is 1.
  uint64_t token = nextToken++;
  list.emplace_back(token, std::move(f));
  return token;
}
template <typename F>
void removeTokened(std::vector<std::pair<uint64_t, F>>& list, uint64_t token) {
  // Removing an unknown or already removed token does nothing.
  std::erase_if(list, [&](const auto& entry) { return entry.first == token; });
}
}  // namespace

uint64_t ManualClock::addObserver(Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  return addTokened(observers_, nextToken_, std::move(observer));
}

void ManualClock::removeObserver(uint64_t token) {
  std::lock_guard<std::mutex> lock(mutex_);
  removeTokened(observers_, token);
}

uint64_t ManualClock::addSchedule(Schedule schedule) {
  std::lock_guard<std::mutex> lock(mutex_);
  return addTokened(schedules_, nextToken_, std::move(schedule));
}

void ManualClock::removeSchedule(uint64_t token) {
  std::lock_guard<std::mutex> lock(mutex_);
  removeTokened(schedules_, token);
}

void ManualClock::notify(double t) {
  std::vector<Observer> copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The observers are copied under the lock, so one added or removed during a notification does
    // not change the current round.
    for (const auto& o : observers_) copy.push_back(o.second);
  }
  for (const auto& o : copy) o(t);
}

ScopedManualClock::ScopedManualClock(double start)
    : clock_(std::make_shared<ManualClock>(start)), previous_(Clock::current()) {
  Clock::install(clock_);
}

// Restores the captured clock even if some other clock was installed in between.
ScopedManualClock::~ScopedManualClock() { Clock::install(previous_); }

Date Date::now() { return Date{Clock::nowSeconds()}; }

}  // namespace ns
