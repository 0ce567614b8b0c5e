// JsUpdateTimer: runs a block on its own serial queue "JS_UPDATE_TIMER_QUEUE", first `delay`
// minutes after start, then every `interval` minutes (clock time, so a manual clock drives it),
// until stop or destruction.
//
// Threads: start and stop may be called from any thread; the block runs on the timer's queue. stop
// really ends the timer: a firing still waiting in the queue does not run.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/dispatch.h"

class JsUpdateTimer {
 public:
  // Minutes. An interval of 0 would fire without pause: it counts as one minute.
  JsUpdateTimer(unsigned interval, unsigned delay) : interval_(interval), delay_(delay) {}
  ~JsUpdateTimer() { stop(); }
  JsUpdateTimer(const JsUpdateTimer&) = delete;
  JsUpdateTimer& operator=(const JsUpdateTimer&) = delete;

  // A second start replaces the first.
  void start(std::function<void()> block);
  void stop();

  unsigned interval() const { return interval_; }
  unsigned delay() const { return delay_; }

 private:
  const unsigned interval_;
  const unsigned delay_;
  std::mutex mutex_;
  std::shared_ptr<ns::dispatch::Queue> queue_;
  std::shared_ptr<ns::Timer> timer_;
};
