/*
 * Shrinks an image so it covers a target box, then crops the overflow. Sizes are taken in pixels
 * (points times scale), and an image already within the box comes back as the same pointer.
 * Otherwise the bitmap is drawn centred on a canvas of at most width by height, turned for its
 * orientation.
 */
#include "src/sdk/pemo/share/pemo_image_scale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/bitmap_context.h"

gfx::ImagePtr UIImageScaleSizeToFill(const gfx::ImagePtr& image, float width, float height) {
  if (!image || width < 0 || height < 0) return nullptr;
  double w = image->size().width;
  double h = image->size().height;
  if (image->scale() != 1) {
    w *= image->scale();
    h *= image->scale();
  }
  if (w <= width && h <= height) return image;

  // The shorter side is fitted to its target; the longer one is cut by the canvas.
  const double factor = w < h ? (width + 0.01) / (w + 0.01) : (height + 0.01) / (h + 0.01);
  const double scaledWidth = factor < 1 ? std::trunc(factor * std::trunc(w)) : std::trunc(w);
  const double scaledHeight = factor < 1 ? std::trunc(factor * std::trunc(h)) : std::trunc(h);
  const gfx::Size canvas{std::min(scaledWidth, std::trunc(static_cast<double>(width))),
                         std::min(scaledHeight, std::trunc(static_cast<double>(height)))};
  const gfx::Bitmap* stored = image->bitmap();
  // A target under one pixel, for example a width of 0.5, truncates to 0 and gives nullptr.
  if (!stored || stored->empty() || canvas.width < 1 || canvas.height < 1) return nullptr;

  gfx::BitmapContext context(canvas);
  context.translateCTM(canvas.width / 2, canvas.height / 2);
  switch (image->orientation()) {
    case gfx::ImageOrientation::Down:
    case gfx::ImageOrientation::DownMirrored:
      context.rotateCTM(std::numbers::pi);
      break;
    case gfx::ImageOrientation::Left:
    case gfx::ImageOrientation::LeftMirrored:
      context.rotateCTM(std::numbers::pi / 2);
      break;
    case gfx::ImageOrientation::Right:
    case gfx::ImageOrientation::RightMirrored:
      context.rotateCTM(-std::numbers::pi / 2);
      break;
    default:
      break;
  }
  // The stored pixels, as the platform's underlying picture: the orientation is the rotation above.
  const auto pixels = std::make_shared<gfx::Image>(*stored);
  double drawWidth = stored->width();
  double drawHeight = stored->height();
  if (factor < 1) {
    drawWidth *= factor;
    drawHeight *= factor;
  }
  context.drawImage(pixels, gfx::Rect(-drawWidth / 2, -drawHeight / 2, drawWidth, drawHeight));
  return context.image();
}
