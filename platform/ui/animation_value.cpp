/*
 * Blends two animation values. interpolate settles missing values, mismatched kinds and the exact
 * ends first, and a visitor then mixes matching kinds linearly, component by component.
 */
#include "platform/ui/animation_value.h"

namespace ui {

namespace {
// For t outside 0..1 the mix extrapolates: mix(10, 20, 1.5) = 25.
double mix(double a, double b, double t) { return a + (b - a) * t; }

struct Blend {
  double t;
  AnimationValue operator()(double a, double b) const { return mix(a, b, t); }
  AnimationValue operator()(gfx::Point a, gfx::Point b) const { return gfx::Point{mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
  AnimationValue operator()(gfx::Size a, gfx::Size b) const {
    return gfx::Size{mix(a.width, b.width, t), mix(a.height, b.height, t)};
  }
  AnimationValue operator()(const gfx::Rect& a, const gfx::Rect& b) const {
    return gfx::Rect(mix(a.origin.x, b.origin.x, t), mix(a.origin.y, b.origin.y, t), mix(a.size.width, b.size.width, t),
                     mix(a.size.height, b.size.height, t));
  }
  AnimationValue operator()(const gfx::Color& a, const gfx::Color& b) const {
    // Two colours blend in white and alpha when both have a white form; otherwise both are blended
    // as RGBA components.
    auto wa = a.getWhite();
    auto wb = b.getWhite();
    if (wa && wb) return gfx::Color::white(mix(wa->white, wb->white, t), mix(wa->alpha, wb->alpha, t));
    auto ca = a.getRGBA();
    auto cb = b.getRGBA();
    return gfx::Color::rgba(mix(ca.red, cb.red, t), mix(ca.green, cb.green, t), mix(ca.blue, cb.blue, t),
                            mix(ca.alpha, cb.alpha, t));
  }
  AnimationValue operator()(const gfx::Transform3D& a, const gfx::Transform3D& b) const {
    return gfx::Transform3D::interpolate(a, b, t);
  }
  template <typename A, typename B>
  AnimationValue operator()(const A&, const B& b) const {
    return b;  // not reached for mismatched kinds; see interpolate
  }
};
}  // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t) {
  if (!hasValue(from)) return to;
  if (!hasValue(to)) return from;
  // Different kinds snap instead of blending: from below t = 1, to from 1 on, so an overshoot past
  // 1 also shows to.
  if (from.index() != to.index()) return t >= 1 ? to : from;
  // The exact ends return the inputs unchanged, with no rounding from the blend.
  if (t == 0) return from;
  if (t == 1) return to;
  return std::visit(Blend{t}, from, to);
}

double numberOf(const AnimationValue& v, double fallback) {
  // Only a held number counts; a point, colour or other kind gives the fallback.
  if (auto d = std::get_if<double>(&v)) return *d;
  return fallback;
}

}  // namespace ui
