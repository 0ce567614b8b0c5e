/*
 * Shows a view tree as a window: showing it registers it with the application and sends its root
 * controller's appearance calls. One finger's touch sequence lives in touch_ from touchDown until
 * touchUp or touchCancel. The window's next responder is the application.
 */
#include "platform/ui/window.h"

#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Window, View, "UIWindow")

Window::Window() { layer()->setHidden(true); }

Window::Window(const gfx::Rect& frame) : View(frame) { layer()->setHidden(true); }

// Appearance calls bracket the view swap only while the window is visible, and the old
// controller's view is removed only if it is already loaded.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  auto old = rootViewController_;
  bool visible = !isHidden();
  if (old) {
    if (visible) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
  }
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  auto view = rootViewController_->view();
  view->setFrame(bounds());
  if (visible) rootViewController_->beginAppearanceTransition(true, false);
  addSubview(view);
  if (visible) rootViewController_->endAppearanceTransition();
}

void Window::setHidden(bool hidden) {
  bool wasHidden = isHidden();
  View::setHidden(hidden);
  // Compared after View::setHidden, so an unchanged state sends no appearance calls and does not
  // add the window again.
  if (wasHidden == hidden) return;
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  if (!hidden) Application::sharedApplication()->addWindow(self);
  if (rootViewController_) {
    rootViewController_->beginAppearanceTransition(!hidden, false);
    rootViewController_->endAppearanceTransition();
  }
}

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() {
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  auto app = Application::sharedApplication();
  app->addWindow(self);
  app->setKeyWindow(self);
}

bool Window::isKeyWindow() const { return Application::sharedApplication()->keyWindow().get() == this; }

ViewPtr Window::tap(gfx::Point point) {
  auto hit = touchDown(point);
  touchUp(point);
  return hit;
}

ViewPtr Window::touchDown(gfx::Point point) {
  auto keep = shared_from_this();
  // keep holds a reference to this window across cancelling the old sequence and starting the new
  // one.
  touchCancel();
  touch_ = detail::TouchSequence::begin(*this, point);
  return touch_ ? touch_->view.lock() : nullptr;
}

void Window::touchMove(gfx::Point point) {
  // The local copy keeps the sequence alive if touch_ is replaced or cleared while move runs.
  if (auto touch = touch_) touch->move(point);
}

void Window::touchUp(gfx::Point point) {
  // touch_ is emptied before end runs, so a touch call made from inside the handlers finds no
  // finger down.
  auto touch = std::move(touch_);
  if (touch) touch->end(point);
}

void Window::touchCancel() {
  auto touch = std::move(touch_);
  if (touch) touch->cancel();
}

std::shared_ptr<Responder> Window::nextResponder() const { return Application::sharedApplication(); }

gfx::Point Touch::locationInView(const View* target) const {
  // A null target gives the point in window coordinates.
  if (!target) return locationInWindow;
  return target->convertPointFromView(locationInWindow, nullptr);
}

}  // namespace ui
