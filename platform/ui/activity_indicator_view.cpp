/*
 * Tracks whether the wait indicator is animating and shows or hides it to match, with a fixed size
 * chosen by style.
 */
#include "platform/ui/activity_indicator_view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(ActivityIndicatorView, View, "UIActivityIndicatorView")

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) : style_(style) {
  gfx::Size size = sizeThatFits({});
  layer()->setFrame(gfx::Rect(gfx::Point{}, size));
  // Hidden at start because hidesWhenStopped_ starts true and the view is not animating.
  layer()->setHidden(true);
  setUserInteractionEnabled(false);
}

gfx::Size ActivityIndicatorView::sizeThatFits(gfx::Size) const {
  return style_ == ActivityIndicatorViewStyle::WhiteLarge ? gfx::Size{37, 37} : gfx::Size{20, 20};
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  // Only changes visibility while stopped: setting false on a stopped indicator shows it.
  if (!animating_) setHidden(h);
}

}  // namespace ui
