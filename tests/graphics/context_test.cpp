/*
 * Tests of BitmapContext drawing (fills and their pixel coverage, fill rules, strokes, clips,
 * transforms, blending, transparency layers, gradients, images and oriented pictures), of the
 * image-context functions, of RecordingContext's record and of Path flattening. Each test builds
 * its own context, draws, then reads single pixels through at() and compares them with the colour
 * constants of the shared picture helpers. Untouched pixels read as kClear and a fill with no
 * colour set reads as kBlack, so those two values stand for "not drawn" and "drawn with the
 * default".
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/recording_context.h"
#include "tests/graphics/pictures.h"

namespace {

using gfx::BitmapContext;
using gfx::Color;
using gfx::Path;
using gfx::Rect;
using namespace gfxtest;

// Reads in device pixels, not points: in a context of scale 2, pixel (79, 0) is point (39.5, 0).
gfx::Pixel at(const BitmapContext& c, int x, int y) { return c.bitmap().pixel(x, y); }

TEST(BitmapContext, RoundedRectCornersAreClearAndItsMiddleFilled) {
  // A 40 x 30 point context at scale 2 has an 80 x 60 pixel bitmap, so every pixel below is half a
  // point.
  BitmapContext c(gfx::Size{40, 30}, 2);
  ASSERT_EQ(80, c.bitmap().width());
  ASSERT_EQ(60, c.bitmap().height());
  c.setFillColor(Color::redColor());
  c.fillPath(Path::roundedRect(Rect(0, 0, 40, 30), 10));
  // The corner radius of 10 points is 20 pixels; pixel (2, 2) is about 25 pixels from the corner
  // circle's centre at (20, 20), so it falls outside the curve.
  for (auto [x, y] : {std::pair{0, 0}, {79, 0}, {0, 59}, {79, 59}, {2, 2}, {77, 57}}) {
    EXPECT_EQ(kClear, at(c, x, y)) << x << "," << y;
  }
  // Pixel (10, 10) is point (5, 5), about 7.1 points from the corner centre (10, 10), inside the
  // radius of 10.
  for (auto [x, y] : {std::pair{40, 30}, {40, 0}, {0, 30}, {79, 30}, {40, 59}, {10, 10}}) {
    EXPECT_EQ(kRed, at(c, x, y)) << x << "," << y;
  }
  // Along the curve pixels are partly covered.
  gfx::Pixel edge = at(c, 5, 5);
  EXPECT_GT(edge.a, 0);
  EXPECT_LT(edge.a, 255);
}

TEST(BitmapContext, CoverageFollowsHowMuchOfAPixelIsInside) {
  // Each case fills a rectangle in the default colour and expects the pixel's alpha to be its
  // covered fraction of 255, within 1: half a pixel gives 128 and a quarter gives 63.75, so 64.
  struct Case {
    Rect rect;
    int x, y;
    int alpha;
  } cases[] = {
      {Rect(1, 1, 2, 2), 1, 1, 255}, {Rect(1, 1, 2, 2), 0, 1, 0},   {Rect(1, 1, 2, 2), 3, 2, 0},
      {Rect(0.5, 0, 1, 1), 0, 0, 128}, {Rect(0.5, 0, 1, 1), 1, 0, 128}, {Rect(0, 0, 0.25, 1), 0, 0, 64},
      {Rect(0, 0.5, 1, 1), 0, 0, 128},
  };
  // A fresh 4 x 4 context per case keeps one case's fill from showing in another.
  for (const auto& k : cases) {
    BitmapContext c(gfx::Size{4, 4});
    c.fillRect(k.rect);
    EXPECT_NEAR(k.alpha, at(c, k.x, k.y).a, 1) << gfx::toString(k.rect) << " at " << k.x << "," << k.y;
  }
}

TEST(BitmapContext, FillRulesDecideHoles) {
  Path ring = Path::rect(Rect(0, 0, 10, 10));
  // At (5, 5) both rectangles wind the same way, a count of 2: filled under non-zero, even and so
  // a hole under even-odd; (1, 1) lies in the outer one only.
  ring.addRect(Rect(3, 3, 4, 4));  // same direction: a hole only by the even-odd rule
  BitmapContext nonZero(gfx::Size{10, 10}), evenOdd(gfx::Size{10, 10});
  nonZero.fillPath(ring, gfx::FillRule::NonZero);
  evenOdd.fillPath(ring, gfx::FillRule::EvenOdd);
  EXPECT_EQ(kBlack, at(nonZero, 5, 5));
  EXPECT_EQ(kClear, at(evenOdd, 5, 5));
  EXPECT_EQ(kBlack, at(evenOdd, 1, 1));
}

TEST(BitmapContext, StrokesCoverTheLineOnlyWithSquareCorners) {
  // A stroke of width 2 is centred on its line, so the left side at x = 5 covers x 4 to 6: pixels
  // 4 and 5 are full, pixel 3 is outside.
  BitmapContext c(gfx::Size{20, 20});
  c.setStrokeColor(Color::blueColor());
  c.setLineWidth(2);
  c.strokeRect(Rect(5, 5, 10, 10));
  EXPECT_EQ(kBlue, at(c, 4, 10)) << "outer half of the left side";
  EXPECT_EQ(kBlue, at(c, 5, 10)) << "inner half";
  EXPECT_EQ(kBlue, at(c, 4, 4)) << "mitred corner";
  EXPECT_EQ(kClear, at(c, 10, 10)) << "inside";
  EXPECT_EQ(kClear, at(c, 3, 10)) << "outside";

  // A horizontal line at y = 10 of width 4 covers y 8 to 12: row 8 lies inside, row 12 starts at
  // the edge and stays clear, and nothing reaches before x = 2.
  BitmapContext open(gfx::Size{20, 20});
  Path line;
  line.moveTo({2, 10});
  line.lineTo({18, 10});
  open.setLineWidth(4);
  open.strokePath(line);
  EXPECT_EQ(kBlack, at(open, 10, 8));
  EXPECT_EQ(kClear, at(open, 10, 12));
  EXPECT_EQ(kClear, at(open, 1, 9)) << "butt end";

  BitmapContext arc(gfx::Size{20, 20});
  Path circle;
  // A radius of 8.5 with a line width of 1 covers 8 to 9 from the centre, so pixel 18 (centre at
  // 8.5 from x = 10) lies on the ring.
  circle.addArc({10, 10}, 8.5, 0, 2 * M_PI, true);
  arc.strokePath(circle);
  EXPECT_GT(at(arc, 18, 10).a, 200);
  EXPECT_EQ(kClear, at(arc, 10, 10));
}

TEST(BitmapContext, ClipsNarrowDrawingUntilTheStateIsRestored) {
  BitmapContext c(gfx::Size{10, 10});
  c.saveGState();
  c.clipToRect(Rect(0, 0, 5, 10));
  // The two clips intersect: x below 5 and y from 5, so only the lower-left quarter takes the
  // green fill.
  c.clipToPath(Path::rect(Rect(0, 5, 10, 5)));
  c.setFillColor(Color::greenColor());
  c.fillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(kGreen, at(c, 2, 7));
  EXPECT_EQ(kClear, at(c, 7, 7));
  EXPECT_EQ(kClear, at(c, 2, 2));
  // Restoring drops both clips together with the fill colour set after the save.
  c.restoreGState();
  EXPECT_EQ(Color::blackColor(), c.fillColor()) << "the colour set after saving is undone too";
  c.restoreGState();  // one too many: ignored
  c.setFillColor(Color::blueColor());
  c.fillRect(Rect(0, 0, 10, 10));
  // Pixel (7, 2) lay outside the earlier clip, so blue there shows the clip is gone.
  EXPECT_EQ(kBlue, at(c, 7, 2));

  BitmapContext nothing(gfx::Size{10, 10});
  // The clip lies wholly outside the 10 x 10 bounds, leaving an empty drawable area.
  nothing.clipToRect(Rect(20, 20, 5, 5));
  nothing.fillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(kClear, at(nothing, 5, 5)) << "a clip outside the context leaves nothing to draw";
}

TEST(BitmapContext, TransformsStackWithTheState) {
  BitmapContext c(gfx::Size{20, 20});
  c.saveGState();
  // Translate then scale maps (x, y) to (10 + 2x, 2y), so (0, 0, 2, 2) covers x 10 to 14, y 0 to
  // 4: pixel 13 inside, pixel 14 outside.
  c.translateCTM(10, 0);
  c.scaleCTM(2, 2);
  c.fillRect(Rect(0, 0, 2, 2));  // lands on (10, 0, 4, 4)
  c.restoreGState();
  c.setFillColor(Color::redColor());
  // Restored to the identity, the red rectangle lies at its own coordinates, x 0 to 2, so pixel 11
  // stays clear.
  c.fillRect(Rect(0, 10, 2, 2));
  EXPECT_EQ(kBlack, at(c, 13, 3));
  EXPECT_EQ(kClear, at(c, 14, 3));
  EXPECT_EQ(kRed, at(c, 1, 11));
  EXPECT_EQ(kClear, at(c, 11, 11));

  BitmapContext turned(gfx::Size{20, 20});
  turned.translateCTM(10, 10);
  // With y pointing down, a quarter turn then the translation maps (x, y) to (10 - y, 10 + x).
  turned.rotateCTM(M_PI / 2);
  turned.fillRect(Rect(0, 0, 8, 2));  // turned onto the downward axis: (8..10, 10..18)
  EXPECT_EQ(kBlack, at(turned, 9, 15));
  EXPECT_EQ(kClear, at(turned, 15, 11));
}

TEST(BitmapContext, AlphaAndTranslucentColoursBlendSourceOver) {
  BitmapContext c(gfx::Size{4, 1});
  c.setFillColor(Color::whiteColor());
  c.fillRect(Rect(0, 0, 4, 1));
  // Source-over of 50% red on white: green and blue are 0 × 0.5 + 255 × 0.5 = 127.5, rounded to
  // 128; red stays 255.
  c.setFillColor(Color::rgba(1, 0, 0, 0.5));
  c.fillRect(Rect(0, 0, 1, 1));
  c.setFillColor(Color::redColor());
  // The context alpha scales the opaque red to 0.25, so green becomes 255 × 0.75 = 191.25, read as
  // 191.
  c.setAlpha(0.25);
  c.fillRect(Rect(1, 0, 1, 1));
  EXPECT_TRUE(near({255, 128, 128, 255}, at(c, 0, 0), 1)) << show(at(c, 0, 0));
  EXPECT_TRUE(near({255, 191, 191, 255}, at(c, 1, 0), 1)) << show(at(c, 1, 0));
  EXPECT_EQ(kWhite, at(c, 2, 0));
}

TEST(BitmapContext, TransparencyLayersCompositeAsOnePicture) {
  // The two half-transparent rectangles overlap at pixel 1 only; the lambda returns the alphas of
  // pixel 0 and pixel 1.
  auto draw = [](bool layer) {
    BitmapContext c(gfx::Size{3, 1});
    c.setFillColor(Color::redColor());
    c.setAlpha(0.5);
    if (layer) c.beginTransparencyLayer();
    c.fillRect(Rect(0, 0, 2, 1));
    c.fillRect(Rect(1, 0, 2, 1));
    if (layer) c.endTransparencyLayer();
    return std::pair{at(c, 0, 0).a, at(c, 1, 0).a};
  };
  // Inside a layer the group is composited once, so the overlap ends with the same alpha as a
  // single cover.
  auto [alone, overlap] = draw(true);
  EXPECT_NEAR(128, alone, 1);
  EXPECT_EQ(alone, overlap) << "the overlap is not drawn twice";
  // Without the layer the second fill lands on the first: 0.5 + 0.5 × 0.5 = 0.75, about 191, above
  // 128.
  auto [aloneNoLayer, overlapNoLayer] = draw(false);
  EXPECT_GT(overlapNoLayer, aloneNoLayer);

  BitmapContext unbalanced(gfx::Size{2, 2});
  unbalanced.endTransparencyLayer();  // ignored
  unbalanced.fillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(kBlack, at(unbalanced, 1, 1));
}

TEST(BitmapContext, LinearGradientsRunBetweenTheirPoints) {
  BitmapContext c(gfx::Size{11, 3});
  // Points 0.5 and 10.5 are the centres of pixels 0 and 10, so those pixels take the end colours
  // exactly and pixel 5, centre 5.5, sits at t = 0.5 and reads 128.
  c.drawLinearGradient(gfx::Gradient::between(Color::blackColor(), Color::whiteColor()), {0.5, 0}, {10.5, 0}, 0);
  EXPECT_EQ(kBlack, at(c, 0, 1));
  EXPECT_EQ(kWhite, at(c, 10, 1));
  EXPECT_NEAR(128, at(c, 5, 1).r, 1);
  EXPECT_LT(at(c, 3, 1).r, at(c, 7, 1).r);

  BitmapContext bounded(gfx::Size{10, 1});
  // Without option flags only the span between x = 3 and x = 6 is painted; the flags extend the
  // end colours past both points.
  bounded.drawLinearGradient(gfx::Gradient::between(Color::redColor(), Color::blueColor()), {3, 0}, {6, 0}, 0);
  EXPECT_EQ(kClear, at(bounded, 1, 0)) << "nothing before the start without the option";
  EXPECT_EQ(kClear, at(bounded, 8, 0));
  BitmapContext extended(gfx::Size{10, 1});
  extended.drawLinearGradient(gfx::Gradient::between(Color::redColor(), Color::blueColor()), {3, 0}, {6, 0},
                              gfx::kGradientDrawsBeforeStartLocation | gfx::kGradientDrawsAfterEndLocation);
  EXPECT_EQ(kRed, at(extended, 1, 0));
  EXPECT_EQ(kBlue, at(extended, 8, 0));

  // A location before the first stop takes the first stop's colour, and a gradient with no stops
  // gives clear.
  gfx::Gradient three{{{0, Color::redColor()}, {0.5, Color::greenColor()}, {1, Color::blueColor()}}};
  EXPECT_EQ((Color::RGBA{0, 1, 0, 1}), three.colorAt(0.5));
  EXPECT_EQ((Color::RGBA{1, 0, 0, 1}), three.colorAt(-1));
  EXPECT_EQ((Color::RGBA{0, 0, 0, 0}), gfx::Gradient{}.colorAt(0.5));
}

TEST(BitmapContext, ImagesDrawScaledAndCropped) {
  // Four quadrants of 2 x 2 pixels: red, green / blue, white.
  gfx::Bitmap quads(4, 4);
  for (int y = 0; y < 4; ++y) {
    // Quadrants of 2 x 2 pixels: rows 0–1 red then green, rows 2–3 blue then white.
    for (int x = 0; x < 4; ++x) quads.setPixel(x, y, y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite));
  }
  auto image = picture(quads);

  BitmapContext same(gfx::Size{4, 4});
  same.drawImage(image, Rect(0, 0, 4, 4));
  EXPECT_EQ(quads, same.bitmap()) << "drawn at its own size the picture comes out exactly";

  BitmapContext scaled(gfx::Size{8, 8});
  // Doubled, each source pixel covers 2 x 2 pixels; the sampled corners lie far from any quadrant
  // border.
  scaled.drawImage(image, Rect(0, 0, 8, 8));
  EXPECT_EQ(kRed, at(scaled, 0, 0));
  EXPECT_EQ(kWhite, at(scaled, 7, 7));
  EXPECT_EQ(kGreen, at(scaled, 7, 0));

  BitmapContext cropped(gfx::Size{6, 6});
  // The source rectangle is in image points, here the white quadrant, stretched over the whole 6 x
  // 6 context.
  cropped.drawImage(image, Rect(0, 0, 6, 6), Rect(2, 2, 2, 2));  // the white quadrant only
  for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {0, 5}, {3, 3}}) EXPECT_EQ(kWhite, at(cropped, x, y)) << x << "," << y;

  // Scale 2: four pixels are two points.
  BitmapContext retina(gfx::Size{2, 2}, 2);
  // A 2 x 2 point context at scale 2 is 4 x 4 pixels, one for each source pixel.
  retina.drawImage(picture(quads, 2), Rect(0, 0, 2, 2));
  EXPECT_EQ(quads, retina.bitmap());

  BitmapContext ignored(gfx::Size{2, 2});
  // A null image, an image made from a size alone and a source rectangle outside the picture each
  // draw nothing.
  ignored.drawImage(nullptr, Rect(0, 0, 2, 2));
  ignored.drawImage(std::make_shared<const gfx::Image>(gfx::Size{2, 2}), Rect(0, 0, 2, 2));
  ignored.drawImage(image, Rect(0, 0, 2, 2), Rect(10, 10, 2, 2));
  EXPECT_EQ(kClear, at(ignored, 1, 1));
}

TEST(BitmapContext, StretchableImagesKeepTheirCaps) {
  // 3 x 3: a distinct colour in each corner, grey middle.
  gfx::Bitmap b = solid(3, 3, {128, 128, 128, 255});
  b.setPixel(0, 0, kRed);
  b.setPixel(2, 0, kGreen);
  b.setPixel(0, 2, kBlue);
  b.setPixel(2, 2, kWhite);
  // Caps of 1 keep each corner pixel as it is and stretch the middle row and column to fill 9 x 7,
  // so (4, 0) on the top edge is grey.
  auto stretchable = picture(b)->stretchableImage(1, 1);
  BitmapContext c(gfx::Size{9, 7});
  c.drawImage(stretchable, Rect(0, 0, 9, 7));
  EXPECT_EQ(kRed, at(c, 0, 0));
  EXPECT_EQ(kGreen, at(c, 8, 0));
  EXPECT_EQ(kBlue, at(c, 0, 6));
  EXPECT_EQ(kWhite, at(c, 8, 6));
  EXPECT_EQ((gfx::Pixel{128, 128, 128, 255}), at(c, 4, 3));
  EXPECT_EQ((gfx::Pixel{128, 128, 128, 255}), at(c, 4, 0)) << "the top edge stretches its middle pixel";
}

TEST(BitmapContext, OrientedImagesDrawUpright) {
  gfx::Bitmap stored(2, 1);  // red then blue, shown turned a quarter clockwise: red above blue
  stored.setPixel(0, 0, kRed);
  stored.setPixel(1, 0, kBlue);
  // Orientation Right swaps width and height: the 2 x 1 stored bitmap reports a 1 x 2 size.
  auto turned = std::make_shared<const gfx::Image>(stored, 1, "", gfx::ImageOrientation::Right);
  ASSERT_EQ((gfx::Size{1, 2}), turned->size());
  BitmapContext c(gfx::Size{1, 2});
  c.drawImage(turned, Rect(0, 0, 1, 2));
  EXPECT_EQ(kRed, at(c, 0, 0));
  EXPECT_EQ(kBlue, at(c, 0, 1));
}

TEST(BitmapContext, PicturesDrawnAtTheirOwnSizeComeOutExactlyInEveryOrientation) {
  using gfx::ImageOrientation;
  for (ImageOrientation orientation :
       {ImageOrientation::Up, ImageOrientation::Down, ImageOrientation::UpMirrored, ImageOrientation::DownMirrored,
        ImageOrientation::Left, ImageOrientation::Right, ImageOrientation::LeftMirrored,
        ImageOrientation::RightMirrored}) {
    auto image = std::make_shared<const gfx::Image>(noise(5, 3, 7), 1, "", orientation);
    // The picture is not square, so the turned orientations swap the size, and the context follows
    // image->size().
    BitmapContext c(image->size());
    c.drawImage(image, Rect(gfx::Point{}, image->size()));
    EXPECT_EQ(image->uprightBitmap(), c.bitmap()) << "orientation " << static_cast<int>(orientation);
  }
}

TEST(BitmapContext, AClipCutsADrawnPictureWithoutMovingIt) {
  struct Case {
    gfx::ImageOrientation orientation;
    double scale;
    Rect clip;  // in points
  } cases[] = {
      {gfx::ImageOrientation::Up, 1, Rect(3, 4, 8, 6)},
      {gfx::ImageOrientation::Down, 1, Rect(5, 3, 9, 9)},
      {gfx::ImageOrientation::UpMirrored, 2, Rect(2.5, 4, 5, 3.5)},
      {gfx::ImageOrientation::Left, 1, Rect(3, 4, 8, 6)},
      {gfx::ImageOrientation::Up, 1, Rect(3.3, 4.6, 7.2, 5.1)},  // a clip of partial pixels
  };
  // Each case draws the picture three ways: unclipped, clipped, and a white fill through the same
  // clip that marks where it passes; the destination's fractional origin makes the picture itself
  // straddle pixels.
  for (const auto& c : cases) {
    auto image = std::make_shared<const gfx::Image>(noise(7, 5, 11, true), 1, "", c.orientation);
    const Rect dest(1.5, 2.25, 13, 11);
    BitmapContext whole(gfx::Size{16, 16}, c.scale);
    whole.drawImage(image, dest);
    BitmapContext clipped(gfx::Size{16, 16}, c.scale);
    clipped.clipToRect(c.clip);
    clipped.drawImage(image, dest);
    // What the clip lets through at all, drawn in white over clear.
    BitmapContext reach(gfx::Size{16, 16}, c.scale);
    reach.clipToRect(c.clip);
    reach.setFillColor(Color::white(1));
    reach.fillRect(Rect(0, 0, 16, 16));
    int inside = 0;
    for (int y = 0; y < whole.bitmap().height(); ++y) {
      for (int x = 0; x < whole.bitmap().width(); ++x) {
        const gfx::Pixel got = at(clipped, x, y);
        const gfx::Pixel passed = at(reach, x, y);
        // Only pixels the clip passes wholly or blocks wholly are checked; partly covered pixels
        // are left out.
        if (passed == kWhite) {
          ++inside;
          ASSERT_EQ(at(whole, x, y), got) << x << "," << y << " orientation " << static_cast<int>(c.orientation);
        } else if (passed == kClear) {
          ASSERT_EQ(kClear, got) << x << "," << y;
        }
      }
    }
    // Guards against a clip that passes nothing, which would make the loop above check nothing.
    EXPECT_GT(inside, 0);
    // The same clip as an outline of five points, which no shortcut takes for a rectangle, clips
    // the same pixels by the same amounts.
    Path outline;
    const Rect& r = c.clip;
    outline.moveTo({r.minX(), r.minY()});
    outline.lineTo({r.midX(), r.minY()});
    outline.lineTo({r.maxX(), r.minY()});
    outline.lineTo({r.maxX(), r.maxY()});
    outline.lineTo({r.minX(), r.maxY()});
    outline.closeSubpath();
    BitmapContext sampled(gfx::Size{16, 16}, c.scale);
    sampled.clipToPath(outline);
    sampled.drawImage(image, dest);
    EXPECT_EQ(clipped.bitmap(), sampled.bitmap());
  }
}

TEST(BitmapContext, CharactersTheFontLacksAreBoxesInTheFillColour) {
  BitmapContext c(gfx::Size{10, 4});
  c.setFillColor(Color::redColor());
  // The two boxes span x 0 to 3 and 5 to 8, so pixel 4 between them stays clear.
  c.drawGlyphs({"\x01\x01", 4, {{0x1, Rect(0, 0, 3, 4), 4}, {0x1, Rect(5, 0, 3, 4), 4}}});
  EXPECT_EQ(kRed, at(c, 1, 2));
  EXPECT_EQ(kClear, at(c, 4, 2));
  EXPECT_EQ(kRed, at(c, 6, 2));
}

TEST(BitmapContext, ContextsTooLargeOrWithNonsenseDrawNothing) {
  // A context this large gets an empty bitmap, drawing into it does nothing and it yields no
  // image.
  BitmapContext huge(gfx::Size{100000, 100000});
  EXPECT_TRUE(huge.bitmap().empty());
  huge.fillRect(Rect(0, 0, 10, 10));
  EXPECT_FALSE(huge.image());

  BitmapContext c(gfx::Size{4, 4});
  // NaN, negative and NaN values are rejected, leaving the identity transform, width 1 and alpha
  // 1.
  c.translateCTM(NAN, 0);
  c.setLineWidth(-1);
  c.setAlpha(NAN);
  EXPECT_TRUE(c.ctm().isIdentity());
  EXPECT_EQ(1, c.lineWidth());
  EXPECT_EQ(1, c.alpha());
  // Non-finite rectangles and the path with a NaN arc draw nothing visible; only the huge finite
  // rectangle paints, covering every pixel.
  c.fillRect(Rect(NAN, 0, 2, 2));
  c.fillRect(Rect(0, 0, INFINITY, 2));
  c.fillRect(Rect(-1e300, -1e300, 2e300, 2e300));
  Path path;
  path.lineTo({1e308, 1e308});
  path.addArc({2, 2}, NAN, 0, 1, true);
  c.fillPath(path);
  c.strokePath(path);
  EXPECT_EQ(kBlack, at(c, 2, 2)) << "the enormous rectangle covers everything";
}

TEST(ImageContext, DrawsIntoTheCurrentImageContext) {
  EXPECT_EQ(nullptr, gfx::currentContext());
  EXPECT_FALSE(gfx::imageFromCurrentImageContext());
  // A 3 x 2 point context at scale 2 is 6 x 4 pixels.
  gfx::beginImageContext(gfx::Size{3, 2}, false, 2);
  ASSERT_NE(nullptr, gfx::currentContext());
  gfx::currentContext()->setFillColor(Color::greenColor());
  gfx::currentContext()->fillRect(Rect(0, 0, 1, 2));
  auto image = gfx::imageFromCurrentImageContext();
  gfx::endImageContext();
  EXPECT_EQ(nullptr, gfx::currentContext());
  gfx::endImageContext();  // nothing to end: ignored
  ASSERT_TRUE(image);
  EXPECT_EQ((gfx::Size{3, 2}), image->size());
  EXPECT_EQ(2, image->scale());
  // colorAtPixel counts pixels: the fill spans points 0 to 1, pixels 0 to 2, so pixel 1 is green
  // and pixel 2 clear.
  EXPECT_EQ(kGreen, image->colorAtPixel(1, 3));
  EXPECT_EQ(kClear, image->colorAtPixel(2, 3));

  gfx::beginImageContext(gfx::Size{1, 1}, true, 1);
  // With the opaque flag set, the context begins filled black rather than clear.
  EXPECT_EQ(kBlack, gfx::imageFromCurrentImageContext()->colorAtPixel(0, 0)) << "an opaque context starts black";
  gfx::endImageContext();
}

TEST(RecordingContext, KeepsWhatWasDrawnWithTheStateItSaw) {
  // Scale 2 puts the record in pixels: fillRect (1, 2, 3, 4) is written as {{2, 4}, {6, 8}}, and
  // the image, after translating by 10 points, starts at x 20.
  gfx::RecordingContext r(2);
  r.setFillColor(Color::redColor());
  r.fillRect(Rect(1, 2, 3, 4));
  r.saveGState();
  r.translateCTM(10, 0);
  r.setAlpha(0.5);
  auto image = std::make_shared<const gfx::Image>(gfx::Size{5, 5}, 1, "avatar.png");
  r.drawImage(image, Rect(0, 0, 5, 5));
  r.restoreGState();
  r.setStrokeColor(Color::blueColor());
  r.strokeRect(Rect(0, 0, 1, 1));
  r.drawGlyphs({"hi", 3, {{'h', Rect(0, 0, 2, 3), 3}, {'i', Rect(3, 0, 2, 3), 3}}});
  EXPECT_EQ(
      "fill {{2, 4}, {6, 8}} UIDeviceRGBColorSpace 1 0 0 1\n"
      "image {{20, 0}, {10, 10}} avatar.png alpha 0.5\n"
      "stroke {{0, 0}, {2, 2}} UIDeviceRGBColorSpace 0 0 1 1\n"
      "text {{0, 0}, {10, 6}} UIDeviceRGBColorSpace 1 0 0 1 \"hi\"\n",
      r.description());
  ASSERT_EQ(1u, r.commandsOfKind(gfx::DrawCommand::Kind::Image).size());
  EXPECT_EQ(image, r.commandsOfKind(gfx::DrawCommand::Kind::Image)[0].image);
  // Drawn without a source rectangle, the image command's source is the whole image, (0, 0, 5, 5).
  EXPECT_EQ(Rect(0, 0, 5, 5), r.commandsOfKind(gfx::DrawCommand::Kind::Image)[0].source);
}

TEST(Path, ArcsAndShapesFlattenCloseToTheCurve) {
  Path circle;
  circle.addArc({0, 0}, 10, 0, M_PI, true);
  // A tolerance of 0.05 keeps every flattened point within 0.06 of the radius; the arc is one open
  // subpath.
  auto lines = circle.flatten({}, 0.05);
  ASSERT_EQ(1u, lines.size());
  for (const auto& p : lines[0].points) {
    EXPECT_NEAR(10, std::hypot(p.x, p.y), 0.06);
    EXPECT_GE(p.y, -1e-9) << "a clockwise half from 0 to pi passes below the centre (y down)";
  }
  Path other;
  other.addArc({0, 0}, 10, 0, M_PI, false);
  auto otherLines = other.flatten();
  for (const auto& p : otherLines[0].points) EXPECT_LE(p.y, 1e-9);

  // A corner radius far larger than the rectangle still gives a bounding box equal to the
  // rectangle, and an empty path's box is null.
  EXPECT_EQ(Rect(1, 2, 3, 4), Path::roundedRect(Rect(1, 2, 3, 4), 100).boundingBox());
  EXPECT_TRUE(Path::rect(Rect(0, 0, 1, 1)).flatten()[0].closed);
  EXPECT_TRUE(Path().boundingBox().isNull());
}

}  // namespace
