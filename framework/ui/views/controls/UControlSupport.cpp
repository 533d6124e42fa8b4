/*
 * Finds the framework window that holds a view and brings such a window to the foreground.
 */
#include "framework/ui/views/controls/UControlSupport.h"

#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"

namespace controls {

// Null for a view in no window and for a root that is not a UWindow.
UWindow* windowOf(const UView& view) { return dynamic_cast<UWindow*>(view.getWindow()); }

CmObject* controllerObjectOf(UWindow* window) {
  (void)window;
  return nullptr;
}

plat::ui::Hwnd tooltipHandleOf(UWindow* window) {
  (void)window;
  return plat::ui::Hwnd();
}

void bringToFront(UWindow* window) {
  const plat::ui::Hwnd hwnd = window ? window->getHandle() : plat::ui::Hwnd();
  if (hwnd && plat::ui::getForegroundWindow() != hwnd) plat::ui::setForegroundWindow(hwnd);
}

}  // namespace controls
