/*
 * Places a component's IPluginView in the framework's view tree. attached makes a native child
 * window, ties it to this view through its user data and hands its id to the component; detached
 * takes these steps back. Sizes travel both ways: sizeChanged passes the view's size down to the
 * window and the component, while resizeView carries a size wanted by the component or reported by
 * the window up through the ancestors. IPluginView2 is asked for at each use, so a component
 * without it still works but gets no frame, focus or key-up calls.
 */
#include "framework/desk/windows/bridge/UPlugView.h"

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/desk/windows/bridge/UHostPlugView.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

FInitializer plugViewClassStart(&UPlugView::registerWindowClass, "UPlugView");
FTerminator plugViewClassEnd(&UPlugView::unregisterWindowClass, "UPlugView");

// Null while the view hangs in no window, or when its root is of another kind.
UWindow* windowOf(const UView& view) {
  UView* root = view.getWindow();
  return root && root->isKindOf("UWindow") ? static_cast<UWindow*>(root) : nullptr;
}

}  // namespace

bool UPlugView::registerWindowClass() {
  if (!UController::instance) return true;
  ui::WindowClass windowClass;
  windowClass.name = kWindowClassName;
  windowClass.proc = &UPlugView::windowProc;
  // Its own native window, so the component may put its windows into it.
  windowClass.style = ui::CS_NATIVECHILD;
  windowClass.background = ui::getSysColor(ui::COLOR_BTNFACE);
  return ui::registerClass(windowClass);
}

bool UPlugView::unregisterWindowClass() {
  if (UController::instance) ui::unregisterClass(kWindowClassName);
  return true;
}

UPlugView::UPlugView(const URectCoords& frame, const char* name, IPluginView* view) : UView(frame, name), pluginView(view) {
  setWantsFocus(true);
}

UPlugView::UPlugView(const UPlugView& other)
    : UView(other), IPluginViewFrame(), pluginView(other.pluginView), childWindow(other.childWindow) {
  if (pluginView) pluginView->addRef();
}

UPlugView::~UPlugView() {
  if (pluginView) pluginView->release();
}

UView* UPlugView::create(IUnknown* view) {
  if (!view) return nullptr;
  if (CmObject* behind = bridge::frameworkObjectOfKind(view, "UHostPlugView")) {
    // The framework's own view comes back unwrapped, so it is not hosted in a second native
    // window; releasing the wrapper uses up the caller's reference.
    auto* wrapper = static_cast<UHostPlugView*>(behind);
    UView* inner = wrapper->takeView();
    wrapper->release();
    return inner;
  }
  URectCoords frame{0, 0, 0, 0};
  if (bridge::FaceRef<IPluginView2> second(view, IID_IPluginView2); second) {
    PluginViewRect size;
    if (second->getSize(&size) == S_OK) frame = URectCoords{size.left, size.top, size.right, size.bottom};
  }
  // Only the size is kept: a reported {10, 20, 310, 220} becomes {0, 0, 300, 200}.
  frame = URectCoords{0, 0, frame.right - frame.left, frame.bottom - frame.top};
  // The object is handed over as an IPluginView: its reference is the caller's.
  return new UPlugView(frame, "", static_cast<IPluginView*>(view));
}

HRESULT UPlugView::queryInterface(const GUID& iid, void** object) {
  // The frame face shares this object's one reference count, so a component holding it keeps the
  // whole view alive.
  if (object && isEqualGUID(iid, IID_IPluginViewFrame)) {
    CmObject::addRef();
    *object = static_cast<IPluginViewFrame*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

int32_t UPlugView::handleMessage(FMessage& message) {
  if (message.isMessage("Idle")) {
    if (pluginView) pluginView->idle();
    return 1;
  }
  if (message.isMessage("Wheel")) {
    if (pluginView) pluginView->onWheel(static_cast<float>(message.getInt("Distance")));
    return 1;
  }
  return 0;
}

bool UPlugView::keyDown(const UKeyCode& key) {
  return pluginView && pluginView->onKeyDown(key.character, key.virtualKey, key.modifiers) == S_OK;
}

bool UPlugView::keyUp(const UKeyCode& key) {
  bridge::FaceRef<IPluginView2> second(pluginView, IID_IPluginView2);
  return second && second->onKeyUp(key.character, key.virtualKey, key.modifiers) == S_OK;
}

void UPlugView::focusGained() {
  if (bridge::FaceRef<IPluginView2> second(pluginView, IID_IPluginView2); second) second->onFocus(true);
}

void UPlugView::focusLost() {
  if (bridge::FaceRef<IPluginView2> second(pluginView, IID_IPluginView2); second) second->onFocus(false);
}

bool UPlugView::sizeChanged(const URectCoords& oldBounds) {
  UView::sizeChanged(oldBounds);
  if (childWindow) {
    // The child window's parent is the framework window, not the parent view, so its position is
    // the offset within that window rather than the frame's own origin.
    UPointCoords offset{0, 0};
    getWindowOffset(offset);
    ui::setWindowPos(childWindow, ui::Hwnd(), offset.x, offset.y, getFrame().width(), getFrame().height(), 0);
  }
  if (pluginView) {
    const URect& b = getBounds();
    PluginViewRect r{b.left, b.top, b.left + b.width(), b.top + b.height()};
    pluginView->onSize(&r);
  }
  return true;
}

void UPlugView::attached(UView* parent) {
  // The frame is set before the component is attached, so it can already ask for another size
  // while it sets itself up.
  if (bridge::FaceRef<IPluginView2> second(pluginView, IID_IPluginView2); second) second->setFrame(this);
  UWindow* window = windowOf(*this);
  // Takes the focus only if no other view in the window has it.
  if (window && !window->getFocusView()) window->setFocusView(this);
  UPointCoords offset{0, 0};
  getWindowOffset(offset);
  const ui::Hwnd parentHandle = window ? window->getHandle() : ui::Hwnd();
  childWindow = ui::createWindowEx(ui::WS_EX_LEFT, kWindowClassName, "Plugin View",
                                   ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, offset.x, offset.y,
                                   getFrame().width(), getFrame().height(), parentHandle, 0, 0, nullptr);
  // Messages sent during createWindowEx come before this line and find no view, which is why
  // windowProc tests for null.
  if (childWindow) ui::setWindowLong(childWindow, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  // A window that could not be made is no parent to draw into: the component is not attached.
  if (const uintptr_t id = childWindow ? ui::componentWindowId(childWindow) : 0; id && pluginView)
    pluginView->attached(reinterpret_cast<void*>(id));
  if (UController* controller = UController::instance) controller->addIdleReceiver(this);
  UView::attached(parent);
}

void UPlugView::detached(UView* parent) {
  // The order matters: idle calls stop before the component is told it is removed, the component
  // lets go while its parent window still exists, and the user data is cleared so that messages
  // sent during the destruction no longer reach this view.
  if (UController* controller = UController::instance) controller->removeIdleReceiver(this);
  if (pluginView) pluginView->removed();
  if (bridge::FaceRef<IPluginView2> second(pluginView, IID_IPluginView2); second) second->setFrame(nullptr);
  if (childWindow) {
    ui::setWindowLong(childWindow, ui::GWL_USERDATA, 0);
    ui::destroyWindow(childWindow);
    childWindow = ui::Hwnd();
  }
  UView::detached(parent);
}

HRESULT UPlugView::resizeView(IPluginView* view, PluginViewRect* rect) {
  if (!view || view != pluginView || !rect) return S_FALSE;
  const URect old = getFrame();
  const int32_t w = rect->right - rect->left;
  const int32_t h = rect->bottom - rect->top;
  const URectCoords wanted{old.left, old.top, old.left + w, old.top + h};
  // The growth is measured before setFrame changes the frame. A 200 x 100 view asked to be 250 x
  // 120 gives dw = 50 and dh = 20, and each ancestor's right and bottom edges move by just that
  // much; a smaller size gives negative values and shrinks them.
  const int32_t dw = w - old.width();
  const int32_t dh = h - old.height();
  // Stops the echo: the setWindowPos in sizeChanged can bring WM_SIZE back here with the size the
  // frame already has.
  if (wanted.left == old.left && wanted.top == old.top && wanted.right == old.right && wanted.bottom == old.bottom)
    return S_OK;
  setFrame(wanted, true);
  for (UView* up = getParent(); up; up = up->getParent()) {
    const URect f = up->getFrame();
    // The previous state is put back afterwards, so an ancestor that had automatic layout switched
    // off beforehand keeps it off.
    const bool wasNoAutoLayout = (up->getFlags() & kNoAutoLayout) != 0;
    up->setNoAutoLayout(true);
    up->setFrame(URectCoords{f.left, f.top, f.right + dw, f.bottom + dh}, true);
    up->setNoAutoLayout(wasNoAutoLayout);
  }
  return S_OK;
}

intptr_t UPlugView::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* view = reinterpret_cast<UPlugView*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  switch (msg) {
    case ui::WM_KEYDOWN:
    case ui::WM_KEYUP:
    case ui::WM_SYSKEYDOWN:
    case ui::WM_SYSKEYUP:
      // The controller sees keys first; those it does not handle go on to the default procedure.
      if (UController* controller = UController::instance;
          controller && controller->handleKeyMessage(hwnd, msg, wParam, lParam))
        return 0;
      break;
    case ui::WM_MOVE: return 0;
    case ui::WM_SIZE:
      if (view) {
        // The low 16 bits hold the width and the next 16 the height: 0x00C8012C is 300 wide and
        // 200 high.
        PluginViewRect r{0, 0, static_cast<int32_t>(lParam & 0xFFFF), static_cast<int32_t>((lParam >> 16) & 0xFFFF)};
        view->resizeView(view->pluginView, &r);
      }
      return 0;
    // A click in one of the component's own windows goes to that window, not to the framework.
    // This notice to the parent is how the view learns of it, ends a running mouse tracking and
    // takes the focus.
    case ui::WM_PARENTNOTIFY: {
      const uint32_t what = static_cast<uint32_t>(wParam & 0xFFFF);
      if (view && (what == ui::WM_LBUTTONDOWN || what == ui::WM_RBUTTONDOWN || what == ui::WM_MBUTTONDOWN)) {
        if (UWindow* window = windowOf(*view)) {
          if (UController* controller = UController::instance) controller->endTracking();
          window->setFocusView(view);
        }
      }
      return 0;
    }
    default: break;
  }
  return ui::defWindowProc(hwnd, msg, wParam, lParam);
}
