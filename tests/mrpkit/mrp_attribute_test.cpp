/*
 * Tests MrpAttribute, a map from each name to one type name and that value's encoded bytes. Typed
 * setters store a value under a name together with the type name they choose. Readers decode it
 * again, or give 0, false, absent or nil when the name is missing or cannot be decoded. Each case
 * also passes through attributeData and fromAttributeData to check that the map survives its own
 * bytes. typeOf opens the inner dictionary to see which type name a setter chose.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_attribute.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_samples.h"
#include "tests/mrpkit/mrp_test_util.h"

using mrptest::bytes;
using mrptest::hex;

namespace {

// The single type name stored under name.
std::string typeOf(const MrpAttribute& a, const std::string& name) {
  // Gives "?" when the name is missing or its inner map holds other than exactly one type name.
  // front() always has an element because the count is 1.
  const ns::Value* inner = a.tbe_uniAttributes().find(name);
  if (!inner || inner->count() != 1) return "?";
  return inner->asDictionary()->keys().front().stringValue();
}

}  // namespace

// Each case uses a fresh MrpAttribute under the name n and fixes both the type name and the
// encoded bytes. The two int cases show that the encoded width follows the value. setInAttributes
// with an ns::Value picks q, d or c by the number's kind.
TEST(MrpAttributeTest, TypedValuesStoreAndReadBack) {
  struct Case {
    const char* label;
    std::function<void(MrpAttribute&)> set;
    std::string type;
    std::string hex;
    std::function<ns::Value(const MrpAttribute&)> get;
    ns::Value expected;
  };
  const Case cases[] = {
      {"bool", [](auto& a) { MrpAttribute::setBool(true, a, "n"); }, "bool", "00 01",
       [](auto& a) { return ns::Value(MrpAttribute::boolValueWithName("n", a)); }, true},
      {"char", [](auto& a) { MrpAttribute::setChar(-3, a, "n"); }, "char", "00 FD",
       [](auto& a) { return ns::Value(MrpAttribute::charValueWithName("n", a)); }, -3},
      {"short", [](auto& a) { MrpAttribute::setShort(-300, a, "n"); }, "short", "01 FE D4",
       [](auto& a) { return ns::Value(MrpAttribute::shortValueWithName("n", a)); }, -300},
      {"int beyond 16 bits", [](auto& a) { MrpAttribute::setInt(70000, a, "n"); }, "int32", "02 00 01 11 70",
       [](auto& a) { return ns::Value(MrpAttribute::intValueWithName("n", a)); }, 70000},
      {"int -1 in one byte", [](auto& a) { MrpAttribute::setInt(-1, a, "n"); }, "int32", "00 FF",
       [](auto& a) { return ns::Value(MrpAttribute::intValueWithName("n", a)); }, -1},
      {"long long", [](auto& a) { MrpAttribute::setLonglong(INT64_MAX, a, "n"); }, "int64",
       "03 7F FF FF FF FF FF FF FF", [](auto& a) { return ns::Value(MrpAttribute::longlongValueWithName("n", a)); },
       INT64_MAX},
      {"float", [](auto& a) { MrpAttribute::setFloat(1.0f, a, "n"); }, "float", "04 00 00 80 3F",
       [](auto& a) { return ns::Value(MrpAttribute::floatValueWithName("n", a)); }, 1.0},
      {"double", [](auto& a) { MrpAttribute::setDouble(1.0, a, "n"); }, "double", "05 00 00 00 00 00 00 F0 3F",
       [](auto& a) { return ns::Value(MrpAttribute::doubleValueWithName("n", a)); }, 1.0},
      {"string", [](auto& a) { MrpAttribute::setInAttributes(std::string("秘"), a, "n"); }, "string",
       "06 03 E7 A7 98", [](auto& a) { return ns::Value(MrpAttribute::stringWithName("n", a).value_or("?")); }, "秘"},
      {"bytes", [](auto& a) { MrpAttribute::setInAttributes(ns::Data{1, 2}, a, "n"); }, "list<char>",
       "0D 00 00 02 01 02",
       [](auto& a) { return ns::Value(MrpAttribute::dataWithName("n", a).value_or(ns::Data{})); }, ns::Data{1, 2}},
      {"integer number", [](auto& a) { MrpAttribute::setInAttributes(ns::Value(5), a, "n"); }, "q", "00 05",
       [](auto& a) { return MrpAttribute::numberWithName("n", a); }, 5},
      {"double number", [](auto& a) { MrpAttribute::setInAttributes(ns::Value(0.5), a, "n"); }, "d",
       "05 00 00 00 00 00 00 E0 3F", [](auto& a) { return MrpAttribute::numberWithName("n", a); }, 0.5},
      {"boolean number", [](auto& a) { MrpAttribute::setInAttributes(ns::Value(true), a, "n"); }, "c", "00 01",
       [](auto& a) { return MrpAttribute::numberWithName("n", a); }, 1},
  };
  ns::LogCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MrpAttribute a;
    c.set(a);
    EXPECT_EQ(typeOf(a, "n"), c.type);
    // The type name argument plays no part in finding the bytes; only the name does.
    EXPECT_EQ(hex(a.attrValueWithName("n", "ignored").value_or(ns::Data{})), c.hex);
    EXPECT_EQ(c.get(a), c.expected);
    // Through the map's own bytes and back.
    auto copy = MrpAttribute::fromAttributeData(a.attributeData());
    EXPECT_EQ(c.get(*copy), c.expected);
  }
}

TEST(MrpAttributeTest, AbsentOrUndecodableNamesGiveNothing) {
  MrpAttribute a;
  // A missing name reads as 0, false, 0.0, absent or nil, with no error.
  EXPECT_EQ(MrpAttribute::intValueWithName("none", a), 0);
  EXPECT_EQ(MrpAttribute::boolValueWithName("none", a), false);
  EXPECT_EQ(MrpAttribute::doubleValueWithName("none", a), 0.0);
  EXPECT_FALSE(MrpAttribute::stringWithName("none", a).has_value());
  EXPECT_TRUE(MrpAttribute::numberWithName("none", a).isNil());
  EXPECT_EQ((MrpObject::objectWithName<ZARNIdRange>("none", "", a)), nullptr);

  ns::LogCapture quiet;
  MrpAttribute::setInAttributes(std::string("text"), a, "s");
  // A name holding text reads as 0 in the integer and float readers; the text is not parsed.
  EXPECT_EQ(MrpAttribute::intValueWithName("s", a), 0) << "a string is not an integer";
  EXPECT_EQ(MrpAttribute::floatValueWithName("s", a), 0.0f);
  EXPECT_EQ((MrpObjectV2::objectWithName<ZARNIdRange>("s", a)), nullptr);
  // Bytes too short for the struct make objectWithName give null rather than a partly filled
  // object.
  a.setAttrValue(bytes("0A 00"), "cut", "ZARN.IdRange");
  EXPECT_EQ((MrpObjectV2::objectWithName<ZARNIdRange>("cut", a)), nullptr);
}

TEST(MrpAttributeTest, MapLayoutAndReplacement) {
  MrpAttribute a;
  EXPECT_EQ(hex(a.attributeData()), "08 0C");
  EXPECT_EQ(a.toData(), a.attributeData()) << "the map is the struct's only field, at tag 0";

  ZARNIdRange range;
  range.setTbe_lEndId(20);
  // setInAttributes on a struct stores it under the struct's own type name.
  ASSERT_TRUE(range.setInAttributes(a, "tReq"));
  EXPECT_EQ(typeOf(a, "tReq"), "ZARN.IdRange");
  EXPECT_EQ(hex(a.attributeData()),
            "08 00 01 06 04 74 52 65 71 18 00 01 06 0C " + hex(ns::dataFromString("ZARN.IdRange")) +
                " 1D 00 00 05 0A 0C 10 14 0B");

  // A second value under the name replaces the first, whatever its type.
  MrpAttribute::setInt(7, a, "tReq");
  EXPECT_EQ(a.tbe_uniAttributes().size(), 1u);
  EXPECT_EQ(typeOf(a, "tReq"), "int32");
  EXPECT_EQ(MrpAttribute::intValueWithName("tReq", a), 7);

  // Entries keep the order they were first set in.
  MrpAttribute::setBool(true, a, "b");
  // Replacing tReq after b was added keeps tReq first, because a replacement keeps the entry's
  // place.
  ASSERT_TRUE(range.setInAttributes(a, "tReq", "Other.Name"));
  auto copy = MrpAttribute::fromAttributeData(a.attributeData());
  EXPECT_EQ(copy->tbe_uniAttributes().keys(), (std::vector<ns::Value>{"tReq", "b"}));
  EXPECT_EQ(typeOf(*copy, "tReq"), "Other.Name");
}

TEST(MrpAttributeTest, StructsDecodeByTheCallersClass) {
  MrpAttribute a;
  auto page = makeSamplePage(2);
  ASSERT_TRUE(page->setInAttributes(a, "tRsp"));
  // The stored type name is not compared with the class asked for.
  auto back = MrpObject::objectWithName<ZARNSecretListRsp>("tRsp", "Something.Else", a);
  ASSERT_NE(back, nullptr);
  // Equal re-encoded bytes show that no field was lost in decoding.
  EXPECT_EQ(back->toData(), page->toData());
  // objectWithAttributeData decodes straight from one value's bytes, without going through the
  // map.
  EXPECT_EQ(MrpObject::objectWithAttributeData<ZARNSecretListRsp>(a.attrValueWithName("tRsp", "").value())->toData(),
            page->toData());
}

// Each text is empty, cut off or malformed. fromAttributeData still returns an object, never null,
// holding an empty map.
TEST(MrpAttributeTest, UndecodableMapBytesGiveAnEmptyMap) {
  ns::LogCapture quiet;
  for (const char* text : {"", "08", "08 00 01 06 01 61", "08 00 01 06 01 61 18 00 01 06 01 62 16 00",
                           "09 0C", "08 00 01 00 01 18 0C"}) {
    SCOPED_TRACE(text);
    auto a = MrpAttribute::fromAttributeData(bytes(text));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->tbe_uniAttributes().empty());
  }
}
