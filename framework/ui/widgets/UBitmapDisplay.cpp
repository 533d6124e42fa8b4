/*
 * Turns the bound value into a row of the strip and copies the frame found there to the view;
 * shownFrameTop makes that choice and draw paints nothing when it answers -1. setBitmap handles
 * the counted reference for both constructors and for later changes.
 */
#include "framework/ui/widgets/UBitmapDisplay.h"

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/views/values/UValue.h"

UBitmapDisplay::UBitmapDisplay(const URectCoords& frame, UValue* value, UBitmap* bitmap)
    : UControl(frame, nullptr, value) {
  setBitmap(bitmap);
}

UBitmapDisplay::UBitmapDisplay(const UBitmapDisplay& other) : UControl(other) { setBitmap(other.bitmap); }

UBitmapDisplay::~UBitmapDisplay() {
  if (bitmap) bitmap->release();
}

void UBitmapDisplay::setBitmap(UBitmap* newBitmap) {
  // The new bitmap is retained before the old one is released, so setting the same bitmap again
  // cannot free it.
  if (newBitmap) newBitmap->addRef();
  if (bitmap) bitmap->release();
  bitmap = newBitmap;
}

int32_t UBitmapDisplay::shownFrameTop() const {
  UValue* value = getValue();
  if (!bitmap || !value) return -1;
  const int32_t minimum = value->getMin();
  const int32_t maximum = value->getMax();
  const int32_t number = value->getValue();
  // A reversed range has no frames, and a number outside it none in the strip.
  if (maximum < minimum || number < minimum || number > maximum) return -1;
  // 64-bit arithmetic, since a full int32_t range has 2^32 frames. A strip 640 rows high for 0 to
  // 127 has 128 frames of 5 rows, so number 10 starts at row 50.
  const int64_t frames = static_cast<int64_t>(maximum) - minimum + 1;
  const int64_t frameHeight = bitmap->getHeight() / frames;
  return static_cast<int32_t>((number - static_cast<int64_t>(minimum)) * frameHeight);
}

bool UBitmapDisplay::draw(const URectCoords& update) {
  (void)update;
  const int32_t top = shownFrameTop();
  if (top < 0) return true;
  UDrawPort port(*this);
  port.drawBitmap(bitmap, URect(0, top, getWidth(), top + getHeight()), getSizeRect(), UBitmap::kModeNormal);
  return true;
}

void UBitmapDisplay::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (!isDrawDeferred() && !(bitmap && bitmap->hasTransparentColor())) {
    UControl::redraw(rect);
    return;
  }
  // A see-through frame needs the parent's background beneath it.
  invalidate(rect);
}
