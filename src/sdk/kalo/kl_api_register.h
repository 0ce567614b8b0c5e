// KLApiRegister: this application's registration record on the named persistent pasteboard
// "kalo_register", which Kalo reads to show who shares with it: a binary property list
// {Kalo application id: record}, other applications' records left as they are.
//
// A record holds the icon's bytes ("appIcon"), "appIdentifier", "appName", "firstLaunchTime"
// (kept from the record already there), "laststLaunchTime", "appID" and, when given with 1 to
// 1024 characters, "appDescriptionSDK". Times are whole seconds since 1970 (ns::Clock) as text.
//
// Class functions only; main thread. Failure: false, with no message.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace ui {
class Pasteboard;
}

class KLApiRegister {
 public:
  static constexpr size_t kDescriptionLimit = 1024;

  static std::string getRegisterPasteboardName() { return "kalo_register"; }
  // The dictionary on pasteboard (not blanked); nullopt when there is none or it is no dictionary.
  static std::optional<ns::Dictionary> getRegisterDictionary(const std::shared_ptr<ui::Pasteboard>& pasteboard);
  // The path of the application's icon file in its main bundle; nullopt without an information
  // dictionary.
  static std::optional<std::string> getIconString();
  // The new record for appID, keeping the first launch time of oldAppDictionary.
  static ns::Dictionary buildAppDictionary(const std::string& appID, const ns::Value& oldAppDictionary);

  static bool registerApp(const std::optional<std::string>& appID) { return registerApp(appID, std::nullopt); }
  // false for a nil id or when the pasteboard cannot be written; a description outside 1 to 1024
  // characters is left out and registration goes on.
  static bool registerApp(const std::optional<std::string>& appID, const std::optional<std::string>& description);
};
