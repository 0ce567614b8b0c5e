/*
 * Implements the one-line text field on the shared text input. Editing begins or ends only after
 * the delegate allows it; after that come the delegate's did-method, a notification and a control
 * event, in that order. Typed changes reach shouldChangeText and didChangeText through TextInput.
 * Setters that change the text, font or colour drop any cached attributed text, so the field's own
 * look is rebuilt on demand. drawRect draws the optional border, then one line of text,
 * placeholder or dots.
 */
#include "platform/ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/context.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TextField, Control, "UITextField")


bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Holds a strong reference so the field stays alive if a delegate or observer lets go of it
  // during the callbacks below.
  auto keep = shared_from_this();
  // The delegate is asked before the responder changes, so a refusal leaves focus where it was and
  // sends nothing.
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Control::becomeFirstResponder()) return false;
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification, keep);
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  return true;
}

void TextField::touchUpInside(const Touch& touch) {
  auto keep = shared_from_this();
  // Control's own tap handling runs first; the tap then starts editing, which may still be
  // refused.
  Control::touchUpInside(touch);
  becomeFirstResponder();
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  // Editing ends only when the responder chain gives up focus as well; otherwise the delegate
  // hears nothing more.
  if (!Control::resignFirstResponder()) return false;
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification, keep);
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  return true;
}

void TextField::setText(std::string text) {
  setInputText(std::move(text));
  // Dropping the attributed text makes attributedText() rebuild it from the plain text in the
  // field's font, colour and alignment.
  attributedText_.reset();
  setNeedsDisplay();
}

ns::AttributedString TextField::attributedText() const {
  if (attributedText_) return *attributedText_;
  return attributedTextOf(text(), font_, textColor_, alignment_);
}

void TextField::setAttributedText(const ns::AttributedString& text) {
  attributedText_ = std::make_shared<const ns::AttributedString>(text);
  // The plain text is kept in step so typing and text() see the same characters.
  setInputText(text.string());
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string p) {
  placeholder_ = std::move(p);
  attributedPlaceholder_.reset();
  setNeedsDisplay();
}

ns::AttributedString TextField::attributedPlaceholder() const {
  if (attributedPlaceholder_) return *attributedPlaceholder_;
  // The default placeholder is the plain placeholder in a light grey (white 0.7).
  return attributedTextOf(placeholder_, font_, gfx::Color::white(0.7), alignment_);
}

void TextField::setAttributedPlaceholder(const ns::AttributedString& placeholder) {
  attributedPlaceholder_ = std::make_shared<const ns::AttributedString>(placeholder);
  placeholder_ = placeholder.string();
  setNeedsDisplay();
}

void TextField::setFont(const Font& f) {
  font_ = f;
  // A set attributed text is discarded, so the new font shows on the whole text.
  attributedText_.reset();
  setNeedsDisplay();
}

void TextField::setTextColor(const gfx::Color& c) {
  textColor_ = c;
  attributedText_.reset();
  setNeedsDisplay();
}

gfx::Rect TextField::textRectForBounds(const gfx::Rect& bounds) const {
  // Bordered fields keep 7 points clear at each side: bounds 200 wide at x 0 give a text rect from
  // x 7, 186 wide, at full height.
  const double margin = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  return bounds.insetBy(margin, 0);
}

void TextField::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  if (borderStyle_ == TextBorderStyle::RoundedRect || borderStyle_ == TextBorderStyle::Bezel ||
      borderStyle_ == TextBorderStyle::Line) {
    context->saveGState();
    context->setStrokeColor(gfx::Color::white(0.8));
    context->setLineWidth(1);
    // Inset by half a point so the 1-point stroke lies inside the rectangle; only RoundedRect gets
    // corner radius 5.
    context->strokePath(gfx::Path::roundedRect(rect.insetBy(0.5, 0.5), borderStyle_ == TextBorderStyle::RoundedRect ? 5 : 0));
    context->restoreGState();
  }
  ns::AttributedString shown = text().empty() ? attributedPlaceholder() : attributedText();
  if (!text().empty() && secure_) {
    std::string dots;
    // One dot per UTF-16 unit, so a character outside the BMP (a surrogate pair) shows as two
    // dots.
    for (size_t i = 0; i < ns::utf16::length(text()); ++i) dots += "\u2022";
    shown = attributedTextOf(dots, font_, textColor_, alignment_);
  }
  if (shown.length() == 0) return;
  const gfx::Rect area = textRectForBounds(rect);
  // One line, centred vertically.
  TextDrawingOptions options;
  options.maximumNumberOfLines = 1;
  options.lineBreakMode = LineBreakMode::TruncateTail;
  Framesetter framesetter(shown);
  // Measures the height of one line at the available width, to centre it.
  const double height = framesetter.suggestFrameSizeWithConstraints(ns::Range{0, 0}, {area.width(), 0}, nullptr,
                                                                     FrameOptions{1, std::nullopt, std::nullopt, true})
                            .height;
  const gfx::Rect line(area.minX(), area.minY() + std::floor((area.height() - height) / 2), area.width(), height);
  drawAttributedString(*context, shown, line, options);
}

bool TextField::shouldChangeText(ns::utf16::Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  auto d = delegate();
  return !d || d->textField(*this, range, replacement);
}

void TextField::didChangeText(ns::utf16::Range range, const std::string& replacement) {
  // Only a set attributed text must be edited in step; otherwise attributedText() rebuilds from
  // the plain text, which already holds the change.
  if (attributedText_) {
    ns::MutableAttributedString text = *attributedText_;
    text.replaceCharactersInRange(range, replacement);
    attributedText_ = std::make_shared<const ns::AttributedString>(std::move(text));
  }
  setNeedsDisplay();
  changed();
}

void TextField::changed() {
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                               shared_from_this());
  sendActionsForControlEvents(UIControlEventEditingChanged);
}

bool TextField::clear() {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
  // The change is announced even when the text was already empty.
  setInputText("");
  attributedText_.reset();
  setNeedsDisplay();
  changed();
  return true;
}

bool TextField::pressReturn() {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return false;
  // The field does not end editing itself; listeners to this event decide.
  sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
  return true;
}

}  // namespace ui
