#include "platform/ui/search_bar.h"

#include <algorithm>

#include "platform/ui/search_display_controller.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(SearchBar, View, "UISearchBar")

bool SearchBar::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->searchBarShouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  if (auto d = delegate()) d->searchBarTextDidBeginEditing(*this);
  if (auto controller = searchDisplayController()) controller->barBeganEditing();
  return true;
}

bool SearchBar::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->searchBarShouldEndEditing(*this)) return false;
  if (!View::resignFirstResponder()) return false;
  if (auto d = delegate()) d->searchBarTextDidEndEditing(*this);
  return true;
}

bool SearchBar::replaceText(ns::utf16::Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  size_t length = ns::utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (auto d = delegate(); d && !d->searchBarShouldChangeTextInRange(*this, range, replacement)) return false;
  text_ = detail::replaceUtf16Range(text_, range, replacement);
  if (auto d = delegate()) d->searchBarTextDidChange(*this, text_);
  if (auto controller = searchDisplayController()) controller->barTextChanged();
  return true;
}

bool SearchBar::insertText(const std::string& text) { return replaceText({ns::utf16::length(text_), 0}, text); }

bool SearchBar::deleteBackward() {
  auto range = detail::lastCharacterRange(text_);
  if (range.length == 0) return false;
  return replaceText(range, "");
}

void SearchBar::pressSearchButton() {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
}

void SearchBar::pressCancelButton() {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
  if (auto controller = searchDisplayController()) controller->setActive(false, true);
}

}  // namespace ui
