/*
 * Implements the four concrete recognizers as reactions to the touch callbacks of
 * GestureRecognizer. Each records where its touch came down in window coordinates and, on a move
 * or lift, calls setState with a recognized, continuing or failed state. Tap counts lifts that
 * stay within the movement limit, and swipe judges the displacement along its main axis. Long
 * press arms a main-run-loop timer on touch-down and begins when it fires, while pan keeps its
 * last point and time to derive velocity. The start points are set in touchesBegan, so moves and
 * lifts assume a down came first.
 */
#include "platform/ui/gesture_recognizers.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TapGestureRecognizer, GestureRecognizer, "UITapGestureRecognizer")
NS_DEFINE_CLASS_NAMED(SwipeGestureRecognizer, GestureRecognizer, "UISwipeGestureRecognizer")
NS_DEFINE_CLASS_NAMED(LongPressGestureRecognizer, GestureRecognizer, "UILongPressGestureRecognizer")
NS_DEFINE_CLASS_NAMED(PanGestureRecognizer, GestureRecognizer, "UIPanGestureRecognizer")

namespace {

double distance(gfx::Point a, gfx::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// True for the two states of a continuous gesture in progress; long press and pan use it to report
// moves as Changed and to choose Ended over Failed on lift.
bool following(GestureRecognizerState s) {
  return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed;
}

}  // namespace

// --- Tap

void TapGestureRecognizer::touchesBegan(const Touch& touch) {
  // A tap that comes too late starts the count again.
  if (taps_ > 0 && ns::Clock::nowSeconds() - lastTapEnd_ > kMultipleTapInterval) taps_ = 0;
  start_ = touch.locationInWindow;
}

void TapGestureRecognizer::touchesMoved(const Touch& touch) {
  // Moving more than kTapAllowableMovement points from the down point at any time fails the tap,
  // not only at the lift; e.g. down at (0,0) and a move to (8,7) is about 10.6 points away and
  // fails.
  if (distance(touch.locationInWindow, start_) > kTapAllowableMovement) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touch& touch) {
  // The lift point is checked again, since no move may have been delivered between down and up.
  if (distance(touch.locationInWindow, start_) > kTapAllowableMovement) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  // lastTapEnd_ is stamped so the next touchesBegan drops the count after more than
  // kMultipleTapInterval seconds; with two taps required, the first lift leaves the state possible
  // and the second recognizes.
  ++taps_;
  lastTapEnd_ = ns::Clock::nowSeconds();
  if (taps_ >= tapsRequired_) setState(GestureRecognizerStateRecognized);
}

// --- Swipe

void SwipeGestureRecognizer::touchesBegan(const Touch& touch) { start_ = touch.locationInWindow; }

// The larger absolute axis gives the direction, with ties going horizontal. Until the travel
// reaches kSwipeMinimumDistance nothing is set, so short strokes stay possible, even at the lift.
void SwipeGestureRecognizer::judge(gfx::Point at) {
  double dx = at.x - start_.x, dy = at.y - start_.y;
  bool horizontal = std::fabs(dx) >= std::fabs(dy);
  double along = horizontal ? std::fabs(dx) : std::fabs(dy);
  double across = horizontal ? std::fabs(dy) : std::fabs(dx);
  if (along < kSwipeMinimumDistance) return;
  unsigned way = horizontal ? (dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                            : (dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
  // Straight means the cross drift is at most half the travel: dx 60 and dy 25 passes as rightward
  // (25 <= 30), dy 35 fails, and so does any direction missing from the direction_ mask.
  bool straight = across <= along / 2;
  setState((direction_ & way) && straight ? GestureRecognizerStateRecognized : GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const Touch& touch) { judge(touch.locationInWindow); }

void SwipeGestureRecognizer::touchesEnded(const Touch& touch) { judge(touch.locationInWindow); }

// --- Long press

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::setMinimumPressDuration(double d) {
  // Non-finite values are ignored and negatives clamp to zero.
  if (std::isfinite(d)) minimumPressDuration_ = std::max(0.0, d);
}

void LongPressGestureRecognizer::setAllowableMovement(double m) {
  if (std::isfinite(m)) allowableMovement_ = std::max(0.0, m);
}

void LongPressGestureRecognizer::stopTimer() {
  // The timer is invalidated, not only released, because its callback holds only a weak reference
  // and would still run on a live recognizer.
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void LongPressGestureRecognizer::reset() { stopTimer(); }

void LongPressGestureRecognizer::touchesBegan(const Touch& touch) {
  start_ = touch.locationInWindow;
  stopTimer();
  // A weak capture means a pending timer neither keeps the recognizer alive nor reaches it after
  // destruction.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  timer_ = ns::RunLoop::main().performAfter(minimumPressDuration_, [weak] {
    auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
    if (!self) return;
    self->timer_.reset();
    // Began is set only if the press is still possible, a touch is down and a view exists, so a
    // lift or failure that came first wins.
    if (self->state() == GestureRecognizerState::Possible && self->numberOfTouches() > 0 && self->view()) {
      self->setState(GestureRecognizerState::Began);
    }
  });
}

void LongPressGestureRecognizer::touchesMoved(const Touch& touch) {
  // After Began every move reports Changed with no movement limit; before it, drifting past
  // allowableMovement_ fails the press and stops its timer.
  if (following(state())) {
    setState(GestureRecognizerState::Changed);
  } else if (state() == GestureRecognizerState::Possible && distance(touch.locationInWindow, start_) > allowableMovement_) {
    stopTimer();
    setState(GestureRecognizerState::Failed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const Touch& /*touch*/) {
  stopTimer();
  // A lift before the timer fired fails the press; after Began it ends the gesture.
  setState(following(state()) ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const Touch& touch) {
  // Stopped before the base cancellation so the timer cannot begin a cancelled press.
  stopTimer();
  GestureRecognizer::touchesCancelled(touch);
}

// --- Pan

gfx::Point PanGestureRecognizer::translationInView(const View* view) const {
  gfx::Point now = locationInView(nullptr);
  if (!view) return {now.x - start_.x, now.y - start_.y};
  // Both points are converted into the view and subtracted, so the view's offset cancels out.
  gfx::Point a = view->convertPointFromView(start_, nullptr), b = view->convertPointFromView(now, nullptr);
  return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
  gfx::Point now = locationInView(nullptr);
  if (view) {
    // The translation as a move in window coordinates: from where it would have started.
    gfx::Point inView = view->convertPointFromView(now, nullptr);
    // The point lying translation before the current one is found in the view's coordinates and
    // taken back to the window.
    start_ = view->convertPointToView({inView.x - translation.x, inView.y - translation.y}, nullptr);
  } else {
    // E.g. at (120,80) with translation (20,0), start_ becomes (100,80), so
    // translationInView(nullptr) then reads (20,0).
    start_ = {now.x - translation.x, now.y - translation.y};
  }
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const {
  if (!view) return velocity_;
  // Velocity is a vector, so the converted origin is subtracted to remove the view's offset.
  gfx::Point a = view->convertPointFromView({0, 0}, nullptr), b = view->convertPointFromView(velocity_, nullptr);
  return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::touchesBegan(const Touch& touch) {
  start_ = last_ = touch.locationInWindow;
  lastTime_ = ns::Clock::nowSeconds();
  velocity_ = {};
}

void PanGestureRecognizer::touchesMoved(const Touch& touch) {
  double now = ns::Clock::nowSeconds();
  gfx::Point at = touch.locationInWindow;
  double dt = now - lastTime_;
  // Velocity is the last step over its time, e.g. 12 points right in 0.1 s gives (120,0); zero
  // elapsed clock time gives zero instead of dividing by it.
  velocity_ = dt > 0 ? gfx::Point{(at.x - last_.x) / dt, (at.y - last_.y) / dt} : gfx::Point{};
  last_ = at;
  lastTime_ = now;
  if (following(state())) {
    setState(GestureRecognizerState::Changed);
  } else if (state() == GestureRecognizerState::Possible && distance(at, start_) >= kPanMinimumDistance) {
    setState(GestureRecognizerState::Began);
  }
}

void PanGestureRecognizer::touchesEnded(const Touch& /*touch*/) {
  // Lifting before the pan began fails it.
  setState(following(state()) ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

}  // namespace ui
