// Layer animations shaped as the platform's: a basic animation (key path, from, to), a keyframe
// animation (values at key times) and a group, each with begin time, duration, repeat count,
// autoreverse, timing function, fill mode and removal on completion.
//
// Headless: an animation draws nothing. Added to a layer (Layer::addAnimation) it is copied,
// recorded under its key, sampled by Layer::presentationValue, and stops on the clock: when the
// main run loop's clock reaches its end the layer drops it (unless removedOnCompletion is off)
// and its delegate and stop handler hear finished = true; removed or replaced earlier, they hear
// finished = false on the next pass of the main loop.
// Threads: main thread only. Failure: an animation with no effect on a key path samples as
// nothing there; it never throws.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/animation_value.h"
#include "platform/ui/timing_function.h"

namespace ui {

class Animation;
class Layer;

// The time base of layers and animations: the clock's seconds.
double currentMediaTime();

class AnimationDelegate {
 public:
  virtual ~AnimationDelegate() = default;
  virtual void animationDidStop(Animation& /*animation*/, bool /*finished*/) {}
};

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation : public ns::Object {
  NS_DECLARE_CLASS(Animation)
 public:
  // What a zero duration plays as, as on the platform.
  static constexpr double kDefaultDuration = 0.25;

  virtual std::shared_ptr<Animation> copy() const = 0;

  // Seconds on the parent's time line: media time for an animation on a layer (0 there means
  // "when added"), seconds from the group's start inside a group.
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }
  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  // Zero plays once; HUGE_VAL repeats without end.
  double repeatCount() const { return repeatCount_; }
  void setRepeatCount(double n) { repeatCount_ = n; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool v) { autoreverses_ = v; }
  const std::optional<TimingFunction>& timingFunction() const { return timing_; }
  void setTimingFunction(std::optional<TimingFunction> f) { timing_ = std::move(f); }
  FillMode fillMode() const { return fillMode_; }
  void setFillMode(FillMode m) { fillMode_ = m; }
  // The name of the view animation block that made it ("" for others).
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool v) { removedOnCompletion_ = v; }

  // Held strongly, as the platform does, until the animation is gone.
  const std::shared_ptr<AnimationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<AnimationDelegate> d) { delegate_ = std::move(d); }
  // The block form of the delegate's stop message; both are told, handler second.
  void setStopHandler(std::function<void(bool finished)> handler) { stopHandler_ = std::move(handler); }

  // The played duration of one pass (the default for zero or less).
  double effectiveDuration() const;
  // All passes together (infinite for endless repeats).
  double activeDuration() const;

  // What this animation shows for keyPath at time t of its parent's time line, or nothing when
  // it has no effect there then.
  std::optional<AnimationValue> valueAt(const std::string& keyPath, double t) const;
  virtual bool affects(const std::string& keyPath) const = 0;

  // Fills what was left to the layer (a missing from or to) from its model values; done by
  // Layer::addAnimation on its copy.
  virtual void resolve(const Layer& /*layer*/) {}

  // Tells the delegate and the stop handler once; later calls do nothing.
  void notifyStop(bool finished);

 protected:
  Animation() = default;
  Animation(const Animation&) = default;
  // The value at time within one pass (0..effectiveDuration), for keyPath, which it affects.
  virtual AnimationValue valueWithin(const std::string& keyPath, double within) const = 0;
  double progressWithin(double within) const;

 private:
  double beginTime_ = 0;
  double duration_ = 0;
  double repeatCount_ = 0;
  bool autoreverses_ = false;
  std::optional<TimingFunction> timing_;
  FillMode fillMode_ = FillMode::Removed;
  bool removedOnCompletion_ = true;
  std::string name_;
  std::shared_ptr<AnimationDelegate> delegate_;
  std::function<void(bool)> stopHandler_;
  bool stopped_ = false;
};

// One key path from a value to a value. A missing from is the layer's model value when added; a
// missing to is the model value too (the platform's "animate from here to the model").
class BasicAnimation : public Animation {
  NS_DECLARE_CLASS(BasicAnimation)
 public:
  BasicAnimation() = default;
  explicit BasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
  static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);

  std::shared_ptr<Animation> copy() const override;
  const std::string& keyPath() const { return keyPath_; }
  void setKeyPath(std::string k) { keyPath_ = std::move(k); }
  const AnimationValue& fromValue() const { return from_; }
  void setFromValue(AnimationValue v) { from_ = std::move(v); }
  const AnimationValue& toValue() const { return to_; }
  void setToValue(AnimationValue v) { to_ = std::move(v); }

  bool affects(const std::string& keyPath) const override { return keyPath == keyPath_; }
  void resolve(const Layer& layer) override;

 protected:
  AnimationValue valueWithin(const std::string& keyPath, double within) const override;

 private:
  std::string keyPath_;
  AnimationValue from_;
  AnimationValue to_;
};

// One key path through values at key times (fractions of the duration, ascending, one per value;
// when they do not match the values they are spread evenly). Between key times the value moves
// linearly, shaped by the segment's timing function when one is given.
class KeyframeAnimation : public Animation {
  NS_DECLARE_CLASS(KeyframeAnimation)
 public:
  KeyframeAnimation() = default;
  explicit KeyframeAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
  static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(std::string keyPath);

  std::shared_ptr<Animation> copy() const override;
  const std::string& keyPath() const { return keyPath_; }
  const std::vector<AnimationValue>& values() const { return values_; }
  void setValues(std::vector<AnimationValue> v) { values_ = std::move(v); }
  const std::vector<double>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
  const std::vector<TimingFunction>& timingFunctions() const { return timingFunctions_; }
  void setTimingFunctions(std::vector<TimingFunction> f) { timingFunctions_ = std::move(f); }

  bool affects(const std::string& keyPath) const override { return keyPath == keyPath_ && !values_.empty(); }

 protected:
  AnimationValue valueWithin(const std::string& keyPath, double within) const override;

 private:
  std::string keyPath_;
  std::vector<AnimationValue> values_;
  std::vector<double> keyTimes_;
  std::vector<TimingFunction> timingFunctions_;
};

// Animations played together on the group's time line; the group's duration clips them. Where
// two affect the same key path, the later in the list wins.
class AnimationGroup : public Animation {
  NS_DECLARE_CLASS(AnimationGroup)
 public:
  AnimationGroup() = default;
  std::shared_ptr<Animation> copy() const override;
  const std::vector<std::shared_ptr<Animation>>& animations() const { return animations_; }
  void setAnimations(std::vector<std::shared_ptr<Animation>> a) { animations_ = std::move(a); }

  bool affects(const std::string& keyPath) const override;
  void resolve(const Layer& layer) override;

 protected:
  AnimationValue valueWithin(const std::string& keyPath, double within) const override;

 private:
  std::vector<std::shared_ptr<Animation>> animations_;
};

}  // namespace ui
