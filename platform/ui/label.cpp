#include "platform/ui/label.h"

#include <cmath>

#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Label, View, "UILabel")

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const gfx::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  attributedText_.reset();
  if (text == text_) return;
  text_ = std::move(text);
  setNeedsDisplay();
}

ns::AttributedString Label::attributedText() const {
  if (attributedText_) return *attributedText_;
  return ns::AttributedString(text_, ns::Attributes{{kFontAttributeName, fontValue(font_)},
                                                    {kForegroundColorAttributeName, colorValue(textColor_)}});
}

void Label::setAttributedText(const ns::AttributedString& text) {
  text_ = text.string();
  attributedText_ = text;
  setNeedsDisplay();
}

void Label::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void Label::setTextColor(const gfx::Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int64_t n) {
  numberOfLines_ = n < 0 ? 0 : n;
  setNeedsDisplay();
}

void Label::setHighlighted(bool h) {
  if (highlighted_ == h) return;
  highlighted_ = h;
  setNeedsDisplay();
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
  if (text_.empty()) return {0, 0};
  if (numberOfLines_ == 1) return sizeOfText(text_.substr(0, text_.find('\n')), font_);
  return boundingSizeOfText(text_, font_, gfx::Size{size.width, 0}, static_cast<size_t>(numberOfLines_));
}

gfx::Rect Label::textRectForBounds(const gfx::Rect& bounds, int64_t numberOfLines) const {
  if (text_.empty()) return gfx::Rect(bounds.origin, gfx::Size{0, 0});
  size_t lines = numberOfLines < 0 ? 0 : static_cast<size_t>(numberOfLines);
  gfx::Size size = boundingSizeOfText(text_, font_, bounds.size, lines);
  size.width = std::min(size.width, bounds.size.width);
  size.height = std::min(size.height, bounds.size.height);
  double y = bounds.origin.y + std::floor((bounds.size.height - size.height) / 2);
  double x = bounds.origin.x;
  if (alignment_ == TextAlignment::Center) x += std::floor((bounds.size.width - size.width) / 2);
  if (alignment_ == TextAlignment::Right) x += bounds.size.width - size.width;
  return gfx::Rect(x, y, size.width, size.height);
}

void Label::drawRect(const gfx::Rect& rect) { drawTextInRect(textRectForBounds(rect, numberOfLines_)); }

void Label::drawTextInRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  const gfx::Color& color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
  drawText(*context, text_, font_, color, rect, alignment_, numberOfLines_ < 0 ? 0 : static_cast<size_t>(numberOfLines_));
}

}  // namespace ui
