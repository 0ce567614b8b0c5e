/*
 * Draws two progress indicators: a round view that shows progress as a pie wedge or as a ring, and
 * a bar with rounded ends whose done part grows from the left. Every setter stores its value and
 * marks the view for redraw, so the shapes are only built later in drawRect from the stored
 * progress and colours. addArcToPoint turns a corner into a line plus a tangent arc and returns
 * where the path now ends, which lets the bar code chain corners one after another.
 */
#include "src/uikit/pg_progress_views.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(PGRoundProgressView, ui::View)
NS_DEFINE_CLASS(PGBarProgressView, ui::View)

namespace pg_drawing {

// Rounds the corner at through between the leg from current and the leg to towards. Example:
// current (2,10), through (2,2), towards (10,2), radius 8 gives unit legs (0,1) and (1,0), half
// angle 45°, tangent length 8, so t1 is (2,10), t2 is (10,2) and the centre is (10,10).
gfx::Point addArcToPoint(gfx::Path& path, gfx::Point current, gfx::Point through, gfx::Point towards, double radius) {
  double ax = current.x - through.x, ay = current.y - through.y;
  double bx = towards.x - through.x, by = towards.y - through.y;
  double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  double cross = ax * by - ay * bx;
  // No tangent circle exists for a non-positive or NaN radius, a zero-length leg or collinear
  // legs, so the corner becomes a plain line and through is returned to keep chaining.
  if (!(radius > 0) || la == 0 || lb == 0 || std::abs(cross) < 1e-12 * la * lb) {
    path.lineTo(through);
    return through;
  }
  ax /= la, ay /= la, bx /= lb, by /= lb;
  double half = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0)) / 2;
  double tangent = radius / std::tan(half);
  gfx::Point t1{through.x + ax * tangent, through.y + ay * tangent};
  gfx::Point t2{through.x + bx * tangent, through.y + by * tangent};
  double mx = ax + bx, my = ay + by;
  double ml = std::hypot(mx, my);
  double toCenter = radius / std::sin(half);
  gfx::Point center{through.x + mx / ml * toCenter, through.y + my / ml * toCenter};
  double start = std::atan2(t1.y - center.y, t1.x - center.x);
  double end = std::atan2(t2.y - center.y, t2.x - center.x);
  // remainder gives the signed sweep in (-π, π], so its sign picks the short way round from t1 to
  // t2, the arc that hugs the corner.
  double sweep = std::remainder(end - start, 2 * M_PI);
  path.lineTo(t1);
  path.addArc(center, radius, start, end, sweep > 0);
  return t2;
}

}  // namespace pg_drawing

// --- Round

PGRoundProgressView::PGRoundProgressView() : ui::View(gfx::Rect(0, 0, 37, 37)) {
  setBackgroundColor(gfx::Color::clearColor());
  setOpaque(false);
}

// Progress is not clamped; values outside 0 to 1 reach drawRect unchanged.
void PGRoundProgressView::setProgress(double progress) {
  progress_ = progress;
  setNeedsDisplay();
}

void PGRoundProgressView::setProgressTintColor(const gfx::Color& color) {
  progressTintColor_ = color;
  setNeedsDisplay();
}

void PGRoundProgressView::setBackgroundTintColor(const gfx::Color& color) {
  backgroundTintColor_ = color;
  setNeedsDisplay();
}

void PGRoundProgressView::setAnnular(bool annular) {
  annular_ = annular;
  setNeedsDisplay();
}

namespace {

// The context strokes with butt ends; a round cap is the disc of the line's width at each end.
void strokeArcWithRoundCaps(gfx::Context& context, gfx::Point center, double radius, double start, double end,
                            double width, const gfx::Color& color) {
  gfx::Path arc;
  arc.addArc(center, radius, start, end, true);
  context.setStrokeColor(color);
  context.setLineWidth(width);
  context.strokePath(arc);
  context.setFillColor(color);
  for (double angle : {start, end}) {
    gfx::Point at{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    context.fillEllipseInRect(gfx::Rect(at.x - width / 2, at.y - width / 2, width, width));
  }
}

}  // namespace

void PGRoundProgressView::drawRect(const gfx::Rect& /*rect*/) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  gfx::Rect all = bounds();
  gfx::Point center{all.midX(), all.midY()};
  // Both shapes start at -π/2 and grow by progress × 2π, so progress 0.25 ends at angle 0.
  double start = -M_PI / 2;
  double end = progress_ * 2 * M_PI + start;
  context->saveGState();
  if (annular_) {
    double width = 5;
    double radius = (all.width() - width) / 2;
    // The background ring always runs the full turn to 3π/2. The radius keeps the 5-wide line
    // inside the bounds: 37 wide gives radius 16.
    strokeArcWithRoundCaps(*context, center, radius, start, 3 * M_PI / 2, width, backgroundTintColor_);
    strokeArcWithRoundCaps(*context, center, radius, start, end, width, progressTintColor_);
  } else {
    // The inset of 2 keeps the 2-wide stroke inside the bounds, and the wedge radius (37 − 4) / 2
    // = 16.5 matches the inset circle.
    gfx::Rect circle = all.insetBy(2, 2);
    context->setStrokeColor(progressTintColor_);
    context->setFillColor(backgroundTintColor_);
    context->setLineWidth(2);
    context->fillEllipseInRect(circle);
    context->strokePath(gfx::Path::ellipseInRect(circle));
    gfx::Path wedge;
    wedge.moveTo(center);
    wedge.addArc(center, (all.width() - 4) / 2, start, end, true);
    wedge.closeSubpath();
    context->setFillColor(gfx::Color::whiteColor());
    context->fillPath(wedge);
  }
  context->restoreGState();
}

// --- Bar

PGBarProgressView::PGBarProgressView() : ui::View(gfx::Rect(0, 0, 120, 20)) {
  setBackgroundColor(gfx::Color::clearColor());
  setOpaque(false);
}

void PGBarProgressView::setProgress(double progress) {
  progress_ = progress;
  setNeedsDisplay();
}

void PGBarProgressView::setLineColor(const gfx::Color& color) {
  lineColor_ = color;
  setNeedsDisplay();
}

void PGBarProgressView::setProgressColor(const gfx::Color& color) {
  progressColor_ = color;
  setNeedsDisplay();
}

void PGBarProgressView::setProgressRemainingColor(const gfx::Color& color) {
  progressRemainingColor_ = color;
  setNeedsDisplay();
}

namespace {

using pg_drawing::addArcToPoint;

// The outline: the rectangle inset by 2 with semicircular ends.
gfx::Path barOutline(double w, double h) {
  // With the default height 20, r is 8, so each end is a semicircle inside the 2-inset outline.
  double r = h / 2 - 2;
  gfx::Path path;
  gfx::Point at{2, h / 2};
  path.moveTo(at);
  at = addArcToPoint(path, at, {2, 2}, {r + 2, 2}, r);
  path.lineTo(at = {w - r - 2, 2});
  at = addArcToPoint(path, at, {w - 2, 2}, {w - 2, h / 2}, r);
  at = addArcToPoint(path, at, {w - 2, h - 2}, {w - r - 2, h - 2}, r);
  path.lineTo(at = {r + 2, h - 2});
  addArcToPoint(path, at, {2, h - 2}, {2, h / 2}, r);
  return path;
}

// One half (top when edge is 4, bottom when edge is h - 4) of the done part: the left end rounded
// with radius r2 from (4, h/2) to the straight edge.
gfx::Point beginHalf(gfx::Path& path, double h, double edge, double r2) {
  gfx::Point at{4, h / 2};
  path.moveTo(at);
  return addArcToPoint(path, at, {4, edge}, {h / 2, edge}, r2);
}

// The done part for an amount a = w x progress, in the band a falls in.
gfx::Path barFill(double w, double h, double a) {
  gfx::Path path;
  // The fill sits 2 inside the outline. With w 120 and h 20, r2 is 6; a below 10 fills only the
  // left cap, a up to 110 ends at a straight edge at x = a, and anything beyond that also covers
  // the right cap.
  double r2 = h / 2 - 4;
  if (!(a > 0)) return path;
  if (a < h / 2) {
    for (double edge : {4.0, h - 4}) {
      beginHalf(path, h, edge, r2);
      path.lineTo({h / 2, h / 2});
      path.closeSubpath();
    }
  } else if (a <= w - h / 2) {
    for (double edge : {4.0, h - 4}) {
      beginHalf(path, h, edge, r2);
      path.lineTo({a, edge});
      path.lineTo({a, h / 2});
      path.closeSubpath();
    }
  } else {
    // For a 113, (113 − 110) / 6 is 0.5, so theta is π/3 and the arcs stop at ∓π/3. When a passes
    // the cap (at progress 1, 10 / 6 > 1), acos gives NaN and theta 0 closes the cap fully.
    double theta = std::acos((a - (w - h / 2)) / r2);
    if (std::isnan(theta)) theta = 0;
    gfx::Point capCenter{w - h / 2, h / 2};
    // The top half sweeps over the top of the right end, the bottom half under it.
    beginHalf(path, h, 4, r2);
    path.lineTo({w - h / 2, 4});
    path.addArc(capCenter, r2, M_PI, -theta, true);
    path.lineTo({a, h / 2});
    path.closeSubpath();
    beginHalf(path, h, h - 4, r2);
    path.lineTo({w - h / 2, h - 4});
    path.addArc(capCenter, r2, -M_PI, theta, false);
    path.lineTo({a, h / 2});
    path.closeSubpath();
  }
  return path;
}

}  // namespace

void PGBarProgressView::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  // The shapes are sized from rect, not from bounds.
  double w = rect.width(), h = rect.height();
  context->saveGState();
  context->setLineWidth(2);
  gfx::Path outline = barOutline(w, h);
  context->setFillColor(progressRemainingColor_);
  context->fillPath(outline);
  context->setStrokeColor(lineColor_);
  context->strokePath(outline);
  // The path comes back empty when progress is zero, negative or NaN, so nothing is filled.
  gfx::Path done = barFill(w, h, w * progress_);
  if (!done.isEmpty()) {
    context->setFillColor(progressColor_);
    context->fillPath(done);
  }
  context->restoreGState();
}
