// The drawing state both contexts share (caps, joins, shadows) and the later drawing calls:
// radial gradients, tangent arcs, image-mask clips and real glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/glyph_font.h"
#include "platform/graphics/rasterizer.h"
#include "platform/graphics/recording_context.h"
#include "tests/graphics/pictures.h"

namespace {

using gfx::BitmapContext;
using gfx::Color;
using gfx::Path;
using gfx::Point;
using gfx::Rect;
using namespace gfxtest;

gfx::Pixel at(const BitmapContext& c, int x, int y) { return c.bitmap().pixel(x, y); }

TEST(Stroke, CapsReachPastTheEndsAndJoinsFillTheCorner) {
  Path line;
  line.moveTo({10, 10});
  line.lineTo({30, 10});
  struct Case {
    gfx::LineCap cap;
    int alphaPastTheEnd;  // at (32, 10): 2 points past the end, inside a round or square cap
    int alphaAtCorner;    // pixel (33, 13): only a square cap reaches its corner
  } cases[] = {{gfx::LineCap::Butt, 0, 0}, {gfx::LineCap::Round, 255, 0}, {gfx::LineCap::Square, 255, 255}};
  for (const auto& k : cases) {
    BitmapContext c(gfx::Size{40, 20});
    c.setLineWidth(8);
    c.setLineCap(k.cap);
    c.strokePath(line);
    EXPECT_EQ(255, at(c, 20, 10).a);
    EXPECT_EQ(k.alphaPastTheEnd, at(c, 32, 10).a) << static_cast<int>(k.cap);
    EXPECT_EQ(k.alphaAtCorner, at(c, 33, 13).a) << static_cast<int>(k.cap);
  }

  Path corner;
  corner.moveTo({5, 30});
  corner.lineTo({30, 30});
  corner.lineTo({30, 5});
  // The outer corner of a 10-wide stroke: the mitre fills it, a bevel or round join does not.
  for (auto [join, alpha] : {std::pair{gfx::LineJoin::Miter, 255}, {gfx::LineJoin::Bevel, 0}, {gfx::LineJoin::Round, 0}}) {
    BitmapContext c(gfx::Size{40, 40});
    c.setLineWidth(10);
    c.setLineJoin(join);
    c.strokePath(corner);
    EXPECT_EQ(alpha, at(c, 34, 34).a) << static_cast<int>(join);
    EXPECT_EQ(255, at(c, 31, 31).a) << "every join covers the vertex";
  }
}

TEST(Path, ArcToPointIsTangentToBothLines) {
  Path p;
  p.moveTo({0, 0});
  p.addArcToPoint({10, 0}, {10, 10}, 4);
  // A line to the first tangent point (6, 0), then a quarter circle about (6, 4) to (10, 4).
  Rect box = p.boundingBox();
  EXPECT_NEAR(0, box.minY(), 1e-9);
  EXPECT_NEAR(10, box.maxX(), 1e-9);
  EXPECT_NEAR(4, box.maxY(), 1e-9);
  ASSERT_EQ(Path::Op::LineTo, p.elements()[1].op);
  EXPECT_NEAR(6, p.elements()[1].p[0].x, 1e-9);
  EXPECT_NEAR(10, p.elements().back().p[2].x, 1e-9);
  EXPECT_NEAR(4, p.elements().back().p[2].y, 1e-9);

  Path straight;
  straight.moveTo({0, 0});
  straight.addArcToPoint({5, 0}, {10, 0}, 3);  // collinear: a line to the corner point
  ASSERT_EQ(2u, straight.elements().size());
  EXPECT_EQ((Point{5, 0}), straight.elements()[1].p[0]);
}

TEST(Gradient, RadialGradientRunsFromTheInnerToTheOuterCircle) {
  BitmapContext c(gfx::Size{40, 40});
  c.drawRadialGradient(gfx::Gradient::between(Color::redColor(), Color::blueColor()), {20, 20}, 0, {20, 20}, 10, 0);
  EXPECT_GT(at(c, 20, 20).r, 230);
  EXPECT_LT(at(c, 20, 20).b, 25);
  gfx::Pixel half = at(c, 25, 20);  // about half way out
  EXPECT_NEAR(128, half.r, 20);
  EXPECT_NEAR(128, half.b, 20);
  EXPECT_EQ(kClear, at(c, 35, 20)) << "past the end circle without the after-end option";
  BitmapContext extended(gfx::Size{40, 40});
  extended.drawRadialGradient(gfx::Gradient::between(Color::redColor(), Color::blueColor()), {20, 20}, 0, {20, 20},
                              10, gfx::kGradientDrawsAfterEndLocation);
  EXPECT_EQ(kBlue, at(extended, 35, 20));
}

TEST(Clip, AnImageMaskLetsThroughWhereItsAlphaIs) {
  gfx::Bitmap mask(2, 1);
  mask.setPixel(0, 0, {0, 0, 0, 255});
  mask.setPixel(1, 0, {0, 0, 0, 0});
  BitmapContext c(gfx::Size{20, 10});
  c.saveGState();
  c.clipToMask(Rect(0, 0, 20, 10), std::make_shared<const gfx::Image>(mask, 1));
  c.setFillColor(Color::redColor());
  c.fillRect(Rect(0, 0, 20, 10));
  c.restoreGState();
  EXPECT_EQ(kRed, at(c, 4, 5));
  EXPECT_EQ(kClear, at(c, 15, 5));
  c.fillRect(Rect(0, 0, 20, 10));  // the clip went with the state
  EXPECT_EQ(kBlack, at(c, 15, 5));

  BitmapContext none(gfx::Size{4, 4});
  none.clipToMask(Rect(0, 0, 4, 4), nullptr);
  none.fillRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(kClear, at(none, 2, 2)) << "a mask without pixels clips everything away";
}

TEST(Shadow, FallsUnderWhatIsDrawnMovedBlurredAndTinted) {
  BitmapContext c(gfx::Size{40, 40});
  c.setShadow(gfx::Size{10, 10}, 0, Color::blueColor());
  c.setFillColor(Color::redColor());
  c.fillRect(Rect(5, 5, 10, 10));
  EXPECT_EQ(kRed, at(c, 8, 8));
  EXPECT_EQ(kBlue, at(c, 22, 22)) << "the shadow sits offset, downwards";
  EXPECT_EQ(kRed, at(c, 14, 14)) << "the shape lies over its shadow";
  EXPECT_EQ(kClear, at(c, 30, 30));

  BitmapContext blurred(gfx::Size{40, 40});
  blurred.setShadow(gfx::Size{0, 0}, 6, Color::blackColor());
  blurred.setFillColor(Color::whiteColor());
  blurred.fillRect(Rect(10, 10, 20, 20));
  gfx::Pixel fringe = at(blurred, 31, 20);
  EXPECT_GT(fringe.a, 0);
  EXPECT_LT(fringe.a, 255) << "a blurred shadow fades past the edge";

  // Saved and restored with the rest of the state; the recording context sees the same state.
  gfx::RecordingContext r;
  r.saveGState();
  r.setShadow(gfx::Size{1, 2}, 3);
  r.fillRect(Rect(0, 0, 1, 1));
  r.restoreGState();
  r.fillRect(Rect(0, 0, 1, 1));
  const auto& commands = r.commands();
  ASSERT_EQ(2u, commands.size());
  EXPECT_TRUE(commands[0].state.shadow.casts());
  EXPECT_EQ(3, commands[0].state.shadow.blur);
  EXPECT_FALSE(commands[1].state.shadow.casts());
}

TEST(Shadow, ATransparencyLayerCastsOneShadowForItsWholeContent) {
  BitmapContext c(gfx::Size{40, 20});
  c.setShadow(gfx::Size{0, 10}, 0, Color::blueColor());
  c.beginTransparencyLayer();
  EXPECT_FALSE(c.shadow().casts()) << "inside, drawing casts nothing of its own";
  c.fillRect(Rect(0, 0, 10, 5));
  c.fillRect(Rect(20, 0, 10, 5));
  c.endTransparencyLayer();
  EXPECT_EQ(kBlue, at(c, 5, 12));
  EXPECT_EQ(kBlue, at(c, 25, 12));
  EXPECT_EQ(kBlack, at(c, 5, 2));
}

TEST(Glyphs, RealGlyphsDifferAndLeaveInkInsideTheirBoxes) {
  ASSERT_EQ(std::nullopt, gfx::glyphFontError());
  BitmapContext c(gfx::Size{80, 40});
  c.setFillColor(Color::blackColor());
  gfx::GlyphRun run{"秘密", 30, {{U'秘', Rect(5, 2, 30, 36), 31}, {U'密', Rect(40, 2, 30, 36), 31}}};
  c.drawGlyphs(run);
  auto inkIn = [&](const Rect& box, std::vector<uint8_t>* shape) {
    int inked = 0;
    for (int y = static_cast<int>(box.minY()); y < box.maxY(); ++y) {
      for (int x = static_cast<int>(box.minX()); x < box.maxX(); ++x) {
        uint8_t a = at(c, x, y).a;
        if (shape) shape->push_back(a > 127);
        inked += a > 127;
      }
    }
    return inked;
  };
  std::vector<uint8_t> first, second;
  int inkFirst = inkIn(run.glyphs[0].box, &first), inkSecond = inkIn(run.glyphs[1].box, &second);
  EXPECT_GT(inkFirst, 60);
  EXPECT_GT(inkSecond, 60);
  // Strokes, not boxes: much of each box stays clear, and the two characters differ.
  EXPECT_LT(inkFirst, 30 * 36 * 3 / 4);
  EXPECT_NE(first, second);
  int outside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) {
      Point p{x + 0.5, y + 0.5};
      if (at(c, x, y).a > 0 && !run.glyphs[0].box.insetBy(-1, -1).contains(p) &&
          !run.glyphs[1].box.insetBy(-1, -1).contains(p)) {
        ++outside;
      }
    }
  }
  EXPECT_EQ(0, outside);
}

// Columns of a context that hold ink, from left to right.
std::vector<bool> inkedColumns(const BitmapContext& c) {
  std::vector<bool> columns(c.bitmap().width());
  for (int x = 0; x < c.bitmap().width(); ++x)
    for (int y = 0; y < c.bitmap().height(); ++y) columns[x] = columns[x] || at(c, x, y).a > 127;
  return columns;
}

TEST(Glyphs, LatinWordsKeepTheirOwnProportionsWithinTheSpanLaidOut) {
  ASSERT_EQ(std::nullopt, gfx::glyphFontError());
  // Laid out one letter a half-em box, as the layout measures lower-case letters: a wide "m"
  // then a narrow "i". Set by their own advances, the m reaches well into the i's box and the
  // word still ends inside its span.
  BitmapContext c(gfx::Size{60, 50});
  c.drawGlyphs({"mi", 40, {{U'm', Rect(5, 0, 20, 48), 38}, {U'i', Rect(25, 0, 20, 48), 38}}});
  auto columns = inkedColumns(c);
  std::string shown;
  for (bool inked : columns) shown += inked ? '#' : '.';
  EXPECT_TRUE(columns[28]) << "the m is as wide as the face draws it: " << shown;
  EXPECT_TRUE(columns[9]) << shown;
  EXPECT_TRUE(columns[41]) << shown;
  for (int x : {0, 1, 2, 3, 47, 48, 49}) EXPECT_FALSE(columns[x]) << x << ": " << shown;
  // A Latin capital and a CJK character of one run stand on one baseline.
  BitmapContext line(gfx::Size{90, 50});
  line.drawGlyphs({"H秘", 40, {{U'H', Rect(5, 0, 26, 48), 38}, {U'秘', Rect(31, 0, 40, 48), 38}}});
  auto lowestInk = [&](int fromX, int toX) {
    int lowest = -1;
    for (int y = 0; y < 50; ++y)
      for (int x = fromX; x < toX; ++x)
        if (at(line, x, y).a > 127) lowest = y;
    return lowest;
  };
  EXPECT_EQ(37, lowestInk(5, 31)) << "the H ends on the baseline";
  EXPECT_NEAR(37, lowestInk(31, 71), 4) << "the CJK character stands on the same line";
}

TEST(Glyphs, AMissingFontIsNamedAndTextFallsBack) {
  // Without the CJK face its characters are boxes; without the Latin face Latin letters come from
  // the CJK face, one to a box. Either way every character leaves ink where it stands.
  ASSERT_EQ(std::nullopt, gfx::glyphFontError());
  const Rect boxes[] = {Rect(0, 0, 10, 12), Rect(10, 0, 10, 12), Rect(20, 0, 20, 12)};
  auto draw = [&] {
    auto c = std::make_unique<BitmapContext>(gfx::Size{40, 14});
    c->drawGlyphs({"ab秘", 10, {{U'a', boxes[0], 10}, {U'b', boxes[1], 10}, {U'秘', boxes[2], 10}}});
    return c;
  };
  const gfx::Bitmap both = draw()->bitmap();
  struct Case {
    void (*set)(std::string);
    const char* package;
  } cases[] = {{gfx::setGlyphFontPath, "fonts-wqy-microhei"}, {gfx::setLatinGlyphFontPath, "fonts-liberation2"}};
  for (const auto& k : cases) {
    k.set("/nonexistent/font.ttc");
    auto error = gfx::glyphFontError();
    ASSERT_TRUE(error.has_value()) << k.package;
    EXPECT_NE(std::string::npos, error->find("/nonexistent/font.ttc"));
    EXPECT_NE(std::string::npos, error->find(k.package));
    auto c = draw();
    EXPECT_FALSE(c->bitmap() == both) << k.package;
    for (const Rect& box : boxes) {
      int inked = 0;
      for (int y = 0; y < 14; ++y)
        for (int x = static_cast<int>(box.minX()); x < box.maxX(); ++x) inked += at(*c, x, y).a > 127;
      EXPECT_GT(inked, 3) << k.package << " at " << box.minX();
    }
    k.set("");
    EXPECT_EQ(std::nullopt, gfx::glyphFontError());
  }
  EXPECT_TRUE(draw()->bitmap() == both) << "the same text draws the same pixels";
}

TEST(Rasterizer, OnlyARectangleOnWholePixelsIsTakenAsOne) {
  using gfx::raster::PixelBounds;
  using gfx::raster::Polygon;
  struct Case {
    const char* name;
    std::vector<Polygon> polygons;
    std::optional<PixelBounds> whole;
  } cases[] = {
      {"rectangle", {{{1, 2}, {5, 2}, {5, 7}, {1, 7}}}, PixelBounds{1, 2, 5, 7}},
      {"turned the other way", {{{1, 2}, {1, 7}, {5, 7}, {5, 2}}}, PixelBounds{1, 2, 5, 7}},
      {"closed by its first point again", {{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}}, PixelBounds{0, 0, 3, 3}},
      {"a corner repeated", {{{0, 0}, {3, 0}, {3, 0}, {3, 3}, {0, 3}}}, PixelBounds{0, 0, 3, 3}},
      {"half a pixel off", {{{0.5, 0}, {3, 0}, {3, 3}, {0.5, 3}}}, std::nullopt},
      {"a diamond", {{{2, 0}, {4, 2}, {2, 4}, {0, 2}}}, std::nullopt},
      {"a spike that goes back on itself", {{{0, 0}, {2, 0}, {0, 0}, {0, 1}}}, std::nullopt},
      {"two rectangles", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}}}, std::nullopt},
      {"an L of six corners", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, std::nullopt},
      {"no width", {{{1, 0}, {1, 0}, {1, 3}, {1, 3}}}, std::nullopt},
      {"not finite", {{{0, 0}, {INFINITY, 0}, {INFINITY, 1}, {0, 1}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = gfx::raster::wholePixelRectangle(c.polygons);
    ASSERT_EQ(c.whole.has_value(), got.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(std::tie(c.whole->x0, c.whole->y0, c.whole->x1, c.whole->y1), std::tie(got->x0, got->y0, got->x1, got->y1))
        << c.name;
    // Filled, it covers what the sampled fill gives the same outline with a point added halfway
    // along its first side (no longer four corners): every pixel of the rectangle whole.
    Polygon sampled = c.polygons.front();
    sampled.insert(sampled.begin() + 1, Point{(sampled[0].x + sampled[1].x) / 2, (sampled[0].y + sampled[1].y) / 2});
    ASSERT_FALSE(gfx::raster::wholePixelRectangle({sampled})) << c.name;
    auto rows = [](const std::vector<Polygon>& polygons) {
      std::vector<std::tuple<int, int, std::vector<float>>> out;
      gfx::raster::fill(polygons, gfx::FillRule::EvenOdd, PixelBounds{-10, -10, 20, 20},
                        [&](int y, int x, const float* coverage, int count) {
                          out.emplace_back(y, x, std::vector<float>(coverage, coverage + count));
                        });
      return out;
    };
    const auto filled = rows(c.polygons);
    EXPECT_EQ(rows({sampled}), filled) << c.name;
    ASSERT_EQ(static_cast<size_t>(got->y1 - got->y0), filled.size()) << c.name;
    for (const auto& [y, x, coverage] : filled) {
      EXPECT_EQ(got->x0, x) << c.name;
      EXPECT_EQ(std::vector<float>(got->x1 - got->x0, 1.0f), coverage) << c.name << " row " << y;
    }
  }
}

TEST(Colour, ContrastRunsFromAlikeToBlackOnWhite) {
  struct Case {
    Color a, b;
    double ratio;
  } cases[] = {{Color::blackColor(), Color::whiteColor(), 21},
               {Color::whiteColor(), Color::blackColor(), 21},
               {Color::rgba(0.2, 0.4, 0.6), Color::rgba(0.2, 0.4, 0.6), 1},
               {Color::grayColor(), Color::whiteColor(), 3.98}};
  for (const auto& k : cases) EXPECT_NEAR(k.ratio, gfx::contrastRatio(k.a, k.b), 0.01) << k.a.description();
}

}  // namespace
