// JSPemoApi: the natives the kit's script calls while it carries out a share (the script object
// "nativeApi"), and the native entry of a share (js_sendMessageToPemo). The natives work on the
// pool message: the message of the current or last share, kept by the script bridge. Without one
// the pasteboard natives do nothing and the checks answer "NO". A field the pool object's kind
// lacks reads as absent. Checks log their first failure through PemoApiLog.
//
// The natives reached by a script name are the class object's named methods (classObject());
// all are class operations. No state of their own. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_object.h"

class JSPemoApi : public ns::Object {
  NS_DECLARE_CLASS(JSPemoApi)
 public:
  // Limits of a share's large data.
  static constexpr size_t kMaxDataBytes = 5242880;
  static constexpr int32_t kResendPosted = 7;
  static constexpr int32_t kResendNotNeeded = 123;

  // The receiver of "nativeApi": its class carries the named natives.
  static std::shared_ptr<JSPemoApi> classObject();

  // The script's answer to the share of message ("" without a script).
  static std::string js_sendMessageToPemo(const std::shared_ptr<PemoApiMessage>& message);

  // Reached by script names.
  static std::string js_isRegistScheme();
  static std::string js_checkPemoApiURLMessage();
  // 123 when the pool message was shared again already, is no link, has no preview URL or has
  // preview bytes; otherwise posts the preview download of the pool message and answers 7.
  static int32_t js_resendUrlObjectSyncShare();
  static std::string js_getPemoScheme();
  static std::string js_getAPPName();
  static void setImageObjectPasteBoardDatas();
  static void setURLObjectPasteBoardDatas();
  static void setExtendObjectPasteBoardDatas();
  static void setCommonObjectPasteBoardDatas();
  static std::string js_getSDKInfo();
  static int32_t js_openH5PemoToShare(const std::optional<std::string>& url);
  static int32_t js_openURL(const std::optional<std::string>& url);
  static std::string js_isLargeDataLengthLegal(const std::optional<std::string>& kind);
  static std::string js_appCanOpenURL(const ns::Value& dictionary);

  // Reached by no script name.
  static std::string js_isPemoInstalled();
  static std::string js_isPemoSupportApi();
  static std::string js_isPemoSupportApiForWallet();
  static std::string js_isPemoSupportApiGeneralPastboard();
  static std::string js_isPemoAppSatisfy(const std::optional<std::string>& url);
  static std::string js_getPemoInstallURL();
  static int32_t js_handleWPAMessageShare(const std::optional<std::string>& url);
  static bool isNewPemoBrowserInstall();
  static bool isOldPemoBrowserInstall();
  // Whether the whole text is one decimal integer.
  static bool isPureInt(const std::string& text);
};
