// Objects that travel as structs of the tagged binary encoding.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

class MrpAttribute;
class MrpInputStream;
class MrpObject;
class MrpOutputStream;

// One declared wire field of a struct class: its declaration name, which carries tag, required
// flag, field name and container ext ("tbev2_p_3_o_vSecrets__x_VOZARNSecretInfo"), the type code
// of its member in the platform's type-encoding letters, and accessors that move the member's
// value in and out as an ns::Value. Tables of these are static and made with mrpField (see
// mrp_object_v2.h); set returns false when the value does not fit the member.
//
// read decodes an object-typed field straight into the member (a string without an ns::Value on
// the way, a list of structs without one per element): Absent when the field is not there or
// yields nothing, Refused when its value does not fit the member (the member keeps its value, as
// with set), Stored otherwise. move hands the member of one object to another of the same class.
enum class MrpFieldRead { Absent, Stored, Refused };
class MrpDescriptor;
struct MrpFieldDeclaration {
  std::string_view name;
  std::string (*typeCode)();
  ns::Value (*get)(const MrpObject&);
  bool (*set)(MrpObject&, const ns::Value&);
  MrpFieldRead (*read)(MrpObject&, MrpInputStream&, int tag, bool required, const MrpDescriptor&,
                       ns::Value::Kind& refused);
  void (*move)(MrpObject& to, MrpObject& from);
};

// std::dynamic_pointer_cast for the decoder's hot paths, which meet thousands of structs of one
// class: whether a cast holds depends on the dynamic type alone, so the type that last cast well
// on this thread is cast statically.
template <typename To, typename From>
std::shared_ptr<To> mrpCast(std::shared_ptr<From> p) {
  thread_local const std::type_info* castWell = nullptr;
  if (!p) return nullptr;
  const std::type_info& type = typeid(*p);
  if (&type == castWell) return std::static_pointer_cast<To>(std::move(p));
  std::shared_ptr<To> cast = std::dynamic_pointer_cast<To>(std::move(p));
  if (cast) castWell = &type;
  return cast;
}

// MrpObject: the base of everything that can be encoded as a struct. Subclasses write and read
// their own fields in pack and unpack; this base writes and reads nothing.
//
// Objects are held by std::shared_ptr and used by one thread at a time. Decoding never throws:
// fromData leaves the object exactly as it was when the bytes do not decode, and unpack must keep
// that promise too (read everything first, store only when the stream has not failed).
//
// In keyed archives a struct is one data object, its toData bytes, under "NS.data". Reading it
// back starts from plain values (0 and absent, not the class's own initial values) so that a
// field the bytes leave out comes back as it was archived; bytes that do not decode make the
// object decode as nil.
class MrpObject : public ns::Object {
  NS_DECLARE_CLASS(MrpObject)
 public:
  template <typename T = MrpObject>
  static std::shared_ptr<T> object() {
    return std::make_shared<T>();
  }

  // A new T filled from bytes; nullptr for empty bytes or bytes that do not decode.
  template <typename T>
  static std::shared_ptr<T> fromData(const ns::Data& bytes) {
    if (bytes.empty()) return nullptr;
    auto object = std::make_shared<T>();
    return object->fromData(bytes) ? object : nullptr;
  }
  // Reads the bare fields (no struct heads) from bytes. On failure the object is unchanged and
  // the result is false.
  [[nodiscard]] bool fromData(const ns::Data& bytes);
  // The bare fields, without struct heads; nothing when the encode fails.
  std::optional<ns::Data> toData() const;

  // The struct's type name ("ZARN.SecretInfo"); "" on the bases.
  virtual std::string tbeType() const { return ""; }

  // Writes the fields into stream; false when the stream failed.
  virtual bool pack(MrpOutputStream& stream) const;
  // Reads the fields; false when the stream failed, and then the object is unchanged.
  virtual bool unpack(MrpInputStream& stream);
  // As unpack, for an object that nobody else sees yet (the stream made it for the struct it
  // reads): a failed read may leave it half filled, as the caller then drops it.
  virtual bool unpackFresh(MrpInputStream& stream) { return unpack(stream); }

  // The wire fields this class itself declares (not inherited ones).
  virtual std::span<const MrpFieldDeclaration> tbeDeclarations() const { return {}; }
  // Declaration name and type code of each declared field.
  std::vector<std::pair<std::string, std::string>> tbePropertiesWithEncodedTypes() const;

  // "{\n", a "\t<declaration>: <value>\n" line per declared field, "}\n".
  std::string description() const override;

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

  // Stores this struct, with its begin and end heads, in attributes under name with the given
  // type name. False when the encode fails (nothing is stored then).
  bool setInAttributes(MrpAttribute& attributes, const std::string& name, const std::string& type) const;
  // The struct stored under name, decoded as T; the type name is not compared. nullptr when the
  // name is not stored or does not decode.
  template <typename T>
  static std::shared_ptr<T> objectWithName(const std::string& name, const std::string& type,
                                           const MrpAttribute& attributes) {
    return std::dynamic_pointer_cast<T>(objectWithName(T::staticClass(), name, type, attributes));
  }
  static std::shared_ptr<MrpObject> objectWithName(const ns::Class& cls, const std::string& name,
                                                   const std::string& type, const MrpAttribute& attributes);
  // A struct with its heads at tag 0, decoded from bytes as T.
  template <typename T>
  static std::shared_ptr<T> objectWithAttributeData(const ns::Data& bytes) {
    return std::dynamic_pointer_cast<T>(objectWithAttributeData(T::staticClass(), bytes));
  }
  static std::shared_ptr<MrpObject> objectWithAttributeData(const ns::Class& cls, const ns::Data& bytes);
};
