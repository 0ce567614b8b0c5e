/*
 * Runs an OAuth-style token login, either in the kit's own web window or by handing the
 * authorisation request to an installed Pemo browser or the system browser. Both paths build their
 * page parameters through pageParameters and need an app id. The window path watches its own
 * navigation through the delegate callbacks, reads the token from the redirect and reports once,
 * when the window finishes. The browser path files a PendingLogin under serial_ in loginDict_, and
 * that entry is later consumed by handleOpenURL. The answer host is process-wide state guarded by
 * a mutex.
 */
#include "src/sdk/pemo/kit/rz_login_view_kit.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "src/sdk/pemo/request/url_extend.h"
#include "src/sdk/pemo/request/url_tools.h"

NS_DEFINE_CLASS(RZLoginViewKit, RZWebViewKit)

namespace {

constexpr const char* kAnswerHostVariable = "QM_PEMO_LOGIN_ANSWER_HOST";
constexpr const char* kDefaultAnswerHost = "auth.pemo.invalid";
constexpr const char* kAuthorizePath = "/oauth2.0/m_authorize";
constexpr const char* kNewPemoBrowser = "mpemobrowser://";
constexpr const char* kOldPemoBrowser = "mpbrowser://";
constexpr const char* kErrorTitle = "错误";

// Guards configuredAnswerHost. answerHost and setAnswerHost both lock it, and while no host is set
// the environment variable is read again on each call.
std::mutex answerHostMutex;
std::optional<std::string> configuredAnswerHost;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// rfind starting at position 0 can only match at the start, so this tests for a prefix without
// scanning the whole text.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::optional<std::string> textIn(const ns::Dictionary& params, const char* name) {
  const ns::Value value = params.get(name);
  if (const std::string* text = value.asString()) return *text;
  return std::nullopt;
}

// The separator goes only between parts: {"a","b"} with "," gives "a,b", and an empty list gives
// "".
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// A callback named by an answer runs only when it is a plain name path ("a.b_c$1"): an answer
// URL comes from outside and must not bring script of its own.
bool isPlainNamePath(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '.') return false;
  }
  return true;
}

std::string authorizeURL() { return RezidarHosts::url(RezidarService::MobileOAuth, kAuthorizePath); }

std::string defaultRedirectURI() { return RezidarHosts::origin(RezidarService::Portal).text(); }

}  // namespace

RZLoginViewKit::RZLoginViewKit() = default;

std::shared_ptr<RZLoginViewKit> RZLoginViewKit::initWithAppId(const std::optional<std::string>& appId,
                                                              const std::optional<std::string>& redirectURI,
                                                              const std::vector<std::string>& permissions,
                                                              const std::weak_ptr<RZLoginViewDelegate>& loginDelegate) {
  // The kit must already be owned by a shared_ptr before selfAsDelegate runs, because that call
  // uses shared_from_this. This is why the delegate is set here and not in the constructor.
  auto kit = std::make_shared<RZLoginViewKit>();
  kit->setAuthorData(appId, redirectURI, permissions);
  kit->loginDelegate_ = loginDelegate;
  kit->setDelegate(kit->selfAsDelegate());
  return kit;
}

std::string RZLoginViewKit::answerHost() {
  // A host set with setAnswerHost wins. Otherwise a non-empty environment value is used; an empty
  // one falls through to the default.
  std::lock_guard lock(answerHostMutex);
  if (configuredAnswerHost) return *configuredAnswerHost;
  const char* fromEnvironment = std::getenv(kAnswerHostVariable);
  return fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultAnswerHost;
}

void RZLoginViewKit::setAnswerHost(std::optional<std::string> host) {
  std::lock_guard lock(answerHostMutex);
  configuredAnswerHost = std::move(host);
}

std::shared_ptr<RZWebViewKitDelegate> RZLoginViewKit::selfAsDelegate() {
  // This is an aliasing constructor: the pointer shares the kit's ownership but points at its
  // RZWebViewKitDelegate base.
  return std::shared_ptr<RZWebViewKitDelegate>(shared_from_this(), static_cast<RZWebViewKitDelegate*>(this));
}

void RZLoginViewKit::setAuthorData(const std::optional<std::string>& appId,
                                   const std::optional<std::string>& redirectURI,
                                   const std::vector<std::string>& permissions) {
  appId_ = appId;
  redirectURI_ = redirectURI;
  permissions_ = permissions;
}

bool RZLoginViewKit::openWithAppId(const std::optional<std::string>& appId,
                                   const std::optional<std::string>& redirectURI,
                                   const std::vector<std::string>& permissions,
                                   const std::weak_ptr<RZLoginViewDelegate>& loginDelegate) {
  setAuthorData(appId, redirectURI, permissions);
  loginDelegate_ = loginDelegate;
  return open();
}

bool RZLoginViewKit::open() { return openWithExtraParams(std::nullopt); }

std::string RZLoginViewKit::cutRedirectURI() {
  std::string redirect = redirectURI_.value_or(defaultRedirectURI());
  if (const size_t at = redirect.find("://"); at != std::string::npos) redirect = redirect.substr(at + 3);
  redirectURI_ = redirect;
  return redirect;
}

ns::Dictionary RZLoginViewKit::pageParameters(const std::string& redirect,
                                              const std::vector<std::pair<std::string, std::string>>& more,
                                              const std::optional<ns::Dictionary>& extra) const {
  // Dereferences appId_ with no check, so callers must first make sure an app id is present.
  ns::Dictionary params{{"response_type", "token"},
                        {"client_id", *appId_},
                        {"redirect_uri", "auth://" + redirect},
                        {"display", "mobile"},
                        {"state", "test"}};
  for (const auto& [name, value] : more) params.set(name, value);
  for (const auto& [name, value] : RzApiTool::SDKInfo()) params.set(name, value);
  if (extra) {
    for (const auto& [name, value] : *extra) params.set(name, value);
  }
  // The scope is set after the extra parameters, and only when permissions were given.
  if (!permissions_.empty()) params.set("scope", joined(permissions_, ","));
  return params;
}

bool RZLoginViewKit::openWithExtraParams(const std::optional<ns::Dictionary>& params) {
  // Resets the browser flag so that the window's finish callback treats this as an in-window
  // login.
  inUseBrowser_ = false;
  if (!appId_) {
    browserError_ = false;
    return false;
  }
  const std::string redirect = cutRedirectURI();
  ns::Dictionary page = pageParameters(redirect, {{"switch", "1"}}, params);
  // browserError_ is a one-shot flag set by the fall_to_wv branch. It is sent once as
  // browser_error=1 and then cleared.
  if (browserError_) {
    page.set("browser_error", "1");
    browserError_ = false;
  }
  loadURL(generateUrlString(authorizeURL(), page), "", selfAsDelegate());
  return true;
}

bool RZLoginViewKit::openWithSafari() { return openWithSafariAndExtraParams(std::nullopt); }

bool RZLoginViewKit::openWithSafariAndExtraParams(const std::optional<ns::Dictionary>& params) {
  if (!appId_) return false;
  // The pending login is filed under serial_ before the scheme and multitasking checks. An early
  // false return therefore still leaves the entry in loginDict_.
  if (!loginDict_) loginDict_.emplace();
  const std::string tokenKey = RzApiTool::random16Str();
  if (!serial_) return false;
  (*loginDict_)[*serial_] = PendingLogin{tokenKey, newloginDelegate_};

  const std::string redirect = cutRedirectURI();
  char time[32];
  // Milliseconds since the epoch, rounded: 12.3456 seconds gives "12346".
  std::snprintf(time, sizeof time, "%" PRIu64,
                static_cast<uint64_t>(std::llround(ns::Date::now().secondsSince1970 * 1000)));
  ns::Dictionary page = pageParameters(redirect,
                                       {{"browser", "1"}, {"switch", "1"}, {"b_time", time}, {"token_key", tokenKey},
                                        {"serial", *serial_}},
                                       params);
  if (!RzApiTool::isRegistSchemeInfoPlistFile("rezidar" + *appId_) ||
      !ui::Device::currentDevice()->isMultitaskingSupported()) {
    return false;
  }
  page.set("redirect_uri", getOwnBaseUrl());
  const std::string address = RezidarRequest::serializeURL(authorizeURL(), page);

  auto application = ui::Application::sharedApplication();
  // Both browsers are tried when both are installed, and the later attempt's result overwrites
  // inUseBrowser_. The old browser is only tried when the system version is at least 6.0.
  if (isNewPemoBrowserInstall()) inUseBrowser_ = application->openURL(std::string(kNewPemoBrowser) + "url=" + address);
  if (isOldPemoBrowserInstall() && RzApiTool::systemVersion() >= 6.0f) {
    inUseBrowser_ = application->openURL(std::string(kOldPemoBrowser) + "url=" + address);
  }
  if (inUseBrowser_) return true;
  // Falls back to the system handler for the plain authorisation address.
  if (application->canOpenURL(address)) {
    inUseBrowser_ = application->openURL(address);
    return inUseBrowser_;
  }
  inUseBrowser_ = false;
  return false;
}

bool RZLoginViewKit::isNewPemoBrowserInstall() {
  return ui::Application::sharedApplication()->canOpenURL(kNewPemoBrowser);
}

bool RZLoginViewKit::isOldPemoBrowserInstall() {
  return ui::Application::sharedApplication()->canOpenURL(kOldPemoBrowser);
}

std::string RZLoginViewKit::getOwnBaseUrl() const {
  // A missing value becomes the literal "(null)" instead of an empty string.
  return "rezidar" + appId_.value_or("(null)") + "://" + redirectURI_.value_or("(null)");
}

std::string RZLoginViewKit::answerPrefix() const { return "rezidar" + appId_.value_or("") + "://" + answerHost(); }

std::string RZLoginViewKit::generateUrlString(const std::string& base, const std::optional<ns::Dictionary>& params) {
  if (!params) return base;
  std::string url = base + "?";
  bool first = true;
  // Names are written as they are and only values are escaped, joined as "a=1&b=2".
  for (const auto& [name, value] : *params) {
    if (!first) url += "&";
    first = false;
    url += parameterText(name) + "=" + URLExtend::stringByEncodeUrl(parameterText(value));
  }
  return url;
}

void RZLoginViewKit::loadURL(std::optional<std::string> url, std::optional<std::string> webTitle,
                             const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  // An existing window is reused with the kit as its delegate, and the delegate argument is
  // ignored. Only a fresh window is stored with the caller's delegate.
  if (webViewController()) {
    RZWebViewKit::loadURL(std::move(url), std::move(webTitle), selfAsDelegate());
    return;
  }
  store(std::move(url), std::move(webTitle), delegate);
  RZWebViewKit::open();
}

void RZLoginViewKit::openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
                                 const std::shared_ptr<RZWebViewKitDelegate>&) {
  // Clears the token, open id and expiry from any earlier login before the new window opens.
  cleanUp();
  store(std::move(url), std::move(webTitle), selfAsDelegate());
  RZWebViewKit::open();
}

bool RZLoginViewKit::canHandleOpenURL(const std::string& url) const {
  // Without an application id every application's scheme would match the empty one.
  if (!appId_ || appId_->empty()) return false;
  return startsWith(url, answerPrefix()) || startsWith(url, getOwnBaseUrl());
}

bool RZLoginViewKit::handleOpenURL(const std::string& text) {
  // Only answers for pending browser logins are taken, and parameters come from the fragment when
  // there is one, else from the query.
  if (!canHandleOpenURL(text) || !loginDict_ || loginDict_->empty()) return false;
  const auto url = ns::URL::URLWithString(text);
  if (!url) return false;
  const auto params = parseURLParams(url->fragment() ? url->fragment() : url->query());
  if (!params) return false;
  const auto callback = textIn(*params, "cb");
  // An answer without a callback closes the window at once. With a callback, doJsFun closes it
  // after the script runs.
  if (!callback) doClose();

  const auto serial = textIn(*params, "serial");
  // The serial must match a pending entry. Erasing the entry means each serial is answered at most
  // once, and a repeat returns false.
  const auto entry = serial ? loginDict_->find(*serial) : loginDict_->end();
  if (entry == loginDict_->end()) return false;
  const std::string tokenKey = entry->second.tokenKey;
  loginDict_->erase(entry);
  if (callback && isPlainNamePath(*callback)) scheduleCallback(*callback, *params);

  if (const auto token = textIn(*params, "access_token")) {
    // The token comes back scrambled with the key stored for this serial, and only that key can
    // decode it.
    accessToken_ = RzApiTool::decodeAccessToken(*token, tokenKey);
    if (const auto openId = textIn(*params, "openid")) openId_ = openId;
    // A zero expires_in leaves expirationDate_ as it was. Success is only reported once a
    // non-empty token and an expiry are both present, yet the URL counts as taken either way.
    if (const int64_t seconds = ns::integerValue(params->get("expires_in")); seconds != 0) {
      expirationDate_ = ns::Date::now().addingTimeInterval(static_cast<double>(seconds));
    }
    if (accessToken_ && !accessToken_->empty() && expirationDate_) reportSuccess(serial);
    return true;
  }
  const auto error = textIn(*params, "error");
  const bool hasCode = !params->get("error_code").isNil();
  // This error restarts the login in a browser under serial_, not under the answer's serial. With
  // no error_code, a missing error or access_denied is reported as a cancellation (nullptr error);
  // anything else is reported as an error.
  if (error == std::optional<std::string>("service_disabled_use_browser")) {
    openWithSafari();
  } else if (!hasCode && (!error || *error == "access_denied")) {
    reportFailure(nullptr, serial);
  } else {
    reportFailure(ns::Error::make("", 0), serial);
  }
  return true;
}

void RZLoginViewKit::scheduleCallback(const std::string& callback, const ns::Dictionary& params) {
  const auto json = VAVIRULJSONWriter().stringWithFragment(ns::Value(params));
  if (!json) return;
  // The JSON goes through jsonExpression before it is placed in the call, giving a script such as
  // cb(<expression>).
  const std::string script = callback + "(" + pemo_script::jsonExpression(*json) + ")";
  // Holds the kit weakly, so a kit released before the queue turns runs nothing.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  ns::dispatch::mainQueue()->async([weak, script] {
    if (auto self = std::static_pointer_cast<RZLoginViewKit>(weak.lock())) self->doJsFun(script);
  });
}

std::optional<ns::Dictionary> RZLoginViewKit::parseURLParams(const std::optional<std::string>& query) {
  return URLExtend::parseURLParams(query);
}

void RZLoginViewKit::doJsFun(const std::string& script) {
  // The script only runs when a window and its web view exist, but the window is closed either
  // way.
  if (webViewController() && webViewController()->webview()) {
    webViewController()->webview()->stringByEvaluatingJavaScriptFromString(script);
  }
  doClose();
}

void RZLoginViewKit::cleanUp() {
  accessToken_.reset();
  openId_.reset();
  expirationDate_.reset();
}

void RZLoginViewKit::clearData() {
  // Unlike cleanUp, this also drops the error page, the new login delegate, the permissions and
  // the redirect URI. It keeps the app id, serial_ and the pending logins.
  cleanUp();
  errorUrl_.reset();
  newloginDelegate_.reset();
  permissions_.clear();
  redirectURI_.reset();
}

bool RZLoginViewKit::webViewKitShouldStartLoadWithRequest(RZWebViewKit&, const ns::URLRequest& request,
                                                          ui::WebViewNavigationType) {
  // Keeps the kit alive until this callback returns, even if closing the window drops another
  // reference.
  auto keep = shared_from_this();
  // Once the count passes kMaximumLoadCount, one load is refused and counting starts again from
  // zero.
  if (loadCount_ > kMaximumLoadCount) {
    loadCount_ = 0;
    return false;
  }
  const std::string u = request.url().absoluteString();
  if (u.empty()) return false;
  // Reloads of the kit's own request URL are allowed and counted.
  if (requestUrl() && u == *requestUrl()) {
    ++loadCount_;
    return true;
  }
  // The in-window redirect carries the token in the fragment, or in the query when the fragment
  // gives nothing. Here a zero expires_in sets the expiry to now.
  if (contains(u, "auth://" + redirectURI_.value_or("(null)"))) {
    if (contains(u, "access_token")) {
      ns::Dictionary params = URLExtend::dictionaryByParseUrlFromSeparator(u, "#");
      if (params.empty()) params = URLExtend::dictionaryByParseUrlFromSeparator(u, "?");
      accessToken_ = textIn(params, "access_token");
      openId_ = textIn(params, "openid");
      expirationDate_ =
          ns::Date::now().addingTimeInterval(static_cast<double>(ns::integerValue(params.get("expires_in"))));
    }
    doClose();
    loadCount_ = 0;
    return false;
  }
  // An answer URL loaded inside the window goes through the same path as one handed back to the
  // application.
  if (appId_ && contains(u, answerPrefix() + "/")) {
    handleOpenURL(u);
    loadCount_ = 0;
    return false;
  }
  if (appId_ && u == "rezidar" + *appId_ + "://cancel") {
    inUseBrowser_ = false;
    // Makes the finish callback report a cancellation instead of the page's error.
    userCancel_ = true;
    loadCount_ = 0;
    doClose();
    return false;
  }
  // Any URL not asking for a browser loads normally.
  if (!contains(u, "auth://browser")) return true;

  const ns::Dictionary params = URLExtend::dictionaryByParseUrlFromSeparator(u, "?");
  if (contains(u, "redir")) errorUrl_ = textIn(params, "redir");
  if (openWithSafariAndExtraParams(extraParams_)) {
    loadCount_ = 0;
    return true;
  }
  // If no browser took the request and the page allows it, the login reopens in the window with
  // the browser_error flag.
  if (textIn(params, "fall_to_wv") == std::optional<std::string>("1")) {
    browserError_ = true;
    ++loadCount_;
    openWithExtraParams(extraParams_);
    return false;
  }
  // With no error page to show, the browser request loads as it is.
  if (!errorUrl_) return true;
  loadURL(errorUrl_, kErrorTitle, selfAsDelegate());
  ++loadCount_;
  return false;
}

void RZLoginViewKit::webViewKitDidFinishedWithError(RZWebViewKit&, const ns::ErrorPtr& error) {
  auto keep = shared_from_this();
  if (accessToken_ && !accessToken_->empty() && expirationDate_) {
    // A browser took the login, so its answer URL will report. The flag is cleared and the window
    // is left open.
    if (inUseBrowser_) {
      inUseBrowser_ = false;
      return;
    }
    reportSuccess(serial_);
  } else if (!inUseBrowser_) {
    if (userCancel_) {
      userCancel_ = false;
      reportFailure(nullptr, serial_);
    } else {
      reportFailure(error, serial_);
    }
  }
  doClose();
}

void RZLoginViewKit::webViewKitDidLoadWithNetworkError(RZWebViewKit&, const ns::ErrorPtr& error) {
  // While a browser handles the login, window errors are not reported.
  if (!inUseBrowser_) reportFailure(error, serial_);
}

void RZLoginViewKit::reportSuccess(const std::optional<std::string>& serial) {
  // Nothing is reported once the weakly held delegate is gone.
  if (auto delegate = loginDelegate()) delegate->loginViewKitDidSucceedLogin(*this, serial);
}

void RZLoginViewKit::reportFailure(const ns::ErrorPtr& error, const std::optional<std::string>& serial) {
  if (auto delegate = loginDelegate()) delegate->loginViewKitDidFailuredWithError(*this, error, serial);
}
