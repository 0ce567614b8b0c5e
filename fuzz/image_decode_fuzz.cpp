// Picture decoding (PNG and JPEG) from outside bytes: whatever decodes must have a sane size and
// survive being written as PNG and read back unchanged; whatever fails must say why.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data data(bytes, bytes + size);
  ns::ErrorPtr error;
  gfx::ImagePtr image = gfx::Image::imageWithData(data, 1, &error);
  if (!image) {
    if (!error || error->domain() != gfx::kImageErrorDomain) std::abort();
    return 0;
  }
  const gfx::Bitmap* stored = image->bitmap();
  if (!stored || stored->empty() || static_cast<size_t>(stored->width()) * stored->height() > gfx::Bitmap::kMaxPixels) {
    std::abort();
  }
  auto png = gfx::PNGRepresentation(*image);
  if (!png) std::abort();
  gfx::ImagePtr again = gfx::Image::imageWithData(*png);
  if (!again || again->size() != image->size() || again->uprightBitmap() != image->uprightBitmap()) std::abort();
  return 0;
}
