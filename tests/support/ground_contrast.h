// Whether a text reads on the picture it is drawn over: the least contrast between the text's
// colour and the picture's pixels under the text's frame. For the screens' tests of the bundle
// pictures that labels sit on.
#pragma once

#include <algorithm>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

namespace qmtest {

struct GroundContrast {
  double least = 21;     // the worst pixel's contrast with the text
  bool opaque = true;    // every pixel under the frame hides what lies behind the picture
  int pixels = 0;        // how many pixels the frame covers
};

// frame in the picture's points (the picture drawn at its size from the origin); shade is what the
// screen lays between the picture and the text (clear for nothing).
inline GroundContrast contrastUnder(const gfx::Image& picture, const gfx::Rect& frame, const gfx::Color& text,
                                    const gfx::Color& shade = gfx::Color::clearColor()) {
  const gfx::Color::RGBA over = shade.getRGBA();
  auto shaded = [&](uint8_t component, double shadeComponent) {
    return component / 255.0 * (1 - over.alpha) + shadeComponent * over.alpha;
  };
  GroundContrast out;
  const double scale = picture.scale();
  for (int y = static_cast<int>(frame.minY() * scale); y < static_cast<int>(frame.maxY() * scale); ++y) {
    for (int x = static_cast<int>(frame.minX() * scale); x < static_cast<int>(frame.maxX() * scale); ++x) {
      const gfx::Pixel p = picture.colorAtPixel(x, y);
      out.opaque = out.opaque && p.a == 255;
      const gfx::Color ground =
          gfx::Color::rgba(shaded(p.r, over.red), shaded(p.g, over.green), shaded(p.b, over.blue));
      out.least = std::min(out.least, gfx::contrastRatio(ground, text));
      ++out.pixels;
    }
  }
  return out;
}

}  // namespace qmtest
