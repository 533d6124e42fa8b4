// IWindowShape: what a window asks of a non-rectangular shape: to set itself on the window, and to
// follow the window's new size. The window layer's regions and the skin layer's composite shapes
// implement it.
#pragma once

#include "platform/com/ComTypes.h"

class UView;

// Answers queryInterface for IID_IWindowShape and IID_IUnknown. User-interface thread only.
struct IWindowShape : IUnknown {
  // Sets the shape on the view's native window; a view without one gets nothing.
  virtual void applyTo(UView* window) = 0;
  // After every change of the window's size.
  virtual void windowResized(UView* window) = 0;

 protected:
  ~IWindowShape() = default;
};
