// RZLoginViewKit: the kit's token login against the Pemo open platform when it does not go
// through the Pemo application: the platform's mobile authorisation page in the kit's web window,
// or the same request handed to Pemo Browser or the system browser. Its answer (a redirect inside
// the window, or a URL that comes back to the application on "rezidar<app id>") becomes an access
// token, an open id and an expiry for the login delegate.
//
// The in-window login reports once, when its window closes: success when a token and an expiry
// arrived, else a cancellation or the page's last error. A browser login waits in loginDict
// under its serial, with the key its token comes back scrambled with, until the answer URL.
// A page reloading its request URL more than 20 times running is refused once and starts again.
//
// The hosts are configuration: the authorisation page on RezidarService::MobileOAuth, the default
// redirect address on RezidarService::Portal, and the answer host (answerHost()).
//
// Ownership: held by shared_ptr (the facade keeps one); both delegates weakly. The kit is its own
// window delegate. Threads: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/kit/rezidar_delegates.h"
#include "src/sdk/pemo/window/rz_web_view_kit.h"

class RZLoginViewKit;

// What the login kit tells the facade; each login carries the serial the facade gave it. Both
// optional.
class RZLoginViewDelegate {
 public:
  virtual ~RZLoginViewDelegate() = default;
  virtual void loginViewKitDidSucceedLogin(RZLoginViewKit& /*kit*/, const std::optional<std::string>& /*serial*/) {}
  // error nullptr: the user cancelled.
  virtual void loginViewKitDidFailuredWithError(RZLoginViewKit& /*kit*/, const ns::ErrorPtr& /*error*/,
                                                const std::optional<std::string>& /*serial*/) {}
};

class RZLoginViewKit : public RZWebViewKit, public RZWebViewKitDelegate {
  NS_DECLARE_CLASS(RZLoginViewKit)
 public:
  // A browser login waiting for its answer.
  struct PendingLogin {
    std::string tokenKey;
    std::weak_ptr<RezidarLoginDelegate> newLoginDel;
  };
  // The most consecutive loads of the request URL the window allows.
  static constexpr uint32_t kMaximumLoadCount = 20;

  RZLoginViewKit();
  static std::shared_ptr<RZLoginViewKit> initWithAppId(const std::optional<std::string>& appId,
                                                       const std::optional<std::string>& redirectURI,
                                                       const std::vector<std::string>& permissions,
                                                       const std::weak_ptr<RZLoginViewDelegate>& loginDelegate);

  // The host of the answer URLs ("rezidar<app id>://<host>/…"): set here, else the
  // QM_PEMO_LOGIN_ANSWER_HOST environment variable, else "auth.pemo.invalid".
  static std::string answerHost();
  static void setAnswerHost(std::optional<std::string> host);

  void setAuthorData(const std::optional<std::string>& appId, const std::optional<std::string>& redirectURI,
                     const std::vector<std::string>& permissions);
  bool openWithAppId(const std::optional<std::string>& appId, const std::optional<std::string>& redirectURI,
                     const std::vector<std::string>& permissions,
                     const std::weak_ptr<RZLoginViewDelegate>& loginDelegate);
  // The in-window login without extra parameters (not the base class's bare window).
  bool open() override;
  // True when the page was requested.
  bool openWithExtraParams(const std::optional<ns::Dictionary>& params);
  bool openWithSafari();
  // True when a browser took the request.
  bool openWithSafariAndExtraParams(const std::optional<ns::Dictionary>& params);
  static bool isNewPemoBrowserInstall();
  static bool isOldPemoBrowserInstall();

  // "rezidar<app id>://<redirect URI>".
  std::string getOwnBaseUrl() const;
  // base, or "base?name=value&…" with the values escaped (an empty dictionary leaves the "?").
  static std::string generateUrlString(const std::string& base, const std::optional<ns::Dictionary>& params);
  void loadURL(std::optional<std::string> url, std::optional<std::string> webTitle,
               const std::shared_ptr<RZWebViewKitDelegate>& delegate) override;
  // A fresh window on url with the login's results cleared; the delegate is always the kit.
  void openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
                   const std::shared_ptr<RZWebViewKitDelegate>& ignored) override;

  bool canHandleOpenURL(const std::string& url) const;
  // True when the URL was taken.
  bool handleOpenURL(const std::string& url);
  // The pairs of a query or fragment (URLExtend::parseURLParams).
  static std::optional<ns::Dictionary> parseURLParams(const std::optional<std::string>& query);
  // Runs script in the window's page, then closes the window.
  void doJsFun(const std::string& script);
  void cleanUp();
  void clearData();

  // RZWebViewKitDelegate: the kit watches its own window.
  bool webViewKitShouldStartLoadWithRequest(RZWebViewKit& kit, const ns::URLRequest& request,
                                            ui::WebViewNavigationType type) override;
  void webViewKitDidFinishedWithError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;
  void webViewKitDidLoadWithNetworkError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;

  const std::optional<std::string>& accessToken() const { return accessToken_; }
  const std::optional<std::string>& openId() const { return openId_; }
  const std::optional<ns::Date>& expirationDate() const { return expirationDate_; }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> appId) { appId_ = std::move(appId); }
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::optional<std::string> uri) { redirectURI_ = std::move(uri); }
  const std::vector<std::string>& permissions() const { return permissions_; }
  void setPermissions(std::vector<std::string> permissions) { permissions_ = std::move(permissions); }
  std::shared_ptr<RZLoginViewDelegate> loginDelegate() const { return loginDelegate_.lock(); }
  void setLoginDelegate(std::weak_ptr<RZLoginViewDelegate> delegate) { loginDelegate_ = std::move(delegate); }
  std::shared_ptr<RezidarLoginDelegate> newloginDelegate() const { return newloginDelegate_.lock(); }
  void setNewloginDelegate(std::weak_ptr<RezidarLoginDelegate> delegate) { newloginDelegate_ = std::move(delegate); }
  const std::optional<std::string>& serial() const { return serial_; }
  void setSerial(std::optional<std::string> serial) { serial_ = std::move(serial); }
  const std::optional<std::string>& errorUrl() const { return errorUrl_; }
  const std::optional<std::map<std::string, PendingLogin>>& loginDict() const { return loginDict_; }
  const std::optional<ns::Dictionary>& extraParams() const { return extraParams_; }
  void setExtraParams(std::optional<ns::Dictionary> params) { extraParams_ = std::move(params); }
  bool isInUseBrowser() const { return inUseBrowser_; }
  bool isBrowserError() const { return browserError_; }
  uint32_t loadCount() const { return loadCount_; }

 private:
  std::shared_ptr<RZWebViewKitDelegate> selfAsDelegate();
  // "rezidar<app id>://<answer host>".
  std::string answerPrefix() const;
  // The redirect URI (or the default) with its scheme cut off, kept as redirectURI.
  std::string cutRedirectURI();
  // The parameters both logins send, up to the SDK's facts, extra parameters and scope.
  ns::Dictionary pageParameters(const std::string& redirect,
                                const std::vector<std::pair<std::string, std::string>>& more,
                                const std::optional<ns::Dictionary>& extra) const;
  void reportSuccess(const std::optional<std::string>& serial);
  void reportFailure(const ns::ErrorPtr& error, const std::optional<std::string>& serial);
  // Runs the answer's "cb" callback with its parameters, on the next turn of the main queue.
  void scheduleCallback(const std::string& callback, const ns::Dictionary& params);

  std::optional<std::string> accessToken_;
  std::optional<std::string> openId_;
  std::optional<ns::Date> expirationDate_;
  std::optional<std::string> appId_;
  std::optional<std::string> redirectURI_;
  std::vector<std::string> permissions_;
  std::weak_ptr<RZLoginViewDelegate> loginDelegate_;
  std::weak_ptr<RezidarLoginDelegate> newloginDelegate_;
  std::optional<std::string> serial_;
  std::optional<std::string> errorUrl_;
  std::optional<std::map<std::string, PendingLogin>> loginDict_;
  std::optional<ns::Dictionary> extraParams_;
  bool inUseBrowser_ = false;
  bool browserError_ = false;
  bool userCancel_ = false;
  uint32_t loadCount_ = 0;
};

// The login window the script package may ask for: the package shows its own, so this answers
// nothing and does nothing.
class RZLoginUiKit {
 public:
  static std::shared_ptr<ns::Object> getLoginViewController(const ns::Value& /*appId*/,
                                                            const ns::Value& /*permissions*/,
                                                            const ns::Value& /*serial*/,
                                                            const ns::Value& /*extraParams*/,
                                                            const ns::Value& /*newloginDelegate*/,
                                                            const ns::Value& /*loginDelegate*/) {
    return nullptr;
  }
  static bool popLoginWnd(const ns::Value& /*appId*/, const ns::Value& /*permissions*/, const ns::Value& /*serial*/,
                          const ns::Value& /*extraParams*/, const ns::Value& /*newloginDelegate*/,
                          const ns::Value& /*loginDelegate*/) {
    return true;
  }
};
