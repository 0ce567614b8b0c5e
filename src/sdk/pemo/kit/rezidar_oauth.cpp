/*
 * Implements the facade. initWithAppId builds the hidden web view and its bridge, starts the
 * package update timer and, on newer systems, the script session. The session accessors go through
 * evaluate, which writes only into this facade's own web view and yields empty text otherwise, so
 * the readers map empty text to nullopt. The URL natives unescape the script's urlStr and answer
 * "YES" or "NO". The window natives post their work to the main queue and hold the facade weakly,
 * and the destructor drops the "oauth" native only while this facade's web view is still the
 * bridge's.
 */
#include "src/sdk/pemo/kit/rezidar_oauth.h"

#include <cmath>
#include <cstdlib>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/url.h"
#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/bridge/send_cmd_script.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/package/js_update_manager.h"
#include "src/sdk/pemo/package/js_update_version.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"
#include "src/sdk/pemo/report/rz_appid_convert.h"
#include "src/sdk/pemo/share/pemo_api.h"

using pemo_script::quotedOrNull;

NS_DEFINE_CLASS(RezidarOAuth, ns::Object)

namespace {

std::shared_ptr<VAVIRUJSBridge> bridge() { return VAVIRUJSBridge::shareInstance(); }

// The text of a script URL argument: "+" as blanks, then percent escapes as UTF-8.
std::optional<std::string> unescapedURLText(const ns::Value& dictionary) {
  const ns::Dictionary* d = dictionary.asDictionary();
  if (!d) return std::nullopt;
  const ns::Value value = d->get("urlStr");
  // A missing dictionary or a urlStr that is not a string gives nullopt, which both URL natives
  // answer with "NO".
  if (!value.isString()) return std::nullopt;
  std::string text = *value.asString();
  // Blanks are restored before percent decoding, so "a+b%2B" gives "a b+": an escaped plus stays a
  // plus.
  for (char& c : text) {
    if (c == '+') c = ' ';
  }
  return ns::replacingPercentEscapes(text);
}

}  // namespace

std::shared_ptr<RezidarOAuth> RezidarOAuth::initWithAppId(const std::string& appId,
                                                          const std::shared_ptr<RezidarSessionDelegate>& delegate) {
  auto facade = std::make_shared<RezidarOAuth>();
  // appId_ must be set before setSessionDelegate, which registers it with OpenApi. That call and
  // initWithJsSDK use shared_from_this, which works because make_shared already owns the facade.
  facade->appId_ = appId;
  facade->setSessionDelegate(delegate);
  facade->apiRequests_ = {};
  OpenApi::setLoginDelegate(facade);
  // The update manager must exist before initWithJsSDK hands it to the bridge and before
  // startUpdateTimer reads its version controller.
  facade->jsUpdateManager_ = std::make_shared<JsUpdateManager>();
  facade->initWithJsSDK();
  facade->startUpdateTimer();
  facade->callbacks_ = {};
  // On system version 4 the run environment loads a blank page first and the session starts
  // when it has finished (webViewDidFinishLoad); older systems get no session.
  if (OpenApi::js_getSystemOSVersion() > 4) facade->startScript();
  return facade;
}

RezidarOAuth::~RezidarOAuth() {
  StopNotifyNetWork();
  OpenApi::clearParamFor(this);
  apiRequests_.clear();
  loginViewKit_.reset();
  RZWebViewLoadJs::clear();
  if (webView_) webView_->setDelegate(nullptr);
  // The shared bridge and its "oauth" native belong to the newest facade; only this facade's own
  // registration goes.
  if (auto shared = bridge(); shared && shared->webView() == webView_ && shared->JSRunEnv()) {
    shared->JSRunEnv()->removeRegistObjForKey("oauth");
  }
  webView_.reset();
}

void RezidarOAuth::setSessionDelegate(const std::shared_ptr<RezidarSessionDelegate>& delegate) {
  sessionDelegate_ = delegate;
  OpenApi::registerApp(appId_, delegate, std::static_pointer_cast<RezidarOAuth>(shared_from_this()));
}

void RezidarOAuth::initWithJsSDK() {
  // A repeated call detaches the previous web view first, so the old view sends this facade no
  // more delegate calls.
  if (webView_) {
    webView_->setDelegate(nullptr);
    webView_.reset();
  }
  webView_ = std::make_shared<ui::WebView>();
  auto self = std::static_pointer_cast<RezidarOAuth>(shared_from_this());
  // The bridge gets the facade only as a weak delegate, so the bridge does not keep it alive.
  VAVIRUJSBridge::initializeWithUpdateManager(jsUpdateManager_, webView_, ns::URL::fileURLWithPath("file/"),
                                              std::weak_ptr<ui::WebViewDelegate>(self));
  evaluate(kRezidarSendCmdScript);
}

void RezidarOAuth::startUpdateTimer() {
  const auto& versions = jsUpdateManager_->versionController();
  // Frequency and delay come from the update manager's version controller.
  jsUpdateManager_->setTimer(versions->getFinalFrequency(), versions->getTimerDelay());
  jsUpdateManager_->startTimer("107");
}

void RezidarOAuth::startScript() {
  // The natives are registered before the init script runs, so they are already in place when
  // rezidar.zauth.init is evaluated.
  jsRegister();
  evaluate("rezidar.zauth.init(" + quotedOrNull(appId_) + ");");
}

std::string RezidarOAuth::evaluate(const std::string& script) const {
  // Only this facade's own web view: a facade replaced by a newer one writes nothing into the
  // newer one's script.
  auto shared = bridge();
  // Gives empty text when there is no bridge or when another facade's web view is the bridge's.
  // Callers read that empty text as no value or as not taken.
  return shared && shared->webView() == webView_ ? shared->evaluateJavascript(script) : "";
}

void RezidarOAuth::webViewDidFinishLoad(ui::WebView&) { startScript(); }

bool RezidarOAuth::CanHandleOpenURL(const std::string& url) {
  // Static, so it needs no facade: either the REdov interface or OpenApi may claim the URL.
  return RezidarApiInterface::canOpenURL(url, nullptr) || OpenApi::canHandleOpenURL(url);
}

bool RezidarOAuth::HandleOpenURL(const std::string& url) { return OpenApi::handleOpenURL(url); }

std::optional<std::string> RezidarOAuth::accessToken() const {
  std::string text = evaluate("rezidar.oauth.accessToken");
  // Reads the script, not accessToken_. Empty text, including that of a replaced facade, becomes
  // nullopt.
  return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

void RezidarOAuth::setAccessToken(const std::optional<std::string>& token) {
  // The field keeps a copy, but the getter never reads it.
  accessToken_ = token;
  evaluate("rezidar.oauth.accessToken = " + quotedOrNull(token) + ";");
}

std::optional<std::string> RezidarOAuth::openId() const {
  std::string text = evaluate("rezidar.oauth.openId");
  return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

void RezidarOAuth::setOpenId(const std::optional<std::string>& openId) {
  openId_ = openId;
  evaluate("rezidar.oauth.openId = " + quotedOrNull(openId));
  // The open id goes to PemoApi only when it is present and non-empty.
  if (openId && !openId->empty()) PemoApi::registerVOVedurorOpenId(*openId);
}

ns::Date RezidarOAuth::expirationDate() const {
  // The page answers texts only, so the number is read as its text.
  const std::string text = evaluate("String(rezidar.oauth.expirationDate)");
  // The script holds milliseconds. For example, "5000" gives 5 seconds, text that is not a number
  // gives 0, and "Infinity" or "NaN" fail isfinite and also give 0.
  const double milliseconds = std::strtod(text.c_str(), nullptr);
  return ns::Date{std::isfinite(milliseconds) ? milliseconds / 1000 : 0};
}

void RezidarOAuth::setExpirationDate(const std::optional<ns::Date>& date) {
  expirationDate_ = date;
  evaluate("rezidar.oauth.expirationDate = " +
           (date ? pemo_script::decimal(date->secondsSince1970 * 1000) : std::string("null")));
}

bool RezidarOAuth::handleOpenURL(const std::string& url) {
  // The URL is URL-encoded before quoting, and only the exact answer "YES" counts as taken.
  return evaluate("rezidar.localresult.handleAuthorizeResult(" + quotedOrNull(OpenApi::urlencode(url)) + ")") == "YES";
}

bool RezidarOAuth::oldCanhandleOpenURL(const std::string& url) const {
  // Gives false when there is no login view kit.
  return loginViewKit_ && loginViewKit_->canHandleOpenURL(url);
}

std::optional<std::string> RezidarOAuth::convertAppId(const std::optional<std::string>& appId) const {
  RZAppidConvert converter;
  // Gives nullopt when the converter refuses the id.
  if (!converter.InitWithAppId(appId)) return std::nullopt;
  return converter.GetConnectionAppId();
}

std::optional<std::string> RezidarOAuth::convertAppIdJs(const ns::Value& dictionary) const {
  const ns::Dictionary* d = dictionary.asDictionary();
  // A missing dictionary or a non-string appid passes nullopt on to convertAppId.
  const ns::Value id = d ? d->get("appid") : ns::Value();
  return convertAppId(id.isString() ? std::optional<std::string>(*id.asString()) : std::nullopt);
}

void RezidarOAuth::registPemoAPIWithPemoAppId(const ns::Value& dictionary) {
  const ns::Dictionary* d = dictionary.asDictionary();
  const ns::Value id = d ? d->get("appid") : ns::Value();
  // Nothing is registered unless appid is a string the converter accepts. The plugin id is
  // registered only when the converter yields one.
  if (!id.isString()) return;
  RZAppidConvert converter;
  if (!converter.InitWithAppId(*id.asString())) return;
  PemoApi::registerVOVedurorAppId(*id.asString());
  if (auto plugin = converter.GetMPemoAppId()) PemoApi::registerPluginWithId(*plugin);
}

std::vector<std::string> RezidarOAuth::getBundleJsPaths() const {
  const auto resources = RZResourceBundle();
  // Empty without a resource bundle; otherwise the three script paths in this order.
  if (!resources) return {};
  const std::string folder = resources->bundlePath();
  return {folder + "/rezidar.js", folder + "/local.js", folder + "/config.js"};
}

bool RezidarOAuth::openNativeWebView(const std::optional<std::string>& url, const std::optional<std::string>& title) {
  if (!url) return false;
  // The window kit is made on the first call and reused afterwards.
  if (!rzJSUiKit_) rzJSUiKit_ = std::make_shared<RZUiKit>(appId_);
  std::weak_ptr<RezidarOAuth> weak = std::static_pointer_cast<RezidarOAuth>(shared_from_this());
  // Answers true as soon as a URL is given, before the window opens. The weak capture lets a
  // facade destroyed before the post runs open nothing.
  ns::dispatch::mainQueue()->async([weak, url, title] {
    if (auto self = weak.lock()) self->rzJSUiKit_->popWebViewWnd(url, title, self);
  });
  return true;
}

void RezidarOAuth::closeNativeWebView() {
  std::weak_ptr<RezidarOAuth> weak = std::static_pointer_cast<RezidarOAuth>(shared_from_this());
  ns::dispatch::mainQueue()->async([weak] {
    auto self = weak.lock();
    // Does nothing if the kit or its web view kit is gone by the time the post runs.
    if (self && self->rzJSUiKit_ && self->rzJSUiKit_->webViewKit()) self->rzJSUiKit_->webViewKit()->doClose();
  });
}

std::string RezidarOAuth::jsCallHandleOpenUrlByOpenApi(const ns::Value& dictionary) {
  const auto text = unescapedURLText(dictionary);
  if (!text) return "NO";
  // Gives "YES" only when OpenApi processes the text with this facade.
  return OpenApi::processMessageCallByOAuth(*text, std::static_pointer_cast<RezidarOAuth>(shared_from_this())) ? "YES"
                                                                                                               : "NO";
}

std::string RezidarOAuth::jsCallHandleOpenURLByOAuth(const ns::Value& dictionary) {
  const auto text = unescapedURLText(dictionary);
  if (!text) return "NO";
  if (loginViewKit_ && loginViewKit_->handleOpenURL(*text)) return "NO";
  // The session delegate is passed only if it also implements RezidarApiInterfaceDelegate;
  // otherwise, or when it is gone, the cast gives nullptr.
  const auto delegate = std::dynamic_pointer_cast<RezidarApiInterfaceDelegate>(sessionDelegate());
  return RezidarApiInterface::handleOpenURL(*text, delegate) ? "YES" : "NO";
}

bool RezidarOAuth::webViewKitShouldStartLoadWithRequest(RZWebViewKit& kit, const ns::URLRequest& request,
                                                        ui::WebViewNavigationType) {
  // The kit is identified by its address. The dialog window's kit is answered by the page logic,
  // and any other kit is answered by the script. The load goes ahead only on the exact answer
  // "true", so a replaced facade's empty text blocks it.
  if (rzUiKit_ && rzUiKit_->webViewKit().get() == &kit) return dialogPageShouldStartLoad(request);
  return evaluate("appUtils.nativeWebViewCallback(" + quotedOrNull(request.url().absoluteString()) + ")") == "true";
}

void RezidarOAuth::webViewKitDidLoadWithNetworkError(RZWebViewKit& kit, const ns::ErrorPtr&) {
  // A dialog page's window stays as it is; only the script's own window closes.
  if (rzUiKit_ && rzUiKit_->webViewKit().get() == &kit) return;
  closeNativeWebView();
}
