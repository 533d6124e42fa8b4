// UTextEdit: a text display the user types into. While it has the focus a native edit field lies
// over its text line (UTextEditCell); Return commits, Escape discards and Tab moves on, and with
// kLive every keystroke reaches the value. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEditCell.h"

class UTextEdit : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(UTextEdit, UTextDisplay)

 public:
  UTextEdit(const URectCoords& frame, int32_t style, UValue* value, const char* name, int32_t fieldWidth = -1);
  // Over a new text value holding the initial text.
  UTextEdit(const URectCoords& frame, int32_t style, const char* initialText, const char* name, int32_t fieldWidth = -1);
  // The copy gets a cell of its own, bound to it, without a native field.
  UTextEdit(const UTextEdit& other);
  ~UTextEdit() override;

  // Display operations.
  void setStyle(int32_t newStyle) override;
  void getText(CmStr& out) const override;
  void setText(const char* text) override;

  // Control and view operations.
  bool offersValue() override { return true; }
  void setValue(UValue* newValue) override;
  bool draw(const URectCoords& update) override;
  int32_t handleMessage(FMessage& message) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  void redraw(const URectCoords& rect) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;
  void moved() override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;

  UTextEditCell& getCell() { return cell; }
  const UTextEditCell& getCell() const { return cell; }

 private:
  void setUp();

  UTextEditCell cell;
};
