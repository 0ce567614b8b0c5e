/*
 * Builds vector paths as a list of move, line, cubic-curve and close elements, then measures,
 * transforms and flattens them. Every builder ignores non-finite input, and drawing calls with no
 * current point first move to the origin. Quadratic curves, arcs, rounded rectangles and ellipses
 * are all stored as cubics, so later passes see only four kinds of element. current_ and start_
 * track the pen so that closing returns it to the subpath's start. Flattening counts each curve's
 * pieces in view coordinates, so the tolerance is in drawn units, but keeps the points in path
 * coordinates.
 */
#include "platform/graphics/path.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Control-point distance for a quarter circle drawn as a cubic curve.
constexpr double kQuarterArc = 0.5522847498307936;

double length(Point a) { return std::hypot(a.x, a.y); }

// Enough straight pieces for a cubic curve that no point strays more than tolerance from it.
int pieces(Point p0, Point p1, Point p2, Point p3, double tolerance) {
  // Second differences of the control points bound the curve's bend; n uniform pieces stray at
  // most 0.75 x dd / n squared, which gives the count below. For example, dd 30 and tolerance 0.1
  // give sqrt(225), so 15 pieces.
  Point d1{p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y};
  Point d2{p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y};
  double dd = std::max(length(d1), length(d2));
  double n = std::ceil(std::sqrt(0.75 * dd / tolerance));
  // A view that sends points to infinity or NaN gives a non-finite count; one piece is used then,
  // and 256 caps the work otherwise.
  if (!std::isfinite(n)) return 1;
  return static_cast<int>(std::clamp(n, 1.0, 256.0));
}

}  // namespace

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  p.addRoundedRect(r, cornerRadius);
  return p;
}

Path Path::ellipseInRect(const Rect& r) {
  Path p;
  p.addEllipseInRect(r);
  return p;
}

void Path::moveTo(Point p) {
  if (!finite(p)) return;
  elements_.push_back({Op::MoveTo, {p, {}, {}}});
  // start_ is where closeSubpath sends the pen back.
  start_ = current_ = p;
  hasCurrent_ = true;
}

void Path::lineTo(Point p) {
  if (!finite(p)) return;
  if (!hasCurrent_) moveTo({0, 0});
  elements_.push_back({Op::LineTo, {p, {}, {}}});
  current_ = p;
}

void Path::quadCurveTo(Point c, Point end) {
  if (!finite(c) || !finite(end)) return;
  if (!hasCurrent_) moveTo({0, 0});
  Point s = current_;
  // Control points two thirds of the way from each end towards c give the same curve as a cubic:
  // start (0,0), control (3,3) and end (6,0) give (2,2) and (4,2).
  curveTo({s.x + 2.0 / 3 * (c.x - s.x), s.y + 2.0 / 3 * (c.y - s.y)},
          {end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)}, end);
}

void Path::curveTo(Point c1, Point c2, Point end) {
  if (!finite(c1) || !finite(c2) || !finite(end)) return;
  if (!hasCurrent_) moveTo({0, 0});
  elements_.push_back({Op::CurveTo, {c1, c2, end}});
  current_ = end;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  if (!finite(center) || !std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
  radius = std::abs(radius);
  constexpr double kTwoPi = 2 * M_PI;
  double sweep = endAngle - startAngle;
  // A sweep of a full turn or more draws the whole circle once.
  if (clockwise) {
    if (sweep >= kTwoPi) {
      sweep = kTwoPi;
    } else {
      sweep = std::fmod(sweep, kTwoPi);
      if (sweep < 0) sweep += kTwoPi;
    }
  } else {
    if (sweep <= -kTwoPi) {
      sweep = -kTwoPi;
    } else {
      sweep = std::fmod(sweep, kTwoPi);
      if (sweep > 0) sweep -= kTwoPi;
    }
  }
  Point first{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
  // With a current point, a straight line joins it to the arc's start; otherwise the arc opens a
  // new subpath.
  if (hasCurrent_) {
    lineTo(first);
  } else {
    moveTo(first);
  }
  // Pieces of at most a quarter turn; the small offset keeps a sweep of pi/2 that is a hair over
  // from becoming two pieces. A sweep of 3pi/2 gives 3 pieces. A sweep of zero still adds one
  // zero-length curve.
  int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
  double step = sweep / segments;
  // Tangent length for a cubic arc of angle step: for pi/2 it is 4/3 x tan(pi/8), about 0.5523,
  // the same as kQuarterArc. A negative step makes k negative, which turns the tangents the other
  // way.
  double k = 4.0 / 3 * std::tan(step / 4);
  double a = startAngle;
  for (int i = 0; i < segments; ++i) {
    double b = a + step;
    Point p0{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    Point p3{center.x + radius * std::cos(b), center.y + radius * std::sin(b)};
    // Each control point lies along the circle's tangent at its end, k x radius away.
    Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
    Point c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
    curveTo(c1, c2, p3);
    a = b;
  }
}

void Path::addRect(const Rect& rect) {
  Rect r = rect.standardized();
  moveTo(r.origin);
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  closeSubpath();
}

void Path::addRoundedRect(const Rect& rect, double cornerRadius) {
  Rect r = rect.standardized();
  // The radius is clamped to half the shorter side so that opposite corners meet rather than
  // overlap. A 100 x 40 rectangle with radius 30 uses 20; a NaN radius draws a plain rectangle.
  double radius = std::isfinite(cornerRadius) ? std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2) : 0;
  if (radius <= 0) {
    addRect(r);
    return;
  }
  double k = radius * kQuarterArc;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Starts just past the top-left corner and goes round each side then corner, ending where it
  // started before the close.
  moveTo({x0 + radius, y0});
  lineTo({x1 - radius, y0});
  curveTo({x1 - radius + k, y0}, {x1, y0 + radius - k}, {x1, y0 + radius});
  lineTo({x1, y1 - radius});
  curveTo({x1, y1 - radius + k}, {x1 - radius + k, y1}, {x1 - radius, y1});
  lineTo({x0 + radius, y1});
  curveTo({x0 + radius - k, y1}, {x0, y1 - radius + k}, {x0, y1 - radius});
  lineTo({x0, y0 + radius});
  curveTo({x0, y0 + radius - k}, {x0 + radius - k, y0}, {x0 + radius, y0});
  closeSubpath();
}

void Path::addEllipseInRect(const Rect& rect) {
  Rect r = rect.standardized();
  double rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
  // Each quarter of the ellipse is a quarter-circle cubic scaled separately along each axis.
  double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  closeSubpath();
}

void Path::addPath(const Path& other) {
  // Replays other's elements through the builder calls, so this path's pen and subpath start
  // follow them as if drawn here.
  for (const auto& e : other.elements_) {
    switch (e.op) {
      case Op::MoveTo: moveTo(e.p[0]); break;
      case Op::LineTo: lineTo(e.p[0]); break;
      case Op::CurveTo: curveTo(e.p[0], e.p[1], e.p[2]); break;
      case Op::Close: closeSubpath(); break;
    }
  }
}

void Path::addArcToPoint(Point p1, Point p2, double radius) {
  if (!finite(p1) || !finite(p2) || !std::isfinite(radius)) return;
  if (!hasCurrent_) moveTo({0, 0});
  const Point p0 = current_;
  radius = std::abs(radius);
  Point u{p0.x - p1.x, p0.y - p1.y}, v{p2.x - p1.x, p2.y - p1.y};
  double lu = length(u), lv = length(v);
  double cross = u.x * v.y - u.y * v.x;
  // Zero radius, coinciding points or lines that are nearly parallel leave no corner to round, so
  // a straight line to p1 is drawn.
  if (radius == 0 || lu < 1e-12 || lv < 1e-12 || std::abs(cross) < 1e-12 * lu * lv) {
    lineTo(p1);
    return;
  }
  u = {u.x / lu, u.y / lu};
  v = {v.x / lv, v.y / lv};
  // The angle at p1 between the two lines, and how far from p1 the circle touches them.
  double angle = std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0));
  // The tangent points lie radius / tan(half angle) from p1, and the centre lies radius / sin(half
  // angle) along the bisector. For a right angle, reach equals the radius and the centre is radius
  // x sqrt 2 away.
  double reach = radius / std::tan(angle / 2);
  Point t1{p1.x + u.x * reach, p1.y + u.y * reach};
  Point t2{p1.x + v.x * reach, p1.y + v.y * reach};
  Point bisector{u.x + v.x, u.y + v.y};
  double lb = length(bisector);
  double toCenter = radius / std::sin(angle / 2);
  Point center{p1.x + bisector.x / lb * toCenter, p1.y + bisector.y / lb * toCenter};
  double a1 = std::atan2(t1.y - center.y, t1.x - center.x);
  double a2 = std::atan2(t2.y - center.y, t2.x - center.x);
  // The short way round: from the first line to the second, whichever way they turn.
  double sweep = a2 - a1;
  while (sweep > M_PI) sweep -= 2 * M_PI;
  while (sweep < -M_PI) sweep += 2 * M_PI;
  // addArc first draws a line from p0 to t1, because a current point exists. The path then ends at
  // t2, not p2. A positive sweep maps to clockwise, its increasing-angle direction.
  addArc(center, radius, a1, a1 + sweep, sweep > 0);
}

void Path::closeSubpath() {
  // With no current point there is no subpath to close.
  if (!hasCurrent_) return;
  elements_.push_back({Op::Close, {}});
  current_ = start_;
}

Rect Path::boundingBox() const {
  if (elements_.empty()) return Rect::null();
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& e : elements_) {
    // Control points count too, so the box covers each curve's control hull and may be larger than
    // the drawn shape. Close elements carry no points.
    int n = e.op == Op::CurveTo ? 3 : e.op == Op::Close ? 0 : 1;
    for (int i = 0; i < n; ++i) {
      x0 = std::min(x0, e.p[i].x);
      y0 = std::min(y0, e.p[i].y);
      x1 = std::max(x1, e.p[i].x);
      y1 = std::max(y1, e.p[i].y);
    }
  }
  // Bounds stay infinite when no element carries a point, so the null rectangle is returned.
  if (x0 > x1) return Rect::null();
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Path Path::transformed(const AffineTransform& t) const {
  Path out;
  for (const auto& e : elements_) {
    switch (e.op) {
      // Applying the map to control points is exact for affine maps. Points the map makes
      // non-finite are dropped by the builders.
      case Op::MoveTo: out.moveTo(t.apply(e.p[0])); break;
      case Op::LineTo: out.lineTo(t.apply(e.p[0])); break;
      case Op::CurveTo: out.curveTo(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2])); break;
      case Op::Close: out.closeSubpath(); break;
    }
  }
  return out;
}

std::vector<Polyline> Path::flatten(const AffineTransform& view, double tolerance) const {
  // The negated test also sends a NaN tolerance to the default.
  if (!(tolerance > 0)) tolerance = 0.1;
  std::vector<Polyline> out;
  Point current;
  auto open = [&]() -> Polyline& {
    // A line or curve after a close starts a new polyline at the current point, which a close has
    // moved back to the subpath's first point.
    if (out.empty() || out.back().closed) out.push_back({{current}, false});
    return out.back();
  };
  for (const auto& e : elements_) {
    switch (e.op) {
      case Op::MoveTo:
        current = e.p[0];
        out.push_back({{current}, false});
        break;
      case Op::LineTo:
        open().points.push_back(e.p[0]);
        current = e.p[0];
        break;
      case Op::CurveTo: {
        Polyline& line = open();
        Point p0 = current, p1 = e.p[0], p2 = e.p[1], p3 = e.p[2];
        int n = pieces(view.apply(p0), view.apply(p1), view.apply(p2), view.apply(p3), tolerance);
        // Starts at i = 1 because p0 is already the polyline's last point. With n = 2, t = 0.5
        // gives Bernstein weights 0.125, 0.375, 0.375 and 0.125.
        for (int i = 1; i <= n; ++i) {
          double t = static_cast<double>(i) / n, u = 1 - t;
          double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          line.points.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
        current = p3;
        break;
      }
      case Op::Close:
        // Closing only marks the polyline; its first point is not repeated at the end.
        if (!out.empty() && !out.back().closed) {
          out.back().closed = true;
          current = out.back().points.front();
        }
        break;
    }
  }
  return out;
}

}  // namespace gfx
