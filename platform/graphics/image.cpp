#include "platform/graphics/image.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
double sane(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
}  // namespace

Image::Image(Size size, double scale, std::string name)
    : size_{sane(size.width), sane(size.height)},
      scale_(std::isfinite(scale) && scale > 0 ? scale : 1),
      name_(std::move(name)) {}

ImagePtr Image::copyWithCaps(EdgeInsets caps) const {
  auto copy = std::shared_ptr<Image>(new Image(*this));
  copy->capInsets_ = caps;
  return copy;
}

ImagePtr Image::resizableImage(EdgeInsets capInsets) const { return copyWithCaps(capInsets); }

ImagePtr Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  EdgeInsets caps;
  caps.left = std::clamp(sane(leftCapWidth), 0.0, size_.width);
  caps.top = std::clamp(sane(topCapHeight), 0.0, size_.height);
  caps.right = leftCapWidth > 0 ? std::max(0.0, size_.width - caps.left - 1) : 0;
  caps.bottom = topCapHeight > 0 ? std::max(0.0, size_.height - caps.top - 1) : 0;
  return copyWithCaps(caps);
}

}  // namespace gfx
