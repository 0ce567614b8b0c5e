/*
 * Image helpers. gl_screenshot renders a view and round-trips it through JPEG. applyBlurWithRadius
 * draws the image, lays a blurred (and possibly saturated) copy over it, limited by an optional
 * mask, then fills an optional tint over the whole picture.
 */
#include "src/uikit/gl_image_effects.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image_kernels.h"
#include "platform/ui/screen.h"
#include "platform/ui/snapshot.h"

namespace gl_Screenshot {

gfx::ImagePtr gl_screenshot(ui::View& view) {
  gfx::ImagePtr drawn = ui::snapshotView(view, 1.0);
  // Each step returns nullptr if it fails.
  if (!drawn) return nullptr;
  // Encoded at quality 0.75 and decoded again, so the result carries JPEG's losses.
  auto jpeg = gfx::JPEGRepresentation(*drawn, 0.75);
  if (!jpeg) return nullptr;
  return gfx::Image::imageWithData(*jpeg);
}

}  // namespace gl_Screenshot

namespace gl_Blur {

namespace {

// The effect's pixels limited to where the mask is opaque: the mask, stretched over the whole
// picture, scales every premultiplied channel by its alpha.
void applyMask(gfx::Bitmap& effect, const gfx::Image& mask) {
  const gfx::Bitmap upright = mask.uprightBitmap();
  // An empty mask leaves the effect unmasked.
  if (upright.empty()) return;
  const int w = effect.width(), h = effect.height();
  for (int y = 0; y < h; ++y) {
    // Nearest-sample stretch: a 100-row effect over a 50-row mask maps row 99 to 99 × 50 / 100 =
    // 49.
    const int my = std::min(upright.height() - 1, static_cast<int>(static_cast<int64_t>(y) * upright.height() / h));
    for (int x = 0; x < w; ++x) {
      const int mx = std::min(upright.width() - 1, static_cast<int>(static_cast<int64_t>(x) * upright.width() / w));
      const unsigned coverage = upright.pixel(mx, my).a;
      gfx::Pixel p = effect.pixel(x, y);
      // Rounded product: 200 at coverage 128 gives (25600 + 127) / 255 = 100.
      auto scale = [coverage](uint8_t v) { return static_cast<uint8_t>((v * coverage + 127) / 255); };
      effect.setPixel(x, y, {scale(p.r), scale(p.g), scale(p.b), scale(p.a)});
    }
  }
}

}  // namespace

int boxSizeForRadius(double radiusInPixels) {
  // Three box passes this size approximate a Gaussian of the given radius: 5 px gives floor(9.4 +
  // 0.5) = 9; 2 px gives 4, raised to 5 below.
  double n = std::floor(radiusInPixels * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5);
  n = std::clamp(n, 0.0, static_cast<double>(gfx::kMaxKernelSize - 1));
  int box = static_cast<int>(n);
  // Odd, so the box has a centre pixel.
  if (box % 2 == 0) box += 1;
  return box;
}

gfx::ImagePtr applyBlurWithRadius(const gfx::ImagePtr& image, double radius, const std::optional<gfx::Color>& tintColor,
                                  double saturationDeltaFactor, const gfx::ImagePtr& maskImage) {
  // Empty, pixel-less images, and masks without pixels, give nullptr.
  if (!image || image->size().width < 1 || image->size().height < 1 || !image->hasPixels()) return nullptr;
  if (maskImage && !maskImage->hasPixels()) return nullptr;
  const double scale = ui::Screen::mainScreen()->scale();
  const gfx::Rect rect(gfx::Point{}, image->size());
  // Below FLT_EPSILON the radius or saturation change counts as none.
  const bool blurs = radius > FLT_EPSILON;
  const bool saturates = std::fabs(saturationDeltaFactor - 1) > FLT_EPSILON;

  gfx::ImagePtr effect;
  if (blurs || saturates) {
    gfx::BitmapContext input(image->size(), scale);
    input.drawImage(image, rect);
    effect = input.takeImage();
    if (effect && blurs) {
      // The radius is in points; scaling turns it into pixels of the bitmap.
      const int box = boxSizeForRadius(radius * scale);
      for (int pass = 0; pass < 3 && effect; ++pass) effect = gfx::boxBlur(effect, box);
    }
    if (effect && saturates) effect = gfx::saturated(effect, saturationDeltaFactor);
  }

  gfx::BitmapContext output(image->size(), scale);
  output.drawImage(image, rect);
  // The effect is drawn over the original only when blurring was asked and succeeded.
  if (blurs && effect) {
    if (maskImage) {
      gfx::Bitmap masked = *effect->bitmap();
      applyMask(masked, *maskImage);
      effect = std::make_shared<const gfx::Image>(std::move(masked), effect->scale());
    }
    output.drawImage(effect, rect);
  }
  // The tint covers the whole rect; its own alpha decides how much of the picture shows through.
  if (tintColor) {
    output.setFillColor(*tintColor);
    output.fillRect(rect);
  }
  return output.takeImage();
}

}  // namespace gl_Blur
