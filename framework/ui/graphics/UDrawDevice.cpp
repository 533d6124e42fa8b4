// The device operations every device shares: text placed in a rectangle, one character, a
// whole bitmap.
#include "framework/ui/graphics/UDrawDevice.h"

#include "framework/ui/graphics/UBitmap.h"

void UDrawDevice::drawTextInRect(const char* text, const URectCoords& rect, int32_t flags, int32_t margin) {
  if (!text) return;
  // The width comes from the device's current font, so the caller has to set the font first; the
  // same holds for the metrics.
  const int32_t width = getTextWidth(text);
  FontMetrics metrics;
  getFontMetrics(metrics);
  UPointCoords origin;
  switch (flags & 0x0F) {
    case kAlignLeft: origin.x = rect.left + margin; break;
    // With right 100, width 30 and margin 4 the origin is 65: the text covers 65 to 94.
    case kAlignRight: origin.x = rect.right - width - margin - 1; break;
    default: origin.x = rect.left + (rect.right - rect.left - width) / 2; break;
  }
  switch (flags & 0xF0) {
    case kAlignTop: origin.y = rect.top + metrics.ascent - metrics.descent; break;
    case kAlignBottom: origin.y = rect.bottom; break;
    default:
      // Ascent 12 and descent 4 in a rectangle from 0 to 40 give 12 + (40 - 4 - 12) / 2 = 24, so
      // the text runs from 12 to 28.
      origin.y = rect.top + metrics.ascent + (rect.bottom - rect.top - metrics.descent - metrics.ascent) / 2;
      break;
  }
  drawString(text, origin);
}

void UDrawDevice::drawChar(char character, const UPointCoords& point) {
  const char text[2] = {character, '\0'};
  drawString(text, point);
}

void UDrawDevice::drawBitmapAt(UBitmap* bitmap, const UPointCoords& point, int16_t mode) {
  // The size is read from the bitmap below, so null has to be caught here and not in drawBitmap.
  if (!bitmap) return;
  const int32_t width = bitmap->getWidth();
  const int32_t height = bitmap->getHeight();
  drawBitmap(bitmap, URectCoords{0, 0, width, height}, URectCoords{point.x, point.y, point.x + width, point.y + height},
             mode);
}
