/*
 * Sizes, reads and writes a packed buffer of four bytes per pixel, and converts single pixels
 * between straight and premultiplied alpha. takeSize gates both ways of making a bitmap, so a
 * rejected size leaves the sides zero and no bytes. The per-pixel accessors check bounds against
 * the stored sides.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <utility>

namespace gfx {

bool Bitmap::takeSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Multiplying as size_t keeps the product from overflowing int.
  if (static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxPixels) return false;
  width_ = width;
  height_ = height;
  return true;
}

Bitmap::Bitmap(int width, int height) {
  if (takeSize(width, height)) bytes_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

Bitmap Bitmap::unset(int width, int height) {
  Bitmap bitmap;
  if (bitmap.takeSize(width, height)) bitmap.bytes_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return bitmap;
}

Pixel Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const uint8_t* p = bytes_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void Bitmap::setPixel(int x, int y, Pixel px) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = bytes_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  p[0] = px.r;
  p[1] = px.g;
  p[2] = px.b;
  p[3] = px.a;
}

void Bitmap::fill(Pixel px) {
  for (size_t i = 0; i < bytes_.size(); i += 4) {
    bytes_[i] = px.r;
    bytes_[i + 1] = px.g;
    bytes_[i + 2] = px.b;
    bytes_[i + 3] = px.a;
  }
}

namespace {
// Rounds to nearest: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
uint8_t mulDiv255(unsigned v, unsigned a) { return static_cast<uint8_t>((v * a + 127) / 255); }
}  // namespace

Pixel premultiplied(Pixel s) {
  if (s.a == 255) return s;
  return {mulDiv255(s.r, s.a), mulDiv255(s.g, s.a), mulDiv255(s.b, s.a), s.a};
}

Pixel unpremultiplied(Pixel p) {
  if (p.a == 255) return p;
  if (p.a == 0) return {};
  auto un = [&](uint8_t v) {
    // Rounds to nearest and caps at 255 when a channel exceeds its alpha: 64 at alpha 128 gives
    // (16320 + 64) / 128 = 128.
    return static_cast<uint8_t>(std::min(255u, (static_cast<unsigned>(v) * 255 + p.a / 2) / p.a));
  };
  return {un(p.r), un(p.g), un(p.b), p.a};
}

}  // namespace gfx
