/*
 * Tests text layout against a fixed table of glyph metrics. The areas covered are line breaking
 * within a frame, truncation with a token, caret positions, paragraph styles, font metrics, glyph
 * runs, suggested sizes, string measurement, and the answers given for odd input. Helpers build an
 * attributed string in the 10-point system font, lay it out through a framesetter into a
 * rectangle, and read back each line's string range or the text its glyphs show. Most expected
 * numbers are worked out by hand from the widths listed below, so changing that table changes
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/framesetter.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/typesetter.h"

using ns::AttributedString;
using ns::Attributes;
using ns::Range;

namespace {

// Widths below come from the metric table (text_metrics.h) at the 10-point system font:
// lower-case 5, upper-case 6.5, digit 5.6, space 2.5, wide 10, "…" 6; line height 12, ascender
// 9.5, descender 2.5, no leading.
const ui::Font kFont = ui::Font::systemFontOfSize(10);

// The font attribute is always set. A paragraph style is added only when one is passed, so a null
// style leaves the defaults in place.
AttributedString text(const std::string& s, const ui::ParagraphStyle* style = nullptr, ui::Font font = kFont) {
  Attributes a{{ui::kFontAttributeName, ui::fontValue(font)}};
  if (style) a.set(ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(*style));
  return AttributedString(s, a);
}

// What a line shows, glyph by glyph (the truncation token included).
std::string shown(const ui::Line& line) {
  std::u16string units;
  for (const auto& run : line.glyphRuns()) {
    for (const auto& g : run.glyphs) units += g.units;
  }
  return ns::utf16::toUtf8(units);
}

std::vector<Range> lineRanges(const ui::Frame& frame) {
  std::vector<Range> out;
  for (const auto& line : frame.lines()) out.push_back(line.stringRange());
  return out;
}

// A zero-length range lays out the whole string. The tall default height keeps the rectangle from
// limiting how many lines appear.
ui::Frame layOut(const AttributedString& s, double width, double height = 1000, ui::FrameOptions options = {}) {
  ui::Framesetter framesetter(s);
  return framesetter.createFrame(Range{0, 0}, gfx::Rect(0, 0, width, height), options);
}

TEST(Layout, AParagraphBreaksWhereTheMetricTableSays) {
  // "the quick " is 45 wide with its space; "brown" (25) would make 70 > 60.
  auto frame = layOut(text("the quick brown fox jumps over"), 60, 100);
  EXPECT_EQ((std::vector<Range>{{0, 10}, {10, 10}, {20, 10}}), lineRanges(frame));
  ASSERT_EQ(3u, frame.lines().size());
  EXPECT_EQ(45, frame.lines()[0].width());
  EXPECT_EQ(2.5, frame.lines()[0].trailingWhitespaceWidth());
  // Baselines 9.5 below each 12-point line's top; origins count upwards from the bottom.
  std::vector<gfx::Point> origins = frame.lineOrigins();
  // The frame is 100 high, so the first line's baseline is 100 − 9.5 = 90.5, and each following
  // line is 12 lower.
  EXPECT_EQ((std::vector<gfx::Point>{{0, 90.5}, {0, 78.5}, {0, 66.5}}), origins);
  // baselineOrigin and lineRect measure down from the top: the third line's top is at 24 and its
  // baseline at 33.5. Its width, 47.5, is "jumps over": nine letters of 5 plus one space.
  EXPECT_EQ((gfx::Point{0, 33.5}), frame.baselineOrigin(2));
  EXPECT_EQ(gfx::Rect(0, 24, 47.5, 12), frame.lineRect(2));
  double ascent, descent, leading;
  EXPECT_EQ(47.5, frame.lines()[2].typographicBounds(&ascent, &descent, &leading));
  EXPECT_EQ(9.5, ascent);
  EXPECT_EQ(2.5, descent);
  EXPECT_EQ(0, leading);
  // A rectangle two lines high shows two.
  auto low = layOut(text("the quick brown fox jumps over"), 60, 30);
  // A height of 30 holds two 12-point lines but not a third, which would end at 36.
  EXPECT_EQ(2u, low.lines().size());
  EXPECT_EQ((Range{0, 20}), low.visibleStringRange());
}

TEST(Layout, LineBreakRules) {
  struct Case {
    const char* name;
    const char* text;
    double width;
    ui::LineBreakMode mode;
    std::vector<Range> lines;
  };
  const auto Word = ui::LineBreakMode::WordWrap;
  // A wide character is 10, so a width of 25 holds two. In "一二，三四" the comma may not begin a line,
  // so 二 moves down with it. At 35, "「二」" (30) stays together because 「 may not end a line and 」
  // may not begin one. "well-" is 25 and fits in 30. The spaces after "ab" hang past 12. At width
  // 0, each hard break ends a line and CR LF counts as one break of two units.
  const Case cases[] = {
      {"CjkWrapsBetweenAnyTwoCharacters", "一二三四五六七", 25, Word, {{0, 2}, {2, 2}, {4, 2}, {6, 1}}},
      {"ClosingPunctuationNeverStartsALine", "一二，三四", 25, Word, {{0, 1}, {1, 2}, {3, 2}}},
      {"OpeningPunctuationNeverEndsALine", "一「二」三", 35, Word, {{0, 1}, {1, 3}, {4, 1}}},
      {"LatinBeforeCjkBreaksBetweenThem", "abc中文", 20, Word, {{0, 3}, {3, 2}}},
      {"LongWordBreaksByCluster", "abcdefghij", 20, Word, {{0, 4}, {4, 4}, {8, 2}}},
      {"HyphenBetweenLettersIsABreak", "well-known", 30, Word, {{0, 5}, {5, 5}}},
      {"SpacesHangAtTheLineEnd", "ab      cd", 12, Word, {{0, 8}, {8, 2}}},
      {"CharWrapIgnoresWords", "ab cd", 12, ui::LineBreakMode::CharWrap, {{0, 3}, {3, 2}}},
      {"HardBreaksEndLines", "a\n\nb\r\nc\u2028d", 0, Word, {{0, 2}, {2, 1}, {3, 3}, {6, 2}, {8, 1}}},
      {"TrailingBreakMakesNoEmptyLine", "a\n", 100, Word, {{0, 2}}},
      {"ClipKeepsAParagraphOnOneLine", "aaaa bbbb cccc\ndd", 20, ui::LineBreakMode::Clip, {{0, 15}, {15, 2}}},
      {"EmojiPairsAreNeverSplit", "😀😀😀", 15, ui::LineBreakMode::CharWrap, {{0, 2}, {2, 2}, {4, 2}}},
      {"MarksStayWithTheirLetter", "e\u0301e\u0301e\u0301", 7, ui::LineBreakMode::CharWrap, {{0, 2}, {2, 2}, {4, 2}}},
      {"ZeroWidthSpaceIsABreak", "abc\u200Bdef", 20, Word, {{0, 4}, {4, 3}}},
  };
  for (const auto& c : cases) {
    ui::ParagraphStyle style;
    style.lineBreakMode = c.mode;
    auto frame = layOut(text(c.text, &style), c.width);
    EXPECT_EQ(c.lines, lineRanges(frame)) << c.name;
  }
}

TEST(Layout, TruncationCutsWholeClustersAndEndsWithTheToken) {
  // With letters at 5, a space at 2.5 and the token at 6: "hello w" plus the token is 38.5 and
  // fits in 40, while "hello wo" would need 43.5. At 34, "hello " plus the token fits, and the
  // space is then dropped. "abc" and "hij" are 15 each, which fills 36 with the token. Two emoji
  // plus the token need 26, more than 25. At width 3 the token is shown even though it does not
  // fit.
  struct Case {
    const char* name;
    const char* text;
    double width;
    ui::TruncationType type;
    const char* expected;
  };
  // The token "…" is 6 wide.
  const Case cases[] = {
      {"TailKeepsWhatFitsBeforeTheToken", "hello world", 40, ui::TruncationType::End, "hello w…"},
      {"HeadKeepsTheEnd", "hello world", 40, ui::TruncationType::Start, "…o world"},
      {"MiddleKeepsBothEnds", "abcdefghij", 36, ui::TruncationType::Middle, "abc…hij"},
      {"SpacesBeforeTheTokenAreDropped", "hello world", 34, ui::TruncationType::End, "hello…"},
      {"AnEmojiIsKeptWholeOrDropped", "😀😀😀", 25, ui::TruncationType::End, "😀…"},
      {"AnEmojiIsKeptWholeAtTheStartToo", "😀😀😀", 25, ui::TruncationType::Start, "…😀"},
      {"TextThatFitsIsLeftAlone", "hi", 40, ui::TruncationType::End, "hi"},
      {"OnlyTheTokenWhenNothingElseFits", "hello", 3, ui::TruncationType::End, "…"},
  };
  for (const auto& c : cases) {
    AttributedString s = text(c.text);
    ui::Typesetter typesetter(s);
    ui::Line line = typesetter.createTruncatedLine(Range{0, s.length()}, c.width, c.type);
    EXPECT_EQ(c.expected, shown(line)) << c.name;
    // Only cases whose output differs from the input must report truncation.
    if (std::string(c.expected) != c.text) {
      EXPECT_TRUE(line.isTruncated()) << c.name;
    }
    // A one-unit glyph must never be a lone surrogate, so an emoji is either kept or cut as a
    // whole pair.
    for (const auto& run : line.glyphRuns()) {
      for (const auto& g : run.glyphs) {
        EXPECT_FALSE(g.units.size() == 1 && (ns::utf16::isHighSurrogate(g.units[0]) || ns::utf16::isLowSurrogate(g.units[0])))
            << c.name << ": half a pair";
      }
    }
  }
}

TEST(Layout, TheLastVisibleLineEndsWithTheTokenWhenTextIsLeft) {
  ui::FrameOptions options;
  options.maximumNumberOfLines = 2;
  options.truncation = ui::TruncationType::End;
  auto frame = layOut(text("the quick brown fox jumps over"), 60, 100, options);
  // "brown fox j" is 25 + 2.5 + 15 + 2.5 + 5 = 50, and one more letter would pass the 54 left
  // beside the token.
  ASSERT_EQ(2u, frame.lines().size());
  EXPECT_EQ("the quick ", shown(frame.lines()[0]));
  // The rest of the paragraph fills the line up to the token: 54 of 60 for text.
  EXPECT_EQ("brown fox j…", shown(frame.lines()[1]));

  // A custom token keeps its own attributes.
  options.truncationToken = AttributedString(" more", Attributes{{ui::kFontAttributeName, ui::fontValue(kFont)},
                                                                  {ui::kLinkAttributeName, "more://"}});
  auto custom = layOut(text("the quick brown fox jumps over"), 60, 100, options);
  ASSERT_EQ(2u, custom.lines().size());
  const auto& runs = custom.lines()[1].glyphRuns();
  ASSERT_FALSE(runs.empty());
  // The token's run comes last in the line and carries the link attribute from the custom token's
  // own attributes.
  EXPECT_EQ(ns::Value("more://"), runs.back().attributes.get(ui::kLinkAttributeName));
  EXPECT_TRUE(shown(custom.lines()[1]).ends_with(" more"));

  // A one-line label with tail truncation.
  ui::ParagraphStyle style;
  style.lineBreakMode = ui::LineBreakMode::TruncateTail;
  // The style's TruncateTail alone gives one line, cut the same way as the 40-wide End case above.
  auto label = layOut(text("hello world", &style), 40);
  ASSERT_EQ(1u, label.lines().size());
  EXPECT_EQ("hello w…", shown(label.lines()[0]));
}

TEST(Layout, IndexAndOffsetRoundTrip) {
  // a (5), 😀 (two units, 10), b (5), 中 (10): carets at 0, 5, 15, 20, 30.
  AttributedString s = text("a😀b中 x");
  // After the carets listed above, the space ends at 32.5 and x at 37.5. Each index in the list
  // must map to an offset and back to the same index.
  ui::Line line = ui::Line::withAttributedString(s);
  for (size_t index : {0u, 1u, 3u, 4u, 5u, 6u}) {
    double x = line.offsetForStringIndex(index);
    EXPECT_EQ(index, line.stringIndexForPosition(x)) << index;
  }
  EXPECT_EQ(5, line.offsetForStringIndex(2)) << "inside the pair: its start";
  // The emoji spans 5 to 15 with its middle at 10. A point before the middle gives the index
  // before the pair; a point after it gives the index after both units.
  EXPECT_EQ(1u, line.stringIndexForPosition(9.9)) << "first half of the emoji";
  EXPECT_EQ(3u, line.stringIndexForPosition(10.1)) << "second half: after it";
  // Positions are clamped: far left gives 0 and far right gives the length, 7. An index past the
  // end gives the line's width.
  EXPECT_EQ(0u, line.stringIndexForPosition(-50));
  EXPECT_EQ(7u, line.stringIndexForPosition(500));
  EXPECT_EQ(line.width(), line.offsetForStringIndex(99));

  // In a frame: the caret at a point, and no index off the lines.
  auto frame = layOut(text("the quick brown fox jumps over"), 60, 100);
  EXPECT_EQ(12u, frame.stringIndexForPoint(gfx::Point{12, 15})) << "'o' of brown starts at 10, half way is 12.5";
  EXPECT_EQ(ns::utf16::kNotFound, frame.stringIndexForPoint(gfx::Point{12, 40})) << "below the last line";
  EXPECT_EQ(ns::utf16::kNotFound, frame.stringIndexForPoint(gfx::Point{55, 30})) << "right of the last line";
  // "brown fox" ends at 42.5 and its space runs to 45, so x 44 is past the space's middle at
  // 43.75. That gives 20, the end of the second line.
  EXPECT_EQ(20u, frame.stringIndexForPoint(gfx::Point{44, 15})) << "past the last glyph's middle: the line's end";
}

TEST(Layout, ParagraphStylesSetHeightsSpacingAndPlacement) {
  ui::ParagraphStyle first;
  first.minimumLineHeight = 20;
  first.lineSpacing = 3;
  first.paragraphSpacing = 4;
  ui::ParagraphStyle second;
  second.paragraphSpacingBefore = 2;
  second.alignment = ui::TextAlignment::Center;
  AttributedString s = text("ab\n");
  s.appendAttributedString(text("cd  ", &second));
  s.addAttribute(ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(first), Range{0, 3});
  auto frame = layOut(s, 100);
  ASSERT_EQ(2u, frame.lines().size());
  // Line 1: 20 high, extra above the text. Line 2 starts after 3 + 4 + 2 of spacing, centred
  // without its trailing spaces.
  EXPECT_EQ((gfx::Point{0, 17.5}), frame.baselineOrigin(0));
  // The first baseline is 20 − 2.5 = 17.5, since the extra height goes above the text. The second
  // line's top is 20 + 3 + 4 + 2 = 29, so its baseline is 38.5 and its bottom 41. "cd" is 10 wide,
  // and centring it in 100 puts it at 45.
  EXPECT_EQ((gfx::Point{45, 38.5}), frame.baselineOrigin(1));
  EXPECT_EQ(41, frame.usedHeight());

  ui::ParagraphStyle indented;
  indented.firstLineHeadIndent = 20;
  indented.headIndent = 10;
  indented.alignment = ui::TextAlignment::Right;
  indented.lineHeightMultiple = 2;
  // A multiple of 2 gives 24-high lines with the baseline at 21.5. "aaaa bbbb" is 42.5 wide, more
  // than the 30 left after the first-line indent of 20, so it wraps.
  auto right = layOut(text("aaaa bbbb", &indented), 50);
  ASSERT_EQ(2u, right.lines().size());
  EXPECT_EQ((gfx::Point{30, 21.5}), right.baselineOrigin(0)) << "right edge 50, 20 wide, 24 high lines";
  EXPECT_EQ((gfx::Point{30, 45.5}), right.baselineOrigin(1));
}

TEST(Layout, FontsAndTheirFamilies) {
  struct Case {
    ui::Font font;
    const char* family;
    double lineHeight;
    double ascender;
  };
  // System and Courier both use the system metrics scaled from 10 point: a line of 12 becomes 24
  // and an ascender of 9.5 becomes 19. Helvetica's line is 1.15 times its size. Bold and oblique
  // names keep their family.
  const Case cases[] = {
      {ui::Font::systemFontOfSize(20), "System", 24, 19},
      {ui::Font::boldSystemFontOfSize(20), "System", 24, 19},
      {ui::Font::fontWithName("Helvetica", 20), "Helvetica", 23, 15.4},
      {ui::Font::fontWithName("Helvetica-Bold", 20), "Helvetica", 23, 15.4},
      {ui::Font::fontWithName("Courier-Oblique", 20), "Courier", 24, 19},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.family, c.font.familyName()) << c.font.fontName();
    EXPECT_NEAR(c.lineHeight, c.font.lineHeight(), 1e-9) << c.font.fontName();
    EXPECT_NEAR(c.ascender, c.font.ascender(), 1e-9) << c.font.fontName();
  }
  // A zero-width character in Helvetica of height / 1.15 makes a line that high: the markup
  // kit's vertical spacer.
  auto spacer = layOut(text("\uFEFF", nullptr, ui::Font::fontWithName("Helvetica", 20 / 1.15)), 100);
  // At 20 / 1.15 the Helvetica line is exactly 20. The default Helvetica 12 below is 12 × 1.15 =
  // 13.8.
  ASSERT_EQ(1u, spacer.lines().size());
  EXPECT_NEAR(20, spacer.usedHeight(), 1e-9);
  EXPECT_EQ(0, spacer.lines()[0].width());
  // Text without a font attribute is Helvetica 12.
  EXPECT_NEAR(13.8, layOut(AttributedString("x"), 100).usedHeight(), 1e-9);
}

TEST(Layout, RunsCarryAttributesFontsAndGlyphBoxes) {
  AttributedString s = text("ab中");
  s.addAttribute(ui::kFontAttributeName, ui::fontValue(ui::Font::boldSystemFontOfSize(20)), Range{1, 1});
  s.addAttribute(ui::kKernAttributeName, 2.0, Range{2, 1});
  s.addAttribute(ui::kBaselineOffsetAttributeName, 5, Range{2, 1});
  s.addAttribute("ATLStrikeOutAttribute", true, Range{2, 1});
  ui::Line line = ui::Line::withAttributedString(s);
  const auto& runs = line.glyphRuns();
  ASSERT_EQ(3u, runs.size());
  EXPECT_EQ((Range{1, 1}), runs[1].range);
  // The bold run starts after "a" at 5. At 20 point a lower-case letter is 10, and bold makes it
  // 10.5. 中 then starts at 15.5, with its width of 10 plus 2 of kern.
  EXPECT_EQ(5, runs[1].x);
  EXPECT_NEAR(10.5, runs[1].width, 1e-9) << "bold is 5 % wider";
  EXPECT_NEAR(12, runs[2].width, 1e-9) << "kern adds to the advance";
  EXPECT_EQ(ns::Value(true), runs[2].attributes.get("ATLStrikeOutAttribute"));
  EXPECT_EQ(gfx::Rect(15.5, 2.5, 12, 12), runs[2].glyphBounds(0)) << "raised by 5: from 2.5 above the baseline to 14.5";
  // The line takes the largest ascent and descent of its runs: the bold 20-point run gives 19 and
  // 2.5 × 2 = 5.
  EXPECT_EQ(19, line.ascent()) << "the bold 20-point run is the tallest";
  EXPECT_EQ(5, line.descent());
}

TEST(Layout, SuggestedSizesAndStringMeasurements) {
  ui::Framesetter framesetter(text("the quick brown fox jumps over"));
  Range fit;
  // The suggested width is the widest line without its trailing space: 47.5 when all three lines
  // fit, 42.5 when a height of 30 allows two. fit is the part of the string that fits.
  EXPECT_EQ((gfx::Size{47.5, 36}), framesetter.suggestFrameSizeWithConstraints(Range{0, 0}, {60, 0}, &fit));
  EXPECT_EQ((Range{0, 30}), fit);
  EXPECT_EQ((gfx::Size{42.5, 24}), framesetter.suggestFrameSizeWithConstraints(Range{0, 0}, {60, 30}, &fit));
  EXPECT_EQ((Range{0, 20}), fit);
  EXPECT_EQ((gfx::Size{0, 0}), ui::Framesetter(AttributedString()).suggestFrameSizeWithConstraints({0, 0}, {60, 0}));

  const std::string words = "the quick brown fox jumps over";
  // sizeWithFont rounds up to whole points: 47.5 becomes 48 and 42.5 becomes 43. The unconstrained
  // 138 is 25 letters of 5 plus 5 spaces of 2.5, which is 137.5 rounded up.
  EXPECT_EQ((gfx::Size{48, 36}), ui::sizeWithFont(words, kFont, {60, 0}));
  EXPECT_EQ((gfx::Size{43, 24}), ui::sizeWithFont(words, kFont, {60, 30}));
  EXPECT_EQ((gfx::Size{43, 12}), ui::sizeWithFont(words, kFont, {60, 5})) << "always one line";
  EXPECT_EQ((gfx::Size{56, 24}), ui::sizeWithFont(words, kFont, {60, 30}, ui::LineBreakMode::TruncateTail))
      << "\"brown fox j…\" fills the last line";
  EXPECT_EQ((gfx::Size{138, 12}), ui::sizeWithFont(words, kFont));

  Attributes attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(17))}};
  // At 17 point a wide character is 17 and a line is 12 × 1.7 = 20.4. Since 200 / 17 leaves room
  // for 11 characters, the 13 characters take two lines.
  auto fragment = ui::boundingRectWithSize("一二三四五六七八九十一二三", {200, 0},
                                           ui::StringDrawingOptions::UsesLineFragmentOrigin, attributes);
  EXPECT_NEAR(187, fragment.size.width, 1e-9) << "11 characters of 17 fit in 200";
  EXPECT_NEAR(40.8, fragment.size.height, 1e-9) << "two lines of 20.4";
  auto single = ui::boundingRectWithSize("一二", {10, 0}, ui::StringDrawingOptions::None, attributes);
  // One line, its origin at the baseline.
  EXPECT_NEAR(-16.15, single.origin.y, 1e-9);
  EXPECT_NEAR(34, single.size.width, 1e-9);
  EXPECT_NEAR(20.4, single.size.height, 1e-9);
  AttributedString helvetica = text("x", nullptr, ui::Font::fontWithName("Helvetica", 20));
  // Helvetica 20 is 20 high without the font's leading and 23, its full line height, when
  // UsesFontLeading is set.
  EXPECT_NEAR(20, ui::boundingRectWithSize(helvetica, {0, 0}, ui::StringDrawingOptions::UsesLineFragmentOrigin).size.height, 1e-9);
  EXPECT_NEAR(23, ui::boundingRectWithSize(helvetica, {0, 0},
                                           ui::StringDrawingOptions::UsesLineFragmentOrigin |
                                               ui::StringDrawingOptions::UsesFontLeading)
                      .size.height,
              1e-9);
}

TEST(Layout, OddInputGivesEmptyOrClampedAnswers) {
  AttributedString s = text("abc");
  ui::Framesetter framesetter(s);
  // A range that starts past the 3-unit string gives no lines. A NaN rectangle still gives one
  // line, and a near-zero width still places one cluster on each line.
  EXPECT_TRUE(framesetter.createFrame(Range{9, 9}, gfx::Rect(0, 0, 100, 100)).lines().empty());
  EXPECT_TRUE(framesetter.createFrame(Range{0, 0}, gfx::Rect(0, 0, 100, 0)).lines().empty()) << "no height, no lines";
  EXPECT_EQ(1u, framesetter.createFrame(Range{0, 0}, gfx::Rect(0, 0, NAN, NAN)).lines().size());
  EXPECT_EQ(3u, framesetter.createFrame(Range{0, 0}, gfx::Rect(0, 0, 1e-3, 100)).lines().size())
      << "a hair of width: one cluster a line";
  ui::Typesetter typesetter(s);
  // A start past the end gives an empty line and a zero break length.
  EXPECT_EQ(0u, typesetter.createLine(Range{7, 3}).glyphCount());
  EXPECT_EQ(0u, typesetter.suggestLineBreak(7, 10));
  AttributedString odd = text("a");
  odd.addAttribute(ui::kKernAttributeName, NAN, Range{0, 1});
  odd.addAttribute(ui::kFontAttributeName, "not a font", Range{0, 1});
  // The NaN kern and the string given as a font are both ignored: "a" in Helvetica 12 is 6 wide.
  EXPECT_EQ(6, ui::Line::withAttributedString(odd).width()) << "bad values fall back: Helvetica 12, no kern";
}

}  // namespace
