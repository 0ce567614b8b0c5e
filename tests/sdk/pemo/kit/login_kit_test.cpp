// The kit's web login: the authorisation page in the kit window and its redirects, the hand-over
// to Pemo Browser or the system browser, the answer URLs coming back to the application, the
// REdov page key loader, the incremental-authorisation adapter and the text helpers they share.
#include <gtest/gtest.h>

#include "platform/foundation/random.h"
#include "platform/foundation/url.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/kit/rezidar_incr_auth_logic.h"
#include "src/sdk/pemo/kit/rz_login_view_kit.h"
#include "src/sdk/pemo/kit/rz_web_view_load_js.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "src/sdk/pemo/request/url_extend.h"
#include "src/sdk/pemo/window/rz_web_view_controller.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"
#include "tests/support/loopback_server.h"

namespace {

// What the login kit reports, as "success <serial>", "cancel <serial>" or "error <code> <serial>".
class LoginEvents : public RZLoginViewDelegate {
 public:
  // A missing serial is written as "-", so "success -" shows a login that reported no serial.
  void loginViewKitDidSucceedLogin(RZLoginViewKit&, const std::optional<std::string>& serial) override {
    events.push_back("success " + serial.value_or("-"));
  }
  void loginViewKitDidFailuredWithError(RZLoginViewKit&, const ns::ErrorPtr& error,
                                        const std::optional<std::string>& serial) override {
    // A null error counts as a cancellation; otherwise the code and serial are joined, so an error
    // with code -1009 under serial "7" becomes "error -1009 7".
    events.push_back(error ? "error " + std::to_string(error->code()) + " " + serial.value_or("-")
                           : "cancel " + serial.value_or("-"));
  }
  // Events are kept in arrival order, and the tests compare the whole vector, so an extra or
  // repeated report fails them.
  std::vector<std::string> events;
};

// The fixture's constructor runs before each test body, so every kit in a test sees the same
// answer host, page origin and random sequence.
class LoginKitTest : public qmtest::KitFixture {
 protected:
  LoginKitTest() {
    RZLoginViewKit::setAnswerHost("auth.test");
    // The kit builds its page address from this origin, so requestUrl starts with
    // pages_.url("/oauth2.0/m_authorize?") and the window's load reaches pages_.
    RezidarHosts::setOrigin(RezidarService::MobileOAuth, {"http", "127.0.0.1", pages_.port()});
    pages_.reply("GET", "/oauth2.0/m_authorize", qmtest::LoopbackReply::text("<html><title>登录</title></html>"));
    // Key length 2*(3%8)+2 = 8, then the digits a b c d e f 1 2.
    ns::Random::install(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{3, 10, 11, 12, 13, 14, 15, 1, 2}));
    // Kit windows and the REdov loader attach to this root controller's view; the REdov test
    // checks its web view's superview against it.
    app_->setRootViewController(std::make_shared<ui::ViewController>());
    app_->makeKeyAndVisible();
  }
  // The random source and the REdov host are process-wide, so they are reset here to keep them
  // from reaching later tests.
  ~LoginKitTest() override {
    ns::Random::install(nullptr);
    RZWebViewController::setREdovStaticPageHost(std::nullopt);
  }

  // Scope {"a", "b"} is what later appears as "a,b", and serial "7" is the serial in every
  // expected event string.
  std::shared_ptr<RZLoginViewKit> makeKit(std::optional<std::string> redirect = "scheme://rest",
                                          std::optional<std::string> appId = "100") {
    auto kit = RZLoginViewKit::initWithAppId(appId, redirect, {"a", "b"}, events_);
    kit->setSerial("7");
    return kit;
  }

  // The parameters of the page the window asked for.
  static ns::Dictionary pageParams(const RZLoginViewKit& kit) {
    // A kit with no request URL parses the empty string, which yields an empty dictionary.
    return URLExtend::dictionaryByParseUrlFromSeparator(kit.requestUrl().value_or(""), "?");
  }

  // The page moves to url as a link would take it; then the window has time to close.
  void navigate(RZLoginViewKit& kit, const std::string& url) {
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on, but it
    // is already marked failed.
    ASSERT_TRUE(kit.webViewController());
    kit.webViewController()->webview()->clickLink(*ns::URL::URLWithString(url));
    // The tests check window() right after this call, so the 0.3 seconds must cover the window's
    // closing.
    clock_->advance(0.3);
  }

  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    // The registry records each URL the application asked to open, in order; the browser tests
    // compare them by position.
    for (const auto& opened : ui::ApplicationRegistry::shared().openedURLs()) urls.push_back(opened.url);
    return urls;
  }

  qmtest::LoopbackServer pages_;
  std::shared_ptr<LoginEvents> events_ = std::make_shared<LoginEvents>();
  std::shared_ptr<ui::Window> app_ = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568));
};

// ---- Text helpers ----

TEST_F(LoginKitTest, QueryPiecesAreReadOnlyWhenWhole) {
  // Each case names the text, the separator to split at, and the dictionary expected from the part
  // after it.
  const struct {
    const char* text;
    const char* separator;
    ns::Dictionary expected;
  } cases[] = {
      {"x?a=1&=2&b&c=3=4&a=5", "?", {{"a", "5"}}},
      {"x#n=%E4%BD%A0&m=%FF&k=v%20w", "#", {{"n", "\u4f60"}, {"k", "v w"}}},
      {"no separator", "?", {}},
      {"a?b?c=1", "?", {{"b?c", "1"}}},
      {"x?", "?", {}},
  };
  // The cases show the rules: a repeated name keeps its last value ("a" gives 5), and pieces with
  // an empty name, no "=", or more than one "=" are dropped. A value whose escape does not decode
  // is also dropped, only the first separator splits, and nothing after it gives an empty
  // dictionary.
  for (const auto& c : cases) {
    EXPECT_EQ(URLExtend::dictionaryByParseUrlFromSeparator(c.text, c.separator), c.expected) << c.text;
  }

  // The answer's reading keeps the name as it stands and takes two parts of longer pieces.
  EXPECT_EQ(RZLoginViewKit::parseURLParams("a%20b=1&c=2=3&d&e=%FF&f=%E4%BD%A0"),
            (ns::Dictionary{{"a%20b", "1"}, {"c", "2"}, {"f", "\u4f60"}}));
  // A null input gives null rather than an empty dictionary, so callers can tell "no text" from
  // "no pairs".
  EXPECT_EQ(RZLoginViewKit::parseURLParams(std::nullopt), std::nullopt);

  EXPECT_EQ(URLExtend::trim(" \t\n a b \r\n\u3000"), "a b");
  // Reserved characters are escaped, while the escape already in the input is left as it stands
  // rather than escaped a second time.
  EXPECT_EQ(URLExtend::stringByEncodeUrl("a b&c=%E4%BD%A0/"), "a%20b%26c%3D%E4%BD%A0%2F");
  EXPECT_EQ(URLExtend::stringByEncodeUrl("100%"), "100%25") << "a broken escape is written as it stands";

  EXPECT_EQ(RZLoginViewKit::generateUrlString("https://h/p", std::nullopt), "https://h/p");
  // An empty dictionary still adds the "?", unlike a null one.
  EXPECT_EQ(RZLoginViewKit::generateUrlString("https://h/p", ns::Dictionary{}), "https://h/p?");
  // Pairs keep their insertion order (b before a), numbers are written as text, and a space
  // becomes %20.
  EXPECT_EQ(RZLoginViewKit::generateUrlString("https://h/p", ns::Dictionary{{"b", "x y"}, {"a", 2}}),
            "https://h/p?b=x%20y&a=2");
}

// ---- In-window login ----

TEST_F(LoginKitTest, TheAuthorisationPageCarriesTheLoginsParameters) {
  // The extra parameters are merged over the defaults, so the given state "extra" replaces the
  // default state "test" seen later.
  auto kit = makeKit();
  ASSERT_TRUE(kit->openWithExtraParams(ns::Dictionary{{"state", "extra"}, {"isadd", "1"}}));
  ASSERT_TRUE(kit->window());
  EXPECT_EQ(kit->requestUrl()->rfind(pages_.url("/oauth2.0/m_authorize?"), 0), 0u) << *kit->requestUrl();
  ns::Dictionary params = pageParams(*kit);
  ns::Dictionary expected{{"response_type", "token"}, {"client_id", "100"}, {"redirect_uri", "auth://rest"},
                          {"display", "mobile"},      {"state", "extra"},   {"switch", "1"}};
  // The SDK's own fields are taken from RzApiTool, so the test does not fix their names or values.
  for (const auto& [name, value] : RzApiTool::SDKInfo()) expected.set(name, value);
  expected.set("isadd", "1");
  expected.set("scope", "a,b");
  EXPECT_EQ(params, expected);
  EXPECT_EQ(kit->redirectURI(), "rest") << "the scheme is cut off";
  // This waits until the loopback server has actually received the window's page request.
  ASSERT_TRUE(pumpUntil([&] { return pages_.requestCount() == 1; }));

  kit->setRedirectURI("home");
  // Opening with no extra parameters falls back to the state "test".
  ASSERT_TRUE(kit->open());
  params = pageParams(*kit);
  EXPECT_EQ(params.get("redirect_uri").stringValue(), "auth://home");
  EXPECT_EQ(params.get("state").stringValue(), "test");

  // A page that asks for the browser when no browser can take the request falls back to the
  // window, which says so once.
  navigate(*kit, "auth://browser?fall_to_wv=1");
  // The fallback adds browser_error=1 to the page it loads and then clears the flag, so the next
  // open leaves it out.
  EXPECT_EQ(pageParams(*kit).get("browser_error").stringValue(), "1");
  EXPECT_FALSE(kit->isBrowserError());
  kit->open();
  EXPECT_TRUE(pageParams(*kit).get("browser_error").isNil());

  // Without an app id the kit refuses to open, creates no window and tells the delegate nothing.
  auto without = makeKit("r", std::nullopt);
  EXPECT_FALSE(without->open());
  EXPECT_FALSE(without->window());
  EXPECT_TRUE(events_->events.empty());
}

TEST_F(LoginKitTest, TheRedirectWithATokenEndsTheLoginOnce) {
  auto kit = makeKit();
  ASSERT_TRUE(kit->open());
  // One pass of the run loop lets the page start loading before the redirect.
  ns::RunLoop::main().runOnce();
  // The expiry is expected to be this time plus expires_in, here now + 3600.
  const double now = ns::Date::now().secondsSince1970;
  navigate(*kit, "auth://rest#access_token=T&openid=O&expires_in=3600");
  EXPECT_EQ(kit->accessToken(), "T");
  EXPECT_EQ(kit->openId(), "O");
  ASSERT_TRUE(kit->expirationDate());
  EXPECT_DOUBLE_EQ(kit->expirationDate()->secondsSince1970, now + 3600);
  EXPECT_FALSE(kit->window());
  EXPECT_EQ(events_->events, std::vector<std::string>{"success 7"});
  // Letting a second pass with more time makes sure the success is not reported twice.
  clock_->advance(1);
  EXPECT_EQ(events_->events.size(), 1u);

  // The parameters may come as a query too.
  kit->clearData();
  kit->setRedirectURI("rest");
  kit->open();
  // The answer parameters are read from the query when there is no fragment.
  navigate(*kit, "auth://rest?access_token=Q&expires_in=60");
  EXPECT_EQ(kit->accessToken(), "Q");
  EXPECT_EQ(events_->events.back(), "success 7");
}

TEST_F(LoginKitTest, CancellingAndPageErrorsReachTheDelegate) {
  auto kit = makeKit();
  kit->open();
  // The "cancel" path on the app's scheme closes the window and reports a cancellation without an
  // error.
  navigate(*kit, "rezidar100://cancel");
  EXPECT_FALSE(kit->window());
  EXPECT_EQ(events_->events, std::vector<std::string>{"cancel 7"});

  // A network error is told at once; a page's own cancelled load is not.
  events_->events.clear();
  kit->open();
  // A load cancelled by the page itself is ignored; only other load errors reach the delegate.
  kit->webViewControllerDidFailLoadWithError(*kit->webViewController(), ns::makeURLError(ns::kURLErrorCancelled, "x"));
  EXPECT_TRUE(events_->events.empty());
  kit->webViewControllerDidFailLoadWithError(*kit->webViewController(),
                                             ns::makeURLError(ns::kURLErrorNotConnectedToInternet, "x"));
  EXPECT_EQ(events_->events, std::vector<std::string>{"error -1009 7"});

  // A gone delegate is skipped.
  events_.reset();
  // With the delegate released, closing still shuts the window and reports to no one.
  kit->onClickClose();
  clock_->advance(0.3);
  EXPECT_FALSE(kit->window());
}

// The window's first load counts as 1; reloads 2 to 21 are allowed, the 22nd is refused and the
// count drops to 0, and the next load counts 1 again.
TEST_F(LoginKitTest, TheTwentySecondLoadOfTheRequestIsRefusedAndTheCountStartsAgain) {
  auto kit = makeKit();
  kit->open();
  EXPECT_EQ(kit->loadCount(), 1u) << "the window's first load";
  const ns::URLRequest request(*ns::URL::URLWithString(*kit->requestUrl()));
  auto ask = [&] {
    return kit->webViewControllerShouldStartLoadWithRequest(*kit->webViewController(), request,
                                                            ui::WebViewNavigationType::Reload);
  };
  for (int load = 2; load <= 21; ++load) EXPECT_TRUE(ask()) << load;
  EXPECT_FALSE(ask()) << "the twenty-second";
  EXPECT_EQ(kit->loadCount(), 0u);
  EXPECT_TRUE(ask());
  EXPECT_EQ(kit->loadCount(), 1u);

  // Other pages are allowed without counting; a result starts the count again.
  EXPECT_TRUE(kit->webViewControllerShouldStartLoadWithRequest(
      *kit->webViewController(), ns::URLRequest(*ns::URL::URLWithString("https://elsewhere.test/")),
      ui::WebViewNavigationType::LinkClicked));
  // A link to another host is allowed and leaves the count at 1.
  EXPECT_EQ(kit->loadCount(), 1u);
}

// ---- Browser login ----

TEST_F(LoginKitTest, TheBrowserLoginGoesToPemoBrowserOrTheSystemBrowser) {
  struct Case {
    const char* what;
    std::vector<const char*> installed;
    const char* system;
    // Each expected URL is matched only as a prefix of the opened URL, at the same position.
    std::vector<std::string> opened;  // by prefix
    // declareScheme says whether the test bundle declares the app's URL scheme; taken is what
    // openWithSafari is expected to return.
    bool declareScheme = true;
    bool taken = true;
  };
  // The table expects only mpemobrowser on 7.0 and 5.1, both browsers in order on 6.0, plain http
  // when only it is installed, and nothing opened when nothing fits or the scheme is not declared.
  const Case cases[] = {
      {"new Pemo Browser", {"mpemobrowser"}, "7.0", {"mpemobrowser://url=http://"}},
      {"both on 6.0", {"mpemobrowser", "mpbrowser"}, "6.0", {"mpemobrowser://url=http://", "mpbrowser://url=http://"}},
      {"both on 5.1", {"mpemobrowser", "mpbrowser"}, "5.1", {"mpemobrowser://url=http://"}},
      {"the system browser", {"http"}, "7.0", {"http://"}},
      {"nothing to open it", {}, "7.0", {}, true, false},
      {"no scheme in the bundle", {"mpemobrowser", "http"}, "7.0", {}, false, false},
  };
  for (const Case& c : cases) {
    // Resetting the registry makes openedURLs hold only this case's URLs.
    ui::ApplicationRegistry::resetForTesting();
    for (const char* scheme : c.installed) installPeer(std::string("test.") + scheme, {scheme});
    ui::Device::currentDevice()->setSystemVersion(c.system);
    installBundle(true, c.declareScheme);
    auto kit = makeKit();
    EXPECT_EQ(kit->openWithSafari(), c.taken) << c.what;
    EXPECT_EQ(kit->isInUseBrowser(), c.taken) << c.what;
    const auto opened = openedURLs();
    ASSERT_EQ(opened.size(), c.opened.size()) << c.what;
    for (size_t i = 0; i < opened.size(); ++i) {
      EXPECT_EQ(opened[i].rfind(c.opened[i], 0), 0u) << c.what << ": " << opened[i];
      // The address follows "url=" unencoded, its own values escaped.
      const ns::Dictionary params = URLExtend::dictionaryByParseUrlFromSeparator(opened[i], "?");
      EXPECT_EQ(params.get("redirect_uri").stringValue(), "rezidar100://rest") << c.what;
      // The parsed redirect is the decoded value, while the raw text must carry it escaped, so
      // both forms are checked.
      EXPECT_NE(opened[i].find("redirect_uri=rezidar100%3A%2F%2Frest"), std::string::npos) << opened[i];
      EXPECT_EQ(params.get("token_key").stringValue(), "abcdef12");
      EXPECT_EQ(params.get("serial").stringValue(), "7");
      EXPECT_EQ(params.get("browser").stringValue(), "1");
      EXPECT_EQ(params.get("b_time").stringValue(), "1700000000000");
      EXPECT_EQ(params.get("scope").stringValue(), "a,b");
    }
    // A browser login never opens the kit's own window.
    EXPECT_FALSE(kit->window()) << c.what;
  }
  auto kit = makeKit();
  kit->setSerial(std::nullopt);
  // Without a serial there is nothing to match the answer to, so the browser login is refused.
  EXPECT_FALSE(kit->openWithSafari()) << "a browser login needs its serial";
}

// ---- Answer URLs ----

class LoginAnswerTest : public LoginKitTest {
 protected:
  // An installed mpemobrowser peer lets every openWithSafari in these tests succeed.
  LoginAnswerTest() { installPeer("test.mpemobrowser", {"mpemobrowser"}); }

  // A kit whose browser login under serial 7 waits for its answer with the key "abcdef12".
  std::shared_ptr<RZLoginViewKit> waitingKit() {
    auto kit = makeKit();
    EXPECT_TRUE(kit->openWithSafari());
    // loginDict keeps each pending browser login by serial, with the key its token will be
    // scrambled with.
    EXPECT_EQ(kit->loginDict()->at("7").tokenKey, "abcdef12");
    return kit;
  }
};

TEST_F(LoginAnswerTest, AScrambledTokenComesBackUnderItsSerial) {
  auto kit = waitingKit();
  // The token is scrambled with the same key the waiting login stored, as the answer would carry
  // it.
  const std::string token = *RzApiTool::encryAccessToken("TOKEN", "abcdef12");
  // An answer for serial 8 matches no waiting login and is not handled.
  EXPECT_FALSE(kit->handleOpenURL("rezidar100://auth.test/?serial=8&access_token=" + token + "&expires_in=60"));
  const double now = ns::Date::now().secondsSince1970;
  ASSERT_TRUE(kit->handleOpenURL("rezidar100://auth.test/?serial=7&access_token=" + token + "&openid=O&expires_in=60"));
  EXPECT_EQ(kit->accessToken(), "TOKEN");
  EXPECT_EQ(kit->openId(), "O");
  EXPECT_DOUBLE_EQ(kit->expirationDate()->secondsSince1970, now + 60);
  EXPECT_EQ(events_->events, std::vector<std::string>{"success 7"});
  // The answered login is removed, so a second answer for serial 7 is refused.
  EXPECT_EQ(kit->loginDict()->count("7"), 0u);
  EXPECT_FALSE(kit->handleOpenURL("rezidar100://auth.test/?serial=7&access_token=" + token)) << "answered once";

  // An odd-length token decodes to nothing: no success. The fragment is read before the query.
  kit->clearData();
  kit = waitingKit();
  events_->events.clear();
  // The fragment's serial 7 wins over the query's serial 1, so the URL is handled, but "abc" has
  // odd length, decodes to nothing, and gives no token and no event.
  EXPECT_TRUE(kit->handleOpenURL("rezidar100://rest?serial=1#serial=7&access_token=abc&expires_in=60"));
  EXPECT_EQ(kit->accessToken(), std::nullopt);
  EXPECT_TRUE(events_->events.empty());
}

TEST_F(LoginAnswerTest, ErrorsAreCancellationsFailuresOrABrowserRetry) {
  const struct {
    const char* query;
    std::vector<std::string> events;
  } cases[] = {
      {"error=access_denied", {"cancel 7"}},
      {"", {"cancel 7"}},
      {"error=access_denied&error_code=100", {"error 0 7"}},
      {"error_code=100", {"error 0 7"}},
      {"error=server_error", {"error 0 7"}},
  };
  // Each case expects an error_code, or any error other than access_denied, to give error code 0;
  // access_denied alone, or no error, is a cancellation.
  for (const auto& c : cases) {
    events_->events.clear();
    auto kit = waitingKit();
    EXPECT_TRUE(kit->handleOpenURL(std::string("rezidar100://auth.test/?serial=7&") + c.query)) << c.query;
    EXPECT_EQ(events_->events, c.events) << c.query;
  }

  auto kit = waitingKit();
  const size_t before = openedURLs().size();
  // This error reopens the login in the browser, so one more URL is opened and the serial stays
  // pending.
  EXPECT_TRUE(kit->handleOpenURL("rezidar100://auth.test/?serial=7&error=service_disabled_use_browser"));
  EXPECT_EQ(openedURLs().size(), before + 1) << "the login starts again in the browser";
  EXPECT_EQ(kit->loginDict()->count("7"), 1u);
}

TEST_F(LoginAnswerTest, OnlyAWaitingLoginsAnswerRunsItsPlainCallbackInTheWindow) {
  auto kit = waitingKit();
  kit->open();
  ns::RunLoop::main().runOnce();
  auto webView = kit->webViewController()->webview();
  // Title reads are filtered out, so only scripts that call something are counted.
  auto scripts = [&] {
    ns::RunLoop::main().runOnce();
    std::vector<std::string> found;
    for (const auto& script : webView->evaluatedScripts()) {
      if (script.find("(") != std::string::npos && script.find("document.title") == std::string::npos) {
        found.push_back(script);
      }
    }
    return found;
  };

  // An unknown serial is not handled, runs no script and leaves the window open.
  EXPECT_FALSE(kit->handleOpenURL("rezidar100://auth.test/?serial=9&cb=done&access_token=00"));
  EXPECT_TRUE(scripts().empty()) << "an unknown serial runs nothing";
  EXPECT_TRUE(kit->window());

  // A callback name with punctuation such as "(" or ";" is not run, though the answer itself is
  // handled.
  EXPECT_TRUE(kit->handleOpenURL("rezidar100://auth.test/?serial=7&cb=alert(1)%3Bx&error=access_denied"));
  EXPECT_TRUE(scripts().empty()) << "a callback that is not a plain name runs nothing";

  kit = nullptr;
  kit = waitingKit();
  kit->open();
  ns::RunLoop::main().runOnce();
  webView = kit->webViewController()->webview();
  ASSERT_TRUE(kit->handleOpenURL("rezidar100://auth.test/?serial=7&cb=window.app.$done_1&error=x%E2%80%A8y"));
  ASSERT_EQ(scripts().size(), 1u);
  const std::string script = scripts()[0];
  EXPECT_EQ(script.rfind("window.app.$done_1({", 0), 0u) << script;
  EXPECT_NE(script.find("x\\u2028y"), std::string::npos) << script;
  clock_->advance(0.3);
  EXPECT_FALSE(kit->window()) << "the window closes after the callback";

  // Without an app id the kit accepts no answer URL; with "100" the scheme must be exactly
  // rezidar100, not rezidar1000.
  auto none = makeKit("rest", std::nullopt);
  EXPECT_FALSE(none->canHandleOpenURL("rezidar://auth.test/?serial=7"));
  EXPECT_FALSE(none->handleOpenURL("rezidar://auth.test/?serial=7"));
  EXPECT_TRUE(kit->canHandleOpenURL("rezidar100://rest#x"));
  EXPECT_FALSE(kit->canHandleOpenURL("rezidar1000://auth.test/"));
}

// ---- REdov page key ----

TEST_F(LoginKitTest, TheKeyIsStoredInTheREdovPagesLocalStorage) {
  // A second loopback server stands in for the REdov static page host, given as host and port.
  qmtest::LoopbackServer statics;
  statics.reply("GET", "/", qmtest::LoopbackReply::text("<html><title>REdov</title></html>"));
  RZWebViewController::setREdovStaticPageHost("127.0.0.1:" + std::to_string(statics.port()));

  auto loader = RZWebViewLoadJs::getInstance();
  // getInstance returns one shared loader until clear() is called.
  EXPECT_EQ(RZWebViewLoadJs::getInstance(), loader);
  loader->loadJS("100", std::nullopt, "k");
  EXPECT_FALSE(loader->webView()) << "nothing without all three values";

  // The key is stored under "<openId>_<appId>", here "O_100", in the page's local storage.
  loader->loadJS("100", "O", "a'b");
  auto webView = loader->webView();
  ASSERT_TRUE(webView);
  EXPECT_EQ(webView->superview(), app_->rootViewController()->view());
  // The loader's web view removes itself from the root view once its work is done, which is what
  // this waits for.
  ASSERT_TRUE(pumpUntil([&] { return !webView->superview(); }));
  EXPECT_EQ(ui::WebView::localStorageItem("127.0.0.1", "O_100"), "a'b");

  // A key that would end the script's string arrives as it is (escaped by encodeURIComponent).
  loader->loadJS("100", "O", "x'); localStorage.setItem('evil', '1");
  webView = loader->webView();
  ASSERT_TRUE(pumpUntil([&] { return !webView->superview(); }));
  // Only the semicolon, spaces and comma appear escaped; quotes and parentheses are kept as they
  // are.
  EXPECT_EQ(ui::WebView::localStorageItem("127.0.0.1", "O_100"), "x')%3B%20localStorage.setItem('evil'%2C%20'1");
  EXPECT_EQ(ui::WebView::localStorageItem("127.0.0.1", "evil"), std::nullopt);

  RZWebViewLoadJs::clear();
  // After clear() a new loader is created on the next getInstance.
  EXPECT_NE(RZWebViewLoadJs::getInstance(), loader);
}

// ---- Incremental authorisation ----

class UpdateDelegate : public RezidarSessionDelegate {
 public:
  // Only the two update callbacks are claimed, so the adapter must use just these.
  bool responds(Callback c) const override { return c == Callback::DidUpdate || c == Callback::FailedUpdate; }
  // Success is logged as 0 so it can share one vector with failure reasons.
  void rezidarDidUpdate(RezidarOAuth&) override { events.push_back(0); }
  void rezidarFailedUpdate(int64_t reason) override { events.push_back(reason); }
  std::vector<int64_t> events;
};

TEST_F(LoginKitTest, IncrementalAuthorisationOutcomesBecomeUpdateReasons) {
  auto session = std::make_shared<UpdateDelegate>();
  auto facade = RezidarOAuth::initWithAppId("100", session);
  auto logic = RezidarIncrAuthLogic::initWithRezidarOAuth(facade);
  logic->rezidarDidNotLogin(true);
  logic->rezidarDidNotLogin(false);
  logic->rezidarDidNotNetWork();
  logic->rezidarDidLogin();
  // The adapter maps not logged in (true) to 2, not logged in (false) to 1, no network to 3, and a
  // login to the success callback.
  EXPECT_EQ(session->events, (std::vector<int64_t>{2, 1, 3, 0}));

  // Only the facade is released; the session delegate stays alive, so any event would still be
  // recorded.
  facade.reset();
  logic->rezidarDidLogin();
  EXPECT_EQ(session->events.size(), 4u) << "a gone facade hears nothing";
}

}  // namespace
