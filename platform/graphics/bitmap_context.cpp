#include "platform/graphics/bitmap_context.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

int pixelsFor(double points, double scale) {
  double v = std::ceil(points * scale - 1e-9);
  if (!std::isfinite(v) || v <= 0 || v > 1e9) return 0;
  return static_cast<int>(v);
}

double saneScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1; }

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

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

void BitmapContext::didSaveGState() { clipStack_.push_back(clip_); }

void BitmapContext::didRestoreGState() {
  if (clipStack_.empty()) return;
  clip_ = std::move(clipStack_.back());
  clipStack_.pop_back();
}

template <typename Paint>
void BitmapContext::composite(const std::vector<raster::Polygon>& polygons, FillRule rule, const Paint& paint) {
  if (bitmap_.empty() || clip_.bounds.empty()) return;
  const float globalAlpha = static_cast<float>(alpha());
  if (globalAlpha <= 0) return;
  const int width = bitmap_.width();
  const std::vector<float>* mask = clip_.mask.get();
  raster::fill(polygons, rule, clip_.bounds, [&](int y, int x0, const float* coverage, int count) {
    uint8_t* row = bitmap_.data() + static_cast<size_t>(y) * bitmap_.rowBytes();
    for (int i = 0; i < count; ++i) {
      int x = x0 + i;
      float k = coverage[i] * globalAlpha;
      if (mask) k *= (*mask)[static_cast<size_t>(y) * width + x];
      if (k <= 0) continue;
      Color4 s = paint(x + 0.5, y + 0.5);
      if (s.a <= 0 && s.r <= 0 && s.g <= 0 && s.b <= 0) continue;
      uint8_t* d = row + static_cast<size_t>(x) * 4;
      float keep = 1 - s.a * k;
      d[0] = toByte(s.r * k + d[0] / 255.0f * keep);
      d[1] = toByte(s.g * k + d[1] / 255.0f * keep);
      d[2] = toByte(s.b * k + d[2] / 255.0f * keep);
      d[3] = toByte(s.a * k + d[3] / 255.0f * keep);
    }
  });
}

void BitmapContext::paintSolid(const std::vector<raster::Polygon>& polygons, FillRule rule, const Color& color) {
  Color::RGBA c = color.getRGBA();
  float a = static_cast<float>(std::clamp(c.alpha, 0.0, 1.0));
  Color4 pre{static_cast<float>(std::clamp(c.red, 0.0, 1.0)) * a, static_cast<float>(std::clamp(c.green, 0.0, 1.0)) * a,
             static_cast<float>(std::clamp(c.blue, 0.0, 1.0)) * a, a};
  composite(polygons, rule, [&](double, double) { return pre; });
}

void BitmapContext::fillPath(const Path& path, FillRule rule) {
  paintSolid(raster::fillPolygons(path, ctm()), rule, fillColor());
}

void BitmapContext::strokePath(const Path& path) {
  paintSolid(raster::strokePolygons(path, lineWidth(), ctm()), FillRule::NonZero, strokeColor());
}

void BitmapContext::clipToPath(const Path& path, FillRule rule) {
  if (bitmap_.empty()) return;
  const int width = bitmap_.width();
  auto mask = std::make_shared<std::vector<float>>(static_cast<size_t>(width) * bitmap_.height(), 0.0f);
  raster::PixelBounds covered{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const std::vector<float>* old = clip_.mask.get();
  raster::fill(raster::fillPolygons(path, ctm()), rule, clip_.bounds, [&](int y, int x0, const float* cov, int count) {
    for (int i = 0; i < count; ++i) {
      size_t at = static_cast<size_t>(y) * width + x0 + i;
      float v = cov[i] * (old ? (*old)[at] : 1.0f);
      if (v <= 0) continue;
      (*mask)[at] = v;
      covered.x0 = std::min(covered.x0, x0 + i);
      covered.x1 = std::max(covered.x1, x0 + i + 1);
      covered.y0 = std::min(covered.y0, y);
      covered.y1 = std::max(covered.y1, y + 1);
    }
  });
  clip_.bounds = covered.empty() ? raster::PixelBounds{} : covered;
  clip_.mask = std::move(mask);
}

void BitmapContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
  if (gradient.stops.empty() || bitmap_.empty()) return;
  AffineTransform toUser = ctm().invert();
  const double dx = end.x - start.x, dy = end.y - start.y, lengthSquared = dx * dx + dy * dy;
  if (!std::isfinite(lengthSquared)) return;
  const double w = bitmap_.width(), h = bitmap_.height();
  std::vector<raster::Polygon> everything{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
  composite(everything, FillRule::NonZero, [&](double x, double y) -> Color4 {
    Point p = toUser.apply(Point{x, y});
    double t = lengthSquared > 0 ? ((p.x - start.x) * dx + (p.y - start.y) * dy) / lengthSquared : 0;
    if (t < 0 && !(options & kGradientDrawsBeforeStartLocation)) return {0, 0, 0, 0};
    if (t > 1 && !(options & kGradientDrawsAfterEndLocation)) return {0, 0, 0, 0};
    Color::RGBA c = gradient.colorAt(std::clamp(t, 0.0, 1.0));
    float a = static_cast<float>(std::clamp(c.alpha, 0.0, 1.0));
    return {static_cast<float>(std::clamp(c.red, 0.0, 1.0)) * a, static_cast<float>(std::clamp(c.green, 0.0, 1.0)) * a,
            static_cast<float>(std::clamp(c.blue, 0.0, 1.0)) * a, a};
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

  auto sampleStored = [&](int x, int y) {
    x = std::clamp(x, 0, stored.width() - 1);
    y = std::clamp(y, 0, stored.height() - 1);
    return stored.data() + (static_cast<size_t>(y) * stored.width() + x) * 4;
  };
  Path outline = Path::rect(dest);
  composite(raster::fillPolygons(outline, ctm()), FillRule::NonZero, [&](double x, double y) -> Color4 {
    Point p = toUser.apply(Point{x, y});
    double dxp = std::clamp(p.x - dest.minX(), 0.0, dest.width());
    double dyp = std::clamp(p.y - dest.minY(), 0.0, dest.height());
    double sx, sy;
    if (stretch) {
      sx = stretchAxis(dxp, dest.width(), source.width(), caps.left, caps.right);
      sy = stretchAxis(dyp, dest.height(), source.height(), caps.top, caps.bottom);
    } else {
      sx = dxp * source.width() / dest.width();
      sy = dyp * source.height() / dest.height();
    }
    double ux = std::clamp(px0 + sx * imageScale, px0 + 0.5, std::max(px0 + 0.5, px1 - 0.5));
    double uy = std::clamp(py0 + sy * imageScale, py0 + 0.5, std::max(py0 + 0.5, py1 - 0.5));
    Point s = storedPointForUpright(orientation, {ux, uy}, stored.width(), stored.height());
    double fx = s.x - 0.5, fy = s.y - 0.5;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = static_cast<float>(fx - ix), ty = static_cast<float>(fy - iy);
    const uint8_t* a = sampleStored(ix, iy);
    const uint8_t* b = sampleStored(ix + 1, iy);
    const uint8_t* c = sampleStored(ix, iy + 1);
    const uint8_t* d = sampleStored(ix + 1, iy + 1);
    float out[4];
    for (int ch = 0; ch < 4; ++ch) {
      float top = a[ch] + (b[ch] - a[ch]) * tx;
      float bottom = c[ch] + (d[ch] - c[ch]) * tx;
      out[ch] = (top + (bottom - top) * ty) / 255.0f;
    }
    return {out[0], out[1], out[2], out[3]};
  });
}

void BitmapContext::drawGlyphs(const GlyphRun& run) {
  Path boxes;
  for (const auto& box : run.boxes) {
    if (!box.isEmpty()) boxes.addRect(box);
  }
  fillPath(boxes);
}

void BitmapContext::beginTransparencyLayer() {
  double layerAlpha = alpha();
  saveGState();
  layers_.push_back({bitmap_, layerAlpha, savedStateCount()});
  bitmap_.fill({});
  setAlpha(1);
}

void BitmapContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  Layer layer = std::move(layers_.back());
  layers_.pop_back();
  while (savedStateCount() > layer.depth) restoreGState();
  Bitmap drawn = std::move(bitmap_);
  bitmap_ = std::move(layer.below);
  const float k = static_cast<float>(layer.alpha);
  for (size_t i = 0; i < drawn.byteCount(); i += 4) {
    const uint8_t* s = drawn.data() + i;
    if (s[3] == 0 && s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
    uint8_t* d = bitmap_.data() + i;
    float keep = 1 - s[3] / 255.0f * k;
    for (int ch = 0; ch < 4; ++ch) d[ch] = toByte(s[ch] / 255.0f * k + d[ch] / 255.0f * keep);
  }
  restoreGState();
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
