// Keyed archives: object graphs as binary property lists in the platform's keyed-archive layout,
// the form of every stored value and of the archives exchanged with other applications.
//
// Layout: {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {key: UID...},
// "$objects": ["$null", ...]}. Every object is written once into $objects and referred to by its
// index as a UID (UID 0, "$null", is nil). Strings, numbers and data stand in $objects as they are;
// dates, arrays, dictionaries and null are keyed objects of the classes NSDate ("NS.time", seconds
// since 2001), NSArray ("NS.objects"), NSDictionary ("NS.keys", "NS.objects") and NSNull; an
// ns::Object is a dictionary of the keys its encodeWithCoder wrote plus "$class", a reference to
// {"$classname": name, "$classes": [name, superclass name, ..., "NSObject"]}. Shared objects
// (the same ns::Object reached twice) are written once and decode as one object again.
//
// Making a class archivable:
//
//   class QMContactInfo : public ns::Object {
//     NS_DECLARE_CLASS(QMContactInfo)
//    public:
//     void encodeWithCoder(ns::KeyedArchiver& coder) const override {
//       coder.encodeObject(phone, "phone");
//       coder.encodeInt32(flag, "flag");
//     }
//     bool initWithCoder(ns::KeyedUnarchiver& coder) override {
//       phone = coder.decodeObjectForKey("phone").stringValue();
//       flag = coder.decodeInt32ForKey("flag");
//       return true;
//     }
//     std::string phone;
//     int32_t flag = 0;
//   };
//   NS_DEFINE_CODABLE_CLASS(QMContactInfo, ns::Object)   // in the .cpp
//
// A subclass calls its base class's encodeWithCoder / initWithCoder first. The class needs a
// default constructor: the unarchiver creates the instance empty and then calls initWithCoder.
//
// Archivers and unarchivers are single-use, single-thread objects. The class-name tables shared by
// all of them (setClassNameForClass, setClassForClassName) are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/value.h"

namespace ns {

// Error codes of kCocoaErrorDomain for archives.
inline constexpr int64_t kCoderReadCorruptError = 4864;
inline constexpr int64_t kCoderValueNotFoundError = 4865;
inline constexpr int64_t kCoderInvalidValueError = 4866;

// The two structs that archives of views and labels carry, written as the texts "{w, h}" and
// "{top, left, bottom, right}".
struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Writes one archive. Encode calls at the top level fill $top; inside an object's
// encodeWithCoder they fill that object. A failure (an object of a class that does not support
// coding, an object that reaches itself through its own fields, nesting past 256 levels) is
// kept: later calls do nothing, and encodedData() answers nullopt with error() set. Objects that
// point back at their owners (weak back references, delegates) do not encode those pointers.
class KeyedArchiver {
 public:
  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  // The archive of value under the top-level key "root"; nullopt and error on failure.
  [[nodiscard]] static std::optional<Data> archivedDataWithRootObject(const Value& root, ErrorPtr* error = nullptr);

  // Whether the value itself is of an archivable kind: anything but an ns::Object of a class
  // that does not support coding (or a UID). Elements and fields are checked when archiving.
  static bool supportsCoding(const Value& value);

  // Binary by default.
  void setOutputFormat(PropertyListFormat format) { format_ = format; }

  // Any value: nil, null, strings, numbers, data, dates, arrays, dictionaries, objects.
  void encodeObject(const Value& value, std::string_view key);
  void encodeBool(bool value, std::string_view key);
  void encodeInt32(int32_t value, std::string_view key);
  void encodeInt64(int64_t value, std::string_view key);
  // The platform's NSInteger, 64 bits.
  void encodeInteger(int64_t value, std::string_view key);
  void encodeFloat(float value, std::string_view key);
  void encodeDouble(double value, std::string_view key);
  // Raw bytes stored in place (not as a referenced data object).
  void encodeBytes(const Data& bytes, std::string_view key);
  void encodeCGSize(Size size, std::string_view key);
  void encodeUIEdgeInsets(EdgeInsets insets, std::string_view key);

  // Writes instances of cls (and names cls in the class chains) under name in this archive.
  void setClassName(const std::string& name, const Class& cls);
  // The same for every archiver; an empty name removes the mapping.
  static void setClassNameForClass(const std::string& name, const Class& cls);

  // Ends encoding; further encode calls are ignored.
  void finishEncoding();
  // The archive (finishing encoding first), or nullopt when encoding failed.
  [[nodiscard]] std::optional<Data> encodedData();
  const ErrorPtr& error() const { return error_; }

 private:
  struct Impl;
  void put(std::string_view key, Value value);
  std::unique_ptr<Impl> impl_;
  PropertyListFormat format_ = PropertyListFormat::Binary;
  ErrorPtr error_;
};

class KeyedUnarchiver;

// Chooses a class for an archived class name that this program does not know (or whose class
// does not support coding). classNames is the archived chain, most derived first.
class KeyedUnarchiverDelegate {
 public:
  virtual ~KeyedUnarchiverDelegate() = default;
  // The class to decode the object as, or nullptr to fail the archive.
  virtual const Class* cannotDecodeObjectOfClassName(KeyedUnarchiver& unarchiver, const std::string& name,
                                                     const std::vector<std::string>& classNames) = 0;
};

// Reads one archive. Decoding is hardened for archives from other applications: only classes
// that support coding are instantiated (through the tables, the registry or the delegate); the
// property list is read within limits; references out of range, objects that contain themselves,
// nesting past the depth limit, and values of the wrong kind fail the whole archive. After a
// failure every decode answers nil, 0 or false and error() says what went wrong. A key missing
// from a sound archive is not a failure: it reads as nil, 0 or false.
class KeyedUnarchiver {
 public:
  explicit KeyedUnarchiver(const Data& data, const PropertyListLimits& limits = {});
  ~KeyedUnarchiver();
  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

  // The object under the top-level key "root"; nil and error on any failure.
  [[nodiscard]] static Value unarchiveObjectWithData(const Data& data, ErrorPtr* error = nullptr);

  Value decodeObjectForKey(std::string_view key);
  // The object when it is an instance of T (or a subclass); nullptr otherwise.
  template <typename T>
  std::shared_ptr<T> decodeObjectOfClass(std::string_view key) {
    return decodeObjectForKey(key).objectAs<T>();
  }
  bool decodeBoolForKey(std::string_view key);
  int32_t decodeInt32ForKey(std::string_view key);
  int64_t decodeInt64ForKey(std::string_view key);
  int64_t decodeIntegerForKey(std::string_view key);
  float decodeFloatForKey(std::string_view key);
  double decodeDoubleForKey(std::string_view key);
  std::optional<Data> decodeBytesForKey(std::string_view key);
  Size decodeCGSizeForKey(std::string_view key);
  EdgeInsets decodeUIEdgeInsetsForKey(std::string_view key);
  bool containsValueForKey(std::string_view key) const;

  // Decodes instances archived under name as cls, in this unarchiver.
  void setClass(const Class& cls, const std::string& name);
  // The same for every unarchiver; nullptr removes the mapping.
  static void setClassForClassName(const Class* cls, const std::string& name);

  // Instantiates only these classes (property-list values, arrays, dictionaries, dates and null
  // are always read): any other class is treated as unknown, and the delegate's choice must be
  // one of these too. Empty, the default: every class that supports coding. For archives from
  // other applications, which must not reach classes outside their exchange.
  void setAllowedClasses(std::vector<const Class*> classes) { allowedClasses_ = std::move(classes); }

  // Not owned; consulted for unknown class names.
  void setDelegate(std::weak_ptr<KeyedUnarchiverDelegate> delegate) { delegate_ = std::move(delegate); }

  void finishDecoding() {}
  // Set when the archive (or a part read so far) is malformed.
  const ErrorPtr& error() const { return error_; }
  bool failed() const { return error_ != nullptr; }

 private:
  struct Impl;
  const Value* lookup(std::string_view key) const;
  // The number under key, or nullopt (and a failure when something else is there).
  std::optional<Value> number(std::string_view key);
  void fail(int64_t code, const std::string& reason);
  bool allows(const Class* cls) const;

  std::unique_ptr<Impl> impl_;
  std::weak_ptr<KeyedUnarchiverDelegate> delegate_;
  std::vector<const Class*> allowedClasses_;
  ErrorPtr error_;
};

}  // namespace ns
