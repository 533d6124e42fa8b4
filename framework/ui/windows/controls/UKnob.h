// The rotary controls: UKnob draws a circle and an indicator line with pens, UBitmapKnob a
// background section and a handle bitmap that moves (or turns) with the value, UAnimatedKnob one
// frame of a film strip. The value's normalized position is an angle on a circle: 270 degrees from
// lower left through the top to lower right, or a full turn from the bottom for an endless
// ("alpha") dial. A press drags the value in the process-wide knob mode, or opens the popup
// slider. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UControl.h"

class UBitmap;
class UDIBitmap;
class UDrawDevice;
class UFilmStrip;

class UKnob : public UControl {
  CM_DECLARE_CLASS_NAME(UKnob, UControl)

 public:
  // Knob style bits.
  enum Style : int32_t {
    kPopupSlider = 0x200,   // a left click opens the popup slider instead of dragging
    kAlphaDial = 0x400,     // endless: a full turn from the bottom, never linear, no end stops
    kRotateHandle = 0x1000, // the bitmap knob turns its handle instead of only moving it
    kShowValue = 0x2000,    // the bitmap knob writes the value's text over itself
  };
  // The process-wide drag modes.
  enum Mode : int16_t { kCircular = 0, kRelativeCircular = 1, kLinear = 2, kModeCount = 3 };
  // Rightward plus upward pixels per whole range are the inverse of these.
  static constexpr float kLinearScale = 1.0f / 200.0f;
  static constexpr float kFineLinearScale = 1.0f / 350.0f;

  UKnob();
  // A new integer value of that range set to initial.
  UKnob(const URectCoords& frame, int32_t knobStyle, int32_t initial, int32_t minimum, int32_t maximum);
  // Shares the value (a new one 0..100 when null).
  UKnob(const URectCoords& frame, int32_t knobStyle, UValue* value);
  UKnob(const UKnob& other) = default;

  // --- Knob operations, after the control's ----------------------------------------------------
  // Restores what lies under the last indicator.
  virtual void eraseIndicator(UDrawDevice& port, bool force);
  // Everything but the indicator.
  virtual void drawBody(UDrawDevice& port, bool force);
  // Draws the indicator at the point and remembers it; the third argument is not used.
  virtual void drawIndicator(UDrawDevice& port, const UPointCoords& point, int32_t unused);

  // --- View operations -------------------------------------------------------------------------
  bool draw(const URectCoords& update) override;
  // Invalidates, and unless drawing is deferred the window repaints at once, so the knob follows
  // the mouse inside its own tracking loop.
  void redraw(const URectCoords& rect) override;
  // Runs the drag (or the popup slider) until the buttons are up; always true.
  bool mouseDown(const UPointCoords& where) override;
  // Inside the inscribed circle: the square's corners are not the knob's.
  bool containsPoint(const UPointCoords& where) const override;

  // --- Geometry (single precision, as the drag computes it) --------------------------------------
  // The indicator's point on the circle for a normalized position.
  UPointCoords valueToPoint(float position) const;
  // The normalized position for a local point; the gap at the bottom gives 0 on its left half
  // and 1 on its right half (an alpha dial has no gap).
  float pointToValue(const UPointCoords& point) const;

  int32_t getRadius() const { return radius; }
  int32_t getKnobStyle() const { return knobStyle; }
  const UPointCoords& getLastIndicator() const { return lastIndicator; }

  // --- The process-wide knob mode --------------------------------------------------------------
  static void setKnobMode(int16_t mode);
  static int16_t getKnobMode();
  // "Circular", "Relative Circular", "Linear"; null outside the modes.
  static const char* knobModeText(int16_t mode);
  // The skin's names "circular", "relativ-circular", "linear"; false for any other.
  static bool knobModeFromSkinName(const char* name, int16_t& mode);

 protected:
  // The line from the centre to the point in the knob's pen.
  void drawLine(UDrawDevice& port, const UPointCoords& point);
  void setRadius(int32_t value) { radius = value; }
  void rememberIndicator(const UPointCoords& point) { lastIndicator = point; }

 private:
  // The drag of one press, from its begin-edit to its end-edit.
  void track(const UPointCoords& where);

  int32_t radius = 0;
  UPointCoords lastIndicator{-1, -1};
  int32_t knobStyle = 0;
};

class UBitmapKnob : public UKnob {
  CM_DECLARE_CLASS_NAME(UBitmapKnob, UKnob)

 public:
  UBitmapKnob() = default;
  // The background is adopted: the caller's reference becomes the knob's.
  UBitmapKnob(const URectCoords& frame, int32_t knobStyle, int32_t initial, int32_t minimum, int32_t maximum,
              UBitmap* handle, UBitmap* background, const UPointCoords& backgroundOffset);
  // The background gets a reference of the knob's own.
  UBitmapKnob(const URectCoords& frame, int32_t knobStyle, UValue* value, UBitmap* handle, UBitmap* background,
              const UPointCoords& backgroundOffset);
  // Shares the bitmaps, with a reference of its own on the background and the rotation bitmap.
  UBitmapKnob(const UBitmapKnob& other);
  UBitmapKnob& operator=(const UBitmapKnob&) = delete;
  ~UBitmapKnob() override;

  void eraseIndicator(UDrawDevice& port, bool force) override;
  void drawBody(UDrawDevice& port, bool force) override;
  void drawIndicator(UDrawDevice& port, const UPointCoords& point, int32_t unused) override;

  // The rotated handle's angle in radians for an integer value; a range of 0 gives the angle of
  // the minimum (5π/4).
  static float handleAngle(int32_t value, int32_t minimum, int32_t maximum);

  // While set, unforced drawing leaves the background to whatever lies behind the knob. Nothing
  // in the framework sets it.
  void setSkipsBackground(bool state) { skipsBackground = state; }
  UBitmap* getHandleBitmap() const { return handleBitmap; }
  UBitmap* getBackgroundBitmap() const { return backgroundBitmap; }
  UDIBitmap* getRotationBitmap() const { return rotationBitmap; }

 private:
  void setUp(UBitmap* handle, const UPointCoords& offset);
  // The background's section under the local rectangle, in draw mode 4.
  void drawBackgroundSection(UDrawDevice& port, const URectCoords& rect);

  UDIBitmap* rotationBitmap = nullptr;
  UBitmap* handleBitmap = nullptr;  // borrowed
  UBitmap* backgroundBitmap = nullptr;
  UPointCoords backgroundOffset{};
  bool skipsBackground = false;
};

class UAnimatedKnob : public UKnob {
  CM_DECLARE_CLASS_NAME(UAnimatedKnob, UKnob)

 public:
  UAnimatedKnob() = default;
  UAnimatedKnob(const URectCoords& frame, int32_t knobStyle, UValue* value, UFilmStrip* filmStrip);
  UAnimatedKnob(const UAnimatedKnob& other);
  UAnimatedKnob& operator=(const UAnimatedKnob&) = delete;
  ~UAnimatedKnob() override;

  void eraseIndicator(UDrawDevice& port, bool force) override;
  void drawBody(UDrawDevice& port, bool force) override;
  void drawIndicator(UDrawDevice& port, const UPointCoords& point, int32_t unused) override;

  UFilmStrip* getFilmStrip() const { return filmStrip; }

 private:
  UFilmStrip* filmStrip = nullptr;
};
