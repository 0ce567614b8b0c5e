/*
 * Keeps a stack of child controllers and shows the top one's view inside this controller's root
 * view, beneath a navigation bar that is made on first use. Every change to the stack (push, pop,
 * pop to a controller, replace) goes through transition. It works out which controllers leave and
 * which arrive, reparents them and installs the new top view. It then finishes the appearance
 * callbacks and parent moves either at once or when runTransition's block runs. syncBar gives the
 * bar one navigation item per stacked controller; placeShown frames the top view under or below
 * the bar, and install runs both.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(NavigationController, ViewController, "UINavigationController")

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> rootViewController) {
  if (!rootViewController) return;
  addChildViewController(rootViewController);
  stack_.push_back(std::move(rootViewController));
}

std::vector<std::shared_ptr<ViewController>> NavigationController::viewControllers() const { return stack_; }

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  if (!bar_) {
    double width = Screen::mainScreen()->bounds().size.width;
    // The bar spans the screen's width just below the status bar; the flexible-width mask keeps it
    // stretched when the root view is resized.
    bar_ = std::make_shared<NavigationBar>(gfx::Rect(0, Screen::kStatusBarHeight, width, NavigationBar::kHeight));
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar_->setHidden(barHidden_);
    // The bar, which this controller owns, holds the controller only weakly, so no ownership cycle
    // forms; the raw pointer is used only after the lock shows the controller still lives.
    std::weak_ptr<ns::Object> weak = weak_from_this();
    NavigationController* raw = this;
    bar_->setBackAction([weak, raw] {
      if (weak.lock()) raw->popViewControllerAnimated(true);
    });
    syncBar();
  }
  return bar_;
}

void NavigationController::syncBar() {
  if (!bar_) return;
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (const auto& c : stack_) items.push_back(c->navigationItem());
  bar_->setItems(std::move(items));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  placeShown();
}

// Example: with a 320 by 480 root and a shown bar whose frame ends at y 64, a top view that stays
// below the bar gets (0, 64, 320, 416). One that extends under a translucent bar gets the full
// bounds, and so does any top view when the bar is hidden or not made.
void NavigationController::placeShown() {
  auto top = topViewController();
  if (!isViewLoaded() || !top || !top->isViewLoaded() || top->view()->superview() != view()) return;
  const gfx::Rect bounds = view()->bounds();
  const bool barShown = bar_ && !barHidden_;
  const double barBottom = barShown ? bar_->frame().maxY() : 0;
  const bool underBar = !barShown || ((top->edgesForExtendedLayout() & UIRectEdgeTop) && bar_->isTranslucent());
  auto shown = top->view();
  shown->setFrame(underBar ? bounds : gfx::Rect(0, barBottom, bounds.width(), std::max(0.0, bounds.height() - barBottom)));
  if (!top->automaticallyAdjustsScrollViewInsets()) return;
  std::shared_ptr<ScrollView> scroll = std::dynamic_pointer_cast<ScrollView>(shown);
  if (!scroll && !shown->subviews().empty()) scroll = std::dynamic_pointer_cast<ScrollView>(shown->subviews().front());
  if (!scroll) return;
  gfx::EdgeInsets inset = scroll->contentInset();
  // The top inset equals the bar's bottom only when the content runs under a shown bar, and is
  // reset to 0 otherwise so an earlier inset does not linger; the other sides are kept.
  inset.top = underBar && barShown ? barBottom : 0;
  scroll->setContentInset(inset);
  scroll->setScrollIndicatorInsets(inset);
}

void NavigationController::viewWillAppear(bool /*animated*/) { installTopIfNeeded(); }

void NavigationController::viewWillLayoutSubviews() { installTopIfNeeded(); }

void NavigationController::viewDidLayoutSubviews() { placeShown(); }

void NavigationController::loadView() {
  auto root = std::make_shared<View>(Screen::mainScreen()->bounds());
  setView(root);
  root->addSubview(navigationBar());
}

// The top controller's view is not loaded with this one: it is loaded when it comes on screen, so
// a controller pushed over the root before then is the only one whose view loads.
void NavigationController::viewDidLoad() {}

void NavigationController::installTopIfNeeded() {
  auto top = topViewController();
  if (!top || !isViewLoaded()) return;
  if (top->isViewLoaded() && top->view()->superview() == view()) return;
  install(top);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
  auto top = topViewController();
  // Empty until both views are loaded, so appearance is never forwarded to a top controller whose
  // view does not exist yet.
  if (!top || !top->isViewLoaded() || !isViewLoaded()) return {};
  return {top};
}

bool NavigationController::isShowing() const {
  return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

void NavigationController::install(const std::shared_ptr<ViewController>& controller) {
  auto root = view();
  auto shown = controller->view();
  shown->setFrame(root->bounds());
  shown->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  root->insertSubviewBelowSubview(shown, navigationBar());
  syncBar();
  placeShown();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller) return;
  // A controller with any parent, this one included, or one already on the stack, leaves the stack
  // unchanged.
  if (controller->parentViewController() || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    ns::logf("Pushing a view controller that is already on a stack (%s) is not supported",
             controller->className().c_str());
    return;
  }
  auto stack = stack_;
  stack.push_back(controller);
  transition(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // With one controller or none nothing is popped. Example: [A, B, C] becomes [A, B] and C is
  // returned.
  if (stack_.size() <= 1) return nullptr;
  auto popped = stack_.back();
  auto stack = stack_;
  stack.pop_back();
  transition(std::move(stack), animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.size() <= 1) return {};
  return popToViewController(stack_.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // Not on the stack, or already the top, pops nothing. Example: popping [A, B, C, D] to B returns
  // [C, D] and leaves [A, B].
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  std::vector<std::shared_ptr<ViewController>> stack(stack_.begin(), it + 1);
  transition(std::move(stack), animated);
  return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  std::vector<std::shared_ptr<ViewController>> stack;
  for (auto& c : controllers) {
    // Drops nulls, this controller and repeats (the first occurrence stays): [A, null, B, A] gives
    // [A, B].
    if (c && c.get() != this && std::find(stack.begin(), stack.end(), c) == stack.end()) stack.push_back(c);
  }
  transition(std::move(stack), animated);
}

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> stack, bool animated) {
  finishPendingTransition();
  // A strong reference captured by settle and by the completion keeps this controller alive until
  // the transition ends.
  auto keep = std::static_pointer_cast<NavigationController>(shared_from_this());
  auto from = topViewController();
  auto to = stack.empty() ? nullptr : stack.back();
  auto contains = [](const std::vector<std::shared_ptr<ViewController>>& list, const std::shared_ptr<ViewController>& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  // Example: going from [A, B] to [A, C] removes B and adds C; A keeps its parent and hears
  // nothing.
  std::vector<std::shared_ptr<ViewController>> removed, added;
  for (auto& c : stack_) {
    if (!contains(stack, c)) removed.push_back(c);
  }
  for (auto& c : stack) {
    if (!contains(stack_, c)) {
      if (c->parentViewController()) c->removeFromParentViewController();
      added.push_back(c);
    }
  }
  for (auto& c : added) addChildViewController(c);
  stack_ = std::move(stack);

  auto settle = [keep, removed, added] {
    for (auto& c : removed) {
      // A removed controller is detached only if its parent is still this one, since it may have
      // moved elsewhere before settle runs.
      if (c->parentViewController().get() == keep.get()) c->removeFromParentViewController();
    }
    for (auto& c : added) c->didMoveToParentViewController(keep.get());
  };
  // When the top does not change, or this controller's view is not loaded, the stack is swapped
  // without appearance callbacks or delegate calls.
  if (from == to || !isViewLoaded()) {
    if (isViewLoaded() && from && from != to && from->isViewLoaded() && from->view()->superview() == view()) {
      from->view()->removeFromSuperview();
    }
    if (to && isViewLoaded()) install(to);
    syncBar();
    settle();
    return;
  }

  // Appearance callbacks are sent only while this controller is appearing or appeared; the value
  // is captured so the end calls match the begin calls.
  bool showing = isShowing();
  auto d = delegate();
  if (to && d) d->willShowViewController(*this, *to, animated);
  if (showing) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  if (to) {
    install(to);
  } else {
    syncBar();
  }
  std::weak_ptr<NavigationControllerDelegate> weakDelegate = delegate_;
  runTransition(animated, [keep, from, to, showing, animated, settle, weakDelegate] {
    // The leaving view is removed only if it is still in this view; the end callbacks come before
    // settle's parent moves, and didShow comes last.
    if (from && from->isViewLoaded() && from->view()->superview() == keep->view()) {
      from->view()->removeFromSuperview();
    }
    if (showing) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    settle();
    if (auto d = weakDelegate.lock(); d && to) d->didShowViewController(*keep, *to, animated);
  });
}

}  // namespace ui
