// UWindowSizer: moves and resizes the windows the framework draws entirely itself. A window with
// a client-movable style follows the mouse while the left button is held; a frameless sizable
// window is resized by a press in the band along its edges, with the matching resize cursor while
// the pointer is over that band. One per process, made by the application at start-up; the window
// classes call it from their mouse handling (`UWindow::getWindowSizer`).
//
// Moves and resizes set the window's frame through the layer rather than asking a window manager
// to take over, so Escape and the size limits hold on every back end.
//
// USizeGrip: a small view (a skin's size-grip element) that starts a resize in a fixed direction.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/views/tree/UView.h"

class UWindow;

class UWindowSizer : public CmObject {
 public:
  enum Flag : uint32_t { kEnabled = 0x1, kMoving = 0x2 };
  // The style bit that says a window has no native frame (the same bit also gives the work area
  // as the maximized size).
  static constexpr uint32_t kNoFrame = 0x10000000;
  // The width and height of the resize band.
  static constexpr int32_t kEdge = 5;
  // The system cursors (UCursor::create) for the four resize directions.
  enum SizeCursor : int32_t { kSizeWE = 5, kSizeNS = 6, kSizeNWSE = 7, kSizeNESW = 8 };

  UWindowSizer() = default;
  UWindowSizer(const UWindowSizer&) = delete;
  UWindowSizer& operator=(const UWindowSizer&) = delete;
  // The process-wide sizer is forgotten when it is this one.
  ~UWindowSizer() override;
  CmObject* clone() const override { return nullptr; }  // one per process

  // With a frameless, sizable window that is not maximized: over the band the direction's cursor
  // is shown and the answer is true; elsewhere (and for other windows) false.
  virtual bool mouseMoved(UWindow* window, const UPointCoords& where);
  // A left-button press nothing else took: a resize from the band, else a move of a client-movable
  // window. True when it did either.
  virtual bool mouseDown(UWindow* window);
  // Nothing while disabled. Grabs the mouse and moves the window with it from now on.
  virtual void beginMove(UWindow* window);
  // The same, keeping the screen point grabbed (where the press was, before the drag began)
  // under the mouse.
  void beginMoveFrom(UWindow* window, const UPointCoords& grabbed);
  // The window goes to the mouse (kept inside the desktop) plus the grab offset.
  virtual void trackMove(UWindow* window);
  virtual void endMove(UWindow* window);
  // A mouse move of the window: the move goes on while a button is down (true), else it ends.
  bool followMove(UWindow* window);
  // Runs the resize loop until the buttons are up or Escape restores the starting frame. The
  // moving edges follow the mouse; the size limits stop them. False for direction (0, 0).
  virtual bool resizeTrack(UWindow* window, int32_t dx, int32_t dy);
  // Both answer whether the sizer was enabled before.
  virtual bool disable();
  virtual bool enable();

  bool isEnabled() const { return (flags & kEnabled) != 0; }
  bool isMoving() const { return (flags & kMoving) != 0; }
  const UPointCoords& getGrabOffset() const { return grabOffset; }

  // Frameless, sizable and not maximized.
  static bool isResizable(const UWindow& window);
  // The direction (each of x and y -1, 0 or 1) of the band the point of the window lies in.
  UPointCoords directionAt(const UWindow& window, const UPointCoords& where) const;
  // The cursor number of a direction, 0 for (0, 0).
  static int32_t cursorFor(int32_t dx, int32_t dy);
  // Shows the direction's cursor while the mouse is over the owner; false for (0, 0).
  static bool showCursor(UView* owner, int32_t dx, int32_t dy);

 private:
  UPointCoords grabOffset{0, 0};
  UPointCoords edgeSize{kEdge, kEdge};
  uint32_t flags = kEnabled;
};

class USizeGrip : public UView {
 public:
  USizeGrip(const URectCoords& frame, int32_t dx, int32_t dy) : UView(frame), dx(dx), dy(dy) {}

  // Starts the sizer's resize of the grip's window; every press is taken.
  bool mouseDown(const UPointCoords& where) override;
  // The direction's cursor; true for any direction but (0, 0). False without a sizer.
  bool mouseEnter(const UPointCoords& where) override;

 private:
  int32_t dx;
  int32_t dy;
};
