/*
 * Drives the gesture recognizers through the window's synthetic touch calls and records what they
 * report. The fixture puts a full-width card at y 100 in a 320 by 568 window, and a TouchLog
 * content view fills the card, so window point (x, y) is (x, y - 100) in both card and content.
 * Recognizers added through watch append "name state" to fired on each action and store the
 * action's location, while TouchLog records the touch phases the view itself receives. Timed
 * behaviour is stepped by advancing clock_ rather than by waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizers.h"
#include "platform/ui/responder.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Point;
using gfx::Rect;
using ui::GestureRecognizerState;

// A view that writes down the touches it gets.
class TouchLog : public ui::View {
 public:
  explicit TouchLog(const Rect& frame) : View(frame) {}
  void touchesBegan(const std::vector<ui::Touch>&) override { phases.push_back("began"); }
  void touchesMoved(const std::vector<ui::Touch>&) override { phases.push_back("moved"); }
  void touchesEnded(const std::vector<ui::Touch>&) override { phases.push_back("ended"); }
  void touchesCancelled(const std::vector<ui::Touch>&) override { phases.push_back("cancelled"); }
  // Phase names in arrival order; tests clear them between strokes.
  std::vector<std::string> phases;
};

// A delegate whose answers come from two flags: begin decides whether a recognizer may start, and
// together decides whether it may recognize alongside another recognizer.
class Allow : public ui::GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return begin; }
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&,
                                                                          ui::GestureRecognizer&) override {
    return together;
  }
  bool begin = true;
  bool together = false;
};

class GestureTest : public qmtest::MainLoopTest {
 protected:
  GestureTest() {
    window->makeKeyAndVisible();
    window->addSubview(card);
    card->addSubview(content);
  }
  // Resets shared responder state so that no state from one test carries into the next.
  ~GestureTest() override { ui::Responder::resetForTesting(); }

  // Adds a recognizer to view that writes "<name> <state>" for each action.
  template <typename R>
  std::shared_ptr<R> watch(const ui::ViewPtr& view, const std::string& name) {
    auto r = std::make_shared<R>([this, name](ui::GestureRecognizer& g) {
      // Indexed by the state's integer value, so this list must keep the same order as
      // GestureRecognizerState's values.
      static const char* states[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
      fired.push_back(name + " " + states[static_cast<int>(g.state())]);
      where = g.locationInView(g.view().get());
    });
    view->addGestureRecognizer(r);
    return r;
  }

  // A stroke makes exactly one move between down and up, so recognizers see the whole displacement
  // in a single step.
  void stroke(Point from, Point to) {
    window->touchDown(from);
    window->touchMove(to);
    window->touchUp(to);
  }

  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  std::shared_ptr<ui::View> card = std::make_shared<ui::View>(Rect(0, 100, 320, 370));
  std::shared_ptr<TouchLog> content = std::make_shared<TouchLog>(Rect(0, 0, 320, 370));
  std::vector<std::string> fired;
  Point where;
};

TEST_F(GestureTest, ASwipeFiresOnlyTheRecognizerOfItsDirection) {
  // The card's two recognizers on its content view.
  auto left = watch<ui::SwipeGestureRecognizer>(content, "left");
  left->setDirection(ui::UISwipeGestureRecognizerDirectionLeft);
  // No direction is set here, and the cases expect this recognizer to fire only on the rightward
  // stroke.
  watch<ui::SwipeGestureRecognizer>(content, "right");
  auto down = watch<ui::SwipeGestureRecognizer>(content, "down");
  down->setDirection(ui::UISwipeGestureRecognizerDirectionDown);

  struct Case {
    Point delta;
    std::vector<std::string> fired;
  };
  // Every stroke starts at (200, 200). The last case, a 30-point move left, is too short, which is
  // why left ends Failed after the loop.
  const Case cases[] = {
      {{-80, 0}, {"left ended"}},
      {{80, 10}, {"right ended"}},
      {{0, 120}, {"down ended"}},
      {{0, -120}, {}},     // up: nobody listens
      {{-80, 60}, {}},     // too slanted
      {{-30, 0}, {}},      // too short
  };
  for (const auto& c : cases) {
    fired.clear();
    content->phases.clear();
    stroke({200, 200}, {200 + c.delta.x, 200 + c.delta.y});
    EXPECT_EQ(c.fired, fired) << c.delta.x << "," << c.delta.y;
    // A recognized swipe leaves the view's touch cancelled; an unrecognized stroke reaches the
    // view's own touchesEnded.
    std::string last = c.fired.empty() ? "ended" : "cancelled";
    EXPECT_EQ(last, content->phases.back()) << "a recognized swipe takes the touch from the view";
  }
  EXPECT_EQ(ui::GestureRecognizerState::Failed, left->state());
}

TEST_F(GestureTest, SimulateAtFiresAtAPointOfTheView) {
  auto left = watch<ui::SwipeGestureRecognizer>(content, "left");
  // simulateAt fires the recognizer at a point in its view's coordinates without any touch, and
  // afterwards the state is back to Possible.
  left->simulateAt({30, 40});
  EXPECT_EQ((std::vector<std::string>{"left ended"}), fired);
  EXPECT_EQ((Point{30, 40}), where);
  EXPECT_EQ(GestureRecognizerState::Possible, left->state()) << "ready for the next one";

  // A delegate that refuses to begin stops the simulated fire, so fired keeps its single entry.
  auto allow = std::make_shared<Allow>();
  allow->begin = false;
  left->setDelegate(allow);
  left->simulateAt({30, 40});
  EXPECT_EQ(1u, fired.size()) << "the delegate refused";

  left->setDelegate(nullptr);
  // Disabling the recognizer blocks the fire, and so does removing it from its view, even after it
  // is enabled again.
  left->setEnabled(false);
  left->simulateAt({30, 40});
  content->removeGestureRecognizer(left);
  left->setEnabled(true);
  left->simulateAt({30, 40});
  EXPECT_EQ(1u, fired.size()) << "disabled, then on no view";
}

TEST_F(GestureTest, TapsRecognizeInPlaceAndCountTaps) {
  auto tap = watch<ui::TapGestureRecognizer>(card, "tap");
  window->tap({100, 200});
  EXPECT_EQ((std::vector<std::string>{"tap ended"}), fired);
  // Window (100, 200) lies 100 below the card's origin, so the card sees (100, 100).
  EXPECT_EQ((Point{100, 100}), where) << "in the card's coordinates";
  EXPECT_EQ((std::vector<std::string>{"began", "cancelled"}), content->phases)
      << "the subview's touch is cancelled by its superview's recognizer";

  fired.clear();
  // A 40-point move between down and up fails the tap.
  stroke({100, 200}, {100, 240});
  EXPECT_TRUE(fired.empty()) << "a tap that moves is no tap";

  tap->setNumberOfTapsRequired(2);
  // With two taps required, the first tap alone fires nothing. A second tap 0.2 s later completes
  // the gesture; a second tap 1 s later does not.
  window->tap({100, 200});
  EXPECT_TRUE(fired.empty());
  clock_->advance(0.2);
  window->tap({100, 200});
  EXPECT_EQ((std::vector<std::string>{"tap ended"}), fired);
  fired.clear();
  window->tap({100, 200});
  clock_->advance(1);
  window->tap({100, 200});
  EXPECT_TRUE(fired.empty()) << "too slow for a double tap";
}

TEST_F(GestureTest, LongPressBeginsOnTheClockAndEndsOnLifting) {
  auto press = watch<ui::LongPressGestureRecognizer>(card, "press");
  // Begins once 0.2 s pass with the finger down: after 0.19 s nothing has fired, and the next 0.01
  // s reaches the limit.
  press->setMinimumPressDuration(0.2);
  window->touchDown({50, 150});
  clock_->advance(0.19);
  EXPECT_TRUE(fired.empty());
  clock_->advance(0.01);
  EXPECT_EQ((std::vector<std::string>{"press began"}), fired);
  window->touchMove({60, 160});
  window->touchUp({60, 160});
  EXPECT_EQ((std::vector<std::string>{"press began", "press changed", "press ended"}), fired);

  fired.clear();
  // Lifting at 0.1 s fails the press, and nothing fires even after the full duration has passed.
  window->touchDown({50, 150});
  clock_->advance(0.1);
  window->touchUp({50, 150});
  clock_->advance(1);
  EXPECT_TRUE(fired.empty()) << "lifted too soon";
  EXPECT_EQ(GestureRecognizerState::Failed, press->state());

  window->touchDown({50, 150});
  // A 40-point move before the duration ends fails the press.
  window->touchMove({50, 190});
  clock_->advance(1);
  window->touchUp({50, 190});
  EXPECT_TRUE(fired.empty()) << "moved too far before the time was up";
}

TEST_F(GestureTest, PanTracksTranslationAndVelocity) {
  auto pan = watch<ui::PanGestureRecognizer>(card, "pan");
  window->touchDown({100, 200});
  // A 4-point move stays below the distance a pan needs to begin.
  window->touchMove({104, 200});
  EXPECT_TRUE(fired.empty()) << "not yet moved enough";
  clock_->advance(0.1);
  // The last move went from (104, 200) to (100, 240) in 0.1 s, giving a velocity of -4 / 0.1 = -40
  // and 40 / 0.1 = 400 points per second.
  window->touchMove({100, 240});
  EXPECT_EQ((std::vector<std::string>{"pan began"}), fired);
  EXPECT_EQ((Point{0, 40}), pan->translationInView(card.get()));
  Point velocity = pan->velocityInView(card.get());
  EXPECT_NEAR(-40, velocity.x, 0.01);
  EXPECT_NEAR(400, velocity.y, 0.01);
  // Resetting the translation to zero makes the next 10-point move report (0, 10).
  pan->setTranslation({0, 0}, card.get());
  window->touchMove({100, 250});
  EXPECT_EQ((Point{0, 10}), pan->translationInView(nullptr));
  window->touchCancel();
  EXPECT_EQ((std::vector<std::string>{"pan began", "pan changed", "pan cancelled"}), fired);
}

TEST_F(GestureTest, OneRecognizerTakesTheTouchUnlessTheDelegateShares) {
  // The pan on the card and the swipe on its content see the same touches, and the 12-point move
  // starts the pan.
  auto pan = watch<ui::PanGestureRecognizer>(card, "pan");
  auto swipe = watch<ui::SwipeGestureRecognizer>(content, "swipe");
  window->touchDown({100, 200});
  window->touchMove({112, 200});
  window->touchMove({200, 200});
  window->touchUp({200, 200});
  EXPECT_EQ((std::vector<std::string>{"pan began", "pan changed", "pan ended"}), fired)
      << "the pan began first and kept the touch";

  fired.clear();
  // Once the swipe's delegate allows simultaneous recognition, the swipe reports between the pan's
  // began and changed.
  auto allow = std::make_shared<Allow>();
  allow->together = true;
  swipe->setDelegate(allow);
  window->touchDown({100, 200});
  window->touchMove({112, 200});
  window->touchMove({200, 200});
  window->touchUp({200, 200});
  EXPECT_EQ((std::vector<std::string>{"pan began", "swipe ended", "pan changed", "pan ended"}), fired);
}

TEST_F(GestureTest, TouchesWithoutRecognizersReachTheHitView) {
  // touchDown returns the hit view, and (10, 110) lies inside content.
  EXPECT_EQ(content, window->touchDown({10, 110}));
  window->touchMove({20, 120});
  window->touchUp({20, 120});
  EXPECT_EQ((std::vector<std::string>{"began", "moved", "ended"}), content->phases);
  // A touch that starts outside every view has no target, and the up and move that follow have no
  // finger down to deliver.
  EXPECT_EQ(nullptr, window->touchDown({10, 600})) << "outside every view";
  window->touchUp({10, 600});
  window->touchMove({10, 10});
  EXPECT_EQ(3u, content->phases.size()) << "no finger down: nothing is delivered";

  // With interaction off on content, hit-testing falls back to the card; the cancel ends that
  // touch.
  content->setUserInteractionEnabled(false);
  EXPECT_EQ(card, window->touchDown({10, 110}));
  window->touchCancel();
}

TEST_F(GestureTest, AControlsTapComesBeforeASingleTapItsHoldersWaitFor) {
  watch<ui::TapGestureRecognizer>(card, "card tap");
  // The button's frame is in content coordinates, so window (30, 130) falls inside it at (30, 30).
  auto button = std::make_shared<ui::Control>(Rect(10, 10, 40, 40));
  int pressed = 0;
  button->addTarget(nullptr, [&](ui::Control&) { ++pressed; }, ui::UIControlEventTouchUpInside);
  content->addSubview(button);

  window->tap({30, 130});
  EXPECT_EQ(1, pressed);
  EXPECT_TRUE(fired.empty()) << "the holder's tap waits on the button's";

  window->tap({200, 300});
  EXPECT_EQ((std::vector<std::string>{"card tap ended"}), fired) << "beside the button the holder's tap fires";

  fired.clear();
  // A disabled button no longer takes the tap, so pressed stays at 1 and the card's tap fires.
  button->setEnabled(false);
  window->tap({30, 130});
  EXPECT_EQ(1, pressed);
  EXPECT_EQ((std::vector<std::string>{"card tap ended"}), fired) << "a disabled button leaves the tap to its holder";
}

}  // namespace
