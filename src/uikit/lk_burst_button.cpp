/*
 * Builds the like button around its particle view and runs the two pops as keyframed scale
 * transforms over a duration the caller picks. Each keyframe's start and length are fractions of
 * that duration.
 */
#include "src/uikit/lk_burst_button.h"

NS_DEFINE_CLASS(LKBurstButton, ui::Button)

std::shared_ptr<LKBurstButton> LKBurstButton::initWithFrame(const gfx::Rect& frame) {
  auto button = std::make_shared<LKBurstButton>(frame);
  // Index 0 puts the particles behind the button's own content.
  button->insertSubviewAtIndex(button->burstView_, 0);
  return button;
}

LKBurstButton::LKBurstButton() { setClipsToBounds(false); }

LKBurstButton::LKBurstButton(const gfx::Rect& frame) : ui::Button(frame) { setClipsToBounds(false); }

void LKBurstButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  burstView_->setFrame(bounds());
  // Inserting again at each layout moves the particle view back to the bottom if something was
  // placed beneath it. For a button built from a nib, this is its first insertion.
  insertSubviewAtIndex(burstView_, 0);
}

void LKBurstButton::popOutsideWithDuration(double duration) {
  // With a duration of 0.6 seconds: scale 1.5 from 0 to 0.2 s, 0.8 from 0.2 to 0.4 s, then 1.0
  // until 0.6 s.
  pop(duration, {{0, 1.0 / 3, 1.5}, {1.0 / 3, 1.0 / 3, 0.8}, {2.0 / 3, 1.0 / 3, 1.0}});
}

void LKBurstButton::popInsideWithDuration(double duration) { pop(duration, {{0, 0.5, 0.8}, {0.5, 0.5, 1.0}}); }

void LKBurstButton::pop(double duration, std::initializer_list<Keyframe> keyframes) {
  setTransform(gfx::AffineTransform::identity());
  std::weak_ptr<ns::Object> weak = weak_from_this();
  // The initializer_list's array lives only for this call, so the steps are copied into a vector
  // that the animation blocks can keep.
  std::vector<Keyframe> steps(keyframes);
  ui::View::animateKeyframesWithDuration(
      duration, 0, 0,
      [weak, steps] {
        for (const Keyframe& step : steps) {
          ui::View::addKeyframeWithRelativeStartTime(step.start, step.length, [weak, step] {
            if (auto button = std::static_pointer_cast<LKBurstButton>(weak.lock())) {
              button->setTransform(gfx::AffineTransform::makeScale(step.scale, step.scale));
            }
          });
        }
      },
      nullptr);
}
