// UBitmapScale: a bar or level meter. The "full" bitmap shows over the part that corresponds to
// the value, quantized to a step, and the "empty" bitmap over the rest; an optional second value
// (a peak) draws a marker of one step from the full bitmap. With mouse editing a press drags the
// value. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UControl.h"

class UBitmap;
class UDrawPort;

class UBitmapScale : public UControl {
  CM_DECLARE_CLASS_NAME(UBitmapScale, UControl)

 public:
  enum Style : int32_t {
    kVertical = 0x1,  // the full part grows from the bottom; else from the left
    kMouseEditing = 0x2,
  };

  UBitmapScale();
  // Holds references to both bitmaps (either may be null).
  UBitmapScale(const URectCoords& frame, UValue* value, int32_t style, UBitmap* full, UBitmap* empty,
               const UPointCoords& emptyOffset);
  // The second value is followed, not held.
  UBitmapScale(const URectCoords& frame, UValue* value, UValue* secondValue, int32_t style, UBitmap* full,
               UBitmap* empty, const UPointCoords& emptyOffset);
  UBitmapScale(const UBitmapScale& other);
  ~UBitmapScale() override;

  // The values' normalized positions, 0 without the value.
  virtual float getMainPosition();
  virtual float getSecondPosition();

  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;

  int32_t getStyle() const { return style; }
  void setStyle(int32_t newStyle) { style = newStyle; }
  // Pixels; a step below 1 counts as 1.
  int32_t getStep() const { return step; }
  void setStep(int32_t pixels) { step = pixels; }
  UValue* getSecondValue() const { return secondValue; }
  void setSecondValue(UValue* value);

  // The parts as drawn now: the full part, the empty part and the marker (empty when none).
  URect fullPart();
  URect emptyPart();
  URect markerPart();

 private:
  int32_t quantum() const { return step > 0 ? step : 1; }
  void fullSize(int32_t& w, int32_t& h) const;
  void setBitmaps(UBitmap* newFull, UBitmap* newEmpty);
  void followSecond(UValue* value);
  void unfollowSecond();
  // The number a pointer at that local point chooses, before clamping.
  int32_t numberAt(const UPointCoords& where, int32_t range, int32_t length);

  int32_t step = 1;
  UValue* secondValue = nullptr;  // followed, not held
  UBitmap* full = nullptr;        // one reference
  UBitmap* empty = nullptr;       // one reference
  UPoint emptyOffset;
  int32_t style = 0;
};
