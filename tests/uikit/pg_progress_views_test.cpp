// The overlay's determinate indicators, drawn into a recording context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/recording_context.h"
#include "src/uikit/pg_progress_views.h"

namespace {

using gfx::DrawCommand;
using gfx::Rect;

// The true extent of a path: its flattened points (the bounding box would count curve controls).
Rect extent(const gfx::Path& path) {
  double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
  for (const auto& line : path.flatten({}, 0.001)) {
    for (auto p : line.points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

void expectRectNear(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.minX(), expected.minX(), 0.01) << what;
  EXPECT_NEAR(actual.minY(), expected.minY(), 0.01) << what;
  EXPECT_NEAR(actual.maxX(), expected.maxX(), 0.01) << what;
  EXPECT_NEAR(actual.maxY(), expected.maxY(), 0.01) << what;
}

template <class View>
std::vector<DrawCommand> draw(View& view) {
  gfx::RecordingContext context;
  gfx::ScopedCurrentContext current(&context);
  view.drawRect(view.bounds());
  return context.commands();
}

TEST(PGBarProgressView, OutlineIsFilledThenStroked) {
  PGBarProgressView bar;
  EXPECT_EQ(bar.bounds(), Rect(0, 0, 120, 20));
  bar.setProgressRemainingColor(gfx::Color::blueColor());
  bar.setLineColor(gfx::Color::redColor());
  auto commands = draw(bar);
  ASSERT_EQ(commands.size(), 2u);  // progress 0: no done part
  EXPECT_EQ(commands[0].kind, DrawCommand::Kind::Fill);
  EXPECT_EQ(commands[0].color, gfx::Color::blueColor());
  EXPECT_EQ(commands[1].kind, DrawCommand::Kind::Stroke);
  EXPECT_EQ(commands[1].color, gfx::Color::redColor());
  EXPECT_EQ(commands[1].state.lineWidth, 2);
  // Inset by 2, ends of radius h/2 - 2.
  expectRectNear(extent(commands[0].path), Rect(2, 2, 116, 16), "outline");
  EXPECT_EQ(commands[0].path.elements().front().p[0], (gfx::Point{2, 10}));
}

// On a 120 x 20 bar the amount a = 120 x progress falls in one of four bands: nothing (a <= 0),
// the left end only (a < 10), a straight run to a (10 <= a <= 110), or into the right end.
TEST(PGBarProgressView, DoneAmountIsDrawnInItsBand) {
  struct Case {
    double progress;
    bool drawn;
    Rect extent;
  };
  const Case cases[] = {
      {0, false, {}},
      {-0.5, false, {}},
      {0.05, true, Rect(4, 4, 6, 12)},     // a = 6: the whole left end, to x = 10
      {0.5, true, Rect(4, 4, 56, 12)},     // a = 60
      {110.0 / 120, true, Rect(4, 4, 106, 12)},  // a = 110: the last straight amount
      {0.95, true, Rect(4, 4, 110, 12)},   // a = 114: into the right end
      {1.0, true, Rect(4, 4, 116, 12)},    // a = 120: past the end's reach, θ = 0, closed at x = 120
  };
  for (const Case& c : cases) {
    PGBarProgressView bar;
    bar.setProgressColor(gfx::Color::greenColor());
    bar.setProgress(c.progress);
    auto commands = draw(bar);
    std::string what = "progress " + std::to_string(c.progress);
    ASSERT_EQ(commands.size(), c.drawn ? 3u : 2u) << what;
    if (!c.drawn) continue;
    EXPECT_EQ(commands[2].kind, DrawCommand::Kind::Fill) << what;
    EXPECT_EQ(commands[2].color, gfx::Color::greenColor()) << what;
    expectRectNear(extent(commands[2].path), c.extent, what);
  }
}

TEST(PGRoundProgressView, PieFillsAWedgeClockwiseFromTheTop) {
  PGRoundProgressView round;
  EXPECT_EQ(round.bounds(), Rect(0, 0, 37, 37));
  round.setProgress(0.25);
  auto commands = draw(round);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].kind, DrawCommand::Kind::Fill);
  EXPECT_EQ(commands[0].color, gfx::Color::white(1, 0.1));
  expectRectNear(extent(commands[0].path), Rect(2, 2, 33, 33), "disc");
  EXPECT_EQ(commands[1].kind, DrawCommand::Kind::Stroke);
  EXPECT_EQ(commands[1].color, gfx::Color::white(1, 1));
  EXPECT_EQ(commands[1].state.lineWidth, 2);
  // A quarter: from the top (18.5, 2) round to the right (35, 18.5), radius 16.5.
  EXPECT_EQ(commands[2].kind, DrawCommand::Kind::Fill);
  EXPECT_EQ(commands[2].color, gfx::Color::whiteColor());
  expectRectNear(extent(commands[2].path), Rect(18.5, 2, 16.5, 16.5), "wedge");
}

TEST(PGRoundProgressView, RingStrokesTheTrackThenTheProgress) {
  PGRoundProgressView round;
  round.setAnnular(true);
  round.setProgress(0.5);
  auto strokes = [&] {
    gfx::RecordingContext context;
    gfx::ScopedCurrentContext current(&context);
    round.drawRect(round.bounds());
    return context.commandsOfKind(DrawCommand::Kind::Stroke);
  }();
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].color, gfx::Color::white(1, 0.1));
  EXPECT_EQ(strokes[0].state.lineWidth, 5);
  // Radius (37 - 5) / 2 = 16 around the centre.
  expectRectNear(extent(strokes[0].path), Rect(2.5, 2.5, 32, 32), "track");
  EXPECT_EQ(strokes[1].color, gfx::Color::white(1, 1));
  // Half: the right half of the circle, top to bottom.
  expectRectNear(extent(strokes[1].path), Rect(18.5, 2.5, 16, 32), "progress");
}

TEST(PGProgressViews, SettingAPropertyAsksForARedraw) {
  auto round = std::make_shared<PGRoundProgressView>();
  auto bar = std::make_shared<PGBarProgressView>();
  round->setProgressTintColor(gfx::Color::redColor());
  bar->setLineColor(gfx::Color::redColor());
  EXPECT_TRUE(round->needsDisplay());
  EXPECT_TRUE(bar->needsDisplay());
}

TEST(PGDrawing, ArcToTurnsTheCornerBetweenTwoLines) {
  gfx::Path path;
  path.moveTo({2, 10});
  gfx::Point end = pg_drawing::addArcToPoint(path, {2, 10}, {2, 2}, {10, 2}, 8);
  EXPECT_NEAR(end.x, 10, 1e-9);
  EXPECT_NEAR(end.y, 2, 1e-9);
  expectRectNear(extent(path), Rect(2, 2, 8, 8), "corner");

  // Points in a line, or no radius: a plain line to the corner.
  gfx::Path straight;
  straight.moveTo({0, 0});
  EXPECT_EQ(pg_drawing::addArcToPoint(straight, {0, 0}, {5, 0}, {10, 0}, 3), (gfx::Point{5, 0}));
  EXPECT_EQ(pg_drawing::addArcToPoint(straight, {5, 0}, {5, 5}, {0, 5}, 0), (gfx::Point{5, 5}));
}

}  // namespace
