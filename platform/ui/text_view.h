// ui::TextView: a multi-line text view, editable or not: text, font, colour, alignment, insets
// of its content and text container, a selection, and a delegate consulted before editing and
// before every change. Typing is driven by insertText, deleteBackward and replaceText, which ask
// the delegate, then tell it of the change and post UITextViewTextDidChangeNotification; setting
// text directly does neither, as on the platform.
//
// While editing, typing attributes say how typed text looks: those set last, else the view's font,
// colour and (when not left) alignment; they are forgotten when editing ends.
//
// Ranges count UTF-16 code units and are clamped to the text. The delegate is held weakly.
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/utf16.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/scroll_view.h"

namespace ui {

class TextView;

inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Every method is optional; the "should" ones allow by default.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView& /*textView*/) { return true; }
  virtual void textViewDidBeginEditing(TextView& /*textView*/) {}
  virtual bool textViewShouldEndEditing(TextView& /*textView*/) { return true; }
  virtual void textViewDidEndEditing(TextView& /*textView*/) {}
  virtual bool textView(TextView& /*textView*/, ns::utf16::Range /*range*/, const std::string& /*replacement*/) { return true; }
  virtual void textViewDidChange(TextView& /*textView*/) {}
  virtual void textViewDidChangeSelection(TextView& /*textView*/) {}
};

class TextView : public ScrollView {
  NS_DECLARE_CLASS(TextView)
 public:
  TextView() = default;
  explicit TextView(const gfx::Rect& frame) : ScrollView(frame) {}

  const std::string& text() const { return text_; }
  // Moves the selection to the end; no delegate call, no notification.
  virtual void setText(std::string text);
  // The text with its attributes: the one set, else the text in the view's font and colour.
  // Setting it makes text() its plain string (the selection moves to the end); setting text
  // drops it.
  ns::AttributedString attributedText() const;
  void setAttributedText(const ns::AttributedString& text);

  const Font& font() const { return font_; }
  virtual void setFont(const Font& f);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(const gfx::Color& c) { textColor_ = c; }
  TextAlignment textAlignment() const { return alignment_; }
  // Redraws.
  void setTextAlignment(TextAlignment a);
  bool isEditable() const { return editable_; }
  void setEditable(bool e);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool s) { selectable_ = s; }
  // 8 points above and below by default.
  gfx::EdgeInsets textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(gfx::EdgeInsets i) { textContainerInset_ = i; }
  // The text container's blank margin at each end of a line: 5 points, as on the platform.
  double lineFragmentPadding() const { return lineFragmentPadding_; }
  void setLineFragmentPadding(double padding) { lineFragmentPadding_ = padding; }
  // Empty when not editing.
  ns::Attributes typingAttributes() const;
  void setTypingAttributes(ns::Attributes attributes) { typingAttributes_ = std::move(attributes); }
  ns::utf16::Range selectedRange() const { return selection_; }
  // Clamped to the text; tells the delegate.
  void setSelectedRange(ns::utf16::Range range);
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& d) { delegate_ = d; }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool isTextInput() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // The keyboard: typing replaces the selection, deleting removes the selection or the character
  // before it. False when not editable or the delegate refused.
  virtual bool insertText(const std::string& text);
  bool deleteBackward();
  bool replaceText(ns::utf16::Range range, const std::string& replacement);

  // The text wrapped to the width less the insets, plus the insets.
  gfx::Size sizeThatFits(gfx::Size size) const override;
  std::string outlineText() const override { return text_; }

 private:
  std::string text_;
  std::optional<ns::AttributedString> attributedText_;
  Font font_ = Font::systemFontOfSize(12);
  gfx::Color textColor_ = gfx::Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  bool selectable_ = true;
  gfx::EdgeInsets textContainerInset_{8, 0, 8, 0};
  double lineFragmentPadding_ = 5;
  std::optional<ns::Attributes> typingAttributes_;
  ns::utf16::Range selection_;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace ui
