// ui::Touch: one finger on the screen as the views see it: the view it began in, its place in
// the window, its phase and tap count.
//
// A plain value; main thread only (it refers to views).
#pragma once

#include <memory>

#include "platform/graphics/geometry.h"

namespace ui {

class View;
class Window;

struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

  std::weak_ptr<View> view;
  std::weak_ptr<Window> window;
  gfx::Point locationInWindow;
  Phase phase = Phase::Began;
  int tapCount = 1;

  // The location in view's coordinates (in the window's when view is null or in no window of
  // this touch).
  gfx::Point locationInView(const View* view) const;
};

}  // namespace ui
