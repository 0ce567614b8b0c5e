// Images the toolkit makes from colours: a one-pixel swatch and a picture's shape tinted with a
// colour. Pure functions, safe on any thread except that coverWithColor reads the main screen's
// mode, which the main thread sets.
#pragma once

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

namespace GRVImage {

// A 1 x 1 picture, scale 1, filled with color.
gfx::ImagePtr imageWithPureColor(const gfx::Color& color);

// image's shape (its alpha) filled with color's red, green and blue at alpha 0.75, upright, at
// scale 1. The canvas is image's size, doubled on a screen whose mode is 640 or 1536 pixels wide.
// color is read as RGB (a grey counts as equal components). nullptr for a null image or an empty
// canvas.
gfx::ImagePtr coverWithColor(const gfx::ImagePtr& image, const gfx::Color& color);

}  // namespace GRVImage
