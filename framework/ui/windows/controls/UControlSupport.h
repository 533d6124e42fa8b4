// What the controls need of the window they sit in: the window itself and its controller's object.
#pragma once

#include "platform/system/Handle.h"

class CmObject;
class UView;
class UWindow;

namespace controls {

// The "Wheel" message's horizontal axis, and the value styles the wheel reads: 1 takes no wheel,
// 4 turns the direction round.
constexpr int kWheelHorizontalAxis = 2;
constexpr int kValueStyleNoWheel = 1;
constexpr int kValueStyleReversed = 4;

// The framework window at the root of the view's tree, or null.
UWindow* windowOf(const UView& view);
// The object of the window's controller that answers named messages, or null.
CmObject* controllerObjectOf(UWindow* window);
// The window's native tooltip control, or null when its kind made none.
plat::ui::Hwnd tooltipHandleOf(UWindow* window);
// Brings a window that is not the front one to the front.
void bringToFront(UWindow* window);

}  // namespace controls
