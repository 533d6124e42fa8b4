// IPopupTree: what a popup needs of a tree view that sits in a scroll view to pick one of its
// items: the item under a point, highlighting an item, the current item and the tree's own press
// handling (opening a folder, say). The tree view implements it beside its view class;
// `UTreePopupTracker` (UPopupTracker.h) runs a popup over the scroll view holding it.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"

class IPopupTree {
 public:
  // The item under a point in the tree view's own coordinates, and its sub-item (a column, or
  // 0). False when the point is over no item.
  virtual bool itemAtPoint(const UPointCoords& where, int32_t& item, int32_t& subItem) = 0;
  // Draws the item highlighted (on) or plain (off); items the tree does not have are ignored.
  virtual void highlightItem(int32_t item, int32_t subItem, bool on) = 0;
  // The tree's current item, or -1 when it has none.
  virtual int32_t getCurrentItem() const = 0;
  // A press at a point in the tree view's coordinates, handled the way the tree handles a click;
  // true when the tree took it, so that the popup does not treat it as a choice.
  virtual bool pressItem(const UPointCoords& where) = 0;

 protected:
  ~IPopupTree() = default;
};
