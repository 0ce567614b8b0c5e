/*
 * Implements the multi-line, scrollable text view. Text is plain, or attributed once set or once
 * typed with typing attributes; changes to font, colour, alignment or spacing discard the
 * attributed form. Every text or layout change goes through textChanged, which sets the content
 * height from sizeThatFits at the current width. Editing follows the same delegate-then-notify
 * order as the text field. Typing attributes apply only while the view is first responder.
 */
#include "platform/ui/text_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/context.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"
#include "platform/ui/text_metrics.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TextView, ScrollView, "UITextView")

ns::Attributes TextView::ownAttributes() const {
  return textAttributesOf(font_, textColor_, alignment_, lineSpacing_);
}

ns::Attributes TextView::typingAttributes() const {
  // Outside editing there are no typing attributes at all.
  if (!isFirstResponder()) return {};
  return typingAttributes_ ? *typingAttributes_ : ownAttributes();
}

void TextView::setTypingAttributes(ns::Attributes attributes) { typingAttributes_ = std::move(attributes); }

ns::AttributedString TextView::attributedText() const {
  if (attributedText_) return *attributedText_;
  // Without a set attributed text, the whole plain text takes the view's own look.
  return ns::AttributedString(text(), ownAttributes());
}

void TextView::setAttributedText(const ns::AttributedString& text) {
  attributedText_ = std::make_shared<const ns::AttributedString>(text);
  setInputText(text.string());
  // Setting text moves the caret to the end.
  selection_ = {ns::utf16::length(this->text()), 0};
  textChanged();
}

void TextView::setText(std::string text) {
  setInputText(std::move(text));
  attributedText_.reset();
  selection_ = {ns::utf16::length(this->text()), 0};
  textChanged();
}

void TextView::setFont(const Font& f) {
  font_ = f;
  attributedText_.reset();
  textChanged();
}

void TextView::setTextColor(const gfx::Color& c) {
  textColor_ = c;
  attributedText_.reset();
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment a) {
  alignment_ = a;
  attributedText_.reset();
  setNeedsDisplay();
}

void TextView::setLineFragmentPadding(double padding) {
  // Non-finite or negative padding is ignored and the old value kept.
  if (!std::isfinite(padding) || padding < 0) return;
  lineFragmentPadding_ = padding;
  textChanged();
}

void TextView::setLineSpacing(double spacing) {
  if (!std::isfinite(spacing)) return;
  lineSpacing_ = spacing;
  attributedText_.reset();
  textChanged();
}

void TextView::textChanged() {
  const double width = bounds().width();
  // With no width yet there is nothing to wrap against, so the content size waits for the next
  // layout.
  if (width > 0) setContentSize({width, sizeThatFits({width, 0}).height});
  setNeedsDisplay();
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  const double width = bounds().width();
  // Re-measures only when the width differs from the content width, which textChanged set from it.
  if (width > 0 && contentSize().width != width) textChanged();
}

void TextView::setEditable(bool e) {
  editable_ = e;
  // A view made read-only while editing gives up focus at once.
  if (!e && isFirstResponder()) resignFirstResponder();
}

void TextView::setSelectedRange(ns::utf16::Range range) {
  range = detail::clampRange(range, ns::utf16::length(text()));
  // The delegate hears only of real changes, after clamping.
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

void TextView::touchesEnded(const std::vector<Touch>& touches) {
  // A tap inside an editable view starts editing instead of reaching the scroll view's touch
  // handling.
  if (!touches.empty() && isEditable() && pointInside(touches.front().locationInView(this))) {
    becomeFirstResponder();
    return;
  }
  ScrollView::touchesEnded(touches);
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
  if (!View::resignFirstResponder()) return false;
  // Typing attributes end with the editing session; the next one starts from the view's own look.
  typingAttributes_.reset();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, keep);
  return true;
}

bool TextView::shouldChangeText(ns::utf16::Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  auto d = delegate();
  return !d || d->textView(*this, range, replacement);
}

void TextView::didChangeText(ns::utf16::Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  if (attributedText_) {
    ns::MutableAttributedString text = *attributedText_;
    // The inserted text carries the typing attributes, or the view's own look; the rest keeps its
    // attributes.
    text.replaceCharactersInRange(range, ns::AttributedString(replacement, typingAttributes_ ? *typingAttributes_ : ownAttributes()));
    attributedText_ = std::make_shared<const ns::AttributedString>(std::move(text));
  } else if (typingAttributes_) {
    // The text so far in the view's own look, the typed part in the typing attributes.
    ns::MutableAttributedString text(this->text(), ownAttributes());
    // The text already holds the change, so the typed part starts at range.location and runs the
    // replacement's UTF-16 length.
    text.setAttributes(*typingAttributes_, ns::Range{range.location, ns::utf16::length(replacement)});
    attributedText_ = std::make_shared<const ns::AttributedString>(std::move(text));
  }
  // The caret follows the inserted text: typing "hé" at 3 puts it at {5, 0}.
  selection_ = {range.location + ns::utf16::length(replacement), 0};
  textChanged();
  if (auto d = delegate()) d->textViewDidChange(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, keep);
}

gfx::Size TextView::sizeThatFits(gfx::Size size) const {
  gfx::EdgeInsets inset = contentInset();
  double horizontal = inset.left + inset.right + textContainerInset_.left + textContainerInset_.right +
                      2 * lineFragmentPadding_;
  double vertical = inset.top + inset.bottom + textContainerInset_.top + textContainerInset_.bottom;
  // Example: width 320, no content inset, container insets 8 each side and padding 5 leave 320 −
  // 26 = 294 for the text; a width of 0 means unconstrained.
  double width = size.width > 0 ? std::max(1.0, size.width - horizontal) : 0;
  // Empty text still measures one line high.
  gfx::Size text{0, font_.lineHeight()};
  if (!this->text().empty()) {
    text = Framesetter(attributedText()).suggestFrameSizeWithConstraints(ns::Range{0, 0}, {width, 0});
    text = {std::ceil(text.width - 1e-9), std::ceil(text.height - 1e-9)};
  }
  // A constrained width is returned as given; otherwise the text's width plus the insets.
  return {(size.width > 0 ? size.width : text.width + horizontal), text.height + vertical};
}

void TextView::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context || text().empty()) return;
  // The text container: the content less its insets, the line padding at each end; the bounds'
  // origin scrolls it.
  const gfx::Rect content(0, 0, rect.width(), std::max(rect.height(), contentSize().height));
  gfx::Rect area = gfx::insetRect(content, textContainerInset_).insetBy(lineFragmentPadding_, 0);
  area.size.height = std::numeric_limits<double>::quiet_NaN();
  drawAttributedString(*context, attributedText(), area);
}

}  // namespace ui
