// ui::NavigationController: a stack of controllers, the top one's view shown under a navigation
// bar. Pushing and popping change the stack at once and run the appearance callbacks (the
// leaving controller's will-disappear, the arriving one's will-appear, then the did- pair when
// the transition ends: at once, or kTransitionDuration later on the clock when animated). Only
// the top controller's view is loaded, and only once this controller's view appears or is laid
// out, as on the phone: a root covered by a push before then never loads its view.
//
// Ownership: held by shared_ptr; owns the controllers on its stack (their parent). Threads: main
// thread only. Failure: pushing nothing, or a controller already on a stack, is ignored with a
// log line; popping the root gives nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

namespace ui {

class NavigationController;

// Every method is optional.
class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController& /*navigationController*/, ViewController& /*viewController*/,
                                      bool /*animated*/) {}
  virtual void didShowViewController(NavigationController& /*navigationController*/, ViewController& /*viewController*/,
                                     bool /*animated*/) {}
};

class NavigationController : public ViewController {
  NS_DECLARE_CLASS(NavigationController)
 public:
  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> rootViewController);

  std::vector<std::shared_ptr<ViewController>> viewControllers() const;
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  std::shared_ptr<ViewController> topViewController() const;
  // The top controller's presented controller when there is one, else the top controller.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The controller popped, or nullptr at the root.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The controllers popped, top last.
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  // Nothing when controller is not on the stack.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                   bool animated);

  // Made on first use.
  const std::shared_ptr<NavigationBar>& navigationBar();
  // The bar when it has been made, else nullptr.
  std::shared_ptr<NavigationBar> existingNavigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
  void setNavigationBarHidden(bool hidden, bool animated);

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& d) { delegate_ = d; }

  void loadView() override;
  void viewDidLoad() override;
  // The top controller's view comes into this one when it appears or is first laid out.
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  // The shown controller's view: under the bar or below it (edgesForExtendedLayout), with its
  // scroll view's top inset adjusted (automaticallyAdjustsScrollViewInsets).
  void viewDidLayoutSubviews() override;

 protected:
  // Only the top controller hears the navigation controller's appearance.
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  // Replaces the stack and the shown controller: from leaves, to arrives.
  void transition(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
  void install(const std::shared_ptr<ViewController>& controller);
  void installTopIfNeeded();
  // The bar shows the stack's items; the top controller's view is placed for it.
  void syncBar();
  void placeShown();
  bool isShowing() const;

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
