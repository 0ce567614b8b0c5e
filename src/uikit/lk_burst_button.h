// LKBurstButton: the like button of secrets and comments: a button with a particle view
// (LKBurstView) behind its content, which plays the particle burst, and two scale animations
// whose durations the caller picks: a pop outwards (1.5, 0.8, then 1 over thirds of the duration)
// and a press inwards (0.8, then 1 over halves). Each pop first resets the transform, so a pop
// started during another starts again from the identity.
//
// The particle view always fills the button and stays its lowest subview. The particle image and
// scales of the button are those of its particle view.
//
// Ownership: shared_ptr, as every view; it owns its particle view. The animations hold the button
// weakly: a button that is gone when a step comes due is skipped. Threads: main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "src/uikit/lk_burst_view.h"

class LKBurstButton : public ui::Button {
  NS_DECLARE_CLASS(LKBurstButton)
 public:
  // A button with its particle view in place.
  static std::shared_ptr<LKBurstButton> initWithFrame(const gfx::Rect& frame);
  // Built by a nib: the particle view goes in at the first layout.
  LKBurstButton();
  explicit LKBurstButton(const gfx::Rect& frame);

  const std::shared_ptr<LKBurstView>& burstView() const { return burstView_; }

  // The particle burst.
  void animate() { burstView_->animate(); }
  void popOutsideWithDuration(double duration);
  void popInsideWithDuration(double duration);

  const gfx::ImagePtr& particleImage() const { return burstView_->particleImage(); }
  void setParticleImage(gfx::ImagePtr image) { burstView_->setParticleImage(std::move(image)); }
  float particleScale() const { return burstView_->particleScale(); }
  void setParticleScale(float scale) { burstView_->setParticleScale(scale); }
  float particleScaleRange() const { return burstView_->particleScaleRange(); }
  void setParticleScaleRange(float range) { burstView_->setParticleScaleRange(range); }

  void layoutSubviews() override;

 private:
  struct Keyframe {
    double start, length, scale;
  };
  void pop(double duration, std::initializer_list<Keyframe> keyframes);

  std::shared_ptr<LKBurstView> burstView_ = std::make_shared<LKBurstView>();
};
