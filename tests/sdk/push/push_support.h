// The push kit's test fixture: a fresh home and device, the bundle configuration pointing at the
// fake push service (HTTPS, trusted through a run-time authority) and the fake statistics
// endpoint, a manual clock in a fixed time zone, and a delegate that records every result.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/value.h"
#include "src/sdk/push/cpush.h"
#include "tests/sdk/push/push_fakes.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_certificates.h"
#include "tests/support/time_zone.h"

namespace pushtest {

// 2014-05-13 16:53:20 in Shanghai, as the kit's local seconds.
constexpr int32_t kLocalSeconds = 1400000000;
constexpr double kUtcSeconds = kLocalSeconds - 8 * 3600;

class RecordingDelegate : public cpush::CPushDelegate {
 public:
  bool respondsToOnMethodResponse() const override { return responds; }
  void onMethod(const std::string& method, const ns::Dictionary& response) override {
    results.emplace_back(method, response);
  }
  bool responds = true;
  std::vector<std::pair<std::string, ns::Dictionary>> results;
};

class PushTest : public qmtest::MainLoopTest {
 protected:
  PushTest();
  ~PushTest() override;

  // The bundle: Info.plist (CFBundleVersion version) and, unless config is nil,
  // "CPushConfig.plist" holding it.
  void installBundle(const ns::Value& config, const std::string& version = "110");
  // The configuration the tests start from, its REST host the fake service.
  ns::Dictionary standardConfig() const;
  // Setup as the application does at launch, with the recording delegate.
  void launch(const ns::Dictionary& launchOptions = {});

  // Pumps until the delegate holds count results; false after the wait.
  bool waitForResults(size_t count);
  // Pumps until every statistics upload started has been answered and applied.
  bool waitForUploads();
  const ns::Dictionary& lastResult() const { return delegate_->results.back().second; }

  ns::paths::ScopedTemporaryHome home_;
  qmtest::ScopedTimeZone zone_{"Asia/Shanghai"};
  std::string shared_;
  qmtest::TestCertificateAuthority authority_;
  qmtest::ScopedTrustAnchor anchor_{authority_.certificatePem()};
  FakePushService service_{authority_.issueServerIdentity()};
  FakePushLog log_;
  std::shared_ptr<dev::FakeReachabilityFlags> reachability_ = std::make_shared<dev::FakeReachabilityFlags>();
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

}  // namespace pushtest
