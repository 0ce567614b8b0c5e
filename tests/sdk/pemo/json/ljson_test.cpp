/*
 * Checks two JSON codec families, the VAVIRUL classes and the VovEdavu classes, against one shared
 * table of texts and one of values. Each parse row runs through both parsers and each write row
 * through both writers, and both families must give the same result and the same error trace. A
 * trace is a list of errors in the codec's domain, each carrying the one before it as its
 * underlying error, so the first entry is the innermost cause and the last is the outermost.
 * Further tests cover exact decimal numbers, the nesting limit and its ceiling, objects that write
 * a proxy in their place, the facade that keeps its own copy of the trace, and the class chains of
 * both families.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/decimal_number.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/json/vov_edavu_ljson.h"

namespace {

using Trace = std::vector<std::pair<int64_t, std::string>>;

// Reduces errors to pairs of code and localized text, kept in order, so a whole trace compares
// with one EXPECT_EQ.
Trace traceOf(const std::vector<ns::ErrorPtr>& errors) {
  Trace out;
  for (const auto& e : errors) out.emplace_back(e->code(), e->localizedDescription());
  return out;
}

// Every error of a trace is in the codec's domain and leads back to the one before it.
void expectChained(const std::vector<ns::ErrorPtr>& errors) {
  for (size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i]->domain(), ljson::kErrorDomain);
    // Entry 0 is the root cause and must carry no underlying error. Each later entry must point at
    // the very object before it: the check compares pointers, not equal content.
    const ns::Value* underlying = errors[i]->userInfo().find(ns::kUnderlyingErrorKey);
    if (i == 0) {
      EXPECT_EQ(underlying, nullptr);
    } else {
      ASSERT_NE(underlying, nullptr) << "error " << i;
      EXPECT_EQ(underlying->objectAs<ns::Error>().get(), errors[i - 1].get()) << "error " << i;
    }
  }
}

// Expected fractions are built from text in the same decimal type the parser yields, so they
// compare without binary rounding.
ns::Value decimal(const char* text) { return ns::DecimalNumber::decimalNumberWithString(text); }
ns::Value array(std::initializer_list<ns::Value> items) { return ns::Array(items); }

// One row of the parse table. The text is optional so a null input can be told apart from an empty
// one. The expected value is nil whenever the parse must fail, and the trace lists the errors from
// innermost to outermost.
struct ParseCase {
  const char* name;
  ljson::Text text;
  bool fragment;  // fragmentWithString rather than objectWithString
  ns::Value expected;
  Trace trace;
};

// The array parser wraps every failure inside it once more with code 3, and inArray appends that
// outer entry. For example, [[1,]] gives code 9 from the inner array, then code 3 from the outer
// one.
const Trace kExpectedInArray{{3, "Expected value while parsing array"}};
Trace inArray(Trace inner) {
  inner.push_back(kExpectedInArray[0]);
  return inner;
}

// objectWithString wants an array or an object at the top and refuses a bare scalar with code 4,
// while fragmentWithString accepts one. Several rows pin lenient reading: elements or members
// without commas, literals run together, a repeated key keeping its last value, and vertical tab
// and form feed read as whitespace.
std::vector<ParseCase> parseCases() {
  // Numbers that fit 64 bits, signed or unsigned, become integers; 2^64 becomes a decimal. An
  // exponent with an integral result also gives an integer, so 1E+2 gives 100 and 1.5e1 gives 15.
  // -0 reads as 0, and 0.50 equals 0.5. Surrogate escapes must pair a high unit with a low one,
  // and each failure adds a 'Broken unicode character' entry on top.
  return {
      {"nil text", std::nullopt, false, {}, {{12, "Input was 'nil'"}}},
      {"empty text", "", false, {}, {{11, "Unexpected end of string"}}},
      {"scalar as object", "123", false, {}, {{4, "Valid fragment, but not JSON"}}},
      {"scalar as fragment", "123", true, 123, {}},
      {"elements without comma", "[1 2]", false, array({1, 2}), {}},
      {"literals as prefixes", "[truefalse null]", false, array({true, false, ns::Value::null()}), {}},
      {"members without comma", R"({"a":1 "b":"x"})", false, ns::Dictionary{{"a", 1}, {"b", "x"}}, {}},
      {"repeated key keeps last", R"({"a":1,"a":2})", false, ns::Dictionary{{"a", 2}}, {}},
      {"vertical tab and form feed", "\v[\f1\v,\f2]\f", false, array({1, 2}), {}},
      {"trailing comma in array", "[1,]", false, {}, {{9, "Trailing comma disallowed in array"}}},
      {"trailing comma in object", R"({"a":1, })", false, {}, {{9, "Trailing comma disallowed in object"}}},
      {"trailing comma nested", "[[1,]]", false, {}, inArray({{9, "Trailing comma disallowed in array"}})},
      {"garbage after value", "[1] x", false, {}, {{10, "Garbage after JSON"}}},
      {"zero byte after value", std::string_view("[1]\0", 4), false, {}, {{10, "Garbage after JSON"}}},
      {"open array", "[1", false, {}, {{11, "End of input while parsing array"}}},
      {"open object", R"({"a":1)", false, {}, {{11, "End of input while parsing object"}}},
      {"unterminated string", "\"abc", true, {}, {{5, "Unescaped control character '0x0'"}}},
      {"end right after escape", "\"a\\n", true, {}, {{11, "Unexpected EOF while parsing string"}}},
      {"raw control character", "[\"a\x01\"]", false, {}, inArray({{5, "Unescaped control character '0x1'"}})},
      {"illegal escape", R"(["\q"])", false, {}, inArray({{8, "Illegal escape sequence '0x71'"}})},
      {"escapes", R"(["\"\\\/\b\f\n\r\t"])", false, array({"\"\\/\b\f\n\r\t"}), {}},
      {"unicode escape", R"(["\u00e9\u4E2D"])", false, array({"é中"}), {}},
      {"surrogate pair", R"(["\ud83d\ude00"])", false, array({"😀"}), {}},
      {"highest surrogate pair", R"(["\udbff\udfff"])", false, array({"\U0010FFFF"}), {}},
      {"escaped zero", R"(["a\u0000b"])", false, array({std::string("a\0b", 3)}), {}},
      {"lone low surrogate", R"(["\ude00"])", false, {},
       inArray({{6, "Invalid high character in surrogate pair"}, {6, "Broken unicode character"}})},
      {"high surrogate alone", R"(["\ud83dx"])", false, {},
       inArray({{6, "Missing low character in surrogate pair"}, {6, "Broken unicode character"}})},
      {"high surrogate with bad quad", R"(["\ud83d\u12x4"])", false, {},
       inArray({{6, "Missing hex digit in quad"},
                {6, "Missing low character in surrogate pair"},
                {6, "Broken unicode character"}})},
      {"high surrogate then non-low", R"(["\ud83d\u00e9"])", false, {},
       inArray({{6, "Invalid low surrogate char"}, {6, "Broken unicode character"}})},
      {"bad hex digit", R"(["\u12g4"])", false, {},
       inArray({{6, "Missing hex digit in quad"}, {6, "Missing hex quad"}, {6, "Broken unicode character"}})},
      {"key not a string", "{1:2}", false, {}, {{3, "Object key string expected"}}},
      {"key with bad escape", R"({"\x":1})", false, {},
       {{8, "Illegal escape sequence '0x78'"}, {3, "Object key string expected"}}},
      {"missing colon", R"({"a" 1})", false, {}, {{3, "Expected ':' separating key and value"}}},
      {"missing value", R"({"a":})", false, {},
       {{3, "Unrecognised leading character"}, {3, "Object value expected for key: a"}}},
      {"bad literal", "[tru]", false, {}, inArray({{3, "Expected 'true'"}})},
      {"bad false", "[fals]", false, {}, inArray({{3, "Expected 'false'"}})},
      {"bad null", "[nul]", false, {}, inArray({{3, "Expected 'null'"}})},
      {"leading plus", "[+1]", false, {}, inArray({{2, "Leading + disallowed in number"}})},
      {"leading zero", "[01]", false, {}, inArray({{2, "Leading 0 disallowed in number"}})},
      {"lone minus", "[-]", false, {}, inArray({{2, "No digits after initial minus"}})},
      {"ends in point", "[1.]", false, {}, inArray({{2, "No digits after decimal point"}})},
      {"ends in e", "[1e]", false, {}, inArray({{2, "No digits after exponent"}})},
      {"beyond the decimal range", "[1e200]", false, {}, inArray({{2, "Failed creating decimal instance"}})},
      {"minus zero", "[-0]", false, array({0}), {}},
      {"exponent to integer", "[1E+2, 1.5e1]", false, array({100, 15}), {}},
      {"fractions stay decimal", "[0.5, 0.50, -2.25e-1]", false,
       array({decimal("0.5"), decimal("0.5"), decimal("-0.225")}), {}},
      {"64-bit limits", "[-9223372036854775808, 18446744073709551615, 18446744073709551616]", false,
       array({INT64_MIN, UINT64_MAX, decimal("18446744073709551616")}), {}},
      {"not UTF-8", "[\"\xff\"]", false, {}, {{12, "Input is not valid UTF-8"}}},
  };
}

// Each row gets a freshly constructed parser, so no trace or depth carries over between rows. The
// value, the code and text pairs of the trace, and its chaining are all checked, and SCOPED_TRACE
// tags any failure with the row's name.
template <typename Parser>
void checkParse(const ParseCase& c) {
  SCOPED_TRACE(c.name);
  Parser parser;
  ns::Value got = c.fragment ? parser.fragmentWithString(c.text) : parser.objectWithString(c.text);
  EXPECT_EQ(got, c.expected) << got.description();
  EXPECT_EQ(traceOf(parser.errorTrace()), c.trace);
  expectChained(parser.errorTrace());
}

// Both families read every row, so a change to either must keep them in agreement on values, codes
// and messages.
TEST(LJsonParser, ReadsTextOrReportsTheTraceOfWhyNot) {
  for (const auto& c : parseCases()) {
    checkParse<VAVIRULJSONParser>(c);
    checkParse<VovEdavuLJsonParser>(c);
  }
}

// Fractions, integers past 64 bits, and huge or tiny exponents come back as decimals whose plain
// string has no exponent. 1e30 prints as a one followed by thirty zeros, and -1e-128 prints as
// minus, then 0., then 127 zeros, then 1.
TEST(LJsonParser, NumbersKeepTheirExactDecimalValue) {
  VAVIRULJSONParser parser;
  ns::Value v = parser.objectWithString("[0.1, 123456789012345678901234567890.5, 1e30, -1e-128]");
  // The trace size in the message shows whether a short or nil result came with errors.
  ASSERT_EQ(v.count(), 4u) << traceOf(parser.errorTrace()).size();
  std::vector<std::string> plain;
  for (const auto& n : *v.asArray()) {
    auto d = n.objectAs<ns::DecimalNumber>();
    ASSERT_TRUE(d) << n.description();
    plain.push_back(d->stringValue());
  }
  EXPECT_EQ(plain, (std::vector<std::string>{"0.1", "123456789012345678901234567890.5",
                                             "1000000000000000000000000000000",
                                             "-0." + std::string(127, '0') + "1"}));
  // Past 38 significant digits the platform's decimal rounds.
  EXPECT_EQ(ns::DecimalNumber::decimalNumberWithString("0.999999999999999999999999999999999999995")->stringValue(),
            "1");
}

// A trace starts over with every call, and the last one stays readable after it.
TEST(LJsonParser, EachCallStartsAFreshTrace) {
  VAVIRULJSONParser parser;
  EXPECT_TRUE(parser.objectWithString("[1,]").isNil());
  // The failed parse left exactly one entry. The next, successful call must clear it rather than
  // keep it.
  EXPECT_EQ(parser.errorTrace().size(), 1u);
  EXPECT_EQ(parser.objectWithString("[1]"), array({1}));
  EXPECT_TRUE(parser.errorTrace().empty());
  // Depth is back at zero after the parse returns, so one call leaves no raised depth for the
  // next.
  EXPECT_EQ(parser.depth(), 0u);
}

// nestedArrays(3) gives [[[]]]: the level count includes the innermost empty array.
std::string nestedArrays(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Builds the value that nestedArrays(levels) parses to. It starts from one empty array and wraps
// it levels minus one more times, so levels 1 gives [], and levels 0 also gives [].
ns::Value nestedValue(size_t levels) {
  ns::Value v = ns::Array{};
  for (size_t i = 1; i < levels; ++i) {
    ns::Array outer;
    outer.push_back(std::move(v));
    v = std::move(outer);
  }
  return v;
}

// 512 is the default limit. 512 levels parse and write back to the same text, and 513 fail. The
// failing parse gives 513 entries: the innermost 'Nested too deep' with code 7, then one code 3
// wrap from each of the 512 enclosing arrays.
TEST(LJsonDepth, FiveHundredTwelveLevelsReadAndWriteAndOneMoreFails) {
  VAVIRULJSONParser parser;
  ns::Value deepest = parser.objectWithString(nestedArrays(512));
  ASSERT_FALSE(deepest.isNil());
  VAVIRULJSONWriter writer;
  EXPECT_EQ(writer.stringWithObject(deepest), nestedArrays(512));

  EXPECT_TRUE(parser.objectWithString(nestedArrays(513)).isNil());
  ASSERT_EQ(parser.errorTrace().size(), 513u);
  EXPECT_EQ(traceOf(parser.errorTrace()).front(), (std::pair<int64_t, std::string>{7, "Nested too deep"}));
  EXPECT_EQ(parser.errorTrace().back()->code(), 3);

  // The writer reports the same depth failure as a single entry, without one wrap per level.
  EXPECT_FALSE(writer.stringWithObject(nestedValue(513)));
  EXPECT_EQ(traceOf(writer.errorTrace()), (Trace{{7, "Nested too deep"}}));
}

// No limit still has a floor under it: a hostile text cannot exhaust the stack.
TEST(LJsonDepth, NoLimitStopsAtTheCeiling) {
  VAVIRULJSONParser parser;
  // 0 sets no configured limit, yet ljson::kDepthCeiling still caps nesting for both the parser
  // and the writer: the ceiling itself passes, and one level more fails with code 7.
  parser.setMaxDepth(0);
  ns::Value deepest = parser.objectWithString(nestedArrays(ljson::kDepthCeiling));
  EXPECT_FALSE(deepest.isNil());
  EXPECT_TRUE(parser.objectWithString(nestedArrays(ljson::kDepthCeiling + 1)).isNil());
  EXPECT_EQ(parser.errorTrace().front()->code(), 7);

  VAVIRULJSONWriter writer;
  writer.setMaxDepth(0);
  EXPECT_TRUE(writer.stringWithObject(deepest));
  EXPECT_FALSE(writer.stringWithObject(nestedValue(ljson::kDepthCeiling + 1)));
  EXPECT_EQ(writer.errorTrace().front()->code(), 7);

  // Without a limit the depth still counts, so indentation is the same.
  writer.setHumanReadable(true);
  // Each level indents two more spaces and puts one element per line.
  EXPECT_EQ(writer.stringWithObject(array({array({1})})), "[\n  [\n    1\n  ]\n]");
}

// A class whose "proxyForJson" stands in for it when written.
class JsonProxy : public ns::Object {
  NS_DECLARE_CLASS(JsonProxy)
 public:
  ns::Value answer;
  // When this is set, proxyForJson returns the object itself, so the writer keeps meeting the same
  // proxy. Inside an array this ends in code 7; at the top it ends in code 4.
  bool answersItself = false;
};
NS_DEFINE_CLASS(JsonProxy, ns::Object)

class NotWritable : public ns::Object {
  // No proxyForJson is added to this class, so the writer refuses it and names its class in the
  // message.
  NS_DECLARE_CLASS(NotWritable)
};
NS_DEFINE_CLASS(NotWritable, ns::Object)

std::shared_ptr<JsonProxy> proxy(ns::Value answer, bool itself = false) {
  // The method is added to the class only once, on the first call, through a function-local static
  // initialised by a lambda. Later calls only build new instances.
  static const bool registered = [] {
    JsonProxy::staticClass().addMethod("proxyForJson", [](ns::Object& self, const ns::Array&) -> ns::Value {
      auto& p = static_cast<JsonProxy&>(self);
      if (p.answersItself) return ns::Value(p.shared_from_this());
      return p.answer;
    });
    return true;
  }();
  (void)registered;
  auto p = std::make_shared<JsonProxy>();
  p->answer = std::move(answer);
  p->answersItself = itself;
  return p;
}

// fragment selects stringWithFragment, which accepts a scalar at the top. expected is empty when
// writing must fail, and the trace then lists the errors innermost first.
struct WriteCase {
  const char* name;
  ns::Value value;
  bool fragment;
  bool humanReadable;
  bool sortKeys;
  std::optional<std::string> expected;
  Trace trace;
};

// Sorted keys follow UTF-16 code units. é (00E9) comes before 😀, whose first unit is the high
// surrogate D83D, and 😀 comes before U+FFFC even though its code point is higher. Unsorted output
// keeps the dictionary's own order, b before a.
std::vector<WriteCase> writeCases() {
  // Shared by the first two rows. Readable output puts ' : ' between key and value and indents by
  // two spaces; compact output adds no spaces at all.
  const ns::Value aList = ns::Dictionary{{"a", array({1, 2})}};
  return {
      {"readable sorted example", aList, false, true, true, "{\n  \"a\" : [\n    1,\n    2\n  ]\n}", {}},
      {"compact example", aList, false, false, false, R"({"a":[1,2]})", {}},
      {"empty array compact", ns::Array{}, false, false, false, "[]", {}},
      {"empty array readable", ns::Array{}, false, true, false, "[]", {}},
      {"empty object compact", ns::Dictionary{}, false, false, false, "{}", {}},
      {"empty object readable", ns::Dictionary{}, false, true, true, "{}", {}},
      {"escapes", "a\nb\x01/中文\"\\\t\r\b\f\x1f", true, false, false,
       R"("a\nb\u0001/中文\"\\\t\r\b\f\u001f")", {}},
      {"supplementary character as it is", "😀", true, false, false, "\"😀\"", {}},
      {"boolean", true, true, false, false, "true", {}},
      {"numbers", array({-5, UINT64_MAX, 0.1, 1e20, -0.0, decimal("0.50"), decimal("-1e-3")}), false, false,
       false, "[-5,18446744073709551615,0.1,100000000000000000000,0,0.5,-0.001]", {}},
      {"null", ns::Value::null(), true, false, false, "null", {}},
      {"keys in own order", ns::Dictionary{{"b", 1}, {"a", 2}}, false, false, false, R"({"b":1,"a":2})", {}},
      {"keys sorted by UTF-16 units", ns::Dictionary{{"\uFFFC", 1}, {"😀", 2}, {"é", 3}, {"b", 4}, {"a", 5}}, false,
       false, true, R"({"a":5,"b":4,"é":3,"😀":2,"￼":1})", {}},
      {"number key", ns::Dictionary{{1, "x"}}, false, false, false, std::nullopt,
       {{1, "JSON object key must be string"}}},
      {"number key among sorted", ns::Dictionary{{"a", 1}, {2, "x"}}, false, false, true, std::nullopt,
       {{1, "JSON object key must be string"}}},
      {"unsupported value under key", ns::Dictionary{{"k", ns::Data{1, 2}}}, false, false, false, std::nullopt,
       {{1, "JSON serialisation not supported for NSData"}, {1, "Unsupported value for key k in object"}}},
      {"nil fragment", ns::Value(), true, false, false, std::nullopt,
       {{1, "JSON serialisation not supported for (null)"}}},
      {"object without proxy", ns::Value(std::make_shared<NotWritable>()), true, false, false, std::nullopt,
       {{1, "JSON serialisation not supported for NotWritable"}}},
      {"infinity", array({HUGE_VAL}), false, false, false, std::nullopt,
       {{1, "JSON serialisation not supported for NSNumber"}}},
      {"not a number", std::nan(""), true, false, false, std::nullopt,
       {{1, "JSON serialisation not supported for NSNumber"}}},
      {"string not UTF-8", array({"\xc3"}), false, false, false, std::nullopt,
       {{1, "JSON serialisation not supported for NSString"}}},
      {"scalar as object", "text", false, false, false, std::nullopt, {{4, "Not valid type for JSON"}}},
      {"proxy inside", array({proxy(ns::Dictionary{{"p", 1}})}), false, false, false, R"([{"p":1}])", {}},
      {"proxy at top", proxy(array({1})), false, false, false, "[1]", {}},
      {"proxy to scalar at top", proxy("s"), false, false, false, std::nullopt, {{4, "Not valid type for JSON"}}},
      {"proxy to bad object at top", proxy(array({ns::Data{}})), false, false, false, std::nullopt,
       {{4, "Not valid type for JSON"}}},
      {"proxy of itself", array({proxy({}, true)}), false, false, false, std::nullopt, {{7, "Nested too deep"}}},
      {"proxy of itself at top", proxy({}, true), false, false, false, std::nullopt,
       {{4, "Not valid type for JSON"}}},
  };
}

// Each row gets a fresh writer, with its options set before the single write call. The result is
// optional so that a failure can be told apart from any string.
template <typename Writer>
void checkWrite(const WriteCase& c) {
  SCOPED_TRACE(c.name);
  Writer writer;
  writer.setHumanReadable(c.humanReadable);
  writer.setSortKeys(c.sortKeys);
  auto got = c.fragment ? writer.stringWithFragment(c.value) : writer.stringWithObject(c.value);
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(traceOf(writer.errorTrace()), c.trace);
  expectChained(writer.errorTrace());
}

// Both writer families must produce identical bytes and identical traces for every row.
TEST(LJsonWriter, WritesByteForByteOrReportsWhyNot) {
  for (const auto& c : writeCases()) {
    checkWrite<VAVIRULJSONWriter>(c);
    checkWrite<VovEdavuLJsonWriter>(c);
  }
}

// A failed call hands back its outermost error, the last trace entry, and the facade keeps a copy
// of the trace equal to its parser's. A success leaves that copy as it was, while a new failure
// replaces it.
TEST(LJsonFacade, CopiesTheFailingTraceAndKeepsItOnSuccess) {
  VAVIRULJSON json;
  ns::ErrorPtr error;
  EXPECT_TRUE(json.objectWithString("[[1,]]", &error).isNil());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 3);
  EXPECT_EQ(error.get(), json.errorTrace().back().get());
  EXPECT_EQ(traceOf(json.errorTrace()), traceOf(json.jsonParser()->errorTrace()));

  error = nullptr;
  EXPECT_EQ(json.fragmentWithString("1", &error), 1);
  EXPECT_FALSE(error);
  EXPECT_EQ(json.errorTrace().size(), 2u) << "a success leaves the facade's trace as it was";

  // An integer is neither an array nor an object, so the object form fails with code 4, and this
  // trace replaces the two entries left from before.
  EXPECT_FALSE(json.stringWithObject(ns::Value(1), &error));
  EXPECT_EQ(traceOf(json.errorTrace()), (Trace{{4, "Not valid type for JSON"}}));
  EXPECT_EQ(json.stringWithFragment(ns::Value(1), &error), "1");
  EXPECT_EQ(json.stringWithObject(array({1})), "[1]");
  EXPECT_TRUE(json.objectWithString(std::nullopt).isNil());
  EXPECT_EQ(traceOf(json.errorTrace()), (Trace{{12, "Input was 'nil'"}}));

  // setMaxDepth passes the limit to both the parser and the writer. With 1, an array inside an
  // array is already too deep.
  json.setMaxDepth(1);
  EXPECT_EQ(json.jsonParser()->maxDepth(), 1u);
  EXPECT_EQ(json.jsonWriter()->maxDepth(), 1u);
  EXPECT_FALSE(json.stringWithObject(array({array({})}), false, &error));
  EXPECT_EQ(error->code(), 7);
  // The formatting options reach the writer as well.
  json.setHumanReadable(true);
  json.setSortKeys(true);
  EXPECT_TRUE(json.jsonWriter()->humanReadable());
  EXPECT_TRUE(json.jsonWriter()->sortKeys());
}

// The two families report in the same error domain string but keep separate class hierarchies,
// each with its own base just below NSObject. A default VovEdavu parser also starts at the 512
// limit.
TEST(LJsonFamilies, ShareOneDomainButNotTheirClasses) {
  EXPECT_STREQ(VAVIRULJSONErrorDomain, VovEdavuLJSONErrorDomain);
  EXPECT_TRUE(std::string(VAVIRULJSONErrorDomain).ends_with(".JSON.ErrorDomain"));

  const std::vector<std::pair<const ns::Class*, std::vector<std::string>>> chains{
      {&VAVIRULJSONParser::staticClass(), {"VAVIRULJSONParser", "VAVIRULJSONBase", "NSObject"}},
      {&VAVIRULJSONWriter::staticClass(), {"VAVIRULJSONWriter", "VAVIRULJSONBase", "NSObject"}},
      {&VAVIRULJSON::staticClass(), {"VAVIRULJSON", "VAVIRULJSONBase", "NSObject"}},
      {&VovEdavuLJsonParser::staticClass(), {"VovEdavuLJsonParser", "VovEdavuLJsonBase", "NSObject"}},
      {&VovEdavuLJsonWriter::staticClass(), {"VovEdavuLJsonWriter", "VovEdavuLJsonBase", "NSObject"}},
      {&VovEdavuLJSON::staticClass(), {"VovEdavuLJSON", "VovEdavuLJsonBase", "NSObject"}},
  };
  for (const auto& [cls, chain] : chains) EXPECT_EQ(cls->chain(), chain);
  EXPECT_EQ(VovEdavuLJsonParser().maxDepth(), 512u);
  // isKindOf across the families is false, so an object of one family never passes a class check
  // against the other family's base.
  EXPECT_FALSE(VovEdavuLJsonParser().isKindOf(VAVIRULJSONBase::staticClass()));
}

}  // namespace
