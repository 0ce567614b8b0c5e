// ui::SearchBar: the search field of a list: text, placeholder, prompt, the cancel button, and a
// delegate consulted before editing and before every change. Typing goes through the shared text
// input (text_input.h): insertText, deleteBackward and replaceText ask the delegate and then tell
// it (and the search display controller on the bar) of the new text; setting text directly does
// neither, as on the platform. Drawn as a rounded field holding the text or the placeholder. While it edits, the bar is first responder and the keyboard is up.
//
// Ranges count UTF-16 code units and are clamped to the text. The delegate is held weakly.
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/utf16.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"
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

class SearchBar : public View, public TextInput {
  NS_DECLARE_CLASS(SearchBar)
 public:
  SearchBar() = default;
  explicit SearchBar(const gfx::Rect& frame) : View(frame) {}

  using TextInput::text;
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p);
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

  // The keyboard's search key and the bar's cancel button.
  void pressSearchButton();
  void pressCancelButton();

  void drawRect(const gfx::Rect& rect) override;
  std::string outlineText() const override { return text().empty() ? placeholder_ : text(); }

 protected:
  bool shouldChangeText(ns::utf16::Range range, const std::string& replacement) override;
  void didChangeText(ns::utf16::Range range, const std::string& replacement) override;

 private:
  friend class SearchDisplayController;

  std::string placeholder_;
  std::string prompt_;
  bool showsCancelButton_ = false;
  std::optional<gfx::Color> barTintColor_;
  KeyboardType keyboardType_ = KeyboardType::Default;
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::weak_ptr<SearchDisplayController> displayController_;
};

}  // namespace ui
