/*
 * Tests the JSON decoder through its public entry points and judges it only by the values and
 * errors it returns. A table of cases, each with input bytes, parse options and either an expected
 * value or an exact error message, runs through one parameterized test. Further tests check the
 * byte index and line number carried by errors, the nesting limit, misuse that throws, agreement
 * between all entry points, string scanning across stride boundaries, keys repeated across
 * dictionaries, and parsing on several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/json/json_decoder.h"
#include "tests/json/json_test_support.h"

namespace {

using jsontest::array;
using jsontest::describe;
using jsontest::identical;
using ns::Array;
using ns::Dictionary;
using ns::Value;

// Short names for the parse option bits, which the cases combine with |.
constexpr unsigned kComments = JCParseOption::AllowComments;
constexpr unsigned kLineBreaks = JCParseOption::UnicodeLineBreaks;
constexpr unsigned kReplace = JCParseOption::ReplaceInvalidUnicode;
constexpr unsigned kTrailing = JCParseOption::AllowTrailingText;

// Messages shared by several cases; each must equal the decoder's localizedDescription exactly.
const char* const kUnexpectedToken =
    "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.";
const char* const kIllegalEscape = "Illegal \\u Unicode escape sequence.";
const char* const kIllegalUtf8 = "Illegal UTF8 sequence found in \"\" string.";
const char* const kSecondEscape =
    "Required a second \\u Unicode escape sequence following a surrogate \\u Unicode escape sequence.";
const char* const kTrailingText =
    "A valid JSON object was parsed but there were additional non-white-space characters remaining.";

// One table row. A nil expected value selects the failure branch, where message must equal the
// error text.
struct Case {
  const char* name;
  std::string input;
  unsigned options;
  Value expected;       // nil when the parse must fail
  std::string message;  // the failure's message
};

// Names the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600
  // fffd holds the bytes that kReplace writes in place of each invalid sequence or escape.
  const std::string fffd = "\xEF\xBF\xBD";
  // A repeated key keeps the value written last but the place it first had, so the result is
  // {"a":3,"b":2}. An integer with no fraction or exponent stays int64 up to INT64_MAX, becomes
  // uint64 up to UINT64_MAX, and fails beyond that. -0, 3e2 and fractions become double. A number
  // cut off by the end of input reports "Invalid number.", while a leading zero reports
  // "Unexpected value.".
  return {
      {"EmptyArray", "[]", 0, array({}), ""},
      {"EmptyDictionary", "{}", 0, Value(Dictionary{}), ""},
      {"Scalars", " [true, false, null, \"s\"]\n", 0, array({true, false, Value::null(), "s"}), ""},
      {"NumberKinds", "[1.5,-2,3e2,0,7E-1]", 0, array({1.5, int64_t{-2}, 300.0, int64_t{0}, 0.7}), ""},
      {"NestedKeepsOrder", "{\"z\":{\"b\":[1],\"a\":{}},\"y\":[[]]}", 0,
       Value(Dictionary{{"z", Value(Dictionary{{"b", array({1})}, {"a", Value(Dictionary{})}})},
                        {"y", array({array({})})}}),
       ""},
      {"RepeatedKeyKeepsLastValue", "{\"a\":1,\"b\":2,\"a\":3}", 0, Value(Dictionary{{"a", 3}, {"b", 2}}), ""},

      {"TrailingComma", "[1,]", 0, Value(), "Unexpected ']'."},
      {"LeadingComma", "[,1]", 0, Value(), "Unexpected ','."},
      {"MissingComma", "[1 2]", 0, Value(), "Unexpected value."},
      {"ColonInArray", "[1:2]", 0, Value(), "Expected a comma or a ']', not ':'"},
      {"BraceOpeningArray", "[}", 0, Value(), "Expected a value or a ']', not '}'"},
      {"BraceAfterComma", "[1,}", 0, Value(), "Expected a value, not '}'"},
      {"MissingColon", "{\"a\" 1}", 0, Value(), "Expected ':'."},
      {"NumberAsFirstKey", "{1:2}", 0, Value(), "Expected a \"STRING\" or a '}', not '1'"},
      {"NumberAsLaterKey", "{\"a\":1,2:3}", 0, Value(), "Expected a \"STRING\", not '2'"},
      {"ArrayAfterPair", "{\"a\":1[", 0, Value(), "Expected a comma or a '}', not '['"},
      {"MissingValue", "{\"a\":}", 0, Value(), "Expected a value or a '}', not '}'"},
      {"TwoPairsWithoutComma", "{\"a\":1 \"b\":2}", 0, Value(), "Unexpected string."},
      {"TrailingCommaInDictionary", "{\"a\":1,}", 0, Value(), "Unexpected '}'."},
      {"CommaOpeningDictionary", "{,}", 0, Value(), "Unexpected ','."},
      {"StringAtTop", "\"x\"", 0, Value(), "Expected either '[' or '{'."},
      {"NumberAtTop", "12 ", 0, Value(), "Expected either '[' or '{'."},
      {"TruncatedWord", "[tru]", 0, Value(), kUnexpectedToken},
      {"BareWord", "[nul]", 0, Value(), kUnexpectedToken},

      {"LeadingZero", "[01]", 0, Value(), "Unexpected value."},
      {"NegativeZeroIsDouble", "[-0]", 0, array({-0.0}), ""},
      {"UnsignedMaximum", "[18446744073709551615]", 0, array({UINT64_MAX}), ""},
      {"SignedMaximumStaysSigned", "[9223372036854775807]", 0, array({INT64_MAX}), ""},
      {"AboveSignedIsUnsigned", "[9223372036854775808]", 0, array({uint64_t{9223372036854775808u}}), ""},
      {"SignedMinimum", "[-9223372036854775808]", 0, array({INT64_MIN}), ""},
      {"NineteenNines", "[9999999999999999999]", 0, array({uint64_t{9999999999999999999u}}), ""},
      {"TwentyDigitsInRange", "[10000000000000000000]", 0, array({uint64_t{10000000000000000000u}}), ""},
      {"NineteenNinesBelowSignedMinimum", "[-9999999999999999999]", 0, Value(),
       "The value '-9999999999999999999' exceeded the minimum value that could be represented: "
       "-9223372036854775808."},
      {"AboveUnsignedMaximum", "[18446744073709551616]", 0, Value(),
       "The value '18446744073709551616' exceeded the maximum value that could be represented: "
       "18446744073709551615."},
      {"BelowSignedMinimum", "[-9223372036854775809]", 0, Value(),
       "The value '-9223372036854775809' exceeded the minimum value that could be represented: "
       "-9223372036854775808."},
      {"DoubleOverflow", "[1.5e400]", 0, Value(),
       "The value '1.5e400' could not be represented as a 'double' due to overflow."},
      {"DoubleUnderflow", "[0.001e-400]", 0, Value(),
       "The value '0.001e-400' could not be represented as a 'double' due to underflow."},
      {"SubnormalIsKept", "[5e-324]", 0, array({5e-324}), ""},
      {"BareFraction", "[1.]", 0, Value(), "Invalid number."},
      {"BareExponent", "[1e+]", 0, Value(), "Invalid number."},
      {"BareMinus", "[-]", 0, Value(), "Invalid number."},
      {"LeadingPoint", "[.5]", 0, Value(), kUnexpectedToken},
      {"DigitsAcrossStrides", "[1234567890123456789,-123456789012345678,12345678.123456789012e+000000012]", 0,
       array({int64_t{1234567890123456789}, int64_t{-123456789012345678}, 12345678123456789012.0}), ""},
      {"TwentyTwoDigits", "[1234567890123456789012]", 0, Value(),
       "The value '1234567890123456789012' exceeded the maximum value that could be represented: "
       "18446744073709551615."},
      {"DigitsUpToTheEnd", "[123456789", 0, Value(), "Invalid number."},
      {"CutInsideNumber", "[12", 0, Value(), "Invalid number."},

      {"EscapesDecoded", R"(["\"\\\/\b\f\n\r\t\u00e9\u4E2D"])", 0, array({"\"\\/\b\f\n\r\t\xC3\xA9\xE4\xB8\xAD"}), ""},
      {"EscapedZero", R"(["\u0000"])", 0, Value(), kIllegalEscape},
      {"EscapedZeroReplaced", R"(["a\u0000b"])", kReplace, array({"a" + fffd + "b"}), ""},
      {"SurrogatePair", R"(["\ud83d\uDE00"])", 0, array({face}), ""},
      {"LoneHighSurrogate", R"(["\uD83D"])", 0, Value(), kSecondEscape},
      {"LoneHighSurrogateReplaced", R"(["\uD83D"])", kReplace, array({fffd}), ""},
      {"HighSurrogateBeforeTextReplaced", R"(["\uD83Dx\n"])", kReplace, array({fffd + "x\n"}), ""},
      {"HighSurrogateBeforeOtherEscapeReplaced", R"(["\uD83D\n"])", kReplace, array({fffd + "\n"}), ""},
      {"UnpairedHighSurrogate", R"(["\uD83D\u0041"])", 0, Value(), kIllegalEscape},
      {"UnpairedHighSurrogateReplacedOnce", R"(["\uD83D\u0041z"])", kReplace, array({fffd + "z"}), ""},
      {"LoneLowSurrogate", R"(["\uDE00"])", 0, Value(), kIllegalEscape},
      {"Noncharacter", R"(["\uFFFE"])", 0, Value(), kIllegalEscape},
      {"NoncharacterBlock", R"(["\uFDD0"])", kReplace, array({fffd}), ""},
      {"PairGivingNoncharacter", R"(["\uD83F\uDFFF"])", 0, Value(), kIllegalEscape},
      {"UnknownEscape", R"(["a\qb"])", 0, Value(), "Invalid escape sequence found in \"\" string."},
      {"BadHexDigit", R"(["\u12G4"])", 0, Value(),
       "Unexpected character found in \\u Unicode escape sequence.  Found 'G', expected [0-9a-fA-F]."},
      {"BadHexInSecondEscape", R"(["\uD83D\uDEx0"])", kReplace, Value(),
       "Unexpected character found in \\u Unicode escape sequence.  Found 'x', expected [0-9a-fA-F]."},
      {"ControlCharacter", "[\"a\x01\"]", 0, Value(), "Invalid character < 0x20 found in string: 0x01."},
      {"UnterminatedString", "[\"abc", 0, Value(), "Invalid string."},

      {"RawUtf8Kept", "[\"\xE4\xB8\xAD" + face + "\"]", 0, array({"\xE4\xB8\xAD" + face}), ""},
      {"OverlongTwoBytes", "[\"\xC0\x80\"]", 0, Value(), kIllegalUtf8},
      {"OverlongTwoBytesReplaced", "[\"a\xC0\x80z\"]", kReplace, array({"a" + fffd + "z"}), ""},
      {"OverlongThreeBytesReplaced", "[\"\xE0\x80\x80\"]", kReplace, array({fffd}), ""},
      {"EncodedSurrogate", "[\"\xED\xA0\x80\"]", 0, Value(), kIllegalUtf8},
      {"InvalidByte", "[\"\xFF\"]", 0, Value(), kIllegalUtf8},
      {"StrayContinuationReplaced", "[\"\x80\x80\"]", kReplace, array({fffd + fffd}), ""},
      {"CutSequenceReplacedKeepsFollowingText", "[\"\xE4\xB8z\"]", kReplace, array({fffd + "z"}), ""},
      {"RawNoncharacter", "[\"\xEF\xBF\xBE\"]", 0, Value(), kIllegalUtf8},
      {"RawNoncharacterBlock", "[\"\xEF\xB7\x90\"]", 0, Value(), kIllegalUtf8},
      {"RawPlaneNoncharacter", "[\"\xF0\x9F\xBF\xBE\"]", 0, Value(), kIllegalUtf8},
      {"FullWidthPunctuationAndFourByteKept", "[\"\xEF\xBC\x8C" + face + "\xEE\x80\x80\"]", 0,
       array({"\xEF\xBC\x8C" + face + "\xEE\x80\x80"}), ""},
      {"SequenceCutByEnd", "[\"\xE4\xB8", kReplace, Value(), "End of buffer reached while parsing UTF8 in \"\" string."},
      {"ReplacementAfterEscape", "[\"\\n\xFF\"]", kReplace, array({"\n" + fffd}), ""},

      {"TrailingText", "[1] x", 0, Value(), kTrailingText},
      {"TrailingTextAllowed", "[1] x", kTrailing, array({1}), ""},
      {"LineCommentWithoutOption", "[1] // note", 0, Value(), kTrailingText},
      {"LineComment", "[1] // note", kComments, array({1}), ""},
      {"BlockComments", "/* a\n */[1,/**/2// x\n]/* open", kComments, array({1, 2}), ""},
      {"SlashWithoutComment", "[1,/2]", kComments, Value(), kUnexpectedToken},
      {"UnicodeLineBreakWithoutOption", "[1,\xE2\x80\xA8" "2]", 0, Value(), kUnexpectedToken},
      {"UnicodeLineBreaks", "[1,\xE2\x80\xA8\xE2\x80\xA9\xC2\x85" "2]", kLineBreaks, array({1, 2}), ""},
      {"FormFeedIsNotSpace", "[1,\f2]", 0, Value(), kUnexpectedToken},

      {"EmptyInput", "", 0, Value(), "Reached the end of the buffer."},
      {"CutAfterComma", "[1,", 0, Value(), "Reached the end of the buffer."},
      {"CutAfterOpening", "{", 0, Value(), "Reached the end of the buffer."},
      {"CutAfterKey", "{\"a\"", 0, Value(), kUnexpectedToken},
      {"SpacesOnly", "   ", 0, Value(), kUnexpectedToken},
      {"SpaceAfterLastComma", "[1, ", 0, Value(), kUnexpectedToken},
  };
}

// A fixture with no state; each table row becomes one test instance.
class JsonDecodeCases : public ::testing::TestWithParam<Case> {};

TEST_P(JsonDecodeCases, DecodesOrFailsWithItsMessage) {
  const Case& c = GetParam();
  ns::ErrorPtr error;
  Value result = JSONCodecDeserializing::objectFromJSONStringWithParseOptions(c.input, c.options, &error);
  // A success must also leave the error pointer null. The streamed description is evaluated only
  // when that expectation fails.
  if (!c.expected.isNil()) {
    EXPECT_TRUE(identical(result, c.expected)) << describe(result) << " vs " << describe(c.expected);
    EXPECT_EQ(error, nullptr) << error->localizedDescription();
  } else {
    // On failure the result must be nil and the error text must match the row exactly.
    EXPECT_TRUE(result.isNil()) << describe(result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), c.message);
  }
}

// Each instance is named after its row's name field, so a failing case is reported by name.
INSTANTIATE_TEST_SUITE_P(Table, JsonDecodeCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonDecodeTest, ErrorCarriesDomainIndexAndLineCountingCrLfOnce) {
  ns::ErrorPtr error;
  std::string text = "[1,\r\n2,\r\n\r\n x]";
  EXPECT_TRUE(JSONCodecDeserializing::objectFromJSONStringWithParseOptions(text, 0, &error).isNil());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), "JCErrorDomain");
  EXPECT_EQ(error->code(), -1);
  EXPECT_TRUE(identical(error->userInfo().get("JCAtIndexKey"), Value(uint64_t{text.find('x')})));
  EXPECT_TRUE(identical(error->userInfo().get("JCLineNumberKey"), Value(int64_t{4})));
  EXPECT_EQ(error->userInfo().size(), 3u);
}

TEST(JsonDecodeTest, LineBreaksInCommentsAndUnicodeBreaksAreCounted) {
  ns::ErrorPtr error;
  JSONCodecDeserializing::objectFromJSONStringWithParseOptions("[/*\n\r\n*/1,\xC2\x85//\n x]",
                                                               kComments | kLineBreaks, &error);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->userInfo().get("JCLineNumberKey").int64Value(), 5);
}

// Depth 512 is the deepest accepted, and 513 fails.
TEST(JsonDecodeTest, NestingIsBoundedWithoutExhaustingTheStack) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  ns::ErrorPtr error;
  EXPECT_FALSE(JSONCodecDeserializing::objectFromJSONStringWithParseOptions(nested(512), 0, &error).isNil());
  EXPECT_EQ(error, nullptr);
  EXPECT_TRUE(JSONCodecDeserializing::objectFromJSONStringWithParseOptions(nested(513), 0, &error).isNil());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->localizedDescription(), "Maximum nesting depth of 512 exceeded.");
  // Far deeper input fails the same way instead of recursing once per bracket.
  std::string deep(1 << 20, '{');
  // A megabyte of opening braces fails like the 513-level case, and so do 1200 alternating
  // dictionary and array openings, the latter checked for the same message.
  EXPECT_TRUE(JSONCodecDeserializing::objectFromJSONStringWithParseOptions(deep, 0, &error).isNil());
  std::string mixed;
  for (int i = 0; i < 600; ++i) mixed += "{\"k\":[";
  EXPECT_TRUE(JSONCodecDeserializing::objectFromJSONStringWithParseOptions(mixed, 0, &error).isNil());
  EXPECT_EQ(error->localizedDescription(), "Maximum nesting depth of 512 exceeded.");
}

// An options value of 16 is refused by both the constructor and the static entry point, while 15
// is accepted. A null string pointer throws rather than returning an error.
TEST(JsonDecodeTest, MisuseThrows) {
  EXPECT_THROW(JSONDecoder(16), std::invalid_argument);
  EXPECT_THROW(JSONCodecDeserializing::objectFromJSONStringWithParseOptions("[]", 16), std::invalid_argument);
  EXPECT_NO_THROW(JSONDecoder(15));
  try {
    JSONDecoder().objectWithUTF8String(nullptr, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The string argument is NULL.");
  }
}

// All fourteen entry points, with and without an error out-parameter and on string or data input,
// must give the same dictionary. The decoder was made with kTrailing, which this text does not
// need. The same error variable is reused across the calls and must end up null.
TEST(JsonDecodeTest, EveryEntryPointParsesTheSameBytes) {
  const std::string text = "{\"a\":[1,\"b\"]}";
  const ns::Data data = ns::dataFromString(text);
  const Value expected(Dictionary{{"a", array({1, "b"})}});
  auto decoder = JSONDecoder::decoderWithParseOptions(kTrailing);
  ns::ErrorPtr error;
  for (const Value& v : {
           decoder->objectWithUTF8String(text.data(), text.size(), &error),
           decoder->mutableObjectWithUTF8String(text.data(), text.size()),
           decoder->objectWithData(data),
           decoder->mutableObjectWithData(data, &error),
           decoder->parseUTF8String(text.data(), text.size()),
           decoder->parseJSONData(data, &error),
           JSONDecoder::decoder()->objectWithData(data),
           JSONCodecDeserializing::objectFromJSONString(text),
           JSONCodecDeserializing::mutableObjectFromJSONString(text),
           JSONCodecDeserializing::mutableObjectFromJSONStringWithParseOptions(text, 0, &error),
           JSONCodecDeserializing::objectFromJSONData(data),
           JSONCodecDeserializing::objectFromJSONDataWithParseOptions(data, 0, &error),
           JSONCodecDeserializing::mutableObjectFromJSONData(data),
           JSONCodecDeserializing::mutableObjectFromJSONDataWithParseOptions(data, 0),
       }) {
    EXPECT_TRUE(identical(v, expected)) << describe(v);
  }
  EXPECT_EQ(error, nullptr);
  // A decoder is reusable: a failed parse leaves the next one unaffected.
  EXPECT_TRUE(decoder->objectWithUTF8String("[", 1, &error).isNil());
  EXPECT_NE(error, nullptr);
  // clearCache runs between the failed parse and the next one, which must succeed and reset the
  // caller's error to null.
  decoder->clearCache();
  EXPECT_TRUE(identical(decoder->objectWithData(data, &error), expected));
  EXPECT_EQ(error, nullptr);
}

TEST(JsonDecodeTest, LengthBoundsTheInput) {
  // Bytes past the given length are never read, even when they would complete the text.
  const char text[] = "[1][2]";
  // Length 3 covers exactly "[1]", so the second array is never seen. Length 2 stops at "[1", an
  // unfinished array, so the result is nil.
  EXPECT_TRUE(identical(JSONDecoder().objectWithUTF8String(text, 3), array({1})));
  EXPECT_TRUE(JSONDecoder().objectWithUTF8String(text, 2).isNil());
}

}  // namespace

namespace {

// Plain string text is scanned in strides: what ends, escapes or breaks a string is found wherever
// it falls among them.
TEST(JsonDecodeTest, StringBytesAreCheckedWhereverTheyFall) {
  // Returns the error text and its JCAtIndexKey byte offset, or an empty text and -1 when parsing
  // succeeded.
  auto failure = [](const std::string& text) {
    ns::ErrorPtr error;
    Value v = JSONCodecDeserializing::objectFromJSONStringWithParseOptions(text, 0, &error);
    EXPECT_TRUE(v.isNil());
    return error ? std::make_pair(error->localizedDescription(), error->userInfo().get("JCAtIndexKey").int64Value())
                 : std::make_pair(std::string(), int64_t{-1});
  };
  // Moving the bad byte through 40 offsets puts it at every position within the scan strides. The
  // reported index is 2 + at because '[' and the opening quote come first. The last text mixes an
  // escaped quote, raw non-ASCII and a second string, and it must decode unchanged at every
  // offset.
  for (size_t at = 0; at < 40; ++at) {
    SCOPED_TRACE(at);
    const std::string body(at, 'a');
    const auto expectedAt = static_cast<int64_t>(2 + at);
    EXPECT_EQ(failure("[\"" + body + "\x01" + "bbbbbbbbbbbbbbbb\"]"),
              std::make_pair(std::string("Invalid character < 0x20 found in string: 0x01."), expectedAt));
    EXPECT_EQ(failure("[\"" + body + "\xFF" + "bbbbbbbbbbbbbbbb\"]"), std::make_pair(std::string(kIllegalUtf8), expectedAt));
    EXPECT_EQ(failure("[\"" + body + "\xED\xA0\x80" + "bbbbbbbb\"]"), std::make_pair(std::string(kIllegalUtf8), expectedAt));
    const std::string text = "[\"" + body + "\\\"中é\xEF\xBF\xBD" + body + "\", \"" + body + "\"]";
    EXPECT_TRUE(identical(JSONCodecDeserializing::objectFromJSONString(text),
                          Value(Array{body + "\"中é\xEF\xBF\xBD" + body, body})));
  }
}

// The dictionaries of a list repeat their keys in one order, and each key is tried against the one
// that stood at its place before: other spellings of the same text, other texts that begin alike,
// and repeats within one dictionary still read as they are written.
TEST(JsonDecodeTest, KeysAtTheSamePlaceReadAsWritten) {
  // After the first dictionary, each one places at the spot of "ab" a key that matches it only in
  // part: another spelling, an escaped quote, a shorter or longer text, or a repeat. A match
  // against the earlier key therefore never replaces comparing the full text.
  const std::string text =
      R"([{"ab":1,"c":2},{"a\u0062":3,"c":4},{"a\"b":5,"c":6},{"ab\"":7,"c":8},{"a":9,"c":0},)"
      R"({"ab":1,"ab":2},{"c":3,"ab":4},{"abc":5}])";
  const Value expected = array({
      Value(Dictionary{{"ab", 1}, {"c", 2}}), Value(Dictionary{{"ab", 3}, {"c", 4}}),
      Value(Dictionary{{"a\"b", 5}, {"c", 6}}), Value(Dictionary{{"ab\"", 7}, {"c", 8}}),
      Value(Dictionary{{"a", 9}, {"c", 0}}), Value(Dictionary{{"ab", 2}}), Value(Dictionary{{"c", 3}, {"ab", 4}}),
      Value(Dictionary{{"abc", 5}}),
  });
  // The result must be the same with and without kReplace.
  for (unsigned options : {0u, kReplace}) {
    ns::ErrorPtr error;
    Value v = JSONCodecDeserializing::objectFromJSONStringWithParseOptions(text, options, &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(identical(v, expected)) << describe(v);
  }
  // A key read past the end of the input is no key, even where the one before would fit.
  for (const char* cut : {R"([{"ab":1},{"ab)", R"([{"ab":1},{"ab")"}) {
    ns::ErrorPtr error;
    EXPECT_TRUE(JSONCodecDeserializing::objectFromJSONStringWithParseOptions(cut, 0, &error).isNil());
    ASSERT_NE(error, nullptr);
  }
}

// Keys repeat across the dictionaries of a document and are shared between them; a repeated key
// keeps its first place and its last value, in small dictionaries and in indexed ones.
TEST(JsonDecodeTest, RepeatedKeysKeepFirstPlaceAndLastValue) {
  // 3 and 40 keys exercise the small and the indexed dictionaries named above. k1 is set again at
  // the end, so its value changes but keys() must keep it in second place. The next dictionary's
  // own k1 must not see that value.
  for (int keys : {3, 40}) {
    SCOPED_TRACE(keys);
    std::string text = "[{";
    Dictionary expected;
    for (int i = 0; i < keys; ++i) {
      text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
      expected.set("k" + std::to_string(i), i);
    }
    text += "\"k1\":\"again\"}, {\"k1\":1}]";
    expected.set("k1", "again");
    Value v = JSONCodecDeserializing::objectFromJSONString(text);
    // Asserting the count first ensures at(1) is only read when two dictionaries came back.
    ASSERT_EQ(v.count(), 2u);
    EXPECT_TRUE(identical(v.at(0), Value(expected))) << describe(v.at(0));
    EXPECT_EQ(v.at(0).asDictionary()->keys(), expected.keys());
    EXPECT_TRUE(identical(v.at(1), Value(Dictionary{{"k1", 1}})));
  }
}

// The keys of every parse are kept for the process, up to a bound: documents with more new keys
// than that, read on several threads at once, still decode as written, and read again alike.
TEST(JsonDecodeTest, KeysBeyondTheKeptOnesAndOnManyThreadsReadAsWritten) {
  // document(first, count) builds count dictionaries, each with a key unique to its index plus
  // "shared", both holding that index; check verifies every one in order.
  auto document = [](int first, int count) {
    std::string text = "[";
    for (int i = first; i < first + count; ++i) {
      text += (i == first ? "{\"" : ",{\"") + std::string("key") + std::to_string(i) + "\":" + std::to_string(i) +
              ",\"shared\":" + std::to_string(i) + "}";
    }
    return text + "]";
  };
  auto check = [](const Value& v, int first, int count) {
    if (v.count() != static_cast<size_t>(count)) return false;
    for (int i = 0; i < count; ++i) {
      const Value expected = Dictionary{{"key" + std::to_string(first + i), first + i}, {"shared", first + i}};
      if (!identical(v.at(static_cast<size_t>(i)), expected)) return false;
    }
    return true;
  };
  // Threads that overlap in the keys they meet first.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Four threads of three rounds each parse 1500 dictionaries starting at t*1000 + round*500, so
  // the ranges overlap. For example, thread 0's last round and thread 1's first both cover key1000
  // to key2499. Mismatches are counted in an atomic, since the threads increment it concurrently,
  // and the count is asserted once after joining.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const int first = t * 1000 + round * 500;
        if (!check(JSONCodecDeserializing::objectFromJSONString(document(first, 1500)), first, 1500)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Afterwards, a range already seen and one from key90000 onward, never met before, must still
  // decode.
  EXPECT_TRUE(check(JSONCodecDeserializing::objectFromJSONString(document(0, 20)), 0, 20));
  EXPECT_TRUE(check(JSONCodecDeserializing::objectFromJSONString(document(90000, 20)), 90000, 20));
}

}  // namespace
