/*
 * Checks the gfx value types against fixed expected numbers: rectangle arithmetic and formatting,
 * affine and 3D transform composition, inversion and interpolation, grey versus RGB colours,
 * stretchable image caps, and text wrapping and measuring with the 10-point system font. Each test
 * builds its inputs inline and compares exact values, or values within 1e-9 where trigonometry
 * rounds. The wrapping cases all run through one parameterized test, which both counts lines and
 * checks that every line fits the wrap width.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/transform3d.h"
#include "platform/ui/text_metrics.h"

namespace {

using gfx::Rect;

TEST(Geometry, RectangleArithmeticFollowsThePlatform) {
  Rect a(0, 0, 100, 50);
  EXPECT_TRUE(a.contains(gfx::Point{0, 0}));
  EXPECT_FALSE(a.contains(gfx::Point{100, 10})) << "the right edge is outside";
  // A negative size flips the origin: x 40 with width -30 covers 10..40, so the standardized
  // rectangle starts at x 10 with width 30, and y gives 20 and 40 the same way.
  EXPECT_EQ(Rect(10, 20, 30, 40), Rect(40, 60, -30, -40).standardized());
  EXPECT_EQ(Rect(50, 25, 50, 25), a.intersection(Rect(50, 25, 100, 100)));
  EXPECT_TRUE(a.intersection(Rect(200, 200, 1, 1)).isNull());
  EXPECT_FALSE(a.intersects(Rect(100, 0, 10, 10))) << "touching is not overlapping";
  EXPECT_EQ(Rect(0, 0, 110, 60), a.unionWith(Rect(100, 50, 10, 10)));
  EXPECT_EQ(a, Rect::null().unionWith(a));
  // Insetting 60 from each side of a 100-wide rectangle leaves a width of -20, which the test
  // expects to come back as a null rectangle.
  EXPECT_TRUE(a.insetBy(60, 0).isNull()) << "an inset past the middle leaves nothing";
  // Integral floors the origin and ceils the far edges: x 1.2..3.7 becomes 1..4 (width 3), and y
  // 2.7..5.8 becomes 2..6 (height 4).
  EXPECT_EQ(Rect(1, 2, 3, 4), Rect(1.2, 2.7, 2.5, 3.1).integral());
  // The insets read top, left, bottom, right: x = 5, y = 10, width 100 - 5 - 10 = 85, height 50 -
  // 10 - 10 = 30.
  EXPECT_EQ(Rect(5, 10, 85, 30), gfx::insetRect(a, gfx::EdgeInsets{10, 5, 10, 10}));
  EXPECT_EQ("{{0, 0}, {100, 50}}", gfx::toString(a));
}

TEST(Geometry, AffineTransformsComposeInThePlatformOrder) {
  auto t = gfx::AffineTransform::makeScale(2, 2).translate(10, 0);  // translate first, then scale
  // (1, 1) is first moved to (11, 1), then doubled to (22, 2).
  EXPECT_EQ((gfx::Point{22, 2}), t.apply(gfx::Point{1, 1}));
  auto inverse = t.invert();
  gfx::Point back = inverse.apply(gfx::Point{22, 2});
  EXPECT_DOUBLE_EQ(1, back.x);
  EXPECT_DOUBLE_EQ(1, back.y);
  // A quarter turn sends (x, y) to (-y, x), so the 10 by 20 rectangle's corners span x -20..0 and
  // y 0..10, and the bounding box swaps width and height.
  auto quarter = gfx::AffineTransform::makeRotation(M_PI / 2).apply(Rect(0, 0, 10, 20));
  EXPECT_NEAR(-20, quarter.origin.x, 1e-9);
  EXPECT_NEAR(20, quarter.size.width, 1e-9);
  EXPECT_NEAR(10, quarter.size.height, 1e-9);
  auto singular = gfx::AffineTransform::makeScale(0, 1);
  EXPECT_EQ(singular, singular.invert()) << "a singular transform is given back unchanged";
}

TEST(Geometry, Transform3DKeepsItsAffinePart) {
  auto t = gfx::Transform3D::makeAffine(gfx::AffineTransform::makeScale(0.3, 0.3));
  EXPECT_TRUE(t.isAffine());
  EXPECT_EQ(gfx::AffineTransform::makeScale(0.3, 0.3), t.affine());
  auto perspective = gfx::Transform3D::identity();
  // A nonzero m34 adds perspective, so the scaled and rotated result can no longer be reduced to
  // an affine transform.
  perspective.m34 = -1.0 / 900;
  EXPECT_FALSE(perspective.scale(0.95, 0.95, 1).rotate(M_PI / 12, 1, 0, 0).isAffine());
  // Halfway between x scale 1 and x scale 2 is 1.5.
  auto half = gfx::Transform3D::interpolate(gfx::Transform3D::identity(), gfx::Transform3D::makeScale(2, 2, 1), 0.5);
  EXPECT_DOUBLE_EQ(1.5, half.m11);
}

TEST(Color, GreyAndRgbAnswerAsThePlatformDoes) {
  auto grey = gfx::Color::white(0.2, 0.73);
  ASSERT_TRUE(grey.getWhite());
  EXPECT_DOUBLE_EQ(0.2, grey.getWhite()->white);
  EXPECT_DOUBLE_EQ(0.2, grey.getRGBA().green) << "grey converts to RGBA";
  auto red = gfx::Color::redColor();
  EXPECT_FALSE(red.getWhite()) << "an RGB colour has no white component";
  EXPECT_NE(gfx::Color::white(1), gfx::Color::rgba(1, 1, 1)) << "spaces differ";
  EXPECT_EQ(0, gfx::Color::clearColor().alpha());
}

TEST(Image, StretchableCapsKeepOneMiddlePoint) {
  gfx::Image image(gfx::Size{25, 31}, 2, "bubble.png");
  // Caps of 12 and 15 leave one stretchable column and one stretchable row: bottom cap 31 - 15 - 1
  // = 15 and right cap 25 - 12 - 1 = 12.
  auto stretched = image.stretchableImage(12, 15);
  EXPECT_EQ((gfx::EdgeInsets{15, 12, 15, 12}), stretched->capInsets());
  EXPECT_EQ("bubble.png", stretched->name());
  EXPECT_FALSE(image.isStretchable());
  EXPECT_EQ((gfx::Size{0, 0}), gfx::Image(gfx::Size{-5, NAN}).size()) << "nonsense sizes count as zero";
}

struct TextCase {
  const char* name;
  const char* text;
  double width;  // wrap width, 0 for none
  size_t lines;
};

class TextWrapping : public ::testing::TestWithParam<TextCase> {};

// Width 0 means no wrapping, so only the line count is checked then.
TEST_P(TextWrapping, BreaksWhereTheWidthRunsOut) {
  const auto& c = GetParam();
  auto lines = ui::wrapText(c.text, ui::Font::systemFontOfSize(10), c.width);
  EXPECT_EQ(c.lines, lines.size()) << c.text;
  if (c.width > 0) {
    for (const auto& line : lines) EXPECT_LE(ui::widthOfText(line, ui::Font::systemFontOfSize(10)), c.width) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextWrapping,
                         ::testing::Values(TextCase{"NoLimit", "hello world", 0, 1},      // no limit
                                           TextCase{"WordsKeptWhole", "hello world", 30, 2},     // words kept whole
                                           TextCase{"LongWordBroken", "abcdefghij", 20, 3},      // a long word broken
                                           TextCase{"WideCharacters", "一二三四五六", 25, 3},    // wide characters, two a line
                                           TextCase{"LineBreaks", "a\nb\n", 0, 3},           // line breaks, a last empty line
                                           TextCase{"BadBytes", "\xff\xfe bad", 0, 1}),   // bad bytes measure, never fail
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextMetrics, SizesRoundUpAndCountLines) {
  ui::Font font = ui::Font::systemFontOfSize(10);
  EXPECT_EQ((gfx::Size{0, 0}), ui::sizeOfText("", font));
  // Two wide characters at 10 points each give width 20, and one line is 12 high.
  EXPECT_EQ((gfx::Size{20, 12}), ui::sizeOfText("中文", font));
  // Two 12-point lines stack to a height of 24.
  EXPECT_EQ((gfx::Size{5, 24}), ui::sizeOfText("a\nb", font));
  EXPECT_GT(ui::widthOfText("abc", ui::Font::boldSystemFontOfSize(10)), ui::widthOfText("abc", font));
  // A height holding one line limits the bounding size to one line.
  EXPECT_EQ(12, ui::boundingSizeOfText("一二三四五六", font, {25, 13}).height);
}

}  // namespace
