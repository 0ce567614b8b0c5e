/*
 * Runs the application shell's callbacks around the window built at launch and the push ids
 * (appId_, channelId_, userId_) that onMethod stores from a successful bind answer. Launch roots
 * the window in a navigation controller over the home page, pushes the guide when no token is
 * stored and registers the push channel and vendor kits. A bind answer while a token is stored,
 * and each return to the foreground, ask the service to bind push once a non-empty user id is
 * known. Remote notifications refresh the unread count and, when opened, load a secret into the
 * detail sheet. URLs and share answers go to the kit that claims them.
 */
#include "src/app/app_delegate.h"

#include "platform/device/audio_services.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/url.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/message_compose_view_controller.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/app/qm_nib_classes.h"
#include "src/app/qm_push_payload.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/sdk/pemo/kit/pemo_api_interface.h"
#include "src/sdk/pemo/kit/pemo_kit_reset.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/guide/qm_guide_view_controller.h"
#include "src/homepage/qm_home_page_view_controller.h"
#include "src/detail/qm_post_detail_view_controller.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/kalo/kl_objects.h"
#include "src/sdk/push/cpush.h"
#include "src/sdk/push/cpush_statistics_manager.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_requests.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/transport/grv_http_manager.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "src/uikit/gl_side_menu.h"
#include "src/uikit/image_qm_style.h"

NS_DEFINE_CLASS(AppDelegate, ui::Responder)

namespace {

// Completion for both push-binding requests; the outcome is dropped, so a failed binding is
// neither reported nor retried here.
void ignoreStatus(int32_t, int32_t, const ns::ErrorPtr&) {}

// Treats both std::nullopt and "" as no value; a bind answer with user_id "" therefore leads to no
// binding request.
bool isNonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// Returns std::nullopt for a missing key and for any non-string value, so a numeric user_id is
// stored as std::nullopt.
std::optional<std::string> textOf(const ns::Dictionary& dictionary, const char* key) {
  const ns::Value* value = dictionary.find(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}

// rfind starting at position 0 can only match at the start, so this is a prefix test; an empty
// prefix always yields true.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::self() {
  // Gives the kits a shared pointer to this same object; it relies on the delegate already being
  // owned by a shared pointer.
  return std::static_pointer_cast<AppDelegate>(shared_from_this());
}

// Reads the store on every call, so a sign-in or sign-out between calls is seen; any non-nil value
// counts as a token.
bool AppDelegate::hasToken() { return !QMDatabaseOperator::defaultOperator()->objectForKey(kFetchToken).isNil(); }

// --- Launch

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& application, const ns::Dictionary& options) {
  // Before the first screen loads its nib.
  QMNibClasses::registerAll();
  // Every screen's events go to the analytics kit from the first one on.
  QMAnalytics::setSink({.startWithAppkey = [](const std::string& key) { VovEdavu::startWithAppkey(key); },
                        .event = [](const std::string& eventId) { VovEdavu::event(eventId); }});
  window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
  auto home = std::make_shared<QMHomePageViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(home);
  window_->setRootViewController(navigation);
  application.setStatusBarStyle(ui::StatusBarStyle::LightContent);

  // The delegate is set before unbinding so channel answers reach onMethod; in this file only the
  // foreground path calls bindChannel.
  cpush::CPush::setupChannel(options);
  cpush::CPush::setDelegate(self());
  cpush::CPush::unbindChannel();
  // The badge is also cleared on every notification and on every return to the foreground.
  application.setApplicationIconBadgeNumber(0);
  application.registerForRemoteNotificationTypes(ui::UIRemoteNotificationTypeBadge | ui::UIRemoteNotificationTypeSound |
                                                 ui::UIRemoteNotificationTypeAlert);
  SayoSDK::enableDebugMode(true);
  SayoSDK::registerApp(std::string(kSayoAppKey));
  ui::NavigationBar::appearance().setBackgroundImage(QMStyle::stretchImageNamed("navigationbar_background.png"),
                                                     ui::BarMetrics::Default);
  // The guide goes over the home page without animation, so home stays as the root underneath it.
  if (!hasToken()) {
    navigation->setNavigationBarHidden(true);
    navigation->pushViewController(std::make_shared<QMGuideViewController>(), false);
  }
  // The first city found, and every later change, ends location updates.
  QMGlobal::shareInstance()->currentCityName().addObserver(
      this, [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMGlobal::shareInstance()->stopLocation();
      });
  window_->setBackgroundColor(gfx::Color::whiteColor());
  // Called after the root controller and background are set, so the first visible frame already
  // has them.
  window_->makeKeyAndVisible();
  KLApi::registerApp(std::string(kKaloAppId));
  QMAnalytics::startWithAppkey(kAnalyticsAppKey);
  GRVHTTPManager::shareInstance()->setReachabilityStatusChangeBlock([](int) {});
  // Launch always reports success, whatever the kits' registrations returned.
  return true;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const ns::Data& token) {
  cpush::CPush::registerDeviceToken(token);
}

// --- The push channel

void AppDelegate::onMethod(const std::string& method, const ns::Dictionary& response) {
  ns::Dictionary answer = response;
  // Answers to methods other than "bind" are ignored.
  if (method != "bind") return;
  auto appId = textOf(answer, "app_id");
  auto userId = textOf(answer, "user_id");
  auto channelId = textOf(answer, "channel_id");
  // Read as the platform reads numbers: an absent code counts as 0.
  if (ns::intValue(answer.get("error_code")) == 0) {
    // All three ids are replaced together, even by std::nullopt when a key is missing; a failed
    // bind keeps the ids from an earlier success.
    appId_ = appId;
    channelId_ = channelId;
    userId_ = userId;
  }
  // Runs even when the bind failed, using the ids kept from an earlier success.
  if (hasToken() && isNonEmpty(userId_)) QMHTTPManager::defaultManager()->bindPushServiceWithCompleteHandle(ignoreStatus);
}

// --- Remote notifications

void AppDelegate::didReceiveRemoteNotification(ui::Application& application, const ns::Dictionary& userInfo) {
  // Vibrates for every notification, before parsing, even when the payload is unusable or no token
  // is stored.
  dev::AudioServicesPlaySystemSound(dev::kSystemSoundID_Vibrate);
  auto payload = QMPushPayload::fromNotification(userInfo);
  if (payload && hasToken()) {
    ns::NotificationCenter::defaultCenter().postNotificationName("kNotificationCountNotification", payload->unreadCount);
    // Only a notification the user opened the application from shows its secret.
    if (application.applicationState() == ui::ApplicationState::Inactive)
      openDetailFromNotification(payload->secretID, payload->authorID, payload->relationType, payload->city);
  }
  // Badge clearing and the push kit's handling happen on every path.
  application.setApplicationIconBadgeNumber(0);
  cpush::CPush::handleNotification(userInfo);
}

void AppDelegate::openDetailFromNotification(int64_t secretID, int64_t authorID, int32_t relationType,
                                             std::optional<std::string> city) {
  // Captured before the request, so the result goes to the screen that was on top when the
  // notification was opened; it may be null and is checked later.
  auto top = QMGlobal::mostTopController();
  // Every path of the callback hides the animation first.
  QMGlobal::shareInstance()->showLoadingAnimation();
  QMHTTPManager::defaultManager()->loadSecretDetailWithSecretID(
      secretID, authorID,
      [top, relationType, city](int32_t status, int32_t, int32_t, const std::optional<QMHTTPManager::Comments>&,
                                const std::shared_ptr<QMSecretInfo>& secret, const ns::ErrorPtr& error) {
        auto global = QMGlobal::shareInstance();
        global->hideLoadingAnimation();
        if (error) {
          global->notifyMessage("无法连接网络");
          return;
        }
        // -104 is handed to the manager's error notice; any other non-zero status, or a missing
        // secret, ends silently.
        if (status == -104) {
          QMHTTPManager::defaultManager()->notifyMessageWithErrorType(-104);
          return;
        }
        if (status != 0 || !secret) return;
        secret->setType(relationType);
        // The notification's type always overrides the loaded one; the city is applied only for
        // type 2 when a city was sent.
        if (relationType == 2 && city) secret->setLocalCity(city);
        if (!top) return;
        // Exactly the sheet's class: a subclass is some other screen.
        if (top->isMemberOf(QMPostDetailViewController::staticClass())) {
          auto sheet = std::static_pointer_cast<QMPostDetailViewController>(top);
          // Refills the open sheet in place: new secret and type, a reloaded comment list and a
          // cleared removal index path.
          sheet->setSecretInfo(secret);
          sheet->setType(secret->type());
          sheet->loadCommentList();
          sheet->setRemoveIndexPath(std::nullopt);
          return;
        }
        // Otherwise a new sheet is made with top as its home controller and presented as a bottom
        // sheet over top.
        auto sheet = std::make_shared<QMPostDetailViewController>(QMPostDetailViewController::kNibName, secret,
                                                                  std::nullopt);
        sheet->setHomeController(top);
        sheet->setType(secret->type());
        BSBottomSheet::presentSheetViewController(top, sheet);
      });
}

// --- Foreground

void AppDelegate::applicationWillEnterForeground(ui::Application& application) {
  // Read on the main thread; the lambda captures its own copy of the value for the background
  // queue.
  ns::Value uploads = QMDatabaseOperator::defaultOperator()->objectForKey(kContactsUploadDictKey);
  ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Background)->async([uploads] {
    auto global = QMGlobal::shareInstance();
    const ns::Dictionary* batches = uploads.asDictionary();
    // With upload batches stored and no address-book change, each batch whose value is not true is
    // fetched again; for example, {"0": true, "1": false} fetches only index 1. Otherwise only the
    // change flag is cleared.
    if (batches && !global->isAddressBookChange()) {
      // Returns without clearing the change flag.
      if (!global->isAllowedToGetContacts()) return;
      for (const auto& [key, accepted] : *batches) {
        if (accepted.boolValue()) continue;
        global->getAllContactsWithIndex(ns::intValue(key));
      }
      return;
    }
    global->setIsAddressBookChange(false);
  });
  // The answer to this bind arrives later in onMethod.
  if (hasToken()) cpush::CPush::bindChannel();
  // Uses the userId_ from an earlier bind, before the new answer arrives, and unlike onMethod does
  // not check for a token.
  if (isNonEmpty(userId_)) QMHTTPManager::defaultManager()->bindPushServiceWithCompleteHandle(ignoreStatus);
  auto global = QMGlobal::shareInstance();
  // Reported only once the user has decided: 1 when contacts are allowed, 0 otherwise.
  if (global->addressBookAuthrizationStatus() != dev::AuthorizationStatus::NotDetermined)
    QMHTTPManager::defaultManager()->SetAuthorizeAddressBookFetchWithStatus(global->isAllowedToGetContacts() ? 1 : 0);
  ns::NotificationCenter::defaultCenter().postNotificationName("kGetNotificationCountNotification");
  application.setApplicationIconBadgeNumber(0);
}

// --- URLs

bool AppDelegate::openURL(ui::Application&, const std::string& url, const std::string&, const ns::Value&) {
  // The source application and annotation are not used.
  return handleOpenURL(url);
}

bool AppDelegate::handleOpenURL(const std::string& url) {
  // Checked first, so a URL this facade claims never reaches the prefix checks.
  if (RezidarOAuth::CanHandleOpenURL(url)) return RezidarOAuth::HandleOpenURL(url);
  if (startsWith(url, kKaloAppId)) return KLApi::handleOpenURL(url, self());
  if (startsWith(url, kPemoURLPrefix)) return PemoApiInterface::handleOpenURL(ns::URL::URLWithString(url), self());
  // The Sayo prefix is "sy" followed by the app key.
  if (startsWith(url, std::string("sy") + kSayoAppKey)) return SayoSDK::handleOpenURL(url, self());
  return false;
}

// --- Share answers

void AppDelegate::didReceiveSayoResponse(const std::shared_ptr<SYBaseResponse>& response) {
  // Only send-message answers are handled; other response types are ignored.
  auto answer = std::dynamic_pointer_cast<SYSendMessageToSayoResponse>(response);
  if (!answer) return;
  // Any non-zero status counts as a failure.
  if (answer->statusCode() == 0) {
    QMAnalytics::event("2400_share_sayoapp_success");
    QMGlobal::shareInstance()->notifyMessage("分享成功");
  } else {
    QMGlobal::shareInstance()->notifyMessage("分享失败");
  }
}

void AppDelegate::onResp(const std::shared_ptr<ns::Object>& response) {
  if (!response) return;
  // Kalo is tried before Pemo; errCode 0 shows success, -2 shows a cancel notice, and any other
  // code shows nothing.
  if (auto kalo = std::dynamic_pointer_cast<SendMessageToKLResp>(response)) {
    if (kalo->errCode() == 0) {
      QMAnalytics::event("2350_share_kaloapp_success");
      QMGlobal::shareInstance()->notifyMessage("分享成功");
    } else if (kalo->errCode() == -2) {
      QMGlobal::shareInstance()->notifyMessage("取消分享");
    }
    return;
  }
  auto pemo = std::dynamic_pointer_cast<PemoBaseResp>(response);
  if (!pemo) return;
  // Pemo success is decided by the absence of an error description, not by a code.
  if (!pemo->errorDescription()) {
    QMAnalytics::event("2450_share_pemo_success");
    QMGlobal::shareInstance()->notifyMessage("分享成功");
  } else {
    QMGlobal::shareInstance()->notifyMessage("分享失败");
  }
}

// The delegate's own window and push ids are not cleared here.
void resetApplicationShellForTesting() {
  ui::AlertView::resetForTesting();
  ui::MessageComposeViewController::resetForTesting();
  ui::NavigationBar::resetAppearanceForTesting();
  dev::resetSystemSoundsForTesting();
  GLSideMenu::resetVisibleSidebarForTesting();
  QMAnalytics::resetForTesting();
  VovEdavu::resetForTesting();
  KLApi::resetForTesting();
  resetPemoKitForTesting();
  cpush::CPush::resetForTesting();
  cpush::CPushStatisticsManager::resetForTesting();
  SayoSDK::resetForTesting();
}
