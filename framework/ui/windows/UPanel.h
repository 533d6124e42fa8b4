// UPanel: a floating tool panel owned by the frame window. Its position counts from the
// controller's client window; the side-bar panel (style 0x80000000) has a band on either side.
#pragma once

#include "framework/ui/windows/UWindow.h"

class UPanel : public UWindow {
  CM_DECLARE_CLASS_NAME(UPanel, UWindow)

 public:
  static constexpr uint32_t kSideBars = 0x80000000;

  UPanel() = default;
  UPanel(const URectCoords& frame, uint32_t style, const char* title = nullptr);
  UPanel(const UPanel& other) : UWindow(other) {}
  ~UPanel() override;

  bool createNativeWindow() override;
  void activate() override;
  void deactivate() override;
  UScheme* getScheme() const override;
  void setSize(const UPointCoords& size) override;
  int32_t getSideBarWidth() const override;
  plat::ui::Rect getClientInset() const override;
  using UWindow::activate;
  using UWindow::setSize;

  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The side bars and the raised edge around the window.
  void paintNonClient(plat::ui::Hdc hdc);
};
