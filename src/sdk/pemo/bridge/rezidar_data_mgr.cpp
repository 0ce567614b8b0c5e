/*
 * Keeps archivable values in memory under generated keys and offers key-based operations to the
 * script as named methods of this class. addObjectInDataMgr files a value under its class name and
 * a per-class counter, and objByKey splits a key back into its class part to find it. objSize and
 * addObjectInPastboard both archive the found value on demand, and the latter writes it to the
 * general pasteboard. The method table is filled the first time an instance is constructed, and
 * getInstance hands out the one shared instance.
 */
#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"

#include <algorithm>

#include "platform/foundation/keyed_archiver.h"
#include "platform/ui/pasteboard.h"

NS_DEFINE_CLASS(RezidarDataMgr, ns::Object)

namespace {

// A function-local static holds the shared instance; resetForTesting clears it, and the next
// getInstance builds a new store with every counter back at zero.
std::shared_ptr<RezidarDataMgr>& shared() {
  static std::shared_ptr<RezidarDataMgr> instance;
  return instance;
}

const std::string* keyArgument(const ns::Array& arguments) {
  // The script passes the key as the first argument. No argument, or a non-string first one, gives
  // null, which each native turns into its failure value.
  return arguments.empty() ? nullptr : arguments[0].asString();
}

}  // namespace

RezidarDataMgr::RezidarDataMgr() {
  // The script's natives (the object "RezidarDataMgr"), registered once for the class.
  static const bool registered = [] {
    const ns::Class& cls = staticClass();
    auto self = [](ns::Object& object) -> RezidarDataMgr& { return static_cast<RezidarDataMgr&>(object); };
    cls.addMethod("removeKeyFromDataMgr:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      const std::string* key = keyArgument(a);
      // A missing key answers false without calling the store; otherwise the store's bool becomes
      // the script's value.
      return key && self(o).removeKeyFromDataMgr(*key);
    });
    cls.addMethod("removeObjectFromDataMgr:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      // A missing argument is passed as nil, and the method answers true regardless.
      return self(o).removeObjectFromDataMgr(a.empty() ? ns::Value() : a[0]);
    });
    cls.addMethod("removeAllObject", [self](ns::Object& o, const ns::Array&) -> ns::Value {
      return self(o).removeAllObject();
    });
    cls.addMethod("objSize:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      const std::string* key = keyArgument(a);
      // 0u keeps both branches uint32_t, so a missing key reads as size 0, just like an unknown
      // one.
      return key ? self(o).objSize(*key) : 0u;
    });
    cls.addMethod("addObjectInPastboard:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      const std::string* key = keyArgument(a);
      auto type = key ? self(o).addObjectInPastboard(*key) : std::nullopt;
      // A missing key or a failed write answers nil to the script instead of a type string.
      return type ? ns::Value(*type) : ns::Value();
    });
    return true;
  }();
  (void)registered;
}

std::shared_ptr<RezidarDataMgr> RezidarDataMgr::getInstance() {
  if (!shared()) shared() = std::make_shared<RezidarDataMgr>();
  return shared();
}

void RezidarDataMgr::resetForTesting() { shared().reset(); }

std::string RezidarDataMgr::classNameOf(const ns::Value& value) {
  std::string name = ns::platformClassName(value, "");
  // A key's class part ends at its last "_", so registered names are used without theirs.
  if (value.kind() == ns::Value::Kind::Object) name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
  return name;
}

std::optional<std::string> RezidarDataMgr::classPartOf(const std::string& key) {
  const size_t underscore = key.rfind('_');
  // A key without "_", or starting with it, has no class part: "_5" gives nullopt, while
  // "NSDictionary_0" gives "NSDictionary".
  if (underscore == std::string::npos || underscore == 0) return std::nullopt;
  return key.substr(0, underscore);
}

std::optional<std::string> RezidarDataMgr::addObjectInDataMgr(const ns::Value& object) {
  // Nil and values a keyed archive cannot encode are refused before any counter moves, so they use
  // up no number.
  if (object.isNil() || !ns::KeyedArchiver::supportsCoding(object)) return std::nullopt;
  const std::string className = classNameOf(object);
  // An empty class name would give keys like "_0", which classPartOf rejects, so such values are
  // refused here.
  if (className.empty()) return std::nullopt;
  ClassEntries& entries = dataDic_[className];
  // Post-increment makes the first key of a class "<class>_0" and the next "<class>_1". The
  // counter lives in the class entry, which removeKeyFromDataMgr never erases, so numbers are not
  // reused.
  const std::string key = className + "_" + std::to_string(entries.nextNumber++);
  entries.entries[key] = object;
  return key;
}

ns::Value RezidarDataMgr::objByKey(const std::string& key) const {
  auto className = classPartOf(key);
  // Lookup goes through the class part first; an unknown class or a removed entry yields nil.
  if (!className) return {};
  auto entries = dataDic_.find(*className);
  if (entries == dataDic_.end()) return {};
  auto found = entries->second.entries.find(key);
  return found == entries->second.entries.end() ? ns::Value() : found->second;
}

bool RezidarDataMgr::removeKeyFromDataMgr(const std::string& key) {
  auto className = classPartOf(key);
  if (!className) return false;
  auto entries = dataDic_.find(*className);
  // Erasing an absent key does nothing, so a repeated or unknown removal still answers true.
  if (entries != dataDic_.end()) entries->second.entries.erase(key);
  return true;
}

bool RezidarDataMgr::removeObjectFromDataMgr(const ns::Value&) { return true; }

bool RezidarDataMgr::removeAllObject() { return true; }

uint32_t RezidarDataMgr::objSize(const std::string& key) const {
  const ns::Value object = objByKey(key);
  if (object.isNil()) return 0;
  // The value is archived afresh on every call, so each size query costs a full archive; a failed
  // archive reports 0, like a missing key.
  auto archive = ns::KeyedArchiver::archivedDataWithRootObject(object);
  return archive ? static_cast<uint32_t>(archive->size()) : 0;
}

std::optional<std::string> RezidarDataMgr::addObjectInPastboard(const std::string& key) {
  const ns::Value object = objByKey(key);
  if (object.isNil()) return std::nullopt;
  auto archive = ns::KeyedArchiver::archivedDataWithRootObject(object);
  if (!archive) return std::nullopt;
  // The prefix and the key are joined directly, with no separator.
  const std::string type = kRezidarDataPasteboardTypePrefix + key;
  ui::Pasteboard::generalPasteboard()->setData(*archive, type);
  return type;
}
