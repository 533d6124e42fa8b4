// Drawing through a context: pens along lines and outlines, brushes over fills, pixels, inverting,
// pattern transfers and paths.
#include <algorithm>
#include <cmath>

#include "platform/ui/Gdi.h"
#include "platform/ui/WindowCore.h"
#include "platform/ui/gfx/Rop.h"
#include "platform/ui/gfx/Shapes.h"
#include "platform/ui/gfx/Transfer.h"

namespace plat::ui {

namespace {

using gfx::Coverage;
using gfx::Paint;
using gfx::PointF;

// One drawing call's view of its context. It tests false when the handle did not resolve, and core
// and targets must not be used then.
struct Drawing {
  WindowCore* core = nullptr;
  DeviceContext* dc = nullptr;
  std::vector<gfx::Target> targets;
  Rect limit;  // what the targets can show, in drawing coordinates: shapes skip the rest
  explicit operator bool() const { return dc != nullptr; }
};

// Entry step of the drawing calls: resolves the handle once and works out which surfaces to paint
// and how much of them can be seen.
Drawing begin(Hdc hdc) {
  Drawing d;
  d.dc = gdiContext(hdc, &d.core);
  if (!d.dc) return d;
  d.targets = targetsOf(*d.core, *d.dc);
  for (const gfx::Target& t : d.targets) {
    // A target's clip is in surface coordinates, and the offset leads from drawing to surface
    // coordinates, so it is taken off here. A clip from 100 to 120 with an offset of 100 adds 0 to
    // 20 to the limit.
    for (const Rect& c : t.clip) d.limit = unionRects(d.limit, offsetRect(c, -t.offset.x, -t.offset.y));
  }
  return d;
}

// The coverage is built once in drawing coordinates and replayed on each target, whose painter
// deals with its own offset and clip.
void paint(const Drawing& d, const Coverage& c, const Paint& p) {
  for (const gfx::Target& t : d.targets) {
    gfx::Painter painter(t, p);
    c.paint(painter);
  }
}

// What the selected pen draws with.
struct PenStroke {
  // Stays true when the pen is missing or is PS_NULL, so callers skip the outline without treating
  // it as an error.
  bool null = true;
  int32_t width = 1;
  std::vector<int32_t> dashes;  // on, off, on, off ... for styled thin pens
  gfx::Cap cap = gfx::Cap::Round;
  Paint ink;
  Paint gap;   // the background of styled pens in opaque mode
  bool opaqueGaps = false;
};

// Turns the selected pen into ready colours and runs. It is called once per outline, so that every
// segment sees the same pen state.
PenStroke penOf(const Drawing& d) {
  PenStroke s;
  const PenObject* pen = d.core->gdi().find<PenObject>(d.dc->state.pen);
  if (!pen || (pen->style & PS_STYLE_MASK) == PS_NULL) return s;
  s.null = false;
  s.width = pen->width;
  s.ink.rop2 = d.dc->state.rop2;
  s.ink.rgb = rgbOf(*d.core, *d.dc, pen->color);
  // Copied from the ink so that the gaps use the same raster operation; only the colour is then
  // replaced.
  s.gap = s.ink;
  s.gap.rgb = rgbOf(*d.core, *d.dc, d.dc->state.bkColor);
  s.opaqueGaps = d.dc->state.bkMode == OPAQUE;
  const uint32_t cap = pen->style & PS_ENDCAP_MASK;
  // A cap value that is neither flat nor square is drawn as round.
  s.cap = cap == PS_ENDCAP_FLAT ? gfx::Cap::Flat : cap == PS_ENDCAP_SQUARE ? gfx::Cap::Square : gfx::Cap::Round;
  // Dash styles apply to thin pens only. With a greater width dashes stays empty and the line
  // comes out solid, as it also does for PS_SOLID and PS_INSIDEFRAME.
  if (s.width <= 1) {
    switch (pen->style & PS_STYLE_MASK) {
      case PS_DOT: s.dashes = {1, 1}; break;
      case PS_DASH: s.dashes = {18, 6}; break;
      case PS_DASHDOT: s.dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: s.dashes = {9, 3, 3, 3, 3, 3}; break;
      default: break;
    }
  }
  return s;
}

// Thin lines pixel by pixel; the style pattern runs on across the segments of one call.
class ThinPen {
 public:
  // The painters are made once for the whole line. The stroke is kept by reference, so it has to
  // outlive the pen.
  ThinPen(const Drawing& d, const PenStroke& stroke) : stroke(stroke), limit(d.limit) {
    for (const gfx::Target& t : d.targets) {
      inks.emplace_back(t, stroke.ink);
      gaps.emplace_back(t, stroke.gap);
    }
    for (int32_t length : stroke.dashes) period += length;
  }
  // Draws one segment and moves the pattern on by the number of pixels linePixels() reports, which
  // is why a dash can run round a corner.
  void segment(Point a, Point b) {
    const int64_t count = gfx::linePixels(a, b, [&](int32_t x, int32_t y, int64_t i) {
      if (isOn(done + i)) {
        for (auto& p : inks) p.pixel(x, y);
      } else if (stroke.opaqueGaps) {
        // In transparent mode the gap pixels are left untouched.
        for (auto& p : gaps) p.pixel(x, y);
      }
    }, limit);
    done += count;
  }

 private:
  // Where pixel `at` of the whole line falls in the style's runs (on, off, on, off ...).
  bool isOn(int64_t at) const {
    // Must come before the modulo: a solid pen has no runs, so period is 0.
    if (stroke.dashes.empty()) return true;
    // With the runs {18, 6} the period is 24. Pixel 20 passes the first run, leaves 2 and falls in
    // the second, which is a gap; pixel 24 wraps to 0 and is on again.
    int64_t pos = at % period;
    for (size_t k = 0; k < stroke.dashes.size(); ++k) {
      if (pos < stroke.dashes[k]) return k % 2 == 0;
      pos -= stroke.dashes[k];
    }
    return true;
  }

  const PenStroke& stroke;
  Rect limit;
  std::vector<gfx::Painter> inks, gaps;
  int64_t period = 0;
  int64_t done = 0;
};

void strokePolyline(const Drawing& d, const std::vector<Point>& pts, bool closed) {
  // A single point is accepted only for a closed figure, where the push_back below turns it into a
  // segment from the point to itself.
  if (pts.size() < 2 && !(closed && pts.size() == 1)) return;
  const PenStroke stroke = penOf(d);
  if (stroke.null) return;
  std::vector<Point> path = pts;
  // Repeating the first point makes the closing edge an ordinary segment for both loops below.
  if (closed) path.push_back(pts.front());
  if (stroke.width <= 1) {
    ThinPen pen(d, stroke);
    for (size_t i = 0; i + 1 < path.size(); ++i) pen.segment(path[i], path[i + 1]);
    return;
  }
  // One coverage for the whole line, so overlaps are painted once; joins are round.
  Coverage c(d.limit);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    // In an open line of three points, segment 0 is first and segment 1 is last. A closed line has
    // neither, since it has no free ends to cap.
    const bool first = i == 0 && !closed, last = i + 2 == path.size() && !closed;
    // The body is added with flat ends, and the pen's caps come separately for the end segments
    // only.
    gfx::wideSegment(path[i], path[i + 1], stroke.width, gfx::Cap::Flat, c);
    if (stroke.cap != gfx::Cap::Flat) {
      Coverage caps(d.limit);
      gfx::wideSegment(path[i], path[i + 1], stroke.width, stroke.cap, caps);
      if (first || last) c.addAll(caps);
    }
    // A disk as wide as the pen fills the wedge between two segments. An open line gets one at its
    // inner points only, a closed one also where it returns to its start. The 0.5 moves the centre
    // from the pixel's corner to its middle.
    if (i + 2 < path.size() || closed) gfx::disk(PointF{path[i + 1].x + 0.5, path[i + 1].y + 0.5}, stroke.width / 2.0, c);
  }
  // Painting once matters for modes such as R2_XORPEN, where a pixel painted twice would change
  // back.
  paint(d, c, stroke.ink);
}

bool brushOf(const Drawing& d, Paint& out) { return brushPaint(*d.core, *d.dc, d.dc->state.brush, out); }

// Outline with the pen, interior with the brush.
void drawShape(const Drawing& d, const Rect& box, const gfx::InsideTest& inside) {
  const PenStroke stroke = penOf(d);
  Paint brush;
  // A brush that yields no paint leaves the interior alone, and the outline is still drawn.
  const bool filled = brushOf(d, brush);
  Coverage outline(d.limit), interior(d.limit);
  // Outline and interior come from one pass over the same shape. A null pen counts as width 0 and
  // a null pointer leaves that part out.
  gfx::shapeCoverage(box, inside, stroke.null ? 0 : stroke.width, stroke.null ? nullptr : &outline, filled ? &interior : nullptr);
  // The interior goes first so that the pen ends up on top.
  if (filled) paint(d, interior, brush);
  if (!stroke.null) paint(d, outline, stroke.ink);
}

Rect boxOf(int32_t l, int32_t t, int32_t r, int32_t b) {
  // Corners may arrive in any order: (50, 10, 20, 40) becomes left 20, top 10, right 50, bottom
  // 40.
  return Rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

std::vector<PointF> toF(const Point* pts, int32_t n) {
  std::vector<PointF> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(PointF{double(pts[i].x), double(pts[i].y)});
  return out;
}

// lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
Point rounded(const PointF& p) { return Point{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))}; }

void fillPolygonsWithBrush(const Drawing& d, const std::vector<std::vector<PointF>>& polys) {
  Paint brush;
  if (!brushOf(d, brush)) return;
  Coverage c(d.limit);
  // All polygons go into one call, so the fill mode also applies between them: in ALTERNATE mode a
  // polygon inside another cuts a hole.
  gfx::fillPolygons(polys, d.dc->state.polyFillMode == WINDING, c);
  paint(d, c, brush);
}

void fillRectWith(const Drawing& d, const Rect& r, Paint p) {
  Coverage c(d.limit);
  // Cutting to the limit first keeps the row loop short even for a huge rectangle, and empty when
  // nothing of it is visible.
  const Rect shown = intersectRects(r, d.limit);
  for (int32_t y = shown.top; y < shown.bottom; ++y) c.add(y, shown.left, shown.right);
  paint(d, c, p);
}

void bezierPoints(Point start, const Point* pts, uint32_t count, std::vector<PointF>& out) {
  PointF from{double(start.x), double(start.y)};
  // Takes the points in threes, two controls and an end. The bound stops before an incomplete
  // group, so no point past count is read.
  for (uint32_t i = 0; i + 2 < count; i += 3) {
    gfx::flattenBezier(from, PointF{double(pts[i].x), double(pts[i].y)}, PointF{double(pts[i + 1].x), double(pts[i + 1].y)},
                       PointF{double(pts[i + 2].x), double(pts[i + 2].y)}, out);
    // Each curve starts where the flattened one before it ended, so the caller gets one unbroken
    // list.
    from = out.back();
  }
}

}  // namespace

// ---- lines -----------------------------------------------------------------------------------

bool moveToEx(Hdc hdc, int32_t x, int32_t y, Point* previous) {
  DeviceContext* dc = gdiContext(hdc, nullptr);
  if (!dc) return false;
  if (previous) *previous = dc->state.position;
  dc->state.position = Point{x, y};
  // The position is updated whether or not a path is open, so that a later lineTo() starts from
  // here in both cases.
  if (dc->pathOpen) dc->path.moveTo(dc->state.position);
  return true;
}

bool lineTo(Hdc hdc, int32_t x, int32_t y) {
  Drawing d = begin(hdc);
  if (!d) return false;
  const Point from = d.dc->state.position, to{x, y};
  // While a path is open the segment is recorded and nothing is painted. The position moves on
  // either way.
  if (d.dc->pathOpen) {
    d.dc->path.lineTo(from, to);
  } else {
    strokePolyline(d, {from, to}, false);
  }
  d.dc->state.position = to;
  return true;
}

bool polyline(Hdc hdc, const Point* points, int32_t count) {
  Drawing d = begin(hdc);
  if (!d || !points || count < 2) return false;
  if (d.dc->pathOpen) {
    d.dc->path.moveTo(points[0]);
    for (int32_t i = 1; i < count; ++i) d.dc->path.lineTo(points[i - 1], points[i]);
    return true;
  }
  // Unlike lineTo(), neither branch reads or changes the current position.
  strokePolyline(d, std::vector<Point>(points, points + count), false);
  return true;
}

bool polyPolyline(Hdc hdc, const Point* points, const uint32_t* counts, uint32_t lines) {
  if (!points || !counts) return false;
  size_t at = 0;
  for (uint32_t i = 0; i < lines; ++i) {
    // A line with fewer than two points ends the call with false, but the lines before it have
    // already been drawn or recorded.
    if (!polyline(hdc, points + at, static_cast<int32_t>(counts[i]))) return false;
    at += counts[i];
  }
  return true;
}

bool polyBezier(Hdc hdc, const Point* points, uint32_t count) {
  Drawing d = begin(hdc);
  // One start point and then three per curve, so 4, 7 and 10 are valid counts and 5 is not.
  if (!d || !points || count < 4 || (count - 1) % 3 != 0) return false;
  std::vector<PointF> flat{PointF{double(points[0].x), double(points[0].y)}};
  bezierPoints(points[0], points + 1, count - 1, flat);
  if (d.dc->pathOpen) {
    d.dc->path.moveTo(points[0]);
    // i stands on the first control point of each curve, so points[i - 1] is the start or the end
    // of the curve before. The path receives the curves themselves and not the flattened points.
    for (uint32_t i = 1; i < count; i += 3) d.dc->path.bezierTo(points[i - 1], points[i], points[i + 1], points[i + 2]);
    return true;
  }
  std::vector<Point> pts;
  // Flattening works in doubles, and rounding comes last so that errors do not add up along the
  // curve.
  for (const PointF& p : flat) pts.push_back(rounded(p));
  strokePolyline(d, pts, false);
  return true;
}

bool polyBezierTo(Hdc hdc, const Point* points, uint32_t count) {
  Drawing d = begin(hdc);
  // The current position serves as the start point, so the count is a plain multiple of three.
  if (!d || !points || count < 3 || count % 3 != 0) return false;
  const Point start = d.dc->state.position;
  if (d.dc->pathOpen) {
    Point from = start;
    for (uint32_t i = 0; i < count; i += 3) {
      d.dc->path.bezierTo(from, points[i], points[i + 1], points[i + 2]);
      from = points[i + 2];
    }
  } else {
    std::vector<PointF> flat{PointF{double(start.x), double(start.y)}};
    bezierPoints(start, points, count, flat);
    std::vector<Point> pts;
    for (const PointF& p : flat) pts.push_back(rounded(p));
    strokePolyline(d, pts, false);
  }
  // The position becomes the last curve's end, so calls can be chained.
  d.dc->state.position = points[count - 1];
  return true;
}

// ---- shapes ---------------------------------------------------------------------------------

bool polygon(Hdc hdc, const Point* points, int32_t count) {
  const int32_t counts[1] = {count};
  return polyPolygon(hdc, points, counts, 1);
}

bool polyPolygon(Hdc hdc, const Point* points, const int32_t* counts, int32_t polygons) {
  Drawing d = begin(hdc);
  if (!d || !points || !counts || polygons <= 0) return false;
  std::vector<std::vector<PointF>> polys;
  size_t at = 0;
  for (int32_t i = 0; i < polygons; ++i) {
    // All counts are checked before anything is painted or recorded, so a bad one leaves the
    // context as it was.
    if (counts[i] < 2) return false;
    polys.push_back(toF(points + at, counts[i]));
    at += size_t(counts[i]);
  }
  if (d.dc->pathOpen) {
    for (const auto& p : polys) d.dc->path.addPolygon(p);
    return true;
  }
  // All interiors are filled before the first outline, so that no fill covers a neighbour's
  // outline.
  fillPolygonsWithBrush(d, polys);
  at = 0;
  for (int32_t i = 0; i < polygons; ++i) {
    // Closed, so the caller need not repeat the first point.
    strokePolyline(d, std::vector<Point>(points + at, points + at + counts[i]), true);
    at += size_t(counts[i]);
  }
  return true;
}

bool rectangle(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Drawing d = begin(hdc);
  if (!d) return false;
  const Rect box = boxOf(left, top, right, bottom);
  if (d.dc->pathOpen) {
    // The path gets the box's corners at right and bottom themselves.
    d.dc->path.addPolygon({PointF{double(box.left), double(box.top)}, PointF{double(box.right), double(box.top)},
                           PointF{double(box.right), double(box.bottom)}, PointF{double(box.left), double(box.bottom)}});
    return true;
  }
  drawShape(d, box, gfx::rectangleShape(box));
  return true;
}

bool roundRect(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h) {
  Drawing d = begin(hdc);
  if (!d) return false;
  const Rect box = boxOf(left, top, right, bottom);
  // The signs of the corner sizes are dropped, so negative values round the corners just the same.
  drawShape(d, box, gfx::roundRectShape(box, std::abs(w), std::abs(h)));
  return true;
}

bool ellipse(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Drawing d = begin(hdc);
  if (!d) return false;
  const Rect box = boxOf(left, top, right, bottom);
  if (d.dc->pathOpen) {
    d.dc->path.addEllipse(box);
    return true;
  }
  drawShape(d, box, gfx::ellipseShape(box));
  return true;
}

bool arc(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart, int32_t xEnd,
         int32_t yEnd) {
  Drawing d = begin(hdc);
  if (!d) return false;
  const PenStroke stroke = penOf(d);
  // With no pen there is nothing to draw, which counts as success.
  if (stroke.null) return true;
  const Rect box = boxOf(left, top, right, bottom);
  Coverage outline(d.limit);
  gfx::shapeCoverage(box, gfx::ellipseShape(box), stroke.width, &outline, nullptr);
  // The whole ellipse outline is built first, and then the part outside the two points is taken
  // away. The direction decides which of the two arcs between them remains.
  gfx::arcFilter(box, Point{xStart, yStart}, Point{xEnd, yEnd}, d.dc->state.arcDirection == AD_CLOCKWISE, outline);
  paint(d, outline, stroke.ink);
  return true;
}

// ---- fills -------------------------------------------------------------------------------------

bool fillRect(Hdc hdc, const Rect& rect, Hbrush brush) {
  Drawing d = begin(hdc);
  Paint p;
  if (!d || !brushPaint(*d.core, *d.dc, brush, p)) return false;
  // Fills ignore the context's raster operation and overwrite what is there. The brush is the
  // argument, not the selected one.
  p.rop2 = R2_COPYPEN;
  fillRectWith(d, rect, p);
  return true;
}

bool drawEdge(Hdc hdc, Rect& rect, uint32_t edge, uint32_t sides) {
  // Outer ring first, then the inner one; each is light on the top and left and dark on the
  // bottom and right when raised, the other way round when sunken.
  struct Ring {
    uint32_t raised, sunken;
    int32_t light, dark;
  };
  const Ring rings[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}};
  bool drew = false;
  for (const Ring& ring : rings) {
    // A ring not asked for is skipped without shrinking the rectangle, so the inner ring alone is
    // drawn right at the edge.
    if (!(edge & (ring.raised | ring.sunken))) continue;
    // When both bits of a ring are set, raised wins.
    const bool raised = (edge & ring.raised) != 0;
    const Hbrush topLeft = createSolidBrush(getSysColor(raised ? ring.light : ring.dark));
    const Hbrush bottomRight = createSolidBrush(getSysColor(raised ? ring.dark : ring.light));
    const Rect r = rect;
    // The order decides the corners: bottom and right are painted after top and left, so the
    // top-right and bottom-left pixels take the bottomRight colour.
    if (sides & BF_TOP) drew |= fillRect(hdc, Rect{r.left, r.top, r.right, r.top + 1}, topLeft);
    if (sides & BF_LEFT) drew |= fillRect(hdc, Rect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    if (sides & BF_BOTTOM) drew |= fillRect(hdc, Rect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    if (sides & BF_RIGHT) drew |= fillRect(hdc, Rect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    deleteObject(topLeft);
    deleteObject(bottomRight);
    // Each drawn side moves inwards, so the second ring falls inside the first and the caller gets
    // back the space within. EDGE_RAISED with BF_RECT turns (0, 0, 20, 10) into (2, 2, 18, 8).
    if (sides & BF_LEFT) ++rect.left;
    if (sides & BF_TOP) ++rect.top;
    if (sides & BF_RIGHT) --rect.right;
    if (sides & BF_BOTTOM) --rect.bottom;
  }
  return drew;
}

bool frameRect(Hdc hdc, const Rect& rect, Hbrush brush) {
  Drawing d = begin(hdc);
  Paint p;
  if (!d || !brushPaint(*d.core, *d.dc, brush, p)) return false;
  p.rop2 = R2_COPYPEN;
  Coverage outline(d.limit);
  // A one-pixel outline painted with the brush; the selected pen plays no part.
  gfx::shapeCoverage(rect, gfx::rectangleShape(rect), 1, &outline, nullptr);
  paint(d, outline, p);
  return true;
}

bool invertRect(Hdc hdc, const Rect& rect) {
  Drawing d = begin(hdc);
  if (!d) return false;
  Paint p;
  // R2_NOT uses only the destination, so the paint needs no colour, and inverting the same
  // rectangle twice restores it.
  p.rop2 = R2_NOT;
  fillRectWith(d, rect, p);
  return true;
}

bool patBlt(Hdc hdc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  Drawing d = begin(hdc);
  const uint8_t table = gfx::rop3Table(rop);
  // There is no source context here, so operations that read one, such as SRCCOPY, are refused.
  if (!d || gfx::rop3UsesSource(table)) return false;
  Paint brush;
  const bool hasBrush = brushOf(d, brush);
  brush.rop2 = R2_COPYPEN;
  gfx::TransferRequest r;
  r.dx = x;
  r.dy = y;
  r.dw = width;
  r.dh = height;
  r.rop = table;
  r.pattern = hasBrush ? &brush : nullptr;
  // A pattern operation without a brush succeeds without painting. BLACKNESS, WHITENESS and
  // DSTINVERT do not need the brush and go on.
  if (gfx::rop3UsesPattern(table) && !hasBrush) return true;
  for (const gfx::Target& t : d.targets) gfx::transfer(t, r);
  return true;
}

bool fillRgn(Hdc hdc, Hrgn region, Hbrush brush) {
  Drawing d = begin(hdc);
  Paint p;
  // The test on d comes first because core is not to be used when the context did not resolve.
  const RegionObject* r = d ? d.core->gdi().find<RegionObject>(region) : nullptr;
  if (!r || !brushPaint(*d.core, *d.dc, brush, p)) return false;
  p.rop2 = R2_COPYPEN;
  for (const Rect& part : r->region.rects()) fillRectWith(d, part, p);
  return true;
}

bool invertRgn(Hdc hdc, Hrgn region) {
  Drawing d = begin(hdc);
  const RegionObject* r = d ? d.core->gdi().find<RegionObject>(region) : nullptr;
  if (!r) return false;
  Paint p;
  p.rop2 = R2_NOT;
  // Each rectangle is inverted on its own, so this depends on the region's rectangles not
  // overlapping: a pixel in two of them would be flipped back.
  for (const Rect& part : r->region.rects()) fillRectWith(d, part, p);
  return true;
}

ColorRef setPixel(Hdc hdc, int32_t x, int32_t y, ColorRef color) {
  Drawing d = begin(hdc);
  if (!d) return CLR_INVALID;
  Paint p;
  p.rgb = rgbOf(*d.core, *d.dc, color);
  ColorRef set = CLR_INVALID;
  for (const gfx::Target& t : d.targets) {
    gfx::Painter(t, p).pixel(x, y);
    const int32_t sx = x + t.offset.x, sy = y + t.offset.y;
    for (const Rect& c : t.clip) {
      // Reads the colour back from the surface, so the result is what was really stored and may
      // differ from the request at low depths. A pixel outside every clip leaves CLR_INVALID.
      if (c.contains(Point{sx, sy})) set = Surface::colorRefOf(t.surface->rgbAt(sx, sy));
    }
  }
  return set;
}

ColorRef getPixel(Hdc hdc, int32_t x, int32_t y) {
  Drawing d = begin(hdc);
  if (!d) return CLR_INVALID;
  for (const gfx::Target& t : d.targets) {
    const int32_t sx = x + t.offset.x, sy = y + t.offset.y;
    for (const Rect& c : t.clip) {
      // The first target showing the point answers. A point that is clipped away counts as having
      // no colour, even if the surface has a pixel there.
      if (c.contains(Point{sx, sy})) return Surface::colorRefOf(t.surface->rgbAt(sx, sy));
    }
  }
  return CLR_INVALID;
}

// ---- paths -----------------------------------------------------------------------------------

bool beginPath(Hdc hdc) {
  DeviceContext* dc = gdiContext(hdc, nullptr);
  if (!dc) return false;
  // Starting a path discards any earlier one, finished or not.
  dc->path.clear();
  dc->pathOpen = true;
  return true;
}

bool endPath(Hdc hdc) {
  DeviceContext* dc = gdiContext(hdc, nullptr);
  if (!dc || !dc->pathOpen) return false;
  // Only recording stops here. The figures stay in the context until a call such as strokePath(),
  // fillPath() or pathToRegion() uses them up.
  dc->pathOpen = false;
  return true;
}

bool abortPath(Hdc hdc) {
  DeviceContext* dc = gdiContext(hdc, nullptr);
  if (!dc) return false;
  // Also succeeds when no path is open, and then drops a finished one.
  dc->path.clear();
  dc->pathOpen = false;
  return true;
}

bool closeFigure(Hdc hdc) {
  DeviceContext* dc = gdiContext(hdc, nullptr);
  if (!dc || !dc->pathOpen) return false;
  dc->path.closeFigure();
  return true;
}

namespace {
// Painting from a path requires endPath() first: while it is open, the drawing calls would record
// and not paint. An empty path passes this test.
bool finishedPath(const Drawing& d) { return d && !d.dc->pathOpen; }

void strokeFigures(const Drawing& d) {
  for (const gfx::Path::Figure& f : d.dc->path.all()) {
    std::vector<Point> pts;
    for (const PointF& p : f.points) pts.push_back(rounded(p));
    // Each figure is a separate line, so the dash pattern starts afresh for each of them.
    strokePolyline(d, pts, f.closed);
  }
}
}  // namespace

bool strokePath(Hdc hdc) {
  Drawing d = begin(hdc);
  if (!finishedPath(d)) return false;
  strokeFigures(d);
  // The path is used up even if the pen was null and nothing was painted.
  d.dc->path.clear();
  return true;
}

bool fillPath(Hdc hdc) {
  Drawing d = begin(hdc);
  if (!finishedPath(d)) return false;
  // Takes its polygons from the whole path, so the fill mode works across figures.
  fillPolygonsWithBrush(d, d.dc->path.polygons());
  d.dc->path.clear();
  return true;
}

bool strokeAndFillPath(Hdc hdc) {
  Drawing d = begin(hdc);
  if (!finishedPath(d)) return false;
  // The path is cleared only after both steps, since the stroke reads the same figures. Filling
  // first keeps the outline on top.
  fillPolygonsWithBrush(d, d.dc->path.polygons());
  strokeFigures(d);
  d.dc->path.clear();
  return true;
}

namespace {
Region pathRegion(DeviceContext& dc) {
  // Made without a limit, unlike the coverages for painting: the region must hold the whole shape
  // and not only what is visible now.
  Coverage c;
  gfx::fillPolygons(dc.path.polygons(), dc.state.polyFillMode == WINDING, c);
  dc.path.clear();
  return c.toRegion();
}
}  // namespace

Hrgn pathToRegion(Hdc hdc) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  // An open or empty path gives a null handle and is left as it is; otherwise pathRegion() uses it
  // up.
  if (!dc || dc->pathOpen || dc->path.isEmpty()) return Hrgn();
  // The new region object belongs to the caller, who has to delete it.
  return core->gdi().add<RegionObject, Hrgn>(RegionObject{pathRegion(*dc)});
}

bool selectClipPath(Hdc hdc, int32_t mode) {
  const Hrgn r = pathToRegion(hdc);
  if (!r) return false;
  const bool done = extSelectClipRgn(hdc, r, mode) != ERROR_REGION;
  // The region was made for this call only, so it is deleted whether or not the selection worked.
  deleteObject(r);
  return done;
}

}  // namespace plat::ui
