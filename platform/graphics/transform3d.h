// gfx::Transform3D: the 4x4 transform of layers (m11..m44), row-vector convention as the
// platform's, so concat(a, b) applies a first. m34 = -1/distance gives perspective.
//
// A plain value; pure and thread-safe.
#pragma once

#include "platform/graphics/affine_transform.h"

namespace gfx {

struct Transform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static Transform3D identity() { return {}; }
  static Transform3D makeTranslation(double tx, double ty, double tz);
  static Transform3D makeScale(double sx, double sy, double sz);
  // Rotation by angle (radians) about the axis (x, y, z); a zero axis gives the identity.
  static Transform3D makeRotation(double angle, double x, double y, double z);
  static Transform3D makeAffine(const AffineTransform& t);

  bool isIdentity() const;
  // Whether it is a 2D affine transform (no z, no perspective).
  bool isAffine() const;
  // Its 2D part (meaningful when isAffine()).
  AffineTransform affine() const;

  // this, then other.
  Transform3D concat(const Transform3D& other) const;
  // The platform's CATransform3DTranslate/Scale/Rotate: the new step applies first.
  Transform3D translate(double tx, double ty, double tz) const;
  Transform3D scale(double sx, double sy, double sz) const;
  Transform3D rotate(double angle, double x, double y, double z) const;

  // Element-wise blend, t in 0..1: exact for scales and translations, which is what the kit
  // animates.
  static Transform3D interpolate(const Transform3D& from, const Transform3D& to, double t);

  friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

}  // namespace gfx
