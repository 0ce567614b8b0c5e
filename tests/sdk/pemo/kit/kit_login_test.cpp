// The facade's login and session: the hand-over to the Pemo and REdov applications and their
// answers, the stored-token check, the script login, the web login window and its outcomes, the
// network watch, logout, the online-status query and preview scaling.
#include <gtest/gtest.h>

#include <map>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "src/sdk/pemo/request/api_response.h"
#include "src/sdk/pemo/share/pemo_image_scale.h"
#include "src/sdk/pemo/share/pemo_online_status_task.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"
#include "tests/support/fake_sso_apps.h"
#include "tests/support/loopback_server.h"

namespace {

using Callback = RezidarLoginDelegate::Callback;

// Thirty days in seconds (30 × 86400), the lifetime the first test expects when an answer carries
// no expires_in.
constexpr double kThirtyDays = 2592000;

// A delegate that implements the callbacks it is given and counts what reaches it.
class RecordingDelegate : public RezidarSessionDelegate {
 public:
  // By default it implements the four login callbacks and no response selectors; tests pass
  // narrower lists to check that the kit calls only what the delegate declares, e.g. a delegate
  // built with only DidLogout gets nothing else.
  explicit RecordingDelegate(std::vector<Callback> implemented = {Callback::DidLogin, Callback::DidNotLogin,
                                                                  Callback::DidNotNetWork, Callback::DidLogout},
                             std::vector<std::string> responses = {})
      : implemented_(std::move(implemented)), responses_(std::move(responses)) {}

  // Membership in the implemented list is the whole answer, so leaving a callback out makes the
  // kit see it as unimplemented.
  bool responds(Callback c) const override {
    return std::find(implemented_.begin(), implemented_.end(), c) != implemented_.end();
  }
  // Matches whole selector strings such as "addTopicResponse:", trailing colon included.
  bool respondsToResponse(const std::string& selector) const override {
    return std::find(responses_.begin(), responses_.end(), selector) != responses_.end();
  }
  void rezidarDidLogin() override { ++logins; }
  // Each call appends its cancelled flag, so a test can compare the exact sequence, e.g. {true,
  // true} after two cancelled logins.
  void rezidarDidNotLogin(bool cancelled) override { notLogins.push_back(cancelled); }
  void rezidarDidNotNetWork() override { ++noNetwork; }
  void rezidarDidLogout() override { ++logouts; }
  bool rezidarNeedPerformReAuth(RezidarOAuth&) override { return false; }
  void rezidarResponse(const std::string& selector, const std::shared_ptr<APIResponse>& response) override {
    answers.emplace_back(selector, response);
  }
  // The message is folded into the recorded name so the fallback and the command that reached it
  // show as one string, e.g. command "007" gives "responseDidReceived:007".
  void responseDidReceived(const std::shared_ptr<APIResponse>& response, const std::string& message) override {
    answers.emplace_back("responseDidReceived:" + message, response);
  }

  // Public counters read directly by the tests; each delegate starts at zero.
  int logins = 0;
  std::vector<bool> notLogins;
  int noNetwork = 0;
  int logouts = 0;
  // Every response answer in arrival order, as (selector or folded name, response).
  std::vector<std::pair<std::string, std::shared_ptr<APIResponse>>> answers;

 private:
  std::vector<Callback> implemented_;
  std::vector<std::string> responses_;
};

// Builds the archived APIResponse a fake REdov puts under "response_data", so a test can check
// that sequence number seq survives the round trip.
ns::Data responseArchive(int32_t seq) {
  auto response = std::make_shared<APIResponse>();
  response->setSeq(seq);
  response->setMessage("done");
  return *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(response));
}

class KitLoginTest : public qmtest::KitFixture {
 protected:
  // Installs the fake reachability flags, points the mobile OAuth origin at the local pages_
  // server, and serves a minimal authorize page so the web login window has something to load.
  KitLoginTest() {
    dev::ReachabilityFlagsProvider::install(flags_);
    RezidarHosts::setOrigin(RezidarService::MobileOAuth, {"http", "127.0.0.1", pages_.port()});
    pages_.reply("GET", "/oauth2.0/m_authorize", qmtest::LoopbackReply::text("<html><title>登录</title></html>"));
  }
  // The facade is released while the fake flags are still installed; only then is the provider
  // removed.
  ~KitLoginTest() override {
    facade_.reset();
    dev::ReachabilityFlagsProvider::install(nullptr);
  }

  // App id "100" is what the "rezidar100" schemes and "com.rezidar.rezidar100" names below come
  // from. A test that swaps session_ must do it before calling this, or pass the new one through
  // setSessionDelegate.
  std::shared_ptr<RezidarOAuth> start() {
    facade_ = RezidarOAuth::initWithAppId("100", session_);
    return facade_;
  }

  // Sends open API requests to server_, which each test fills with canned replies.
  void useServer() { RezidarHosts::setOpenAPIOrigin({"http", "127.0.0.1", server_.port()}); }

  // The login page moves to url as a link would take it; then the window has time to close.
  void navigate(RZLoginViewKit& kit, const std::string& url) {
    // An ASSERT in a void helper ends only this helper, not the calling test.
    ASSERT_TRUE(kit.webViewController());
    kit.webViewController()->webview()->clickLink(*ns::URL::URLWithString(url));
    // Advances the fake clock 0.3 seconds so the window's delayed close can run before the caller
    // checks results.
    clock_->advance(0.3);
  }
  // The page's redirect with a token: to the login's own redirect address.
  void finishWithToken(RZLoginViewKit& kit, const std::string& fragment) {
    navigate(kit, "auth://" + kit.redirectURI().value_or("") + "#" + fragment);
  }

  // The answer URL the application was opened with, handed to the kit as the application does.
  bool deliverAnswer() {
    std::string answer;
    pumpUntil([&] {
      for (const auto& opened : ui::ApplicationRegistry::shared().openedURLs()) {
        if (opened.url.rfind("rezidar100://rdapp/", 0) == 0) answer = opened.url;
      }
      return !answer.empty();
    });
    // If no such URL ever appears, false is returned without calling HandleOpenURL.
    return !answer.empty() && RezidarOAuth::HandleOpenURL(answer);
  }

  // URLs in the order they were opened, so front() is the first and back() the latest.
  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& opened : ui::ApplicationRegistry::shared().openedURLs()) urls.push_back(opened.url);
    return urls;
  }

  // Only alerts still visible are searched, so a dismissed alert is no longer counted.
  static std::vector<std::shared_ptr<ui::AlertView>> alertsTitled(const std::string& title) {
    std::vector<std::shared_ptr<ui::AlertView>> found;
    for (const auto& alert : ui::AlertView::visibleAlertViews()) {
      if (alert->title() == title) found.push_back(alert);
    }
    return found;
  }

  // Tests change these flags to switch the network off, e.g. setFlags(0) reads as unreachable.
  std::shared_ptr<dev::FakeReachabilityFlags> flags_ = std::make_shared<dev::FakeReachabilityFlags>();
  std::shared_ptr<RecordingDelegate> session_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<RezidarOAuth> facade_;
  // server_ answers open API requests; pages_ serves the login pages.
  qmtest::LoopbackServer server_;
  qmtest::LoopbackServer pages_;
};

// ---- Hand-over to the Pemo and REdov applications ----

TEST_F(KitLoginTest, NativeLoginThroughPemoReadsTheTokenBackFromTheScript) {
  // Each case pairs the expires_in the app sends back with the expiry the facade should store: "0"
  // means never, none means thirty days, "3600" means one hour.
  struct Case {
    std::optional<std::string> expiresIn;
    double expiry;
  };
  const double now = ns::Date::now().secondsSince1970;
  for (const Case& c : {Case{"0", ns::Date::distantFuture().secondsSince1970}, Case{std::nullopt, now + kThirtyDays},
                        Case{"3600", now + 3600}}) {
    // Cleared each round so openedURLs().front() is this round's hand-over.
    ui::ApplicationRegistry::resetForTesting();
    // A generation-3 fake Pemo, answering through the general pasteboard.
    qmtest::FakePemoSsoApp pemo(3);
    ns::Dictionary answer{{"openid", "OID"}, {"access_token", "TOK"}, {"encrytoken", "HASH"}};
    if (c.expiresIn) answer.set("expires_in", *c.expiresIn);
    pemo.setAnswer({answer, std::nullopt, true});
    start();
    auto login = std::make_shared<RecordingDelegate>();

    ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission("get_user_info", login, 1, "100"));
    // Generation 3 reads a general pasteboard named after the bundle, flagged generalpastboard=1.
    EXPECT_EQ(openedURLs().front(), "mpemoOpensdkSSoLogin://SSoLogin/rezidar100/com.rezidar.rezidar100?generalpastboard=1");
    EXPECT_TRUE(deliverAnswer());
    ASSERT_EQ(pemo.received().size(), 1u);
    const auto request = pemo.received()[0].request;
    ASSERT_TRUE(request);
    // The request the app read must hold exactly these five keys, with the permission as scope and
    // the app id under two names.
    EXPECT_EQ(*request, (ns::Dictionary{{"scope", "get_user_info"},
                                        {"app_id", "100"},
                                        {"client_id", "100"},
                                        {"app_name", "Host"},
                                        {"response_type", "token"}}));
    EXPECT_EQ(login->logins, 1);
    EXPECT_EQ(facade_->accessToken(), "TOK");
    EXPECT_EQ(facade_->openId(), "OID");
    EXPECT_NEAR(facade_->expirationDate().secondsSince1970, c.expiry, 0.01);
    EXPECT_EQ(facade_->encryToken(), "HASH");
    // The encrypted token also becomes the key of the script loader.
    EXPECT_EQ(RZWebViewLoadJs::getInstance()->key(), "HASH");
    EXPECT_FALSE(ui::Pasteboard::generalPasteboard()->dataForPasteboardType("com.rezidar.rezidar100"))
        << "a general answer is cleared when read";
    // Released before the next round's start() builds a new facade.
    facade_.reset();
  }
}

// One facade serves three hand-overs that differ only in the installed app and its generation.
TEST_F(KitLoginTest, OlderAppsAndMissingNamesRefuseTheNativeLogin) {
  start();
  auto login = std::make_shared<RecordingDelegate>();
  {
    qmtest::FakePemoSsoApp pemo(1);
    // Generation 1 refuses before any URL is opened.
    EXPECT_FALSE(OpenApi::niceAuthorizeWithPermission("p", login, 1, "100")) << "generation 1 cannot log in";
  }
  {
    qmtest::FakePemoSsoApp pemo(2);
    // An empty app id is refused too, even with a usable app.
    EXPECT_FALSE(OpenApi::niceAuthorizeWithPermission("p", login, 1, "")) << "no app id";
    ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission("p", login, 1, "100"));
    const std::string url = openedURLs().back();
    // Generation 2 gets a private pasteboard whose name starts with this prefix and is unique per
    // call, so only the prefix is checked.
    EXPECT_EQ(url.rfind("mpemoOpensdkSSoLogin://SSoLogin/rezidar100/qm.pasteboard.unique.", 0), 0u) << url;
    EXPECT_NE(url.find("?generalpastboard=0"), std::string::npos) << "generation 2 reads a private pasteboard";
    // A hand-over that went ahead keeps the login delegate for the answer.
    EXPECT_EQ(OpenApi::loginDelegate(), login);
  }
  {
    qmtest::FakeREdovSsoApp redov(3);
    ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission("p", login, 0, "100"));
    const std::string url = openedURLs().back();
    EXPECT_EQ(url.rfind("mredovopensdkapi://rdapp/rezidar100/qm.pasteboard.unique.", 0), 0u) << url;
    // The REdov URL carries an extra "/0" path segment before the query.
    EXPECT_NE(url.find("/0?generalpastboard=0"), std::string::npos) << url;
  }
}

// A hand-over answer with nothing on the pasteboard is reported as a cancelled login, i.e.
// rezidarDidNotLogin(true).
TEST_F(KitLoginTest, AnAppThatWroteNothingBackCancelledTheLoginOnlyForTheAppReturn) {
  start();
  auto login = std::make_shared<RecordingDelegate>();
  OpenApi::setLoginDelegate(login);
  EXPECT_TRUE(OpenApi::processMessage("rezidar100://rdapp/any/0"));
  EXPECT_EQ(login->notLogins, std::vector<bool>{true});

  // The script's hand-over has the facade as delegate and makes up no answer.
  EXPECT_TRUE(OpenApi::processMessageCallByOAuth("rezidar100://rdapp/any/0", facade_));
  // Through the script's path, no delegate hears a cancellation.
  EXPECT_EQ(session_->notLogins, std::vector<bool>{});

  // The same through a private pasteboard the application emptied.
  {
    qmtest::FakePemoSsoApp pemo(2);
    ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission("p", login, 1, "100"));
    EXPECT_TRUE(deliverAnswer());
  }
  // The emptied private pasteboard adds a second cancelled flag.
  EXPECT_EQ(login->notLogins, (std::vector<bool>{true, true}));

  EXPECT_FALSE(OpenApi::processMessage("other://rdapp/any/0")) << "another scheme";
}

// An answer with an open id but no token is a failed, not a cancelled, login: the flag is false,
// unlike the empty answer above.
TEST_F(KitLoginTest, ALoginAnswerWithoutTokenIsNoLogin) {
  qmtest::FakePemoSsoApp pemo(3);
  pemo.setAnswer({ns::Dictionary{{"openid", "OID"}}, std::nullopt, true});
  start();
  auto login = std::make_shared<RecordingDelegate>();
  ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission("p", login, 1, "100"));
  EXPECT_TRUE(deliverAnswer());
  EXPECT_EQ(login->logins, 0);
  EXPECT_EQ(login->notLogins, std::vector<bool>{false});
}

// session_ is replaced before start() so the facade uses this narrow delegate: the fallback plus
// two named selectors.
TEST_F(KitLoginTest, CommandAnswersReachTheDelegatesDeclaredCallbacksOnly) {
  session_ = std::make_shared<RecordingDelegate>(std::vector<Callback>{Callback::ResponseDidReceived},
                                                 std::vector<std::string>{"addTopicResponse:", "sendStoryResponse:"});
  start();
  struct Case {
    const char* command;
    const char* reaches;
  };
  // "AddTopic" and "1" map to named selectors; any other command, "rezidarDidLogout" included,
  // falls back to responseDidReceived: with the command text.
  for (const Case& c : {Case{"AddTopic", "addTopicResponse:"}, Case{"1", "sendStoryResponse:"},
                        Case{"007", "responseDidReceived:007"}, Case{"Dealloc", "responseDidReceived:Dealloc"},
                        Case{"rezidarDidLogout", "responseDidReceived:rezidarDidLogout"}}) {
    session_->answers.clear();
    // Cleared each round so deliverAnswer finds this round's answer URL and not an older one.
    ui::ApplicationRegistry::shared().resetForTesting();
    qmtest::FakeREdovSsoApp again(5);
    again.setAnswer({ns::Dictionary{{"response_data", responseArchive(7)}}, std::nullopt, true});
    ASSERT_TRUE(OpenApi::sendCommandToREdov(c.command, ns::Dictionary{{"k", "v"}})) << c.command;
    EXPECT_TRUE(deliverAnswer()) << c.command;
    ASSERT_EQ(session_->answers.size(), 1u) << c.command;
    EXPECT_EQ(session_->answers[0].first, c.reaches);
    // Seq 7 comes from responseArchive, showing the archived response itself reached the delegate.
    EXPECT_EQ(session_->answers[0].second->seq(), 7);
    // The app saw the command's dictionary as the request.
    EXPECT_EQ(again.received()[0].request, (ns::Dictionary{{"k", "v"}}));
  }
}

// Command 1 sent to Pemo is refused before any work: the pasteboard change count stays the same,
// no pasteboard name is recorded and no URL is opened.
TEST_F(KitLoginTest, CommandOneToPemoTouchesNoPasteboard) {
  qmtest::FakePemoSsoApp pemo(3);
  start();
  const int64_t before = ui::Pasteboard::generalPasteboard()->changeCount();
  EXPECT_FALSE(OpenApi::openPemoWithCommand(1, std::nullopt, ns::Dictionary{{"a", "b"}}));
  EXPECT_EQ(ui::Pasteboard::generalPasteboard()->changeCount(), before);
  EXPECT_EQ(OpenApi::lastPasteboardName(), std::nullopt);
  EXPECT_TRUE(openedURLs().empty());
}

// Each payload below is written under "rdappDataType" and must read back as nothing: a reader that
// accepts only plain values and a dictionary root.
TEST_F(KitLoginTest, AnswersHoldOnlyPlainValues) {
  start();
  auto login = std::make_shared<RecordingDelegate>();
  OpenApi::setLoginDelegate(login);
  auto board = ui::Pasteboard::pasteboardWithUniqueName();
  // An empty dictionary is saved first only to get a pasteboard name that
  // getDictionaryFromPasteBoard can look up.
  const std::string name = OpenApi::saveDictionary(ns::Dictionary{}, board);
  struct Case {
    const char* what;
    std::optional<ns::Data> bytes;
  };
  const Case cases[] = {
      {"not an archive", ns::dataFromString("garbage")},
      {"an array inside", ns::KeyedArchiver::archivedDataWithRootObject(
                              ns::Dictionary{{"openid", ns::Array{"a"}}, {"access_token", "T"}})},
      {"a date inside", ns::KeyedArchiver::archivedDataWithRootObject(ns::Dictionary{{"expires_in", ns::Date{5}}})},
      {"no dictionary", ns::KeyedArchiver::archivedDataWithRootObject(ns::Value("text"))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.bytes) << c.what;
    board->setData(*c.bytes, "rdappDataType");
    EXPECT_EQ(OpenApi::getDictionaryFromPasteBoard(name), std::nullopt) << c.what;
  }
  // The board still holds the last payload, which is not a dictionary.
  EXPECT_TRUE(OpenApi::processMessage("rezidar100://rdapp/x/0"));
  EXPECT_EQ(login->notLogins, std::vector<bool>{true}) << "an unreadable answer reads as a cancelled login";
  EXPECT_EQ(facade_->accessToken(), std::nullopt);
}

// Pairs with an empty key, no '=', or more than one '=' are dropped, and the last of repeated keys
// wins: "a=1&=2&b&c=3=4&a=5" gives only a=5.
TEST_F(KitLoginTest, QueryParsing) {
  struct Case {
    const char* text;
    ns::Dictionary parsed;
  };
  const Case cases[] = {
      {"no separator", {}},
      {"x?a=1&=2&b&c=3=4&a=5", {{"a", "5"}}},
      {"x?n%20m=v%C3%A9", {{"n m", "vé"}}},
      {"x?bad=%FF&ok=1", {{"ok", "1"}}},
      {"x?generalpastboard=1", {{"generalpastboard", "1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenApi::dictionaryByParseUrlFromSeparator(c.text, "?"), c.parsed) << c.text;
  // Same rules without a separator: "b" has no value and "%FF" does not decode, so only a and c
  // remain.
  EXPECT_EQ(RezidarOAuth::parseURLParams("a=1&b&c=%C3%A9&d=%FF"), (ns::Dictionary{{"a", "1"}, {"c", "é"}}));
}

// The script's dictionary is copied key by key in a set order that ends at the first missing key;
// "jsVersion" is missing here, so "bundleId" is never reached.
TEST_F(KitLoginTest, ScriptBuiltRequestsCarryTheirKeysUntilTheFirstMissing) {
  start();
  const std::string name = OpenApi::JS_saveDictionary(ns::Dictionary{{"permission", "a,b"},
                                                                      {"appid", "100"},
                                                                      {"ResponseType", "code"},
                                                                      {"bundleId", "skipped after the gap"}})
                               .stringValue();
  const auto saved = qmtest::FakeSsoApp::unarchive(
      *ui::Pasteboard::pasteboardWithName(name, false)->dataForPasteboardType("rdappDataType"));
  ASSERT_TRUE(saved);
  // Script-side names are renamed on the way, e.g. "ResponseType" becomes "response_type", and
  // "sdkv" is added.
  EXPECT_EQ(saved->get("response_type").stringValue(), "code");
  EXPECT_FALSE(saved->contains("bundleId")) << "\"jsVersion\" is missing, so the keys stop there";
  EXPECT_EQ(saved->get("sdkv").stringValue(), "2.2");

  const std::string type =
      OpenApi::JS_saveDictionaryByGeneralPastboardWithSchema(ns::Dictionary{{"appid", "100"}, {"appScheme", "rezidar9"}})
          .stringValue();
  // The general pasteboard is named "com.rezidar." plus the given scheme and recorded as the last
  // pasteboard name.
  EXPECT_EQ(type, "com.rezidar.rezidar9");
  EXPECT_EQ(OpenApi::lastPasteboardName(), type);
  // The same call from script through the openapi object, with no app id at all.
  EXPECT_EQ(run("openapi.saveDictionaryByGeneralPastboardWithSchema(JSON.stringify({appScheme: 'rezidar8'}))"),
            "com.rezidar.rezidar8");
}

// These methods answer with the strings "true" and "false" rather than bools, for the script that
// calls them.
TEST_F(KitLoginTest, LoginThroughGivenSchemesAndHosts) {
  qmtest::FakePemoSsoApp pemo(3);
  start();
  const ns::Dictionary params{{"permission", "all"},   {"PemoApiScheme", "mpemoOpensdkSSoLogin"},
                              {"PemoHost", "SSoLogin"}, {"appScheme", "rezidar100"},
                              {"appid", "100"},        {"ResponseType", "token"},
                              {"REdovApiScheme", "mredovopensdkapi"}, {"REdovHost", "rdapp"}};
  EXPECT_EQ(facade_->authorizeInPemoWithParams(params), "true");
  EXPECT_EQ(openedURLs().back(), "mpemoOpensdkSSoLogin://SSoLogin/rezidar100/com.rezidar.rezidar100?generalpastboard=1");
  // Only Pemo is installed, so the REdov hand-over fails.
  EXPECT_EQ(facade_->authorizeInREdovWithParams(params), "false") << "REdov is not installed";
  ns::Dictionary noId = params;
  noId.remove("appid");
  EXPECT_EQ(facade_->authorizeInPemoWithParams(noId), "false");
}

// ---- Login ----

TEST_F(KitLoginTest, AStoredTokenIsCheckedBeforeTheScriptLogsIn) {
  useServer();
  start();
  facade_->setAccessToken("TOK");
  facade_->setOpenId("OID");
  facade_->setExpirationDate(ns::Date::now().addingTimeInterval(60));

  server_.reply("GET", "/user/user_login_statis", qmtest::LoopbackReply::text("_Callback({\"ret\":0});"));
  // ret 0 means the stored token holds: the session delegate hears a login with no window opened
  // and no permissions handed to the script.
  EXPECT_TRUE(facade_->authorize({"get_user_info"}));
  ASSERT_TRUE(pumpUntil([&] { return session_->logins == 1; })) << "requests " << server_.requestCount() << " logins " << session_->logins;
  EXPECT_EQ(facade_->loginViewKit(), nullptr) << "no window";
  EXPECT_EQ(run("String(rezidar.zauth.permissions)"), "undefined");
  const auto request = server_.requests().at(0);
  // The check sends the app id as consumer key, the token, the open id, an empty encrypted token
  // and the SDK version.
  for (const char* part : {"oauth_consumer_key=100", "access_token=TOK", "openid=OID", "encrytoken=", "sdkv=2.2"}) {
    EXPECT_NE(request.query.find(part), std::string::npos) << part << " in " << request.query;
  }
  // The request is removed from the pending list once answered.
  EXPECT_TRUE(facade_->apiRequests().empty());

  // ret 1 means the token is refused, so the script login goes ahead with the permissions joined
  // by commas.
  server_.reply("GET", "/user/user_login_statis", qmtest::LoopbackReply::text("_Callback({\"ret\":1});"));
  facade_->authorize({"get_user_info", "add_topic"});
  ASSERT_TRUE(pumpUntil([&] { return run("String(rezidar.zauth.permissions)") != "undefined"; }));
  EXPECT_EQ(run("rezidar.zauth.permissions"), "get_user_info,add_topic");
  EXPECT_EQ(session_->logins, 1);

  // An answer that is no JSON is dropped.
  server_.reply("GET", "/user/user_login_statis", qmtest::LoopbackReply::text("<html>"));
  // Cleared so that the next check shows the third round set nothing.
  run("rezidar.zauth.permissions = undefined");
  facade_->authorize({"x"});
  // Waiting for the pending list to empty shows the answer was taken and dropped.
  ASSERT_TRUE(pumpUntil([&] { return facade_->apiRequests().empty(); }));
  EXPECT_EQ(run("String(rezidar.zauth.permissions)"), "undefined");
}

// A counter of script logins decides when the web view is rebuilt; whether it counts depends on
// the system version, so both are tried from a reset counter.
TEST_F(KitLoginTest, TheEleventhScriptLoginStartsOnAFreshWebView) {
  for (const char* version : {"7.0", "4.3"}) {
    ui::Device::currentDevice()->setSystemVersion(version);
    RezidarOAuth::resetJsCountForTesting();
    start();
    const auto first = facade_->webView();
    // Ten logins keep the same web view.
    for (int i = 0; i < 10; ++i) facade_->authorize({"p"}, true);
    EXPECT_EQ(facade_->webView(), first) << version;
    facade_->authorize({"p"}, true);
    if (std::string(version) == "7.0") {
      // On 7.0 the eleventh login gets a new web view, the counter starts again at 1, and the
      // script's native objects exist again.
      EXPECT_NE(facade_->webView(), first);
      EXPECT_EQ(RezidarOAuth::jsCount(), 1);
      EXPECT_EQ(run("typeof oauth"), "object") << "the natives are registered again";
    } else {
      EXPECT_EQ(facade_->webView(), first);
      EXPECT_EQ(RezidarOAuth::jsCount(), 0) << "the counter never moves on 4";
    }
    facade_.reset();
  }
}

// The web login first needs the app's URL scheme in its bundle, then a reachable network; failing
// either opens no window.
TEST_F(KitLoginTest, TheWebLoginNeedsTheSchemeAndTheNetwork) {
  installBundle(true, false);
  start();
  auto login = std::make_shared<RecordingDelegate>();
  EXPECT_FALSE(facade_->authorizeWithRezidarAppAuthInSafari(true, {"p"}, login));
  // A missing scheme shows exactly one configuration alert with this text and button.
  const auto alerts = alertsTitled("配置错误");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->message(), "应用工程配置错误，scheme没有配置，请参考SDK使用文档");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "我知道啦");
  EXPECT_EQ(facade_->loginViewKit(), nullptr);

  installBundle(true, true);
  // Zero flags read as unreachable.
  flags_->setFlags(0);
  EXPECT_FALSE(facade_->authorizeWithRezidarAppAuthInSafari(true, {"p"}, login));
  // Both the session delegate and the delegate given to the call are told there is no network.
  EXPECT_EQ(session_->noNetwork, 1);
  EXPECT_EQ(login->noNetwork, 1);
  EXPECT_EQ(facade_->loginViewKit(), nullptr);
}

TEST_F(KitLoginTest, WebLoginOutcomes) {
  start();
  struct Case {
    const char* what;
    std::function<void(RZLoginViewKit&)> finish;
    bool implementsNoNetwork;
    int logins;
    std::vector<bool> notLogins;
    int noNetwork;
    size_t alerts;
  };
  // Builds a finish step that reports a load failure with the given NSURLErrorDomain code, then
  // navigates to the cancel URL as closing the window would.
  auto networkError = [this](int64_t code) {
    return [this, code](RZLoginViewKit& k) {
      k.webViewControllerDidFailLoadWithError(*k.webViewController(), ns::Error::make("NSURLErrorDomain", code));
      navigate(k, "rezidar100://cancel");
    };
  };
  // -1001 is NSURLErrorTimedOut and -1009 NSURLErrorNotConnectedToInternet: only the latter counts
  // as no connection, and it goes to the no-network callback and an alert instead of a failed
  // login, or to nothing when that callback is missing.
  const Case cases[] = {
      {"token and open id",
       [this](RZLoginViewKit& k) { finishWithToken(k, "access_token=T&openid=O&expires_in=60"); }, true,
       1, {}, 0, 0},
      {"closed", [this](RZLoginViewKit& k) { navigate(k, "rezidar100://cancel"); }, true, 0, {true}, 0, 0},
      {"other error", networkError(-1001), true, 0, {false}, 0, 0},
      {"no connection", networkError(-1009), true, 0, {}, 1, 1},
      {"no connection, not implemented", networkError(-1009), false, 0, {}, 0, 0},
  };
  std::shared_ptr<RZLoginViewKit> first;
  for (const Case& c : cases) {
    ui::AlertView::resetForTesting();
    // Every case declares login and not-login; the no-network callback is added per case.
    std::vector<Callback> implemented{Callback::DidLogin, Callback::DidNotLogin};
    if (c.implementsNoNetwork) implemented.push_back(Callback::DidNotNetWork);
    auto login = std::make_shared<RecordingDelegate>(implemented);
    ASSERT_TRUE(facade_->authorizeWithRezidarAppAuthInSafari(true, {"p"}, login)) << c.what;
    auto kit = facade_->loginViewKit();
    ASSERT_TRUE(kit);
    // The first window's kit is kept to show that later logins reuse it.
    if (!first) first = kit;
    // While open, the login is entered in loginDict under the kit's serial.
    EXPECT_EQ(facade_->loginDict().count(*kit->serial()), 1u);
    EXPECT_TRUE(facade_->timer()) << "the network is watched while the window is open";
    c.finish(*kit);
    EXPECT_EQ(login->logins, c.logins) << c.what;
    EXPECT_EQ(login->notLogins, c.notLogins) << c.what;
    EXPECT_EQ(login->noNetwork, c.noNetwork) << c.what;
    EXPECT_EQ(alertsTitled("网络错误").size(), c.alerts) << c.what;
    // The network watch ends with every outcome.
    EXPECT_FALSE(facade_->timer()) << c.what;
  }
  // The token set in the first case stays, since no later case delivers one.
  EXPECT_EQ(facade_->accessToken(), "T");
  EXPECT_EQ(facade_->openId(), "O");
  EXPECT_EQ(facade_->loginViewKit(), first) << "the kit is reused, its data cleared";
}

// A redirect with a token but no open id makes the facade fetch the open id from /oauth2.0/m_me
// before the login counts.
TEST_F(KitLoginTest, AWebLoginWithoutOpenIdLooksItUp) {
  useServer();
  start();
  auto login = std::make_shared<RecordingDelegate>();
  // The open id comes in a callback wrapper: the JSON after "callback( ", thirteen characters cut
  // at the end.
  server_.reply("GET", "/oauth2.0/m_me",
                qmtest::LoopbackReply::text("callback( {\"openid\":\"LOOKED\"}" + std::string(13, ' ')));
  ASSERT_TRUE(facade_->authorizeWithRezidarAppAuthInSafari(true, {"p"}, login));
  auto kit = facade_->loginViewKit();
  const std::string serial = *kit->serial();
  finishWithToken(*kit, "access_token=T&expires_in=600");
  ASSERT_TRUE(pumpUntil([&] { return login->logins == 1; }));
  // The login's entry is removed once the open id arrives.
  EXPECT_EQ(facade_->loginDict().count(serial), 0u);
  EXPECT_TRUE(server_.requests().at(0).query.find("access_token=T") != std::string::npos);

  // Answers too short for the wrapper, or without keys, are dropped; the login's entry goes.
  const std::string padded = "callback( {}" + std::string(13, ' ');
  for (const char* message : {"callback( {}", padded.c_str(), "nothing"}) {
    ASSERT_TRUE(facade_->authorizeWithRezidarAppAuthInSafari(true, {"p"}, login));
    const std::string next = *facade_->loginViewKit()->serial();
    auto response = std::make_shared<APIResponse>();
    // Answers are matched to a login by sequence number, which is the kit's serial read as a
    // number.
    response->setSeq(std::stoi(next));
    response->setMessage(std::string(message));
    facade_->getOpenIdResponse(response);
    // Each bad answer removes the entry and reaches neither callback, so the counts stay at the
    // first login's.
    EXPECT_EQ(facade_->loginDict().count(next), 0u) << message;
    EXPECT_EQ(login->logins, 1) << message;
    EXPECT_TRUE(login->notLogins.empty()) << message;
  }
}

// While the web login window is open, a watch timer shows a network alert when the network is gone
// and never stacks a second copy.
TEST_F(KitLoginTest, TheNetworkAlertIsOnScreenOnceAtATime) {
  start();
  auto login = std::make_shared<RecordingDelegate>();
  ASSERT_TRUE(facade_->authorizeWithRezidarAppAuthInSafari(true, {"p"}, login));
  // Three seconds of ticks with a reachable network show nothing.
  clock_->advance(3);
  EXPECT_TRUE(alertsTitled("网络错误").empty()) << "reachable: no alert";

  // The timer asks every second; the change notification stops the watch.
  facade_->onTimer();
  flags_->setFlags(0);
  // One run-loop pass delivers the reachability change before the next tick.
  ns::RunLoop::main().runOnce(0);
  clock_->advance(1);
  facade_->onTimer();
  auto alerts = alertsTitled("网络错误");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->message(), "网络连接不可用。");
  alerts[0]->pressButton(0);
  facade_->onTimer();
  // After dismissal the next tick shows a new alert, and there is still exactly one.
  EXPECT_EQ(alertsTitled("网络错误").size(), 1u) << "a dismissed alert may come again";
}

// Logout tells the session delegate when it implements rezidarDidLogout, and the delegate passed
// in only when the session delegate does not, so exactly one of them hears it, or neither.
TEST_F(KitLoginTest, LogoutTellsTheSessionDelegateFirst) {
  struct Case {
    bool sessionImplements;
    bool givenImplements;
    int sessionTold;
    int givenTold;
  };
  for (const Case& c : {Case{true, false, 1, 0}, Case{true, true, 1, 0}, Case{false, true, 0, 1}}) {
    session_ = std::make_shared<RecordingDelegate>(
        c.sessionImplements ? std::vector<Callback>{Callback::DidLogout} : std::vector<Callback>{});
    start();
    facade_->setAccessToken("T");
    facade_->setExpirationDate(ns::Date::now().addingTimeInterval(60));
    EXPECT_TRUE(facade_->isSessionValid());
    auto given = std::make_shared<RecordingDelegate>(
        c.givenImplements ? std::vector<Callback>{Callback::DidLogout} : std::vector<Callback>{});
    facade_->logout(given);
    EXPECT_EQ(session_->logouts, c.sessionTold);
    EXPECT_EQ(given->logouts, c.givenTold);
    // Either way the token is cleared and the session is invalid.
    EXPECT_FALSE(facade_->isSessionValid());
    EXPECT_EQ(facade_->accessToken(), std::nullopt);
    facade_.reset();
  }
}

// Whether the facade reports a needed reauthorization depends on the delegate's declared
// callbacks, not only on the delegate's own answer.
TEST_F(KitLoginTest, ForwardingRulesOfTheFacade) {
  session_ = std::make_shared<RecordingDelegate>(std::vector<Callback>{Callback::NeedPerformReAuth});
  start();
  // Without DidUpdate declared, the facade answers true even though this delegate's method would
  // return false.
  EXPECT_TRUE(facade_->rezidarNeedPerformReAuth(*facade_)) << "the delegate lacks rezidarDidUpdate:";
  session_ = std::make_shared<RecordingDelegate>(
      std::vector<Callback>{Callback::NeedPerformReAuth, Callback::DidUpdate, Callback::NeedPerformIncrAuth});
  facade_->setSessionDelegate(session_);
  EXPECT_FALSE(facade_->rezidarNeedPerformReAuth(*facade_));
  // An incremental request with no permissions answers true.
  EXPECT_TRUE(facade_->rezidarNeedPerformIncrAuth(*facade_, {})) << "nothing to ask for";
}

// Session validity needs a token that has not expired; the open id is checked separately.
TEST_F(KitLoginTest, SessionValuesAndTheEncryptedToken) {
  start();
  EXPECT_FALSE(facade_->isSessionValid());
  EXPECT_EQ(facade_->localEncrytedToken(), std::nullopt);
  facade_->setAccessToken("TOK");
  facade_->setOpenId("OID");
  // With token and open id set, the local encrypted token is a fixed 32-hex-digit value for these
  // inputs.
  EXPECT_EQ(facade_->localEncrytedToken(), "06c12005fb4200f3614a3b6ba175e887");
  facade_->setExpirationDate(ns::Date::now().addingTimeInterval(-1));
  EXPECT_FALSE(facade_->isSessionValid()) << "expired";
  EXPECT_TRUE(facade_->isOpenIdValid());
  // Setting the token by hand leaves the received encrypted token unset.
  EXPECT_EQ(facade_->encrytoken(), std::nullopt);
  // The app's own base URL is "rezidar" plus the app id, as a scheme.
  EXPECT_EQ(facade_->getOwnBaseUrl(), "rezidar100://");

  struct Case {
    std::vector<std::string> schemes;
    const char* system;
    bool pemoSSO;
  };
  // Whether the installed Pemo supports single sign-on depends on its schemes and the system
  // version: the old scheme counts on 6.1 but not 7.0, the V2 scheme counts on 7.0.
  for (const Case& c : {Case{{"mpemoOpensdkSSoLogin"}, "6.1", true}, Case{{"mpemoOpensdkSSoLogin"}, "7.0", false},
                        Case{{"mpemoopensdkapiV2"}, "7.0", true}}) {
    ui::ApplicationRegistry::resetForTesting();
    installPeer("com.rezidar.mpemo", c.schemes);
    ui::Device::currentDevice()->setSystemVersion(c.system);
    EXPECT_EQ(RezidarOAuth::iphonePemoSupportSSOLogin(), c.pemoSSO) << c.system;
    // Installed is true in every case, whatever its schemes.
    EXPECT_TRUE(RezidarOAuth::iphonePemoInstalled());
  }
}

TEST_F(KitLoginTest, TheScriptOpensTheWebLoginWindow) {
  start();
  // The script passes its parameters as a JSON string and gets back the text "true" when the
  // window opens.
  EXPECT_EQ(run("String(oauth.authorizeInWebviewKitWithParams(JSON.stringify({permission: 'a,b', appid: '100', "
                "appScheme: 'rezidar100', redirecURI: 'auth://r', isAdd: '1', accessToken: 'T'})))"),
            "true");
  auto kit = facade_->loginViewKit();
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->permissions(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(kit->redirectURI(), "r") << "its scheme is cut off";
  // Extra parameters are renamed: isAdd becomes isadd and accessToken becomes access_token.
  EXPECT_EQ(kit->extraParams(), (ns::Dictionary{{"isadd", "1"}, {"access_token", "T"}}));
  finishWithToken(*kit, "access_token=T2&openid=O2&expires_in=60");
  EXPECT_EQ(session_->logins, 1) << "the facade was the login's delegate and passes it on";
  // The new token is also visible to the script.
  EXPECT_EQ(run("rezidar.oauth.accessToken"), "T2");
  EXPECT_EQ(run("oauth.authorizeInappWithParams(JSON.stringify({firstCallapp: 'Redov'}))"), "0");
}

// ---- Online status and preview scaling ----

class RecordingOnline : public PemoApiInterfaceDelegate {
 public:
  // Only the online-status answer is recorded; the request and response hooks do nothing.
  void onReq(const std::shared_ptr<PemoBaseReq>&) override {}
  void onResp(const std::shared_ptr<PemoBaseResp>&) override {}
  bool respondsToIsOnlineResponse() const override { return true; }
  void isOnlineResponse(const ns::Dictionary& statuses) override { answers.push_back(statuses); }
  std::vector<ns::Dictionary> answers;
};

TEST_F(KitLoginTest, OnlineStatusOfPemoNumbers) {
  struct Case {
    const char* reply;
    std::vector<std::string> uins;
    ns::Dictionary statuses;
  };
  // Entries are "online[i]=v;" indexed into the uins, 1 giving YES and 0 NO: a reply without the
  // last ';' or with a malformed entry gives an empty result, and entries past the last uin are
  // ignored.
  const Case cases[] = {
      {"online[0]=1;online[1]=0;", {"a", "b"}, {{"a", "YES"}, {"b", "NO"}}},
      {"online[0]=1", {"a"}, {}},
      {"online[0]=1;online[1]=1;online[2]=0;", {"a"}, {{"a", "YES"}}},
      {"short;online[1]=x;", {"a", "b"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PemoOpenApiUtility::dictionaryWithReturnString(c.reply, c.uins), c.statuses) << c.reply;
  }

  // Points the status request at server_; the host is reset at the end so later tests use the
  // default.
  PemoOpenApiUtility::setOnlineStatusHost("127.0.0.1:" + std::to_string(server_.port()));
  server_.reply("GET", "/getonline", qmtest::LoopbackReply::text("online[0]=1;online[1]=0;"));
  auto delegate = std::make_shared<RecordingOnline>();
  auto task = PemoApiTaskGetPemoUinOnlineStatues::initWithPemoUins({"123", "456"}, delegate);
  task->postOnMainThread();
  auto second = PemoApiTaskGetPemoUinOnlineStatues::initWithPemoUins({"9"}, delegate);
  // Both tasks are posted and released at once, but only the first sends a request while it runs.
  second->postOnMainThread();
  task.reset();
  second.reset();
  ASSERT_TRUE(pumpUntil([&] { return !delegate->answers.empty(); }));
  EXPECT_EQ(delegate->answers[0], (ns::Dictionary{{"123", "YES"}, {"456", "NO"}}));
  // The uins travel in the query joined by ':', each followed by one.
  EXPECT_EQ(server_.requests().at(0).query, "Type=1&123:456:");
  EXPECT_EQ(server_.requestCount(), 1u) << "one task at a time";
  // The test waits until no task is running before restoring the host.
  ASSERT_TRUE(pumpUntil([] { return !PemoApiTask::isRunning(); }));
  PemoOpenApiUtility::setOnlineStatusHost(std::nullopt);
}

// The scale fills the target, keeps the centre, and returns small, null or bad input as given or
// as null.
TEST_F(KitLoginTest, PreviewScalingCoversTheTargetAndKeepsTheMiddle) {
  auto small = std::make_shared<gfx::Image>(gfx::Bitmap(100, 50));
  // A picture smaller than the target on both sides comes back as the same object, unscaled.
  EXPECT_EQ(UIImageScaleSizeToFill(small, 140, 140), small);
  EXPECT_EQ(UIImageScaleSizeToFill(nullptr, 140, 140), nullptr);
  // A negative target size gives null.
  EXPECT_EQ(UIImageScaleSizeToFill(small, -1, 140), nullptr);

  // A tall picture: red top quarter, green middle half, blue bottom quarter.
  gfx::Bitmap tall(280, 560);
  for (int y = 0; y < 560; ++y) {
    const gfx::Pixel p = y < 140 ? gfx::Pixel{255, 0, 0, 255} : y < 420 ? gfx::Pixel{0, 255, 0, 255} : gfx::Pixel{0, 0, 255, 255};
    for (int x = 0; x < 280; ++x) tall.setPixel(x, y, p);
  }
  // 280×560 into 140×140: scale max(140/280, 140/560) = 0.5 gives 140×280, and its middle 140 rows
  // are source rows 140 to 419, exactly the green band.
  const auto scaled = UIImageScaleSizeToFill(std::make_shared<gfx::Image>(tall), 140, 140);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->size(), (gfx::Size{140, 140}));
  // Points sit one pixel in from each edge plus the centre, and all must be pure green with no
  // red.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {138, 1}, {70, 70}, {1, 138}, {138, 138}}) {
    const gfx::Pixel p = scaled->colorAtPixel(x, y);
    EXPECT_EQ(p.g, 255) << x << "," << y;
    EXPECT_EQ(p.r, 0) << x << "," << y;
  }
}

}  // namespace
