// The Sayo exchange with a fake Sayo application, below and from system version 7.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_authorize_web_view.h"
#include "src/sdk/sayo/sy_requests.h"
#include "peers/sayo_app.h"
#include "tests/support/main_loop.h"

namespace {

using qmpeers::SayoApp;

constexpr const char* kAppKey = "418305927";

class RecordingSayoDelegate : public SayoSDKDelegate {
 public:
  void didReceiveSayoRequest(const std::shared_ptr<SYBaseRequest>& request) override { requests.push_back(request); }
  void didReceiveSayoResponse(const std::shared_ptr<SYBaseResponse>& response) override { responses.push_back(response); }
  std::vector<std::shared_ptr<SYBaseRequest>> requests;
  std::vector<std::shared_ptr<SYBaseResponse>> responses;
};

// Routes incoming URLs as the application delegate does: the Sayo callback scheme to the kit.
class RoutingAppDelegate : public ui::ApplicationDelegate {
 public:
  explicit RoutingAppDelegate(std::shared_ptr<SayoSDKDelegate> sayo) : sayo_(std::move(sayo)) {}
  bool openURL(ui::Application&, const std::string& url, const std::string& source, const ns::Value&) override {
    urls.push_back({url, source});
    // rfind with position 0 is a starts-with test: only URLs beginning with "sy418305927" reach
    // the kit. Every URL is recorded first, with its source application, so tests can check who
    // opened the application.
    if (url.rfind(std::string("sy") + kAppKey, 0) == 0) return SayoSDK::handleOpenURL(url, sayo_);
    return false;
  }
  std::vector<std::pair<std::string, std::string>> urls;

 private:
  std::shared_ptr<SayoSDKDelegate> sayo_;
};

// Each test runs twice, once under system version "6.1" and once under "7.0", because the exchange
// differs on each side of 7.
class SayoExchangeTest : public qmtest::MainLoopTest, public ::testing::WithParamInterface<const char*> {
 protected:
  SayoExchangeTest() {
    SayoSDK::resetForTesting();
    ui::Application::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::AlertView::resetForTesting();
    SYAuthorizeWebView::resetForTesting();
    ui::Device::resetForTesting();
    // Each fixture gets its own temporary pasteboard folder, which the destructor removes through
    // sharedFolder before resetting.
    ui::Pasteboard::resetForTesting(ns::paths::makeTemporaryDirectory("sayo-exchange"));
    ui::Device::currentDevice()->setSystemVersion(GetParam());
    // The only URL scheme declared is "sy" plus the app key, the scheme RoutingAppDelegate hands
    // to the kit.
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(ns::Dictionary{
        {"CFBundleIdentifier", "com.velmor.quillmere"},
        {"CFBundleDisplayName", "秘密"},
        {"CFBundleURLTypes", ns::Array{ns::Dictionary{{"CFBundleURLSchemes", ns::Array{std::string("sy") + kAppKey}}}}},
    }));
    ui::Application::sharedApplication()->setDelegate(app_);
  }
  ~SayoExchangeTest() override {
    SayoSDK::resetForTesting();
    ns::Bundle::setMainBundle(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(ui::Pasteboard::sharedFolder(), ec);
    ui::Pasteboard::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::AlertView::resetForTesting();
    SYAuthorizeWebView::resetForTesting();
    ui::Device::resetForTesting();
    ui::Application::resetForTesting();
  }

  // Runs what the main loop has waiting, without waiting for more.
  static void drain() {
    // runOnce(0) returns false once nothing is ready, so the loop ends without advancing time or
    // waiting for timers.
    while (ns::RunLoop::main().runOnce(0)) {
    }
  }

  // A string comparison: "6.1" < "7" gives false and "7.0" >= "7" gives true, matching the two
  // instantiated versions.
  bool modern() const { return std::string(GetParam()) >= "7"; }

  static std::shared_ptr<SYSendMessageToSayoRequest> share(int64_t secretID) {
    auto image = SYImageObject::object();
    image->setImageData(ns::Data{0xff, 0xd8, 0xff, 0xd9});
    auto message = SYMessageObject::message();
    message->setText("今天的秘密");
    message->setImageObject(image);
    auto request = SYSendMessageToSayoRequest::requestWithMessage(message);
    // The userInfo is what later comes back as requestUserInfo on the response.
    request->setUserInfo(ns::Dictionary{{"secretID", secretID}});
    return request;
  }

  // Whether the exchange left nothing behind for these objects.
  bool pasteboardsGone(const std::string& requestID, const std::string& responseID) const {
    // On the modern path the general pasteboard must end up empty. Below 7 each object has its own
    // named board, and this check passes only when both lookups find nothing.
    if (modern()) return ui::Pasteboard::generalPasteboard()->numberOfItems() == 0;
    return !ui::Pasteboard::pasteboardWithName(qmpeers::SayoApp::pasteboardName("request", requestID), false) &&
           !ui::Pasteboard::pasteboardWithName(qmpeers::SayoApp::pasteboardName("response", responseID), false);
  }

  std::shared_ptr<RecordingSayoDelegate> sayo_ = std::make_shared<RecordingSayoDelegate>();
  std::shared_ptr<RoutingAppDelegate> app_ = std::make_shared<RoutingAppDelegate>(sayo_);
};

INSTANTIATE_TEST_SUITE_P(SystemVersions, SayoExchangeTest, ::testing::Values("6.1", "7.0"));

TEST_P(SayoExchangeTest, ShareComesBackToTheDelegateAfterTheCallReturned) {
  qmpeers::SayoApp sayoApp;
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  // 9007199254740993 is 2^53 + 1, which no double holds exactly, so the equality checks below show
  // the value travels as an integer.
  auto request = share(int64_t{9007199254740993});

  ASSERT_TRUE(SayoSDK::sendRequest(request));
  // The response is delivered after sendRequest returns, never during the call, so the list is
  // still empty here and the test pumps for it.
  EXPECT_TRUE(sayo_->responses.empty());
  ASSERT_TRUE(pumpUntil([&] { return !sayo_->responses.empty(); }));

  auto received = sayoApp.received();
  ASSERT_EQ(received.size(), 1u);
  // The Sayo app is opened through its own scheme with the request's ID and the kit's version
  // "2.4".
  EXPECT_EQ(received[0].url, "sayosdk://request?id=" + *request->requestID() + "&sdkversion=2.4");
  ASSERT_TRUE(received[0].object);
  EXPECT_EQ(received[0].object->get("__class"), ns::Value("SYSendMessageToSayoRequest"));
  EXPECT_EQ(received[0].object->get("message")["text"], ns::Value("今天的秘密"));
  EXPECT_EQ(received[0].object->get("message")["__class"], ns::Value("SYMessageObject"));
  ASSERT_TRUE(received[0].app);
  EXPECT_EQ(received[0].app->get("appKey"), ns::Value(kAppKey));
  EXPECT_EQ(received[0].app->get("bundleID"), ns::Value("com.velmor.quillmere"));
  EXPECT_EQ(received[0].userInfo, (ns::Dictionary{{"secretID", int64_t{9007199254740993}}}));
  EXPECT_EQ(received[0].sdkVersion, "2.4");

  ASSERT_EQ(sayo_->responses.size(), 1u);
  auto response = std::dynamic_pointer_cast<SYSendMessageToSayoResponse>(sayo_->responses[0]);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->statusCode(), 0);
  EXPECT_EQ(response->requestID(), request->requestID());
  EXPECT_EQ(response->requestUserInfo(), (ns::Dictionary{{"secretID", int64_t{9007199254740993}}}));
  EXPECT_EQ(response->app()->bundleID(), qmpeers::SayoApp::kBundleID);
  // The response ID comes from the delivered response, since the fake Sayo app wrote it.
  EXPECT_TRUE(pasteboardsGone(*request->requestID(), *response->responseID()));
  // The cache bridges one answer only.
  EXPECT_TRUE(SayoSDK::requestUserInfoCache().empty());
  // The response URL reached this application with the Sayo app's bundle ID as its source.
  EXPECT_EQ(app_->urls.at(0).second, qmpeers::SayoApp::kBundleID);
}

TEST_P(SayoExchangeTest, WithoutTheSayoAppThePromptsCancelAnswersMinusFour) {
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  auto quiet = share(7);
  // With the install page turned off, a missing Sayo app makes sendRequest fail at once and no
  // prompt appears.
  quiet->setShouldOpenSayoAppInstallPageIfNotInstalled(false);
  EXPECT_FALSE(SayoSDK::sendRequest(quiet));
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView(), nullptr);

  auto request = share(7);
  // With the default setting, the send succeeds and a prompt is shown instead.
  ASSERT_TRUE(SayoSDK::sendRequest(request));
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->message(), "未安装赛约客户端，\n是否现在去下载？");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "以后再说");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "现在下载");

  // Cancelling answers -4 asynchronously. The answer reaches the delegate through the
  // application's own URL, with the kit's Sayo bundle ID as source.
  ASSERT_TRUE(alert->pressButton(alert->cancelButtonIndex()));
  EXPECT_TRUE(sayo_->responses.empty());
  ASSERT_TRUE(pumpUntil([&] { return !sayo_->responses.empty(); }));
  auto response = std::dynamic_pointer_cast<SYSendMessageToSayoResponse>(sayo_->responses[0]);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->statusCode(), -4);
  EXPECT_EQ(response->requestID(), request->requestID());
  EXPECT_EQ(response->requestUserInfo(), (ns::Dictionary{{"secretID", 7}}));
  EXPECT_EQ(app_->urls.at(0).second, SayoSDK::kSayoAppBundleID);
}

TEST_P(SayoExchangeTest, ThePromptsDownloadButtonOpensTheDownloadPageAndClearsTheRequest) {
  // An application registered for "http" gives the download URL somewhere to go.
  auto store = std::make_shared<ui::PeerApplication>("com.example.browser", std::vector<std::string>{"http"});
  ui::ApplicationRegistry::shared().install(store);
  SayoSDK::setHosts({.download = "http://download.sayo.test"});
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  auto request = share(7);
  ASSERT_TRUE(SayoSDK::sendRequest(request));
  // Until the prompt is answered, the request's pasteboard still exists.
  ASSERT_TRUE(qmpeers::SayoApp::pasteboard(qmpeers::SayoApp::pasteboardName("request", *request->requestID()), false));

  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert->pressButton(alert->firstOtherButtonIndex()));
  ASSERT_TRUE(pumpUntil([&] { return !store->receivedURLs().empty(); }));
  EXPECT_EQ(store->receivedURLs()[0].url, "http://download.sayo.test/appdetail.php?appID=10560");
  // Pressing download removes the request's board and delivers no response. The empty response ID
  // keeps the old-system check to the request board.
  EXPECT_TRUE(pasteboardsGone(*request->requestID(), ""));
  EXPECT_TRUE(sayo_->responses.empty());
}

TEST_P(SayoExchangeTest, AnOldSayoAppGetsAnAnswerOfMinusNinetyNineThroughTheAppsOwnURLs) {
  qmpeers::SayoApp oldApp(qmpeers::SayoApp::Kind::Old);
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  // An installed old Sayo app reports "1.0" through the deprecated probe.
  EXPECT_EQ(SayoSDK::deprecatedSayoAppSupportMaxSDKVersion(), "1.0");
  auto request = share(1);
  ASSERT_TRUE(SayoSDK::sendRequest(request));
  ASSERT_TRUE(pumpUntil([&] { return !sayo_->responses.empty(); }));

  // The -99 answer is made by the kit and sent to this application's own scheme, so the old app
  // receives nothing and exactly one URL arrives here.
  EXPECT_EQ(sayo_->responses[0]->statusCode(), -99);
  EXPECT_EQ(sayo_->responses[0]->requestID(), request->requestID());
  EXPECT_TRUE(sayo_->responses[0]->isKindOf(SYSendMessageToSayoResponse::staticClass()));
  EXPECT_TRUE(oldApp.received().empty());
  ASSERT_EQ(app_->urls.size(), 1u);
  EXPECT_EQ(app_->urls[0].first.rfind(std::string("sy") + kAppKey + "://response?id=", 0), 0u);
}

TEST_P(SayoExchangeTest, NothingIsSentBeforeRegistrationOrWhenAChecksFails) {
  qmpeers::SayoApp sayoApp;
  // Debug mode makes the kit log, so each failure below leaves two log lines.
  SayoSDK::enableDebugMode(true);
  ns::LogCapture log;
  EXPECT_FALSE(SayoSDK::sendRequest(share(1)));

  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  auto empty = SYSendMessageToSayoRequest::requestWithMessage(SYMessageObject::message());
  EXPECT_FALSE(SayoSDK::sendRequest(empty));
  // Called directly, the request has no app set, which fails the third check; sendRequest did not
  // fail this way above.
  EXPECT_FALSE(SayoSDK::openAppWithTransferObject(share(1)));  // no app identity
  // Runs anything the three failed sends queued before checking that nothing was opened, received
  // or shown.
  drain();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "SayoSDK openAppWithTransferObject",
                             "SayoSDK send SYSendMessageToSayoRequest error : 尚未注册第三方应用，请先调用 [SayoSDK registerApp:] 方法注册",
                             "SayoSDK openAppWithTransferObject",
                             "SayoSDK send SYSendMessageToSayoRequest error : 消息中文本内容、图片内容和多媒体内容必须至少有一项不能为空",
                             "SayoSDK openAppWithTransferObject",
                             "SayoSDK send SYSendMessageToSayoRequest error : object.app 不能为空",
                         }));
  EXPECT_TRUE(sayoApp.received().empty());
  EXPECT_TRUE(ui::ApplicationRegistry::shared().openedURLs().empty());
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView(), nullptr);
}

TEST_P(SayoExchangeTest, IncomingURLsOfOtherSchemesOrWithoutIdCallNothing) {
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  // A foreign scheme, or "sy" with another key, is not claimed: the result is false.
  EXPECT_FALSE(SayoSDK::handleOpenURL("rezidar123://response?id=1", sayo_));
  EXPECT_FALSE(SayoSDK::handleOpenURL("sy999://response?id=1", sayo_));
  // The registered scheme is claimed and true is returned even when nothing can be delivered: no
  // id, an unknown id, or an unknown host.
  EXPECT_TRUE(SayoSDK::handleOpenURL(std::string("sy") + kAppKey + "://request", sayo_));
  EXPECT_TRUE(SayoSDK::handleOpenURL(std::string("sy") + kAppKey + "://response?id=unknown", sayo_));
  EXPECT_TRUE(SayoSDK::handleOpenURL(std::string("sy") + kAppKey + "://other?id=x", sayo_));
  EXPECT_TRUE(sayo_->requests.empty());
  EXPECT_TRUE(sayo_->responses.empty());

  // Before registration the bare "sy" prefix is taken.
  SayoSDK::resetForTesting();
  // With no key registered, any URL starting with "sy" is claimed.
  EXPECT_TRUE(SayoSDK::handleOpenURL("sy1://request", sayo_));
}

TEST_P(SayoExchangeTest, AResponseWithoutSdkVersionIsStillRead) {
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  auto response = SYBaseResponse::response();
  response->setStatusCode(-3);
  response->setRequestID("gone");
  response->setApp(SayoSDK3rdApp::currentApp());
  // The response is written to its pasteboard without going through a request, and the URL below
  // carries no sdkversion.
  response->writeToPasteboard();
  EXPECT_TRUE(SayoSDK::handleOpenURL(std::string("sy") + kAppKey + "://response?id=" + *response->responseID(), sayo_));
  ASSERT_EQ(sayo_->responses.size(), 1u);
  EXPECT_EQ(sayo_->responses[0]->statusCode(), -3);
  // The version read back is "2.4", the value a fresh response already carries.
  EXPECT_EQ(sayo_->responses[0]->sdkVersion(), "2.4");
  // No cached request has the ID "gone", so there is no userInfo to attach.
  EXPECT_EQ(sayo_->responses[0]->requestUserInfo(), std::nullopt);
}

TEST_P(SayoExchangeTest, AnInvalidIncomingRequestIsAnsweredMinusNinetyNineHalfASecondLater) {
  qmpeers::SayoApp sayoApp;
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  SayoSDK::enableDebugMode(true);
  ns::LogCapture log;
  // A share request may be sent by this application, not received by it.
  const std::string id = sayoApp.sendRequest(kAppKey, "SYSendMessageToSayoRequest");
  ASSERT_TRUE(pumpUntil([&] { return !app_->urls.empty(); }));
  EXPECT_TRUE(sayo_->requests.empty());
  EXPECT_TRUE(log.contains("SayoSDK didReceiveUnSupportedRequest error : 不允许接收此种类型的数据 "
                           "SYSendMessageToSayoRequest (SYSendMessageToSayoRequest)"));

  // After 0.4 s, draining runs only what is already due, and the answer has not gone yet. At 0.5 s
  // it is sent.
  clock_->advance(0.4);
  drain();
  EXPECT_TRUE(sayoApp.received().empty());
  clock_->advance(0.1);
  ASSERT_TRUE(pumpUntil([&] { return !sayoApp.received().empty(); }));

  auto answer = sayoApp.received()[0];
  EXPECT_EQ(answer.type, "response");
  ASSERT_TRUE(answer.object);
  EXPECT_EQ(answer.object->get("__class"), ns::Value("SYBaseResponse"));
  EXPECT_EQ(answer.object->get("statusCode"), ns::Value(-99));
  // The -99 answer carries the incoming request's ID.
  EXPECT_EQ(answer.object->get("requestID"), ns::Value(id));
  // Back to the requester it came from.
  ASSERT_TRUE(answer.app);
  EXPECT_EQ(answer.app->get("bundleID"), ns::Value(qmpeers::SayoApp::kBundleID));
}

TEST_P(SayoExchangeTest, AValidIncomingRequestReachesTheDelegateAndStaysOnItsPasteboard) {
  qmpeers::SayoApp sayoApp;
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  const std::string id = sayoApp.sendRequest(kAppKey, "SYProvideMessageForSayoRequest");
  ASSERT_TRUE(pumpUntil([&] { return !sayo_->requests.empty(); }));
  auto request = std::dynamic_pointer_cast<SYProvideMessageForSayoRequest>(sayo_->requests[0]);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->requestID(), id);
  EXPECT_EQ(request->app()->bundleID(), qmpeers::SayoApp::kBundleID);
  // A valid incoming request's pasteboard is left with items after delivery.
  EXPECT_TRUE(qmpeers::SayoApp::pasteboard(qmpeers::SayoApp::pasteboardName("request", id), false)->numberOfItems() > 0);

  // The answer goes back to the Sayo application as a response.
  auto answer = request->makeAssociatedResponse(0);
  auto provided = std::dynamic_pointer_cast<SYProvideMessageForSayoResponse>(answer);
  ASSERT_NE(provided, nullptr);
  provided->setMessage(SYMessageObject::message());
  // An empty message fails the response's validation, so nothing is sent. After text is added the
  // same response passes.
  EXPECT_FALSE(SayoSDK::sendResponse(provided));
  provided->message()->setText("给你");
  ASSERT_TRUE(SayoSDK::sendResponse(provided));
  ASSERT_TRUE(pumpUntil([&] { return !sayoApp.received().empty(); }));
  auto got = sayoApp.received()[0];
  // A response opens the Sayo app with "response" in place of "request" and its own response ID.
  EXPECT_EQ(got.url, "sayosdk://response?id=" + *provided->responseID() + "&sdkversion=2.4");
  ASSERT_TRUE(got.object);
  EXPECT_EQ(got.object->get("__class"), ns::Value("SYProvideMessageForSayoResponse"));
  EXPECT_EQ(got.object->get("requestID"), ns::Value(id));
  EXPECT_EQ(got.object->get("message")["text"], ns::Value("给你"));
}

TEST_P(SayoExchangeTest, ProbesTellTheCurrentAnOldOrNoSayoApp) {
  // With no Sayo app installed, every probe reports absence and openSayoApp opens nothing.
  EXPECT_EQ(SayoSDK::getSayoAppSupportMaxSDKVersion(), std::nullopt);
  EXPECT_FALSE(SayoSDK::isSayoAppInstalled());
  EXPECT_FALSE(SayoSDK::openSayoApp());
  {
    qmpeers::SayoApp oldApp(qmpeers::SayoApp::Kind::Old);
    EXPECT_TRUE(SayoSDK::isSayoAppInstalled());
    // The old app is uninstalled again when this scope ends.
    EXPECT_TRUE(SayoSDK::openSayoApp());
  }
  qmpeers::SayoApp current;
  EXPECT_EQ(SayoSDK::getSayoAppSupportMaxSDKVersion(), "2.4");
  EXPECT_TRUE(SayoSDK::openSayoApp());
  auto opened = ui::ApplicationRegistry::shared().openedURLs();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].url, "sayoapp://");
  EXPECT_EQ(opened[1].url, "sayosdk://");
  EXPECT_EQ(SayoSDK::getSDKVersion(), "2.4");
  EXPECT_EQ(SayoSDK::getSayoAppInstallUrl(), "http://store.sayo.invalid/cn/app/id900000017?mt=8");
}

TEST_P(SayoExchangeTest, PasteboardsThatDoNotDecodeAreIgnored) {
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  // Four boards that fail to decode: raw bytes that are no archive, a string where data belongs,
  // an archive naming a class outside the tables, and an archived array next to an app entry of
  // raw bytes.
  const std::vector<std::vector<ui::PasteboardItem>> boards = {
      {ns::Dictionary{{"transferObject", ns::Data{'b', 'p', 'l', 'i', 's', 't'}}}},
      {ns::Dictionary{{"transferObject", "not an archive"}}},
      {ns::Dictionary{{"transferObject",
                       *ns::KeyedArchiver::archivedDataWithRootObject(ns::Dictionary{{"__class", "NSFileManager"}, {"responseID", "x"}})}}},
      {ns::Dictionary{{"transferObject", *ns::KeyedArchiver::archivedDataWithRootObject(ns::Array{1, 2})}},
       ns::Dictionary{{"app", ns::Data{1, 2, 3}}}},
  };
  for (const auto& items : boards) {
    // Each board is created again under the same name before it is filled.
    auto board = qmpeers::SayoApp::pasteboard(qmpeers::SayoApp::pasteboardName("response", "x"), true);
    board->setItems(items);
    // The URL is claimed every time, yet no response is delivered.
    EXPECT_TRUE(SayoSDK::handleOpenURL(std::string("sy") + kAppKey + "://response?id=x", sayo_));
  }
  EXPECT_TRUE(sayo_->responses.empty());
}

TEST_P(SayoExchangeTest, AuthorizeRequestsGoToTheWebViewWithoutACurrentSayoApp) {
  ASSERT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  auto request = std::make_shared<SYAuthorizeRequest>();
  request->setRedirectURI("https://example.invalid/back");
  // With no current Sayo app, an authorize request opens the web view rather than the install
  // prompt.
  ASSERT_TRUE(SayoSDK::sendRequest(request));
  ASSERT_EQ(SYAuthorizeWebView::shownViews().size(), 1u);
  auto view = SYAuthorizeWebView::shownViews()[0];
  EXPECT_EQ(view->authorizeRequest(), request);
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView(), nullptr);

  // Its answer is hidden away and delivered through the application's own URLs.
  auto response = std::make_shared<SYAuthorizeResponse>();
  response->setStatusCode(-1);
  response->setRequestID(request->requestID());
  // Handing over the web view's answer closes that view. The response then reaches the delegate
  // later, through the application's own URLs.
  SayoSDK::didReceiveAuthorizeResponse(response, *view);
  EXPECT_TRUE(SYAuthorizeWebView::shownViews().empty());
  ASSERT_TRUE(pumpUntil([&] { return !sayo_->responses.empty(); }));
  EXPECT_EQ(sayo_->responses[0]->statusCode(), -1);
  EXPECT_TRUE(sayo_->responses[0]->isKindOf(SYAuthorizeResponse::staticClass()));
}

}  // namespace
