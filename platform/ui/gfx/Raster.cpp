// The raster core: clipped spans through binary raster operations, tiled patterns, coverage.
#include "platform/ui/gfx/Raster.h"

#include <algorithm>

#include "platform/ui/gfx/Rop.h"

namespace plat::ui::gfx {

namespace {
// Paints horizontal spans through clip rectangles and gathers shapes as rows of half-open pixel
// intervals. A shape is first collected in a `Coverage`, whose merged rows then go to
// `Painter::span`; there the offset leads to surface coordinates and the raster operation combines
// paint and destination. Merging first matters for operations such as exclusive-or, where painting
// a pixel twice would undo it.
int32_t wrap(int32_t v, int32_t n) {
  const int32_t m = v % n;
  return m < 0 ? m + n : m;
}
}  // namespace

Region Target::clipInDrawing() const {
  Region out;
  for (const Rect& r : clip) out.add(offsetRect(r, -offset.x, -offset.y));
  return out;
}

Painter::Painter(const Target& t, const Paint& p) : target(t), paint(p) {
  solid = target.surface->encode(paint.rgb);
  mask = target.surface->valueMask();
  // An empty pattern falls back to the solid colour; its zero size would otherwise be a divisor in
  // `wrap`.
  if (paint.pattern && paint.pattern->isEmpty()) paint.pattern = nullptr;
}

uint32_t Painter::valueAt(int32_t x, int32_t y) const {
  if (!paint.pattern) return solid;
  const Surface& p = *paint.pattern;
  const uint32_t v = p.value(wrap(x - paint.origin.x, p.width()), wrap(y - paint.origin.y, p.height()));
  if (p.isMono()) return target.surface->encode(v ? paint.monoOne : paint.monoZero);
  return target.surface->encode(p.decode(v));
}

void Painter::span(int32_t y, int32_t x0, int32_t x1) {
  if (x1 <= x0) return;
  Surface& s = *target.surface;
  const int32_t sy = y + target.offset.y;
  // Each rectangle is painted on its own, so the clip rectangles must not overlap if exclusive-or
  // is to come out right.
  for (const Rect& c : target.clip) {
    if (sy < c.top || sy >= c.bottom) continue;
    const int32_t from = std::max(x0 + target.offset.x, c.left);
    const int32_t to = std::min(x1 + target.offset.x, c.right);
    if (from >= to) continue;
    if (!paint.pattern && s.bitsPerPixel() == 32) {
      // Solid paint on 32-bit rows, the common case of fills and erasing.
      uint32_t* row = s.row(sy);
      if (paint.rop2 == 13) {
        std::fill(row + from, row + to, solid);
      } else {
        // Inverting operations also set bits beyond the pixel's value bits; the mask removes them.
        for (int32_t sx = from; sx < to; ++sx) row[sx] = rop2(paint.rop2, solid, row[sx]) & mask;
      }
      continue;
    }
    for (int32_t sx = from; sx < to; ++sx) {
      // The pattern is looked up in drawing coordinates, so it moves with the target's offset.
      const uint32_t pen = valueAt(sx - target.offset.x, y);
      const uint32_t dst = s.value(sx, sy);
      s.setValue(sx, sy, rop2(paint.rop2, pen, dst) & mask);
    }
  }
}

void Coverage::add(int32_t y, int32_t x0, int32_t x1) {
  if (y < bounds.top || y >= bounds.bottom) return;
  x0 = std::max(x0, bounds.left);
  x1 = std::min(x1, bounds.right);
  if (x1 <= x0) return;
  // Only non-empty intervals get here, so a row exists only if it has pixels.
  rows[y].emplace_back(x0, x1);
}

void Coverage::addAll(const Coverage& other) {
  for (const auto& [y, spans] : other.rows) {
    for (const auto& s : spans) add(y, s.first, s.second);
  }
}

std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> Coverage::merged() const {
  std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> out;
  for (const auto& [y, spans] : rows) {
    std::vector<std::pair<int32_t, int32_t>> sorted = spans;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<int32_t, int32_t>> joined;
    for (const auto& s : sorted) {
      // Intervals that merely touch are joined too: [2, 5) and [5, 8) become [2, 8).
      if (!joined.empty() && s.first <= joined.back().second) {
        joined.back().second = std::max(joined.back().second, s.second);
      } else {
        joined.push_back(s);
      }
    }
    out.emplace_back(y, std::move(joined));
  }
  return out;
}

bool Coverage::contains(int32_t x, int32_t y) const {
  const auto it = rows.find(y);
  if (it == rows.end()) return false;
  for (const auto& s : it->second) {
    if (x >= s.first && x < s.second) return true;
  }
  return false;
}

void Coverage::paint(Painter& painter) const {
  for (const auto& [y, spans] : merged()) {
    for (const auto& s : spans) painter.span(y, s.first, s.second);
  }
}

Region Coverage::toRegion() const {
  Region out;
  for (const auto& [y, spans] : merged()) {
    for (const auto& s : spans) out.add(Rect{s.first, y, s.second, y + 1});
  }
  return out;
}

}  // namespace plat::ui::gfx
