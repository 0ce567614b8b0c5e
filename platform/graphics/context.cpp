/*
 * Implements the graphics-state stack that every context shares, gradient colour lookup, glyph-run
 * bounds and the per-thread stack of current contexts. saveGState and restoreGState copy the whole
 * GState and then call the subclass hooks, so a subclass can keep its own clip and layers in step;
 * restoring with nothing saved returns before the hook runs. The setters drop non-finite input
 * rather than store it.
 */
#include "platform/graphics/context.h"

#include <algorithm>
#include <cmath>

namespace gfx {

Color::RGBA Gradient::colorAt(double t) const {
  if (stops.empty()) return {};
  const auto earlier = [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; };
  // Asked for every pixel of a gradient: stops given in order (as they nearly always are) are
  // read where they are.
  std::vector<GradientStop> copy;
  // Only stops out of order are copied and sorted; the stable sort keeps stops at equal locations
  // in their given order.
  if (!std::is_sorted(stops.begin(), stops.end(), earlier)) {
    copy = stops;
    std::stable_sort(copy.begin(), copy.end(), earlier);
  }
  // copy is empty only when the stops were already in order, since stops is not empty here.
  const std::vector<GradientStop>& sorted = copy.empty() ? stops : copy;
  // Written as !(t > ...) so that a NaN t also takes the first stop's colour.
  if (!(t > sorted.front().location)) return sorted.front().color.getRGBA();
  if (!(t < sorted.back().location)) return sorted.back().color.getRGBA();
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (t > sorted[i].location) continue;
    const auto& a = sorted[i - 1];
    const auto& b = sorted[i];
    double span = b.location - a.location;
    // With stops red at 0 and blue at 1, t = 0.25 gives f = 0.25; two stops at one location give f
    // = 1, the later stop's colour.
    double f = span > 0 ? (t - a.location) / span : 1;
    Color::RGBA ca = a.color.getRGBA(), cb = b.color.getRGBA();
    return {ca.red + (cb.red - ca.red) * f, ca.green + (cb.green - ca.green) * f, ca.blue + (cb.blue - ca.blue) * f,
            ca.alpha + (cb.alpha - ca.alpha) * f};
  }
  return sorted.back().color.getRGBA();
}

void Context::saveGState() {
  stack_.push_back(state_);
  didSaveGState();
}

void Context::restoreGState() {
  if (stack_.empty()) return;
  state_ = stack_.back();
  stack_.pop_back();
  didRestoreGState();
}

void Context::concatCTM(const AffineTransform& t) {
  // One non-finite entry drops the whole transform and leaves the CTM as it was.
  if (!std::isfinite(t.a) || !std::isfinite(t.b) || !std::isfinite(t.c) || !std::isfinite(t.d) ||
      !std::isfinite(t.tx) || !std::isfinite(t.ty)) {
    return;
  }
  state_.ctm = t.concat(state_.ctm);
}

void Context::setLineWidth(double w) {
  if (std::isfinite(w) && w >= 0) state_.lineWidth = w;
}

void Context::setAlpha(double a) {
  if (std::isfinite(a)) state_.alpha = std::clamp(a, 0.0, 1.0);
}

void Context::setShadow(Size offset, double blur, const Color& color) {
  if (!std::isfinite(offset.width) || !std::isfinite(offset.height) || !std::isfinite(blur)) {
    state_.shadow = Shadow{};
    return;
  }
  // A negative blur becomes 0; a clear colour is still stored, and Shadow::casts() then reports no
  // shadow.
  state_.shadow = Shadow{offset, std::max(0.0, blur), color};
}

void Context::setShadow(Size offset, double blur) { setShadow(offset, blur, Color::rgba(0, 0, 0, 1.0 / 3)); }

void Context::enterLayerState() {
  // Only alpha and shadow are reset; the transform, colours and line settings carry into the
  // layer.
  state_.alpha = 1;
  state_.shadow = Shadow{};
}

Rect GlyphRun::bounds() const {
  Rect out = Rect::null();
  for (const auto& glyph : glyphs) out = out.unionWith(glyph.box);
  return out;
}

void Context::drawImage(const ImagePtr& image, const Rect& dest) {
  if (!image) return;
  drawImage(image, dest, Rect(Point{}, image->size()));
}

namespace {
// Per thread, so each thread sees its own current context; the stack holds pointers it does not
// own.
thread_local std::vector<Context*> tCurrent;
}  // namespace

Context* currentContext() { return tCurrent.empty() ? nullptr : tCurrent.back(); }
void pushContext(Context* context) { tCurrent.push_back(context); }
void popContext() {
  // Popping with nothing pushed is ignored.
  if (!tCurrent.empty()) tCurrent.pop_back();
}

}  // namespace gfx
