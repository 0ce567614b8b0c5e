// AppDelegate: the application's delegate and the receiver of its application-level callbacks:
// the launch (the window with the home page at the root of a navigation controller, the welcome
// screen over it when nobody is signed in, the vendor kits registered), the return to the
// foreground, the push channel's answers and the ids they carry, remote notifications that
// open or refill the secret detail sheet, incoming URLs of the Pemo, Kalo and Sayo exchanges and
// the answers of those three share interfaces.
//
// Lives for the whole process; the application holds it as its delegate and QMGlobal's
// shareAppDelegate finds it (the service client reads the push ids through QMPushIdentity).
// Main thread, except the resumed address-book upload, which runs on a background queue.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/responder.h"
#include "platform/ui/window.h"
#include "src/global/qm_push_identity.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/pemo/share/pemo_api_interface_delegate.h"
#include "src/sdk/push/cpush.h"
#include "src/sdk/sayo/sayo_sdk.h"

class AppDelegate : public ui::Responder,
                    public ui::ApplicationDelegate,
                    public cpush::CPushDelegate,
                    public SayoSDKDelegate,
                    public KLApiDelegate,
                    public PemoApiInterfaceDelegate,
                    public QMPushIdentity {
  NS_DECLARE_CLASS(AppDelegate)

 public:
  // Compiled-in configuration: the vendor kits' keys and the Pemo answers' URL prefix.
  static constexpr const char* kSayoAppKey = "418305927";
  static constexpr const char* kKaloAppId = "kl3d9f0c2a71b84e56";
  static constexpr const char* kAnalyticsAppKey = "4f1a7c2e9b0d58e63a1c4b7d";
  static constexpr const char* kPemoURLPrefix = "rezidar";

  AppDelegate() = default;

  const std::shared_ptr<ui::Window>& window() const { return window_; }
  const std::optional<std::string>& appId() const { return appId_; }
  std::optional<std::string> channelId() const override { return channelId_; }
  std::optional<std::string> userId() const override { return userId_; }

  // --- The application's callbacks
  bool didFinishLaunchingWithOptions(ui::Application& application, const ns::Dictionary& options) override;
  void applicationWillEnterForeground(ui::Application& application) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application, const ns::Data& token) override;
  void didReceiveRemoteNotification(ui::Application& application, const ns::Dictionary& userInfo) override;
  bool openURL(ui::Application& application, const std::string& url, const std::string& sourceApplication,
               const ns::Value& annotation) override;
  // Both URL callbacks: the Pemo kit's facade (RezidarOAuth) first, then the URL's prefix picks
  // Kalo, the Pemo share interface ("rezidar") or Sayo; NO when nothing claims it.
  bool handleOpenURL(const std::string& url);

  // --- The push channel's answers
  void onMethod(const std::string& method, const ns::Dictionary& response) override;

  // --- Share answers
  void didReceiveSayoRequest(const std::shared_ptr<SYBaseRequest>& /*request*/) override {}
  void didReceiveSayoResponse(const std::shared_ptr<SYBaseResponse>& response) override;
  // Kalo's answers; requests from Kalo are not taken.
  bool responds(KLApiDelegate::Selector selector) const override { return selector == KLApiDelegate::Selector::OnResp; }
  void onResp(const std::shared_ptr<BaseResp>& response) override { onResp(std::static_pointer_cast<ns::Object>(response)); }
  // The Pemo share interface's answers; its requests and online statuses are not taken.
  using KLApiDelegate::onReq;
  void onReq(const std::shared_ptr<PemoBaseReq>& /*request*/) override {}
  void onResp(const std::shared_ptr<PemoBaseResp>& response) override {
    onResp(std::static_pointer_cast<ns::Object>(response));
  }
  // Kalo's and the Pemo share interface's answers alike.
  void onResp(const std::shared_ptr<ns::Object>& response);
  void rezidarDidNotLogin(bool /*cancelled*/) {}

 private:
  std::shared_ptr<AppDelegate> self();
  void openDetailFromNotification(int64_t secretID, int64_t authorID, int32_t relationType,
                                  std::optional<std::string> city);
  static bool hasToken();

  std::shared_ptr<ui::Window> window_;
  std::optional<std::string> appId_;
  std::optional<std::string> channelId_;
  std::optional<std::string> userId_;
};

// Forgets what the shell's screens, SDKs and system stand-ins keep for the whole process (shown
// alerts, the side menu, analytics, push, the partner SDKs' registrations), so that one process
// can launch the application again as if it were new: the host between scripts, tests between cases.
void resetApplicationShellForTesting();
