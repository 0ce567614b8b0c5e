/*
 * Implements the label's text, styling, measuring and drawing. Plain and attributed text share
 * text_. When attributed text is present, later font, colour and alignment setters rewrite it over
 * its whole range, and measuring goes through a Framesetter; otherwise the plain text metrics are
 * used. drawRect lays the text out with textRectForBounds and hands that rectangle to
 * drawTextInRect, which draws a shadow copy first when a shadow colour is set.
 */
#include "platform/ui/label.h"

#include <cmath>

#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Label, View, "UILabel")

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const gfx::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  // Equal text is skipped only when no attributed text is set; otherwise the same string still
  // drops the attributed text.
  if (text == text_ && !attributedText_) return;
  text_ = std::move(text);
  attributedText_.reset();
  setNeedsDisplay();
}

ns::AttributedString Label::attributedText() const {
  if (attributedText_) return *attributedText_;
  return attributedTextOf(text_, font_, textColor_, alignment_);
}

void Label::setAttributedText(const ns::AttributedString& text) {
  attributedText_ = std::make_shared<const ns::AttributedString>(text);
  text_ = text.string();
  setNeedsDisplay();
}

void Label::applyToAttributedText(const char* key, const ns::Value& value) {
  // An empty attributed text has no range to cover, so no attribute is added.
  if (!attributedText_ || attributedText_->length() == 0) return;
  ns::MutableAttributedString text = *attributedText_;
  text.addAttribute(key, value, ns::Range{0, text.length()});
  attributedText_ = std::make_shared<const ns::AttributedString>(std::move(text));
}

void Label::setFont(const Font& font) {
  font_ = font;
  applyToAttributedText(kFontAttributeName, fontValue(font));
  setNeedsDisplay();
}

void Label::setTextColor(const gfx::Color& color) {
  textColor_ = color;
  applyToAttributedText(kForegroundColorAttributeName, colorValue(color));
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a) {
  alignment_ = a;
  if (attributedText_) {
    // Keeps the paragraph style read at index 0 and changes only its alignment, so the first
    // character's other paragraph settings spread over the whole text.
    ParagraphStyle style = paragraphStyleOf(attributedText_->attributesAtIndex(0));
    style.alignment = a;
    applyToAttributedText(kParagraphStyleAttributeName, paragraphStyleValue(style));
  }
  setNeedsDisplay();
}

void Label::setNumberOfLines(int64_t n) {
  // Negative counts become 0, the unlimited case, so the size_t casts below never see a negative
  // value.
  numberOfLines_ = n < 0 ? 0 : n;
  setNeedsDisplay();
}

void Label::setHighlighted(bool h) {
  if (highlighted_ == h) return;
  highlighted_ = h;
  setNeedsDisplay();
}

namespace {
// Rounds each dimension up to a whole point. The 1e-9 nudge keeps a size that is whole but for
// floating error, such as 100.0000000001, at 100 instead of 101.
gfx::Size roundUp(gfx::Size s) { return {std::ceil(s.width - 1e-9), std::ceil(s.height - 1e-9)}; }
}  // namespace

gfx::Size Label::sizeThatFits(gfx::Size size) const {
  if (text_.empty()) return {0, 0};
  if (attributedText_) {
    Framesetter framesetter(*attributedText_);
    FrameOptions options;
    options.maximumNumberOfLines = static_cast<size_t>(numberOfLines_);
    // A one-line label measures at width 0, which means unlimited, so it never wraps.
    double width = numberOfLines_ == 1 ? 0 : size.width;
    return roundUp(framesetter.suggestFrameSizeWithConstraints(ns::Range{0, 0}, {width, 0}, nullptr, options));
  }
  // Single-line plain text is measured only up to the first newline; when there is none, find
  // returns npos and the whole string is kept.
  if (numberOfLines_ == 1) return sizeOfText(text_.substr(0, text_.find('\n')), font_);
  return boundingSizeOfText(text_, font_, gfx::Size{size.width, 0}, static_cast<size_t>(numberOfLines_));
}

gfx::Rect Label::textRectForBounds(const gfx::Rect& bounds, int64_t numberOfLines) const {
  if (text_.empty()) return gfx::Rect(bounds.origin, gfx::Size{0, 0});
  size_t lines = numberOfLines < 0 ? 0 : static_cast<size_t>(numberOfLines);
  gfx::Size size;
  if (attributedText_) {
    Framesetter framesetter(*attributedText_);
    FrameOptions options;
    options.maximumNumberOfLines = lines;
    size = roundUp(framesetter.suggestFrameSizeWithConstraints(ns::Range{0, 0}, bounds.size, nullptr, options));
    // The paragraph places each line; the rectangle keeps the bounds' width.
    size.width = bounds.size.width;
  } else {
    size = boundingSizeOfText(text_, font_, bounds.size, lines);
  }
  size.width = std::min(size.width, bounds.size.width);
  size.height = std::min(size.height, bounds.size.height);
  // Centres vertically, floored to a whole point: a bounds height of 44 and a text height of 21
  // give y = origin + 11.
  double y = bounds.origin.y + std::floor((bounds.size.height - size.height) / 2);
  double x = bounds.origin.x;
  if (alignment_ == TextAlignment::Center) x += std::floor((bounds.size.width - size.width) / 2);
  // Right alignment sets the text against the right edge; any other alignment but Center keeps x
  // at the origin.
  if (alignment_ == TextAlignment::Right) x += bounds.size.width - size.width;
  return gfx::Rect(x, y, size.width, size.height);
}

void Label::drawRect(const gfx::Rect& rect) { drawTextInRect(textRectForBounds(rect, numberOfLines_)); }

void Label::drawTextInRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context || text_.empty()) return;
  TextDrawingOptions options;
  options.maximumNumberOfLines = static_cast<size_t>(numberOfLines_);
  options.lineBreakMode = lineBreakMode_;
  const ns::AttributedString text = attributedText();
  if (shadowColor_) {
    TextDrawingOptions shadow = options;
    shadow.color = shadowColor_;
    drawAttributedString(*context, text, rect.offsetBy(shadowOffset_.width, shadowOffset_.height), shadow);
  }
  // The highlighted colour replaces the text colour only when the flag and the colour are both
  // set; the shadow pass above is drawn in the shadow colour either way.
  if (highlighted_ && highlightedTextColor_) options.color = highlightedTextColor_;
  drawAttributedString(*context, text, rect, options);
}

}  // namespace ui
