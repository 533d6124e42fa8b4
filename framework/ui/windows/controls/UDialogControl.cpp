/*
 * Turns changes in the view's place, title, enabled state and focus into calls on the native child
 * window. Moves and changed bounds lead to placeNativeWindow, which positions the child and ends
 * in syncNativeVisibility, where the view's clipping decides whether the child shows. Calls on the
 * child are skipped while nativeWindow is null, though the title is kept meanwhile.
 */
#include "framework/ui/windows/controls/UDialogControl.h"

#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Windows versions after XP no longer repaint a moved child on their own.
constexpr int32_t kRepaintsMovedChildrenUpTo = 5;

bool hasVisibleStyle(ui::Hwnd hwnd) { return (ui::getWindowLong(hwnd, ui::GWL_STYLE) & ui::WS_VISIBLE) != 0; }

}  // namespace

bool UDialogControl::drawBackground(const URectCoords& update) {
  (void)update;
  return true;
}

void UDialogControl::redraw(const URectCoords& rect) { (void)rect; }

bool UDialogControl::invalidate(const URectCoords& rect) {
  (void)rect;
  if (nativeWindow) ui::invalidateRect(nativeWindow, nullptr, true);
  return true;
}

void UDialogControl::focusGained() {
  if (!nativeWindow) return;
  if (!getValue() || getValue()->isEnabled()) ui::setFocus(nativeWindow);
}

void UDialogControl::focusLost() {
  if (nativeWindow) ui::setFocus(ui::getForegroundWindow());
}

void UDialogControl::setTitle(const char* text) {
  title = text ? text : "";
  if (nativeWindow) ui::setWindowText(nativeWindow, title.text());
}

void UDialogControl::enable(bool state) {
  UControl::enable(state);
  if (nativeWindow) ui::enableWindow(nativeWindow, state);
}

void UDialogControl::moved() {
  UControl::moved();
  placeNativeWindow();
}

bool UDialogControl::sizeChanged(const URectCoords& oldBounds) {
  const bool result = UControl::sizeChanged(oldBounds);
  // With equal bounds the child need not move, but the part of the view on screen may differ, so
  // visibility is still checked.
  if (getBounds().isNotEqual(oldBounds))
    placeNativeWindow();
  else
    syncNativeVisibility();
  return result;
}

void UDialogControl::placeNativeWindow() {
  if (!nativeWindow) return;
  // The child is placed in window coordinates, so the view's own origin is translated first.
  UPointCoords at{0, 0};
  localToWindow(at);
  const bool visible = hasVisibleStyle(nativeWindow);
  ui::moveWindow(nativeWindow, at.x, at.y, getWidth(), getHeight(), visible);
  UWindow* window = controls::windowOf(*this);
  if (visible && window && window->isVisible()) {
    if (UController::getOSVersion() > kRepaintsMovedChildrenUpTo) ui::invalidateRect(nativeWindow, nullptr, true);
    if (!isDrawDeferred()) ui::updateWindow(nativeWindow);
  }
  syncNativeVisibility();
}

void UDialogControl::syncNativeVisibility() {
  if (!nativeWindow) return;
  URectCoords visibleRect;
  const bool onScreen = getVisibleRect(visibleRect);
  // The style bit is the child's own and stays set under a hidden parent, so showWindow is called
  // just when that state has to change.
  if (onScreen != hasVisibleStyle(nativeWindow)) ui::showWindow(nativeWindow, onScreen ? ui::SW_SHOW : ui::SW_HIDE);
}
