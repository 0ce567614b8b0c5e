/*
 * Tests the JSON writer. A table of roots with serialize options and an encode kind expects either
 * exact text or an exact error message. Further tests cover the convenience entry points,
 * unsupported values replaced through a block or a delegate method, the nesting limit, and a
 * decode-encode-decode round trip that checks kinds, key order and canonical text. Failures report
 * through an error pointer, except for delegate misuse, which throws invalid_argument.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/foundation/object.h"
#include "src/json/json_decoder.h"
#include "src/json/json_serializer.h"
#include "tests/json/json_test_support.h"

namespace {

using jsontest::array;
using jsontest::describe;
using jsontest::identical;
using ns::Array;
using ns::Dictionary;
using ns::Value;

// Shorthand for the serializer option bits and for the encode bit that asks for a text result.
constexpr unsigned kPretty = JCSerializeOption::PrettyPrint;
constexpr unsigned kEscapeNonASCII = JCSerializeOption::EscapeNonASCII;
constexpr unsigned kEscapeSlashes = JCSerializeOption::EscapeSlashes;
constexpr unsigned kAsString = JCEncodeOption::AsString;

// One table row: expected holds the text on success, or the error message when fails is set.
struct Case {
  const char* name;
  Value root;
  unsigned options;
  unsigned encodeOption;
  std::string expected;  // text, or the failure's message
  bool fails;
};

// Names the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  // Both masks ask for text; the second bit decides which root kind is accepted. With kAsString
  // alone any root is written, as the AnyRootWithoutCheck row shows.
  const unsigned collection = kAsString | JCEncodeOption::CollectionObj;
  const unsigned string = kAsString | JCEncodeOption::StringObj;
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600
  // Compact output keeps dictionary insertion order, while pretty output sorts keys and indents by
  // two spaces, and an empty pretty array still gets its indented blank line. Doubles get 17
  // significant digits, so 0.1 becomes 0.10000000000000001, and -0.0 keeps its sign. Bytes below
  // 0x20 are escaped while 0x7f stays raw. A noncharacter is written raw but fails once non-ASCII
  // escaping is on. A non-string key fails in both compact and pretty mode.
  return {
      {"EmptyArray", array({}), 0, collection, "[]", false},
      {"EmptyDictionary", Value(Dictionary{}), 0, collection, "{}", false},
      {"PrettyEmptyArray", array({}), kPretty, collection, "[\n  \n]", false},
      {"CompactFollowsDictionaryOrder", Value(Dictionary{{"b", 1}, {"a", array({true, false, Value::null()})}}), 0,
       collection, R"({"b":1,"a":[true,false,null]})", false},
      {"PrettySortsKeys", Value(Dictionary{{"b", 1}, {"a", 2}}), kPretty, collection, "{\n  \"a\": 2,\n  \"b\": 1\n}",
       false},
      {"PrettyNested", Value(Dictionary{{"k", array({1, Value(Dictionary{{"x", "y"}})})}}), kPretty, collection,
       "{\n  \"k\": [\n    1,\n    {\n      \"x\": \"y\"\n    }\n  ]\n}", false},
      // U+FF21 sorts after U+1F600 in UTF-16 code units (FF21 > D83D), before it in UTF-8 bytes.
      {"PrettySortsByUtf16Units", Value(Dictionary{{"\xEF\xBC\xA1", 1}, {face, 2}, {"a", 3}, {"ab", 4}}), kPretty,
       collection, "{\n  \"a\": 3,\n  \"ab\": 4,\n  \"" + face + "\": 2,\n  \"\xEF\xBC\xA1\": 1\n}", false},

      {"SlashKept", array({"a/b"}), 0, collection, R"(["a/b"])", false},
      {"SlashEscaped", array({"a/b"}), kEscapeSlashes, collection, R"(["a\/b"])", false},
      {"NonAsciiRaw", array({face + "\xC3\xA9"}), 0, collection, "[\"" + face + "\xC3\xA9\"]", false},
      {"NonAsciiEscaped", array({face + "\xC3\xA9\xE4\xB8\xAD"}), kEscapeNonASCII, collection,
       R"(["\ud83d\ude00\u00e9\u4e2d"])", false},
      {"ControlCharacters", array({std::string("\"\\\b\t\n\f\r\x0b\x1f\x7f", 10) + std::string(1, '\0')}), 0, collection,
       R"(["\"\\\b\t\n\f\r\u000b\u001f)" "\x7f" R"(\u0000"])", false},
      {"InvalidUtf8String", array({"a\xFF"}), 0, collection,
       "An error occurred converting the contents of a NSString to UTF8.", true},
      {"EncodedSurrogateString", array({"\xED\xA0\x80"}), 0, collection,
       "An error occurred converting the contents of a NSString to UTF8.", true},
      {"NoncharacterRaw", array({"\xEF\xBF\xBE"}), 0, collection, "[\"\xEF\xBF\xBE\"]", false},
      {"NoncharacterEscaped", array({"\xEF\xBF\xBE"}), kEscapeNonASCII, collection, "Error converting UTF8.", true},

      {"Numbers", array({0.1, INT64_MIN, UINT64_MAX, -0.0, 1e300, 2.5, int64_t{-7}}), 0, collection,
       "[0.10000000000000001,-9223372036854775808,18446744073709551615,-0,1.0000000000000001e+300,2.5,-7]", false},
      {"NaN", array({std::numeric_limits<double>::quiet_NaN()}), 0, collection,
       "Floating point values must be finite.  JSON does not support NaN or Infinity.", true},
      {"Infinity", array({-std::numeric_limits<double>::infinity()}), 0, collection,
       "Floating point values must be finite.  JSON does not support NaN or Infinity.", true},
      {"NumberKey", Value(Dictionary{{"a", 1}, {2, 3}}), 0, collection, "Key must be a string object.", true},
      {"NumberKeyPretty", Value(Dictionary{{"a", 1}, {2, 3}}), kPretty, collection, "Key must be a string object.",
       true},
      {"DataWithoutFormatter", array({1, Value(ns::dataFromString("x"))}), 0, collection,
       "Unable to serialize object class NSData.", true},
      {"NilElement", array({Value()}), 0, collection, "Unable to serialize object class NULL.", true},

      {"RootStringQuoted", Value("a\"b"), 0, string, R"("a\"b")", false},
      {"RootStringWithoutQuotes", Value("a\"b/"), kEscapeSlashes, string | JCEncodeOption::StringObjTrimQuotes,
       R"(a\"b\/)", false},
      {"NumberWhereCollectionRequired", Value(5), 0, collection,
       "Unable to serialize object class NSNumber, expected a NSArray or NSDictionary.", true},
      {"ArrayWhereStringRequired", array({}), 0, string, "Unable to serialize object class NSArray, expected a NSString.",
       true},
      {"AnyRootWithoutCheck", Value(5), 0, kAsString, "5", false},
      {"UnknownResultKind", array({}), 0, 3 | JCEncodeOption::CollectionObj, "Unknown encode as type.", true},
  };
}

class JsonEncodeCases : public ::testing::TestWithParam<Case> {};

// A success needs a string value and a null error. A failure needs a nil result and an error whose
// domain, code, text and single user-info entry all match.
TEST_P(JsonEncodeCases, WritesTextOrFailsWithItsMessage) {
  const Case& c = GetParam();
  ns::ErrorPtr error;
  Value result = JCSerializer::serializeObject(c.root, c.options, c.encodeOption, nullptr, nullptr, "", &error);
  if (!c.fails) {
    ASSERT_TRUE(result.isString()) << (error ? error->localizedDescription() : describe(result));
    EXPECT_EQ(*result.asString(), c.expected);
    EXPECT_EQ(error, nullptr);
  } else {
    EXPECT_TRUE(result.isNil()) << describe(result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), "JCErrorDomain");
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->localizedDescription(), c.expected);
    EXPECT_EQ(error->userInfo().size(), 1u);
  }
}

// Each instance is named after its row's name field.
INSTANTIATE_TEST_SUITE_P(Table, JsonEncodeCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// JSONString and JSONData produce the same bytes, as text or as data. A string root is quoted and
// escaped by default; passing false drops the quotes but keeps the escapes, so a trailing newline
// comes out as \n.
TEST(JsonEncodeTest, CategoryEntryPointsPickResultAndRootChecks) {
  using namespace JSONCodecSerializing;
  const Dictionary dictionary{{"k", "v/"}};
  const Array array{1, "x"};
  EXPECT_EQ(JSONString(dictionary), R"({"k":"v/"})");
  EXPECT_EQ(JSONData(dictionary), ns::dataFromString(R"({"k":"v/"})"));
  EXPECT_EQ(JSONString(array), R"([1,"x"])");
  EXPECT_EQ(JSONData(array), ns::dataFromString(R"([1,"x"])"));
  EXPECT_EQ(JSONStringWithOptions(dictionary, kEscapeSlashes, nullptr), R"({"k":"v\/"})");
  EXPECT_EQ(JSONDataWithOptions(array, kPretty, nullptr), ns::dataFromString("[\n  1,\n  \"x\"\n]"));
  EXPECT_EQ(JSONString(Value(dictionary)), R"({"k":"v/"})");
  EXPECT_EQ(JSONString(std::string("q\"")), R"("q\"")");
  EXPECT_EQ(JSONData(std::string("q")), ns::dataFromString(R"("q")"));
  EXPECT_EQ(JSONStringWithOptions(std::string("q\n"), 0, false, nullptr), R"(q\n)");
  EXPECT_EQ(JSONDataWithOptions(std::string("q"), 0, false, nullptr), ns::dataFromString("q"));

  ns::ErrorPtr error;
  // These entry points accept only an array or a dictionary, so a number root gives nullopt and
  // fills the error.
  EXPECT_EQ(JSONStringWithOptions(Value(1.5), 0, &error), std::nullopt);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->localizedDescription(),
            "Unable to serialize object class NSNumber, expected a NSArray or NSDictionary.");
  // A later success clears the caller's error.
  EXPECT_TRUE(JSONDataWithOptions(dictionary, 0, &error).has_value());
  EXPECT_EQ(error, nullptr);

  // AsData returns a data value holding the same compact bytes.
  Value data = JCSerializer::serializeObject(Value(array), 0, JCEncodeOption::AsData, nullptr, nullptr, "", nullptr);
  ASSERT_TRUE(data.isData());
  EXPECT_EQ(*data.asData(), ns::dataFromString(R"([1,"x"])"));
}

// The block receives each value the writer cannot write itself, and what it returns is written
// instead; the integer 3 never reaches the block.
TEST(JsonEncodeTest, BlockReplacesUnsupportedValues) {
  using JSONCodecSerializingBlockAdditions::JSONStringWithOptions;
  const Array items{Value(ns::Date{86400}), Value(ns::dataFromString("ab")), 3};
  std::vector<std::string> seen;
  // seen records, in call order, the class name of every value handed to the block.
  auto block = [&](const Value& v) -> Value {
    seen.push_back(jc::className(v));
    if (v.isDate()) return array({v.asDate()->secondsSince1970, Value(ns::dataFromString("inner"))});
    if (v.isData()) return ns::stringFromData(*v.asData());
    return Value();
  };
  ns::ErrorPtr error;
  // The date's replacement holds data, which reaches the block before the list's own data element
  // does, giving NSDate, NSData, NSData.
  EXPECT_EQ(JSONStringWithOptions(items, 0, block, &error), R"([[86400,"inner"],"ab",3])");
  // A replacement's own unsupported elements go through the block again.
  EXPECT_EQ(seen, (std::vector<std::string>{"NSDate", "NSData", "NSData"}));

  // A block that returns nil, or returns the same unsupported value, makes the write fail with a
  // message naming both the returned class and the original one.
  const Dictionary withDate{{"when", Value(ns::Date{1})}};
  auto none = [](const Value&) { return Value(); };
  EXPECT_EQ(JSONStringWithOptions(withDate, 0, none, &error), std::nullopt);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->localizedDescription(),
            "Unable to serialize object class NULL that was returned by the unsupported class formatter.  Original "
            "object class was NSDate.");
  auto same = [](const Value& v) { return v; };
  EXPECT_EQ(JSONCodecSerializingBlockAdditions::JSONDataWithOptions(withDate, 0, same, &error), std::nullopt);
  EXPECT_EQ(error->localizedDescription(),
            "Unable to serialize object class NSDate that was returned by the unsupported class formatter.  Original "
            "object class was NSDate.");
}

// An object class with no methods of its own; the delegate test attaches its formatting method at
// run time.
class Formatter : public ns::Object {
  NS_DECLARE_CLASS(Formatter)
};
NS_DEFINE_CLASS(Formatter, ns::Object)

TEST(JsonEncodeTest, DelegateReplacesUnsupportedValuesAndMisuseThrows) {
  // The method receives the unsupported date as its first argument and returns text built from its
  // whole seconds, giving "date:60" below.
  Formatter::staticClass().addMethod("jsonValueFor:", [](ns::Object&, const Array& args) {
    return Value("date:" + std::to_string(static_cast<int>(args.at(0).asDate()->secondsSince1970)));
  });
  auto delegate = std::make_shared<Formatter>();
  const Dictionary payload{{"at", Value(ns::Date{60})}};
  ns::ErrorPtr error;
  EXPECT_EQ(JSONCodecSerializing::JSONStringWithOptions(payload, 0, delegate, "jsonValueFor:", &error),
            R"({"at":"date:60"})");
  EXPECT_EQ(JSONCodecSerializing::JSONDataWithOptions(Array{Value(ns::Date{1})}, 0, delegate, "jsonValueFor:", &error),
            ns::dataFromString(R"(["date:1"])"));

  // Returns the text of the invalid_argument thrown for a bad selector, or "no exception". An
  // empty selector given with a delegate, and a selector the delegate lacks, are both refused by
  // throwing, not through the error pointer.
  auto message = [&](const std::string& selector) {
    try {
      JSONCodecSerializing::JSONStringWithOptions(payload, 0, delegate, selector, &error);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message(""), "The delegate argument is not NULL, but the selector argument is NULL.");
  EXPECT_EQ(message("unknown:"),
            "The serializeUnsupportedClassesUsingDelegate: delegate does not respond to the selector argument.");
}

// deep starts as one empty array and the loop wraps it 511 more times, reaching 512 levels, the
// most accepted. One more wrap makes 513, which fails.
TEST(JsonEncodeTest, NestingIsBounded) {
  Value deep = array({});
  for (int i = 1; i < 512; ++i) deep = array({std::move(deep)});
  ns::ErrorPtr error;
  EXPECT_TRUE(JSONCodecSerializing::JSONStringWithOptions(deep, 0, &error).has_value());
  deep = array({std::move(deep)});
  EXPECT_EQ(JSONCodecSerializing::JSONStringWithOptions(deep, 0, &error), std::nullopt);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->localizedDescription(), "Maximum nesting depth of 512 exceeded.");
}

// The first decode gives the reference value. Re-encoding under four option sets and decoding
// again must reproduce it identically, except that pretty output sorts keys and so is compared
// with == instead.
TEST(JsonRoundTripTest, DecodeEncodeDecodeKeepsKindsOrderAndText) {
  const std::string text =
      R"({"z":[1,-2,18446744073709551615,-9223372036854775808,0.10000000000000001,-0,1.5e-07],)"
      R"("a":{"s":"\"\\\/\b\f\n\r\t\u0001\u00e9\ud83d\ude00","t":true,"f":false,"n":null},)"
      R"("e":[],"d":{},"u":"中文)"
      "\xF0\x9F\x98\x80"
      R"("})";
  ns::ErrorPtr error;
  Value first = JSONCodecDeserializing::objectFromJSONStringWithParseOptions(text, 0, &error);
  ASSERT_FALSE(first.isNil()) << error->localizedDescription();
  for (unsigned options : {0u, kPretty, kEscapeNonASCII | kEscapeSlashes, kPretty | kEscapeNonASCII}) {
    auto encoded = JSONCodecSerializing::JSONStringWithOptions(first, options, &error);
    ASSERT_TRUE(encoded.has_value()) << error->localizedDescription();
    Value second = JSONCodecDeserializing::objectFromJSONStringWithParseOptions(*encoded, 0, &error);
    if (options & kPretty) {
      EXPECT_EQ(second, first) << *encoded;  // same content, keys reordered
    } else {
      EXPECT_TRUE(identical(second, first)) << *encoded;
    }
  }
  // Compact text in the writer's own style comes back byte for byte.
  const std::string canonical =
      R"({"z":[1,-2,18446744073709551615,-9223372036854775808,0.10000000000000001,-0,1.4999999999999999e-07],)"
      R"("a":{"s":"\"\\/\b\f\n\r\t\u0001é😀","t":true,"f":false,"n":null},"e":[],"d":{},"u":"中文😀"})";
  EXPECT_EQ(JSONCodecSerializing::JSONString(first), canonical);
}

}  // namespace
