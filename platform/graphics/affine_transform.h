// gfx::AffineTransform: the 2D transform of views (a b c d tx ty), applied to row vectors
// [x y 1] as the platform does, so concat(t1, t2) applies t1 first.
//
// A plain value; pure and thread-safe. Inverting a singular transform gives it back unchanged.
#pragma once

#include "platform/graphics/geometry.h"

namespace gfx {

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeTranslation(double tx, double ty);
  static AffineTransform makeScale(double sx, double sy);
  // Angle in radians; positive turns x towards y (clockwise on screen).
  static AffineTransform makeRotation(double angle);

  bool isIdentity() const;
  // this, then other.
  AffineTransform concat(const AffineTransform& other) const;
  // Translation applied before this transform.
  AffineTransform translate(double tx, double ty) const;
  AffineTransform scale(double sx, double sy) const;
  AffineTransform rotate(double angle) const;
  AffineTransform invert() const;

  Point apply(Point p) const;
  Size apply(Size s) const;
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace gfx
