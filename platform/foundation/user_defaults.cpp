/*
 * Keeps one settings instance per file in a process-wide map behind a mutex, and lets a thread
 * swap in its own standard instance through a thread-local slot that standardUserDefaults() checks
 * first. Each instance reads its file once, in the constructor, then answers reads from its set
 * values and falls back to registered defaults, all under its own mutex. Changes only set a dirty
 * flag. synchronize() writes the whole set-value dictionary as a binary property list, and only
 * while that flag is up. The typed getters all go through objectForKey and convert what they find.
 */
#include "platform/foundation/user_defaults.h"

#include <filesystem>
#include <cstdlib>
#include <map>
#include <system_error>

#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"

namespace ns {

namespace fs = std::filesystem;

namespace {

std::mutex& instancesMutex() {
  static auto* mutex = new std::mutex;  // never destroyed, like the instances
  return *mutex;
}

std::map<std::string, std::shared_ptr<UserDefaults>>& instances() {
  // Never destroyed: background work may still read defaults while the process exits.
  static auto* map = new std::map<std::string, std::shared_ptr<UserDefaults>>;
  return *map;
}

// Consulted before the shared map, so a ScopedStandard on one thread never changes what other
// threads get.
thread_local std::shared_ptr<UserDefaults> threadStandard;

std::string standardPath() {
  std::string identifier = Bundle::mainBundle()->bundleIdentifier();
  // An empty name, one holding '/', "." or ".." would not make a single file name inside
  // Preferences, so all of these fall back to one fixed name.
  if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." || identifier == "..") {
    identifier = "application";
  }
  return paths::library() + "/Preferences/" + identifier + ".plist";
}

// A value may be stored when a property list can hold it.
bool isPropertyList(const Value& value) {
  return PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::Binary).has_value();
}

}  // namespace

// The thread's override wins; otherwise the first call for a path creates the instance under the
// lock, and later calls share it. The path is computed before locking, so the bundle and home
// lookups run unlocked.
std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  if (threadStandard) return threadStandard;
  std::string path = standardPath();
  std::lock_guard lock(instancesMutex());
  auto& slot = instances()[path];
  if (!slot) slot = std::make_shared<UserDefaults>(path);
  return slot;
}

// Callers that still hold a shared_ptr keep their instance alive; only later calls get a fresh one
// that rereads the file.
void UserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(instancesMutex());
  instances().clear();
}

// Saves the thread's previous override and restores it in the destructor, so nested scopes unwind
// in reverse order.
UserDefaults::ScopedStandard::ScopedStandard(std::shared_ptr<UserDefaults> defaults)
    : previous_(std::move(threadStandard)) {
  threadStandard = std::move(defaults);
}

UserDefaults::ScopedStandard::~ScopedStandard() { threadStandard = std::move(previous_); }

// load() runs before the object is shared, which is why it takes no lock.
UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) { load(); }

void UserDefaults::load() {
  std::error_code ec;
  // A missing file is not an error: the defaults simply start empty.
  if (!fs::exists(path_, ec)) return;
  ErrorPtr error;
  Value stored = propertyListWithContentsOfFile(path_, &error);
  // Only a dictionary at the top level is accepted; any other readable property list is treated
  // like a damaged file.
  if (const Dictionary* dict = stored.asDictionary()) {
    values_ = *dict;
    return;
  }
  // Keep the damaged file for inspection rather than overwrite it at the next synchronize.
  std::string aside = path_ + ".corrupt";
  fs::rename(path_, aside, ec);
  logf("UserDefaults: unreadable settings %s moved to %s", path_.c_str(), aside.c_str());
}

Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (const Value* v = values_.find(key)) return *v;
  return registered_.get(key);
}

// The property-list test runs before taking the lock, so the serialization is not done while
// holding the mutex.
bool UserDefaults::setObject(const Value& value, const std::string& key) {
  if (value.isNil()) {
    removeObjectForKey(key);
    return true;
  }
  if (!isPropertyList(value)) {
    logf("UserDefaults: refused a value of kind %s for key %s", kindName(value.kind()), key.c_str());
    return false;
  }
  std::lock_guard lock(mutex_);
  values_.set(key, value);
  dirty_ = true;
  return true;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing an absent key leaves the dirty flag alone, so synchronize() has nothing to write.
  if (values_.remove(key)) dirty_ = true;
}

std::string UserDefaults::stringForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.isString()) return v.stringValue();
  // Integers are rendered in decimal; other kinds, doubles included, give the empty string.
  if (v.isInteger()) return v.isInt() ? std::to_string(*v.asInt()) : std::to_string(*v.asUInt());
  return {};
}

bool UserDefaults::boolForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.isString()) {
    const std::string& s = v.stringValue();
    // atoll reads a leading integer, so "1" or "42abc" is true, while "no", "false" and "0" are
    // false.
    return s == "YES" || s == "yes" || s == "true" || (!s.empty() && std::atoll(s.c_str()) != 0);
  }
  return v.boolValue();
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
  Value v = objectForKey(key);
  // atoll stops at the first non-digit: "12.7" reads as 12, and "abc" as 0.
  if (v.isString()) return std::atoll(v.stringValue().c_str());
  return v.int64Value();
}

double UserDefaults::doubleForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.isString()) return std::atof(v.stringValue().c_str());
  return v.doubleValue();
}

Value UserDefaults::dataForKey(const std::string& key) const {
  Value v = objectForKey(key);
  return v.isData() ? v : Value();
}

Value UserDefaults::arrayForKey(const std::string& key) const {
  Value v = objectForKey(key);
  return v.isArray() ? v : Value();
}

Value UserDefaults::dictionaryForKey(const std::string& key) const {
  Value v = objectForKey(key);
  return v.isDictionary() ? v : Value();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  // Keys are set one at a time, so a key registered again takes the newer value.
  for (const auto& [key, value] : defaults) registered_.set(key, value);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  // Starts from the registered defaults and then overwrites them with set values, so a set value
  // wins for the same key.
  Dictionary all = registered_;
  for (const auto& [key, value] : values_) all.set(key, value);
  return all;
}

// The lock is held during the whole write, so concurrent setters wait until it finishes.
bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  std::error_code ec;
  // A failure to create the directory is ignored here; the write that follows reports it.
  fs::create_directories(fs::path(path_).parent_path(), ec);
  ErrorPtr error;
  if (!writePropertyListToFile(Value(values_), path_, PropertyListFormat::Binary, &error)) {
    logf("UserDefaults: could not write %s: %s", path_.c_str(),
         error ? error->localizedDescription().c_str() : "unknown error");
    return false;
  }
  // Cleared only after a successful write, so a failed write is retried by the next call.
  dirty_ = false;
  return true;
}

}  // namespace ns
