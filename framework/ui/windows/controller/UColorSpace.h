// UColorSpace: what the screen can show. On a display of at most 256 colours it owns the screen
// palette through which colours and bitmaps are mapped; on true-colour displays there is none.
// One per process, made by the platform controller; user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/IColorSpace.h"

class UColor;
class UPalette;

class UColorSpace : public CmObject, public IColorSpace {
 public:
  CM_DECLARE_CLASS_NAME(UColorSpace, CmObject)

  // The process-wide colour space; null before the controller made it and after its end.
  static UColorSpace* instance;

  // Measures the display and, on a palette display, builds the screen palette from the system's
  // entries (the 20 fixed colours in use, the rest free) and maps the named colours onto it.
  // Publishes itself as the process-wide colour space, also to the bitmaps.
  UColorSpace();
  // Shares the palette without owning it, and is not published.
  UColorSpace(const UColorSpace& other);
  UColorSpace& operator=(const UColorSpace&) = delete;
  ~UColorSpace() override;

  // The display's colours; -1 for 32 bits per pixel and more.
  int32_t getColorCount() const override { return colorCount; }
  // Bits per pixel; read only from displays without a palette (0 otherwise).
  int32_t getBitsPerPixel() const { return bitsPerPixel; }
  UPalette* getPalette() const override { return palette; }
  // The palette index for the colour (an entry of its own when one is free, else the nearest);
  // -1 without a palette.
  int32_t allocateColor(const UColor& color);

  // An 8-bit device-independent bitmap block (header, its colour table, its pixel bytes) turned
  // into one that indexes the screen palette: the header with biClrUsed = the colour count, a
  // table of 16-bit indices 0, 1, 2, ... and each pixel replaced by the palette index of its
  // colour. Only colours the pixels use are allocated. Empty (no block) without a palette, for
  // any other pixel format, and for a block that lies: a colour count beyond its bit depth, a
  // pixel beyond its table, or a table or pixel size beyond the bytes given.
  std::vector<uint8_t> remapBitmap(const void* block, size_t blockSize) override;

  // Called by the frame on a display change; nothing to do here.
  void displayChanged() {}

 private:
  UPalette* palette = nullptr;
  int32_t colorCount = 0;
  int32_t bitsPerPixel = 0;
  bool ownsPalette = false;
  IColorSpace* previousSeam = nullptr;
  bool published = false;
};
