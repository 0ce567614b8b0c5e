// The application around the Pemo kit's facade in tests: the project's resource bundle and script
// package in a fresh home, the application's own scheme, the exchange's URL type, a device on
// system version 7.0 and every process-wide record of the kit emptied.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/js_pemo_api.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"
#include "src/sdk/pemo/request/api_base.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_task.h"
#include "src/sdk/pemo/share/pemo_web_view_kit.h"
#include "tests/support/main_loop.h"

namespace qmtest {

// The URL type the fixture always declares for the exchange. Tests build exchange URLs from it.
inline constexpr const char* kKitExchangeScheme = "rezidar100.redov";

// Each test gets an application built in its own temporary home, with every process-wide record of
// the kit emptied around it.
class KitFixture : public MainLoopTest {
 protected:
  // Every reset runs before the bundle is installed, so no state from an earlier test leaks into
  // this application. The pasteboard is rooted in the temporary home and the device starts on 7.0.
  // The bundle with its package comes last.
  KitFixture() {
    ns::UserDefaults::resetStandardUserDefaults();
    sec::Keychain::shared().resetForTesting();
    ui::Application::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::Pasteboard::resetForTesting(home_.path() + "/shared");
    ui::AlertView::resetForTesting();
    ui::Device::resetForTesting();
    ui::Device::currentDevice()->setSystemVersion("7.0");
    RezidarApiInterface::resetForTesting();
    RezidarDataMgr::resetForTesting();
    PemoApiDatastore::resetForTesting();
    VAVIRUJSBridge::resetForTesting();
    OpenApi::resetForTesting();
    RZWebViewLoadJs::clear();
    RZLoginViewKit::setAnswerHost("auth");
    ui::WebView::resetLocalStorageForTesting();
    RezidarOAuth::resetJsCountForTesting();
    PemoApiTask::resetForTesting();
    PemoWebViewKit::resetForTesting();
    APIBase::resetApiBaseSeqForTesting();
    installBundle(true);
  }
  // The body runs before the member home_ is destroyed. The main bundle is therefore detached
  // while the files it points into still exist.
  ~KitFixture() override {
    VAVIRUJSBridge::resetForTesting();
    OpenApi::resetForTesting();
    RezidarHosts::resetForTesting();
    RZWebViewLoadJs::clear();
    RZLoginViewKit::setAnswerHost(std::nullopt);
    ui::WebView::resetLocalStorageForTesting();
    ns::Bundle::setMainBundle(nullptr);
    ui::AlertView::resetForTesting();
    ui::Device::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ns::UserDefaults::resetStandardUserDefaults();
  }

  // The application with the project's resource bundle (without its package when withPackage is
  // false), its own scheme "rezidar100" (unless declareScheme is false) and the exchange's URL type.
  void installBundle(bool withPackage, bool declareScheme = true) {
    namespace fs = std::filesystem;
    const std::string app = home_.path() + "/Host.app";
    const std::string bundle = app + "/" + kRezidarResourceBundleName;
    // The bundle directory is removed first, so a second call builds it anew.
    // WithoutAPackageTheScriptIsSilentButExchangesStillRoute relies on this when it reinstalls
    // without js.zip after the constructor installed with it.
    fs::remove_all(bundle);
    fs::create_directories(bundle);
    for (const auto& entry : fs::directory_iterator(std::string(QM_RESOURCES_DIR) + "/" + kRezidarResourceBundleName)) {
      // Skipping js.zip is the only difference between the bundle with a package and the bundle
      // without one.
      if (!withPackage && entry.path().filename() == "js.zip") continue;
      fs::copy(entry.path(), bundle + "/" + entry.path().filename().string());
    }
    ns::Array types{ns::Dictionary{{"CFBundleURLName", "rezidarApiIdentifier"},
                                   {"CFBundleURLSchemes", ns::Array{kKitExchangeScheme}}}};
    // The app's own scheme is inserted in front of the exchange's type; the exchange's type is
    // present in every case.
    if (declareScheme) types.insert(types.begin(), ns::Dictionary{{"CFBundleURLSchemes", ns::Array{"rezidar100"}}});
    // The identifier "com.example.host" and the display name "Host" are the values that tests read
    // back through the script.
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary({{ns::kCFBundleIdentifierKey, "com.example.host"},
                                                                     {ns::kCFBundleDisplayNameKey, "Host"},
                                                                     {ns::kCFBundleURLTypesKey, types}},
                                                                    app));
  }

  // Makes an application that declares these URL schemes visible to the kit. Tests reset the
  // registry when peers must not pile up.
  void installPeer(const std::string& id, std::vector<std::string> schemes) {
    ui::ApplicationRegistry::shared().install(std::make_shared<ui::PeerApplication>(id, std::move(schemes)));
  }

  // Evaluates the script in the process-wide bridge. With no bridge it returns a marker, so an
  // expectation fails with a readable value instead of crashing.
  static std::string run(const std::string& script) {
    auto bridge = VAVIRUJSBridge::shareInstance();
    return bridge ? bridge->evaluateJavascript(script) : "<no bridge>";
  }

  // The temporary home that holds the bundle and the pasteboard. It is removed after the
  // destructor's body has run.
  ns::paths::ScopedTemporaryHome home_;
};

}  // namespace qmtest
