// The coverage rasterizer under BitmapContext: how much of each device pixel a set of polygons
// covers (four sample rows a pixel, exact along each row), and the outline of a stroked path
// as polygons. Internal to the graphics library.
//
// Pure functions, thread-safe. Non-finite points are skipped; coverage outside the given bounds
// is never reported.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/context.h"
#include "platform/graphics/path.h"

namespace gfx::raster {

using Polygon = std::vector<Point>;

// Whole device pixels [x0, x1) x [y0, y1).
struct PixelBounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelBounds intersect(const PixelBounds& o) const;
};

// Each row with coverage: row y, its first pixel x, and coverage 0..1 for count pixels on from x.
using RowVisitor = std::function<void(int y, int x, const float* coverage, int count)>;

// The pixels the polygons' finite points reach: no fill of them covers a pixel outside.
PixelBounds boundsOf(const std::vector<Polygon>& polygons);

// The pixels of polygons that are one rectangle whose sides lie on pixel edges: fill covers each
// of them whole (by either rule) and nothing else. nullopt for any other shape.
std::optional<PixelBounds> wholePixelRectangle(const std::vector<Polygon>& polygons);

// Polygons (closed, in device pixels) filled by rule, limited to bounds.
void fill(const std::vector<Polygon>& polygons, FillRule rule, const PixelBounds& bounds, const RowVisitor& visit);

// The polygons of the path through toDevice, closing open subpaths as a fill does.
std::vector<Polygon> fillPolygons(const Path& path, const AffineTransform& toDevice);

// The outline of path stroked with width (in the path's coordinates) through toDevice, with the
// given ends of open subpaths and joins between pieces: every polygon turns the same way, so
// filling them by the non-zero rule gives their union.
std::vector<Polygon> strokePolygons(const Path& path, double width, const AffineTransform& toDevice,
                                    LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter);

}  // namespace gfx::raster
