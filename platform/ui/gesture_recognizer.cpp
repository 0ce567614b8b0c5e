/*
 * Runs the state machine of gesture recognizers and delivers one touch to them and to the touched
 * view. TouchSequence::begin hit-tests the window and gathers eligible recognizers from the hit
 * view up through its superviews. It links each one to the sequence and feeds it the touch, and
 * move, end and cancel then forward the touch to recognizers still following. When a recognizer
 * starts, the sequence fails the others that may not recognize alongside it and may cancel the
 * view's touches. The view also receives the touch until that happens. Actions run on every state
 * except Possible and Failed.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>

#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizers.h"
#include "platform/ui/window.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(GestureRecognizer, ns::Object, "UIGestureRecognizer")

namespace {

bool isFinal(GestureRecognizerState s) {
  return s == GestureRecognizerState::Ended || s == GestureRecognizerState::Cancelled ||
         s == GestureRecognizerState::Failed;
}

bool hasGesture(GestureRecognizerState s) {
  return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed ||
         s == GestureRecognizerState::Ended;
}

}  // namespace

// The constructor's action is registered with a null target, so only removeTarget(nullptr), which
// clears every registration, removes it.
GestureRecognizer::GestureRecognizer(Action action) { addTarget(nullptr, std::move(action)); }

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(const void* target, Action action) {
  // Empty actions are ignored. Ids only grow, so runActions can tell whether a registration has
  // been removed.
  if (action) actions_.push_back({target, std::move(action), nextId_++});
}

void GestureRecognizer::removeTarget(const void* target) {
  std::erase_if(actions_, [target](const Registration& r) { return !target || r.target == target; });
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Disabling during a gesture sets Cancelled first, so actions see the cancellation before the
  // state returns to Possible.
  if (!enabled && (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed)) {
    setState(GestureRecognizerState::Cancelled);
  }
  enabled_ = enabled;
  if (!enabled) returnToPossible();
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
  return view ? view->convertPointFromView(locationInWindow_, nullptr) : locationInWindow_;
}

void GestureRecognizer::runActions() {
  // keep holds the recognizer alive through its actions, even if an action removes it from its
  // view.
  auto keep = shared_from_this();
  // Actions may add or remove actions: run what was there when the state changed.
  auto snapshot = actions_;
  for (auto& r : snapshot) {
    // A registration removed by an earlier action in the same run is skipped. Registrations added
    // during the run are not in the snapshot, so they wait for the next change.
    bool stillThere = std::any_of(actions_.begin(), actions_.end(), [&](const auto& now) { return now.id == r.id; });
    if (stillThere) r.action(*this);
  }
}

void GestureRecognizer::returnToPossible() {
  state_ = GestureRecognizerState::Possible;
  reset();
}

bool GestureRecognizer::mayRecognizeWith(GestureRecognizer& other) {
  auto mine = delegate();
  if (mine && mine->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) return true;
  auto theirs = other.delegate();
  return theirs && theirs->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this);
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  auto keep = shared_from_this();
  // Only a move from Possible to Began or Ended counts as starting, and only a start is checked
  // against the delegate and the sequence.
  bool starting = state_ == GestureRecognizerState::Possible &&
                  (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended);
  auto sequence = sequence_.lock();
  if (starting) {
    auto d = delegate();
    // A delegate veto, or another recognizer already holding a gesture it cannot share, sets
    // Failed directly. No actions run and the sequence is not told.
    if ((d && !d->gestureRecognizerShouldBegin(*this)) || (sequence && sequence->claimedAgainst(*this))) {
      state_ = GestureRecognizerState::Failed;
      return;
    }
  }
  state_ = state;
  // The sequence hears of the start before the actions run, so the other recognizers have already
  // failed and the view is cancelled by then.
  if (starting && sequence) sequence->recognized(*this);
  if (state != GestureRecognizerState::Possible && state != GestureRecognizerState::Failed) runActions();
}

void GestureRecognizer::touchesCancelled(const Touch& /*touch*/) {
  // A recognizer already in a final state ignores the cancellation.
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state_ == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void GestureRecognizer::simulateAt(gfx::Point point, GestureRecognizerState state) {
  auto v = view();
  if (!v || !enabled_) return;
  auto keep = shared_from_this();
  // The point is given in the view's coordinates and stored in window coordinates, as
  // locationInView expects.
  locationInWindow_ = v->convertPointToView(point, nullptr);
  // Clearing a final state both before and after lets repeated simulations each start from
  // Possible, with actions having run in between. Passing Possible only moves the location.
  if (isFinal(state_)) returnToPossible();
  if (state == GestureRecognizerState::Possible) return;
  setState(state);
  if (isFinal(state_)) returnToPossible();
}

// --- Views hold their recognizers

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  // Adding to the view that already holds the recognizer does nothing. Adding it to another view
  // moves it from there.
  if (!recognizer || recognizer->view().get() == this) return;
  if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
  recognizer->view_ = std::static_pointer_cast<View>(shared_from_this());
  gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
  if (it == gestureRecognizers_.end()) return;
  auto keep = *it;
  gestureRecognizers_.erase(it);
  keep->view_.reset();
  // Dropping the sequence and resetting the state mean a removed recognizer takes no further part
  // in a touch that is still going on.
  keep->sequence_.reset();
  keep->returnToPossible();
}

// --- Delivery

namespace detail {

void TouchSequence::recognized(GestureRecognizer& recognizer) {
  // Only the first cancelling recognizer sends the view touchesCancelled. viewCancelled also stops
  // later moves and ends from reaching the view.
  if (recognizer.cancelsTouchesInView() && !viewCancelled) {
    viewCancelled = true;
    if (auto v = view.lock()) {
      Touch t = touch;
      t.phase = Touch::Phase::Cancelled;
      v->touchesCancelled({t});
    }
  }
  for (auto& other : recognizers) {
    if (other.get() != &recognizer && other->state() == GestureRecognizerState::Possible &&
        !recognizer.mayRecognizeWith(*other)) {
      // Writing state_ directly fails the other recognizers without running their actions or
      // resetting them.
      other->state_ = GestureRecognizerState::Failed;
    }
  }
}

bool TouchSequence::claimedAgainst(GestureRecognizer& recognizer) {
  for (auto& other : recognizers) {
    // Another recognizer blocks this one when it is in Began, Changed or Ended and the two may not
    // recognize together.
    if (other.get() != &recognizer && hasGesture(other->state()) && !recognizer.mayRecognizeWith(*other)) return true;
  }
  return false;
}

std::vector<std::shared_ptr<GestureRecognizer>> TouchSequence::following() const {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  for (auto& r : recognizers) {
    // Recognizers that are disabled, have left their view, or have reached a final state get no
    // more touches.
    if (r->isEnabled() && r->view() && !isFinal(r->state())) out.push_back(r);
  }
  return out;
}

std::shared_ptr<TouchSequence> TouchSequence::begin(Window& window, gfx::Point point) {
  ViewPtr hit = window.hitTest(point);
  if (!hit) return nullptr;
  auto sequence = std::make_shared<TouchSequence>();
  sequence->view = hit;
  Touch& t = sequence->touch;
  t.view = hit;
  t.window = std::static_pointer_cast<Window>(window.shared_from_this());
  t.locationInWindow = point;
  t.phase = Touch::Phase::Began;
  // A control's own tap comes before a single tap that a view holding it waits for, as on the
  // phone: a button in a view that closes on a tap still answers its tap.
  bool underControl = false;
  // underControl is set only after a view's own recognizers are gathered. So an enabled control
  // listening for touch-up-inside keeps its own taps, and only the views above it skip one-finger
  // single taps.
  for (ViewPtr v = hit; v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled()) continue;
      if (auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(r);
          tap && underControl && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1)
        continue;
      // A recognizer left in a final state by an earlier touch is reset. One still in Began or
      // Changed is not taken into this sequence.
      if (isFinal(r->state())) r->returnToPossible();
      if (r->state() != GestureRecognizerState::Possible) continue;
      if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, t)) continue;
      sequence->recognizers.push_back(r);
    }
    if (auto control = std::dynamic_pointer_cast<Control>(v);
        control && control->isEnabled() && (control->allControlEvents() & UIControlEventTouchUpInside))
      underControl = true;
  }
  for (auto& r : sequence->recognizers) {
    r->sequence_ = sequence;
    r->touching_ = true;
    r->locationInWindow_ = point;
  }
  for (auto& r : sequence->following()) {
    // The state is checked again because an earlier recognizer's touchesBegan can start it, and
    // recognized can then fail the ones after it.
    if (!isFinal(r->state())) r->touchesBegan(t);
  }
  // The view gets touchesBegan only if no recognizer recognized and cancelled the view's touches
  // while receiving touchesBegan.
  if (!sequence->viewCancelled) hit->touchesBegan({t});
  return sequence;
}

void TouchSequence::move(gfx::Point point) {
  touch.phase = Touch::Phase::Moved;
  touch.locationInWindow = point;
  for (auto& r : following()) {
    if (isFinal(r->state())) continue;  // another recognizer took the touch meanwhile
    r->locationInWindow_ = point;
    r->touchesMoved(touch);
  }
  if (auto v = view.lock(); v && !viewCancelled) v->touchesMoved({touch});
}

void TouchSequence::end(gfx::Point point) {
  touch.phase = Touch::Phase::Ended;
  touch.locationInWindow = point;
  for (auto& r : following()) {
    if (isFinal(r->state())) continue;
    r->locationInWindow_ = point;
    r->touchesEnded(touch);
  }
  for (auto& r : recognizers) {
    r->touching_ = false;
    // Recognizers still Possible when the finger lifts fail, unless waitsForMoreTouches says they
    // expect another touch.
    if (r->state() == GestureRecognizerState::Possible && !r->waitsForMoreTouches()) {
      r->state_ = GestureRecognizerState::Failed;
    }
  }
  if (auto v = view.lock(); v && !viewCancelled) v->touchesEnded({touch});
}

void TouchSequence::cancel() {
  touch.phase = Touch::Phase::Cancelled;
  for (auto& r : following()) {
    if (!isFinal(r->state())) r->touchesCancelled(touch);
  }
  for (auto& r : recognizers) r->touching_ = false;
  // viewCancelled makes sure the view hears of the cancellation once, whether from a recognizer or
  // from here.
  if (auto v = view.lock(); v && !viewCancelled) {
    viewCancelled = true;
    v->touchesCancelled({touch});
  }
}

}  // namespace detail

}  // namespace ui
