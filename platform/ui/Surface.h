// Pixel buffers behind windows (32 bits a pixel, 0x00RRGGBB, as a 32-bit device-independent bitmap).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/WinConstants.h"

namespace plat::ui {

// Rows are addressed through `row` so that a later bottom-up layout (negative stride) keeps
// the callers' row order. Window surfaces always have the client size of their window.
class Surface {
 public:
  Surface() = default;
  Surface(int32_t width, int32_t height) { resize(width, height); }

  int32_t width() const { return w; }
  int32_t height() const { return h; }
  int32_t bitsPerPixel() const { return 32; }
  // Bytes from one row to the next.
  int32_t stride() const { return w * 4; }
  bool isEmpty() const { return w <= 0 || h <= 0; }

  uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
  const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
  uint32_t pixel(int32_t x, int32_t y) const { return row(y)[x]; }

  // New pixels are black; pixels inside both sizes are kept.
  void resize(int32_t width, int32_t height);
  // Fills the part of the rectangle that lies on the surface.
  void fill(const Rect& r, uint32_t pixel);
  // Copies `source` with its top-left corner at (x, y), clipped to `clip` and to this surface.
  void blit(const Surface& source, int32_t x, int32_t y, const Rect& clip);

  static uint32_t pixelOf(ColorRef c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }

 private:
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint32_t> pixels;
};

Rect intersectRects(const Rect& a, const Rect& b);
Rect unionRects(const Rect& a, const Rect& b);
Rect offsetRect(const Rect& r, int32_t dx, int32_t dy);

}  // namespace plat::ui
