// Image kernels: box convolution and 4 x 4 colour-matrix multiplication over buffers of 32-bit
// pixels with four 8-bit channels (any channel order: the box treats channels alike, the matrix
// names them by position), and, over whole images, a Gaussian blur cropped to the input, a box
// blur and a saturation change.
//
// Pure functions over caller-owned buffers; thread-safe for distinct destinations. Failure: a
// call that breaks its contract (null data, sizes that disagree, an even or non-positive kernel,
// a divisor of zero or less, an edge mode other than extension) returns the error and writes
// nothing. Destination and source may be the same buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"

namespace gfx {

// A caller-owned rectangle of pixels: height rows of width pixels, rows rowBytes apart.
struct PixelBuffer {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t rowBytes = 0;
  static PixelBuffer of(Bitmap& bitmap) { return {bitmap.data(), bitmap.width(), bitmap.height(), bitmap.rowBytes()}; }
};

enum class KernelError {
  None = 0,
  NullBuffer,       // no data, or a size that is not positive
  SizeMismatch,     // source and destination differ in size, or rows are shorter than width
  InvalidKernelSize,
  InvalidDivisor,
  InvalidEdgeStyle,
};

// Edge handling of the box: pixels beyond the edges repeat the nearest edge pixel (the platform's
// flag value).
inline constexpr unsigned kKernelEdgeExtend = 8;

// The largest box side: far past any blur the screens ask for, and small enough that sums of a
// box never overflow.
inline constexpr int kMaxKernelSize = 32767;

// Each channel of dest is the mean of the kernelWidth x kernelHeight box of src around the
// pixel, rounded to nearest. Both sizes odd, positive and at most kMaxKernelSize; flags must
// hold kKernelEdgeExtend.
KernelError boxConvolveARGB8888(const PixelBuffer& src, const PixelBuffer& dest, int kernelHeight, int kernelWidth,
                                unsigned flags);

// Output channel j = (sum over input channels i of (src[i] + preBias[i]) x matrix[i * 4 + j],
// plus postBias[j]) / divisor, rounded to nearest and clamped to 0..255. The biases may be null.
KernelError matrixMultiplyARGB8888(const PixelBuffer& src, const PixelBuffer& dest, const std::array<int16_t, 16>& matrix,
                                   int32_t divisor, const int16_t* preBias = nullptr, const int32_t* postBias = nullptr);

// The saturation matrix for factor s, scaled by 256 (divisor 256), for this library's channel
// order red, green, blue, alpha: 0 gives grey by the luminance weights 0.2126 red, 0.7152 green,
// 0.0722 blue; 1 leaves colours as they are; above 1 strengthens them. Alpha is kept.
std::array<int16_t, 16> saturationMatrix(double s);

// The image blurred by a Gaussian of standard deviation radius (in the image's pixels), edges
// extended, the result the size of the input. A radius of zero or less gives the image back.
// nullptr for an image without pixels.
ImagePtr gaussianBlur(const ImagePtr& image, double radius);
// One box convolution of boxSize x boxSize with edges extended (nullptr for an even or
// non-positive size, or an image without pixels).
ImagePtr boxBlur(const ImagePtr& image, int boxSize);
// The image with its saturation scaled by factor (nullptr without pixels).
ImagePtr saturated(const ImagePtr& image, double factor);

}  // namespace gfx
