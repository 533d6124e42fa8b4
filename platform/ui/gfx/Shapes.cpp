// Shapes in pixels: lines, wide lines, polygon scan conversion, ellipses, arcs and rounded corners.
#include "platform/ui/gfx/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat::ui::gfx {

// Turns geometry into pixels: thin lines go to a callback, while filled and wide shapes go into a
// `Coverage`. Polygons and disks are sampled at pixel centres, which lets neighbouring shapes meet
// without gaps or overlaps. Box shapes are described by an inside test that takes an inset, and
// `shapeCoverage` sorts their pixels into outline and interior; `arcFilter` can then cut an
// outline down to an arc. The limit of the output is used to skip rows and columns early.
int64_t linePixels(Point a, Point b, const std::function<void(int32_t, int32_t, int64_t)>& plot, const Rect& limit) {
  const int64_t dx = std::llabs(int64_t{b.x} - a.x);
  const int64_t dy = std::llabs(int64_t{b.y} - a.y);
  const int32_t sx = b.x >= a.x ? 1 : -1;
  const int32_t sy = b.y >= a.y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int64_t n = xMajor ? dx : dy;
  // The steps whose major coordinate lies in [lo, hi).
  const int64_t start = xMajor ? a.x : a.y, step = xMajor ? sx : sy;
  const int64_t lo = xMajor ? limit.left : limit.top, hi = xMajor ? limit.right : limit.bottom;
  int64_t from = 0, to = n;
  // Steps outside the limit are skipped without walking them: from x -3 rightwards with limit [0,
  // 10), steps 3 to 12 remain.
  if (step > 0) {
    from = std::max<int64_t>(from, lo - start);
    to = std::min<int64_t>(to, hi - start);
  } else {
    // Walking backwards, the high end of the limit is met first: from x 12 leftwards with [0, 10),
    // step 3 is x 9 and step 12 is x 0.
    from = std::max<int64_t>(from, start - (hi - 1));
    to = std::min<int64_t>(to, start - lo + 1);
  }
  // The minor coordinate of step i is the exact one rounded half up, so the pixels of a line do
  // not depend on where it was cut or on accumulated error terms.
  for (int64_t i = from; i < to; ++i) {
    // Adding half the divisor rounds to nearest: with dx 4 and dy 2, step 1 is exactly 0.5 and
    // becomes 1. Only the major axis is cut to the limit, so `plot` can still receive pixels
    // beyond it on the other axis.
    const int64_t minor = xMajor ? (dx == 0 ? 0 : (2 * i * dy + dx) / (2 * dx)) : (2 * i * dx + dy) / (2 * dy);
    if (xMajor) {
      plot(a.x + static_cast<int32_t>(i) * sx, a.y + static_cast<int32_t>(minor) * sy, i);
    } else {
      plot(a.x + static_cast<int32_t>(minor) * sx, a.y + static_cast<int32_t>(i) * sy, i);
    }
  }
  // The step count of the whole line, even when part of it was cut. The end point `b` is not
  // plotted.
  return n;
}

void fillPolygons(const std::vector<std::vector<PointF>>& polygons, bool winding, Coverage& out) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double top = 1e18, bottom = -1e18;
  for (const auto& poly : polygons) {
    const size_t n = poly.size();
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const PointF& p = poly[i];
      const PointF& q = poly[(i + 1) % n];
      // Horizontal edges never cross a row's centre line at a single point and would divide by
      // zero below.
      if (p.y == q.y) continue;
      if (p.y < q.y) {
        // Edges are stored top to bottom; `dir` remembers the original direction for the winding
        // count.
        edges.push_back(Edge{p.x, p.y, q.x, q.y, 1});
      } else {
        edges.push_back(Edge{q.x, q.y, p.x, p.y, -1});
      }
      top = std::min({top, p.y, q.y});
      bottom = std::max({bottom, p.y, q.y});
    }
  }
  if (edges.empty()) return;
  // A row belongs to the polygon when its centre lies in [top, bottom): from 2.0 to 5.0 gives rows
  // 2, 3 and 4.
  const int32_t yFrom = std::max(static_cast<int32_t>(std::max(std::ceil(top - 0.5), -1e9)), out.limit().top);
  const int32_t yTo = std::min(static_cast<int32_t>(std::min(std::ceil(bottom - 0.5), 1e9)), out.limit().bottom);
  std::vector<std::pair<double, int>> crossings;
  for (int32_t y = yFrom; y < yTo; ++y) {
    const double yc = y + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      // The half-open test counts a vertex shared by two edges once where the outline passes
      // through, so the inside state does not flip twice.
      if (yc < e.y0 || yc >= e.y1) continue;
      crossings.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    }
    std::sort(crossings.begin(), crossings.end());
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // With the winding rule a stretch is inside while the directions do not cancel out;
      // otherwise each crossing toggles between inside and outside.
      count += winding ? crossings[i].second : 1;
      const bool in = winding ? count != 0 : (count & 1) != 0;
      if (!in) continue;
      // Columns follow the same centre rule: crossings at 1.5 and 4.5 cover pixels 1 to 3, and a
      // polygon starting at 4.5 takes pixel 4.
      const int32_t x0 = static_cast<int32_t>(std::ceil(crossings[i].first - 0.5));
      const int32_t x1 = static_cast<int32_t>(std::ceil(crossings[i + 1].first - 0.5));
      out.add(y, x0, x1);
    }
  }
}

void disk(PointF centre, double radius, Coverage& out) {
  const int32_t y0 = std::max(static_cast<int32_t>(std::floor(centre.y - radius)), out.limit().top);
  const int32_t y1 = std::min(static_cast<int32_t>(std::ceil(centre.y + radius)), out.limit().bottom);
  for (int32_t y = y0; y <= y1; ++y) {
    const double dy = y + 0.5 - centre.y;
    // Half the chord at this row's centre follows from the circle equation; a negative value means
    // the row misses the disk.
    const double h = radius * radius - dy * dy;
    if (h < 0) continue;
    const double half = std::sqrt(h);
    out.add(y, static_cast<int32_t>(std::ceil(centre.x - half - 0.5)), static_cast<int32_t>(std::ceil(centre.x + half - 0.5)));
  }
}

void wideSegment(Point a, Point b, int32_t width, Cap cap, Coverage& out) {
  // Moves the end points to pixel centres. A flat line from (2, 5) to (6, 5) of width 3 then spans
  // y 4 to 7 and x 2.5 to 6.5, covering rows 4 to 6 and columns 2 to 5; square caps widen that to
  // columns 1 to 7.
  const PointF pa{a.x + 0.5, a.y + 0.5};
  const PointF pb{b.x + 0.5, b.y + 0.5};
  const double half = width / 2.0;
  const double dx = pb.x - pa.x, dy = pb.y - pa.y;
  const double len = std::hypot(dx, dy);
  // A segment of no length has no direction, so only round caps leave pixels for it.
  if (len > 0) {
    const double ux = dx / len, uy = dy / len;
    const double nx = -uy * half, ny = ux * half;
    const double ext = cap == Cap::Square ? half : 0.0;
    const PointF s{pa.x - ux * ext, pa.y - uy * ext};
    const PointF e{pb.x + ux * ext, pb.y + uy * ext};
    fillPolygons({{PointF{s.x + nx, s.y + ny}, PointF{e.x + nx, e.y + ny}, PointF{e.x - nx, e.y - ny}, PointF{s.x - nx, s.y - ny}}},
                 true, out);
  }
  if (cap == Cap::Round) {
    disk(pa, half, out);
    disk(pb, half, out);
  }
}

InsideTest ellipseShape(const Rect& box) {
  return [box](double x, double y, int32_t inset) {
    const double rx = box.width() / 2.0 - inset, ry = box.height() / 2.0 - inset;
    // An inset that uses up a radius leaves no inside, so with a pen that thick the entire ellipse
    // counts as outline.
    if (rx <= 0 || ry <= 0) return false;
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  };
}

InsideTest rectangleShape(const Rect& box) {
  return [box](double x, double y, int32_t inset) {
    return x > box.left + inset && x < box.right - inset && y > box.top + inset && y < box.bottom - inset;
  };
}

InsideTest roundRectShape(const Rect& box, int32_t cornerWidth, int32_t cornerHeight) {
  return [box, cornerWidth, cornerHeight](double x, double y, int32_t inset) {
    const double l = box.left + inset, t = box.top + inset, r = box.right - inset, b = box.bottom - inset;
    if (!(x > l && x < r && y > t && y < b)) return false;
    // The corner sizes are full widths and heights of the corner ellipse, held to the box and then
    // halved. The inset shrinks the radii too, so inner and outer corners keep the same centres.
    const double rx = std::min<double>(cornerWidth, box.width()) / 2.0 - inset;
    const double ry = std::min<double>(cornerHeight, box.height()) / 2.0 - inset;
    if (rx <= 0 || ry <= 0) return true;
    // Picks the nearest corner centre by clamping the point. If either coordinate is unchanged,
    // the point lies between the corners, where the rectangle test above is enough.
    const double cx = x < l + rx ? l + rx : x > r - rx ? r - rx : x;
    const double cy = y < t + ry ? t + ry : y > b - ry ? b - ry : y;
    if (cx == x || cy == y) return true;
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  };
}

// Either output may be null but not both, since the limit is read from one of them. Pixels are
// tested at their centres against the shape.
void shapeCoverage(const Rect& box, const InsideTest& inside, int32_t penWidth, Coverage* outline, Coverage* interior) {
  if (box.isEmpty()) return;
  auto in = [&](int32_t x, int32_t y, int32_t inset) { return inside(x + 0.5, y + 0.5, inset); };
  const Rect& limit = (outline ? outline : interior)->limit();
  const int32_t top = std::max(box.top, limit.top - 1), bottom = std::min(box.bottom, limit.bottom + 1);
  if (penWidth <= 0) {
    // The shapes are convex: each row's interior is one span, found by bisection from the centre.
    const int32_t mid = box.left + (box.width() - 1) / 2;
    for (int32_t y = top; y < bottom; ++y) {
      // The centre column is the starting point of both searches, so a row without it has no
      // interior. With columns 0 to 9 and pixels 2 to 7 inside, the centre is 4, the searches end
      // at 2 and 7, and [2, 8) is added.
      if (!in(mid, y, 0)) continue;
      int32_t lo = box.left, hi = mid;  // first inside pixel in [lo, hi]
      while (lo < hi) {
        const int32_t m = lo + (hi - lo) / 2;
        if (in(m, y, 0)) hi = m; else lo = m + 1;
      }
      int32_t l = mid, r = box.right - 1;  // last inside pixel in [l, r]
      while (l < r) {
        // Rounds up, unlike the search above; rounding down would leave `l` unchanged with two
        // pixels left and loop forever.
        const int32_t m = l + (r - l + 1) / 2;
        if (in(m, y, 0)) l = m; else r = m - 1;
      }
      if (interior) interior->add(y, lo, l + 1);
    }
    return;
  }
  const int32_t left = std::max(box.left, limit.left - 1), right = std::min(box.right, limit.right + 1);
  for (int32_t y = top; y < bottom; ++y) {
    int32_t runStart = 0;
    int runKind = -1;  // 0 outline, 1 interior
    // Ends the current run just before `end` and hands it to its output; pixels outside the shape
    // form runs that are dropped.
    auto flush = [&](int32_t end) {
      if (runKind == 0 && outline) outline->add(y, runStart, end);
      if (runKind == 1 && interior) interior->add(y, runStart, end);
      runKind = -1;
    };
    for (int32_t x = left; x < right; ++x) {
      int kind = -1;
      if (in(x, y, 0)) {
        bool edge;
        if (penWidth == 1) {
          // A one-pixel pen marks inside pixels with an outside neighbour left, right, above or
          // below. Wider pens instead mark what lies outside the shape shrunk by the pen width.
          edge = !in(x - 1, y, 0) || !in(x + 1, y, 0) || !in(x, y - 1, 0) || !in(x, y + 1, 0);
        } else {
          edge = !in(x, y, penWidth);
        }
        kind = edge ? 0 : 1;
      }
      if (kind != runKind) {
        flush(x);
        runKind = kind;
        runStart = x;
      }
    }
    flush(right);
  }
}

namespace {
constexpr double kTwoPi = 6.283185307179586;
// The angle in [0, 2π), counter-clockwise as seen on screen. Screen y grows downwards, hence the
// negation; a point straight above the centre gives π/2.
double screenAngle(double dx, double dy) {
  double a = std::atan2(-dy, dx);
  return a < 0 ? a + kTwoPi : a;
}
}  // namespace

void arcFilter(const Rect& box, Point start, Point end, bool clockwise, Coverage& outline) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double a0 = screenAngle(start.x - cx, start.y - cy);
  const double a1 = screenAngle(end.x - cx, end.y - cy);
  // Equal start and end angles mean the full outline, not an empty arc.
  if (std::fabs(a0 - a1) < 1e-12) return;
  double sweep = clockwise ? a0 - a1 : a1 - a0;
  // Sweeps past angle zero are brought back into range: counter-clockwise from 350° to 10° is
  // -340°, which becomes 20°. A pixel at 355° is then 5° in and kept, while one at 180° is 190° in
  // and dropped.
  if (sweep < 0) sweep += kTwoPi;
  Coverage kept(outline.limit());
  for (const auto& [y, spans] : outline.merged()) {
    for (const auto& s : spans) {
      for (int32_t x = s.first; x < s.second; ++x) {
        const double a = screenAngle(x + 0.5 - cx, y + 0.5 - cy);
        double from = clockwise ? a0 - a : a - a0;
        if (from < 0) from += kTwoPi;
        if (from <= sweep) kept.addPixel(x, y);
      }
    }
  }
  outline = kept;
}

// Appends points after `p0` up to and including `p3`; the caller must already hold `p0`, so joined
// curves do not repeat their shared point. The points come by value, so one may be an element of
// `out`.
void flattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>& out) {
  const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                        std::hypot(p3.x - p2.x, p3.y - p2.y);
  // One step per two pixels of the control polygon, which is never shorter than the curve: a
  // length of 40 gives 20 segments. The bounds ensure that a tiny curve still reaches its end and
  // a huge one stays affordable.
  const int steps = std::clamp(static_cast<int>(length / 2.0), 1, 256);
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps, u = 1 - t;
    out.push_back(PointF{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                         u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
  }
}

}  // namespace plat::ui::gfx
