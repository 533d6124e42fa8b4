// UTransparentButton: a flat button with an optional icon (the switch bitmap) and a title (the
// view's name). Without "nodraw" it paints a button face; with it only the hover and pressed
// states paint anything, so it can lie over a skin's own artwork.
#pragma once

#include <cstdint>

#include "framework/ui/widgets/USwitch.h"

class UTransparentButton : public USwitchBase {
  CM_DECLARE_CLASS_NAME(UTransparentButton, USwitchBase)

 public:
  UTransparentButton() = default;
  UTransparentButton(const URectCoords& frame, UBitmap* icon, int32_t style);
  UTransparentButton(const URectCoords& frame, const char* title, int32_t style);
  UTransparentButton(const URectCoords& frame, UValue* value, UBitmap* icon, int32_t style, const char* title);
  UTransparentButton(const UTransparentButton& other) = default;

  bool draw(const URectCoords& update) override;
  // Always through the window, so the artwork beneath is painted first.
  void redraw(const URectCoords& rect) override;

  // The on and active states the face is drawn for.
  bool isShownOn() const;
  bool isShownActive() const;
};
