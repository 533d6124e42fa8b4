// Path recording: figures of lines and flattened curves.
#include "platform/ui/gfx/Path.h"

namespace plat::ui::gfx {

namespace {
// Records drawing calls as figures, each a list of points with a closed flag. Line and curve calls
// bring their own start point, which is used only when no figure is open; otherwise they extend
// the last one. Curves are flattened on entry, so later stages see only straight segments.
PointF toF(Point p) { return PointF{double(p.x), double(p.y)}; }
}  // namespace

Path::Figure& Path::open(Point from) {
  if (!figureOpen || figures.empty()) {
    figures.push_back(Figure{{toF(from)}, false});
    figureOpen = true;
  }
  return figures.back();
}

// The point is not needed: the next line or curve passes its own start, and clearing the flag
// makes it begin a new figure.
void Path::moveTo(Point) { figureOpen = false; }

void Path::lineTo(Point from, Point to) { open(from).points.push_back(toF(to)); }

void Path::bezierTo(Point from, Point c1, Point c2, Point to) {
  Figure& f = open(from);
  // Copied out, because flattening appends to this same vector and may move its storage.
  const PointF start = f.points.back();
  flattenBezier(start, toF(c1), toF(c2), toF(to), f.points);
}

void Path::closeFigure() {
  if (figureOpen && !figures.empty()) figures.back().closed = true;
  figureOpen = false;
}

void Path::addPolygon(const std::vector<PointF>& points) {
  if (points.empty()) return;
  figures.push_back(Figure{points, true});
  figureOpen = false;
}

void Path::addEllipse(const Rect& box) {
  // Four quarter curves with the usual 0.5523 control distance.
  const double k = 0.5522847498;
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = box.width() / 2.0, ry = box.height() / 2.0;
  // The start point is put in by hand, since flattening leaves out the first point of each curve.
  std::vector<PointF> pts{PointF{cx + rx, cy}};
  flattenBezier(pts.back(), PointF{cx + rx, cy - k * ry}, PointF{cx + k * rx, cy - ry}, PointF{cx, cy - ry}, pts);
  flattenBezier(pts.back(), PointF{cx - k * rx, cy - ry}, PointF{cx - rx, cy - k * ry}, PointF{cx - rx, cy}, pts);
  flattenBezier(pts.back(), PointF{cx - rx, cy + k * ry}, PointF{cx - k * rx, cy + ry}, PointF{cx, cy + ry}, pts);
  flattenBezier(pts.back(), PointF{cx + k * rx, cy + ry}, PointF{cx + rx, cy + k * ry}, PointF{cx + rx, cy}, pts);
  addPolygon(pts);
}

std::vector<std::vector<PointF>> Path::polygons() const {
  std::vector<std::vector<PointF>> out;
  for (const Figure& f : figures) {
    out.push_back(f.points);
  }
  return out;
}

}  // namespace plat::ui::gfx
