// QMScreenCapture: renders a view into a picture at the main screen's scale.
//
// The view is drawn as it shows inside its superview: moved to its centre, turned by its
// transform and drawn about its anchor point, so a view at origin (0, 0) with the identity
// transform comes out exactly as it shows, and one placed elsewhere comes out shifted by its
// origin. The width-and-height form resizes the view for the picture and puts its frame back
// afterwards; layout is not run for the new size.
//
// Threads: main thread only (it reads and resizes the view). Failure: a size with nothing to
// draw, or one too large for a bitmap, gives nullptr; the frame is restored either way.
#pragma once

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

class QMScreenCapture {
 public:
  static gfx::ImagePtr screenCapture(ui::View& view);
  static gfx::ImagePtr screenCapture(ui::View& view, double width, double height);
};
