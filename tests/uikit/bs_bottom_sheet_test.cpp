/*
 * Checks BSBottomSheet presenting a view or a view controller as a sheet that rises to the bottom
 * of a target view over a dark overlay holding a picture of the screen, together with its
 * dismissal, resizing and background refresh, the OptionsAndDefaults tables and
 * FindUIViewController's lookup. The BottomSheet fixture builds a 320x480 window at scale 1 with a
 * navigation controller around root_. It records the name and object of every show, hide and
 * resize notification. advance moves the test clock and then drains the main loop, so completions
 * and notifications run; most tests advance 0.3 seconds, the length these tests expect a
 * transition to take.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "src/uikit/find_ui_view_controller.h"
#include "src/uikit/options_and_defaults.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;
using namespace BSBottomSheet;

// The detail screen as the sheet shows it: records its appearance callbacks.
class Detail : public ui::ViewController {
 public:
  // Order of the appearance callbacks, so tests can tell which ran during presentation and which
  // waited for the animation.
  std::vector<std::string> events;
  void loadView() override { setView(std::make_shared<ui::View>(Rect(0, 0, 320, 300))); }
  void viewWillAppear(bool) override { events.push_back("willAppear"); }
  void viewDidAppear(bool) override { events.push_back("didAppear"); }
  void viewWillDisappear(bool) override { events.push_back("willDisappear"); }
  void viewDidDisappear(bool) override { events.push_back("didDisappear"); }
};

class BottomSheet : public qmtest::MainLoopTest {
 protected:
  BottomSheet() {
    // Resetting before the screen is set up clears screen, device and responder state left by an
    // earlier test; the destructor resets again.
    reset();
    ui::Screen::mainScreen()->setSizeForTesting({320, 480});
    ui::Screen::mainScreen()->setScaleForTesting(1);
    window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
    root_ = std::make_shared<ui::ViewController>();
    navigation_ = std::make_shared<ui::NavigationController>(root_);
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    root_->view()->setBackgroundColor(gfx::Color::rgba(0.2, 0.4, 0.8));
    for (const char* name : {kBottomSheetDidShowNotification, kBottomSheetDidHideNotification,
                             kBottomSheetWasResizedNotification}) {
      // The lambda captures this, so the destructor must remove the observer before the fixture
      // goes. Each notification's object is kept as a view controller so tests can check who
      // presented.
      ns::NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const ns::Notification& n) {
        posted_.push_back(n.name);
        objects_.push_back(n.object.objectAs<ui::ViewController>());
      });
    }
  }
  ~BottomSheet() override {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    reset();
  }
  static void reset() {
    ui::Screen::resetForTesting();
    ui::Device::resetForTesting();
    ui::Responder::resetForTesting();
  }

  // Presentations go into the navigation controller's view unless an option says otherwise, since
  // it is the top-most ancestor of root_.
  ui::ViewPtr target() const { return navigation_->view(); }
  ui::ViewPtr tagged(int64_t tag) const { return target()->viewWithTag(tag); }
  static ui::ViewPtr sheetOfHeight(double h) { return std::make_shared<ui::View>(Rect(0, 0, 320, h)); }
  // Runs the main loop's due work after moving the clock on.
  void advance(double seconds) {
    // Loops rather than running once, so blocks queued by other blocks in the same step also run
    // before the test checks.
    clock_->advance(seconds);
    while (ns::RunLoop::main().pendingBlockCount() > 0) ns::RunLoop::main().runOnce(0);
  }
  std::vector<std::string> takePosted() { return std::exchange(posted_, {}); }

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::vector<std::string> posted_;
  std::vector<std::shared_ptr<ui::ViewController>> objects_;
};

using Names = std::vector<std::string>;

TEST_F(BottomSheet, DefaultPresentationRisesOverTheTopMostControllerAndAnnouncesItselfAfterTheAnimation) {
  auto sheet = sheetOfHeight(300);
  int completions = 0;
  presentSheetView(root_, sheet, std::nullopt, [&] { ++completions; });

  EXPECT_EQ(target(), sheet->superview()) << "the navigation controller is the top-most ancestor";
  EXPECT_EQ(kBSSheetTag, sheet->tag());
  // With a 300-point sheet on a 480-point screen the sheet ends at y = 480 - 300 = 180, and its
  // starting centre 480 + 150 lies one sheet height below its final centre 180 + 150.
  EXPECT_EQ(Rect(0, 180, 320, 300), sheet->frame());
  EXPECT_EQ(gfx::Point(160, 480 + 150), std::get<gfx::Point>(sheet->presentationValue("position", ui::currentMediaTime())))
      << "starts one sheet height lower";
  EXPECT_EQ(unsigned{ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleTopMargin},
            sheet->autoresizingMask());
  auto layer = sheet->layer();
  EXPECT_EQ(gfx::Color::blackColor(), layer->shadowColor());
  EXPECT_EQ(gfx::Size(0, -2), layer->shadowOffset());
  EXPECT_EQ(5, layer->shadowRadius());
  EXPECT_EQ(0.8, layer->shadowOpacity());
  EXPECT_TRUE(layer->shouldRasterize());

  auto overlay = tagged(kBSOverlayTag);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(Rect(0, 0, 320, 480), overlay->frame());
  EXPECT_EQ(gfx::Color::blackColor(), overlay->backgroundColor());
  EXPECT_TRUE(overlay->isUserInteractionEnabled());
  auto subviews = target()->subviews();
  EXPECT_EQ(sheet, subviews.back()) << "the sheet sits above the overlay";
  EXPECT_EQ(overlay, subviews[subviews.size() - 2]);

  auto screenshot = std::dynamic_pointer_cast<ui::ImageView>(overlay->viewWithTag(kBSScreenshotTag));
  ASSERT_TRUE(screenshot && screenshot->image());
  EXPECT_EQ(gfx::Size(320, 480), screenshot->image()->size());
  EXPECT_EQ(0.5, screenshot->alpha());
  gfx::Pixel blue = screenshot->image()->colorAtPixel(160, 300);
  // The root's colour 0.2, 0.4, 0.8 scaled to 255 gives 51, 102, 204; pixel (160, 300) lies under
  // the sheet, so seeing that colour shows the sheet is not in the picture.
  EXPECT_EQ(gfx::Pixel({51, 102, 204, 255}), blue) << "the screen shows through, not the sheet";
  EXPECT_FALSE(overlay->isHidden());
  EXPECT_FALSE(sheet->isHidden());

  auto button = std::dynamic_pointer_cast<ui::Button>(overlay->viewWithTag(kBSDismissButtonTag));
  ASSERT_TRUE(button);
  // The dismiss button covers only the dim area above the sheet, from 0 down to its top at 180.
  EXPECT_EQ(Rect(0, 0, 320, 180), button->frame());

  // Nothing is posted at 0.29 seconds and the show arrives by 0.31, pinning the animation to about
  // 0.3 seconds.
  advance(0.29);
  EXPECT_TRUE(takePosted().empty());
  EXPECT_EQ(0, completions);
  advance(0.02);
  EXPECT_EQ(Names{kBottomSheetDidShowNotification}, takePosted());
  EXPECT_EQ(root_, objects_.back()) << "the presenting controller is the notification's object";
  EXPECT_EQ(1, completions);
}

TEST_F(BottomSheet, TapOnTheDimAreaDismissesUnlessCancellingIsDisabled) {
  struct Case {
    bool disableCancel;
    bool dismissed;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disableCancel);
    auto sheet = sheetOfHeight(300);
    presentSheetView(root_, sheet, ns::Dictionary{{kBSBottomSheetOptionDisableCancel, c.disableCancel}});
    advance(0.3);
    EXPECT_EQ(!c.disableCancel, tagged(kBSDismissButtonTag) != nullptr);
    takePosted();

    // Point (160, 100) is in the dim area above the sheet's top at 180; (160, 300) is on the sheet
    // itself.
    window_->tap({160, 100});
    window_->tap({160, 300});  // on the sheet: never a dismissal
    advance(0.3);
    EXPECT_EQ(c.dismissed, sheet->superview() == nullptr);
    EXPECT_EQ(c.dismissed, tagged(kBSOverlayTag) == nullptr);
    EXPECT_EQ(c.dismissed ? Names{kBottomSheetDidHideNotification} : Names{}, takePosted());

    // Dismissing at the end of each case clears the sheet that stayed up when cancelling was
    // disabled, so the next case starts with nothing presented.
    dismissBottomSheetView(root_);
    advance(0.3);
    takePosted();
  }
}

TEST_F(BottomSheet, TransitionStylesSlideOrFadeEachWay) {
  struct Case {
    int64_t style;
    double startY, startAlpha;  // at presentation
    double leaveY, leaveAlpha;  // what the sheet is animating to while it leaves
  } cases[] = {
      {BSBottomSheetTransitionStyleSlideUp, 480, 1, 480, 1},
      {BSBottomSheetTransitionStyleFadeInOut, 180, 0, 180, 0},
      {BSBottomSheetTransitionStyleFadeIn, 180, 0, 180, 1},
      {BSBottomSheetTransitionStyleFadeOut, 180, 1, 180, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    auto sheet = sheetOfHeight(300);
    presentSheetView(root_, sheet, ns::Dictionary{{kBSBottomSheetTransitionStyle, c.style}});
    const double t0 = ui::currentMediaTime();
    // Subtracting half the 300-point height turns the centre into the top edge, so 480 means
    // starting just below the screen and 180 means starting in place.
    EXPECT_EQ(c.startY, std::get<gfx::Point>(sheet->presentationValue("position", t0)).y - 150);
    EXPECT_EQ(c.startAlpha, ui::numberOf(sheet->presentationValue("opacity", t0)));
    advance(0.3);
    EXPECT_EQ(Rect(0, 180, 320, 300), sheet->frame());
    EXPECT_EQ(1, sheet->alpha());
    EXPECT_EQ(Names{kBottomSheetDidShowNotification}, takePosted());

    // The frame and alpha read right after dismissal are the end values the leave animation runs
    // to: FadeIn leaves at full alpha, FadeOut and FadeInOut fade to 0, and SlideUp drops to 480.
    dismissBottomSheetView(root_);
    EXPECT_EQ(c.leaveY, sheet->frame().origin.y);
    EXPECT_EQ(c.leaveAlpha, sheet->alpha());
    EXPECT_EQ(target(), sheet->superview()) << "removed only when the animation ends";
    advance(0.3);
    EXPECT_EQ(nullptr, sheet->superview());
    EXPECT_EQ(Names{kBottomSheetDidHideNotification}, takePosted());
  }
}

TEST_F(BottomSheet, ControllerSheetDismissedFromInsideRunsTheDismissBlockOnce) {
  auto detail = std::make_shared<Detail>();
  int completions = 0, dismissals = 0, dismissCompletions = 0;
  // The first closure counts completion of the presentation and the second counts the dismiss
  // block, which the test expects to run once however many dismissals are asked for.
  presentSheetViewController(root_, detail, std::nullopt, [&] { ++completions; }, [&] { ++dismissals; });
  EXPECT_EQ(navigation_, detail->parentViewController());
  EXPECT_EQ(Names{"willAppear"}, detail->events);
  advance(0.3);
  EXPECT_EQ((Names{"willAppear", "didAppear"}), detail->events);
  EXPECT_EQ(1, completions);
  takePosted();

  // The detail screen's close button: the controller it finds is the sheet's, which forwards.
  auto closeButton = std::make_shared<ui::View>(Rect(10, 10, 40, 40));
  detail->view()->addSubview(closeButton);
  auto owner = FindUIViewController::containingViewController(closeButton);
  ASSERT_EQ(detail, owner);
  dismissBottomSheetViewWithCompletion(owner, [&] { ++dismissCompletions; });
  // This request arrives while the first dismissal animates and must not run the dismiss block or
  // willDisappear a second time.
  dismissBottomSheetView(root_);  // a second request while the first runs
  EXPECT_EQ((Names{"willAppear", "didAppear", "willDisappear"}), detail->events);
  advance(0.3);
  EXPECT_EQ(1, dismissals);
  EXPECT_EQ(1, dismissCompletions);
  EXPECT_EQ(nullptr, detail->parentViewController());
  EXPECT_EQ(nullptr, detail->view()->superview());
  EXPECT_EQ((Names{"willAppear", "didAppear", "willDisappear", "didDisappear"}), detail->events);
  // The hide notification names the presenting controller, not the detail screen.
  EXPECT_EQ(root_, objects_.back());

  dismissBottomSheetView(detail);  // no longer presented: nothing to forward, nothing to run
  advance(0.3);
  EXPECT_EQ(1, dismissals);
}

// The expected matrices written out (row-vector convention): t1 is perspective, then a 0.95
// scale, then a tilt of a degrees about x; t2 is perspective, a lift of ty, then scale s.
gfx::Transform3D tilted(double degrees) {
  // Degrees to radians: 15 degrees gives c = 0.9659 and s = 0.2588, so m22 = 0.9176, m23 = 0.2588
  // and m24 = -0.000288.
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  gfx::Transform3D t;
  t.m11 = 0.95;
  t.m22 = 0.95 * c, t.m23 = s, t.m24 = -s / 900;
  t.m32 = -0.95 * s, t.m33 = c, t.m34 = -c / 900;
  return t;
}
gfx::Transform3D settled(double ty, double scale) {
  gfx::Transform3D t;
  // Translation sits in the fourth row under the row-vector convention; on the phone ty is 480 *
  // -0.08 = -38.4.
  t.m11 = scale, t.m22 = scale, t.m34 = -1.0 / 900, t.m42 = ty;
  return t;
}

// Compares element by element within 1e-4, since the expected values come from sine and cosine;
// ASSERT here leaves only this helper, not the calling test.
void expectNear(const gfx::Transform3D& expected, const ui::AnimationValue& value) {
  ASSERT_TRUE(std::holds_alternative<gfx::Transform3D>(value));
  const auto& actual = std::get<gfx::Transform3D>(value);
  const double e[] = {expected.m11, expected.m12, expected.m13, expected.m14, expected.m21, expected.m22,
                      expected.m23, expected.m24, expected.m31, expected.m32, expected.m33, expected.m34,
                      expected.m41, expected.m42, expected.m43, expected.m44};
  const double a[] = {actual.m11, actual.m12, actual.m13, actual.m14, actual.m21, actual.m22, actual.m23, actual.m24,
                      actual.m31, actual.m32, actual.m33, actual.m34, actual.m41, actual.m42, actual.m43, actual.m44};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(e[i], a[i], 1e-4) << "element " << i;
}

TEST_F(BottomSheet, PushBackTiltsThenShrinksTheScreenAndBringsItForward) {
  struct Case {
    ui::UserInterfaceIdiom idiom;
    double degrees, lift;
    Rect sheetFrame;
  } cases[] = {
      {ui::UserInterfaceIdiom::Phone, 15, 480 * -0.08, Rect(0, 180, 320, 300)},
      {ui::UserInterfaceIdiom::Pad, 7.5, 480 * -0.04, Rect(60, 180, 200, 300)},
  };
  // On the pad the 200-point sheet keeps its width and is centred at (320 - 200) / 2 = 60; on the
  // phone it is stretched to the 320-point screen.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.idiom));
    ui::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
    auto sheet = std::make_shared<ui::View>(Rect(0, 0, 200, 300));
    presentSheetView(root_, sheet, ns::Dictionary{{kBSBottomSheetOptionParentScale, 0.9}});
    EXPECT_EQ(c.sheetFrame, sheet->frame());
    auto screenshot = tagged(kBSScreenshotTag);
    ASSERT_TRUE(screenshot);
    auto pushed = screenshot->layer()->animationForKey("pushedBackAnimation");
    ASSERT_TRUE(pushed);
    EXPECT_EQ(0.3, pushed->duration());
    // Kept after completion, which is why the picture still reads the settled transform five
    // seconds later.
    EXPECT_FALSE(pushed->isRemovedOnCompletion());
    const double t0 = ui::currentMediaTime();
    expectNear(gfx::Transform3D::identity(), screenshot->presentationValue("transform", t0));
    expectNear(tilted(c.degrees), screenshot->presentationValue("transform", t0 + 0.15));
    expectNear(settled(c.lift, 0.9), screenshot->presentationValue("transform", t0 + 0.3));
    advance(0.3);
    expectNear(settled(c.lift, 0.9), screenshot->presentationValue("transform", t0 + 5));  // it stays pushed back

    dismissBottomSheetView(root_);
    const double t1 = ui::currentMediaTime();
    ASSERT_TRUE(screenshot->layer()->animationForKey("bringForwardAnimation"));
    // The bring-forward animation runs the push-back in reverse: settled at the start, tilted at
    // the half, identity at 0.3 seconds.
    expectNear(settled(c.lift, 0.9), screenshot->presentationValue("transform", t1));  // from where it was
    expectNear(tilted(c.degrees), screenshot->presentationValue("transform", t1 + 0.15));
    expectNear(gfx::Transform3D::identity(), screenshot->presentationValue("transform", t1 + 0.3));
    EXPECT_EQ(1, screenshot->alpha());
    advance(0.3);
  }
}

TEST_F(BottomSheet, WithoutPushBackTheScreenOnlyDims) {
  auto sheet = sheetOfHeight(300);
  presentSheetView(root_, sheet,
                   ns::Dictionary{{kBSBottomSheetOptionPushParentBack, false}, {kBSBottomSheetOptionParentAlpha, 0.2}});
  auto screenshot = tagged(kBSScreenshotTag);
  // The single animation key is the alpha change to the 0.2 given as the parent alpha option; no
  // transform is animated.
  EXPECT_TRUE(screenshot->layer()->animationKeys().size() == 1) << "the alpha only";
  EXPECT_EQ(0.2, screenshot->alpha());
  advance(0.3);
  dismissBottomSheetView(root_);
  advance(0.3);
  EXPECT_EQ((Names{kBottomSheetDidShowNotification, kBottomSheetDidHideNotification}), takePosted());
}

TEST_F(BottomSheet, ResizingKeepsTheSheetOnTheBottomEdge) {
  auto sheet = sheetOfHeight(300);
  presentSheetView(root_, sheet);
  advance(0.3);
  takePosted();
  resizeSheetView(root_, {320, 400});
  // Growing to 400 points moves the top to 480 - 400 = 80 at once, and the dismiss button shrinks
  // to match; only the notification waits for the animation.
  EXPECT_EQ(Rect(0, 80, 320, 400), sheet->frame());
  EXPECT_EQ(Rect(0, 0, 320, 80), tagged(kBSDismissButtonTag)->frame());
  EXPECT_TRUE(takePosted().empty());
  advance(0.3);
  EXPECT_EQ(Names{kBottomSheetWasResizedNotification}, takePosted());
}

TEST_F(BottomSheet, RotationAndUpdateBackgroundRetakeThePictureOfTheScreen) {
  presentSheetView(root_, sheetOfHeight(300));
  advance(0.3);
  auto screenshot = std::dynamic_pointer_cast<ui::ImageView>(tagged(kBSScreenshotTag));
  auto first = screenshot->image();

  root_->view()->setBackgroundColor(gfx::Color::redColor());
  updateBackground(root_);
  EXPECT_EQ(gfx::Pixel({255, 0, 0, 255}), screenshot->image()->colorAtPixel(10, 400));
  // The same image view gets the new picture, so references to it stay valid.
  EXPECT_EQ(screenshot, tagged(kBSScreenshotTag)) << "retaken into the same picture view";

  root_->view()->setBackgroundColor(gfx::Color::greenColor());
  ui::Device::currentDevice()->setOrientation(ui::DeviceOrientation::LandscapeLeft);
  // A change of orientation retakes the picture at once while the sheet is shown.
  EXPECT_EQ(gfx::Pixel({0, 255, 0, 255}), screenshot->image()->colorAtPixel(10, 400));

  dismissBottomSheetView(root_);
  advance(0.3);
  auto afterDismissal = screenshot->image();
  ui::Device::currentDevice()->setOrientation(ui::DeviceOrientation::Portrait);
  // Once the sheet is dismissed, a rotation leaves the picture object as it was.
  EXPECT_EQ(afterDismissal, screenshot->image()) << "no longer observed";
}

TEST_F(BottomSheet, OptionsPickTheTargetAndTheBackgroundView) {
  // Without traversal the sheet goes into the receiver's own view.
  auto sheet = sheetOfHeight(100);
  presentSheetView(root_, sheet, ns::Dictionary{{kBSBottomSheetOptionTraverseParentHierarchy, false}});
  EXPECT_EQ(root_->view(), sheet->superview());
  // Placed at the bottom of root_'s own view: its height less the 100-point sheet.
  EXPECT_EQ(root_->view()->bounds().size.height - 100, sheet->frame().origin.y);
  advance(0.3);
  dismissBottomSheetView(root_);
  advance(0.3);
  EXPECT_EQ(nullptr, sheet->superview());

  // A background view of the caller's, with a view of its own ahead of the picture.
  auto background = std::make_shared<ui::View>();
  auto decoration = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  background->addSubview(decoration);
  presentSheetView(root_, sheetOfHeight(300), ns::Dictionary{{kBSBottomSheetOptionBackgroundView, background}});
  // The caller's background view becomes the overlay itself; the screenshot goes inside it and is
  // animated, while the caller's decoration view is left without animations.
  EXPECT_EQ(background, tagged(kBSOverlayTag));
  advance(0.3);
  dismissBottomSheetView(root_);
  EXPECT_TRUE(background->viewWithTag(kBSScreenshotTag)->layer()->animationForKey("bringForwardAnimation"));
  EXPECT_TRUE(decoration->layer()->animationKeys().empty());
  advance(0.3);

  // Given again with cancelling disabled: its old dismiss button does not survive.
  presentSheetView(root_, sheetOfHeight(300),
                   ns::Dictionary{{kBSBottomSheetOptionBackgroundView, background},
                                  {kBSBottomSheetOptionDisableCancel, true}});
  // A reused background view must not keep the dismiss button from the earlier presentation when
  // cancelling is now disabled.
  EXPECT_EQ(nullptr, background->viewWithTag(kBSDismissButtonTag));
}

TEST_F(BottomSheet, PresentingAViewAlreadyInTheTargetDoesNothing) {
  auto inside = sheetOfHeight(300);
  target()->addSubview(inside);
  presentSheetView(root_, inside);
  // A view already inside the target is not presented: no overlay appears and no show notification
  // follows.
  EXPECT_EQ(nullptr, tagged(kBSOverlayTag));
  advance(0.3);
  EXPECT_TRUE(takePosted().empty());

  int completions = 0;
  // Dismissing then still calls the completion once, though nothing was shown.
  dismissBottomSheetViewWithCompletion(root_, [&] { ++completions; });
  advance(0.3);
  EXPECT_EQ(1, completions);
  EXPECT_TRUE(takePosted().empty()) << "nothing was hidden";
}

TEST(OptionsAndDefaults, AnOptionOverridesItsDefaultUntilTheTablesAreReplaced) {
  auto object = std::make_shared<ui::View>();
  using OptionsAndDefaults::od_optionOrDefaultForKey;
  EXPECT_TRUE(od_optionOrDefaultForKey(*object, "a").isNil());
  // The first dictionary holds options and the second defaults; an option wins over a default of
  // the same key.
  OptionsAndDefaults::od_registerOptions(*object, ns::Dictionary{{"a", 1}}, ns::Dictionary{{"a", 2}, {"b", 3}});
  EXPECT_EQ(ns::Value(1), od_optionOrDefaultForKey(*object, "a"));
  EXPECT_EQ(ns::Value(3), od_optionOrDefaultForKey(*object, "b"));
  EXPECT_TRUE(od_optionOrDefaultForKey(*object, "c").isNil());
  // Registering again replaces both tables: with no options, the earlier option a is gone rather
  // than kept.
  OptionsAndDefaults::od_registerOptions(*object, std::nullopt, ns::Dictionary{{"b", 4}});
  EXPECT_TRUE(od_optionOrDefaultForKey(*object, "a").isNil());
  EXPECT_EQ(ns::Value(4), od_optionOrDefaultForKey(*object, "b"));
  EXPECT_TRUE(od_optionOrDefaultForKey(*std::make_shared<ui::View>(), "b").isNil()) << "tables are per object";
}

TEST_F(BottomSheet, ContainingViewControllerAnswersForContainers) {
  auto inRoot = std::make_shared<ui::View>();
  root_->view()->addSubview(inRoot);
  EXPECT_EQ(root_, FindUIViewController::containingViewController(inRoot));
  auto deeper = std::make_shared<ui::View>();
  inRoot->addSubview(deeper);
  EXPECT_EQ(root_, FindUIViewController::containingViewController(deeper));
  EXPECT_EQ(root_, FindUIViewController::containingViewController(root_->view()))
      << "a root view inside the navigation controller's view: its visible controller";

  auto first = std::make_shared<ui::ViewController>();
  auto second = std::make_shared<ui::ViewController>();
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({first, second});
  tabs->setSelectedIndex(1);
  // For a tab bar controller, the selected child answers for its own view.
  EXPECT_EQ(second, FindUIViewController::containingViewController(second->view()));

  auto lone = std::make_shared<ui::View>();
  EXPECT_EQ(nullptr, FindUIViewController::containingViewController(lone));
  // A view outside any controller, and a null view, both give nullptr.
  EXPECT_EQ(nullptr, FindUIViewController::containingViewController(nullptr));
}

}  // namespace
