// Pixel buffers behind windows and bitmaps: 1, 4, 8, 16 (5-5-5), 24 and 32 bits a pixel, with a
// colour table below 16 bits and a signed stride.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/WinConstants.h"

namespace plat::ui {

// Image row 0 is the top row whatever the memory order: a bottom-up surface (a device-independent
// bitmap with a positive height) keeps row 0 at its last line and reports a negative stride, so
// `rowBytes` gives callers the rows in the order they expect.
//
// Pixel values ("native" values) are what the memory holds: an index below 16 bits, 0x7FFF-masked
// 5-5-5 at 16, 0x00RRGGBB at 24 and 32 bits (with alpha in the top byte at 32). Colours crossing
// formats travel as 0x00RRGGBB.
class Surface {
 public:
  Surface() = default;
  // A 32-bit top-down surface that reports depth 24, as window surfaces and compatible bitmaps do.
  Surface(int32_t width, int32_t height) { resize(width, height); }
  // Any format. Below 16 bits a missing colour table becomes the grey ramp (black and white at 1).
  // `mono` marks a monochrome device bitmap, which converts to and from colour by the context's
  // colours instead of its table.
  static Surface make(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp,
                      std::vector<uint32_t> colourTable = {}, int32_t reportedDepth = 0, bool mono = false);

  int32_t width() const { return w; }
  int32_t height() const { return h; }
  int32_t bitsPerPixel() const { return bpp; }
  // What the bitmap tells about itself (24 for window surfaces, which store 32 bits).
  int32_t depth() const { return reported; }
  bool isMono() const { return mono; }
  // Bytes from image row y to row y + 1: negative for bottom-up surfaces.
  int32_t stride() const { return bottomUp ? -pitch : pitch; }
  int32_t pitchBytes() const { return pitch; }
  bool isEmpty() const { return w <= 0 || h <= 0; }
  const std::vector<uint32_t>& colourTable() const { return table; }
  void setColourTable(const std::vector<uint32_t>& colours);
  // The lowest address of the pixel memory (a bottom-up surface's last image row).
  uint8_t* bits() { return memory.data(); }
  const uint8_t* bits() const { return memory.data(); }
  size_t byteSize() const { return memory.size(); }

  uint8_t* rowBytes(int32_t y) { return memory.data() + rowOffset(y); }
  const uint8_t* rowBytes(int32_t y) const { return memory.data() + rowOffset(y); }
  // 32-bit surfaces only.
  uint32_t* row(int32_t y) { return reinterpret_cast<uint32_t*>(rowBytes(y)); }
  const uint32_t* row(int32_t y) const { return reinterpret_cast<const uint32_t*>(rowBytes(y)); }
  uint32_t pixel(int32_t x, int32_t y) const { return row(y)[x]; }

  // Native values, unchecked coordinates.
  uint32_t value(int32_t x, int32_t y) const;
  void setValue(int32_t x, int32_t y, uint32_t v);
  // The bits a native value has (0x1, 0xF, 0xFF, 0x7FFF, 0xFFFFFF; 0xFFFFFFFF at depth 32 only).
  uint32_t valueMask() const;
  // 0x00RRGGBB of a native value, and the native value nearest a colour (alpha byte 0).
  uint32_t decode(uint32_t v) const;
  uint32_t encode(uint32_t rgb) const;
  uint32_t rgbAt(int32_t x, int32_t y) const { return decode(value(x, y)); }
  bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }

  // New pixels are zero; pixels inside both sizes are kept. 32-bit surfaces only.
  void resize(int32_t width, int32_t height);
  // Fills the part of the rectangle that lies on the surface with a native value.
  void fill(const Rect& r, uint32_t v);
  // Copies `source` (same format) with its top-left corner at (x, y), clipped to `clip`.
  void blit(const Surface& source, int32_t x, int32_t y, const Rect& clip);

  static uint32_t pixelOf(ColorRef c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }
  static ColorRef colorRefOf(uint32_t rgb) { return pixelOf(rgb); }
  // Bytes of one row at a depth, padded to four bytes as device-independent bitmaps are.
  static int32_t pitchFor(int32_t width, int32_t bitsPerPixel);

 private:
  size_t rowOffset(int32_t y) const {
    const int32_t line = bottomUp ? h - 1 - y : y;
    return static_cast<size_t>(line) * static_cast<size_t>(pitch);
  }

  int32_t w = 0;
  int32_t h = 0;
  int32_t bpp = 32;
  int32_t reported = 24;
  int32_t pitch = 0;
  bool bottomUp = false;
  bool mono = false;
  std::vector<uint32_t> table;
  std::vector<uint8_t> memory;
};

Rect intersectRects(const Rect& a, const Rect& b);
Rect unionRects(const Rect& a, const Rect& b);
Rect offsetRect(const Rect& r, int32_t dx, int32_t dy);

}  // namespace plat::ui
