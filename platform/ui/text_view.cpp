#include "platform/ui/text_view.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_metrics.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TextView, ScrollView, "UITextView")

void TextView::setText(std::string text) {
  attributedText_.reset();
  text_ = std::move(text);
  selection_ = {ns::utf16::length(text_), 0};
  setNeedsDisplay();
}

ns::AttributedString TextView::attributedText() const {
  if (attributedText_) return *attributedText_;
  return ns::AttributedString(text_, ns::Attributes{{kFontAttributeName, fontValue(font_)},
                                                    {kForegroundColorAttributeName, colorValue(textColor_)}});
}

void TextView::setAttributedText(const ns::AttributedString& text) {
  setText(text.string());
  attributedText_ = text;
}

void TextView::setFont(const Font& f) {
  font_ = f;
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

ns::Attributes TextView::typingAttributes() const {
  if (!isFirstResponder()) return {};
  if (typingAttributes_) return *typingAttributes_;
  ns::Attributes attributes{{kFontAttributeName, fontValue(font_)}, {kForegroundColorAttributeName, colorValue(textColor_)}};
  if (alignment_ != TextAlignment::Left) {
    ParagraphStyle style;
    style.alignment = alignment_;
    attributes.set(kParagraphStyleAttributeName, paragraphStyleValue(style));
  }
  return attributes;
}

void TextView::setEditable(bool e) {
  editable_ = e;
  if (!e && isFirstResponder()) resignFirstResponder();
}

void TextView::setSelectedRange(ns::utf16::Range range) {
  size_t length = ns::utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (range == selection_) return;
  selection_ = range;
  if (auto d = delegate()) d->textViewDidChangeSelection(*this);
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidBeginEditingNotification, keep);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
  if (!View::resignFirstResponder()) return false;
  typingAttributes_.reset();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, keep);
  return true;
}

bool TextView::replaceText(ns::utf16::Range range, const std::string& replacement) {
  if (!editable_) return false;
  auto keep = shared_from_this();
  size_t length = ns::utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (auto d = delegate(); d && !d->textView(*this, range, replacement)) return false;
  text_ = detail::replaceUtf16Range(text_, range, replacement);
  selection_ = {range.location + ns::utf16::length(replacement), 0};
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidChange(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, keep);
  return true;
}

bool TextView::insertText(const std::string& text) { return replaceText(selection_, text); }

bool TextView::deleteBackward() {
  if (selection_.length > 0) return replaceText(selection_, "");
  auto before = detail::lastCharacterRange(ns::utf16::prefix(text_, selection_.location));
  if (before.length == 0) return false;
  return replaceText(before, "");
}

gfx::Size TextView::sizeThatFits(gfx::Size size) const {
  gfx::EdgeInsets inset = contentInset();
  double horizontal = inset.left + inset.right + textContainerInset_.left + textContainerInset_.right;
  double vertical = inset.top + inset.bottom + textContainerInset_.top + textContainerInset_.bottom;
  double width = size.width > 0 ? std::max(1.0, size.width - horizontal) : 0;
  gfx::Size text = text_.empty() ? gfx::Size{0, font_.lineHeight()} : boundingSizeOfText(text_, font_, {width, 0});
  return {(size.width > 0 ? size.width : text.width + horizontal), text.height + vertical};
}

}  // namespace ui
