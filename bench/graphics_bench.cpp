// Drawing work the screens do often: blurring a screen-sized snapshot (box and Gaussian),
// snapshotting a small view tree, and encoding and decoding pictures.
#include <benchmark/benchmark.h>

#include <random>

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

void BM_DecodePNG(benchmark::State& state) {
  auto data = *gfx::PNGRepresentation(gfx::Image(screenPixels(320, 320)));
  for (auto _ : state) benchmark::DoNotOptimize(gfx::Image::imageWithData(data));
}
BENCHMARK(BM_DecodePNG);

}  // namespace

BENCHMARK_MAIN();
