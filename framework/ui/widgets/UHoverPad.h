// UHoverPad: an area that reports where the mouse rests. Its value is 1 while the mouse is over
// it (with "hesitate" only after the mouse has rested 75 ms; with "modified" only while Shift,
// Alt or Ctrl is held) and 0 otherwise. At most one pad in the process is active. It draws
// nothing but its subviews. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UStyleWords.h"

class UTextEdit;

class UHoverPad : public UControl {
  CM_DECLARE_CLASS(UHoverPad, UControl)

 public:
  enum Style : int32_t {
    kHesitate = 0x1,  // activate only after the mouse rested kHesitation ms
    kModified = 0x2,  // activate only while a modifier key is held
  };
  static constexpr int32_t kHesitation = 75;
  static constexpr int32_t kHesitationTimerId = 1;
  // The skin's "style" keywords of a "hoverpad" element; the skin builder reads them.
  static const UStyleWord kStyleKeywords[2];

  UHoverPad();
  // Without a value the control makes its own (0..100).
  UHoverPad(const URectCoords& frame, UValue* value, int32_t style);
  // The copy has no running timer.
  UHoverPad(const UHoverPad& other);
  UHoverPad& operator=(const UHoverPad&) = delete;
  // Clears the active pad, whichever it is, and stops this pad's timer.
  ~UHoverPad() override;

  int32_t getStyle() const { return style; }
  bool isHesitating() const { return pendingTimer != nullptr; }

  // The old active pad's value goes to 0 and the new one's to 1, both telling the value's
  // controller; null leaves no pad active. The same pad again does nothing.
  static void setActivePad(UHoverPad* pad);
  static UHoverPad* getActivePad();
  // The text field that held the mouse capture when the active pad was left, or null.
  static UTextEdit* getWatchedTextField();
  // Drops the active pad and the watched field (the terminator at shut-down, and tests).
  static bool releaseProcessState();

  bool mouseEnter(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool mouseDown(const UPointCoords& where) override;
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;
  // Draws its subviews over what lies beneath, without erasing.
  void redraw(const URectCoords& rect) override;

 private:
  // Active while a modifier is held, cleared while none is.
  void followModifiers();
  void stopPendingTimer();
  static void watch(UTextEdit* field, UHoverPad* watcher);
  static void forgetWatchedField();

  int32_t style = 0;
  CmObject* pendingTimer = nullptr;  // the controller owns it
};
