/*
 * Samples headless layer animations. valueAt maps a time on the parent's time line to a time
 * within one pass, applying begin time, repeats, autoreverse and fill mode. Each subclass then
 * turns that pass time into a value through valueWithin: basic animations blend from and to,
 * keyframe animations blend the two ends of the segment around the eased progress, and groups ask
 * each child in list order. progressWithin applies the optional timing function, and notifyStop
 * reports the end once.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/ui/layer.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Animation, ns::Object, "CAAnimation")
NS_DEFINE_CLASS_NAMED(BasicAnimation, Animation, "CABasicAnimation")
NS_DEFINE_CLASS_NAMED(KeyframeAnimation, Animation, "CAKeyframeAnimation")
NS_DEFINE_CLASS_NAMED(AnimationGroup, Animation, "CAAnimationGroup")

double currentMediaTime() { return ns::Clock::nowSeconds(); }

double Animation::effectiveDuration() const {
  // A NaN, infinite, zero or negative duration falls back to kDefaultDuration, so the pass length
  // used in later divisions is always above zero.
  return std::isfinite(duration_) && duration_ > 0 ? duration_ : kDefaultDuration;
}

double Animation::activeDuration() const {
  // Zero, negative or NaN counts give one pass and HUGE_VAL gives an infinite span; e.g.
  // repeatCount 2.5, duration 1 and autoreverse give 1 * 2.5 * 2 = 5 seconds.
  double passes = repeatCount_ > 0 ? repeatCount_ : 1;
  if (std::isnan(passes)) passes = 1;
  return effectiveDuration() * passes * (autoreverses_ ? 2 : 1);
}

std::optional<AnimationValue> Animation::valueAt(const std::string& keyPath, double t) const {
  if (!affects(keyPath) || std::isnan(t)) return std::nullopt;
  const double d = effectiveDuration();
  const double active = activeDuration();
  double local = t - beginTime_;
  bool fillsBackwards = fillMode_ == FillMode::Backwards || fillMode_ == FillMode::Both;
  bool fillsForwards = fillMode_ == FillMode::Forwards || fillMode_ == FillMode::Both;
  // Before the begin time, only a backwards fill shows anything, and it shows the first frame
  // because local is pinned to 0.
  if (local < 0) {
    if (!fillsBackwards) return std::nullopt;
    local = 0;
  }
  double within;
  if (local >= active) {
    if (!fillsForwards) return std::nullopt;
    // The end of the last pass: back at the start after an autoreverse.
    double passes = active / (autoreverses_ ? 2 * d : d);
    // Holds the point where the last pass stopped: with d = 1 and 2.5 passes, the fraction is 0.5,
    // so within = 0.5. A whole count leaves a fraction under the 1e-9 rounding tolerance, so it
    // holds the end d, or the start 0 after an autoreverse.
    double fraction = passes - std::floor(passes);
    within = fraction > 1e-9 ? fraction * d : (autoreverses_ ? 0 : d);
  } else {
    double cycle = autoreverses_ ? 2 * d : d;
    within = std::fmod(local, cycle);
    // An autoreverse cycle is 2d long and its second half plays mirrored: d = 1 and local = 1.3
    // give within = 2 - 1.3 = 0.7.
    if (autoreverses_ && within > d) within = 2 * d - within;
  }
  return valueWithin(keyPath, within);
}

double Animation::progressWithin(double within) const {
  // Without a timing function the fraction is clamped to 0..1; a timing function gets the raw
  // fraction, and its result is not clamped, so it may overshoot.
  double p = within / effectiveDuration();
  return timing_ ? timing_->apply(p) : std::clamp(p, 0.0, 1.0);
}

void Animation::notifyStop(bool finished) {
  // The flag is set before either callback runs, so a callback that triggers another stop finds it
  // set and nothing is sent twice.
  if (stopped_) return;
  stopped_ = true;
  // Local copies keep the delegate and handler alive through the calls, even if a callback
  // replaces them on this animation.
  auto delegate = delegate_;
  auto handler = stopHandler_;
  if (delegate) delegate->animationDidStop(*this, finished);
  if (handler) handler(finished);
}

// --- BasicAnimation

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
  return std::make_shared<BasicAnimation>(std::move(keyPath));
}

// The defaulted copy constructor carries every setting over, including the delegate, the stop
// handler and the stopped flag.
std::shared_ptr<Animation> BasicAnimation::copy() const { return std::make_shared<BasicAnimation>(*this); }

void BasicAnimation::resolve(const Layer& layer) {
  // Only a missing end is filled. With both missing, from and to get the same model value, so the
  // animation holds still.
  if (!hasValue(from_)) from_ = layer.modelValue(keyPath_);
  if (!hasValue(to_)) to_ = layer.modelValue(keyPath_);
}

AnimationValue BasicAnimation::valueWithin(const std::string&, double within) const {
  return interpolate(from_, to_, progressWithin(within));
}

// --- KeyframeAnimation

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(std::string keyPath) {
  return std::make_shared<KeyframeAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const { return std::make_shared<KeyframeAnimation>(*this); }

AnimationValue KeyframeAnimation::valueWithin(const std::string&, double within) const {
  const size_t n = values_.size();
  // A single value is shown for the whole pass. An empty list is never sampled here, because
  // affects is false for it.
  if (n == 1) return values_[0];
  std::vector<double> times = keyTimes_;
  bool usable = times.size() == n;
  for (size_t i = 1; usable && i < n; ++i) usable = times[i] >= times[i - 1];
  // Key times are used only when there is one per value and they never decrease; otherwise they
  // are spread evenly, e.g. three values get 0, 0.5 and 1.
  if (!usable) {
    times.resize(n);
    for (size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i) / static_cast<double>(n - 1);
  }
  double p = progressWithin(within);
  // Progress at or beyond either end, as when a timing function overshoots, pins to the first or
  // last value.
  if (p <= times.front()) return values_.front();
  if (p >= times.back()) return values_.back();
  // The loop finds the last key time at or below p: with times 0, 0.5, 1 and p = 0.7, it stops at
  // i = 1, the segment from 0.5 to 1.
  size_t i = 0;
  while (i + 1 < n && p >= times[i + 1]) ++i;
  if (i + 1 >= n) return values_.back();
  double span = times[i + 1] - times[i];
  // Equal neighbouring key times make a zero-length segment, which jumps to the later value
  // instead of dividing by zero.
  if (span <= 0) return values_[i + 1];
  // In the example, local = (0.7 - 0.5) / 0.5 = 0.4, which the segment's own timing function then
  // reshapes when index i has one.
  double local = (p - times[i]) / span;
  if (i < timingFunctions_.size()) local = timingFunctions_[i].apply(local);
  return interpolate(values_[i], values_[i + 1], local);
}

// --- AnimationGroup

std::shared_ptr<Animation> AnimationGroup::copy() const {
  // Children are copied as well, so a group added to a layer shares no child with the caller's
  // group; null entries stay null.
  auto group = std::make_shared<AnimationGroup>(*this);
  for (auto& child : group->animations_) {
    if (child) child = child->copy();
  }
  return group;
}

bool AnimationGroup::affects(const std::string& keyPath) const {
  for (const auto& child : animations_) {
    if (child && child->affects(keyPath)) return true;
  }
  return false;
}

void AnimationGroup::resolve(const Layer& layer) {
  for (auto& child : animations_) {
    if (child) child->resolve(layer);
  }
}

AnimationValue AnimationGroup::valueWithin(const std::string& keyPath, double within) const {
  AnimationValue result;
  for (const auto& child : animations_) {
    if (!child) continue;
    // Each child samples at within on the group's time line, so child begin times count from the
    // group's start. A later child with a value overwrites an earlier one, and monostate is left
    // when none has a value.
    if (auto v = child->valueAt(keyPath, within)) result = *v;
  }
  return result;
}

}  // namespace ui
