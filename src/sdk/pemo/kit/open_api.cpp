/*
 * Keeps one process-wide Registration (the app's scheme, the older OAuth facade and its delegates)
 * and routes incoming URLs among the REdov exchange, the app's own return URLs and that facade.
 * registerApp sets the scheme to "rezidar" plus the app id, and isAppReturn matches nothing until
 * that has happened. The facade and delegates are held weakly, so the caller has to keep them
 * alive. classObject adds the script-callable methods once, and the version probes test URL
 * schemes newest first.
 */
#include "src/sdk/pemo/kit/open_api.h"

#include <cstdio>

#include "platform/foundation/bundle.h"
#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "src/sdk/pemo/bridge/rezidar_js_run_env.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/package/js_update_version.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"

NS_DEFINE_CLASS(OpenApi, ns::Object)

namespace {

struct Registration {
  std::string appSchema;
  std::weak_ptr<RezidarOAuth> facade;
  // Compared only for identity in clearParamFor and never dereferenced, so it can still be
  // compared after the facade is gone.
  const RezidarOAuth* facadeIdentity = nullptr;
  std::weak_ptr<RezidarSessionDelegate> delegate;
  std::weak_ptr<RezidarLoginDelegate> loginDelegate;
  std::optional<std::string> lastPasteboardName;
};

Registration& registration() {
  static Registration r;
  return r;
}

bool canOpen(const std::string& url) { return ui::Application::sharedApplication()->canOpenURL(url); }

// The delegate as the REdov exchange sees it: only a delegate that takes part in the exchange.
std::shared_ptr<RezidarApiInterfaceDelegate> exchangeDelegate() {
  // A delegate that does not derive from RezidarApiInterfaceDelegate yields null here.
  return std::dynamic_pointer_cast<RezidarApiInterfaceDelegate>(registration().delegate.lock());
}

bool isAppReturn(const std::string& url) {
  const auto parsed = ns::URL::URLWithString(url);
  return parsed && !registration().appSchema.empty() && parsed->scheme() == registration().appSchema &&
         parsed->host() == std::optional<std::string>("rdapp");
}

// Gives "" when the value is not a dictionary, the key is missing, or its value is not a string.
std::string stringValue(const ns::Value& dictionary, const char* key) {
  const ns::Dictionary* d = dictionary.asDictionary();
  if (!d) return "";
  const ns::Value value = d->get(key);
  return value.isString() ? *value.asString() : "";
}

}  // namespace

std::shared_ptr<OpenApi> OpenApi::classObject() {
  static const std::shared_ptr<OpenApi> object = [] {
    const ns::Class& cls = staticClass();
    // A missing argument becomes a null Value, so every handler receives exactly one value.
    auto first = [](const ns::Array& a) { return a.empty() ? ns::Value() : a[0]; };
    cls.addMethod("isAppVersion:", [first](ns::Object&, const ns::Array& a) -> ns::Value { return isAppVersion(first(a)); });
    cls.addMethod("handleOpenUrlJudge:",
                  [first](ns::Object&, const ns::Array& a) -> ns::Value { return handleOpenUrlJudge(first(a)); });
    cls.addMethod("js_getSystemOSVersion", [](ns::Object&, const ns::Array&) -> ns::Value { return js_getSystemOSVersion(); });
    cls.addMethod("JS_getAppName:", [first](ns::Object&, const ns::Array& a) -> ns::Value { return JS_getAppName(first(a)); });
    cls.addMethod("JS_getBundleIdentifier", [](ns::Object&, const ns::Array&) -> ns::Value { return JS_getBundleIdentifier(); });
    cls.addMethod("JS_getJSVersion", [](ns::Object&, const ns::Array&) -> ns::Value { return JS_getJSVersion(); });
    cls.addMethod("JS_openURL:", [first](ns::Object&, const ns::Array& a) -> ns::Value { return JS_openURL(first(a)); });
    cls.addMethod("JS_isSupportPastboard:",
                  [first](ns::Object&, const ns::Array& a) -> ns::Value { return JS_isSupportPastboard(first(a)); });
    cls.addMethod("JS_saveDictionary:", [first](ns::Object&, const ns::Array& a) -> ns::Value {
      return JS_saveDictionary(first(a));
    });
    cls.addMethod("JS_saveDictionaryByGeneralPastboardWithSchema:", [first](ns::Object&, const ns::Array& a) -> ns::Value {
      return JS_saveDictionaryByGeneralPastboardWithSchema(first(a));
    });
    return std::make_shared<OpenApi>();
  }();
  return object;
}

bool OpenApi::registerApp(const std::string& appId) {
  // Overwrites only the scheme; the facade and delegates are left as they were, and the answer is
  // always true.
  registration().appSchema = "rezidar" + appId;
  return true;
}

bool OpenApi::registerApp(const std::string& appId, const std::shared_ptr<RezidarSessionDelegate>& delegate,
                          const std::shared_ptr<RezidarOAuth>& oldApi) {
  registration().facade = oldApi;
  registration().facadeIdentity = oldApi.get();
  registration().delegate = delegate;
  // loginDelegate is not touched here; setLoginDelegate sets it separately.
  return registerApp(appId);
}

void OpenApi::clearParam() {
  registration().facade.reset();
  registration().facadeIdentity = nullptr;
  registration().delegate.reset();
  registration().loginDelegate.reset();
}

void OpenApi::clearParamFor(const RezidarOAuth* facade) {
  // Clears only when the caller is the registered facade, so a different facade being torn down
  // leaves the current registration intact.
  if (facade && registration().facadeIdentity == facade) clearParam();
}

const std::string& OpenApi::appSchema() { return registration().appSchema; }
std::shared_ptr<RezidarOAuth> OpenApi::registeredOAuth() { return registration().facade.lock(); }
std::shared_ptr<RezidarSessionDelegate> OpenApi::registeredDelegate() { return registration().delegate.lock(); }
std::shared_ptr<RezidarLoginDelegate> OpenApi::loginDelegate() { return registration().loginDelegate.lock(); }
void OpenApi::setLoginDelegate(const std::shared_ptr<RezidarLoginDelegate>& delegate) {
  registration().loginDelegate = delegate;
}
const std::optional<std::string>& OpenApi::lastPasteboardName() { return registration().lastPasteboardName; }
void OpenApi::rememberPasteboardName(const std::string& name) { registration().lastPasteboardName = name; }

bool OpenApi::canHandleOpenURL(const std::string& url) {
  if (isAppReturn(url)) return true;
  // Unlike handleOpenURL, this never asks the REdov exchange.
  if (auto facade = registeredOAuth()) return facade->oldCanhandleOpenURL(url);
  return false;
}

bool OpenApi::handleOpenURL(const std::string& url) {
  const auto delegate = exchangeDelegate();
  // Order matters: the exchange gets first claim, then the app's return URLs, then the facade.
  if (RezidarApiInterface::canOpenURL(url, delegate)) return RezidarApiInterface::handleOpenURL(url, delegate);
  if (isAppReturn(url)) return processMessage(url);
  if (auto facade = registeredOAuth()) return facade->handleOpenURL(url);
  return false;
}

bool OpenApi::canParseURL(const std::string& url) { return canOpen(url); }

int OpenApi::pemoVersion() {
  static const char* const probes[] = {"mpemoopensdkapiV2://pemoapp", "mpemoOpensdkSSoLogin://pemoapp", "mpemo://pemoapp"};
  for (int i = 0; i < 3; ++i) {
    // The newest scheme is probed first, so the highest supported level wins: 3 for the V2 scheme,
    // down to 1 for plain "mpemo", and 0 when none opens.
    if (canOpen(probes[i])) return 3 - i;
  }
  return 0;
}

int OpenApi::redovVersion() {
  static const char* const probes[] = {"mredovopensdkapiV2://rdapp", "mredovopensdkapi19://rdapp",
                                       "mredovopensdkapi://rdapp", "mredovopensdk://rdapp", "videre://rdapp"};
  for (int i = 0; i < 5; ++i) {
    // Same scheme as pemoVersion over five probes, answering 5 down to 1, or 0.
    if (canOpen(probes[i])) return 5 - i;
  }
  return 0;
}

bool OpenApi::isREdovInstalled() { return canOpen("mredovopensdk://rdapp") || canOpen("mredovopensdkapi://rdapp"); }

bool OpenApi::openREdov() {
  if (!isREdovInstalled()) return false;
  return ui::Application::sharedApplication()->openURL("mredovopensdk://rdapp/" + appSchema() + "/");
}

std::string OpenApi::isAppVersion(const ns::Value& urls) {
  if (const ns::Dictionary* d = urls.asDictionary()) {
    for (const auto& [key, value] : *d) {
      // Keys are ignored; "true" as soon as any string value can be opened, and "false" for a
      // non-dictionary or when none can.
      if (value.isString() && canOpen(*value.asString())) return "true";
    }
  }
  return "false";
}

std::string OpenApi::handleOpenUrlJudge(const ns::Value& dictionary) {
  const std::string text = stringValue(dictionary, "urlStr");
  const auto url = ns::URL::URLWithString(text);
  // "NO" for an empty text, an unparsable URL or one without a scheme. A URL the exchange takes is
  // handled here and also answers "NO", so "YES" is returned only for other URLs with a scheme.
  if (text.empty() || !url || url->scheme().empty()) return "NO";
  const auto delegate = exchangeDelegate();
  if (RezidarApiInterface::canOpenURL(text, delegate)) {
    RezidarApiInterface::handleOpenURL(text, delegate);
    return "NO";
  }
  return "YES";
}

int64_t OpenApi::js_getSystemOSVersion() { return RezidarJSRunEnv::systemMajorVersion(); }

ns::Value OpenApi::JS_getAppName(const ns::Value&) {
  const auto bundle = ns::Bundle::mainBundle();
  // Returns the raw Info entry, which may not be a string.
  return bundle ? bundle->objectForInfoDictionaryKey(ns::kCFBundleDisplayNameKey) : ns::Value();
}

std::string OpenApi::JS_getBundleIdentifier() {
  const auto bundle = ns::Bundle::mainBundle();
  return bundle ? bundle->bundleIdentifier() : "";
}

std::string OpenApi::JS_getJSVersion() { return JsUpdateVersionController::getVersion(); }

std::string OpenApi::JS_openURL(const ns::Value& dictionary) {
  // Percent escapes are added before opening, so the script may pass unescaped text.
  const std::string url = ns::addingPercentEscapes(stringValue(dictionary, "url"));
  return ui::Application::sharedApplication()->openURL(url) ? "true" : "false";
}

bool OpenApi::JS_isSupportPastboard(const ns::Value& dictionary) { return canOpen(stringValue(dictionary, "url")); }

// Keeps unreserved ASCII, turns a space into '+', and escapes every other byte as %XX in
// uppercase. Example: "a b/é" becomes "a+b%2F%C3%A9". nullopt gives "".
std::string OpenApi::urlencode(const std::optional<std::string>& text) {
  std::string out;
  if (!text) return out;
  for (unsigned char c : *text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      char escaped[4];
      // Four bytes hold '%', two hex digits and the terminating NUL.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Resets every field, the scheme and remembered pasteboard name included.
void OpenApi::resetForTesting() { registration() = Registration{}; }
