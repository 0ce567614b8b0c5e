// gfx::Bitmap: a rectangle of pixels, four bytes each in the order red, green, blue, alpha, with
// the colour premultiplied by alpha (what drawing composites with). Rows are tightly packed.
//
// A plain value (copying copies the pixels). Not thread-safe to write; images share theirs
// read-only. Failure: a size that is not positive or holds more than kMaxPixels pixels gives an
// empty bitmap; reads outside it give a clear pixel and writes there are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace gfx {

struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

class Bitmap {
 public:
  // The largest picture made or decoded: 8192 x 4096, more than any screen or camera picture
  // the system handles, small enough that a forged header cannot exhaust memory.
  static constexpr size_t kMaxPixels = size_t{8192} * 4096;

  Bitmap() = default;
  // Clear pixels.
  Bitmap(int width, int height);
  // Pixels left unset, for a maker that writes every one of them before anything reads them (a
  // decoder): clearing them first would be a second pass over memory of some megabytes.
  static Bitmap unset(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0; }
  size_t rowBytes() const { return static_cast<size_t>(width_) * 4; }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t byteCount() const { return bytes_.size(); }

  Pixel pixel(int x, int y) const;
  void setPixel(int x, int y, Pixel p);
  void fill(Pixel p);

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  // Bytes that a resize leaves as they are: only assign() clears.
  template <typename T>
  struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UnsetAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };

  // Whether width x height fits the limits; sets the sides when it does.
  bool takeSize(int width, int height);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t, UnsetAllocator<uint8_t>> bytes_;
};

// Straight (unpremultiplied) and premultiplied forms of one pixel, rounding to nearest.
Pixel premultiplied(Pixel straight);
Pixel unpremultiplied(Pixel premultiplied);

}  // namespace gfx
