// Shapes in pixels: lines without their end point, wide lines, alternate- and winding-rule polygons,
// and the aliased ellipses, arcs, rectangles and rounded rectangles with their outlines.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/WinConstants.h"
#include "platform/ui/gfx/Raster.h"

namespace plat::ui::gfx {

struct PointF {
  double x = 0;
  double y = 0;
};

// Every pixel of the line from `a` towards `b`, `a` included and `b` left out, in order, with its
// index along the line; only those whose major coordinate lies inside `limit` are visited (the
// others are counted but cost nothing).
int64_t linePixels(Point a, Point b, const std::function<void(int32_t, int32_t, int64_t)>& plot,
                   const Rect& limit = Coverage::kEverything);

// Pixels whose centres lie inside the polygons (coordinates in pixel units, pixel (x, y) covering
// [x, x + 1) × [y, y + 1)); `winding` picks the non-zero rule, else the alternate rule.
void fillPolygons(const std::vector<std::vector<PointF>>& polygons, bool winding, Coverage& out);

// A pen `width` pixels wide along the segment between the centres of pixels a and b.
enum class Cap { Flat, Round, Square };
void wideSegment(Point a, Point b, int32_t width, Cap cap, Coverage& out);
void disk(PointF centre, double radius, Coverage& out);

// A closed shape inside a bounding rectangle, as a test on a point with the outline inset by
// `inset` pixels (the interior of a pen `inset` wide drawn inside the shape).
using InsideTest = std::function<bool(double x, double y, int32_t inset)>;
InsideTest ellipseShape(const Rect& box);
InsideTest rectangleShape(const Rect& box);
InsideTest roundRectShape(const Rect& box, int32_t cornerWidth, int32_t cornerHeight);

// The shape's outline (a pen `penWidth` wide inside it; none for 0) and its interior.
void shapeCoverage(const Rect& box, const InsideTest& inside, int32_t penWidth, Coverage* outline, Coverage* interior);

// Only the outline pixels whose angle about the box's centre lies on the way from the start radial
// counter-clockwise (as seen on the screen) to the end radial; equal radials keep the whole outline.
void arcFilter(const Rect& box, Point start, Point end, bool clockwise, Coverage& outline);

// A cubic Bézier flattened into points after `p0` (p0 itself left out).
void flattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>& out);

}  // namespace plat::ui::gfx
