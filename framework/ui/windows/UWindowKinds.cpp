// What the window kinds share: their creation, their planes and the table of their classes.
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UFullScreenWindow.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DragDrop.h"

namespace ui = plat::ui;

namespace {

struct KindClass {
  const char* name;
  ui::WndProc proc;
};

// procForClass searches these names by exact spelling, so a kind that is renamed or missing here
// falls back to the default procedure. createKindWindow also compares with the popup name, which
// must be changed in both places.
constexpr KindClass kKindClasses[] = {
    {"QuillmarkDocWindowClass", &UDocWindow::windowProc},
    {"QuillmarkPanelWindowClass", &UPanel::windowProc},
    {"QuillmarkPopupWindowClass", &UPopupWindow::windowProc},
    {"QuillmarkFullScreenWindowClass", &UFullScreenWindow::windowProc},
    {"QuillmarkModalWindowClass", &UModalDialog::windowProc},
};

}  // namespace

namespace {
UWindow::DropTargetFactory& dropTargetFactory() {
  static UWindow::DropTargetFactory installed = nullptr;
  return installed;
}
}  // namespace

// Hands back the factory it replaces, so a caller can put it back later. Null is allowed and stops
// the making of new targets.
UWindow::DropTargetFactory UWindow::setDropTargetFactory(DropTargetFactory factory) {
  const DropTargetFactory previous = std::exchange(dropTargetFactory(), factory);
  // The frame was made before the factory came and may outlive it: its target follows.
  if (UController::instance) UController::instance->registerFrameDropTarget();
  return previous;
}

ui::DropTarget* UWindow::makeDropTarget(UWindow& window) {
  const DropTargetFactory factory = dropTargetFactory();
  return factory ? factory(window) : nullptr;
}

// Can be called again: a window that has its target answers true at once. Without a native window
// or a factory it answers false and changes nothing, so it can be tried again later.
bool UWindow::registerDropTarget() {
  if (nativeDropTarget) return true;
  const DropTargetFactory factory = dropTargetFactory();
  if (!handle || !factory) return false;
  nativeDropTarget = factory(*this);
  // A target the system refuses is deleted and the field emptied, or the next call would take it
  // for a registered one.
  if (nativeDropTarget && ui::registerDragDrop(handle, nativeDropTarget) != S_OK) delete std::exchange(nativeDropTarget, nullptr);
  return nativeDropTarget != nullptr;
}

ui::WndProc UWindow::procForClass(std::string_view className) {
  for (const KindClass& k : kKindClasses)
    if (className == k.name) return k.proc;
  return &ui::defWindowProc;
}

// The bits add up: kCaption with kResizable gives WS_CAPTION and WS_THICKFRAME, while either
// kOpacityStored or kCaptionSysMenu brings both the caption and the system menu.
uint32_t UWindow::nativeStyleBits(uint32_t windowStyle) {
  uint32_t native = 0;
  if (windowStyle & (kOpacityStored | kCaptionSysMenu)) native |= ui::WS_CAPTION | ui::WS_SYSMENU;
  if (windowStyle & kCaption) native |= ui::WS_CAPTION;
  if (windowStyle & kResizable) native |= ui::WS_THICKFRAME;
  if (windowStyle & kMaximizable) native |= ui::WS_MAXIMIZEBOX;
  if (windowStyle & kMinimizable) native |= ui::WS_MINIMIZEBOX;
  return native;
}

// The frame is the client area's place on the screen, and the native window is made larger by its
// borders. With borders of 8 and a top of 31, a frame of 100,100,500,400 becomes 92,69,508,408, so
// the window is created 416 by 339.
bool UWindow::createKindWindow(const char* className, uint32_t nativeStyle, uint32_t exStyle, ui::Hwnd parentOrOwner,
                               ui::WndProc proc) {
  const URect& f = getFrame();
  ui::Rect r{f.left, f.top, f.right, f.bottom};
  ui::adjustWindowRectEx(r, nativeStyle, false, exStyle);
  const ui::Hwnd hwnd = ui::createWindowEx(exStyle, className, getName() ? getName() : "", nativeStyle, r.left, r.top,
                                           r.width(), r.height(), parentOrOwner);
  if (!hwnd) return false;
  // The handle must be set before registerDropTarget, which gives up without one. The frame change
  // at the end makes the system ask for the client area again, and the WM_NCCALCSIZE answer then
  // takes off the inset.
  setHandle(hwnd);
  // Popups take no drops.
  if (std::string_view(className) != "QuillmarkPopupWindowClass") registerDropTarget();
  // The class may still run the layer's default procedure.
  if (reinterpret_cast<ui::WndProc>(ui::getWindowLong(hwnd, ui::GWL_WNDPROC)) != proc)
    ui::setWindowLong(hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(proc));
  // The client inset is known now that the window carries this object.
  if (const ui::Rect inset = getClientInset(); inset.left || inset.top || inset.right || inset.bottom)
    ui::setWindowPos(hwnd, ui::Hwnd(), 0, 0, 0, 0,
                     ui::SWP_FRAMECHANGED | ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  return true;
}

// Made once per native window, which owns it. The control learns of the mouse only through
// relayToToolTip, which does nothing until this has run.
void UWindow::createToolTipControl() {
  if (!handle || tooltipHandle) return;
  tooltipHandle = ui::createWindowEx(0, "tooltips_class32", "", ui::WS_POPUP | ui::TTS_NOPREFIX | ui::TTS_ALWAYSTIP,
                                     ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, handle);
  if (tooltipHandle)
    ui::setWindowPos(tooltipHandle, ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOACTIVATE | ui::SWP_NOMOVE | ui::SWP_NOSIZE);
}

// The document plane takes dialogs and document windows alike, so the class decides which list of
// the controller the window joins. An unknown plane, or no controller, leaves the window unlisted.
void UWindow::joinPlane(int32_t plane) {
  UController* c = UController::instance;
  if (!c) return;
  switch (plane) {
    case UDesktop::kDocumentPlane:
      if (isKindOf("UDialog"))
        c->addDialog(this);
      else
        c->addDocWindow(this);
      break;
    case UDesktop::kPanelPlane: c->addPanel(this); break;
    case UDesktop::kPopupPlane: c->addPopup(this); break;
    case UDesktop::kFullScreenPlane: c->addFullScreenWindow(this); break;
    default: break;
  }
}

// The order matters: detached runs while the native window still exists, then the user data is
// cleared so that messages sent during destruction do not lead back to this object through it. The
// handle field is emptied before destroyWindow, so a nested call returns at once.
void UWindow::destroyKindWindow(bool refocusFrame) {
  if (!handle) return;
  if (isVisible()) detached(nullptr);
  const ui::Hwnd native = handle;
  ui::setWindowLong(native, ui::GWL_USERDATA, 0);
  if (tooltipHandle) ui::destroyWindow(std::exchange(tooltipHandle, ui::Hwnd()));
  sizeGrip = ui::Hwnd();
  setHandle(ui::Hwnd());
  ui::destroyWindow(native);
  UController* c = UController::instance;
  // The frame gets the focus only if the destruction left it with no window of this thread; a
  // window that has already taken it keeps it.
  if (refocusFrame && c && c->getFrameWindow() && !ui::getFocus()) ui::setFocus(c->getFrameWindow());
}

// A window already in front is left alone, so it is not activated again. Otherwise it is raised
// first and then activated through the controller.
void UWindow::activateInPlane(UWindow* window, int32_t plane) {
  UDesktop* desktop = UDesktop::getDesktop();
  UWindowPlane* p = desktop ? desktop->getPlane(plane) : nullptr;
  if (!window || !p || p->getFront() == window) return;
  p->bringToFront(window);
  if (UController* c = UController::instance) c->activateWindow(window);
}

void UWindow::activateInDocumentPlane(UWindow* window) { activateInPlane(window, UDesktop::kDocumentPlane); }
