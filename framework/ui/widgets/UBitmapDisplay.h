// UBitmapDisplay: shows the frame of a film strip that its integer value picks, the strip holding
// one frame of equal height per number from the minimum to the maximum, top to bottom.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UControl.h"

class UBitmap;

class UBitmapDisplay : public UControl {
  CM_DECLARE_CLASS_NAME(UBitmapDisplay, UControl)

 public:
  UBitmapDisplay() = default;
  // Holds a reference to the bitmap (may be null).
  UBitmapDisplay(const URectCoords& frame, UValue* value, UBitmap* bitmap);
  UBitmapDisplay(const UBitmapDisplay& other);
  ~UBitmapDisplay() override;

  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;

  // Whether a press edits the value: a display only shows it.
  bool isEditable() const { return false; }
  UBitmap* getBitmap() const { return bitmap; }
  void setBitmap(UBitmap* newBitmap);
  // The strip's row at which the current number's frame starts; -1 when it shows none (no
  // bitmap, a maximum below the minimum, or a number outside the range).
  int32_t shownFrameTop() const;

 private:
  UBitmap* bitmap = nullptr;  // one reference
};
