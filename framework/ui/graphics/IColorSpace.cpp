/*
 * Holds the installed colour space as a borrowed pointer and derives the palette question from its
 * colour count.
 */
#include "framework/ui/graphics/IColorSpace.h"

namespace {
IColorSpace* installed = nullptr;
}  // namespace

IColorSpace* IColorSpace::get() { return installed; }

IColorSpace* IColorSpace::install(IColorSpace* colorSpace) {
  IColorSpace* previous = installed;
  installed = colorSpace;
  return previous;
}

bool IColorSpace::isPaletteDisplay() {
  const int32_t count = installed ? installed->getColorCount() : -1;
  // A count of 256 passes and 257 does not; -1 fails the first test.
  return count > 0 && count <= 256;
}
