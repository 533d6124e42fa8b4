#include "framework/ui/skin/UAlignView.h"

UAlignView::UAlignView(const URectCoords& frame, const char* name, int32_t style) : UView(frame, name), style(style) {}

bool UAlignView::addSubview(UView* view) {
  const bool added = UView::addSubview(view);
  align();
  return added;
}

bool UAlignView::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  const bool changed = UView::setSubviewFrame(subview, frame, redraw);
  align();
  return changed;
}

bool UAlignView::sizeChanged(const URectCoords& oldBounds) {
  // Only a split view lets the base lay its subviews out first: the second one's edges come
  // from the first one's size afterwards.
  bool result = false;
  if (style & (kHAdjust | kVAdjust)) result = UView::sizeChanged(oldBounds);
  align();
  return result;
}

void UAlignView::align() {
  UView* first = getFirstSubview();
  // Setting a subview's frame comes back through setSubviewFrame.
  if (!first || aligning) return;
  aligning = true;
  const URect& firstFrame = first->getFrame();
  if (style & (kHAdjust | kVAdjust)) {
    if (countSubviews() == 2) {
      URect rest = getSizeRect();
      if (style & kHAdjust) rest.left = firstFrame.width();
      if (style & kVAdjust) rest.top = firstFrame.height();
      getLastSubview()->setFrame(rest, true);
    }
  } else {
    int32_t left = firstFrame.left;
    int32_t top = firstFrame.top;
    // Integer division leaves the odd pixel on the right and at the bottom.
    if (style & kHCenter)
      left = (getWidth() - firstFrame.width()) / 2;
    else if (style & kRight)
      left = getWidth() - firstFrame.width();
    if (style & kVCenter)
      top = (getHeight() - firstFrame.height()) / 2;
    else if (style & kBottom)
      top = getHeight() - firstFrame.height();
    if (left != firstFrame.left || top != firstFrame.top)
      first->setFrame(URectCoords{left, top, left + firstFrame.width(), top + firstFrame.height()}, true);
  }
  aligning = false;
}
