/*
 * Carries one screen controller's lifecycle. The view is made on first access through loadView,
 * which prefers a nib whose outlets connect to this controller, then gets viewDidLoad. Containment
 * uses raw parent_ back pointers and shared children_, and appearance state changes go down to
 * children whose views sit inside this view. Modal presentation is recorded on the root ancestor.
 * Present, dismiss and other transitions run through runTransition, which finishes at once or
 * after a main run loop timer, and a newer transition first flushes the pending one.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(ViewController, Responder, "UIViewController")

ViewController::ViewController() : navigationItem_(std::make_shared<NavigationItem>()) {}

// Delegating to the default constructor makes sure the navigation item exists here too.
ViewController::ViewController(std::string nibName) : ViewController() { nibName_ = std::move(nibName); }

ViewController::~ViewController() {
  // Children may outlive this controller, so their raw back pointers are cleared so they don't
  // dangle.
  for (auto& child : children_) child->parent_ = nullptr;
  if (transitionTimer_) transitionTimer_->invalidate();
}

std::shared_ptr<ViewController> ViewController::self() {
  // Needs the controller to be owned by a shared_ptr, since shared_from_this throws
  // std::bad_weak_ptr otherwise.
  return std::static_pointer_cast<ViewController>(shared_from_this());
}

// Follows parent_ to the top; a controller without a parent returns itself.
ViewController* ViewController::rootAncestor() {
  ViewController* vc = this;
  while (vc->parent_) vc = vc->parent_;
  return vc;
}

// --- View

ViewPtr ViewController::view() {
  // viewDidLoad runs once per load; after setView(nullptr), the next call loads again and calls it
  // again.
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<View>(Screen::mainScreen()->bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(ViewPtr view) {
  // Only clears the view's back reference when it points here, so a view already handed to another
  // controller keeps its link.
  if (view_ && view_->viewController_.lock().get() == this) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) {
    auto weak = weak_from_this();
    // During construction, or when not owned by a shared_ptr, weak is expired and the view gets no
    // back reference.
    if (!weak.expired()) view_->viewController_ = std::static_pointer_cast<ViewController>(weak.lock());
  }
}

void ViewController::loadView() {
  if (!nibName_.empty()) {
    // A nib's "view" outlet reaches every controller.
    static const bool viewOutlet = [] {
      staticClass().addMethod("setView:", [](ns::Object& self, const ns::Array& arguments) {
        if (!arguments.empty()) static_cast<ViewController&>(self).setView(arguments[0].objectAs<View>());
        return ns::Value();
      });
      return true;
    }();
    (void)viewOutlet;
    ns::ErrorPtr error;
    // This controller is passed as the nib's owner, so outlet connections land on it, possibly
    // setting view_ through the method above.
    Nib::Objects objects = Nib::loadNibNamed(nibName_, shared_from_this(), nullptr, &error);
    if (objects.empty()) {
      ns::logf("Could not load the nib \"%s\": %s", nibName_.c_str(), error ? error->localizedDescription().c_str() : "");
    } else if (!view_) {
      // Without a "view" outlet, the nib's first view is the screen's.
      setView(std::dynamic_pointer_cast<View>(objects.front()));
    }
    // If the nib gave no view (failed load, or a first object that isn't a View), the plain view
    // is made below.
    if (view_) return;
  }
  setView(std::make_shared<View>(Screen::mainScreen()->bounds()));
}

void ViewController::setTitle(std::string title) {
  // Copied first because the parameter is moved into the navigation item next.
  title_ = title;
  navigationItem_->setTitle(std::move(title));
}

// --- Containment

std::shared_ptr<ViewController> ViewController::parentViewController() const {
  if (!parent_) return nullptr;
  return std::static_pointer_cast<ViewController>(parent_->shared_from_this());
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  // Null, self and an existing child are ignored without callbacks.
  if (!child || child.get() == this || child->parent_ == this) return;
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (p == child.get()) return;  // an ancestor can't become a child
  }
  // The extra reference keeps the child alive if the caller's pointer lives in the old parent's
  // children_, which the removal below erases.
  auto keep = child;
  if (keep->parent_) keep->removeFromParentViewController();
  // willMove comes before the child is added; didMove is left to the caller.
  keep->willMoveToParentViewController(this);
  children_.push_back(keep);
  keep->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  if (!parent_) return;
  // Holds this controller alive while the parent's vector drops its reference.
  auto keep = self();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  parent_ = nullptr;
  // parent_ is already null when the callback runs.
  didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (ViewController* p = parent_; p; p = p->parent_) {
    // The search starts at the parent, so a navigation controller never finds itself.
    if (auto* nav = dynamic_cast<NavigationController*>(p)) {
      return std::static_pointer_cast<NavigationController>(nav->shared_from_this());
    }
  }
  return nullptr;
}

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> inside;
  if (!view_) return inside;
  for (const auto& child : children_) {
    // Children whose views aren't loaded or aren't inside this view get no appearance callbacks.
    if (child->isViewLoaded() && child->view_->isDescendantOfView(view_.get())) inside.push_back(child);
  }
  return inside;
}

// --- Appearance

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  // Keeps the controller alive if a callback drops the last outside reference.
  auto keep = self();
  if (isAppearing) {
    // A second begin in the same direction is ignored, so will-appear never fires twice in a row.
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    appearance_ = AppearanceState::Appearing;
    appearanceAnimated_ = animated;
    // Loads the view before viewWillAppear.
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    appearance_ = AppearanceState::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // Children are reached after this controller's own callback.
  for (auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = self();
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    // An end without a matching begin does nothing and doesn't reach the children.
    return;
  }
  for (auto& child : appearanceChildren()) child->endAppearanceTransition();
}

// --- Transitions

void ViewController::runTransition(bool animated, std::function<void()> finish) {
  // Any pending finish runs first, so transitions on one controller never overlap.
  finishPendingTransition();
  if (!animated) {
    finish();
    return;
  }
  pendingFinish_ = std::move(finish);
  std::weak_ptr<ViewController> weak = self();
  // The weak capture means the timer doesn't keep the controller alive; if it is gone, nothing
  // runs.
  transitionTimer_ = ns::RunLoop::main().performAfter(kTransitionDuration, [weak] {
    if (auto vc = weak.lock()) vc->finishPendingTransition();
  });
}

void ViewController::finishPendingTransition() {
  // The timer is stopped first, so a finish forced early can't be run a second time by it.
  if (transitionTimer_) {
    transitionTimer_->invalidate();
    transitionTimer_.reset();
  }
  if (!pendingFinish_) return;
  // Moved out before the call, so a finish that starts a new transition keeps that one's
  // pendingFinish_.
  auto finish = std::move(pendingFinish_);
  pendingFinish_ = nullptr;
  finish();
}

// --- Modal presentation

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           Completion completion) {
  if (!controller || controller.get() == this) return;
  ViewController* root = rootAncestor();
  if (root->presented_) {
    ns::logf("Warning: Attempt to present %s on %s which is already presenting %s", controller->className().c_str(),
             root->className().c_str(), root->presented_->className().c_str());
    return;
  }
  // A controller that has a parent or a presenter is refused.
  if (controller->parent_ || !controller->presenting_.expired()) {
    ns::logf("Warning: Attempt to present %s which is already in use", controller->className().c_str());
    return;
  }
  auto presenter = root->self();
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;

  // Sized to the presenter's window when its view is loaded and in one, else to the main screen.
  auto window = presenter->isViewLoaded() ? presenter->view_->window() : nullptr;
  auto shown = controller->view();
  shown->setFrame(window ? window->bounds() : Screen::mainScreen()->bounds());
  // The presenter gets disappear callbacks only if it is appearing or appeared; the flag tells
  // dismissal whether to bring it back.
  bool hides = presenter->appearance_ == AppearanceState::Appeared ||
               presenter->appearance_ == AppearanceState::Appearing;
  presenter->hiddenByPresentation_ = hides;
  // The presented controller's will-appear comes before the presenter's will-disappear, and the
  // finish below ends them in the same order.
  controller->beginAppearanceTransition(true, animated);
  if (hides) presenter->beginAppearanceTransition(false, animated);
  if (window) window->addSubview(shown);
  // The captured shared pointers keep both controllers alive until the transition finishes.
  presenter->runTransition(animated, [presenter, controller, hides, completion] {
    controller->beingPresented_ = false;
    controller->endAppearanceTransition();
    if (hides) presenter->endAppearanceTransition();
    if (completion) completion();
  });
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
  ViewController* root = rootAncestor();
  std::shared_ptr<ViewController> presenter;
  // Called on the presenter (or a child of it), the root's presentation is dismissed; called on a
  // presented controller, its presenter's.
  if (root->presented_) {
    presenter = root->self();
  } else {
    presenter = root->presenting_.lock();
  }
  if (!presenter || !presenter->presented_) return;
  auto dismissed = presenter->presented_;
  // What the dismissed controller presents goes with it.
  if (dismissed->presented_) dismissed->dismissViewControllerAnimated(false);
  presenter->finishPendingTransition();
  // Forcing the pending finish may already have ended or replaced this presentation.
  if (presenter->presented_ != dismissed) return;  // the pending transition changed things
  dismissed->beingDismissed_ = true;
  bool reappears = presenter->hiddenByPresentation_;
  dismissed->beginAppearanceTransition(false, animated);
  if (reappears) presenter->beginAppearanceTransition(true, animated);
  presenter->runTransition(animated, [presenter, dismissed, reappears, completion] {
    // The view leaves the window only at the end of the transition, so it stays visible while
    // animating.
    if (dismissed->isViewLoaded()) dismissed->view_->removeFromSuperview();
    dismissed->endAppearanceTransition();
    if (reappears) presenter->endAppearanceTransition();
    presenter->hiddenByPresentation_ = false;
    // A newer presentation started in the meantime is left in place.
    if (presenter->presented_ == dismissed) presenter->presented_.reset();
    dismissed->presenting_.reset();
    dismissed->beingDismissed_ = false;
    if (completion) completion();
  });
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // Walks up from this controller, so a child reports what its ancestor presents.
  for (const ViewController* vc = this; vc; vc = vc->parent_) {
    if (vc->presented_) return vc->presented_;
  }
  return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  for (const ViewController* vc = this; vc; vc = vc->parent_) {
    if (auto p = vc->presenting_.lock()) return p;
  }
  return nullptr;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  if (view_) {
    if (auto s = view_->superview()) return s;
  }
  if (parent_) return parentViewController();
  // The presenting controller comes last, after the superview and the parent.
  return presenting_.lock();
}

}  // namespace ui
