// SayoSDK: the facade of the Sayo kit, class functions only. Its members are spread over files
// by concern: sayo_sdk.cpp (process-wide state, debug switch, hosts), sayo_sdk_exchange.cpp
// (sending, incoming URLs, probes, pasteboards), sayo_sdk_url.cpp (URL query functions and web
// calls) and sayo_sdk_registration.cpp (registration).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "src/sdk/sayo/sy_http_request.h"

class SayoSDK3rdApp;
class SYAuthorizeResponse;
class SYAuthorizeWebView;
class SYBaseRequest;
class SYBaseResponse;
class SYDataTransferObject;

namespace ui {
class Pasteboard;
}

// What the application hears of the exchange. Both methods are required; they are called on the
// main thread from handleOpenURL, with the object read from its pasteboard.
class SayoSDKDelegate {
 public:
  virtual ~SayoSDKDelegate() = default;
  virtual void didReceiveSayoRequest(const std::shared_ptr<SYBaseRequest>& request) = 0;
  virtual void didReceiveSayoResponse(const std::shared_ptr<SYBaseResponse>& response) = 0;
};

// The exchange: a request goes onto a pasteboard named after its identifier, and the Sayo
// application is opened with "sayosdk://request?id=…"; its answer comes back as a URL of this
// application's callback scheme ("sy" + key) and a second pasteboard, and reaches the delegate
// given to handleOpenURL. Below system version 7 each object has a named persistent pasteboard of
// its own; from 7 on everything goes through the general pasteboard and a request's userInfo is
// bridged to its answer by an in-memory cache.
// Process-wide state (the registered key, the debug switch, the hosts, that cache, the install
// prompt) is made on first use and lives for the process; resetForTesting() forgets it.
// Threads: main thread only. Failure: refusals are results (false, nullopt) and, in debug mode,
// log lines; objects from the other side that do not decode are ignored.
class SayoSDK {
 public:
  static constexpr const char* kSDKVersion = "2.4";

  // The Sayo services' base addresses ("https://host"), compiled under .invalid names; the
  // environment variables QM_SAYO_AUTHORIZE_BASE, QM_SAYO_API_BASE and QM_SAYO_MOBILE_API_BASE
  // override them at first use, and tests set them directly.
  struct Hosts {
    std::string webAuthorize = "https://open.sayo.invalid";
    std::string api = "https://api.sayo.invalid";
    std::string mobileApi = "https://m.api.sayo.invalid";
    // The install prompt's download page and the store page of the Sayo application.
    std::string download = "http://download.sayo.invalid";
    std::string appStore = "http://store.sayo.invalid";
  };
  // The Sayo application's bundle identifier, the source of answers made here.
  static constexpr const char* kSayoAppBundleID = "com.sayo.client";
  static const Hosts& hosts();
  static void setHosts(Hosts hosts);

  // Log lines of the kit are written only while debug mode is on.
  static void enableDebugMode(bool enabled);
  static bool isDebugMode();

  // --- The exchange.
  // Writes the request (its userInfo also into the cache from system version 7 on), stamped with
  // this application's identity, and hands it on; see openAppWithTransferObject.
  static bool sendRequest(const std::shared_ptr<SYBaseRequest>& request);
  static bool sendResponse(const std::shared_ptr<SYBaseResponse>& response);
  // true when the object was handed on (the Sayo application or the authorize view opened, the
  // install prompt shown, or an answer produced here); false when refused (no key, a failed check,
  // no app identity).
  static bool openAppWithTransferObject(const std::shared_ptr<SYDataTransferObject>& object);
  // false when url is not for this application's callback scheme; otherwise true, after passing
  // what it names (read from its pasteboard) to delegate.
  static bool handleOpenURL(const std::string& url, const std::shared_ptr<SayoSDKDelegate>& delegate);
  // Delivers response to this application through its own URL handling, after this call returns.
  static void directlySendResponseToCurrentApp(const std::shared_ptr<SYBaseResponse>& response);
  // Answers the Sayo application with -99, 0.5 s later.
  static void didReceiveUnSupportedRequest(const std::shared_ptr<SYBaseRequest>& request);
  static void didReceiveUnSupportedResponse(const std::shared_ptr<SYBaseResponse>& /*response*/) {}
  static void didReceiveAuthorizeResponse(const std::shared_ptr<SYAuthorizeResponse>& response,
                                          SYAuthorizeWebView& view);

  // --- Probes of the Sayo application.
  static bool isSayoAppInstalled();
  static bool openSayoApp();
  // "2.4" when the current protocol's scheme opens, "1.0" for an older application, else nullopt.
  static std::optional<std::string> deprecatedSayoAppSupportMaxSDKVersion();
  static std::optional<std::string> getSayoAppSupportMaxSDKVersion() { return deprecatedSayoAppSupportMaxSDKVersion(); }
  static std::string getSDKVersion() { return kSDKVersion; }
  static std::string getSayoAppInstallUrl();

  // --- Pasteboards.
  // Whether each object may have a named pasteboard of its own (system version below 7).
  static bool canAccessPrivatePasteboard();
  // The named pasteboard, or from system version 7 on the general one whatever the name.
  static std::shared_ptr<ui::Pasteboard> pasteboardWithName(const std::string& name, bool create);
  // Removes the named pasteboard, or from system version 7 on empties the general one.
  static void removePasteboardWithName(const std::string& name);
  // requestID to the userInfo of a request sent from system version 7 on.
  static ns::Dictionary& requestUserInfoCache();

  // --- Registration and identity.
  // Keeps the key for the process and records this application on the registration pasteboard;
  // false (and the earlier key kept) for a missing or empty key.
  static bool registerApp(const std::optional<std::string>& appKey);
  static bool registerAppWithAppKey(const std::optional<std::string>& appKey);
  // Writes app's entry onto the registration pasteboard, in its old place or in front; true.
  static bool registerAppWithApp(const SayoSDK3rdApp& app);
  static bool unregisterApp() { return true; }
  static std::string registedAppsPasteboardName() { return "sayosdk_registed_apps"; }
  // "sy" + key + "://" once a key is registered, "sy" before.
  static std::string callbackSchemePrefix();
  // The registered key, nullopt before registration.
  static const std::optional<std::string>& registeredAppKey();

  // --- URL functions.
  // The value of name ("name=" is matched without case) in url: found at the start or after "?",
  // "&" or "#", running to the next "&" or "#", escapes replaced; nullopt when absent or when its
  // escapes are not UTF-8.
  static std::optional<std::string> queryValueWithName(std::string_view name, std::string_view url);
  // base with params appended as a query ("?", or "&" when base has one; values escaped), its
  // "#" part kept at the end.
  static std::string serializeURLString(std::string_view base, const ns::Dictionary& params);
  // The pairs of a query split at runs of "&" and ";", escapes replaced as UTF-8; pieces without
  // exactly one "=", or that do not unescape, are skipped.
  static ns::Dictionary queryDictionaryOfURLQuery(std::string_view query);

  // --- Web authorization and web calls.
  static std::string webAuthorizeHost() { return hosts().webAuthorize; }
  static std::string webAuthorizeURL() { return webAuthorizeHost() + "/oauth2/authorize"; }
  static std::string hashKey() { return "7c4e19a2b08d35f6e1a94c27d5b08e3f"; }
  // GET of the token-revoke address with the token.
  static void logOutWithToken(const std::optional<std::string>& token,
                              const std::weak_ptr<SYHttpRequestDelegate>& delegate, const std::string& tag);
  // POST of the invite address with {"uid", "data"} and the token.
  static void inviteFriend(const std::string& data, const std::string& uid, const std::optional<std::string>& token,
                           const std::weak_ptr<SYHttpRequestDelegate>& delegate, const std::string& tag);

  // Forgets the key, the debug switch, the hosts, the cache and the install prompt.
  static void resetForTesting();
};
