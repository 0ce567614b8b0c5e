// The setting of the telemetry's tests: the main loop on the manual clock, a fresh home, and the
// module afresh with the loopback collector (ScopedTelemetry).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/paths.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "src/sdk/pemo/telemetry/dud4ed_agent.h"
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"
#include "tests/support/main_loop.h"
#include "tests/support/telemetry_collector.h"

namespace qmtest {

inline constexpr uint32_t kWiFi = dev::kReachabilityFlagsReachable | dev::kReachabilityFlagsIsDirect;
inline constexpr uint32_t kCellular = dev::kReachabilityFlagsReachable | dev::kReachabilityFlagsIsWWAN;
// 2023-11-15 06:13:20 in Shanghai (UTC+8); the next local midnight is kMidnight.
inline constexpr double kStart = 1700000000;
inline constexpr double kMidnight = 1700064000;

class TelemetryTest : public MainLoopTest {
 protected:
  static DUD4EDStore& store() { return DUD4EDStore::getInstance(); }

  // The stored events' rows, oldest first: content, status, send count and second.
  static DUD4EDRows rows(const std::string& sql = "select content, status, send_count, ts from events order by event_id") {
    DUD4EDRows found;
    store().queue()->sync([&] { execute_query(store().getDB(), &found, sql); });
    return found;
  }

  // A custom event made at second ts.
  static std::shared_ptr<DUD4EDCustomEvent> customEvent(std::string id, uint32_t ts = 0) {
    auto event = std::make_shared<DUD4EDCustomEvent>();
    event->eventID = std::move(id);
    if (ts) event->ts = ts;
    return event;
  }

  // The "ei" of every collected event, "<session>" for a session start.
  std::vector<std::string> collectedIds() const {
    std::vector<std::string> ids;
    for (const auto& event : collector_.events()) {
      ids.push_back(event["et"].int64Value() == 2 ? "<session>" : event["ei"].stringValue());
    }
    return ids;
  }

  ns::paths::ScopedTemporaryHome home_;
  ScopedTelemetry telemetry_;
  TelemetryCollector& collector_ = telemetry_.collector();
  dev::FakeReachabilityFlags* flags_ = &telemetry_.flags();
};

}  // namespace qmtest
