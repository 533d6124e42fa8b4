// Regions (update regions, clip regions, GDI region objects): a set of pixels, kept as pixman's
// banded rectangles.
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/ui/WinConstants.h"

namespace plat::ui {

class Region {
 public:
  Region();
  ~Region();
  Region(const Region& other);
  Region& operator=(const Region& other);
  explicit Region(const Rect& r);
  // The union of rectangles given row by row (top to bottom, left to right within a row), in one
  // pass instead of one union per rectangle.
  static Region fromRows(const std::vector<Rect>& rects);

  friend bool operator==(const Region& a, const Region& b);

  bool isEmpty() const;
  Rect bounds() const;
  void clear();
  void add(const Rect& r);
  void subtract(const Rect& r);
  // Keeps only what lies inside `r`.
  void intersect(const Rect& r);
  void offset(int32_t dx, int32_t dy);
  bool contains(Point p) const;
  // Whether any pixel of `r` lies in the region.
  bool overlaps(const Rect& r) const;
  void unite(const Region& other);
  void intersect(const Region& other);
  void subtract(const Region& other);
  void exclusiveOr(const Region& other);
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int32_t complexity() const;
  // The region's rectangles, top to bottom, left to right.
  std::vector<Rect> rects() const;

 private:
  pixman_region32_t region;
};

}  // namespace plat::ui
