/*
 * Tests the attributed string type. It covers which attributes inserted text takes, how runs merge
 * and how effective ranges are computed, how out-of-range edits are clamped or refused, and that
 * ranges count UTF-16 units. It also covers appending a string to itself, splitting a surrogate
 * pair, and round trips through the keyed archiver, and checks that forged archives are rejected.
 * Two helpers render attributes as sorted "key=value" text and a string as (run text, style)
 * pairs, so expectations compare as plain vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archiver.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/text_attributes.h"

using ns::AttributedString;
using ns::Attributes;
using ns::Range;
using ns::Value;

namespace {

// The two styles use distinct keys, so a run that carries both shows both pieces.
Attributes bold() { return Attributes{{"w", "bold"}}; }
Attributes red() { return Attributes{{"c", "red"}}; }

// Attributes as "key=value" pieces in key order, for readable comparisons.
std::string style(const Attributes& attributes) {
  std::vector<std::string> pieces;
  // Non-string values are rendered by their description. Sorting makes the text independent of
  // dictionary order.
  for (const auto& [k, v] : attributes) pieces.push_back(k.stringValue() + "=" + (v.isString() ? v.stringValue() : v.description()));
  std::sort(pieces.begin(), pieces.end());
  std::string out;
  // Pieces are joined with single spaces, and no attributes yield "".
  for (const auto& p : pieces) out += (out.empty() ? "" : " ") + p;
  return out;
}

// The runs of s as (text, attributes) pairs.
std::vector<std::pair<std::string, std::string>> runs(const AttributedString& s) {
  std::vector<std::pair<std::string, std::string>> out;
  // Each callback is one run over the whole string; its range is in UTF-16 units and is cut out of
  // the text as such.
  s.enumerateAttributesInRange(Range{0, s.length()}, ns::AttributedStringEnumeration::None,
                               [&](const Attributes& a, Range r, bool&) {
                                 out.push_back({ns::utf16::substring(s.string(), r), style(a)});
                               });
  return out;
}

TEST(AttributedString, InsertedTextInheritsFromTheReplacedOrPrecedingCharacter) {
  struct Case {
    const char* name;
    Range range;
    const char* insert;
    const char* expected;        // the whole text afterwards
    const char* inheritedStyle;  // attributes of the inserted text
  };
  // "ab" is bold, "cd" red.
  const Case cases[] = {
      {"ReplacingTakesTheFirstReplacedCharacter", {1, 2}, "XY", "aXYd", "w=bold"},
      {"InsertingTakesTheCharacterBefore", {2, 0}, "X", "abXcd", "w=bold"},
      {"InsertingAtTheStartTakesTheFirstCharacter", {0, 0}, "X", "Xabcd", "w=bold"},
      {"InsertingAfterTheEndTakesTheLastCharacter", {4, 0}, "X", "abcdX", "c=red"},
      {"ReplacingTheRedPartTakesRed", {2, 2}, "中文", "ab中文", "c=red"},
  };
  // Each case builds a fresh "abcd", so no case sees another's edits.
  for (const auto& c : cases) {
    AttributedString s("abcd");
    s.setAttributes(bold(), Range{0, 2});
    s.setAttributes(red(), Range{2, 2});
    // Example: range {1,2} replaces "bc" with "XY". The first replaced character, 'b', is bold, so
    // "XY" is bold. At {0,0} nothing precedes the insertion, so the first character 'a' supplies
    // the style.
    ASSERT_TRUE(s.replaceCharactersInRange(c.range, c.insert)) << c.name;
    EXPECT_EQ(c.expected, s.string()) << c.name;
    // The inserted text starts at range.location, so that index shows what it inherited.
    EXPECT_EQ(c.inheritedStyle, style(s.attributesAtIndex(c.range.location))) << c.name;
  }
}

TEST(AttributedString, EditsMergeEqualNeighboursAndKeepOthersApart) {
  AttributedString s("hello world");
  s.addAttribute("w", "bold", Range{0, 5});
  // w covers 0 to 5 and c covers 3 to 8, which gives four runs: "hel" bold, "lo" both, " wo" red
  // and "rld" with no attributes.
  s.addAttribute("c", "red", Range{3, 5});
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"hel", "w=bold"}, {"lo", "c=red w=bold"}, {" wo", "c=red"}, {"rld", ""}}),
            runs(s));
  // Removing the colour leaves "hello" one run again: the effective range is the longest.
  s.removeAttribute("c", Range{0, s.length()});
  Range effective;
  // With the colour removed, "hel" and "lo" have equal attributes, so the longest effective range
  // is {0,5}.
  s.attributesAtIndex(1, &effective);
  EXPECT_EQ((Range{0, 5}), effective);
  // One attribute's range spans runs that differ only in others.
  s.addAttribute("u", 1, Range{4, 3});
  // attribute() measures only where w itself is constant, so the split from u does not shorten
  // {0,5}.
  Value w = s.attribute("w", 2, &effective);
  EXPECT_EQ(Value("bold"), w);
  EXPECT_EQ((Range{0, 5}), effective);
  EXPECT_TRUE(s.attribute("w", 6, &effective).isNil());
  // w is absent from 5 to 11, so its range there is {5,6} even though u varies inside it.
  EXPECT_EQ((Range{5, 6}), effective);
  // A limit cuts the longest range.
  s.attributesAtIndex(1, &effective, Range{2, 100});
  EXPECT_EQ((Range{2, 2}), effective);
}

TEST(AttributedString, RangesPastTheEndAreClampedOrRefused) {
  AttributedString s("abc");
  // {1,100} is clamped to {1,2}, so index 2 gets k.
  EXPECT_TRUE(s.addAttribute("k", 1, Range{1, 100})) << "a range reaching past the end is cut";
  EXPECT_EQ(Value(1), s.attribute("k", 2));
  // Location 4 lies past length 3, so the call is refused and nothing changes.
  EXPECT_FALSE(s.addAttribute("k", 2, Range{4, 1})) << "one starting past the end edits nothing";
  EXPECT_FALSE(s.replaceCharactersInRange(Range{9, 0}, "x"));
  EXPECT_EQ("abc", s.string());
  // The range is preset to junk so the test can show it is overwritten.
  Range effective{7, 7};
  // Index 3 equals the length: the result is empty attributes and a zero-length range there.
  EXPECT_TRUE(s.attributesAtIndex(3, &effective).empty());
  EXPECT_EQ((Range{3, 0}), effective);
  EXPECT_TRUE(s.attributedSubstringFromRange(Range{5, 2}).empty());
  // location + length would wrap around, yet the range is read as running to the end, so "bc"
  // becomes "Z".
  EXPECT_TRUE(s.replaceCharactersInRange(Range{1, static_cast<size_t>(-1)}, "Z")) << "no overflow in the end";
  EXPECT_EQ("aZ", s.string());
}

TEST(AttributedString, SubstringsEnumerationAndEqualityFollowTheUnits) {
  // The emoji is two units: ranges count units, as everywhere in the system.
  AttributedString s("a😀b中");
  s.addAttribute("k", "v", Range{1, 2});
  EXPECT_EQ(5u, s.length());
  // {1,3} covers the emoji and 'b'. In the substring, k stays on units 0 and 1 and is nil at 2.
  AttributedString sub = s.attributedSubstringFromRange(Range{1, 3});
  EXPECT_EQ("😀b", sub.string());
  EXPECT_EQ(Value("v"), sub.attribute("k", 0));
  EXPECT_TRUE(sub.attribute("k", 2).isNil());

  std::vector<Range> reversed;
  s.enumerateAttribute("k", Range{0, 5}, ns::AttributedStringEnumeration::Reverse,
                       [&](const Value&, Range r, bool&) { reversed.push_back(r); });
  // Runs without k are reported too: "b中" {3,2}, then the emoji {1,2}, then "a" {0,1}, last to
  // first.
  EXPECT_EQ((std::vector<Range>{{3, 2}, {1, 2}, {0, 1}}), reversed);
  size_t seen = 0;
  s.enumerateAttributesInRange(Range{0, 5}, ns::AttributedStringEnumeration::None, [&](const Attributes&, Range, bool& stop) {
    ++seen;
    // Setting stop ends the enumeration after the first run.
    stop = true;
  });
  EXPECT_EQ(1u, seen);

  // Equality looks at text and attributes, not at how the runs were built.
  AttributedString a("xy"), b("xy");
  a.addAttribute("k", 1, Range{0, 1});
  a.addAttribute("k", 1, Range{1, 1});
  b.addAttribute("k", 1, Range{0, 2});
  EXPECT_EQ(a, b);
  // A double 1.0 on the first unit of b makes b differ from a.
  b.addAttribute("k", 1.0, Range{0, 1});
  EXPECT_FALSE(a == b) << "1 and 1.0 are different values";
  // The two Values wrap separately made copies and still compare equal.
  EXPECT_TRUE(Value(a.copy()) == Value(std::make_shared<AttributedString>(a)));
}

TEST(AttributedString, AppendsAndInsertsItself) {
  AttributedString s("ab", bold());
  // Appending s to itself must use the original "ab", so the text doubles once, to "abab".
  s.appendAttributedString(s);
  EXPECT_EQ("abab", s.string());
  s.insertAttributedString(AttributedString("-", red()), 2);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"ab", "w=bold"}, {"-", "c=red"}, {"ab", "w=bold"}}),
            runs(s));
  // Deleting {1,3} removes "b-a" and leaves "a" and "b", both bold, merged into one run.
  s.deleteCharactersInRange(Range{1, 3});
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"ab", "w=bold"}}), runs(s));
}

TEST(AttributedString, CutsInsideASurrogatePairNeverLeakHalfCharacters) {
  AttributedString s("x😀y");
  // Index 2 falls between the emoji's two halves, so the insertion splits the surrogate pair.
  s.replaceCharactersInRange(Range{2, 0}, "!");  // between the two halves
  std::string text = s.string();
  EXPECT_TRUE(ns::utf16::isValidUtf8(text)) << "lone halves read as U+FFFD";
  // Units: 'x' 1, two halves 2, '!' 1 and 'y' 1, so 5.
  EXPECT_EQ(5u, s.length());
}

TEST(AttributedString, ArchivesWithFontsColoursStylesAndCustomKeys) {
  ui::ParagraphStyle style;
  style.alignment = ui::TextAlignment::Center;
  style.lineSpacing = 3;
  AttributedString s("《Quillmere软件许可及服务协议》 http://a.b/c");
  s.addAttributes(Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::boldSystemFontOfSize(14))},
                             {ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::rgba(1, 0, 0))},
                             {ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style)},
                             {ui::kKernAttributeName, 1.5}},
                  Range{0, s.length()});
  s.addAttribute(ui::kLinkAttributeName, "http://a.b/c", Range{21, 12});
  s.addAttribute("ATLStrikeOutAttribute", true, Range{0, 1});
  s.addAttribute("ATLBackgroundFillColor", ui::colorValue(gfx::Color::white(0.5, 0.5)), Range{1, 2});

  ns::ErrorPtr error;
  auto data = ns::KeyedArchiver::archivedDataWithRootObject(Value(s.copy()), &error);
  ASSERT_TRUE(data) << (error ? error->description() : "");
  auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(*data, &error).objectAs<AttributedString>();
  ASSERT_TRUE(back) << (error ? error->description() : "");
  // Equality covers every attribute. The font and paragraph checks then confirm that typed values
  // come back decodable, not merely equal.
  EXPECT_EQ(s, *back);
  auto font = ui::fontFromValue(back->attribute(ui::kFontAttributeName, 3));
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->isBold());
  EXPECT_EQ(14, font->pointSize());
  EXPECT_EQ(ui::TextAlignment::Center, ui::paragraphStyleOf(back->attributesAtIndex(0)).alignment);

  // An empty string must survive the round trip as well.
  auto empty = ns::KeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<AttributedString>()));
  ASSERT_TRUE(empty);
  auto emptyBack = ns::KeyedUnarchiver::unarchiveObjectWithData(*empty).objectAs<AttributedString>();
  ASSERT_TRUE(emptyBack);
  EXPECT_TRUE(emptyBack->empty());
}

// Writes whatever keys a test wants under the attributed string's class name.
class Forgery : public ns::Object {
  NS_DECLARE_CLASS(Forgery)
 public:
  Value string, attributes, runs;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    coder.encodeObject(string, "NSString");
    coder.encodeObject(attributes, "NSAttributes");
    coder.encodeObject(runs, "NSAttributeRuns");
  }
};
NS_DEFINE_CODABLE_CLASS(Forgery, ns::Object)

TEST(AttributedString, DamagedArchivesDecodeAsNil) {
  struct Case {
    const char* name;
    Value string, attributes, runs;
  };
  const Case cases[] = {
      {"RunsShorterThanText", "abc", ns::Array{Attributes{}}, ns::Array{2}},
      {"RunsLongerThanText", "abc", ns::Array{Attributes{}, Attributes{}}, ns::Array{2, 2}},
      {"NegativeRun", "abc", ns::Array{Attributes{}, Attributes{}}, ns::Array{-1, 4}},
      {"HugeRun", "abc", ns::Array{Attributes{}}, ns::Array{static_cast<uint64_t>(-1)}},
      {"AttributesNotADictionary", "abc", ns::Array{"x"}, ns::Array{3}},
      {"CountsDiffer", "abc", ns::Array{Attributes{}, Attributes{}}, ns::Array{3}},
      {"StringMissing", Value(), ns::Array{Attributes{}}, ns::Array{3}},
      {"StringNotAString", 42, ns::Array{Attributes{}}, ns::Array{3}},
      {"RunsMissingForText", "abc", Value(), Value()},
  };
  // Each case breaks one rule the decoder enforces. Run lengths must be non-negative and sum to
  // the text length (3, where 2 or 4 fails). There must be as many runs as attribute dictionaries.
  // Each entry must be a dictionary. The string must be present and must be a string.
  for (const auto& c : cases) {
    auto forged = std::make_shared<Forgery>();
    forged->string = c.string;
    forged->attributes = c.attributes;
    forged->runs = c.runs;
    ns::KeyedArchiver archiver;
    // Forgery is archived under the attributed string's class name, so unarchiving decodes the
    // forged keys as an attributed string.
    archiver.setClassName("NSAttributedString", Forgery::staticClass());
    archiver.encodeObject(Value(forged), "root");
    auto data = archiver.encodedData();
    ASSERT_TRUE(data) << c.name;
    Value decoded = ns::KeyedUnarchiver::unarchiveObjectWithData(*data);
    // A rejected archive yields a value that is not an attributed string.
    EXPECT_FALSE(decoded.objectAs<AttributedString>()) << c.name;
  }
}

}  // namespace
