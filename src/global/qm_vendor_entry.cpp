/*
 * Backs QMAnalytics with one lazily made state (the sink, the record of events, the start key)
 * behind one mutex. Each call updates the state and copies the sink's handler under the lock, then
 * calls the handler after the lock is released, so a handler may call back into QMAnalytics
 * without blocking on the lock.
 */
#include "src/global/qm_vendor_entry.h"

#include <mutex>

namespace {

// One lock for all entries: they are asked rarely and never from a handler.
std::mutex& entryMutex() {
  // Allocated once and never deleted, so calls made while statics are being destroyed still find
  // it.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

struct AnalyticsState {
  QMAnalytics::Sink sink;
  std::vector<std::string> events;
  std::optional<std::string> key;
};
AnalyticsState& analytics() {
  static AnalyticsState* state = new AnalyticsState;
  return *state;
}

}  // namespace

// --- QMAnalytics

void QMAnalytics::startWithAppkey(const std::string& appKey) {
  std::function<void(const std::string&)> start;
  {
    std::lock_guard lock(entryMutex());
    analytics().key = appKey;
    start = analytics().sink.startWithAppkey;
  }
  if (start) start(appKey);
}

void QMAnalytics::event(const std::string& eventId) {
  std::function<void(const std::string&)> forward;
  {
    std::lock_guard lock(entryMutex());
    analytics().events.push_back(eventId);
    forward = analytics().sink.event;
  }
  if (forward) forward(eventId);
}

void QMAnalytics::setSink(Sink sink) {
  std::lock_guard lock(entryMutex());
  analytics().sink = std::move(sink);
}

std::vector<std::string> QMAnalytics::recordedEvents() {
  std::lock_guard lock(entryMutex());
  return analytics().events;
}

std::optional<std::string> QMAnalytics::startedKey() {
  std::lock_guard lock(entryMutex());
  return analytics().key;
}

void QMAnalytics::resetForTesting() {
  std::lock_guard lock(entryMutex());
  // This also drops the sink, so later events are only recorded.
  analytics() = {};
}
