/*
 * Implements the typing model shared by text views and fields on top of UTF-8 text addressed in
 * UTF-16 units. Every edit goes through replaceText: clamp the range, let the subclass veto,
 * splice the text, then tell the subclass. insertText and deleteBackward only choose the range
 * from the insertion point. focused finds the typing target through the first responder.
 */
#include "platform/ui/text_input.h"

#include <algorithm>

#include "platform/ui/responder.h"

namespace ui {

namespace detail {

ns::utf16::Range clampRange(ns::utf16::Range range, size_t length) {
  size_t location = std::min(range.location, length);
  // A range past the end shrinks: location 12, length 3 on 8 units becomes {8, 0}; location 5,
  // length 10 becomes {5, 3}.
  return {location, std::min(range.length, length - location)};
}

std::string replaceUtf16Range(const std::string& text, ns::utf16::Range range, const std::string& replacement) {
  range = clampRange(range, ns::utf16::length(text));
  return ns::utf16::prefix(text, range.location) + replacement + ns::utf16::suffixFrom(text, range.end());
}

ns::utf16::Range lastCharacterRange(const std::string& text) {
  size_t length = ns::utf16::length(text);
  if (length == 0) return {0, 0};
  // A high then low surrogate at the end count as one character, so deleting never leaves half a
  // pair.
  size_t width = (length >= 2 && ns::utf16::isLowSurrogate(ns::utf16::unitAt(text, length - 1)) &&
                  ns::utf16::isHighSurrogate(ns::utf16::unitAt(text, length - 2)))
                     ? 2
                     : 1;
  return {length - width, width};
}

}  // namespace detail

bool TextInput::replaceText(ns::utf16::Range range, const std::string& replacement) {
  if (!acceptsTyping()) return false;
  range = detail::clampRange(range, ns::utf16::length(inputText_));
  if (!shouldChangeText(range, replacement)) return false;
  inputText_ = detail::replaceUtf16Range(inputText_, range, replacement);
  didChangeText(range, replacement);
  return true;
}

bool TextInput::insertText(const std::string& text) { return replaceText(insertionRange(), text); }

bool TextInput::deleteBackward() {
  ns::utf16::Range at = insertionRange();
  if (at.length > 0) return replaceText(at, "");
  // Looks only at the text before the insertion point, so the character just left of it is
  // removed.
  auto before = detail::lastCharacterRange(ns::utf16::prefix(inputText_, at.location));
  if (before.length == 0) return false;
  return replaceText(before, "");
}

TextInput* TextInput::focused() {
  auto responder = Responder::currentFirstResponder();
  if (!responder || !responder->isTextInput()) return nullptr;
  return dynamic_cast<TextInput*>(responder.get());
}

}  // namespace ui
