#include "platform/ui/text_field.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TextField, Control, "UITextField")

namespace detail {

std::string replaceUtf16Range(const std::string& text, ns::utf16::Range range, const std::string& replacement) {
  size_t length = ns::utf16::length(text);
  size_t location = std::min(range.location, length);
  size_t count = std::min(range.length, length - location);
  return ns::utf16::prefix(text, location) + replacement + ns::utf16::suffixFrom(text, location + count);
}

ns::utf16::Range lastCharacterRange(const std::string& text) {
  size_t length = ns::utf16::length(text);
  if (length == 0) return {0, 0};
  size_t width = (length >= 2 && ns::utf16::isLowSurrogate(ns::utf16::unitAt(text, length - 1)) &&
                  ns::utf16::isHighSurrogate(ns::utf16::unitAt(text, length - 2)))
                     ? 2
                     : 1;
  return {length - width, width};
}

}  // namespace detail

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Control::becomeFirstResponder()) return false;
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification, keep);
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  if (!Control::resignFirstResponder()) return false;
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification, keep);
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  return true;
}

void TextField::changed() {
  ns::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                               shared_from_this());
  sendActionsForControlEvents(UIControlEventEditingChanged);
}

bool TextField::replaceText(ns::utf16::Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  size_t length = ns::utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (auto d = delegate(); d && !d->textField(*this, range, replacement)) return false;
  text_ = detail::replaceUtf16Range(text_, range, replacement);
  changed();
  return true;
}

bool TextField::insertText(const std::string& text) {
  return replaceText({ns::utf16::length(text_), 0}, text);
}

bool TextField::deleteBackward() {
  auto range = detail::lastCharacterRange(text_);
  if (range.length == 0) return false;
  return replaceText(range, "");
}

bool TextField::clear() {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
  text_.clear();
  changed();
  return true;
}

bool TextField::pressReturn() {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return false;
  sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
  return true;
}

}  // namespace ui
