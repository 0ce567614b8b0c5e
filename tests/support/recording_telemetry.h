// A telemetry engine that records what reaches it, for tests of the Pemo kit's callers of DUD4ED.
// ScopedRecordingTelemetry installs one with fresh settings and removes it after.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/sdk/pemo/telemetry/dud4ed.h"

namespace qmtest {

// Each call as one line: "start KEY", "event ID [ARG, ...]", "pemo ACCOUNT" (or "pemo nil"),
// "kv ID {K=V, ...}", "kvBegin ID {...}", "kvEnd ID {...}".
class RecordingTelemetry : public DUD4EDEngine {
 public:
  void start(const std::string& appkey) override { add("start " + appkey); }
  void trackCustomEvent(const std::string& eventId, const std::vector<std::string>& args) override {
    std::string line = "event " + eventId + " [";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + args[i];
    add(line + "]");
  }
  void reportPemo(const std::optional<std::string>& account) override { add("pemo " + account.value_or("nil")); }
  void trackCustomKeyValueEvent(const std::string& eventId, const ns::Dictionary& props) override {
    add("kv " + eventId + " " + text(props));
  }
  void trackCustomKeyValueEventBegin(const std::string& eventId, const ns::Dictionary& props) override {
    add("kvBegin " + eventId + " " + text(props));
  }
  void trackCustomKeyValueEventEnd(const std::string& eventId, const ns::Dictionary& props) override {
    add("kvEnd " + eventId + " " + text(props));
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  static std::string text(const ns::Dictionary& props) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : props) {
      out += (first ? "" : ", ") + key.stringValue() + "=" + (value.isString() ? value.stringValue() : value.description());
      first = false;
    }
    return out + "}";
  }
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class ScopedRecordingTelemetry {
 public:
  ScopedRecordingTelemetry() : engine_(std::make_shared<RecordingTelemetry>()) {
    DUD4EDConfig::resetForTesting();
    DUD4ED::setEngine(engine_);
  }
  ~ScopedRecordingTelemetry() {
    DUD4ED::setEngine(nullptr);
    DUD4EDConfig::resetForTesting();
  }
  ScopedRecordingTelemetry(const ScopedRecordingTelemetry&) = delete;
  ScopedRecordingTelemetry& operator=(const ScopedRecordingTelemetry&) = delete;

  RecordingTelemetry* operator->() { return engine_.get(); }
  std::vector<std::string> calls() const { return engine_->calls(); }

 private:
  std::shared_ptr<RecordingTelemetry> engine_;
};

}  // namespace qmtest
