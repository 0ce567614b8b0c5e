// JsUpdateVersionController and JsUpdateVersionInfo: what the user defaults say of the installed
// script package (its version, whether there is one, the minutes between checks, the time of the
// last downloaded install), and which files of the installed folder the bridge loads, in order.
//
// The controller reads and writes the standard user defaults of the moment it was made; every
// write is synchronised at once. Any thread may call it (the defaults are thread-safe).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/value.h"

inline constexpr const char* kLatestJsVersionKey = "latest_js_version";
inline constexpr const char* kIsJsUpdatedKey = "is_js_updated";
inline constexpr const char* kUpdateFrequencyKey = "update_frequency";
inline constexpr const char* kLastUpdateTimeKey = "last_update_time";

// The installed package's load list.
class JsUpdateVersionInfo {
 public:
  JsUpdateVersionInfo(bool isUpdated, std::vector<std::string> files, std::string folder)
      : isUpdated_(isUpdated), files_(std::move(files)), folder_(std::move(folder)) {}
  bool isUpdated() const { return isUpdated_; }
  const std::vector<std::string>& files() const { return files_; }
  const std::string& folder() const { return folder_; }

 private:
  bool isUpdated_;
  std::vector<std::string> files_;
  std::string folder_;
};

class JsUpdateVersionController {
 public:
  explicit JsUpdateVersionController(std::string localFolderPath);

  bool isUpdated() const;
  ns::Value latestVersion() const;
  // "latest_js_version" of the standard defaults as text ("" when absent).
  static std::string getVersion();

  // nullptr unless a package is installed and its manifest names files.
  std::shared_ptr<JsUpdateVersionInfo> getJsInfo() const;
  // The installed folder's files named by its "verify.json", "init.js" first, the others in the
  // manifest's order; nullopt when the manifest is missing or not an object.
  std::optional<std::vector<std::string>> getFinalJsPaths() const;
  static std::string formatFileNameInJson(const std::string& key);

  void setVersionInfo(const std::string& version, int64_t frequency, bool updateTime);
  // Forgets the installed package (not the time of the last download).
  void clearVersionInfo();
  int64_t getFrequency() const;
  std::optional<ns::Date> getLastUpdateTime() const;
  // Minutes between checks: the stored frequency, or 30 without one.
  unsigned getFinalFrequency() const;
  // Minutes until the first check: what is left of the frequency since the last download, or 0.
  unsigned getTimerDelay() const;

  // nil for no text; else what a Pemo parser reads of it as an object.
  static ns::Value JSONValue(const std::optional<std::string>& text);

 private:
  std::shared_ptr<ns::UserDefaults> userDefaults_;
  std::string localJsFolderPath_;
};
