/*
 * Implements rectangle arithmetic where a null rectangle is marked by an infinite origin and
 * negative sizes are standardised before any edge is read. Every edge accessor goes through
 * standardized(), so minX and maxX are right for a rectangle given with a negative width.
 * Intersection, union, offset, inset and integral all work from those edges and pass a null
 * rectangle through or return one, so null carries on through later arithmetic. The string forms
 * print each number with %g.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gfx {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}
}  // namespace

// Infinite origin and zero size; isNull looks only at the origin.
Rect Rect::null() { return Rect(kInf, kInf, 0, 0); }
bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
  Rect r = *this;
  // A negative width moves the origin left by it: (10, 0, -4, 5) becomes (6, 0, 4, 5).
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::maxX() const {
  Rect r = standardized();
  return r.origin.x + r.size.width;
}
double Rect::midX() const {
  Rect r = standardized();
  return r.origin.x + r.size.width / 2;
}
double Rect::minY() const { return standardized().origin.y; }
double Rect::maxY() const {
  Rect r = standardized();
  return r.origin.y + r.size.height;
}
double Rect::midY() const {
  Rect r = standardized();
  return r.origin.y + r.size.height / 2;
}
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

bool Rect::contains(Point p) const {
  if (isNull()) return false;
  // Half-open: a point on maxX or maxY lies outside.
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  // Inclusive on every edge, so a rectangle contains itself.
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  double x0 = std::max(minX(), other.minX());
  double y0 = std::max(minY(), other.minY());
  double x1 = std::min(maxX(), other.maxX());
  double y1 = std::min(maxY(), other.maxY());
  // Only a gap gives null; rectangles that touch give a zero-size rectangle that is not null: (0,
  // 0, 2, 2) and (2, 0, 2, 2) give (2, 0, 0, 2).
  if (x1 < x0 || y1 < y0) return null();
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const {
  Rect i = intersection(other);
  // The size checks turn that touching case, with zero width, into false.
  return !i.isNull() && i.size.width > 0 && i.size.height > 0;
}

Rect Rect::unionWith(const Rect& other) const {
  // Null is the identity for union, so GlyphRun::bounds can start from it.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  double x0 = std::min(minX(), other.minX());
  double y0 = std::min(minY(), other.minY());
  double x1 = std::max(maxX(), other.maxX());
  double y1 = std::max(maxY(), other.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::offsetBy(double dx, double dy) const {
  // A null rectangle comes back unchanged, so it stays null.
  if (isNull()) return *this;
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // An inset larger than half the size gives null: width 4 inset by 3 would be -2. Exactly 0 stays
  // a rectangle.
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

Rect Rect::integral() const {
  if (isNull()) return *this;
  // Rounds outward: (0.5, 0.5, 1, 1) becomes (0, 0, 2, 2).
  double x0 = std::floor(minX());
  double y0 = std::floor(minY());
  double x1 = std::ceil(maxX());
  double y1 = std::ceil(maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
  // Unlike the Rect methods, nothing is standardised or checked for null, so insets wider than the
  // rectangle leave a negative width.
  return Rect(rect.origin.x + insets.left, rect.origin.y + insets.top, rect.size.width - insets.left - insets.right,
              rect.size.height - insets.top - insets.bottom);
}

std::string toString(Point p) { return "{" + number(p.x) + ", " + number(p.y) + "}"; }
std::string toString(Size s) { return "{" + number(s.width) + ", " + number(s.height) + "}"; }
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }

}  // namespace gfx
