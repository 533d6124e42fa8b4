// IColorSpace: what the bitmaps ask of the colour space the controller owns (what the screen can
// show, and on a palette display the screen palette bitmaps are mapped onto). Installed by the
// colour space when it is made; before that, and without a controller, there is none and the
// bitmaps take the true-colour path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/GdiConstants.h"

class UPalette;

class IColorSpace {
 public:
  // The display's colours; -1 for 32 bits per pixel and more.
  virtual int32_t getColorCount() const = 0;
  // The screen palette; null on a true-colour display.
  virtual UPalette* getPalette() const = 0;
  // An 8-bit DIB block (header, colour table, pixels) turned into one whose table holds 16-bit
  // indices into the screen palette; empty when it cannot be.
  virtual std::vector<uint8_t> remapBitmap(const void* block, size_t blockSize) = 0;
  // A palette-mapped bitmap's handle is about to be deleted.
  virtual void releaseBitmap(plat::ui::Hbitmap handle) { (void)handle; }

  // The installed colour space or null. Null removes it; answers the one installed before.
  static IColorSpace* get();
  static IColorSpace* install(IColorSpace* colorSpace);
  // Whether the display shows 256 colours or fewer (false without a colour space).
  static bool isPaletteDisplay();

 protected:
  ~IColorSpace() = default;
};
