#include "platform/graphics/bitmap_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/graphics/glyph_font.h"

namespace gfx {

namespace {

int pixelsFor(double points, double scale) {
  double v = std::ceil(points * scale - 1e-9);
  if (!std::isfinite(v) || v <= 0 || v > 1e9) return 0;
  return static_cast<int>(v);
}

double saneScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1; }

// v in 0..1 to 0..255, halves rounded up as lround does; the sum in double is exact for every
// float in range, so the result is lround's without the library call on every channel of every
// pixel.
uint8_t toByte(float v) {
  const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  if (!(scaled >= 0)) return 0;  // NaN, which lround leaves undefined and the cast made 0
  return static_cast<uint8_t>(static_cast<int>(static_cast<double>(scaled) + 0.5));
}

// v / 255 for every byte v: the very floats the division gives, looked up instead of divided for
// every channel of every pixel.
const std::array<float, 256> kByteUnits = [] {
  std::array<float, 256> units{};
  for (int v = 0; v < 256; ++v) units[v] = static_cast<float>(v) / 255.0f;
  return units;
}();
float unit(uint8_t v) { return kByteUnits[v]; }

// Whether a byte made a fraction and back is the byte again, for all 256: then an opaque pixel
// laid whole over another is copied as it is.
const bool kBytesRoundTrip = [] {
  for (int v = 0; v < 256; ++v)
    if (toByte(kByteUnits[v]) != v) return false;
  return true;
}();

// Premultiplied colour (r, g, b, a), weighted by k, laid over the pixel d.
inline void blendOver(uint8_t* d, float r, float g, float b, float a, float k) {
  const float keep = 1 - a * k;
  d[0] = toByte(r * k + unit(d[0]) * keep);
  d[1] = toByte(g * k + unit(d[1]) * keep);
  d[2] = toByte(b * k + unit(d[2]) * keep);
  d[3] = toByte(a * k + unit(d[3]) * keep);
}

// AffineTransform::apply, here where the compiler can inline it into the per-pixel loops (the
// same arithmetic, so the same points).
Point applyTransform(const AffineTransform& t, Point p) { return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty}; }

// Where the offset d (0..D) along a destination side falls in the source side S, keeping the caps
// (c0 at the start, c1 at the end) unscaled; caps wider than the destination shrink together.
double stretchAxis(double d, double D, double S, double c0, double c1) {
  if (D <= 0) return 0;
  if (c0 <= 0 && c1 <= 0) return d * S / D;
  if (c0 + c1 >= D) {
    double k = D / (c0 + c1);
    return d < c0 * k ? d / k : S - (D - d) / k;
  }
  if (d < c0) return d;
  if (d > D - c1) return S - (D - d);
  double middle = S - c0 - c1;
  return c0 + (d - c0) * middle / (D - c0 - c1);
}

// Premultiplied paint of a straight colour.
struct Premultiplied {
  float r, g, b, a;
};
Premultiplied premultiply(const Color::RGBA& c) {
  float a = static_cast<float>(std::clamp(c.alpha, 0.0, 1.0));
  return {static_cast<float>(std::clamp(c.red, 0.0, 1.0)) * a, static_cast<float>(std::clamp(c.green, 0.0, 1.0)) * a,
          static_cast<float>(std::clamp(c.blue, 0.0, 1.0)) * a, a};
}

// src composited over dest (premultiplied, same size), src weighted by k.
void compositeOver(Bitmap& dest, const Bitmap& src, float k) {
  for (size_t i = 0; i < src.byteCount() && i < dest.byteCount(); i += 4) {
    const uint8_t* s = src.data() + i;
    if (s[3] == 0 && s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
    blendOver(dest.data() + i, unit(s[0]), unit(s[1]), unit(s[2]), unit(s[3]), k);
  }
}

// One box pass of radius r along rows (step 1) or columns (step width) of a w x h plane.
void boxPass(std::vector<float>& plane, int w, int h, int r, bool rows) {
  if (r <= 0) return;
  const int lines = rows ? h : w, length = rows ? w : h;
  const size_t step = rows ? 1 : static_cast<size_t>(w);
  std::vector<float> line(static_cast<size_t>(length));
  const float norm = 1.0f / static_cast<float>(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    const size_t base = rows ? static_cast<size_t>(l) * w : static_cast<size_t>(l);
    for (int i = 0; i < length; ++i) line[i] = plane[base + i * step];
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
    for (int i = 0; i < length; ++i) {
      plane[base + i * step] = sum * norm;
      int out = i - r, in = i + r + 1;
      if (out >= 0) sum -= line[out];
      if (in < length) sum += line[in];
    }
  }
}

// Where a sample at s (in pixels, centres at .5) falls among n stored pixels along one side:
// the two it blends, edges repeated, and its weight towards the second.
struct AxisSample {
  int lo, hi;
  float t;
};
AxisSample axisSample(double s, int n) {
  const double f = s - 0.5;
  const int i = static_cast<int>(std::floor(f));
  return {std::clamp(i, 0, n - 1), std::clamp(i + 1, 0, n - 1), static_cast<float>(f - i)};
}

}  // namespace

BitmapContext::BitmapContext(Size size, double scale, bool opaque)
    : size_(size), scale_(saneScale(scale)), bitmap_(pixelsFor(size.width, scale_), pixelsFor(size.height, scale_)) {
  if (opaque) bitmap_.fill({0, 0, 0, 255});
  clip_.bounds = {0, 0, bitmap_.width(), bitmap_.height()};
  setCTM(AffineTransform::makeScale(scale_, scale_));
}

BitmapContext::BitmapContext(Bitmap pixels, double scale) : scale_(saneScale(scale)), bitmap_(std::move(pixels)) {
  size_ = {bitmap_.width() / scale_, bitmap_.height() / scale_};
  clip_.bounds = {0, 0, bitmap_.width(), bitmap_.height()};
  setCTM(AffineTransform::makeScale(scale_, scale_));
}

ImagePtr BitmapContext::image() const {
  if (bitmap_.empty()) return nullptr;
  // Inside a transparency layer, what lay there when the outermost layer began.
  return std::make_shared<const Image>(layers_.empty() ? bitmap_ : layers_.front().below, scale_);
}

ImagePtr BitmapContext::takeImage() {
  if (bitmap_.empty() || !layers_.empty()) return image();
  auto picture = std::make_shared<const Image>(std::move(bitmap_), scale_);
  bitmap_ = Bitmap();
  clip_.bounds = {};
  return picture;
}

void BitmapContext::didSaveGState() { clipStack_.push_back(clip_); }

void BitmapContext::didRestoreGState() {
  if (clipStack_.empty()) return;
  clip_ = std::move(clipStack_.back());
  clipStack_.pop_back();
}

template <typename Paint, typename CopyWhole>
void BitmapContext::composite(const std::vector<raster::Polygon>& polygons, FillRule rule, const Paint& paint,
                              const CopyWhole& copyWhole) {
  if (bitmap_.empty() || clip_.bounds.empty()) return;
  const float globalAlpha = static_cast<float>(alpha());
  if (globalAlpha <= 0) return;
  const bool masked = clip_.mask != nullptr;
  raster::fill(polygons, rule, clip_.bounds, [&](int y, int x0, const float* coverage, int count) {
    uint8_t* row = bitmap_.data() + static_cast<size_t>(y) * bitmap_.rowBytes();
    const float* m = masked ? clip_.maskRow(y, x0) : nullptr;
    for (int i = 0; i < count; ++i) {
      int x = x0 + i;
      float k = coverage[i] * globalAlpha;
      if (m) k *= m[i];
      if (k <= 0) continue;
      uint8_t* d = row + static_cast<size_t>(x) * 4;
      if constexpr (!std::is_same_v<CopyWhole, std::nullptr_t>) {
        if (k == 1 && copyWhole(x, y, d)) continue;
      }
      Color4 s = paint(x + 0.5, y + 0.5);
      if (s.a <= 0 && s.r <= 0 && s.g <= 0 && s.b <= 0) continue;
      if (k == 1 && s.a == 1) {
        // Opaque paint over the whole pixel: blending keeps none of what lay there.
        d[0] = toByte(s.r), d[1] = toByte(s.g), d[2] = toByte(s.b), d[3] = 255;
        continue;
      }
      blendOver(d, s.r, s.g, s.b, s.a, k);
    }
  });
}

void BitmapContext::paintSolid(const std::vector<raster::Polygon>& polygons, FillRule rule, const Color& color) {
  Premultiplied c = premultiply(color.getRGBA());
  if (bitmap_.empty() || clip_.bounds.empty()) return;
  const float globalAlpha = static_cast<float>(alpha());
  if (globalAlpha <= 0) return;
  if (c.a <= 0 && c.r <= 0 && c.g <= 0 && c.b <= 0) return;
  // Where an opaque colour covers a pixel whole, blending leaves exactly the colour.
  const uint8_t whole[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
  const bool opaque = c.a == 1;
  const bool masked = clip_.mask != nullptr;
  raster::fill(polygons, rule, clip_.bounds, [&](int y, int x0, const float* coverage, int count) {
    uint8_t* d = bitmap_.data() + static_cast<size_t>(y) * bitmap_.rowBytes() + static_cast<size_t>(x0) * 4;
    const float* m = masked ? clip_.maskRow(y, x0) : nullptr;
    for (int i = 0; i < count; ++i, d += 4) {
      float k = coverage[i] * globalAlpha;
      if (m) k *= m[i];
      if (k <= 0) continue;
      if (opaque && k == 1) {
        // The pixels after it that are covered whole too, set in one go.
        int run = 1;
        if (!m && globalAlpha == 1)
          while (i + run < count && coverage[i + run] == 1) ++run;
        for (int j = 0; j < run; ++j) std::memcpy(d + j * 4, whole, 4);
        i += run - 1;
        d += (run - 1) * 4;
        continue;
      }
      blendOver(d, c.r, c.g, c.b, c.a, k);
    }
  });
}

template <typename Draw>
void BitmapContext::withShadow(const Draw& draw) {
  if (!shadow().casts() || bitmap_.empty()) {
    draw();
    return;
  }
  Bitmap under = std::move(bitmap_);
  bitmap_ = Bitmap(under.width(), under.height());
  draw();
  Bitmap drawn = std::move(bitmap_);
  bitmap_ = std::move(under);
  castShadow(drawn);
  compositeOver(bitmap_, drawn, 1);
}

void BitmapContext::castShadow(const Bitmap& drawn) {
  const Shadow& s = shadow();
  if (!s.casts() || bitmap_.empty() || clip_.bounds.empty()) return;
  const int w = bitmap_.width(), h = bitmap_.height();
  const int dx = static_cast<int>(std::lround(s.offset.width * scale_));
  const int dy = static_cast<int>(std::lround(s.offset.height * scale_));
  std::vector<float> plane(static_cast<size_t>(w) * h, 0.0f);
  bool any = false;
  for (int y = 0; y < h; ++y) {
    int sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    for (int x = 0; x < w; ++x) {
      int sx = x - dx;
      if (sx < 0 || sx >= w) continue;
      float a = unit(drawn.data()[(static_cast<size_t>(sy) * w + sx) * 4 + 3]);
      plane[static_cast<size_t>(y) * w + x] = a;
      any = any || a > 0;
    }
  }
  if (!any) return;
  const double sigma = s.blur * scale_ / 2;
  if (sigma > 0) {
    // Three box passes of this width come close to a Gaussian of that deviation.
    int r = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
      boxPass(plane, w, h, r, true);
      boxPass(plane, w, h, r, false);
    }
  }
  const Premultiplied c = premultiply(s.color.getRGBA());
  const bool masked = clip_.mask != nullptr;
  for (int y = clip_.bounds.y0; y < clip_.bounds.y1; ++y) {
    const float* m = masked ? clip_.maskRow(y, clip_.bounds.x0) : nullptr;
    for (int x = clip_.bounds.x0; x < clip_.bounds.x1; ++x) {
      size_t at = static_cast<size_t>(y) * w + x;
      float k = plane[at] * (m ? m[x - clip_.bounds.x0] : 1.0f);
      if (k <= 0) continue;
      uint8_t* d = bitmap_.data() + at * 4;
      blendOver(d, c.r, c.g, c.b, c.a, k);
    }
  }
}

void BitmapContext::fillPath(const Path& path, FillRule rule) {
  withShadow([&] { paintSolid(raster::fillPolygons(path, ctm()), rule, fillColor()); });
}

void BitmapContext::strokePath(const Path& path) {
  withShadow([&] {
    paintSolid(raster::strokePolygons(path, lineWidth(), ctm(), lineCap(), lineJoin()), FillRule::NonZero,
               strokeColor());
  });
}

template <typename Coverage>
void BitmapContext::narrowClip(const raster::PixelBounds& coverageArea, const Coverage& coverage) {
  if (bitmap_.empty()) return;
  const raster::PixelBounds area = coverageArea.intersect(clip_.bounds);
  const int areaWidth = std::max(0, area.x1 - area.x0);
  auto mask = std::make_shared<std::vector<float>>(area.empty() ? 0 : static_cast<size_t>(areaWidth) * (area.y1 - area.y0), 0.0f);
  raster::PixelBounds covered{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const Clip old = clip_;
  coverage([&](int y, int x, float v) {
    if (x < area.x0 || x >= area.x1 || y < area.y0 || y >= area.y1) return;
    v *= old.mask ? *old.maskRow(y, x) : 1.0f;
    if (v <= 0) return;
    (*mask)[static_cast<size_t>(y - area.y0) * areaWidth + (x - area.x0)] = v;
    covered.x0 = std::min(covered.x0, x);
    covered.x1 = std::max(covered.x1, x + 1);
    covered.y0 = std::min(covered.y0, y);
    covered.y1 = std::max(covered.y1, y + 1);
  });
  clip_.bounds = covered.empty() ? raster::PixelBounds{} : covered;
  clip_.mask = std::move(mask);
  clip_.maskArea = area;
}

void BitmapContext::clipToPath(const Path& path, FillRule rule) {
  const std::vector<raster::Polygon> polygons = raster::fillPolygons(path, ctm());
  // A rectangle on whole pixels within a clip of whole pixels keeps every pixel whole: no mask.
  if (!clip_.mask && !bitmap_.empty()) {
    if (auto whole = raster::wholePixelRectangle(polygons)) {
      const raster::PixelBounds bounds = whole->intersect(clip_.bounds);
      clip_.bounds = bounds.empty() ? raster::PixelBounds{} : bounds;
      return;
    }
  }
  narrowClip(raster::boundsOf(polygons), [&](const auto& keep) {
    raster::fill(polygons, rule, clip_.bounds, [&](int y, int x0, const float* cov, int count) {
      for (int i = 0; i < count; ++i) keep(y, x0 + i, cov[i]);
    });
  });
}

void BitmapContext::clipToMask(const Rect& rect, const ImagePtr& image) {
  const Rect r = rect.standardized();
  const Bitmap* stored = image && image->hasPixels() ? image->bitmap() : nullptr;
  const AffineTransform toUser = ctm().invert();
  // Only pixels whose centres fall in the rectangle take any of the mask: those within its
  // device bounds, widened by a pixel against rounding.
  raster::PixelBounds area;
  if (!r.isEmpty() && !r.isNull()) {
    const raster::PixelBounds reach = raster::boundsOf(raster::fillPolygons(Path::rect(r), ctm()));
    area = raster::PixelBounds{reach.x0 - 1, reach.y0 - 1, reach.x1 + 1, reach.y1 + 1}.intersect(clip_.bounds);
  }
  narrowClip(area, [&](const auto& keep) {
    if (!stored || area.empty()) return;
    const ImageOrientation orientation = image->orientation();
    const Size upright = image->size();
    const double imageScale = image->scale();
    for (int y = area.y0; y < area.y1; ++y) {
      for (int x = area.x0; x < area.x1; ++x) {
        Point p = applyTransform(toUser, Point{x + 0.5, y + 0.5});
        if (!r.contains(p)) continue;
        Point u{(p.x - r.minX()) / r.width() * upright.width * imageScale,
                (p.y - r.minY()) / r.height() * upright.height * imageScale};
        Point sp = storedPointForUpright(orientation, u, stored->width(), stored->height());
        int sx = std::clamp(static_cast<int>(sp.x), 0, stored->width() - 1);
        int sy = std::clamp(static_cast<int>(sp.y), 0, stored->height() - 1);
        keep(y, x, unit(stored->data()[(static_cast<size_t>(sy) * stored->width() + sx) * 4 + 3]));
      }
    }
  });
}

template <typename Paint>
void BitmapContext::paintEverywhere(const Paint& paint) {
  const double w = bitmap_.width(), h = bitmap_.height();
  std::vector<raster::Polygon> everything{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
  withShadow([&] { composite(everything, FillRule::NonZero, paint); });
}

void BitmapContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
  if (gradient.stops.empty() || bitmap_.empty()) return;
  AffineTransform toUser = ctm().invert();
  const double dx = end.x - start.x, dy = end.y - start.y, lengthSquared = dx * dx + dy * dy;
  if (!std::isfinite(lengthSquared)) return;
  paintEverywhere([&](double x, double y) -> Color4 {
    Point p = applyTransform(toUser, Point{x, y});
    double t = lengthSquared > 0 ? ((p.x - start.x) * dx + (p.y - start.y) * dy) / lengthSquared : 0;
    if (t < 0 && !(options & kGradientDrawsBeforeStartLocation)) return {0, 0, 0, 0};
    if (t > 1 && !(options & kGradientDrawsAfterEndLocation)) return {0, 0, 0, 0};
    Premultiplied c = premultiply(gradient.colorAt(std::clamp(t, 0.0, 1.0)));
    return {c.r, c.g, c.b, c.a};
  });
}

void BitmapContext::drawRadialGradient(const Gradient& gradient, Point c0, double r0, Point c1, double r1,
                                       unsigned options) {
  if (gradient.stops.empty() || bitmap_.empty()) return;
  if (!std::isfinite(r0) || !std::isfinite(r1) || !std::isfinite(c0.x) || !std::isfinite(c0.y) ||
      !std::isfinite(c1.x) || !std::isfinite(c1.y)) {
    return;
  }
  r0 = std::abs(r0);
  r1 = std::abs(r1);
  AffineTransform toUser = ctm().invert();
  const Point cd{c1.x - c0.x, c1.y - c0.y};
  const double dr = r1 - r0;
  const double a = cd.x * cd.x + cd.y * cd.y - dr * dr;
  paintEverywhere([&](double x, double y) -> Color4 {
    Point p = applyTransform(toUser, Point{x, y});
    Point pd{p.x - c0.x, p.y - c0.y};
    // The largest t whose circle (centre c0 + t cd, radius r0 + t dr >= 0) passes through p.
    double b = pd.x * cd.x + pd.y * cd.y + r0 * dr;
    double c = pd.x * pd.x + pd.y * pd.y - r0 * r0;
    double t;
    if (std::abs(a) < 1e-12) {
      if (std::abs(b) < 1e-12) return {0, 0, 0, 0};
      t = c / (2 * b);
      if (r0 + t * dr < 0) return {0, 0, 0, 0};
    } else {
      double disc = b * b - a * c;
      if (disc < 0) return {0, 0, 0, 0};
      double root = std::sqrt(disc);
      double hi = (b + root) / a, lo = (b - root) / a;
      if (hi < lo) std::swap(hi, lo);
      t = r0 + hi * dr >= 0 ? hi : lo;
      if (r0 + t * dr < 0) return {0, 0, 0, 0};
    }
    if (t < 0 && !(options & kGradientDrawsBeforeStartLocation)) return {0, 0, 0, 0};
    if (t > 1 && !(options & kGradientDrawsAfterEndLocation)) return {0, 0, 0, 0};
    Premultiplied k = premultiply(gradient.colorAt(std::clamp(t, 0.0, 1.0)));
    return {k.r, k.g, k.b, k.a};
  });
}

void BitmapContext::drawImage(const ImagePtr& image, const Rect& destRect, const Rect& sourceRect) {
  if (!image || !image->hasPixels() || bitmap_.empty()) return;
  Rect dest = destRect.standardized();
  Rect source = sourceRect.standardized().intersection(Rect(Point{}, image->size()));
  if (dest.isEmpty() || source.isNull() || source.isEmpty()) return;
  const Bitmap& stored = *image->bitmap();
  const double imageScale = image->scale();
  const ImageOrientation orientation = image->orientation();
  const EdgeInsets caps = image->capInsets();
  // The part drawn, in upright pixels; samples stay inside it so a crop never bleeds.
  const double px0 = source.minX() * imageScale, py0 = source.minY() * imageScale;
  const double px1 = source.maxX() * imageScale, py1 = source.maxY() * imageScale;
  const bool stretch = image->isStretchable() && source == Rect(Point{}, image->size());
  AffineTransform toUser = ctm().invert();

  // The rectangles' sides read once: the paint below runs for every pixel drawn.
  const double destX = dest.minX(), destY = dest.minY(), destW = dest.width(), destH = dest.height();
  const double sourceW = source.width(), sourceH = source.height();
  const double uxHigh = std::max(px0 + 0.5, px1 - 0.5), uyHigh = std::max(py0 + 0.5, py1 - 0.5);
  const int storedW = stored.width(), storedH = stored.height();
  const uint8_t* pixels = stored.data();
  // The upright pixel a user-space point samples, along each side.
  auto uprightX = [&](double x) {
    double dxp = std::clamp(x - destX, 0.0, destW);
    double sx = stretch ? stretchAxis(dxp, destW, sourceW, caps.left, caps.right) : dxp * sourceW / destW;
    return std::clamp(px0 + sx * imageScale, px0 + 0.5, uxHigh);
  };
  auto uprightY = [&](double y) {
    double dyp = std::clamp(y - destY, 0.0, destH);
    double sy = stretch ? stretchAxis(dyp, destH, sourceH, caps.top, caps.bottom) : dyp * sourceH / destH;
    return std::clamp(py0 + sy * imageScale, py0 + 0.5, uyHigh);
  };
  auto sample = [&](const AxisSample& sx, const AxisSample& sy) -> Color4 {
    const uint8_t* top = pixels + static_cast<size_t>(sy.lo) * storedW * 4;
    const uint8_t* bottom = pixels + static_cast<size_t>(sy.hi) * storedW * 4;
    const uint8_t *a = top + sx.lo * 4, *b = top + sx.hi * 4, *c = bottom + sx.lo * 4, *d = bottom + sx.hi * 4;
    // On a stored pixel's centre the blend is that pixel alone.
    if (sx.t == 0 && sy.t == 0) return {unit(a[0]), unit(a[1]), unit(a[2]), unit(a[3])};
    float out[4];
    for (int ch = 0; ch < 4; ++ch) {
      float upper = a[ch] + (b[ch] - a[ch]) * sx.t;
      float lower = c[ch] + (d[ch] - c[ch]) * sx.t;
      out[ch] = (upper + (lower - upper) * sy.t) / 255.0f;
    }
    return {out[0], out[1], out[2], out[3]};
  };
  Path outline = Path::rect(dest);
  const auto polygons = raster::fillPolygons(outline, ctm());

  // Drawn upright or flipped without turning, on a transform that neither turns nor shears, a
  // device column always samples the same stored column and a row the same stored row: each is
  // worked out once, by the very arithmetic the general path does for every pixel.
  const bool flipsX = orientation == ImageOrientation::Down || orientation == ImageOrientation::UpMirrored;
  const bool flipsY = orientation == ImageOrientation::Down || orientation == ImageOrientation::DownMirrored;
  if (toUser.b == 0 && toUser.c == 0 && (flipsX || flipsY || orientation == ImageOrientation::Up)) {
    const raster::PixelBounds area = clip_.bounds;
    std::vector<AxisSample> columns(static_cast<size_t>(std::max(0, area.x1 - area.x0)));
    std::vector<AxisSample> rows(static_cast<size_t>(std::max(0, area.y1 - area.y0)));
    for (size_t i = 0; i < columns.size(); ++i) {
      const double ux = uprightX(applyTransform(toUser, Point{area.x0 + static_cast<int>(i) + 0.5, 0.5}).x);
      columns[i] = axisSample(flipsX ? storedW - ux : ux, storedW);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const double uy = uprightY(applyTransform(toUser, Point{0.5, area.y0 + static_cast<int>(i) + 0.5}).y);
      rows[i] = axisSample(flipsY ? storedH - uy : uy, storedH);
    }
    auto paint = [&](double x, double y) -> Color4 {
      return sample(columns[static_cast<size_t>(static_cast<int>(x) - area.x0)],
                    rows[static_cast<size_t>(static_cast<int>(y) - area.y0)]);
    };
    // An opaque stored pixel that a device pixel samples on its centre is that pixel exactly.
    auto copyWhole = [&](int x, int y, uint8_t* d) {
      const AxisSample& sx = columns[static_cast<size_t>(x - area.x0)];
      const AxisSample& sy = rows[static_cast<size_t>(y - area.y0)];
      if (sx.t != 0 || sy.t != 0) return false;
      const uint8_t* p = pixels + (static_cast<size_t>(sy.lo) * storedW + sx.lo) * 4;
      if (p[3] != 255) return false;
      std::memcpy(d, p, 4);
      return true;
    };
    if (kBytesRoundTrip) {
      withShadow([&] { composite(polygons, FillRule::NonZero, paint, copyWhole); });
    } else {
      withShadow([&] { composite(polygons, FillRule::NonZero, paint); });
    }
    return;
  }
  withShadow([&] { composite(polygons, FillRule::NonZero, [&](double x, double y) -> Color4 {
    Point p = applyTransform(toUser, Point{x, y});
    double ux = uprightX(p.x), uy = uprightY(p.y);
    Point s = orientation == ImageOrientation::Up ? Point{ux, uy}
                                                  : storedPointForUpright(orientation, {ux, uy}, storedW, storedH);
    return sample(axisSample(s.x, storedW), axisSample(s.y, storedH));
  }); });
}

void BitmapContext::drawGlyphs(const GlyphRun& run) {
  // Every glyph of the run in one path, so that a shadow falls once under the whole text.
  Path ink;
  const std::vector<PlacedGlyph>& glyphs = run.glyphs;
  std::vector<std::shared_ptr<const GlyphOutline>> outlines(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Rect& box = glyphs[i].box;
    if (!box.isEmpty() && !box.isNull()) outlines[i] = glyphOutline(glyphs[i].character);
  }
  auto sizeOf = [&](const PlacedGlyph& glyph) { return run.fontSize > 0 ? run.fontSize : glyph.box.height(); };
  // Latin letters side by side on one line form a word, set as one.
  auto joins = [&](size_t i) {
    const PlacedGlyph& before = glyphs[i - 1];
    const PlacedGlyph& glyph = glyphs[i];
    return outlines[i] && outlines[i]->proportional && glyph.baseline == before.baseline &&
           std::abs(glyph.box.minX() - before.box.maxX()) <= sizeOf(glyph) * 1e-3;
  };
  for (size_t i = 0; i < glyphs.size();) {
    const PlacedGlyph& glyph = glyphs[i];
    const Rect& box = glyph.box;
    const auto& outline = outlines[i];
    const double size = sizeOf(glyph);
    if (box.isEmpty() || box.isNull()) {
      ++i;
    } else if (!outline) {
      // No font, or no glyph for the character: a box where it stands, most of the advance wide
      // and as high as capitals.
      ink.addRect(Rect(box.minX(), glyph.baseline - size * 0.7, box.width() * 0.8, size * 0.7));
      ++i;
    } else if (!outline->proportional) {
      // The real outline on the layout's baseline, narrowed when it is wider than its box.
      const double width = outline->advance * size;
      const double fit = width > box.width() && width > 0 ? box.width() / width : 1;
      const double x = box.minX() + (box.width() - width * fit) / 2;
      ink.addPath(outline->path.transformed(AffineTransform{size * fit, 0, 0, size, x, glyph.baseline}));
      ++i;
    } else {
      // A Latin word keeps the face's own proportions: its letters by their advances, spaced out
      // or narrowed together to the span the layout gave the word, so it starts and ends where
      // the layout measured it.
      size_t end = i + 1;
      double natural = outline->advance;
      for (; end < glyphs.size() && joins(end); ++end) natural += outlines[end]->advance;
      const double span = glyphs[end - 1].box.maxX() - box.minX();
      const double spread = natural > 0 ? span / (natural * size) : 1;
      const double narrow = std::min(spread, 1.0);
      double pen = box.minX();
      for (; i < end; ++i) {
        const double slot = outlines[i]->advance * size * spread;
        const double x = pen + (slot - outlines[i]->advance * size * narrow) / 2;
        ink.addPath(outlines[i]->path.transformed(AffineTransform{size * narrow, 0, 0, size, x, glyph.baseline}));
        pen += slot;
      }
    }
  }
  fillPath(ink);
}

void BitmapContext::beginTransparencyLayer() {
  double layerAlpha = alpha();
  saveGState();
  layers_.push_back({bitmap_, layerAlpha, savedStateCount()});
  bitmap_.fill({});
  enterLayerState();
}

void BitmapContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  Layer layer = std::move(layers_.back());
  layers_.pop_back();
  while (savedStateCount() > layer.depth) restoreGState();
  Bitmap drawn = std::move(bitmap_);
  bitmap_ = std::move(layer.below);
  // Back to the state the layer began in: its shadow falls under the whole layer.
  restoreGState();
  if (shadow().casts()) {
    Bitmap weighted = drawn;
    if (layer.alpha < 1) {
      for (size_t i = 3; i < weighted.byteCount(); i += 4) {
        weighted.data()[i] = toByte(static_cast<float>(weighted.data()[i] / 255.0 * layer.alpha));
      }
    }
    castShadow(weighted);
  }
  compositeOver(bitmap_, drawn, static_cast<float>(layer.alpha));
}

// --- Image contexts

namespace {
thread_local std::vector<std::unique_ptr<BitmapContext>> tImageContexts;
}  // namespace

void beginImageContext(Size size, bool opaque, double scale) {
  tImageContexts.push_back(std::make_unique<BitmapContext>(size, scale, opaque));
  pushContext(tImageContexts.back().get());
}

ImagePtr imageFromCurrentImageContext() {
  if (tImageContexts.empty() || currentContext() != tImageContexts.back().get()) return nullptr;
  return tImageContexts.back()->image();
}

void endImageContext() {
  if (tImageContexts.empty()) return;
  if (currentContext() == tImageContexts.back().get()) popContext();
  tImageContexts.pop_back();
}

}  // namespace gfx
