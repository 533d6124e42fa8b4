// Our raster core: where drawing lands (a surface, an offset and clip rectangles), how a pixel is
// painted (a colour or a tiled pattern through a binary raster operation), and pixel coverage that
// paints every pixel of a shape exactly once.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/Region.h"
#include "platform/ui/Surface.h"

namespace plat::ui::gfx {

// Drawing coordinates plus `offset` are surface coordinates; `clip` is in surface coordinates and
// lies on the surface.
struct Target {
  Surface* surface = nullptr;
  Point offset;
  std::vector<Rect> clip;

  // The clip rectangles moved back into drawing coordinates.
  Region clipInDrawing() const;
};

struct Paint {
  int32_t rop2 = 13;  // R2_COPYPEN
  uint32_t rgb = 0;   // 0x00RRGGBB of a solid paint
  // A tiled pattern, its pixel (0, 0) at `origin` (drawing coordinates); a monochrome pattern's
  // 0 bits take `monoZero` and its 1 bits `monoOne`.
  const Surface* pattern = nullptr;
  Point origin;
  uint32_t monoZero = 0;
  uint32_t monoOne = 0xFFFFFF;
};

class Painter {
 public:
  Painter(const Target& target, const Paint& paint);
  // Paints [x0, x1) of row y (drawing coordinates), clipped.
  void span(int32_t y, int32_t x0, int32_t x1);
  void pixel(int32_t x, int32_t y) { span(y, x, x + 1); }
  // The native value the paint gives at a point (drawing coordinates).
  uint32_t valueAt(int32_t x, int32_t y) const;

 private:
  const Target& target;
  Paint paint;
  uint32_t solid = 0;
  uint32_t mask = 0;
};

// Rows of pixel intervals; overlapping additions merge, so `paint` touches each pixel once (an
// exclusive-or pen drawn over a shape's overlaps still shows every pixel of it).
class Coverage {
 public:
  // Pixels outside `limit` are dropped as they are added; shapes also skip the work for them.
  static constexpr Rect kEverything{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
  explicit Coverage(const Rect& limit = kEverything) : bounds(limit) {}
  const Rect& limit() const { return bounds; }
  void add(int32_t y, int32_t x0, int32_t x1);
  void addPixel(int32_t x, int32_t y) { add(y, x, x + 1); }
  void addAll(const Coverage& other);
  bool isEmpty() const { return rows.empty(); }
  bool contains(int32_t x, int32_t y) const;
  void paint(Painter& painter) const;
  Region toRegion() const;
  // Each row's merged intervals, top to bottom.
  std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> merged() const;

 private:
  Rect bounds;
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> rows;
};

}  // namespace plat::ui::gfx
