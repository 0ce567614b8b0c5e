/*
 * Starts the bridge and carries its commands. Start-up installs and runs the script package. Each
 * command builds script text and runs it through evaluateJavascript, answering the page's text.
 * The shared bridge and two class-wide dictionaries live in one function-local state that the
 * start-ups, deinit and resetForTesting reset. Each bridge's module pool keeps what a share or an
 * authorization leaves under the header's keys.
 */
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"

#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/package/js_update_manager.h"
#include "src/sdk/pemo/package/package_files.h"

NS_DEFINE_CLASS(VAVIRUJSBridge, ns::Object)

namespace {

struct ClassState {
  std::shared_ptr<VAVIRUJSBridge> shared;
  ns::Dictionary userDictionary;
  ns::Dictionary responseDictionary;
};

// A function-local static, built on first use, so it exists before any bridge does.
ClassState& state() {
  static ClassState s;
  return s;
}

// 'text' as a script string literal.
std::string quoted(const std::string& text) { return "'" + pemo_script::literal(text) + "'"; }

}  // namespace

std::shared_ptr<VAVIRUJSBridge> VAVIRUJSBridge::initializeWithUpdateManager(
    std::shared_ptr<JsUpdateManager> updateManager, std::shared_ptr<ui::WebView> webView,
    const std::optional<ns::URL>& url, std::weak_ptr<ui::WebViewDelegate> delegate) {
  auto bridge = initWithUpdateManager(std::move(updateManager), std::move(webView), url, std::move(delegate));
  // This publishes even a nullptr, so a failed start-up leaves no shared bridge;
  // initWithUpdateManager has already dropped the old one.
  state().shared = bridge;
  return bridge;
}

std::shared_ptr<VAVIRUJSBridge> VAVIRUJSBridge::shareInstance() { return state().shared; }

std::shared_ptr<VAVIRUJSBridge> VAVIRUJSBridge::initWithUpdateManager(std::shared_ptr<JsUpdateManager> updateManager,
                                                                      std::shared_ptr<ui::WebView> webView,
                                                                      const std::optional<ns::URL>& url,
                                                                      std::weak_ptr<ui::WebViewDelegate> delegate) {
  state().shared.reset();
  auto bridge = std::make_shared<VAVIRUJSBridge>();
  bridge->webView_ = webView;
  bridge->jsUpdateManager_ = updateManager;
  // Both dictionaries are emptied before any check, so even a failed start-up clears them.
  state().userDictionary.clear();
  state().responseDictionary.clear();
  bridge->JSRunEnv_ = RezidarJSRunEnv::initWithWebView(webView, url, std::move(delegate));
  // Without a web view there is nowhere to run the package.
  if (!bridge->JSRunEnv_ || !updateManager) return nullptr;

  const auto& versions = updateManager->versionController();
  auto info = versions->getJsInfo();
  // With no installed package, the shipped one is installed and its info read again; start-up
  // stops only when both give nothing.
  if (!info && updateManager->loadBundleJsZip()) info = versions->getJsInfo();
  if (!info) return nullptr;
  // Only an updated package is checked against its folder. A failing one loses its version info
  // and start-up fails.
  if (info->isUpdated() && !updateManager->verifyFolder(info->folder())) {
    versions->clearVersionInfo();
    return nullptr;
  }
  for (const std::string& file : info->files()) {
    // Files run in the package's order; a file that cannot be read is skipped and does not fail
    // start-up.
    if (auto bytes = pemo_files::read(file)) bridge->evaluateJavascript(ns::stringFromData(*bytes));
  }
  return bridge;
}

std::string VAVIRUJSBridge::evaluateJavascript(const std::string& script) {
  return webView_ ? webView_->stringByEvaluatingJavaScriptFromString(script) : "";
}

bool VAVIRUJSBridge::jsCall(const std::string& function, const std::string& category, const std::string& callback) {
  // function and category go in as written and callback as a literal, twice: jsCall("f", "cat",
  // "cb") evaluates cat.f('cb','cb'). It is true only when the answer is "true".
  return evaluateJavascript(category + "." + function + "(" + quoted(callback) + "," + quoted(callback) + ")") == "true";
}

std::string VAVIRUJSBridge::shareToPemo(const std::shared_ptr<ns::Object>& request) {
  // The request is pooled before the type check, so even a refused request, or an empty value for
  // nullptr, replaces the earlier one.
  setPoolObject(kShareToPemoRequestKey, request ? ns::Value(request) : ns::Value());
  // isMemberOf matches only the exact class, so a subclass of SendMessageToPemoReq is refused too.
  if (!request || !request->isMemberOf(SendMessageToPemoReq::staticClass())) return "-1";
  auto object = std::static_pointer_cast<SendMessageToPemoReq>(request)->message();
  return shareMessageToPemo(PemoApiMessage::messageWithObject(std::move(object), kPemoApiMessageTypeShareToPemo));
}

std::string VAVIRUJSBridge::shareMessageToPemo(const std::shared_ptr<PemoApiMessage>& message) {
  if (!message) return "";
  // The message is pooled before the JSON step, so it stays there even when this answers "".
  setPoolObject(kShareToPemoMessageKey, message);
  // This uses a fresh writer, not jsonWriter(). jsonExpression then escapes any raw U+2028 and
  // U+2029 in the JSON.
  auto json = std::make_shared<VAVIRULJSONWriter>()->stringWithFragment(ns::Value(shareDictionary(*message)));
  if (!json) return "";
  return evaluateJavascript("rezidar.share.shareMessageToPemo(" + pemo_script::jsonExpression(*json) + ")");
}

std::string VAVIRUJSBridge::authorizeHandleURL(const std::string& url) {
  return evaluateJavascript("rezidar.localresult.handleAuthorizeResult(" + quoted(url) + ")");
}

std::string VAVIRUJSBridge::authorizeInit(const std::string& appId, const std::shared_ptr<ns::Object>& handler) {
  // A nullptr handler leaves the earlier handler in the pool.
  if (handler) setPoolObject(kAuthorizeHandlerKey, handler);
  return evaluateJavascript("rezidar.zauth.init(" + quoted(appId) + ");");
}

std::string VAVIRUJSBridge::authorizeWithPermissions(const std::vector<std::string>& permissions) {
  std::string joined;
  // {"a","b"} becomes 'a,b', and an empty list becomes ''.
  for (size_t i = 0; i < permissions.size(); ++i) joined += (i ? "," : "") + permissions[i];
  return evaluateJavascript("rezidar.zauth.login(" + quoted(joined) + ")");
}

std::string VAVIRUJSBridge::setAccessToken(const std::string& accessToken, const std::string& openID,
                                           double expirationDate) {
  // The expiry goes in as "%f" text, e.g. 3600 gives 3600.000000.
  return evaluateJavascript("rezidar.result.loginComplete(" + quoted(accessToken) + "," + quoted(openID) + "," +
                            pemo_script::decimal(expirationDate) + ")");
}

std::string VAVIRUJSBridge::JSgetUserInfo() { return evaluateJavascript("rezidar_base.getUserInfo()"); }

std::string VAVIRUJSBridge::JSuserGetUserInfo() { return evaluateJavascript("rezidar.result.shouldUserGetUserInfo()"); }

std::string VAVIRUJSBridge::nativeNetworkChanged(const std::string& statusName) {
  return evaluateJavascript("rezidar.netmonitor.statusChanged(" + quoted(statusName) + ")");
}

void VAVIRUJSBridge::setPoolObject(const std::string& key, ns::Value object) {
  jsBridgeModulePool_.set(key, std::move(object));
}

ns::Value VAVIRUJSBridge::getPoolObject(const std::string& key) const { return jsBridgeModulePool_.get(key); }

void VAVIRUJSBridge::addUserDictionary(ns::Value value, const std::string& key) {
  state().userDictionary.set(key, std::move(value));
}

ns::Value VAVIRUJSBridge::getUserDictionary(const std::string& key) { return state().userDictionary.get(key); }

void VAVIRUJSBridge::addResponseDictionary(ns::Value value, const std::string& key) {
  state().responseDictionary.set(key, std::move(value));
}

ns::Value VAVIRUJSBridge::getResponseDictionary(const std::string& key) { return state().responseDictionary.get(key); }

ns::Dictionary VAVIRUJSBridge::dictionaryWithQuery(const std::string& query) const {
  ns::Dictionary result;
  for (auto& [key, value] : RezidarJSRunEnv::queryPairs(query)) result.set(std::move(key), std::move(value));
  return result;
}

std::shared_ptr<VAVIRULJSONWriter> VAVIRUJSBridge::jsonWriter() {
  if (!jsonWriter_) jsonWriter_ = std::make_shared<VAVIRULJSONWriter>();
  return jsonWriter_;
}

void VAVIRUJSBridge::deinit() {
  // keep holds this object alive while the shared pointer, possibly its last owner, is reset. lock
  // gives empty when no shared_ptr owns the object.
  auto keep = std::static_pointer_cast<VAVIRUJSBridge>(weak_from_this().lock());
  // Only this bridge is cleared, so a newer shared bridge stays. The run environment and the
  // update manager are kept.
  if (state().shared.get() == this) state().shared.reset();
  webView_.reset();
  jsBridgeModulePool_.clear();
  jsonWriter_.reset();
}

void VAVIRUJSBridge::resetForTesting() {
  // Clears only the class state; a live bridge keeps its web view and pool.
  state().shared.reset();
  state().userDictionary.clear();
  state().responseDictionary.clear();
}
