// UAlignView: keeps its first subview centred, right- or bottom-aligned inside itself, or splits
// itself between two subviews (the first keeps its size, the second takes the rest). It re-aligns
// whenever a subview comes, its own size changes or a subview's frame is set through it.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UView.h"

class UAlignView : public UView {
  CM_DECLARE_CLASS_NAME(UAlignView, UView)

 public:
  // The skin's "align" words.
  enum Style : int32_t { kHCenter = 1, kVCenter = 2, kRight = 4, kBottom = 8, kHAdjust = 16, kVAdjust = 32 };

  UAlignView(const URectCoords& frame, const char* name, int32_t style);

  bool addSubview(UView* view) override;
  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;
  bool sizeChanged(const URectCoords& oldBounds) override;

  void align();
  int32_t getStyle() const { return style; }

 private:
  int32_t style;
  bool aligning = false;
};
