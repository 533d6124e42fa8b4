// What the control picture tests share: a view drawn alone into a bitmap of its frame's size and
// read back, and a patterned bitmap whose every cut and stretch shows.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Surface.h"

namespace drawn_view {

// Red grows to the right, blue downwards, with a dark cross through the middle.
inline CmRef<UDIBitmap> patterned(int32_t w, int32_t h) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{w, h}, 24, nullptr));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b->getRow(y) + 3 * x;
      const bool cross = x == w / 2 || y == h / 2;
      p[0] = cross ? 0x20 : static_cast<uint8_t>(40 + y * 200 / h);  // blue
      p[1] = cross ? 0x20 : 0x90;
      p[2] = cross ? 0x20 : static_cast<uint8_t>(40 + x * 200 / w);  // red
    }
  return b;
}

// The bitmap's pixels as 0x00RRGGBB.
inline plat::ui::Surface readBack(UBitmap& bitmap) {
  plat::ui::Image image;
  plat::ui::imageFromBitmap(bitmap.peekHandle(), image, false);
  plat::ui::Surface out = plat::ui::Surface::make(image.width, image.height, 32, false, {}, 32);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      out.setValue(x, y, image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFFu);
  return out;
}

// The view drawn alone on the colour in a window of its frame's size; the view is released.
inline plat::ui::Surface drawn(UView* view, uint32_t background = 0xFFFFFF) {
  const URect f = view->getFrame();
  UWindow window(URectCoords{0, 0, f.right, f.bottom});
  window.addSubview(view);
  CmRef<UBitmap> bitmap(new UBitmap(f.right, f.bottom));
  bitmap->getHandle();
  {
    CmRef<UOffscreen> device(new UOffscreen(*bitmap));
    device->setBrush(UBrush(UColor(background)));
    device->fillRect(URectCoords{0, 0, f.right, f.bottom});
    window.setDrawDevice(device.get());
    window.draw(URectCoords{0, 0, f.right, f.bottom});
    window.setDrawDevice(nullptr);
  }
  window.removeSubview(view);
  view->release();
  return readBack(*bitmap);
}

}  // namespace drawn_view
