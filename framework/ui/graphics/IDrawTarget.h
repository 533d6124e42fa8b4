// IDrawTarget: what the draw ports and devices need of whatever they draw for (a view, a window):
// the device and where the target's local origin lies on it, what the target's ancestors leave
// visible, its window's offset, background and native handle, and the device field that a
// window's screen or a view's offscreen registers itself in. Views implement it; the drawing
// layer knows nothing of views beyond it.
#pragma once

#include "framework/ui/graphics/URect.h"
#include "platform/system/Handle.h"

class UBrush;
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
  // Adds the position of the local origin in window coordinates.
  virtual bool getWindowOffset(UPointCoords& offset) const = 0;

  // The parent's device (a reference for the caller) with the offset of this target's parent
  // origin on it; a root answers null.
  virtual UDrawDevice* getParentDrawDevice(UPointCoords& offset) = 0;
  // The background brush of the target's window; null when it has none.
  virtual const UBrush* getWindowBackground() const { return nullptr; }
  // The target's own background brush (a view's getBackground); null when it has none.
  virtual const UBrush* getTargetBackground() const { return nullptr; }
  // The native window the target lies in; null when it is not attached to one.
  virtual plat::ui::Hwnd getTargetWindowHandle() const { return {}; }
  // The class name of the object behind the target ("UDesktop" and "UTransparentWindow" are
  // told apart by it).
  virtual const char* getTargetClassName() const = 0;
  // The window the target lies in (itself when it is one); a port compares it with the owner of
  // the device it draws on.
  virtual const IDrawTarget* getTargetWindow() const { return this; }
  // A target that overlays a view answers the window offset of that view's parent; a port on a
  // view that draws on such a target's device is placed relative to it.
  virtual bool getOverlaidParentOffset(UPointCoords& offset) const {
    (void)offset;
    return false;
  }

  // Everything the target shows is to be drawn again; with `now` its window redraws at once.
  virtual void redrawTarget(bool now) { (void)now; }

  // The device field: devices that serve the target register themselves there without a
  // reference and clear it when they end (only when it still names them).
  virtual void setDeviceField(UDrawDevice* device) = 0;
  virtual UDrawDevice* getDeviceField() const = 0;

 protected:
  ~IDrawTarget() = default;
};
