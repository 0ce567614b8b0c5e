// The share API's store on the device's pasteboards. Each pasteboard is named, persistent and
// holds one data item under a type equal to its name: an object pasteboard the keyed archive of
// one object, an array pasteboard the archive of a PemoDataArray (a list of the elements' own
// archives, so one bad element spoils only itself). PemoPasteboardMgr gives out each name once,
// as the kind it was first made as.
//
// What another application left there is outside input: only the share records and property-list
// values are read; bytes that do not unarchive read as nothing (an element as the empty marker,
// null). Ownership: shared_ptr; the manager keeps what it made for the process. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

inline constexpr const char* kPemoPasteboardRegisterAppPlugin = "com.rezidar.mpemo.api.registerAppPlugin";
inline constexpr const char* kPemoPasteboardAdItems = "com.rezidar.mpemo.api.aditems";
inline constexpr const char* kPemoPasteboardApiMessage = "com.rezidar.mpemo.api.apiMessage";
inline constexpr const char* kPemoPasteboardApiLargeData = "com.rezidar.mpemo.api.apiLargeData";

// A list whose elements travel as their own archives; nil elements are not taken.
class PemoDataArray : public ns::Object {
  NS_DECLARE_CLASS(PemoDataArray)
 public:
  PemoDataArray() = default;
  explicit PemoDataArray(ns::Array objects);
  static std::shared_ptr<PemoDataArray> arrayWithObjectArray(ns::Array objects);

  const ns::Array& objectArray() const { return objects_; }
  size_t count() const { return objects_.size(); }
  void addObject(const ns::Value& object);
  bool replaceObjectAtIndex(int64_t index, const ns::Value& object);
  bool removeObjectAtIndex(int64_t index);
  void removeAllObjects() { objects_.clear(); }

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  ns::Array objects_;
};

class PemoPasteboard : public ns::Object {
  NS_DECLARE_CLASS(PemoPasteboard)
 public:
  explicit PemoPasteboard(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // Empty data under the name, here and on the general pasteboard.
  void clear();

 protected:
  std::optional<ns::Data> stored() const;
  void store(const ns::Data& data) const;

 private:
  std::string name_;
};

class PemoObjectPasteboard : public PemoPasteboard {
  NS_DECLARE_CLASS(PemoObjectPasteboard)
 public:
  using PemoPasteboard::PemoPasteboard;
  // nil stores empty data.
  void setObject(const ns::Value& object);
  void setObjectByGeneralPastboard(const ns::Value& object);
  ns::Value object() const;
  ns::Value objectFromGeneralPastboard() const;
};

class PemoArrayPasteboard : public PemoPasteboard {
  NS_DECLARE_CLASS(PemoArrayPasteboard)
 public:
  using PemoPasteboard::PemoPasteboard;
  void addObject(const ns::Value& object);
  bool removeObjectAtIndex(int64_t index);
  void replaceObjectAtIndex(int64_t index, const ns::Value& object);
  // none when nothing readable is stored.
  std::optional<ns::Array> objectArray() const;

 private:
  std::shared_ptr<PemoDataArray> storedArray() const;
  void write(const PemoDataArray& array);
};

class PemoPasteboardMgr {
 public:
  static PemoPasteboardMgr& instance();
  static void resetForTesting();

  // nullptr for an empty name, or one given out as the other kind.
  std::shared_ptr<PemoObjectPasteboard> getObjectPasteboardByName(const std::string& name);
  std::shared_ptr<PemoArrayPasteboard> getArrayPasteboardByName(const std::string& name);

 private:
  template <typename Kind>
  std::shared_ptr<Kind> pasteboardByName(const std::string& name);

  std::vector<std::shared_ptr<PemoPasteboard>> pasteboards_;
};

namespace pemo_coding {
// The archive of value under "root", and the value of such an archive read with only the share
// records allowed (nil when it does not decode).
std::optional<ns::Data> archive(const ns::Value& value);
ns::Value unarchive(const ns::Data& data);
}  // namespace pemo_coding
