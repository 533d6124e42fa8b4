// Cursor and icon files made in code: a directory of entries, each with its image bytes, so that
// tests can write files whose sizes and offsets are right, short or wrong on purpose.
#pragma once

#include <cstdint>
#include <vector>

namespace graphics_test {

struct DirectoryEntry {
  uint8_t width = 32, height = 32;
  uint16_t hotX = 0, hotY = 0;  // planes and bits for an icon
  std::vector<uint8_t> image;
  int64_t sizeDelta = 0;  // added to the stored size (a lie)
  int64_t offsetDelta = 0;
};

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// type 2: a cursor file; type 1: an icon file. `count` 0 stores the number of entries.
inline std::vector<uint8_t> directoryFile(uint16_t type, const std::vector<DirectoryEntry>& entries, uint16_t count = 0) {
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, type);
  put16(out, count ? count : static_cast<uint16_t>(entries.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (const DirectoryEntry& e : entries) {
    out.push_back(e.width);
    out.push_back(e.height);
    out.push_back(0);
    out.push_back(0);
    put16(out, e.hotX);
    put16(out, e.hotY);
    put32(out, static_cast<uint32_t>(static_cast<int64_t>(e.image.size()) + e.sizeDelta));
    put32(out, static_cast<uint32_t>(static_cast<int64_t>(offset) + e.offsetDelta));
    offset += static_cast<uint32_t>(e.image.size());
  }
  for (const DirectoryEntry& e : entries) out.insert(out.end(), e.image.begin(), e.image.end());
  return out;
}

inline void putInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint16_t bits) {
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height * 2));
  put16(out, 1);
  put16(out, bits);
  for (int i = 0; i < 6; ++i) put32(out, 0);
}

// A monochrome cursor image of size x size: black where `ink` says so, transparent elsewhere.
// Rows are stored bottom-up, as the files keep them.
template <typename Ink>
std::vector<uint8_t> monochromeImage(int32_t size, Ink ink) {
  std::vector<uint8_t> out;
  putInfoHeader(out, size, size, 1);
  put32(out, 0x000000);
  put32(out, 0xFFFFFF);
  const int32_t stride = (size + 31) / 32 * 4;
  std::vector<uint8_t> xorRows(static_cast<size_t>(stride * size), 0), andRows(xorRows.size(), 0);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      if (!ink(x, y)) andRows[static_cast<size_t>((size - 1 - y) * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  out.insert(out.end(), xorRows.begin(), xorRows.end());
  out.insert(out.end(), andRows.begin(), andRows.end());
  return out;
}

// A 32-bit icon image with alpha: `pixel` (x, y) gives 0xAARRGGBB; the AND mask marks alpha 0.
template <typename Pixel>
std::vector<uint8_t> alphaImage(int32_t width, int32_t height, Pixel pixel) {
  std::vector<uint8_t> out;
  putInfoHeader(out, width, height, 32);
  for (int32_t y = height - 1; y >= 0; --y)
    for (int32_t x = 0; x < width; ++x) put32(out, pixel(x, y));
  const int32_t stride = (width + 31) / 32 * 4;
  for (int32_t y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    for (int32_t x = 0; x < width; ++x)
      if ((pixel(x, y) >> 24) == 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace graphics_test
