/*
 * Checks the view hierarchy: tag search, subview ordering and reparenting, hit testing, coordinate
 * conversion, autoresizing, deferred layout and display, window-move notices and the outline
 * ui::describe prints. Each test builds a fresh tree from shared views made by makeView and joined
 * with addSubview. The layout and window tests derive from qmtest::MainLoopTest so that
 * ns::RunLoop::main().runOnce() can drive the deferred passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/button.h"
#include "platform/ui/describe.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;
using ui::View;
using ui::ViewPtr;

// Builds a shared view with the given frame and tag; tag 0 is the default, and ui::describe leaves
// it out of the outline.
ViewPtr makeView(Rect frame, int64_t tag = 0) {
  auto v = std::make_shared<View>(frame);
  v->setTag(tag);
  return v;
}

// The tree is root(7) with first(1) holding deep(5), then second(5); two views share tag 5, so the
// search order decides which one is returned.
TEST(View, ViewWithTagSearchesSelfThenDescendantsDepthFirst) {
  auto root = makeView(Rect(0, 0, 100, 100), 7);
  auto first = makeView(Rect(), 1);
  auto deep = makeView(Rect(), 5);
  auto second = makeView(Rect(), 5);
  root->addSubview(first);
  first->addSubview(deep);
  root->addSubview(second);
  EXPECT_EQ(root, root->viewWithTag(7)) << "the view itself comes first";
  EXPECT_EQ(deep, root->viewWithTag(5)) << "inside the first subview before the later sibling";
  EXPECT_EQ(nullptr, root->viewWithTag(99));
  EXPECT_EQ(nullptr, second->viewWithTag(1)) << "never upwards";
}

TEST(View, HierarchyMovesAndOrders) {
  auto a = makeView(Rect());
  auto b = makeView(Rect());
  auto x = makeView(Rect());
  auto y = makeView(Rect());
  auto z = makeView(Rect());
  a->addSubview(x);
  a->addSubview(y);
  // subviews() runs from back to front, so inserting z below x puts it first in the list.
  a->insertSubviewBelowSubview(z, x);
  EXPECT_EQ((std::vector<ViewPtr>{z, x, y}), a->subviews());
  // Bringing z to the front moves it to the end of the list.
  a->bringSubviewToFront(z);
  EXPECT_EQ((std::vector<ViewPtr>{x, y, z}), a->subviews());
  b->addSubview(y);  // taken from a
  EXPECT_EQ((std::vector<ViewPtr>{x, z}), a->subviews());
  EXPECT_EQ(b, y->superview());
  y->addSubview(b);  // an ancestor can't become a subview
  EXPECT_TRUE(y->subviews().empty());
  x->removeFromSuperview();
  EXPECT_EQ(nullptr, x->superview());
  EXPECT_EQ((std::vector<ViewPtr>{z}), a->subviews());
}

// One row of the hit-test table: the child's hidden flag, alpha and interaction flag, and whether
// a point inside the child reaches it rather than the root.
struct HitCase {
  const char* name;
  bool hidden;
  double alpha;
  bool interactive;
  bool hits;
};

class HitTesting : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTesting, HonoursHiddenAlphaAndInteraction) {
  const auto& c = GetParam();
  auto root = makeView(Rect(0, 0, 100, 100));
  auto child = makeView(Rect(10, 10, 20, 20));
  root->addSubview(child);
  child->setHidden(c.hidden);
  child->setAlpha(c.alpha);
  child->setUserInteractionEnabled(c.interactive);
  // (15, 15) lies inside the child's frame, which spans 10 to 30 on each axis, so only the child's
  // own state decides whether the child or the root is returned.
  EXPECT_EQ(c.hits ? child : root, root->hitTest(gfx::Point{15, 15})) << c.name;
}

// The two alpha rows bracket the cut-off: 0.005 is too faint to take touches and 0.02 is not, so
// the threshold lies between them.
INSTANTIATE_TEST_SUITE_P(Cases, HitTesting,
                         ::testing::Values(HitCase{"plain", false, 1, true, true},
                                           HitCase{"hidden", true, 1, true, false},
                                           HitCase{"transparent", false, 0.005, true, false},
                                           HitCase{"faint but visible", false, 0.02, true, true},
                                           HitCase{"not interactive", false, 1, false, false}),
                         [](const auto& info) {
                           // gtest case names may hold only letters, digits and underscores, so
                           // spaces become underscores.
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(View, HitTestFindsFrontmostAndIgnoresPointsOutsideTheParent) {
  auto root = makeView(Rect(0, 0, 100, 100));
  auto back = makeView(Rect(0, 0, 50, 50));
  auto front = makeView(Rect(0, 0, 50, 50));
  auto outside = makeView(Rect(90, 90, 50, 50));
  root->addSubview(back);
  root->addSubview(front);
  root->addSubview(outside);
  // back and front share a frame; front was added later and sits later in subviews(), so it wins.
  EXPECT_EQ(front, root->hitTest(gfx::Point{10, 10}));
  EXPECT_EQ(nullptr, root->hitTest(gfx::Point{120, 120})) << "a subview sticking out is not reached";
}

TEST(View, ConvertsPointsThroughOffsetsBoundsAndTransforms) {
  auto root = makeView(Rect(0, 0, 320, 480));
  auto a = makeView(Rect(10, 20, 100, 100));
  auto b = makeView(Rect(5, 5, 50, 50));
  root->addSubview(a);
  a->addSubview(b);
  // (1, 1) in b plus b's origin (5, 5) plus a's origin (10, 20) gives (16, 26); the next check
  // reverses the conversion.
  EXPECT_EQ((gfx::Point{16, 26}), b->convertPointToView(gfx::Point{1, 1}, root.get()));
  EXPECT_EQ((gfx::Point{1, 1}), b->convertPointFromView(gfx::Point{16, 26}, root.get()));
  a->setBounds(Rect(0, 10, 100, 100));  // scrolled by 10
  // A bounds origin of (0, 10) shifts a's content up by 10, so y becomes 26 − 10 = 16; with a null
  // target the result matches root's coordinates here.
  EXPECT_EQ((gfx::Point{16, 16}), b->convertPointToView(gfx::Point{1, 1}, nullptr));
  a->setBounds(Rect(0, 0, 100, 100));
  a->setTransform(gfx::AffineTransform::makeScale(2, 2));  // about a's centre (60, 70)
  // Scaling by 2 about (60, 70) turns the 100×100 frame into 200×200 with the same centre, so its
  // origin is (60 − 100, 70 − 100).
  EXPECT_EQ((Rect(-40, -30, 200, 200)), a->frame());
  // b's origin is (5, 5) in a, 45 left of and 45 above a's bounds centre (50, 50); doubled, that
  // is 90, so root sees (60 − 90, 70 − 90) = (−30, −20).
  gfx::Point p = b->convertPointToView(gfx::Point{0, 0}, root.get());
  EXPECT_DOUBLE_EQ(-30, p.x);
  EXPECT_DOUBLE_EQ(-20, p.y);
  // b's 50×50 bounds double to 100×100 from that same corner.
  EXPECT_EQ((Rect(-30, -20, 100, 100)), b->convertRectToView(b->bounds(), root.get()));
}

TEST(View, AutoresizingFollowsTheSuperviewsSize) {
  auto root = makeView(Rect(0, 0, 320, 480));
  auto fill = makeView(Rect(0, 0, 320, 480));
  fill->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleHeight);
  auto bottomBar = makeView(Rect(0, 430, 320, 50));
  bottomBar->setAutoresizingMask(ui::UIViewAutoresizingFlexibleTopMargin | ui::UIViewAutoresizingFlexibleWidth);
  auto centred = makeView(Rect(110, 0, 100, 10));
  centred->setAutoresizingMask(ui::UIViewAutoresizingFlexibleLeftMargin | ui::UIViewAutoresizingFlexibleRightMargin);
  auto fixed = makeView(Rect(5, 5, 10, 10));
  for (auto& v : {fill, bottomBar, centred, fixed}) root->addSubview(v);
  // Height grows by 88 (480 to 568): fill stretches by that amount, and bottomBar's flexible top
  // margin absorbs it, so its y moves from 430 to 518.
  root->setFrame(Rect(0, 0, 320, 568));
  EXPECT_EQ(Rect(0, 0, 320, 568), fill->frame());
  EXPECT_EQ(Rect(0, 518, 320, 50), bottomBar->frame());
  // Width then grows by 100; centred's margins are both 110, so each takes 50 and x becomes 160,
  // while fixed has no mask and keeps its frame.
  root->setFrame(Rect(0, 0, 420, 568));
  EXPECT_EQ(Rect(160, 0, 100, 10), centred->frame()) << "margins share the change";
  EXPECT_EQ(Rect(5, 5, 10, 10), fixed->frame());
}

// Counts layout and draw calls and records, on each window move, whether the view has a window
// afterwards.
class CountingView : public View {
 public:
  using View::View;
  void layoutSubviews() override { ++layouts; }
  void drawRect(const Rect&) override { ++draws; }
  void didMoveToWindow() override { windowMoves.push_back(window() != nullptr); }
  int layouts = 0;
  int draws = 0;
  std::vector<bool> windowMoves;
};

class ViewPasses : public qmtest::MainLoopTest {};

TEST_F(ViewPasses, LayoutAndDisplayRunOnTheNextPassOnce) {
  auto v = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
  // Two requests made before the pass still produce one layout, and nothing runs until the run
  // loop turns.
  v->setNeedsLayout();
  v->setNeedsLayout();
  v->setNeedsDisplay();
  EXPECT_EQ(0, v->layouts);
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(1, v->layouts);
  EXPECT_EQ(1, v->draws);
  v->setFrame(Rect(0, 0, 20, 20));  // a new size asks for layout
  // layoutIfNeeded runs the pending layout at once instead of waiting for the next pass.
  v->layoutIfNeeded();
  EXPECT_EQ(2, v->layouts);
  v->layoutIfNeeded();
  EXPECT_EQ(2, v->layouts) << "nothing more to do";
}

TEST_F(ViewPasses, MovingIntoAndOutOfAWindowIsAnnouncedDownTheTree) {
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  auto container = makeView(Rect());
  auto leaf = std::make_shared<CountingView>(Rect());
  container->addSubview(leaf);
  // Adding leaf to a container that has no window sends no notice.
  EXPECT_TRUE(leaf->windowMoves.empty());
  // Attaching container to the window notifies leaf with true; detaching it notifies leaf again
  // with false.
  window->addSubview(container);
  container->removeFromSuperview();
  EXPECT_EQ((std::vector<bool>{true, false}), leaf->windowMoves);
  EXPECT_EQ(nullptr, leaf->window());
}

TEST(Describe, OutlinesASmallTree) {
  auto root = makeView(Rect(0, 0, 320, 568));
  auto label = std::make_shared<ui::Label>(Rect(10, 20, 100, 21));
  label->setText("你好 \"there\"");
  label->setTag(3);
  auto hiddenView = makeView(Rect(0, 0, 5, 5));
  hiddenView->setHidden(true);
  hiddenView->setAlpha(0.5);
  root->addSubview(label);
  root->addSubview(hiddenView);
  // Each level indents by two spaces and frames print as {{x, y}, {w, h}}; tag, text with its
  // quotes escaped, hidden and alpha appear only where they differ from the defaults the root
  // shows.
  EXPECT_EQ(
      "UIView {{0, 0}, {320, 568}}\n"
      "  UILabel {{10, 20}, {100, 21}} tag=3 text=\"你好 \\\"there\\\"\"\n"
      "  UIView {{0, 0}, {5, 5}} hidden alpha=0.5\n",
      ui::describe(*root));
}

}  // namespace
