// The setting of the telemetry's tests: a fresh home and store, the manual clock in a fixed time
// zone, Wi-Fi on the reachability fake, a hardware address on "en0", session ids 11, 22, 33...,
// and the loopback collector.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/network_interfaces.h"
#include "platform/device/reachability_flags.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/foundation/user_defaults.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "src/sdk/pemo/telemetry/dud4ed_agent.h"
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"
#include "tests/support/main_loop.h"
#include "tests/support/telemetry_collector.h"
#include "tests/support/time_zone.h"

namespace qmtest {

inline constexpr uint32_t kWiFi = dev::kReachabilityFlagsReachable | dev::kReachabilityFlagsIsDirect;
inline constexpr uint32_t kCellular = dev::kReachabilityFlagsReachable | dev::kReachabilityFlagsIsWWAN;
// 2023-11-15 06:13:20 in Shanghai (UTC+8); the next local midnight is kMidnight.
inline constexpr double kStart = 1700000000;
inline constexpr double kMidnight = 1700064000;

class TelemetryTest : public MainLoopTest {
 protected:
  TelemetryTest() {
    ns::UserDefaults::resetStandardUserDefaults();
    dev::ReachabilityFlagsProvider::install(flags_);
    dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{
        {"en0", dev::AddressFamily::Link, true, false, "", "", {0x02, 0x00, 0x5e, 0xaa, 0xbb, 0x0c}},
        {"en0", dev::AddressFamily::IPv4, true, false, "192.168.1.7", "255.255.255.0", {}},
    });
    ns::setLocalTimeZoneOffsetForTesting(8 * 3600);
    DUD4EDConfig::resetForTesting();
    DUD4EDHelper::getInstance().resetForTesting();
    DUD4EDStore::getInstance().resetForTesting();
    DUD4EDAgent::getInstance()->resetForTesting();
    // After the set-up, whose identifiers draw too.
    ns::Random::install(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{11, 22, 33, 44, 55, 66}));
  }
  ~TelemetryTest() override {
    drainTelemetry();
    DUD4EDStore::getInstance().closeDB();
    DUD4EDConfig::resetForTesting();
    ns::Random::install(nullptr);
    ns::setLocalTimeZoneOffsetForTesting(std::nullopt);
    dev::NetworkInterfaces::setAddressesForTesting(std::nullopt);
    dev::ReachabilityFlagsProvider::install(nullptr);
    ns::UserDefaults::resetStandardUserDefaults();
  }

  static DUD4EDStore& store() { return DUD4EDStore::getInstance(); }

  // The stored events' rows, oldest first: content and send count.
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

  ScopedTimeZone zone_{"Asia/Shanghai"};
  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<dev::FakeReachabilityFlags> flags_ = std::make_shared<dev::FakeReachabilityFlags>();
  TelemetryCollector collector_;
};

}  // namespace qmtest
