// URubberBand: the shape that follows the pointer while a selection rectangle is dragged open,
// a rectangle moved inside limits, edges of a rectangle dragged or a line drawn. It draws by
// inverting pixels, so a second drawing at the same place erases it and nothing underneath
// needs saving: callers pair `show` and `hide`. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UView;

class URubberBand : public CmObject {
  CM_DECLARE_CLASS_NAME(URubberBand, CmObject)

 public:
  enum Flags : uint16_t {
    kLine = 0x1,          // the line from (left, top) to (right, bottom); track moves the end
    kMove = 0x2,          // track moves the whole rectangle inside the limit
    kLeftEdge = 0x4,
    kRightEdge = 0x8,
    kTopEdge = 0x10,
    kBottomEdge = 0x20,
    kMayCross = 0x8000,   // an edge may pass the opposite one; the edge flags then swap
  };

  // Drawn in the view (not retained), or on the desktop without one.
  URubberBand(UView* view, const URectCoords& rect, const UPointCoords& grabPoint, uint16_t flags);
  URubberBand(const URectCoords& rect, const UPointCoords& grabPoint, uint16_t flags);
  URubberBand(const URubberBand& other) = default;

  virtual void setLimit(const URectCoords& rect) { limit = rect; }
  virtual void setRect(const URectCoords& rect, const UPointCoords& grabPoint, bool redraw);
  virtual void track(const UPointCoords& point);
  // Draws the shape; on a shape already shown that erases it, while it still counts as shown.
  virtual void show();
  virtual void hide();
  virtual void getRect(URectCoords& out) const { out = rect; }

  void update(CmObject* sender, int32_t code) override;

  uint16_t getFlags() const { return bandFlags; }
  bool isVisible() const { return visible; }
  const UPointCoords& getAnchor() const { return anchor; }

 private:
  void draw();

  UView* view = nullptr;
  URectCoords rect;
  URectCoords limit{-2147483647, -2147483647, 2147483647, 2147483647};
  UPointCoords anchor;
  UPointCoords lastPoint;
  uint16_t bandFlags = 0;
  bool visible = false;
};
