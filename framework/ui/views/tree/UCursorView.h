// UCursorView: an area of the interface with a cursor of its own, shown while the mouse is over
// it (a skin gives such an area its cursor).
#pragma once

#include "framework/ui/views/tree/UView.h"

class UCursor;

class UCursorView : public UView {
  CM_DECLARE_CLASS_NAME(UCursorView, UView)

 public:
  // Takes a reference of its own on the cursor (which may be null).
  UCursorView(const URectCoords& frame, UCursor* cursor, const char* name = nullptr);
  UCursorView(const UCursorView& other);
  ~UCursorView() override;

  UCursor* getCursor() const { return cursor; }

  // Hands the controller a new reference on the cursor with this view as its owner, and answers
  // the controller's result; false without a cursor.
  bool mouseEnter(const UPointCoords& where) override;

 private:
  UCursor* cursor;
};
