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
class RezidarLoginDelegate;
class RezidarSessionDelegate;

namespace ui {
class Pasteboard;
}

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
  // Who hears the outcome of a login answered by the Pemo or REdov application.
  static std::shared_ptr<RezidarLoginDelegate> loginDelegate();
  static void setLoginDelegate(const std::shared_ptr<RezidarLoginDelegate>& delegate);
  static const std::optional<std::string>& lastPasteboardName();

  static bool canHandleOpenURL(const std::string& url);
  static bool handleOpenURL(const std::string& url);
  static bool canParseURL(const std::string& url);

  // Hand-over to the Pemo and REdov applications: a request dictionary archived on a pasteboard,
  // the application opened with a URL naming it, the answer read back from the same place.
  // Saving returns and remembers the pasteboard's name (private) or the item type (general).
  static std::string saveDictionary(const ns::Dictionary& dictionary, const std::shared_ptr<ui::Pasteboard>& pasteboard);
  static std::string saveDictionaryByGeneralPastboard(const ns::Dictionary& dictionary);
  static std::string saveDictionaryByGeneralPastboardWithSchema(const ns::Dictionary& dictionary,
                                                                const std::string& appSchema);
  // Answers are read as dictionaries of plain values (and APIResponse archives); anything else,
  // or bytes that are no archive, gives nullopt.
  static std::optional<ns::Dictionary> getDictionaryFromPasteBoard(const std::optional<std::string>& name);
  // Reads the item and clears it.
  static std::optional<ns::Dictionary> getDictionaryFromGeneralPasteBoard(const std::optional<std::string>& type);
  static bool isSupportGeneralPastboard();
  static bool isREdovSupportGeneralPastboard();

  // Script natives: the login request saved privately or on the general pasteboard.
  static ns::Value JS_saveDictionary(const ns::Value& params);
  static ns::Value JS_saveDictionaryByGeneralPastboardWithSchema(const ns::Value& params);
  // Login through the given Pemo or REdov scheme and host: "true" or "false".
  static std::string sendCommandToPemoWith(const ns::Value& params);
  static std::string sendCommandToREdovWith(const ns::Value& params);

  static bool openPemoWithCommand(int64_t command, const std::optional<std::string>& name, const ns::Dictionary& data);
  static bool openREdovWithCommand(uint32_t command, const std::optional<std::string>& name, const ns::Dictionary& data);
  static bool openREdovWithCommandStr(const std::string& command, const std::optional<std::string>& name,
                                      const ns::Dictionary& data);
  static bool sendCommandToREdov(const std::string& command, const ns::Dictionary& params);
  static bool shareWithREdovWithData(const ns::Dictionary& data);
  // The native login through the applications (Pemo first when firstCall is 1).
  static bool niceAuthorizeWithPermission(const std::optional<std::string>& permission,
                                          const std::shared_ptr<RezidarLoginDelegate>& delegate, int64_t firstCall,
                                          const std::optional<std::string>& appId);
  static bool authorizeWithPermission(const std::optional<std::string>& permission,
                                      const std::shared_ptr<RezidarLoginDelegate>& delegate, bool firstCall);

  // The return from the Pemo or REdov application.
  static bool processMessage(const std::string& url);
  // The same for a URL the script hands over, with handler as facade and login delegate.
  static bool processMessageCallByOAuth(const std::string& url, const std::shared_ptr<RezidarOAuth>& handler);
  // The query after the first separator; names and values unescaped, a later name wins.
  static ns::Dictionary dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator);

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

 private:
  static void rememberPasteboardName(const std::string& name);
  // The login request saved where the application looks, and the URL naming it opened.
  static std::string sendLoginCommand(const ns::Value& params, bool general, const char* schemeKey,
                                      const char* hostKey, const char* tail);
  // The answer URL's common handling; handler stands for the registered facade and the login
  // delegate when given.
  static bool processAnswer(const std::string& url, const std::shared_ptr<RezidarOAuth>& handler);
};
