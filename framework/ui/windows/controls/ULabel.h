// ULabel: a static text (the view's name) in a font and an alignment, optionally sized to its
// text; UBlinkingLabel shows and hides itself on the idle tick. Skins place them everywhere;
// they bind no value. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/tree/UView.h"

class FMessage;

class ULabel : public UView {
  CM_DECLARE_CLASS_NAME(ULabel, UView)

 public:
  // The draw device's text alignment bits; neither bit of a pair centres.
  enum Alignment : int32_t { kLeft = 0x01, kRight = 0x02, kTop = 0x10, kBottom = 0x20 };
  enum LabelFlag : int32_t { kSizeToText = 1 };

  // Empty, with a default font.
  ULabel() = default;
  // The current scheme's label font in its label colour; kSizeToText sizes it at once.
  ULabel(const URectCoords& frame, const char* text, int32_t alignment, int32_t labelFlags);
  ULabel(const ULabel& other) = default;

  bool draw(const URectCoords& update) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  virtual void setFont(const UFont& newFont);

  // A changed text is set, sized to with kSizeToText, and invalidated.
  void setTitle(const char* text);
  // The frame that holds the text (width + 2, height), grown from the edge the alignment keeps;
  // an empty text keeps the frame.
  void sizeToFit();
  using UView::sizeToFit;

  const UFont& getFont() const { return font; }
  int32_t getAlignment() const { return alignment; }
  void setAlignment(int32_t value) { alignment = value; }

 private:
  UFont font;
  int32_t alignment = 0;
  int32_t labelFlags = 0;
};

// Visible in the second half of each period of the tick count while blinking. It keeps the
// label's class name: skins and the tests of kinds see a ULabel.
class UBlinkingLabel : public ULabel {
 public:
  static constexpr int32_t kDefaultPeriod = 500;

  UBlinkingLabel(const URectCoords& frame, const char* text, int32_t alignment, int32_t labelFlags)
      : ULabel(frame, text, alignment, labelFlags) {}
  // A copy starts still: the idle registration is the original's.
  UBlinkingLabel(const UBlinkingLabel& other) : ULabel(other), period(other.period) {}
  ~UBlinkingLabel() override;
  CmObject* clone() const override { return cm::cloneOf(this); }

  // On registers for the controller's idle pass; off leaves it and shows the label.
  void setBlinking(bool on);
  bool isBlinking() const { return blinking != 0; }
  int32_t getPeriod() const { return period; }

  // "Idle" with "CurrentTicks": shown when ticks mod period passes half the period (1).
  int32_t handleMessage(FMessage& message) override;

 private:
  uint8_t blinking = 0;
  int32_t period = kDefaultPeriod;
};
