/*
 * Builds Images from a size or from pixels, falling back to scale 1 when the given one is
 * unusable. Stretchable forms are copies with caps set that share the same pixels.
 * storedPointForUpright maps a pixel centre in the upright picture to the stored bitmap, and
 * uprightBitmap and colorAtPixel both sample through it.
 */
#include "platform/graphics/image.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
// NaN, infinities, negatives and zero all become 0.
double sane(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// These orientations show the stored picture turned a quarter, so the upright width and height are
// the stored ones swapped.
bool turnsQuarter(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
         o == ImageOrientation::RightMirrored;
}
}  // namespace

Image::Image(Size size, double scale, std::string name)
    : size_{sane(size.width), sane(size.height)},
      scale_(std::isfinite(scale) && scale > 0 ? scale : 1),
      name_(std::move(name)) {}

Image::Image(Bitmap pixels, double scale, std::string name, ImageOrientation orientation)
    : scale_(std::isfinite(scale) && scale > 0 ? scale : 1),
      name_(std::move(name)),
      orientation_(orientation),
      bitmap_(std::make_shared<const Bitmap>(std::move(pixels))) {
  // A 400x300 bitmap shown Right at scale 2 is 300x400 upright, which is 150x200 points.
  double w = bitmap_->width(), h = bitmap_->height();
  if (turnsQuarter(orientation_)) std::swap(w, h);
  size_ = {w / scale_, h / scale_};
}

ImagePtr Image::copyWithCaps(EdgeInsets caps) const {
  // The defaulted copy shares bitmap_, so no pixels are duplicated.
  auto copy = std::shared_ptr<Image>(new Image(*this));
  copy->capInsets_ = caps;
  return copy;
}

ImagePtr Image::resizableImage(EdgeInsets capInsets) const { return copyWithCaps(capInsets); }

ImagePtr Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  EdgeInsets caps;
  caps.left = std::clamp(sane(leftCapWidth), 0.0, size_.width);
  caps.top = std::clamp(sane(topCapHeight), 0.0, size_.height);
  // The right and bottom caps leave one point to stretch: a width of 10 with leftCapWidth 4 gives
  // a left cap of 4 and a right cap of 5. A cap width of zero or less leaves the far cap at 0.
  caps.right = leftCapWidth > 0 ? std::max(0.0, size_.width - caps.left - 1) : 0;
  caps.bottom = topCapHeight > 0 ? std::max(0.0, size_.height - caps.top - 1) : 0;
  return copyWithCaps(caps);
}

Point storedPointForUpright(ImageOrientation o, Point p, int width, int height) {
  const double w = width, h = height;
  switch (o) {
    case ImageOrientation::Up: return p;
    case ImageOrientation::Down: return {w - p.x, h - p.y};
    case ImageOrientation::Left: return {w - p.y, p.x};
    // For a 4x3 stored bitmap, the upright centre (0.5, 0.5) reads the stored point (0.5, 2.5).
    case ImageOrientation::Right: return {p.y, h - p.x};
    case ImageOrientation::UpMirrored: return {w - p.x, p.y};
    case ImageOrientation::DownMirrored: return {p.x, h - p.y};
    case ImageOrientation::LeftMirrored: return {w - p.y, h - p.x};
    case ImageOrientation::RightMirrored: return {p.y, p.x};
  }
  return p;
}

Bitmap Image::uprightBitmap() const {
  if (!hasPixels()) return {};
  if (orientation_ == ImageOrientation::Up) return *bitmap_;
  int w = bitmap_->width(), h = bitmap_->height();
  if (turnsQuarter(orientation_)) std::swap(w, h);
  Bitmap out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Sampling at pixel centres and flooring picks exactly one stored pixel for each upright
      // pixel, with no blending.
      Point s = storedPointForUpright(orientation_, {x + 0.5, y + 0.5}, bitmap_->width(), bitmap_->height());
      out.setPixel(x, y, bitmap_->pixel(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y))));
    }
  }
  return out;
}

Pixel Image::colorAtPixel(int x, int y) const {
  if (!hasPixels()) return {};
  int w = bitmap_->width(), h = bitmap_->height();
  if (turnsQuarter(orientation_)) std::swap(w, h);
  if (x < 0 || y < 0 || x >= w || y >= h) return {};
  Point s = storedPointForUpright(orientation_, {x + 0.5, y + 0.5}, bitmap_->width(), bitmap_->height());
  // The stored value is passed through unpremultiplied to give straight colour.
  return unpremultiplied(bitmap_->pixel(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y))));
}

}  // namespace gfx
