// Pixel buffers: formats, native values, colour conversion, resizing, fills and copies.
#include "platform/ui/Surface.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

namespace plat::ui {

// Pixels of each depth live in one byte vector, which make sizes from the pitch and the height and
// fills with zeros. value and setValue translate between that memory and native values, reaching
// it through rowBytes so that bottom-up surfaces need no special case; decode and encode translate
// native values to and from 0x00RRGGBB. fill and blit clip before they touch a pixel, because the
// pixel and row accessors check no coordinates. The intersection helper serves that clipping and
// answers a default Rect, not one with crossed edges, when nothing overlaps.
Rect intersectRects(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.isEmpty() ? Rect{} : r;
}

// An empty rectangle adds nothing, wherever it lies; without the two early returns its edges would
// stretch the result.
Rect unionRects(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect offsetRect(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

int32_t Surface::pitchFor(int32_t width, int32_t bitsPerPixel) {
  // The product is taken in 64 bits so that a wide row cannot overflow it. Five pixels at 24 bits
  // make 120 bits, which round up to 4 words, so the pitch is 16 bytes.
  const int64_t bitsPerRow = int64_t{std::max(width, 0)} * bitsPerPixel;
  return static_cast<int32_t>(((bitsPerRow + 31) / 32) * 4);
}

Surface Surface::make(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp,
                      std::vector<uint32_t> colourTable, int32_t reportedDepth, bool mono) {
  Surface s;
  s.w = std::max(width, 0);
  s.h = std::max(height, 0);
  s.bpp = bitsPerPixel;
  s.reported = reportedDepth ? reportedDepth : bitsPerPixel;
  s.bottomUp = bottomUp;
  s.mono = mono && bitsPerPixel == 1;
  s.pitch = pitchFor(s.w, bitsPerPixel);
  if (bitsPerPixel < 16) {
    if (colourTable.empty()) {
      const uint32_t count = 1u << bitsPerPixel;
      for (uint32_t i = 0; i < count; ++i) {
        // Spreads the indexes evenly from black to white: at 4 bits the step is 255 / 15 = 17, so
        // entry 1 is 0x111111 and entry 15 is 0xFFFFFF.
        const uint32_t grey = i * 255 / (count - 1);
        colourTable.push_back((grey << 16) | (grey << 8) | grey);
      }
    }
    // The table ends up with one entry for each index the depth can hold: a short one is padded
    // with black, a long one cut.
    colourTable.resize(size_t{1} << bitsPerPixel, 0);
    s.table = std::move(colourTable);
  }
  s.memory.assign(static_cast<size_t>(s.pitch) * static_cast<size_t>(s.h), 0);
  return s;
}

void Surface::setColourTable(const std::vector<uint32_t>& colours) {
  if (bpp >= 16) return;
  // The table keeps its size: surplus colours are ignored, and entries beyond a shorter list keep
  // their old colour. The top byte is dropped because decode hands entries out as they are.
  for (size_t i = 0; i < table.size() && i < colours.size(); ++i) table[i] = colours[i] & 0xFFFFFFu;
}

uint32_t Surface::value(int32_t x, int32_t y) const {
  const uint8_t* r = rowBytes(y);
  switch (bpp) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (r[x >> 1] & 0xFu) : (r[x >> 1] >> 4);
    case 8: return r[x];
    case 16: return (uint32_t{r[x * 2]} | (uint32_t{r[x * 2 + 1]} << 8)) & 0x7FFFu;
    case 24: return uint32_t{r[x * 3]} | (uint32_t{r[x * 3 + 1]} << 8) | (uint32_t{r[x * 3 + 2]} << 16);
    default: {
      uint32_t v;
      std::memcpy(&v, r + size_t(x) * 4, 4);
      return v;
    }
  }
}

void Surface::setValue(int32_t x, int32_t y, uint32_t v) {
  uint8_t* r = rowBytes(y);
  switch (bpp) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      r[x >> 3] = static_cast<uint8_t>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
      return;
    }
    case 4: {
      uint8_t& b = r[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0u) | (v & 0xFu)) : static_cast<uint8_t>((b & 0x0Fu) | ((v & 0xFu) << 4));
      return;
    }
    case 8: r[x] = static_cast<uint8_t>(v); return;
    case 16:
      r[x * 2] = static_cast<uint8_t>(v);
      r[x * 2 + 1] = static_cast<uint8_t>((v >> 8) & 0x7Fu);
      return;
    case 24:
      r[x * 3] = static_cast<uint8_t>(v);
      r[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
      r[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
      return;
    default: std::memcpy(r + size_t(x) * 4, &v, 4); return;
  }
}

uint32_t Surface::valueMask() const {
  switch (bpp) {
    case 1: return 0x1u;
    case 4: return 0xFu;
    case 8: return 0xFFu;
    case 16: return 0x7FFFu;
    case 24: return 0xFFFFFFu;
    // A 32-bit surface that reports depth 24 keeps its top byte clear.
    default: return reported == 32 ? 0xFFFFFFFFu : 0xFFFFFFu;
  }
}

uint32_t Surface::decode(uint32_t v) const {
  if (bpp < 16) return v < table.size() ? table[v] : 0;
  if (bpp == 16) {
    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    // The top bits of each channel are repeated below it, so that 31 becomes 255 and not 248, and
    // 16 becomes 132.
    return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
  }
  return v & 0xFFFFFFu;
}

uint32_t Surface::encode(uint32_t rgb) const {
  rgb &= 0xFFFFFFu;
  if (bpp >= 24) return rgb;
  const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
  if (bpp == 16) return uint32_t((r >> 3) << 10) | uint32_t((g >> 3) << 5) | uint32_t(b >> 3);
  // The nearest table entry by the sum of channel differences; the lowest index wins a tie.
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t c = table[i];
    const int d = std::abs(int(c >> 16 & 0xFF) - r) + std::abs(int(c >> 8 & 0xFF) - g) + std::abs(int(c & 0xFF) - b);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

void Surface::resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == w && height == h) return;
  Surface next = make(width, height, bpp, bottomUp, table, reported, mono);
  const int32_t keepH = std::min(h, height);
  const size_t keepBytes = static_cast<size_t>(std::min(pitch, next.pitch));
  // Copies by image row, since the pitches may differ and a bottom-up surface holds row 0 at
  // another offset once the height changes; one block copy would shift the picture.
  for (int32_t y = 0; y < keepH; ++y) std::memcpy(next.rowBytes(y), rowBytes(y), keepBytes);
  *this = std::move(next);
}

void Surface::fill(const Rect& r, uint32_t v) {
  const Rect c = intersectRects(r, Rect{0, 0, w, h});
  for (int32_t y = c.top; y < c.bottom; ++y) {
    if (bpp == 32) {
      std::fill(row(y) + c.left, row(y) + c.right, v);
    } else {
      for (int32_t x = c.left; x < c.right; ++x) setValue(x, y, v);
    }
  }
}

void Surface::blit(const Surface& source, int32_t x, int32_t y, const Rect& clip) {
  const Rect placed{x, y, x + source.width(), y + source.height()};
  // Clipping to the source's own placement as well keeps the source reads in range. With x = -3
  // the first target column is 0, and c.left - x = 3 skips the three source pixels that fall
  // outside.
  const Rect c = intersectRects(intersectRects(placed, clip), Rect{0, 0, w, h});
  for (int32_t ty = c.top; ty < c.bottom; ++ty) {
    if (bpp == 32 && source.bpp == 32) {
      std::copy_n(source.row(ty - y) + (c.left - x), c.width(), row(ty) + c.left);
      continue;
    }
    // Values cross undecoded, so indexes keep their colours only when both surfaces have the same
    // table.
    for (int32_t tx = c.left; tx < c.right; ++tx) setValue(tx, ty, source.value(tx - x, ty - y));
  }
}

}  // namespace plat::ui
