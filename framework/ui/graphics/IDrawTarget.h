// IDrawTarget: what a draw port needs of whatever it draws for (a view, a window): the device
// and where the target's local origin lies on it, and what the target's ancestors leave visible.
// Views implement it; the drawing layer knows nothing of views beyond it.
#pragma once

#include "framework/ui/graphics/URect.h"

class UDrawDevice;

class IDrawTarget {
 public:
  // The device, with one reference for the caller, and `offset` moved on by the position of the
  // target's local origin on it; null when the target has none.
  virtual UDrawDevice* getDrawDevice(UPointCoords& offset) = 0;
  // What stays visible, in local coordinates and in frame-relative coordinates; false when
  // nothing does.
  virtual bool getVisibleRect(URectCoords& out) const = 0;
  virtual bool getVisibleFrame(URectCoords& out) const = 0;
  // The content rectangle in frame-relative coordinates: its top-left is the local origin.
  virtual const URectCoords& getContentRect() const = 0;

 protected:
  ~IDrawTarget() = default;
};
