// cpush::CPushUtility: the push kit's helpers: its settings file, the bundle configuration, the
// signature digest, local wall-clock seconds, the first launch of each application version, the
// statistics switch and the network type. Also where the kit's services are.
//
// Settings: the property list "settings.plist" in Documents, made at setup as a copy of the
// bundle's "CPushConfig.plist". Every write rereads the file, sets one key (nil as "") and writes
// it back atomically, under one lock, so writers from several threads lose nothing. Without the
// file, reads give nil and writes fail.
//
// Threads: any. Failure: results, never exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace cpush {

inline constexpr const char* kSettingsName = "settings";
inline constexpr const char* kBundleConfigName = "CPushConfig";

// Where the push service and its statistics endpoint are: a test's setting, else the environment
// ("QM_CPUSH_HOST": REST base address; "QM_CPUSH_STATS_HOST": statistics host[:port]), else
// reserved names that resolve nowhere. The bundle's "CPUSH_HOST" still comes before the REST one.
struct ServiceHosts {
  static std::string restBase();
  static std::string statisticsHost();
  // nullopt goes back to the environment or the default.
  static void setRestBaseForTesting(std::optional<std::string> base);
  static void setStatisticsHostForTesting(std::optional<std::string> host);
};

class CPushUtility {
 public:
  // nil, or a text that is empty; a value that is not text counts as empty too.
  static bool isEmptyString(const ns::Value& text);
  // The bundle configuration's "DEBUG".
  static bool isDebugMode();
  // 2 when the bundle configuration's "PRODUCTION_MODE" is on, else 1.
  static int getProductionMode();
  // 32 lower-case hex digits of the MD5 of the text's bytes.
  static std::string md5(std::string_view text);

  // The key's value in the bundle's property list name (without ".plist"); nil when missing.
  static ns::Value getBundlePlist(const std::string& name, const std::string& key);
  // The key's value in Documents/<name>.plist; nil when the file or key is missing.
  static ns::Value getPlist(const std::string& name, const std::string& key);
  // Sets the key (nil as "") in Documents/<name>.plist; false when the file is missing or
  // cannot be written.
  static bool setPlist(const std::string& name, const std::string& key, const ns::Value& value);
  // Makes the settings file a copy of the bundle's property list name; false when it is missing.
  static bool copyPlistToDocuments(const std::string& name);

  // Local wall-clock seconds: the clock's time plus the default time zone's offset from GMT,
  // truncated to 32 bits.
  static int32_t getCurrentSenconds();
  // YES once per application version (CFBundleVersion), kept in the user defaults.
  static bool isFirstLaunch();

  static void enableStats();
  static void disableStats();
  static bool isEnableStats();

  static bool isWIFIEnabled();
  static bool is3GEnabled();
};

// The settings file's value under key, and the write of one key.
ns::Value getCPushConfig(const std::string& key);
bool setCPushConfig(const std::string& key, const ns::Value& value);
// The settings value as text ("" when absent or not text).
std::string settingText(const std::string& key);

// A value as text: a string as it is, an integer in decimal; nullopt for anything else (nil included).
std::optional<std::string> textValue(const ns::Value& value);

// A value as an integer: a number (truncated), or a text that is a whole decimal integer;
// nullopt for anything else (nil, booleans and other text included).
std::optional<int64_t> integerValue(const ns::Value& value);

// A log line written only while the bundle configuration's "DEBUG" is on.
void debugLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A form value: the UTF-8 bytes percent-encoded except ASCII letters, digits and "-._~", so hex
// tokens, digits and signatures pass unchanged.
std::string formValue(std::string_view text);

}  // namespace cpush
