// The named-attribute map that an envelope carries in its buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"
#include "src/mrpkit/mrp_object_v2.h"

// MrpAttribute: a map from attribute name to a one-entry map from type name to the encoded value
// (a struct with its heads, a string, bytes or a number, each at tag 0). Itself a schema-driven
// struct with one required field, so it encodes as that map at tag 0.
//
// The static members stand for the accessors that the value kinds (bytes, strings, numbers) add
// to attribute maps: each setter encodes one value at tag 0 and stores its bytes; each getter
// finds the value by name only and decodes it, giving nothing (or 0) when the name is absent or
// the bytes do not decode. One thread at a time.
class MrpAttribute : public MrpObjectV2 {
  NS_DECLARE_CLASS(MrpAttribute)
 public:
  MRP_PROPERTY(ns::Dictionary, uniAttributes)
  MRP_DECLARATIONS(MrpAttribute,
                   MRP_FIELD(uniAttributes, "tbev2_p_0_r_uniAttributes__x_M09ONSStringM09ONSStringONSData"))

  // The map read from bytes; empty when they do not decode.
  static std::shared_ptr<MrpAttribute> fromAttributeData(const ns::Data& bytes);
  // The map at tag 0, as a map field.
  ns::Data attributeData() const;

  // The bytes stored under name (the type is not consulted); nothing when the name is absent.
  std::optional<ns::Data> attrValueWithName(const std::string& name, const std::string& type) const;
  // The same bytes where they are kept, valid until the map changes; nullptr when absent.
  const ns::Data* attrBytesWithName(const std::string& name) const;
  // Replaces whatever name held by {type: value}.
  void setAttrValue(ns::Data value, const std::string& name, const std::string& type);

  // Bytes, type name "list<char>".
  static void setInAttributes(const ns::Data& value, MrpAttribute& attributes, const std::string& name);
  static std::optional<ns::Data> dataWithName(const std::string& name, const MrpAttribute& attributes);
  // Strings, type name "string".
  static void setInAttributes(const std::string& value, MrpAttribute& attributes, const std::string& name);
  static std::optional<std::string> stringWithName(const std::string& name, const MrpAttribute& attributes);
  // A number under the type letter of its kind ("c" bool, "q" integer, "Q" unsigned, "d" double).
  // Non-numbers store nothing.
  static void setInAttributes(const ns::Value& number, MrpAttribute& attributes, const std::string& name);
  // Integers as ns::Value ints, floats and doubles as doubles; nil when absent.
  static ns::Value numberWithName(const std::string& name, const MrpAttribute& attributes);

  static void setBool(bool value, MrpAttribute& attributes, const std::string& name);
  static bool boolValueWithName(const std::string& name, const MrpAttribute& attributes);
  static void setChar(int8_t value, MrpAttribute& attributes, const std::string& name);
  static int8_t charValueWithName(const std::string& name, const MrpAttribute& attributes);
  static void setShort(int16_t value, MrpAttribute& attributes, const std::string& name);
  static int16_t shortValueWithName(const std::string& name, const MrpAttribute& attributes);
  static void setInt(int32_t value, MrpAttribute& attributes, const std::string& name);
  static int32_t intValueWithName(const std::string& name, const MrpAttribute& attributes);
  static void setLonglong(int64_t value, MrpAttribute& attributes, const std::string& name);
  static int64_t longlongValueWithName(const std::string& name, const MrpAttribute& attributes);
  static void setFloat(float value, MrpAttribute& attributes, const std::string& name);
  static float floatValueWithName(const std::string& name, const MrpAttribute& attributes);
  static void setDouble(double value, MrpAttribute& attributes, const std::string& name);
  static double doubleValueWithName(const std::string& name, const MrpAttribute& attributes);
};
