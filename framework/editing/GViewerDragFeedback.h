// GViewerDragFeedback: what a viewer shows while objects are dragged over it: a dotted frame the
// size of the dragged objects under the pointer, a small text box beside the pointer when the
// viewer has a text for the position, and the viewer's cross-hair cursor when it uses one. The
// pack owns it and drives it; each move repaints the old and new places through one offscreen.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/desktop/UTransparentWindow.h"

class GViewer;
class UDrawPort;

class GViewerDragFeedback : public UDragFeedbackBase {
 public:
  enum Flag : uint32_t { kShowCrossHair = 0x1 };

  // Measures the drag; draws nothing. The viewer outlives the feedback.
  GViewerDragFeedback(GViewer* viewer, UDragPack& pack);
  // Repaints nothing: the pack ends the feedback first.
  ~GViewerDragFeedback() override = default;

  // start, end and move of the pack's feedback.
  void show(UDragPack& pack, UView* view) override;
  bool hide(UDragPack& pack, UView* view) override;
  void move(UDragPack& pack, UView* view, const UPointCoords& screen) override;

  virtual void getFeedbackRect(UDragPack& pack, URectCoords& out, bool draw);
  // The position for a screen point; true when it differs from the stored one.
  virtual bool trackPosition(UDragPack& pack, const UPointCoords& screen, UPointCoords& out);

  // False without a text.
  bool getTipRect(URectCoords& out) const;
  void drawTip(UDragPack& pack, UView* view, bool show);
  void redrawArea(const URectCoords& rect, bool immediate, UView* view);
  // One reference for the caller; on the viewer when view is null.
  UDrawPort* makePort(UView* view);

  bool showsCrossHair() const { return (flags & kShowCrossHair) != 0; }
  void setShowsCrossHair(bool on) { flags = on ? (flags | kShowCrossHair) : (flags & ~kShowCrossHair); }
  GViewer* getViewer() const { return viewer; }
  const UPointCoords& getGrabOffset() const { return grabOffset; }
  const UPointCoords& getItemOffset() const { return itemOffset; }
  const UPointCoords& getPosition() const { return position; }
  const UPointCoords& getPointer() const { return pointer; }
  const URectCoords& getCoveredArea() const { return coveredArea; }

 private:
  bool freeVertical() const;
  bool fromThisViewer(UDragPack& pack) const;

  GViewer* viewer;  // not counted
  UPointCoords grabOffset;
  UPointCoords itemOffset;
  UPointCoords position;
  UPointCoords pointer;
  URectCoords coveredArea;
  CmStr tipText;
  uint32_t flags = 0;
  UOverlayDrawing overlay;
};
