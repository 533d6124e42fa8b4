// UTransparentWindow, a window object without a native window of its own that covers a view,
// follows its size and lets a hook paint over it; and UOverlayDrawing, through which editing
// tools draw rubber bands, selections and labels over a view and erase them again.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/UWindow.h"

class UDrawPort;

class UTransparentWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(UTransparentWindow, UWindow)

 public:
  // The message it posts itself when the covered view's size changed.
  static constexpr const char* kSizeCheckMessage = "TransparentWindow needs size check";

  // A window that follows no view.
  UTransparentWindow(const URectCoords& frame, uint32_t style, bool followsView);
  // Over the view: its bounds at its place on the screen; it follows the view's size.
  UTransparentWindow(UView* view, uint32_t style);
  // Covers and watches the same view.
  UTransparentWindow(const UTransparentWindow& other);
  UTransparentWindow& operator=(const UTransparentWindow&) = delete;
  ~UTransparentWindow() override;

  // Takes the covered view's rectangle in window coordinates when it differs from the frame.
  virtual void syncToView(bool redraw);
  // The overlay's painting; the class itself draws nothing.
  virtual void drawOverlay(UDrawPort& port, const URectCoords& rect);

  bool createNativeWindow() override { return false; }
  bool drawBackground(const URectCoords& update) override;
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;
  bool getOverlaidParentOffset(UPointCoords& offset) const override;

  UView* getOverlaidView() const { return overlaidView; }
  bool getFollowsView() const { return followsView; }

 private:
  UView* overlaidView = nullptr;  // not retained; watched, and forgotten when it goes
  bool followsView = false;
};

class UOverlayDrawing : public CmObject {
  CM_DECLARE_CLASS_NAME(UOverlayDrawing, CmObject)

 public:
  enum Mode : int32_t { kTransparentWindow = 0, kInvalidate = 1, kInvalidateOrRedraw = 2, kDirect = 3 };

  UOverlayDrawing() = default;
  // Copies the mode, the target (with a reference and a watch of its own) and the drawn area.
  UOverlayDrawing(const UOverlayDrawing& other);
  UOverlayDrawing& operator=(const UOverlayDrawing&) = delete;
  ~UOverlayDrawing() override;

  void setMode(int32_t newMode) { mode = newMode; }
  int32_t getMode() const { return mode; }
  // Releases and stops watching the old target; retains and watches the new one.
  void setTarget(CmObject* object);
  CmObject* getTarget() const { return target; }
  const URect& getDrawnRect() const { return drawnRect; }

  // A new port on the view with one reference for the caller, or null without a view.
  static UDrawPort* makePort(UView* view);
  // In mode 0 the rectangle is taken from the port's view into its window's coordinates first.
  void addDrawnRect(UDrawPort& port, const URectCoords& rect);
  // Mode 0 frames with the port's pen; the others invert the pixels (twice restores them).
  void drawRect(UDrawPort& port, const URectCoords& rect);
  // Mode 0 fills a translucent white band and a translucent black rectangle; the others invert.
  void drawSelection(UDrawPort& port, const URectCoords& rect);
  // A white box framed in black with the text, below and to the right of the point.
  void drawLabel(UDrawPort& port, const char* text, const UPointCoords& point);

  void refresh(UView* view, const URectCoords& rect, bool immediate);
  // Refreshes the drawn area once and forgets it; nothing when nothing was drawn.
  void erase(UView* view, bool immediate);

  void update(CmObject* changedObject, int32_t code) override;

 private:
  int32_t mode = kInvalidate;
  CmObject* target = nullptr;
  URect drawnRect;
};
