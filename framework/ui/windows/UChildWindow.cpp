// UChildWindow: the framework window inside a window that belongs to somebody else.
#include "framework/ui/windows/UChildWindow.h"

#include <algorithm>
#include <utility>

#include "framework/core/FInitializer.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

FInitializer childClassStart(&UChildWindow::registerChildWindowClass, "UChildWindow");
FTerminator childClassEnd(&UChildWindow::unregisterChildWindowClass, "UChildWindow");

constexpr uint32_t kResizeOnly = ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE;

int32_t widthOf(const ui::Rect& r) { return r.right - r.left; }
int32_t heightOf(const ui::Rect& r) { return r.bottom - r.top; }

bool resizeWindow(ui::Hwnd hwnd, int32_t width, int32_t height) {
  return ui::setWindowPos(hwnd, ui::Hwnd(), 0, 0, width, height, kResizeOnly);
}

// The climb ends below windows we may not size: an MDI client, whose frame arranges it, and
// another program's window, whose owner sizes it when the editor asks.
bool endsTheClimb(ui::Hwnd parent) {
  return !parent || ui::isForeignWindow(parent) || ui::getClassName(parent) == "MDIClient";
}

}  // namespace

bool UChildWindow::registerChildWindowClass() {
  ui::WindowClass windowClass;
  windowClass.name = kWindowClassName;
  windowClass.proc = &UChildWindow::childWindowProc;
  return ui::registerClass(windowClass);
}

bool UChildWindow::unregisterChildWindowClass() {
  ui::unregisterClass(kWindowClassName);
  return true;
}

int32_t UChildWindow::maximumFrameMargin() {
  const int32_t menu = std::max(ui::getSystemMetrics(ui::SM_CYMENU), 24);
  return 2 * ui::getSystemMetrics(ui::SM_CYDLGFRAME) + ui::getSystemMetrics(ui::SM_CYCAPTION) + menu + 1;
}

UChildWindow::UChildWindow(ui::Hwnd parent, const URectCoords& rect, int32_t windowStyle, const char* title)
    : UWindow(rect, static_cast<uint32_t>(windowStyle), title), lastSize{rect.width(), rect.height()} {
  setFlag(kVisible, true);
  if (!createKindWindow(kWindowClassName, ui::WS_CHILD | ui::WS_VISIBLE, 0, parent, &UChildWindow::childWindowProc))
    return;
  createToolTipControl();
  // Our own parents clip us out of their painting; the host's window style is the host's.
  if (!ui::isForeignWindow(parent)) {
    const intptr_t parentStyle = ui::getWindowLong(parent, ui::GWL_STYLE);
    if (!(parentStyle & ui::WS_CLIPCHILDREN)) ui::setWindowLong(parent, ui::GWL_STYLE, parentStyle | ui::WS_CLIPCHILDREN);
  }
  if (UController* controller = UController::instance)
    controller->addDocWindow(this);
  else
    joinPlane(UDesktop::kDocumentPlane);
  // The host shows us as we are made: the full redraw a window waits for is due now.
  setNeedsRedraw(false);
  ui::invalidateRect(handle, nullptr, true);
}

UChildWindow::UChildWindow(const UChildWindow& other) : UWindow(other), lastSize(other.lastSize) {}

UChildWindow::~UChildWindow() {
  removeAllSubviews();
  // The host keeps its window and the frame has no focus to give in a host.
  destroyKindWindow(false);
}

void UChildWindow::nativeChildDestroyed() {
  // The host destroyed its window under us: the desktop must not list a window without its
  // native child, and nothing of it may be destroyed again when the window goes.
  if (UController* controller = UController::instance) {
    if (UDesktop* desktop = controller->getDesktop(); desktop && desktop->findPlaneOf(this)) controller->removeWindow(this);
  }
  if (tooltipHandle) ui::destroyWindow(std::exchange(tooltipHandle, ui::Hwnd()));
  setHandle(ui::Hwnd());
}

ui::Hwnd UChildWindow::getParentWindow() const { return ui::getParent(getHandle()); }

bool UChildWindow::resizeWithParents(int32_t width, int32_t height) {
  if (width == lastSize.x && height == lastSize.y) return true;
  // The view's frame only: the native windows are sized by the climb, each measured before.
  const URect& frame = getFrame();
  UView::setFrame(URect(frame.topLeft(), width, height), true);
  const int32_t frameMargin = 2 * ui::getSystemMetrics(ui::SM_CYDLGFRAME);
  const int32_t maximumMargin = maximumFrameMargin();
  // What the current window has around the content: the margins of the frames below it.
  int32_t extraWidth = 0;
  int32_t extraHeight = 0;
  ui::Hwnd current = getHandle();
  while (current) {
    const ui::Hwnd parent = ui::getParent(current);
    if (endsTheClimb(parent)) break;
    ui::Rect inner{}, outer{};
    ui::getWindowRect(current, inner);
    ui::getWindowRect(parent, outer);
    resizeWindow(current, width + extraWidth, height + extraHeight);
    const int32_t marginWidth = widthOf(outer) - widthOf(inner);
    const int32_t marginHeight = heightOf(outer) - heightOf(inner);
    if (marginWidth > maximumMargin || marginHeight > maximumMargin) {
      // Not a tight frame around us: it keeps its size.
      lastSize = UPointCoords{width, height};
      return true;
    }
    // Each frame keeps its own margin, so the frames above the first grow by theirs too.
    extraWidth += std::max(marginWidth, 0);
    extraHeight += std::max(marginHeight, 0);
    current = parent;
    if (marginWidth == frameMargin) break;  // a dialog frame: the top of what fits around us
  }
  if (current) resizeWindow(current, width + extraWidth, height + extraHeight);
  lastSize = UPointCoords{width, height};
  return true;
}

bool UChildWindow::keyOfMessage(uintptr_t wParam, intptr_t lParam, UKeyCode& out) {
  if (!UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, out)) return false;
  // Shift, Ctrl and Alt alone are keys of their own, not modifiers of themselves.
  if (out.virtualKey >= UKeyCode::kShiftKey && out.virtualKey <= UKeyCode::kAltKey) {
    out.modifiers = 0;
    return true;
  }
  uint8_t modifiers = 0;
  if (ui::getKeyState(ui::VK_SHIFT) < 0) modifiers |= UKeyCode::kShift;
  if (ui::getKeyState(ui::VK_MENU) < 0) modifiers |= UKeyCode::kAlt;
  if (ui::getKeyState(ui::VK_CONTROL) < 0) modifiers |= UKeyCode::kCtrl;
  out.modifiers = modifiers;
  return true;
}

intptr_t UChildWindow::childWindowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* window = reinterpret_cast<UChildWindow*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  if (!window) return ui::defWindowProc(hwnd, msg, wParam, lParam);
  UController* controller = UController::instance;
  switch (msg) {
    case ui::WM_MOUSEACTIVATE:
      if (controller) {
        if (UDesktop* desktop = controller->getDesktop()) desktop->getDocumentPlane()->bringToFront(window);
        controller->flushPaintMessages();
      }
      window->activate(true);
      break;
    case ui::WM_GETDLGCODE:
      return ui::DLGC_WANTALLKEYS;
    case ui::WM_DESTROY: {
      const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
      if (window->getHandle() == hwnd) window->nativeChildDestroyed();
      return answer == -1 ? 0 : answer;
    }
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN: {
      // Inside a host nobody else offers the keys to our views.
      UKeyCode key;
      if (controller && controller->getMode() == UController::kPluginMode && keyOfMessage(wParam, lParam, key) &&
          window->keyDown(key))
        return 0;
      break;
    }
    default:
      break;
  }
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}
