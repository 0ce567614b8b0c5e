/*
 * Keeps a page count and a current page clamped inside it, sizes the dot row from the count, and
 * turns a tap into a one-page step that sends value-changed only when the page moved.
 */
#include "platform/ui/page_control.h"

#include <algorithm>

namespace ui {

NS_DEFINE_CLASS_NAMED(PageControl, Control, "UIPageControl")

void PageControl::setNumberOfPages(int64_t pages) {
  pages_ = std::max<int64_t>(0, pages);
  current_ = std::clamp<int64_t>(current_, 0, std::max<int64_t>(0, pages_ - 1));
}

void PageControl::setCurrentPage(int64_t page) {
  current_ = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, pages_ - 1));
}

gfx::Size PageControl::sizeForNumberOfPages(int64_t pages) const {
  if (pages <= 0) return {0, 37};
  // Three pages: 3 × 16 − 9 = 39 points wide.
  return {static_cast<double>(pages) * 16 - 9, 37};
}

std::string PageControl::outlineText() const {
  return "page " + std::to_string(current_ + (pages_ > 0 ? 1 : 0)) + "/" + std::to_string(pages_);
}

void PageControl::touchUpInside(const Touch& touch) {
  gfx::Point p = touch.locationInView(this);
  int64_t before = current_;
  // A tap past the first or last page clamps back to it, so no event is sent.
  setCurrentPage(p.x < bounds().midX() ? current_ - 1 : current_ + 1);
  if (current_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
  Control::touchUpInside(touch);
}

}  // namespace ui
