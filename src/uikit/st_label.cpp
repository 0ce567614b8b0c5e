/*
 * Draws attributed text with a fixed centred paragraph style and measures it before each draw.
 * formatString stamps style, font and colour over the whole string. getAttributedStringHeight
 * formats and then measures. drawRect uses that height to place the block either centred or above
 * a bottom margin.
 */
#include "src/uikit/st_label.h"

#include "platform/graphics/context.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"

NS_DEFINE_CLASS(STLabel, ui::View)

STLabel::STLabel(const gfx::Rect& frame) : ui::View(frame) { setBackgroundColor(gfx::Color::clearColor()); }

void STLabel::setText(const std::string& text) {
  // A new plain string replaces the old one, so its attributes are gone until the next
  // formatString.
  string_ = ns::AttributedString::make(text.empty() ? " " : text);
  setNeedsDisplay();
}

void STLabel::formatString() {
  textAlignment_ = kCenterTextAlignment;
  ui::ParagraphStyle style;
  style.alignment = ui::TextAlignment::Center;
  style.firstLineHeadIndent = 0;
  style.headIndent = 0;
  style.paragraphSpacing = 0;
  style.paragraphSpacingBefore = 0;
  style.lineSpacing = kLineSpacingAdjustment;
  if (!font_) font_ = ui::Font::boldSystemFontOfSize(12);
  if (!string_) return;
  ns::Attributes attributes{
      {ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style)},
      {ui::kFontAttributeName, ui::fontValue(ui::Font::fontWithName(font_->fontName(), font_->pointSize()))},
  };
  // With no text colour set, no foreground colour attribute is added here.
  if (textColor_) attributes.set(ui::kCTForegroundColorAttributeName, ui::colorValue(*textColor_));
  string_->addAttributes(attributes, ns::Range{0, string_->length()});
}

int64_t STLabel::getAttributedStringHeight() {
  formatString();
  if (!string_) return 0;
  ui::Framesetter framesetter(*string_);
  // The width is the bounds less both side insets. The tall measuring height keeps every line in
  // the frame.
  ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, bounds().size.width - 2 * kSideInset,
                                                                       kMeasuringHeight));
  if (frame.lines().empty()) return 0;
  // Line origins are measured upwards from the rectangle's bottom, and each part is truncated. A
  // last origin of 9950 and a descent of 4.2 give 10000 + 1 - 9950 + 4 = 55.
  const double lastOriginY = frame.lineOrigins().back().y;
  const double descent = frame.lines().back().descent();
  return static_cast<int64_t>(kMeasuringHeight) + 1 - static_cast<int64_t>(lastOriginY) +
         static_cast<int64_t>(descent);
}

void STLabel::drawRect(const gfx::Rect& /*rect*/) {
  const int64_t height = getAttributedStringHeight();
  gfx::Context* context = gfx::currentContext();
  // A zero height (no string, or no lines) skips drawing, which also keeps string_ non-null below.
  if (!context || height == 0) return;
  const gfx::Rect b = bounds();
  const double h = static_cast<double>(height);
  // Where the layout rectangle starts, measured upwards as the drawing layer does: the text block
  // centred, or ending kBottomMargin above the bottom edge.
  const double upwardY = isGuide_ ? (h - b.size.height) / 2 : h - b.size.height + kBottomMargin;
  // With bounds height 100 and text height 55, a guide gives (55 - 100) / 2 = -22.5, drawn at y
  // 22.5. Otherwise 55 - 100 + 25 = -20, drawn at y 20, so the block ends 25 above the bottom.
  ui::Framesetter framesetter(*string_);
  // Laid out with the view's own height, not the measured one.
  ui::Frame frame =
      framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, b.size.width - 2 * kSideInset, b.size.height));
  // The rectangle's top, turned back to the view's top-down coordinates.
  ui::drawFrame(*context, frame, {b.origin.x + kSideInset, -upwardY});
}
