// ns::Clock: where every part of the system reads the time. The application uses the real clock;
// tests install a ManualClock and advance it, and everything scheduled on the clock (timers,
// delayed performs, animations, toasts, back-offs) fires in clock order without sleeping.
// Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ns {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 UTC.
  virtual double now() const = 0;
  virtual bool isManual() const { return false; }

  // The installed clock (the real one unless a test installed another).
  static std::shared_ptr<Clock> current();
  // Installs clock; nullptr restores the real clock.
  static void install(std::shared_ptr<Clock> clock);
  static double nowSeconds() { return current()->now(); }
};

class RealClock : public Clock {
 public:
  double now() const override;
};

// Time that moves only when told. Observers hear of every change (the run loops use this to fire
// what came due).
//
// advance() behaves as time passing: it stops at every due time that a registered schedule
// reports on the way, telling the observers at each stop, so a repeating timer fires once per
// interval, each due item sees the clock at its own due time, and work that a due item schedules
// inside the jump fires inside it too. set() jumps straight to the new time (one stop).
// An advance() made from inside an observer moves the clock on from wherever it then is; the outer
// advance() still ends at the time it aimed for, or later.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double start = 1700000000.0) : now_(start) {}
  double now() const override;
  bool isManual() const override { return true; }

  void set(double secondsSince1970);
  // A negative or zero amount moves the clock without stops.
  void advance(double seconds);

  using Observer = std::function<void(double now)>;
  // Returns a token for removeObserver.
  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t token);

  // Given the time now, the earliest due time strictly after it, if any. Called without the
  // clock's lock held, from the thread that advances.
  using Schedule = std::function<std::optional<double>(double after)>;
  // Returns a token for removeSchedule.
  uint64_t addSchedule(Schedule schedule);
  void removeSchedule(uint64_t token);

 private:
  void notify(double now);
  mutable std::mutex mutex_;
  double now_;
  uint64_t nextToken_ = 1;
  std::vector<std::pair<uint64_t, Observer>> observers_;
  std::vector<std::pair<uint64_t, Schedule>> schedules_;
};

// Installs a ManualClock for its lifetime and restores the previous clock after.
class ScopedManualClock {
 public:
  explicit ScopedManualClock(double start = 1700000000.0);
  ~ScopedManualClock();
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;
  ManualClock& clock() { return *clock_; }
  ManualClock* operator->() { return clock_.get(); }

 private:
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<Clock> previous_;
};

}  // namespace ns
