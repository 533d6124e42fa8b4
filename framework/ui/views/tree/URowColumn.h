// URowColumnLayout and URowColumn: the stacking container that lines its subviews up in a row or
// a column with margins and spacing, wraps them into lines, spreads them, gives them a common
// cross size, aligns the cells of nested rows into a grid, hides what does not fit and resizes
// itself around its content.
//
// The rules live in the plain record so that custom views of the skin can embed them; the view
// re-arranges on every insertion, removal, subview frame change and attachment, so a skin can
// build it child by child. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UView.h"

// A plain record (no object header): the layout's settings and the operations that apply them
// to a container's subviews.
struct URowColumnLayout {
  enum Flag : int32_t {
    kRow = 0x1,               // left to right; clear: a column, top to bottom
    kNoAutoLayoutWhileSizing = 0x8,  // the container carries view flag 0x20 while it resizes itself
    kWrap = 0x10,
    kHideOverflow = 0x20,     // keep the container's size and hide the children that do not fit
    kHideFirst = 0x40,        // with kHideOverflow the first child of a line may be hidden too
    kEqualCross = 0x100,      // every child gets the largest cross extent
    kSpread = 0x200,          // the children share the inner extent equally
    kGrid = 0x400,            // the i-th children of nested rows get a common extent
  };

  int32_t marginX = 0;
  int32_t marginY = 0;
  int32_t spacingX = 0;
  int32_t spacingY = 0;
  int32_t itemSize = -1;  // fixed step per child along the direction; -1: each child's own size
  int32_t flags = 0;
  int32_t suspended = 0;  // while non-zero nothing is arranged

  void init(int32_t layoutFlags);
  void setFlags(int32_t layoutFlags) { flags = layoutFlags; }
  // marginX = spacingX = x, marginY = spacingY = y.
  void setMarginAndSpacing(int32_t x, int32_t y);
  void setMargins(int32_t newMarginX, int32_t newMarginY, int32_t newSpacingX, int32_t newSpacingY);
  bool isRow() const { return (flags & kRow) != 0; }

  void arrange(UView& container) const;
  void sizeChanged(UView& container, const URectCoords& oldBounds) const;
  void sizeToFit(UView& container, int32_t dx, int32_t dy) const;
  void arrangeWrapped(UView& container) const;
  void fitWrapped(UView& container) const;
  void hideOverflow(UView& container) const;
  void alignGrid(UView& container) const;

 private:
  void arrangeSpread(UView& container) const;
  void arrangeStacked(UView& container) const;
  // The container's frame set through its parent's layout hook (or its own setFrame without
  // one), with view flag 0x20 around the change under kNoAutoLayoutWhileSizing.
  void resizeContainer(UView& container, const URectCoords& frame) const;
};

class URowColumn : public UView {
  CM_DECLARE_CLASS_NAME(URowColumn, UView)

 public:
  URowColumn() = default;
  URowColumn(const URectCoords& frame, int32_t layoutFlags);
  URowColumn(const URowColumn& other) = default;

  URowColumnLayout& getLayout() { return layout; }
  const URowColumnLayout& getLayout() const { return layout; }
  void arrange() { layout.arrange(*this); }

  // Each sets the layout's values and arranges.
  void setMarginAndSpacing(int32_t x, int32_t y);
  void setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY);
  // Both take over the caller's reference, put the view at its place in the order and arrange.
  // Before a view that is no subview the view goes at the end.
  bool insertSubviewBefore(UView* view, UView* existing);
  bool insertSubviewAt(UView* view, int32_t index);

  bool addSubview(UView* view) override;
  bool removeSubview(UView* view) override;
  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;
  void attached(UView* parent) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void sizeToFit(int32_t dx, int32_t dy) override;

 protected:
  URowColumnLayout layout;
};
