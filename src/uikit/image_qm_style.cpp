/*
 * Loads a bundle image by name and makes it stretchable, with caps at half its width and height
 * rounded down to whole points.
 */
#include "src/uikit/image_qm_style.h"

#include <cmath>

namespace QMStyle {

gfx::ImagePtr stretchImageNamed(const std::string& name) {
  gfx::ImagePtr image = gfx::Image::imageNamed(name);
  if (!image) return nullptr;
  const auto leftCap = static_cast<long>(std::floor(image->size().width / 2));
  const auto topCap = static_cast<long>(std::floor(image->size().height / 2));
  return image->stretchableImage(static_cast<double>(leftCap), static_cast<double>(topCap));
}

}  // namespace QMStyle
