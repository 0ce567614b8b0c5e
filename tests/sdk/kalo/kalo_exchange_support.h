// A device with the Kalo kit registered as this application: a fresh pasteboard folder, an
// application whose delegate routes the Kalo id's scheme to KLApi, a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"
#include "src/sdk/kalo/kl_api.h"
#include "tests/support/main_loop.h"

namespace kalotest {

inline constexpr const char* kAppID = "kl3d9f0c2a71b84e56";

// Records every request and response the kit hands over, in arrival order. The two constructor
// flags decide what responds() reports, so a test can model a delegate that implements only one of
// the two callbacks.
class RecordingKaloDelegate : public KLApiDelegate {
 public:
  explicit RecordingKaloDelegate(bool onReq = true, bool onResp = true) : onReq_(onReq), onResp_(onResp) {}
  // Only Selector::OnReq is answered by the onReq flag; every other selector is answered by the
  // onResp flag.
  bool responds(Selector selector) const override { return selector == Selector::OnReq ? onReq_ : onResp_; }
  void onReq(const std::shared_ptr<BaseReq>& request) override { requests.push_back(request); }
  void onResp(const std::shared_ptr<BaseResp>& response) override { responses.push_back(response); }
  std::vector<std::shared_ptr<BaseReq>> requests;
  std::vector<std::shared_ptr<BaseResp>> responses;

 private:
  bool onReq_;
  bool onResp_;
};

// Routes incoming URLs as the application delegate does: the Kalo id's scheme to the kit.
class KaloRoutingAppDelegate : public ui::ApplicationDelegate {
 public:
  explicit KaloRoutingAppDelegate(std::shared_ptr<KLApiDelegate> kalo) : kalo_(std::move(kalo)) {}
  bool openURL(ui::Application&, const std::string& url, const std::string&, const ns::Value&) override {
    urls.push_back(url);
    // rfind from position 0 is a prefix test. A URL whose scheme only contains the app id after
    // other characters, such as "xx" followed by the id, is not routed and returns false. Anything
    // that starts with the id goes to the kit.
    if (url.rfind(kAppID, 0) == 0) return KLApi::handleOpenURL(url, kalo_);
    return false;
  }
  std::vector<std::string> urls;

 private:
  std::shared_ptr<KLApiDelegate> kalo_;
};

class KaloDeviceTest : public qmtest::MainLoopTest {
 protected:
  // The steps run in a fixed order. The singletons are reset first, then the pasteboard gets a
  // fresh folder and the device gets its version. Only after that is the main bundle installed,
  // declaring kAppID as its URL scheme, and the routing delegate set.
  explicit KaloDeviceTest(const std::string& systemVersion = "7.0") {
    reset();
    ui::Pasteboard::resetForTesting(ns::paths::makeTemporaryDirectory("kalo-exchange"));
    ui::Device::currentDevice()->setSystemVersion(systemVersion);
    bundleFolder_ = ns::paths::makeTemporaryDirectory("kalo-bundle");
    useInfo(ns::Dictionary{
        {"CFBundleIdentifier", "com.velmor.quillmere"},
        {"CFBundleDisplayName", "秘密"},
        {"CFBundleURLTypes", ns::Array{ns::Dictionary{{"CFBundleURLSchemes", ns::Array{kAppID}}}}},
    });
    ui::Application::sharedApplication()->setDelegate(app_);
  }
  // Undoes the constructor. It drops the main bundle, deletes both temporary folders (the error
  // code is ignored if they are already gone) and resets the singletons, so the next test starts
  // from nothing.
  ~KaloDeviceTest() override {
    ns::Bundle::setMainBundle(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(ui::Pasteboard::sharedFolder(), ec);
    std::filesystem::remove_all(bundleFolder_, ec);
    ui::Pasteboard::resetForTesting();
    reset();
  }

  // Replaces the whole main bundle, which is rooted at bundleFolder_, where tests write icon
  // files. A test can call this several times to try different Info dictionaries.
  void useInfo(ns::Dictionary info) {
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(std::move(info), bundleFolder_));
  }

  // Runs what the main loop has waiting, without waiting for more.
  static void drain() {
    // A zero timeout means the loop stops at the first runOnce that reports nothing was run.
    while (ns::RunLoop::main().runOnce(0)) {
    }
  }

  std::shared_ptr<RecordingKaloDelegate> kalo_ = std::make_shared<RecordingKaloDelegate>();
  // Members are initialised in declaration order, so kalo_ already exists here. The routing
  // delegate shares that same recorder, which is why tests can read kalo_ after a URL arrives.
  std::shared_ptr<KaloRoutingAppDelegate> app_ = std::make_shared<KaloRoutingAppDelegate>(kalo_);
  std::string bundleFolder_;

 private:
  static void reset() {
    KLApi::resetForTesting();
    ui::Application::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::Device::resetForTesting();
    ui::Screen::resetForTesting();
  }
};

}  // namespace kalotest
