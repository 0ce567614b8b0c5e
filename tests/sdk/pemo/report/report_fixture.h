// The setting of the usage report and policy tests: a fresh home, the manual clock, a loopback
// server standing for both the report and the policy hosts, and the telemetry module with its loopback collector.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/paths.h"
#include "platform/foundation/url.h"
#include "platform/ui/device.h"
#include "src/sdk/pemo/report/config_manager.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"
#include "tests/support/telemetry_collector.h"

namespace qmtest {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The pairs of a query in order, values unescaped.
inline QueryPairs queryPairs(const std::string& query) {
  QueryPairs out;
  size_t start = 0;
  while (start < query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    const size_t equals = pair.find('=');
    const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
    out.emplace_back(pair.substr(0, equals), ns::replacingPercentEscapes(value).value_or("<bad escape>"));
    start = end + 1;
  }
  return out;
}

inline std::string valueOf(const QueryPairs& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return "<absent>";
}

class KitReportTest : public MainLoopTest {
 protected:
  KitReportTest() {
    ui::Device::currentDevice()->setSystemVersion("7.1");
    const auto origin = *RezidarOrigin::fromText(server_.baseURL());
    RezidarHosts::setOrigin(RezidarService::Report, origin);
    RezidarHosts::setOrigin(RezidarService::Policy, origin);
    ConfigManager::resetForTesting();
  }
  ~KitReportTest() override {
    // Reports nobody holds end with their exchange: let every one end before the server goes.
    EXPECT_TRUE(pumpUntil([] { return RezidarRequest::loadingCount() == 0; }));
    ConfigManager::resetForTesting();
    RezidarHosts::resetForTesting();
    ui::Device::resetForTesting();
  }

  // Requests to path the server has received once count have arrived (pumping the main loop).
  std::vector<LoopbackRequest> requestsTo(const std::string& path, size_t count) {
    std::vector<LoopbackRequest> found;
    pumpUntil([&] {
      found.clear();
      for (const auto& request : server_.requests()) {
        if (request.path == path) found.push_back(request);
      }
      return found.size() >= count;
    });
    return found;
  }

  ns::paths::ScopedTemporaryHome home_;
  ScopedTelemetry telemetry_;
  LoopbackServer server_;
};

}  // namespace qmtest
