/*
 * Finds a view's window and, from there, its controller's object or tooltip; null is accepted at
 * each window step, so the calls can be chained without checks.
 */
#include "framework/ui/windows/controls/UControlSupport.h"

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/views/values/FValueTable.h"

namespace controls {

// Also null when the root is not a UWindow.
UWindow* windowOf(const UView& view) { return dynamic_cast<UWindow*>(view.getWindow()); }

CmObject* controllerObjectOf(UWindow* window) {
  FController* controller = window ? window->getController() : nullptr;
  return controller ? controller->getObject() : nullptr;
}

plat::ui::Hwnd tooltipHandleOf(UWindow* window) { return window ? window->getTooltipHandle() : plat::ui::Hwnd(); }

void bringToFront(UWindow* window) {
  if (window && !window->isFront()) window->toFront();
}

}  // namespace controls
