// UAnimation: what an animated bitmap asks of the animation it carries. The bitmap lets the
// animation draw first; an animation that does not draw leaves the drawing to the bitmap.
#pragma once

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UPhysicalDrawDevice;

class UAnimation : public CmObject {
  CM_DECLARE_CLASS_NAME(UAnimation, CmObject)

 public:
  // False: the bitmap then draws itself.
  virtual bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination) {
    (void)device;
    (void)source;
    (void)destination;
    return false;
  }
  // False prevents the start.
  virtual bool reset() { return true; }
  // True keeps the animation running.
  virtual bool step() { return false; }
};
