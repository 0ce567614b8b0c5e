// ui::PageControl: a row of dots, one per page, the current one lit. A tap on the left or right
// half moves one page that way and sends value-changed. Threads: main thread only.
#pragma once

#include <optional>

#include "platform/ui/control.h"

namespace ui {

class PageControl : public Control {
  NS_DECLARE_CLASS(PageControl)
 public:
  PageControl() = default;
  explicit PageControl(const gfx::Rect& frame) : Control(frame) {}

  int64_t numberOfPages() const { return pages_; }
  // Negative counts as 0; the current page is kept within the pages.
  void setNumberOfPages(int64_t pages);
  int64_t currentPage() const { return current_; }
  // Clamped to 0..numberOfPages-1.
  void setCurrentPage(int64_t page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool h) { hidesForSinglePage_ = h; }
  const std::optional<gfx::Color>& pageIndicatorTintColor() const { return tint_; }
  void setPageIndicatorTintColor(std::optional<gfx::Color> c) { tint_ = std::move(c); }
  const std::optional<gfx::Color>& currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<gfx::Color> c) { currentTint_ = std::move(c); }

  // 16 points a page less the last gap, 37 high.
  gfx::Size sizeForNumberOfPages(int64_t pages) const;
  gfx::Size sizeThatFits(gfx::Size /*size*/) const override { return sizeForNumberOfPages(pages_); }
  std::string outlineText() const override;

 protected:
  void touchUpInside(const Touch& touch) override;

 private:
  int64_t pages_ = 0;
  int64_t current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<gfx::Color> tint_;
  std::optional<gfx::Color> currentTint_;
};

}  // namespace ui
