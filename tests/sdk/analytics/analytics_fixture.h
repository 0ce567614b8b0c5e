// A device, an application and a kit as a new process has them: a fresh home, the manual clock,
// a phone (not the build machine's "x86_64", which always counts as Wi-Fi) on Wi-Fi, China's locale
// and time zone, and the application's bundle.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "platform/device/device_facts.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/freeudid/free_udid.h"
#include "tests/support/main_loop.h"
#include "tests/support/time_zone.h"

// Failures show dictionaries and values as text.
namespace ns {
// Google Test looks for a PrintTo overload in the printed type's own namespace, so these must sit
// in ns; a Dictionary is wrapped in a Value only to reuse Value::description.
inline void PrintTo(const Value& value, std::ostream* os) { *os << value.description(); }
inline void PrintTo(const Dictionary& dictionary, std::ostream* os) { *os << Value(dictionary).description(); }
}  // namespace ns

namespace analyticstest {

inline dev::InterfaceAddress ipv4(std::string name, bool loopback = false) {
  dev::InterfaceAddress address;
  address.name = std::move(name);
  address.family = dev::AddressFamily::IPv4;
  address.isLoopback = loopback;
  address.address = loopback ? "127.0.0.1" : "10.0.0.2";
  return address;
}

class AnalyticsTest : public qmtest::MainLoopTest {
 protected:
  // Members are built before this body runs, so home_ already exists when its path goes to the
  // pasteboard; reset() first clears whatever an earlier test left behind, and the fakes are
  // installed after it.
  AnalyticsTest() {
    reset();
    ui::Pasteboard::resetForTesting(home_.path());
    dev::DeviceFacts::shared().setMachine("iPhone6,1");
    dev::NetworkInterfaces::setAddressesForTesting(
        std::vector<dev::InterfaceAddress>{ipv4("lo0", true), ipv4("en0")});
    ns::Locale::setCurrentLocaleForTesting("zh_CN");
    ns::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"zh-Hans", "en"});
    setBundleVersion("1.1");
  }
  // The body runs before home_ and zone_ are destroyed, so kit state is cleared while the
  // temporary home and the zone are still in place; the pasteboard is reset without a path here.
  ~AnalyticsTest() override {
    VovEdavu::resetForTesting();
    reset();
    ui::Pasteboard::resetForTesting();
  }

  // Replaces the main bundle as a whole; only CFBundleVersion varies, so a test can relaunch under
  // another build number while the short version stays "1.1.0".
  static void setBundleVersion(const std::string& version) {
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(ns::Dictionary{
        {"CFBundleIdentifier", "com.velmor.quillmere"},
        {"CFBundleDisplayName", "秘密"},
        {"CFBundleVersion", version},
        {"CFBundleShortVersionString", "1.1.0"},
    }));
  }

  // resetStandardUserDefaults swaps the shared object, so fetch it through this each time rather
  // than holding one across a reset.
  static std::shared_ptr<ns::UserDefaults> defaults() { return ns::UserDefaults::standardUserDefaults(); }
  const std::string& ownHome() const { return home_.path(); }

 private:
  // Undoes every override the constructor installs, plus the kit's, the UDID's and the UI
  // singletons' state.
  static void reset() {
    VovEdavu::resetForTesting();
    VovEdavuFreeUDID::resetForTesting();
    ui::Application::resetForTesting();
    ui::Device::resetForTesting();
    ui::Screen::resetForTesting();
    dev::NetworkInterfaces::setAddressesForTesting(std::nullopt);
    ns::Locale::setCurrentLocaleForTesting(std::nullopt);
    ns::Locale::setPreferredLanguagesForTesting(std::nullopt);
    ns::Bundle::setMainBundle(nullptr);
    ns::UserDefaults::resetStandardUserDefaults();
  }

  ns::paths::ScopedTemporaryHome home_;
  qmtest::ScopedTimeZone zone_{"Asia/Shanghai"};
};

}  // namespace analyticstest
