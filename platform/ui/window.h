// ui::Window: the root of a view tree on screen, with the controller whose view fills it. A
// window starts hidden; makeKeyAndVisible shows it, lists it among the application's windows and
// makes it the key window. Its coordinates are the screen's.
//
// Ownership: held by shared_ptr (the application lists windows weakly, so whoever made a window
// keeps it alive); the window owns its root controller. Threads: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace ui {

class ViewController;
namespace detail {
struct TouchSequence;
}

class Window : public View {
  NS_DECLARE_CLASS(Window)
 public:
  Window();
  explicit Window(const gfx::Rect& frame);

  const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
  // Puts the controller's view in the window, filling it; a visible window makes it appear.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }

  // Showing a window lists it with the application and makes its root controller appear.
  void setHidden(bool hidden) override;

  // A tap at point (window coordinates): touchDown then touchUp there. The view, or nullptr
  // when no view takes the point.
  ViewPtr tap(gfx::Point point);
  // One finger (window coordinates): the view hitTest finds where it comes down gets every
  // phase (passed up the responder chain when it does not handle them), after the gesture
  // recognizers of that view and its ancestors (see GestureRecognizer). touchDown answers the
  // view, or nullptr when none takes the point; a finger already down is cancelled first.
  // Moving or lifting with no finger down does nothing.
  ViewPtr touchDown(gfx::Point point);
  void touchMove(gfx::Point point);
  void touchUp(gfx::Point point);
  void touchCancel();

  std::shared_ptr<Responder> nextResponder() const override;

 private:
  std::shared_ptr<ViewController> rootViewController_;
  double windowLevel_ = 0;
  std::shared_ptr<detail::TouchSequence> touch_;
};

}  // namespace ui
