// Block transfers between surfaces: ternary raster operations with the monochrome conversions,
// nearest-pixel and halftone stretching, colour-keyed and alpha-blended copies.
#pragma once

#include <cstdint>

#include "platform/ui/gfx/Raster.h"

namespace plat::ui::gfx {

// What a transfer needs of the contexts at both ends.
struct TransferColours {
  uint32_t destinationText = 0;       // a monochrome source's 0 bits
  uint32_t destinationBack = 0xFFFFFF;  // a monochrome source's 1 bits
  uint32_t sourceBack = 0xFFFFFF;      // source pixels of this colour become 1 in a monochrome destination
};

// Destination and source rectangles may have negative sizes (mirroring). Source pixels outside the
// source surface leave their destination pixels alone. `pattern` is the destination's brush.
struct TransferRequest {
  int32_t dx = 0, dy = 0, dw = 0, dh = 0;  // destination drawing coordinates
  const Surface* source = nullptr;
  Point sourceOffset;  // source drawing coordinates plus this are source surface coordinates
  int32_t sx = 0, sy = 0, sw = 0, sh = 0;
  uint8_t rop = 0xCC;
  const Paint* pattern = nullptr;
  TransferColours colours;
  bool halftone = false;
};

void transfer(const Target& target, const TransferRequest& request);

// Copies every source pixel whose colour (alpha ignored) differs from `key`.
void transparentTransfer(const Target& target, const TransferRequest& request, uint32_t keyRgb);

// Source-over blending with a constant alpha and, when `perPixel` (a 32-bit source), the source's
// premultiplied alpha. Colour channels above their alpha saturate instead of wrapping.
void alphaTransfer(const Target& target, const TransferRequest& request, uint8_t constantAlpha, bool perPixel);

}  // namespace plat::ui::gfx
