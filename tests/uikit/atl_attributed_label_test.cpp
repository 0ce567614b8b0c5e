/*
 * Tests for ATLAttributedLabel that drive a real label inside a window through the test main loop,
 * checking link hit-testing, touch handling, delegate dispatch, drawing, sizing, attribute merging
 * and archiving. Each test builds or reuses a label, sets text and links, then either taps through
 * the window, records drawing into a RecordingContext, or reads back the label's attributed
 * strings. RecordingDelegate logs every delegate call as a short string so expected call sequences
 * can be compared as vectors. TouchLog sits under the label and logs whichever touches the label
 * passes on. All expected coordinates come from the fixed font metrics described below.
 */
#include "src/uikit/atl_attributed_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/graphics/recording_context.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

// Text is measured by the kit's font model: in the 10-point system font lower-case letters are 5
// wide, spaces 2.5, wide characters 10, "…" 6; a line is 12 high (ascender 9.5, descender 2.5).
namespace {

using gfx::Point;
using gfx::Rect;
using Kind = gfx::DrawCommand::Kind;
using Selector = ATLAttributedLabelDelegate::Selector;
// Returned by characterIndexAtPoint when the point falls on no glyph, such as in an inset or below
// the last line.
constexpr size_t kNotFound = ns::utf16::kNotFound;

// Writes down every call, and implements the methods it is told to.
class RecordingDelegate : public ATLAttributedLabelDelegate {
 public:
  // The selectors listed here are the only ones responds() reports, so a test can mimic a delegate
  // that implements only some of the optional methods.
  explicit RecordingDelegate(std::vector<Selector> implemented = {}) : implemented_(std::move(implemented)) {}
  // Linear search over a short list; a selector listed twice is still just reported as
  // implemented.
  bool responds(Selector s) const override {
    return std::find(implemented_.begin(), implemented_.end(), s) != implemented_.end();
  }
  void attributedLabelDidSelectLinkWithURL(ATLAttributedLabel&, const ns::URL& url) override {
    // Each logged string is the kind of link followed by one field that identifies it, so a whole
    // expected sequence can be compared in a single EXPECT_EQ.
    calls.push_back("url " + url.absoluteString());
  }
  void attributedLabelDidSelectLinkWithAddress(ATLAttributedLabel&, const ns::Dictionary& components) override {
    calls.push_back("address " + components.get("City").stringValue());
  }
  void attributedLabelDidSelectLinkWithPhoneNumber(ATLAttributedLabel&, const std::string& phone) override {
    calls.push_back("phone " + phone);
  }
  void attributedLabelDidSelectLinkWithDate(ATLAttributedLabel&, ns::Date date) override {
    // Seconds are cut to a whole number, so ns::Date(1000) logs as "date 1000".
    calls.push_back("date " + std::to_string(static_cast<int64_t>(date.secondsSince1970)));
  }
  void attributedLabelDidSelectLinkWithDateTimeZoneDuration(ATLAttributedLabel&, ns::Date date, const std::string& zone,
                                                            double duration) override {
    // The zone and the duration follow the date, with the duration cut to an int: a 60-second
    // duration logs as "date 1000 <zone> 60".
    calls.push_back("date " + std::to_string(static_cast<int64_t>(date.secondsSince1970)) + " " + zone + " " +
                    std::to_string(static_cast<int>(duration)));
  }
  void attributedLabelDidSelectLinkWithTransitInformation(ATLAttributedLabel&, const ns::Dictionary& components) override {
    calls.push_back("transit " + components.get("Flight").stringValue());
  }
  void attributedLabelDidSelectLinkWithTextCheckingResult(ATLAttributedLabel&, const ns::TextCheckingResult& r) override {
    // The result type is logged as its number, which lets the general-method entry be told apart
    // from every specific one.
    calls.push_back("result " + std::to_string(static_cast<uint64_t>(r.resultType())));
  }
  std::vector<std::string> calls;

 private:
  std::vector<Selector> implemented_;
};

// Passed to the fixture's delegate, so each link kind reaches its own specific method unless a
// test installs a narrower delegate.
const std::vector<Selector> kEverySelector = {
    Selector::DidSelectLinkWithURL,  Selector::DidSelectLinkWithAddress,
    Selector::DidSelectLinkWithPhoneNumber, Selector::DidSelectLinkWithDate,
    Selector::DidSelectLinkWithDateTimeZoneDuration, Selector::DidSelectLinkWithTransitInformation,
    Selector::DidSelectLinkWithTextCheckingResult};

// A plain view under the label that writes down the touches passed on to it.
class TouchLog : public ui::View {
 public:
  explicit TouchLog(const Rect& frame) : View(frame) {}
  // Only touch phases are kept, not the touch points; a test checks which phases the label
  // forwarded and in what order.
  void touchesBegan(const std::vector<ui::Touch>&) override { phases.push_back("began"); }
  void touchesEnded(const std::vector<ui::Touch>&) override { phases.push_back("ended"); }
  std::vector<std::string> phases;
};

// Dereferences the parsed URL directly, so it is meant only for the well-formed literals the tests
// pass.
ns::URL url(const std::string& text) { return *ns::URL::URLWithString(text); }

// "read the terms now": "terms" covers x 40 to 65.
constexpr const char* kText = "read the terms now";
// Location 9 and length 5 cover "terms": "read " is 20 + 2.5 = 22.5 wide and "the " adds 15 + 2.5,
// giving 40 to 65.
constexpr ns::Range kTerms{9, 5};

// Every test gets a 320x480 window holding a full-size TouchLog with a 200x40 label at its origin.
// Touches that the label does not keep therefore reach under_, and the label's delegate implements
// every selector.
class AttributedLabelTest : public qmtest::MainLoopTest {
 protected:
  AttributedLabelTest() {
    window_ = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
    under_ = std::make_shared<TouchLog>(Rect(0, 0, 320, 480));
    window_->addSubview(under_);
    window_->makeKeyAndVisible();
    // The label sits inside under_ rather than directly in the window, so that under_ is where
    // forwarded touches land.
    label_ = makeLabel(Rect(0, 0, 200, 40));
    under_->addSubview(label_);
    delegate_ = std::make_shared<RecordingDelegate>(kEverySelector);
    label_->setDelegate(delegate_);
  }

  // Fixes the 10-point system font that every worked number relies on; zero lines lets text wrap
  // onto as many lines as it needs, as the sizing test's three-line case shows.
  static std::shared_ptr<ATLAttributedLabel> makeLabel(const Rect& frame) {
    auto label = std::make_shared<ATLAttributedLabel>(frame);
    label->setFont(ui::Font::systemFontOfSize(10));
    label->setNumberOfLines(0);
    return label;
  }

  // The colour of the link's text as the label would draw it now.
  gfx::Color colorAt(size_t index) const {
    // Reads renderedAttributedText, which carries the link, active-link and inactive-link styling,
    // whereas attributedText keeps the text as it was set.
    return ui::foregroundColorOf(label_->renderedAttributedText()->attributesAtIndex(index));
  }

  // Installs a RecordingContext as the current context only for this scope, so drawRect's output
  // is captured as a list of commands instead of pixels.
  static std::vector<gfx::DrawCommand> draw(ATLAttributedLabel& label) {
    gfx::RecordingContext context;
    gfx::ScopedCurrentContext current(&context);
    label.drawRect(label.bounds());
    return context.commands();
  }

  // Joins the text of glyph commands in the order they were drawn, which places a truncation token
  // at the end after the visible text.
  static std::string drawnText(const std::vector<gfx::DrawCommand>& commands) {
    std::string text;
    for (const auto& c : commands) {
      if (c.kind == Kind::Glyphs) text += c.text;
    }
    return text;
  }

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<TouchLog> under_;
  std::shared_ptr<ATLAttributedLabel> label_;
  std::shared_ptr<RecordingDelegate> delegate_;
};

// The sign-up screen's use: one URL link, link attributes without underline.
TEST_F(AttributedLabelTest, TapOnURLLinkReachesDelegateOnceAndLinkShowsNoUnderline) {
  // Starts from a copy of the default link attributes so that only the underline changes and the
  // default blue stays.
  ns::Attributes attributes = label_->linkAttributes();
  attributes.set(ui::kUnderlineStyleAttributeName, false);
  label_->setLinkAttributes(attributes);
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/licence.html"), kTerms);

  EXPECT_EQ(gfx::Color::blueColor(), colorAt(kTerms.location));
  // Underlines are drawn as Fill commands (see the next test), so any Fill here would mean the
  // underline setting was ignored.
  for (const auto& c : draw(*label_)) {
    EXPECT_NE(Kind::Fill, c.kind) << "an underline was drawn: " << c.description();
  }

  // x 50 falls inside "terms" (40 to 65), and the label must be the view that receives the tap.
  EXPECT_EQ(label_, window_->tap(Point{50, 20}));
  EXPECT_EQ(std::vector<std::string>{"url http://x.invalid/licence.html"}, delegate_->calls);
  // After touch-up the active link is cleared, so the link returns to its normal attributes.
  EXPECT_EQ(nullptr, label_->activeLink());
  // A tap consumed by a link is not forwarded to the view underneath.
  EXPECT_TRUE(under_->phases.empty());
}

TEST_F(AttributedLabelTest, DefaultLinkAttributesUnderlineInBlue) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  std::vector<gfx::DrawCommand> underlines;
  for (const auto& c : draw(*label_)) {
    if (c.kind == Kind::Fill) underlines.push_back(c);
  }
  ASSERT_EQ(1u, underlines.size());
  EXPECT_EQ(gfx::Color::blueColor(), underlines[0].color);
  // The underline spans exactly the link's glyphs: x 40, width 25.
  EXPECT_DOUBLE_EQ(40, underlines[0].rect.minX());
  EXPECT_DOUBLE_EQ(25, underlines[0].rect.width());
}

TEST_F(AttributedLabelTest, FingerOnLinkShowsActiveAttributesAndDragOffSendsNothing) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  // Kept so the test can show that pressing and leaving the link never changes the stored text.
  const auto before = label_->attributedText();

  window_->touchDown(Point{50, 20});
  ASSERT_NE(nullptr, label_->activeLink());
  // While the finger is down, the link is drawn with the active link attributes (red here) instead
  // of the normal blue.
  EXPECT_EQ(gfx::Color::redColor(), colorAt(kTerms.location));
  window_->touchMove(Point{52, 21});  // still on the link
  EXPECT_NE(nullptr, label_->activeLink());
  // x 150 is past the end of the text (which ends at 18 characters, about 80 points), so the label
  // drops the active link.
  window_->touchMove(Point{150, 20});
  EXPECT_EQ(nullptr, label_->activeLink());
  EXPECT_EQ(*before, *label_->attributedText());
  window_->touchUp(Point{150, 20});

  EXPECT_TRUE(delegate_->calls.empty());
  // Only touch-up reaches the view below: touch-down was kept by the label because it started on a
  // link.
  EXPECT_EQ(std::vector<std::string>{"ended"}, under_->phases);  // passed on once the link was left
}

TEST_F(AttributedLabelTest, TouchOutsideLinksIsPassedOn) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  // x 10 lies in "read", outside any link, so both phases are forwarded and the delegate hears
  // nothing.
  window_->tap(Point{10, 20});
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_EQ((std::vector<std::string>{"began", "ended"}), under_->phases);
}

TEST_F(AttributedLabelTest, CancelledTouchClearsTheLinkAndReportsNothing) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  window_->touchDown(Point{50, 20});
  // A cancel must restore the normal blue link colour without sending a selection, just as leaving
  // the link does.
  window_->touchCancel();
  EXPECT_EQ(nullptr, label_->activeLink());
  EXPECT_EQ(gfx::Color::blueColor(), colorAt(kTerms.location));
  EXPECT_TRUE(delegate_->calls.empty());
}

TEST_F(AttributedLabelTest, OverlappingLinksTheLastAddedWins) {
  label_->setText(kText);
  // Range 5 to 13 covers "the terms" (x 22.5 to 65), which overlaps the later link on "terms" (x
  // 40 to 65).
  label_->addLinkToURL(url("http://first.invalid/"), ns::Range{5, 9});  // "the terms"
  label_->addLinkToURL(url("http://second.invalid/"), kTerms);
  window_->tap(Point{50, 20});
  // x 50 is in both links and picks the second one added; x 25 is inside "the", where only the
  // first link lies.
  window_->tap(Point{25, 20});
  EXPECT_EQ((std::vector<std::string>{"url http://second.invalid/", "url http://first.invalid/"}), delegate_->calls);
}

TEST_F(AttributedLabelTest, CharacterUnderThePointCountsWholeGlyphs) {
  label_->setText(kText);
  // "terms" covers 40..65; its last glyph 60..65, the space before it 37.5..40.
  EXPECT_EQ(13u, label_->characterIndexAtPoint(Point{64, 20}));
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  // The link counts each whole glyph box: 64.5 is in "s", while 39.5 is in the space before
  // "terms" and 66 is past its end.
  EXPECT_NE(nullptr, label_->linkAtPoint(Point{64.5, 20}));
  EXPECT_EQ(nullptr, label_->linkAtPoint(Point{39.5, 20}));
  EXPECT_EQ(nullptr, label_->linkAtPoint(Point{66, 20}));
}

TEST_F(AttributedLabelTest, TapsInTheInsetsOrBelowTheLastLineFindNoLink) {
  label_->setTextInsets(gfx::EdgeInsets{10, 10, 10, 10});
  label_->setVerticalAlignment(ATLVerticalAlignment::Top);
  label_->setText("terms");
  label_->addLinkToURL(url("http://x.invalid/"), ns::Range{0, 5});
  // The text starts at (10, 10): one line, 12 high.
  EXPECT_EQ(2u, label_->characterIndexAtPoint(Point{22, 15}));
  struct Case {
    Point point;
    const char* where;
  };
  // With 10-point insets on a 200x40 label, the text occupies x 10 to 35 and y 10 to 22. Each case
  // sits just outside that: y 27 lies between the line's bottom at 22 and the bottom inset that
  // starts at 30.
  for (const Case& c : {Case{{5, 15}, "left inset"}, Case{{22, 5}, "top inset"}, Case{{22, 35}, "bottom inset"},
                        Case{{22, 27}, "below the last line"}, Case{{195, 15}, "right inset"},
                        Case{{250, 15}, "outside the bounds"}}) {
    EXPECT_EQ(kNotFound, label_->characterIndexAtPoint(c.point)) << c.where;
    EXPECT_EQ(nullptr, label_->linkAtPoint(c.point)) << c.where;
  }
}

TEST_F(AttributedLabelTest, VerticalAlignmentPlacesTheTextRect) {
  label_->setText("terms");
  label_->setTextInsets(gfx::EdgeInsets{4, 6, 0, 0});
  struct Case {
    ATLVerticalAlignment alignment;
    double y;
  };
  // Inset height 36, text height 12.
  for (const Case& c : {Case{ATLVerticalAlignment::Top, 4}, Case{ATLVerticalAlignment::Center, 16},
                        Case{ATLVerticalAlignment::Bottom, 28}}) {
    label_->setVerticalAlignment(c.alignment);
    Rect rect = label_->textRectForBounds(label_->bounds(), 0);
    EXPECT_EQ(Rect(6, c.y, 194, 36), rect) << static_cast<int>(c.alignment);
  }
}

TEST_F(AttributedLabelTest, TextCutAtItsLineLimitIsCentredByTheLinesDrawn) {
  auto label = makeLabel(Rect(0, 0, 50, 60));
  label->setNumberOfLines(2);
  // At width 50, "aaaa bbbb" is 42.5 wide and adding " cccc" would reach 67.5. The words fall into
  // three lines, and the line limit keeps two.
  label->setText("aaaa bbbb cccc dddd eeee");  // three lines at width 50, two drawn
  // The rect is centred on the two lines actually drawn (24 high), not on all three: (60 - 24) / 2
  // = 18.
  EXPECT_EQ(Rect(0, 18, 50, 60), label->textRectForBounds(label->bounds(), 2));
  // "cccc dddd" is 42.5 wide and the ellipsis adds 6, giving 48.5, which is within 50. The
  // ellipsis is therefore appended at the cut without dropping any letters.
  EXPECT_EQ("aaaa bbbb cccc dddd…", drawnText(draw(*label)));
}

TEST_F(AttributedLabelTest, LinksOfEveryKindReachTheirOwnMethodOrTheGeneralOne) {
  struct Case {
    ns::TextCheckingResultPtr link;
    std::string specific;
  };
  // Range 0 to 4 covers "link" (x 0 to 20), so the tap at x 10 below lands on the link in each
  // case.
  const ns::Range r{0, 4};
  const std::vector<Case> cases = {
      {ns::TextCheckingResult::linkCheckingResultWithRange(r, "http://x.invalid/a"), "url http://x.invalid/a"},
      {ns::TextCheckingResult::addressCheckingResultWithRange(r, ns::Dictionary{{"City", "Beijing"}}), "address Beijing"},
      {ns::TextCheckingResult::phoneNumberCheckingResultWithRange(r, "010-1234567"), "phone 010-1234567"},
      {ns::TextCheckingResult::dateCheckingResultWithRange(r, ns::Date(1000)), "date 1000"},
      {ns::TextCheckingResult::dateCheckingResultWithRange(r, ns::Date(1000), "Asia/Shanghai", 60),
       "date 1000 Asia/Shanghai 60"},
      {ns::TextCheckingResult::transitInformationCheckingResultWithRange(r, ns::Dictionary{{"Flight", "CA981"}}),
       "transit CA981"},
      {ns::TextCheckingResult::regularExpressionCheckingResultWithRanges(std::vector<ns::Range>{r}, nullptr),
       "result 1024"},
  };
  for (const auto& c : cases) {
    // Each link is tapped twice: once with a delegate that implements every method, and once with
    // one that has only the general text-checking method, which must then receive the link.
    for (bool specific : {true, false}) {
      auto delegate = std::make_shared<RecordingDelegate>(
          specific ? kEverySelector : std::vector<Selector>{Selector::DidSelectLinkWithTextCheckingResult});
      label_->setDelegate(delegate);
      // The text is set again on each pass, before the link is added and tapped, and the fresh
      // delegate logs only this pass's call.
      label_->setText("link text");
      label_->addLinkWithTextCheckingResult(c.link);
      window_->tap(Point{10, 20});
      const std::string general = "result " + std::to_string(static_cast<uint64_t>(c.link->resultType()));
      EXPECT_EQ(std::vector<std::string>{specific ? c.specific : general}, delegate->calls) << c.specific;
    }
  }
  // A date with a zone goes to the plain date method when only that one is implemented.
  auto dateOnly = std::make_shared<RecordingDelegate>(std::vector<Selector>{Selector::DidSelectLinkWithDate});
  label_->setDelegate(dateOnly);
  label_->setText("link text");
  // cases[4] is the date that carries a zone and a duration; with only the plain date method
  // available, the label falls back to it and drops the extra fields.
  label_->addLinkWithTextCheckingResult(cases[4].link);
  window_->tap(Point{10, 20});
  EXPECT_EQ(std::vector<std::string>{"date 1000"}, dateOnly->calls);
}

TEST_F(AttributedLabelTest, TruncationTokenSitsAtTheRightEdgeForRightAlignedText) {
  auto label = makeLabel(Rect(0, 0, 100, 20));
  label->setNumberOfLines(1);
  label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  label->setTextAlignment(ui::TextAlignment::Right);
  struct Case {
    std::optional<std::string> token;
    std::string shown;
    double tokenRight;  // right edge of the token's last glyph box (its whole advance)
  };
  // 26 letters need 130 points; the token's room comes off the 100.
  for (const Case& c : {Case{std::nullopt, "abcdefghijklmnopqr…", 100}, Case{"更多", "abcdefghijklmnop更多", 100}}) {
    label->setTruncationTokenString(c.token);
    // The token attributes also style the default ellipsis: the token is checked to be red even
    // when no token string is set.
    label->setTruncationTokenStringAttributes(
        ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(10))},
                       {ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::redColor())}});
    label->setText("abcdefghijklmnopqrstuvwxyz");
    const auto commands = draw(*label);
    EXPECT_EQ(c.shown, drawnText(commands));
    // The token is the last command drawn, after the visible text.
    const auto& token = commands.back();
    ASSERT_EQ(Kind::Glyphs, token.kind);
    EXPECT_EQ(gfx::Color::redColor(), token.color);
    EXPECT_NEAR(c.tokenRight, token.rect.maxX(), 1e-9);
  }
}

TEST_F(AttributedLabelTest, FitsWithoutTruncationDrawsTheWholeText) {
  auto label = makeLabel(Rect(0, 0, 100, 20));
  label->setNumberOfLines(1);
  label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  label->setText("short");
  EXPECT_EQ("short", drawnText(draw(*label)));
}

TEST_F(AttributedLabelTest, SameAttributedTextTwiceKeepsTheFramesetter) {
  label_->setText(kText);
  // The framesetter is compared by identity: a copy of equal attributed text keeps it, while
  // different text builds a new one.
  const auto framesetter = label_->framesetter();
  label_->setAttributedText(ns::AttributedString(*label_->attributedText()));
  EXPECT_EQ(framesetter, label_->framesetter());
  label_->setText("another text");
  EXPECT_NE(framesetter, label_->framesetter());
}

TEST_F(AttributedLabelTest, DetectedLinksArriveAfterSetTextAndStaleOnesAreDropped) {
  label_->setEnabledTextCheckingTypes(ns::mask(ns::TextCheckingType::Link));
  ASSERT_NE(nullptr, label_->dataDetector());
  // "www" starts at index 2, so index 3 used below falls inside the detected link.
  label_->setText("见 www.a.cn 吧");
  // Detection runs asynchronously: setText returns before any link is found, and the test pumps
  // the main loop until one arrives.
  EXPECT_TRUE(label_->links().empty());
  ASSERT_TRUE(pumpUntil([&] { return !label_->links().empty(); }));
  ASSERT_EQ(1u, label_->links().size());
  EXPECT_EQ("http://www.a.cn", label_->links()[0]->URL());
  EXPECT_EQ(gfx::Color::blueColor(), colorAt(3));

  // Replaced before its search came back: the first text's findings are dropped.
  label_->setText("old www.old.cn");
  label_->setText("new www.new.cn");
  // A weak reference, so that the wait below ends once nothing else holds the detector that was
  // searching.
  std::weak_ptr<const ns::DataDetector> searching = label_->dataDetector();
  // Zero turns detection off and the label lets go of its detector, leaving only in-flight
  // searches holding it.
  label_->setEnabledTextCheckingTypes(0);
  ASSERT_TRUE(pumpUntil([&] { return searching.expired(); }));  // every search has finished
  ASSERT_EQ(1u, label_->links().size());
  EXPECT_EQ("http://www.new.cn", label_->links()[0]->URL());
}

TEST_F(AttributedLabelTest, LinkAttributesInTheTextBecomeLinks) {
  ns::AttributedString text("go here or there");
  text.addAttribute(ui::kLinkAttributeName, "http://x.invalid/here", ns::Range{3, 4});
  // A link attribute whose value does not parse as a URL yields no link, so only the first of the
  // two attributes counts.
  text.addAttribute(ui::kLinkAttributeName, "not a url", ns::Range{11, 5});
  label_->setText(text);
  ASSERT_EQ(1u, label_->links().size());
  EXPECT_EQ("http://x.invalid/here", label_->links()[0]->URL());
  EXPECT_EQ((ns::Range{3, 4}), label_->links()[0]->range());
  // Turning link attributes into links leaves the visible text unchanged.
  EXPECT_EQ("go here or there", label_->text());
}

TEST_F(AttributedLabelTest, PlainTextTakesTheLabelsAttributes) {
  label_->setTextColor(gfx::Color::greenColor());
  label_->setKern(1.5);
  label_->setLeading(3);
  label_->setMinimumLineHeight(10);
  label_->setLineHeightMultiple(2);
  label_->setFirstLineIndent(7);
  label_->setTextAlignment(ui::TextAlignment::Center);
  // The callback receives the attributed text after the label's own attributes are applied and
  // returns the version to keep; here it adds a custom key on the first character.
  label_->setText("abc", [](ns::MutableAttributedString text) {
    text.addAttribute("mark", true, ns::Range{0, 1});
    return text;
  });
  const ns::Attributes a = label_->attributedText()->attributesAtIndex(0);
  EXPECT_EQ(ui::Font::systemFontOfSize(10), ui::fontOf(a));
  EXPECT_EQ(gfx::Color::greenColor(), ui::foregroundColorOf(a));
  EXPECT_EQ(1.5, a.get(ui::kKernAttributeName).doubleValue());
  EXPECT_TRUE(a.get("mark").boolValue());
  const ui::ParagraphStyle& style = ui::paragraphStyleOf(a);
  EXPECT_EQ(ui::TextAlignment::Center, style.alignment);
  EXPECT_EQ(3, style.lineSpacing);
  // The minimum line height is scaled by the line height multiple: 10 x 2 = 20. The maximum is not
  // scaled.
  EXPECT_EQ(20, style.minimumLineHeight);
  EXPECT_EQ(12, style.maximumLineHeight);  // none set: the font's line height
  EXPECT_EQ(7, style.firstLineHeadIndent);
  // The label's first-line indent is set both as the first-line head indent and as the head indent
  // of the paragraph.
  EXPECT_EQ(7, style.headIndent);
  EXPECT_EQ(ui::LineBreakMode::WordWrap, style.lineBreakMode);  // several lines wrap

  // An attributed text keeps what the label does not set and takes what it does.
  ns::AttributedString own("xy", ns::Attributes{{ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::redColor())},
                                                {"mine", 1}});
  // With a null callback the text is stored as merged. The label's green replaces the string's own
  // red, while the custom "mine" key survives.
  label_->setText(own, nullptr);
  const ns::Attributes b = label_->attributedText()->attributesAtIndex(0);
  EXPECT_EQ(gfx::Color::greenColor(), ui::foregroundColorOf(b));
  EXPECT_EQ(1, b.get("mine").int64Value());
}

TEST_F(AttributedLabelTest, SizeThatFitsCountsLinesAndInsets) {
  auto label = makeLabel(Rect(0, 0, 30, 100));
  label->setTextInsets(gfx::EdgeInsets{1, 2, 3, 4});
  struct Case {
    int64_t lines;
    gfx::Size fit;
  };
  // Insets add 2 + 4 = 6 to the width and 1 + 3 = 4 to the height. Zero lines gives three 20-wide
  // lines: 26 by 36 + 4 = 40. Two lines gives 26 by 24 + 4 = 28. One line is not wrapped, giving
  // 65 + 6 = 71 by 12 + 4 = 16.
  for (const Case& c : {Case{0, {26, 40}}, Case{2, {26, 28}}, Case{1, {71, 16}}}) {
    label->setNumberOfLines(c.lines);
    label->setText("aaaa bbbb cccc");  // three lines of 20 at width 30, or one of 65
    EXPECT_EQ(c.fit, label->sizeThatFits(gfx::Size{30, 0})) << c.lines;
  }
  // A null attributed string measures as zero size instead of failing.
  EXPECT_EQ(gfx::Size(0, 0), ATLAttributedLabel::sizeThatFitsAttributedString(nullptr, gfx::Size{50, 50}, 0));
  ns::AttributedString text("ab", ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(10))}});
  // "ab" at 10 points is 2 x 5 = 10 wide and one line of 12 high.
  EXPECT_EQ(gfx::Size(10, 12), ATLAttributedLabel::sizeThatFitsAttributedString(&text, gfx::Size{50, 50}, 0));
}

TEST_F(AttributedLabelTest, DimmedTintShowsInactiveLinkAttributes) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  // Dimmed tint switches links to the inactive link attributes, which are grey and without
  // underline, and Normal restores the default blue underline.
  label_->setTintAdjustmentMode(ATLTintAdjustmentMode::Dimmed);
  EXPECT_EQ(gfx::Color::grayColor(), colorAt(kTerms.location));
  EXPECT_FALSE(label_->attributedText()->attributesAtIndex(kTerms.location).get(ui::kUnderlineStyleAttributeName).boolValue());
  label_->setTintAdjustmentMode(ATLTintAdjustmentMode::Normal);
  EXPECT_EQ(gfx::Color::blueColor(), colorAt(kTerms.location));
  EXPECT_TRUE(label_->attributedText()->attributesAtIndex(kTerms.location).get(ui::kUnderlineStyleAttributeName).boolValue());
}

TEST_F(AttributedLabelTest, CopiesItsTextToTheGeneralPasteboard) {
  // Gives the general pasteboard a temporary home for this test; the no-argument reset at the end
  // returns it to its normal store.
  ns::paths::ScopedTemporaryHome home;
  ui::Pasteboard::resetForTesting(home.path());
  label_->setText(kText);
  EXPECT_TRUE(label_->canBecomeFirstResponder());
  // The label offers copy: and refuses paste:, so it acts as a read-only text source.
  EXPECT_TRUE(label_->canPerformAction("copy:", nullptr));
  EXPECT_FALSE(label_->canPerformAction("paste:", nullptr));
  label_->copy(nullptr);
  EXPECT_EQ(kText, ui::Pasteboard::generalPasteboard()->string().value_or(""));
  ui::Pasteboard::resetForTesting();
}

TEST_F(AttributedLabelTest, ArchiveRoundTripKeepsTheSettings) {
  label_->setEnabledTextCheckingTypes(ns::mask(ns::TextCheckingType::PhoneNumber));
  label_->setLinkAttributes(ns::Attributes{{ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::orangeColor())}});
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  label_->setShadowRadius(2);
  label_->setHighlightedShadowRadius(3);
  label_->setHighlightedShadowOffset(gfx::Size{1, 2});
  label_->setHighlightedShadowColor(gfx::Color::redColor());
  label_->setKern(0.5);
  label_->setFirstLineIndent(4);
  label_->setLeading(5);
  label_->setLineHeightMultiple(1.5);
  label_->setTextInsets(gfx::EdgeInsets{1, 2, 3, 4});
  label_->setVerticalAlignment(ATLVerticalAlignment::Bottom);
  // Almost every setting gets a value different from its default, so a field that the archive
  // drops would show up as a mismatch below.
  label_->setTruncationTokenString("更多");

  ns::ErrorPtr error;
  auto data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(label_), &error);
  ASSERT_TRUE(data) << (error ? error->description() : "");
  auto copy = ns::KeyedUnarchiver::unarchiveObjectWithData(*data, &error).objectAs<ATLAttributedLabel>();
  ASSERT_NE(nullptr, copy) << (error ? error->description() : "");

  EXPECT_EQ(label_->enabledTextCheckingTypes(), copy->enabledTextCheckingTypes());
  // Only the text-checking types are compared, yet the unarchived label has its own data detector,
  // so one is created again from the restored types.
  EXPECT_NE(nullptr, copy->dataDetector());
  ASSERT_EQ(1u, copy->links().size());
  EXPECT_TRUE(copy->links()[0]->isEqual(*label_->links()[0]));
  EXPECT_EQ(label_->linkAttributes(), copy->linkAttributes());
  EXPECT_EQ(label_->activeLinkAttributes(), copy->activeLinkAttributes());
  EXPECT_EQ(label_->inactiveLinkAttributes(), copy->inactiveLinkAttributes());
  EXPECT_EQ(2, copy->shadowRadius());
  EXPECT_EQ(3, copy->highlightedShadowRadius());
  EXPECT_EQ(gfx::Size(1, 2), copy->highlightedShadowOffset());
  EXPECT_EQ(gfx::Color::redColor(), copy->highlightedShadowColor());
  EXPECT_EQ(0.5, copy->kern());
  EXPECT_EQ(4, copy->firstLineIndent());
  EXPECT_EQ(5, copy->leading());
  EXPECT_EQ(1.5, copy->lineHeightMultiple());
  EXPECT_EQ((gfx::EdgeInsets{1, 2, 3, 4}), copy->textInsets());
  EXPECT_EQ(ATLVerticalAlignment::Bottom, copy->verticalAlignment());
  EXPECT_EQ("更多", copy->truncationTokenString());
  ASSERT_NE(nullptr, copy->attributedText());
  EXPECT_EQ(*label_->attributedText(), *copy->attributedText());
  EXPECT_EQ(kText, copy->text());
  // The restored label still accepts touches, so its links stay tappable.
  EXPECT_TRUE(copy->isUserInteractionEnabled());

  // A damaged archive gives nothing.
  ns::Data damaged(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(data->size() / 2));
  EXPECT_TRUE(ns::KeyedUnarchiver::unarchiveObjectWithData(damaged).isNothing());
}

TEST_F(AttributedLabelTest, BackgroundBoxesAndStrikeOutsAreDrawn) {
  auto label = makeLabel(Rect(0, 0, 100, 20));
  label->setVerticalAlignment(ATLVerticalAlignment::Top);
  label->setText("ab cd");
  ns::MutableAttributedString styled = *label->attributedText();
  styled.addAttributes(ns::Attributes{{kATLBackgroundFillColorAttributeName, ui::colorValue(gfx::Color::yellowColor())},
                                      {kATLBackgroundStrokeColorAttributeName, ui::colorValue(gfx::Color::greenColor())},
                                      {kATLBackgroundLineWidthAttributeName, 1},
                                      {kATLBackgroundFillPaddingAttributeName, ATLEdgeInsetsValue({1, 2, 3, 4})}},
                       ns::Range{0, 2});
  // Characters 3 and 4 are "cd", after "ab" (10 wide) and the space (2.5).
  styled.addAttribute(kATLStrikeOutAttributeName, true, ns::Range{3, 2});
  label->setAttributedText(styled);
  const auto commands = draw(*label);

  std::vector<gfx::DrawCommand> fills, strokes;
  for (const auto& c : commands) {
    if (c.kind == Kind::Fill) fills.push_back(c);
    if (c.kind == Kind::Stroke) strokes.push_back(c);
  }
  ASSERT_EQ(1u, fills.size());
  // One fill and one stroke for the background box of "ab", plus one stroke for the strike-out of
  // "cd".
  ASSERT_EQ(2u, strokes.size());
  // "ab" is 10 wide at x 0, ascent 9.5 and descent 2.5 about the baseline at y 9.5.
  // Box: x -2 - 1 + 1, width 10 + 6 + 2 - 2; from y 9.5 - 9.5 - 1 + 1 to 9.5 + 2.5 + 3 - 1.
  EXPECT_EQ(gfx::Color::yellowColor(), fills[0].color);
  EXPECT_EQ(Rect(-2, 0, 16, 14), fills[0].rect);
  EXPECT_EQ(gfx::Color::greenColor(), strokes[0].color);
  // The strike-out crosses "cd" (x 12.5 to 22.5) halfway down its line box (0 to 12).
  EXPECT_EQ(gfx::Color::blackColor(), strokes[1].color);
  // A zero-height rect at y 6 marks the strike-out as a horizontal line at half of the 12-high
  // line box.
  EXPECT_EQ(Rect(12.5, 6, 10, 0), strokes[1].rect);
  EXPECT_DOUBLE_EQ(0.5, strokes[1].state.lineWidth);
}

TEST_F(AttributedLabelTest, ShadowsFollowTheHighlightedState) {
  label_->setText("ab");
  label_->setHighlightedShadowColor(gfx::Color::redColor());
  label_->setHighlightedShadowOffset(gfx::Size{0, 2});
  struct Case {
    std::optional<gfx::Color> shadow;
    bool highlighted;
    std::optional<gfx::Color> drawn;
  };
  // When highlighted, the shadow uses the highlighted colour even when no ordinary shadow colour
  // is set. Only the unhighlighted case without a shadow colour draws no shadow pass.
  for (const Case& c : {Case{gfx::Color::grayColor(), false, gfx::Color::grayColor()},
                        Case{gfx::Color::grayColor(), true, gfx::Color::redColor()},
                        Case{std::nullopt, true, gfx::Color::redColor()},
                        Case{std::nullopt, false, std::nullopt}}) {
    label_->setShadowColor(c.shadow);
    label_->setHighlighted(c.highlighted);
    std::vector<gfx::DrawCommand> glyphs;
    for (const auto& command : draw(*label_)) {
      if (command.kind == Kind::Glyphs) glyphs.push_back(command);
    }
    // A shadow adds a second glyph pass, drawn first, which is why glyphs[0] carries the shadow
    // colour.
    ASSERT_EQ(c.drawn ? 2u : 1u, glyphs.size());
    if (c.drawn) {
      EXPECT_EQ(*c.drawn, glyphs[0].color);
    }
  }
}

TEST_F(AttributedLabelTest, HighlightedTextColorPaintsTheWholeText) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  label_->setHighlightedTextColor(gfx::Color::whiteColor());
  label_->setHighlighted(true);
  // When highlighted, every command, including those for the link, is drawn in the highlighted
  // text colour.
  for (const auto& c : draw(*label_)) {
    EXPECT_EQ(gfx::Color::whiteColor(), c.color) << c.description();
  }
}

// --- Faults mended

TEST_F(AttributedLabelTest, NewTextWhileAFingerIsOnALinkStays) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  window_->touchDown(Point{50, 20});
  ASSERT_NE(nullptr, label_->activeLink());
  // Replacing the text while a finger rests on a link must not crash. Lifting the finger
  // afterwards selects nothing, even though x 50 was on the old link.
  label_->setText("replaced");
  window_->touchUp(Point{50, 20});
  EXPECT_EQ("replaced", label_->attributedText()->string());
  EXPECT_TRUE(delegate_->calls.empty());
}

TEST_F(AttributedLabelTest, HiddenLabelLetsTapsThroughItsLinks) {
  label_->setText(kText);
  label_->addLinkToURL(url("http://x.invalid/"), kTerms);
  label_->setHidden(true);
  // A hidden label is skipped by hit-testing, so the tap goes to the view underneath and the link
  // is never selected.
  EXPECT_EQ(under_, window_->tap(Point{50, 20}));
  EXPECT_TRUE(delegate_->calls.empty());
}

TEST_F(AttributedLabelTest, ColourFromContextKeepsTheFont) {
  ns::AttributedString text("ab", ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(30))},
                                                 {ui::kCTForegroundColorFromContextAttributeName, true}});
  label_->setTextColor(gfx::Color::purpleColor());
  label_->setAttributedText(text);
  const ns::Attributes rendered = label_->renderedAttributedText()->attributesAtIndex(0);
  EXPECT_EQ(gfx::Color::purpleColor(), ui::foregroundColorOf(rendered));
  EXPECT_EQ(30, ui::fontOf(rendered).pointSize());
  EXPECT_FALSE(rendered.contains(ui::kCTForegroundColorFromContextAttributeName));
  label_->setTextColor(gfx::Color::cyanColor());
  // Changing the text colour later updates such runs again without setting the text anew.
  EXPECT_EQ(gfx::Color::cyanColor(), ui::foregroundColorOf(label_->renderedAttributedText()->attributesAtIndex(0)));
}

TEST_F(AttributedLabelTest, ShrinkingToFitDrawsSmallerAndMeasuresAsBefore) {
  auto label = makeLabel(Rect(0, 0, 50, 20));
  label->setNumberOfLines(1);
  label->setAdjustsFontSizeToFitWidth(true);
  // Twenty letters need 100 points in a 50-wide label, so fitting them in one line halves the font
  // to 5 points.
  label->setText("abcdefghijklmnopqrst");  // 100 wide in 50
  const gfx::Size before = label->sizeThatFits(gfx::Size{50, 0});
  const auto commands = draw(*label);
  ASSERT_FALSE(commands.empty());
  // A 5-point line is 5 x 1.2 = 6 high, which the first command's rect shows.
  EXPECT_DOUBLE_EQ(5 * 1.2, commands[0].rect.height());  // drawn at 5 points: a line of the system font
  // Shrinking affects drawing only: sizeThatFits and the stored attributed text still use the
  // 10-point font.
  EXPECT_EQ(before, label->sizeThatFits(gfx::Size{50, 0}));
  EXPECT_EQ(10, ui::fontOf(label->attributedText()->attributesAtIndex(0)).pointSize());
}

}  // namespace
