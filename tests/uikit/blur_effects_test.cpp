/*
 * Checks the blur overlay that Effects::blur adds to a view and Effects::unBlur takes away, the
 * picture QMScreenCapture takes of a view, and the cap insets QMStyle::stretchImageNamed puts on a
 * picture read from the resource directory. The overlay arrives through the main loop, so
 * BlurOverlay waits for it by counting tagged subviews. Both fixtures reset the test screen on
 * teardown so that a scale set by one test does not reach the next.
 */
#include <gtest/gtest.h>

#include "platform/foundation/paths.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/snapshot.h"
#include "src/uikit/blur_effects.h"
#include "src/uikit/image_qm_style.h"
#include "src/uikit/qm_screen_capture.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// Every channel, alpha included, may differ by up to the tolerance, since a blurred picture rarely
// keeps exact values: with 2, {253, 2, 0, 255} still matches kRed.
bool nearlyEqual(gfx::Pixel a, gfx::Pixel b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

constexpr gfx::Pixel kRed{255, 0, 0, 255};
constexpr gfx::Pixel kWhite{255, 255, 255, 255};

class BlurOverlay : public qmtest::MainLoopTest {
 protected:
  BlurOverlay() {
    view_->setBackgroundColor(gfx::Color::redColor());
    // The red background and this one child are the whole view before blurring, so later counts of
    // three subviews or one mean an overlay pair added above it or removed again.
    view_->addSubview(std::make_shared<ui::View>(Rect(0, 0, 10, 10)));
  }
  ~BlurOverlay() override { ui::Screen::resetForTesting(); }

  size_t countTagged(int64_t tag) const {
    size_t n = 0;
    for (const auto& v : view_->subviews()) n += v->tag() == tag;
    return n;
  }
  // Counts first so that a second blur on an already blurred view is still seen: with one overlay
  // present it waits for two. A false result means the count never rose while pumping.
  bool blurAndWait() {
    size_t before = countTagged(Effects::kBlurImageViewTag);
    Effects::blur(view_);
    return pumpUntil([&] { return countTagged(Effects::kBlurImageViewTag) > before; });
  }

  // The non-zero origin lets the first test tell the bounds (0, 0, 40, 30) apart from the frame.
  std::shared_ptr<ui::View> view_ = std::make_shared<ui::View>(Rect(7, 9, 40, 30));
};

TEST_F(BlurOverlay, AddsTheBlurredPictureAndATouchCoverAboveItOverTheBounds) {
  ASSERT_TRUE(blurAndWait());
  const auto& subviews = view_->subviews();
  ASSERT_EQ(3u, subviews.size());
  auto image = std::dynamic_pointer_cast<ui::ImageView>(subviews[1]);
  ASSERT_TRUE(image);
  EXPECT_EQ(Effects::kBlurImageViewTag, image->tag());
  EXPECT_EQ(view_->bounds(), image->frame());
  ASSERT_TRUE(image->image());
  EXPECT_EQ(gfx::Size(40, 30), image->image()->size()) << "cropped to the view: no soft edge outside";
  auto cover = subviews[2];
  EXPECT_EQ(Effects::kBlurCoverViewTag, cover->tag());
  EXPECT_EQ(view_->bounds(), cover->frame());
  EXPECT_EQ(gfx::Color::clearColor(), cover->backgroundColor());
  // Point (5, 5) also lies in the original 10x10 child, so the hit test shows the cover is on top
  // of it.
  EXPECT_EQ(cover, view_->hitTest({5, 5})) << "the cover takes the touches inside the bounds";
}

// The colour changes after blur returns but before the loop runs; a red picture shows the capture
// happened inside the call.
TEST_F(BlurOverlay, ThePictureIsTakenWhenBlurIsCalledNotWhenTheBlurEnds) {
  Effects::blur(view_);
  view_->setBackgroundColor(gfx::Color::blueColor());
  ASSERT_TRUE(pumpUntil([&] { return view_->viewWithTag(Effects::kBlurImageViewTag) != nullptr; }));
  auto image = std::static_pointer_cast<ui::ImageView>(view_->viewWithTag(Effects::kBlurImageViewTag))->image();
  EXPECT_TRUE(nearlyEqual(kRed, image->colorAtPixel(20, 15)));
}

TEST_F(BlurOverlay, TheBlurSoftensEdges) {
  auto black = std::make_shared<ui::View>(Rect(0, 0, 20, 30));
  black->setBackgroundColor(gfx::Color::blackColor());
  view_->addSubview(black);
  view_->setBackgroundColor(gfx::Color::whiteColor());
  ASSERT_TRUE(blurAndWait());
  auto image = std::static_pointer_cast<ui::ImageView>(view_->viewWithTag(Effects::kBlurImageViewTag))->image();
  gfx::Pixel edge = image->colorAtPixel(20, 15);
  EXPECT_GT(edge.r, 40);
  EXPECT_LT(edge.r, 215);
  EXPECT_TRUE(nearlyEqual(kWhite, image->colorAtPixel(39, 15)));
}

// Two blurs stack two picture-and-cover pairs; each unBlur removes one pair, and the second leaves
// only the original child.
TEST_F(BlurOverlay, EachUnBlurRemovesOneOverlayOfTwoStacked) {
  ASSERT_TRUE(blurAndWait());
  ASSERT_TRUE(blurAndWait());
  EXPECT_EQ(2u, countTagged(Effects::kBlurImageViewTag));
  EXPECT_EQ(2u, countTagged(Effects::kBlurCoverViewTag));
  Effects::unBlur(view_);
  EXPECT_EQ(1u, countTagged(Effects::kBlurImageViewTag));
  EXPECT_EQ(1u, countTagged(Effects::kBlurCoverViewTag));
  Effects::unBlur(view_);
  EXPECT_EQ(1u, view_->subviews().size());
}

TEST_F(BlurOverlay, UnBlurOnAViewNeverBlurredChangesNothing) {
  Effects::unBlur(view_);
  EXPECT_EQ(1u, view_->subviews().size());
  Effects::unBlur(nullptr);
}

// --- Screen capture

class ScreenCapture : public ::testing::Test {
 protected:
  ScreenCapture() {
    view_->setBackgroundColor(gfx::Color::whiteColor());
    auto corner = std::make_shared<ui::View>(Rect(0, 0, 5, 5));
    corner->setBackgroundColor(gfx::Color::redColor());
    view_->addSubview(corner);
  }
  ~ScreenCapture() override { ui::Screen::resetForTesting(); }
  std::shared_ptr<ui::View> view_ = std::make_shared<ui::View>(Rect(0, 0, 20, 10));
};

// At the screen's scale of 2 the 5-point red corner spans pixels 0 to 9, so pixel (2, 2) is red
// and pixel (30, 10), which is point (15, 5), is white.
TEST_F(ScreenCapture, AViewAtTheOriginIsCapturedExactlyAsItShowsAtScreenScale) {
  auto image = QMScreenCapture::screenCapture(*view_);
  ASSERT_TRUE(image);
  EXPECT_EQ(gfx::Size(20, 10), image->size());
  EXPECT_EQ(2, image->scale());
  auto shown = ui::snapshotView(*view_, 2);
  EXPECT_EQ(*shown->bitmap(), *image->bitmap());
  EXPECT_EQ(kRed, image->colorAtPixel(2, 2));
  EXPECT_EQ(kWhite, image->colorAtPixel(30, 10));
}

// At scale 1 with origin (5, 3) the red corner moves to pixels 5 to 9 across and 3 to 7 down, so
// (6, 4) is red and (2, 1), before the origin, is clear.
TEST_F(ScreenCapture, AViewAwayFromTheOriginComesOutShiftedByItsOrigin) {
  ui::Screen::mainScreen()->setScaleForTesting(1);
  view_->setFrame(Rect(5, 3, 20, 10));
  auto image = QMScreenCapture::screenCapture(*view_);
  ASSERT_TRUE(image);
  EXPECT_EQ(0, image->colorAtPixel(2, 1).a) << "nothing drawn before the origin";
  EXPECT_EQ(kRed, image->colorAtPixel(6, 4));
  EXPECT_EQ(Rect(5, 3, 20, 10), view_->frame());
}

TEST_F(ScreenCapture, AGivenSizeIsCapturedAndTheFrameRestored) {
  auto image = QMScreenCapture::screenCapture(*view_, 30, 40);
  ASSERT_TRUE(image);
  EXPECT_EQ(gfx::Size(30, 40), image->size());
  EXPECT_EQ(Rect(0, 0, 20, 10), view_->frame());
  EXPECT_EQ(Rect(0, 0, 20, 10), view_->bounds());
}

// --- Stretchable images

TEST(StretchImage, CapsAtTheMiddleInWholePoints) {
  // The expected insets fit these sizes as half of each side rounded down and the remainder less
  // one: for 24 x 30, 30 / 2 = 15 and 30 - 15 - 1 = 14, and 24 / 2 = 12 and 24 - 12 - 1 = 11.
  ns::paths::ScopedTemporaryHome home;
  struct Case {
    int width, height;
    gfx::EdgeInsets caps;
  } cases[] = {
      {25, 31, {15, 12, 15, 12}},
      {24, 30, {15, 12, 14, 11}},
  };
  for (const auto& c : cases) {
    gfx::Bitmap pixels(c.width, c.height);
    pixels.fill(kRed);
    std::string name = "bubble" + std::to_string(c.width);
    ASSERT_TRUE(gfx::writePNG(gfx::Image(pixels), home.path() + "/" + name + ".png"));
  }
  gfx::Image::setResourceDirectory(home.path());
  for (const auto& c : cases) {
    auto image = QMStyle::stretchImageNamed("bubble" + std::to_string(c.width));
    ASSERT_TRUE(image);
    EXPECT_EQ(c.caps, image->capInsets()) << c.width << " x " << c.height;
  }
  EXPECT_EQ(nullptr, QMStyle::stretchImageNamed("no-such-picture"));
  // Clearing the directory keeps later tests from loading these pictures.
  gfx::Image::setResourceDirectory({});
}

}  // namespace
