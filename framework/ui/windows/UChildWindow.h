// Stand-in until the native windows subsystem is built.
// UChildWindow: a window that lives inside another program's window (a plug-in editor in its
// host), so the host, not the window, decides its outer size.
#pragma once

#include "framework/ui/windows/UWindow.h"

class UChildWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(UChildWindow, UWindow)

 public:
  UChildWindow() = default;
  UChildWindow(const UChildWindow&) = default;
  ~UChildWindow() override = default;
};
