// UTransform2D: the integer scale-then-offset transform a draw port applies between its own
// coordinates and its device's; bitmap sections and path objects carry one too.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UTransform2D : public CmObject {
  CM_DECLARE_CLASS_NAME(UTransform2D, CmObject)

 public:
  UTransform2D() = default;
  // Offset by the point, scale 1.
  explicit UTransform2D(const UPointCoords& offset) : offsetX(offset.x), offsetY(offset.y) {}
  UTransform2D(const UTransform2D& other) = default;
  UTransform2D& operator=(const UTransform2D& other) = default;

  void reset();
  void translate(const UPointCoords& delta);
  void scaleBy(const UPointCoords& factors);

  // x × scaleX + offsetX, y × scaleY + offsetY.
  void transformPoint(UPointCoords& p) const;
  void transformRect(URectCoords& r) const;
  // Offset off first, then divided by the factor (truncating). A factor of 0 leaves the
  // coordinate as the offset left it.
  void inverseTransformRect(URectCoords& r) const;

  int32_t getOffsetX() const { return offsetX; }
  int32_t getOffsetY() const { return offsetY; }
  int32_t getScaleX() const { return scaleX; }
  int32_t getScaleY() const { return scaleY; }

 private:
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  int32_t scaleX = 1;
  int32_t scaleY = 1;
};
