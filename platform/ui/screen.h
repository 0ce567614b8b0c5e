// ui::Screen: the main screen: 320 x 568 points at scale 2 unless a test picks another size
// (320 x 480 for the older phones) or scale.
//
// One shared instance (mainScreen()); resetForTesting() restores the defaults. Threads: main
// thread only.
#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/graphics/geometry.h"

namespace ui {

class Screen : public ns::Object {
  NS_DECLARE_CLASS(Screen)
 public:
  static constexpr double kStatusBarHeight = 20;

  static std::shared_ptr<Screen> mainScreen();
  static void resetForTesting();

  // Origin (0, 0), size in points.
  gfx::Rect bounds() const { return gfx::Rect(gfx::Point{}, size_); }
  double scale() const { return scale_; }
  // The bounds less the status bar.
  gfx::Rect applicationFrame() const;
  // The current mode's size in pixels (640 x 1136 by default).
  gfx::Size currentModeSize() const { return {size_.width * scale_, size_.height * scale_}; }

  // A size or scale of zero or less is ignored.
  void setSizeForTesting(gfx::Size size);
  void setScaleForTesting(double scale);

  Screen() = default;

 private:
  gfx::Size size_{320, 568};
  double scale_ = 2;
};

}  // namespace ui
