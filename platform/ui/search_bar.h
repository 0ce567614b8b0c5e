// ui::SearchBar: the search field of a list: text, placeholder, prompt, the cancel button, and a
// delegate consulted before editing and before every change. Typing is driven by insertText,
// deleteBackward and replaceText (what the keyboard does), which ask the delegate and then tell
// it (and the search display controller on the bar) of the new text; setting text directly does
// neither, as on the platform. While it edits, the bar is first responder and the keyboard is up.
//
// Ranges count UTF-16 code units and are clamped to the text. The delegate is held weakly.
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/utf16.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace ui {

class SearchBar;
class SearchDisplayController;

// Every method is optional; the "should" ones allow by default.
class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar& /*searchBar*/) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar& /*searchBar*/) {}
  virtual bool searchBarShouldEndEditing(SearchBar& /*searchBar*/) { return true; }
  virtual void searchBarTextDidEndEditing(SearchBar& /*searchBar*/) {}
  virtual bool searchBarShouldChangeTextInRange(SearchBar& /*searchBar*/, ns::utf16::Range /*range*/,
                                                const std::string& /*replacement*/) {
    return true;
  }
  virtual void searchBarTextDidChange(SearchBar& /*searchBar*/, const std::string& /*searchText*/) {}
  virtual void searchBarSearchButtonClicked(SearchBar& /*searchBar*/) {}
  virtual void searchBarCancelButtonClicked(SearchBar& /*searchBar*/) {}
};

class SearchBar : public View {
  NS_DECLARE_CLASS(SearchBar)
 public:
  SearchBar() = default;
  explicit SearchBar(const gfx::Rect& frame) : View(frame) {}

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string p) { prompt_ = std::move(p); }
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool s) { showsCancelButton_ = s; }
  void setShowsCancelButton(bool s, bool /*animated*/) { showsCancelButton_ = s; }
  std::optional<gfx::Color> barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<gfx::Color> c) { barTintColor_ = std::move(c); }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }

  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SearchBarDelegate>& d) { delegate_ = d; }
  // The search display controller made on this bar, if any.
  std::shared_ptr<SearchDisplayController> searchDisplayController() const { return displayController_.lock(); }

  bool canBecomeFirstResponder() const override { return true; }
  bool isTextInput() const override { return true; }
  // Asks the delegate first; then editing begins (delegate, then the display controller).
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isEditing() const { return isFirstResponder(); }

  // The keyboard: typing at the end, deleting the last character, replacing a range. False when
  // the delegate refused (the text is then unchanged).
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool replaceText(ns::utf16::Range range, const std::string& replacement);
  // The keyboard's search key and the bar's cancel button.
  void pressSearchButton();
  void pressCancelButton();

  std::string outlineText() const override { return text_.empty() ? placeholder_ : text_; }

 private:
  friend class SearchDisplayController;

  std::string text_;
  std::string placeholder_;
  std::string prompt_;
  bool showsCancelButton_ = false;
  std::optional<gfx::Color> barTintColor_;
  KeyboardType keyboardType_ = KeyboardType::Default;
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::weak_ptr<SearchDisplayController> displayController_;
};

}  // namespace ui
