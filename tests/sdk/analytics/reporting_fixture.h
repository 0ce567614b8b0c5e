// The analytics fixture with a collector: the primary hosts refuse connections, the fallbacks are
// a FakeAnalyticsServer, so every request reaches the server through the fallback.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/property_list.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu_internal.h"
#include "tests/sdk/analytics/analytics_fixture.h"
#include "tests/support/fake_analytics_server.h"

namespace analyticstest {

constexpr double kStart = 1400000000;  // 2014-05-14 00:53:20 in the fixture's zone

class ReportingTest : public AnalyticsTest {
 protected:
  ReportingTest() {
    clock_->set(kStart);
    app().resignActive();
    VovEdavu::setBlockingWait([](double) {});
    useServer(true);
  }

  // With false, the fallbacks refuse too.
  void useServer(bool reachable) {
    std::string refused = qmtest::FakeAnalyticsServer::refusedBaseURL();
    std::string fallback = reachable ? server_.baseURL() : refused;
    VovEdavu::setHosts({refused, fallback, refused, fallback, refused, fallback});
  }

  static ui::Application& app() { return *ui::Application::sharedApplication(); }
  static void activate() {
    app().becomeActive();
    VovEdavu::waitUntilIdle();
  }
  static void resign() {
    app().resignActive();
    VovEdavu::waitUntilIdle();
  }
  static VovEdavuInternal::Lists lists() {
    VovEdavu::waitUntilIdle();
    return VovEdavu::sharedInternal()->lists();
  }
  // The JSON an upload carried.
  static ns::Value uploaded(const qmtest::FakeAnalyticsServer::Received& received) {
    return received.content ? VDANUtil::JSONValue(*received.content) : ns::Value();
  }
  static bool jobFileExists() { return std::filesystem::exists(VovEdavuInternal::jobFilePath()); }
  static ns::Value jobFile() { return ns::propertyListWithContentsOfFile(VovEdavuInternal::jobFilePath()); }
  // A new process of the same application: state, queues and observers start afresh; files and
  // defaults on disk stay.
  void relaunch() {
    VovEdavu::resetForTesting();
    ns::UserDefaults::resetStandardUserDefaults();
    VovEdavu::setBlockingWait([](double) {});
    useServer(true);
  }

  qmtest::FakeAnalyticsServer server_;
};

}  // namespace analyticstest
