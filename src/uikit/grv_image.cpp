/*
 * Makes colour images with the platform bitmap context: a one-pixel swatch, and a tint that keeps
 * only a picture's alpha. coverWithColor draws the picture into a mask canvas. It then builds a
 * new bitmap pixel by pixel from the colour's components and the mask's alpha, scaled by
 * kCoverAlpha.
 */
#include "src/uikit/grv_image.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/bitmap_context.h"
#include "platform/ui/screen.h"

namespace GRVImage {

namespace {

constexpr double kCoverAlpha = 0.75;

// Clamps a component to 0-1 and rounds it to a byte. Example: 0.5 gives lround(127.5) = 128, and
// 1.2 clamps to 1 and gives 255.
uint8_t byteOf(double component) { return static_cast<uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255)); }

}  // namespace

gfx::ImagePtr imageWithPureColor(const gfx::Color& color) {
  gfx::BitmapContext context(gfx::Size{1, 1}, 1);
  context.setFillColor(color);
  context.fillRect(gfx::Rect(0, 0, 1, 1));
  return context.image();
}

gfx::ImagePtr coverWithColor(const gfx::ImagePtr& image, const gfx::Color& color) {
  if (!image) return nullptr;
  gfx::Size canvas = image->size();
  double modeWidth = ui::Screen::mainScreen()->currentModeSize().width;
  // Only these two exact widths double the canvas. A 100 x 50 image is then drawn onto 200 x 100
  // and stretched to fill it.
  if (modeWidth == 640 || modeWidth == 1536) canvas = {canvas.width * 2, canvas.height * 2};
  // The picture drawn over the canvas gives the mask: where it has alpha, the colour shows.
  gfx::BitmapContext mask(canvas, 1);
  mask.drawImage(image, gfx::Rect(gfx::Point{}, canvas));
  const gfx::Bitmap& coverage = mask.bitmap();
  if (coverage.empty()) return nullptr;
  gfx::Color::RGBA rgba = color.getRGBA();
  gfx::Bitmap tinted(coverage.width(), coverage.height());
  for (int y = 0; y < coverage.height(); ++y) {
    for (int x = 0; x < coverage.width(); ++x) {
      // Example: a fully opaque mask pixel (a = 255) gives alpha 0.75, which becomes byte 191. A
      // transparent mask pixel gives 0, so the colour does not show there.
      double alpha = kCoverAlpha * coverage.pixel(x, y).a / 255.0;
      gfx::Pixel straight{byteOf(rgba.red), byteOf(rgba.green), byteOf(rgba.blue), byteOf(alpha)};
      tinted.setPixel(x, y, gfx::premultiplied(straight));
    }
  }
  // The result is a new image at scale 1 built from the tinted bitmap; the mask context's own
  // image is never returned.
  return std::make_shared<gfx::Image>(std::move(tinted), 1);
}

}  // namespace GRVImage
