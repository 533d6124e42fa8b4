// The shared window message handler, and the window's mouse and key handling.
#include <algorithm>
#include <string>
#include <utility>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UDialogControl.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiConstants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Menu.h"

namespace ui = plat::ui;

namespace {

// True only while a WM_SIZE that came with Shift held is being handled, unless set from outside;
// handleSize puts the earlier value back.
bool shiftResizeFlag = false;
// These hooks serve all windows of the process. Each is tested before it is called, so a null one
// just leaves its feature out.
UWindow::HelpOpener helpOpener = nullptr;
// Its second argument tells the kind of event: 0 for a press, 1 for a release and 2 for a move.
UWindow::MacroRecorder macroRecorder = nullptr;
UWindow::SkinMouseHooks skinMouseHooks;
UWindow::ContextMenuOpener contextMenuOpener = nullptr;

UController* windowController() { return UController::instance; }

// The top bit of the key state makes the value negative while the key is down. The state is that
// of the message being handled, not of the keyboard at this instant.
bool keyHeld(uint32_t vk) { return ui::getKeyState(vk) < 0; }

// Both halves are read as signed, since a captured mouse can be left of or above the client area:
// 0xFFFF in the low word is x = -1.
UPointCoords pointOf(intptr_t lParam) { return UPointCoords{ui::getXLParam(lParam), ui::getYLParam(lParam)}; }

// The views under a window point, root first, deepest last.
std::vector<UView*> viewsUnder(UView* root, UPointCoords where) {
  // The root enters the chain untested, so for a root that is not null the chain is never empty
  // and back() may be used on it even when the point lies outside.
  std::vector<UView*> chain;
  for (UView* level = root; level;) {
    chain.push_back(level);
    UView* next = nullptr;
    const std::vector<UView*> subviews = level->getSubviews();
    // Searched from the last subview to the first, so where two overlap the later one wins. Only
    // that one is followed down: with A and B both under the point, the chain goes root, B and on
    // into B's subviews.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
      // The conversion writes to its argument, so each subview gets a fresh copy and `where` stays
      // in window coordinates for the next level.
      UPointCoords local = where;
      (*it)->windowToLocal(local);
      if ((*it)->isVisible() && (*it)->containsPoint(local)) {
        next = *it;
        break;
      }
    }
    level = next;
  }
  return chain;
}

// Holds a window while one of its messages is handled: closing inside a handler releases the
// window's own reference, which must not free it under the handler.
class Retained {
 public:
  explicit Retained(UWindow* window) : window(window) {
    if (window) window->addRef();
  }
  ~Retained() {
    if (window) window->release();
  }
  Retained(const Retained&) = delete;
  Retained& operator=(const Retained&) = delete;

 private:
  UWindow* window;
};

}  // namespace

bool UWindow::shiftResizing() { return shiftResizeFlag; }
void UWindow::setShiftResizing(bool on) { shiftResizeFlag = on; }
void UWindow::setHelpOpener(HelpOpener opener) { helpOpener = opener; }
void UWindow::setMacroRecorder(MacroRecorder recorder) { macroRecorder = recorder; }
void UWindow::setContextMenuOpener(ContextMenuOpener opener) { contextMenuOpener = opener; }
void UWindow::setSkinMouseHooks(const SkinMouseHooks& hooks) { skinMouseHooks = hooks; }
const UWindow::SkinMouseHooks& UWindow::getSkinMouseHooks() { return skinMouseHooks; }

// Answers -1 when the message is left to the kind's default procedure; other values are the
// message's result. The controller sees each message first and can end it here, and WM_DESTROY is
// dealt with without taking a reference to the window.
intptr_t UWindow::handleWindowMessage(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  UController* c = windowController();
  if (c && c->handleKeyMessage(hwnd, msg, wParam, lParam)) return 0;
  if (msg == ui::WM_DESTROY) {
    if (UWindow* window = fromHandle(hwnd)) {
      if (window->controlBrush) ui::deleteObject(std::exchange(window->controlBrush, ui::Hbrush()));
    }
    return 0;
  }
  UWindow* window = fromHandle(hwnd);
  // A window whose last reference went is being destroyed: what its native window still reports
  // on the way (the focus leaving a field as the field's window goes) has no one left to hear it,
  // and holding it again would destroy it a second time.
  if (!window || window->getRefCount() <= 0) return -1;
  Retained hold(window);
  return window->dispatchWindowMessage(msg, wParam, lParam);
}

intptr_t UWindow::dispatchWindowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  UController* c = windowController();
  switch (msg) {
    case ui::WM_MOVE:
      moved();
      return -1;
    case ui::WM_SIZE:
      return handleSize(wParam, lParam);
    case ui::WM_ACTIVATE:
      return handleActivate(wParam);
    case ui::WM_PAINT: {
      ui::Rect pending;
      if (!ui::getUpdateRect(handle, &pending, false)) return 0;
      setPainting(true);
      // The system sends WM_PAINT again as long as part of the window is invalid, so a held paint
      // must still validate it, or the message would come back without end.
      if (isPaintHeld()) {
        // A full redraw is pending: nothing is drawn until it comes.
        ui::validateRect(handle, nullptr);
      } else {
        redraw(options().offscreenDrawing);
      }
      setPainting(false);
      return 0;
    }
    case ui::WM_CLOSE:
      requestClose();
      return 0;
    case ui::WM_SETCURSOR:
      return handleSetCursor(lParam);
    case ui::WM_ERASEBKGND:
      // Claims the background is erased, so the system does not fill it before the paint and cause
      // flicker.
      return 1;
    case ui::WM_MOUSEACTIVATE: {
      if (!c) return -1;
      UWindow* modal = c->getModalWindow();
      UDesktop* desktop = UDesktop::getDesktop();
      UWindow* modalDialog = desktop ? desktop->getModalPlaneFront() : nullptr;
      UWindow* frontPopup = desktop ? desktop->getPopupPlane()->getFront() : nullptr;
      // Past this test a modal dialog is in front and this window is neither it, nor the
      // controller's modal window, nor the front popup. The click is then eaten without activating
      // this window. Outside MDI mode the frame is still activated if the application was in the
      // background, so the click at least brings the program forward.
      if (!modalDialog || modalDialog == this || modal == this || frontPopup == this) return -1;
      if (c->getMode() != UController::kMdiMode && !c->isAppActive()) ui::setActiveWindow(c->getFrameWindow());
      return ui::MA_NOACTIVATEANDEAT;
    }
    case ui::WM_GETMINMAXINFO:
      return handleMinMaxInfo(lParam);
    case ui::WM_COMMAND:
      return handleCommand(wParam, lParam);
    case ui::WM_SYSCOMMAND:
      return handleSysCommand(wParam);
    case ui::WM_HSCROLL:
    case ui::WM_VSCROLL: {
      const auto bar = ui::Hwnd::fromRaw(static_cast<uint64_t>(lParam));
      if (auto* object = reinterpret_cast<CmObject*>(ui::getWindowLong(bar, ui::GWL_USERDATA));
          object && object->isKindOf("UScrollBar")) {
        FMessage scroll("NativeScroll");
        scroll.setInt("Code", ui::loWord(wParam));
        // The high word is read as signed, so a position below zero survives: 0xFFFF arrives as -1
        // and not as 65535.
        scroll.setInt("Position", static_cast<int16_t>(ui::hiWord(wParam)));
        object->handleMessage(scroll);
      }
      return 0;
    }
    case ui::WM_INITMENUPOPUP:
      // A menu of the bar drops down: its states are asked for at the last moment.
      if (menuBar) {
        FMessage select("MenuSelectNative");
        select.setInt("Menu", static_cast<int64_t>(ui::getMenu(handle).raw()));
        select.setInt("SubMenu", static_cast<int64_t>(wParam));
        menuBar->handleMessage(select);
      }
      return -1;
    case ui::WM_MENUSELECT:
      if (menuBar) {
        FMessage select("MenuSelectNative");
        select.setInt("Item", ui::loWord(wParam));
        select.setInt("Menu", lParam);
        menuBar->handleMessage(select);
      }
      return -1;
    case ui::WM_CTLCOLOREDIT:
    case ui::WM_CTLCOLORBTN:
    case ui::WM_CTLCOLORSTATIC:
      return handleControlColour(msg, wParam, lParam);
    case ui::WM_DRAWITEM:
      return handleDrawItem(lParam);
    case ui::WM_MOUSEMOVE:
      // The skin hook runs before the window's own handling here, as it does for presses and
      // releases.
      if (skinMouseHooks.trackMouse) skinMouseHooks.trackMouse(*this, pointOf(lParam));
      mouseMove(pointOf(lParam));
      relayToToolTip(msg, wParam, lParam);
      return -1;
    case ui::WM_LBUTTONDOWN:
    case ui::WM_RBUTTONDOWN:
    case ui::WM_MBUTTONDOWN:
    case ui::WM_LBUTTONUP:
    case ui::WM_RBUTTONUP:
    case ui::WM_MBUTTONUP:
      handleMouseButton(msg, lParam);
      if (msg == ui::WM_LBUTTONDOWN || msg == ui::WM_RBUTTONDOWN || msg == ui::WM_MBUTTONDOWN) {
        // The button mask of the message.
        (void)wParam;
      }
      return -1;
    case ui::WM_MOUSEWHEEL:
      return handleWheel(wParam, lParam);
    case ui::WM_ENTERSIZEMOVE:
      sizeStart();
      return -1;
    case ui::WM_EXITSIZEMOVE:
      sizeEnd();
      return -1;
    case ui::WM_QUERYNEWPALETTE:
    case ui::WM_PALETTECHANGED:
      return 0;
    case ui::WM_APPCOMMAND: {
      UKeyCode key;
      // `key` is filled in by the translation, so dispatchKeyDown may only run after that has
      // succeeded. The answer 1 tells the system that the command was used; otherwise it goes on
      // to the default procedure.
      if (c && UController::translateAppCommand(static_cast<int32_t>(ui::getAppCommandLParam(lParam)),
                                                ui::getKeyStateLParam(lParam), key) &&
          c->dispatchKeyDown(key))
        return 1;
      return -1;
    }
    // lParam points either to a rectangle or to a larger structure that begins with one, depending
    // on wParam, so this one cast fits both forms. Answering 0 makes the changed rectangle the
    // client area: with a top inset of 30, a proposed 100,100,500,400 becomes 100,130,500,400.
    case ui::WM_NCCALCSIZE: {
      // The layer proposes the whole window as the client area when the window is made and at
      // each size change; a window that keeps a band takes its inset off it.
      auto* proposed = reinterpret_cast<ui::Rect*>(lParam);
      const ui::Rect inset = getClientInset();
      if (!proposed || (!inset.left && !inset.top && !inset.right && !inset.bottom)) return -1;
      proposed->left += inset.left;
      proposed->top += inset.top;
      proposed->right -= inset.right;
      proposed->bottom -= inset.bottom;
      return 0;
    }
    default:
      return -1;
  }
}

intptr_t UWindow::handleSize(uintptr_t wParam, intptr_t lParam) {
  const bool shift = keyHeld(ui::VK_SHIFT);
  // Saved and put back at the end, because showWindow and sizeChanged can bring another size
  // message inside this one, and the inner call must not clear the flag for the outer.
  const bool before = shiftResizeFlag;
  if (shift) shiftResizeFlag = true;
  intptr_t result = -1;
  const auto kind = static_cast<uint32_t>(wParam);
  if (kind == ui::SIZE_MINIMIZED) {
    // A window that may not be minimized is restored at once. That brings a size message of its
    // own, so this one answers 0 and skips the size reading below; a refused maximize works the
    // same way.
    if (!(style & kMinimizable)) {
      ui::showWindow(handle, ui::SW_RESTORE);
      result = 0;
    } else if (!isMinimized()) {
      setMinimizedState(true);
    }
  } else if (kind == ui::SIZE_RESTORED) {
    // The state flags change before the new size is read, so code reached through sizeChanged
    // already sees the window as restored or maximized.
    if (isMinimized()) setMinimizedState(false);
    if (isMaximized()) setMaximizedState(false);
  } else if (kind == ui::SIZE_MAXIMIZED) {
    if (!(style & kMaximizable)) {
      ui::showWindow(handle, ui::SW_RESTORE);
      result = 0;
    } else if (!isMaximized()) {
      setMaximizedState(true);
    }
  }
  // Minimizing is left out because its size is not the window's real one; the bounds from before
  // stay in place for the restore.
  if (result == -1 && kind != ui::SIZE_MINIMIZED) {
    const int32_t w = ui::loWord(static_cast<uintptr_t>(lParam));
    const int32_t h = ui::hiWord(static_cast<uintptr_t>(lParam));
    if (w != getWidth() || h != getHeight()) {
      // Copied before the fields are read again, since sizeChanged needs the bounds from before
      // the change.
      const URect oldBounds(getBounds());
      // A resize that keeps the corner brings no move message: the frame is read here too.
      readFrameFromNative();
      readBoundsFromNative();
      sizeChanged(oldBounds);
    }
    placeSizeGrip();
  }
  shiftResizeFlag = before;
  return result;
}

void UWindow::placeSizeGrip() {
  if (!sizeGrip) return;
  // Both the framework's flag and the native state are asked, as one may change before the other
  // during a size message. A maximized window has no corner to drag, so its grip is hidden.
  if (isMaximized() || ui::isZoomed(handle)) {
    ui::showWindow(sizeGrip, ui::SW_HIDE);
    return;
  }
  if (!ui::isWindowVisible(sizeGrip)) ui::showWindow(sizeGrip, ui::SW_SHOWNA);
  ui::Rect client;
  ui::getClientRect(handle, client);
  const int32_t grip = ui::getSystemMetrics(ui::SM_CXHSCROLL);
  // The grip is a square in the bottom right corner: with a client area of 400 by 300 and a system
  // size of 17 it goes to 383,283.
  ui::setWindowPos(sizeGrip, ui::Hwnd(), client.width() - grip, client.height() - grip, grip, grip, ui::SWP_NOZORDER);
  ui::invalidateRect(sizeGrip, nullptr, true);
}

intptr_t UWindow::handleActivate(uintptr_t wParam) {
  UController* c = windowController();
  const uint32_t how = ui::loWord(wParam);
  // Activation by keyboard or program is sent on to the front modal dialog when there is one.
  // Activation by click is not checked here, since WM_MOUSEACTIVATE has already turned away clicks
  // on windows under a modal dialog.
  if (how == ui::WA_ACTIVE) {
    if (!isKindOf("UPopupWindow") && c && c->getMode() != UController::kMdiMode) {
      UDesktop* desktop = UDesktop::getDesktop();
      UWindow* modal = desktop ? desktop->getModalPlaneFront() : nullptr;
      if (modal && modal != this) {
        // The document windows are told to draw their captions as inactive. The messages are
        // posted, so they are handled after this activation has run its course.
        for (UWindow* w : desktop->getDocumentPlane()->getWindows())
          if (w->getHandle()) ui::postMessage(w->getHandle(), ui::WM_NCACTIVATE, 0, 0);
        if (modal->getHandle()) ui::setActiveWindow(modal->getHandle());
        return 0;
      }
    }
    activate();
    return 0;
  }
  if (how == ui::WA_CLICKACTIVE) {
    activate(true);
    return -1;
  }
  deactivate();
  return 0;
}

intptr_t UWindow::handleMinMaxInfo(intptr_t lParam) {
  auto* info = reinterpret_cast<ui::MinMaxInfo*>(lParam);
  if (!info) return -1;
  UController* c = windowController();
  ui::Rect work;
  const bool haveWork = ui::systemParametersInfo(ui::SPI_GETWORKAREA, 0, &work, 0);
  // A minimized window has no useful client area to measure the borders from, so it leaves before
  // dx and dy are worked out.
  if (isMinimized() || ui::isIconic(handle)) {
    if (c && c->getMode() == UController::kApplicationMode && (style & kMaximizeToWorkArea) && haveWork) {
      info->ptMaxSize = ui::Point{work.right, work.bottom};
      return 0;
    }
    return -1;
  }
  ui::Rect outer, client;
  ui::getWindowRect(handle, outer);
  ui::getClientRect(handle, client);
  // The limits are kept for the client area, but the system wants them for the whole window. If
  // the outer size is 416 by 339 and the client 400 by 300, dx is 16 and dy 39, and a minimum
  // width of 200 is reported as 216.
  const int32_t dx = outer.width() - client.width();
  const int32_t dy = outer.height() - client.height();
  // A normalRect that is not empty decides the maximized size, ahead of the work area.
  if (!normalRect.isEmpty()) {
    info->ptMaxSize = ui::Point{normalRect.width() + dx, normalRect.height() + dy};
  } else if ((style & kMaximizeToWorkArea) && haveWork) {
    info->ptMaxSize = ui::Point{work.right, work.bottom};
  }
  // left and top hold the smallest size, right and bottom the largest; a left of 0 or less means
  // no limits are set.
  if (sizeLimits.left > 0) {
    const URectCoords desktop = UDesktop::getDesktopRect();
    int32_t maxW = sizeLimits.right, maxH = sizeLimits.bottom;
    // Only a limit above twice the desktop is cut down, and then to the desktop itself: on a width
    // of 1920 a maximum of 5000 becomes 1920, while 3000 stays.
    if (maxW > 2 * desktop.width()) maxW = desktop.width();
    if (maxH > 2 * desktop.height()) maxH = desktop.height();
    info->ptMinTrackSize = ui::Point{sizeLimits.left + dx, sizeLimits.top + dy};
    info->ptMaxTrackSize = ui::Point{maxW + dx, maxH + dy};
  }
  return 0;
}

intptr_t UWindow::handleCommand(uintptr_t wParam, intptr_t lParam) {
  UController* c = windowController();
  const uint32_t code = ui::hiWord(wParam);
  const auto item = ui::Hwnd::fromRaw(static_cast<uint64_t>(lParam));
  // The user data of a child window is taken for a CmObject pointer without a check, so our
  // controls must store exactly that type there, or zero.
  auto* object = item ? reinterpret_cast<CmObject*>(ui::getWindowLong(item, ui::GWL_USERDATA)) : nullptr;
  // The high word is 0 both for a menu choice and for a button click, so that case goes on to look
  // at the object. Other codes are notifications from a control and are dropped when it has no
  // object of ours.
  if (code != 0) {
    if (!object) return 0;
    if (code == 1) {
      FMessage changed("Selection Changed");
      object->handleMessage(changed);
    } else if (code == 3) {
      auto* view = dynamic_cast<UView*>(object);
      if (view && view->wantsFocus()) setFocusView(view);
    }
    return 0;
  }
  if (object && object->isKindOf("UControl")) {
    auto* control = static_cast<UView*>(object);
    // A radio button passes the click to its group, so the focus, the mouse position and the press
    // below are all the group's.
    if (UView* parent = control->getParent(); parent && parent->isKindOf("URadioGroup")) control = parent;
    if (c) c->resetDoubleClick();
    // Held across the press, because its handler may close the dialog and release the control.
    control->addRef();
    UPointCoords where = control->getMousePosition();
    if (control->wantsFocus()) setFocusView(control);
    control->mouseDown(where);
    control->release();
    return 0;
  }
  if (menuBar) {
    activate();
    FMessage command("MenuCommand");
    command.setInt("Id", ui::loWord(wParam));
    // A control's notification is no menu choice: the bar is told whose it is.
    command.setInt("Control", static_cast<int64_t>(item.raw()));
    menuBar->handleMessage(command);
  }
  return 0;
}

intptr_t UWindow::handleSysCommand(uintptr_t wParam) {
  const auto id = static_cast<int32_t>(wParam);
  if (id >= kOpacityFirstId && id <= kOpacityLastId) {
    // Each following id means 10 percent less: by this formula 100 gives 1.0, 105 gives (550 -
    // 525) * 2 = 50, so 0.5, and 110 gives 0. The menu ids must fit this scale if they are
    // changed.
    setOpacity(static_cast<float>((550 - 5 * id) * 2) / 100.0f);
    return 0;
  }
  // The system uses the low four bits for itself, so they are masked off before comparing: a
  // double click on the caption sends 0xF032, which becomes SC_MAXIMIZE, 0xF030.
  const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
  // A controller that answers 1 has refused or replaced the action. Answering 0 here keeps the
  // default procedure from carrying it out.
  if (command == ui::SC_MAXIMIZE && tellController("MsgWindowWillMaximize", false) == 1) return 0;
  if (command == ui::SC_MINIMIZE && tellController("MsgWindowWillMinimize", false) == 1) return 0;
  return -1;
}

intptr_t UWindow::handleSetCursor(intptr_t lParam) {
  UController* c = windowController();
  const auto hit = static_cast<int16_t>(ui::loWord(static_cast<uintptr_t>(lParam)));
  const uint32_t mouseMsg = ui::hiWord(static_cast<uintptr_t>(lParam));
  if (hit == ui::HTCLIENT) {
    if (c) c->setCursor(UController::kCurrentCursor, nullptr);
    // Answering 1 stops the default procedure from putting the class cursor back.
    return 1;
  }
  if (hit == ui::HTNOWHERE && (style & (kClickWhileDisabled | kClientMovable))) {
    if (mouseMsg == ui::WM_MOUSEMOVE) {
      if (c) c->setCursor(UCursor::get(5), nullptr);
    } else if (mouseMsg == ui::WM_LBUTTONDOWN && c) {
      c->setMouseEventButtons(1);
      c->resetDoubleClick();
      // The cursor message tells which mouse message caused it but not where, so the position is
      // taken from the message queue, in screen coordinates, and converted for mouseDown.
      const ui::Point screen = ui::getMessagePos();
      UPointCoords local{screen.x, screen.y};
      screenToLocal(local);
      mouseDown(local);
    }
    return 1;
  }
  return -1;
}

// Double clicks and drags are watched around the last press, in screen coordinates.
UPointCoords UWindow::screenPointOf(const UPointCoords& where) const {
  ui::Point p{where.x, where.y};
  ui::clientToScreen(handle, p);
  return UPointCoords{p.x, p.y};
}

intptr_t UWindow::handleMouseButton(uint32_t msg, intptr_t lParam) {
  UController* c = windowController();
  const bool down = msg == ui::WM_LBUTTONDOWN || msg == ui::WM_RBUTTONDOWN || msg == ui::WM_MBUTTONDOWN;
  const UPointCoords where = pointOf(lParam);
  if (down) {
    // A press with the menu key or a Windows key held is ignored altogether. Releases are not
    // filtered this way.
    if (keyHeld(ui::VK_APPS) || keyHeld(ui::VK_LWIN) || keyHeld(ui::VK_RWIN)) return -1;
    if (c) c->getModifierKeys();
    relayToToolTip(msg, 0, lParam);
    // The mask is 1 for left, 2 for middle and 4 for right, and buttons already held are added: a
    // left press with the right button down gives 5, which mouseDown treats as a right click
    // because it tests for 4.
    int32_t buttons = 0;
    if (msg == ui::WM_LBUTTONDOWN || keyHeld(ui::VK_LBUTTON)) buttons |= 1;
    if (msg == ui::WM_RBUTTONDOWN || keyHeld(ui::VK_RBUTTON)) buttons |= 4;
    if (msg == ui::WM_MBUTTONDOWN || keyHeld(ui::VK_MBUTTON)) buttons |= 2;
    if (c) {
      c->setMouseEventButtons(buttons);
      c->resetDoubleClick();
      // Set before mouseDown runs, so that a tracking loop started inside it finds the buttons and
      // the position of this press.
      c->setLastMousePosition(screenPointOf(where));
    }
    if (skinMouseHooks.mouseDown) skinMouseHooks.mouseDown(*this, where);
    mouseDown(where);
    return -1;
  }
  if (c) {
    c->getModifierKeys();
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* modalDialog = desktop ? desktop->getModalPlaneFront() : nullptr;
    // While a modal dialog is in front, releases over other windows are dropped, unless the
    // controller reports a modal window of its own.
    if (modalDialog && modalDialog != this && !c->getModalWindow()) return -1;
  }
  relayToToolTip(msg, 0, lParam);
  if (c) {
    // Unlike a press, a release names only the button that went up, not those still held.
    c->setMouseEventButtons(msg == ui::WM_LBUTTONUP ? 1 : msg == ui::WM_RBUTTONUP ? 4 : 2);
    c->setLastMousePosition(screenPointOf(where));
  }
  if (skinMouseHooks.mouseUp) skinMouseHooks.mouseUp(*this, where);
  mouseUp(where);
  return -1;
}

intptr_t UWindow::handleWheel(uintptr_t wParam, intptr_t lParam) {
  UController* c = windowController();
  FMessage wheel("Wheel");
  // Counted in whole notches of 120: 240 gives 2 and -120 gives -1.
  wheel.setInt("Distance", ui::getWheelDelta(wParam) / ui::WHEEL_DELTA);
  if (c) {
    // A view that is tracking the mouse gets the wheel before any window is looked for; a result
    // above 0 ends the search here, as in the loop below.
    if (UView* tracking = c->getTrackingView(); tracking && tracking->handleMessage(wheel) > 0) return 0;
  }
  const ui::Point screen{ui::getXLParam(lParam), ui::getYLParam(lParam)};
  UWindow* target = nullptr;
  // The system may send the wheel to the window with the focus, so the one under the pointer is
  // looked up. The message's position is already in screen coordinates, unlike that of the button
  // messages.
  if (UDesktop* desktop = UDesktop::getDesktop()) target = desktop->findWindowAt(screen);
  if (!target) target = this;
  UWindow* exclusive = getExclusiveWheelWindow();
  if (exclusive && exclusive != target) return -1;
  UPointCoords local{screen.x, screen.y};
  target->screenToLocal(local);
  const std::vector<UView*> chain = viewsUnder(target, local);
  // The deepest view is asked first and its parents after it, so a scrolling area gets the notch
  // when the view inside it has no use for it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->handleMessage(wheel) > 0) return 0;
  }
  return -1;
}

intptr_t UWindow::handleControlColour(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const auto hdc = ui::Hdc::fromRaw(static_cast<uint64_t>(wParam));
  const auto child = ui::Hwnd::fromRaw(static_cast<uint64_t>(lParam));
  auto* object = reinterpret_cast<CmObject*>(ui::getWindowLong(child, ui::GWL_USERDATA));
  if (msg == ui::WM_CTLCOLOREDIT) {
    const auto childStyle = static_cast<uint32_t>(ui::getWindowLong(child, ui::GWL_STYLE));
    if (!(childStyle & ui::WS_CHILD) || !object || !object->isKindOf("UTextEditCell")) return -1;
    FMessage colours("EditColours");
    if (object->handleMessage(colours) != 1) return -1;
    auto text = static_cast<uint32_t>(colours.getInt("Text"));
    auto back = static_cast<uint32_t>(colours.getInt("Background"));
    // Equal colours would make the text vanish, so the lowest bit of each channel of the
    // background is flipped: 0xFFFFFF becomes 0xFEFEFE.
    if (text == back) back ^= 0x010101;
    ui::setTextColor(hdc, text);
    ui::setBkColor(hdc, back);
    return static_cast<intptr_t>(colours.getInt("Brush"));
  }
  UScheme* scheme = UScheme::getDefault();
  if (options().schemeColoursForControls) {
    if (scheme) ui::setTextColor(hdc, scheme->getColor(20).toColorRef());
    ui::setBkMode(hdc, ui::TRANSPARENT);
    const auto ownStyle = static_cast<uint32_t>(ui::getWindowLong(handle, ui::GWL_STYLE));
    // Without WS_CLIPCHILDREN the window paints under its controls too, so an empty brush lets
    // that drawing show through. With it nothing is painted there, and a solid brush has to fill
    // the area.
    if (!(ownStyle & ui::WS_CLIPCHILDREN)) return static_cast<intptr_t>(ui::getStockBrush(ui::NULL_BRUSH).raw());
    if (!controlBrush && scheme) controlBrush = ui::createSolidBrush(scheme->getColor(18).toColorRef());
    return static_cast<intptr_t>(controlBrush.raw());
  }
  auto* view = dynamic_cast<UView*>(object);
  UView* owning = view ? view->getWindow() : this;
  const UBrush* brush = owning ? owning->getBackground() : nullptr;
  const uint32_t colour = brush ? brush->getColor().toColorRef() : ui::getSysColor(ui::COLOR_BTNFACE);
  ui::setBkColor(hdc, colour);
  // The colour can differ from one control to the next, so the brush is made anew each time. It
  // stays in the field after the return because the system still paints with it; only the next
  // call may delete it.
  if (controlBrush) ui::deleteObject(controlBrush);
  controlBrush = ui::createSolidBrush(colour);
  return static_cast<intptr_t>(controlBrush.raw());
}

// An owner-drawn native button of one of our controls takes the control's scheme, title and
// state; any other item is left to the kind's default procedure.
intptr_t UWindow::handleDrawItem(intptr_t lParam) {
  const auto* item = reinterpret_cast<const ui::DrawItemStruct*>(lParam);
  if (!item || item->CtlType != ui::ODT_BUTTON || !item->hDC) return -1;
  auto* object = reinterpret_cast<CmObject*>(ui::getWindowLong(item->hwndItem, ui::GWL_USERDATA));
  // The class is checked before the static_cast below, as the user data may belong to another kind
  // of object.
  if (!object || !object->isKindOf("UDialogControl")) return -1;
  auto* control = static_cast<UDialogControl*>(object);
  UScheme* scheme = control->getScheme();
  if (!scheme) return -1;
  const bool pressed = (item->itemState & ui::ODS_SELECTED) != 0;
  const URectCoords r{item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom};
  // The item's context has its own origin: the control's device field only lends it for the
  // drawing, and whatever the control was drawing on before gets it back.
  UDrawDevice* kept = control->getDeviceField();
  auto* device = new UScreen(*control, item->hDC);
  device->setBrush(scheme->getBrush(UScheme::kButtonFace));
  device->fillRect(r);
  scheme->drawButtonBevel(*device, r, pressed);
  if (const char* title = control->getTitle(); title && *title) {
    UFont font = scheme->getFont(UScheme::kLabelFont);
    font.setColor(scheme->getColor((item->itemState & ui::ODS_DISABLED) ? UScheme::kLabelColorInactive
                                                                          : UScheme::kLabelColor));
    device->setFont(font);
    URectCoords text = r;
    if (pressed) text.offset(1, 1);
    device->drawTextInRect(title, text, 0, 0);
  }
  if (control->framesOwnerDrawnButton()) {
    device->setPen(scheme->getPen(UScheme::kFrame));
    device->frameRect(r);
  }
  if (item->itemState & ui::ODS_FOCUS) {
    // The focus frame moves with the pressed title by one pixel and keeps its size: for a button
    // of 0,0,80,24 it is 4,4,76,20 when up and 5,5,77,21 when pressed.
    const URectCoords focus = pressed ? URectCoords{r.left + 5, r.top + 5, r.right - 3, r.bottom - 3}
                                      : URectCoords{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    UPen dotted = scheme->getPen(UScheme::kLabelColor);
    dotted.setStyle(UPen::kStyleDotted);
    device->setPen(dotted);
    device->frameRect(focus);
  }
  // Our reference is dropped before the earlier device goes back into the field, so the control is
  // not left pointing at the temporary one.
  device->release();
  control->setDeviceField(kept);
  return -1;
}

void UWindow::relayToToolTip(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (!tooltipHandle) return;
  // Sent, not posted, so the message may live on the stack: the control has read it by the time
  // sendMessage returns.
  ui::Msg relayed{handle, msg, wParam, lParam, ui::getMessageTime(), ui::getMessagePos()};
  ui::sendMessage(tooltipHandle, ui::TTM_RELAYEVENT, 0, reinterpret_cast<intptr_t>(&relayed));
}

// --- Mouse and keys --------------------------------------------------------------------------------

bool UWindow::mouseDown(const UPointCoords& where) {
  UController* c = windowController();
  if (!c) return UView::mouseDown(where);
  // Refuses a press that arrives while another is still being handled, for instance from a message
  // loop run by a control. This check is also why the end of the method may simply switch
  // suspension off: it was off on entry.
  if (c->isMouseTrackingSuspended()) return false;
  c->suspendMouseTracking(true);
  if (macroRecorder) macroRecorder(*this, 0, where);
  // Only a tracking view inside this window matters here; a press on that view itself leaves the
  // edit running.
  if (UView* tracking = c->getTrackingView(); tracking && (tracking == this || isAncestorOf(tracking))) {
    const std::vector<UView*> chain = viewsUnder(this, where);
    if (chain.back() != tracking) {
      // A press elsewhere ends an edit in progress as leaving it does, so what was typed counts.
      c->deactivateFocus();
      c->poll();
    }
  }
  bool taken = false;
  // A right press is offered from the deepest view upward, but only to views flagged for it, and
  // not to the window itself. If none takes it, the controller is asked, and only if that does not
  // answer 1 does the context menu open.
  if (c->getMouseEventButtons() & 4) {
    const std::vector<UView*> chain = viewsUnder(this, where);
    for (auto it = chain.rbegin(); it != chain.rend() && !taken; ++it) {
      UView* v = *it;
      if (v == this || !(v->getFlags() & kTakesRightButton)) continue;
      UPointCoords local = where;
      v->windowToLocal(local);
      taken = v->mouseDown(local);
    }
    if (!taken) {
      UView* deepest = chain.back();
      FMessage click("RightMouseClick");
      click.setObject("Window", this, false);
      click.setObject("MouseView", deepest, false);
      click.setObject("Position", new UPoint(where), true);
      if (tellController(click) == 1) {
        taken = true;
      } else {
        taken = openPopupMenu(deepest, where);
      }
    }
  } else {
    taken = UView::mouseDown(where);
  }
  // A press nothing took, with a button still down, may move or resize a frameless window.
  if (!taken && c->getMouseButtons() != 0)
    if (UWindowSizer* sizer = getWindowSizer()) taken = sizer->mouseDown(this);
  c->suspendMouseTracking(false);
  return taken;
}

bool UWindow::mouseUp(const UPointCoords& where) {
  UController* c = windowController();
  if (macroRecorder) macroRecorder(*this, 1, where);
  // Ends a move before the controller is looked at, so that a window dragged by its client area
  // stops following the mouse even when there is no controller.
  if (UWindowSizer* sizer = getWindowSizer(); sizer && (style & kClientMovable)) sizer->endMove(this);
  if (!c) return UView::mouseUp(where);
  // A release can come while mouseDown still has tracking suspended, so the earlier state is put
  // back here and not simply switched off.
  const bool old = c->suspendMouseTracking(true);
  const bool answer = UView::mouseUp(where);
  c->suspendMouseTracking(old);
  return answer;
}

bool UWindow::mouseMove(const UPointCoords& where) {
  if (macroRecorder) macroRecorder(*this, 2, where);
  UWindowSizer* sizer = getWindowSizer();
  return sizer && (style & kClientMovable) && sizer->followMove(this);
}

bool UWindow::mouseEnter(const UPointCoords& where) {
  UWindowSizer* sizer = getWindowSizer();
  return sizer && sizer->mouseMoved(this, where);
}

bool UWindow::keyDown(const UKeyCode& key) {
  const uint8_t all = UKeyCode::kShift | UKeyCode::kAlt | UKeyCode::kCtrl;
  // F1 counts as help alone or with Shift, Alt and Ctrl all held; with just one or two of them it
  // is passed on like other keys. As help it is always used up, even when no topic or opener is
  // set.
  if (key.virtualKey == UKeyCode::kF1 && (key.modifiers == 0 || (key.modifiers & all) == all)) {
    if (!helpTopic.isEmpty() && helpOpener) helpOpener(helpTopic.text());
    return true;
  }
  // The menu key opens the menu for the view with the focus, or for the window if none has it, at
  // the origin. If no menu opens, the key goes on to the normal handling.
  if (key.virtualKey == UKeyCode::kAppKey) {
    UView* view = getFocusView();
    if (!view) view = this;
    UPointCoords where{0, 0};
    if (openPopupMenu(view, where)) return true;
  }
  // A sole root base view gets the key in place of the window's own handling; keyUp must follow
  // the same rule so that a press and its release reach the same view.
  if (UView* base = soleRootBaseView()) return base->keyDown(key);
  return UView::keyDown(key);
}

bool UWindow::keyUp(const UKeyCode& key) {
  if (UView* base = soleRootBaseView()) return base->keyUp(key);
  return UView::keyUp(key);
}

bool UWindow::openPopupMenu(UView* view, const UPointCoords& where) {
  // Answering false leaves a right press untaken, so mouseDown can still offer it to the window
  // sizer.
  if (!contextMenuOpener) return false;
  return contextMenuOpener(*this, view, where);
}
