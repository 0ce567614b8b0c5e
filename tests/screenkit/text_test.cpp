// Attributed text on labels, fields and text views, drawn in real glyphs; the one text input
// that fields, text views and search bars share; calendar fields in the local zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/recording_context.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Color;
using gfx::Rect;

class ScreenText : public qmtest::MainLoopTest {
 protected:
  ScreenText() { reset(); }
  ~ScreenText() override { reset(); }
  static void reset() {
    ui::Application::resetForTesting();
    ui::Responder::resetForTesting();
  }
};

gfx::Pixel pixelAt(const gfx::Image& image, int x, int y) { return image.bitmap()->pixel(x, y); }

// The share of pixels in box (points at scale 1) whose colour passes test, among the inked ones
// (a channel well below white: the glyphs' bodies, not their anti-aliased fringes).
double inkShare(const gfx::Image& image, const Rect& box, const std::function<bool(gfx::Pixel)>& test, int* inked) {
  int passing = 0;
  *inked = 0;
  for (int y = static_cast<int>(box.minY()); y < box.maxY(); ++y) {
    for (int x = static_cast<int>(box.minX()); x < box.maxX(); ++x) {
      gfx::Pixel p = pixelAt(image, x, y);
      if (p.a < 200 || std::min({p.r, p.g, p.b}) > 100) continue;
      ++*inked;
      passing += test(p);
    }
  }
  return *inked ? static_cast<double>(passing) / *inked : 0;
}

TEST_F(ScreenText, ALabelsAttributedRangesShowInTheirColoursAndUnderlines) {
  // "秘密 link": the first word red, the link blue and underlined, on white.
  ns::MutableAttributedString text("秘密 link", ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(30))}});
  text.addAttribute(ui::kForegroundColorAttributeName, ui::colorValue(Color::redColor()), ns::Range{0, 3});
  text.addAttribute(ui::kForegroundColorAttributeName, ui::colorValue(Color::blueColor()), ns::Range{3, 4});
  text.addAttribute(ui::kUnderlineStyleAttributeName, int64_t{1}, ns::Range{3, 4});
  auto label = std::make_shared<ui::Label>(Rect(0, 0, 200, 40));
  label->setBackgroundColor(Color::whiteColor());
  label->setAttributedText(text);
  EXPECT_EQ("秘密 link", label->text());

  gfx::RecordingContext recording;
  ui::renderView(*label, recording);
  auto runs = recording.commandsOfKind(gfx::DrawCommand::Kind::Glyphs);
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ("秘密 ", runs[0].text);
  EXPECT_EQ(Color::redColor(), runs[0].color);
  EXPECT_EQ("link", runs[1].text);

  const std::string path = (std::filesystem::temp_directory_path() / "screenkit_label.png").string();
  ASSERT_TRUE(ui::writeSnapshotPNG(*label, path, 1));
  auto image = gfx::Image::imageWithContentsOfFile(path);
  ASSERT_TRUE(image && image->hasPixels());
  // Under the red word: ink, and all of it red.
  int inked = 0;
  const Rect word = runs[0].glyphs[0].box.unionWith(runs[0].glyphs[1].box);
  EXPECT_GT(inkShare(*image, word, [](gfx::Pixel p) { return p.r > 200 && p.g < 100 && p.b < 100; }, &inked), 0.95);
  EXPECT_GT(inked, 100);
  // The link: blue ink, and an underline running below its baseline across its whole width.
  const Rect link = runs[1].rect;
  EXPECT_GT(inkShare(*image, link, [](gfx::Pixel p) { return p.b > 200 && p.r < 100 && p.g < 100; }, &inked), 0.95);
  const int underlineY = static_cast<int>(runs[1].glyphs[0].baseline + 3 + 0.5);
  for (int x = static_cast<int>(link.minX()) + 1; x < link.maxX() - 1; x += 4) {
    EXPECT_GT(pixelAt(*image, x, underlineY).b, 200) << x;
  }
  std::filesystem::remove(path);
}

TEST_F(ScreenText, BackgroundsStrikeThroughsAndTruncationAreDrawnByTheOneDrawer) {
  ns::MutableAttributedString text("abc def ghi jkl", ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(10))}});
  text.addAttribute(ui::kBackgroundColorAttributeName, ui::colorValue(Color::yellowColor()), ns::Range{0, 3});
  text.addAttribute(ui::kStrikethroughStyleAttributeName, int64_t{1}, ns::Range{4, 3});
  auto label = std::make_shared<ui::Label>(Rect(0, 0, 40, 20));
  label->setAttributedText(text);
  gfx::RecordingContext recording;
  ui::renderView(*label, recording);
  auto fills = recording.commandsOfKind(gfx::DrawCommand::Kind::Fill);
  ASSERT_GE(fills.size(), 2u);
  // The background: behind the first run, as wide as "abc" (15 points), the line's height.
  EXPECT_EQ(Color::yellowColor(), fills[0].color);
  EXPECT_DOUBLE_EQ(15, fills[0].rect.width());
  EXPECT_DOUBLE_EQ(12, fills[0].rect.height());
  // The strike-through: a thin bar across "def", half an x-height above the baseline.
  auto runs = recording.commandsOfKind(gfx::DrawCommand::Kind::Glyphs);
  const gfx::DrawCommand* strike = nullptr;
  for (const auto& fill : fills) {
    if (fill.rect.height() < 1 && fill.rect.minX() > 15) strike = &fill;
  }
  ASSERT_TRUE(strike);
  EXPECT_DOUBLE_EQ(15, strike->rect.width());
  // One line in 40 points: the tail is cut with "…".
  std::string shown;
  for (const auto& run : runs) shown += run.text;
  EXPECT_EQ("abc def…", shown);
}

TEST_F(ScreenText, PlainTextSetLaterReplacesTheAttributedText) {
  auto label = std::make_shared<ui::Label>(Rect(0, 0, 100, 20));
  label->setAttributedText(ns::AttributedString("a", {{ui::kForegroundColorAttributeName, ui::colorValue(Color::redColor())}}));
  label->setTextColor(Color::greenColor());
  EXPECT_EQ(Color::greenColor(), ui::foregroundColorOf(label->attributedText().attributesAtIndex(0)))
      << "a colour set later covers the attributed text";
  label->setText("plain");
  EXPECT_FALSE(label->hasAttributedText());
  EXPECT_EQ("plain", label->attributedText().string());
}

// One delegate for all three kinds of text input: records what it was asked and refuses what
// the test says.
struct Asked : ui::TextFieldDelegate, ui::TextViewDelegate, ui::SearchBarDelegate {
  std::vector<std::string> calls;
  std::string refuse = "\x01";
  bool decide(ns::utf16::Range range, const std::string& replacement) {
    calls.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + replacement);
    return replacement != refuse;
  }
  bool textField(ui::TextField&, ns::utf16::Range r, const std::string& s) override { return decide(r, s); }
  bool textView(ui::TextView&, ns::utf16::Range r, const std::string& s) override { return decide(r, s); }
  bool searchBarShouldChangeTextInRange(ui::SearchBar&, ns::utf16::Range r, const std::string& s) override {
    return decide(r, s);
  }
  void textViewDidChange(ui::TextView& view) override { calls.push_back("changed " + view.text()); }
  void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override { calls.push_back("changed " + text); }
};

TEST_F(ScreenText, FieldsTextViewsAndSearchBarsTypeAlikeAndAskTheirDelegates) {
  auto delegate = std::make_shared<Asked>();
  auto field = std::make_shared<ui::TextField>(Rect(0, 0, 200, 30));
  field->setDelegate(delegate);
  auto view = std::make_shared<ui::TextView>(Rect(0, 0, 200, 100));
  view->setDelegate(delegate);
  auto bar = std::make_shared<ui::SearchBar>(Rect(0, 0, 200, 44));
  bar->setDelegate(delegate);
  for (ui::TextInput* input : std::vector<ui::TextInput*>{field.get(), view.get(), bar.get()}) {
    delegate->calls.clear();
    delegate->refuse = "no";
    EXPECT_TRUE(input->insertText("ab"));
    EXPECT_TRUE(input->insertText("😀"));
    EXPECT_FALSE(input->insertText("no"));
    EXPECT_EQ("ab😀", input->text());
    EXPECT_TRUE(input->deleteBackward()) << "the whole surrogate pair goes";
    EXPECT_EQ("ab", input->text());
    EXPECT_TRUE(input->replaceText({0, 99}, "汉"));
    EXPECT_EQ("汉", input->text());
    std::vector<std::string> asked;
    for (const auto& call : delegate->calls) {
      if (call.rfind("changed", 0) != 0) asked.push_back(call);
    }
    EXPECT_EQ((std::vector<std::string>{"0+0:ab", "2+0:😀", "4+0:no", "2+2:", "0+2:汉"}), asked);
  }
  // What a script's typing reaches: the first responder that takes text.
  EXPECT_EQ(nullptr, ui::TextInput::focused());
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  window->addSubview(field);
  window->makeKeyAndVisible();
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(static_cast<ui::TextInput*>(field.get()), ui::TextInput::focused());
  field->resignFirstResponder();
  // A text view types over its selection and tells its delegate after each change.
  view->setText("hello");
  view->setSelectedRange({1, 3});
  delegate->calls.clear();
  EXPECT_TRUE(view->insertText("E"));
  EXPECT_EQ("hEo", view->text());
  EXPECT_EQ((std::vector<std::string>{"1+3:E", "changed hEo"}), delegate->calls);
  view->setEditable(false);
  EXPECT_FALSE(view->insertText("x")) << "a read-only view takes no typing";
}

TEST_F(ScreenText, ATextViewsTypingAttributesStyleWhatIsTyped) {
  auto view = std::make_shared<ui::TextView>(Rect(0, 0, 200, 100));
  view->setText("ab");
  view->setTypingAttributes({{ui::kForegroundColorAttributeName, ui::colorValue(Color::redColor())},
                             {ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(20))}});
  view->insertText("cd");
  ns::AttributedString text = view->attributedText();
  EXPECT_EQ("abcd", text.string());
  EXPECT_EQ(Color::blackColor(), ui::foregroundColorOf(text.attributesAtIndex(0)));
  EXPECT_EQ(Color::redColor(), ui::foregroundColorOf(text.attributesAtIndex(2)));
  EXPECT_EQ(20, ui::fontOf(text.attributesAtIndex(3)).pointSize());
}

TEST_F(ScreenText, ATextViewsContentSizeFollowsItsTextPaddingAndSpacing) {
  // 20-point system font: a line is 24 high; the text container is inset 8 above and below.
  auto view = std::make_shared<ui::TextView>(Rect(0, 0, 105, 50));
  view->setFont(ui::Font::systemFontOfSize(20));
  view->setText("汉字");
  EXPECT_EQ((gfx::Size{105, 24 + 16}), view->contentSize());
  // Five wide characters need 100 points: with 5 of padding at each end they wrap in 105.
  view->setText("汉字汉字汉");
  EXPECT_EQ((gfx::Size{105, 48 + 16}), view->contentSize());
  view->setLineFragmentPadding(0);
  EXPECT_EQ((gfx::Size{105, 24 + 16}), view->contentSize());
  view->setText("汉字汉字汉字");
  view->setLineSpacing(6);
  EXPECT_EQ((gfx::Size{105, 48 + 6 + 16}), view->contentSize());
  EXPECT_EQ(view->contentSize().height, view->sizeThatFits({105, 0}).height);
}

TEST_F(ScreenText, FieldsDrawTheirTextOrTheirPlaceholder) {
  auto field = std::make_shared<ui::TextField>(Rect(0, 0, 200, 40));
  field->setPlaceholder("手机号");
  gfx::RecordingContext empty;
  ui::renderView(*field, empty);
  auto runs = empty.commandsOfKind(gfx::DrawCommand::Kind::Glyphs);
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ("手机号", runs[0].text);
  EXPECT_NE(Color::blackColor(), runs[0].color);

  field->setText("138");
  field->setSecureTextEntry(true);
  gfx::RecordingContext typed;
  ui::renderView(*field, typed);
  runs = typed.commandsOfKind(gfx::DrawCommand::Kind::Glyphs);
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ("•••", runs[0].text);
  EXPECT_NEAR(20, runs[0].rect.midY(), 1) << "one line, centred";
}

TEST(Calendar, FieldsOfAMomentInTheLocalZone) {
  struct Case {
    double seconds;
    int64_t offset;
    ns::DateComponents want;
  } cases[] = {
      {0, 0, {1970, 1, 1, 5, 0, 0, 0}},
      {0, 8 * 3600, {1970, 1, 1, 5, 8, 0, 0}},
      {-1, 0, {1969, 12, 31, 4, 23, 59, 59}},
      // 2024-02-29 23:30 UTC is already 1 March, a Friday, in Beijing.
      {1709249400, 8 * 3600, {2024, 3, 1, 6, 7, 30, 0}},
      {1709249400, -5 * 3600, {2024, 2, 29, 5, 18, 30, 0}},
  };
  for (const auto& c : cases) {
    ns::setLocalTimeZoneOffsetForTesting(c.offset);
    EXPECT_EQ(c.want, ns::localDateComponents(ns::Date{c.seconds})) << c.seconds << " at " << c.offset;
  }
  ns::setLocalTimeZoneOffsetForTesting(std::nullopt);
}

}  // namespace
