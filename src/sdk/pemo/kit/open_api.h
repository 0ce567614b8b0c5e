// OpenApi: the process-wide registration of the Pemo kit (the application's own URL scheme
// "rezidar" + app id, the registered facade and session delegate) and the routing of the URLs the
// application is opened with, between the REdov exchange, the return from the Pemo and REdov
// applications and the script. Its class object is the receiver of the script objects "openApi"
// and "openapi".
//
// The registered facade, delegate and login delegate are held weakly: a facade that is gone is
// never called, and clearParamFor() lets a facade clear the registration only while it is still
// the registered one. Class methods; main thread only; the registration is not locked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

class RezidarOAuth;
class RezidarSessionDelegate;

class OpenApi : public ns::Object {
  NS_DECLARE_CLASS(OpenApi)
 public:
  static std::shared_ptr<OpenApi> classObject();

  static bool registerApp(const std::string& appId);
  static bool registerApp(const std::string& appId, const std::shared_ptr<RezidarSessionDelegate>& delegate,
                          const std::shared_ptr<RezidarOAuth>& oldApi);
  // Clears the registered facade, delegate and login delegate (not the scheme).
  static void clearParam();
  // clearParam, only while facade is the registered one.
  static void clearParamFor(const RezidarOAuth* facade);

  static const std::string& appSchema();
  static std::shared_ptr<RezidarOAuth> registeredOAuth();
  static std::shared_ptr<RezidarSessionDelegate> registeredDelegate();
  static std::shared_ptr<RezidarOAuth> loginDelegate();
  static void setLoginDelegate(const std::shared_ptr<RezidarOAuth>& facade);
  static const std::optional<std::string>& lastPasteboardName();

  static bool canHandleOpenURL(const std::string& url);
  static bool handleOpenURL(const std::string& url);
  static bool canParseURL(const std::string& url);

  // The return from the Pemo or REdov application. Until that hand-over is built it takes
  // nothing (NO) and keeps the URLs it was given.
  static bool processMessage(const std::string& url);
  static bool processMessageCallByOAuth(const std::string& url, const std::shared_ptr<RezidarOAuth>& handler);
  static const std::vector<std::string>& processedMessages();

  static int pemoVersion();
  static int redovVersion();
  static bool isREdovInstalled();
  static bool openREdov();
  static std::string getREdovInstallUrl() { return ""; }
  static std::string getSupportingMaxApiVersion() { return "10.0"; }
  static std::string getApiVersion() { return "1.1"; }

  // Script natives.
  static std::string isAppVersion(const ns::Value& urls);
  static std::string handleOpenUrlJudge(const ns::Value& dictionary);
  static int64_t js_getSystemOSVersion();
  static ns::Value JS_getAppName(const ns::Value& ignored);
  static std::string JS_getBundleIdentifier();
  static std::string JS_getJSVersion();
  static std::string JS_openURL(const ns::Value& dictionary);
  static bool JS_isSupportPastboard(const ns::Value& dictionary);

  // Form encoding of text's UTF-8 bytes: unreserved characters kept, a space as "+", the rest
  // as "%XX".
  static std::string urlencode(const std::optional<std::string>& text);

  static void resetForTesting();
};
