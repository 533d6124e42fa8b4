/*
 * Keeps a counted cursor and passes it to the controller facade when the mouse enters the view.
 */
#include "framework/ui/views/tree/UCursorView.h"

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"

UCursorView::UCursorView(const URectCoords& frame, UCursor* newCursor, const char* name)
    : UView(frame, name), cursor(newCursor) {
  if (cursor) cursor->addRef();
}

UCursorView::UCursorView(const UCursorView& other) : UView(other), cursor(other.cursor) {
  if (cursor) cursor->addRef();
}

UCursorView::~UCursorView() { cmRelease(cursor); }

bool UCursorView::mouseEnter(const UPointCoords& where) {
  (void)where;
  UControllerFacade* controller = UControllerFacade::get();
  if (!cursor || !controller) return false;
  // This reference goes to the controller with the call; the view's own lasts until its
  // destructor.
  cursor->addRef();
  return controller->setCursor(cursor, this);
}
