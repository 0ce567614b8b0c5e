// RezidarOAuth: the one object through which the application uses the Pemo open platform. It
// starts the hidden web view that runs the kit's script package, evaluates the bootstrap, exposes
// the natives the script calls (jsRegister) and hands the URLs the application is opened with to
// the exchange, the app return or the script (with OpenApi). The session (token, open id, expiry)
// lives in the script; the accessors read and write it there, every value as an escaped string
// literal, a missing one as null.
//
// Ownership: made by initWithAppId (a shared_ptr), owned by the application's share sheet; the
// session delegate is not owned. The facade registers itself with OpenApi weakly, and a facade
// that goes away clears that registration and its "oauth" native only while it is still the
// registered one, so a newer facade keeps its routing and natives.
// Threads: main thread only; the window work of openNativeWebView and closeNativeWebView is posted
// to the main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/ui/web_view.h"
#include "src/sdk/pemo/kit/pemo_sdk_stand_ins.h"
#include "src/sdk/pemo/window/rz_ui_kit.h"
#include "src/sdk/pemo/window/rz_web_view_kit.h"

class JsUpdateManager;

// The application's session delegate. Every callback is optional: the kit sends one only when
// responds() says the delegate implements it.
class RezidarSessionDelegate {
 public:
  enum class Callback { DidLogin, DidNotLogin, DidNotNetWork, DidLogout };
  virtual ~RezidarSessionDelegate() = default;
  virtual bool responds(Callback /*callback*/) const { return false; }
  virtual void rezidarDidLogin() {}
  virtual void rezidarDidNotLogin(bool /*cancelled*/) {}
  virtual void rezidarDidNotNetWork() {}
  virtual void rezidarDidLogout() {}
};

class RezidarOAuth : public ns::Object, public ui::WebViewDelegate, public RZWebViewKitDelegate {
  NS_DECLARE_CLASS(RezidarOAuth)
 public:
  // initWithAppId:andDelegate: runs the start-up.
  static std::shared_ptr<RezidarOAuth> initWithAppId(const std::string& appId,
                                                     const std::shared_ptr<RezidarSessionDelegate>& delegate);
  RezidarOAuth() = default;
  ~RezidarOAuth() override;

  static bool CanHandleOpenURL(const std::string& url);
  static bool HandleOpenURL(const std::string& url);

  // Session, read from and written to the script.
  std::optional<std::string> accessToken() const;
  void setAccessToken(const std::optional<std::string>& token);
  std::optional<std::string> openId() const;
  void setOpenId(const std::optional<std::string>& openId);
  ns::Date expirationDate() const;
  void setExpirationDate(const std::optional<ns::Date>& date);

  std::shared_ptr<RezidarSessionDelegate> sessionDelegate() const { return sessionDelegate_.lock(); }
  // Stores the delegate and registers the facade with OpenApi again.
  void setSessionDelegate(const std::shared_ptr<RezidarSessionDelegate>& delegate);
  const std::string& appId() const { return appId_; }

  // Plain properties the login and dialog pages fill.
  const std::optional<std::string>& localAppId() const { return localAppId_; }
  void setLocalAppId(std::optional<std::string> id) { localAppId_ = std::move(id); }
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::optional<std::string> uri) { redirectURI_ = std::move(uri); }
  const std::vector<std::string>& permissions() const { return permissions_; }
  void setPermissions(std::vector<std::string> permissions) { permissions_ = std::move(permissions); }
  const std::optional<std::string>& userNick() const { return userNick_; }
  void setUserNick(std::optional<std::string> nick) { userNick_ = std::move(nick); }
  bool userGetUserInfo() const { return userGetUserInfo_; }
  void setUserGetUserInfo(bool value) { userGetUserInfo_ = value; }
  const std::optional<std::string>& encryToken() const { return encryToken_; }
  const std::shared_ptr<RZUiKit>& rzUiKit() const { return rzUiKit_; }
  void setRzUiKit(std::shared_ptr<RZUiKit> kit) { rzUiKit_ = std::move(kit); }

  // The script hand-over of a login result URL: whether the script took it.
  bool handleOpenURL(const std::string& url);
  bool oldCanhandleOpenURL(const std::string& url) const;

  std::optional<std::string> convertAppId(const std::optional<std::string>& appId) const;
  std::optional<std::string> convertAppIdJs(const ns::Value& dictionary) const;
  void registPemoAPIWithPemoAppId(const ns::Value& dictionary);
  std::vector<std::string> getBundleJsPaths() const;

  bool openNativeWebView(const std::optional<std::string>& url, const std::optional<std::string>& title);
  void closeNativeWebView();

  // URL natives: "YES" or "NO".
  std::string jsCallHandleOpenUrlByOpenApi(const ns::Value& dictionary);
  std::string jsCallHandleOpenURLByOAuth(const ns::Value& dictionary);

  // Registers the natives table with the shared bridge's run environment.
  void jsRegister();
  // Selectors the script reached whose work belongs to login, API calls and dialogs, in order.
  const std::vector<std::string>& pendingNativeCalls() const { return pendingNativeCalls_; }

  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<JsUpdateManager>& jsUpdateManager() const { return jsUpdateManager_; }
  const std::shared_ptr<RZUiKit>& rzJSUiKit() const { return rzJSUiKit_; }
  const std::shared_ptr<RZLoginViewKit>& loginViewKit() const { return loginViewKit_; }
  void setLoginViewKit(std::shared_ptr<RZLoginViewKit> kit) { loginViewKit_ = std::move(kit); }

  // ui::WebViewDelegate, passed on by the run environment of the hidden web view.
  void webViewDidFinishLoad(ui::WebView& webView) override;
  bool webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest&, ui::WebViewNavigationType) override {
    return true;
  }

  // RZWebViewKitDelegate for the script-opened window.
  bool webViewKitShouldStartLoadWithRequest(RZWebViewKit& kit, const ns::URLRequest& request,
                                            ui::WebViewNavigationType type) override;
  void webViewKitDidLoadWithNetworkError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;

 private:
  void initWithJsSDK();
  void startUpdateTimer();
  // Registers and starts the script session (natives, then rezidar.zauth.init).
  void startScript();
  std::string evaluate(const std::string& script) const;
  static void registerMethods();

  std::string appId_;
  std::weak_ptr<RezidarSessionDelegate> sessionDelegate_;
  ns::Dictionary apiRequests_;
  ns::Dictionary callbacks_;
  std::optional<std::string> accessToken_;
  std::optional<ns::Date> expirationDate_;
  std::optional<std::string> openId_;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<JsUpdateManager> jsUpdateManager_;
  std::shared_ptr<RZLoginViewKit> loginViewKit_;
  std::shared_ptr<RZUiKit> rzJSUiKit_;
  std::shared_ptr<RZUiKit> rzUiKit_;
  std::optional<std::string> localAppId_;
  std::optional<std::string> redirectURI_;
  std::vector<std::string> permissions_;
  std::optional<std::string> userNick_;
  bool userGetUserInfo_ = false;
  std::optional<std::string> encryToken_;
  std::vector<std::string> pendingNativeCalls_;
};
