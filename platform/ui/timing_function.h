// ui::TimingFunction: how an animation's progress maps to the fraction of its change: the
// platform's named cubic curves (linear, ease in, ease out, ease in-out, default) or a damped
// spring.
//
// Plain values; pure and thread-safe.
#pragma once

namespace ui {

class TimingFunction {
 public:
  enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

  // Linear.
  TimingFunction() = default;
  static TimingFunction named(Name name);
  // A cubic curve from (0, 0) to (1, 1) with the two control points given.
  static TimingFunction cubic(double x1, double y1, double x2, double y2);
  // A spring: damping ratio (1 critical, above 1 overdamped) and initial velocity in units of
  // the whole change per duration. It reaches the end value exactly at progress 1.
  static TimingFunction spring(double dampingRatio, double initialVelocity);

  // progress in 0..1 (clamped); the result may overshoot for a spring.
  double apply(double progress) const;

  bool isSpring() const { return spring_; }
  double dampingRatio() const { return damping_; }
  double initialVelocity() const { return velocity_; }

  friend bool operator==(const TimingFunction&, const TimingFunction&) = default;

 private:
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  bool spring_ = false;
  double damping_ = 1, velocity_ = 0;
};

}  // namespace ui
