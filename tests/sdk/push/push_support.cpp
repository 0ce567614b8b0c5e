/*
 * Builds and tears down the push kit's test fixture. The constructor clears every kit and platform
 * singleton. It then pins the clock, pasteboard folder, reachability, carrier, network interfaces
 * and machine name, points statistics at the fake log, and installs a bundle whose configuration
 * names the fake push service. The destructor first waits for statistics uploads and then undoes
 * each override. installBundle rewrites a bundle folder under the temporary home, launch runs the
 * kit's setup and then attaches the recording delegate, and both wait helpers pump the main loop
 * until their condition holds.
 */
#include "tests/sdk/push/push_support.h"

#include <filesystem>

#include "platform/device/carrier.h"
#include "platform/device/device_facts.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/freeudid/free_udid.h"
#include "src/sdk/push/cpush_statistics_manager.h"
#include "src/sdk/push/cpush_utility.h"

namespace pushtest {

namespace {

// Run at both ends of a test, so each test starts with, and leaves behind, no kit, identifier,
// defaults or device state.
void resetKit() {
  cpush::CPush::resetForTesting();
  cpush::CPushStatisticsManager::resetForTesting();
  FreeUDID::resetForTesting();
  ns::UserDefaults::resetStandardUserDefaults();
  ui::Device::resetForTesting();
  dev::DeviceFacts::resetForTesting();
}

}  // namespace

PushTest::PushTest() : shared_(ns::paths::makeTemporaryDirectory("qm-push-shared")) {
  resetKit();
  // kUtcSeconds is 1400000000 − 28800 = 1399971200, which the Asia/Shanghai zone set up in the
  // header turns back into the kit's local 1400000000.
  clock_->set(kUtcSeconds);
  ui::Pasteboard::resetForTesting(shared_);
  dev::ReachabilityFlagsProvider::install(reachability_);
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(dev::Carrier{"中国移动", "460", "00", "cn"});
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{
      {"lo0", dev::AddressFamily::IPv4, true, true, "127.0.0.1", "255.0.0.0", {}},
      {"pdp_ip0", dev::AddressFamily::IPv4, true, false, "10.20.30.40", "255.255.255.0", {}},
      {"en0", dev::AddressFamily::IPv4, true, false, "192.168.1.7", "255.255.255.0", {}},
  });
  dev::DeviceFacts::shared().setMachine("iPhone5,2");
  cpush::ServiceHosts::setStatisticsHostForTesting(log_.host());
  // Runs last, once the fake service exists, because standardConfig reads its base URL.
  installBundle(standardConfig());
}

PushTest::~PushTest() {
  // Uploads are waited for before the reset; a timed-out wait is reported as a failure, and
  // teardown still goes on.
  EXPECT_TRUE(waitForUploads()) << "statistics uploads still running";
  resetKit();
  cpush::ServiceHosts::setStatisticsHostForTesting(std::nullopt);
  ns::Bundle::setMainBundle(nullptr);
  dev::ReachabilityFlagsProvider::install(nullptr);
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(std::nullopt);
  dev::NetworkInterfaces::setAddressesForTesting(std::nullopt);
  ui::Pasteboard::resetForTesting();
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(shared_, ec);
}

ns::Dictionary PushTest::standardConfig() const {
  return ns::Dictionary{{"API_KEY", "Gq7Rkey"},
                        {"DEBUG", false},
                        {"PRODUCTION_MODE", false},
                        {"CPUSH_HOST", service_.baseURL()},
                        {"CPUSH_CHANNEL", "store"}};
}

void PushTest::installBundle(const ns::Value& config, const std::string& version) {
  const std::string folder = home_.path() + "/Bundle";
  std::error_code ec;
  // Clearing the folder first means a config file from an earlier call is gone when config is nil.
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  ns::Dictionary info{{"CFBundleIdentifier", "com.velmor.quillmere"},
                      {"CFBundleDisplayName", "Quillmere"},
                      {"CFBundleShortVersionString", "1.1.0"},
                      {"CFBundleVersion", version}};
  // On failure ASSERT_TRUE returns from this function, so the previous main bundle stays
  // installed.
  ASSERT_TRUE(ns::writePropertyListToFile(info, folder + "/Info.plist"));
  if (!config.isNil()) ASSERT_TRUE(ns::writePropertyListToFile(config, folder + "/CPushConfig.plist"));
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(folder));
}

void PushTest::launch(const ns::Dictionary& launchOptions) {
  cpush::CPush::setupChannel(launchOptions);
  cpush::CPush::setDelegate(delegate_);
}

// Uses >= so that results beyond count still satisfy the wait; pumpUntil gives false if the
// condition never holds.
bool PushTest::waitForResults(size_t count) {
  return pumpUntil([&] { return delegate_->results.size() >= count; });
}

bool PushTest::waitForUploads() {
  return pumpUntil([] { return cpush::CPushStatisticsManager::uploadsInFlightForTesting() == 0; });
}

}  // namespace pushtest
