// The Pemo kit's JSON codec names: errors in its own domain with index and line, the number and
// option rules seen through its decoder, mutable and immutable results, and the serializer byte
// for byte.
#include "src/sdk/pemo/util/rz_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// One decode's outcome: the object, which is nil on failure, and the error it reported.
struct Parsed {
  RZJCObject object;
  ns::ErrorPtr error;
};

// A new decoder is made for each call, and the text is passed as pointer and length.
Parsed parse(std::string_view text, unsigned options = RZJCParseOptionNone) {
  Parsed parsed;
  parsed.object = RZJSONDecoder::decoderWithParseOptions(options)->objectWithUTF8String(text.data(), text.size(),
                                                                                         &parsed.error);
  return parsed;
}

// A missing error prints as "(no error)", so a failed expectation still shows a readable message.
std::string message(const ns::ErrorPtr& error) { return error ? error->localizedDescription() : "(no error)"; }

// Every failure leaves a nil object and an error in RZJCErrorDomain with code -1. The error
// carries both the index and the line keys under their prefixed names and never the unprefixed
// "JCAtIndexKey". The cases cover a trailing comma, a leading comma, a leading zero, a bare
// top-level number, empty input, trailing text and a comment given without their options, and one
// past the largest uint64.
TEST(RZJSONDecoderTest, FailuresCarryTheKitsDomainIndexAndLine) {
  struct Case {
    const char* text;
    unsigned options;
    const char* message;
  };
  const Case cases[] = {
      {"[1,]", 0, "Unexpected ']'."},
      {"[,1]", 0, "Unexpected ','."},
      {"[01]", 0, "Unexpected value."},
      {"1\n", 0, "Expected either '[' or '{'."},
      {"", 0, "Reached the end of the buffer."},
      {"[1] x", 0, "A valid JSON object was parsed but there were additional non-white-space characters remaining."},
      {"// note\n[1]", 0, "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', "
                          "'\"STRING\"', 'NUMBER'."},
      {"[18446744073709551616]", 0,
       "The value '18446744073709551616' exceeded the maximum value that could be represented: 18446744073709551615."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed parsed = parse(c.text, c.options);
    EXPECT_TRUE(parsed.object.isNil());
    ASSERT_NE(parsed.error, nullptr);
    EXPECT_EQ(parsed.error->domain(), "RZJCErrorDomain");
    EXPECT_EQ(parsed.error->code(), -1);
    EXPECT_EQ(message(parsed.error), c.message);
    EXPECT_TRUE(parsed.error->userInfo().contains("RZJCAtIndexKey"));
    EXPECT_TRUE(parsed.error->userInfo().contains("RZJCLineNumberKey"));
    EXPECT_FALSE(parsed.error->userInfo().contains("JCAtIndexKey"));
  }

  Parsed twoLines = parse("[\r\n1,\r\n]");
  ASSERT_NE(twoLines.error, nullptr);
  EXPECT_EQ(twoLines.error->userInfo().get("RZJCLineNumberKey").int64Value(), 3);
  // The index is stored as an unsigned number.
  EXPECT_TRUE(twoLines.error->userInfo().get("RZJCAtIndexKey").isUInt());
}

TEST(RZJSONDecoderTest, OptionsAndNumbersFollowTheCodecsRules) {
  // The two forms rejected by default parse once their options are given.
  EXPECT_EQ(parse("[1] x", RZJCParseOptionAllowTrailingText).object.value(), ns::Value(ns::Array{1}));
  EXPECT_EQ(parse("// note\n[1]", RZJCParseOptionAllowComments).object.value(), ns::Value(ns::Array{1}));

  // The uint64 maximum stays unsigned, and the int64 maximum becomes a signed integer. "-0"
  // becomes a double so that its sign survives, which signbit checks.
  const ns::Value big = parse("[18446744073709551615, 9223372036854775807, -0]").object.value();
  ASSERT_EQ(big.count(), 3u);
  EXPECT_TRUE(big.at(0).isUInt());
  EXPECT_EQ(big.at(0).uint64Value(), std::numeric_limits<uint64_t>::max());
  EXPECT_TRUE(big.at(1).isInt());
  ASSERT_TRUE(big.at(2).isDouble());
  EXPECT_EQ(big.at(2).doubleValue(), 0.0);
  EXPECT_TRUE(std::signbit(big.at(2).doubleValue()));

  // 513 nested arrays go deeper than the decoder accepts, and this fails in the same error domain.
  std::string deep(513, '[');
  deep += std::string(513, ']');
  Parsed tooDeep = parse(deep);
  EXPECT_TRUE(tooDeep.object.isNil());
  ASSERT_NE(tooDeep.error, nullptr);
  EXPECT_EQ(tooDeep.error->domain(), "RZJCErrorDomain");
}

// Bad options and a null string count as misuse: they throw std::invalid_argument instead of
// returning an error.
TEST(RZJSONDecoderTest, MisuseThrowsWithTheCodecsText) {
  try {
    RZJSONDecoder::decoderWithParseOptions(16);
    ADD_FAILURE() << "options 16 were taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid parse options.");
  }
  auto decoder = RZJSONDecoder::decoder();
  try {
    decoder->objectWithUTF8String(nullptr, 0);
    ADD_FAILURE() << "a null string was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The string argument is NULL.");
  }
  // Still usable afterwards, and every parse form answers alike.
  const std::string text = R"({"a":[1,2]})";
  const ns::Data data = ns::dataFromString(text);
  const ns::Value expected = ns::Dictionary{{"a", ns::Array{1, 2}}};
  // After the throws the same decoder still parses, and all five entry points, for pointer or data
  // and immutable or mutable, yield the same value, also after clearCache.
  EXPECT_EQ(decoder->parseUTF8String(text.data(), text.size()).value(), expected);
  EXPECT_EQ(decoder->objectWithData(data).value(), expected);
  EXPECT_EQ(decoder->parseJSONData(data).value(), expected);
  EXPECT_EQ(decoder->mutableObjectWithData(data).value(), expected);
  decoder->clearCache();
  EXPECT_EQ(decoder->mutableObjectWithUTF8String(text.data(), text.size()).value(), expected);
}

// Returns the exception's text, or a marker when nothing is thrown, so each expectation compares a
// single string.
template <class F>
std::string thrown(F&& change) {
  try {
    change();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// Parses made through objectWith* are immutable: each mutating call throws with a Foundation-style
// message and leaves the contents unchanged. mutableCopy gives an independent value.
TEST(RZJSONDecoderTest, OnlyMutableParsesGiveContainersThatChange) {
  auto decoder = RZJSONDecoder::decoder();
  const std::string array = "[1,2,3]";
  const std::string dictionary = R"({"a":1})";

  RZJCObject fixedArray = decoder->objectWithUTF8String(array.data(), array.size());
  RZJCObject fixedDictionary = decoder->objectWithUTF8String(dictionary.data(), dictionary.size());
  EXPECT_FALSE(fixedArray.isMutable());
  EXPECT_EQ(thrown([&] { fixedArray.insertObject(4, 0); }),
            "*** -[RZJCArray insertObject:atIndex:]: mutating method sent to immutable object");
  EXPECT_EQ(thrown([&] { fixedArray.removeObjectAtIndex(0); }),
            "*** -[RZJCArray removeObjectAtIndex:]: mutating method sent to immutable object");
  EXPECT_EQ(thrown([&] { fixedDictionary.setObject(2, "b"); }),
            "*** -[RZJCDictionary setObject:forKey:]: mutating method sent to immutable object");
  EXPECT_EQ(thrown([&] { fixedDictionary.removeObjectForKey("a"); }),
            "*** -[RZJCDictionary removeObjectForKey:]: mutating method sent to immutable object");
  EXPECT_EQ(fixedArray.value(), ns::Value(ns::Array{1, 2, 3}));
  EXPECT_EQ(fixedDictionary.value(), ns::Value(ns::Dictionary{{"a", 1}}));
  // A copy is the caller's own.
  ns::Value copy = fixedArray.mutableCopy();
  copy.asArray()->push_back(4);
  EXPECT_EQ(fixedArray.value().count(), 3u);

  // Traced on [1,2,3]: inserting 0 at index 0 gives [0,1,2,3], replacing index 3 gives
  // [0,1,2,"three"], and removing index 1 gives [0,2,"three"].
  RZJCObject openArray = decoder->mutableObjectWithUTF8String(array.data(), array.size());
  ASSERT_TRUE(openArray.isMutable());
  openArray.insertObject(0, 0);
  openArray.replaceObjectAtIndex(3, "three");
  openArray.removeObjectAtIndex(1);
  EXPECT_EQ(openArray.value(), ns::Value(ns::Array{0, 2, "three"}));
  // Insertion takes the object first and the index second. Index 4 on a three-element array is out
  // of bounds, and a nil value is refused.
  EXPECT_EQ(thrown([&] { openArray.insertObject(9, 4); }),
            "*** -[RZJCArray insertObject:atIndex:]: index (4) beyond bounds (3)");
  EXPECT_EQ(thrown([&] { openArray.insertObject(ns::Value(), 0); }),
            "*** -[RZJCArray insertObject:atIndex:]: attempt to insert nil");

  // On {"a":1}: setting b to 2, overwriting a with 3, then removing b leaves {"a":3}. A nil key is
  // refused both for set and for remove.
  RZJCObject openDictionary = decoder->mutableObjectWithUTF8String(dictionary.data(), dictionary.size());
  openDictionary.setObject(2, "b");
  openDictionary.setObject(3, "a");
  openDictionary.removeObjectForKey("b");
  EXPECT_EQ(openDictionary.value(), ns::Value(ns::Dictionary{{"a", 3}}));
  EXPECT_EQ(thrown([&] { openDictionary.setObject(1, ns::Value()); }),
            "*** -[RZJCDictionary setObject:forKey:]: attempt to insert nil key");
  EXPECT_EQ(thrown([&] { openDictionary.removeObjectForKey(ns::Value()); }),
            "*** -[RZJCDictionary removeObjectForKey:]: attempt to remove nil key");
}

// Serializes with no replacement block or delegate, and yields "(nil)" whenever the result is not
// a string, whether the call failed or data was requested.
std::string written(const ns::Value& object, unsigned options, unsigned encode = RZJCEncodeAsString,
                    ns::ErrorPtr* error = nullptr) {
  ns::Value text = RZJCSerializer::serializeObject(object, options, encode, nullptr, nullptr, "", error);
  return text.isString() ? text.stringValue() : "(nil)";
}

TEST(RZJCSerializerTest, WritesByteForByte) {
  const unsigned collection = RZJCEncodeAsString | RZJCEncodeOptionCollectionObj;
  const unsigned string = RZJCEncodeAsString | RZJCEncodeOptionStringObj;
  EXPECT_EQ(written(ns::Dictionary{{"b", 1}, {"a", 2}}, RZJCSerializeOptionPretty, collection),
            "{\n  \"a\": 2,\n  \"b\": 1\n}");
  EXPECT_EQ(written(ns::Dictionary{{"b", 1}, {"a", 2}}, 0, collection), R"({"b":1,"a":2})");
  EXPECT_EQ(written(ns::Array{}, RZJCSerializeOptionPretty, collection), "[\n  \n]");
  EXPECT_EQ(written("a/b", 0, string), "\"a/b\"");
  EXPECT_EQ(written("a/b", RZJCSerializeOptionEscapeSlash, string), "\"a\\/b\"");
  EXPECT_EQ(written("\xF0\x9F\x98\x80", RZJCSerializeOptionEscapeNonASCII, string), "\"\\ud83d\\ude00\"");
  EXPECT_EQ(written("\x1f", 0, string), "\"\\u001f\"");
  EXPECT_EQ(written("x", 0, string | RZJCEncodeOptionStringObjTrimQuotes), "x");

  // Asking for data returns a data value that holds the compact UTF-8 text.
  ns::Value data = RZJCSerializer::serializeObject(ns::Array{true, ns::Value::null()}, 0,
                                                   RZJCEncodeAsData | RZJCEncodeOptionCollectionObj, nullptr, nullptr,
                                                   "", nullptr);
  ASSERT_TRUE(data.isData());
  EXPECT_EQ(ns::stringFromData(*data.asData()), "[true,null]");
}

// Each case fails with a nil result and an error in the kit's domain: a non-string key, a NaN, a
// string where the collection option expects an array or dictionary, and an unknown encode type.
TEST(RZJCSerializerTest, FailuresAndMisuse) {
  struct Case {
    ns::Value object;
    unsigned encode;
    const char* message;
  };
  const Case cases[] = {
      {ns::Dictionary{{1, "one"}}, RZJCEncodeAsString, "Key must be a string object."},
      {ns::Array{std::nan("")}, RZJCEncodeAsString,
       "Floating point values must be finite.  JSON does not support NaN or Infinity."},
      {"text", RZJCEncodeAsString | RZJCEncodeOptionCollectionObj,
       "Unable to serialize object class NSString, expected a NSArray or NSDictionary."},
      {ns::Array{}, 3, "Unknown encode as type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ns::ErrorPtr error;
    EXPECT_EQ(written(c.object, 0, c.encode, &error), "(nil)");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), "RZJCErrorDomain");
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(message(error), c.message);
  }

  // A value JSON cannot hold goes to the block.
  ns::Value replaced = RZJCSerializer::serializeObject(
      ns::Array{ns::Value(ns::Date{0})}, 0, RZJCEncodeAsString, [](const ns::Value&) { return ns::Value("date"); },
      nullptr, "", nullptr);
  // A date has no JSON form, so the value the block returns is written in its place.
  EXPECT_EQ(replaced.stringValue(), R"(["date"])");

  // Passing a delegate together with an empty selector is misuse and throws instead of reporting
  // an error.
  EXPECT_EQ(thrown([] {
              RZJCSerializer::serializeObject(ns::Array{}, 0, RZJCEncodeAsString, nullptr,
                                              std::make_shared<ns::Object>(), "", nullptr);
            }),
            "The delegate argument is not NULL, but the selector argument is NULL.");
}

}  // namespace
