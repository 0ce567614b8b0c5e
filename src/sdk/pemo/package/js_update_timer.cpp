/*
 * Schedules a repeating block on a fresh serial queue for each start, converting the minutes to
 * seconds.
 */
#include "src/sdk/pemo/package/js_update_timer.h"

#include <algorithm>

void JsUpdateTimer::start(std::function<void()> block) {
  // Drops any earlier timer and queue first.
  stop();
  auto queue = ns::dispatch::createSerialQueue("JS_UPDATE_TIMER_QUEUE");
  // An interval of 0 is raised to 1, giving 60.0 seconds; a delay of 0 fires at once.
  const double interval = std::max(interval_, 1u) * 60.0;
  auto timer = queue->scheduleTimer(delay_ * 60.0, interval, std::move(block));
  std::lock_guard<std::mutex> lock(mutex_);
  queue_ = std::move(queue);
  timer_ = std::move(timer);
}

void JsUpdateTimer::stop() {
  std::shared_ptr<ns::Timer> timer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    timer = std::move(timer_);
    queue_.reset();
  }
  if (timer) timer->invalidate();
}
