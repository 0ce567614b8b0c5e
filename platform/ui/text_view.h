// ui::TextView: a multi-line text view, editable or not: text (plain or attributed), font,
// colour, alignment, the attributes typing gets, insets of its content and text container, the
// padding at each end of its lines, extra spacing between lines, a selection, and a delegate
// consulted before editing and before every change. Typing goes through the shared text input
// (text_input.h): insertText, deleteBackward and replaceText ask the delegate, then tell it of
// the change and post UITextViewTextDidChangeNotification; setting text directly does neither,
// as on the platform. Its content size follows its text (as high as sizeThatFits at its width),
// and it draws its text through the kit's text drawer, scrolled with its bounds.
//
// Ranges count UTF-16 code units and are clamped to the text. The delegate is held weakly.
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/utf16.h"
#include "platform/ui/font.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"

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

class TextView : public ScrollView, public TextInput {
  NS_DECLARE_CLASS(TextView)
 public:
  TextView() = default;
  explicit TextView(const gfx::Rect& frame) : ScrollView(frame) {}

  using TextInput::text;
  // Moves the selection to the end; no delegate call, no notification.
  virtual void setText(std::string text);
  // The attributed text set, or the text in the view's own attributes.
  ns::AttributedString attributedText() const;
  void setAttributedText(const ns::AttributedString& text);
  // What typed text gets while editing: the ones set, else the view's font, colour, and its
  // alignment and spacing when they are not the defaults. Empty when not editing; the ones set
  // are dropped when editing ends.
  ns::Attributes typingAttributes() const;
  void setTypingAttributes(ns::Attributes attributes);
  const Font& font() const { return font_; }
  virtual void setFont(const Font& f);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(const gfx::Color& c);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a);
  // The blank at each end of every line (the text container's line fragment padding), 5 points.
  double lineFragmentPadding() const { return lineFragmentPadding_; }
  void setLineFragmentPadding(double padding);
  // Extra space after every line but the last of a paragraph (the layout's line spacing).
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing);
  bool isEditable() const { return editable_; }
  void setEditable(bool e);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool s) { selectable_ = s; }
  // 8 points above and below by default.
  gfx::EdgeInsets textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(gfx::EdgeInsets i) { textContainerInset_ = i; }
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
  // A tap on an editable text view starts editing it, as a finger on the phone does.
  void touchesEnded(const std::vector<Touch>& touches) override;
  bool resignFirstResponder() override;

  // The text wrapped to the width less the insets and padding, plus the insets and padding.
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  void drawRect(const gfx::Rect& rect) override;
  std::string outlineText() const override { return text(); }

 protected:
  // Typing replaces the selection; only an editable view takes it.
  ns::utf16::Range insertionRange() const override { return selection_; }
  bool acceptsTyping() const override { return editable_; }
  bool shouldChangeText(ns::utf16::Range range, const std::string& replacement) override;
  void didChangeText(ns::utf16::Range range, const std::string& replacement) override;

 private:
  // The view's own attributes, before any typing attributes are set.
  ns::Attributes ownAttributes() const;
  // Content size and a redraw after the text or its look changed.
  void textChanged();

  std::shared_ptr<const ns::AttributedString> attributedText_;
  std::optional<ns::Attributes> typingAttributes_;
  double lineFragmentPadding_ = 5;
  double lineSpacing_ = 0;
  Font font_ = Font::systemFontOfSize(12);
  gfx::Color textColor_ = gfx::Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  bool selectable_ = true;
  gfx::EdgeInsets textContainerInset_{8, 0, 8, 0};
  ns::utf16::Range selection_;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace ui
