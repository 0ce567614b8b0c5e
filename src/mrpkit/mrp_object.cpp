/*
 * Gives every schema-driven object a byte encoding and links it to keyed archiving and attribute
 * maps. fromData and toData run a stream through unpack and pack, which the base class only stubs.
 * encodeWithCoder stores those bytes under one archive key, and initWithCoder resets the declared
 * fields before decoding the bytes back. The attribute helpers wrap an object as a struct at tag 0
 * under a name, and description lists each declared field.
 */
#include "src/mrpkit/mrp_object.h"

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_attribute.h"
#include "src/mrpkit/mrp_stream.h"

NS_DEFINE_CODABLE_CLASS(MrpObject, ns::Object)

namespace {
constexpr std::string_view kArchiveKey = "NS.data";
}  // namespace

bool MrpObject::fromData(const ns::Data& bytes) {
  MrpInputStream stream(bytes);
  // True only when unpack reports success and the stream has not failed.
  return unpack(stream) && !stream.failed();
}

std::optional<ns::Data> MrpObject::toData() const {
  MrpOutputStream stream;
  pack(stream);
  return stream.data();
}

void MrpObject::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ns::Object::encodeWithCoder(coder);
  std::optional<ns::Data> bytes = toData();
  coder.encodeObject(bytes ? ns::Value(std::move(*bytes)) : ns::Value(), kArchiveKey);
}

bool MrpObject::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ns::Object::initWithCoder(coder)) return false;
  const ns::Value bytes = coder.decodeObjectForKey(kArchiveKey);
  if (!bytes.isData()) return false;
  // Plain values first: numbers 0, objects absent (a field that cannot be absent keeps its own).
  for (const MrpFieldDeclaration& field : tbeDeclarations()) {
    if (!field.set(*this, ns::Value())) field.set(*this, ns::Value(0));
  }
  return fromData(*bytes.asData());
}

bool MrpObject::pack(MrpOutputStream& stream) const {
  // Only logs and reports the stream state; nothing is written here.
  ns::logf("需要由子类重写此方法！ , %s", "pack");
  return !stream.failed();
}

bool MrpObject::unpack(MrpInputStream& stream) {
  ns::logf("需要由子类重写此方法！,%s", "unpack");
  return !stream.failed();
}

std::vector<std::pair<std::string, std::string>> MrpObject::tbePropertiesWithEncodedTypes() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const MrpFieldDeclaration& field : tbeDeclarations()) out.emplace_back(field.name, field.typeCode());
  return out;
}

namespace {

std::string describe(const ns::Value& v) {
  if (v.isNil()) return "(null)";
  if (const std::string* s = v.asString()) return *s;
  if (auto object = v.asObject()) return *object ? (*object)->description() : "(null)";
  return v.description();
}

}  // namespace

std::string MrpObject::description() const {
  static const std::string kNumberLetters = "iIlLqQsSBfdcC";
  std::string out = "{\n";
  for (const MrpFieldDeclaration& field : tbeDeclarations()) {
    const std::string type = field.typeCode();
    out += "\t";
    out += field.name;
    if (!type.empty() && (kNumberLetters.find(type[0]) != std::string::npos || type[0] == '@')) {
      out += ": " + describe(field.get(*this)) + "\n";
    } else {
      out += ": ???\n";
    }
  }
  return out + "}\n";
}

bool MrpObject::setInAttributes(MrpAttribute& attributes, const std::string& name, const std::string& type) const {
  MrpOutputStream stream;
  stream.writeObject(*this, 0);
  std::optional<ns::Data> bytes = stream.data();
  // When encoding fails, the map is left untouched and false is returned.
  if (!bytes) return false;
  attributes.setAttrValue(std::move(*bytes), name, type);
  return true;
}

std::shared_ptr<MrpObject> MrpObject::objectWithName(const ns::Class& cls, const std::string& name,
                                                     const std::string&, const MrpAttribute& attributes) {
  const ns::Data* bytes = attributes.attrBytesWithName(name);
  // Lookup is by name alone; the type argument is unnamed and never read.
  return bytes ? objectWithAttributeData(cls, *bytes) : nullptr;
}

std::shared_ptr<MrpObject> MrpObject::objectWithAttributeData(const ns::Class& cls, const ns::Data& bytes) {
  MrpInputStream stream(bytes);
  auto object = stream.readObject(0, true, cls);
  // The bytes must hold one struct at tag 0 whose class lies within MrpObject. Any stream failure
  // gives nullptr.
  return stream.failed() ? nullptr : object;
}
