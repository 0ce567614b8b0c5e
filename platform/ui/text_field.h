// ui::TextField: a one-line editable text control: text (plain or attributed), placeholder
// (plain or attributed), font, colour, alignment, keyboard settings, and a delegate consulted
// before editing begins or ends and before every change. Typing goes through the shared text
// input (text_input.h): insertText, deleteBackward and replaceText ask the delegate, post
// UITextFieldTextDidChangeNotification and send editing-changed; setting text directly does
// neither, as on the platform. Drawn through the kit's text drawer: the text, or the placeholder
// in grey while empty, one line, centred vertically; secure entry shows dots.
//
// Ranges count UTF-16 code units and are clamped to the text (never splitting a surrogate
// pair). The delegate is held weakly. Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/utf16.h"
#include "platform/ui/control.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/text_input.h"

namespace ui {

class TextField;

inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum class KeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4, PhonePad = 5, NamePhonePad = 6, EmailAddress = 7, DecimalPad = 8 };
enum class ReturnKeyType { Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7, Yahoo = 8, Done = 9 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// Every method is optional; the "should" ones allow by default.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*textField*/) { return true; }
  virtual void textFieldDidBeginEditing(TextField& /*textField*/) {}
  virtual bool textFieldShouldEndEditing(TextField& /*textField*/) { return true; }
  virtual void textFieldDidEndEditing(TextField& /*textField*/) {}
  virtual bool textField(TextField& /*textField*/, ns::utf16::Range /*range*/, const std::string& /*replacement*/) { return true; }
  virtual bool textFieldShouldClear(TextField& /*textField*/) { return true; }
  virtual bool textFieldShouldReturn(TextField& /*textField*/) { return true; }
};

class TextField : public Control, public TextInput {
  NS_DECLARE_CLASS(TextField)
 public:
  TextField() = default;
  explicit TextField(const gfx::Rect& frame) : Control(frame) {}

  using TextInput::text;
  void setText(std::string text);
  // The attributed text set, or the text in the field's font, colour and alignment.
  ns::AttributedString attributedText() const;
  void setAttributedText(const ns::AttributedString& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p);
  // The attributed placeholder set, or the placeholder in the font, in grey.
  ns::AttributedString attributedPlaceholder() const;
  void setAttributedPlaceholder(const ns::AttributedString& placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& f);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(const gfx::Color& c);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle s) { borderStyle_ = s; }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode m) { clearButtonMode_ = m; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool s) { secure_ = s; }
  bool isEditing() const { return isFirstResponder(); }

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool isTextInput() const override { return true; }
  // Asks the delegate first; then editing begins (delegate, notification, editing-did-begin).
  bool becomeFirstResponder() override;
  // A tap puts the insertion point in the field, so typing reaches it.
  void touchUpInside(const Touch& touch) override;
  // Asks the delegate first; then editing ends (delegate, notification, editing-did-end).
  bool resignFirstResponder() override;

  // The clear button; false when the delegate refused.
  bool clear();
  // The return key: asks the delegate, then sends editing-did-end-on-exit.
  bool pressReturn();

  // Where the text and the placeholder are drawn: the bounds less a small margin at the sides.
  gfx::Rect textRectForBounds(const gfx::Rect& bounds) const;
  void drawRect(const gfx::Rect& rect) override;
  std::string outlineText() const override { return text().empty() ? placeholder_ : text(); }

 protected:
  bool shouldChangeText(ns::utf16::Range range, const std::string& replacement) override;
  void didChangeText(ns::utf16::Range range, const std::string& replacement) override;

 private:
  void changed();

  std::shared_ptr<const ns::AttributedString> attributedText_;
  std::string placeholder_;
  std::shared_ptr<const ns::AttributedString> attributedPlaceholder_;
  Font font_ = Font::systemFontOfSize(17);
  gfx::Color textColor_ = gfx::Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool secure_ = false;
  std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
