// UDialog: a non-modal dialog living among the documents. It draws with the dialog scheme and
// makes it the current scheme; messages it does not take go on to its owner window.
#pragma once

#include "framework/ui/windows/UWindow.h"

class UDialog : public UWindow {
  CM_DECLARE_CLASS_NAME(UDialog, UWindow)

 public:
  UDialog() = default;
  UDialog(const URectCoords& frame, uint32_t style, const char* title = nullptr);
  UDialog(const UDialog& other) : UWindow(other) {}
  ~UDialog() override;

  bool createNativeWindow() override;
  void activate() override;
  void deactivate() override;
  UScheme* getScheme() const override;
  int32_t handleMessage(FMessage& message) override;
  using UWindow::activate;
};
