// A white canvas for device and bitmap tests: an offscreen on a screen-compatible bitmap, and
// its pixels read back through the layer's image copy.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScreen.h"
#include "platform/ui/Gdi.h"

namespace graphics_test {

struct DeviceCanvas {
  DeviceCanvas(int32_t w, int32_t h) : bitmap(new UBitmap(w, h)) {
    bitmap->getHandle();
    device = CmRef<UOffscreen>(new UOffscreen(*bitmap));
    clear();
  }
  void clear() {
    const UBrush keep = device->getBrush();
    device->setBrush(UBrush(1));
    device->fillRect(URectCoords{0, 0, bitmap->getRecordedSize().x, bitmap->getRecordedSize().y});
    device->setBrush(keep);
  }
  // 0xRRGGBB.
  uint32_t rgb(int32_t x, int32_t y) const {
    plat::ui::Image image;
    plat::ui::imageFromBitmap(bitmap->peekHandle(), image, false);
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] & 0xFFFFFFu;
  }
  bool isBlack(int32_t x, int32_t y) const { return rgb(x, y) == 0; }

  CmRef<UBitmap> bitmap;
  CmRef<UOffscreen> device;
};

// A DIB drawn by the base blit (as imported images are), every pixel one colour (0xRRGGBB).
inline CmRef<UDIBitmap> solidDib(int32_t w, int32_t h, int32_t depth, uint32_t color) {
  CmRef<UDIBitmap> dib(new UDIBitmap(UPointCoords{w, h}, depth, nullptr));
  dib->setConstantAlpha(-1);
  dib->fill(UColor(color));
  return dib;
}

}  // namespace graphics_test
