// Pixel buffers behind windows: resizing, solid fills and clipped copies.
#include "platform/ui/Surface.h"

#include <algorithm>

namespace plat::ui {

Rect intersectRects(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.isEmpty() ? Rect{} : r;
}

Rect unionRects(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect offsetRect(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void Surface::resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == w && height == h) return;
  std::vector<uint32_t> next(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const int32_t keepW = std::min(w, width);
  const int32_t keepH = std::min(h, height);
  for (int32_t y = 0; y < keepH; ++y) {
    std::copy_n(row(y), keepW, next.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
  }
  pixels.swap(next);
  w = width;
  h = height;
}

void Surface::fill(const Rect& r, uint32_t value) {
  const Rect c = intersectRects(r, Rect{0, 0, w, h});
  for (int32_t y = c.top; y < c.bottom; ++y) std::fill(row(y) + c.left, row(y) + c.right, value);
}

void Surface::blit(const Surface& source, int32_t x, int32_t y, const Rect& clip) {
  const Rect placed{x, y, x + source.width(), y + source.height()};
  const Rect c = intersectRects(intersectRects(placed, clip), Rect{0, 0, w, h});
  for (int32_t ty = c.top; ty < c.bottom; ++ty) {
    const uint32_t* from = source.row(ty - y) + (c.left - x);
    std::copy_n(from, c.width(), row(ty) + c.left);
  }
}

}  // namespace plat::ui
