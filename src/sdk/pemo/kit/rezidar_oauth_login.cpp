// The login side of the facade: session validity, the stored-token check, the script login, the
// web login window and its outcomes, the open-id lookup, graph requests, the network watch and
// logout.
#include <algorithm>
#include <string_view>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/alert_view.h"
#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/reachability/vaviru_reachability.h"
#include "src/sdk/pemo/redov/rezidar_api_util.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "src/sdk/pemo/request/url_extend.h"
#include "src/sdk/pemo/share/common_sdk.h"

using pemo_script::quotedOrNull;

namespace {

using Callback = RezidarLoginDelegate::Callback;

// Script logins since the script environment was last rebuilt.
int jscount = 0;

// Compared with the code of the web login window's error; on a match the failure is reported as a
// missing network, with an alert, instead of as a failed login.
constexpr int64_t kNotConnectedToInternet = -1009;
// The callback wrapper of the open-id answers: the JSON starts after "callback( " and the wrapper
// takes the last thirteen characters.
constexpr size_t kCallbackHead = 10;
// Example: a 30-character answer starting with "callback" yields the 7 characters at indexes 10 to
// 16; together the two lengths need at least 23 characters.
constexpr size_t kCallbackTail = 13;

// Joins with commas and no spaces, so {"a","b"} becomes "a,b" and an empty list becomes an empty
// text; the script login calls receive permissions in this form.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

// Gives the value only when params is a dictionary and the value under key is a text; a missing
// key, a number or a non-dictionary params all yield nullopt, which callers treat as absent.
std::optional<std::string> loginTextIn(const ns::Value& params, const char* key) {
  const ns::Dictionary* d = params.asDictionary();
  const ns::Value value = d ? d->get(key) : ns::Value();
  return value.isString() ? std::optional<std::string>(*value.asString()) : std::nullopt;
}

// Erases each occurrence from left to right, resuming the search at the erase position; e.g.
// removing ");" from "x);y);" leaves "xy".
void removeAll(std::string& text, std::string_view piece) {
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

// The JSON inside an answer's callback wrapper; nullopt when the text is too short to hold one.
std::optional<std::string> insideCallback(const std::string& text) {
  // Text that does not start with "callback" is returned whole, so plain JSON passes through; the
  // size check keeps the substr length from wrapping below zero, e.g. a 22-character wrapped
  // answer gives nullopt.
  if (text.rfind("callback", 0) != 0) return text;
  if (text.size() < kCallbackHead + kCallbackTail) return std::nullopt;
  return text.substr(kCallbackHead, text.size() - kCallbackHead - kCallbackTail);
}

// A value as the platform's "%@" writes it, for the few numbers and texts compared here.
std::string formatted(const ns::Value& value) {
  // Integers and booleans are written as whole numbers, so a numeric ret of 0 and a text "0"
  // compare equal in userLoginStatisResponse.
  if (value.isString()) return *value.asString();
  if (value.isInteger() || value.isBool()) return std::to_string(value.int64Value());
  if (value.isDouble()) return pemo_script::decimal(value.doubleValue());
  return value.description();
}

// Runs fn only when a delegate is present and reports that it handles callback, so each
// notification below does nothing for a null or partial delegate.
template <typename Fn>
void tell(const std::shared_ptr<RezidarLoginDelegate>& delegate, Callback callback, Fn&& fn) {
  if (delegate && delegate->responds(callback)) fn(*delegate);
}

}  // namespace

// Needs the facade to be owned by a std::shared_ptr, since shared_from_this has no owner to share
// otherwise; the cast lets the facade hand itself out as its own delegate.
std::shared_ptr<RezidarOAuth> RezidarOAuth::self() { return std::static_pointer_cast<RezidarOAuth>(shared_from_this()); }

// True only with a token and an expiry strictly later than now, so an expiry equal to the current
// second already counts as expired.
bool RezidarOAuth::isSessionValid() const {
  return accessToken() && expirationDate().secondsSince1970 > ns::Date::now().secondsSince1970;
}

bool RezidarOAuth::isOpenIdValid() const { return openId().has_value(); }

// A reported version of 0 counts as not installed; any other value counts as installed.
bool RezidarOAuth::iphonePemoInstalled() { return OpenApi::pemoVersion() != 0; }
bool RezidarOAuth::iphoneREdovInstalled() { return OpenApi::redovVersion() != 0; }

// The bar depends on the system version: below 7 a Pemo version above 1 suffices, from 7 on it
// must be above 2; e.g. Pemo version 2 passes on system 6 and fails on system 8.
bool RezidarOAuth::iphonePemoSupportSSOLogin() {
  return RzApiTool::systemVersion() < 7 ? OpenApi::pemoVersion() > 1 : OpenApi::pemoVersion() > 2;
}

// Same shape as the Pemo check with higher bars, above 2 before system 7 and above 4 from 7 on, so
// REdov version 4 passes only on the older systems.
bool RezidarOAuth::iphoneREdovSupportSSOLogin() {
  return RzApiTool::systemVersion() < 7 ? OpenApi::redovVersion() > 2 : OpenApi::redovVersion() > 4;
}

// Storing a token also loads the script page with the app id and whatever openId_ holds at this
// moment; clearing with nullopt loads nothing.
void RezidarOAuth::setEncryToken(const std::optional<std::string>& token) {
  encryToken_ = token;
  if (token) RZWebViewLoadJs::getInstance()->loadJS(appId_, openId_, token);
}

// Nothing is derived unless both token and open id exist; the hash covers fixed text, token, app
// id, open id and fixed text in that order, and userLoginStatis sends it as encrytoken.
std::optional<std::string> RezidarOAuth::localEncrytedToken() const {
  const auto token = accessToken();
  const auto open = openId();
  if (!token || !open) return std::nullopt;
  return RezidarApiUtil::md5("morrow&kit&plumbs***58213%%" + *token + appId_ + *open + "vexil9.1");
}

// Starts from the stored-token check, not a window: userLoginStatisResponse completes the login
// when the server accepts the token and otherwise calls the two-argument authorize. The true
// returned only means the check was sent.
bool RezidarOAuth::authorize(const std::vector<std::string>& permissions) {
  localAppId_.reset();
  permissions_ = permissions;
  userNick_.reset();
  userLoginStatis();
  return true;
}

bool RezidarOAuth::authorize(const std::vector<std::string>& permissions, bool inSafari) {
  return authorize(permissions, std::nullopt, inSafari);
}

bool RezidarOAuth::authorize(const std::vector<std::string>& permissions, const std::optional<std::string>& localAppId,
                             bool inSafari) {
  localAppId_ = localAppId;
  permissions_ = permissions;
  userNick_.reset();
  // With self() as delegate the permissions go through unchanged, since responds does not list
  // GetAuthorizedPermissions and the replacement step is skipped.
  return authorizeWithPermissions(permissions, std::nullopt, self(), inSafari);
}

bool RezidarOAuth::authorizeWithPermissions(const std::vector<std::string>& permissions,
                                            const std::optional<ns::Dictionary>& extraParams,
                                            const std::shared_ptr<RezidarLoginDelegate>& delegate, bool) {
  std::vector<std::string> asked = permissions;
  // A delegate that handles GetAuthorizedPermissions may replace the list; a nullopt answer keeps
  // the permissions passed in.
  if (delegate && delegate->responds(Callback::GetAuthorizedPermissions)) {
    if (auto replaced = delegate->getAuthorizedPermissions(permissions, extraParams)) asked = std::move(*replaced);
  }
  const int64_t version = OpenApi::js_getSystemOSVersion();
  // A long-lived web view collects what every login left in it; after ten logins the eleventh
  // starts on a fresh one.
  if (jscount == 10 && version > 4) {
    // Trace: calls one to ten raise jscount to 10; the eleventh rebuilds, resets to 0 and the
    // increment below leaves 1, so each fresh environment serves ten logins.
    initWithJsSDK();
    startScript();
    jscount = 0;
  }
  // With system version 4 or lower the counter never moves, so the rebuild above is never reached.
  if (version > 4) ++jscount;
  // The return value says nothing about whether the login succeeds; it is true once the call has
  // been handed to the script.
  evaluate("rezidar.zauth.login(" + quotedOrNull(joined(asked)) + ")");
  return true;
}

// Both this and the reset act on the file-wide counter shared by every facade, not on a
// per-instance value.
int RezidarOAuth::jsCount() { return jscount; }
void RezidarOAuth::resetJsCountForTesting() { jscount = 0; }

bool RezidarOAuth::incrAuthWithPermissions(const std::vector<std::string>& permissions) {
  // Unlike a login this does not touch the counter, so these calls never bring on the environment
  // rebuild.
  evaluate("rezidar.zauth.inAuth(" + quotedOrNull(joined(permissions)) + ")");
  return true;
}

bool RezidarOAuth::reauthorizeWithPermissions(const std::vector<std::string>& permissions) {
  // Evaluates the same script call as a login but skips both the delegate's permission replacement
  // and the counter.
  evaluate("rezidar.zauth.login(" + quotedOrNull(joined(permissions)) + ")");
  return true;
}

bool RezidarOAuth::authorizeWithRezidarAppAuthInSafari(bool, const std::vector<std::string>& permissions,
                                                       const std::optional<ns::Dictionary>& extraParams,
                                                       const std::shared_ptr<RezidarLoginDelegate>& delegate) {
  // The scheme is "rezidar" plus the app id, e.g. app id 123 gives "rezidar123", the same prefix
  // getOwnBaseUrl builds.
  return authorizeWithRezidarAppAuthInappId(appId_, permissions, "rezidar" + appId_, redirectURI_, extraParams,
                                            delegate);
}

bool RezidarOAuth::authorizeWithRezidarAppAuthInSafari(bool inSafari, const std::vector<std::string>& permissions,
                                                       const std::shared_ptr<RezidarLoginDelegate>& delegate) {
  return authorizeWithRezidarAppAuthInSafari(inSafari, permissions, std::nullopt, delegate);
}

bool RezidarOAuth::authorizeWithRezidarAppAuthInappId(const std::optional<std::string>& appId,
                                                      const std::vector<std::string>& permissions,
                                                      const std::optional<std::string>& scheme,
                                                      const std::optional<std::string>& redirectURI,
                                                      const std::optional<ns::Dictionary>& extraParams,
                                                      const std::shared_ptr<RezidarLoginDelegate>& delegate) {
  // An unregistered scheme stops here with an alert and false, before any network check or window.
  if (!RzApiTool::isRegistSchemeInfoPlistFile(scheme)) {
    auto alert = std::make_shared<ui::AlertView>("配置错误", "应用工程配置错误，scheme没有配置，请参考SDK使用文档", nullptr,
                                                 "我知道啦");
    alert->show();
    return false;
  }
  // StartNotifyNetWork already tells the session delegate when the host is unreachable, and false
  // also comes back when the notifier fails to start; this login's delegate is told as well, so
  // one object that is both hears it twice.
  if (!StartNotifyNetWork()) {
    tell(delegate, Callback::DidNotNetWork, [](RezidarLoginDelegate& d) { d.rezidarDidNotNetWork(); });
    return false;
  }
  // A kit left from an earlier login is cleared and loaded with this login's data instead of
  // rebuilt, so the weak self given at creation stays its delegate.
  if (loginViewKit_) {
    loginViewKit_->clearData();
    loginViewKit_->setAuthorData(appId, redirectURI, permissions);
  } else {
    loginViewKit_ = RZLoginViewKit::initWithAppId(appId, redirectURI, permissions,
                                                  std::weak_ptr<RZLoginViewDelegate>(self()));
  }
  // The serial ties this login to its outcome: it keys loginDict_, it comes back in the kit's
  // success and failure calls, and getOpenId reuses it as the request seq so the answer finds the
  // same entry.
  const std::string serial = std::to_string(APIBase::getApiBaseSeq());
  loginViewKit_->setSerial(serial);
  loginViewKit_->setNewloginDelegate(delegate);
  loginViewKit_->setExtraParams(extraParams);
  const bool opened = loginViewKit_->openWithExtraParams(extraParams);
  // Only an opened window with a delegate is recorded; without an entry the success and failure
  // handlers return early, so such a login stores no token.
  if (opened && delegate) loginDict_[serial] = delegate;
  return opened;
}

std::string RezidarOAuth::authorizeInPemoWithParams(const ns::Value& params) {
  return OpenApi::sendCommandToPemoWith(params);
}

std::string RezidarOAuth::authorizeInREdovWithParams(const ns::Value& params) {
  return OpenApi::sendCommandToREdovWith(params);
}

void RezidarOAuth::logout(const std::shared_ptr<RezidarSessionDelegate>& delegate) {
  // Token, open id, expiry and the permission list all go, so isSessionValid and isOpenIdValid are
  // false afterwards.
  setAccessToken(std::nullopt);
  setOpenId(std::nullopt);
  setExpirationDate(std::nullopt);
  permissions_.clear();
  const auto session = sessionDelegate();
  // Only one delegate hears the logout: the session delegate when it handles it, otherwise the one
  // passed in.
  if (session && session->responds(Callback::DidLogout)) {
    session->rezidarDidLogout();
  } else if (delegate && delegate->responds(Callback::DidLogout)) {
    delegate->rezidarDidLogout();
  }
}

std::string RezidarOAuth::authorizeInappWithParams(const ns::Value& params) {
  // Any value other than the exact text "Redov", a missing key included, counts as a first call.
  const bool firstCall = loginTextIn(params, "firstCallapp") != std::optional<std::string>("Redov");
  OpenApi::authorizeWithPermission(std::nullopt, self(), firstCall);
  // Always answers "0" to the script, whatever the call does.
  return "0";
}

bool RezidarOAuth::authorizeInWebviewKitWithParams(const ns::Value& params) {
  const auto permission = loginTextIn(params, "permission");
  // Permissions arrive as one comma-separated text, e.g. "a,b" becomes {"a","b"}; a missing key
  // gives an empty list.
  const std::vector<std::string> permissions = permission ? splitText(*permission, ',') : std::vector<std::string>{};
  std::optional<ns::Dictionary> extra;
  const auto isAdd = loginTextIn(params, "isAdd");
  const auto token = loginTextIn(params, "accessToken");
  // The extra parameters are sent only when both isAdd and accessToken are texts; with just one of
  // them none are sent.
  if (isAdd && token) extra = ns::Dictionary{{"isadd", *isAdd}, {"access_token", *token}};
  // Keys are read as spelled in the script's dictionary, "redirecURI" included, and self is the
  // delegate, so the outcome comes back to this facade's callbacks.
  return authorizeWithRezidarAppAuthInappId(loginTextIn(params, "appid"), permissions, loginTextIn(params, "appScheme"),
                                            loginTextIn(params, "redirecURI"), extra, self());
}

void RezidarOAuth::keepAPIRequest(const std::shared_ptr<APIBase>& call) {
  // Holding the call here keeps it alive while in flight, since its target is only a weak
  // reference; the seq text is the key deleteAPIRequestBySeq removes.
  apiRequests_.set(std::to_string(call->seq()), ns::Value(std::static_pointer_cast<ns::Object>(call)));
}

bool RezidarOAuth::userLoginStatis() {
  ns::Dictionary params{{"oauth_consumer_key", appId_}};
  // The token and open id join the parameters only when valid, so an expired token is not sent
  // among them.
  if (isSessionValid()) params.set("access_token", *accessToken());
  if (isOpenIdValid()) params.set("openid", *openId());
  if (const auto token = localEncrytedToken()) params.set("encrytoken", *token);
  auto call = APIBase::initWithTarget(
      weak_from_this(),
      [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
        static_cast<RezidarOAuth&>(target).userLoginStatisResponse(response);
      },
      "GET", ns::Value());
  keepAPIRequest(call);
  call->openUrl(RezidarHosts::openAPIURL("/user/user_login_statis"), accessToken_, std::nullopt, appId_, params);
  return true;
}

void RezidarOAuth::userLoginStatisResponse(const std::shared_ptr<APIResponse>& response) {
  // The call is dropped first, so it is released whatever the answer holds.
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  std::string text = response->message().value_or("");
  // The wrapper is stripped by deleting "_Callback(" and ");" wherever they occur, so the same
  // texts inside the JSON are deleted too.
  removeAll(text, "_Callback(");
  removeAll(text, ");");
  VAVIRULJSONParser parser;
  const ns::Value reply = parser.objectWithString(text);
  const ns::Dictionary* object = reply.asDictionary();
  // An answer that does not parse to a dictionary ends the flow without any callback.
  if (!object) return;
  // "0" means the stored token was accepted and the login completes without a window; any other
  // ret opens the web login with the saved permissions.
  if (formatted(object->get("ret")) == "0") {
    rezidarDidLogin();
  } else {
    authorize(permissions_, true);
  }
}

bool RezidarOAuth::getOpenId(const std::optional<std::string>& serial) {
  // The serial text is read as an integer; a missing serial gives 0 and, like an invalid session,
  // returns false without a request.
  const int64_t seq = serial ? ns::integerValue(ns::Value(*serial)) : 0;
  if (!isSessionValid() || seq == 0) return false;
  ns::Dictionary params{{"format", "json"}, {"oauth_consumer_key", appId_}};
  if (isSessionValid()) params.set("access_token", *accessToken());
  if (isOpenIdValid()) params.set("openid", *openId());
  // Sent whatever userGetUserInfo says: a web login without an open id has no other way to end.
  auto call = APIBase::initWithTarget(
      weak_from_this(),
      [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
        static_cast<RezidarOAuth&>(target).getOpenIdResponse(response);
      },
      "GET", ns::Value());
  // Setting the seq to the serial makes response->seq() in getOpenIdResponse equal the loginDict_
  // key; the value is narrowed to 32 bits on the way.
  call->setSeq(static_cast<int32_t>(seq));
  keepAPIRequest(call);
  call->openUrl(RezidarHosts::openAPIURL("oauth2.0/m_me"), accessToken_, std::nullopt, appId_, params);
  return true;
}

void RezidarOAuth::getOpenIdResponse(const std::shared_ptr<APIResponse>& response) {
  const std::string key = std::to_string(response->seq());
  deleteAPIRequestBySeq(key);
  // When the transport gave no parsed JSON, the raw message is unwrapped and parsed here; anything
  // that is not a dictionary leaves the JSON empty.
  if (!response->jsonResponse() || response->jsonResponse()->empty()) {
    const auto inner = insideCallback(response->message().value_or(""));
    VAVIRULJSONParser parser;
    const ns::Value parsed = inner ? parser.objectWithString(*inner) : ns::Value();
    response->setJsonResponse(parsed.isDictionary() ? std::optional<ns::Dictionary>(*parsed.asDictionary())
                                                    : std::nullopt);
  }
  std::shared_ptr<RezidarLoginDelegate> delegate;
  // The login's delegate is taken out of loginDict_ before the JSON is checked, so an empty answer
  // ends the login with no callback and no entry left.
  if (auto it = loginDict_.find(key); it != loginDict_.end()) {
    delegate = it->second.lock();
    loginDict_.erase(it);
  }
  if (!response->jsonResponse() || response->jsonResponse()->empty()) return;
  const ns::Value openid = response->jsonResponse()->get("openid");
  // A non-empty text open id completes the login; a missing, empty or non-text one is reported as
  // not logged in, not as cancelled.
  if (openid.isString() && !openid.asString()->empty()) {
    openId_ = *openid.asString();
    tell(delegate, Callback::DidLogin, [](RezidarLoginDelegate& d) { d.rezidarDidLogin(); });
  } else {
    tell(delegate, Callback::DidNotLogin, [](RezidarLoginDelegate& d) { d.rezidarDidNotLogin(false); });
  }
}

void RezidarOAuth::rezidarDialogLogin(const std::optional<std::string>& token,
                                      const std::optional<ns::Date>& expirationDate) {
  // The token and expiry are stored before the lookup, so openUrl adds the token whenever the
  // session is valid.
  setAccessToken(token);
  setExpirationDate(expirationDate);
  ns::Dictionary params;
  if (token) params.set("access_token", *token);
  // The "m_me" answer arrives in requestDidLoad, which sets the open id and tells the session
  // delegate.
  requestWithApiPath("m_me", params, std::weak_ptr<RezidarRequestDelegate>(self()));
}

std::shared_ptr<RezidarRequest> RezidarOAuth::requestWithApiPath(const std::string& path,
                                                                 const std::weak_ptr<RezidarRequestDelegate>& delegate) {
  return requestWithApiPath(path, ns::Dictionary{}, "GET", delegate);
}

std::shared_ptr<RezidarRequest> RezidarOAuth::requestWithApiPath(const std::string& path, const ns::Dictionary& params,
                                                                 const std::weak_ptr<RezidarRequestDelegate>& delegate) {
  return requestWithApiPath(path, params, "GET", delegate);
}

std::shared_ptr<RezidarRequest> RezidarOAuth::requestWithApiPath(const std::string& path, const ns::Dictionary& params,
                                                                 const std::string& httpMethod,
                                                                 const std::weak_ptr<RezidarRequestDelegate>& delegate) {
  // The path is placed under "oauth2.0/", e.g. "m_me" becomes the same "oauth2.0/m_me" address
  // getOpenId calls.
  return openUrl(RezidarHosts::openAPIURL("oauth2.0/" + path), params, httpMethod, delegate);
}

std::shared_ptr<RezidarRequest> RezidarOAuth::requestWithMethodName(
    const std::string& methodName, const ns::Dictionary& params, const std::string& httpMethod,
    const std::weak_ptr<RezidarRequestDelegate>& delegate) {
  return openUrl(RezidarHosts::openAPIURL(methodName), params, httpMethod, delegate);
}

std::shared_ptr<RezidarRequest> RezidarOAuth::requestWithParams(ns::Dictionary params,
                                                                const std::weak_ptr<RezidarRequestDelegate>& delegate) {
  // The method entry names the API and is removed so it is not sent as a parameter; without a text
  // method nothing is sent and nullptr comes back. params is a copy, so the caller's dictionary
  // keeps its method.
  const ns::Value method = params.get("method");
  if (!method.isString()) return nullptr;
  params.remove("method");
  return requestWithMethodName(*method.asString(), params, "GET", delegate);
}

std::shared_ptr<RezidarRequest> RezidarOAuth::openUrl(const std::string& url, ns::Dictionary params,
                                                      const std::string& httpMethod,
                                                      const std::weak_ptr<RezidarRequestDelegate>& delegate) {
  // These keys override any the caller passed; the token and open id are added only when valid.
  params.set("format", "json");
  params.set("oauth_consumer_key", appId_);
  if (isSessionValid()) params.set("access_token", *accessToken());
  if (isOpenIdValid()) params.set("openid", *openId());
  // request_ holds only the latest request, each call replacing the previous one.
  request_ = RezidarRequest::getRequestWithParams(params, httpMethod, delegate, url);
  request_->connect();
  return request_;
}

std::string RezidarOAuth::getOwnBaseUrl() const { return "rezidar" + appId_ + "://" + redirectURI_.value_or(""); }

ns::Dictionary RezidarOAuth::parseURLParams(const std::string& query) {
  return *URLExtend::parseURLParams(query);
}

void RezidarOAuth::requestDidLoad(RezidarRequest&, const ns::Value&, const ns::Data& data) {
  const auto session = sessionDelegate();
  const std::string text = ns::stringFromData(data);
  // Text that is not valid UTF-8 is treated like an empty answer.
  const auto inner = ns::utf16::isValidUtf8(text) ? insideCallback(text) : std::nullopt;
  const ns::Value parsed = inner ? CommonSDK::JSONValue(*inner) : ns::Value();
  const ns::Dictionary* object = parsed.asDictionary();
  // Any non-empty dictionary counts as a login, even one without an open id, in which case openId_
  // is cleared.
  if (object && !object->empty()) {
    const ns::Value openid = object->get("openid");
    openId_ = openid.isString() ? std::optional<std::string>(*openid.asString()) : std::nullopt;
    tell(session, Callback::DidLogin, [](RezidarLoginDelegate& d) { d.rezidarDidLogin(); });
  } else {
    tell(session, Callback::DidNotLogin, [](RezidarLoginDelegate& d) { d.rezidarDidNotLogin(false); });
  }
}

bool RezidarOAuth::StartNotifyNetWork() {
  // Stopping first means repeated starts leave a single timer and a single observer.
  StopNotifyNetWork();
  reachHost_ = VAVIRUReachability::reachabilityWithHostName(RezidarHosts::origin(RezidarService::Portal).host);
  // An unknown or unreachable portal host fails at once, telling the session delegate, before any
  // timer or observer exists.
  if (!reachHost_ || reachHost_->currentReachabilityStatus() == VAVIRUNotReachable) {
    tell(sessionDelegate(), Callback::DidNotNetWork, [](RezidarLoginDelegate& d) { d.rezidarDidNotNetWork(); });
    return false;
  }
  std::weak_ptr<RezidarOAuth> weak = self();
  // The timer repeats every second and, like the observer, holds the facade weakly so the watch
  // does not keep it alive.
  timer_ = ns::Timer::scheduledTimer(1.0, true, [weak](ns::Timer&) {
    if (auto facade = weak.lock()) facade->onTimer();
  });
  auto& center = ns::NotificationCenter::defaultCenter();
  // Removing before adding keeps one observer per facade even when no stop came before.
  center.removeObserver(this, kVAVIRUReachabilityChangedNotification);
  center.addObserver(this, kVAVIRUReachabilityChangedNotification, reachHost_, [weak](const ns::Notification&) {
    if (auto facade = weak.lock()) facade->reachabilityChanged();
  });
  // The notifier's own start result is returned, so a failed start also makes the login return
  // false.
  return reachHost_->startNotifier();
}

void RezidarOAuth::StopNotifyNetWork() {
  // The reachability object is kept; only the timer and observer go, and a later start replaces
  // it.
  if (timer_) timer_->invalidate();
  timer_.reset();
  ns::NotificationCenter::defaultCenter().removeObserver(this, kVAVIRUReachabilityChangedNotification);
}

void RezidarOAuth::reachabilityChanged() {
  // A loss of the host ends the watch and shows one alert; other changes are ignored.
  if (reachHost_ && reachHost_->currentReachabilityStatus() == VAVIRUNotReachable) {
    StopNotifyNetWork();
    showNetworkAlert();
  }
}

void RezidarOAuth::onTimer() {
  // Unlike reachabilityChanged this leaves the watch running, so the check repeats each second.
  if (reachHost_ && reachHost_->currentReachabilityStatus() == VAVIRUNotReachable) showNetworkAlert();
}

void RezidarOAuth::showNetworkAlert() {
  // The timer asks every second while the host stays away; one alert on screen is enough.
  if (auto shown = networkAlert_.lock(); shown && shown->isVisible()) return;
  // Only a weak reference is kept, so once this alert is gone a later outage can show a new one.
  auto alert = std::make_shared<ui::AlertView>("网络错误", "网络连接不可用。", nullptr, "我知道啦");
  alert->show();
  networkAlert_ = alert;
}

bool RezidarOAuth::responds(Callback callback) const {
  // These seven callbacks are the ones the facade forwards; anything else, such as
  // GetAuthorizedPermissions or DidLogout, counts as not handled, so tell skips it when the facade
  // is its own delegate.
  switch (callback) {
    case Callback::DidLogin:
    case Callback::DidNotLogin:
    case Callback::DidNotNetWork:
    case Callback::DidUpdate:
    case Callback::FailedUpdate:
    case Callback::NeedPerformIncrAuth:
    case Callback::NeedPerformReAuth:
      return true;
    default:
      return false;
  }
}

void RezidarOAuth::rezidarDidLogin() {
  const auto token = accessToken();
  const auto open = openId();
  // The expiry goes to the script in milliseconds, e.g. 100 seconds becomes 100000; token and open
  // id go in the quoted-or-null form.
  evaluate("rezidar.result.loginComplete(" + quotedOrNull(token) + "," + quotedOrNull(open) + "," +
           pemo_script::decimal(expirationDate().secondsSince1970 * 1000) + ")");
  // The script hears first, then the session delegate.
  tell(sessionDelegate(), Callback::DidLogin, [](RezidarLoginDelegate& d) { d.rezidarDidLogin(); });
}

void RezidarOAuth::rezidarDidNotLogin(bool cancelled) {
  tell(sessionDelegate(), Callback::DidNotLogin, [cancelled](RezidarLoginDelegate& d) { d.rezidarDidNotLogin(cancelled); });
}

void RezidarOAuth::rezidarDidNotNetWork() {
  tell(sessionDelegate(), Callback::DidNotNetWork, [](RezidarLoginDelegate& d) { d.rezidarDidNotNetWork(); });
}

void RezidarOAuth::rezidarDidUpdate(RezidarOAuth& oauth) {
  const auto session = sessionDelegate();
  // Forwarded only when the session delegate handles the callback; otherwise dropped.
  if (session && session->responds(Callback::DidUpdate)) session->rezidarDidUpdate(oauth);
}

void RezidarOAuth::rezidarFailedUpdate(int64_t reason) {
  const auto session = sessionDelegate();
  if (session && session->responds(Callback::FailedUpdate)) session->rezidarFailedUpdate(reason);
}

bool RezidarOAuth::rezidarNeedPerformIncrAuth(RezidarOAuth&, const std::vector<std::string>& permissions) {
  // An empty permission list is approved without asking anyone.
  if (permissions.empty()) return true;
  const auto session = sessionDelegate();
  // The delegate is asked only if it handles both this callback and DidUpdate; otherwise the
  // answer defaults to true.
  if (session && session->responds(Callback::NeedPerformIncrAuth) && session->responds(Callback::DidUpdate)) {
    return session->rezidarNeedPerformIncrAuth(*this, permissions);
  }
  return true;
}

bool RezidarOAuth::rezidarNeedPerformReAuth(RezidarOAuth&) {
  const auto session = sessionDelegate();
  // Same rule as the incremental case: both callbacks must be handled before the delegate decides,
  // else true.
  if (session && session->responds(Callback::NeedPerformReAuth) && session->responds(Callback::DidUpdate)) {
    return session->rezidarNeedPerformReAuth(*this);
  }
  return true;
}

bool RezidarOAuth::rezidarNeedPerformIncrAuth(const std::shared_ptr<ns::Object>&,
                                              const std::vector<std::string>& permissions) {
  // The sender is ignored; this overload routes to the one above with the facade itself as the
  // object.
  return rezidarNeedPerformIncrAuth(*this, permissions);
}

void RezidarOAuth::deleteAPIRequestBySeq(const std::string& seq) {
  // Before the call is dropped its CGI request loses its key and its link to this facade, so the
  // request no longer refers to it.
  if (auto call = apiRequests_.get(seq).objectAs<APIBase>(); call && call->cgiRequest()) {
    call->cgiRequest()->setRequestKey(std::nullopt);
    call->cgiRequest()->setRezidarOAuth({});
  }
  apiRequests_.remove(seq);
}

void RezidarOAuth::loginViewKitDidSucceedLogin(RZLoginViewKit& kit, const std::optional<std::string>& serial) {
  // The watch stops on every success call, even one that is then ignored.
  StopNotifyNetWork();
  // Calls from an older kit or with an unknown serial change nothing.
  if (!serial || &kit != loginViewKit_.get()) return;
  const auto entry = loginDict_.find(*serial);
  if (entry == loginDict_.end()) return;
  setAccessToken(kit.accessToken());
  setExpirationDate(kit.expirationDate());
  // A kit that already has an open id completes the login at once; otherwise getOpenId asks for
  // it, and the entry stays in loginDict_ for getOpenIdResponse to finish the login.
  if (kit.openId() && !kit.openId()->empty()) {
    setOpenId(kit.openId());
    tell(entry->second.lock(), Callback::DidLogin, [](RezidarLoginDelegate& d) { d.rezidarDidLogin(); });
  } else {
    getOpenId(serial);
  }
}

void RezidarOAuth::loginViewKitDidFailuredWithError(RZLoginViewKit& kit, const ns::ErrorPtr& error,
                                                    const std::optional<std::string>& serial) {
  // The watch stops on every failure call, even one that is then ignored.
  StopNotifyNetWork();
  if (!serial) return;
  const auto entry = loginDict_.find(*serial);
  if (entry == loginDict_.end()) return;
  const auto delegate = entry->second.lock();
  // The entry goes before the kit check, so a failure from an older kit still drops its delegate,
  // without telling it.
  loginDict_.erase(entry);
  if (&kit != loginViewKit_.get()) return;
  // A missing network is reported as DidNotNetWork, and the alert shows only when the delegate
  // handles that callback; no DidNotLogin follows.
  if (error && error->code() == kNotConnectedToInternet) {
    if (delegate && delegate->responds(Callback::DidNotNetWork)) {
      delegate->rezidarDidNotNetWork();
      showNetworkAlert();
    }
    return;
  }
  // A null error counts as a cancel, any other error as a failure.
  tell(delegate, Callback::DidNotLogin, [cancelled = error == nullptr](RezidarLoginDelegate& d) {
    d.rezidarDidNotLogin(cancelled);
  });
}
