/*
 * Gives a neutral answer for each hook of a cell source, so that a subclass overrides just the
 * ones it needs. The view that takes a cell source announces itself through setView, and the
 * colour helpers use that pointer to reach the client, where the list colours live. Without a view
 * a colour is not stored, and reading one gives a default colour.
 */
#include "framework/ui/widgets/UMatrixDef.h"

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UMatrixView.h"

bool UMatrixDef::prepareRows() { return true; }

bool UMatrixDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  (void)device;
  (void)cell;
  (void)column;
  (void)row;
  return true;
}

bool UMatrixDef::drawRowBackground(UDrawDevice& device, const URectCoords& rowRect, int32_t row) {
  (void)device;
  (void)rowRect;
  (void)row;
  return false;
}

bool UMatrixDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)cell;
  (void)column;
  (void)row;
  (void)byKeyboard;
  return false;
}

// A false answer makes pressOnCell end the press, and makes navigateCursor look further on in the
// same direction.
bool UMatrixDef::canFocusCell(int32_t column, int32_t row) {
  (void)column;
  (void)row;
  return true;
}

bool UMatrixDef::cellPressed(int32_t row, int32_t column, bool onCell) {
  (void)row;
  (void)column;
  (void)onCell;
  return true;
}

void UMatrixDef::attached() {}

bool UMatrixDef::rowSelected(int32_t row) {
  (void)row;
  return true;
}

bool UMatrixDef::rowDeselected(int32_t row) {
  (void)row;
  return true;
}

// With kDefSelection, a subclass that does not override this shows every row as selected.
bool UMatrixDef::isRowSelected(int32_t row) {
  (void)row;
  return true;
}

void UMatrixDef::rowFocused(int32_t row) { (void)row; }

bool UMatrixDef::reservedQuery1() { return true; }
bool UMatrixDef::reservedQuery2() { return true; }

int32_t UMatrixDef::dragEnter(CmObject* data, int32_t column, int32_t row) {
  (void)data;
  (void)column;
  (void)row;
  return 0;
}

bool UMatrixDef::drop(CmObject* data, int32_t column, int32_t row) {
  (void)data;
  (void)column;
  (void)row;
  return false;
}

// False passes the key on to type-ahead and then to the client's own handling.
bool UMatrixDef::keyDown(const UKeyCode& key) {
  (void)key;
  return false;
}

bool UMatrixDef::mouseMove(int32_t column, int32_t row) {
  (void)column;
  (void)row;
  return false;
}

const char* UMatrixDef::getRowText(int32_t row) {
  (void)row;
  return nullptr;
}

void UMatrixDef::beginDraw() {}
void UMatrixDef::nextRow() {}
void UMatrixDef::endDraw() {}

void UMatrixDef::setView(UMatrixView* newView) { view = newView; }

// Stores the colour without a redraw, so it shows when the rows are next painted.
void UMatrixDef::setListColor(int32_t index, const UColor& color) {
  if (view && view->getMatrixClient()) view->getMatrixClient()->setListColor(index, color);
}

void UMatrixDef::setListColor(int32_t index, const char* skinColorName) {
  UScheme* scheme = UScheme::getCurrent();
  UColor color;
  if (scheme && skinColorName && scheme->findSkinColor(skinColorName, color)) setListColor(index, color);
}

UColor UMatrixDef::getListColor(int32_t index) const {
  if (view && view->getMatrixClient()) return view->getMatrixClient()->getListColor(index);
  return UColor();
}
