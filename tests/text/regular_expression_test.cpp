/*
 * Tests the regular expression class on several fronts: compiling with options, match and group
 * ranges in UTF-16 units, patterns that fail, template replacement, whole-string matching, how
 * options and ranges bound a search, enumeration, escaping, and giving up on runaway backtracking.
 * Parameterised cases compare every match's group ranges and check that each result is a
 * regular-expression result pointing back to the expression that produced it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/text/regular_expression.h"

using ns::MatchingOptions;
using Range = ns::utf16::Range;
using ns::RegularExpression;
using ns::RegularExpressionOptions;

namespace {

constexpr size_t kNotFound = ns::utf16::kNotFound;

// A failed compile is recorded as a non-fatal failure that shows the error's description, and the
// returned pointer is null.
std::shared_ptr<const RegularExpression> compile(const char* pattern,
                                                 RegularExpressionOptions options = RegularExpressionOptions::None) {
  ns::ErrorPtr error;
  auto re = RegularExpression::regularExpressionWithPattern(pattern, options, &error);
  EXPECT_TRUE(re) << pattern << ": " << (error ? error->description() : "");
  return re;
}

struct MatchCase {
  const char* name;
  const char* pattern;
  RegularExpressionOptions options;
  const char* text;
  // Every match's ranges, group by group.
  std::vector<std::vector<Range>> matches;
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FindsEveryMatchWithItsGroupsInUtf16Units) {
  const auto& c = GetParam();
  auto re = compile(c.pattern, c.options);
  ASSERT_TRUE(re);
  auto found = re->matchesInString(c.text);
  std::vector<std::vector<Range>> got;
  for (const auto& m : found) {
    std::vector<Range> ranges;
    // Index 0 is the whole match. numberOfRanges also counts every capture group, including groups
    // that took no part in the match.
    for (size_t g = 0; g < m->numberOfRanges(); ++g) ranges.push_back(m->rangeAtIndex(g));
    got.push_back(ranges);
    EXPECT_EQ(ns::TextCheckingType::RegularExpression, m->resultType());
    EXPECT_EQ(re.get(), m->regularExpression().get());
  }
  EXPECT_EQ(c.matches, got);
}

const auto None = RegularExpressionOptions::None;
const auto Fold = RegularExpressionOptions::CaseInsensitive;
const auto DotAll = RegularExpressionOptions::DotMatchesLineSeparators;

// A group that took no part reports {kNotFound, 0}. In "中😀aa" the emoji is units 1 and 2, so the
// match is {1, 4} and the a's start at 3. "x*" matches empty at 0, 1 and 2 because the search
// moves forward one unit after each empty match. In AllTags, "</a>" is skipped because a letter or
// digit must follow "<".
INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    ::testing::Values(
        MatchCase{"CaseSensitiveByDefault", "abc", None, "xABCx abc", {{{6, 3}}}},
        MatchCase{"CaseInsensitive", "abc", Fold, "xABCx abc", {{{1, 3}}, {{6, 3}}}},
        MatchCase{"DotStopsAtLineEnds", "a.b", None, "a\nb", {}},
        MatchCase{"DotAllCrossesLineEnds", "a.b", DotAll, "a\nb", {{{0, 3}}}},
        MatchCase{"AnchorsMatchLines", "^b", RegularExpressionOptions::AnchorsMatchLines, "a\nb", {{{2, 1}}}},
        MatchCase{"GroupThatTookNoPart", "(\\d+)-(\\d+)?", None, "12- 34-56",
                  {{{0, 3}, {0, 2}, {kNotFound, 0}}, {{4, 5}, {4, 2}, {7, 2}}}},
        MatchCase{"SurrogatePairsCountTwo", "😀(a+)", None, "中😀aa", {{{1, 4}, {3, 2}}}},
        MatchCase{"EmptyMatchesAdvance", "x*", None, "ab", {{{0, 0}}, {{1, 0}}, {{2, 0}}}},
        // The markup kit's tag and link patterns.
        MatchCase{"AllTags", "<([a-zA-Z0-9]+).*?>", Fold, "Hello <a href=x>you</a><b>!",
                  {{{6, 10}, {7, 1}}, {{23, 3}, {24, 1}}}},
        MatchCase{"TagWithContentAcrossLines", "(<a.*?>)(.*?)(</a>)", Fold | DotAll, "x<A href=1>y\nz</a>",
                  {{{1, 17}, {1, 10}, {11, 3}, {14, 4}}}},
        MatchCase{"TemplatePlaceholder", "<\\{\\$([^\\}]+)\\}>", None, "hi <{$user['name']|default:x}>!",
                  {{{3, 27}, {6, 22}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularExpression, BadPatternsFailWithAFormattingError) {
  // Every pattern in the list must give no expression together with an error carrying the
  // formatting code.
  for (const char* pattern : {"(", "[a-", "a{2,1}", "\xff("}) {
    ns::ErrorPtr error;
    auto re = RegularExpression::regularExpressionWithPattern(pattern, None, &error);
    EXPECT_FALSE(re) << pattern;
    ASSERT_TRUE(error) << pattern;
    EXPECT_EQ("NSCocoaErrorDomain", error->domain());
    EXPECT_EQ(ns::kFormattingError, error->code());
  }
}

TEST(RegularExpression, TemplatesExpandGroupsAndEscapes) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* templ;
    const char* expected;
  };
  // In a template, a backslash makes the next $ or backslash literal.
  const Case cases[] = {
      {"(\\w+)@(\\w+)", "me@host, you@there", "$2 at $1", "host at me, there at you"},
      {"(\\w+)@(\\w+)", "me@host", "\\$1 costs \\\\", "$1 costs \\"},
      {"(a)(b)", "ab", "$12", "a2"},  // only groups that exist are read: $1 then "2"
      {"(a)|(b)", "b", "[$1]", "[]"},  // a group that took no part gives nothing
      {"<h([0-9]+)>", "x<h20>y", "<space height=$1>\xEF\xBB\xBF</space>", "x<space height=20>\xEF\xBB\xBF</space>y"},
      {"\\s+$", "trailing   ", "", "trailing"},
      {"😀", "a😀b😀", "-", "a-b-"},
  };
  for (const auto& c : cases) {
    auto re = compile(c.pattern);
    ASSERT_TRUE(re);
    EXPECT_EQ(c.expected, re->stringByReplacingMatchesInString(c.text, c.templ)) << c.pattern;
  }
  auto re = compile("o");
  std::string text = "foo boo";
  // {0, 4} covers "foo ", so only its two o's change and the call returns 2.
  EXPECT_EQ(2u, re->replaceMatchesInString(text, MatchingOptions::None, Range{0, 4}, "0"));
  EXPECT_EQ("f00 boo", text) << "only within the range";
}

TEST(RegularExpression, WholeStringMatchingTriesEveryAlternative) {
  auto phone = compile("^1(3|4|5|7|8|9)[0-9]{9}$");
  EXPECT_TRUE(phone->matchesEntireString("13812345678"));
  EXPECT_FALSE(phone->matchesEntireString("138123456789"));
  EXPECT_FALSE(phone->matchesEntireString("12812345678"));
  // "a" matches at the start of "ab" but does not reach its end, so a whole-string match must go
  // on to try "ab".
  auto alternatives = compile("a|ab");
  EXPECT_TRUE(alternatives->matchesEntireString("ab"));
  EXPECT_FALSE(alternatives->matchesEntireString("abc"));
}

TEST(RegularExpression, OptionsAndRangesBoundTheSearch) {
  auto re = compile("\\d");
  EXPECT_EQ(1u, re->numberOfMatchesInString("1a2", MatchingOptions::Anchored, Range{0, 3}))
      << "anchored matches stop at the first gap";
  // Within {1, 2} the first digit found is the 2 at index 2. With no digit at all, the result is
  // {kNotFound, 0}.
  EXPECT_EQ((Range{2, 1}), re->rangeOfFirstMatchInString("1a2", MatchingOptions::None, Range{1, 2}));
  EXPECT_EQ((Range{kNotFound, 0}), re->rangeOfFirstMatchInString("abc", MatchingOptions::None, Range{0, 3}));
  EXPECT_EQ(0u, re->numberOfMatchesInString("123", MatchingOptions::None, Range{4, 1})) << "a range past the end";
  auto start = compile("^b");
  EXPECT_EQ(1u, start->numberOfMatchesInString("ab", MatchingOptions::None, Range{1, 1}))
      << "the range's start is an anchor by default";
  EXPECT_EQ(0u, start->numberOfMatchesInString("ab", MatchingOptions::WithoutAnchoringBounds, Range{1, 1}));

  std::vector<Range> seen;
  bool completed = false;
  // The callback sets stop after its second match, so the third digit is never reported and the
  // callback never sees the Completed flag.
  re->enumerateMatchesInString("1 2 3", MatchingOptions::ReportCompletion, Range{0, 5},
                               [&](const ns::TextCheckingResultPtr& r, ns::MatchingFlags flags, bool& stop) {
                                 if (!r) {
                                   completed = flags == ns::MatchingFlags::Completed;
                                   return;
                                 }
                                 seen.push_back(r->range());
                                 stop = seen.size() == 2;
                               });
  EXPECT_EQ((std::vector<Range>{{0, 1}, {2, 1}}), seen);
  EXPECT_FALSE(completed) << "a stopped enumeration does not complete";

  // Escaping makes every metacharacter literal, so "aXbbc1", which the unescaped pattern would
  // match, is not found.
  auto literal = compile(RegularExpression::escapedPatternForString("a.b*c(1)").c_str());
  EXPECT_EQ(1u, literal->matchesInString("xa.b*c(1)x aXbbc1").size());
  EXPECT_EQ("cost \\$5 \\\\", RegularExpression::escapedTemplateForString("cost $5 \\"));
}

TEST(RegularExpression, RunawayBacktrackingGivesUpInsteadOfHanging) {
  ns::LogCapture log;
  // Nested quantifiers over 40 a's followed by "!" can never match but have a vast number of ways
  // to split the a's. The matcher returns no matches and logs that it gave up.
  auto re = compile("(a+)+$");
  std::string text(40, 'a');
  text += "!";
  EXPECT_TRUE(re->matchesInString(text).empty());
  EXPECT_TRUE(log.contains("gave up"));
  EXPECT_EQ(1u, compile("a+")->matchesInString(text).size()) << "sane patterns on the same text still work";
}

}  // namespace
