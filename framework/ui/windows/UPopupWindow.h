// UPopupWindow: a borderless, topmost popup for menus, option lists, popup sliders and short
// messages. It may close itself when it is deactivated or when its time runs out.
#pragma once

#include "framework/ui/windows/UWindow.h"

class UPopupWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(UPopupWindow, UWindow)

 public:
  // The frame a popup gets when it is made with no width or height.
  static constexpr URectCoords kDefaultFrame{50, 50, 100, 100};

  UPopupWindow() = default;
  UPopupWindow(const URectCoords& frame, uint32_t style, const char* title = nullptr);
  UPopupWindow(const UPopupWindow& other) : UWindow(other) {}
  ~UPopupWindow() override;

  bool createNativeWindow() override;
  bool canClose() override { return true; }
  void deactivate() override;
  void idle(uint32_t ticks) override;
  using UWindow::activate;

  // A popup that closes when it is deactivated (another window took the activation), as the
  // looping popups and the messages do; for a popup its maker opens and leaves open.
  void setCloseOnDeactivate(bool on) { state = on ? (state | kCloseOnDeactivate) : (state & ~uint32_t(kCloseOnDeactivate)); }
  // 0 or less: no closing by time.
  void setAutoClose(int32_t milliseconds);
  int32_t getAutoCloseInterval() const { return autoCloseInterval; }
  // Runs the pump until the popup is gone.
  static void runPopupLoop(UPopupWindow* popup);
  // The popup a loop runs for, and the one the wheel goes to; null when none.
  static UPopupWindow* getLoopingPopup();
  static UPopupWindow* getCurrentPopup();
  // Replaces any open popup by one showing the text, centred on the main screen; it closes when
  // deactivated, and after `milliseconds` when that is more than 0. Answers the popup.
  static UPopupWindow* showMessage(const char* text, int32_t milliseconds);

  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

 private:
  int32_t autoCloseInterval = 0;
  uint32_t autoCloseStart = 0;
};
