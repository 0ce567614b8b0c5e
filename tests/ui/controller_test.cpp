/*
 * Tests view controllers, navigation stacks, modal presentation, child containment, the responder
 * chain and the application lifecycle. Each Page appends "name.callback" to the global gLog, and
 * takeLog returns the log and clears it, so a test can compare the exact order of appearance
 * callbacks after each step. The fixture clears the log and resets the shared application before
 * it builds a window at the screen bounds, and resets again afterwards. Animated transitions
 * finish only when clock_ passes ui::kTransitionDuration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/describe.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using ui::NavigationController;
using ui::ViewController;

// Shared by every Page instance. Tests compare the order of its entries, so each one is prefixed
// with the page's name.
std::vector<std::string> gLog;

class Page : public ViewController {
 public:
  // The title is the name, which is what describe() prints for each stack entry.
  explicit Page(std::string name) : name_(std::move(name)) { setTitle(name_); }
  void viewDidLoad() override { gLog.push_back(name_ + ".load"); }
  void viewWillAppear(bool) override { gLog.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { gLog.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { gLog.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { gLog.push_back(name_ + ".didDisappear"); }

 private:
  std::string name_;
};

class Controllers : public qmtest::MainLoopTest {
 protected:
  Controllers() {
    gLog.clear();
    ui::Application::resetForTesting();
    window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
  }
  ~Controllers() override { ui::Application::resetForTesting(); }

  // Returns the log so far and empties it, so the next comparison sees only the events of the next
  // step.
  std::vector<std::string> takeLog() {
    auto log = gLog;
    gLog.clear();
    return log;
  }

  std::shared_ptr<ui::Window> window_;
};

TEST_F(Controllers, ViewLoadsLazilyOnce) {
  auto screen = std::make_shared<Page>("A");
  EXPECT_FALSE(screen->isViewLoaded());
  // view() loads on first use and returns the same view later, so only one load is logged. The
  // frame is the main screen bounds.
  auto view = screen->view();
  EXPECT_EQ(view, screen->view());
  EXPECT_EQ((std::vector<std::string>{"A.load"}), takeLog());
  EXPECT_EQ(ui::Screen::mainScreen()->bounds(), view->frame());
  EXPECT_EQ(screen, view->nextResponder()) << "a root view answers to its controller";
}

TEST_F(Controllers, PushAndPopKeepAppearanceCallbacksInOrder) {
  auto a = std::make_shared<Page>("A");
  auto b = std::make_shared<Page>("B");
  auto nav = std::make_shared<NavigationController>(a);
  window_->setRootViewController(nav);
  window_->makeKeyAndVisible();
  EXPECT_EQ((std::vector<std::string>{"A.load", "A.willAppear", "A.didAppear"}), takeLog());

  // An animated push changes the stack at once and sends A.willDisappear, then B's load and
  // willAppear. The did-callbacks wait until the clock passes the transition duration, and then
  // the covered view is removed from its superview.
  nav->pushViewController(b, true);
  EXPECT_EQ(b, nav->topViewController()) << "the stack changes at once";
  EXPECT_EQ(nav, b->navigationController());
  EXPECT_EQ((std::vector<std::string>{"A.willDisappear", "B.load", "B.willAppear"}), takeLog());
  clock_->advance(ui::kTransitionDuration);
  EXPECT_EQ((std::vector<std::string>{"A.didDisappear", "B.didAppear"}), takeLog());
  EXPECT_FALSE(a->view()->superview()) << "the covered view leaves the screen";

  // A non-animated pop sends all four callbacks at once: both will-callbacks before both
  // did-callbacks. Popping when only the root is left returns null.
  EXPECT_EQ(b, nav->popViewControllerAnimated(false));
  EXPECT_EQ((std::vector<std::string>{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}), takeLog());
  EXPECT_EQ(nullptr, b->parentViewController());
  EXPECT_EQ(nullptr, nav->popViewControllerAnimated(false)) << "the root stays";
}

TEST_F(Controllers, OnlyTheTopViewLoadsWhenTheStackComesOnScreen) {
  // As at a launch that covers the root before the window shows: the root's view stays unloaded,
  // so nothing it would lay over the window at load time covers the screen pushed over it.
  auto a = std::make_shared<Page>("A");
  auto b = std::make_shared<Page>("B");
  auto nav = std::make_shared<NavigationController>(a);
  window_->setRootViewController(nav);
  nav->pushViewController(b, false);
  window_->makeKeyAndVisible();
  ns::RunLoop::main().runUntil([] { return false; }, 0);
  window_->layoutIfNeeded();
  EXPECT_FALSE(a->isViewLoaded());
  EXPECT_EQ((std::vector<std::string>{"B.load", "B.willAppear", "B.didAppear"}), takeLog());
  EXPECT_EQ(b->view()->superview(), nav->view());

  // The root's view loads when it comes back on screen.
  nav->popViewControllerAnimated(false);
  // A.load falls between B.willDisappear and A.willAppear. The root's view is loaded only when it
  // is about to appear.
  EXPECT_EQ((std::vector<std::string>{"B.willDisappear", "A.load", "A.willAppear", "B.didDisappear", "A.didAppear"}),
            takeLog());
  EXPECT_EQ(a->view()->superview(), nav->view());

  // A stack never shown loads its top's view at its first layout, and no other.
  auto c = std::make_shared<Page>("C");
  auto d = std::make_shared<Page>("D");
  auto offscreen = std::make_shared<NavigationController>(c);
  offscreen->pushViewController(d, false);
  takeLog();
  offscreen->view()->layoutIfNeeded();
  EXPECT_FALSE(c->isViewLoaded());
  EXPECT_TRUE(d->isViewLoaded());
  EXPECT_EQ(d->view()->superview(), offscreen->view());
}

TEST_F(Controllers, PopToRootReturnsThePoppedAndOnlyTheTopHearsOfIt) {
  auto a = std::make_shared<Page>("A");
  auto b = std::make_shared<Page>("B");
  auto c = std::make_shared<Page>("C");
  auto nav = std::make_shared<NavigationController>(a);
  window_->setRootViewController(nav);
  window_->makeKeyAndVisible();
  nav->pushViewController(b, false);
  nav->pushViewController(c, true);
  // The animated push of C is still pending at this point.
  nav->pushViewController(c, false);  // already on the stack: refused
  takeLog();
  // The pending push completes first (B.didDisappear, C.didAppear), then the pop runs. B is
  // already off screen, so only C and A get callbacks. The returned vector lists the popped
  // controllers from bottom to top.
  auto popped = nav->popToRootViewControllerAnimated(false);  // finishes the pending push first
  EXPECT_EQ((std::vector<std::shared_ptr<ViewController>>{b, c}), popped);
  EXPECT_EQ((std::vector<std::string>{"B.didDisappear", "C.didAppear", "C.willDisappear", "A.willAppear",
                                      "C.didDisappear", "A.didAppear"}),
            takeLog());
  EXPECT_EQ((std::vector<std::shared_ptr<ViewController>>{a}), nav->viewControllers());
}

TEST_F(Controllers, PresentAndDismissGoThroughTheRootOfTheHierarchy) {
  auto home = std::make_shared<Page>("Home");
  auto nav = std::make_shared<NavigationController>(home);
  window_->setRootViewController(nav);
  window_->makeKeyAndVisible();
  takeLog();

  auto sheet = std::make_shared<Page>("Sheet");
  auto sheetNav = std::make_shared<NavigationController>(sheet);
  bool presented = false;
  // The presenter is nav, the root of home's hierarchy, yet home still reports sheetNav as
  // presented. The completion waits for the transition. Sheet loads and prepares to appear before
  // Home is told it will disappear.
  home->presentViewController(sheetNav, true, [&] { presented = true; });
  EXPECT_EQ(nav, sheetNav->presentingViewController()) << "the root of the presenter's hierarchy presents";
  EXPECT_EQ(sheetNav, home->presentedViewController());
  EXPECT_EQ(nav, sheet->presentingViewController()) << "seen from inside the presented hierarchy too";
  EXPECT_EQ(window_, sheetNav->view()->window());
  EXPECT_FALSE(presented);
  clock_->advance(ui::kTransitionDuration);
  EXPECT_TRUE(presented);
  EXPECT_EQ((std::vector<std::string>{"Sheet.load", "Sheet.willAppear", "Home.willDisappear", "Sheet.didAppear",
                                      "Home.didDisappear"}),
            takeLog());

  auto other = std::make_shared<Page>("Other");
  bool refused = true;
  home->presentViewController(other, false, [&] { refused = false; });
  EXPECT_TRUE(refused) << "already presenting: refused, no completion";

  bool dismissed = false;
  // Dismissing from a controller inside the presented hierarchy works. Because it is not animated,
  // the completion has already run when the call returns. The links on both sides are cleared and
  // the view leaves its superview.
  sheet->dismissViewControllerAnimated(false, [&] { dismissed = true; });  // from inside
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(nullptr, nav->presentedViewController());
  EXPECT_EQ(nullptr, sheetNav->presentingViewController());
  EXPECT_EQ(nullptr, sheetNav->view()->superview());
  EXPECT_EQ((std::vector<std::string>{"Sheet.willDisappear", "Home.willAppear", "Sheet.didDisappear",
                                      "Home.didAppear"}),
            takeLog());
}

TEST_F(Controllers, NavigationBarAndItsOutline) {
  auto a = std::make_shared<Page>("首页");
  auto nav = std::make_shared<NavigationController>(a);
  auto background = std::make_shared<gfx::Image>(gfx::Size{320, 44}, 2, "navigationbar_background.png");
  ui::NavigationBar::appearance().setBackgroundImage(background, ui::BarMetrics::Default);
  // The bar is read after the appearance is set and reports the appearance's image. The appearance
  // is then reset so later tests do not inherit it.
  EXPECT_EQ(background, nav->navigationBar()->backgroundImage(ui::BarMetrics::Default)) << "from the appearance";
  ui::NavigationBar::resetAppearanceForTesting();
  nav->setNavigationBarHidden(true);
  nav->pushViewController(std::make_shared<Page>("Guide"), false);
  // describe() lists the stack from bottom to top with indices, marks the top entry, and notes a
  // hidden bar in its header.
  EXPECT_EQ(
      "UINavigationController bar hidden\n"
      "  [0] UIViewController title=\"首页\"\n"
      "  [1] UIViewController title=\"Guide\" (top)\n",
      ui::describe(*nav));
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  EXPECT_EQ("Guide", nav->navigationBar()->topItem()->title());
}

TEST_F(Controllers, ChildContainmentTellsTheChildAndTheResponderChainFollowsViews) {
  auto parent = std::make_shared<Page>("P");
  auto child = std::make_shared<Page>("C");
  parent->addChildViewController(child);
  parent->view()->addSubview(child->view());
  EXPECT_EQ(parent, child->parentViewController());
  // A root view's next responder is its controller, and that controller's next responder is the
  // superview of its view. So the button's chain reaches the child controller through the child's
  // view.
  EXPECT_EQ(parent->view(), child->nextResponder()) << "a controller answers to its view's superview";
  auto button = std::make_shared<ui::View>(gfx::Rect(0, 0, 10, 10));
  child->view()->addSubview(button);
  EXPECT_EQ(child, button->nextResponder()->nextResponder()) << "a view answers to its superview";
  child->removeFromParentViewController();
  EXPECT_EQ(nullptr, child->parentViewController());
  EXPECT_TRUE(parent->childViewControllers().empty());
}

// Logs each lifecycle callback. Launch returns true, so finishLaunching returns true as well.
class LaunchDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(ui::Application&, const ns::Dictionary&) override {
    events.push_back("launch");
    return true;
  }
  void applicationWillResignActive(ui::Application&) override { events.push_back("resign"); }
  void applicationDidEnterBackground(ui::Application&) override { events.push_back("background"); }
  void applicationWillEnterForeground(ui::Application&) override { events.push_back("foreground"); }
  void applicationDidBecomeActive(ui::Application&) override { events.push_back("active"); }
  std::vector<std::string> events;
};

TEST_F(Controllers, ApplicationLifecycleAndBackgroundTasks) {
  auto app = ui::Application::sharedApplication();
  auto delegate = std::make_shared<LaunchDelegate>();
  app->setDelegate(delegate);
  int foregroundNotes = 0;
  ns::NotificationCenter::defaultCenter().addObserverForName(ns::UIApplicationWillEnterForegroundNotification, nullptr,
                                                             [&](const ns::Notification&) { ++foregroundNotes; });
  // The expected log shows the order: finishLaunching sends launch then active, enterBackground
  // sends resign then background, and becomeActive ends with active. enterForeground leaves the
  // state Inactive and posts one will-enter-foreground notification.
  EXPECT_TRUE(app->finishLaunching());
  app->enterBackground();
  EXPECT_EQ(ui::ApplicationState::Background, app->applicationState());
  app->enterForeground();
  EXPECT_EQ(ui::ApplicationState::Inactive, app->applicationState());
  app->becomeActive();
  EXPECT_EQ((std::vector<std::string>{"launch", "active", "resign", "background", "foreground", "active"}),
            delegate->events);
  EXPECT_EQ(1, foregroundNotes);

  int expired = 0;
  ui::BackgroundTaskIdentifier task = 0;
  // The handler ends its own task through the captured identifier, which is assigned before
  // expireBackgroundTasks can call the handler. One expiry leaves no tasks.
  task = app->beginBackgroundTaskWithExpirationHandler([&] {
    ++expired;
    app->endBackgroundTask(task);
  });
  EXPECT_NE(ui::UIBackgroundTaskInvalid, task);
  EXPECT_EQ(1u, app->backgroundTaskCount());
  app->expireBackgroundTasks();
  EXPECT_EQ(1, expired);
  EXPECT_EQ(0u, app->backgroundTaskCount());
  app->endBackgroundTask(12345);  // unknown: nothing

  window_->makeKeyAndVisible();
  EXPECT_EQ(window_, app->keyWindow());
  auto second = std::make_shared<ui::Window>(gfx::Rect(0, 0, 10, 10));
  second->setHidden(false);
  EXPECT_EQ(2u, app->windows().size());
  // Releasing the only pointer to the second window drops it from windows(), so the list does not
  // hold it alive.
  second.reset();
  EXPECT_EQ(1u, app->windows().size()) << "a window that is gone is no longer listed";
}

}  // namespace
