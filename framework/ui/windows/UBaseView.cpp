// UBaseView: a view that moves between embedded and windowed.
#include "framework/ui/windows/UBaseView.h"

#include <cstring>
#include <utility>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/windows/UDialog.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Where a panel's coordinates start on the screen: the client window's client area.
UPointCoords clientOrigin() {
  // The origin stays 0,0 without a controller or client window, or when the conversion fails, so
  // panel coordinates then equal screen coordinates.
  UPointCoords origin{0, 0};
  if (UController* controller = UController::instance) {
    ui::Point p{0, 0};
    if (const ui::Hwnd client = controller->getClientWindow(); client && ui::clientToScreen(client, p)) origin = {p.x, p.y};
  }
  return origin;
}

CmObject* objectOf(FControllerInterface* controller) { return controller ? controller->getObject() : nullptr; }

// The counted controller behind an interface, the form windows keep.
FController* counted(FControllerInterface* controller) { return dynamic_cast<FController*>(controller); }

}  // namespace

UBaseView::UBaseView() = default;

UBaseView::UBaseView(const URectCoords& frame, int32_t style, const char* name) : UView(frame, name), windowStyle(style) {}

// The copy shares the controller and scheme, taking a reference of its own on each, but gets its
// own brush because each view deletes its background.
UBaseView::UBaseView(const UBaseView& other)
    : UView(other),
      windowStyle(other.windowStyle),
      windowMode(other.windowMode),
      baseFlags(other.baseFlags),
      storageName(other.storageName),
      helpTopic(other.helpTopic),
      controller(other.controller),
      templateName(other.templateName),
      normalRect(other.normalRect),
      sizeLimits(other.sizeLimits),
      background(other.background ? new UBrush(*other.background) : nullptr),
      viewFlags(other.viewFlags),
      scheme(other.scheme) {
  if (controller) controller->retain();
  if (scheme) scheme->addRef();
}

UBaseView::~UBaseView() {
  // Subviews leave first, while the controller and scheme are still held.
  removeAllSubviews();
  if (controller) controller->release();
  if (scheme) scheme->release();
  delete background;
}

// The storage name wins over the class name as the group under which the window state is kept.
const char* UBaseView::groupName() const {
  if (!storageName.isEmpty()) return storageName.text();
  return getClassName();
}

void UBaseView::setController(FControllerInterface* newController) {
  // Retaining before releasing keeps the controller alive when the same one is set again.
  if (newController) newController->retain();
  if (controller) controller->release();
  controller = newController;
  CmObject* object = objectOf(controller);
  // A plain UBaseView has no telling class name of its own, so it takes its controller's as the
  // storage name. Subclasses and views already named keep theirs.
  if (storageName.isEmpty() && object && std::strcmp(getClassName(), "UBaseView") == 0) storageName = CmStr(object->getClassName());
}

void UBaseView::setStateRestored(bool restored) {
  if (UWindow* window = getOwnWindow()) window->setStateApplied(restored);
}

// A window counts as the view's own only when the view is its direct and single subview. Otherwise
// this is null, and the setters below act on the view's frame or just keep the value, so an
// embedded view never moves or resizes the window around it.
UWindow* UBaseView::getOwnWindow() const {
  UView* window = getWindow();
  if (!window || window == this || getParent() != window || window->countSubviews() != 1) return nullptr;
  return static_cast<UWindow*>(window);
}

void UBaseView::storeWindowMode(int32_t mode, bool overwrite) {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  int32_t stored = 0;
  // Without overwrite, a mode already in the pool stays.
  if (!overwrite && pool->queryInt(groupName(), "State", stored)) return;
  pool->setInt(groupName(), "State", mode);
}

UWindow* UBaseView::makeWindow(int32_t mode) {
  URectCoords frame = getFrame();
  const char* title = getName();
  switch (mode) {
    case kDocument:
      return new UDocWindow(frame, static_cast<uint32_t>(windowStyle), title);
    case kPanel: {
      const UPointCoords origin = clientOrigin();
      // Panels are placed in screen coordinates while the view's frame is relative to the client
      // area: with the client at 100,50, a frame starting at 10,20 gives a panel at 110,70.
      frame = URectCoords{frame.left + origin.x, frame.top + origin.y, frame.right + origin.x, frame.bottom + origin.y};
      auto* panel = new UPanel(frame, static_cast<uint32_t>(windowStyle), title);
      if (UController::instance && UController::instance->getMode() == UController::kApplicationMode) panel->setTopmost(true);
      return panel;
    }
    case kPopup:
      return new UPopupWindow(frame, static_cast<uint32_t>(windowStyle), title);
    case kDialog:
      return new UDialog(frame, static_cast<uint32_t>(windowStyle), title);
    default:
      return nullptr;
  }
}

namespace {
UBaseView::PanelWindowHook& panelWindowHook() {
  static UBaseView::PanelWindowHook installed = nullptr;
  return installed;
}
}  // namespace

UBaseView::PanelWindowHook UBaseView::setPanelWindowHook(PanelWindowHook hook) {
  // The former hook is returned, so a caller can put it back later.
  return std::exchange(panelWindowHook(), hook);
}

// Moves the view into a new window of the given mode, or out of its window for kEmbedded. A change
// between two windowed modes passes through embedded: the old window closes, a new one is made,
// and position and owner carry over. Returns the new window, or null when embedded or when the
// mode has no window class.
UWindow* UBaseView::setWindowMode(int32_t mode, bool center, bool open) {
  // The name is settled before the pool is read, since groupName decides where the state is looked
  // up and stored.
  if (storageName.isEmpty() && std::strcmp(getClassName(), "UBaseView") != 0) storageName = CmStr(getClassName());
  if (mode == kStoredMode) {
    baseFlags |= kModeFromState;
    int32_t stored = kDocument;
    FDefaultPool* pool = FDefaultPool::instance();
    // Without a pool or a stored state, the view opens as a document window.
    if (!pool || !pool->queryInt(groupName(), "State", stored)) stored = kDocument;
    mode = stored;
    // A view that was never given a position has none worth keeping, so it is centred.
    if (!(viewFlags & kPositionSet)) center = true;
  }
  if (mode == kEmbedded) {
    if (auto* window = dynamic_cast<UWindow*>(getParent())) {
      UPointCoords at{0, 0};
      getPosition(at);
      // Position and size are read while the view is still in the window, because getPosition asks
      // the window. The view is then taken out before the window closes.
      const URectCoords frame{at.x, at.y, at.x + getFrame().width(), at.y + getFrame().height()};
      // The window's reference comes back with the removal and goes to whoever embeds the view.
      window->removeSubview(this);
      window->close();
      setFrame(frame, true);
    }
    windowMode = kEmbedded;
    return nullptr;
  }
  UWindow* owner = nullptr;
  UPointCoords former{getFrame().left, getFrame().top};
  if (UWindow* current = dynamic_cast<UWindow*>(getParent())) {
    // Owner and position must be fetched before the recursive call, which closes the window they
    // come from.
    owner = current->getOwner();
    getPosition(former);
    setWindowMode(kEmbedded, true, true);
  }
  UWindow* window = makeWindow(mode);
  // A mode without a window class ends here, before anything is stored in the pool.
  if (!window) return nullptr;
  storeWindowMode(mode, true);
  window->setTitle(getName());
  window->setController(counted(controller));
  window->setStorageName(storageName.text());
  // Limits, normal rectangle, background and help topic are kept in the view, so they survive each
  // change of window and are handed to the new one here.
  window->setSizeLimits(sizeLimits);
  window->setNormalRect(normalRect);
  if ((viewFlags & kBackgroundSet) && background) window->setBackground(background);
  // TTM_ACTIVATE with 1 switches the window's tooltips on.
  if (const ui::Hwnd tips = window->getTooltipHandle()) ui::sendMessage(tips, ui::TTM_ACTIVATE, 1, 0);
  if (!helpTopic.isEmpty()) window->setHelpTopic(helpTopic.text());
  UPointCoords size{0, 0};
  window->getSize(size);
  // The view moves to the window's origin and takes its size, so from here on its frame no longer
  // tells the screen position; that is why the former one was saved.
  setFrame(URectCoords{0, 0, size.x, size.y}, false);
  setAttachment(kAttachAll);
  // The former parent's reference (else the caller's) goes to the window.
  if (UView* parent = getParent()) parent->removeSubview(this);
  window->addSubview(this);
  // The mode must be set before setPosition, which adds the client origin for panels, and the view
  // must already be in the window for getOwnWindow to find it.
  windowMode = mode;
  if (center)
    window->center();
  else
    setPosition(former);
  if (owner) owner->addOwnedWindow(window);
  if (open) window->open();
  // The hook runs for panels alone, after the window has been placed and, if asked, opened.
  if (mode == kPanel && panelWindowHook()) panelWindowHook()(*window);
  if (controller) {
    // The controller hears of the window last, when it is complete and in place.
    FMessage windowized("Windowized");
    windowized.setObject("Window", window, false);
    controller->handleMessage(windowized);
  }
  return window;
}

void UBaseView::setScheme(UScheme* newScheme) {
  // The new reference is taken first, so setting the present scheme again cannot free it.
  if (newScheme) newScheme->addRef();
  if (scheme) scheme->release();
  scheme = newScheme;
}

// Without a scheme of its own, the view falls back to the one UView finds.
UScheme* UBaseView::getScheme() const { return scheme ? scheme : UView::getScheme(); }

void UBaseView::setHelpTopic(const char* topic) {
  helpTopic = CmStr(topic ? topic : "");
  if (UWindow* window = getOwnWindow()) window->setHelpTopic(helpTopic.text());
}

void UBaseView::setSizeLimits(const URectCoords& limits) {
  // The view's copy is for windows made later; a window that already exists is told at once.
  sizeLimits = limits;
  if (UWindow* window = getOwnWindow()) window->setSizeLimits(limits);
}

void UBaseView::setNormalRect(const URectCoords& rect) {
  normalRect = rect;
  if (UWindow* window = getOwnWindow()) window->setNormalRect(rect);
}

void UBaseView::setBackground(const UBrush& brush) {
  delete background;
  background = new UBrush(brush);
  // The flag makes setWindowMode pass the brush to the next window it creates.
  viewFlags |= kBackgroundSet;
}

void UBaseView::setPosition(const UPointCoords& point) {
  // Marking the position as set keeps a later kStoredMode call from centring the window.
  viewFlags |= kPositionSet;
  if (UWindow* window = getOwnWindow()) {
    UPointCoords at = point;
    if (windowMode == kPanel) {
      // Callers give panel positions relative to the client area, and getPosition subtracts the
      // same origin, so a position read can be set again unchanged.
      const UPointCoords origin = clientOrigin();
      at = UPointCoords{point.x + origin.x, point.y + origin.y};
    }
    window->setPosition(at);
    return;
  }
  const URect& frame = getFrame();
  // Without an own window the frame moves and keeps its size: 10,10,60,40 moved to 0,0 becomes
  // 0,0,50,30.
  setFrame(URectCoords{point.x, point.y, point.x + frame.width(), point.y + frame.height()}, false);
}

void UBaseView::getPosition(UPointCoords& out) const {
  if (UWindow* window = getOwnWindow()) {
    window->getPosition(out);
    if (windowMode == kPanel) {
      const UPointCoords origin = clientOrigin();
      out = UPointCoords{out.x - origin.x, out.y - origin.y};
    }
    return;
  }
  out = UPointCoords{getFrame().left, getFrame().top};
}

void UBaseView::setSize(const UPointCoords& size) {
  if (UWindow* window = getOwnWindow()) {
    window->setSize(size);
    return;
  }
  const URect& frame = getFrame();
  // The top left corner stays, and the right and bottom edges follow from the new size.
  setFrame(URectCoords{frame.left, frame.top, frame.left + size.x, frame.top + size.y}, true);
}

void UBaseView::getSize(UPointCoords& out) const {
  if (UWindow* window = getOwnWindow()) {
    window->getSize(out);
    return;
  }
  out = UPointCoords{getFrame().width(), getFrame().height()};
}

void UBaseView::bringWindowToFront() {
  if (UWindow* window = getOwnWindow()) window->toFront();
}

void UBaseView::closeWindow() {
  // Unlike the setters, this uses the surrounding window, so an embedded view closes the window it
  // sits in. A view that is itself the window is left out.
  if (auto* window = dynamic_cast<UWindow*>(getWindow()); window && window != static_cast<UView*>(this)) window->close();
}

void UBaseView::takeControllerFocus() {
  // Views without kGivesControllerFocus leave the window's controller focus as it is.
  if (!controller || !(viewFlags & kGivesControllerFocus)) return;
  if (auto* window = dynamic_cast<UWindow*>(getWindow())) window->setControllerFocus(counted(controller));
}

void UBaseView::setTitle(const char* title) {
  setName(title);
  if (UWindow* window = getOwnWindow()) window->setTitle(title);
}

// True when a message should be passed to the controller. It is false when the controller is this
// very view, which would send the message round in a circle, and when the window already has the
// same controller.
bool UBaseView::forwardsTo() const {
  if (!controller) return false;
  CmObject* object = objectOf(controller);
  if (object == this) return false;
  auto* window = dynamic_cast<UWindow*>(getWindow());
  return !(window && window->getController() && window->getController() == counted(controller));
}

bool UBaseView::storeAttributes(FAttributes& attributes) const {
  UWindow* window = getOwnWindow();
  // The window is asked only if its controller is some other object than this view; otherwise
  // nothing is stored and the answer is still true.
  if (window && window->getController() && static_cast<CmObject*>(window->getController()) != this)
    return window->storeAttributes(attributes);
  return true;
}

bool UBaseView::loadAttributes(FAttributes& attributes) {
  UWindow* window = getOwnWindow();
  if (window && window->getController() && static_cast<CmObject*>(window->getController()) != this)
    return window->loadAttributes(attributes);
  return true;
}

// Context menus, menu choices and pane activation are handled here, with the controller given its
// say. Other messages go to the controller when the view has no window of its own but sits in one,
// and otherwise to CmObject.
int32_t UBaseView::handleMessage(FMessage& message) {
  auto* window = dynamic_cast<UWindow*>(getParent());
  if (message.isMessage("ContextMenu")) {
    int32_t answer = 0;
    // The entry is offered only to views whose mode was taken from the stored state and that sit
    // directly in a window. It is checked while that window is a panel.
    if ((baseFlags & kModeFromState) && window) {
      if (auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"))) {
        IMenuItem* item = menu->addItem(ITranslator::get().translate("Always on Top"), kAlwaysOnTopTag, this);
        if (item && windowMode == kPanel) item->setItemState(item->getItemState() | IMenuItem::kStateChecked);
      }
      answer = 2;
    }
    // Unit editors fill their menus themselves.
    CmObject* object = objectOf(controller);
    if (forwardsTo() && !(object && object->isKindOf("GEditUnitController"))) {
      // A nonzero answer from the controller replaces the view's own.
      if (const int32_t forwarded = controller->handleMessage(message)) return forwarded;
    }
    return answer;
  }
  if (message.isMessage("MenuSelect")) {
    if (forwardsTo()) {
      // The controller sees the choice first and can take it by answering nonzero, even for the
      // view's own tag.
      if (const int32_t forwarded = controller->handleMessage(message)) return forwarded;
    }
    if (message.getInt("Tag") != kAlwaysOnTopTag) return 0;
    // The choice toggles between document and panel. Centring is off, so the new window opens
    // where the old one stood, and the new mode is stored for next time.
    if (windowMode == kDocument)
      setWindowMode(kPanel, false, true);
    else if (windowMode == kPanel)
      setWindowMode(kDocument, false, true);
    return 1;
  }
  if (message.isMessage("SetActivePane")) {
    auto* own = dynamic_cast<UWindow*>(getWindow());
    if (own && !helpTopic.isEmpty()) own->setHelpTopic(helpTopic.text());
    // The controller is passed the message only when the window is not run by that same controller
    // or by this view.
    const bool windowsOwn = own && own->getController() &&
                            (own->getController() == counted(controller) || static_cast<CmObject*>(own->getController()) == this);
    if (controller && !windowsOwn) controller->handleMessage(message);
    return 1;
  }
  if (!getOwnWindow() && controller) {
    auto* own = dynamic_cast<UWindow*>(getWindow());
    // A view that is its own controller must not forward to itself, so it falls through to
    // CmObject.
    if (own && objectOf(controller) != this) return controller->handleMessage(message);
  }
  return CmObject::handleMessage(message);
}

void UBaseView::show() {
  UView::show();
  if (UWindow* window = getOwnWindow()) window->open();
}

void UBaseView::hide() {
  UView::hide();
  if (UWindow* window = getOwnWindow()) window->hide();
}

bool UBaseView::mouseDown(const UPointCoords& where) {
  // The controller gets the focus before the press is handled, so it already holds it while the
  // view reacts.
  if (controller && (viewFlags & kGivesControllerFocus) && getWindow()) takeControllerFocus();
  return UView::mouseDown(where);
}

bool UBaseView::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  // Fitting makes sense only with a parent to ask and a single subview; otherwise the ordinary
  // placement applies.
  if (!getParent() || countSubviews() != 1) return UView::setSubviewFrame(subview, frame, redraw);
  UView::setSubviewFrame(subview, frame, redraw);
  // The view fits itself to its one subview and asks its parent to place it so.
  const bool autoLayoutWasOff = (getFlags() & kNoAutoLayout) != 0;
  // Auto layout is held off while the view resizes around its subview, then the flag returns to
  // its former state, which may already have been set.
  setFlag(kNoAutoLayout, true);
  sizeToFit(0, 0);
  setFlag(kNoAutoLayout, autoLayoutWasOff);
  return getParent()->setSubviewFrame(this, getFrame(), redraw);
}

void UBaseView::detached(UView* parent) {
  if (controller && (viewFlags & kGivesControllerFocus)) {
    // The focus is cleared only if this view's controller holds it, so another controller's focus
    // survives the removal.
    if (auto* window = dynamic_cast<UWindow*>(getWindow()); window && window->getControllerFocus() == counted(controller))
      window->setControllerFocus(nullptr);
  }
  UView::detached(parent);
}

void UBaseView::attached(UView* parent) {
  if (auto* window = dynamic_cast<UWindow*>(getWindow())) {
    // A topic set before the view had a window reaches it here, at whatever depth the view is
    // attached.
    if (!helpTopic.isEmpty()) window->setHelpTopic(helpTopic.text());
    // A template's drop target is the skin's, which has none to give yet.
  }
  UView::attached(parent);
}
