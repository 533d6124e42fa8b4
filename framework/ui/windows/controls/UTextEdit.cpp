/*
 * Turns the focus and view events of a text display into the opening and closing of a native edit
 * field held by its cell. Gaining the focus opens the field; losing it, moving, being detached or
 * being destroyed closes it and commits the typed text. Keys typed into the field come back
 * through keyDown, the same route the view uses. The cell keeps plain pointers to this view and
 * its value, so replacing the value means binding it again.
 */
#include "framework/ui/windows/controls/UTextEdit.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

UValue* newTextValue(const char* text) { return new UStringValue(text ? text : ""); }

}  // namespace

UTextEdit::UTextEdit(const URectCoords& frame, int32_t style, UValue* value, const char* name, int32_t fieldWidth)
    : UTextDisplay(frame, style, value, name, fieldWidth) {
  setUp();
}

UTextEdit::UTextEdit(const URectCoords& frame, int32_t style, const char* initialText, const char* name,
                     int32_t fieldWidth)
    : UTextDisplay(frame, style, nullptr, name, fieldWidth) {
  UValue* text = newTextValue(initialText);
  // The base setter is enough, since setUp binds the cell right after.
  UTextDisplay::setValue(text);
  text->release();
  setUp();
}

UTextEdit::UTextEdit(const UTextEdit& other) : UTextDisplay(other), cell(other.cell) { cell.bind(this, getValue()); }

UTextEdit::~UTextEdit() {
  // The commit calls back into the owner, so it runs while this object is still whole.
  if (cell.isEditing()) cell.endEdit();
}

void UTextEdit::setUp() {
  setWantsFocus(!(style & kEditOnDoubleClick));
  cell.bind(this, getValue());
  cell.setFlag(UTextEditCell::kLive, (style & kLive) != 0);
  if (!(style & kFollowFrameWidth)) sizeToFit();
}

void UTextEdit::setStyle(int32_t newStyle) {
  UTextDisplay::setStyle(newStyle);
  setWantsFocus(!(newStyle & kEditOnDoubleClick));
  cell.setFlag(UTextEditCell::kLive, (newStyle & kLive) != 0);
}

void UTextEdit::getText(CmStr& out) const { out = cell.getText().c_str(); }

void UTextEdit::setText(const char* text) { cell.setText(text); }

void UTextEdit::setValue(UValue* newValue) {
  UTextDisplay::setValue(newValue);
  // Binding renews the stored text but not an open field, so the end of the edit compares with the
  // new value's text.
  cell.bind(this, getValue());
}

bool UTextEdit::draw(const URectCoords& update) {
  if (!cell.isEditing()) return UTextDisplay::draw(update);
  cell.drawBackground(URect(getWidth(), getHeight()));
  return true;
}

int32_t UTextEdit::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) return UControl::handleMessage(message);
  if (message.isMessage("SyncValue")) {
    if (!cell.isEditing() || !getValue()) return 0;
    getValue()->editText(cell.getText().c_str());
    return 1;
  }
  if (cell.handleMessage(message) == 1) return 1;
  return UTextDisplay::handleMessage(message);
}

bool UTextEdit::mouseDown(const UPointCoords& where) {
  (void)where;
  if (style & kEditOnDoubleClick) {
    auto* controller = dynamic_cast<UController*>(UControllerFacade::get());
    if (!controller || !controller->isDoubleClick()) return false;
  }
  // A click inside an open field ends here with false, which lets the native control place the
  // caret.
  if (isFocused() || cell.isEditing()) return false;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return false;
  controller->setFocusView(this);
  return controller->getFocusView() == this;
}

bool UTextEdit::mouseEnter(const UPointCoords& where) {
  UTextDisplay::mouseEnter(where);
  return true;
}

void UTextEdit::redraw(const URectCoords& rect) {
  if (!cell.refreshFromValue()) UTextDisplay::redraw(rect);
}

bool UTextEdit::keyDown(const UKeyCode& key) { return cell.keyDown(key); }

bool UTextEdit::keyUp(const UKeyCode& key) {
  if (key.virtualKey != UKeyCode::kDelete) return UTextDisplay::keyUp(key);
  // Delete produces no WM_CHAR, after which the cell passes live text on, so its release does
  // that.
  cell.textChanged();
  return true;
}

void UTextEdit::focusGained() {
  // These three are read when the focus arrives, so a style change during an edit counts from the
  // next one.
  cell.setFlag(UTextEditCell::kReturnKeepsFocus, (style & kReturnKeepsFocus) != 0);
  cell.setFlag(UTextEditCell::kReturnAlwaysNotifies, (style & kReturnAlwaysNotifies) != 0);
  cell.setFlag(UTextEditCell::kReturnClosesWindow, (style & kReturnClosesWindow) != 0);
  cell.beginEdit(getTextFont(), background, alignment);
}

void UTextEdit::focusLost() { cell.endEdit(); }

void UTextEdit::moved() {
  // The field is placed once, in beginEdit, and does not follow the view.
  cell.endEdit();
  UTextDisplay::moved();
}

void UTextEdit::attached(UView* parent) {
  if (UValue* v = getValue()) cell.bind(this, v);
  UTextDisplay::attached(parent);
}

void UTextEdit::detached(UView* parent) {
  cell.endEdit();
  UTextDisplay::detached(parent);
}
