/*
 * Turns a local table into a column of rows, each a display over its own float value, and closes
 * the column with a text edit.
 */
#include "tools/gallery/GalleryTextFields.h"

#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace gallery {

void addTextFields(UView& parent, int32_t left, int32_t top) {
  struct Field {
    int32_t style;
    const char* label;
    const char* unit;
    float number;
  };
  // Each look once: framed, framed with the field on the right, and LED.
  const Field fields[] = {
      {UTextDisplay::kFramed, "Cutoff", "Hz", 440.0f},
      {UTextDisplay::kFramed | UTextDisplay::kFieldOnRight, "Gain", "dB", -6.0f},
      {UTextDisplay::kFramed | UTextDisplay::kLedLook, "Tempo", "BPM", 120.0f},
  };
  int32_t y = top;
  for (const Field& f : fields) {
    auto* value = new UFloatValue(-1000.0f, 1000.0f);
    value->setPrecision(1);
    value->setFloat(f.number);
    auto* display = new UTextDisplay(URectCoords{left, y, left + kTextFieldsWidth, y + 20}, f.style, value, f.label);
    display->setUnit(f.unit);
    // Gives up the creator's reference only after the display has been built on the value.
    value->release();
    parent.addSubview(display);
    // Each row is 20 high plus a gap of 6.
    y += 26;
  }
  // After three rows y is top + 78, so the edit ends at top + 98, within kTextFieldsHeight; one
  // more table entry would push it to top + 124, past the block.
  parent.addSubview(new UTextEdit(URectCoords{left, y, left + kTextFieldsWidth, y + 20}, UTextDisplay::kFramed,
                                  "Edit me", "Name"));
}

}  // namespace gallery
