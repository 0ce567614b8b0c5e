/*
 * Checks a button that draws a particle burst through a child view holding two emitter layers,
 * charge and explosion, each with one named cell, and that plays scale pops on its own transform.
 * animate schedules timed steps that set both cells' birth rates, so the tests move the shared
 * test clock and read the rates back. Pops are keyframe transform animations read through
 * presentation values at chosen times. Particle image and scale set on the button reach every
 * cell, and pending steps must not keep a released button alive.
 */
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "src/uikit/lk_burst_button.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// at() advances the clock by the gap from now to start_ + seconds, so each argument is an absolute
// time after start_, not an increment; each test passes times in rising order.
class Burst : public qmtest::MainLoopTest {
 protected:
  // Moves the clock to seconds after the start.
  void at(double seconds) { clock_->advance(start_ + seconds - ui::currentMediaTime()); }
  // The button's scale shown at seconds after the start.
  double scaleAt(ui::View& view, double seconds) {
    // Samples the animation at a media time without moving the clock; for a pure scale, m11 holds
    // the x scale.
    auto value = view.presentationValue("transform", start_ + seconds);
    return std::get<gfx::Transform3D>(value).m11;
  }
  static std::pair<double, double> birthRates(const LKBurstView& view) {
    // Each rate is read through its own layer, reaching the single cell by its name.
    return {view.chargeLayer()->valueForKeyPath("emitterCells.charge.birthRate").doubleValue(),
            view.explosionLayer()->valueForKeyPath("emitterCells.explosion.birthRate").doubleValue()};
  }

  // Declared before button_, so the start time is read before the button exists; pop tests reset
  // it before a second pop so times count from that pop.
  double start_ = ui::currentMediaTime();
  std::shared_ptr<LKBurstButton> button_ = LKBurstButton::initWithFrame(Rect(0, 0, 40, 40));
};

using Rates = std::pair<double, double>;

TEST_F(Burst, ParticleViewIsSetUpIdleWithTwoEmitters) {
  auto view = button_->burstView();
  EXPECT_FALSE(view->clipsToBounds());
  EXPECT_FALSE(view->isUserInteractionEnabled());
  // The view's own cell list holds both cells, charge first, even though the layers are added
  // explosion first.
  ASSERT_EQ(2u, view->emitterCells().size());
  EXPECT_EQ("charge", view->emitterCells()[0]->name());
  EXPECT_EQ("explosion", view->emitterCells()[1]->name());

  struct Cell {
    std::shared_ptr<ui::EmitterLayer> layer;
    const char* name;
    double lifetime, lifetimeRange, velocity, velocityRange;
  } cells[] = {{view->explosionLayer(), "explosion", 0.7, 0.3, 40, 10}, {view->chargeLayer(), "charge", 0.3, 0.1, -40, 0}};
  // Charge differs from explosion in a shorter lifetime, a negative velocity of 40 and no velocity
  // range; every other setting checked is shared by both.
  for (const auto& c : cells) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(1u, c.layer->emitterCells().size());
    const auto& cell = *c.layer->emitterCells()[0];
    EXPECT_EQ(c.name, cell.name());
    EXPECT_EQ(0.2, cell.number("alphaRange"));
    EXPECT_EQ(-1.0, cell.number("alphaSpeed"));
    EXPECT_EQ(c.lifetime, cell.number("lifetime"));
    EXPECT_EQ(c.lifetimeRange, cell.number("lifetimeRange"));
    // Both birth rates start at 0, so nothing is emitted until animate runs.
    EXPECT_EQ(0, cell.number("birthRate"));
    EXPECT_EQ(c.velocity, cell.number("velocity"));
    EXPECT_EQ(c.velocityRange, cell.number("velocityRange"));
    EXPECT_EQ("emitterLayer", c.layer->name());
    EXPECT_EQ("circle", c.layer->emitterShape());
    EXPECT_EQ("outline", c.layer->emitterMode());
    EXPECT_EQ(gfx::Size(25, 0), c.layer->emitterSize());
    EXPECT_EQ("oldestFirst", c.layer->renderMode());
    EXPECT_EQ(1366128504u, c.layer->seed());
  }
  const auto& sublayers = view->layer()->sublayers();
  ASSERT_EQ(2u, sublayers.size());
  EXPECT_EQ(view->explosionLayer(), sublayers[0]) << "the explosion goes in first";
  EXPECT_EQ(view->chargeLayer(), sublayers[1]);
}

TEST_F(Burst, ParticleViewFillsTheButtonFromBelowWithItsEmittersInTheMiddle) {
  auto cover = std::make_shared<ui::View>(Rect(0, 0, 5, 5));
  // The cover goes in at index 0 first, so finding burstView at the front after layout shows that
  // layout moves it back below every other subview.
  button_->insertSubviewAtIndex(cover, 0);
  button_->setFrame(Rect(0, 0, 60, 30));
  button_->layoutIfNeeded();
  EXPECT_EQ(button_->burstView(), button_->subviews().front());
  EXPECT_EQ(Rect(0, 0, 60, 30), button_->burstView()->frame());
  button_->burstView()->layoutIfNeeded();
  // (30, 15) is the centre of the 60×30 bounds, set once the burst view lays itself out.
  EXPECT_EQ(gfx::Point(30, 15), button_->burstView()->chargeLayer()->emitterPosition());
  EXPECT_EQ(gfx::Point(30, 15), button_->burstView()->explosionLayer()->emitterPosition());
  EXPECT_FALSE(button_->clipsToBounds());

  // Built by the default constructor with no frame, as a nib would build it, so the burst view is
  // only put in place by its first layout.
  auto fromNib = std::make_shared<LKBurstButton>();
  fromNib->setNeedsLayout();
  fromNib->layoutIfNeeded();
  ASSERT_FALSE(fromNib->subviews().empty());
  EXPECT_EQ(fromNib->burstView(), fromNib->subviews().front()) << "put in place at its first layout";
}

TEST_F(Burst, BurstChargesThenExplodesThenStops) {
  button_->animate();
  // The charge layer's beginTime is the start of the burst, which the step timings below count
  // from.
  EXPECT_EQ(start_, button_->burstView()->chargeLayer()->beginTime());
  const struct {
    double at;
    Rates rates;
  } samples[] = {{0.1, {80, 0}}, {0.2, {0, 500}}, {0.3, {0, 0}}};
  // Timeline of one burst: charge emits 80 per second by 0.1, the explosion replaces it at 500 by
  // 0.2, and both are back to 0 by 0.3.
  for (const auto& s : samples) {
    SCOPED_TRACE(s.at);
    at(s.at);
    EXPECT_EQ(s.rates, birthRates(*button_->burstView()));
  }
  // The explosion layer is restarted at the moment it fires, 0.2 after the start.
  EXPECT_DOUBLE_EQ(start_ + 0.2, button_->burstView()->explosionLayer()->beginTime());
  EXPECT_EQ(nullptr, button_->burstView()->emitterCells()[0]->contents()) << "no image: nothing shows";
}

TEST_F(Burst, SecondBurstDoesNotCancelTheFirstOnesSteps) {
  button_->animate();
  at(0.15);
  // The second burst starts at 0.15, so its own steps fall 0.15 later than the first's.
  button_->animate();
  const struct {
    double at;
    Rates rates;
  } samples[] = {{0.17, {80, 0}}, {0.25, {0, 500}}, {0.32, {0, 0}}, {0.4, {0, 500}}, {0.5, {0, 0}}};
  // Both bursts' steps write both rates: 0.17 shows the second charge; 0.25 the first explosion;
  // 0.32 the first stop; 0.4 the second explosion (due 0.35); 0.5 the second stop.
  for (const auto& s : samples) {
    SCOPED_TRACE(s.at);
    at(s.at);
    EXPECT_EQ(s.rates, birthRates(*button_->burstView()));
  }
}

TEST_F(Burst, PopsScaleThroughTheirKeyframes) {
  // For a 0.3 pop the keyframes fall at thirds: 1.0 at 0, 1.5 at 0.1, 0.8 at 0.2, and 1.0 at the
  // end.
  button_->popOutsideWithDuration(0.3);
  EXPECT_NEAR(1.0, scaleAt(*button_, 0), 1e-9);
  EXPECT_NEAR(1.5, scaleAt(*button_, 0.1), 1e-6);
  EXPECT_NEAR(0.8, scaleAt(*button_, 0.2), 1e-6);
  EXPECT_NEAR(1.0, scaleAt(*button_, 0.3), 1e-6);
  at(0.3);
  // Once the pop ends, the model transform is the identity, not the last keyframe.
  EXPECT_EQ(gfx::AffineTransform::identity(), button_->transform());

  start_ = ui::currentMediaTime();
  // popInside over 0.4 still passes 0.8 at its middle and returns to 1.0 at its end.
  button_->popInsideWithDuration(0.4);
  EXPECT_NEAR(0.8, scaleAt(*button_, 0.2), 1e-6);
  EXPECT_NEAR(1.0, scaleAt(*button_, 0.4), 1e-6);
}

TEST_F(Burst, APopDuringAnotherStartsAgainFromTheIdentity) {
  button_->popOutsideWithDuration(0.3);
  at(0.1);
  EXPECT_NEAR(1.5, scaleAt(*button_, 0.1), 1e-6);
  start_ = ui::currentMediaTime();
  // The new pop starts while the first shows 1.5; its first keyframe is at 0.1, so 0.05 is half
  // that segment and gives 1.25 only when counted from 1.
  button_->popOutsideWithDuration(0.3);
  EXPECT_NEAR(1.0, scaleAt(*button_, 0), 1e-9);
  EXPECT_NEAR(1.25, scaleAt(*button_, 0.05), 1e-6) << "half-way to 1.5 from 1, not from 1.5";
}

TEST_F(Burst, ParticleSettingsReachEveryCell) {
  gfx::Bitmap dot(4, 4);
  dot.fill({255, 255, 255, 255});
  auto image = std::make_shared<const gfx::Image>(std::move(dot));
  button_->setParticleImage(image);
  button_->setParticleScale(0.05f);
  button_->setParticleScaleRange(0.02f);
  EXPECT_EQ(image, button_->particleImage());
  EXPECT_EQ(0.05f, button_->particleScale());
  EXPECT_EQ(0.02f, button_->particleScaleRange());
  for (const auto& cell : button_->burstView()->emitterCells()) {
    EXPECT_EQ(image, cell->contents());
    // Cell numbers come back wider than float; casting back compares with the exact float that was
    // set.
    EXPECT_EQ(0.05f, static_cast<float>(cell->number("scale")));
    EXPECT_EQ(0.02f, static_cast<float>(cell->number("scaleRange")));
  }
}

TEST_F(Burst, AButtonGoneMidAnimationIsSkipped) {
  // A weak pointer observes the button without keeping it alive.
  std::weak_ptr<LKBurstButton> weak = button_;
  button_->popOutsideWithDuration(0.5);
  button_->animate();
  at(0.1);
  button_.reset();
  EXPECT_TRUE(weak.expired()) << "nothing pending keeps it";
  // Runs the remaining pop and burst steps after the button is gone; the test passes when they
  // skip it without touching freed memory.
  at(1);
}

}  // namespace
