/*
 * Tests the gfx image kernels: box convolution, the colour matrix multiply, saturation matrices
 * and Gaussian blur. Box convolution is checked pixel for pixel against naiveBox, a reference mean
 * computed here. It is checked on random pictures, in place, with padded rows, and on calls it
 * must refuse without writing anything. The matrix, saturation and blur tests trace small pictures
 * whose exact results can be worked by hand. Every random picture comes from noise with a fixed
 * seed, so a failing case repeats exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/image_kernels.h"
#include "tests/graphics/pictures.h"

namespace {

using gfx::Bitmap;
using gfx::KernelError;
using gfx::PixelBuffer;
using namespace gfxtest;

// The mean of the box by its definition: every pixel of the box, edges repeated outwards.
Bitmap naiveBox(const Bitmap& src, int kh, int kw) {
  // The result has the source's size, since the kernel under test writes a destination of the same
  // size.
  Bitmap out(src.width(), src.height());
  // Each sum covers kh by kw samples even at the edges, because clamped reads stand in for pixels
  // outside the picture.
  const int area = kh * kw;
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      int sum[4] = {0, 0, 0, 0};
      // Sizes are odd, so the box reaches kh/2 on each side of the centre; kh = 3 gives dy = -1,
      // 0, 1.
      for (int dy = -kh / 2; dy <= kh / 2; ++dy) {
        for (int dx = -kw / 2; dx <= kw / 2; ++dx) {
          // Clamping repeats the border pixel: at x = 0 with dx = -1 column 0 is read again, and a
          // box wider than the picture counts the same edge pixel many times.
          gfx::Pixel p = src.pixel(std::clamp(x + dx, 0, src.width() - 1), std::clamp(y + dy, 0, src.height() - 1));
          sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
        }
      }
      // Adding half the area first rounds to nearest: with area 9, a sum of 13 gives 17 / 9 = 1
      // and a sum of 14 gives 18 / 9 = 2. A mean of bytes never exceeds 255, so the cast keeps
      // every value.
      auto mean = [&](int s) { return static_cast<uint8_t>((s + area / 2) / area); };
      out.setPixel(x, y, {mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])});
    }
  }
  return out;
}

// The cases cover 1x1 boxes that must copy the picture, one-dimensional boxes such as 7x1 and
// 1x41, a box larger than the whole picture, and pictures one pixel high.
TEST(BoxConvolution, EqualsTheNaiveMeanOnRandomPictures) {
  struct Case {
    int w, h, kh, kw;
  } cases[] = {
      {1, 1, 1, 1}, {7, 5, 1, 1}, {17, 11, 3, 3}, {16, 16, 5, 9},  {9, 13, 7, 1},
      {6, 4, 11, 11},  // box larger than the picture: the edges repeat
      {31, 23, 23, 23}, {40, 3, 1, 41},
  };
  // The seed rises with each case, so each case gets a different picture and every run sees the
  // same pictures.
  uint32_t seed = 1;
  for (const auto& c : cases) {
    Bitmap src = noise(c.w, c.h, seed++);
    Bitmap dest(c.w, c.h);
    // The box height is passed before its width, in the same order naiveBox takes them.
    ASSERT_EQ(KernelError::None, gfx::boxConvolveARGB8888(PixelBuffer::of(src), PixelBuffer::of(dest), c.kh, c.kw,
                                                           gfx::kKernelEdgeExtend));
    EXPECT_EQ(naiveBox(src, c.kh, c.kw), dest) << c.w << "x" << c.h << " box " << c.kh << "x" << c.kw;
    // In place gives the same.
    Bitmap inPlace = src;
    // Source and destination share one buffer here, so the kernel must not read values it has
    // already overwritten.
    gfx::boxConvolveARGB8888(PixelBuffer::of(inPlace), PixelBuffer::of(inPlace), c.kh, c.kw, gfx::kKernelEdgeExtend);
    EXPECT_EQ(dest, inPlace);
  }
}

// A 5x4 picture is copied into rows 32 bytes long: 20 bytes of pixels followed by 12 bytes of
// padding.
TEST(BoxConvolution, HonoursRowLengthsLongerThanTheRow) {
  Bitmap picture = noise(5, 4, 99);
  // 5 pixels times 4 bytes give 20 bytes of pixels, and 12 more bytes of padding make a stride of
  // 32.
  const size_t stride = 5 * 4 + 12;
  std::vector<uint8_t> src(stride * 4, 0xAB), dest(stride * 4, 0xCD);
  // The source padding keeps 0xAB, so a kernel that read the padding as pixels would give means
  // differing from naiveBox's.
  for (int y = 0; y < 4; ++y) std::copy_n(picture.data() + y * picture.rowBytes(), picture.rowBytes(), src.data() + y * stride);
  // Both buffers use the 32-byte stride, so the kernel must step by the stride and not by width
  // times 4.
  ASSERT_EQ(KernelError::None, gfx::boxConvolveARGB8888({src.data(), 5, 4, stride}, {dest.data(), 5, 4, stride}, 3, 3,
                                                        gfx::kKernelEdgeExtend));
  Bitmap want = naiveBox(picture, 3, 3);
  for (int y = 0; y < 4; ++y) {
    // Only the first 20 bytes of each destination row hold pixels; they must match the reference
    // row.
    EXPECT_TRUE(std::equal(dest.begin() + y * stride, dest.begin() + y * stride + 20, want.data() + y * want.rowBytes()));
    // The destination's padding began as 0xCD and must come out unchanged.
    EXPECT_TRUE(std::all_of(dest.begin() + y * stride + 20, dest.begin() + (y + 1) * stride,
                            [](uint8_t b) { return b == 0xCD; }))
        << "padding is left alone";
  }
}

// Each refused call must return its error and leave b exactly as a freshly made 4x4 bitmap.
TEST(BoxConvolution, RefusesBrokenCallsWithoutWriting) {
  Bitmap a = noise(4, 4, 5), b(4, 4), small(3, 4);
  std::vector<uint8_t> shortRows(4 * 4 * 4);
  struct Case {
    const char* what;
    PixelBuffer src, dest;
    int kh, kw;
    unsigned flags;
    KernelError error;
  } cases[] = {
      {"even height", PixelBuffer::of(a), PixelBuffer::of(b), 2, 3, gfx::kKernelEdgeExtend, KernelError::InvalidKernelSize},
      {"even width", PixelBuffer::of(a), PixelBuffer::of(b), 3, 4, gfx::kKernelEdgeExtend, KernelError::InvalidKernelSize},
      {"zero", PixelBuffer::of(a), PixelBuffer::of(b), 0, 3, gfx::kKernelEdgeExtend, KernelError::InvalidKernelSize},
      {"negative", PixelBuffer::of(a), PixelBuffer::of(b), 3, -3, gfx::kKernelEdgeExtend, KernelError::InvalidKernelSize},
      {"too large", PixelBuffer::of(a), PixelBuffer::of(b), 3, gfx::kMaxKernelSize + 2, gfx::kKernelEdgeExtend,
       KernelError::InvalidKernelSize},
      {"no edge mode", PixelBuffer::of(a), PixelBuffer::of(b), 3, 3, 0, KernelError::InvalidEdgeStyle},
      {"null source", {nullptr, 4, 4, 16}, PixelBuffer::of(b), 3, 3, gfx::kKernelEdgeExtend, KernelError::NullBuffer},
      {"empty dest", PixelBuffer::of(a), {b.data(), 0, 4, 16}, 3, 3, gfx::kKernelEdgeExtend, KernelError::NullBuffer},
      {"sizes differ", PixelBuffer::of(a), PixelBuffer::of(small), 3, 3, gfx::kKernelEdgeExtend, KernelError::SizeMismatch},
      {"rows too short", {shortRows.data(), 4, 4, 8}, PixelBuffer::of(b), 3, 3, gfx::kKernelEdgeExtend,
       KernelError::SizeMismatch},
  };
  // "too large" adds 2 to kMaxKernelSize, which keeps its parity, so the size limit is checked
  // separately from the odd-size rule.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error, gfx::boxConvolveARGB8888(c.src, c.dest, c.kh, c.kw, c.flags)) << c.what;
    // b is the destination in most cases, so any partial write would show up as a difference from
    // a new Bitmap(4, 4).
    EXPECT_EQ(Bitmap(4, 4), b) << c.what << ": nothing written";
  }
  // boxBlur returns nothing for an even size, and nothing for an image made only from a size.
  EXPECT_FALSE(gfx::boxBlur(picture(a), 4));
  EXPECT_FALSE(gfx::boxBlur(std::make_shared<const gfx::Image>(gfx::Size{4, 4}), 3));
}

// Row i of the matrix lists what input channel i adds to each of the four outputs; each sum is
// divided by the divisor, rounded and clamped to 0..255.
TEST(MatrixMultiply, MixesChannelsByRowsOfInputsAndDivides) {
  Bitmap src(2, 1);
  src.setPixel(0, 0, {10, 20, 30, 40});
  src.setPixel(1, 0, {200, 100, 50, 255});
  struct Case {
    const char* what;
    std::array<int16_t, 16> matrix;
    int32_t divisor;
    std::array<int16_t, 4> pre;
    std::array<int32_t, 4> post;
    gfx::Pixel first, second;
  } cases[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1, {}, {}, {10, 20, 30, 40}, {200, 100, 50, 255}},
      {"identity scaled", {256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256}, 256, {}, {}, {10, 20, 30, 40},
       {200, 100, 50, 255}},
      // Row i is what input channel i gives each output: channel 0 goes to output 1 here.
      {"swap first two", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1, {}, {}, {20, 10, 30, 40},
       {100, 200, 50, 255}},
      {"halves round to nearest", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 4, {}, {}, {3, 5, 8, 10},
       {50, 25, 13, 64}},
      {"clamped", {3, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1, {}, {}, {30, 0, 30, 40}, {255, 0, 50, 255}},
      {"biases", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 2, {10, 0, 0, 0}, {0, 0, 0, 4},
       {10, 10, 15, 22}, {105, 50, 25, 130}},
  };
  for (const auto& c : cases) {
    Bitmap dest(2, 1);
    // When both bias arrays are all zero, null pointers are passed, so the no-bias path is also
    // run.
    bool biased = c.pre != std::array<int16_t, 4>{} || c.post != std::array<int32_t, 4>{};
    ASSERT_EQ(KernelError::None,
              gfx::matrixMultiplyARGB8888(PixelBuffer::of(src), PixelBuffer::of(dest), c.matrix, c.divisor,
                                          biased ? c.pre.data() : nullptr, biased ? c.post.data() : nullptr))
        << c.what;
    EXPECT_EQ(c.first, dest.pixel(0, 0)) << c.what << " " << show(dest.pixel(0, 0));
    EXPECT_EQ(c.second, dest.pixel(1, 0)) << c.what << " " << show(dest.pixel(1, 0));
  }
  Bitmap dest(2, 1);
  // A divisor of zero or a negative divisor is refused before the matrix is used.
  for (int32_t divisor : {0, -256}) {
    EXPECT_EQ(KernelError::InvalidDivisor,
              gfx::matrixMultiplyARGB8888(PixelBuffer::of(src), PixelBuffer::of(dest), {}, divisor));
  }
}

// Saturation matrices use 256 as one, matching the identity-scaled case of the multiply test.
TEST(Saturation, ZeroGivesGreyOneKeepsColours) {
  auto identity = gfx::saturationMatrix(1);
  EXPECT_EQ((std::array<int16_t, 16>{256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256}), identity);
  // The alpha row and column are 0 apart from 256 on the diagonal, so greying never touches alpha.
  auto grey = gfx::saturationMatrix(0);
  // Every output takes red at 0.2126, green at 0.7152, blue at 0.0722 of 256.
  EXPECT_EQ((std::array<int16_t, 16>{54, 54, 54, 0, 183, 183, 183, 0, 18, 18, 18, 0, 0, 0, 0, 256}), grey);

  Bitmap colours = noise(6, 6, 11);
  auto image = picture(colours, 2);
  // Saturation 1 must give back the picture byte for byte.
  EXPECT_EQ(colours, *gfx::saturated(image, 1)->bitmap());
  auto greyed = gfx::saturated(image, 0);
  // The result keeps the source image's scale of 2.
  EXPECT_EQ(2, greyed->scale());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      gfx::Pixel p = greyed->bitmap()->pixel(x, y);
      EXPECT_NEAR(p.r, p.g, 1);
      EXPECT_NEAR(p.g, p.b, 1);
      // The noise pixels are premultiplied, so grey values must stay at or below alpha.
      EXPECT_LE(p.r, p.a) << "premultiplied colour stays within alpha";
      EXPECT_EQ(colours.pixel(x, y).a, p.a);
    }
  }
  // Saturation 2 pushes colours away from grey: red rises above 200 and green falls below 100.
  auto vivid = gfx::saturated(picture(solid(1, 1, {200, 100, 100, 255})), 2)->bitmap()->pixel(0, 0);
  EXPECT_GT(vivid.r, 200);
  EXPECT_LT(vivid.g, 100);
  // A null image gives a null result rather than a failure.
  EXPECT_FALSE(gfx::saturated(nullptr, 0));
}

// A blur of one colour must return exactly that colour, even with a radius far larger than the
// picture (40 on 6x6) or on a single pixel.
TEST(GaussianBlur, UniformPicturesStayUniformAndTheSizeIsKept) {
  struct Case {
    int w, h;
    double radius;
  } cases[] = {{1, 1, 5}, {10, 7, 1}, {32, 20, 5}, {6, 6, 40}, {50, 3, 2.5}};
  for (const auto& c : cases) {
    gfx::Pixel colour{120, 60, 30, 200};
    auto blurred = gfx::gaussianBlur(picture(solid(c.w, c.h, colour), 2), c.radius);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(c.w, blurred->bitmap()->width());
    EXPECT_EQ(c.h, blurred->bitmap()->height());
    EXPECT_EQ(2, blurred->scale());
    // The comparison is exact, so the blur weights must add up to one after rounding.
    EXPECT_EQ(solid(c.w, c.h, colour), *blurred->bitmap()) << c.w << "x" << c.h << " radius " << c.radius;
  }
}

// A 20-pixel row, black in 0..9 and white in 10..19, is blurred with radius 2.
TEST(GaussianBlur, SoftensEdgesSymmetrically) {
  Bitmap step(20, 1);
  for (int x = 0; x < 20; ++x) step.setPixel(x, 0, x < 10 ? kBlack : kWhite);
  auto blurred = gfx::gaussianBlur(picture(step), 2);
  const Bitmap& b = *blurred->bitmap();
  EXPECT_EQ(0, b.pixel(0, 0).r);
  EXPECT_EQ(255, b.pixel(19, 0).r);
  // The blurred step may only rise from left to right.
  for (int x = 1; x < 20; ++x) EXPECT_GE(b.pixel(x, 0).r, b.pixel(x - 1, 0).r) << x;
  EXPECT_GT(b.pixel(9, 0).r, 0);
  EXPECT_LT(b.pixel(10, 0).r, 255);
  // Pixels 9 and 10 lie the same distance either side of the step, so their red values must add up
  // to 255 within 1.
  EXPECT_NEAR(255, b.pixel(9, 0).r + b.pixel(10, 0).r, 1) << "the step's two sides mirror each other";

  auto image = picture(step);
  // With radius 0, the very same image object is returned, since shared_ptr equality compares the
  // pointers.
  EXPECT_EQ(image, gfx::gaussianBlur(image, 0)) << "no radius, no change";
  // An image made only from a size gives no blur.
  EXPECT_FALSE(gfx::gaussianBlur(std::make_shared<const gfx::Image>(gfx::Size{3, 3}), 5));
}

}  // namespace
