// Stand-in until the bitmaps subsystem is built.
// UBitmap: the framework's raster image; so far only a counted object with a size, which
// brushes hold as their pattern and devices draw whole.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UBitmap : public CmObject {
  CM_DECLARE_CLASS_NAME(UBitmap, CmObject)

 public:
  UBitmap() = default;
  UBitmap(int32_t width, int32_t height) : size(width, height) {}
  UBitmap(const UBitmap& other) : CmObject(other), size(other.size) {}

  virtual int32_t getWidth() const { return size.x; }
  virtual int32_t getHeight() const { return size.y; }

 private:
  UPoint size;  // x = width, y = height
};
