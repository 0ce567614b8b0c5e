// RezidarDataMgr: the in-memory store through which binary share payloads pass the kit's script
// without travelling in it. Native code adds a payload and gets a short key ("<class>_<n>"); the
// script hands the key on and, through natives, asks for the payload's archived size, has its
// keyed archive put on the general pasteboard under "com.rezidar.pemoapi.data" + key (where the
// Pemo application reads it), or drops it.
//
// Keys: the class part is the stored value's registered class name without "_" ("NSDictionary"
// for a dictionary, an ns::Object's class name), so the last "_" of a key always ends it; the
// number comes from a counter of that class that never goes back, so an addition after a removal
// never replaces a payload still held. Only values that keyed archives can carry are stored.
//
// One shared instance, made on first use; nothing expires and nothing is written to disk.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

inline constexpr const char* kRezidarDataPasteboardTypePrefix = "com.rezidar.pemoapi.data";

class RezidarDataMgr : public ns::Object {
  NS_DECLARE_CLASS(RezidarDataMgr)
 public:
  RezidarDataMgr();

  static std::shared_ptr<RezidarDataMgr> getInstance();
  static void resetForTesting();
  // The class part a value is stored under.
  static std::string classNameOf(const ns::Value& value);

  // nullopt, storing nothing, for nil or a value keyed archives cannot carry.
  std::optional<std::string> addObjectInDataMgr(const ns::Value& object);
  // nil when the key has no class part or nothing is stored under it.
  ns::Value objByKey(const std::string& key) const;
  // true whenever the key has a class part (also when nothing was stored under it).
  bool removeKeyFromDataMgr(const std::string& key);
  // Do nothing and answer true, as the script expects of them.
  bool removeObjectFromDataMgr(const ns::Value& object);
  bool removeAllObject();
  // Bytes of the stored value's keyed archive; 0 when nothing archivable is stored under key.
  uint32_t objSize(const std::string& key) const;
  // The pasteboard type written, or nullopt (pasteboard untouched).
  std::optional<std::string> addObjectInPastboard(const std::string& key);

 private:
  struct ClassEntries {
    uint64_t nextNumber = 0;
    std::map<std::string, ns::Value> entries;
  };
  // The class part of key, nullopt when it has none.
  static std::optional<std::string> classPartOf(const std::string& key);

  std::map<std::string, ClassEntries> dataDic_;
};
