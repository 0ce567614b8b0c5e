/*
 * Represents a folder of resources plus its Info.plist dictionary, with a process-wide main bundle
 * made lazily. The main bundle's path comes from QM_BUNDLE_PATH or a resources folder beside the
 * executable. readInfo parses Info.plist through the property-list reader and falls back to an
 * empty dictionary. Resource lookups build name.type, reject names that could leave the folder,
 * then try the folder itself before a depth-limited, name-ordered walk of its subfolders. A Bundle
 * holds only its path and dictionaries, which no method changes after construction.
 */
#include "platform/foundation/bundle.h"


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/property_list.h"

namespace ns {

namespace fs = std::filesystem;

namespace {

// Resources are searched this deep below the bundle's folder, so a link loop cannot hold a lookup.
constexpr int kMaxSearchDepth = 8;

std::mutex& mainMutex() {
  static auto* mutex = new std::mutex;  // never destroyed, like the bundle
  return *mutex;
}

std::shared_ptr<const Bundle>& processMain() {
  // Never destroyed: background work may still look up resources while the process exits.
  static auto* bundle = new std::shared_ptr<const Bundle>;
  return *bundle;
}

std::string defaultMainPath() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("QM_BUNDLE_PATH"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without /proc/self/exe the relative path "resources" is used, so it resolves against the
  // current directory.
  if (ec) return "resources";
  return (exe.parent_path() / "resources").string();
}

// A relative name that stays inside the folder it is joined to.
bool isSafeRelative(const std::string& name) {
  // E.g. "images/a.png" passes, while "/etc/x" and "a/../b" fail; a ".." component is rejected
  // wherever it stands, even if the path would stay inside.
  if (name.empty() || name.front() == '/') return false;
  for (const auto& part : fs::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

std::string fileName(const std::string& name, const std::string& type) {
  // E.g. ("icon", "png") and ("icon", ".png") both give icon.png, and an empty type leaves name as
  // given.
  if (type.empty()) return name;
  if (type.front() == '.') return name + type;
  return name + "." + type;
}

std::optional<std::string> findBelow(const fs::path& folder, const std::string& file, int depth) {
  std::error_code ec;
  fs::path direct = folder / file;
  // A direct hit wins before any subfolder is searched, so a file at this level hides same-named
  // files deeper down.
  if (fs::is_regular_file(direct, ec)) return direct.string();
  // The search goes at most kMaxSearchDepth levels below the starting folder, which also bounds a
  // walk through a link loop.
  if (depth >= kMaxSearchDepth) return std::nullopt;
  std::vector<fs::path> subfolders;
  // An error while listing ends the listing without a report; subfolders collected so far are
  // still searched.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) subfolders.push_back(it->path());
  }
  // Sorted so the first match does not depend on the order in which the file system lists entries.
  std::sort(subfolders.begin(), subfolders.end());
  for (const auto& sub : subfolders) {
    if (auto found = findBelow(sub, file, depth + 1)) return found;
  }
  return std::nullopt;
}

Dictionary readInfo(const std::string& path) {
  std::error_code ec;
  fs::path infoPath = fs::path(path) / "Info.plist";
  // A missing Info.plist logs nothing and gives an empty dictionary.
  if (!fs::exists(infoPath, ec)) return {};
  ErrorPtr error;
  Value info = propertyListWithContentsOfFile(infoPath.string(), &error);
  // A file that parses to something other than a dictionary is logged and treated as empty.
  if (const Dictionary* dict = info.asDictionary()) return *dict;
  logf("Bundle: unreadable Info.plist at %s: %s", infoPath.c_str(),
       error ? error->localizedDescription().c_str() : "not a dictionary");
  return {};
}

}  // namespace

Bundle::Bundle(std::string path, Dictionary info) : path_(std::move(path)), info_(std::move(info)) {}

std::shared_ptr<const Bundle> Bundle::mainBundle() {
  std::lock_guard lock(mainMutex());
  auto& main = processMain();
  // Built once on first request and then reused; setMainBundle(nullptr) makes the next call build
  // it again from the environment.
  if (!main) {
    std::string path = defaultMainPath();
    main = std::make_shared<const Bundle>(path, readInfo(path));
  }
  return main;
}

void Bundle::setMainBundle(std::shared_ptr<const Bundle> bundle) {
  std::lock_guard lock(mainMutex());
  processMain() = std::move(bundle);
}

std::shared_ptr<const Bundle> Bundle::bundleWithPath(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return nullptr;
  return std::make_shared<const Bundle>(path, readInfo(path));
}

std::shared_ptr<const Bundle> Bundle::bundleWithInfoDictionary(Dictionary info, std::string path) {
  return std::make_shared<const Bundle>(std::move(path), std::move(info));
}

Value Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  // localizedInfo_ is only default-constructed here and never filled, so lookups fall through to
  // info_.
  if (const Value* v = localizedInfo_.find(key)) return *v;
  return info_.get(key);
}

std::string Bundle::bundleIdentifier() const { return info_.get(kCFBundleIdentifierKey).stringValue(); }

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
  std::string file = fileName(name, type);
  // An empty path, as in a bundle made from a dictionary alone, finds no resources.
  if (path_.empty() || !isSafeRelative(file)) return std::nullopt;
  return findBelow(path_, file, 0);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& directory) const {
  // An empty directory falls back to the full search; a named one is checked only at that one
  // place, with no subfolder walk.
  if (directory.empty()) return pathForResource(name, type);
  std::string file = fileName(name, type);
  if (path_.empty() || !isSafeRelative(file) || !isSafeRelative(directory)) return std::nullopt;
  std::error_code ec;
  fs::path candidate = fs::path(path_) / directory / file;
  if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return std::nullopt;
}

Value Bundle::propertyListForResource(const std::string& name) const {
  auto path = pathForResource(name, "plist");
  if (!path) return {};
  ErrorPtr error;
  Value list = propertyListWithContentsOfFile(*path, &error);
  if (list.isNil()) logf("Bundle: unreadable property list %s", path->c_str());
  return list;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& /*table*/) const {
  return value.empty() ? key : value;
}

}  // namespace ns
