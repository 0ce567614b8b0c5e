/*
 * Tests how STLabel measures, formats and draws its text, and how PHTextView shows, rebuilds and
 * redraws its placeholder. Each view is rendered into a RecordingContext, and only the glyph
 * commands that carry text are kept, so the tests check the colour, rectangle and baselines of
 * what was really drawn. The STLabel cases use textWiderThan to build a run of text whose width
 * falls between two layout widths, which fixes how many lines the text wraps to. The Placeholder
 * fixture resets the shared responder state around each test. Its redrawsAfter helper flushes
 * pending passes first, so needsDisplay reflects only the change being tested.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/recording_context.h"
#include "platform/ui/responder.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_metrics.h"
#include "src/uikit/ph_text_view.h"
#include "src/uikit/st_label.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// The glyph commands a view draws, in order.
std::vector<gfx::DrawCommand> glyphsDrawnBy(ui::View& view) {
  gfx::RecordingContext context;
  ui::renderView(view, context);
  std::vector<gfx::DrawCommand> drawn;
  for (const auto& command : context.commandsOfKind(gfx::DrawCommand::Kind::Glyphs)) {
    // Commands with empty text are dropped, so size checks count visible runs only;
    // EmptyTextDrawsNothingVisible looks at all glyph commands instead.
    if (!command.text.empty()) drawn.push_back(command);
  }
  return drawn;
}

// Top and bottom of every glyph box drawn (the bottoms are the baselines).
// The first baseline and the last one of the glyphs drawn.
std::pair<double, double> baselines(const std::vector<gfx::DrawCommand>& drawn) {
  // The sentinels lie outside any real coordinate, so the first glyph sets both ends; with no
  // glyphs the pair comes back inverted as (1e9, -1e9).
  double first = 1e9, last = -1e9;
  for (const auto& command : drawn) {
    for (const auto& glyph : command.glyphs) {
      first = std::min(first, glyph.baseline);
      last = std::max(last, glyph.baseline);
    }
  }
  return {first, last};
}

// A run of CJK characters whose one-line width in the label's font lies between two layout widths.
std::string textWiderThan(double narrow, double wide) {
  std::string text;
  const ui::Font font = ui::Font::boldSystemFontOfSize(12);
  while (ui::widthOfText(text, font) <= narrow) text += "秘";
  // The loop stops at the first length wider than narrow, so this holds only while one character
  // is narrower than the gap between the two widths; a font change that breaks this fails here
  // rather than as a wrong line count.
  EXPECT_LE(ui::widthOfText(text, font), wide);
  return text;
}

// Bold system 12: 11.4 above the baseline, 3 below, lines 14.4 high and 3 apart.
TEST(STLabel, HeightCountsLinesAndTheLayoutWidthIsTwentyLessThanTheLabel) {
  // Wider than 280 but within 300: one line in a 320 label (layout 300), two lines in a 300 label
  // (layout 280).
  const std::string text = textWiderThan(280, 300);
  struct Case {
    const char* what;
    std::string text;
    double width;
    int64_t height;
  } cases[] = {
      {"empty measures one line", "", 300, 16},
      {"fits in 300", text, 320, 16},
      {"a 300-wide label lays out in 280", text, 300, 33},
      {"narrower is taller: four lines", text + text, 200, 68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto label = std::make_shared<STLabel>(Rect(0, 0, c.width, 200));
    label->setText(c.text);
    EXPECT_EQ(c.height, label->getAttributedStringHeight());
  }
}

// A fresh label has a clear background, no font, no string and height 0; formatString then forces
// centring and the bold 12 font whatever was set before.
TEST(STLabel, FormattingAlwaysCentresAndFillsInTheFont) {
  auto label = std::make_shared<STLabel>(Rect(0, 0, 300, 200));
  EXPECT_EQ(gfx::Color::clearColor(), label->backgroundColor());
  EXPECT_FALSE(label->font());
  EXPECT_EQ(nullptr, label->string());
  EXPECT_EQ(0, label->getAttributedStringHeight()) << "no text yet";

  label->setText("一个秘密");
  label->setTextAlignment(0);
  label->formatString();
  EXPECT_EQ(STLabel::kCenterTextAlignment, label->textAlignment());
  EXPECT_EQ(ui::Font::boldSystemFontOfSize(12), label->font());
  auto attributes = label->string()->attributesAtIndex(0);
  auto style = ui::paragraphStyleFromValue(attributes.get(ui::kParagraphStyleAttributeName));
  ASSERT_TRUE(style);
  EXPECT_EQ(ui::TextAlignment::Center, style->alignment);
  EXPECT_EQ(3.0, style->lineSpacing);
  // Without a foreground colour attribute, the drawn colour falls back to black, as checked below.
  EXPECT_FALSE(attributes.contains(ui::kCTForegroundColorAttributeName)) << "no colour given";

  auto drawn = glyphsDrawnBy(*label);
  ASSERT_EQ(1u, drawn.size());
  EXPECT_EQ(gfx::Color::blackColor(), drawn[0].color);
  const double lineWidth = ui::widthOfText("一个秘密", ui::Font::boldSystemFontOfSize(12));
  // The layout box starts 10 in from the left of the 300 label and is 280 wide, so a centred line
  // starts at 10 plus half the space left over.
  EXPECT_DOUBLE_EQ(10 + (280 - lineWidth) / 2, drawn[0].rect.minX()) << "centred although left was asked";

  label->setTextColor(gfx::Color::redColor());
  // Changing colour and font takes effect on the next render without another explicit formatString
  // call.
  label->setFont(ui::Font::systemFontOfSize(18));
  drawn = glyphsDrawnBy(*label);
  ASSERT_EQ(1u, drawn.size());
  EXPECT_EQ(gfx::Color::redColor(), drawn[0].color);
  EXPECT_DOUBLE_EQ(18 * 1.2, drawn[0].rect.height()) << "a line of the 18-point font";
}

TEST(STLabel, GuideCardsCentreTheTextAndOthersEndItAboveTheBottom) {
  // Two lines, 33 high: from the first line's top to the last line's descent, plus 1.
  const std::string text = textWiderThan(280, 300);
  struct Case {
    bool guide;
    double top;  // of the text block, top-down
  } cases[] = {{true, (200 - 33) / 2.0}, {false, 200 - 33 - 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guide);
    auto label = std::make_shared<STLabel>(Rect(0, 0, 300, 200));
    label->setIsGuide(c.guide);
    label->setText(text);
    auto drawn = glyphsDrawnBy(*label);
    ASSERT_EQ(2u, drawn.size()) << "one glyph run a line";
    auto [firstBaseline, lastBaseline] = baselines(drawn);
    EXPECT_NEAR(c.top + 11.4, firstBaseline, 1e-9) << "the first baseline an ascent below the top";
    EXPECT_NEAR(c.top + 11.4 + 17.4, lastBaseline, 1e-9) << "the second line 14.4 + 3 lower";
  }
}

TEST(STLabel, EmptyTextDrawsNothingVisible) {
  auto label = std::make_shared<STLabel>(Rect(0, 0, 300, 200));
  label->setText("");
  // Empty text becomes a single space, which is why an empty label still measures one line, yet
  // every glyph command it draws has an empty rect.
  EXPECT_EQ(" ", label->string()->string());
  gfx::RecordingContext context;
  ui::renderView(*label, context);
  for (const auto& command : context.commandsOfKind(gfx::DrawCommand::Kind::Glyphs)) {
    EXPECT_TRUE(command.rect.isEmpty()) << command.description();
  }
}

class Placeholder : public qmtest::MainLoopTest {
 protected:
  // Responder state is shared across views, so it is reset both before and after, keeping one
  // test's first responder out of the next.
  Placeholder() { ui::Responder::resetForTesting(); }
  ~Placeholder() override { ui::Responder::resetForTesting(); }

  static std::string drawnText(PHTextView& view) {
    std::string text;
    for (const auto& command : glyphsDrawnBy(view)) text += command.text;
    return text;
  }
  static bool redrawsAfter(PHTextView& view, const std::function<void()>& change) {
    // Flushing clears needsDisplay left by earlier setup, so the result reflects only what
    // change() marked.
    ui::View::flushPendingPasses();
    EXPECT_FALSE(view.needsDisplay());
    change();
    return view.needsDisplay();
  }

  std::shared_ptr<PHTextView> view_ = std::make_shared<PHTextView>(Rect(0, 0, 200, 100));
};

TEST_F(Placeholder, ShowsWhileTheTextIsEmpty) {
  view_->setPlaceholder("说点什么吧");
  EXPECT_EQ("说点什么吧", drawnText(*view_));
  auto drawn = glyphsDrawnBy(*view_);
  EXPECT_EQ(gfx::Color::white(PHTextView::kPlaceholderWhite, 1), drawn[0].color);
  // The content and container insets are zero by default, so the 5 is the line fragment padding
  // alone.
  EXPECT_DOUBLE_EQ(5, drawn[0].rect.minX()) << "after the line padding";

  // With text, the view draws its text and no placeholder.
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->insertText("嗨"); }));
  EXPECT_EQ("嗨", drawnText(*view_));
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->deleteBackward(); }));
  EXPECT_EQ("说点什么吧", drawnText(*view_));
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->setText("设置的"); }));
  EXPECT_EQ("设置的", drawnText(*view_));
  // A content inset change moves the placeholder rect, so it has to mark the view as well.
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->setContentInset({1, 1, 1, 1}); }));

  view_->setText("");
  // Clearing the placeholder while the text is empty leaves nothing drawn at all.
  view_->setPlaceholder(std::nullopt);
  EXPECT_EQ(std::nullopt, view_->placeholder());
  EXPECT_EQ("", drawnText(*view_));
}

// The attributed placeholder is built once from the font in effect when it is set; a later font
// change redraws the view but keeps the old font in that string.
TEST_F(Placeholder, KeepsTheFontItWasMadeWithUntilTheTextChanges) {
  const ui::Font small = ui::Font::systemFontOfSize(13), large = ui::Font::systemFontOfSize(20);
  view_->setFont(small);
  view_->setPlaceholder("反馈");
  auto made = view_->attributedPlaceholder();
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->setFont(large); }));
  EXPECT_EQ(small, ui::fontOf(view_->attributedPlaceholder()->attributesAtIndex(0)));

  view_->setPlaceholder("反馈");
  // Setting identical text returns the very same object, not an equal copy, so the font is not
  // refreshed.
  EXPECT_EQ(made, view_->attributedPlaceholder()) << "the same text is not rebuilt";
  view_->setPlaceholder("意见");
  EXPECT_EQ(large, ui::fontOf(view_->attributedPlaceholder()->attributesAtIndex(0)));
  EXPECT_EQ(std::optional<std::string>("意见"), view_->placeholder());
}

// Outside editing, a paragraph style is added only for non-left alignment; once the view is first
// responder, the typing attributes supply the placeholder's attributes.
TEST_F(Placeholder, AttributesComeFromTypingWhileEditingElseFromTheView) {
  view_->setTextAlignment(ui::TextAlignment::Center);
  view_->setPlaceholder("居中");
  auto attributes = view_->attributedPlaceholder()->attributesAtIndex(0);
  auto style = ui::paragraphStyleFromValue(attributes.get(ui::kParagraphStyleAttributeName));
  ASSERT_TRUE(style);
  EXPECT_EQ(ui::TextAlignment::Center, style->alignment);

  view_->setTextAlignment(ui::TextAlignment::Left);
  view_->setPlaceholder("靠左");
  EXPECT_FALSE(view_->attributedPlaceholder()->attributesAtIndex(0).contains(ui::kParagraphStyleAttributeName));

  ASSERT_TRUE(view_->becomeFirstResponder());
  view_->setTypingAttributes({{ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::redColor())}});
  view_->setPlaceholder("编辑中");
  EXPECT_EQ(gfx::Color::redColor(), ui::foregroundColorOf(view_->attributedPlaceholder()->attributesAtIndex(0)));
}

TEST_F(Placeholder, AnEqualAttributedPlaceholderIsNotStoredAgain) {
  view_->setAttributedPlaceholder(ns::AttributedString::make("一样"));
  auto first = view_->attributedPlaceholder();
  // An equal attributed string is neither stored nor marked for redraw; only a different one
  // triggers a redraw.
  EXPECT_FALSE(redrawsAfter(*view_, [&] { view_->setAttributedPlaceholder(ns::AttributedString::make("一样")); }));
  EXPECT_EQ(first, view_->attributedPlaceholder());
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->setAttributedPlaceholder(ns::AttributedString::make("不同")); }));
}

TEST_F(Placeholder, RectangleLiesInsideEveryInset) {
  view_->setContentInset({2, 3, 4, 5});
  // Content inset {2, 3, 4, 5} is top, left, bottom, right; the defaults add 5 of padding on each
  // side and 8 above and below: x = 3 + 5, y = 2 + 8, width 200 - 8 - 10, height 100 - 6 - 16.
  EXPECT_EQ(Rect(3 + 5, 2 + 8, 200 - 3 - 5 - 10, 100 - 2 - 4 - 16), view_->placeholderRectForBounds(view_->bounds()));
  view_->setTextContainerInset({1, 6, 1, 6});
  view_->setLineFragmentPadding(0);
  // With container inset {1, 6, 1, 6} and no padding: x = 3 + 6, y = 2 + 1, width 200 - (3 + 5) -
  // (6 + 6), height 100 - (2 + 4) - (1 + 1).
  EXPECT_EQ(Rect(3 + 6, 2 + 1, 200 - 8 - 12, 100 - 6 - 2), view_->placeholderRectForBounds(view_->bounds()));
}

TEST_F(Placeholder, OnlyItsOwnChangesRedrawIt) {
  auto other = std::make_shared<PHTextView>(Rect(0, 0, 10, 10));
  // Text changes are observed per view, so another view's edit must not mark this one.
  EXPECT_FALSE(redrawsAfter(*view_, [&] { other->insertText("x"); }));
  other.reset();  // gone: its observation goes with it
  // After the other view is destroyed, this view's own edits still mark it for redraw.
  EXPECT_TRUE(redrawsAfter(*view_, [&] { view_->insertText("y"); }));
}

}  // namespace
