/*
 * Checks a scroll view's drag, coast, bounce, paging, animated offset, scroll-to-visible,
 * status-bar scroll-to-top, pull-to-refresh, zoom and text-view sizing by driving simulated
 * gestures and advancing the test main loop's clock. A Recorder delegate logs each callback name
 * beside the content offset it saw, so a test can check both the order of milestones and the path
 * the offset took. The fixture builds a 320 x 480 view over 320 x 2000 content with the recorder
 * as delegate. The bounce and paging case tables build a fresh view for each case so no state
 * carries over between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/refresh_control.h"
#include "platform/ui/responder.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Point;
using gfx::Rect;
using gfx::Size;

// Writes down every callback, with the offset it saw.
class Recorder : public ui::ScrollViewDelegate {
 public:
  // Every offset change lands here as "scroll"; milestones() drops these so order checks see only
  // the gesture phases.
  void scrollViewDidScroll(ui::ScrollView& v) override { add("scroll", v); }
  void scrollViewWillBeginDragging(ui::ScrollView& v) override { add("willBeginDragging", v); }
  // target arrives as the view's proposed resting point and is saved in lastTarget before any
  // override, so lastTarget shows the view's own choice; writing through the reference moves where
  // the view comes to rest.
  void scrollViewWillEndDragging(ui::ScrollView& v, Point velocity, Point& target) override {
    add("willEndDragging", v);
    lastVelocity = velocity;
    lastTarget = target;
    if (moveTarget) target = *moveTarget;
  }
  void scrollViewDidEndDragging(ui::ScrollView& v, bool decelerate) override {
    // Folding the decelerate flag into the name lets one vector comparison check both the call and
    // the flag.
    add(decelerate ? "didEndDragging+decelerate" : "didEndDragging", v);
  }
  void scrollViewWillBeginDecelerating(ui::ScrollView& v) override {
    add("willBeginDecelerating", v);
    // The view must already report decelerating at the moment it announces deceleration.
    EXPECT_TRUE(v.isDecelerating());
  }
  void scrollViewDidEndDecelerating(ui::ScrollView& v) override { add("didEndDecelerating", v); }
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& v) override { add("didEndScrollingAnimation", v); }
  // When false, a status-bar tap must leave this view where it is.
  bool scrollViewShouldScrollToTop(ui::ScrollView&) override { return allowTop; }
  void scrollViewDidScrollToTop(ui::ScrollView& v) override { add("didScrollToTop", v); }
  // Returning null, the default, leaves nothing to zoom, so setZoomScale keeps the scale at 1.
  ui::ViewPtr viewForZoomingInScrollView(ui::ScrollView&) override { return zoomView; }
  void scrollViewDidZoom(ui::ScrollView& v) override { add("didZoom", v); }

  // The events without the did-scroll steps.
  std::vector<std::string> milestones() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e != "scroll") out.push_back(e);
    }
    return out;
  }
  size_t count(const std::string& name) const { return static_cast<size_t>(std::count(events.begin(), events.end(), name)); }

  // events and offsets grow together in add(), so offsets[i] is the content offset when events[i]
  // fired.
  std::vector<std::string> events;
  std::vector<Point> offsets;
  Point lastVelocity, lastTarget;
  // When set, replaces the proposed target, for example 700 in the drag test.
  std::optional<Point> moveTarget;
  bool allowTop = true;
  ui::ViewPtr zoomView;

 private:
  void add(const std::string& name, ui::ScrollView& v) {
    events.push_back(name);
    offsets.push_back(v.contentOffset());
  }
};

class ScrollViewTest : public qmtest::MainLoopTest {
 protected:
  ScrollViewTest() {
    // 2000 of content in a 480 view gives a largest offset of 2000 - 480 = 1520, the clamp value
    // several tests expect.
    scroll->setContentSize({320, 2000});
    scroll->setDelegate(recorder);
  }
  ~ScrollViewTest() override { ui::Responder::resetForTesting(); }

  // Member initializers run before the constructor body, so both pointers exist when it sets the
  // content size and delegate.
  std::shared_ptr<ui::ScrollView> scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, AFlickCoastsAndComesToRestAtTheEndOfTheContent) {
  // Letting go at 5000 points per second after a 300 drag proposes a coast far past 1520; the view
  // clamps the target before telling the delegate.
  scroll->simulateDrag({0, 300}, {0, 5000});
  EXPECT_EQ((std::vector<std::string>{"willBeginDragging", "willEndDragging", "didEndDragging+decelerate",
                                      "willBeginDecelerating", "didEndDecelerating"}),
            recorder->milestones());
  EXPECT_EQ((Point{0, 5000}), recorder->lastVelocity);
  EXPECT_EQ((Point{0, 1520}), recorder->lastTarget) << "the coast is clamped to the content's end";
  EXPECT_EQ((Point{0, 1520}), scroll->contentOffset());
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_FALSE(scroll->isDecelerating());
  // The content passed by in steps no longer than half the view, so nothing was skipped.
  Point previous{0, 0};
  // Only "scroll" entries are walked, starting from offset 0; each must move at most 240, half the
  // 480 view height.
  for (size_t i = 0; i < recorder->events.size(); ++i) {
    if (recorder->events[i] != "scroll") continue;
    EXPECT_LE(std::abs(recorder->offsets[i].y - previous.y), 240.0) << "step " << i;
    previous = recorder->offsets[i];
  }
}

TEST_F(ScrollViewTest, ADragThatLetsGoStillDoesNotDecelerate) {
  // With no release velocity the drag ends without decelerating and rests where the finger left
  // it.
  scroll->simulateDrag({0, 100});
  EXPECT_EQ((std::vector<std::string>{"willBeginDragging", "willEndDragging", "didEndDragging"}), recorder->milestones());
  EXPECT_EQ((Point{0, 100}), scroll->contentOffset());

  recorder->events.clear();
  // From 100, a zero-distance drag with a tiny velocity still goes through willEndDragging, whose
  // override puts the rest at 700.
  recorder->moveTarget = Point{0, 700};
  scroll->simulateDrag({0, 0}, {0, 10});
  EXPECT_EQ((Point{0, 700}), scroll->contentOffset()) << "the delegate moved the resting place";

  // With scrolling off the drag sends no callback at all, not even a scroll.
  scroll->setScrollEnabled(false);
  recorder->events.clear();
  scroll->simulateDrag({0, 100}, {0, 100});
  EXPECT_TRUE(recorder->events.empty());
}

TEST_F(ScrollViewTest, PullingPastTheTopBouncesBackOnlyWhenBouncing) {
  struct Case {
    bool bounces;
    bool alwaysBounceVertical;
    Size content;
    double lowestWhileDragging;
    bool decelerates;
  };
  // Each pull is 100 up from the top: bouncing over long content lets the offset reach -100 and
  // then decelerates back, while without bouncing it stops at 0 and never decelerates.
  const Case cases[] = {
      {true, false, {320, 2000}, -100, true},
      {false, false, {320, 2000}, 0, false},
      // Content shorter than the view: only an explicit always-bounce lets it be pulled.
      {true, false, {320, 100}, 0, false},
      {true, true, {320, 100}, -100, true},
  };
  for (const auto& c : cases) {
    auto view = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
    auto rec = std::make_shared<Recorder>();
    view->setDelegate(rec);
    view->setContentSize(c.content);
    view->setBounces(c.bounces);
    view->setAlwaysBounceVertical(c.alwaysBounceVertical);
    view->simulateDrag({0, -100});
    // Starting at 0 means a view that never goes above the top reports 0, matching the no-bounce
    // cases.
    double lowest = 0;
    for (const auto& p : rec->offsets) lowest = std::min(lowest, p.y);
    EXPECT_EQ(c.lowestWhileDragging, lowest) << "bounces " << c.bounces;
    EXPECT_EQ(c.decelerates, rec->count("didEndDragging+decelerate") == 1) << "bounces " << c.bounces;
    EXPECT_EQ((Point{0, 0}), view->contentOffset()) << "bounces " << c.bounces;
  }
}

TEST_F(ScrollViewTest, PagingRestsOnAPageBoundary) {
  struct Case {
    double start, drag, velocity, page;
  };
  // Content 960 wide makes three 320 pages at 0, 320 and 640: a 100 drag is under half a page
  // (160) and snaps back, 200 passes it, a 300 velocity turns the page after only 40, and from 640
  // no page lies further.
  const Case cases[] = {
      {0, 100, 0, 0},        // not far enough: back to where it was
      {0, 200, 0, 320},      // past the middle
      {0, 40, 300, 320},     // a flick forward turns the page
      {320, -40, -300, 0},   // and back
      {640, 300, 900, 640},  // never past the last page
  };
  for (const auto& c : cases) {
    auto view = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
    view->setContentSize({960, 480});
    view->setPagingEnabled(true);
    view->setContentOffset({c.start, 0});
    view->simulateDrag({c.drag, 0}, {c.velocity, 0});
    EXPECT_EQ(c.page, view->contentOffset().x) << "from " << c.start << " by " << c.drag;
  }
}

TEST_F(ScrollViewTest, AnimatedScrollMovesAtOnceAndReportsItsEndOnTheClock) {
  std::vector<std::pair<Point, Point>> seen;
  // Registered under this, the key removeContentOffsetObserver takes later.
  scroll->addContentOffsetObserver(this, [&](Point from, Point to) { seen.emplace_back(from, to); });
  // The observer's from value is the previous offset, 0 here.
  scroll->setContentOffset({0, -70});
  EXPECT_EQ((Point{0, -70}), scroll->contentOffset()) << "not clamped";
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ((Point{0, 0}), seen[0].first);

  // The animated form sets the offset at once and leaves only the end report for later.
  scroll->setContentOffset({0, 200}, true);
  EXPECT_EQ((Point{0, 200}), scroll->contentOffset());
  EXPECT_TRUE(scroll->isScrollAnimating());
  EXPECT_EQ(0u, recorder->count("didEndScrollingAnimation"));
  clock_->advance(0.2);
  // Starting a new animation 0.2 in replaces the first; the end count stays at one, arriving
  // between 0.2 and 0.3 after the second began.
  scroll->setContentOffset({0, 400}, true);  // takes over from the first
  clock_->advance(0.2);
  EXPECT_EQ(0u, recorder->count("didEndScrollingAnimation"));
  clock_->advance(0.1);
  EXPECT_EQ(1u, recorder->count("didEndScrollingAnimation"));
  EXPECT_FALSE(scroll->isScrollAnimating());

  // Asking for the offset the view already has starts no animation, so no end report follows.
  scroll->setContentOffset({0, 400}, true);
  clock_->advance(1);
  EXPECT_EQ(1u, recorder->count("didEndScrollingAnimation")) << "no move, no animation";

  scroll->removeContentOffsetObserver(this);
  size_t heard = seen.size();
  scroll->setContentOffset({0, 0});
  EXPECT_EQ(heard, seen.size());
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeeded) {
  struct Case {
    double startY;
    Rect rect;
    double endY;
  };
  // With the 480 view height: a rect at 600 to 700 needs offset 700 - 480 = 220; one at 1900 to
  // 2200 would need 1720 but clamps to 1520; a 900-tall rect cannot fit, so its top 100 wins.
  const Case cases[] = {
      {0, Rect(0, 100, 320, 100), 0},       // already in view
      {0, Rect(0, 600, 320, 100), 220},     // below: its bottom meets the view's
      {1000, Rect(0, 500, 320, 100), 500},  // above: its top meets the view's
      {1280, Rect(0, 0, 320, 320), 0},      // back to the top of a long list
      {0, Rect(0, 1900, 320, 300), 1520},   // never past the end of the content
      {0, Rect(0, 100, 320, 900), 100},     // taller than the view: its top
  };
  for (const auto& c : cases) {
    // The cases share the fixture view; setting the start offset first keeps each case
    // independent.
    scroll->setContentOffset({0, c.startY});
    scroll->scrollRectToVisible(c.rect, false);
    EXPECT_EQ(c.endY, scroll->contentOffset().y) << gfx::toString(c.rect) << " from " << c.startY;
  }
}

TEST_F(ScrollViewTest, StatusBarTapScrollsTheOneScrollViewThatScrollsToTop) {
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  window->makeKeyAndVisible();
  auto other = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
  other->setContentSize({320, 2000});
  window->addSubview(scroll);
  window->addSubview(other);
  scroll->setContentInset({64, 0, 0, 0});
  scroll->setContentOffset({0, 500});

  // Both views sit at the window's origin, so there are two candidates and the tap scrolls
  // neither.
  EXPECT_EQ(nullptr, ui::ScrollView::simulateStatusBarTap(window)) << "two candidates: neither scrolls";
  other->setFrame(Rect(320, 0, 320, 480));  // off screen to the right, as the second feed waits
  EXPECT_EQ(scroll, ui::ScrollView::simulateStatusBarTap(window));
  // With a 64 top inset the top of the content is offset -64; the jump is immediate while the
  // did-scroll-to-top report waits for the animation's duration.
  EXPECT_EQ((Point{0, -64}), scroll->contentOffset()) << "to the top of the inset content";
  EXPECT_EQ(0u, recorder->count("didScrollToTop"));
  clock_->advance(ui::kScrollAnimationDuration);
  EXPECT_EQ(1u, recorder->count("didScrollToTop"));

  scroll->setContentOffset({0, 500});
  // The delegate's veto leaves the tap with no view to scroll.
  recorder->allowTop = false;
  EXPECT_EQ(nullptr, ui::ScrollView::simulateStatusBarTap(window));
  EXPECT_EQ(500, scroll->contentOffset().y);
}

TEST_F(ScrollViewTest, PullingFarEnoughStartsTheRefreshControl) {
  auto refresh = std::make_shared<ui::RefreshControl>();
  scroll->addSubview(refresh);
  int pulls = 0;
  refresh->addTarget(this, [&](ui::Control&) { ++pulls; }, ui::UIControlEventValueChanged);

  // One point short of kRefreshPullDistance does not start refreshing; the exact distance does.
  scroll->simulateDrag({0, -(ui::kRefreshPullDistance - 1)});
  EXPECT_FALSE(refresh->isRefreshing());
  scroll->simulateDrag({0, -ui::kRefreshPullDistance});
  EXPECT_TRUE(refresh->isRefreshing());
  // A further pull while refreshing does not fire the value-changed action again.
  scroll->simulateDrag({0, -100});
  EXPECT_EQ(1, pulls) << "no second refresh while one runs";
}

TEST_F(ScrollViewTest, ZoomingIsClampedAndTheContentFollowsTheZoomedView) {
  auto image = std::make_shared<ui::View>(Rect(0, 0, 640, 480));
  scroll->addSubview(image);
  scroll->setZoomScale(2);
  EXPECT_EQ(1, scroll->zoomScale()) << "no view to zoom";

  recorder->zoomView = image;
  scroll->setMinimumZoomScale(0.5);
  scroll->setMaximumZoomScale(1);
  // At 0.5 the 640 x 480 subview gives 320 x 240 of content; 3 clamps to the maximum 1, restoring
  // 640 x 480, and only these two changes report didZoom.
  scroll->setZoomScale(0.5);
  EXPECT_EQ(0.5, scroll->zoomScale());
  EXPECT_EQ((Size{320, 240}), scroll->contentSize());
  scroll->setZoomScale(3);
  EXPECT_EQ(1, scroll->zoomScale());
  EXPECT_EQ((Size{640, 480}), scroll->contentSize());
  EXPECT_EQ(2u, recorder->count("didZoom"));
}

TEST_F(ScrollViewTest, TextViewIsAScrollViewWhoseInsetPadsItsFittingSize) {
  auto text = std::make_shared<ui::TextView>(Rect(0, 0, 200, 100));
  EXPECT_TRUE(text->isKindOf(ui::ScrollView::staticClass()));
  Size plain = text->sizeThatFits({200, 0});
  text->setContentInset({10, 0, 5, 0});
  // The inset's top 10 and bottom 5 add 15 to the fitting height.
  EXPECT_EQ(plain.height + 15, text->sizeThatFits({200, 0}).height);
}

}  // namespace
