// Update regions: a set of pixels, kept as pixman's banded rectangles.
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

  bool isEmpty() const;
  Rect bounds() const;
  void clear();
  void add(const Rect& r);
  void subtract(const Rect& r);
  // Keeps only what lies inside `r`.
  void intersect(const Rect& r);
  void offset(int32_t dx, int32_t dy);
  bool contains(Point p) const;
  // The region's rectangles, top to bottom, left to right.
  std::vector<Rect> rects() const;

 private:
  pixman_region32_t region;
};

}  // namespace plat::ui
