// Two small text displays for skins: UBitmapTextDisplay draws the value's text (and unit) with a
// bitmap font instead of a system font, and UOptionToggle steps its value to the next choice on
// each press, wrapping from the maximum back to the minimum. Everything else is the text
// display's. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/controls/UTextDisplay.h"

class UBitmapFont;

class UBitmapTextDisplay : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(UBitmapTextDisplay, UTextDisplay)

 public:
  UBitmapTextDisplay();
  // The font is retained. Without a value the display's own text value shows the name.
  UBitmapTextDisplay(const URectCoords& frame, int32_t style, UValue* value, UBitmapFont* font, const char* name,
                     int32_t fieldWidth = -1);
  UBitmapTextDisplay(const UBitmapTextDisplay& other);
  UBitmapTextDisplay& operator=(const UBitmapTextDisplay&) = delete;
  ~UBitmapTextDisplay() override;

  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  void drawText(UDrawPort& port, const URectCoords& rect) override;
  // Shortened in the middle with "..." to the rectangle's width in the bitmap font; texts under
  // eight characters are never shortened.
  virtual void fitText(CmStr& text, const URectCoords& rect);

  UBitmapFont* getBitmapFont() const { return bitmapFont; }
  // What drawText draws: the value's text, with the unit unless the value is disabled under
  // kHideWhenDisabled, fitted with kEllipsis.
  void composeText(CmStr& out, const URectCoords& rect);

 private:
  UBitmapFont* bitmapFont = nullptr;  // counted
};

class UOptionToggle : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(UOptionToggle, UTextDisplay)

 public:
  UOptionToggle() : UOptionToggle(URectCoords{}, 0, nullptr, nullptr) {}
  // Without a value the toggle binds a new on/off value of its own.
  UOptionToggle(const URectCoords& frame, int32_t style, UValue* value, const char* name, int32_t fieldWidth = -1);
  UOptionToggle(const UOptionToggle& other) = default;

  // The value goes to its next choice on the press; a disabled value ignores it.
  bool mouseDown(const UPointCoords& where) override;
  bool drawBackground(const URectCoords& update) override { return UTextDisplay::drawBackground(update); }
};

// Nothing while hidden, the rectangle invalidated while drawing is deferred, else the whole
// view at once: what the displays whose glyphs leave the parent's pixels showing ask for.
void redrawWholeViewNow(UView& view, const URectCoords& rect);
