/*
 * Tests PropertyListSerialization in both XML and binary form. Round-trip tests write a Value and
 * read it back, checking equality and that kinds such as bool, double and unsigned survive;
 * refusal tests check the write error code. For the binary reader, assemble builds lists byte by
 * byte so single fields can be damaged, and every damaged case must fail as corrupt rather than
 * crash or expand without bound. XML tests pin the written layout, accept variants from other
 * writers and reject malformed text. Caller limits and the file helpers are checked too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/foundation/foundation.h"
#include "tests/support/support.h"

using ns::Array;
using ns::Data;
using ns::Dictionary;
using ns::PropertyListFormat;
using ns::PropertyListSerialization;
using ns::Value;

namespace {

// Copies a text's bytes unchanged, so UTF-8 literals become the raw input the readers see.
Data bytes(std::string_view s) { return Data(s.begin(), s.end()); }

// Reads without asking for the detected format; error and limits pass straight through.
Value read(const Data& data, ns::ErrorPtr* error = nullptr, const ns::PropertyListLimits& limits = {}) {
  return PropertyListSerialization::propertyListWithData(data, nullptr, error, limits);
}

// A failed write is recorded as a test failure and returns empty data, so the caller carries on
// and fails on that empty input instead of stopping.
Data write(const Value& v, PropertyListFormat format) {
  auto out = PropertyListSerialization::dataWithPropertyList(v, format);
  EXPECT_TRUE(out.has_value());
  return out.value_or(Data{});
}

// One of each kind, with the edges of each: integer widths, the unsigned top, text that needs
// escaping or UTF-16, empty containers.
Value everyKind() {
  // Byte i is i times 7 kept to its low eight bits; since 7 shares no factor with 256, the first
  // 256 bytes are all different.
  Data blob(300);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 7);
  return Dictionary{
      {"ascii", "plain text"},
      {"chinese", "秘密 — 朋友的朋友"},
      {"emoji", "ok 😀"},
      {"markup", "a < b && c > d \"q\" 'a'"},
      {"controls", "tab\there\nline\r\nend\x01"},
      {"empty", ""},
      {"ints", Array{0, 1, 255, 256, 65535, 65536, int64_t{4294967295}, int64_t{4294967296}, -1, -129,
                     std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}},
      {"umax", std::numeric_limits<uint64_t>::max()},
      {"reals", Array{1.5, -0.25, 0.1, 1e300, -0.0, 3.0}},
      {"bools", Array{true, false}},
      {"data", blob},
      {"noData", Data{}},
      {"date", ns::Date{1400000000}},
      {"nested", Array{Array{}, Dictionary{}, Array{Dictionary{{"deep", Array{"x"}}}}}},
      {"long", std::string(40, 'z')},
  };
}

class PropertyListFormats : public ::testing::TestWithParam<PropertyListFormat> {};

}  // namespace

TEST_P(PropertyListFormats, EveryKindRoundTrips) {
  const Value original = everyKind();
  Data data = write(original, GetParam());
  // The reader fills this with the format it detected, which must be the one written.
  PropertyListFormat format{};
  ns::ErrorPtr error;
  Value back = PropertyListSerialization::propertyListWithData(data, &format, &error);
  // The streamed message is evaluated only when the assertion fails, showing why the reader gave
  // nil.
  ASSERT_FALSE(back.isNil()) << error->description();
  EXPECT_EQ(format, GetParam());
  EXPECT_EQ(back, original) << back.description();
  // Kinds survive: true is not 1, 3.0 is not 3, -0.0 keeps its sign.
  EXPECT_TRUE(back["bools"].at(0).isBool());
  EXPECT_TRUE(back["reals"].at(5).isDouble());
  // -0.0 equals 0.0, so equality alone cannot show that the sign survived; signbit does.
  EXPECT_TRUE(std::signbit(*back["reals"].at(4).asDouble()));
  EXPECT_TRUE(back["umax"].isUInt());
}

TEST_P(PropertyListFormats, UidsRoundTrip) {
  // Identifiers that need one, two, three and six bytes.
  Value original = Array{ns::UID::make(0), ns::UID::make(300), ns::UID::make(70000), ns::UID::make(1ull << 40)};
  EXPECT_EQ(read(write(original, GetParam())), original);
}

TEST_P(PropertyListFormats, ValuesThatAreNotPropertyListsAreRefused) {
  class Thing : public ns::Object {};
  Value deep = "leaf";
  // 300 wrappers around the leaf, deeper than the writer accepts.
  for (int i = 0; i < 300; ++i) deep = Array{deep};
  const std::vector<std::pair<const char*, Value>> cases = {
      {"nil", Value()},
      {"null inside", Array{1, Value::null()}},
      {"object", Array{Value(std::make_shared<Thing>())}},
      {"integer key", Value(Dictionary{{1, "one"}})},
      {"too deep", deep},
      {"date that is not finite", Array{Value(ns::Date{NAN})}},
  };
  for (const auto& [name, value] : cases) {
    ns::ErrorPtr error;
    // Every case must fail with kPropertyListWriteInvalidError. The nil case shows that a missing
    // value is refused rather than written as an empty list.
    EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(value, GetParam(), &error)) << name;
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->code(), ns::kPropertyListWriteInvalidError) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, PropertyListFormats,
                         ::testing::Values(PropertyListFormat::XML, PropertyListFormat::Binary),
                         [](const auto& info) { return info.param == PropertyListFormat::XML ? "XML" : "Binary"; });

TEST(BinaryPropertyListTest, FractionalDatesAndSharedValuesRoundTrip) {
  Value date = ns::Date{1400000000.125};
  // A fraction of a second survives the binary format.
  EXPECT_EQ(read(write(date, PropertyListFormat::Binary)), date);
  // Equal strings are written once: a thousand copies cost a reference each.
  Array copies(1000, Value(std::string(100, 'q')));
  // A thousand full copies would take over 100,000 bytes, so staying under 3000 is only possible
  // if the string is stored once and referenced.
  EXPECT_LT(write(copies, PropertyListFormat::Binary).size(), 3000u);
}

namespace {

// Assembles a binary list by hand: the objects in order (object 0 is the top), one-byte offsets
// and references unless told otherwise.
Data assemble(const std::vector<Data>& objects, uint8_t refSize = 1, uint64_t top = 0) {
  // The eight-byte header every list starts with; object offsets count from its first byte.
  Data out = bytes("bplist00");
  std::vector<size_t> offsets;
  for (const Data& o : objects) {
    offsets.push_back(out.size());
    out.insert(out.end(), o.begin(), o.end());
  }
  const size_t table = out.size();
  // Offsets take one byte while the table starts at or below 255, and two bytes, high byte first,
  // beyond that. assemble therefore cannot describe lists past 65535 bytes.
  const uint8_t offsetSize = table > 255 ? 2 : 1;
  for (size_t o : offsets) {
    if (offsetSize == 2) out.push_back(static_cast<uint8_t>(o >> 8));
    out.push_back(static_cast<uint8_t>(o));
  }
  // The 32-byte trailer is all zero except the low bytes of its big-endian fields: offset size at
  // 6, reference size at 7, object count at 14 and 15, top object at 23, and table offset at 30
  // and 31. Counts and the table offset must stay below 65536, and top below 256.
  Data trailer(32, 0);
  trailer[6] = offsetSize;
  trailer[7] = refSize;
  trailer[15] = static_cast<uint8_t>(objects.size());
  trailer[14] = static_cast<uint8_t>(objects.size() >> 8);
  trailer[23] = static_cast<uint8_t>(top);
  trailer[31] = static_cast<uint8_t>(table);
  trailer[30] = static_cast<uint8_t>(table >> 8);
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

}  // namespace

TEST(BinaryPropertyListTest, HandAssembledListsRead) {
  // ["ab", 1, u"é"] with a sixteen-byte integer and a four-byte real.
  Data list = assemble({{0xA4, 1, 2, 3, 4},
                        {0x52, 'a', 'b'},
                        {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                        {0x61, 0x00, 0xE9},
                        {0x22, 0x3F, 0xC0, 0x00, 0x00}});
  // The sixteen-byte integer reads as the largest unsigned 64-bit value, and the four-byte real
  // becomes the double 1.5.
  EXPECT_EQ(read(list), Value(Array{"ab", std::numeric_limits<uint64_t>::max(), "é", 1.5}));
}

TEST(BinaryPropertyListTest, EveryPrefixOfAValidListFails) {
  Data valid = write(everyKind(), PropertyListFormat::Binary);
  // n starts at zero, so the empty input is covered. Every shorter length, up to the whole list
  // minus its last byte, must fail as corrupt.
  for (size_t n = 0; n < valid.size(); ++n) {
    ns::ErrorPtr error;
    Data prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_TRUE(read(prefix, &error).isNil()) << n;
    ASSERT_TRUE(error) << n;
    EXPECT_EQ(error->code(), ns::kPropertyListReadCorruptError);
  }
}

TEST(BinaryPropertyListTest, DamagedListsFailWithAnError) {
  // assemble lays this out as: header at 0..7, the array at 8..10 with its references at 9 and 10,
  // the string at 11..12, the offset table at 13 and 14, and the trailer from 15. The patches
  // below index into this layout.
  const Data array2 = assemble({{0xA2, 1, 1}, {0x51, 'x'}});
  ASSERT_EQ(read(array2), Value(Array{"x", "x"}));
  // 15 for array2, so trailer + 6 is the offset-size byte, and trailer - 1 and trailer - 2 hold
  // the offsets of objects 1 and 0.
  const size_t trailer = array2.size() - 32;
  auto patched = [&](size_t at, uint8_t byte) {
    Data d = array2;
    d[at] = byte;
    return d;
  };
  // A chain of arrays each holding the next one twice: 2^40 strings if copied out in full.
  std::vector<Data> bomb;
  // Array i refers twice to array i + 1 and the last array to the string, so each level doubles
  // the leaves a full copy would produce. Reading must stop on a limit rather than build them.
  for (uint8_t i = 0; i < 40; ++i) bomb.push_back({0xA2, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)});
  bomb.push_back({0x51, 'x'});
  std::vector<Data> deep;
  // 301 objects need references past 255, so each array holds a two-byte reference to the next and
  // the list is assembled with reference size 2. The chain is 301 levels deep, past the reader's
  // default depth.
  for (uint16_t i = 1; i <= 300; ++i) deep.push_back({0xA1, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
  deep.push_back({0x51, 'x'});

  const std::vector<std::pair<const char*, Data>> cases = {
      {"bad version", [&] { Data d = array2; d[7] = '1'; return d; }()},
      {"offset size 0", patched(trailer + 6, 0)},
      {"offset size 9", patched(trailer + 6, 9)},
      {"reference size 0", patched(trailer + 7, 0)},
      {"object count past the table", patched(trailer + 15, 200)},
      {"object count 0", patched(trailer + 15, 0)},
      {"top out of range", patched(trailer + 23, 2)},
      {"table offset past the trailer", patched(trailer + 31, 250)},
      {"table offset in the header", patched(trailer + 31, 3)},
      {"object offset in the trailer", patched(trailer - 1, static_cast<uint8_t>(trailer + 4))},
      {"object offset in the header", patched(trailer - 2, 2)},
      {"reference out of range", patched(9, 7)},
      {"array refers to itself", patched(10, 0)},
      {"array count past the end", patched(8, 0xAE)},
      {"string length past the end", patched(11, 0x5E)},
      {"long count past the end", assemble({{0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
      {"long count of wrong kind", assemble({{0x4F, 0x51, 'x'}})},
      {"utf16 length past the end", assemble({{0x6F, 0x10, 0xFF, 0x00, 0x41}})},
      {"unknown marker", assemble({{0x70}})},
      {"null marker", assemble({{0xA1, 1}, {0x00}})},
      {"unknown marker in an array", assemble({{0xA1, 1}, {0xE0}})},
      {"ASCII string with a byte above 0x7F", assemble({{0x53, 'a', 0xE9, 'b'}})},
      {"date that is not a number", assemble({{0x33, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}})},
      {"date at infinity", assemble({{0x33, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0}})},
      {"fill byte as object", assemble({{0x0F}})},
      {"uid of 9 bytes", assemble({{0x88, 1, 2, 3, 4, 5, 6, 7, 8, 9}})},
      {"integer out of range", assemble({{0x14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})},
      {"integer size 32", assemble({{0x15, 0}})},
      {"real size 2", assemble({{0x21, 0, 0}})},
      {"truncated date", assemble({{0x33, 0, 0}})},
      {"dictionary key not a string", assemble({{0xD1, 1, 2}, {0x10, 1}, {0x51, 'x'}})},
      {"dictionary reaching itself through a value", assemble({{0xD1, 1, 2}, {0x51, 'k'}, {0xA1, 0}})},
      {"expansion bomb", assemble(bomb)},
      {"nesting past the limit", assemble(deep, 2)},
  };
  for (const auto& [name, data] : cases) {
    ns::ErrorPtr error;
    // Every damaged list must end in nil with a corrupt-list error in the Cocoa domain, never a
    // partial value.
    EXPECT_TRUE(read(data, &error).isNil()) << name;
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->domain(), ns::kCocoaErrorDomain) << name;
    EXPECT_EQ(error->code(), ns::kPropertyListReadCorruptError) << name;
  }
}

TEST(BinaryPropertyListTest, LimitsAreTheCallers) {
  Value nested = "x";
  // Eleven levels: ten arrays around the leaf.
  for (int i = 0; i < 10; ++i) nested = Array{nested};
  Data data = write(nested, PropertyListFormat::Binary);
  ns::PropertyListLimits shallow;
  shallow.maxDepth = 5;
  // A depth limit of 5 refuses this list, an input limit one byte short refuses it too, and the
  // default limits read it back.
  EXPECT_TRUE(read(data, nullptr, shallow).isNil());
  ns::PropertyListLimits small;
  small.maxInputSize = data.size() - 1;
  EXPECT_TRUE(read(data, nullptr, small).isNil());
  EXPECT_EQ(read(data), nested);
}

TEST(XmlPropertyListTest, WritesTheFamiliarLayout) {
  Value v = Dictionary{{"name", "a&b"}, {"list", Array{1, true}}, {"none", Array{}}, {"bytes", bytes("hi")}};
  // Pins the exact XML layout: a tab per level, keys in insertion order, & escaped, an empty array
  // as a self-closing tag, and data as indented base64 lines.
  EXPECT_EQ(ns::stringFromData(write(v, PropertyListFormat::XML)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>name</key>\n"
            "\t<string>a&amp;b</string>\n"
            "\t<key>list</key>\n"
            "\t<array>\n"
            "\t\t<integer>1</integer>\n"
            "\t\t<true/>\n"
            "\t</array>\n"
            "\t<key>none</key>\n"
            "\t<array/>\n"
            "\t<key>bytes</key>\n"
            "\t<data>\n"
            "\taGk=\n"
            "\t</data>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST(XmlPropertyListTest, ReadsWhatOtherWritersProduce) {
  // Each line brings one variant the reader must accept: a byte-order mark, CRLF line ends, a
  // DOCTYPE, a comment, a single-quoted attribute, CDATA and an empty string element. It also has
  // character references, a hex integer with spaces, a date with only a day, wrapped and unpadded
  // base64, an open-and-close false, and a CF$UID dictionary.
  const char* text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"http://example.invalid/x.dtd\">\n"
      "<!-- bundle resource -->\n"
      "<plist version='1.0'>\n"
      "<dict>\n"
      "  <key>small</key>\n"
      "  <array><string>s1.jpg</string><string/><string><![CDATA[<raw> & ]]></string></array>\n"
      "  <key>line</key><string>a\r\nb&#13;&#x1F600;&lt;&quot;&apos;</string>\n"
      "  <key>hex</key><integer> 0x1F </integer>\n"
      "  <key>neg</key><integer>-42</integer>\n"
      "  <key>big</key><integer>18446744073709551615</integer>\n"
      "  <key>real</key><real>2</real>\n"
      "  <key>inf</key><real>-inf</real>\n"
      "  <key>day</key><date>2001-01-02Z</date>\n"
      "  <key>data</key><data>\n    aGVs\n    bG8=\n  </data>\n"
      "  <key>unpadded</key><data>aGk</data>\n"
      "  <key>no</key><false></false>\n"
      "  <key>ref</key><dict><key>CF$UID</key><integer>7</integer></dict>\n"
      "</dict>\n"
      "</plist>\n";
  ns::ErrorPtr error;
  Value v = read(bytes(text), &error);
  ASSERT_FALSE(v.isNil()) << error->description();
  EXPECT_EQ(v["small"], Value(Array{"s1.jpg", "", "<raw> & "}));
  // The literal CRLF in the text becomes a single line feed, while the &#13; reference keeps its
  // carriage return.
  EXPECT_EQ(v["line"], Value("a\nb\r😀<\"'"));
  EXPECT_EQ(v["hex"], Value(31));
  EXPECT_EQ(v["neg"], Value(-42));
  EXPECT_EQ(v["big"], Value(std::numeric_limits<uint64_t>::max()));
  // An integer-looking real still reads as a double.
  EXPECT_EQ(v["real"], Value(2.0));
  EXPECT_EQ(v["inf"], Value(-INFINITY));
  // A date with only a day and a zone reads as midnight of that day, one day after the reference
  // date.
  EXPECT_EQ(v["day"], Value(ns::Date::fromReferenceDate(86400)));
  EXPECT_EQ(v["data"], Value(bytes("hello")));
  EXPECT_EQ(v["unpadded"], Value(bytes("hi")));
  EXPECT_EQ(v["no"], Value(false));
  // A dictionary holding only CF$UID reads as a UID.
  EXPECT_EQ(ns::uidValue(v["ref"]), 7u);
  // A bare value without the plist element is a list too.
  EXPECT_EQ(read(bytes("<array><integer>1</integer></array>")), Value(Array{1}));
}

TEST(XmlPropertyListTest, UTF16WithAByteOrderMarkIsRead) {
  // Encoded below after a byte-order mark in each byte order. The emoji takes two UTF-16 units, so
  // the reader must join a surrogate pair.
  const std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\"><dict><key>名</key>"
      u"<string>秘密 \U0001F600</string></dict></plist>\n";
  for (const bool littleEndian : {true, false}) {
    SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
    Data data = littleEndian ? Data{0xFF, 0xFE} : Data{0xFE, 0xFF};
    for (char16_t unit : text) {
      const uint8_t high = static_cast<uint8_t>(unit >> 8), low = static_cast<uint8_t>(unit);
      data.push_back(littleEndian ? low : high);
      data.push_back(littleEndian ? high : low);
    }
    ns::ErrorPtr error;
    Value v = read(data, &error);
    ASSERT_FALSE(v.isNil()) << error->description();
    EXPECT_EQ(v, Value(Dictionary{{"名", "秘密 😀"}}));
    // Removing one byte leaves an odd count, which cannot be UTF-16, so the read must fail.
    data.pop_back();
    EXPECT_TRUE(read(data, &error).isNil()) << "an odd number of bytes";
  }
}

TEST(XmlPropertyListTest, MalformedDocumentsFail) {
  std::string deep;
  // 300 unclosed opening tags, deeper than the reader allows.
  for (int i = 0; i < 300; ++i) deep += "<array>";
  std::string wide = "<array>";
  // 2000 strings of ten characters each, used for the decoded-size limit below.
  for (int i = 0; i < 2000; ++i) wide += "<string>0123456789</string>";
  wide += "</array>";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"only prolog", "<?xml version=\"1.0\"?>"},
      {"unclosed dict", "<plist><dict><key>a</key><string>b</string>"},
      {"unclosed string", "<plist><string>abc"},
      {"mismatched end", "<plist><array></dict></plist>"},
      {"unknown element", "<plist><thing/></plist>"},
      {"key without value", "<plist><dict><key>a</key></dict></plist>"},
      {"value without key", "<plist><dict><string>a</string></dict></plist>"},
      {"two values", "<plist><true/><false/></plist>"},
      {"text after root", "<plist><true/></plist>junk"},
      {"element inside string", "<plist><string>a<b/></string></plist>"},
      {"bad base64", "<plist><data>a$b</data></plist>"},
      {"lone base64 character", "<plist><data>aGk=a</data></plist>"},
      {"bad date", "<plist><date>2001-13-01T00:00:00Z</date></plist>"},
      {"date without zone", "<plist><date>2001-01-01T00:00:00</date></plist>"},
      {"integer overflow", "<plist><integer>18446744073709551616</integer></plist>"},
      {"negative overflow", "<plist><integer>-9223372036854775809</integer></plist>"},
      {"integer with text", "<plist><integer>12abc</integer></plist>"},
      {"empty integer", "<plist><integer/></plist>"},
      {"real with text", "<plist><real>1.5x</real></plist>"},
      {"text in true", "<plist><true>yes</true></plist>"},
      {"unknown entity", "<plist><string>&nbsp;</string></plist>"},
      {"surrogate reference", "<plist><string>&#xD800;</string></plist>"},
      {"reference past unicode", "<plist><string>&#x110000;</string></plist>"},
      {"unterminated comment", "<plist><!-- </plist>"},
      {"unterminated doctype", "<!DOCTYPE plist ["},
      {"invalid utf8", "<plist><string>\xC3\x28</string></plist>"},
      {"nesting past the limit", deep},
      {"bare text", "hello"},
  };
  for (const auto& [name, text] : cases) {
    ns::ErrorPtr error;
    EXPECT_TRUE(read(bytes(text), &error).isNil()) << name;
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->code(), ns::kPropertyListReadCorruptError) << name;
  }
  // The size of the decoded tree is bounded by the caller's limit as well.
  ns::PropertyListLimits small;
  small.maxDecodedSize = 10000;
  // The same document is refused under a 10000 decoded-size limit, yet it reads in full, all 2000
  // entries, with the defaults.
  EXPECT_TRUE(read(bytes(wide), nullptr, small).isNil());
  EXPECT_EQ(read(bytes(wide)).count(), 2000u);
}

TEST(XmlPropertyListTest, EveryPrefixOfAValidDocumentFails) {
  Data valid = write(everyKind(), PropertyListFormat::XML);
  // The closing tag is the last thing that matters; the line end after it does not.
  ASSERT_EQ(valid.back(), '\n');
  // n + 1 < size stops before the prefix that lacks only the final line end, because that prefix
  // is a complete document.
  for (size_t n = 0; n + 1 < valid.size(); ++n) {
    Data prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_TRUE(read(prefix).isNil()) << n;
  }
}

TEST(XmlPropertyListTest, DatesOutsideFourDigitYearsAreRefused) {
  // XML dates need a four-digit year, so this far-past date and NaN are refused, while the binary
  // format stores the number as it is.
  EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(ns::Date{-62200000000.0}, PropertyListFormat::XML));
  EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(ns::Date{NAN}, PropertyListFormat::XML));
  // Binary lists hold any date.
  EXPECT_TRUE(PropertyListSerialization::dataWithPropertyList(ns::Date{-62200000000.0}, PropertyListFormat::Binary));
  // Before 1970 and at the year's edges the text is exact.
  for (double t : {-86400.0 * 365, 0.0, 978307199.0, 253402300799.0}) {
    // Each date written as XML text must read back as the same number of seconds.
    EXPECT_EQ(read(write(ns::Date{t}, PropertyListFormat::XML)), Value(ns::Date{t})) << t;
  }
  // The reference date prints as the start of 2001 in UTC, with a Z suffix.
  EXPECT_EQ(ns::stringFromData(write(ns::Date::fromReferenceDate(0), PropertyListFormat::XML))
                .find("<date>2001-01-01T00:00:00Z</date>") != std::string::npos,
            true);
}

class PropertyListFileTest : public qmtest::HomeTest {};

TEST_F(PropertyListFileTest, FilesAreWrittenWholeAndReadBack) {
  const std::string path = ns::paths::documents() + "/RZSdkConfig.plist";
  Value settings = Dictionary{{"enabled", true}, {"hosts", Array{"a.invalid"}}};
  ns::ErrorPtr error;
  // Writes XML, then overwrites it with binary. Each must read back, and no file with the .tmp
  // suffix may be left beside the list.
  ASSERT_TRUE(ns::writePropertyListToFile(settings, path, PropertyListFormat::XML, &error));
  EXPECT_EQ(ns::propertyListWithContentsOfFile(path), settings);
  ASSERT_TRUE(ns::writePropertyListToFile(Array{1}, path, PropertyListFormat::Binary, &error));
  EXPECT_EQ(ns::propertyListWithContentsOfFile(path), Value(Array{1}));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // A value that cannot be written leaves the old file in place.
  EXPECT_FALSE(ns::writePropertyListToFile(Value::null(), path, PropertyListFormat::XML, &error));
  EXPECT_EQ(ns::propertyListWithContentsOfFile(path), Value(Array{1}));

  // A missing file gives nil and kFileReadNoSuchFileError, and a file holding other text gives
  // kPropertyListReadCorruptError; the same error pointer is reused across these calls.
  EXPECT_TRUE(ns::propertyListWithContentsOfFile(path + ".missing", &error).isNil());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ns::kFileReadNoSuchFileError);
  std::ofstream(path) << "not a list";
  EXPECT_TRUE(ns::propertyListWithContentsOfFile(path, &error).isNil());
  EXPECT_EQ(error->code(), ns::kPropertyListReadCorruptError);
}
