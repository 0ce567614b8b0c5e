/*
 * Maps an animation's progress to the fraction of its change, along either a cubic Bézier from (0,
 * 0) to (1, 1) or a damped spring's step response. For a curve, apply first finds the t whose x
 * equals the progress and then returns y at that t.
 */
#include "platform/ui/timing_function.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// One coordinate of the cubic whose end points are 0 and 1; for example, bezier(0.42, 0.58, 0.5) =
// 0.1575 + 0.2175 + 0.125 = 0.5.
double bezier(double p1, double p2, double t) {
  double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
double bezierSlope(double p1, double p2, double t) {
  double u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// Natural frequency, in radians per duration, of the springs: high enough that an underdamped
// spring visibly settles within its duration.
constexpr double kSpringFrequency = 10;
}  // namespace

TimingFunction TimingFunction::named(Name name) {
  switch (name) {
    case Name::Linear: return {};
    case Name::EaseIn: return cubic(0.42, 0, 1, 1);
    case Name::EaseOut: return cubic(0, 0, 0.58, 1);
    case Name::EaseInEaseOut: return cubic(0.42, 0, 0.58, 1);
    case Name::Default: return cubic(0.25, 0.1, 0.25, 1);
  }
  return {};
}

TimingFunction TimingFunction::cubic(double x1, double y1, double x2, double y2) {
  TimingFunction f;
  // x is clamped to 0..1, so x(t) never falls and each progress has one t. y is left free so the
  // curve may overshoot. Non-finite values take the linear curve's.
  f.x1_ = std::clamp(std::isfinite(x1) ? x1 : 0, 0.0, 1.0);
  f.y1_ = std::isfinite(y1) ? y1 : 0;
  f.x2_ = std::clamp(std::isfinite(x2) ? x2 : 1, 0.0, 1.0);
  f.y2_ = std::isfinite(y2) ? y2 : 1;
  return f;
}

TimingFunction TimingFunction::spring(double dampingRatio, double initialVelocity) {
  TimingFunction f;
  f.spring_ = true;
  f.damping_ = std::isfinite(dampingRatio) && dampingRatio > 0 ? dampingRatio : 1;
  f.velocity_ = std::isfinite(initialVelocity) ? initialVelocity : 0;
  return f;
}

double TimingFunction::apply(double p) const {
  // This also catches NaN; for a spring the value at 1 comes from here, not from its formula.
  if (!(p > 0)) return 0;
  if (p >= 1) return 1;
  if (spring_) {
    const double w = kSpringFrequency, z = damping_, v = velocity_;
    if (z < 1) {
      double wd = w * std::sqrt(1 - z * z);
      return 1 - std::exp(-z * w * p) * (std::cos(wd * p) + (z * w - v) / wd * std::sin(wd * p));
    }
    // For example, with z 1, v 0 and p 0.5 this gives 1 - e^-5 * 6 ≈ 0.96.
    if (z == 1) return 1 - std::exp(-w * p) * (1 + (w - v) * p);
    double s = std::sqrt(z * z - 1);
    double r1 = -w * (z - s), r2 = -w * (z + s);
    double c1 = (-v - r2) / (r1 - r2);
    return 1 - (c1 * std::exp(r1 * p) + (1 - c1) * std::exp(r2 * p));
  }
  // With both control points on the diagonal, y(t) equals x(t), so the progress is the answer; the
  // default linear value takes this path.
  if (x1_ == y1_ && x2_ == y2_) return p;  // a straight line
  // Solve x(t) = p for t by Newton steps, falling back to bisection.
  double t = p;
  for (int i = 0; i < 8; ++i) {
    double x = bezier(x1_, x2_, t) - p;
    double slope = bezierSlope(x1_, x2_, t);
    if (std::fabs(x) < 1e-7) return bezier(y1_, y2_, t);
    if (std::fabs(slope) < 1e-7) break;
    t -= x / slope;
  }
  // Bisection restarts from p because Newton steps may have left 0..1. It relies on x(t) rising,
  // which the clamping in cubic keeps.
  double lo = 0, hi = 1;
  t = p;
  for (int i = 0; i < 60; ++i) {
    double x = bezier(x1_, x2_, t);
    if (std::fabs(x - p) < 1e-9) break;
    if (x < p) lo = t; else hi = t;
    t = (lo + hi) / 2;
  }
  return bezier(y1_, y2_, t);
}

}  // namespace ui
