#include "platform/graphics/image_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gfx {

namespace {

KernelError checkBuffers(const PixelBuffer& src, const PixelBuffer& dest) {
  for (const auto* b : {&src, &dest}) {
    if (!b->data || b->width <= 0 || b->height <= 0) return KernelError::NullBuffer;
    if (b->rowBytes < static_cast<size_t>(b->width) * 4) return KernelError::SizeMismatch;
  }
  if (src.width != dest.width || src.height != dest.height) return KernelError::SizeMismatch;
  return KernelError::None;
}

// Division rounding to nearest, halves away from zero.
int64_t roundedDivide(int64_t value, int64_t divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

// The image's stored pixels with the same orientation and scale, new pixels.
ImagePtr withPixels(const Image& like, Bitmap pixels) {
  return std::make_shared<const Image>(std::move(pixels), like.scale(), like.name(), like.orientation());
}

}  // namespace

KernelError boxConvolveARGB8888(const PixelBuffer& src, const PixelBuffer& dest, int kernelHeight, int kernelWidth,
                                unsigned flags) {
  if (auto e = checkBuffers(src, dest); e != KernelError::None) return e;
  if (kernelHeight <= 0 || kernelWidth <= 0 || kernelHeight % 2 == 0 || kernelWidth % 2 == 0 ||
      kernelHeight > kMaxKernelSize || kernelWidth > kMaxKernelSize) {
    return KernelError::InvalidKernelSize;
  }
  if (!(flags & kKernelEdgeExtend)) return KernelError::InvalidEdgeStyle;
  const int w = src.width, h = src.height;
  const int rx = kernelWidth / 2, ry = kernelHeight / 2;
  const size_t rowValues = static_cast<size_t>(w) * 4;
  // Horizontal sums of the rows the box spans, kept whole so the one division at the end rounds
  // exactly as the naive mean does. Only the rows between the box's top and the one it reaches
  // next are kept, each summed when the box first reaches it: a row of src is read before the
  // row of dest it lies in is written, so dest may be src.
  const int ringRows = static_cast<int>(std::min<int64_t>(h, int64_t{2} * ry + 2));
  std::vector<uint32_t> ring(static_cast<size_t>(ringRows) * rowValues);
  int summed = -1;
  auto sumRowsTo = [&](int last) {
    while (summed < last) {
      ++summed;
      const uint8_t* in = src.data + static_cast<size_t>(summed) * src.rowBytes;
      uint32_t* out = ring.data() + static_cast<size_t>(summed % ringRows) * rowValues;
      for (int ch = 0; ch < 4; ++ch) {
        auto at = [&](int x) -> uint32_t { return in[std::clamp(x, 0, w - 1) * 4 + ch]; };
        uint32_t sum = 0;
        for (int k = -rx; k <= rx; ++k) sum += at(k);
        for (int x = 0; x < w; ++x) {
          out[x * 4 + ch] = sum;
          sum += at(x + rx + 1);
          sum -= at(x - rx);
        }
      }
    }
  };
  auto rowAt = [&](int y) -> const uint32_t* {
    const int row = std::clamp(y, 0, h - 1);
    sumRowsTo(row);
    return ring.data() + static_cast<size_t>(row % ringRows) * rowValues;
  };
  const uint64_t area = static_cast<uint64_t>(kernelWidth) * kernelHeight;
  std::vector<uint64_t> column(rowValues);
  for (int k = -ry; k <= ry; ++k) {
    const uint32_t* r = rowAt(k);
    for (size_t i = 0; i < column.size(); ++i) column[i] += r[i];
  }
  // Every box of the sizes screens blur by sums to less than 2^32: divided as such, which costs
  // the processor less than a division of 64 bits, for the same quotients.
  const bool narrow = area * 255 + area / 2 <= UINT32_MAX;
  const auto area32 = static_cast<uint32_t>(area);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = dest.data + static_cast<size_t>(y) * dest.rowBytes;
    if (narrow) {
      for (size_t i = 0; i < column.size(); ++i)
        out[i] = static_cast<uint8_t>((static_cast<uint32_t>(column[i]) + area32 / 2) / area32);
    } else {
      for (size_t i = 0; i < column.size(); ++i) out[i] = static_cast<uint8_t>((column[i] + area / 2) / area);
    }
    if (y + 1 == h) break;
    const uint32_t* add = rowAt(y + ry + 1);
    const uint32_t* remove = rowAt(y - ry);
    for (size_t i = 0; i < column.size(); ++i) column[i] = column[i] + add[i] - remove[i];
  }
  return KernelError::None;
}

KernelError matrixMultiplyARGB8888(const PixelBuffer& src, const PixelBuffer& dest, const std::array<int16_t, 16>& m,
                                   int32_t divisor, const int16_t* preBias, const int32_t* postBias) {
  if (auto e = checkBuffers(src, dest); e != KernelError::None) return e;
  if (divisor <= 0) return KernelError::InvalidDivisor;
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* in = src.data + static_cast<size_t>(y) * src.rowBytes;
    uint8_t* out = dest.data + static_cast<size_t>(y) * dest.rowBytes;
    for (int x = 0; x < src.width; ++x) {
      int64_t channel[4];
      for (int i = 0; i < 4; ++i) channel[i] = in[x * 4 + i] + (preBias ? preBias[i] : 0);
      for (int j = 0; j < 4; ++j) {
        int64_t sum = postBias ? postBias[j] : 0;
        for (int i = 0; i < 4; ++i) sum += channel[i] * m[i * 4 + j];
        out[x * 4 + j] = static_cast<uint8_t>(std::clamp<int64_t>(roundedDivide(sum, divisor), 0, 255));
      }
    }
  }
  return KernelError::None;
}

std::array<int16_t, 16> saturationMatrix(double s) {
  if (!std::isfinite(s)) s = 1;
  // Rows are input channels and columns output channels, in the order blue, green, red, alpha,
  // as the luminance weights are usually written for that order.
  const double bgra[16] = {
      0.0722 + 0.9278 * s, 0.0722 - 0.0722 * s, 0.0722 - 0.0722 * s, 0,  //
      0.7152 - 0.7152 * s, 0.7152 + 0.2848 * s, 0.7152 - 0.7152 * s, 0,  //
      0.2126 - 0.2126 * s, 0.2126 - 0.2126 * s, 0.2126 + 0.7873 * s, 0,  //
      0,                   0,                   0,                   1,
  };
  const int order[4] = {2, 1, 0, 3};  // red, green, blue, alpha in the table above
  std::array<int16_t, 16> out{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double v = std::round(bgra[order[i] * 4 + order[j]] * 256);
      out[i * 4 + j] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
  }
  return out;
}

ImagePtr gaussianBlur(const ImagePtr& image, double radius) {
  if (!image || !image->hasPixels()) return nullptr;
  if (!std::isfinite(radius) || radius <= 0) return image;
  const Bitmap& src = *image->bitmap();
  const int w = src.width(), h = src.height();
  const int reach = static_cast<int>(std::min(std::ceil(radius * 3), 4096.0));
  std::vector<float> weights(static_cast<size_t>(reach) * 2 + 1);
  float total = 0;
  for (int k = -reach; k <= reach; ++k) {
    float v = static_cast<float>(std::exp(-(k * k) / (2 * radius * radius)));
    weights[k + reach] = v;
    total += v;
  }
  for (auto& v : weights) v /= total;
  // Two passes, along rows then columns, each extending the edge pixels outwards.
  std::vector<float> across(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = src.data() + static_cast<size_t>(y) * src.rowBytes();
    float* out = across.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = -reach; k <= reach; ++k) {
        const uint8_t* p = in + std::clamp(x + k, 0, w - 1) * 4;
        float wt = weights[k + reach];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += p[ch] * wt;
      }
      for (int ch = 0; ch < 4; ++ch) out[x * 4 + ch] = acc[ch];
    }
  }
  Bitmap result(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = result.data() + static_cast<size_t>(y) * result.rowBytes();
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = -reach; k <= reach; ++k) {
        const float* p = across.data() + (static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w + x) * 4;
        float wt = weights[k + reach];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += p[ch] * wt;
      }
      for (int ch = 0; ch < 4; ++ch) out[x * 4 + ch] = static_cast<uint8_t>(std::lround(std::clamp(acc[ch], 0.0f, 255.0f)));
    }
  }
  return withPixels(*image, std::move(result));
}

ImagePtr boxBlur(const ImagePtr& image, int boxSize) {
  if (!image || !image->hasPixels()) return nullptr;
  const Bitmap& stored = *image->bitmap();
  // The image's own pixels, only read.
  const PixelBuffer src{const_cast<uint8_t*>(stored.data()), stored.width(), stored.height(), stored.rowBytes()};
  Bitmap dest(stored.width(), stored.height());
  if (boxConvolveARGB8888(src, PixelBuffer::of(dest), boxSize, boxSize, kKernelEdgeExtend) !=
      KernelError::None) {
    return nullptr;
  }
  return withPixels(*image, std::move(dest));
}

ImagePtr saturated(const ImagePtr& image, double factor) {
  if (!image || !image->hasPixels()) return nullptr;
  Bitmap pixels = *image->bitmap();
  PixelBuffer buffer = PixelBuffer::of(pixels);
  matrixMultiplyARGB8888(buffer, buffer, saturationMatrix(factor), 256);
  // Premultiplied colour can't exceed its alpha.
  uint8_t* p = pixels.data();
  for (size_t i = 0; i < pixels.byteCount(); i += 4) {
    for (int ch = 0; ch < 3; ++ch) p[i + ch] = std::min(p[i + ch], p[i + 3]);
  }
  return withPixels(*image, std::move(pixels));
}

}  // namespace gfx
