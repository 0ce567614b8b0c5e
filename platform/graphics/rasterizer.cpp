/*
 * Turns paths into polygons in device pixels and reports how much of each pixel those polygons
 * cover. fillPolygons flattens a path into point chains. strokePolygons builds overlapping pieces
 * (one rectangle per segment, plus ends and joins), each turned to a positive area. fill turns the
 * polygons' non-horizontal sides into edges sorted by top. It sweeps four sample lines per pixel
 * row through an active-edge list, sorts the crossings and walks the winding count. Each inside
 * span adds exact horizontal coverage. A row goes to the visitor only if some span touched it.
 */
#include "platform/graphics/rasterizer.h"

#include <algorithm>
#include <cmath>

namespace gfx::raster {

namespace {

// Each pixel row is sampled at y + 0.125, 0.375, 0.625 and 0.875, and each sample line adds at
// most a quarter of coverage.
constexpr int kSamplesPerPixel = 4;

// A polygon side stored top to bottom (y0 < y1); direction keeps which way the side ran, so the
// winding count survives the swap.
struct Edge {
  double x0, y0, x1, y1;
  int direction;  // +1 downwards, -1 upwards
};

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Shoelace sum over the sides, the last point joined to the first; the sign follows the order of
// the points, and a degenerate polygon gives about 0.
double signedArea(const Polygon& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& u = p[i];
    const Point& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// Turns the polygon to a positive area so that overlapping pieces add up under non-zero.
void orient(Polygon& p) {
  if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
}

// Adds the part [a, b) of one sample row to the coverage of a pixel row starting at x0.
void addSpan(std::vector<float>& row, int x0, double a, double b, float weight) {
  // Clamping keeps the span inside the row; the end pixels get only their covered fraction.
  // Example: x0 = 10, five pixels, span [11.25, 13.5), weight 0.25: pixel 11 gains 0.1875, pixel
  // 12 gains 0.25, pixel 13 gains 0.125.
  double lo = x0, hi = x0 + static_cast<double>(row.size());
  a = std::clamp(a, lo, hi);
  b = std::clamp(b, lo, hi);
  if (b <= a) return;
  int ia = static_cast<int>(std::floor(a)), ib = static_cast<int>(std::floor(b));
  if (ia == ib) {
    row[ia - x0] += static_cast<float>((b - a) * weight);
    return;
  }
  row[ia - x0] += static_cast<float>((ia + 1 - a) * weight);
  for (int x = ia + 1; x < ib; ++x) row[x - x0] += weight;
  // When b reached the row's end, ib is one past the last pixel and its share b - ib is zero, so
  // it is skipped.
  if (ib - x0 < static_cast<int>(row.size())) row[ib - x0] += static_cast<float>((b - ib) * weight);
}

}  // namespace

PixelBounds PixelBounds::intersect(const PixelBounds& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

PixelBounds boundsOf(const std::vector<Polygon>& polygons) {
  // Starting inverted lets the first finite point set all four limits.
  double minY = INFINITY, maxY = -INFINITY, minX = INFINITY, maxX = -INFINITY;
  for (const auto& poly : polygons) {
    for (const Point& p : poly) {
      if (!finite(p)) continue;
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
    }
  }
  // Without any finite point the minima stay at infinity, the comparisons fail and the bounds come
  // back empty.
  if (!(minX <= maxX) || !(minY <= maxY)) return {};
  // Floors the minima and ceils the maxima, clamped to ±1e9 to fit an int. Example: x from 1.5 to
  // 3.2 gives x0 = 1, x1 = 4.
  return {static_cast<int>(std::max(-1e9, std::floor(minX))), static_cast<int>(std::max(-1e9, std::floor(minY))),
          static_cast<int>(std::min(1e9, std::ceil(maxX))), static_cast<int>(std::min(1e9, std::ceil(maxY)))};
}

std::optional<PixelBounds> wholePixelRectangle(const std::vector<Polygon>& polygons) {
  if (polygons.size() != 1) return std::nullopt;
  // The corners, a point repeated in a row counted once.
  std::vector<Point> corners;
  for (const Point& p : polygons.front()) {
    // Every coordinate must be a whole number inside the range boundsOf keeps.
    if (!finite(p) || p.x != std::floor(p.x) || p.y != std::floor(p.y) || std::abs(p.x) > 1e9 || std::abs(p.y) > 1e9)
      return std::nullopt;
    if (corners.empty() || corners.back() != p) corners.push_back(p);
  }
  while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
  if (corners.size() != 4) return std::nullopt;
  // Four corners joined by sides that run along the axes in turn, none of them of no length: a
  // rectangle.
  for (size_t i = 0; i < 4; ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % 4];
    const Point& c = corners[(i + 2) % 4];
    // The first test rejects a diagonal side (neither coordinate equal) and a side of no length
    // (both equal). The second rejects two sides in a row that are both horizontal or both
    // vertical.
    if ((a.x == b.x) == (a.y == b.y) || (a.y == b.y) == (b.y == c.y)) return std::nullopt;
  }
  // Example: (0,0), (4,0), (4,3), (0,3) gives {0, 0, 4, 3}.
  return boundsOf(polygons);
}

void fill(const std::vector<Polygon>& polygons, FillRule rule, const PixelBounds& bounds, const RowVisitor& visit) {
  if (bounds.empty()) return;
  std::vector<Edge> edges;
  for (const auto& poly : polygons) {
    for (size_t i = 0; i < poly.size(); ++i) {
      Point a = poly[i], b = poly[(i + 1) % poly.size()];
      // Horizontal sides are left out: they never cross a sample line, and the sides next to them
      // already close the shape.
      if (!finite(a) || !finite(b) || a.y == b.y) continue;
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, -1});
      }
    }
  }
  if (edges.empty()) return;
  // Only rows and columns the polygons reach are swept, so the row buffer has only that width.
  PixelBounds area = bounds.intersect(boundsOf(polygons));
  if (area.empty()) return;
  // A rectangle on whole pixels covers every pixel of its area whole, as the sample rows below
  // would find (quarters that add up exactly), at no cost per pixel.
  if (wholePixelRectangle(polygons)) {
    const std::vector<float> whole(static_cast<size_t>(area.x1 - area.x0), 1.0f);
    for (int y = area.y0; y < area.y1; ++y) visit(y, area.x0, whole.data(), static_cast<int>(whole.size()));
    return;
  }
  // Sorting by top lets next only move forward. Because sy only grows, next and active carry over
  // from one row to the next.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

  std::vector<float> row(static_cast<size_t>(area.x1 - area.x0));
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  size_t next = 0;
  const float weight = 1.0f / kSamplesPerPixel;
  for (int y = area.y0; y < area.y1; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    bool any = false;
    for (int s = 0; s < kSamplesPerPixel; ++s) {
      double sy = y + (s + 0.5) / kSamplesPerPixel;
      while (next < edges.size() && edges[next].y0 <= sy) active.push_back(&edges[next++]);
      active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= sy; }),
                   active.end());
      crossings.clear();
      for (const Edge* e : active) {
        if (e->y0 > sy) continue;
        double t = (sy - e->y0) / (e->y1 - e->y0);
        crossings.emplace_back(e->x0 + t * (e->x1 - e->x0), e->direction);
      }
      if (crossings.empty()) continue;
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      // The span between crossings i and i + 1 is inside when the winding count after crossing i
      // says so. Example: crossings at x = 2 (+1) and x = 5 (-1) give winding 1 and fill [2, 5).
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
        if (inside) {
          addSpan(row, area.x0, crossings[i].first, crossings[i + 1].first, weight);
          any = true;
        }
      }
    }
    if (!any) continue;
    // The spans of one sample line never overlap, so a pixel gathers at most four quarters; the
    // clamp only keeps float rounding from passing 1.
    for (auto& c : row) c = std::min(c, 1.0f);
    visit(y, area.x0, row.data(), static_cast<int>(row.size()));
  }
}

std::vector<Polygon> fillPolygons(const Path& path, const AffineTransform& toDevice) {
  std::vector<Polygon> out;
  // Flattening through toDevice makes the tolerance count in device pixels. The points come back
  // in path coordinates, so each is then mapped.
  for (auto& line : path.flatten(toDevice)) {
    // Fewer than three points enclose no area. The closing side comes from fill joining the last
    // point to the first.
    if (line.points.size() < 3) continue;
    Polygon p;
    p.reserve(line.points.size());
    for (const auto& pt : line.points) p.push_back(toDevice.apply(pt));
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Polygon> strokePolygons(const Path& path, double width, const AffineTransform& toDevice, LineCap cap,
                                    LineJoin join) {
  std::vector<Polygon> out;
  // A NaN width fails width > 0, so it gives no polygons, as do zero, negative and infinite
  // widths.
  if (!(width > 0) || !std::isfinite(width)) return out;
  const double half = width / 2;
  auto emit = [&](Polygon p) {
    for (auto& pt : p) pt = toDevice.apply(pt);
    // Pieces with about no area after mapping are dropped. The rest are turned positive so that
    // the non-zero rule gives their union.
    if (std::abs(signedArea(p)) < 1e-12) return;
    orient(p);
    out.push_back(std::move(p));
  };
  // Round ends and joins: a disc as fine as its size on the device needs.
  const double deviceHalf = half * std::sqrt(std::abs(toDevice.a * toDevice.d - toDevice.b * toDevice.c));
  const int discSides = static_cast<int>(std::clamp(std::ceil(deviceHalf * 2) + 8, 8.0, 128.0));
  auto disc = [&](Point c) {
    Polygon p;
    for (int i = 0; i < discSides; ++i) {
      double t = 2 * M_PI * i / discSides;
      // The disc is built in path coordinates and mapped by emit.
      p.push_back({c.x + half * std::cos(t), c.y + half * std::sin(t)});
    }
    emit(std::move(p));
  };
  // A square end: the stroke carried on half a width past the end point, in direction d.
  auto squareEnd = [&](Point c, Point d) {
    // n is d turned a quarter turn. The box spans ±half across the line and runs from c to half a
    // width past it.
    Point n{-d.y, d.x};
    emit({{c.x + n.x * half, c.y + n.y * half},
          {c.x + (d.x + n.x) * half, c.y + (d.y + n.y) * half},
          {c.x + (d.x - n.x) * half, c.y + (d.y - n.y) * half},
          {c.x - n.x * half, c.y - n.y * half}});
  };
  for (auto& line : path.flatten(toDevice)) {
    std::vector<Point> pts;
    for (const auto& p : line.points) {
      // Points closer than 1e-9 are merged, so that no segment has zero length and normalOf never
      // divides by zero.
      if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 1e-9) pts.push_back(p);
    }
    // A closed line that repeats its first point at the end loses the repeat; the closing segment
    // is added by wrapping around.
    if (line.closed && pts.size() > 1 &&
        std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) <= 1e-9) {
      pts.pop_back();
    }
    if (pts.size() < 2) {
      // A lone point shows only through round or square ends.
      if (!line.closed && pts.size() == 1 && cap == LineCap::Round) disc(pts[0]);
      if (!line.closed && pts.size() == 1 && cap == LineCap::Square) {
        emit({{pts[0].x - half, pts[0].y - half}, {pts[0].x + half, pts[0].y - half},
              {pts[0].x + half, pts[0].y + half}, {pts[0].x - half, pts[0].y + half}});
      }
      continue;
    }
    if (!line.closed && cap != LineCap::Butt) {
      auto unit = [](Point from, Point to) {
        double len = std::hypot(to.x - from.x, to.y - from.y);
        return Point{(to.x - from.x) / len, (to.y - from.y) / len};
      };
      if (cap == LineCap::Round) {
        disc(pts.front());
        disc(pts.back());
      } else {
        // Both directions point outwards, away from the line's body.
        squareEnd(pts.front(), unit(pts[1], pts[0]));
        squareEnd(pts.back(), unit(pts[pts.size() - 2], pts.back()));
      }
    }
    // A closed line has one more segment, from the last point back to the first.
    size_t segments = line.closed ? pts.size() : pts.size() - 1;
    auto normalOf = [&](size_t i) {
      Point a = pts[i], b = pts[(i + 1) % pts.size()];
      double len = std::hypot(b.x - a.x, b.y - a.y);
      // The unit normal (-dy, dx) of segment i.
      return Point{-(b.y - a.y) / len, (b.x - a.x) / len};
    };
    for (size_t i = 0; i < segments; ++i) {
      Point a = pts[i], b = pts[(i + 1) % pts.size()];
      Point n = normalOf(i);
      // The segment widened by half the width on each side.
      emit({{a.x + n.x * half, a.y + n.y * half},
            {b.x + n.x * half, b.y + n.y * half},
            {b.x - n.x * half, b.y - n.y * half},
            {a.x - n.x * half, a.y - n.y * half}});
    }
    // Joins: at every inner vertex, and at every vertex of a closed line.
    size_t firstJoin = line.closed ? 0 : 1;
    size_t lastJoin = line.closed ? pts.size() : pts.size() - 1;
    for (size_t v = firstJoin; v < lastJoin; ++v) {
      size_t in = (v + segments - 1) % segments;
      size_t outSeg = v % pts.size();
      if (!line.closed && (v == 0 || v >= segments)) continue;
      Point n1 = normalOf(in), n2 = normalOf(outSeg);
      // d1 and d2 are the segments' unit directions (dx, dy), read back from the normals.
      Point d1{n1.y, -n1.x}, d2{n2.y, -n2.x};
      double cross = d1.x * d2.y - d1.y * d2.x;
      // A straight continuation or an exact reversal gets no join piece.
      if (std::abs(cross) < 1e-12) continue;
      // side picks the outer side of the turn, where the two rectangles leave a gap.
      double side = cross > 0 ? -1 : 1;
      Point c = pts[v];
      if (join == LineJoin::Round) {
        disc(c);
        continue;
      }
      Point p1{c.x + side * half * n1.x, c.y + side * half * n1.y};
      Point p2{c.x + side * half * n2.x, c.y + side * half * n2.y};
      Point sum{n1.x + n2.x, n1.y + n2.y};
      double sumLength = std::hypot(sum.x, sum.y);
      if (join == LineJoin::Miter && sumLength > 0.2) {
        // The miter tip lies half / cos(θ/2) out along the bisector, and |sum| = 2·cos(θ/2), so
        // k·|sum| equals that distance. The 0.2 cutoff limits the tip to ten half-widths. Example:
        // a right angle gives |sum| = √2 and a tip half·√2 out.
        double k = 2 * half / (sumLength * sumLength);
        emit({c, p1, {c.x + side * k * sum.x, c.y + side * k * sum.y}, p2});
      } else {
        // A bevel, or a miter past the cutoff: the triangle between the vertex and the two outer
        // corners.
        emit({c, p1, p2});
      }
    }
  }
  return out;
}

}  // namespace gfx::raster
