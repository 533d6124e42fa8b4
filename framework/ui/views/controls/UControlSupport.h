// What the controls need of the window they sit in: the window itself and its controller's object.
#pragma once

#include "platform/ui/Handle.h"

class CmObject;
class UView;
class UWindow;

namespace controls {

// The framework window at the root of the view's tree, or null.
UWindow* windowOf(const UView& view);
// The object of the window's controller that answers named messages, or null.
CmObject* controllerObjectOf(UWindow* window);
// The window's native tooltip control, or null when its kind made none.
plat::ui::Hwnd tooltipHandleOf(UWindow* window);
// Brings a window that is not the front one to the front.
void bringToFront(UWindow* window);

}  // namespace controls
