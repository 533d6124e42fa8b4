// UUpDownBox: arrow buttons that step an integer value. Two buttons ("updown", "leftright") step it
// down and up with auto-repeat while held; a single button ("up", "down", "left", "right") holds
// the value at its maximum while pressed and puts it back to its minimum at release, pulsing
// with "repeat". Rational value boxes step with a pair of them. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UStyleWords.h"

class UDrawPort;

class UUpDownBox : public UControl {
  CM_DECLARE_CLASS_NAME(UUpDownBox, UControl)

 public:
  enum Style : int32_t {
    kUpDown = 0x1,
    kLeftRight = 0x2,
    kUp = 0x4,
    kDown = 0x8,
    kLeft = 0x10,
    kRight = 0x20,
    kTransparent = 0x40,
    kRepeat = 0x80,
    kLedLook = 0x100,  // no skin word: set by the views that embed the box
  };
  // The held two-button box steps at the press, once more after kFirstStepDelayMs, then every
  // kRepeatStepMs; a held "repeat" button pulses after kPulseDelayMs, then every kRepeatStepMs.
  static constexpr uint32_t kFirstStepDelayMs = 200;
  static constexpr uint32_t kRepeatStepMs = 50;
  static constexpr uint32_t kPulseDelayMs = 300;

  // The words of the skin's "style" attribute.
  static const UStyleWord kStyleWords[8];
  static uint32_t styleFromWords(const char* text) { return styleBitsOf(kStyleWords, 8, text); }

  UUpDownBox();
  // Null value: a new one 0..100, as every control.
  UUpDownBox(const URectCoords& frame, int32_t style, UValue* value, const char* name);
  UUpDownBox(const UUpDownBox& other);

  // The value's decrement and increment.
  virtual void stepDown();
  virtual void stepUp();

  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;

  int32_t getStyle() const { return style; }
  // The LED look takes the skin's LED arrow colour; without it the arrows are black.
  void setStyle(int32_t newStyle);
  const UColor& getArrowColor() const { return arrowColor; }
  void setFaceBrush(const UBrush& brush) { faceBrush = brush; }
  bool hasTwoButtons() const { return (style & (kUpDown | kLeftRight)) != 0; }

  // The halves of a two-button box, the one that steps down first for "leftright".
  URect firstHalf() const;
  URect secondHalf() const;

  // Makes the rational value boxes' step boxes up/down pairs; loading the library does it.
  static bool installRationalStepBoxes();

 private:
  void drawTwoButtons(UDrawPort& port);
  void drawOneButton(UDrawPort& port);
  // One half with its arrow, pressed (flat) or raised.
  void drawHalf(UDrawPort& port, const URect& half, int32_t arrow, int32_t side, bool pressed);
  void pressTwoButtons();
  void pressOneButton();
  void userSet(int32_t number);

  UColor arrowColor;
  UBrush faceBrush;
  int32_t style = kUpDown;
};
