// The two picture helpers of the side menu: gl_Screenshot takes a picture of a view and gl_Blur
// blurs, saturates and tints a picture the way frosted glass looks.
//
// Threads: gl_screenshot on the main thread only (it reads views); applyBlurWithRadius is pure
// and may run anywhere. Failure: nullptr, never an exception (see each function).
#pragma once

#include <optional>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace gl_Screenshot {

// The view's bounds drawn at scale 1 and passed once through JPEG at quality 0.75, so what comes
// back is a compressed copy (transparent parts come out black). nullptr when nothing can be
// drawn.
gfx::ImagePtr gl_screenshot(ui::View& view);

}  // namespace gl_Screenshot

namespace gl_Blur {

// The picture redrawn at the main screen's scale with, when radius is above the single-precision
// epsilon, a blurred copy over it (three box passes approximating a Gaussian of that radius, in
// points), its saturation scaled by saturationDeltaFactor when that differs from 1 by more than
// the epsilon, the blurred copy limited to where maskImage is opaque when a mask is given, and
// the whole rectangle filled with tintColor when one is given.
// nullptr when the picture is smaller than one point either way, has no pixels, or the mask has
// none.
gfx::ImagePtr applyBlurWithRadius(const gfx::ImagePtr& image, double radius, const std::optional<gfx::Color>& tintColor,
                                  double saturationDeltaFactor, const gfx::ImagePtr& maskImage);

// The side of the box each of the three passes uses for an input radius in pixels: the one
// whose three passes approximate that Gaussian, made odd.
int boxSizeForRadius(double radiusInPixels);

}  // namespace gl_Blur
