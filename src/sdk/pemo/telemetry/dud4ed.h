// The Pemo kit's usage telemetry as the rest of the kit sees it: the shared settings
// (DUD4EDConfig) and the facade of class methods (DUD4ED) that the kit's data report drives.
//
// The facade applies the master switch and the argument checks every entry point shares, then
// hands the call to the engine: the telemetry module (DUD4EDAgent, dud4ed_agent.h), which keeps
// the session, records the events, stores them and uploads them.
//
// Thread-safe: the settings are guarded, and the engine is called on the caller's thread (the
// module queues its own work).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/value.h"

// The telemetry's settings. One shared instance; every field is a plain property.
class DUD4EDConfig {
 public:
  static std::shared_ptr<DUD4EDConfig> getInstance();
  // A fresh instance with the defaults for the next getInstance.
  static void resetForTesting();

  // The master switch: while it is off every entry point of DUD4ED does nothing.
  bool statEnable() const { return get(statEnable_); }
  void setStatEnable(bool enable) { set(statEnable_, enable); }
  // Minutes between uploads under report strategy 5.
  uint32_t sendPeriodMinutes() const { return get(sendPeriodMinutes_); }
  void setSendPeriodMinutes(uint32_t minutes) { set(sendPeriodMinutes_, minutes); }
  int32_t reportStrategy() const { return get(reportStrategy_); }
  void setReportStrategy(int32_t strategy) { set(reportStrategy_, strategy); }
  // The distribution channel reported with the telemetry.
  std::string channel() const { return get(channel_); }
  void setChannel(std::string channel) { set(channel_, std::move(channel)); }
  // The key the telemetry was started with.
  std::optional<std::string> appkey() const { return get(appkey_); }
  void setAppkey(std::optional<std::string> appkey) { set(appkey_, std::move(appkey)); }
  // Idle seconds after which activation starts a new session.
  uint32_t sessionTimeoutSecs() const { return get(sessionTimeoutSecs_); }
  void setSessionTimeoutSecs(uint32_t seconds) { set(sessionTimeoutSecs_, seconds); }
  // Most stored events loaded into one upload.
  uint32_t maxLoadEventCount() const { return get(maxLoadEventCount_); }
  void setMaxLoadEventCount(uint32_t count) { set(maxLoadEventCount_, count); }
  // Failed uploads after which a stored event is dropped.
  uint32_t maxSendRetryCount() const { return get(maxSendRetryCount_); }
  void setMaxSendRetryCount(uint32_t count) { set(maxSendRetryCount_, count); }
  // Batch size of report strategy 2.
  uint32_t minBatchReportCount() const { return get(minBatchReportCount_); }
  void setMinBatchReportCount(uint32_t count) { set(minBatchReportCount_, count); }
  // Stored events at which the oldest second is deleted before a new one is stored.
  uint32_t maxStoreEventCount() const { return get(maxStoreEventCount_); }
  void setMaxStoreEventCount(uint32_t count) { set(maxStoreEventCount_, count); }
  uint32_t maxParallelTimingEvents() const { return get(maxParallelTimingEvents_); }
  void setMaxParallelTimingEvents(uint32_t count) { set(maxParallelTimingEvents_, count); }
  // Over Wi-Fi every event goes out at once, whatever the strategy.
  bool smartReporting() const { return get(smartReporting_); }
  void setSmartReporting(bool enable) { set(smartReporting_, enable); }
  // The user's Pemo account, reported by the account event.
  std::optional<std::string> pemo() const { return get(pemo_); }
  void setPemo(std::optional<std::string> pemo) { set(pemo_, std::move(pemo)); }

  // The online application property for key, else fallback.
  ns::Value getCustomProperty(const std::string& key, ns::Value fallback) const;

 private:
  // The telemetry reads its settings on its own queues.
  template <typename T>
  T get(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  template <typename T>
  void set(T& field, T value) {
    std::lock_guard lock(mutex_);
    field = std::move(value);
  }

  mutable std::mutex mutex_;
  bool statEnable_ = true;
  uint32_t sessionTimeoutSecs_ = 30;
  uint32_t maxLoadEventCount_ = 30;
  uint32_t maxSendRetryCount_ = 3;
  uint32_t minBatchReportCount_ = 30;
  uint32_t maxStoreEventCount_ = 1024;
  uint32_t maxParallelTimingEvents_ = 1024;
  bool smartReporting_ = true;
  uint32_t sendPeriodMinutes_ = 1440;
  int32_t reportStrategy_ = 3;
  std::string channel_ = "appstore";
  std::optional<std::string> appkey_;
  std::optional<std::string> pemo_;
};

// What the telemetry does with a call that passed the facade's checks.
class DUD4EDEngine {
 public:
  virtual ~DUD4EDEngine() = default;
  // Opens a session for the key (already stored in the settings).
  virtual void start(const std::string& appkey) = 0;
  virtual void trackCustomEvent(const std::string& eventId, const std::vector<std::string>& args) = 0;
  // Sends the account event now (the account is already stored in the settings).
  virtual void reportPemo(const std::optional<std::string>& account) = 0;
  virtual void trackCustomKeyValueEvent(const std::string& eventId, const ns::Dictionary& props) = 0;
  virtual void trackCustomEventBegin(const std::string& eventId, const std::vector<std::string>& args) = 0;
  virtual void trackCustomEventEnd(const std::string& eventId, const std::vector<std::string>& args) = 0;
  // A timed event: the engine remembers the start of this pair of id and properties (unless it
  // is running already or too many are), and records the event with its duration at the end.
  virtual void trackCustomKeyValueEventBegin(const std::string& eventId, const ns::Dictionary& props) = 0;
  virtual void trackCustomKeyValueEventEnd(const std::string& eventId, const ns::Dictionary& props) = 0;
};

class DUD4ED {
 public:
  // With recording on and a key that is not empty: stores the key and starts a session.
  static void startWithAppkey(const std::optional<std::string>& appkey);
  // With recording on and an id (an empty one counts): one custom event with these arguments.
  static void trackCustomEvent(const std::optional<std::string>& eventId, const std::vector<std::string>& args);
  // With recording on: stores the account and sends the account event at once.
  static void reportPemo(const std::optional<std::string>& account);
  // With recording on and an id that is not empty: one key-value event.
  static void trackCustomKeyValueEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props);
  static void trackCustomKeyValueEventBegin(const std::optional<std::string>& eventId, const ns::Dictionary& props);
  static void trackCustomKeyValueEventEnd(const std::optional<std::string>& eventId, const ns::Dictionary& props);
  static void trackCustomEventBegin(const std::optional<std::string>& eventId, const std::vector<std::string>& args);
  static void trackCustomEventEnd(const std::optional<std::string>& eventId, const std::vector<std::string>& args);
  // With recording on: the session, tested for the idle timeout.
  static void startNewSession();
  // The next activation starts a new session.
  static void stopSession();
  // sendPeriodMinutes 1440, strategy 5, channel "VOVeduror", then the key "Iqc" + appid.
  static void start4VOVeduror(const std::string& appid);

  // The module the calls go to.
  static std::shared_ptr<DUD4EDEngine> engine();
};
