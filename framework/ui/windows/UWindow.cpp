// The window's construction, state, geometry, opening and closing, controller messages and
// stored state. The message handler is in UWindowMessages.cpp, the paint cycle in
// UWindowPaint.cpp.
#include "framework/ui/windows/UWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiConstants.h"

namespace ui = plat::ui;

namespace {

bool layeredLookedUp = false;
bool layeredAvailableFlag = false;
UWindow* exclusiveRedrawWindow = nullptr;
UWindow* exclusiveWheelWindow = nullptr;
UWindowSizer* windowSizer = nullptr;

UController* controllerOf() { return UController::instance; }

bool isRestoringLayout() { return UControllerHooks::get().isRestoringLayout(); }

// Every window of the desktop's planes, front first within each plane.
std::vector<UWindow*> desktopWindows() {
  std::vector<UWindow*> all;
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) return all;
  for (int32_t i = 0; i < UDesktop::kPlaneCount; ++i) {
    if (UWindowPlane* plane = desktop->getPlane(i)) {
      const std::vector<UWindow*>& windows = plane->getWindows();
      all.insert(all.end(), windows.begin(), windows.end());
    }
  }
  return all;
}

void tellDesktopChanged() {
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->changed(UView::kChanged);
}

void leaveDesktop(UWindow* window) {
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) return;
  if (UController* c = controllerOf()) {
    c->removeWindow(window);
    return;
  }
  for (int32_t i = 0; i < UDesktop::kPlaneCount; ++i) {
    if (UWindowPlane* plane = desktop->getPlane(i)) plane->removeSubview(window);
  }
}

// The frame AdjustWindowRectEx adds to a 100 x 100 probe with the window's styles.
ui::Rect probeFrame(ui::Hwnd hwnd) {
  // The result holds four border thicknesses, not a rectangle: a probe grown to {-8, -31, 108,
  // 108} gives {8, 31, 8, 8}. The false says that there is no menu, so a native menu bar is not
  // counted.
  ui::Rect probe{0, 0, 100, 100};
  ui::adjustWindowRectEx(probe, static_cast<uint32_t>(ui::getWindowLong(hwnd, ui::GWL_STYLE)), false,
                         static_cast<uint32_t>(ui::getWindowLong(hwnd, ui::GWL_EXSTYLE)));
  return ui::Rect{-probe.left, -probe.top, probe.right - 100, probe.bottom - 100};
}

// The views whose state is stored with the window, breadth first.
std::vector<UView*> storingViews(const UView& root) {
  // storeSubviewState and loadSubviewState match views to records by their place in this list, so
  // the order of the walk is part of the stored form. With A and B under the root and C under A,
  // the order is A, B, C. A view without the flag is left out, yet its subviews are still
  // searched.
  std::vector<UView*> found;
  std::vector<UView*> level = root.getSubviews();
  while (!level.empty()) {
    std::vector<UView*> next;
    for (UView* v : level) {
      if (v->getFlags() & UView::kStoresState) found.push_back(v);
      const std::vector<UView*> below = v->getSubviews();
      next.insert(next.end(), below.begin(), below.end());
    }
    level = std::move(next);
  }
  return found;
}

}  // namespace

// --- Construction --------------------------------------------------------------------------------

UWindow::UWindow() = default;

UWindow::UWindow(const URectCoords& rect, uint32_t windowStyle, const char* title)
    : UView(rect, title), sizeLimits{kMinWidth, kMinHeight, kMaxExtent, kMaxExtent}, style(windowStyle),
      state(kPaintHeld) {
  setFlag(kVisible, false);
}

UWindow::UWindow(const URectCoords& frame) : UView(frame) {}

// The copy takes over no native window, owner, owned windows or close listeners, and kShown and
// kOpened are dropped, since it has not been opened. The background brush is duplicated, because
// each window deletes its own, while the controller is shared with one more reference.
UWindow::UWindow(const UWindow& other)
    : UView(other), normalRect(other.normalRect), sizeLimits(other.sizeLimits),
      helpTopic(other.helpTopic), storageName(other.storageName), storageId(other.storageId), style(other.style),
      state(other.state & ~(kShown | kOpened)), opacity(other.opacity) {
  if (other.background) background = new UBrush(*other.background);
  setController(other.controller);
}

// Clears the pointers that others hold to this window: the two exclusive windows, the active
// window, the owner's list and the owner field of each owned window. Owned windows are not closed
// here. The lists are emptied with std::exchange before they are walked, so a call that comes back
// in finds them empty.
UWindow::~UWindow() {
  if (exclusiveRedrawWindow == this) exclusiveRedrawWindow = nullptr;
  if (exclusiveWheelWindow == this) exclusiveWheelWindow = nullptr;
  if (UController* c = controllerOf(); c && c->getActiveWindow() == this) c->setActiveWindow(this, false);
  if (owner) owner->removeOwnedWindow(this);
  for (UWindow* w : std::exchange(ownedWindows, {})) w->owner = nullptr;
  for (CmObject* listener : std::exchange(closeListeners, {})) listener->release();
  cmRelease(controller);
  cmRelease(dropTarget);
  cmRelease(menuBar);
  delete background;
  if (shape) std::exchange(shape, nullptr)->release();
  leaveDesktop(this);
  setHandle(ui::Hwnd());
}

void UWindow::setHandle(ui::Hwnd hwnd) {
  // The back pointer is cleared only if it still points here, so a native window that another
  // object has taken over keeps its link.
  if (handle && fromHandle(handle) == this) ui::setWindowLong(handle, ui::GWL_USERDATA, 0);
  // The drop target is registered for the old handle and has to be revoked before that handle is
  // replaced.
  if (nativeDropTarget) {
    if (handle) ui::revokeDragDrop(handle);
    delete std::exchange(nativeDropTarget, nullptr);
  }
  handle = hwnd;
  if (handle) ui::setWindowLong(handle, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
}

// Casts whatever the native window keeps as user data, so the handle must belong to a window whose
// user data was set by setHandle() or is 0. A closed window is no longer found, since close()
// clears the value.
UWindow* UWindow::fromHandle(ui::Hwnd hwnd) {
  if (!hwnd) return nullptr;
  return reinterpret_cast<UWindow*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
}

// --- COM-style face ------------------------------------------------------------------------------

void UWindow::addToDesktop() {
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->addOwnedWindow(this);
}

HRESULT UWindow::setOwner(IUnknown* ownerInterface) {
  if (!ownerInterface) return E_INVALIDARG;
  // The all-zero id leads from any interface of a framework object back to the object.
  CmObject* object = nullptr;
  if (ownerInterface->queryInterface(GUID{}, reinterpret_cast<void**>(&object)) != S_OK || !object)
    return E_INVALIDARG;
  if (!object->isKindOf("UWindow")) return E_INVALIDARG;
  auto* window = static_cast<UWindow*>(static_cast<UView*>(object));
  window->addOwnedWindow(this);
  return S_OK;
}

void UWindow::show(bool openIt) {
  if (openIt)
    open();
  else
    hide();
}

void UWindow::setShowState(int32_t showState) {
  switch (showState) {
    case 0:
      maximize(false);
      minimize(false);
      break;
    case 1: minimize(true); break;
    case 2: maximize(true); break;
    default: break;
  }
}

// A listener is listed once and held with one reference, so adding it again takes no second one.
// It is released by removeCloseListener, by close() after it was told, or by the destructor.
void UWindow::addCloseListener(CmObject* listener) {
  if (!listener || std::find(closeListeners.begin(), closeListeners.end(), listener) != closeListeners.end()) return;
  listener->addRef();
  closeListeners.push_back(listener);
}

void UWindow::removeCloseListener(CmObject* listener) {
  const auto it = std::find(closeListeners.begin(), closeListeners.end(), listener);
  if (it == closeListeners.end()) return;
  closeListeners.erase(it);
  listener->release();
}

IUnknown* UWindow::getValueInterface(const char* name) {
  if (!controller || !name) return nullptr;
  UValue* value = controller->findValue(name);
  return value ? static_cast<IUnknown*>(reinterpret_cast<CmObject*>(value)) : nullptr;
}

// --- Controller ------------------------------------------------------------------------------------

void UWindow::setController(FController* newController) {
  if (newController == controller) return;
  // The new controller is referenced before the old one is released, since that release may drop
  // the last other reference to the new one.
  if (newController) newController->addRef();
  cmRelease(controller);
  controller = newController;
}

// Null and the window's own controller both mean no special focus. The losing side hears
// ResetControllerFocus before the field changes, the gaining side SetControllerFocus after it;
// where no focus is set, the window's controller stands in. The focus is kept without a reference,
// so it must be reset before that controller goes away.
void UWindow::setControllerFocus(FController* focus) {
  if (focus == controller) focus = nullptr;
  if (focus == controllerFocus) return;
  if (FController* old = controllerFocus ? controllerFocus : controller) {
    FMessage reset("ResetControllerFocus");
    old->handleMessage(reset);
  }
  controllerFocus = focus;
  if (FController* now = focus ? focus : controller) {
    FMessage set("SetControllerFocus");
    now->handleMessage(set);
  }
}

int32_t UWindow::tellController(FMessage& message) { return controller ? controller->handleMessage(message) : 0; }

int32_t UWindow::tellController(const char* id, bool withWindow) {
  if (!controller) return 0;
  FMessage message(id);
  if (withWindow) message.setObject("Window", this, false);
  return controller->handleMessage(message);
}

UView* UWindow::soleRootBaseView() const {
  if (countSubviews() != 1) return nullptr;
  UView* only = getFirstSubview();
  return only && only->isKindOf("UBaseView") ? only : nullptr;
}

bool UWindow::isDesktopWindow() const { return isKindOf("UDesktop"); }

// Posted rather than done at once, so a handler running inside the window can return first.
// handleMessage turns the message into requestClose(), which may still refuse.
void UWindow::postClose(UWindow* window) {
  if (!window || !FMessenger::instance) return;
  FMessenger::instance->post(static_cast<CmObject*>(window), new FMessage("closeWindow"), true);
}

// The window's own messages come first: menu choices, Activate, closeWindow and redrawWindow.
// ContextMenu gets the opacity entries and travels on. Next is the focus controller, whose
// non-zero answer ends the search, then the controller, whose answer is final even when it is 0.
// Only a window without a controller passes messages to its sole base view, and ContextMenu not
// even then.
int32_t UWindow::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect")) {
    auto* item = message.getObject("MenuItem");
    if (item && item->isKindOf("UWindowMenuItem") && item->handleMessage(message) == 1) {
      toFront();
      return 1;
    }
    // Opacity entries of the window's own popup menu travel as their tags.
    const int64_t tag = message.getInt("Tag");
    // A tag outside the opacity range, or a window without both opacity styles, ends in -1: an
    // unclaimed MenuSelect is not offered to the controllers.
    if (tag >= kOpacityFirstId && tag <= kOpacityLastId && (style & kOpacityStored) && (style & kLayeredCapable)) {
      handleSysCommand(static_cast<uintptr_t>(tag));
      return 1;
    }
    return -1;
  }
  if (message.isMessage("Activate")) {
    toFront();
    return 1;
  }
  if (message.isMessage("closeWindow")) {
    requestClose();
    return 1;
  }
  if (message.isMessage("ContextMenu")) addOpacityEntries(message);
  if (message.isMessage("redrawWindow")) {
    setNeedsRedraw(false);
    invalidateAll();
    redraw(true);
    return 1;
  }
  if (controllerFocus) {
    if (const int32_t answer = controllerFocus->handleMessage(message)) return answer;
  }
  if (controller) return controller->handleMessage(message);
  if (!message.isMessage("ContextMenu")) {
    if (UView* base = soleRootBaseView()) return base->handleMessage(message);
  }
  return UView::handleMessage(message);
}

// --- State -----------------------------------------------------------------------------------------

void UWindow::setNeedsRedraw(bool on) { state = on ? (state | kPaintHeld) : (state & ~kPaintHeld); }

void UWindow::setTopmost(bool on) {
  state = on ? (state | kTopmost) : (state & ~kTopmost);
  if (!handle) return;
  ui::setWindowPos(handle, on ? ui::HWND_TOPMOST : ui::HWND_NOTOPMOST, 0, 0, 0, 0,
                   ui::SWP_NOACTIVATE | ui::SWP_NOMOVE | ui::SWP_NOSIZE);
}

void UWindow::setMaximizable(bool on) {
  style = on ? (style | kMaximizable) : (style & ~kMaximizable);
  if (!handle) return;
  const auto native = static_cast<uint32_t>(ui::getWindowLong(handle, ui::GWL_STYLE));
  ui::setWindowLong(handle, ui::GWL_STYLE, on ? (native | ui::WS_MAXIMIZEBOX) : (native & ~ui::WS_MAXIMIZEBOX));
}

void UWindow::setColorKey(uint32_t color) {
  if (!handle) return;
  const auto ex = static_cast<uint32_t>(ui::getWindowLong(handle, ui::GWL_EXSTYLE));
  // The attributes can be set only on a window that already has the layered style. With
  // LWA_COLORKEY pixels of the colour become transparent, and the alpha of 255 is not used.
  ui::setWindowLong(handle, ui::GWL_EXSTYLE, ex | ui::WS_EX_LAYERED);
  ui::setLayeredWindowAttributes(handle, color, 255, ui::LWA_COLORKEY);
}

void UWindow::setShape(IWindowShape* newShape) {
  // Referenced before the old shape is released, so setting the same shape again does not destroy
  // it. With no new shape the native region is removed, but only if a shape was set before.
  if (newShape) newShape->addRef();
  IWindowShape* previous = std::exchange(shape, newShape);
  if (shape)
    shape->applyTo(this);
  else if (previous && handle)
    ui::setWindowRgn(handle, ui::Hrgn(), true);
  if (previous) previous->release();
}

void UWindow::initLayeredWindows() {
  if (layeredLookedUp) return;
  layeredLookedUp = true;
  layeredAvailableFlag = ui::layeredAvailable();
}

bool UWindow::layeredWindowsAvailable() {
  initLayeredWindows();
  return layeredAvailableFlag;
}

// The value is kept as given, but reaches the screen only with a native window on a system that
// has layered windows. At 1 or more the layered style is removed; below that it is added before
// the attributes are set, which need it. 0.5 gives 0.5 * 255 = 127.5, cut to an alpha of 127.
void UWindow::setOpacity(float value) {
  opacity = value;
  if (!handle || !layeredWindowsAvailable()) return;
  const auto ex = static_cast<uint32_t>(ui::getWindowLong(handle, ui::GWL_EXSTYLE));
  if (value >= 1.0f) {
    ui::setWindowLong(handle, ui::GWL_EXSTYLE, ex & ~ui::WS_EX_LAYERED);
    return;
  }
  if (!(ex & ui::WS_EX_LAYERED)) ui::setWindowLong(handle, ui::GWL_EXSTYLE, ex | ui::WS_EX_LAYERED);
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  ui::setLayeredWindowAttributes(handle, 0, static_cast<uint8_t>(clamped * 255.0f), ui::LWA_ALPHA);
}

// Only collects the ids; the entries are made in addOpacityEntries when a ContextMenu message
// comes. Clearing the list first keeps repeated calls from doubling them.
void UWindow::addOpacityMenu() {
  if (!(style & kOpacityStored) || !(style & kLayeredCapable)) return;
  opacityMenuIds.clear();
  for (int32_t id = kOpacityFirstId; id <= kOpacityLastId; ++id) opacityMenuIds.push_back(id);
}

void UWindow::addOpacityEntries(FMessage& message) {
  auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"));
  if (!menu || opacityMenuIds.empty()) return;
  IMenu* opacityMenu = IMenu::createEmpty();
  if (!opacityMenu) return;
  opacityMenu->setMenuTitle(ITranslator::get().translate("Opacity"));
  for (int32_t id : opacityMenuIds) {
    char text[16];
    // Higher ids stand for lower opacity: the last id gives 1 * 10 = 10 %, the one before it 20 %.
    std::snprintf(text, sizeof text, "%d %%", (kOpacityLastId + 1 - id) * 10);
    opacityMenu->addMenuItem(text, id, this, nullptr, 0);
  }
  menu->addItem("~-~", 0, nullptr);
  menu->appendMenu(opacityMenu);
  opacityMenu->release();
}

void UWindow::setBackground(const UBrush* brush) {
  delete std::exchange(background, nullptr);
  if (brush) background = new UBrush(*brush);
  state = background ? (state | kCustomBackground) : (state & ~kCustomBackground);
}

UScheme* UWindow::getScheme() const { return UScheme::getDefault(); }

UBrush* UWindow::getBackground() const {
  if ((state & kCustomBackground) && background) return background;
  UScheme* scheme = getScheme();
  return scheme ? &scheme->getBrush(17) : nullptr;
}

UView* UWindow::getFocusView() {
  // A view that left the window's tree is no candidate any more. It is looked for from the window
  // down, never through its own parent links: a view removed with its ancestor may be gone.
  if (focusView && focusView != this &&
      !findDescendant([](UView* view, void* wanted) { return view == wanted; }, focusView))
    focusView = nullptr;
  return focusView;
}

void UWindow::setMenuBar(CmObject* bar) {
  if (bar == menuBar) return;
  if (bar) bar->addRef();
  cmRelease(menuBar);
  menuBar = bar;
}

void UWindow::setDropTarget(CmObject* target) {
  if (target == dropTarget) return;
  if (target) target->addRef();
  cmRelease(dropTarget);
  dropTarget = target;
}

void UWindow::setTitle(const char* title) {
  setName(title);
  if (handle) ui::setWindowText(handle, title ? title : "");
  tellController("MsgWindowTitle");
  tellDesktopChanged();
}

// Null, the window itself and a window already listed are ignored. A window has one owner at a
// time: it leaves the earlier owner's list before it joins this one. Neither side takes a
// reference, which is why the destructor clears both directions.
void UWindow::addOwnedWindow(UWindow* window) {
  if (!window || window == this) return;
  if (window->owner && window->owner != this) window->owner->removeOwnedWindow(window);
  if (std::find(ownedWindows.begin(), ownedWindows.end(), window) != ownedWindows.end()) return;
  ownedWindows.push_back(window);
  window->owner = this;
  tellDesktopChanged();
}

void UWindow::removeOwnedWindow(UWindow* window) {
  const auto it = std::find(ownedWindows.begin(), ownedWindows.end(), window);
  if (it == ownedWindows.end()) return;
  ownedWindows.erase(it);
  window->owner = nullptr;
  tellDesktopChanged();
}

bool UWindow::isOfClass(const char* name) const {
  if (isClass(name)) return true;
  const UView* root = getFirstSubview();
  return root && countSubviews() == 1 && root->isClass(name);
}

bool UWindow::hasName(const char* text) const { return text && CmStr(getName()) == CmStr(text); }

bool UWindow::containsPoint(const UPointCoords& where) const {
  return isVisible() && getFrame().contains(where);
}

// --- Geometry --------------------------------------------------------------------------------------

void UWindow::readFrameFromNative() {
  if (!handle) return;
  ui::Rect r;
  // A minimized window's rectangle is not where it will be restored, so the restored rectangle is
  // used instead.
  if (ui::isIconic(handle)) {
    ui::WindowPlacement placement;
    ui::getWindowPlacement(handle, placement);
    r = placement.rcNormalPosition;
  } else {
    ui::getWindowRect(handle, r);
  }
  assignFrame(URectCoords{r.left, r.top, r.right, r.bottom});
}

// The bounds are the client area measured from the window's outer corner, which is negative in
// client coordinates. With the window at (100, 100) and the client area starting at (108, 131) the
// corner is (-8, -31), so a client area of 400 x 300 gives {8, 31, 408, 331}. For a minimized
// window the restored rectangle less the frame is used, starting at 0.
void UWindow::readBoundsFromNative() {
  if (!handle) {
    UView::updateBounds();
    return;
  }
  if (ui::isIconic(handle)) {
    ui::WindowPlacement placement;
    ui::getWindowPlacement(handle, placement);
    const ui::Rect extra = probeFrame(handle);
    const int32_t w = placement.rcNormalPosition.width() - extra.left - extra.right;
    const int32_t h = placement.rcNormalPosition.height() - extra.top - extra.bottom;
    setBounds(URectCoords{0, 0, w, h});
    return;
  }
  ui::Rect outer;
  ui::getWindowRect(handle, outer);
  ui::Point corner{outer.left, outer.top};
  ui::screenToClient(handle, corner);
  ui::Rect client;
  ui::getClientRect(handle, client);
  const int32_t cx = -corner.x, cy = -corner.y;
  setBounds(URectCoords{cx, cy, cx + client.width(), cy + client.height()});
}

void UWindow::updateFrame() { readFrameFromNative(); }

void UWindow::updateBounds() { readBoundsFromNative(); }

void UWindow::moved() {
  readFrameFromNative();
  UView::moved();
}

// For a maximized or minimized window this is the restored position, so storeState and
// storeAttributes save the place the window goes back to.
void UWindow::getPosition(UPointCoords& out) const {
  if (handle && (ui::isZoomed(handle) || ui::isIconic(handle))) {
    ui::WindowPlacement placement;
    ui::getWindowPlacement(handle, placement);
    out = UPointCoords{placement.rcNormalPosition.left, placement.rcNormalPosition.top};
    return;
  }
  out = getFrame().topLeft();
}

void UWindow::getSize(UPointCoords& out) const {
  if (handle && (ui::isZoomed(handle) || ui::isIconic(handle))) {
    ui::WindowPlacement placement;
    ui::getWindowPlacement(handle, placement);
    const ui::Rect extra = probeFrame(handle);
    out = UPointCoords{placement.rcNormalPosition.width() - extra.left - extra.right,
                       placement.rcNormalPosition.height() - extra.top - extra.bottom};
    return;
  }
  out = UPointCoords{getWidth(), getHeight()};
}

void UWindow::setPosition(const UPointCoords& where) {
  UPointCoords p = where;
  if (!handle) {
    const URect& f = getFrame();
    assignFrame(URectCoords{p.x, p.y, p.x + f.width(), p.y + f.height()});
    return;
  }
  // The window must overlap the desktop shrunk by 50 pixels on each side; a minimized one needs
  // only its corner inside the desktop. On a desktop of 1920 x 1080, a 400 x 300 window asked to
  // (1900, 200) lies right of 1870 and goes to (1520, 200): only x changes.
  if (!options().noPositionCheck) {
    const URectCoords desktop = UDesktop::getDesktopRect();
    const URect& f = getFrame();
    URectCoords reachable = desktop;
    reachable.left += 50;
    reachable.top += 50;
    reachable.right -= 50;
    reachable.bottom -= 50;
    const URectCoords wanted{p.x, p.y, p.x + f.width(), p.y + f.height()};
    const bool reachableNow = isMinimized() ? desktop.contains(p) : wanted.intersects(reachable);
    if (!reachableNow) {
      // Inside the desktop, keeping as much of the asked position as fits.
      p.x = std::clamp(p.x, desktop.left, std::max(desktop.left, desktop.right - f.width()));
      // The std::max keeps the clamp range valid for a window taller than the desktop, which then
      // goes to the desktop's top.
      p.y = std::clamp(p.y, desktop.top, std::max(desktop.top, desktop.bottom - f.height()));
    }
  }
  if (ui::isZoomed(handle) || ui::isIconic(handle)) {
    ui::WindowPlacement placement;
    ui::getWindowPlacement(handle, placement);
    const int32_t w = placement.rcNormalPosition.width(), h = placement.rcNormalPosition.height();
    placement.rcNormalPosition = ui::Rect{p.x, p.y, p.x + w, p.y + h};
    placement.showCmd = ui::isWindowVisible(handle) ? ui::SW_SHOWNA : ui::SW_SHOWMINNOACTIVE;
    ui::setWindowPlacement(handle, placement);
  } else {
    ui::setWindowPos(handle, ui::Hwnd(), p.x, p.y, 0, 0,
                     ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_NOOWNERZORDER |
                         ui::SWP_DEFERERASE);
  }
  readBoundsFromNative();
  moved();
}

// The size is that of the client area, first brought within the limits. The native call wants the
// outer size, so frame thickness and client inset are added: 400 wide with 8 on each side and no
// inset asks for 416. For a maximized or minimized window the restored rectangle is changed, and
// sizeChanged is called here with the bounds from before.
void UWindow::setSize(const UPointCoords& size) {
  const UPointCoords clamped = clampToLimits(size);
  const int32_t w = clamped.x, h = clamped.y;
  if (!handle) {
    const URect& f = getFrame();
    UView::setFrame(URectCoords{f.left, f.top, f.left + w, f.top + h}, false);
    return;
  }
  UPointCoords now;
  getSize(now);
  if (now.x == w && now.y == h) return;
  const ui::Rect extra = probeFrame(handle);
  const ui::Rect inset = getClientInset();
  if (ui::isZoomed(handle) || ui::isIconic(handle)) {
    ui::WindowPlacement placement;
    ui::getWindowPlacement(handle, placement);
    ui::Rect& r = placement.rcNormalPosition;
    r.right = r.left + w + extra.left + extra.right + inset.left + inset.right;
    r.bottom = r.top + h + extra.top + extra.bottom + inset.top + inset.bottom;
    placement.showCmd = ui::SW_SHOWNA;
    const URect oldBounds(getBounds());
    ui::setWindowPlacement(handle, placement);
    readBoundsFromNative();
    sizeChanged(oldBounds);
    return;
  }
  ui::setWindowPos(handle, ui::Hwnd(), 0, 0, w + extra.left + extra.right + inset.left + inset.right,
                   h + extra.top + extra.bottom + inset.top + inset.bottom,
                   ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_NOCOPYBITS |
                       ui::SWP_NOOWNERZORDER | ui::SWP_DEFERERASE);
}

bool UWindow::setFrame(const URectCoords& newFrame, bool redrawIt) {
  if (!handle) return UView::setFrame(newFrame, redrawIt);
  if (getFrame().isEqual(newFrame)) return true;
  if (ui::isZoomed(handle) || ui::isIconic(handle)) {
    if (newFrame.left != getFrame().left || newFrame.top != getFrame().top)
      setPosition(UPointCoords{newFrame.left, newFrame.top});
    if (newFrame.width() != getFrame().width() || newFrame.height() != getFrame().height())
      setSize(UPointCoords{newFrame.width(), newFrame.height()});
    return true;
  }
  // A pure move passes SWP_NOSIZE and can keep the window's pixels; a change of size passes
  // SWP_NOCOPYBITS, so the old picture is not copied into the new layout.
  const bool resizes = newFrame.width() != getFrame().width() || newFrame.height() != getFrame().height();
  uint32_t swp = ui::SWP_NOZORDER | ui::SWP_NOACTIVATE;
  swp |= resizes ? ui::SWP_NOCOPYBITS : ui::SWP_NOSIZE;
  ui::setWindowPos(handle, ui::Hwnd(), newFrame.left, newFrame.top, newFrame.width(), newFrame.height(), swp);
  return true;
}

// left and top are the minimum width and height, right and bottom the maximum ones. Only values
// above 0 replace a limit: {0, 0, 800, 0} caps the width at 800 and leaves the rest. A window
// outside the new limits is resized at once.
void UWindow::setSizeLimits(const URectCoords& limits) {
  if (limits.left > 0) sizeLimits.left = limits.left;
  if (limits.top > 0) sizeLimits.top = limits.top;
  if (limits.right > 0) sizeLimits.right = limits.right;
  if (limits.bottom > 0) sizeLimits.bottom = limits.bottom;
  UPointCoords size;
  getSize(size);
  const UPointCoords clamped = clampToLimits(size);
  if (clamped.x != size.x || clamped.y != size.y) setSize(clamped);
}

UPointCoords UWindow::clampToLimits(const UPointCoords& size) const {
  // Maximum first, then minimum; a limit of zero (a window made without limits) is none.
  int32_t w = size.x, h = size.y;
  if (sizeLimits.right > 0) w = std::min(w, sizeLimits.right);
  if (sizeLimits.bottom > 0) h = std::min(h, sizeLimits.bottom);
  // The minimum wins over a smaller maximum: a width of 500 with a maximum of 200 and a minimum of
  // 300 becomes 200, then 300.
  return UPointCoords{std::max(w, sizeLimits.left), std::max(h, sizeLimits.top)};
}

void UWindow::center() {
  URectCoords r = getFrame();
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->centerOnMainScreen(r);
  setPosition(UPointCoords{r.left, r.top});
}

// A view of this window that is tracking the mouse is let go before the layout changes. The draw
// hold covers only the layout, so the subviews are not painted one by one; when it ends it
// redraws, unless painting was held before. The controller and the shape hear of the new size
// after the layout is done.
bool UWindow::sizeChanged(const URectCoords& oldBounds) {
  UController* c = controllerOf();
  if (c) {
    if (UView* tracking = c->getTrackingView(); tracking && (tracking == this || isAncestorOf(tracking)))
      c->setTrackingView(nullptr);
  }
  const bool wasHeld = isPaintHeld();
  {
    UWindowDrawHold hold(this);
    UView::sizeChanged(oldBounds);
  }
  if ((style & kResizable) && (style & kSizeGripCorner)) {
    const int32_t grip = std::max(ui::getSystemMetrics(ui::SM_CXHSCROLL), getScheme() ? getScheme()->getMetric(6) : 0);
    // Both the old and the new corner are invalidated, or the grip could stay painted at its
    // former place. With a grip of 17 and an old right edge of 400 the square starts at 383.
    invalidate(URectCoords{oldBounds.right - grip, oldBounds.bottom - grip, oldBounds.right, oldBounds.bottom});
    const URect& b = getBounds();
    invalidate(URectCoords{b.right - grip, b.bottom - grip, b.right, b.bottom});
  }
  if (controller) {
    FMessage sized("MsgWindowSized");
    sized.setObject("Window", this, false);
    sized.setObject("OldSize", new URect(oldBounds), true);
    controller->handleMessage(sized);
  }
  if (shape) shape->windowResized(this);
  if (!wasHeld) {
    const uint32_t kept = style;
    // For this one redraw kNoBackground is lifted, so the background is painted even in a window
    // that otherwise leaves it out; the style is put back right after.
    style &= ~kNoBackground;
    redraw(true);
    style = kept;
  }
  return true;
}

void UWindow::sizeStart() { tellController("MsgWindowSizeStart", false); }

void UWindow::sizeEnd() { tellController("MsgWindowSizeEnd", false); }

// A front document goes to the back of its plane when it is minimized. Owned windows follow in two
// cases: all of them when shiftResizing() answers true, and on restoring those without
// kMinimizable, which minimize() hides instead of minimizing. The list is copied, since hiding or
// opening a window can change it.
void UWindow::setMinimizedState(bool on) {
  if (on) {
    state |= kMinimized;
    if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop->getFrontDocument() == this)
      desktop->getDocumentPlane()->sendToBack(this);
    state &= ~kMaximized;
  } else {
    state &= ~kMinimized;
    readBoundsFromNative();
  }
  if (!isVisible()) return;
  for (UWindow* w : std::vector<UWindow*>(ownedWindows)) {
    if (shiftResizing() || (!on && !(w->getStyle() & kMinimizable))) w->minimize(on);
  }
}

void UWindow::setMaximizedState(bool on) {
  state = on ? (state | kMaximized) : (state & ~kMaximized);
  if (controller) {
    FMessage maximized("MsgWindowMaximized");
    maximized.setObject("Window", this, false);
    maximized.setInt("state", on ? 1 : 0);
    controller->handleMessage(maximized);
  }
}

// A window without kMinimizable is hidden and opened again instead, and the flag is set from here.
// For the others only the native window is told to change. When reopening, the flag is cleared
// before open(), so that the calls made from there already see a restored window.
void UWindow::minimize(bool on) {
  if (!handle || isMinimized() == on) return;
  if (!(style & kMinimizable)) {
    if (on) {
      hide();
    } else {
      state &= ~kMinimized;
      open();
    }
    setMinimizedState(on);
    return;
  }
  if (!isVisible()) return;
  if (on) {
    // Restored first, because a window minimized while maximized would come back maximized.
    if (isMaximized()) ui::showWindow(handle, ui::SW_RESTORE);
    ui::showWindow(handle, ui::SW_SHOWMINIMIZED);
  } else {
    ui::showWindow(handle, ui::SW_RESTORE);
  }
}

void UWindow::maximize(bool on) {
  if (!handle || isMaximized() == on) return;
  if (!isVisible()) {
    state = on ? (state | kMaximized) : (state & ~kMaximized);
    return;
  }
  if (!on && isMinimized()) return;
  ui::showWindow(handle, on ? ui::SW_SHOWMAXIMIZED : ui::SW_RESTORE);
}

void UWindow::toFront() {
  if (isMinimized() && !(style & kMinimizable)) minimize(false);
  if (UController* c = controllerOf()) c->bringToFront(this);
}

bool UWindow::isFront() {
  UController* c = controllerOf();
  return c && c->isFrontWindow(this);
}

UPointCoords UWindow::getMousePosition() const {
  UPointCoords p = UView::getMousePosition();
  return p;
}

namespace {

// The windows that take part, in the order given: each has a native window and the exclusion
// test does not name it; cascading skips disabled ones too.
std::vector<UWindow*> arrangedWindows(const std::vector<UWindow*>& from, UWindow::Exclusion excluded, bool skipDisabled) {
  std::vector<UWindow*> chosen;
  for (UWindow* w : from) {
    if (!w || !w->getHandle() || (excluded && excluded(w))) continue;
    if (skipDisabled && !ui::isWindowEnabled(w->getHandle())) continue;
    chosen.push_back(w);
  }
  return chosen;
}

}  // namespace

bool UWindow::getArrangeArea(URectCoords& screen) const {
  if (!handle) return false;
  ui::Rect client;
  ui::getClientRect(handle, client);
  ui::Point origin{0, 0};
  ui::clientToScreen(handle, origin);
  screen = URectCoords{origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
  return true;
}

int32_t UWindow::tile(bool horizontal, const std::vector<UWindow*>* windows, Exclusion excluded) {
  const std::vector<UWindow*> chosen = arrangedWindows(windows ? *windows : ownedWindows, excluded, false);
  const auto count = static_cast<int32_t>(chosen.size());
  URectCoords area;
  if (count == 0 || count > kMaxArranged || !getArrangeArea(area)) return count;
  // Equal rows from the top, or equal columns from the left; the last one takes the rest.
  for (int32_t i = 0; i < count; ++i) {
    URectCoords r = area;
    if (horizontal) {
      // Multiplying before dividing spreads the remainder and lets neighbours share an edge: a
      // height of 100 for three windows gives 0-33, 33-66 and 66-100.
      r.top = area.top + area.height() * i / count;
      r.bottom = area.top + area.height() * (i + 1) / count;
    } else {
      r.left = area.left + area.width() * i / count;
      r.right = area.left + area.width() * (i + 1) / count;
    }
    chosen[static_cast<size_t>(i)]->setFrame(r, true);
  }
  return count;
}

int32_t UWindow::cascade(const std::vector<UWindow*>* windows, Exclusion excluded) {
  const std::vector<UWindow*> chosen = arrangedWindows(windows ? *windows : ownedWindows, excluded, true);
  const auto count = static_cast<int32_t>(chosen.size());
  URectCoords area;
  if (count == 0 || count > kMaxArranged || !getArrangeArea(area)) return count;
  // One caption and two dialog frames further down and right for each window, sizes kept.
  const int32_t step = ui::getSystemMetrics(ui::SM_CYCAPTION) + 2 * ui::getSystemMetrics(ui::SM_CYDLGFRAME);
  for (int32_t i = 0; i < count; ++i) {
    UWindow* w = chosen[static_cast<size_t>(i)];
    const URect& f = w->getFrame();
    // With a caption of 23 and a frame of 3 the step is 29, so the corners lie 0, 29 and 58 from
    // the area's corner.
    const int32_t x = area.left + step * i, y = area.top + step * i;
    w->setFrame(URectCoords{x, y, x + f.width(), y + f.height()}, true);
  }
  return count;
}

// --- Activation ------------------------------------------------------------------------------------

void UWindow::setActive(bool active) {
  UView::setActive(active);
  if (!handle || isRestoringLayout()) return;
  ui::postMessage(handle, ui::WM_NCACTIVATE, active ? 1 : 0, 0);
}

// The controller hears of the change first, then the owned windows that follow their owner open or
// hide with it, and last the view part is told. The loop runs over a copy of the list, since
// opening or hiding a window may change it.
void UWindow::activate(bool active) {
  if (controller) {
    FMessage message("MsgWindowOnActivate");
    message.setInt("State", active ? 1 : 0);
    controller->handleMessage(message);
  }
  for (UWindow* w : std::vector<UWindow*>(ownedWindows)) {
    if (!(w->getStyle() & kFollowsOwner)) continue;
    if (active)
      w->open();
    else
      w->hide();
  }
  UView::activate(active);
}

// The active window is set before the notification, so whatever activate(true) calls already finds
// this window as the active one.
void UWindow::activate() {
  if (UController* c = controllerOf()) c->setActiveWindow(this, true);
  activate(true);
}

void UWindow::deactivate() {
  if (UController* c = controllerOf()) c->setActiveWindow(this, false);
  activate(false);
}

// --- Opening and closing ---------------------------------------------------------------------------

FDefaults* UWindow::settingsRecord() const {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return nullptr;
  const CmStr name = getStorageName();
  return pool->getDefaults(name.text(), storageId, true);
}

// Size comes before location, because setPosition tests the frame's size against the desktop. A
// size, location or subview record that is missing or of another type is skipped, leaving what the
// window was made with.
void UWindow::applyState() {
  FDefaults* record = settingsRecord();
  if (!record) return;
  if (style & kSizeStored) {
    if (auto* size = dynamic_cast<UPoint*>(record->getObject("Size", "UPoint"))) setSize(*size);
  }
  if (style & kLocationStored) {
    if (auto* where = dynamic_cast<UPoint*>(record->getObject("Location", "UPoint"))) setPosition(toScreenPosition(*where));
  }
  if ((style & kOpacityStored) && (style & kLayeredCapable)) {
    double value = 1.0;
    record->queryFloat("Opacity", value);
    setOpacity(static_cast<float>(value));
  }
  if ((style & kSubviewsStored) && countSubviews() > 0) {
    if (auto* subviews = dynamic_cast<FAttributes*>(record->getObject("Subviews", "FAttributes"))) loadSubviewState(*subviews);
  }
}

// getSize and getPosition answer the restored geometry, so a maximized window does not store its
// screen-filling size. The subviews have no such restored form: for a minimized or maximized
// window their stored layout is removed, and the next opening finds none to load.
void UWindow::storeState() {
  FDefaults* record = settingsRecord();
  if (!record) return;
  if (style & kSizeStored) {
    UPointCoords size;
    getSize(size);
    record->setObject("Size", new UPoint(size));
  }
  if (style & kLocationStored) {
    UPointCoords where;
    getPosition(where);
    record->setObject("Location", new UPoint(toStoredPosition(where)));
  }
  if (style & kSubviewsStored) {
    if (isMinimized() || isMaximized()) {
      record->remove("Subviews");
    } else {
      auto* subviews = new FAttributes;
      storeSubviewState(*subviews);
      record->setObject("Subviews", subviews);
    }
  }
  if ((style & kOpacityStored) && (style & kLayeredCapable)) record->setFloat("Opacity", opacity);
}

void UWindow::storeSubviewState(FAttributes& attributes) const {
  const std::vector<UView*> views = storingViews(*this);
  attributes.setInt64("NumStorageViews", static_cast<int64_t>(views.size()));
  for (UView* v : views) {
    auto* one = new FAttributes;
    v->storeAttributes(*one);
    attributes.appendAttributesToList("SubViews", one);
  }
}

// Records go to views by position, so a stored state fits only the same view tree. The list is
// rewound first, as an earlier reader may have moved it on. A list shorter than the views ends the
// loop and leaves the remaining views as they are.
void UWindow::loadSubviewState(FAttributes& attributes) {
  attributes.resetList("SubViews");
  for (UView* v : storingViews(*this)) {
    FAttributes* one = attributes.nextAttributesFromList("SubViews");
    if (!one) break;
    v->loadAttributes(*one);
    one->release();
  }
}

// Panels are stored relative to the client window, so they keep their place in it when that window
// moves: (500, 300) with the origin at (100, 50) is stored as (400, 250), and with the origin at
// (200, 50) comes back as (600, 300).
UPointCoords UWindow::toStoredPosition(const UPointCoords& screen) const {
  if (!isKindOf("UPanel")) return screen;
  const UPointCoords origin = clientWindowOrigin();
  return UPointCoords{screen.x - origin.x, screen.y - origin.y};
}

UPointCoords UWindow::toScreenPosition(const UPointCoords& stored) const {
  if (!isKindOf("UPanel")) return stored;
  const UPointCoords origin = clientWindowOrigin();
  return UPointCoords{stored.x + origin.x, stored.y + origin.y};
}

UPointCoords UWindow::clientWindowOrigin() {
  UController* c = controllerOf();
  ui::Point origin{0, 0};
  if (c && c->getClientWindow()) ui::clientToScreen(c->getClientWindow(), origin);
  return UPointCoords{origin.x, origin.y};
}

// The order is the name set for the window, the class of a sole base view derived from UBaseView,
// the class of the controller's object for a plain UBaseView, and the window's own class. The name
// chooses the settings record, so a change here leaves state stored earlier unfound.
CmStr UWindow::getStorageName() const {
  if (!storageName.isEmpty()) return storageName;
  if (UView* base = soleRootBaseView()) {
    if (!base->isClass("UBaseView")) return CmStr(base->getClassName());
    if (CmObject* object = controller ? controller->getObject() : nullptr) return CmStr(object->getClassName());
  }
  return CmStr(getClassName());
}

// Stored state is applied before the first showing, so the window appears at its place at once;
// kStateApplied keeps a later opening from undoing what the user moved. Painting is held until the
// native window is shown and its bounds are read, then one invalidation asks for the whole
// picture. A window already open and natively visible is left alone.
bool UWindow::open() {
  if (!handle) return false;
  state |= kOpened;
  if (isVisible() && ui::isWindowVisible(handle)) return true;
  if (!(state & kStateApplied)) applyState();
  state |= kStateApplied | kPaintHeld;
  tellController("Before Open", false);
  const bool wasVisible = isVisible();
  setFlag(kVisible, true);
  if (!wasVisible) attached(nullptr);
  // Without kMinimizable both flags are dropped, so such a window opens in its normal size.
  if (!(style & kMinimizable)) state &= ~(kMinimized | kMaximized);
  int32_t command = ui::SW_SHOW;
  if (isRestoringLayout()) {
    command = isMinimized() ? ui::SW_SHOWMINNOACTIVE : ui::SW_SHOWNOACTIVATE;
  } else if (isMinimized()) {
    command = ui::SW_SHOWMINIMIZED;
  } else if (isMaximized()) {
    command = ui::SW_SHOWMAXIMIZED;
  } else {
    ui::bringWindowToTop(handle);
    ui::sendMessage(handle, ui::WM_NCACTIVATE, 1, 0);
  }
  ui::showWindow(handle, command);
  readBoundsFromNative();
  // Shown: the pending full redraw.
  state &= ~kPaintHeld;
  ui::invalidateRect(handle, nullptr, true);
  if (!isRestoringLayout()) {
    UController* c = controllerOf();
    // Showing the window may already have made it the active one; activate() is not run again
    // then.
    if (!c || c->getActiveWindow() != this) activate();
  }
  return true;
}

void UWindow::hide() {
  if (!handle) return;
  state &= ~kShown;
  state |= kPaintHeld;
  ui::showWindow(handle, ui::SW_HIDE);
  readBoundsFromNative();
  if (isVisible()) detached(nullptr);
  setFlag(kVisible, false);
}

// During a modal loop a window may close only if the options allow it, and even then not while a
// modal window is set. Without a UController neither bar exists.
bool UWindow::canClose() {
  UController* c = controllerOf();
  if (!c) return true;
  if (c->isModalLoop() && !options().allowCloseInModal) return false;
  return c->getModalWindow() == nullptr;
}

bool UWindow::canCloseWithOwned() {
  if (!canClose()) return false;
  for (UWindow* w : ownedWindows)
    if (!w->canCloseWithOwned()) return false;
  return true;
}

// A refusal can come from canClose, from the controller's -1 or from an owned window. Owned
// windows are really closed as they agree, so those asked before a refusing one stay closed. A
// sole base view that answers 1 to closeWindow has taken the closing over, and close() is not
// called here.
bool UWindow::requestClose() {
  if (!canClose()) return false;
  if (tellController("MsgCloseRequest") == -1) return false;
  for (UWindow* w : std::vector<UWindow*>(ownedWindows)) {
    if (!w->requestClose()) return false;
  }
  if (UView* base = soleRootBaseView()) {
    FMessage closing("closeWindow");
    if (base->handleMessage(closing) == 1) return true;
  }
  close();
  return true;
}

// Listeners are told and the state is stored while the window is still whole; then it leaves its
// owner, closes the owned windows and detaches the views. Mouse tracking and keyboard focus inside
// it are given up before it leaves the desktop. The last release() drops the window's own
// reference and may delete it, so nothing may follow.
void UWindow::close() {
  // A window that never had a native window (a page drawn off screen) has nothing to close,
  // and no reference of its own to let go of.
  if (!handle) return;
  state |= kPaintHeld;
  for (CmObject* listener : std::exchange(closeListeners, {})) {
    FMessage closing("WindowClosed");
    closing.setObject("Window", this, false);
    listener->handleMessage(closing);
    listener->release();
  }
  const bool wasOpened = (state & kOpened) != 0;
  if (wasOpened) {
    FMessage before("Before Close");
    before.setObject("Window", this, false);
    const int32_t answer = tellController(before);
    // 0 means that the controller did not answer the message, or that there is none; the base view
    // then gets it.
    if (answer == 0) {
      if (UView* base = soleRootBaseView()) base->handleMessage(before);
    }
    storeState();
  }
  if (owner) owner->removeOwnedWindow(this);
  for (UWindow* w : std::vector<UWindow*>(ownedWindows)) w->close();
  for (UView* s : getSubviews())
    if (s->isVisible()) s->detached(this);
  setFlag(kVisible, false);
  UController* c = controllerOf();
  if (wasOpened && c) {
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
    focusLost();
    if (UView* tracking = c->getTrackingView(); tracking && (tracking == this || isAncestorOf(tracking)))
      c->setTrackingView(nullptr);
    if (c->getFocusView() && (c->getFocusView() == this || isAncestorOf(c->getFocusView()))) c->clearFocusView();
  }
  leaveDesktop(this);
  if (c && c->getActiveWindow() == this) c->setActiveWindow(this, false);
  // Messages still posted to the window, such as closeWindow, could otherwise arrive after it is
  // gone.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  if (handle) ui::setWindowLong(handle, ui::GWL_USERDATA, 0);
  state &= ~kOpened;
  release();
}

// --- Attribute form --------------------------------------------------------------------------------

bool UWindow::storeAttributes(FAttributes& attributes) const {
  UPointCoords where;
  getPosition(where);
  attributes.storeObject("Position", UPoint(where));
  if (style & kResizable) {
    UPointCoords size;
    getSize(size);
    attributes.storeObject("Size", UPoint(size));
  }
  if (isMinimized()) attributes.setInt64("Minimized", 1);
  if (isMaximized()) attributes.setInt64("Maximized", 1);
  if ((style & kOpacityStored) && (style & kLayeredCapable)) attributes.setDouble("Opacity", opacity);
  if (style & kSubviewsStored) storeSubviewState(attributes);
  if (controller) controller->storeAttributes(attributes);
  return true;
}

bool UWindow::loadAttributes(FAttributes& attributes) {
  int32_t flag = 0;
  if ((style & kMinimizable) && attributes.queryInt32("Minimized", flag) && flag) state |= kMinimized;
  if ((style & kMaximizable) && attributes.queryInt32("Maximized", flag) && flag) state |= kMaximized;
  // A hidden window marked minimized or maximized keeps its present position and size; only the
  // flag is taken over, for open() to use.
  if (isVisible() || !(isMinimized() || isMaximized())) {
    UPoint where, size;
    if (attributes.restoreObject("Position", where)) setPosition(where);
    if ((style & kResizable) && attributes.restoreObject("Size", size)) setSize(size);
  }
  float value = 1.0f;
  if ((style & kOpacityStored) && (style & kLayeredCapable) && attributes.queryFloat("Opacity", value)) setOpacity(value);
  if (style & kSubviewsStored) loadSubviewState(attributes);
  if (controller) controller->loadAttributes(attributes);
  return true;
}

// --- Process-wide values ---------------------------------------------------------------------------

void UWindow::setExclusiveRedrawWindow(UWindow* window) {
  if (window == exclusiveRedrawWindow) return;
  exclusiveRedrawWindow = window;
  if (window) return;
  UDesktop* desktop = UDesktop::getDesktop();
  for (UWindow* w : desktopWindows()) {
    if (w->getHandle()) ui::invalidateRect(w->getHandle(), nullptr, true);
  }
  if (desktop && FMessenger::instance)
    FMessenger::instance->post(static_cast<CmObject*>(desktop), new FMessage("redrawWindow"), true);
}

UWindow* UWindow::getExclusiveRedrawWindow() { return exclusiveRedrawWindow; }
void UWindow::setExclusiveWheelWindow(UWindow* window) { exclusiveWheelWindow = window; }
UWindow* UWindow::getExclusiveWheelWindow() { return exclusiveWheelWindow; }
UWindowSizer* UWindow::getWindowSizer() { return windowSizer; }
void UWindow::setWindowSizer(UWindowSizer* sizer) { windowSizer = sizer; }

UWindow::Options& UWindow::options() {
  static Options values;
  return values;
}

// --- Draw hold -------------------------------------------------------------------------------------

UWindowDrawHold::UWindowDrawHold(UWindow* held) : window(held) {
  if (!window) return;
  // The former state is kept, so holds can be nested: an inner one finds painting held, puts that
  // back and leaves the redraw to the outermost. The window is kept without a reference and must
  // outlive the hold.
  wasHeld = window->isPaintHeld();
  window->setNeedsRedraw(true);
}

UWindowDrawHold::UWindowDrawHold(UView* view)
    : UWindowDrawHold(view ? dynamic_cast<UWindow*>(view->getWindow()) : nullptr) {}

UWindowDrawHold::~UWindowDrawHold() {
  if (!window) return;
  window->setNeedsRedraw(wasHeld);
  if (!wasHeld) {
    window->invalidateAll();
    window->redraw(true);
  }
}

// The answer is the former state, for the caller to pass back later; unlike UWindowDrawHold, this
// does not redraw when the hold ends.
bool UWindow::holdFullRedraw(bool on) {
  const bool was = isPaintHeld();
  setNeedsRedraw(on);
  return was;
}
