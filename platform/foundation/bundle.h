// ns::Bundle: a folder of resources with an information dictionary: the application's own
// resources (the main bundle), found by name, its "Info.plist" (display name, identifier,
// versions, URL types) and the property lists it ships.
//
// The main bundle's folder is set by the application host or a test (setMainBundle), else taken
// from the environment variable QM_BUNDLE_PATH, else the folder "resources" beside the
// executable. A bundle whose folder or Info.plist is missing still answers, with an empty
// information dictionary and no resources.
//
// Bundles are immutable once made: every method is safe from any thread. Failure: lookups of
// missing or unreadable resources give nullopt or nil; resource names that would leave the
// bundle's folder ("..", absolute paths) find nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace ns {

class Bundle {
 public:
  // The bundle of the running application.
  static std::shared_ptr<const Bundle> mainBundle();
  // Replaces the process's main bundle; nullptr goes back to the default folder.
  static void setMainBundle(std::shared_ptr<const Bundle> bundle);
  // The bundle in folder path, reading its "Info.plist" (XML or binary); nullptr when the folder
  // does not exist.
  static std::shared_ptr<const Bundle> bundleWithPath(const std::string& path);
  // A bundle with the given information dictionary; its resources, if any, are those in path.
  static std::shared_ptr<const Bundle> bundleWithInfoDictionary(Dictionary info, std::string path = {});

  const std::string& bundlePath() const { return path_; }
  const std::string& resourcePath() const { return path_; }
  const Dictionary& infoDictionary() const { return info_; }
  // Localised overrides of the information entries; this system ships none, so it is empty.
  const Dictionary& localizedInfoDictionary() const { return localizedInfo_; }
  // The localised entry when there is one, else the plain entry; nil when absent.
  Value objectForInfoDictionaryKey(const std::string& key) const;
  // "CFBundleIdentifier", or "" when the bundle has none.
  std::string bundleIdentifier() const;

  // The path of the resource name.type (type may be empty, or name may carry its extension),
  // looked for in the bundle's folder, then in its subfolders in name order; nullopt when absent.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
  // The same, only in the subfolder directory.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                             const std::string& directory) const;
  // The property list in the resource name.plist; nil when absent or not a valid list.
  Value propertyListForResource(const std::string& name) const;
  // The text for key in the string table (table "Localizable" when empty); this system ships no
  // tables, so the answer is value when it is non-empty, else key.
  std::string localizedStringForKey(const std::string& key, const std::string& value,
                                    const std::string& table = {}) const;

  Bundle(std::string path, Dictionary info);

 private:
  std::string path_;
  Dictionary info_;
  Dictionary localizedInfo_;
};

inline constexpr const char* kCFBundleIdentifierKey = "CFBundleIdentifier";
inline constexpr const char* kCFBundleDisplayNameKey = "CFBundleDisplayName";
inline constexpr const char* kCFBundleNameKey = "CFBundleName";
inline constexpr const char* kCFBundleVersionKey = "CFBundleVersion";
inline constexpr const char* kCFBundleShortVersionStringKey = "CFBundleShortVersionString";
inline constexpr const char* kCFBundleURLTypesKey = "CFBundleURLTypes";
inline constexpr const char* kCFBundleURLNameKey = "CFBundleURLName";
inline constexpr const char* kCFBundleURLSchemesKey = "CFBundleURLSchemes";

}  // namespace ns
