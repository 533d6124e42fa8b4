// UPasswordDisplay: a text edit for secret text. The native field hides what is typed, and while
// the text is drawn as a display every character shows as "*"; the value keeps the real text.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UTextEdit.h"

class UPasswordDisplay : public UTextEdit {
  CM_DECLARE_CLASS_NAME(UPasswordDisplay, UTextEdit)

 public:
  // The view flag that masks the text while it is set (a display style bit would collide with
  // the text display's own "live" style).
  static constexpr int32_t kMaskFlag = 0x10000;

  // Over a new text value holding the text.
  UPasswordDisplay(const URectCoords& frame, int32_t style, const char* text, const char* name);
  UPasswordDisplay(const URectCoords& frame, int32_t style, UValue* value, const char* name);
  UPasswordDisplay(const UPasswordDisplay& other) = default;

  // The text, one "*" per character while masked.
  void getText(CmStr& out) const override;
  // Draws the masked text.
  void drawText(UDrawPort& port, const URectCoords& rect) override;

  void setMask(bool on) { setFlag(kMaskFlag, on); }
  bool isMasked() const { return (flags & kMaskFlag) != 0; }

};
