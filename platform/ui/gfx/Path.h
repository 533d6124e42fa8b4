// A context's path: figures of flattened points recorded between beginPath and endPath, then
// stroked, filled or turned into a region.
#pragma once

#include <vector>

#include "platform/ui/WinConstants.h"
#include "platform/ui/gfx/Shapes.h"

namespace plat::ui::gfx {

class Path {
 public:
  struct Figure {
    std::vector<PointF> points;  // pixel coordinates of the points as given (not pixel centres)
    bool closed = false;
  };

  void clear() { figures.clear(); }
  bool isEmpty() const { return figures.empty(); }
  void moveTo(Point p);
  void lineTo(Point from, Point to);  // `from` starts a figure when none is open
  void bezierTo(Point from, Point c1, Point c2, Point to);
  void closeFigure();
  // A closed figure of its own.
  void addPolygon(const std::vector<PointF>& points);
  void addEllipse(const Rect& box);

  const std::vector<Figure>& all() const { return figures; }
  // Every figure as a closed polygon, for filling.
  std::vector<std::vector<PointF>> polygons() const;

 private:
  Figure& open(Point from);
  std::vector<Figure> figures;
  bool figureOpen = false;
};

}  // namespace plat::ui::gfx
