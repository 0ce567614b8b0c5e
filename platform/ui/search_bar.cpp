/*
 * Implements editing, typing and drawing for the search bar on top of View and TextInput. Focus
 * changes and typed edits first ask the weakly held delegate. They then notify it and, if one
 * exists, the search display controller linked to the bar. Each callback runs while a shared_ptr
 * to the bar is held, so the bar must already be owned by a shared_ptr.
 */
#include "platform/ui/search_bar.h"

#include <algorithm>

#include "platform/graphics/context.h"
#include "platform/ui/text_drawing.h"

#include "platform/ui/search_display_controller.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(SearchBar, View, "UISearchBar")

bool SearchBar::becomeFirstResponder() {
  // Already editing counts as success, and the delegate is not told a second time.
  if (isFirstResponder()) return true;
  auto keep = shared_from_this();
  // A delegate veto stops the change before the responder state moves; with no delegate, editing
  // is allowed.
  if (auto d = delegate(); d && !d->searchBarShouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  // The delegate hears of it before the controller, which then activates the search if it is not
  // yet active.
  if (auto d = delegate()) d->searchBarTextDidBeginEditing(*this);
  if (auto controller = searchDisplayController()) controller->barBeganEditing();
  return true;
}

bool SearchBar::resignFirstResponder() {
  // When the bar is not editing there is nothing to end, so this reports success.
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->searchBarShouldEndEditing(*this)) return false;
  // Did-end is sent only after the responder has really resigned.
  if (!View::resignFirstResponder()) return false;
  if (auto d = delegate()) d->searchBarTextDidEndEditing(*this);
  return true;
}

void SearchBar::setText(std::string text) {
  // Goes straight to the text input and skips shouldChangeText and didChangeText, so neither the
  // delegate nor the controller hears of it.
  setInputText(std::move(text));
  setNeedsDisplay();
}

void SearchBar::setPlaceholder(std::string p) {
  placeholder_ = std::move(p);
  setNeedsDisplay();
}

bool SearchBar::shouldChangeText(ns::utf16::Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  auto d = delegate();
  // With no delegate, every edit is allowed.
  return !d || d->searchBarShouldChangeTextInRange(*this, range, replacement);
}

void SearchBar::didChangeText(ns::utf16::Range, const std::string&) {
  auto keep = shared_from_this();
  setNeedsDisplay();
  // The delegate gets the bar's whole new text, not the replacement.
  if (auto d = delegate()) d->searchBarTextDidChange(*this, text());
  if (auto controller = searchDisplayController()) controller->barTextChanged();
}

void SearchBar::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  // The bar's tint behind a white rounded field; the cancel button's room on the right.
  context->saveGState();
  // Without a bar tint, the bar is filled light gray.
  context->setFillColor(barTintColor_.value_or(gfx::Color::white(0.79)));
  context->fillRect(rect);
  // For example, a 320-wide bar with the cancel button gives a field 320 - 16 - 60 = 244 wide,
  // inset 8 on each side; max keeps tiny bars at zero.
  const double cancel = showsCancelButton_ ? 60 : 0;
  const gfx::Rect field(rect.minX() + 8, rect.minY() + 8, std::max(0.0, rect.width() - 16 - cancel),
                        std::max(0.0, rect.height() - 16));
  context->setFillColor(gfx::Color::whiteColor());
  context->fillPath(gfx::Path::roundedRect(field, 5));
  context->restoreGState();
  const Font font = Font::systemFontOfSize(14);
  // Empty text shows the placeholder in gray, otherwise the text in black, on one tail-truncated
  // line centered vertically in the field.
  const bool empty = text().empty();
  drawText(*context, empty ? placeholder_ : text(), font, empty ? gfx::Color::white(0.56) : gfx::Color::blackColor(),
           gfx::Rect(field.minX() + 8, field.midY() - font.lineHeight() / 2, std::max(0.0, field.width() - 16),
                     font.lineHeight()),
           TextAlignment::Left, 1, LineBreakMode::TruncateTail);
  if (showsCancelButton_) {
    // The label is centered in the 60-point strip on the right, in the tint color or blue.
    drawText(*context, "取消", Font::systemFontOfSize(16), tintColor().value_or(gfx::Color::blueColor()),
             gfx::Rect(rect.maxX() - cancel, rect.midY() - 10, cancel, 20), TextAlignment::Center, 1);
  }
}

void SearchBar::pressSearchButton() {
  auto keep = shared_from_this();
  // Only the delegate hears the search key; the display controller is not involved.
  if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
}

void SearchBar::pressCancelButton() {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
  // Ending the search also clears the text, hides the results and resigns the bar.
  if (auto controller = searchDisplayController()) controller->setActive(false, true);
}

}  // namespace ui
