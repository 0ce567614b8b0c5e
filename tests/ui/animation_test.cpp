/*
 * Tests view and layer animation against the controllable clock from MainLoopTest. Model values
 * change at once, while presentationValue(key, time) samples what is on screen at a given moment.
 * Advancing clock_ fires completion blocks and delegate stops. The tests cover block animations,
 * named begin/commit blocks, delays, keyframes, begin-from-current-state, springs, disabled
 * animation, explicit layer animations, groups and key-path access on emitter cells. Some stop
 * reports arrive only on the next run-loop pass, so those tests call runOnce before they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/device.h"
#include "platform/ui/emitter_layer.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;
using ui::View;

// Media time is clock time (seconds since 1970), so sampling is exact to about a microsecond.
constexpr double kTolerance = 1e-6;

// Reads the m11 entry of the 3D transform held in an animation value; for the uniform scale
// transforms these tests build, that entry is the scale. std::get throws if the value holds
// another type.
double scaleOf(const ui::AnimationValue& v) { return std::get<gfx::Transform3D>(v).m11; }

class Animations : public qmtest::MainLoopTest {
 protected:
  // Every presentation sample in these tests is taken at this time plus an offset in seconds.
  double now() { return clock_->now(); }
};

TEST_F(Animations, ViewAnimationSetsTheFinalFrameAtOnceAndCompletesAfterTheDuration) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::optional<bool> finished;
  View::animateWithDuration(
      0.3, [&] { view->setFrame(Rect(100, 0, 10, 10)); }, [&](bool f) { finished = f; });
  EXPECT_EQ(Rect(100, 0, 10, 10), view->frame()) << "the model moves at once";
  double start = now();
  // The position is the frame's centre, so it moves from x=5 (0 + 10/2) to x=105 (100 + 10/2).
  // Sampled at 0.15 of 0.3 s, it must lie strictly between those two values.
  auto halfway = std::get<gfx::Point>(view->presentationValue("position", start + 0.15));
  EXPECT_GT(halfway.x, 5);
  EXPECT_LT(halfway.x, 105) << "the screen is on its way";
  // 0.29 s is short of the 0.3 s duration, and the extra 0.02 s takes the clock to 0.31. The
  // completion fires between the two advances, with true.
  clock_->advance(0.29);
  EXPECT_FALSE(finished);
  clock_->advance(0.02);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  EXPECT_TRUE(view->layer()->animationKeys().empty()) << "a finished animation leaves the layer";
}

TEST_F(Animations, ANamedBlockCarriesItsNameAndTellsItsStopHandler) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::vector<std::string> stops;
  int token = 7;
  // The token's address is the context. The stop handler casts it back to int*, so the logged line
  // ends in 7.
  View::beginAnimations("slide", &token);
  View::setAnimationDuration(0.5);
  View::setAnimationDidStopHandler([&](const std::string& name, bool finished, void* context) {
    stops.push_back(name + (finished ? " finished " : " stopped ") + std::to_string(*static_cast<int*>(context)));
  });
  view->setFrame(Rect(50, 0, 10, 10));
  View::commitAnimations();
  EXPECT_EQ(Rect(50, 0, 10, 10), view->frame());
  auto animation = view->layer()->animationForKey("position");
  ASSERT_TRUE(animation);
  EXPECT_EQ("slide", animation->name());
  EXPECT_DOUBLE_EQ(0.5, animation->duration());
  // 0.49 s and then 0.51 s bracket the 0.5 s set inside the block.
  clock_->advance(0.49);
  EXPECT_TRUE(stops.empty());
  clock_->advance(0.02);
  EXPECT_EQ(std::vector<std::string>{"slide finished 7"}, stops);

  // The default length; and outside a block the setters and commit do nothing.
  View::setAnimationDuration(9);
  View::commitAnimations();
  View::beginAnimations("again", nullptr);
  view->setFrame(Rect(0, 0, 10, 10));
  View::commitAnimations();
  // The check shows that the 9 set outside any block was never stored.
  EXPECT_DOUBLE_EQ(View::kDefaultNamedAnimationDuration, view->layer()->animationForKey("position")->duration());
}

TEST_F(Animations, ALaterChangeOfTheSamePropertyEndsTheFirstUnfinished) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::vector<std::pair<int, bool>> done;
  // Both blocks animate opacity. The second replaces the first, so the first completion reports
  // false and the second reports true, in that order.
  View::animateWithDuration(
      1, [&] { view->setAlpha(0); }, [&](bool f) { done.emplace_back(1, f); });
  View::animateWithDuration(
      0.5, [&] { view->setAlpha(1); }, [&](bool f) { done.emplace_back(2, f); });
  ns::RunLoop::main().runOnce();
  clock_->advance(1);
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{1, false}, {2, true}}), done);
}

// The block changes nothing, but the completion still runs with true. It runs on the next run-loop
// pass, not inside animateWithDuration.
TEST_F(Animations, NothingToAnimateStillCompletesFinishedOnTheNextPass) {
  std::optional<bool> finished;
  View::animateWithDuration(
      0.3, [] {}, [&](bool f) { finished = f; });
  EXPECT_FALSE(finished);
  ns::RunLoop::main().runOnce();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
}

TEST_F(Animations, DelayedAnimationShowsTheStartUntilItBegins) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  bool done = false;
  // Arguments: duration 0.2, delay 0.5, linear curve. At 0.4 s the animation is still in its delay
  // and shows the start opacity 1. At 0.6 s it is 0.1 into 0.2, so a linear fade from 1 to 0 gives
  // 0.5. It ends at 0.7 s, between 0.69 and 0.71.
  View::animateWithDuration(
      0.2, 0.5, ui::UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, [&](bool) { done = true; });
  double start = now();
  EXPECT_EQ(0, view->alpha());
  EXPECT_DOUBLE_EQ(1, ui::numberOf(view->presentationValue("opacity", start + 0.4)));
  EXPECT_NEAR(0.5, ui::numberOf(view->presentationValue("opacity", start + 0.6)), kTolerance);
  clock_->advance(0.69);
  EXPECT_FALSE(done);
  clock_->advance(0.02);
  EXPECT_TRUE(done);
}

TEST_F(Animations, KeyframesReachEachStepAtItsShareOfTheDuration) {
  auto view = std::make_shared<View>(Rect(0, 0, 40, 40));
  // Each keyframe covers a third of 0.3 s, that is 0.1 s. The scale reaches 1.5 at 0.1 s and 0.8
  // at 0.2 s. At 0.05 s it is halfway from 1.0 to 1.5, which gives 1.25. After the end, at 0.4 s,
  // it is the model's identity.
  View::animateKeyframesWithDuration(0.3, 0, 0, [&] {
    View::addKeyframeWithRelativeStartTime(0, 1.0 / 3, [&] { view->setTransform(gfx::AffineTransform::makeScale(1.5, 1.5)); });
    View::addKeyframeWithRelativeStartTime(1.0 / 3, 1.0 / 3, [&] { view->setTransform(gfx::AffineTransform::makeScale(0.8, 0.8)); });
    View::addKeyframeWithRelativeStartTime(2.0 / 3, 1.0 / 3, [&] { view->setTransform(gfx::AffineTransform::identity()); });
  }, nullptr);
  double start = now();
  EXPECT_TRUE(view->transform().isIdentity()) << "the model is the last step";
  EXPECT_NEAR(1.5, scaleOf(view->presentationValue("transform", start + 0.1)), kTolerance);
  EXPECT_NEAR(0.8, scaleOf(view->presentationValue("transform", start + 0.2)), kTolerance);
  EXPECT_NEAR(1.25, scaleOf(view->presentationValue("transform", start + 0.05)), kTolerance);
  EXPECT_NEAR(1.0, scaleOf(view->presentationValue("transform", start + 0.4)), kTolerance);
}

TEST_F(Animations, BeginFromCurrentStateStartsWhereTheScreenIs) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  // Halfway through a 1 s linear fade from 1 to 0, the screen shows 0.5. BeginFromCurrentState
  // makes the second animation start from that presented 0.5, not from the model's 0.
  View::animateWithDuration(1, 0, ui::UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, nullptr);
  clock_->advance(0.5);
  View::animateWithDuration(
      1, 0, ui::UIViewAnimationOptionBeginFromCurrentState | ui::UIViewAnimationOptionCurveLinear,
      [&] { view->setAlpha(1); }, nullptr);
  auto anim = std::dynamic_pointer_cast<ui::BasicAnimation>(view->layer()->animationForKey("opacity"));
  ASSERT_TRUE(anim);
  EXPECT_NEAR(0.5, ui::numberOf(anim->fromValue()), kTolerance);
}

TEST_F(Animations, SpringNeedsSystemSevenAndSettlesOnTheTarget) {
  // Support is true on the reset device and false once the system version is set to "6.1". The
  // device is reset again so the rest of the test sees the default.
  ui::Device::resetForTesting();
  EXPECT_TRUE(View::supportsSpringAnimations());
  ui::Device::currentDevice()->setSystemVersion("6.1");
  EXPECT_FALSE(View::supportsSpringAnimations());
  ui::Device::resetForTesting();

  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  view->layer()->setTransform(gfx::Transform3D::makeScale(0.3, 0.3, 1));
  std::optional<bool> finished;
  // Duration 0.5 after a delay of 0.1, so the animation is done by 0.6 s, which the 0.61 s advance
  // passes. The sample at 0.35 s must have left the starting scale 0.3 and must not go above the
  // target 1 by more than the tolerance.
  View::animateWithDuration(
      0.5, 0.1, 10, 50, ui::UIViewAnimationOptionBeginFromCurrentState,
      [&] { view->setTransform(gfx::AffineTransform::identity()); }, [&](bool f) { finished = f; });
  double start = now();
  double mid = scaleOf(view->presentationValue("transform", start + 0.35));
  EXPECT_GT(mid, 0.3);
  EXPECT_LE(mid, 1.0 + kTolerance);
  clock_->advance(0.61);
  EXPECT_TRUE(finished && *finished);
  EXPECT_NEAR(1.0, scaleOf(view->presentationValue("transform", now())), kTolerance);
}

TEST_F(Animations, WithoutAnimationChangesAreImmediateAndRecordNothing) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  // performWithoutAnimation inside an animating block applies the change without recording an
  // animation. setAnimationsEnabled(false) does the same for a whole block, and the new value
  // still lands.
  View::animateWithDuration(1, [&] { View::performWithoutAnimation([&] { view->setAlpha(0.2); }); });
  EXPECT_TRUE(view->layer()->animationKeys().empty());
  View::setAnimationsEnabled(false);
  View::animateWithDuration(1, [&] { view->setAlpha(0.4); });
  View::setAnimationsEnabled(true);
  EXPECT_TRUE(view->layer()->animationKeys().empty());
  EXPECT_DOUBLE_EQ(0.4, view->alpha());
}

// Records the finished flag of each animationDidStop call, in order.
class StopRecorder : public ui::AnimationDelegate {
 public:
  void animationDidStop(ui::Animation&, bool finished) override { stops.push_back(finished); }
  std::vector<bool> stops;
};

TEST_F(Animations, LayerAnimationIsRecordedByKeyAndStopsOnTheClock) {
  auto layer = ui::Layer::layer();
  auto recorder = std::make_shared<StopRecorder>();
  auto push = ui::BasicAnimation::animationWithKeyPath("transform");
  push->setToValue(gfx::Transform3D::makeScale(0.8, 0.8, 1));
  push->setDuration(0.15);
  push->setFillMode(ui::FillMode::Forwards);
  push->setRemovedOnCompletion(false);
  push->setDelegate(recorder);
  // The animation goes in under the key "pushedBackAnimation". The checks below read the layer's
  // entry back and compare it with the object that was passed in.
  layer->addAnimation(push, "pushedBackAnimation");

  auto recorded = std::dynamic_pointer_cast<ui::BasicAnimation>(layer->animationForKey("pushedBackAnimation"));
  ASSERT_TRUE(recorded);
  EXPECT_NE(push, recorded) << "the layer keeps its own copy";
  EXPECT_DOUBLE_EQ(now(), recorded->beginTime()) << "a zero begin time means now";
  EXPECT_TRUE(gfx::Transform3D::identity() == std::get<gfx::Transform3D>(recorded->fromValue()))
      << "a missing from is the model value";
  // 0.2 s passes the 0.15 s duration, so the delegate hears a single stop with finished true.
  clock_->advance(0.2);
  EXPECT_EQ(std::vector<bool>{true}, recorder->stops);
  EXPECT_TRUE(layer->animationForKey("pushedBackAnimation")) << "kept: not removed on completion";
  EXPECT_NEAR(0.8, scaleOf(layer->presentationValue("transform")), kTolerance) << "filled forwards";

  auto fade = ui::BasicAnimation::animationWithKeyPath("opacity");
  fade->setDuration(1);
  auto fadeRecorder = std::make_shared<StopRecorder>();
  fade->setDelegate(fadeRecorder);
  layer->addAnimation(fade, "fade");
  // Removing the animation before it ends reports finished false, but not until runOnce. Only the
  // kept, non-removed animation is left under its key.
  layer->removeAnimationForKey("fade");
  EXPECT_TRUE(fadeRecorder->stops.empty()) << "told on the next pass, not in the middle";
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(std::vector<bool>{false}, fadeRecorder->stops);
  EXPECT_EQ(std::vector<std::string>{"pushedBackAnimation"}, layer->animationKeys());
}

// The first child runs from 0 to 0.15 s, going from identity to 0.95. The second starts at 0.15 s
// on the group's time line and goes from 0.95 to 0.8 over 0.15 s. At 0.225 s the second is
// halfway, so 0.95 + (0.8 − 0.95)/2 = 0.875. At 5 s, fill forwards and no removal hold 0.8.
TEST_F(Animations, GroupPlaysItsChildrenOnItsOwnTimeLine) {
  auto layer = ui::Layer::layer();
  auto first = ui::BasicAnimation::animationWithKeyPath("transform");
  first->setToValue(gfx::Transform3D::makeScale(0.95, 0.95, 1));
  first->setDuration(0.15);
  first->setFillMode(ui::FillMode::Forwards);
  auto second = ui::BasicAnimation::animationWithKeyPath("transform");
  second->setFromValue(gfx::Transform3D::makeScale(0.95, 0.95, 1));
  second->setToValue(gfx::Transform3D::makeScale(0.8, 0.8, 1));
  second->setBeginTime(0.15);
  second->setDuration(0.15);
  second->setFillMode(ui::FillMode::Forwards);
  auto group = std::make_shared<ui::AnimationGroup>();
  group->setAnimations({first, second});
  group->setDuration(0.3);
  group->setFillMode(ui::FillMode::Forwards);
  group->setRemovedOnCompletion(false);
  layer->addAnimation(group, "pushedBackAnimation");
  double start = now();
  EXPECT_NEAR(0.95, scaleOf(layer->presentationValue("transform", start + 0.15)), kTolerance);
  EXPECT_NEAR(0.875, scaleOf(layer->presentationValue("transform", start + 0.225)), kTolerance);
  EXPECT_NEAR(0.8, scaleOf(layer->presentationValue("transform", start + 5)), kTolerance);
}

// A path of the form emitterCells.<name>.<key> reaches the cell by its name. An unknown cell name
// and a malformed path are both ignored. A two-part path that does not start with emitterCells is
// stored on the layer itself and can be read back.
TEST(EmitterLayer, CellNumbersAreReachedByKeyPath) {
  auto charge = ui::EmitterCell::emitterCell();
  charge->setName("charge");
  auto layer = ui::EmitterLayer::layer();
  layer->setEmitterCells({charge});
  layer->setValue(80, "emitterCells.charge.birthRate");
  EXPECT_DOUBLE_EQ(80, charge->number("birthRate"));
  EXPECT_DOUBLE_EQ(80, layer->valueForKeyPath("emitterCells.charge.birthRate").doubleValue());
  layer->setValue(500, "emitterCells.explosion.birthRate");  // no such cell: ignored
  EXPECT_TRUE(layer->valueForKeyPath("emitterCells.explosion.birthRate").isNil());
  layer->setValue(1, "emitterCells.");  // malformed: ignored, no crash
  layer->setValue("x", "name.extra");
  EXPECT_EQ("x", layer->valueForKeyPath("name.extra").stringValue());
}

}  // namespace
