// The controller's input side: key and mouse routing from the layer's messages to the views, the
// modal filter, mouse-enter and mouse-leave tracking, double clicks, drags and key releases, the
// main loop, the two modal states, pending menu updates and window activation.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Shared by every controller, as are the menu update hook and the tidy mark below. At 0,
// waitForDrag begins a drag as soon as the pointer leaves the square around the press.
uint32_t dragDelayMs = 0;
// The installed menu bar was marked for tidying; the next pass over the pending menus tidies it.
bool menuBarTidyPending = false;

// "InvalidateMenuBar" marks the bar, "TidyMenuBar" tidies a marked one.
void tellMenuBar(const char* what) {
  // Without an installed menu bar the message is dropped, so callers need not ask first.
  if (CmObject* bar = UControllerHooks::get().getMenuBar()) {
    FMessage message(what);
    bar->handleMessage(message);
  }
}

// Tips come from two sources, the tool-tip collection and whatever the hooks' subsystems show, and
// both must go. Called before presses and at the edges of modal states.
void hideToolTips() {
  UToolTipCollection::instance().clear();
  UControllerHooks::get().hideToolTips();
}
// Null until setMenuUpdate installs one. updatePendingMenus then only clears the pending mark and
// drops its reference, so the queue empties either way.
UController::MenuUpdate menuUpdate = nullptr;

// The window classes whose windows are framework windows, by the kind of window they make.
constexpr const char* kDocClass = "QuillmarkDocWindowClass";
constexpr const char* kModalClass = "QuillmarkModalWindowClass";
constexpr const char* kFullScreenClass = "QuillmarkFullScreenWindowClass";
constexpr const char* kPanelClass = "QuillmarkPanelWindowClass";
constexpr const char* kPopupClass = "QuillmarkPopupWindowClass";
constexpr const char* kChildClass = "QuillmarkChildWindowClass";

// The comparison is exact and case-sensitive. A framework window registered under a name not
// listed here would be invisible to all routing, since frameworkWindowOf gives null for it.
bool isFrameworkClass(const std::string& name) {
  for (const char* c : {kDocClass, kModalClass, kFullScreenClass, kPanelClass, kPopupClass, kChildClass})
    if (name == c) return true;
  return false;
}

// The framework window of a layer window; only our own classes' windows carry one, so nothing
// else's GWL_USERDATA is ever taken for a window.
UWindow* frameworkWindowOf(ui::Hwnd hwnd) {
  // The class is checked before the user data is read, because the value is cast straight to a
  // pointer and other classes may keep anything there.
  if (!hwnd || !isFrameworkClass(ui::getClassName(hwnd))) return nullptr;
  return reinterpret_cast<UWindow*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
}

// The window itself or its nearest ancestor that is a framework window.
UWindow* enclosingWindow(ui::Hwnd hwnd) {
  // Starts at the window itself, so a native control placed in a framework window resolves to that
  // window. Null when the chain of parents ends without one.
  for (ui::Hwnd h = hwnd; h; h = ui::getParent(h))
    if (UWindow* w = frameworkWindowOf(h)) return w;
  return nullptr;
}

// The fronts of the desktop's planes: the planes, not the layer's stacking, say which window is in
// front of its kind (activation and minimizing reorder them; a child window in a host is a
// document too).
UDesktop* planes() { return UController::instance ? UController::instance->getDesktop() : nullptr; }
UWindow* frontDocWindow() { return planes() ? planes()->getFrontDocument() : nullptr; }
UWindow* frontModalDialog() { return planes() ? planes()->getModalPlaneFront() : nullptr; }
UWindow* frontFullScreenWindow() { return planes() ? planes()->getFrontFullScreen() : nullptr; }
UWindow* frontPanel() { return planes() ? planes()->getFrontPanel() : nullptr; }

// Null gives an empty name, which equals none of the class constants, so callers can compare
// without a null check.
std::string classOf(const UWindow* window) { return window ? ui::getClassName(window->getHandle()) : std::string(); }

UWindow* windowAt(const UPointCoords& screen) { return enclosingWindow(ui::windowFromPoint(ui::Point{screen.x, screen.y})); }

UPointCoords toLocal(const UView* view, UPointCoords screen) { return view->screenToLocal(screen); }

// Compares whole names without regard to case. The casts to unsigned char are needed because
// tolower is undefined for negative values other than EOF.
bool sameLetters(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Native controls handle their own keys: the views never see them.
bool isNativeControl(const std::string& className) {
  // Any class name containing "Edit", in this very case, counts, so "RichEdit20W" matches as well
  // as "Edit". The other three must match as whole names, in any case.
  return className.find("Edit") != std::string::npos || sameLetters(className, "Button") ||
         sameLetters(className, "Scrollbar") || sameLetters(className, "Combobox");
}

// Relies on the modifier key codes lying together from kShiftKey to kAltKey. A key code inserted
// between them would be treated as a modifier.
bool isModifierKeyAlone(const UKeyCode& key) {
  return key.character == 0 && key.virtualKey >= UKeyCode::kShiftKey && key.virtualKey <= UKeyCode::kAltKey;
}

// The views under the pointer in the front document window, deepest first, then each parent.
template <typename Offer>
bool offerUnderPointer(UController& controller, Offer offer) {
  UWindow* front = frontDocWindow();
  if (!front) return false;
  const UPointCoords where = toLocal(front, controller.getMousePosition());
  // The walk ends at the front window itself and does not climb to the plane that holds it. An
  // offer that answers true stops it at once.
  for (UView* v = front->findViewAt(where, true); v; v = v == front ? nullptr : v->getParent())
    if (offer(v)) return true;
  return false;
}

// Both edges count as inside: with the centre at 100 and half at 3, the positions 97 to 103 pass
// on each axis, a square 7 pixels wide.
bool insideSquare(const UPointCoords& p, const UPointCoords& centre, int32_t half) {
  return p.x >= centre.x - half && p.x <= centre.x + half && p.y >= centre.y - half && p.y <= centre.y + half;
}

bool isKeyDownMessage(uint32_t message) { return message == ui::WM_KEYDOWN || message == ui::WM_SYSKEYDOWN; }
bool isKeyUpMessage(uint32_t message) { return message == ui::WM_KEYUP || message == ui::WM_SYSKEYUP; }

}  // namespace

// --- The pump's routing --------------------------------------------------------------------------

bool UController::routeKeyMessage(const ui::Msg& msg) {
  // Cleared for each message, so that a mark left by an earlier key cannot make handleKeyMessage
  // ignore this one.
  keysRouted = false;
  UKeyCode key;
  const bool down = isKeyDownMessage(msg.message);
  if (msg.message == ui::WM_SYSKEYDOWN) {
    // A system key is offered again by the window procedure when the views leave it.
    if (!UKeyCode::translateVirtualKey(static_cast<uint32_t>(msg.wParam), msg.lParam, key)) return false;
    // The translated key takes the modifiers the controller last cached, so these must be up to
    // date before a key is routed.
    key.modifiers = static_cast<uint8_t>(modifiers);
    // keysRouted stays false here, which is what lets handleKeyMessage offer an untaken system key
    // a second time.
    return dispatchKeyDown(key);
  }
  if (ui::isWindowVisible(msg.hwnd) && isNativeControl(ui::getClassName(msg.hwnd))) return false;
  // Keys for windows that are neither the frame, the client window nor inside a framework window
  // belong to someone else and are left alone.
  if (msg.hwnd != frameWindow && msg.hwnd != clientWindow && !enclosingWindow(msg.hwnd)) return false;
  if (UKeyCode::translateVirtualKey(static_cast<uint32_t>(msg.wParam), msg.lParam, key)) {
    key.modifiers = static_cast<uint8_t>(modifiers);
    if (down ? dispatchKeyDown(key) : dispatchKeyUp(key)) return true;
    // The views have refused this key. The mark makes handleKeyMessage answer false when the
    // window procedure gets the same message, so the views are not asked twice.
    keysRouted = true;
  }
  // Input stays away from the views while tracking is suspended.
  return mouseTrackingSuspended;
}

bool UController::passesModalFilter(const ui::Msg& msg) const {
  // The filter is needed only for a modal window without its own loop. While runModal has the
  // frame disabled, everything passes here.
  if (!modalWindow || frameDisabled) return true;
  // Passes messages for the modal window and for its descendants, such as controls inside it. The
  // user data is only compared, not dereferenced, so no class check is needed. A message without a
  // window does not pass.
  for (ui::Hwnd h = msg.hwnd; h; h = ui::getParent(h))
    if (ui::getWindowLong(h, ui::GWL_USERDATA) == reinterpret_cast<intptr_t>(modalWindow)) return true;
  return false;
}

// Empties the queue filled by invalidateMenu and gives back the reference taken there for each
// menu.
void UController::updatePendingMenus() {
  // The mark is cleared before the bar is told, so a mark set again during the tidying survives
  // for the next pass.
  if (std::exchange(menuBarTidyPending, false)) tellMenuBar("TidyMenuBar");
  while (!pendingMenus.empty()) {
    IMenu* menu = pendingMenus.front();
    // Taken out of the list before its update runs, because the update may invalidate other menus
    // and so grow the vector. Those are handled in this same loop.
    pendingMenus.erase(pendingMenus.begin());
    if (menuUpdate) menuUpdate(*menu);
    // Cleared only after the update: a menu that invalidates itself while updating still carries
    // the mark, is not queued again and cannot keep this loop running for ever.
    menu->setMenuFlags(menu->getMenuFlags() & ~kMenuUpdatePending);
    menu->release();
  }
}

void UController::flushPaintMessages() {
  // A paint stays pending until its window validates what is invalid; a window that paints
  // without validating would come back for ever, so each window paints once per flush.
  std::vector<ui::Hwnd> painted;
  ui::Msg msg{};
  while (ui::peekMessage(msg, ui::Hwnd(), ui::WM_PAINT, ui::WM_PAINT, ui::PM_REMOVE)) {
    // A window seen before means its earlier paint left something invalid. The flush ends here
    // instead of dispatching to it again.
    if (std::find(painted.begin(), painted.end(), msg.hwnd) != painted.end()) break;
    painted.push_back(msg.hwnd);
    ui::dispatchMessage(msg);
  }
}

uint32_t UController::getCurrentTicks() const { return messageTimeSeen ? lastMessageTime : ui::tickCount(); }

IMenu* UController::invalidateMenu(IMenu* menu) {
  // Null is the menu bar: it is tidied once on the next pass, however often it was marked.
  if (!menu) {
    tellMenuBar("InvalidateMenuBar");
    menuBarTidyPending = true;
    return nullptr;
  }
  // The mark stands for a place in the queue, so a menu invalidated several times is queued, and
  // referenced, once.
  if (menu->getMenuFlags() & kMenuUpdatePending) return menu;
  menu->setMenuFlags(menu->getMenuFlags() | kMenuUpdatePending);
  // Keeps the menu alive until updatePendingMenus has run its update and released it.
  menu->addRef();
  pendingMenus.push_back(menu);
  return menu;
}

void UController::setMenuUpdate(MenuUpdate update) { menuUpdate = update; }

// --- Mouse routing -------------------------------------------------------------------------------

void UController::trackMouse() {
  if (mouseTrackingSuspended || modalWindow || isWaitCursor()) return;
  const UPointCoords now = getMousePosition();
  // Only a real change of position goes on to the views. Without this test a resting pointer would
  // be dispatched again on each call.
  if (now.x == lastMousePoint.x && now.y == lastMousePoint.y) return;
  lastMousePoint = now;
  dispatchMouseMove(now);
}

bool UController::suspendMouseTracking(bool on) {
  const bool old = std::exchange(mouseTrackingSuspended, on);
  // The flag is already off at this point; dispatchMouseMove would otherwise return at once. The
  // views thus catch up with wherever the pointer went during the suspension.
  if (old && !on) dispatchMouseMove(getMousePosition());
  return old;
}

bool UController::dispatchMouseDown(UPointCoords point) {
  // Recorded even when the press is then swallowed. isDoubleClick and waitForDrag measure the
  // pointer's distance from this point.
  lastPressPoint = point;
  if (mouseTrackingSuspended) return true;
  hideToolTips();
  UWindow* window = windowAt(point);
  if (!window) return true;
  // The window comes to the front before it hears the press, so its activation and focus change
  // are done by the time its views handle the click.
  if (!isFrontWindow(window)) bringToFront(window);
  return window->mouseDown(toLocal(window, point));
}

bool UController::dispatchMouseUp(UPointCoords point) {
  if (mouseTrackingSuspended) return true;
  UWindow* window = windowAt(point);
  // Without a window, or over one other than the loopless modal window, the release counts as
  // taken and reaches no view.
  if (!window || (modalWindow && window != modalWindow)) return true;
  return window->mouseUp(toLocal(window, point));
}

void UController::releaseViewCursor() {
  if (isWaitCursor() || !getCursor()) return;
  // Passes the stored owner itself, since setCursor refuses to clear for anyone else. While the
  // wait cursor is on, the stored cursor stays as it is.
  setCursor(nullptr, getCursorOwner());
}

// The entered view is told the pointer left; a view that answers false may still keep it.
bool UController::leaveEnteredView(const UPointCoords& screen) {
  // Kept in a local because the calls below may change enteredView. It is cleared afterwards only
  // if it is still the same view, so a view entered meanwhile is not lost.
  UView* view = enteredView;
  const UPointCoords p = toLocal(view, screen);
  // The view keeps the pointer only when it refuses to be left and also takes the move. The answer
  // true tells dispatchMouseMove to look no further.
  if (!view->mouseLeave(p) && view->mouseMove(p)) return true;
  if (enteredView == view) {
    enteredView = nullptr;
    if (getCursorOwner() == view) releaseViewCursor();
  }
  return false;
}

void UController::followToolTips(UWindow* window, const UPointCoords& screen) {
  if (toolTipsOption && window && isFrontWindow(window))
    UToolTipCollection::instance().mouseMoved(window, toLocal(window, screen));
}

// Works in three steps: the entered view is served or left, then the window and its subviews are
// offered the pointer, and last the cursor is released when the pointer is off the window.
bool UController::dispatchMouseMove(UPointCoords point) {
  if (mouseTrackingSuspended || isWaitCursor() || modalWindow) return true;
  UWindow* window = windowAt(point);
  if (enteredView && enteredView->isVisible()) {
    const UPointCoords p = toLocal(enteredView, point);
    URectCoords visible;
    const bool inside = enteredView->getVisibleRect(visible) && visible.contains(p);
    // The visible rectangle alone is not enough: another window may cover the view at this point,
    // and then windowAt gives that window and the entered view is left.
    if (inside && window == enteredView->getWindow()) {
      followToolTips(window, point);
      if (enteredView->mouseMove(p)) return true;
    } else {
      hideToolTips();
      if (leaveEnteredView(point)) return true;
    }
  }
  if (window && window->isEnabled()) {
    const UPointCoords p = toLocal(window, point);
    followToolTips(window, point);
    if (window->mouseEnter(p)) {
      enteredView = window;
      return true;
    }
    // The window was entered earlier but no longer wants the pointer here, so it is told to let go
    // before its subviews are tried.
    if (enteredView == window && leaveEnteredView(point)) return true;
    // Front to back through the views that hold the point, deeper while they have subviews.
    for (UView* level = window; level;) {
      UView* next = nullptr;
      // A copy, because mouseEnter may add or remove subviews and would invalidate iterators into
      // the view's own list.
      const std::vector<UView*> subviews = level->getSubviews();
      // Runs from the last subview to the first, since the last one lies in front.
      for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        UView* s = *it;
        const UPointCoords local = toLocal(s, point);
        if (!s->isVisible() || !s->containsPoint(local)) continue;
        if (s->isEnabled() && s->mouseEnter(local)) {
          enteredView = s;
          return true;
        }
        // A container under the point ends the search on this level even if it is disabled or
        // refused the pointer; siblings behind it are not tried. A refusing view without subviews
        // lets the search go on to the next sibling.
        if (s->countSubviews() > 0) {
          next = s;
          break;
        }
      }
      level = next;
    }
  }
  // Past the window's last row and column the pointer is no view's: the arrow again.
  bool outside = true;
  if (window) {
    const URect& f = window->getFrame();
    // With left 0 and right 100 the positions 0 to 98 are inside, while 99, the last column,
    // already counts as outside.
    outside = !(point.x >= f.left && point.x < f.right - 1 && point.y >= f.top && point.y < f.bottom - 1);
  }
  if (outside) releaseViewCursor();
  return false;
}

// --- Key routing ---------------------------------------------------------------------------------

bool UController::dispatchKeyDown(const UKeyCode& key) {
  // A modifier pressed alone goes first to the views under the pointer, which need not have the
  // focus, so they can react to Shift, Ctrl or Alt while hovered.
  if (isModifierKeyAlone(key) && offerUnderPointer(*this, [&key](UView* v) { return v->keyDown(key); })) return true;
  if (focusView && focusView->keyDown(key)) return true;
  if (navigateFocus(key)) return true;
  if (UWindow* dialog = frontModalDialog(); dialog && dialog->keyDown(key)) return true;
  // With a loopless modal window up, a key nobody took so far counts as taken, which keeps it from
  // the document and the application.
  if (modalWindow) return true;
  // Inside a modal loop the document and full-screen windows are passed over. The application's
  // hooks are the last to be asked.
  if (modalLoop) return applicationHooks && applicationHooks->handleKey(key);
  if (UWindow* doc = frontDocWindow(); doc && doc->keyDown(key)) return true;
  if (UWindow* full = frontFullScreenWindow(); full && full->keyDown(key)) return true;
  return applicationHooks && applicationHooks->handleKey(key);
}

// Shorter than the way of a key press: releases take no part in focus navigation and reach neither
// full-screen windows nor the application.
bool UController::dispatchKeyUp(const UKeyCode& key) {
  if (isModifierKeyAlone(key) && offerUnderPointer(*this, [&key](UView* v) { return v->keyUp(key); })) return true;
  if (focusView && focusView->keyUp(key)) return true;
  if (UWindow* dialog = frontModalDialog(); dialog && dialog->keyUp(key)) return true;
  UWindow* doc = frontDocWindow();
  return doc && doc->keyUp(key);
}

bool UController::giveFocus(UView* view) {
  if (!view || view == focusView) return false;
  setFocusView(view);
  // Compared afresh, because setFocusView tells views about the change and the focus may end up
  // elsewhere. True means the requested view really has it.
  return focusView == view;
}

bool UController::navigateFocus(const UKeyCode& key) {
  if ((key.modifiers & ~UKeyCode::kShift) != 0) return false;
  const bool shift = (key.modifiers & UKeyCode::kShift) != 0;
  const uint8_t code = key.virtualKey;
  // A focus view that is also tracking, as during an edit in progress, lets its parent use these
  // keys before they move the focus.
  if (focusView && focusView == trackingView && focusView->getParent()) {
    switch (code) {
      case UKeyCode::kTab:
      case UKeyCode::kUpArrow:
      case UKeyCode::kDownArrow:
      case UKeyCode::kPageUp:
      case UKeyCode::kPageDown:
        if (focusView->getParent()->keyDown(key)) return true;
        break;
      default:
        break;
    }
  }
  if (code == UKeyCode::kTab) return focusNext(!shift, false);
  if ((code != UKeyCode::kLeftArrow && code != UKeyCode::kRightArrow) || !focusView || !focusView->isKindOf("UControl"))
    return false;
  const bool forward = code == UKeyCode::kRightArrow;
  UView* parent = focusView->getParent();
  UView* window = focusView->getWindow();
  UView* next = nullptr;
  // Left and Right look only in the control's own parent and then wrap to the window's first or
  // last focusable view. Tab, through focusNext, climbs the parents before it wraps.
  if (parent) next = forward ? parent->findNextFocusable(focusView) : parent->findPreviousFocusable(focusView);
  if (!next && window) next = forward ? window->findFirstFocusable() : window->findLastFocusable();
  return giveFocus(next);
}

bool UController::focusNext(bool forward, bool controlsOnly) {
  if (!focusView) {
    // With no focus view there is no control to start from, so a search limited to controls fails.
    // Otherwise the front dialog, or else the front document, gives its first focusable view,
    // whatever the direction.
    if (controlsOnly) return false;
    UWindow* window = frontModalDialog();
    if (!window) window = frontDocWindow();
    return window && giveFocus(window->findFirstFocusable());
  }
  if (controlsOnly && !focusView->isKindOf("UControl")) return false;
  UView* next = nullptr;
  // The next candidate in the focus view's parent; where none is left, in the parent's parent.
  for (const UView* from = focusView; !next && from->getParent(); from = from->getParent()) {
    UView* parent = from->getParent();
    next = forward ? parent->findNextFocusable(from) : parent->findPreviousFocusable(from);
    // The search does not climb past the window. If nothing was found up to here, the code below
    // wraps to the window's other end.
    if (parent == focusView->getWindow()) break;
  }
  if (!next) {
    if (UView* window = focusView->getWindow()) next = forward ? window->findFirstFocusable() : window->findLastFocusable();
  }
  // When the wrap leads back to the only focusable view, giveFocus answers false and the key
  // counts as not taken.
  return giveFocus(next);
}

bool UController::handleKeyMessage(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // While keysRouted is set, the pump has already offered the current key to the views and they
  // left it.
  if (keysRouted || (!isKeyDownMessage(msg) && !isKeyUpMessage(msg))) return false;
  if (heldKeyMessage.hwnd == hwnd && heldKeyMessage.message == msg && heldKeyMessage.wParam == wParam &&
      heldKeyMessage.lParam == lParam)
    return false;
  // As of this message: a loop other than ours (a native modal loop, a helper's wait) dispatched
  // it without our pump reading the modifiers first.
  getModifierKeys();
  UKeyCode key;
  if (!UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key)) return false;
  key.modifiers = static_cast<uint8_t>(modifiers);
  return isKeyUpMessage(msg) ? dispatchKeyUp(key) : dispatchKeyDown(key);
}

// --- Clicks, drags and held keys -----------------------------------------------------------------

bool UController::isDoubleClick() {
  // The answer for this press is kept, so several views can ask without waiting again.
  // resetDoubleClick at the next press clears it.
  if (doubleClickState != kUndecided) return doubleClickState == kDoubleClick;
  // Set before the wait, because poll can run code that asks again; such a nested question gets
  // "single" at once instead of starting a second wait.
  doubleClickState = kSingleClick;
  // Counted from the time of the press message, not from now, so time already spent on handling it
  // is included. With a press at 1000 and a limit of 500 the wait ends at tick 1500.
  const uint32_t until = ui::getMessageTime() + ui::getDoubleClickTime();
  // A copy, so the comparison below still sees the original press should a pump running inside
  // poll replace currentMessage.
  const ui::Msg pressed = currentMessage;
  // The signed difference stays right when the tick count wraps round to 0; comparing the two
  // values directly would not.
  while (static_cast<int32_t>(until - ui::tickCount()) > 0) {
    if (!poll() || !insideSquare(getMousePosition(), lastPressPoint, 3)) break;
    ui::Msg msg{};
    // Only looks at the queue. The message is removed further down, once it is known to be the
    // second half of a double click.
    if (!ui::peekMessage(msg, ui::Hwnd(), ui::WM_LBUTTONDOWN, ui::WM_LBUTTONDOWN, ui::PM_NOREMOVE | ui::PM_NOYIELD)) continue;
    // A press on another window, or with other keys or buttons held, is no second click: it stays
    // queued as a press of its own.
    if (pressed.message == ui::WM_LBUTTONDOWN && (msg.wParam != pressed.wParam || msg.hwnd != pressed.hwnd)) break;
    ui::peekMessage(msg, ui::Hwnd(), ui::WM_LBUTTONDOWN, ui::WM_LBUTTONDOWN, ui::PM_REMOVE | ui::PM_NOYIELD);
    doubleClickState = kDoubleClick;
    break;
  }
  return doubleClickState == kDoubleClick;
}

void UController::setDragDelay(uint32_t milliseconds) { dragDelayMs = milliseconds; }

uint32_t UController::getDragDelay() { return dragDelayMs; }

bool UController::waitForDrag() {
  const uint32_t start = ui::tickCount();
  // Each turn polls, so painting and timers go on while the button is held. Losing the button or a
  // quit ends the wait with false.
  while (getMouseButtons() != 0 && poll()) {
    if (insideSquare(getMousePosition(), lastPressPoint, 2)) continue;
    // The delay runs from the call, not from the moment the pointer left the square. With a delay
    // of 200, a pointer that moved away at 50 ms starts the drag only after 200 ms, provided it is
    // still outside.
    if (dragDelayMs < 1 || ui::tickCount() - start > dragDelayMs) return true;
  }
  return false;
}

bool UController::waitKeyRelease(const UKeyCode& key) {
  uint32_t vk = 0;
  if (key.virtualKey == 0) {
    const int16_t scan = ui::vkKeyScan(static_cast<char>(key.character));
    // The low byte of the result is the virtual key and the high byte the shift state, so 0x0141
    // gives 0x41. A result of -1 means the keyboard layout has no key for the character.
    if (scan != -1) vk = static_cast<uint32_t>(scan) & 0xFF;
  } else if (key.virtualKey & 0x80) {
    vk = key.virtualKey - UKeyCode::kCharacterKeyOffset;
  } else {
    vk = UKeyCode::heldWindowsKey(key.virtualKey);
  }
  if (vk == 0) return false;
  // The sign bit of the result is set while the key is physically down, whatever is still waiting
  // in the queue.
  while (ui::getAsyncKeyState(vk) < 0 && poll()) {
    ui::Msg msg{};
    if (!ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_NOREMOVE)) continue;
    UKeyCode queued;
    const bool same = isKeyDownMessage(msg.message) &&
                      UKeyCode::translateVirtualKey(static_cast<uint32_t>(msg.wParam), msg.lParam, queued) &&
                      queued.equals(key);
    // Another key, or any key release, stays in the queue for the normal routing. The function
    // still answers true then.
    if (!same) break;
    // The held key's auto-repeat.
    ui::peekMessage(msg, ui::Hwnd(), msg.message, msg.message, ui::PM_REMOVE);
  }
  return true;
}

// --- The main loop and the modal states ----------------------------------------------------------

void UController::run(IApplicationHooks& app) {
  // Set before startRunning, so key routing can already reach the application during its start.
  applicationHooks = &app;
  app.startRunning();
  if (frameWindow) ui::setWindowText(frameWindow, app.getTitle() ? app.getTitle() : "");
  plat::ui::LoopScope scope("UController::run");
  for (;;) {
    try {
      while (processMessage()) {
      }
    } catch (const std::exception& e) {
      FAlertFromThread::show(FAlertFromThread::kNotice, e.what(), nullptr, nullptr, nullptr, nullptr);
      // After the alert the loop goes back to pumping without asking mayQuit, as an exception is
      // no request to quit.
      continue;
    }
    // Closing every window would follow here; without a desktop of windows none refuses.
    if (app.mayQuit()) break;
    // The application refused, so the request is withdrawn; otherwise processMessage would go on
    // reporting the end and mayQuit would be asked over and over.
    quitting = false;
  }
  hideToolTips();
  releaseDeferred();
  // No idle tick may come once the loop has ended.
  if (frameWindow) ui::killTimer(frameWindow, kIdleTimerId);
}

// First half of a pair with reactivateFront, which the modal states run at their end to give the
// front document and panel their active look back.
void UController::deactivateFront() {
  if (UWindow* doc = frontDocWindow()) {
    doc->setActive(false);
    doc->focusLost();
  }
  releaseViewCursor();
  if (UWindow* panel = frontPanel()) panel->setActive(false);
}

void UController::reactivateFront() {
  if (UWindow* doc = frontDocWindow()) {
    doc->setActive(true);
    const std::string kind = classOf(doc);
    // Popups and full-screen windows get the active look but do not become the active window, the
    // same rule setActiveWindow follows.
    if (kind != kPopupClass && kind != kFullScreenClass) {
      activeWindow = doc;
      activateWindow(doc);
    }
  }
  if (UWindow* panel = frontPanel()) panel->setActive(true);
}

bool UController::runModal(UWindow* window) {
  // A suspension still in force would swallow the presses meant for the dialog. It is not put back
  // when the loop ends.
  suspendMouseTracking(false);
  hideToolTips();
  deactivateFront();
  // True when this call is nested in another modal loop. Only the outermost call touches the frame
  // and the mouse capture, and only it restores them.
  const bool outer = modalLoop;
  ui::Hwnd capture;
  if (!outer && frameWindow) {
    capture = ui::getCapture();
    ui::releaseCapture();
    frameDisabled = true;
    ui::enableWindow(frameWindow, false);
  }
  // Done before the loop starts, because dispatchKeyDown finds the dialog as the front of the
  // modal plane.
  if (window && desktop) desktop->getModalPlane()->addSubview(window);
  if (window && window->getHandle()) {
    const ui::Hwnd h = window->getHandle();
    ui::showWindow(h, ui::SW_SHOW);
    ui::setForegroundWindow(h);
    ui::setActiveWindow(h);
    ui::bringWindowToTop(h);
  }
  modalLoop = true;
  {
    ui::LoopScope scope("UController::runModal");
    while (modalLoop) processMessage();
  }
  if (window) {
    hideToolTips();
    window->focusLost();
    if (desktop) desktop->getModalPlane()->removeSubview(window);
  }
  // stopModal has set the flag to false, which ended this loop. For a nested call it becomes true
  // again here, so the surrounding loop goes on; for the outermost it stays false.
  modalLoop = outer;
  if (!outer && frameWindow) {
    ui::enableWindow(frameWindow, true);
    frameDisabled = false;
    // The capture taken away at the start goes back to its window, unless that window has been
    // hidden or destroyed meanwhile.
    if (capture && ui::isWindowVisible(capture)) ui::setCapture(capture);
  }
  reactivateFront();
  return true;
}

UWindow* UController::stopModal(UWindow* window) {
  UWindow* forgotten = nullptr;
  if (window && window == activeWindow) {
    forgotten = activeWindow;
    activeWindow = nullptr;
  }
  // Only lowers the flag; runModal notices it after the current message and does its own cleaning
  // up. The window passed in does not choose which loop ends.
  modalLoop = false;
  return forgotten;
}

bool UController::beginModalWindow(UWindow* window) {
  if (window && desktop) desktop->getModalPlane()->addSubview(window);
  // From here on mouse moves are dropped and passesModalFilter is in force. The call below that
  // ends a suspension therefore dispatches no move to the views underneath.
  modalWindow = window;
  suspendMouseTracking(false);
  hideToolTips();
  releaseViewCursor();
  if (ui::getCapture()) ui::releaseCapture();
  // When a modal loop already disabled the frame, it is left to that loop. endModalWindow makes
  // the same test, so it cannot enable the frame while the loop still runs.
  if (!frameDisabled && frameWindow) ui::enableWindow(frameWindow, false);
  if (window && window->getHandle()) {
    ui::setActiveWindow(window->getHandle());
    ui::bringWindowToTop(window->getHandle());
  }
  return true;
}

bool UController::endModalWindow(UWindow* window) {
  // Cleared first, because dispatchMouseMove at the end does nothing while a modal window is set.
  modalWindow = nullptr;
  if (window) {
    hideToolTips();
    window->focusLost();
  }
  if (!frameDisabled && frameWindow) ui::enableWindow(frameWindow, true);
  reactivateFront();
  if (window && desktop) desktop->getModalPlane()->removeSubview(window);
  // Moves were dropped during the modal state, so the view now under the pointer is told at once
  // instead of at the next movement.
  return dispatchMouseMove(getMousePosition());
}

// --- Activation ----------------------------------------------------------------------------------

void UController::activateWindow(UWindow* window) {
  // A layout being restored activates its windows once it is whole.
  if (!window || UControllerHooks::get().isRestoringLayout()) return;
  window->focusGained();
  UView* next = window->getFocusView();
  if (next == focusView) return;
  // The controller has no focus view while the old one hears of its loss, so code called from
  // there does not find the departing view still in focus.
  if (UView* old = std::exchange(focusView, nullptr)) {
    if (!old->isDrawDeferred()) old->drawFocus(false);
    old->focusLost();
  }
  if (!next) return;
  // Set before the view is told, so its focusGained already sees itself as the controller's focus
  // view.
  focusView = next;
  next->focusGained();
  if (!next->isDrawDeferred()) next->drawFocus(true);
}

void UController::setActiveWindow(UWindow* window, bool on) {
  // A null window has an empty class name and passes this test; activateWindow then ignores it.
  const std::string kind = classOf(window);
  if (kind == kPopupClass || kind == kFullScreenClass) return;
  if (!on) {
    activeWindow = nullptr;
    return;
  }
  activeWindow = window;
  activateWindow(window);
}

void UController::bringToFront(UWindow* window) {
  if (!window) return;
  const std::string kind = classOf(window);
  if (kind == kModalClass) return;
  const ui::Hwnd h = window->getHandle();
  // A minimized window is restored before it is brought forward and activated.
  if (h && ui::isIconic(h)) ui::showWindow(h, ui::SW_RESTORE);
  if (h) ui::setForegroundWindow(h);
  activateWindow(window);
}

bool UController::isFrontWindow(UWindow* window) const {
  // During a modal loop every window counts as the front one, so a press does not bring another
  // window forward and tool tips follow the mouse in the dialog.
  if (modalLoop) return true;
  const std::string kind = classOf(window);
  if (kind == kPanelClass) return frontPanel() == window;
  if (kind == kFullScreenClass) return frontFullScreenWindow() == window;
  // Child windows are compared here too, since a child window inside a host is kept as a document.
  return frontDocWindow() == window;
}
