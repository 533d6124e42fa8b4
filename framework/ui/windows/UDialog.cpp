/*
 * Builds a dialog as a parentless native window that shares the document windows' class, procedure
 * and style mapping, and places it in the document plane. Construction makes the native window
 * first, then reads frame and bounds back from it, so the view holds what the system really gave.
 */
#include "framework/ui/windows/UDialog.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace ui = plat::ui;

UDialog::UDialog(const URectCoords& frame, uint32_t windowStyle, const char* title)
    : UWindow(frame, windowStyle | kDialogStyle, title) {
  createNativeWindow();
  readFrameFromNative();
  readBoundsFromNative();
  joinPlane(UDesktop::kDocumentPlane);
  UScheme::setCurrent(UScheme::getDialog());
}

UDialog::~UDialog() { destroyKindWindow(); }

bool UDialog::createNativeWindow() {
  if (!createKindWindow("QuillmarkDocWindowClass", UDocWindow::nativeStyleOf(style, true),
                        UDocWindow::nativeExStyleOf(style, true), ui::Hwnd(), &UDocWindow::windowProc))
    return false;
  createToolTipControl();
  ui::bringWindowToTop(handle);
  ui::sendMessage(handle, ui::WM_NCACTIVATE, 1, 0);
  return true;
}

void UDialog::activate() {
  activateInDocumentPlane(this);
  activate(true);
}

void UDialog::deactivate() { activate(false); }

UScheme* UDialog::getScheme() const { return UScheme::getDialog(); }

// The window's own handling comes first, and 0 means not taken. A context menu request stops here,
// and so does a message when the owner is missing or is the desktop.
int32_t UDialog::handleMessage(FMessage& message) {
  const int32_t answer = UWindow::handleMessage(message);
  if (answer != 0 || message.isMessage("ContextMenu")) return answer;
  UWindow* up = getOwner();
  if (!up || up->isKindOf("UDesktop")) return answer;
  return up->handleMessage(message);
}
