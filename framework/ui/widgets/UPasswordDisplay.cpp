/*
 * Shows secret text as asterisks while its value keeps the real text: drawText raises the mask
 * flag round the base's drawing, and getText obeys it.
 */
#include "framework/ui/widgets/UPasswordDisplay.h"

#include <string>

UPasswordDisplay::UPasswordDisplay(const URectCoords& frame, int32_t style, const char* text, const char* name)
    : UTextEdit(frame, style, text ? text : "", name) {
  getCell().setFlag(UTextEditCell::kPassword, true);
}

UPasswordDisplay::UPasswordDisplay(const URectCoords& frame, int32_t style, UValue* value, const char* name)
    : UTextEdit(frame, style, value, name) {
  getCell().setFlag(UTextEditCell::kPassword, true);
}

void UPasswordDisplay::getText(CmStr& out) const {
  UTextEdit::getText(out);
  if (!isMasked()) return;
  out = std::string(static_cast<size_t>(out.length()), '*').c_str();
}

void UPasswordDisplay::drawText(UDrawPort& port, const URectCoords& rect) {
  setMask(true);
  UTextEdit::drawText(port, rect);
  // Left on, the mask would make later getText calls return asterisks.
  setMask(false);
}
