// UDocWindow: a document window, a top-level window of the document plane (the instrument's
// editor window is one). Making one makes the default scheme the current scheme.
#pragma once

#include "framework/ui/windows/UWindow.h"

class UDocWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(UDocWindow, UWindow)

 public:
  // The frame a document gets when it is made with no width or height.
  static constexpr URectCoords kDefaultFrame{50, 50, 500, 400};

  UDocWindow() = default;
  UDocWindow(const URectCoords& frame, uint32_t style, const char* title = nullptr);
  UDocWindow(const UDocWindow& other) : UWindow(other) {}
  ~UDocWindow() override;

  bool createNativeWindow() override;
  void activate() override;
  void deactivate() override;
  void setMinimizedState(bool on) override;
  using UWindow::activate;

  // The class's procedure, shared with dialogs.
  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The native style and extended style a document or dialog of this style gets.
  static uint32_t nativeStyleOf(uint32_t style, bool dialog);
  static uint32_t nativeExStyleOf(uint32_t style, bool dialog);
};
