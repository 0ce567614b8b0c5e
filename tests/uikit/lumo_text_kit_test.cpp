// The tag-markup text kit: parsing into ranges of the displayed text, the shortcuts, rendering
// into labels and text views with a style sheet nib, spacers, floating pictures and their reuse,
// minimum line heights, and measuring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/device.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_view.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/grv_text_kit.h"
#include "src/uikit/grv_view.h"
#include "src/uikit/lumo_text_kit.h"
#include "src/uikit/lumo_text_kit_system_function.h"
#include "tests/support/main_loop.h"

// A picture plug-in of the tests' own: writes down the picture views it is handed.
class PicturePlugin : public ns::Object {
  NS_DECLARE_CLASS(PicturePlugin)
 public:
  // Adds the "plugin:" method to the class by name, so it must run before the plugin is registered
  // with the kit, as the reuse test does.
  static void registerMethods() {
    // The single argument is a dictionary with the picture view and the attributed string; views
    // pile up across calls in order, while sawString keeps only the last call's answer.
    staticClass().addMethod("plugin:", [](ns::Object& self, const ns::Array& arguments) {
      auto& plugin = static_cast<PicturePlugin&>(self);
      const ns::Dictionary* argument = arguments.at(0).asDictionary();
      plugin.imageViews.push_back(argument->get("imageView").objectAs<ui::ImageView>());
      plugin.sawString = argument->get("string").objectAs<ns::AttributedString>() != nullptr;
      return ns::Value();
    });
  }
  std::vector<std::shared_ptr<ui::ImageView>> imageViews;
  bool sawString = false;
};
NS_DEFINE_CLASS(PicturePlugin, ns::Object)

namespace {

const std::string kFeff = "\xEF\xBB\xBF";
// Name of the style sheet nib that the fixture writes into the temporary bundle.
constexpr const char* kSheet = "TextKitStyles";

// "default" and "b" labels, an "em" text view, and a label without a style name.
constexpr const char* kSheetJson = R"({"objects": [{"class": "UIView", "frame": [0, 0, 320, 200], "subviews": [
  {"class": "UILabel", "accessibilityLabel": "default", "text": "sample",
   "font": {"name": "Helvetica", "size": 12}, "textColor": "#333333"},
  {"class": "UILabel", "accessibilityLabel": "b", "text": "bold",
   "font": {"name": "Helvetica-Bold", "size": 12}, "textColor": "#FF0000"},
  {"class": "UITextView", "accessibilityLabel": "em", "text": "em", "font": {"name": "Helvetica", "size": 14}},
  {"class": "UILabel", "text": "unnamed", "font": {"name": "Helvetica", "size": 30}}
]}]})";

// A plain copy of a parsed scheme, so lists of them compare and print in gtest messages.
struct Scheme {
  std::string name;
  ns::Range range;
  ns::Dictionary params;
};

std::vector<Scheme> parse(const std::string& text) {
  std::vector<Scheme> out;
  for (const auto& s : LumoTextKit::rangesWithKitText(text)) out.push_back({s->name(), s->range(), s->params()});
  return out;
}

// Compares name, range and parameters together, so a scheme with the right range but a lost
// attribute still fails.
bool operator==(const Scheme& a, const Scheme& b) { return a.name == b.name && a.range == b.range && a.params == b.params; }

std::ostream& operator<<(std::ostream& os, const Scheme& s) {
  return os << s.name << "(" << s.range.location << "," << s.range.length << ")" << ns::Value(s.params).description();
}

TEST(LumoTextKitParsing, RangesCountCharactersOfTheDisplayedText) {
  struct Case {
    std::string markup;
    std::string displayed;
    std::vector<Scheme> schemes;
  };
  // Ranges count UTF-16 units of the displayed text: in the last case 秘密 takes 2 units and the
  // emoji another 2, giving {2, 2}; in the attribute case "bad" and "a=b=c" are dropped and q
  // keeps only "\"1".
  const Case cases[] = {
      {"Hello <a href=x>you</a>", "Hello you", {{"a", {6, 3}, {{"href", "x"}}}}},
      {"<b>x<a href=y>link</a></b>", "xlink", {{"b", {0, 5}, {}}, {"a", {1, 4}, {{"href", "y"}}}}},
      {"<B>up</b>", "up", {{"B", {0, 2}, {}}}},
      {"<i>1</i><b>2</b><i>3</i>", "123", {{"i", {0, 1}, {}}, {"b", {1, 1}, {}}, {"i", {2, 1}, {}}}},
      {"<b>one\ntwo</b>", "one\ntwo", {{"b", {0, 7}, {}}}},
      // A name is a whole name: <a doesn't open <abbr>.
      {"<abbr>z</abbr><a href=1>y</a>", "zy", {{"abbr", {0, 1}, {}}, {"a", {1, 1}, {{"href", "1"}}}}},
      // Attributes: key=value pieces one space apart; quotes stay; anything else is ignored.
      {"<x k=v bad a=b=c q=\"1 2\" >t</x>", "t", {{"x", {0, 1}, {{"k", "v"}, {"q", "\"1"}}}}},
      // Left unclosed: no scheme, and the ranges after it are not moved by it.
      {"<b>unclosed <a href=x>link</a>", "unclosed link", {{"a", {9, 4}, {{"href", "x"}}}}},
      // A lone "<" hides text up to the next ">"; the range still lies within the displayed text.
      {"a < b <i>c</i>", "a c", {{"i", {3, 0}, {}}}},
      // A tag never spans lines.
      {"<a\nhref=x>y</a>", "<a\nhref=x>y", {}},
      {"</a>x", "x", {}},
      {"<>", "", {}},
      {"", "", {}},
      {"<", "<", {}},
      {"秘密<b>😀</b>", "秘密😀", {{"b", {2, 2}, {}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LumoTextKit::stringWithoutTags(c.markup), c.displayed) << c.markup;
    // The length helper must agree with the UTF-16 length of the stripped text, not its byte
    // count.
    EXPECT_EQ(LumoTextKit::stringLengthWithoutTags(c.markup), ns::utf16::length(c.displayed)) << c.markup;
    EXPECT_EQ(parse(c.markup), c.schemes) << c.markup;
  }
  // Closing tags are not listed; opening tags are, repeats included, in order.
  EXPECT_EQ(LumoTextKit::allTagsWithKitText("<a x><b></b><a>"), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(LumoTextKitParsing, ShortcutsBecomeSpacersOfBoundedWidth) {
  const std::string dots36(36, '.');
  const std::string dots144(144, '.');
  struct Case {
    std::string markup;
    std::string rewritten;
  };
  // Gaps and pictures get about 3.6 dots per point (10 → 36, 40 → 144, the 200 content width →
  // 720); the huge gap is cut to 29489, the two 8000 gaps split about that total (28798 and 692),
  // and the picture, with nothing left, gets a single space.
  const Case cases[] = {
      {"<h20>", "<space height=20>" + kFeff + "</space>"},
      {"<w10>", "<space width=36>" + kFeff + dots36 + "</space>"},
      {"x<img src=logo width=40 height=40>y",
       "x<image src=logo width=40 height=40>" + kFeff + dots144 + "</image>y"},
      {"<img src=logo>", "<image src=logo>" + kFeff + " </image>"},
      // The whole content width (200 here) for "100%".
      {"<img src=a width=100%>", "<image src=a width=100%>" + kFeff + std::string(720, '.') + "</image>"},
      {"<w10><w10>", "<space width=36>" + kFeff + dots36 + "</space><space width=36>" + kFeff + dots36 + "</space>"},
      {"<h> <hr> <w1 <img", "<h> <hr> <w1 <img"},
      // The gaps of one text share a bounded width: later ones get what is left.
      {"<w99999999999999999999999>", "<space width=29489>" + kFeff + std::string(29489, '.') + "</space>"},
      {"<w8000><w8000><img width=9>",
       "<space width=28798>" + kFeff + std::string(28798, '.') + "</space><space width=692>" + kFeff +
           std::string(692, '.') + "</space><image width=9>" + kFeff + " </image>"},
  };
  // 200 is the content width that "100%" and the shared cap are measured against.
  for (const Case& c : cases) EXPECT_EQ(LumoTextKit::textPreTreatment(c.markup, 200), c.rewritten) << c.markup;
}

class TextKitTest : public qmtest::MainLoopTest {
 protected:
  // Builds a bundle on disk with the style nib and a 4×4 PNG named logo, points the main bundle
  // and image lookup at it, and clears the kit's shared state so no test sees styles or functions
  // from another.
  TextKitTest() {
    folder_ = ns::paths::temporary() + "/bundle";
    std::filesystem::create_directories(folder_ + "/nibs");
    std::ofstream(folder_ + "/nibs/" + kSheet + ".json") << kSheetJson;
    gfx::BitmapContext context(gfx::Size{4, 4}, 1);
    auto png = gfx::PNGRepresentation(*context.image());
    std::ofstream(folder_ + "/logo.png", std::ios::binary) << ns::stringFromData(*png);
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(folder_));
    gfx::Image::setResourceDirectory(folder_);
    // Both the view additions and the kit singleton hold state between tests; they are cleared
    // before each test and again after it.
    GRVView::resetAdditionValuesForTesting();
    LumoTextKit::resetForTesting();
  }
  // Undoes the setup in reverse and resets the device as well, since some tests lower the system
  // version.
  ~TextKitTest() override {
    LumoTextKit::resetForTesting();
    GRVView::resetAdditionValuesForTesting();
    gfx::Image::setResourceDirectory("");
    ns::Bundle::setMainBundle(nullptr);
    ui::Device::resetForTesting();
  }

  // Renders and waits for the main-queue half of the rendering.
  void render(const ui::ViewPtr& view, const std::string& markup) {
    // The kit hides the view while it renders and shows it once the main-queue part is done, so
    // visibility marks completion.
    GRVTextKit::textKitRendWithXib(view, kSheet, markup);
    EXPECT_TRUE(view->isHidden());
    ASSERT_TRUE(pumpUntil([&] { return !view->isHidden(); }));
  }

  // Only direct subviews are looked at, which is where the kit places picture views.
  static std::vector<std::shared_ptr<ui::ImageView>> pictures(const ui::View& view) {
    std::vector<std::shared_ptr<ui::ImageView>> out;
    for (const auto& subview : view.subviews()) {
      if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(subview)) out.push_back(picture);
    }
    return out;
  }

  // Constructed before the body runs, so a temporary home exists before the bundle folder is made.
  ns::paths::ScopedTemporaryHome home_;
  std::string folder_;
};

TEST_F(TextKitTest, LinkAndNestedStylesLandOnTheContentRange) {
  auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 200, 40));
  render(label, "Hello <b><a href=x>you</a></b>");
  ns::AttributedString text = label->attributedText();
  EXPECT_EQ(text.string(), "Hello you");

  ns::Attributes plain = text.attributesAtIndex(0);
  EXPECT_EQ(ui::fontOf(plain), ui::Font::fontWithName("Helvetica", 12));
  EXPECT_EQ(ui::foregroundColorOf(plain), gfx::Color::rgba(0x33 / 255.0, 0x33 / 255.0, 0x33 / 255.0));
  EXPECT_TRUE(plain.get(ui::kLinkAttributeName).isNil());

  ns::Range inner;
  ns::Attributes link = text.attributesAtIndex(6, &inner);
  // The link covers exactly "you" (6, 3), and nesting inside <b> also gives it the bold sheet's
  // font and red colour.
  EXPECT_EQ(inner, (ns::Range{6, 3}));
  EXPECT_EQ(ui::fontOf(link), ui::Font::fontWithName("Helvetica-Bold", 12));
  EXPECT_EQ(ui::foregroundColorOf(link), gfx::Color::redColor());
  EXPECT_EQ(link.get(ui::kLinkAttributeName), ns::Value("x"));
  // On the default device version, links carry no underline.
  EXPECT_EQ(link.get(ui::kUnderlineStyleAttributeName).int64Value(), 0);

  // The sheet is loaded once; its unnamed sample is no style.
  auto kit = LumoTextKit::shareInstance();
  // A second load returns the same object, so the sheet is parsed once and cached.
  EXPECT_EQ(kit->loadXib(kSheet), kit->loadXib(kSheet));
  EXPECT_TRUE(kit->styleAttributes(kSheet, "em").has_value());
  EXPECT_EQ(kit->loadAttributes(*kit->loadXib(kSheet)).size(), 3u);
}

TEST_F(TextKitTest, BeforeSystemVersion7LinksAreUnderlinedAndLinesTaller) {
  // The kit is reset after the version change so the new line factor of 1.2 is taken up.
  ui::Device::currentDevice()->setSystemVersion("6.1");
  LumoTextKit::resetForTesting();
  EXPECT_DOUBLE_EQ(LumoTextKit::shareInstance()->lineFactor(), 1.2);
  auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 200, 40));
  render(label, "Hello <a href=x>you</a> and <link href=>none</link>");
  ns::AttributedString text = label->attributedText();
  EXPECT_EQ(text.attributesAtIndex(7).get(ui::kUnderlineStyleAttributeName).int64Value(), 1);
  // A blank href adds no link.
  EXPECT_TRUE(text.attributesAtIndex(text.length() - 1).get(ui::kLinkAttributeName).isNil());
}

TEST_F(TextKitTest, SpacersMakeTallLinesAndWideGaps) {
  auto kit = LumoTextKit::shareInstance();
  // A height-only spacer becomes one strut character whose font sets the line height to 20 and
  // whose colour is clear.
  auto tall = kit->attributedStringWithXib(kSheet, "<h20>", 200, nullptr);
  ASSERT_EQ(tall->length(), 1u);
  ui::Font strut = ui::fontOf(tall->attributesAtIndex(0));
  EXPECT_EQ(strut.familyName(), "Helvetica");
  EXPECT_NEAR(strut.lineHeight(), 20, 1e-9);
  EXPECT_EQ(ui::foregroundColorOf(tall->attributesAtIndex(0)), gfx::Color::clearColor());

  auto wide = kit->attributedStringWithXib(kSheet, "a<w10>b", 200, nullptr);
  // The 36 dots of a 10-point gap follow "a" and the strut; range {2, 36} skips both to measure
  // the dots alone.
  EXPECT_EQ(wide->string(), "a" + kFeff + std::string(36, '.') + "b");
  ns::AttributedString gap = wide->attributedSubstringFromRange(ns::Range{2, 36});
  double gapWidth = ui::boundingRectWithSize(gap, gfx::Size{1000, 1000}, ui::StringDrawingOptions::None).size.width;
  // 36 dots measure close to 10 points, within the 0.2 tolerance.
  EXPECT_NEAR(gapWidth, 10, 0.2);
}

TEST_F(TextKitTest, PictureSitsOverItsSpacerAtTheEndOfTheText) {
  auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 200, 100));
  render(label, "ab<img src=logo width=40 height=40>");
  auto placed = pictures(*label);
  ASSERT_EQ(placed.size(), 1u);
  auto picture = placed[0];

  // The last line is "ab" (Helvetica 12: 12 points), the strut (no width) and 144 full stops in
  // 1-point Helvetica (40.32): the picture ends there. The strut makes the line 40 tall, so the
  // picture's bottom is the text's bottom.
  ns::AttributedString text = label->attributedText();
  // With 144 dots at 0.28 each, the line ends at 12 + 40.32 = 52.32, so the 40-wide picture should
  // start at 12.32.
  gfx::Point end = LumoTextKitSystemFunction::cursorOffset(label, text);
  EXPECT_NEAR(end.x, 12 + 144 * 0.28, 1e-6);
  gfx::Rect frame = picture->frame();
  EXPECT_NEAR(frame.origin.x, end.x - 40, 1e-6);
  EXPECT_NEAR(frame.origin.y + frame.size.height, end.y, 1e-6);
  EXPECT_EQ(frame.size, (gfx::Size{40, 40}));
  EXPECT_EQ(picture->image(), gfx::Image::imageNamed("logo"));
  EXPECT_FALSE(picture->isHidden());
  EXPECT_EQ(picture->tag(), 0);
  EXPECT_TRUE(picture->clipsToBounds());
  EXPECT_EQ(picture->contentMode(), ui::ContentMode::ScaleAspectFill);
  // The picture is pinned to the top-left, keeping its place when the text view grows to the right
  // or downward.
  EXPECT_EQ(picture->autoresizingMask(),
            unsigned{ui::UIViewAutoresizingFlexibleRightMargin | ui::UIViewAutoresizingFlexibleBottomMargin});
}

TEST_F(TextKitTest, PictureViewsAreReusedAndTheSpareOnesHidden) {
  PicturePlugin::registerMethods();
  auto plugin = std::make_shared<PicturePlugin>();
  LumoTextKit::shareInstance();
  // Registers the plugin under the kit's name for picture handling; the kit instance is made first
  // so registration has a kit to attach to.
  LumoTextKit::functionRegisterWithName("image_plugin", plugin, "plugin:");

  auto textView = std::make_shared<ui::TextView>(gfx::Rect(0, 0, 200, 100));
  GRVTextKit::setMinLineHeight(textView, 18);
  // 18 is the height used for any picture that gives no height; the second picture's source has no
  // file, so its placeholder is the logo.
  render(textView, "x<img src=logo width=10>y<img placeholder=logo src=nothing width=100%>");
  auto first = pictures(*textView);
  ASSERT_EQ(first.size(), 2u);
  // No height asked: the view's minimum line height; "100%": the content width (200 - 8).
  EXPECT_EQ(first[0]->frame().size, (gfx::Size{10, 18}));
  EXPECT_EQ(first[1]->frame().size, (gfx::Size{192, 18}));
  EXPECT_EQ(GRVImageView::placeHolderImage(*first[1]), gfx::Image::imageNamed("logo"));
  // The plugin is handed both picture views, in the order they appear in the text.
  EXPECT_EQ(plugin->imageViews, first);
  EXPECT_TRUE(plugin->sawString);

  render(textView, "only <img src=logo width=10 height=10> one");
  auto second = pictures(*textView);
  ASSERT_EQ(second.size(), 2u);
  // The same view objects come back: the one still needed is reused, the spare one is hidden
  // rather than removed.
  EXPECT_EQ(second, first);
  EXPECT_FALSE(second[0]->isHidden());
  EXPECT_EQ(second[0]->frame().size, (gfx::Size{10, 10}));
  EXPECT_TRUE(second[1]->isHidden());
  // The 10-point picture leaves a strut and 36 dots in the plain text, between "only " and " one".
  EXPECT_EQ(textView->text(), "only " + kFeff + std::string(36, '.') + " one");
}

TEST_F(TextKitTest, MinimumLineHeightByParagraphStyleOrByStruts) {
  ns::AttributedString text("one two three four five six",
                            ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::fontWithName("Helvetica", 12))}});
  // Each copy is changed in place, so the original text stays available for the line count later
  // on.
  ns::AttributedString styled(text);
  // On the default version the minimum line height is set through a paragraph style and the
  // characters stay unchanged.
  LumoTextKit::textKitMinLineHeight(30, styled, gfx::Rect(0, 0, 60, 1000));
  auto style = ui::paragraphStyleFromValue(styled.attribute(ui::kParagraphStyleAttributeName, 0));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->minimumLineHeight, 30);
  EXPECT_EQ(styled.string(), text.string());

  ns::AttributedString empty;
  // Empty text is left empty, with no style or strut added.
  LumoTextKit::textKitMinLineHeight(30, empty, gfx::Rect(0, 0, 60, 1000));
  EXPECT_TRUE(empty.empty());

  // From version 6.0 the kit reaches the same height by inserting struts instead, so it must be
  // reset to pick up the version.
  ui::Device::currentDevice()->setSystemVersion("6.0");
  LumoTextKit::resetForTesting();
  ns::AttributedString strutted(text);
  LumoTextKit::textKitMinLineHeight(30, strutted, gfx::Rect(0, 0, 60, 1000));
  // The unstrutted text laid out in a 60-wide frame gives the number of lines the struts are
  // counted against.
  size_t lines = ui::Framesetter(text).createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, 60, 1000)).lines().size();
  ASSERT_GT(lines, 1u);
  // One strut per line: the text grows by exactly the line count.
  EXPECT_EQ(strutted.length(), text.length() + lines);
  // Every strut is one character into its line, in a font making the line 30 tall.
  EXPECT_EQ(strutted.units()[1], u'\uFEFF');
  // The strut's line height is 30 × 1.15 / 1.2 = 28.75, the factor 1.2 being this version's line
  // factor.
  EXPECT_NEAR(ui::fontOf(strutted.attributesAtIndex(1)).lineHeight(), 30 * 1.15 / 1.2, 1e-9);
}

TEST_F(TextKitTest, MeasuringATextViewAddsItsInsetsAtTheOrigin) {
  auto kit = LumoTextKit::shareInstance();
  auto styled = kit->attributedStringWithXib(kSheet, "Hello <b>world</b>", 192, nullptr);
  gfx::Rect bare = ui::boundingRectWithSize(*styled, gfx::Size{192, 500}, ui::StringDrawingOptions::UsesLineFragmentOrigin);

  // With the flag set, the measured rect stays at the origin and is the bare text bounds enlarged
  // by the text view's insets.
  gfx::Rect rect = GRVTextKitString::rectForTextKitRendedWithXibName(
      "Hello <b>world</b>", kSheet, gfx::Size{200, 500}, ui::StringDrawingOptions::UsesLineFragmentOrigin, true, {});
  EXPECT_EQ(rect.origin, (gfx::Point{0, 0}));
  // The content width is 200 − 8 = 192, so the bare text is laid out at 192 and then 8 wide and 22
  // tall are added back.
  EXPECT_DOUBLE_EQ(rect.size.width, bare.size.width + 8);
  EXPECT_DOUBLE_EQ(rect.size.height, bare.size.height + 22);

  gfx::Rect tall = GRVTextKitString::rectForTextKitRendedWithXibName(
      "a\nb", kSheet, gfx::Size{200, 500}, ui::StringDrawingOptions::UsesLineFragmentOrigin, false,
      ns::Dictionary{{"minLineHeight", 30}});
  // Two lines with a minimum height of 30 each give a height of at least 60.
  EXPECT_GE(tall.size.height, 60);
}

TEST_F(TextKitTest, BadMarkupAndAMissingSheetRenderPlainText) {
  auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 200, 40));
  // The sheet name is unknown, so no style can load; the view still has to show text.
  GRVTextKit::textKitRendWithXib(label, "NoSuchSheet", "<b>never closed <img src=x <w3");
  ASSERT_TRUE(pumpUntil([&] { return !label->isHidden(); }));
  // The unclosed <b> is dropped, while "<img src=x" and "<w3", never closed, stay as literal text.
  EXPECT_EQ(label->text(), "never closed <img src=x <w3");
  EXPECT_EQ(LumoTextKit::shareInstance()->loadXib("NoSuchSheet"), nullptr);

  // Empty markup, and a tag function whose owner lacks its method, are no faults either.
  LumoTextKit::functionRegisterWithName("b", std::make_shared<PicturePlugin>(), "missing:");
  render(label, "");
  EXPECT_EQ(label->text(), "");
  render(label, "<b>x</b>");
  EXPECT_EQ(label->text(), "x");
}

TEST_F(TextKitTest, AutoFitSizesTheViewOneMillisecondLater) {
  auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 200, 40));
  // The extra true argument asks for the view to be sized to its text after rendering.
  GRVTextKit::textKitRendWithXib(label, kSheet, "fit me", true);
  ASSERT_TRUE(pumpUntil([&] { return !label->isHidden(); }));
  EXPECT_EQ(label->frame().size.width, 200);
  // Nothing resizes until the clock moves 1 ms past the render; after that the next pump applies
  // the fitted size.
  clock_->advance(0.001);
  ASSERT_TRUE(pumpUntil([&] { return label->frame().size.width != 200; }));
  // The fitted size is whatever sizeThatFits reports with no size limit.
  EXPECT_EQ(label->frame().size, label->sizeThatFits(gfx::Size{0, 0}));
}

}  // namespace
