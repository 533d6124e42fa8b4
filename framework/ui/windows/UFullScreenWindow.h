// UFullScreenWindow: a window covering the desktop. With style 0x1 the pointer is hidden over it.
#pragma once

#include "framework/ui/windows/UWindow.h"

class UFullScreenWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(UFullScreenWindow, UWindow)

 public:
  static constexpr uint32_t kHidesPointer = 0x1;

  UFullScreenWindow() = default;
  explicit UFullScreenWindow(uint32_t style);
  UFullScreenWindow(const UFullScreenWindow& other) : UWindow(other) {}
  ~UFullScreenWindow() override;

  bool createNativeWindow() override;
  using UWindow::activate;

  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
};
