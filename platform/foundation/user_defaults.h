// ns::UserDefaults: an application's small persistent settings: a dictionary of property-list
// values by key, kept in memory and written as a property list file by synchronize().
//
// standardUserDefaults() is the running application's: the file
// <library>/Preferences/<bundle identifier>.plist of the current home (one instance per file).
// A simulated application running in this process puts its own defaults in place of the standard
// ones on the calling thread for a while (ScopedStandard), so each application keeps its own.
// Registered defaults answer for keys that were never set and are not persisted.
//
// Threads: every method may be called from any thread. Failure: a value that is not a property
// list (nil removes; null, non-string keys and objects are refused) is not stored and setObject
// says so; a settings file that cannot be read is moved aside to "<file>.corrupt" and the
// defaults start empty; a failed write leaves the changes pending and synchronize() false.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/value.h"

namespace ns {

class UserDefaults {
 public:
  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Forgets every instance made by standardUserDefaults() (unsaved changes are dropped).
  static void resetStandardUserDefaults();

  // While alive, standardUserDefaults() on this thread answers defaults.
  class ScopedStandard {
   public:
    explicit ScopedStandard(std::shared_ptr<UserDefaults> defaults);
    ~ScopedStandard();
    ScopedStandard(const ScopedStandard&) = delete;
    ScopedStandard& operator=(const ScopedStandard&) = delete;

   private:
    std::shared_ptr<UserDefaults> previous_;
  };

  // Defaults kept in the property-list file at path (read now if it exists).
  explicit UserDefaults(std::string path);

  const std::string& path() const { return path_; }

  // The set value, else the registered default, else nil.
  Value objectForKey(const std::string& key) const;
  // Stores value (a copy); nil removes the key. False when value is not a property list.
  bool setObject(const Value& value, const std::string& key);
  void removeObjectForKey(const std::string& key);

  // Typed reads in the platform's manner: a string for a string, numbers converted, else empty.
  std::string stringForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  // nil unless the value is of that kind.
  Value dataForKey(const std::string& key) const;
  Value arrayForKey(const std::string& key) const;
  Value dictionaryForKey(const std::string& key) const;

  void setBool(bool value, const std::string& key) { setObject(Value(value), key); }
  void setInteger(int64_t value, const std::string& key) { setObject(Value(value), key); }
  void setDouble(double value, const std::string& key) { setObject(Value(value), key); }

  // Defaults for keys never set; later registrations replace earlier ones key by key.
  void registerDefaults(const Dictionary& defaults);
  // The registered defaults overlaid by the set values.
  Dictionary dictionaryRepresentation() const;

  // Writes pending changes to the file (atomically). True when nothing was pending or the
  // write succeeded.
  bool synchronize();

 private:
  void load();

  const std::string path_;
  mutable std::mutex mutex_;
  Dictionary values_;
  Dictionary registered_;
  bool dirty_ = false;
};

}  // namespace ns
