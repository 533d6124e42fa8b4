// The bytes of a BMP file, for tests that give the image readers a file of their own.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

// A 24-bit bottom-up BMP file of w x h filled with one colour (0xRRGGBB).
inline std::vector<uint8_t> bmpFile(int32_t w, int32_t h, uint32_t rgb) {
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(0x4D42, 2), put(static_cast<uint32_t>(54 + stride * h), 4), put(0, 4), put(54, 4), put(40, 4);
  put(static_cast<uint32_t>(w), 4), put(static_cast<uint32_t>(h), 4), put(1, 2), put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) put(rgb, 3);
    for (int32_t p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

}  // namespace testing_support
