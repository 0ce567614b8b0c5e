// gfx::Path: an outline made of straight lines and cubic curves, in one or more subpaths, in the
// coordinates of whoever draws it (y grows downwards, as in the kit's views). Arcs, rounded
// rectangles and ellipses are added as curves.
//
// A plain value; pure and thread-safe. Failure: non-finite coordinates are dropped with the
// element that carries them; a line or curve without a current point starts at (0, 0).
#pragma once

#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/geometry.h"

namespace gfx {

// A flattened subpath: a chain of points; closed ones join the last point to the first.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

class Path {
 public:
  enum class Op { MoveTo, LineTo, CurveTo, Close };
  struct Element {
    Op op;
    Point p[3];  // MoveTo and LineTo use p[0]; CurveTo: two controls, then the end point
  };

  static Path rect(const Rect& r);
  // Corner radius clamped to half the shorter side; zero gives a plain rectangle.
  static Path roundedRect(const Rect& r, double cornerRadius);
  static Path ellipseInRect(const Rect& r);

  void moveTo(Point p);
  void lineTo(Point p);
  void quadCurveTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  // From startAngle to endAngle (radians, measured from +x towards +y, that is clockwise on a
  // screen whose y grows downwards); clockwise means with growing angle. Joins the current point
  // to the arc's start with a line, or starts a subpath there.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  // The arc of radius tangent to the line from the current point to p1 and to the line from p1
  // to p2: a line to the first tangent point, then the arc to the second. Collinear points or a
  // radius of zero give a line to p1.
  void addArcToPoint(Point p1, Point p2, double radius);
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double cornerRadius);
  void addEllipseInRect(const Rect& r);
  void addPath(const Path& other);
  void closeSubpath();

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  // The smallest rectangle holding every point and control point (null when empty).
  Rect boundingBox() const;
  Path transformed(const AffineTransform& t) const;

  // The subpaths as chains of points in this path's coordinates, curves cut into lines fine
  // enough that, seen through `view` (the transform to device pixels), no point strays more
  // than tolerance pixels from the curve.
  std::vector<Polyline> flatten(const AffineTransform& view = {}, double tolerance = 0.1) const;

 private:
  std::vector<Element> elements_;
  Point start_;
  Point current_;
  bool hasCurrent_ = false;
};

}  // namespace gfx
