// VAVIRUJSBridge: the Pemo kit's script runtime. It loads the installed (or shipped) script
// package into the hidden web view, evaluates the kit's fixed commands there, keeps the pool of
// objects that native code and the script's natives share, and is the entry point of every share
// to Pemo and REdov (shareMessageToPemo), which hands the script a dictionary describing the
// message and keeps the binary payload in the data store (RezidarDataMgr).
//
// One shared bridge at a time: initializeWithUpdateManager drops the current one at once and
// publishes the new one, or none when the start-up fails (no package can be installed, or the
// installed one fails its signature check, or there is no web view). Every value a command
// writes into script text is written as an escaped string literal; a command whose script fails
// answers "".
//
// Ownership: the bridge holds the web view, the update manager and the run environment; the
// outer delegate (the kit's facade) is not owned. The class-level user and response dictionaries
// park values between a script call and its callback and are emptied at every start-up.
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/ui/web_view.h"
#include "src/sdk/pemo/bridge/rezidar_js_run_env.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/share/pemo_api_req.h"

class JsUpdateManager;

// Module pool keys.
inline constexpr const char* kShareToPemoMessageKey = "shareToPemo_Message";
inline constexpr const char* kShareToPemoRequestKey = "shareToPemo_Request";
inline constexpr const char* kAuthorizeHandlerKey = "authorizeHandler";

class VAVIRUJSBridge : public ns::Object {
  NS_DECLARE_CLASS(VAVIRUJSBridge)
 public:
  // Starts a bridge and makes it (or none) the shared one.
  static std::shared_ptr<VAVIRUJSBridge> initializeWithUpdateManager(std::shared_ptr<JsUpdateManager> updateManager,
                                                                     std::shared_ptr<ui::WebView> webView,
                                                                     const std::optional<ns::URL>& url,
                                                                     std::weak_ptr<ui::WebViewDelegate> delegate);
  static std::shared_ptr<VAVIRUJSBridge> shareInstance();
  // The start-up itself (initWithUpdateManager:webViev:url:delegate:): drops the shared bridge,
  // then answers the new bridge or nullptr without publishing it.
  static std::shared_ptr<VAVIRUJSBridge> initWithUpdateManager(std::shared_ptr<JsUpdateManager> updateManager,
                                                               std::shared_ptr<ui::WebView> webView,
                                                               const std::optional<ns::URL>& url,
                                                               std::weak_ptr<ui::WebViewDelegate> delegate);

  // The page's answer ("" when it gives no text or there is no web view).
  std::string evaluateJavascript(const std::string& script);
  // Calls category.function('callback','callback'); whether the script answered "true".
  bool jsCall(const std::string& function, const std::string& category, const std::string& callback);

  // "-1" unless request is exactly a SendMessageToPemoReq; else shares its object as type 5.
  std::string shareToPemo(const std::shared_ptr<ns::Object>& request);
  // The script's answer to "rezidar.share.shareMessageToPemo" (its share result code as text).
  std::string shareMessageToPemo(const std::shared_ptr<PemoApiMessage>& message);
  // The dictionary the script receives for message (storing its binary payload).
  static ns::Dictionary shareDictionary(const PemoApiMessage& message);

  // The fixed commands.
  std::string authorizeHandleURL(const std::string& url);
  std::string authorizeInit(const std::string& appId, const std::shared_ptr<ns::Object>& handler);
  std::string authorizeWithPermissions(const std::vector<std::string>& permissions);
  std::string setAccessToken(const std::string& accessToken, const std::string& openID, double expirationDate);
  std::string JSgetUserInfo();
  std::string JSuserGetUserInfo();
  std::string nativeNetworkChanged(const std::string& statusName);

  void setPoolObject(const std::string& key, ns::Value object);
  ns::Value getPoolObject(const std::string& key) const;
  const ns::Dictionary& jsBridgeModulePool() const { return jsBridgeModulePool_; }

  static void addUserDictionary(ns::Value value, const std::string& key);
  static ns::Value getUserDictionary(const std::string& key);
  static void addResponseDictionary(ns::Value value, const std::string& key);
  static ns::Value getResponseDictionary(const std::string& key);

  // "a=1&b=2" to {a: "1", b: "2"}: pieces with at least two "=" parts, no decoding.
  ns::Dictionary dictionaryWithQuery(const std::string& query) const;
  std::shared_ptr<VAVIRULJSONWriter> jsonWriter();

  // Clears the shared bridge and drops the web view, the module pool and the writer.
  void deinit();
  static void resetForTesting();

  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<RezidarJSRunEnv>& JSRunEnv() const { return JSRunEnv_; }
  const std::shared_ptr<JsUpdateManager>& jsUpdateManager() const { return jsUpdateManager_; }

 private:
  std::shared_ptr<ui::WebView> webView_;
  ns::Dictionary jsBridgeModulePool_;
  std::shared_ptr<JsUpdateManager> jsUpdateManager_;
  std::shared_ptr<VAVIRULJSONWriter> jsonWriter_;
  std::shared_ptr<RezidarJSRunEnv> JSRunEnv_;
};
