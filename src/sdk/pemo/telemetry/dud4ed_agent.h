// DUD4EDAgent: the telemetry module behind the DUD4ED facade. It keeps the session (a random id
// that lasts until idle activation, local midnight or stopSession), the open timed events and the
// account flag, and reports events: each is handled in order on the serial queue
// "QCRezidarAnalysis", by the report strategy and the network, sent at once through
// DUD4EDDispatcher or stored in DUD4EDStore.
//
// One instance for the process (getInstance), made on first use; it observes the application's
// activity notifications. Entry points run on the caller's thread; the session state, timing
// table and account flag are guarded, since notifications and callers may come from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "src/sdk/pemo/telemetry/dud4ed_event.h"

inline constexpr const char* kDUD4EDSentTimestampKey = "DUD4ED_SDK_DATA_SENT_TS";

class DUD4EDAgent : public DUD4EDEngine {
 public:
  static std::shared_ptr<DUD4EDAgent> getInstance();

  const std::shared_ptr<ns::dispatch::Queue>& getTaskQueue() const { return queue_; }

  void start(const std::string& appkey) override;
  void trackCustomEvent(const std::string& eventId, const std::vector<std::string>& args) override;
  void reportPemo(const std::optional<std::string>& account) override;
  void trackCustomKeyValueEvent(const std::string& eventId, const ns::Dictionary& props) override;
  void trackCustomKeyValueEventBegin(const std::string& eventId, const ns::Dictionary& props) override;
  void trackCustomKeyValueEventEnd(const std::string& eventId, const ns::Dictionary& props) override;
  void trackCustomEventBegin(const std::string& eventId, const std::vector<std::string>& args) override;
  void trackCustomEventEnd(const std::string& eventId, const std::vector<std::string>& args) override;

  // The session id; with testTimeout an idle gap of sessionTimeoutSecs starts a new one. The
  // first call, and the first after local midnight, start one too.
  uint32_t getSessionID(bool testTimeout);
  void stopSession();
  // The account event, once per process unless forced.
  void tryReportAdditionInfo(bool force);
  // Queues the event's handling; nullptr is ignored.
  void reportEvent(std::shared_ptr<DUD4EDEvent> event);

  static std::string getCustomeEventKey(const std::string& eventId, const std::vector<std::string>& args);
  static std::string getCustomeKeyValueEventKey(const std::string& eventId, const ns::Dictionary& props);

  // Forgets the session, the timing table and the account flag, observes the (reset) notification
  // center again and sets the holder up afresh from the store.
  void resetForTesting();

 private:
  DUD4EDAgent();
  void observeApplication();
  void setUpHolder();
  uint32_t generateSessionID();
  void reportCustom(const std::string& eventId, std::optional<ns::Array> args, std::optional<ns::Dictionary> kvs,
                    uint32_t duration);
  void beginTiming(const std::string& key);
  // The duration of an open key, closing it; nullopt when it is not open.
  std::optional<uint32_t> endTiming(const std::string& key);
  void handle(const std::shared_ptr<DUD4EDEvent>& event);
  void applyPeriodRule();

  std::shared_ptr<ns::dispatch::Queue> queue_;
  std::mutex mutex_;
  uint32_t sessionId_ = 0;
  uint32_t lastActivity_ = 0;
  int64_t dayBoundary_ = 0;
  ns::Dictionary timings_;
  bool additionTried_ = false;
};
