/*
 * Turns a key press into a stored key code with its translated text on display. keyDown first asks
 * passesOn, which walks a zero-terminated table; a key that passes on is answered with false and
 * leaves the field untouched, while another key is stored, shown and announced. Both focus
 * handlers run the same colour swap.
 */
#include "framework/workbench/UKeyCodeEdit.h"

#include "framework/ui/views/values/UValueKinds.h"

namespace {

struct PassedKey {
  uint8_t virtualKey;
  uint8_t modifiers;
};

// Tab and Shift+Tab move the focus, the page keys scroll, F1 opens help; the modifier keys
// alone capture nothing. Ends with a zero entry.
constexpr PassedKey kPassedKeys[] = {
    {UKeyCode::kTab, 0},      {UKeyCode::kTab, UKeyCode::kShift}, {UKeyCode::kPageUp, 0},
    {UKeyCode::kPageDown, 0}, {UKeyCode::kF1, 0},                 {UKeyCode::kShiftKey, 0},
    {UKeyCode::kCtrlKey, 0},  {UKeyCode::kAltKey, 0},             {0, 0},
};

}  // namespace

UKeyCodeEdit::UKeyCodeEdit(const URectCoords& frame) : UTextDisplay(frame, kFramed, nullptr, nullptr) {
  setWantsFocus(true);
}

bool UKeyCodeEdit::passesOn(const UKeyCode& key) {
  // A modifier key pressed alone passes whatever else is held; the table has it with modifiers 0
  // only.
  if (key.character == 0 &&
      (key.virtualKey == UKeyCode::kShiftKey || key.virtualKey == UKeyCode::kCtrlKey || key.virtualKey == UKeyCode::kAltKey))
    return true;
  for (const PassedKey* entry = kPassedKeys; entry->virtualKey != 0; ++entry)
    if (entry->virtualKey == key.virtualKey && entry->modifiers == key.modifiers) return true;
  return false;
}

bool UKeyCodeEdit::keyDown(const UKeyCode& key) {
  if (passesOn(key)) return false;
  captured = key;
  // Done before toString and changed, so that text and dependents get the same key: "a" is kept as
  // "A".
  captured.character = latin1Upper(captured.character);
  CmStr text;
  captured.toString(text, true);
  UTextDisplay::setText(text.text());
  invalidateAll();
  changed(1);
  return true;
}

void UKeyCodeEdit::setText(const char* text) { UTextDisplay::setText(text ? text : ""); }

// Its own inverse: each gain of focus needs one loss, or the colours stay inverted.
void UKeyCodeEdit::swapColours() {
  UFont shown = getTextFont();
  const UColor text = shown.getColor();
  shown.setColor(getBackgroundBrush().getColor());
  UBrush back(getBackgroundBrush());
  back.setColor(text);
  setFont(shown);
  setBackground(back);
  invalidateAll();
}

void UKeyCodeEdit::focusGained() {
  UTextDisplay::focusGained();
  swapColours();
}

void UKeyCodeEdit::focusLost() {
  UTextDisplay::focusLost();
  swapColours();
}
