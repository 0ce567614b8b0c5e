// ui::ViewController: manages one screen's view: loads it lazily (loadView, then viewDidLoad),
// tells it when it appears and disappears, holds child controllers, presents and dismisses other
// controllers modally, and carries the navigation item its navigation bar shows.
//
// Appearance callbacks come in pairs and never twice in a row (will-appear, did-appear,
// will-disappear, did-disappear); a controller forwards them to its children whose views are in
// its own. Animated transitions (present, dismiss, push, pop) end kTransitionDuration seconds of
// clock time later, on the main run loop; unanimated ones end at once.
//
// Ownership: held by shared_ptr. A controller owns its view, its children and the controller it
// presents; the parent and the presenting controller are back references (the parent clears its
// children's when it goes). Threads: main thread only. Failure: presenting while already
// presenting, or pushing a controller that already has a parent, is refused with a log line and
// no completion, as on the platform.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_item.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"

namespace ns {
class Timer;
}

namespace ui {

class NavigationController;

inline constexpr double kTransitionDuration = 0.35;

// The platform's rectangle edges, for the edges a controller's view extends under bars.
enum RectEdge : unsigned {
  UIRectEdgeNone = 0,
  UIRectEdgeTop = 1 << 0,
  UIRectEdgeLeft = 1 << 1,
  UIRectEdgeBottom = 1 << 2,
  UIRectEdgeRight = 1 << 3,
  UIRectEdgeAll = 15,
};

class ViewController : public Responder {
  NS_DECLARE_CLASS(ViewController)
 public:
  using Completion = std::function<void()>;
  enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

  ViewController();
  // The nib the screen's view is described by; loadView of the screen builds it.
  explicit ViewController(std::string nibName);
  ~ViewController() override;

  const std::string& nibName() const { return nibName_; }

  // Loads the view on first use.
  ViewPtr view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(ViewPtr view);
  // Makes the view: from the nib named nibName() (nib.h) with this controller as owner (its
  // "view" outlet, else the nib's first view), else a plain view the size of the main screen.
  // A nib that fails to load is logged and gives the plain view.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual bool shouldAutorotate() const { return true; }
  // A mask of interface orientations (bit per orientation value); portrait by default.
  virtual unsigned supportedInterfaceOrientations() const { return 1u << 1; }

  // Also the navigation item's title.
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<NavigationItem>& navigationItem() const { return navigationItem_; }

  // Under a navigation bar: the view extends under a translucent bar on these edges (all by
  // default); with none it starts below the bar.
  unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
  void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
  // When the view extends under the bar, a scroll view that is the view or its first subview
  // gets the bar's height (and the status bar's) as its top inset. On by default.
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsScrollViewInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { adjustsScrollViewInsets_ = adjusts; }

  // --- Containment
  std::shared_ptr<ViewController> parentViewController() const;
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  // Calls willMoveToParentViewController(this) on the child; the caller adds its view and calls
  // the child's didMoveToParentViewController.
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  // Calls didMoveToParentViewController(nullptr) after leaving.
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
  // The nearest navigation controller among this controller and its ancestors.
  std::shared_ptr<NavigationController> navigationController() const;

  // --- Appearance
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }

  // --- Modal presentation. The presentation belongs to the top-most ancestor of the receiver,
  // which becomes the presented controller's presentingViewController.
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             Completion completion = nullptr);
  // Dismisses what this controller (or an ancestor) presents; from a presented controller,
  // dismisses it.
  void dismissViewControllerAnimated(bool animated, Completion completion = nullptr);
  // The controller this one (or an ancestor) presents.
  std::shared_ptr<ViewController> presentedViewController() const;
  // The controller that presents this one (or an ancestor of it).
  std::shared_ptr<ViewController> presentingViewController() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // The view's superview, else the parent, else the presenting controller.
  std::shared_ptr<Responder> nextResponder() const override;

 protected:
  // The children the appearance callbacks reach (those whose views are inside this view).
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;
  // Runs finish now, or after kTransitionDuration on the clock when animated; a newer transition
  // of this controller first finishes a pending one.
  void runTransition(bool animated, std::function<void()> finish);
  void finishPendingTransition();

 private:
  std::shared_ptr<ViewController> self();
  ViewController* rootAncestor();

  std::string nibName_;
  std::string title_;
  ViewPtr view_;
  std::shared_ptr<NavigationItem> navigationItem_;
  unsigned edgesForExtendedLayout_ = UIRectEdgeAll;
  bool adjustsScrollViewInsets_ = true;
  ViewController* parent_ = nullptr;  // cleared by the parent when it goes
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  // Whether presenting made this controller disappear (so dismissing makes it appear again).
  bool hiddenByPresentation_ = false;
  std::shared_ptr<ns::Timer> transitionTimer_;
  std::function<void()> pendingFinish_;
};

}  // namespace ui
