// VsKeyValue: note names and numbers for the program table's ranges.
#include "editor/controllers/VsKeyValue.h"

#include <cstdio>

#include "support/VstNoteHelpers.h"

VsKeyValue::VsKeyValue(int32_t fallback) : UIntDefValue(0, 127, fallback) {
  // The base gets the fallback as given; the value itself is clamped, so a fallback of 200 starts
  // at 127.
  value = clamp(fallback);
  setSendsEditMessages(true);
}

void VsKeyValue::toString(CmStr& text) const {
  char buffer[16] = {};
  if (displayMode == 0)
    formatNoteName(value, buffer);
  else
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
  text = buffer;
}

void VsKeyValue::editText(const char* text) {
  const uint16_t note = text ? parseNoteName(text) : kVstNoNote;
  // parseNoteName answers unsigned, so its no-note mark is turned into -1 by hand; a null text
  // goes the same way.
  setValue(note == kVstNoNote ? -1 : static_cast<int32_t>(note));
  tellController();
}

void VsKeyValue::setDisplayMode(int32_t mode) {
  displayMode = mode;
  changed(1);
}
