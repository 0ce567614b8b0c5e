/*
 * Tests the data detector, which finds links, phone numbers and dates in text and reports each
 * match with a range counted in UTF-16 code units. Table cases go through the detect helper, which
 * turns each result into a Found value holding its type, range and payload, so a whole expected
 * list can be compared at once. Other tests cover type masks that are refused, searching only part
 * of the text, the replace and first-match calls shared with regular expressions, and archiving
 * results and reading them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/keyed_archiver.h"
#include "platform/text/data_detector.h"

using ns::DataDetector;
using Range = ns::utf16::Range;
using ns::TextCheckingType;

namespace {

// One detection reduced to plain values. The defaulted operator== compares type, range and
// payload, which lets EXPECT_EQ compare whole vectors of them.
struct Found {
  TextCheckingType type;
  Range range;
  std::string payload;  // URL or phone number; the date as seconds for dates
  friend bool operator==(const Found&, const Found&) = default;
};

// Lets gtest print a Found when a comparison fails: the type as its integer value, then {location,
// length}, then the payload.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << static_cast<uint64_t>(f.type) << " {" << f.range.location << ", " << f.range.length << "} "
            << f.payload;
}

// Returns the matches in the order matchesInString gives them, with their ranges unchanged.
std::vector<Found> detect(const std::string& text, ns::TextCheckingTypes types) {
  auto detector = DataDetector::dataDetectorWithTypes(types);
  EXPECT_TRUE(detector);
  std::vector<Found> out;
  for (const auto& r : detector->matchesInString(text)) {
    std::string payload = r->URL();
    // For a date, the payload is its seconds since 1970, cut to a whole number, in place of the
    // URL. In the table, adding the time 10:30 to 2014-05-06 adds 37800 seconds (1399334400 to
    // 1399372200).
    if (r->resultType() == TextCheckingType::Date) payload = std::to_string(static_cast<int64_t>(r->date()->secondsSince1970));
    out.push_back({r->resultType(), r->range(), payload});
  }
  return out;
}

constexpr ns::TextCheckingTypes kLink = ns::mask(TextCheckingType::Link);
constexpr ns::TextCheckingTypes kPhone = ns::mask(TextCheckingType::PhoneNumber);
constexpr ns::TextCheckingTypes kDate = ns::mask(TextCheckingType::Date);
// Used by LinksWinOverPhonesAndDates: the digits inside the link stay part of it, while the same
// digits standing alone still come out as a phone number.
constexpr ns::TextCheckingTypes kAll = kLink | kPhone | kDate;

struct Case {
  const char* name;
  const char* text;
  ns::TextCheckingTypes types;
  std::vector<Found> expected;
};

class Detection : public ::testing::TestWithParam<Case> {};

TEST_P(Detection, FindsWhatTheRulesSayWithUtf16Ranges) {
  const auto& c = GetParam();
  EXPECT_EQ(c.expected, detect(c.text, c.types));
}

const auto L = TextCheckingType::Link;
const auto P = TextCheckingType::PhoneNumber;
const auto D = TextCheckingType::Date;

INSTANTIATE_TEST_SUITE_P(
    Cases, Detection,
    ::testing::Values(
        Case{"SchemeLinkInChinese", "看看http://a.b/c吧", kLink, {{L, {2, 12}, "http://a.b/c"}}},
        Case{"BareWwwLinkEndsAtFullWidthStop", "访问www.quillmere.cn。谢谢", kLink,
             {{L, {2, 16}, "http://www.quillmere.cn"}}},
        Case{"UnitsAfterAnEmoji", "😀 see www.a.com/x?y=1.", kLink, {{L, {7, 15}, "http://www.a.com/x?y=1"}}},
        Case{"BalancedParenthesesStay", "(see http://x.y/a_(b))", kLink, {{L, {5, 16}, "http://x.y/a_(b)"}}},
        Case{"AppSchemes", "打开rezidar://share?id=1", kLink, {{L, {2, 20}, "rezidar://share?id=1"}}},
        Case{"Email", "mail me@x.cn now", kLink, {{L, {5, 7}, "mailto:me@x.cn"}}},
        Case{"BareHostWithPath", "下载quillmere.com/d.html", kLink, {{L, {2, 20}, "http://quillmere.com/d.html"}}},
        Case{"TwoLinks", "http://a.cn，https://b.cn", kLink,
             {{L, {0, 11}, "http://a.cn"}, {L, {12, 12}, "https://b.cn"}}},
        Case{"NotLinks", "3.14 e.g. version1.2 a.b www. http:// x://", kLink, {}},
        Case{"UnknownTopLevelDomainNeedsAScheme", "see quillmere.xyz or http://quillmere.xyz", kLink,
             {{L, {21, 20}, "http://quillmere.xyz"}}},
        Case{"MobileInChinese", "电话13812345678吧", kPhone, {{P, {2, 11}, "13812345678"}}},
        Case{"GroupedInternational", "call +86 138-1234-5678.", kPhone, {{P, {5, 17}, "+86 138-1234-5678"}}},
        Case{"AreaCode", "(010) 12345678", kPhone, {{P, {0, 14}, "(010) 12345678"}}},
        Case{"NumbersThatAreNotPhones", "pi 3.14159265, 123456, 1234567890123456, v2.1234567", kPhone, {}},
        Case{"IsoDateWithTime", "on 2014-05-06 10:30 ok", kDate, {{D, {3, 16}, "1399372200"}}},
        Case{"ChineseDate", "2014年5月6日见", kDate, {{D, {0, 9}, "1399334400"}}},
        Case{"ImpossibleDates", "2014-02-30 2013/2/29 2014年13月1日", kDate, {}},
        Case{"LinksWinOverPhonesAndDates", "http://a.cn/13812345678 13812345678 2014-05-06", kAll,
             {{L, {0, 23}, "http://a.cn/13812345678"}, {P, {24, 11}, "13812345678"}, {D, {36, 10}, "1399334400"}}},
        Case{"DateShapedIsNotAPhone", "2014-05-06", kPhone, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each mask is refused with a formatting error: an empty mask, a type that is not a detector type,
// and a valid type combined with RegularExpression.
TEST(DataDetector, TypesMustBeDetectorTypes) {
  for (ns::TextCheckingTypes types : {ns::TextCheckingTypes{0}, ns::mask(TextCheckingType::Spelling),
                                      kLink | ns::mask(TextCheckingType::RegularExpression)}) {
    ns::ErrorPtr error;
    EXPECT_FALSE(DataDetector::dataDetectorWithTypes(types, &error)) << types;
    ASSERT_TRUE(error);
    EXPECT_EQ(ns::kFormattingError, error->code());
  }
  // Addresses and transit details are known types even though nothing is found for them.
  auto detector = DataDetector::dataDetectorWithTypes(ns::mask(TextCheckingType::Address) |
                                                      ns::mask(TextCheckingType::TransitInformation));
  ASSERT_TRUE(detector);
  EXPECT_TRUE(detector->matchesInString("1 Infinite Loop, flight CA1234").empty());
}

TEST(DataDetector, RangesLimitTheSearchAndResultsKeepTextPositions) {
  auto detector = DataDetector::dataDetectorWithTypes(kLink);
  const std::string text = "中 www.a.cn 和 www.b.cn";
  auto all = detector->matchesInString(text);
  ASSERT_EQ(2u, all.size());
  // The result's range still counts from the start of the whole text, not from 11.
  auto second = detector->matchesInString(text, ns::MatchingOptions::None, Range{11, 11});
  ASSERT_EQ(1u, second.size());
  EXPECT_EQ(all[1]->range(), second[0]->range());
  EXPECT_EQ("http://www.b.cn", second[0]->URL());
  // {0, 4} ends inside the first link, so nothing is reported. A range that starts past the end
  // also gives nothing.
  EXPECT_TRUE(detector->matchesInString(text, ns::MatchingOptions::None, Range{0, 4}).empty());
  EXPECT_TRUE(detector->matchesInString(text, ns::MatchingOptions::None, Range{99, 1}).empty());
}

TEST(DataDetector, AnswersTheRegularExpressionCalls) {
  auto detector = DataDetector::dataDetectorWithTypes(kLink | kPhone);
  EXPECT_EQ("看<http://a.b/c>吧，<13812345678>",
            detector->stringByReplacingMatchesInString("看http://a.b/c吧，13812345678", "<$0>"));
  std::string text = "去www.a.cn或www.b.cn";
  // The 18 units are 1 + 8 + 1 + 8, so both links are inside the range. They are replaced in
  // place, and the call returns how many were replaced.
  EXPECT_EQ(2u, detector->replaceMatchesInString(text, ns::MatchingOptions::None, Range{0, 18}, "[链接]"));
  EXPECT_EQ("去[链接]或[链接]", text);
  EXPECT_EQ((Range{1, 8}), detector->rangeOfFirstMatchInString("去www.a.cn或www.b.cn", ns::MatchingOptions::None,
                                                               Range{0, 18}));
}

// Three detected results and one hand-built date result with a time zone and a duration are
// archived and read back. The whole array must compare equal, and the fourth entry must keep its
// zone and duration.
TEST(DataDetector, ResultsArchiveAsLinksDo) {
  auto detector = DataDetector::dataDetectorWithTypes(kAll);
  ns::Array links;
  for (const auto& r : detector->matchesInString("www.a.cn 13812345678 2014-05-06")) links.emplace_back(r);
  links.emplace_back(ns::TextCheckingResult::dateCheckingResultWithRange({1, 2}, ns::Date{5}, "Asia/Shanghai", 60));
  ASSERT_EQ(4u, links.size());
  auto data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(links));
  ASSERT_TRUE(data);
  ns::Value back = ns::KeyedUnarchiver::unarchiveObjectWithData(*data);
  EXPECT_EQ(ns::Value(links), back);
  auto zoned = back.at(3).objectAs<ns::TextCheckingResult>();
  ASSERT_TRUE(zoned);
  EXPECT_EQ("Asia/Shanghai", zoned->timeZone().value_or(""));
  EXPECT_EQ(60, zoned->duration());
}

}  // namespace
