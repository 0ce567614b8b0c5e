// The application delegate: launch, remote notifications, the push channel's answers, the return
// to the foreground, URL routing and the share answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/device/audio_services.h"
#include "platform/foundation/log.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/api/zarn_reading.h"
#include "src/global/qm_vendor_entry.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/share/pemo_api_req.h"
#include "src/sdk/pemo/share/pemo_web_view_kit.h"
#include "src/guide/qm_guide_view_controller.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/kalo/kl_objects.h"
#include "peers/kalo_app.h"
#include "src/sdk/sayo/sy_requests.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "src/util/base64.h"
#include "src/homepage/qm_contact_declare_view.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// Builds a push payload as the delegate receives it: an alert under "aps", and the space-separated
// fields under "content", base64-encoded. In the tests below, the fields are the count, the secret
// id, the first id, the type and the city, in that order. The tests also send payloads with fewer
// fields.
ns::Dictionary pushWith(const std::string& decoded) {
  return ns::Dictionary{{"aps", ns::Dictionary{{"alert", "有新评论"}}},
                        {"content", ns::Value(*Base64::base64EncodedString(decoded))}};
}

// Records the objects of one in-app notification.
struct Heard {
  // Observes notifications of this name from any sender, since the object filter is null. The
  // callback captures this, so the observer is tied to this object's address for as long as it
  // lives.
  explicit Heard(const char* name) {
    ns::NotificationCenter::defaultCenter().addObserver(this, name, nullptr,
                                                        [this](const ns::Notification& n) { objects.push_back(n.object); });
  }
  // Removes the observer by the same pointer that registered it, so posts made after the scope
  // ends no longer reach the vector.
  ~Heard() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
  // Holds the objects in posting order; the tests read its size as the number of posts.
  std::vector<ns::Value> objects;
};

using AppDelegateTest = LaunchTest;
using qmpeers::KaloApp;

// --- Launch

TEST_F(AppDelegateTest, LaunchWithoutATokenPutsTheWelcomeScreenOverTheHomePageWithTheBarHidden) {
  // Launches twice: first signed out, then signed in. The second pass signs in before its launch,
  // and nothing in between signs out again.
  for (bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn ? "signed in" : "signed out");
    if (signedIn) signIn();
    // Clears the application between the two launches, so the second one's stack, subviews and bar
    // state come from its own launch alone.
    ui::Application::resetForTesting();
    // Captures only this launch's log, so a nib that fails to load shows up as that message.
    ns::LogCapture log;
    launch();
    EXPECT_FALSE(log.contains("Could not load the nib"));
    auto stack = navigation()->viewControllers();
    // Signed out, the stack holds the home page with the guide above it, which makes 2. Signed in,
    // it holds the home page alone, which makes 1.
    ASSERT_EQ(stack.size(), signedIn ? 1u : 2u);
    EXPECT_TRUE(home());
    // Only the screen on top loads its view: the home page's, with its address-book explanation,
    // waits until the welcome screen has gone.
    EXPECT_EQ(home()->isViewLoaded(), signedIn);
    // The guide must be the last controller in the stack, that is, the one on top.
    if (!signedIn) EXPECT_TRUE(std::dynamic_pointer_cast<QMGuideViewController>(stack.back()));
    // The address book was never asked about; its explanation lies over the home page alone.
    const auto& laid = navigation()->view()->subviews();
    // Looks only at the navigation view's direct subviews for the address-book explanation.
    const bool explained = std::any_of(laid.begin(), laid.end(), [](const ui::ViewPtr& view) {
      return std::dynamic_pointer_cast<QMContactDeclareView>(view) != nullptr;
    });
    EXPECT_EQ(explained, signedIn);
    // The bar is hidden exactly when the guide is showing, so only in the signed-out pass.
    EXPECT_EQ(navigation()->isNavigationBarHidden(), !signedIn);
  }
  // What the launch registers, whoever is signed in.
  EXPECT_EQ(application().statusBarStyle(), ui::StatusBarStyle::LightContent);
  // These registrations are read after the second, signed-in launch; they are expected to be the
  // same either way.
  EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
  // The enabled remote notification types are compared as one raw value.
  EXPECT_EQ(application().enabledRemoteNotificationTypes(), 7u);
  EXPECT_EQ(application().keyWindow(), delegate_->window());
  EXPECT_EQ(SayoSDK::registeredAppKey(), std::optional<std::string>("418305927"));
  EXPECT_TRUE(SayoSDK::isDebugMode());
  EXPECT_EQ(KLApi::registeredAppID(), std::optional<std::string>("kl3d9f0c2a71b84e56"));
  EXPECT_EQ(QMAnalytics::startedKey(), std::optional<std::string>("4f1a7c2e9b0d58e63a1c4b7d"));
  auto bar = ui::NavigationBar::appearance().backgroundImage(ui::BarMetrics::Default);
  // The assertion's message names the image the bar appearance is expected to carry.
  ASSERT_TRUE(bar) << "the generator draws navigationbar_background.png";
  EXPECT_EQ(bar->name(), "navigationbar_background.png");
  // The shared delegate must be the very object the fixture launched, compared as a pointer.
  EXPECT_EQ(QMGlobal::shareAppDelegate(), std::static_pointer_cast<ui::ApplicationDelegate>(delegate_));
}

// Setting a city name while location updates are running must stop them, whichever city it is.
TEST_F(AppDelegateTest, AnyCityFoundStopsLocationUpdates) {
  signIn();
  launch();
  auto global = QMGlobal::shareInstance();
  global->startLocation();
  ASSERT_TRUE(global->locationManager()->isUpdatingLocation());
  global->setCurrentCityName(std::string("杭州"));
  EXPECT_FALSE(global->locationManager()->isUpdatingLocation());
}

// --- Remote notifications

class RemoteNotificationTest : public LaunchTest {
 protected:
  // Signed in, with a server secret of id 1024 and first id 77 in 北京, launched and then made
  // inactive.
  RemoteNotificationTest() {
    signIn();
    addSecretWithID(1024, 77, "北京");
    launch();
    // Opened from the alert: the application comes to the front inactive.
    application().resignActive();
    // The badge is set to 9 so each test can see the notification reset it to 0.
    application().setApplicationIconBadgeNumber(9);
  }

  // Returns the last getSecretContent request the server received, or null if there was none.
  std::shared_ptr<ZARNContentListReq> detailRequest() { return server().lastRequest<ZARNContentListReq>("getSecretContent"); }
};

TEST_F(RemoteNotificationTest, OpenedFromTheAlertTheSecretOpensOverTheTopControllerAsNearbyInThePayloadsCity) {
  Heard counts("kNotificationCountNotification");
  // For "3 1024 77 2 杭州": 3 is posted as the string "3" and becomes the home page's count. 1024
  // and 77 go into the detail request. Type 2 and 杭州 end up on the opened sheet.
  application().receiveRemoteNotification(pushWith("3 1024 77 2 杭州"));
  ASSERT_EQ(counts.objects.size(), 1u);
  EXPECT_EQ(counts.objects[0], ns::Value("3"));
  EXPECT_EQ(home()->notificationCount(), 3);
  // The badge goes from the fixture's 9 to 0.
  EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
  // The loading indicator must already exist right after the call, before the detail load answers.
  ASSERT_TRUE(QMGlobal::shareInstance()->loadingHUD());
  // Exactly one vibration is played, and no other system sound.
  EXPECT_EQ(dev::playedSystemSounds(), std::vector<dev::SystemSoundID>{dev::kSystemSoundID_Vibrate});

  // The sheet appears only once the detail load has answered, hence the wait.
  waitFor([&] { return !sheets().empty(); });
  auto request = detailRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->tbe_lSId(), 1024);
  EXPECT_EQ(request->tbe_lFirstId(), 77);
  auto sheet = sheets().front();
  EXPECT_EQ(sheet->secretInfo()->secretID(), 1024);
  EXPECT_EQ(sheet->type(), 2);
  EXPECT_EQ(sheet->secretInfo()->type(), 2);
  EXPECT_EQ(sheet->secretInfo()->localCity(), std::optional<std::string>("杭州"));
  // The sheet is given the home page as its home controller. It has no index path, because it was
  // not opened from a row.
  EXPECT_EQ(sheet->homeController(), std::static_pointer_cast<ui::ViewController>(home()));
  EXPECT_FALSE(sheet->removeIndexPath());
}

TEST_F(RemoteNotificationTest, WithoutACityFieldTheServersCityStays) {
  // Neither payload's city is applied: the first has no city field, and the second carries 杭州 but
  // has type 1. The city stays the server's 北京 in both.
  for (const char* decoded : {"1 1024 77 2", "1 1024 77 1 杭州"}) {
    SCOPED_TRACE(decoded);
    application().receiveRemoteNotification(pushWith(decoded));
    waitFor([&] { return !sheets().empty(); });
    EXPECT_EQ(sheets().back()->secretInfo()->localCity(), std::optional<std::string>("北京"));
    // Closes this payload's sheet, so sheets().back() in the next pass is the new one.
    BSBottomSheet::dismissBottomSheetView(home());
    clock_->advance(2);
  }
}

TEST_F(RemoteNotificationTest, APayloadOfThreeFieldsPostsNothingButResetsTheBadgeAndReachesThePushKit) {
  ns::LogCapture log;
  Heard counts("kNotificationCountNotification");
  // Three unusable payloads: a payload with three fields only, a "content" that is not base64, and
  // an empty dictionary.
  for (const auto& notification : {pushWith("3 1024 77"), ns::Dictionary{{"content", "%%%"}}, ns::Dictionary{}}) {
    // The badge is raised again each pass, so every payload's reset to 0 is seen on its own.
    application().setApplicationIconBadgeNumber(4);
    // Clears the capture, so the log check refers to this payload alone.
    log.clear();
    application().receiveRemoteNotification(notification);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(log.contains("handle notify info json"));
  }
  // None of the three posted a count, and none started a detail load's indicator.
  EXPECT_TRUE(counts.objects.empty());
  EXPECT_FALSE(QMGlobal::shareInstance()->loadingHUD());
}

// While the application is active, the count is posted. Once the token is gone, nothing is posted,
// though the badge is still cleared.
TEST_F(RemoteNotificationTest, WhileActiveOrWithoutATokenOnlyTheCountOrNothing) {
  Heard counts("kNotificationCountNotification");
  application().becomeActive();
  application().receiveRemoteNotification(pushWith("4 1024 77 0"));
  EXPECT_EQ(counts.objects.size(), 1u);
  EXPECT_EQ(home()->notificationCount(), 4);

  application().resignActive();
  // Removing the fetch token leaves the delegate with no token, as if signed out.
  store()->removeObjectForKey(kFetchToken);
  application().receiveRemoteNotification(pushWith("6 1024 77 0"));
  EXPECT_EQ(counts.objects.size(), 1u);
  EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
  EXPECT_FALSE(QMGlobal::shareInstance()->loadingHUD());
  // The call list covers everything since launch, so the earlier push received while active must
  // not have loaded the detail either.
  EXPECT_TRUE(server().callsOf("getSecretContent").empty());
}

TEST_F(RemoteNotificationTest, ADetailSheetOnTopIsRefilledInsteadOfStackingASecond) {
  // A detail controller presented over the home page, with an empty secret and the index path {0,
  // 3}. It becomes the top controller that the push must refill.
  auto open = std::make_shared<QMPostDetailViewController>(QMPostDetailViewController::kNibName,
                                                           std::make_shared<QMSecretInfo>(), ui::IndexPath{0, 3});
  home()->presentViewController(open, false);
  ASSERT_EQ(QMGlobal::mostTopController(), std::static_pointer_cast<ui::ViewController>(open));

  // Lets the presented controller's own loads finish, so the baseline count includes them.
  settle();
  const size_t loads = server().callsOf("getSecretContent").size();
  application().receiveRemoteNotification(pushWith("2 1024 77 2 杭州"));
  // The delegate's own load, then the sheet's reload of the new secret.
  waitFor([&] { return server().callsOf("getSecretContent").size() == loads + 2; });
  // The last request is the reload for 1024, the secret named by the payload.
  EXPECT_EQ(detailRequest()->tbe_lSId(), 1024);
  EXPECT_EQ(open->secretInfo()->secretID(), 1024);
  EXPECT_EQ(open->type(), 2);
  EXPECT_EQ(open->secretInfo()->localCity(), std::optional<std::string>("杭州"));
  // Refilling clears the {0, 3} index path the controller was opened with.
  EXPECT_FALSE(open->removeIndexPath());
  // Still one sheet: the push refilled the open one rather than presenting a second.
  EXPECT_EQ(sheets().size(), 1u);
}

TEST_F(RemoteNotificationTest, AFailedDetailLoadToastsByItsCauseAndHidesTheIndicator) {
  // Each case pairs a payload and the server's script for getSecretContent with the toast
  // expected, or none.
  struct Case {
    const char* decoded;
    qmop::CallScript script;
    std::optional<std::string> toast;
  };
  qmop::CallScript closed;
  // The server closes the connection without answering, which gives the network toast.
  closed.closeWithoutReply = true;
  qmop::CallScript refused;
  // A reply with status -3, which is expected to give no toast at all.
  refused.status = -3;
  const Case cases[] = {
      {"1 999 77 0", {}, "该秘密已被删除"},  // the server has no such secret: -104
      {"1 1024 77 0", closed, "无法连接网络"},
      {"1 1024 77 0", refused, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoded);
    // Drops the previous case's script, so each case's load meets only its own.
    server().clearScripts();
    server().script("getSecretContent", c.script);
    size_t calls = server().callsOf("getSecretContent").size();
    size_t toastsBefore = toasts().size();
    application().receiveRemoteNotification(pushWith(c.decoded));
    // Waits until the indicator has faded below an alpha of 0.1, that is, until it is hidden after
    // the failure.
    waitFor([&] { return QMGlobal::shareInstance()->loadingHUD()->alpha() < 0.1; });
    // At least one new load was made for this payload.
    EXPECT_GT(server().callsOf("getSecretContent").size(), calls);
    auto now = toasts();
    if (c.toast) {
      ASSERT_EQ(now.size(), toastsBefore + 1);
      EXPECT_EQ(now.back(), *c.toast);
    } else {
      EXPECT_EQ(now.size(), toastsBefore);
    }
    clock_->advance(5);
  }
  // No failed load opened a sheet.
  EXPECT_TRUE(sheets().empty());
}

// --- The push channel's answers

TEST_F(AppDelegateTest, ABindAnswerKeepsItsIdsOnlyWhenSuccessfulAndBindsOnTheServerWithAUserId) {
  signIn();
  launch();
  // Builds a push channel answer with the given error code and user id, and fixed request, app and
  // channel ids.
  auto answer = [](const char* code, const char* user) {
    return ns::Dictionary{{"request_id", "1"}, {"error_code", code}, {"app_id", "app-1"},
                          {"user_id", user},   {"channel_id", "ch-1"}};
  };
  // An empty user id is stored but binds nothing on the server.
  settle();
  delegate_->onMethod("bind", answer("0", ""));
  EXPECT_EQ(delegate_->userId(), std::optional<std::string>(""));
  EXPECT_EQ(delegate_->appId(), std::optional<std::string>("app-1"));
  settle();
  // The empty user id made no bindMsg call on the server.
  EXPECT_TRUE(server().callsOf("bindMsg").empty());

  delegate_->onMethod("bind", answer("0", "u-1"));
  EXPECT_EQ(delegate_->userId(), std::optional<std::string>("u-1"));
  EXPECT_EQ(delegate_->channelId(), std::optional<std::string>("ch-1"));
  // The first non-empty user id produces exactly one server binding, carrying u-1, ch-1 and type
  // 0.
  waitFor([&] { return server().bindings().size() == 1; });
  EXPECT_EQ(server().bindings()[0].pushUserID, "u-1");
  EXPECT_EQ(server().bindings()[0].channelID, "ch-1");
  EXPECT_EQ(server().bindings()[0].type, 0);

  // A failed answer leaves the earlier ids, which are bound again.
  delegate_->onMethod("bind", answer("30607", "u-2"));
  // Answered with code 30607, the answer leaves the stored ids as they were, so u-2 is dropped.
  EXPECT_EQ(delegate_->userId(), std::optional<std::string>("u-1"));
  waitFor([&] { return server().bindings().size() == 2; });
  // The second binding carries the kept u-1 again.
  EXPECT_EQ(server().bindings()[1].pushUserID, "u-1");

  // Unbind answers and other methods change nothing.
  delegate_->onMethod("unbind", answer("0", "u-3"));
  delegate_->onMethod("set_tag", answer("0", "u-3"));
  // Neither the unbind answer nor set_tag replaced u-1.
  EXPECT_EQ(delegate_->userId(), std::optional<std::string>("u-1"));
}

// --- Foreground

TEST_F(AppDelegateTest, ReturningToTheForegroundResumesTheUnacceptedBatchesAndAsksForTheCount) {
  using Marks = std::map<std::string, bool>;
  signIn();
  // Five contacts, with access granted.
  fillAddressBook(dev::AuthorizationStatus::Authorized, 5);
  launch();
  // The home page's full upload: the whole book in one batch, accepted.
  waitFor([&] { return contactMarks() == Marks{{"5", true}}; });
  EXPECT_EQ(contactBatchSizes(), (std::vector<size_t>{5}));

  // Batches ending at 4 and 5 were never accepted; the one ending at 2 was.
  store()->setObjectForever(ns::Dictionary{{"2", true}, {"4", false}, {"5", false}}, kContactsUploadDictKey);
  // Counts the requests for the notification count that the return to the foreground posts.
  Heard asks("kGetNotificationCountNotification");
  application().enterBackground();
  application().setApplicationIconBadgeNumber(3);
  // Between background and foreground the badge is raised to 3, so its reset to 0 can be seen.
  application().enterForeground();
  EXPECT_EQ(asks.objects.size(), 1u);
  EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
  waitFor([&] { return contactMarks() == Marks{{"2", true}, {"4", true}, {"5", true}}; });
  // After the launch's single batch of 5, the batch ending at 4 is resent with 4 contacts and the
  // one ending at 5 with 5. So each resent batch starts from the first contact, and the accepted
  // batch ending at 2 is not sent.
  EXPECT_EQ(contactBatchSizes(), (std::vector<size_t>{4, 5, 5}));
  // Two permission reports, one from launch and one from the foreground. The last one reports 1,
  // because access was granted.
  waitFor([&] { return server().formAPI().permissionReports().size() == 2; });
  EXPECT_EQ(server().formAPI().permissionReports().back(), 1);

  // A book changed since: nothing is sent and the flag is cleared.
  store()->setObjectForever(ns::Dictionary{{"5", false}}, kContactsUploadDictKey);
  QMGlobal::shareInstance()->setIsAddressBookChange(true);
  application().enterBackground();
  application().enterForeground();
  // Waits for the changed-book flag to be cleared by the foreground handling.
  waitFor([] { return !QMGlobal::shareInstance()->isAddressBookChange(); });
  settle();
  // Still the three earlier batches; nothing new was sent.
  EXPECT_EQ(contactBatchSizes().size(), 3u);
  // The unaccepted mark stays unaccepted, because nothing was resent.
  EXPECT_EQ(contactMarks(), (Marks{{"5", false}}));
}

// With access denied, the foreground still reports permission but uploads nothing.
TEST_F(AppDelegateTest, ReturningToTheForegroundWithoutAccessSendsNoBatchAndReportsTheRefusal) {
  signIn();
  fillAddressBook(dev::AuthorizationStatus::Denied, 5);
  launch();
  store()->setObjectForever(ns::Dictionary{{"5", false}}, kContactsUploadDictKey);
  application().enterBackground();
  application().enterForeground();
  waitFor([&] { return server().formAPI().permissionReports().size() == 2; });
  settle();
  // Both reports, from launch and from the foreground, report 0, because access was denied.
  EXPECT_EQ(server().formAPI().permissionReports(), (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(contactBatchSizes().empty());
}

// --- URLs

TEST_F(AppDelegateTest, AnIncomingURLGoesToTheFirstThatClaimsIt) {
  // Launched signed out; URL routing does not need a signed-in user here.
  launch();
  struct Case {
    std::string url;
    bool handled;
  };
  const Case cases[] = {
      // The Kalo id wins over "rezidar" further on; with no record on the pasteboard Kalo has no answer.
      {"kl3d9f0c2a71b84e56://platformId=rezidar&ret=0", false},
      // "rezidar" goes to the Pemo share interface, which takes what the Pemo application sends.
      {"rezidar100735921://response_from_pemo?error=0", true},
      {"rezidar1234://elsewhere?source=kl3d9f0c2a71b84e56", false},
      // Sayo's own answer: it takes every URL of its callback scheme.
      {"sy418305927://response?id=none", true},
      {"http://elsewhere.invalid/kl3d9f0c2a71b84e56", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Every URL comes from the same other application; only the URL itself decides the result.
    EXPECT_EQ(application().receiveOpenURL(c.url, "com.other"), c.handled);
  }

  // Once the Pemo kit's facade runs, its own return URLs are its: they never reach the share
  // interface, which would read this one as a share answer.
  class Session : public RezidarSessionDelegate {};
  auto session = std::make_shared<Session>();
  // Creates the facade with the app id that appears in the rezidar scheme above.
  auto facade = RezidarOAuth::initWithAppId("100735921", session);
  const std::string own = "rezidar100735921://rdapp/?error=0";
  EXPECT_TRUE(RezidarOAuth::CanHandleOpenURL(own));
  // Clears recorded events, so the check below covers only this URL.
  QMAnalytics::resetForTesting();
  application().receiveOpenURL(own, "com.other");
  settle();
  // No events were recorded for the facade's own URL.
  EXPECT_TRUE(QMAnalytics::recordedEvents().empty());

  // The H5 share page's answer goes the share interface's way too, and is a failed share.
  const size_t toastsBefore = toasts().size();
  // The share page host comes from the web view kit; the fragment reports result=cancel, and the
  // URL is handled.
  EXPECT_TRUE(application().receiveOpenURL(
      "rezidar100735921://" + PemoWebViewKit::h5PageHost() + "/?#action=share&result=cancel", "com.other"));
  ASSERT_EQ(toasts().size(), toastsBefore + 1);
  EXPECT_EQ(toasts().back(), "分享失败");
}

TEST_F(AppDelegateTest, KalosAnswerToAShareComesBackThroughTheDelegate) {
  launch();
  // The peer answers each share request it receives with the result set on it.
  qmpeers::KaloApp kalo;
  // A result of 0 gives the success toast and the success event; -2 gives the cancel toast and no
  // event.
  for (int result : {0, -2}) {
    SCOPED_TRACE(result);
    kalo.setAnswerResult(result);
    QMAnalytics::resetForTesting();
    size_t toastsBefore = toasts().size();
    auto page = KLWebpageObject::object();
    page->setWebpageUrl("http://share.quillmere.invalid/secret/42.html");
    auto message = KLMediaMessage::message();
    message->setTitle("秘密");
    message->setMediaObject(page);
    auto request = std::make_shared<SendMessageToKLReq>();
    request->setMessage(message);
    // The send must be accepted before any answer can come back.
    ASSERT_TRUE(KLApi::sendReq(request));
    // The answer comes back through the delegate later, so the test waits for its toast.
    waitFor([&] { return toasts().size() > toastsBefore; });
    EXPECT_EQ(toasts().back(), result == 0 ? "分享成功" : "取消分享");
    EXPECT_EQ(QMAnalytics::recordedEvents(),
              result == 0 ? std::vector<std::string>{"2350_share_kaloapp_success"} : std::vector<std::string>{});
  }
}

// --- Share answers

TEST_F(AppDelegateTest, ShareAnswersToastAndCountSuccesses) {
  launch();
  // Each builder makes one SDK's answer with the given status or code.
  auto sayo = [](int status) {
    auto response = std::make_shared<SYSendMessageToSayoResponse>();
    response->setStatusCode(status);
    return response;
  };
  // Lets Pemo answers of different types pass to onResp as their common base type.
  auto pemo = [](const std::shared_ptr<PemoBaseResp>& response) { return response; };
  auto kalo = [](int32_t code) {
    auto response = std::make_shared<SendMessageToKLResp>();
    response->setErrCode(code);
    return response;
  };
  struct Case {
    std::function<void()> answer;
    std::optional<std::string> event;
    std::optional<std::string> toast;
  };
  // A copy of the delegate pointer, which the case lambdas capture by reference.
  auto d = delegate_;
  const Case cases[] = {
      {[&] { d->didReceiveSayoResponse(sayo(0)); }, "2400_share_sayoapp_success", "分享成功"},
      {[&] { d->didReceiveSayoResponse(sayo(-1)); }, std::nullopt, "分享失败"},
      {[&] { d->didReceiveSayoResponse(std::make_shared<SYBaseResponse>()); }, std::nullopt, std::nullopt},
      {[&] { d->onResp(std::static_pointer_cast<BaseResp>(kalo(0))); }, "2350_share_kaloapp_success", "分享成功"},
      {[&] { d->onResp(std::static_pointer_cast<BaseResp>(kalo(-2))); }, std::nullopt, "取消分享"},
      {[&] { d->onResp(std::static_pointer_cast<BaseResp>(kalo(-3))); }, std::nullopt, std::nullopt},
      {[&] { d->onResp(pemo(SendMessageToPemoResp::respWithResult("0", std::nullopt, std::nullopt))); },
       "2450_share_pemo_success", "分享成功"},
      // The description decides, whatever the code.
      {[&] { d->onResp(pemo(SendMessageToPemoResp::respWithResult("0", "没有登录", std::nullopt))); }, std::nullopt,
       "分享失败"},
      {[&] { d->onResp(pemo(ShowMessageFromPemoResp::respWithResult("-1", std::nullopt))); },
       "2450_share_pemo_success", "分享成功"},
      {[&] { d->onResp(std::make_shared<QMSecretInfo>()); }, std::nullopt, std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Clears recorded events per case, so the last event belongs to this case alone.
    QMAnalytics::resetForTesting();
    size_t toastsBefore = toasts().size();
    cases[i].answer();
    auto events = QMAnalytics::recordedEvents();
    // Compares the last event recorded, or none if nothing was recorded.
    EXPECT_EQ(events.empty() ? std::nullopt : std::optional<std::string>(events.back()), cases[i].event);
    auto now = toasts();
    EXPECT_EQ(now.size(), toastsBefore + (cases[i].toast ? 1 : 0));
    // The emptiness guard keeps back() off an empty list when the size check above has already
    // failed.
    if (cases[i].toast && !now.empty()) EXPECT_EQ(now.back(), *cases[i].toast);
  }
}

}  // namespace
}  // namespace qmtest
