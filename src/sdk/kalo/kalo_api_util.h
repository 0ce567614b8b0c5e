// KaloApiUtil: the probes, property-list coding and URLs that the Kalo kit's record, transport
// and facade share.
//
// Class-level state (the system version and the screen class, each read once), main thread
// only, as the rest of the kit. Failure: nil in gives nil out; a list that does not decode or
// encode is nullopt, with no message.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

class KaloApiUtil {
 public:
  // Whether the system version is above 6.9, which decides where an exchange record travels:
  // on the general pasteboard, its bytes inside it (7.0 and later), or on the named pasteboards.
  // The version text is read once from ui::Device and parsed as a leading number, so "6.1.3" is
  // 6.1 and a text that holds no number is 0.
  static bool isiOS7plus();
  // Whether the main screen's scale is exactly 2 (a 3x screen counts as 1x); read once.
  static bool is2xScreen();

  // A property list of either format; nil when data is absent or is not a list.
  static ns::Value propertyListFromData(const std::optional<ns::Data>& data);
  // The binary form; nullopt for nil or a value a list cannot hold.
  static std::optional<ns::Data> dataFromPropertyList(const ns::Value& propertyList);

  // "kaloapp://app/<appID>/", and that followed by extra when extra is not empty.
  static std::optional<std::string> getKaloUrl(const std::optional<std::string>& appID);
  static std::optional<std::string> getKaloUrl(const std::optional<std::string>& appID, const std::string& extra);
  // The application's own scheme, "<appID>://", and "<appID>://platformId=kalo".
  static std::optional<std::string> getAppUrl(const std::optional<std::string>& appID);
  static std::optional<std::string> getAppUrlWithPlatformId(const std::optional<std::string>& appID);
  // Whether url begins with "<appID>://"; false for a nil id.
  static bool isAppOpenUrl(const std::string& url, const std::optional<std::string>& appID);
  // canOpenURL and openURL of "<appID>://".
  static bool isAppInstalled(const std::optional<std::string>& appID);
  static bool launchApp(const std::optional<std::string>& appID);
  // Whether a Kalo application that speaks the kit's protocol ("kalo://") is installed.
  static bool isKLAppSupportApi();
  // Kalo's own kit version from the pasteboard "kalo_sdk_infomation", else "1.0" when "kalo://"
  // opens, else "".
  static std::string getSDKVersion();

  // Forgets the version and screen class read, so a test can change the device.
  static void resetForTesting();
};
