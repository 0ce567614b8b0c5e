/*
 * Stores named attribute values, each as a one-entry map from a type name to the value's encoded
 * bytes. Every typed setter goes through store, which encodes one value at tag 0 and passes the
 * bytes to setAttrValue. Every typed getter goes through load, which finds the bytes by name with
 * attrBytesWithName, decodes them at tag 0 and returns a fallback when the name is absent or the
 * stream fails. Getters never compare the stored type name, so only the decoder's head checks
 * guard a mismatched read.
 */
#include "src/mrpkit/mrp_attribute.h"

#include <climits>

#include "src/mrpkit/mrp_stream.h"

NS_DEFINE_CLASS(MrpAttribute, MrpObjectV2)

std::shared_ptr<MrpAttribute> MrpAttribute::fromAttributeData(const ns::Data& bytes) {
  auto attributes = std::make_shared<MrpAttribute>();
  // A failed read leaves the map empty, which is the answer for bytes that do not decode.
  (void)attributes->fromData(bytes);
  return attributes;
}

ns::Data MrpAttribute::attributeData() const {
  MrpOutputStream stream;
  stream.writeDictionary(ns::Value(tbe_uniAttributes_), 0, true);
  // A map of strings to maps of strings to bytes always encodes.
  return stream.data().value_or(ns::Data());
}

// The type argument is unnamed and never read; lookup is by name alone, and the found bytes are
// copied out.
std::optional<ns::Data> MrpAttribute::attrValueWithName(const std::string& name, const std::string&) const {
  const ns::Data* bytes = attrBytesWithName(name);
  return bytes ? std::optional<ns::Data>(*bytes) : std::nullopt;
}

const ns::Data* MrpAttribute::attrBytesWithName(const std::string& name) const {
  const ns::Value* inner = tbe_uniAttributes_.find(ns::Value(name));
  if (!inner || !inner->isDictionary()) return nullptr;
  // Returns the first inner value that holds bytes and ignores its type key. setAttrValue always
  // writes a one-entry inner map, so an entry made there has only one candidate. A name whose
  // inner value is not a map, or whose map holds no bytes, gives nullptr.
  for (const auto& [type, value] : *inner->asDictionary()) {
    if (const ns::Data* bytes = value.asData()) return bytes;
  }
  return nullptr;
}

void MrpAttribute::setAttrValue(ns::Data value, const std::string& name, const std::string& type) {
  ns::Dictionary inner;
  inner.set(ns::Value(type), ns::Value(std::move(value)));
  // The fresh inner map replaces the old one, so a name never keeps two types: setInt then
  // setString on the same name leaves only the string entry.
  tbe_uniAttributes_.set(ns::Value(name), ns::Value(std::move(inner)));
}

namespace {

// Encodes one value at tag 0 and stores it under name with the type name.
template <typename Write>
void store(MrpAttribute& attributes, const std::string& name, const std::string& type, int32_t capacity,
           Write write) {
  // capacity only sizes the stream at the start. When the stream fails, data() yields nothing and
  // the map stays exactly as it was, including any earlier value under name.
  MrpOutputStream stream(capacity);
  write(stream);
  if (std::optional<ns::Data> bytes = stream.data()) attributes.setAttrValue(std::move(*bytes), name, type);
}

// Decodes the value stored under name; fallback when it is absent or does not decode.
template <typename T, typename Read>
T load(const MrpAttribute& attributes, const std::string& name, T fallback, Read read) {
  // The stored type name is not checked. The reader's own head checks decide, and any stream
  // failure during the read replaces its partial result with fallback.
  const ns::Data* bytes = attributes.attrBytesWithName(name);
  if (!bytes) return fallback;
  MrpInputStream stream(*bytes);
  T value = read(stream);
  return stream.failed() ? fallback : value;
}

int32_t capacityFor(size_t payload) {
  // Adds 64 to the payload size and clamps at INT32_MAX: a payload of 100 gives 164, while any
  // payload above INT32_MAX - 64 gives INT32_MAX.
  return payload > static_cast<size_t>(INT32_MAX - 64) ? INT32_MAX : static_cast<int32_t>(payload) + 64;
}

constexpr int32_t kNumberCapacity = 16;

}  // namespace

void MrpAttribute::setInAttributes(const ns::Data& value, MrpAttribute& attributes, const std::string& name) {
  store(attributes, name, "list<char>", capacityFor(value.size()), [&](MrpOutputStream& s) { s.writeData(value, 0); });
}

std::optional<ns::Data> MrpAttribute::dataWithName(const std::string& name, const MrpAttribute& attributes) {
  ns::Value v = load(attributes, name, ns::Value(), [](MrpInputStream& s) { return s.readData(0, true); });
  return v.isData() ? std::optional<ns::Data>(*v.asData()) : std::nullopt;
}

void MrpAttribute::setInAttributes(const std::string& value, MrpAttribute& attributes, const std::string& name) {
  store(attributes, name, "string", capacityFor(value.size()),
        [&](MrpOutputStream& s) { s.writeString(std::string_view(value), 0); });
}

std::optional<std::string> MrpAttribute::stringWithName(const std::string& name, const MrpAttribute& attributes) {
  ns::Value v = load(attributes, name, ns::Value(), [](MrpInputStream& s) { return s.readString(0, true); });
  // readString yields nil for text that is not valid UTF-8, so such a stored string reads back as
  // nothing.
  return v.isString() ? std::optional<std::string>(*v.asString()) : std::nullopt;
}

void MrpAttribute::setInAttributes(const ns::Value& number, MrpAttribute& attributes, const std::string& name) {
  if (!number.isNumber()) return;
  // The letters a platform number reports for its kind; a boolean is a char.
  const char* type = number.isDouble() ? "d" : number.isBool() ? "c" : number.isUInt() ? "Q" : "q";
  store(attributes, name, type, kNumberCapacity, [&](MrpOutputStream& s) { s.writeNumber(number, 0, true); });
}

ns::Value MrpAttribute::numberWithName(const std::string& name, const MrpAttribute& attributes) {
  return load(attributes, name, ns::Value(), [](MrpInputStream& s) { return s.readNumber(0, true); });
}

namespace {
void storeInteger(MrpAttribute& attributes, const std::string& name, const char* type, int64_t value) {
  store(attributes, name, type, kNumberCapacity, [&](MrpOutputStream& s) { s.writeInt(value, 0); });
}
int64_t loadInteger(const MrpAttribute& attributes, const std::string& name) {
  // Any entry written by storeInteger reads back here as an int64. The result is 0 when the name
  // is absent or the head is not an integer type.
  return load(attributes, name, int64_t{0}, [](MrpInputStream& s) { return s.readInt(0); });
}
}  // namespace

void MrpAttribute::setBool(bool value, MrpAttribute& attributes, const std::string& name) {
  storeInteger(attributes, name, "bool", value ? 1 : 0);
}
bool MrpAttribute::boolValueWithName(const std::string& name, const MrpAttribute& attributes) {
  return loadInteger(attributes, name) != 0;
}
void MrpAttribute::setChar(int8_t value, MrpAttribute& attributes, const std::string& name) {
  storeInteger(attributes, name, "char", value);
}
int8_t MrpAttribute::charValueWithName(const std::string& name, const MrpAttribute& attributes) {
  // Narrowing keeps the low bits, and the type name is not checked. So setInt(300) followed by
  // charValueWithName gives 44, since 300 is 0x12C and its low byte 0x2C is 44.
  return static_cast<int8_t>(loadInteger(attributes, name));
}
void MrpAttribute::setShort(int16_t value, MrpAttribute& attributes, const std::string& name) {
  storeInteger(attributes, name, "short", value);
}
int16_t MrpAttribute::shortValueWithName(const std::string& name, const MrpAttribute& attributes) {
  return static_cast<int16_t>(loadInteger(attributes, name));
}
void MrpAttribute::setInt(int32_t value, MrpAttribute& attributes, const std::string& name) {
  storeInteger(attributes, name, "int32", value);
}
int32_t MrpAttribute::intValueWithName(const std::string& name, const MrpAttribute& attributes) {
  return static_cast<int32_t>(loadInteger(attributes, name));
}
void MrpAttribute::setLonglong(int64_t value, MrpAttribute& attributes, const std::string& name) {
  storeInteger(attributes, name, "int64", value);
}
int64_t MrpAttribute::longlongValueWithName(const std::string& name, const MrpAttribute& attributes) {
  return loadInteger(attributes, name);
}
void MrpAttribute::setFloat(float value, MrpAttribute& attributes, const std::string& name) {
  store(attributes, name, "float", kNumberCapacity, [&](MrpOutputStream& s) { s.writeFloat(value, 0); });
}
float MrpAttribute::floatValueWithName(const std::string& name, const MrpAttribute& attributes) {
  // readFloat(0) fails on any head other than FLOAT, so a value stored by setDouble under the same
  // name reads here as 0.0f.
  return load(attributes, name, 0.0f, [](MrpInputStream& s) { return s.readFloat(0); });
}
void MrpAttribute::setDouble(double value, MrpAttribute& attributes, const std::string& name) {
  store(attributes, name, "double", kNumberCapacity, [&](MrpOutputStream& s) { s.writeDouble(value, 0); });
}
double MrpAttribute::doubleValueWithName(const std::string& name, const MrpAttribute& attributes) {
  return load(attributes, name, 0.0, [](MrpInputStream& s) { return s.readDouble(0); });
}
