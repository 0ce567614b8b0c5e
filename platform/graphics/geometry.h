// gfx geometry: points, sizes, rectangles and edge insets in points, with the platform's
// rectangle arithmetic (standardised rectangles, the null rectangle, integral rounding).
//
// Plain values; every function is pure and thread-safe. Rectangles with a negative width or
// height are standardised before arithmetic, as the platform does.
#pragma once

#include <limits>
#include <string>

namespace gfx {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point o, Size s) : origin(o), size(s) {}
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

  // The rectangle no intersection gives; unions ignore it.
  static Rect null();
  bool isNull() const;
  // Zero width or height (a null rectangle is empty too).
  bool isEmpty() const;

  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;
  double height() const;

  // The same rectangle with a non-negative width and height.
  Rect standardized() const;
  // Right and bottom edges excluded, as the platform's containment test.
  bool contains(Point p) const;
  bool contains(const Rect& other) const;
  // Whether the interiors overlap (rectangles that only touch do not).
  bool intersects(const Rect& other) const;
  Rect intersection(const Rect& other) const;
  Rect unionWith(const Rect& other) const;
  Rect offsetBy(double dx, double dy) const;
  // Positive amounts shrink, negative grow.
  Rect insetBy(double dx, double dy) const;
  // The smallest rectangle with integral edges that contains this one.
  Rect integral() const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// rect less the insets on each side.
Rect insetRect(const Rect& rect, const EdgeInsets& insets);

// "{x, y}", "{w, h}", "{{x, y}, {w, h}}": the platform's string forms (numbers as %g).
std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);

// The largest finite value, used for "unlimited" heights and widths in measurement.
inline constexpr double kGreatestFiniteMagnitude = std::numeric_limits<double>::max();

}  // namespace gfx
