// The progress overlay: layout of its box, indicators by mode, showing and hiding on the clock
// (grace and minimum show times, the delayed hide), tasks, the class helpers, orientation and
// drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/recording_context.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"
#include "src/uikit/grv_progress_hud.h"
#include "src/uikit/pg_progress_hud.h"
#include "src/uikit/pg_progress_views.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// Records how often the delegate is told of a hide and the HUD's alpha at that moment; -1 means it
// was never called, and a later call overwrites the alpha.
class Watcher : public PGProgressHUDDelegate {
 public:
  void hudWasHidden(PGProgressHUD& hud) override {
    ++hidden;
    lastAlpha = hud.alpha();
  }
  int hidden = 0;
  double lastAlpha = -1;
};

// Hosts every HUD in a 320 x 568 view. Application and device are reset on both sides of each
// test, so a status-bar or device orientation set by one test cannot reach the next.
class HUDTest : public qmtest::MainLoopTest {
 protected:
  HUDTest() : host_(std::make_shared<ui::View>(Rect(0, 0, 320, 568))) {
    ui::Application::resetForTesting();
    ui::Device::resetForTesting();
  }
  ~HUDTest() override {
    ui::Application::resetForTesting();
    ui::Device::resetForTesting();
  }

  // Flushing pending passes after the class helper makes layout run now, so frames and sizes read
  // straight after are final.
  std::shared_ptr<PGProgressHUD> shown(bool animated = false) {
    auto hud = PGProgressHUD::showHUDAddedTo(host_, animated);
    ui::View::flushPendingPasses();
    return hud;
  }
  // Moves the fixture's clock; the grace, minimum-show and delayed-hide timers and the end of a
  // fade all fire only through this.
  void advance(double seconds) { clock_->advance(seconds); }

  ui::ViewPtr host_;
};

// Widths by the font model: a CJK character is 1 em, bold adds 5 %; heights are 1.2 em; both
// rounded up. "已保存" in bold 16 is 50.4 -> 51 by 19.2 -> 20; "第二行" in bold 12 is 37.8 -> 38 by
// 14.4 -> 15.
TEST_F(HUDTest, TextOnlyBoxIsTheLabelPlusTheMarginsWithoutPadding) {
  auto hud = shown();
  hud->setMode(PGProgressHUDModeText);
  hud->setLabelText("已保存");
  ui::View::flushPendingPasses();

  EXPECT_EQ(hud->indicator(), nullptr);
  // 51 + 2 x 20 = 91 wide and 20 + 2 x 20 = 60 high; the HUD view itself covers the whole host and
  // only the drawn box has this size.
  EXPECT_EQ(hud->size(), (gfx::Size{91, 60}));
  EXPECT_EQ(hud->frame(), host_->bounds());
  // y = round((568 - 60) / 2) + 20; x = round((320 - 51) / 2).
  EXPECT_EQ(hud->label()->frame(), Rect(135, 274, 51, 20));
  // An empty details label takes no height, so nothing is stacked below the label.
  EXPECT_EQ(hud->detailsLabel()->frame().size.height, 0);
}

TEST_F(HUDTest, IndicatorLabelAndDetailsStackWithPaddingAndOffsets) {
  auto hud = shown();
  hud->setLabelText("已保存");
  hud->setDetailsLabelText("第二行");
  hud->setYOffset(-32);
  hud->setXOffset(10);
  hud->setNeedsLayout();
  ui::View::flushPendingPasses();

  // 37 + 4 + 20 + 4 + 15 = 80 high, 51 wide, plus 2 x 20 each way.
  EXPECT_EQ(hud->size(), (gfx::Size{91, 120}));
  // round(448 / 2) = 224, plus the 20 margin, less the -32 offset: the content starts at y = 212.
  double top = std::round((568 - 120) / 2.0) + 20 - 32;
  // The 37-point spinner is centred at round((320 - 37) / 2) = 142; the label sits 37 + 4 below it
  // and the details 37 + 4 + 20 + 4 = 65 below, each moved right by the x offset of 10.
  EXPECT_EQ(hud->indicator()->frame(), Rect(142 + 10, top, 37, 37));
  EXPECT_EQ(hud->label()->frame(), Rect(135 + 10, top + 41, 51, 20));
  EXPECT_EQ(hud->detailsLabel()->frame(), Rect(141 + 10, top + 65, 38, 15));

  // Square takes the larger side for both: max(91, 120) = 120.
  hud->setSquare(true);
  hud->setNeedsLayout();
  ui::View::flushPendingPasses();
  EXPECT_EQ(hud->size(), (gfx::Size{120, 120}));

  hud->setSquare(false);
  // The minimum only widens the box to 150; the height of 120 already exceeds 100 and stays.
  hud->setMinSize({150, 100});
  hud->setNeedsLayout();
  ui::View::flushPendingPasses();
  EXPECT_EQ(hud->size(), (gfx::Size{150, 120}));
}

TEST_F(HUDTest, ModesPickTheirIndicators) {
  auto hud = shown();
  // The default mode gives a large white spinner that is already animating.
  auto* spinner = dynamic_cast<ui::ActivityIndicatorView*>(hud->indicator().get());
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_EQ(spinner->style(), ui::ActivityIndicatorViewStyle::WhiteLarge);

  hud->setMode(PGProgressHUDModeAnnularDeterminate);
  auto ring = std::dynamic_pointer_cast<PGRoundProgressView>(hud->indicator());
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->isAnnular());
  // Back to the pie mode: the same view, still a ring.
  hud->setMode(PGProgressHUDModeDeterminate);
  EXPECT_EQ(hud->indicator(), ring);
  EXPECT_TRUE(ring->isAnnular());

  // Leaving the round modes takes the ring out of the view tree.
  hud->setMode(PGProgressHUDModeDeterminateHorizontalBar);
  auto bar = hud->indicator();
  ASSERT_NE(std::dynamic_pointer_cast<PGBarProgressView>(bar), nullptr);
  EXPECT_EQ(ring->superview(), nullptr);
  // Asking for the bar mode again builds a new bar and removes the old one rather than keeping it.
  hud->setMode(PGProgressHUDModeDeterminateHorizontalBar);
  EXPECT_NE(hud->indicator(), bar);
  EXPECT_EQ(bar->superview(), nullptr);

  auto custom = std::make_shared<ui::View>(Rect(0, 0, 30, 30));
  // A custom view is used only once the custom mode is chosen, and then becomes a subview of the
  // HUD.
  hud->setCustomView(custom);
  hud->setMode(PGProgressHUDModeCustomView);
  EXPECT_EQ(hud->indicator(), custom);
  EXPECT_EQ(custom->superview(), hud);

  hud->setMode(PGProgressHUDModeText);
  EXPECT_EQ(hud->indicator(), nullptr);
  EXPECT_EQ(custom->superview(), nullptr);
  // Text mode drops the custom view, so only the title and details labels remain.
  EXPECT_EQ(hud->subviews().size(), 2u);  // the two labels
}

TEST_F(HUDTest, ProgressReachesOnlyIndicatorsThatTakeIt) {
  auto hud = shown();
  hud->setProgress(0.4);  // the spinner takes no progress
  EXPECT_NE(std::dynamic_pointer_cast<ui::ActivityIndicatorView>(hud->indicator()), nullptr);

  hud->setMode(PGProgressHUDModeDeterminate);
  hud->setProgress(0.6);
  // The determinate modes take progress straight into the current indicator.
  EXPECT_DOUBLE_EQ(std::static_pointer_cast<PGRoundProgressView>(hud->indicator())->progress(), 0.6);
  hud->setMode(PGProgressHUDModeDeterminateHorizontalBar);
  hud->setProgress(0.7);
  EXPECT_DOUBLE_EQ(std::static_pointer_cast<PGBarProgressView>(hud->indicator())->progress(), 0.7);
  hud->setMode(PGProgressHUDModeText);
  // With no indicator the progress has nowhere to go; the call must leave the mode's empty
  // indicator as it is.
  hud->setProgress(0.8);
  EXPECT_EQ(hud->indicator(), nullptr);
}

// Setters called off the main thread store their value at once, as labelText shows, but the view
// changes wait on the main run loop; one turn of it applies the label text and the new ring.
TEST_F(HUDTest, ChangesMadeOffTheMainThreadReachTheViewsOnIt) {
  auto hud = shown();
  std::thread worker([&] {
    hud->setLabelText("下载中");
    hud->setMode(PGProgressHUDModeDeterminate);
  });
  worker.join();
  EXPECT_EQ(hud->labelText(), "下载中");
  EXPECT_EQ(hud->label()->text(), "");
  EXPECT_NE(std::dynamic_pointer_cast<ui::ActivityIndicatorView>(hud->indicator()), nullptr);

  ns::RunLoop::main().runOnce();
  EXPECT_EQ(hud->label()->text(), "下载中");
  EXPECT_NE(std::dynamic_pointer_cast<PGRoundProgressView>(hud->indicator()), nullptr);
}

// An animated hide clears the show start at once and fades to alpha 0.02; only when the 0.3 s fade
// ends is the HUD finished, alpha set to 0, and the delegate and completion block each run once.
TEST_F(HUDTest, AnimatedHideFinishesWhenTheAnimationEnds) {
  auto watcher = std::make_shared<Watcher>();
  int completions = 0;
  auto hud = shown(true);
  hud->setDelegate(watcher);
  hud->setCompletionBlock([&] { ++completions; });
  EXPECT_DOUBLE_EQ(hud->alpha(), 1);
  ASSERT_TRUE(hud->showStarted().has_value());

  hud->hide(true);
  EXPECT_FALSE(hud->showStarted().has_value());
  EXPECT_DOUBLE_EQ(hud->alpha(), 0.02);
  EXPECT_FALSE(hud->isFinished());
  advance(0.3);
  EXPECT_TRUE(hud->isFinished());
  EXPECT_DOUBLE_EQ(hud->alpha(), 0);
  EXPECT_EQ(watcher->hidden, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(hud->superview(), host_);  // kept: removal was not asked for
}

// Zoom starts the show at scale 1.5 and hides towards 0.5; ZoomIn is the reverse. The presentation
// transform's m11 gives the starting scale while the model transform is already identity.
TEST_F(HUDTest, ZoomTypesScaleAroundTheRotation) {
  struct Case {
    int type;
    double showFrom, hideTo;
  };
  for (Case c : {Case{PGProgressHUDAnimationZoom, 1.5, 0.5}, Case{PGProgressHUDAnimationZoomIn, 0.5, 1.5}}) {
    auto hud = PGProgressHUD::initWithView(host_);
    hud->setAnimationType(c.type);
    host_->addSubview(hud);
    hud->show(true);
    auto start = hud->layer()->presentationValue("transform");
    ASSERT_TRUE(std::holds_alternative<gfx::Transform3D>(start)) << c.type;
    EXPECT_DOUBLE_EQ(std::get<gfx::Transform3D>(start).m11, c.showFrom) << c.type;
    EXPECT_TRUE(hud->transform().isIdentity());
    hud->hide(true);
    EXPECT_EQ(hud->transform(), gfx::AffineTransform::makeScale(c.hideTo, c.hideTo)) << c.type;
    advance(0.3);
    EXPECT_TRUE(hud->isFinished());
  }
}

// Shown at 0, hidden at 0.4 with a 1.0 s minimum: a timer holds the HUD visible for the remaining
// 0.6 s, so it is unfinished at 0.99 and finished at exactly 1.0.
TEST_F(HUDTest, HideWithinMinShowTimeWaitsForTheRemainder) {
  auto hud = shown();
  hud->setMinShowTime(1.0);
  advance(0.4);
  hud->hide(false);
  EXPECT_NE(hud->minShowTimer(), nullptr);
  EXPECT_DOUBLE_EQ(hud->alpha(), 1);
  advance(0.59);
  EXPECT_FALSE(hud->isFinished());
  advance(0.01);
  EXPECT_TRUE(hud->isFinished());
  EXPECT_DOUBLE_EQ(hud->alpha(), 0);
}

// Without a show start the minimum show time has nothing to measure, so no timer is made and the
// hide completes straight away, animation or not.
TEST_F(HUDTest, HidingAHUDNeverShownFinishesAtOnce) {
  auto hud = PGProgressHUD::initWithView(host_);
  hud->setMinShowTime(5);
  hud->hide(true);
  EXPECT_TRUE(hud->isFinished());
  EXPECT_DOUBLE_EQ(hud->alpha(), 0);
  EXPECT_EQ(hud->minShowTimer(), nullptr);
}

// A grace time only arms the show while a task is in progress, so a plain show with none never
// appears.
TEST_F(HUDTest, GraceTimeShowsOnlyWhileATaskStillRuns) {
  // No task: never shown.
  auto idle = PGProgressHUD::initWithView(host_);
  idle->setGraceTime(0.5);
  idle->show(false);
  advance(1);
  EXPECT_DOUBLE_EQ(idle->alpha(), 0);
  EXPECT_FALSE(idle->showStarted().has_value());

  // A long task: shown once the grace time has passed.
  ns::dispatch::Semaphore release;
  auto hud = PGProgressHUD::initWithView(host_);
  host_->addSubview(hud);
  hud->setGraceTime(0.5);
  // The task blocks on the semaphore, keeping the task in progress past the 0.5 s grace so the HUD
  // appears at exactly 0.5.
  hud->showAnimated(false, [release]() mutable { release.wait(); });
  advance(0.49);
  EXPECT_DOUBLE_EQ(hud->alpha(), 0);
  advance(0.01);
  EXPECT_DOUBLE_EQ(hud->alpha(), 1);
  release.signal();
  ASSERT_TRUE(pumpUntil([&] { return hud->isFinished(); }));
  EXPECT_FALSE(hud->taskInProgress());

  // A quick task: done before the grace time, never shown.
  auto quick = PGProgressHUD::initWithView(host_);
  quick->setGraceTime(0.5);
  // The empty task ends before the grace timer, which then finds no task running and shows
  // nothing, even after a full second.
  quick->showAnimated(false, [] {});
  ASSERT_TRUE(pumpUntil([&] { return quick->isFinished(); }));
  advance(1);
  EXPECT_DOUBLE_EQ(quick->alpha(), 0);
}

// With no HUD on the view the helpers report false and zero. With two, the search returns the one
// added last, and hiding it removes only that one.
TEST_F(HUDTest, HideHUDForViewHidesOnlyTheLastAdded) {
  EXPECT_FALSE(PGProgressHUD::hideHUDForView(host_, false));
  EXPECT_EQ(PGProgressHUD::hideAllHUDsForView(host_, false), 0u);

  auto first = shown();
  auto second = shown();
  EXPECT_EQ(PGProgressHUD::HUDForView(host_), second);
  EXPECT_EQ(PGProgressHUD::allHUDsForView(host_).size(), 2u);

  EXPECT_TRUE(PGProgressHUD::hideHUDForView(host_, false));
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_TRUE(second->isFinished());
  EXPECT_EQ(first->superview(), host_);
  EXPECT_FALSE(first->isFinished());
  EXPECT_EQ(PGProgressHUD::HUDForView(host_), first);
}

// Any subclass counts as a HUD while an ordinary subview does not; passing a class narrows the
// search to that class, and hiding all removes both.
TEST_F(HUDTest, SearchesMatchTheClassAndItsSubclasses) {
  auto plain = shown();
  auto toolkit = GRVProgressHUD::showHUDAddedTo(host_, false);
  host_->addSubview(std::make_shared<ui::View>());
  EXPECT_EQ(PGProgressHUD::allHUDsForView(host_).size(), 2u);
  EXPECT_EQ(PGProgressHUD::HUDForView(host_), toolkit);
  EXPECT_EQ(PGProgressHUD::allHUDsForView(host_, GRVProgressHUD::staticClass()).size(), 1u);

  EXPECT_EQ(PGProgressHUD::hideAllHUDsForView(host_, false), 2u);
  EXPECT_EQ(plain->superview(), nullptr);
  EXPECT_EQ(toolkit->superview(), nullptr);
}

// Kept as the overlay has always behaved: the delayed hide still fires after an explicit one.
TEST_F(HUDTest, DelayedHideIsNotCancelledAndFinishesAgain) {
  // The delayed hide of 2 s is left pending when the immediate hide runs; when it fires it tells
  // the delegate a second time with alpha 0, while the completion block does not run again.
  auto watcher = std::make_shared<Watcher>();
  int completions = 0;
  auto hud = shown(true);
  hud->setDelegate(watcher);
  hud->setCompletionBlock([&] { ++completions; });

  hud->hide(true, 2.0);
  hud->hide(false);
  EXPECT_EQ(watcher->hidden, 1);
  EXPECT_EQ(completions, 1);

  advance(2.0);
  EXPECT_EQ(watcher->hidden, 2);
  EXPECT_DOUBLE_EQ(watcher->lastAlpha, 0);
  EXPECT_DOUBLE_EQ(hud->alpha(), 0);
  EXPECT_EQ(completions, 1);
}

TEST_F(HUDTest, BlockTaskRunsOffTheMainThreadAndCleansUpOnIt) {
  // Starting from true means the check can only pass if the task really ran and wrote false from a
  // queue thread.
  std::atomic<bool> ranOnMain{true};
  bool completionOnMain = false;
  auto queue = ns::dispatch::createSerialQueue("hud.test");
  auto hud = PGProgressHUD::initWithView(host_);
  host_->addSubview(hud);
  // An animated show with a task sets alpha to 1 straight away; the completion block runs on the
  // main thread after the task.
  hud->showAnimated(
      true, [&] { ranOnMain = ns::RunLoop::isMainThread(); }, queue,
      [&] { completionOnMain = ns::RunLoop::isMainThread(); });
  EXPECT_TRUE(hud->taskInProgress());
  EXPECT_DOUBLE_EQ(hud->alpha(), 1);

  ASSERT_TRUE(pumpUntil([&] { return !hud->taskInProgress(); }));
  EXPECT_FALSE(ranOnMain.load());
  // The clean-up hides with the show's animated flag: finished when the fade ends.
  EXPECT_FALSE(hud->isFinished());
  advance(0.3);
  EXPECT_TRUE(hud->isFinished());
  EXPECT_TRUE(completionOnMain);
}

// Fields are atomic because the task thread writes them while the main thread reads them; -1 marks
// a call made with no arguments.
class Worker : public ns::Object {
  NS_DECLARE_CLASS(Worker)
 public:
  std::atomic<bool> ranOnMain{true};
  std::atomic<int64_t> argument{0};
};
NS_DEFINE_CLASS(Worker, ns::Object)

TEST_F(HUDTest, NamedMethodTaskRunsOnItsOwnThread) {
  Worker::staticClass().addMethod("crunch:", [](ns::Object& self, const ns::Array& arguments) {
    auto& worker = static_cast<Worker&>(self);
    worker.ranOnMain = ns::RunLoop::isMainThread();
    worker.argument = arguments.empty() ? -1 : arguments[0].int64Value();
    return ns::Value();
  });
  auto worker = std::make_shared<Worker>();
  auto hud = PGProgressHUD::initWithView(host_);
  // The value 42 is handed to the named method as its only argument; not animated, so the HUD is
  // finished as soon as the task ends.
  hud->showWhileExecuting("crunch:", worker, ns::Value(42), false);
  EXPECT_TRUE(hud->taskInProgress());
  ASSERT_TRUE(pumpUntil([&] { return hud->isFinished(); }));
  EXPECT_FALSE(worker->ranOnMain.load());
  EXPECT_EQ(worker->argument.load(), 42);
  EXPECT_FALSE(hud->taskInProgress());
}

TEST_F(HUDTest, LandscapeTurnsAndSwapsAHUDInAWindow) {
  struct Case {
    ui::InterfaceOrientation orientation;
    double angle;
    bool swaps;
  };
  // A HUD built for a window turns by the status-bar orientation: a quarter turn each way for
  // landscape with width and height swapped, a half turn upside down with no swap, none in
  // portrait.
  for (Case c : {Case{ui::InterfaceOrientation::LandscapeLeft, -M_PI / 2, true},
                 Case{ui::InterfaceOrientation::LandscapeRight, M_PI / 2, true},
                 Case{ui::InterfaceOrientation::PortraitUpsideDown, M_PI, false},
                 Case{ui::InterfaceOrientation::Portrait, 0, false}}) {
    ui::Application::sharedApplication()->setStatusBarOrientation(c.orientation);
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    auto hud = PGProgressHUD::initWithWindow(window);
    window->addSubview(hud);
    EXPECT_EQ(hud->transform(), gfx::AffineTransform::makeRotation(c.angle));
    EXPECT_EQ(hud->bounds().size, c.swaps ? (gfx::Size{568, 320}) : (gfx::Size{320, 568}));
  }

  // In a plain view, a device turn only refits the bounds.
  ui::Application::sharedApplication()->setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
  // Shrinking the bounds first shows that a device turn in a plain host resets them to the host's
  // bounds, without any rotation.
  auto hud = shown();
  hud->setBounds(Rect(0, 0, 10, 10));
  ui::Device::currentDevice()->setOrientation(ui::DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(hud->bounds(), host_->bounds());
  EXPECT_TRUE(hud->transform().isIdentity());
}

TEST_F(HUDTest, DrawsARoundedBoxInItsFillColour) {
  auto hud = shown();
  hud->setMode(PGProgressHUDModeText);
  hud->setLabelText("已保存");
  hud->setYOffset(-32);
  ui::View::flushPendingPasses();

  gfx::RecordingContext context;
  {
    gfx::ScopedCurrentContext current(&context);
    hud->drawRect(hud->bounds());
  }
  // The default fill is black at 0.8 alpha; there is exactly one fill, the box.
  auto fills = context.commandsOfKind(gfx::DrawCommand::Kind::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, gfx::Color::white(0, 0.8));
  // The box: 91 x 60, centred, 32 points up; the label's layout moved by the same offset.
  Rect box(std::round((320 - 91) / 2.0), std::round((568 - 60) / 2.0) - 32, 91, 60);
  EXPECT_NEAR(fills[0].rect.minX(), box.minX(), 1e-9);
  EXPECT_NEAR(fills[0].rect.minY(), box.minY(), 1e-9);
  EXPECT_NEAR(fills[0].rect.width(), 91, 1e-9);
  EXPECT_NEAR(fills[0].rect.height(), 60, 1e-9);
  ASSERT_FALSE(fills[0].path.elements().empty());
  // The outline starts 10 points right of the box's corner, where the rounded top edge begins.
  EXPECT_EQ(fills[0].path.elements()[0].p[0], (gfx::Point{box.minX() + 10, box.minY()}));

  hud->setColor(gfx::Color::redColor());
  // Dimming adds gradient fills before the box and a single clip; the box is still filled last,
  // now in red.
  hud->setDimBackground(true);
  context.clear();
  {
    gfx::ScopedCurrentContext current(&context);
    hud->drawRect(hud->bounds());
  }
  fills = context.commandsOfKind(gfx::DrawCommand::Kind::Fill);
  ASSERT_GT(fills.size(), 2u);
  // The dimming: darkest past the gradient's end, clear towards the centre, then the box.
  EXPECT_DOUBLE_EQ(fills.front().color.alpha(), 0.75);
  EXPECT_LT(fills[1].color.alpha(), 0.05);
  EXPECT_EQ(fills.back().color, gfx::Color::redColor());
  EXPECT_EQ(context.commandsOfKind(gfx::DrawCommand::Kind::Clip).size(), 1u);
}

}  // namespace
