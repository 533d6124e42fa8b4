// USlider: the linear control that moves a handle along a track to edit its value, with the
// subclasses that change only its look (volume groove, film-strip ribbon, skin bitmaps with an
// optional light strip). How a press acts — jump, touch, ramp or relative — follows the
// process-wide slider mode unless the style fixes it; the popup style opens the popup slider
// instead. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UControl.h"

class UBitmap;
class UDrawDevice;
class UFilmStrip;

class USlider : public UControl {
  CM_DECLARE_CLASS_NAME(USlider, UControl)

 public:
  // The style bits; the comment gives the skin's option name.
  enum Style : int32_t {
    kVertical = 0x1,                  // "vertical"
    kVerticalSmall = 0x2,             // "vertical-small"
    kVerticalSmallReversed = 0x4,     // "vertical-small-reversed", "verticalsmallreverse"
    kHorizontal = 0x8,                // "horizontal"
    kHorizontalSmall = 0x10,          // "horizontal-small"
    kHorizontalSmallReversed = 0x20,  // "horizontal-small-reversed", "horizontalsmallreverse"
    kNoReverse = 0x40,                // "no-reverse": the value's reversed style is ignored
    kJump = 0x80,                     // "jump"
    kTouch = 0x100,                   // "touch"
    kRamp = 0x200,                    // "ramp"; small sliders also get 12-pixel ramp zones
    kFramed = 0x400,                  // bounds inset by 2 and a frame drawn
    kPopup = 0x800,                   // "popup": value-bar look, a press opens the popup slider
    kVolume = 0x1000,                 // "volume"
    kMouseTransparent = 0x2000,       // "mousetransparent": a press beside the handle is not taken
    kNoBitmapAutoSize = 0x4000,       // cleared by the bitmap slider
    kLightStripLinear = 0x8000,       // "lightstriplinear"
    kLightStripLinearMax = 0x10000,   // "lightstriplinearmax"
    kLightStripBilinear = 0x20000,    // "lightstripbilinear"
    kScale = 0x40000,                 // "scale"
    kTiled = 0x80000,                 // "tiled"
    kSegments = 0x100000,             // "segments"
    kShowValue = 0x200000,            // "showvalue"
    kSplit = 0x400000,                // "split"
    kSplitCentered = 0x800000,        // "split-centered"
    kSplitReversed = 0x1000000,       // "split-reversed"
  };
  static constexpr int32_t kVerticalBits = kVertical | kVerticalSmall | kVerticalSmallReversed;
  static constexpr int32_t kSmallBits = kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall | kHorizontalSmallReversed;
  static constexpr int32_t kLightStripBits = kLightStripLinear | kLightStripLinearMax | kLightStripBilinear;
  // A value whose style is this number runs backwards.
  static constexpr int32_t kReversedValueStyle = 4;
  // The end zones of a small ramp slider.
  static constexpr int32_t kRampZone = 12;

  // The click modes; the process-wide mode takes the same numbers.
  enum Mode : int32_t { kModeJump = 0, kModeTouch = 1, kModeRamp = 2, kModeRelative = 3 };
  // "Jump", "Touch", "Ramp", "Relative"; null outside 0..3.
  static const char* modeName(int32_t mode);
  static void setSliderMode(int32_t mode);
  static int32_t getSliderMode();

  // What the popup style opens for the pressed slider: the popup slider for the value, in that
  // slider style (1 vertical, 8 horizontal), at a screen point; `openPopupSlider` unless replaced.
  using PopupOpener = void (*)(UControl* control, UValue* value, int32_t style, const UPointCoords& screenPoint);
  static PopupOpener setPopupOpener(PopupOpener opener);

  // Registers the slider as the scheme's control kind 5; start-up runs it, a second call changes
  // nothing.
  static bool registerControlKind();

  USlider();
  // A UIntValue of its own.
  USlider(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum);
  // A UIntDefValue of its own: dragging snaps onto the default.
  USlider(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
          int32_t defaultValue);
  // Shares the value (a new one 0..100 when null).
  USlider(const URectCoords& frame, int32_t style, UValue* value);
  USlider(const USlider& other) = default;

  // --- View operations -------------------------------------------------------------------------
  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void drawFocus(bool focused) override { (void)focused; }
  void updateBounds() override;
  void attached(UView* parent) override;

  // --- Slider operations, in slot order --------------------------------------------------------
  virtual int32_t getHandleSize() const { return handleSize; }
  virtual void setHandleSize(int32_t size) { handleSize = size; }
  virtual void drawTrack(UDrawDevice& port, const URectCoords& rect, bool force);
  virtual void drawHandle(UDrawDevice& port, const URectCoords& handle, bool force);
  // The handle's rectangle at a normalized position; the travel when asked for.
  virtual void handleRect(URectCoords& out, float position, int32_t* travel) const;

  // The normalized position for a point along the slider (travel, fine flag, fine base, grab offset).
  float positionToValue(const UPointCoords& point, int32_t travel, bool fine, float base, int32_t grab) const;

  int32_t getSliderStyle() const { return sliderStyle; }
  float getLastDrawnPosition() const { return lastDrawnPosition; }
  bool isVertical() const { return (sliderStyle & kVerticalBits) != 0; }
  // 0x4 or 0x20, or the value's reversed style without "no-reverse".
  bool isReversed() const;
  bool isSmallRamp() const { return (sliderStyle & kRamp) && (sliderStyle & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall)); }

 protected:
  void initHandleSize();
  // The press's click mode before the Alt and touch rules.
  int32_t clickMode(const UPointCoords& where) const;

  int32_t sliderStyle = 0;
  int32_t handleSize = 16;
  float lastDrawnPosition = 0.0f;

 private:
  class TrackingHold;
  void trackRamp(const TrackingHold& hold, const UPointCoords& where, URectCoords handle, int32_t grab, float step);
  void trackDrag(const TrackingHold& hold, const UPointCoords& where, bool inside, int32_t travel, int32_t grab,
                 const UPointCoords& shift);
};

class UVolumeSlider : public USlider {
  CM_DECLARE_CLASS_NAME(UVolumeSlider, USlider)

 public:
  static constexpr int32_t kStyle = kVolume | kJump | kHorizontalSmall | kHorizontal;
  UVolumeSlider(const URectCoords& frame, UValue* value) : USlider(frame, kStyle, value) {}
  UVolumeSlider(const UVolumeSlider& other) = default;
};

// A film strip whose frame follows the value (repeated repeatCount times along the travel) and a
// handle bitmap over it.
class URibbonSlider : public USlider {
  CM_DECLARE_CLASS_NAME(URibbonSlider, USlider)

 public:
  URibbonSlider(const URectCoords& frame, int32_t style, UValue* value, UFilmStrip* strip, int32_t repeatCount,
                UBitmap* handle);
  URibbonSlider(const URibbonSlider& other);
  URibbonSlider& operator=(const URibbonSlider&) = delete;
  ~URibbonSlider() override;

  void drawTrack(UDrawDevice& port, const URectCoords& rect, bool force) override;
  void drawHandle(UDrawDevice& port, const URectCoords& handle, bool force) override;

 private:
  UFilmStrip* strip = nullptr;
  UBitmap* handleBitmap = nullptr;
  int32_t repeatCount = 0;
};

// Background and handle bitmaps in one of several layouts, with an optional light strip.
class UBitmapSlider : public USlider {
  CM_DECLARE_CLASS_NAME(UBitmapSlider, USlider)

 public:
  UBitmapSlider(const URectCoords& frame, int32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                const UPointCoords& backgroundOffset);
  UBitmapSlider(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                UBitmap* handle, UBitmap* background, const UPointCoords& backgroundOffset);
  UBitmapSlider(const UBitmapSlider& other);
  UBitmapSlider& operator=(const UBitmapSlider&) = delete;
  ~UBitmapSlider() override;

  void redraw(const URectCoords& rect) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void drawTrack(UDrawDevice& port, const URectCoords& rect, bool force) override;
  void drawHandle(UDrawDevice& port, const URectCoords& handle, bool force) override;

  // The skin's "stripcolor"; otherwise the scheme's "lightstrip".
  void setStripColor(const UColor& color) { stripColor = color; }
  // The rectangle the light strip fills for a handle rectangle.
  URectCoords lightStripRect(const URectCoords& handle) const;

 private:
  void setUp();
  void drawSplit(UDrawDevice& port, float position);

  UBitmap* handleBitmap = nullptr;
  UBitmap* background = nullptr;
  UPointCoords backgroundOffset;
  UColor stripColor;
};
