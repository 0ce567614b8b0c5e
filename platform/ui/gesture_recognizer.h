// ui::GestureRecognizer: turns the touches on a view into a gesture (a tap, a swipe, a long
// press, a pan) and runs its actions when the gesture is recognized, and for a continuous
// gesture at every change until it ends.
//
// Touches reach recognizers through the window (Window::touchDown, touchMove, touchUp,
// touchCancel): the recognizers of the view a finger comes down on and of its ancestors see each
// touch before the view does. A recognizer that recognizes its gesture makes the others of that
// touch fail (unless a delegate lets them recognize together) and, when it cancelsTouchesInView,
// the view gets touches-cancelled instead of the rest of its touches. A recognizer in a final
// state (ended, cancelled, failed) goes back to possible when the next touch comes down.
//
// Tests may also fire a recognizer directly at a point of its view (simulateAt), which runs its
// actions as a recognized gesture would.
//
// Ownership: held by shared_ptr; the view it is added to owns it and is a weak back reference;
// actions are blocks registered with an owner identity (never called through); the delegate is
// held weakly. Threads: main thread only. Failure: a disabled recognizer, or one on no view, sees
// no touches and fires nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/touch.h"
#include "platform/ui/view.h"

namespace ui {

class GestureRecognizer;

enum class GestureRecognizerState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
// Discrete gestures end recognized.
inline constexpr GestureRecognizerState GestureRecognizerStateRecognized = GestureRecognizerState::Ended;

// Every method is optional.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/, const Touch& /*touch*/) {
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& /*recognizer*/,
                                                                                  GestureRecognizer& /*other*/) {
    return false;
  }
};

namespace detail {
struct TouchSequence;
}

class GestureRecognizer : public ns::Object {
  NS_DECLARE_CLASS(GestureRecognizer)
 public:
  using Action = std::function<void(GestureRecognizer& recognizer)>;

  GestureRecognizer() = default;
  // The platform's initWithTarget:action: with the action as a block (target: none).
  explicit GestureRecognizer(Action action);
  ~GestureRecognizer() override;

  // target identifies the registration for removeTarget (may be null).
  void addTarget(const void* target, Action action);
  // A null target removes every action.
  void removeTarget(const void* target);

  GestureRecognizerState state() const { return state_; }
  ViewPtr view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  // Disabling a recognizer in the middle of its gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& d) { delegate_ = d; }

  // Where the gesture is (its last touch), in view's coordinates (the window's for null).
  gfx::Point locationInView(const View* view) const;
  size_t numberOfTouches() const { return touching_ ? 1 : 0; }

  // Fires the recognizer as if its gesture had reached state at point (in its view's
  // coordinates): the delegate's should-begin is asked when the gesture starts, then the
  // actions run. A final state returns the recognizer to possible afterwards. Nothing happens
  // when it is disabled or on no view.
  void simulateAt(gfx::Point point, GestureRecognizerState state = GestureRecognizerStateRecognized);

 protected:
  // What each kind does with the touches of its view.
  virtual void touchesBegan(const Touch& /*touch*/) {}
  virtual void touchesMoved(const Touch& /*touch*/) {}
  virtual void touchesEnded(const Touch& /*touch*/) {}
  virtual void touchesCancelled(const Touch& /*touch*/);
  // Back to possible: forget the gesture in progress.
  virtual void reset() {}
  // Still possible when the finger lifts because more touches may complete it (a double tap).
  virtual bool waitsForMoreTouches() const { return false; }

  // Moves to state and runs the actions it calls for. A gesture that would start when the
  // delegate refuses, or when another recognizer of the touch already has it, fails instead.
  void setState(GestureRecognizerState state);

 private:
  friend class View;
  friend struct detail::TouchSequence;
  friend class Window;
  struct Registration {
    const void* target;
    Action action;
    uint64_t id;
  };
  void runActions();
  void returnToPossible();
  bool mayRecognizeWith(GestureRecognizer& other);

  std::vector<Registration> actions_;
  uint64_t nextId_ = 1;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::weak_ptr<detail::TouchSequence> sequence_;
  gfx::Point locationInWindow_;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool touching_ = false;
};

namespace detail {

// One finger's way from down to up through a window, with the view it hit and the recognizers
// that watch it. Window keeps the live one.
struct TouchSequence {
  std::weak_ptr<View> view;
  Touch touch;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
  bool viewCancelled = false;

  // The steps of Window's touch delivery. begin answers nullptr when no view takes the point.
  static std::shared_ptr<TouchSequence> begin(Window& window, gfx::Point point);
  void move(gfx::Point point);
  void end(gfx::Point point);
  void cancel();

  // The recognizer moved into a state that recognizes its gesture.
  void recognized(GestureRecognizer& recognizer);
  // Another recognizer of this touch has the gesture and will not share it.
  bool claimedAgainst(GestureRecognizer& recognizer);

 private:
  // The recognizers of this touch that still follow it.
  std::vector<std::shared_ptr<GestureRecognizer>> following() const;
};

}  // namespace detail

}  // namespace ui
