/*
 * Describes the type of a map's key and value, or of a list's element. MrpDescriptor classifies a
 * class name as a platform number, string or data class, a registered MrpObject subclass, or some
 * other class, or it wraps a nested MrpPair. MrpPair holds a value descriptor and a key
 * descriptor, and can be built from a compact ext string of 'O', 'V' and 'M' codes.
 */
#include "src/mrpkit/mrp_pair.h"

#include "src/mrpkit/mrp_object.h"

NS_DEFINE_CLASS(MrpPair, ns::Object)

namespace {

// The platform classes a descriptor may name, with their mutable and number subclasses.
MrpDescriptor::Kind platformKind(const std::string& name) {
  if (name == "NSNumber" || name == "NSDecimalNumber") return MrpDescriptor::Kind::Number;
  if (name == "NSString" || name == "NSMutableString") return MrpDescriptor::Kind::String;
  if (name == "NSData" || name == "NSMutableData") return MrpDescriptor::Kind::Data;
  return MrpDescriptor::Kind::OtherClass;
}

const ns::Class* registeredStruct(const std::string& name) {
  const ns::Class* cls = ns::Class::named(name);
  return cls && cls->isSubclassOf(MrpObject::staticClass()) ? cls : nullptr;
}

}  // namespace

MrpDescriptor MrpDescriptor::ofClass(std::string className) {
  MrpDescriptor d;
  d.kind_ = platformKind(className);
  // The struct lookup is done only for names that are not platform classes.
  if (d.kind_ == Kind::OtherClass && (d.structClass_ = registeredStruct(className))) d.kind_ = Kind::Struct;
  d.className_ = std::move(className);
  return d;
}

MrpDescriptor MrpDescriptor::ofPair(std::shared_ptr<const MrpPair> pair) {
  MrpDescriptor d;
  if (!pair) return d;
  d.kind_ = Kind::Pair;
  d.pair_ = std::move(pair);
  return d;
}

// An OtherClass name is looked up again on each call, so a struct class registered after the
// descriptor was made still reports Struct.
MrpDescriptor::Kind MrpDescriptor::kind() const {
  if (kind_ == Kind::OtherClass && registeredStruct(className_)) return Kind::Struct;
  return kind_;
}

const ns::Class* MrpDescriptor::structClass() const {
  if (structClass_) return structClass_;
  return kind_ == Kind::OtherClass ? registeredStruct(className_) : nullptr;
}

std::string MrpDescriptor::name() const {
  switch (kind_) {
    case Kind::None: return "(null)";
    case Kind::Pair: return "MrpPair";
    default: return className_;
  }
}

std::shared_ptr<const MrpPair> MrpPair::pairWithValue(MrpDescriptor value, MrpDescriptor key) {
  return std::make_shared<const MrpPair>(std::move(value), std::move(key));
}

std::string MrpPair::description() const { return "<" + key_.name() + ", " + value_.name() + ">"; }

// 'O' is followed by a class name. 'V' is followed by one element code and gives a pair with no
// key. 'M' is followed by a two-digit key length, a key code of that length, then the value code.
// For example, "M09ONSStringONSNumber" gives key NSString and value NSNumber. Malformed input
// gives an empty descriptor.
MrpDescriptor MrpPair::analyzeExtStr(std::string_view ext) {
  if (ext.empty()) return {};
  const std::string_view rest = ext.substr(1);
  switch (ext[0]) {
    case 'O':
      return rest.empty() ? MrpDescriptor() : MrpDescriptor::ofClass(std::string(rest));
    case 'V': {
      MrpDescriptor element = analyzeExtStr(rest);
      return element.isNone() ? MrpDescriptor() : MrpDescriptor::ofPair(pairWithValue(std::move(element)));
    }
    case 'M': {
      if (rest.size() < 2 || rest[0] < '0' || rest[0] > '9' || rest[1] < '0' || rest[1] > '9') return {};
      const size_t keyLength = static_cast<size_t>((rest[0] - '0') * 10 + (rest[1] - '0'));
      if (rest.size() - 2 < keyLength) return {};
      MrpDescriptor key = analyzeExtStr(rest.substr(2, keyLength));
      MrpDescriptor value = analyzeExtStr(rest.substr(2 + keyLength));
      // A map needs both halves: a missing key would otherwise turn it into a list.
      if (key.isNone() || value.isNone()) return {};
      return MrpDescriptor::ofPair(pairWithValue(std::move(value), std::move(key)));
    }
    default:
      return {};
  }
}

MrpDescriptor MrpPair::pairFromExtStr(std::string_view ext) {
  // Inputs longer than 127 characters are refused before parsing, which also bounds the recursion
  // depth.
  if (ext.size() > 127) return {};
  return analyzeExtStr(ext);
}
