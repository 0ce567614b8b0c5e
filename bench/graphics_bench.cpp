// Drawing work the screens do often: blurring a screen-sized snapshot (box and Gaussian),
// snapshotting a small view tree, drawing a screen's picture, and encoding and decoding pictures
// (a screen's PNG beside the PNG library's own writer at its defaults).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/side_by_side.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image_kernels.h"
#include "platform/ui/label.h"
#include "platform/ui/snapshot.h"

namespace {

gfx::Bitmap screenPixels(int w, int h) {
  std::mt19937 random(1);
  gfx::Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, {static_cast<uint8_t>(x + random() % 16), static_cast<uint8_t>(y), static_cast<uint8_t>(random()), 255});
    }
  }
  return b;
}

void BM_BoxConvolveScreen(benchmark::State& state) {
  gfx::Bitmap src = screenPixels(320, 568), dest(320, 568);
  const int box = static_cast<int>(state.range(0));
  for (auto _ : state) {
    gfx::boxConvolveARGB8888(gfx::PixelBuffer::of(src), gfx::PixelBuffer::of(dest), box, box, gfx::kKernelEdgeExtend);
    benchmark::DoNotOptimize(dest.data());
  }
}
BENCHMARK(BM_BoxConvolveScreen)->Arg(23)->Arg(89);

void BM_GaussianBlurScreen(benchmark::State& state) {
  auto image = std::make_shared<const gfx::Image>(screenPixels(320, 568));
  for (auto _ : state) benchmark::DoNotOptimize(gfx::gaussianBlur(image, 5));
}
BENCHMARK(BM_GaussianBlurScreen);

void BM_SnapshotCard(benchmark::State& state) {
  auto root = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 320));
  root->setBackgroundColor(gfx::Color::white(0.2));
  auto card = std::make_shared<ui::View>(gfx::Rect(20, 20, 280, 280));
  card->setBackgroundColor(gfx::Color::rgba(0.3, 0.5, 0.9));
  card->layer()->setCornerRadius(12);
  card->layer()->setBorderWidth(1);
  root->addSubview(card);
  auto label = std::make_shared<ui::Label>(gfx::Rect(20, 40, 240, 200));
  label->setNumberOfLines(0);
  label->setText("A secret of a few lines, as the feed cards show them, wrapped to the card's width.");
  card->addSubview(label);
  for (auto _ : state) benchmark::DoNotOptimize(ui::snapshotView(*root, 2));
}
BENCHMARK(BM_SnapshotCard);

void BM_EncodeJPEG(benchmark::State& state) {
  gfx::Image image(screenPixels(640, 640));
  for (auto _ : state) benchmark::DoNotOptimize(gfx::JPEGRepresentation(image, 0.8));
}
BENCHMARK(BM_EncodeJPEG);

// A background picture of double scale drawn over a whole screen: pixel for pixel (0), or from a
// picture of half as many pixels each way (1).
void BM_DrawScreenPicture(benchmark::State& state) {
  const bool upscaled = state.range(0) != 0;
  auto picture = std::make_shared<const gfx::Image>(upscaled ? screenPixels(320, 568) : screenPixels(640, 1136),
                                                    upscaled ? 1 : 2);
  gfx::BitmapContext context(gfx::Size{320, 568}, 2);
  for (auto _ : state) {
    context.drawImage(picture, gfx::Rect(0, 0, 320, 568));
    benchmark::DoNotOptimize(context.bitmap().data());
  }
}
BENCHMARK(BM_DrawScreenPicture)->Arg(0)->Arg(1);

// A snapshot of a screen, as the host writes one after a step: large flat fields and a little
// noise, beside the PNG library's simplified writer at its default settings.
void BM_EncodeScreenPNG(benchmark::State& state) {
  gfx::Bitmap pixels(640, 1136);
  pixels.fill({240, 240, 240, 255});
  gfx::Bitmap band = screenPixels(640, 200);
  std::memcpy(pixels.data() + pixels.rowBytes() * 300, band.data(), band.byteCount());
  const gfx::Image image(pixels);
  std::vector<uint8_t> file;
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(gfx::PNGRepresentation(image)); },
      [&] {
        png_image reference;
        std::memset(&reference, 0, sizeof reference);
        reference.version = PNG_IMAGE_VERSION;
        reference.width = 640;
        reference.height = 1136;
        reference.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(reference);
        file.resize(size);
        png_image_write_to_memory(&reference, file.data(), &size, 0, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(file.data());
      });
}
BENCHMARK(BM_EncodeScreenPNG);

void BM_DecodePNG(benchmark::State& state) {
  auto data = *gfx::PNGRepresentation(gfx::Image(screenPixels(320, 320)));
  for (auto _ : state) benchmark::DoNotOptimize(gfx::Image::imageWithData(data));
}
BENCHMARK(BM_DecodePNG);

}  // namespace

BENCHMARK_MAIN();
