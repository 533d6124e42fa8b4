// What the pressed controls of the widgets share: the loop that follows a held press in or out of
// the control, and the dotted focus outline.
#pragma once

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/tree/UView.h"

class UDrawPort;

// One tracking step of the controller (it dispatches pending paint and timer messages); false
// when no loop may go on.
inline bool pressTrackingStep() {
  UControllerFacade* controller = UControllerFacade::get();
  return controller && controller->poll();
}

// Follows a press until every button is up: `mark(inside)` runs at the start (inside) and each
// time the pointer crosses the view's edge. Answers whether the press ended inside; one that
// finds no button down counts as released inside.
template <class Mark>
bool trackPressInside(UView& view, Mark&& mark) {
  bool inside = true;
  mark(true);
  while (view.getMouseButtons() != 0) {
    const bool now = view.containsPoint(view.getMousePosition());
    if (now != inside) {
      inside = now;
      mark(inside);
    }
    if (!pressTrackingStep()) break;
  }
  return inside;
}

// A dotted black outline of the rectangle, drawn clockwise from its top-left corner.
void drawFocusOutline(UDrawPort& port, const URectCoords& rect);
