// ui::TextInput: what the keyboard types into, shared by text fields, text views and search
// bars: insert at the insertion point, delete backward, replace a range. Each change is first
// offered to the view's delegate (shouldChangeText) and, when allowed, made and announced
// (didChangeText), as the platform asks each kind of view's delegate. Setting the text directly
// (setInputText) asks and tells nobody.
//
// Ranges count UTF-16 code units and are clamped to the text; deleting backward removes a
// whole surrogate pair. Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/utf16.h"

namespace ui {

class TextInput {
 public:
  virtual ~TextInput() = default;

  const std::string& text() const { return inputText_; }

  // Typing replaces the insertion range (the selection, or the end of the text).
  virtual bool insertText(const std::string& text);
  // Removes the insertion range, or the character before it when it is empty. False when there
  // is nothing to delete or the delegate refused.
  bool deleteBackward();
  // False when the view takes no typing now or the delegate refused (the text is then unchanged).
  bool replaceText(ns::utf16::Range range, const std::string& replacement);

  // The first responder when it takes typing, else nullptr: what a script's typing reaches.
  static TextInput* focused();

 protected:
  void setInputText(std::string text) { inputText_ = std::move(text); }
  virtual ns::utf16::Range insertionRange() const { return {ns::utf16::length(inputText_), 0}; }
  virtual bool acceptsTyping() const { return true; }
  // range is already clamped to the text.
  virtual bool shouldChangeText(ns::utf16::Range range, const std::string& replacement) = 0;
  // The text already holds the change.
  virtual void didChangeText(ns::utf16::Range range, const std::string& replacement) = 0;

 private:
  std::string inputText_;
};

namespace detail {
// text with range (UTF-16 units, clamped to the text) replaced.
std::string replaceUtf16Range(const std::string& text, ns::utf16::Range range, const std::string& replacement);
// The range of the last character (a whole surrogate pair), or an empty range at 0.
ns::utf16::Range lastCharacterRange(const std::string& text);
// range clamped to a text of length units.
ns::utf16::Range clampRange(ns::utf16::Range range, size_t length);
}  // namespace detail

}  // namespace ui
