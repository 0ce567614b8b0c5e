// gfx::BitmapContext: a context that paints premultiplied RGBA pixels: anti-aliased fills and
// strokes, clips as coverage masks (paths and image masks), linear and radial gradients,
// bilinear image drawing, real glyphs (glyph_font.h), transparency layers and shadows,
// compositing source over. A shadow is the alpha of what one call drew, blurred (a Gaussian of
// half the blur as its deviation, by three box passes), moved by the offset (y downwards, as
// the kit's coordinates) and tinted, laid under it within the clip. Its size is in points; the pixels are the size
// times the scale, rounded up, and the starting transform maps points to those pixels.
//
// Also the image contexts of drawing code: beginImageContext makes a bitmap context current on
// this thread; imageFromCurrentImageContext takes its picture; endImageContext ends it.
//
// Ownership: the caller owns the context (image contexts belong to the thread's stack). Threads:
// one thread at a time. Failure: a size too large for Bitmap (or not positive) gives a context
// without pixels that draws nothing and whose image is nullptr.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"
#include "platform/graphics/rasterizer.h"

namespace gfx {

class BitmapContext : public Context {
 public:
  // An opaque context starts black, another clear.
  BitmapContext(Size size, double scale = 1, bool opaque = false);
  // Draws over the given pixels (one point a pixel at scale 1).
  explicit BitmapContext(Bitmap pixels, double scale = 1);

  Size size() const { return size_; }
  double scale() const { return scale_; }
  const Bitmap& bitmap() const { return bitmap_; }
  // A picture of what was drawn so far, at the context's scale (nullptr without pixels). Inside
  // a transparency layer, what lay there when the outermost layer began.
  ImagePtr image() const;
  // image() without copying the pixels: they move to the picture, and the context is left
  // without pixels, drawing nothing. Inside a transparency layer, a copy as image() makes.
  ImagePtr takeImage();

  void fillPath(const Path& path, FillRule rule = FillRule::NonZero) override;
  void strokePath(const Path& path) override;
  void clipToPath(const Path& path, FillRule rule = FillRule::NonZero) override;
  void clipToMask(const Rect& rect, const ImagePtr& mask) override;
  void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) override;
  void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                          double endRadius, unsigned options) override;
  void drawImage(const ImagePtr& image, const Rect& dest, const Rect& source) override;
  using Context::drawImage;
  void drawGlyphs(const GlyphRun& run) override;
  void beginTransparencyLayer() override;
  void endTransparencyLayer() override;

 protected:
  void didSaveGState() override;
  void didRestoreGState() override;

 private:
  struct Clip {
    raster::PixelBounds bounds;
    // nullptr: the whole bounds, no partial pixels. Else coverage row by row over maskArea, which
    // holds bounds: a clip to a small shape keeps a small mask.
    std::shared_ptr<const std::vector<float>> mask;
    raster::PixelBounds maskArea;
    // The mask's coverage from pixel x of row y on (within maskArea).
    const float* maskRow(int y, int x) const {
      return mask->data() + static_cast<size_t>(y - maskArea.y0) * (maskArea.x1 - maskArea.x0) + (x - maskArea.x0);
    }
  };
  struct Layer {
    Bitmap below;
    double alpha = 1;
    size_t depth = 0;  // saved states when the layer began
  };
  // Paint: premultiplied RGBA 0..1 at a device pixel's centre.
  struct Color4 {
    float r, g, b, a;
  };
  // Lays paint (device pixel centre -> premultiplied colour) over the pixels the polygons cover.
  // Where a pixel is covered whole, copyWhole(x, y, pixel) may set it itself and return true.
  template <typename Paint, typename CopyWhole = std::nullptr_t>
  void composite(const std::vector<raster::Polygon>& polygons, FillRule rule, const Paint& paint,
                 const CopyWhole& copyWhole = nullptr);
  void paintSolid(const std::vector<raster::Polygon>& polygons, FillRule rule, const Color& color);
  // Fills the clip with paint (a gradient's).
  template <typename Paint>
  void paintEverywhere(const Paint& paint);
  // Runs draw; with a shadow set, draws into a clear bitmap first and lays its shadow and then
  // it over the pixels.
  template <typename Draw>
  void withShadow(const Draw& draw);
  // drawn's shadow by the current shadow, within the clip.
  void castShadow(const Bitmap& drawn);
  // Narrows the clip by coverage (device pixel -> 0..1), which covers nothing outside area
  // (within the clip's bounds).
  template <typename Coverage>
  void narrowClip(const raster::PixelBounds& area, const Coverage& coverage);

  Size size_;
  double scale_ = 1;
  Bitmap bitmap_;
  Clip clip_;
  std::vector<Clip> clipStack_;
  std::vector<Layer> layers_;
};

void beginImageContext(Size size, bool opaque, double scale);
// nullptr when no image context is current.
ImagePtr imageFromCurrentImageContext();
void endImageContext();

}  // namespace gfx
