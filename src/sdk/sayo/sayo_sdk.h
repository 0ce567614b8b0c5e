// SayoSDK: the facade of the Sayo kit, class functions only. Its members are spread over files
// by concern: sayo_sdk.cpp (process-wide state, debug switch, hosts), sayo_sdk_url.cpp (URL query
// functions and web calls) and sayo_sdk_registration.cpp (registration).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "src/sdk/sayo/sy_http_request.h"

class SayoSDK3rdApp;

// Process-wide state (the registered key, the debug switch, the hosts) is made on first use and
// lives for the process; resetForTesting() forgets it. Threads: main thread only, like the kit's
// exchanges. Failure: refusals are results (false, nullopt) and, in debug mode, log lines.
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
  };
  static const Hosts& hosts();
  static void setHosts(Hosts hosts);

  // Log lines of the kit are written only while debug mode is on.
  static void enableDebugMode(bool enabled);
  static bool isDebugMode();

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

  // Forgets the key, the debug switch and the hosts.
  static void resetForTesting();
};
