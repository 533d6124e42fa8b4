// UScrollBar: the layer's native scroll bar as a control. It owns a "Scrollbar" child window
// while attached and keeps its range, page and position in step with its value; the window's
// procedure hands it the bar's scroll notifications. A gesture is bracketed by
// "HorizontalScroll" or "VerticalScroll" at its first notification and "ScrollDone" at its end,
// both sent to the window.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UDialogControl.h"

class UScrollBar : public UDialogControl {
  CM_DECLARE_CLASS_NAME(UScrollBar, UDialogControl)

 public:
  enum Orientation : int16_t { kHorizontal = 0, kVertical = 1 };
  // Marks a scroll gesture in progress.
  static constexpr int32_t kScrolling = kReservedScrollBarFlag;

  // A horizontal bar over the default control value.
  UScrollBar();
  // Without a value the bar makes a scroll value of its own. The frame's thickness becomes the
  // scheme's scroll-bar width.
  UScrollBar(const URectCoords& frame, int32_t orientation, UValue* value);
  // Same orientation, no native window.
  UScrollBar(const UScrollBar& other);
  ~UScrollBar() override;

  bool isVertical() const { return orientation == kVertical; }
  bool isScrolling() const { return (flags & kScrolling) != 0; }

  void attached(UView* parent) override;
  void detached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;
  // The native control takes input and paints itself.
  bool mouseDown(const UPointCoords& where) override;
  bool drawBackground(const URectCoords& update) override;
  void activate(bool active) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  // "Wheel" and the window's "NativeScroll" (with "Code"); the rest as any control.
  int32_t handleMessage(FMessage& message) override;

  // One notification of the native bar with its SB_ code.
  void scrollNotification(int32_t code);

  // Puts scroll bars into the scheme's control factory (kind 4); start-up does it once.
  static void registerControlKind();

 private:
  // Range, page, position and arrows of the native bar from the value.
  void syncScrollInfo();
  int32_t wheelBar(FMessage& message);

  int16_t orientation = kHorizontal;
};
