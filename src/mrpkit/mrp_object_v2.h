// Structs encoded by a schema read from the names of their declared fields.
#pragma once

#include <compare>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/mrpkit/mrp_object.h"
#include "src/mrpkit/mrp_pair.h"
#include "src/mrpkit/mrp_stream.h"

// MrpPropertyInfo: one entry of a struct class's schema: tag, required flag (1 required, 0
// optional), name ("tbe_" + field name), type code and the container descriptor of lists and
// maps. A value type; the schema entries of a class are immutable once cached.
class MrpPropertyInfo {
 public:
  static MrpPropertyInfo propertyInfo() { return {}; }

  int32_t tag() const { return tag_; }
  void setTag(int32_t tag) { tag_ = tag; }
  uint8_t flag() const { return flag_; }
  void setFlag(uint8_t flag) { flag_ = flag; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& type() const { return type_; }
  void setType(std::string type) { type_ = std::move(type); }
  const MrpDescriptor& ext() const { return ext_; }
  void setExt(MrpDescriptor ext) { ext_ = std::move(ext); }
  // The member this entry reads and writes; nullptr for an entry made by hand.
  const MrpFieldDeclaration* field() const { return field_; }
  void setField(const MrpFieldDeclaration* field) { field_ = field; }
  // What unpack reads an object field as: the ext when there is one, else the class the type
  // code names.
  const MrpDescriptor& descriptor() const { return descriptor_; }
  void setDescriptor(MrpDescriptor descriptor) { descriptor_ = std::move(descriptor); }

  // Ascending by tag.
  std::strong_ordering compareWithTag(const MrpPropertyInfo& other) const { return tag_ <=> other.tag_; }
  std::string description() const;

 private:
  int32_t tag_ = 0;
  uint8_t flag_ = 0;
  std::string name_;
  std::string type_;
  MrpDescriptor ext_;
  MrpDescriptor descriptor_;
  const MrpFieldDeclaration* field_ = nullptr;
};

// A class's schema: entries by ascending tag.
using MrpSchema = std::map<int32_t, MrpPropertyInfo>;

// The declared fields of a struct class as types (MrpFieldOf, below), for code made per class.
template <typename... F>
struct MrpFieldList {};

// MrpObjectV2: a struct whose pack and unpack walk its schema. The schema is derived once per
// class from tbeDeclarations() and kept in a process-wide cache guarded by one lock; a class whose
// declarations are malformed has no schema (it packs no fields and unpacks nothing).
//
// Unpacking stores nothing until every field has been read, so a failed decode leaves the object
// as it was; a field missing from the bytes keeps its current value.
class MrpObjectV2 : public MrpObject {
  NS_DECLARE_CLASS(MrpObjectV2)
 public:
  std::string tbeType() const override { return ""; }
  bool pack(MrpOutputStream& stream) const override;
  bool unpack(MrpInputStream& stream) override;
  bool unpackFresh(MrpInputStream& stream) override;

  // The class's schema; nullptr when its declarations do not make one.
  std::shared_ptr<const MrpSchema> tbePropsDescription() const;

  // Parses one declaration name into a schema entry (without its type and member); nothing for a
  // name without the "tbev2_p_" prefix; a malformed one sets malformed.
  static std::optional<MrpPropertyInfo> parseDeclaration(std::string_view name, bool& malformed);

  using MrpObject::setInAttributes;
  // Stores this struct under name with its tbeType as type name.
  bool setInAttributes(MrpAttribute& attributes, const std::string& name) const;
  template <typename T>
  static std::shared_ptr<T> objectWithName(const std::string& name, const MrpAttribute& attributes) {
    return MrpObject::objectWithName<T>(name, "", attributes);
  }

  // How unpack walks the schema (internal to the codec).
  struct Plan;

 protected:
  // unpackFresh of a class whose declarations are the fields F (MRP_DECLARATIONS): the fields
  // read in declaration order with each member's reader called directly, where the schema reads
  // exactly those fields in that order; the schema's walk otherwise.
  template <typename... F>
  bool unpackDeclared(MrpInputStream& stream, MrpFieldList<F...>* fields);

 private:
  using Refusals = std::vector<std::pair<const MrpPropertyInfo*, ns::Value::Kind>>;
  const Plan* plan() const;
  // Reads every field into this object as it comes; the fields stored are added to stored when
  // it is given. Fields whose value does not fit are logged once the whole read has succeeded.
  bool readFields(MrpInputStream& stream, const Plan& plan, std::vector<const MrpFieldDeclaration*>* stored);
  template <typename... F, size_t... I>
  bool readDeclared(MrpInputStream& stream, const Plan& plan, MrpFieldList<F...>*, std::index_sequence<I...>);
  template <typename F>
  void readDeclaredField(MrpInputStream& stream, MrpIntegerRun& run, const MrpPropertyInfo& info, Refusals& refused);
  // The end of a read: false when the stream failed, else the refusals logged and true.
  bool finishRead(const MrpInputStream& stream, const Refusals& refused) const;
  bool unpackThroughValues(MrpInputStream& stream, const Plan& plan);
};

struct MrpObjectV2::Plan {
  struct Step {
    const MrpPropertyInfo* info;
    bool number;
  };
  std::shared_ptr<const MrpSchema> schema;
  // The entries unpack reads, by ascending tag, each as a number or as the object its
  // descriptor names.
  std::vector<Step> steps;
  // Whether steps are the class's declarations one for one, in their order.
  bool declarationOrder = false;
};

template <typename... F>
bool MrpObjectV2::unpackDeclared(MrpInputStream& stream, MrpFieldList<F...>* fields) {
  const Plan* p = plan();
  if (!p) return !stream.failed();
  if (!p->declarationOrder || p->steps.size() != sizeof...(F)) return readFields(stream, *p, nullptr);
  return readDeclared(stream, *p, fields, std::index_sequence_for<F...>());
}

template <typename... F, size_t... I>
bool MrpObjectV2::readDeclared(MrpInputStream& stream, const Plan& plan, MrpFieldList<F...>*,
                               std::index_sequence<I...>) {
  Refusals refused;
  MrpIntegerRun run(stream);
  // A field after a failure reads as absent without touching the stream.
  (readDeclaredField<F>(stream, run, *plan.steps[I].info, refused), ...);
  run.handBack();
  return finishRead(stream, refused);
}

template <typename F>
void MrpObjectV2::readDeclaredField(MrpInputStream& stream, MrpIntegerRun& run, const MrpPropertyInfo& info,
                                    Refusals& refused) {
  if (F::readInRun(*this, run, info.tag())) return;
  run.handBack();
  ns::Value::Kind kind = ns::Value::Kind::Nil;
  if (F::readMember(*this, stream, info.tag(), info.flag() != 0, info.descriptor(), kind) == MrpFieldRead::Refused) {
    refused.emplace_back(&info, kind);
  }
  run.takeBack();
}

// TbeObjectV2: the base of every generated wire structure.
class TbeObjectV2 : public MrpObjectV2 {
  NS_DECLARE_CLASS(TbeObjectV2)
};

// How a member of a struct moves in and out of an ns::Value, and its type code. Members may be
// integers, bool, float, double, std::optional of std::string or ns::Data, std::shared_ptr of a
// struct class, std::optional<std::vector<E>> (E any of these, unwrapped: int64_t, std::string,
// ns::Data, std::shared_ptr<T>, std::vector<...>), std::optional<ns::Dictionary>, ns::Dictionary
// (always present) or ns::Value.
template <typename T, typename = void>
struct MrpFieldTraits;

namespace mrp_detail {
template <typename T>
struct IsSharedStruct : std::false_type {};
template <typename T>
struct IsSharedStruct<std::shared_ptr<T>> : std::is_base_of<MrpObject, T> {};

// Elements of lists: the same kinds as members, but present.
template <typename E, typename = void>
struct Element;

template <typename E>
struct Element<E, std::enable_if_t<std::is_arithmetic_v<E>>> {
  static ns::Value toValue(E v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, E& out) {
    if (!v.isNumber()) return false;
    if constexpr (std::is_floating_point_v<E>) {
      out = static_cast<E>(v.doubleValue());
    } else if constexpr (std::is_same_v<E, bool>) {
      out = v.isDouble() ? v.doubleValue() != 0 : v.int64Value() != 0;
    } else {
      out = static_cast<E>(v.int64Value());
    }
    return true;
  }
};
template <>
struct Element<std::string> {
  static ns::Value toValue(const std::string& v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, std::string& out) {
    if (!v.isString()) return false;
    out = *v.asString();
    return true;
  }
};
template <>
struct Element<ns::Data> {
  static ns::Value toValue(const ns::Data& v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, ns::Data& out) {
    if (!v.isData()) return false;
    out = *v.asData();
    return true;
  }
};
template <>
struct Element<ns::Dictionary> {
  static ns::Value toValue(const ns::Dictionary& v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, ns::Dictionary& out) {
    const ns::Dictionary* d = v.asDictionary();
    if (!d) return false;
    out = *d;
    return true;
  }
};
template <>
struct Element<ns::Value> {
  static ns::Value toValue(const ns::Value& v) { return v; }
  static bool fromValue(const ns::Value& v, ns::Value& out) {
    out = v;
    return true;
  }
};
template <typename T>
struct Element<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<MrpObject, T>>> {
  static ns::Value toValue(const std::shared_ptr<T>& v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, std::shared_ptr<T>& out) {
    out = v.objectAs<T>();
    return out != nullptr;
  }
};
template <typename E>
struct Element<std::vector<E>> {
  static ns::Value toValue(const std::vector<E>& v) {
    ns::Array array;
    array.reserve(v.size());
    for (const E& e : v) array.push_back(Element<E>::toValue(e));
    return ns::Value(std::move(array));
  }
  static bool fromValue(const ns::Value& v, std::vector<E>& out) {
    const ns::Array* array = v.asArray();
    if (!array) return false;
    std::vector<E> result;
    result.reserve(array->size());
    for (const ns::Value& item : *array) {
      E e{};
      if (!Element<E>::fromValue(item, e)) return false;
      result.push_back(std::move(e));
    }
    out = std::move(result);
    return true;
  }
};
}  // namespace mrp_detail

template <typename T>
struct MrpFieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static std::string typeCode() {
    if constexpr (std::is_same_v<T, bool>) return "B";
    else if constexpr (std::is_same_v<T, float>) return "f";
    else if constexpr (std::is_floating_point_v<T>) return "d";
    else {
      constexpr const char* kSigned[] = {"c", "s", "i", "q"};
      constexpr const char* kUnsigned[] = {"C", "S", "I", "Q"};
      constexpr int index = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
      return std::is_signed_v<T> ? kSigned[index] : kUnsigned[index];
    }
  }
  static ns::Value toValue(T v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, T& out) { return mrp_detail::Element<T>::fromValue(v, out); }
};

namespace mrp_detail {
inline std::string objectCode(const std::string& className) { return "@\"" + className + "\""; }

// An optional member: nil when empty.
template <typename E>
struct OptionalField {
  static ns::Value toValue(const std::optional<E>& v) { return v ? Element<E>::toValue(*v) : ns::Value(); }
  static bool fromValue(const ns::Value& v, std::optional<E>& out) {
    if (v.isNil()) {
      out.reset();
      return true;
    }
    E e{};
    if (!Element<E>::fromValue(v, e)) return false;
    out = std::move(e);
    return true;
  }
};
}  // namespace mrp_detail

template <>
struct MrpFieldTraits<std::optional<std::string>> : mrp_detail::OptionalField<std::string> {
  static std::string typeCode() { return mrp_detail::objectCode("NSString"); }
};
template <>
struct MrpFieldTraits<std::optional<ns::Data>> : mrp_detail::OptionalField<ns::Data> {
  static std::string typeCode() { return mrp_detail::objectCode("NSData"); }
};
template <typename E>
struct MrpFieldTraits<std::optional<std::vector<E>>> : mrp_detail::OptionalField<std::vector<E>> {
  static std::string typeCode() {
    // Naming the element class here registers it before the schema resolves the ext text.
    if constexpr (mrp_detail::IsSharedStruct<E>::value) (void)E::element_type::staticClass();
    return mrp_detail::objectCode("NSArray");
  }
};
template <typename T>
struct MrpFieldTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<MrpObject, T>>> {
  static std::string typeCode() { return mrp_detail::objectCode(T::staticClass().name()); }
  static ns::Value toValue(const std::shared_ptr<T>& v) { return ns::Value(v); }
  static bool fromValue(const ns::Value& v, std::shared_ptr<T>& out) {
    if (v.isNil()) {
      out.reset();
      return true;
    }
    auto object = v.objectAs<T>();
    if (!object) return false;
    out = std::move(object);
    return true;
  }
};
template <>
struct MrpFieldTraits<std::optional<ns::Dictionary>> : mrp_detail::OptionalField<ns::Dictionary> {
  static std::string typeCode() { return mrp_detail::objectCode("NSDictionary"); }
};
// A map that is always present (a required field).
template <>
struct MrpFieldTraits<ns::Dictionary> : mrp_detail::Element<ns::Dictionary> {
  static std::string typeCode() { return mrp_detail::objectCode("NSDictionary"); }
};
template <>
struct MrpFieldTraits<ns::Value> {
  static std::string typeCode() { return mrp_detail::objectCode("NSObject"); }
  static ns::Value toValue(const ns::Value& v) { return v; }
  static bool fromValue(const ns::Value& v, ns::Value& out) {
    out = v;
    return true;
  }
};

namespace mrp_detail {
// Any member: the field read as an ns::Value, then set as set would.
template <typename T>
MrpFieldRead readThroughValue(T& member, MrpInputStream& stream, int tag, bool required,
                              const MrpDescriptor& descriptor, ns::Value::Kind& refused) {
  const ns::Value v = stream.readAnything(tag, required, descriptor);
  if (v.isNil()) return MrpFieldRead::Absent;
  if (MrpFieldTraits<T>::fromValue(v, member)) return MrpFieldRead::Stored;
  refused = v.kind();
  return MrpFieldRead::Refused;
}

template <typename T, typename = void>
struct FieldReader {
  static MrpFieldRead read(T& member, MrpInputStream& stream, int tag, bool required,
                           const MrpDescriptor& descriptor, ns::Value::Kind& refused) {
    return readThroughValue(member, stream, tag, required, descriptor, refused);
  }
};

// A number into a number member, converted as MrpFieldTraits converts an ns::Value.
template <typename T>
void storeNumber(T& member, const MrpNumber& n) {
  if constexpr (std::is_floating_point_v<T>) {
    member = static_cast<T>(n.isDouble ? n.real : static_cast<double>(n.integer));
  } else if constexpr (std::is_same_v<T, bool>) {
    member = n.isDouble ? n.real != 0 : n.integer != 0;
  } else {
    member = static_cast<T>(n.isDouble ? ns::Value(n.real).int64Value() : n.integer);
  }
}

// Numbers, without making an ns::Value.
template <typename T>
struct FieldReader<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static MrpFieldRead read(T& member, MrpInputStream& stream, int tag, bool required, const MrpDescriptor&,
                           ns::Value::Kind&) {
    MrpNumber n;
    if (!stream.readNumber(tag, required, n)) return MrpFieldRead::Absent;
    storeNumber(member, n);
    return MrpFieldRead::Stored;
  }
  // The quick read of a run of integers; false when the field must be read the general way.
  static bool readInRun(T& member, MrpIntegerRun& run, int tag) {
    MrpNumber n;
    if (!run.integer(tag, n.integer)) return false;
    storeNumber(member, n);
    return true;
  }
};

template <>
struct FieldReader<std::optional<std::string>> {
  static MrpFieldRead read(std::optional<std::string>& member, MrpInputStream& stream, int tag, bool required,
                           const MrpDescriptor& descriptor, ns::Value::Kind& refused) {
    if (descriptor.kind() != MrpDescriptor::Kind::String) {
      return readThroughValue(member, stream, tag, required, descriptor, refused);
    }
    std::optional<std::string_view> text = stream.readText(tag, required);
    if (!text) return MrpFieldRead::Absent;
    member.emplace(*text);
    return MrpFieldRead::Stored;
  }
};

template <typename T>
struct FieldReader<std::optional<std::vector<std::shared_ptr<T>>>, std::enable_if_t<std::is_base_of_v<MrpObject, T>>> {
  static MrpFieldRead read(std::optional<std::vector<std::shared_ptr<T>>>& member, MrpInputStream& stream, int tag,
                           bool required, const MrpDescriptor& descriptor, ns::Value::Kind& refused) {
    const MrpPair* pair = descriptor.pair();
    const ns::Class* cls = pair && !pair->isMap() && pair->value().kind() == MrpDescriptor::Kind::Struct
                               ? pair->value().structClass()
                               : nullptr;
    // Elements of the member's own class are made here and read in place; any other class goes
    // the general way, and the member takes the list only if every element is a T.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      if (cls == &T::staticClass()) {
        std::vector<std::shared_ptr<T>> list;
        if (!stream.readStructList(tag, required, list)) return MrpFieldRead::Absent;
        member = std::move(list);
        return MrpFieldRead::Stored;
      }
    }
    return readThroughValue(member, stream, tag, required, descriptor, refused);
  }
};

template <typename M>
struct MemberPointer;
template <typename C, typename T>
struct MemberPointer<T C::*> {
  using Class = C;
  using Type = T;
};
}  // namespace mrp_detail

// A declaration-table entry for the data member Member under the declaration name; its type
// names the member, so code made per class can call the member's reader directly.
template <auto Member>
struct MrpFieldOf : MrpFieldDeclaration {
  using C = typename mrp_detail::MemberPointer<decltype(Member)>::Class;
  using T = typename mrp_detail::MemberPointer<decltype(Member)>::Type;

  static ns::Value getMember(const MrpObject& object) {
    return MrpFieldTraits<T>::toValue(static_cast<const C&>(object).*Member);
  }
  static bool setMember(MrpObject& object, const ns::Value& value) {
    return MrpFieldTraits<T>::fromValue(value, static_cast<C&>(object).*Member);
  }
  static MrpFieldRead readMember(MrpObject& object, MrpInputStream& stream, int tag, bool required,
                                 const MrpDescriptor& descriptor, ns::Value::Kind& refused) {
    return mrp_detail::FieldReader<T>::read(static_cast<C&>(object).*Member, stream, tag, required, descriptor,
                                            refused);
  }
  static void moveMember(MrpObject& to, MrpObject& from) {
    static_cast<C&>(to).*Member = std::move(static_cast<C&>(from).*Member);
  }
  // Reads the field quickly when it is an integer member and the run can take it.
  static bool readInRun(MrpObject& object, MrpIntegerRun& run, int tag) {
    if constexpr (std::is_arithmetic_v<T>) {
      return mrp_detail::FieldReader<T>::readInRun(static_cast<C&>(object).*Member, run, tag);
    } else {
      return false;
    }
  }

  constexpr explicit MrpFieldOf(std::string_view declaration)
      : MrpFieldDeclaration{declaration, &MrpFieldTraits<T>::typeCode, &getMember, &setMember, &readMember,
                            &moveMember} {}
};

template <auto Member>
constexpr MrpFieldOf<Member> mrpField(std::string_view declaration) {
  return MrpFieldOf<Member>(declaration);
}

// The list type of the fields given (only named, in unevaluated operands).
template <typename... F>
MrpFieldList<F...>* mrpFieldList(const F&...);

namespace mrp_detail {
// A member's initial value as written in its declaration; a text from a literal is made without
// measuring it (thousands of structs of a feed page start with empty texts).
template <typename T, typename... Args>
T initialValue(Args&&... args) {
  if constexpr (std::is_arithmetic_v<T> && sizeof...(Args) == 1) {
    return static_cast<T>((args, ...));
  } else {
    return T{std::forward<Args>(args)...};
  }
}
template <typename T, size_t N>
T initialValue(const char (&text)[N]) {
  if constexpr (N == 1) {
    return T(std::in_place);
  } else {
    return T(std::in_place, text, N - 1);
  }
}
}  // namespace mrp_detail

// In a struct's body: a field with getter tbe_<Name>(), setter setTbe_<Name>(v) and the given
// initial value, and takeTbe_<Name>(), which hands the value over (a reply read once gives its
// texts and lists away instead of copying them) and leaves the field empty: absent, or 0.
// Leaves the access at public.
#define MRP_PROPERTY(Type, Name, ...)                                           \
 public:                                                                        \
  const Type& tbe_##Name() const { return tbe_##Name##_; }                      \
  void setTbe_##Name(Type value) { tbe_##Name##_ = std::move(value); }          \
  Type takeTbe_##Name() { return std::exchange(tbe_##Name##_, Type()); }        \
                                                                                \
 private:                                                                       \
  Type tbe_##Name##_ = mrp_detail::initialValue<Type>(__VA_ARGS__);             \
                                                                                \
 public:

// In a struct's body: its type name.
#define MRP_TBE_TYPE(TypeName) \
  std::string tbeType() const override { return TypeName; }

// In a struct's body: the table of its wire fields, each MRP_FIELD(Name, "declaration name"),
// and the unpack made for exactly those fields.
#define MRP_DECLARATIONS(Class, ...)                                                  \
  std::span<const MrpFieldDeclaration> tbeDeclarations() const override {            \
    using MrpSelf = Class;                                                            \
    static const MrpFieldDeclaration table[] = {__VA_ARGS__};                         \
    return table;                                                                     \
  }                                                                                   \
  bool unpackFresh(MrpInputStream& stream) override {                                 \
    using MrpSelf = Class;                                                            \
    return unpackDeclared(stream, decltype(mrpFieldList(__VA_ARGS__))(nullptr));      \
  }
#define MRP_FIELD(Name, Declaration) mrpField<&MrpSelf::tbe_##Name##_>(Declaration)
