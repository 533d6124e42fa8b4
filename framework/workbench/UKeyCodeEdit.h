// UKeyCodeEdit: the field of the key command editors that captures a pressed key instead of
// typing it. Dialog navigation, scrolling and help keys pass on; any other key is kept (its
// character upper-cased), shown as translated text and told to the dependents (change 1). The
// field shows inverted colours while it has the focus. User-interface thread only.
#pragma once

#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/tree/UKeyCode.h"

class UKeyCodeEdit : public UTextDisplay {
  CM_CLASS_NAME_OPERATIONS(UKeyCodeEdit, UTextDisplay)
  CmObject* clone() const override { return nullptr; }

 public:
  explicit UKeyCodeEdit(const URectCoords& frame);

  // True when the key was captured.
  bool keyDown(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;

  const UKeyCode& getKeyCode() const { return captured; }
  // An empty text clears the display only; the captured key stays.
  void setText(const char* text) override;
  // The keys that keep their usual meaning in a dialog: no character, and a (virtual key,
  // modifiers) pair of the pass-on table.
  static bool passesOn(const UKeyCode& key);

 private:
  void swapColours();

  UKeyCode captured;
};
