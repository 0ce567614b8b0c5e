/*
 * Checks a view that lays a blurred copy of a picture, then a white glass view, over its bounds,
 * both starting fully transparent, and fades them in as an attached scroll view scrolls down. The
 * sharp picture is shown at once, but the blur arrives later, so tests pump the main loop until
 * hasPendingBlur clears. The last picture set must keep its blur even when an earlier, slower blur
 * finishes after it. Static helpers turn a blur level into an odd box size and blur with one box
 * pass, returning null when no box fits.
 */
#include <gtest/gtest.h>

#include "platform/graphics/image_kernels.h"
#include "src/uikit/live_blur_view.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// A picture whose box blurs differ by box size: a bright column on black.
gfx::ImagePtr stripedImage(int width, int height) {
  gfx::Bitmap pixels(width, height);
  pixels.fill({0, 0, 0, 255});
  // width / 2 puts the bright column at x=60 in the 121-wide picture, so even the widest box tried
  // (89) spreads it without reaching past either edge.
  for (int y = 0; y < height; ++y) pixels.setPixel(width / 2, y, {255, 255, 255, 255});
  return std::make_shared<const gfx::Image>(std::move(pixels));
}

class LiveBlur : public qmtest::MainLoopTest {
 protected:
  // Made fresh for each test; the 320×300 frame sets the 200-point scroll distance (two thirds of
  // 300) that the fade tests depend on.
  std::shared_ptr<LiveBlurView> view_ = LiveBlurView::initWithFrame(Rect(0, 0, 320, 300));
};

TEST_F(LiveBlur, StartsWithTheBlurredCopyAndTheGlassHiddenOverTheBounds) {
  // Order matters: the blurred copy is subview 0, under the glass.
  ASSERT_EQ(2u, view_->subviews().size());
  EXPECT_EQ(view_->backgroundImageView(), view_->subviews()[0]);
  EXPECT_EQ(view_->backgroundGlassView(), view_->subviews()[1]);
  const auto& blurred = *view_->backgroundImageView();
  EXPECT_EQ(Rect(0, 0, 320, 300), blurred.frame());
  EXPECT_EQ(0, blurred.alpha());
  EXPECT_EQ(ui::ContentMode::ScaleToFill, blurred.contentMode());
  EXPECT_EQ(gfx::Color::clearColor(), blurred.backgroundColor());
  const auto& glass = *view_->backgroundGlassView();
  EXPECT_EQ(Rect(0, 0, 320, 300), glass.frame());
  EXPECT_EQ(0, glass.alpha());
  EXPECT_EQ(gfx::Color::whiteColor(), glass.backgroundColor());
  // 0.9 is the level later tests expect setOriginalImage to blur at, and 0.2 is the cap the glass
  // alpha stops at while scrolling.
  EXPECT_DOUBLE_EQ(0.9, view_->initialBlurLevel());
  EXPECT_DOUBLE_EQ(0.2, view_->initialGlassLevel());
  EXPECT_FALSE(view_->isGlassEffectOn());
}

TEST(LiveBlurLevels, BoxSizeIsOddAndOutOfRangeLevelsBlurAtHalf) {
  struct Case {
    double level;
    int box;
  } cases[] = {{0.9, 89}, {0.5, 49}, {0.25, 23}, {1.0, 99}, {0.03, 1}, {1.5, 49}, {-0.1, 49}, {0.0, -1}};
  // Every expected size fits floor(level × 50) × 2 − 1: 0.25 gives 12 × 2 − 1 = 23, 0.03 gives 1,
  // and 0.0 gives −1; levels above 1 or below 0 are expected to fall back to 0.5's 49.
  for (const auto& c : cases) EXPECT_EQ(c.box, LiveBlurView::boxSizeForBlurLevel(c.level)) << c.level;
}

TEST(LiveBlurLevels, BlurryImageIsOneBoxBlurOfThatSize) {
  auto image = stripedImage(121, 3);
  for (auto [level, box] : {std::pair{0.9, 89}, {1.5, 49}, {0.25, 23}}) {
    auto blurred = LiveBlurView::blurryImage(image, level);
    ASSERT_TRUE(blurred) << level;
    // Comparing bitmaps with a single boxBlur of the same size shows the helper makes exactly one
    // pass of that box.
    EXPECT_EQ(*gfx::boxBlur(image, box)->bitmap(), *blurred->bitmap()) << level;
  }
  EXPECT_EQ(nullptr, LiveBlurView::blurryImage(image, 0.01)) << "no box fits";
  // A picture built from a size alone also gives null, even at a level with a valid box.
  EXPECT_EQ(nullptr, LiveBlurView::blurryImage(std::make_shared<const gfx::Image>(gfx::Size{10, 10}), 0.5));
}

TEST_F(LiveBlur, ShowsTheSharpPictureAtOnceAndTheBlurredCopyWhenReady) {
  auto image = stripedImage(101, 4);
  view_->setOriginalImage(image);
  EXPECT_EQ(image, view_->image());
  EXPECT_EQ(image, view_->originalImage());
  // Set before the blur lands, so the test can see the alpha put back to 0 when the blurred copy
  // arrives.
  view_->backgroundImageView()->setAlpha(0.5);
  // The blur finishes off the caller's path; pumpUntil runs the main loop until no blur is
  // pending, and the assert fails if it gives up first.
  ASSERT_TRUE(pumpUntil([&] { return !view_->hasPendingBlur(); }));
  auto blurred = view_->backgroundImageView()->image();
  ASSERT_TRUE(blurred);
  EXPECT_EQ(*LiveBlurView::blurryImage(image, 0.9)->bitmap(), *blurred->bitmap());
  EXPECT_EQ(0, view_->backgroundImageView()->alpha());
}

TEST_F(LiveBlur, TheLastPictureSetKeepsItsBlurWhateverFinishesFirst) {
  // The first blur is much slower than the second, so it comes back last.
  view_->setOriginalImage(stripedImage(900, 600));
  auto last = stripedImage(101, 2);
  view_->setOriginalImage(last);
  // The extra 60 lengthens pumpUntil's wait for the slow 900×600 blur, whose late result must not
  // replace the blur of the newer picture.
  ASSERT_TRUE(pumpUntil([&] { return !view_->hasPendingBlur(); }, 60));
  auto blurred = view_->backgroundImageView()->image();
  ASSERT_TRUE(blurred);
  EXPECT_EQ(*LiveBlurView::blurryImage(last, 0.9)->bitmap(), *blurred->bitmap());
  EXPECT_EQ(last, view_->image());
}

TEST_F(LiveBlur, ScrollingFadesTheBlurAndTheGlassFollowsWithinItsLevel) {
  auto table = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
  view_->setTableView(table);
  // With the glass off, the glass alpha stays 0 whatever the offset, as the next test shows.
  view_->setIsGlassEffectOn(true);
  struct Case {
    double offset, blurred, glass;
  } cases[] = {
      {200, 1.0, 0.2},  // two thirds of the height
      {80, 0.4, 0.2},   // the glass caps at its level
      {60, 0.3, 0.1},
      {20, 0.1, 0.0},   // never below zero
      {0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    // Expected values fit blurred = offset / 200 and glass = blurred − 0.2 held between 0 and 0.2:
    // offset 60 gives 0.3 and 0.1, offset 200 gives 1.0 and 0.2.
    table->setContentOffset({0, c.offset});
    EXPECT_NEAR(c.blurred, view_->backgroundImageView()->alpha(), 1e-9) << c.offset;
    EXPECT_NEAR(c.glass, view_->backgroundGlassView()->alpha(), 1e-9) << c.offset;
  }
}

TEST_F(LiveBlur, WithoutGlassOnlyTheBlurFollowsAndAReplacedTableIsNoLongerHeard) {
  auto first = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
  auto second = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 480));
  view_->setTableView(first);
  first->setContentOffset({0, 100});
  EXPECT_NEAR(0.5, view_->backgroundImageView()->alpha(), 1e-9);
  EXPECT_EQ(0, view_->backgroundGlassView()->alpha());
  view_->setTableView(second);
  EXPECT_EQ(second, view_->tableView());
  // The first table is no longer followed after replacement, so its offset of 200 leaves the alpha
  // at 0.5.
  first->setContentOffset({0, 200});
  EXPECT_NEAR(0.5, view_->backgroundImageView()->alpha(), 1e-9);
  second->setContentOffset({0, 50});
  EXPECT_NEAR(0.25, view_->backgroundImageView()->alpha(), 1e-9);
  // Destroying the view while the table lives on checks that the table's later scrolling does not
  // call into the destroyed view.
  view_.reset();
  second->setContentOffset({0, 10});  // a gone view is not called
}

TEST_F(LiveBlur, GlassColourIsTheGlassBackground) {
  view_->setGlassColor(gfx::Color::blueColor());
  EXPECT_EQ(gfx::Color::blueColor(), view_->glassColor());
  EXPECT_EQ(gfx::Color::blueColor(), view_->backgroundGlassView()->backgroundColor());
}

}  // namespace
