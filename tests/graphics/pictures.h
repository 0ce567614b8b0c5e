// Small pictures and pixel checks shared by the graphics tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"

namespace gfxtest {

// Every pixel takes p as given; no premultiplying is done here.
inline gfx::Bitmap solid(int w, int h, gfx::Pixel p) {
  gfx::Bitmap b(w, h);
  b.fill(p);
  return b;
}

// Random premultiplied pixels (colour never above alpha) from a fixed seed.
inline gfx::Bitmap noise(int w, int h, uint32_t seed, bool opaque = false) {
  // std::mt19937 produces a standard-fixed sequence, so one seed gives the same picture on every
  // run and platform.
  std::mt19937 random(seed);
  gfx::Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // With opaque, alpha is always 255 and no random number is drawn for it.
      auto a = static_cast<uint8_t>(opaque ? 255 : random() % 256);
      // Each channel is drawn from 0..a, keeping colour within alpha; when a is 0, no number is
      // drawn and the channel is 0.
      auto channel = [&] { return static_cast<uint8_t>(a == 0 ? 0 : random() % (a + 1)); };
      b.setPixel(x, y, {channel(), channel(), channel(), a});
    }
  }
  return b;
}

// The bitmap is moved into an Image with the given scale, default 1.
inline gfx::ImagePtr picture(gfx::Bitmap b, double scale = 1) {
  return std::make_shared<const gfx::Image>(std::move(b), scale);
}

// All four channels, alpha included, must each lie within the tolerance.
inline bool near(gfx::Pixel a, gfx::Pixel b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// Formats a pixel as "(r,g,b,a)" for failure messages.
inline std::string show(gfx::Pixel p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a) +
         ")";
}

// These colours are opaque, so premultiplied and straight values are the same.
inline constexpr gfx::Pixel kRed{255, 0, 0, 255};
inline constexpr gfx::Pixel kGreen{0, 255, 0, 255};
inline constexpr gfx::Pixel kBlue{0, 0, 255, 255};
inline constexpr gfx::Pixel kWhite{255, 255, 255, 255};
inline constexpr gfx::Pixel kBlack{0, 0, 0, 255};
inline constexpr gfx::Pixel kClear{0, 0, 0, 0};

}  // namespace gfxtest
