// The facade over the project's shipped package: start-up per system version, the natives, the
// session accessors and the routing of incoming URLs.
#include "src/sdk/pemo/kit/rezidar_oauth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"

namespace {

namespace fs = std::filesystem;


// Reads the whole file as bytes. A file that cannot be opened gives a marker naming its path, so
// two different missing files still compare unequal and the failure message shows which one was
// missing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path.string() + ">";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The share sheet's view: exactly the four callbacks it implements.
class SheetDelegate : public RezidarSessionDelegate {
 public:
  // Only these four callbacks answer true. Every other callback reports that this delegate does
  // not implement it.
  bool responds(Callback c) const override {
    return c == Callback::DidLogin || c == Callback::DidNotLogin || c == Callback::DidNotNetWork ||
           c == Callback::DidLogout;
  }
};

// A delegate that also takes part in the REdov exchange.
class FullDelegate : public SheetDelegate, public RezidarApiInterfaceDelegate {
 public:
  // Counts each request the exchange hands over and accepts it. RoutingOfIncomingURLs reads the
  // count to check that no request arrived.
  bool onRezidarReq(const std::shared_ptr<RezidarApiReq>&) override {
    ++requests;
    return true;
  }
  int requests = 0;
};

// Adds one shared session delegate and a helper that starts the facade, on top of the fixture's
// fresh application.
class KitFacadeTest : public qmtest::KitFixture {
 protected:
  // The default app id "100" matches the scheme "rezidar100" that the fixture declares and that
  // the test URLs use.
  std::shared_ptr<RezidarOAuth> start(const std::string& appId = "100") {
    return RezidarOAuth::initWithAppId(appId, delegate_);
  }

  // The one delegate handed to every facade a test starts, including both facades in
  // ANewerFacadeKeepsRoutingAndNativesWhenTheOlderGoes.
  std::shared_ptr<SheetDelegate> delegate_ = std::make_shared<SheetDelegate>();
};

// The system version is read when the facade starts. On 7.0 openapi exists at once, on 4.3 only
// after the main loop has run, and on 3.1 never. Each facade lives in its own block, so it is gone
// before the next version is set.
TEST_F(KitFacadeTest, NativesAppearByTheSystemVersion) {
  {
    auto facade = start();
    EXPECT_EQ(run("openapi.getBundleIdentifier()"), "com.example.host") << "at once on 7.0";
    EXPECT_EQ(run("log.d('a', 'b')"), "js debuger");
    EXPECT_EQ(run("String(openapi.getSystemOSVersion())"), "7");
  }
  // Set before the next start, because a running facade keeps the version it started with.
  ui::Device::currentDevice()->setSystemVersion("4.3");
  {
    auto facade = start();
    EXPECT_EQ(run("typeof openapi"), "undefined") << "not before the blank page has loaded";
    pumpUntil([] { return run("typeof openapi") == "object"; });
    EXPECT_EQ(run("openapi.getBundleIdentifier()"), "com.example.host");
  }
  ui::Device::currentDevice()->setSystemVersion("3.1");
  {
    auto facade = start();
    // One pass of the main loop, so anything queued at start has run before the check; without it,
    // "undefined" would prove nothing.
    ns::RunLoop::main().runOnce(0);
    EXPECT_EQ(run("typeof openapi"), "undefined");
    EXPECT_EQ(run("typeof rezidar.zauth.init"), "function") << "the package itself still runs";
  }
}

// Start-up makes exactly two calls on the share interface, in this order. The app schema is
// "rezidar" followed by the app id.
TEST_F(KitFacadeTest, StartUpRegistersTheAppWithTheShareInterface) {
  auto facade = start("100393033");
  ASSERT_EQ(PemoApi::calls().size(), 2u);
  EXPECT_EQ(PemoApi::calls()[0].selector, "registerVOVedurorAppId:");
  EXPECT_EQ(PemoApi::calls()[0].arguments[0].stringValue(), "100393033");
  EXPECT_EQ(PemoApi::calls()[1].selector, "registerPluginWithId:");
  EXPECT_EQ(OpenApi::appSchema(), "rezidar100393033");
  // The three scripts unpacked from the package are compared byte for byte with their sources of
  // the same file name in the package directory.
  EXPECT_EQ(facade->getBundleJsPaths().size(), 3u);
  for (const std::string& path : facade->getBundleJsPaths()) {
    const std::string source = std::string(QM_SCRIPT_PACKAGE_DIR) + "/js/" + fs::path(path).filename().string();
    EXPECT_EQ(readFile(path), readFile(source)) << "run tools/make_pemo_package.sh after changing " << source;
  }
}

// The script's call answers true at once, but the window is built on the main loop, so the test
// pumps until it exists.
TEST_F(KitFacadeTest, ScriptOpensANativeWindowWithUrlAndTitle) {
  auto facade = start();
  EXPECT_EQ(run("String(oauth.openNativeWebView('http://example.invalid/p', 'Title'))"), "true");
  pumpUntil([&] { return facade->rzJSUiKit() && facade->rzJSUiKit()->webViewKit(); });
  ASSERT_TRUE(facade->rzJSUiKit() && facade->rzJSUiKit()->webViewKit());
  EXPECT_EQ(facade->rzJSUiKit()->webViewKit()->requestUrl(), "http://example.invalid/p");
  EXPECT_EQ(facade->rzJSUiKit()->webViewKit()->webTitle(), "Title");
  // Without a URL the native refuses.
  EXPECT_FALSE(facade->openNativeWebView(std::nullopt, "t"));

  // The package decides which pages the window may load; the URL reaches it as a literal.
  auto& kit = *facade->rzJSUiKit()->webViewKit();
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& c : {Case{"http://example.invalid/next", true}, Case{"file:///etc/passwd", false},
                        Case{"x:'+alert(1)+'", false}}) {
    const auto url = ns::URL::URLWithString(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(facade->webViewKitShouldStartLoadWithRequest(kit, ns::URLRequest(*url), ui::WebViewNavigationType::Other),
              c.allowed)
        << c.url;
  }
  EXPECT_TRUE(facade->webView()->alerts().empty());
}

// Percent escapes are decoded first. "%FF" and a lone "%C3" do not form UTF-8, so both natives
// answer NO.
TEST_F(KitFacadeTest, URLNativesRefuseTextThatIsNotUTF8) {
  auto facade = start();
  EXPECT_EQ(facade->jsCallHandleOpenURLByOAuth(ns::Dictionary{{"urlStr", "rezidar100%3A%2F%2F%FF"}}), "NO");
  EXPECT_EQ(facade->jsCallHandleOpenUrlByOpenApi(ns::Dictionary{{"urlStr", "%C3"}}), "NO");
  // "+" is a blank, then the escapes go: the text has a blank, so it is no URL.
  EXPECT_EQ(facade->jsCallHandleOpenUrlByOpenApi(ns::Dictionary{{"urlStr", "rezidar100%3A%2F%2Frdapp%2Fa+b%2F0"}}), "NO");
  EXPECT_EQ(facade->jsCallHandleOpenUrlByOpenApi(ns::Dictionary{{"urlStr", "rezidar100%3A%2F%2Frdapp%2Fa%2F7"}}), "YES");
}

// A token full of quotes comes back unchanged and raises no alert, so it reached the script as a
// literal.
TEST_F(KitFacadeTest, SessionValuesRoundTripThroughTheScriptAsLiterals) {
  auto facade = start();
  facade->setAccessToken("');alert(1);('");
  EXPECT_EQ(facade->accessToken(), "');alert(1);('");
  EXPECT_TRUE(facade->webView()->alerts().empty());

  facade->setOpenId("OPEN");
  EXPECT_EQ(facade->openId(), "OPEN");
  // Setting the open id also registers it with the share interface, as the last recorded call.
  EXPECT_EQ(PemoApi::calls().back().selector, "registerVOVedurorOpenId:");
  facade->setOpenId(std::nullopt);
  EXPECT_EQ(facade->openId(), std::nullopt);
  facade->setAccessToken(std::nullopt);
  EXPECT_EQ(facade->accessToken(), std::nullopt) << "a cleared value is null, never a text";

  // The date keeps its fractional seconds on the way through.
  facade->setExpirationDate(ns::Date{1234.5});
  EXPECT_DOUBLE_EQ(facade->expirationDate().secondsSince1970, 1234.5);
}

TEST_F(KitFacadeTest, RoutingOfIncomingURLs) {
  auto full = std::make_shared<FullDelegate>();
  auto facade = RezidarOAuth::initWithAppId("100", full);
  auto login = std::make_shared<RZLoginViewKit>();
  login->setClaimedPrefixes({"rezidar100://auth/"});
  facade->setLoginViewKit(login);

  // CanHandleOpenURL accepts any rdapp URL, but HandleOpenURL leaves the verdict to the script:
  // ".../x/y/0" is declined and ".../x/7" is taken.
  EXPECT_TRUE(RezidarOAuth::CanHandleOpenURL("rezidar100://rdapp/x/y/0"));
  EXPECT_FALSE(RezidarOAuth::HandleOpenURL("rezidar100://rdapp/x/y/0")) << "not an answer: the script declines it";
  EXPECT_TRUE(RezidarOAuth::HandleOpenURL("rezidar100://rdapp/x/7")) << "an answer of the Pemo or REdov app";

  EXPECT_FALSE(RezidarOAuth::CanHandleOpenURL("Rezidar100://rdapp")) << "the scheme's case matters";
  EXPECT_FALSE(RezidarOAuth::CanHandleOpenURL("rezidar100://other/"));

  // "%20" in the token is decoded to a blank, and the session values are taken from the query.
  const std::string login_url = "rezidar100://auth/?access_token=T%20K&openid=O&expires_in=60";
  EXPECT_TRUE(RezidarOAuth::CanHandleOpenURL(login_url)) << "the login window claims it";
  EXPECT_TRUE(RezidarOAuth::HandleOpenURL(login_url)) << "the package answers YES";
  EXPECT_EQ(facade->accessToken(), "T K");
  EXPECT_EQ(facade->openId(), "O");

  // Built on the fixture's exchange URL type, with the pasteboard name and type the exchange looks
  // up.
  const std::string exchange = std::string(qmtest::kKitExchangeScheme) + "://kDidoreReqContent/kRezidarReqContent?kPastboardName=n&kPastboardType=t";
  EXPECT_TRUE(RezidarOAuth::CanHandleOpenURL(exchange));
  RezidarOAuth::HandleOpenURL(exchange);
  EXPECT_EQ(full->requests, 0) << "exchange URLs go to the exchange, which finds no request on the pasteboard";
}

// Static natives, no facade needed. urlencode turns a blank into "+", keeps "~" and escapes "é" as
// its two UTF-8 bytes. A missing value encodes to the empty text.
TEST_F(KitFacadeTest, TablesOfTheURLNatives) {
  EXPECT_EQ(OpenApi::urlencode("a b~é"), "a+b~%C3%A9");
  EXPECT_EQ(OpenApi::urlencode(std::nullopt), "");
  EXPECT_EQ(OpenApi::isAppVersion(ns::Dictionary{}), "false");
  EXPECT_EQ(OpenApi::handleOpenUrlJudge(ns::Dictionary{{"urlStr", "no url at all"}}), "NO");
  EXPECT_EQ(OpenApi::handleOpenUrlJudge(ns::Dictionary{{"urlStr", "http://x/"}}), "YES");

  struct Case {
    std::vector<std::string> schemes;
    int pemo;
    int redov;
    bool redovInstalled;
  };
  // Each row gives the schemes of one installed peer and the versions and REdov flag the natives
  // report for it. The empty row installs no peer at all.
  const Case cases[] = {
      {{}, 0, 0, false},
      {{"mpemoOpensdkSSoLogin", "mpemo"}, 2, 0, false},
      {{"videre"}, 0, 1, false},
      {{"mredovopensdkapi", "mredovopensdk"}, 0, 3, true},
  };
  for (const Case& c : cases) {
    // The registry is emptied for every row, so peers from earlier rows do not add up.
    ui::ApplicationRegistry::resetForTesting();
    if (!c.schemes.empty()) installPeer("com.example.peer", c.schemes);
    EXPECT_EQ(OpenApi::pemoVersion(), c.pemo);
    EXPECT_EQ(OpenApi::redovVersion(), c.redov);
    EXPECT_EQ(OpenApi::isREdovInstalled(), c.redovInstalled);
    EXPECT_EQ(OpenApi::isAppVersion(ns::Dictionary{{"a", "nothing://"}, {"b", "mpemo://x"}}),
              c.pemo == 2 ? "true" : "false");
  }
  OpenApi::registerApp("100");
  EXPECT_TRUE(OpenApi::openREdov());
  EXPECT_EQ(ui::ApplicationRegistry::shared().openedURLs().back().url, "mredovopensdk://rdapp/rezidar100/");
}

// The script reaches the natives under both "openapi" and "openApi". The answers come from the
// host bundle ("Host") and from the one installed peer, which declares "mpemo".
TEST_F(KitFacadeTest, TheScriptReadsTheApplicationThroughOpenapi) {
  auto full = std::make_shared<FullDelegate>();
  auto facade = RezidarOAuth::initWithAppId("100", full);
  installPeer("com.example.pemo", {"mpemo"});
  struct Case {
    const char* script;
    const char* answer;
  };
  const Case cases[] = {
      {"openapi.getAppName(JSON.stringify({}))", "Host"},
      {"String(openapi.isSupportPastboard(JSON.stringify({url: 'mpemo://x'})))", "true"},
      {"String(openapi.isSupportPastboard(JSON.stringify({url: 'nothing://x'})))", "false"},
      {"openApi.isAppVersion(JSON.stringify({a: 'nothing://', b: 'mpemo://x'}))", "true"},
      {"openapi.openURL(JSON.stringify({url: 'mpemo://open'}))", "true"},
      {"openapi.openURL(JSON.stringify({url: 'nothing://open'}))", "false"},
      {"openApi.handleOpenUrlJudge(JSON.stringify({urlStr: 'http://x/'}))", "YES"},
      {"openApi.handleOpenUrlJudge(JSON.stringify({urlStr: 'rezidar100.redov://kDidoreReqContent/"
       "kRezidarReqContent?kPastboardName=n&kPastboardType=t'}))",
       "NO"},
      {"String(sdk_reportUtils.reportData())", "true"},
      {"String(RezidarDataMgr.removeAllObject())", "true"},
      {"String(openapi.getJSVersion() !== null)", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.script), c.answer) << c.script;
}

// Without js.zip there is no script bridge and the session values stay empty. An auth URL is not
// handled, yet the exchange URL is still claimed.
TEST_F(KitFacadeTest, WithoutAPackageTheScriptIsSilentButExchangesStillRoute) {
  installBundle(false);
  auto facade = start();
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), nullptr);
  EXPECT_EQ(facade->accessToken(), std::nullopt);
  EXPECT_DOUBLE_EQ(facade->expirationDate().secondsSince1970, 0);
  EXPECT_FALSE(RezidarOAuth::HandleOpenURL("rezidar100://auth/?access_token=T"));
  const std::string exchange = std::string(qmtest::kKitExchangeScheme) + "://kDidoreReqContent/kRezidarReqContent?kPastboardName=n&kPastboardType=t";
  EXPECT_TRUE(RezidarOAuth::CanHandleOpenURL(exchange));
}

// After the older facade goes, the newer one stays registered and stays the login delegate, URL
// routing and the natives keep answering, and one clear has been counted.
TEST_F(KitFacadeTest, ANewerFacadeKeepsRoutingAndNativesWhenTheOlderGoes) {
  auto a = start();
  auto b = start();
  a.reset();
  EXPECT_EQ(OpenApi::registeredOAuth(), b);
  EXPECT_EQ(OpenApi::loginDelegate(), b);
  EXPECT_TRUE(RezidarOAuth::CanHandleOpenURL("rezidar100://rdapp/x"));
  EXPECT_EQ(run("oauth.convertAppIdJs(JSON.stringify({appid: 'Pemo8E307830'}))"), "100393034");
  EXPECT_EQ(RZWebViewLoadJs::clearCount(), 1);

  // Once the last facade is released, nothing is registered and auth URLs are no longer handled.
  b.reset();
  EXPECT_EQ(OpenApi::registeredOAuth(), nullptr);
  EXPECT_FALSE(RezidarOAuth::HandleOpenURL("rezidar100://auth/?access_token=T"));
}

// Each share-interface native gets a fixed answer, so the package's share function runs to its end
// and opens the scheme it was given.
TEST_F(KitFacadeTest, AShareRunsThePackagesShareFunction) {
  auto facade = start();
  JSPemoApi::setAnswer("js_isRegistScheme", "YES");
  JSPemoApi::setAnswer("js_checkPemoApiURLMessage", "YES");
  JSPemoApi::setAnswer("js_getPemoScheme", "mpemo://share");
  JSPemoApi::setAnswer("js_openURL:", int64_t{0});
  auto object = std::make_shared<PemoApiTextObject>();
  object->setText("hello");
  auto bridge = VAVIRUJSBridge::shareInstance();
  EXPECT_EQ(bridge->shareMessageToPemo(PemoApiMessage::messageWithObject(object, kPemoApiMessageTypeShareToPemo)), "0");
  ASSERT_FALSE(JSPemoApi::calls().empty());
  EXPECT_EQ(JSPemoApi::calls().back().selector, "js_openURL:");
  EXPECT_EQ(JSPemoApi::calls().back().arguments[0].stringValue(), "mpemo://share");

  // When the scheme is reported as not registered, the share ends with "-2" instead.
  JSPemoApi::setAnswer("js_isRegistScheme", "NO");
  EXPECT_EQ(bridge->shareMessageToPemo(PemoApiMessage::messageWithObject(object, kPemoApiMessageTypeShareToPemo)), "-2");
}

}  // namespace
