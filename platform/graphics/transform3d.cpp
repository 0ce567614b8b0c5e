/*
 * Builds and combines 4x4 layer transforms held as sixteen fields, row by row, with the
 * translation in the fourth row for row vectors. The makers fill in an identity matrix. concat is
 * the plain product this × other. translate, scale and rotate put the new step's matrix in front,
 * so it applies before the existing transform. interpolate mixes each field on its own.
 */
#include "platform/graphics/transform3d.h"

#include <cmath>

namespace gfx {

Transform3D Transform3D::makeTranslation(double tx, double ty, double tz) {
  Transform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

Transform3D Transform3D::makeScale(double sx, double sy, double sz) {
  Transform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}

Transform3D Transform3D::makeRotation(double angle, double x, double y, double z) {
  double len = std::sqrt(x * x + y * y + z * z);
  // A zero or non-finite axis length gives the identity rather than a division by zero.
  if (len == 0 || !std::isfinite(len)) return {};
  x /= len;
  y /= len;
  z /= len;
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  Transform3D t;
  // Rotation about the unit axis, laid out for row vectors. Example: angle π/2 about (0,0,1) gives
  // m11 = 0, m12 = 1, m21 = -1, m22 = 0, so (1,0,0) maps to (0,1,0).
  t.m11 = x * x * k + c;
  t.m12 = x * y * k + z * s;
  t.m13 = x * z * k - y * s;
  t.m21 = y * x * k - z * s;
  t.m22 = y * y * k + c;
  t.m23 = y * z * k + x * s;
  t.m31 = z * x * k + y * s;
  t.m32 = z * y * k - x * s;
  t.m33 = z * z * k + c;
  return t;
}

Transform3D Transform3D::makeAffine(const AffineTransform& a) {
  Transform3D t;
  // a and b fill the first row, c and d the second, and tx, ty the fourth, matching x' = a·x + c·y
  // + tx.
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}

bool Transform3D::isIdentity() const { return *this == Transform3D{}; }

bool Transform3D::isAffine() const {
  // m11, m12, m21, m22, m41 and m42 may be anything; every other field must match the identity.
  return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 &&
         m43 == 0 && m44 == 1;
}

AffineTransform Transform3D::affine() const { return {m11, m12, m21, m22, m41, m42}; }

Transform3D Transform3D::concat(const Transform3D& o) const {
  const double a[4][4] = {{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}};
  const double b[4][4] = {{o.m11, o.m12, o.m13, o.m14},
                          {o.m21, o.m22, o.m23, o.m24},
                          {o.m31, o.m32, o.m33, o.m34},
                          {o.m41, o.m42, o.m43, o.m44}};
  double r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r[i][j] = 0;
      // Row i of this times column j of other, so a row vector goes through this first.
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  return {r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3],
          r[2][0], r[2][1], r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]};
}

Transform3D Transform3D::translate(double tx, double ty, double tz) const {
  // The translation matrix comes first in the product, so it applies before the existing
  // transform.
  return makeTranslation(tx, ty, tz).concat(*this);
}
Transform3D Transform3D::scale(double sx, double sy, double sz) const { return makeScale(sx, sy, sz).concat(*this); }
Transform3D Transform3D::rotate(double angle, double x, double y, double z) const {
  return makeRotation(angle, x, y, z).concat(*this);
}

Transform3D Transform3D::interpolate(const Transform3D& f, const Transform3D& g, double t) {
  // t is not clamped: 0 gives from, 1 gives to. Example: scale 1 to scale 3 at t = 0.5 gives m11 =
  // 2.
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {mix(f.m11, g.m11), mix(f.m12, g.m12), mix(f.m13, g.m13), mix(f.m14, g.m14),
          mix(f.m21, g.m21), mix(f.m22, g.m22), mix(f.m23, g.m23), mix(f.m24, g.m24),
          mix(f.m31, g.m31), mix(f.m32, g.m32), mix(f.m33, g.m33), mix(f.m34, g.m34),
          mix(f.m41, g.m41), mix(f.m42, g.m42), mix(f.m43, g.m43), mix(f.m44, g.m44)};
}

}  // namespace gfx
