/*
 * Builds colours in the grey or RGB space, reads them back as RGBA or as white and alpha, prints
 * them, and measures luminance and contrast from the RGBA form. A grey colour keeps its level only
 * in c0_ and its alpha, so each reader checks the space first, and the RGBA form repeats the grey
 * level three times.
 */
#include "platform/graphics/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gfx {

Color Color::rgba(double red, double green, double blue, double alpha) {
  Color c;
  c.space_ = Space::RGB;
  c.c0_ = red;
  c.c1_ = green;
  c.c2_ = blue;
  c.alpha_ = alpha;
  return c;
}

Color Color::white(double white, double alpha) {
  Color c;
  c.space_ = Space::Gray;
  c.c0_ = white;
  c.alpha_ = alpha;
  return c;
}

Color Color::withAlpha(double alpha) const {
  Color c = *this;
  c.alpha_ = alpha;
  return c;
}

Color::RGBA Color::getRGBA() const {
  if (space_ == Space::Gray) return {c0_, c0_, c0_, alpha_};
  return {c0_, c1_, c2_, alpha_};
}

std::optional<Color::WhiteAlpha> Color::getWhite() const {
  if (space_ != Space::Gray) return std::nullopt;
  return WhiteAlpha{c0_, alpha_};
}

std::string Color::description() const {
  char buffer[128];
  if (space_ == Space::Gray) {
    std::snprintf(buffer, sizeof buffer, "UIDeviceWhiteColorSpace %g %g", c0_, alpha_);
  } else {
    std::snprintf(buffer, sizeof buffer, "UIDeviceRGBColorSpace %g %g %g %g", c0_, c1_, c2_, alpha_);
  }
  return buffer;
}

double relativeLuminance(const Color& color) {
  auto linear = [](double component) {
    // Components are stored unclamped, so they are clamped here: 1.2 counts as 1 and -0.1 as 0.
    component = std::clamp(component, 0.0, 1.0);
    // sRGB to linear light: at or below 0.04045 a straight division, above it the power curve; 0.5
    // gives (0.555 / 1.055)^2.4, about 0.214.
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
  };
  const Color::RGBA c = color.getRGBA();
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrastRatio(const Color& a, const Color& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The lighter over the darker, each plus 0.05: white (1) on black (0) gives 1.05 / 0.05 = 21,
  // and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace gfx
