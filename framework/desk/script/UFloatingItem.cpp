/*
 * Opens a floating item's view in a window of its own and keeps the item's hidden state and view
 * pointer in step with that window. The settings enter through the hooks installed at the end:
 * opening builds the view with a new UFloatingItemController, while closing merely asks the window
 * to close. The item itself is updated when the window's "Before Close" message reaches that
 * controller. The controller also watches the settings, and when they are destroyed it lets go of
 * them and posts a close to its window.
 */
#include "framework/desk/script/UFloatingItem.h"

#include <string>

#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/desk/script/UCustomView.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace {

constexpr int32_t kDefaultWindowStyle = 210;
constexpr int32_t kSizableStyle = 1;
constexpr int32_t kRememberSize = 4096;
constexpr int32_t kRememberPosition = 8192;
// The change code the settings send their dependents when they go.
constexpr int32_t kSettingsDestroyed = 2;

// Null for a missing view, for a view that is in no window yet and for a window object that is not
// a UWindow.
UWindow* floatingWindowOf(UView* view) { return view != nullptr ? dynamic_cast<UWindow*>(view->getWindow()) : nullptr; }

// Takes over the caller's reference to the built menu, so the caller must not use the pointer
// afterwards. Null is accepted and adds nothing.
void appendMenu(UContextMenu& menu, UMenu* built) {
  if (built == nullptr) return;
  menu.appendMenu(built);
  built->release();
}

// The window of a floating item closes: the item is hidden and forgets its view.
void floatingWindowClosing(UExtCustomViewSettings& settings, UWindow* window) {
  CmLinkedList& items = settings.getItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = dynamic_cast<UExtCustomSettingsItem*>(static_cast<CmObject*>(items.at(i)));
    if (item == nullptr || !item->isFloating() || item->getView() == nullptr) continue;
    // The window is the link back to the item, as the message names the window and not the item.
    if (floatingWindowOf(item->getView()) != window) continue;
    item->setHidden(true);
    // An item without a view is passed over by both loops in this file, so a window that is going
    // away is not looked up through it again. The states are updated after both fields have
    // changed.
    item->setView(nullptr);
    settings.updateStates();
    return;
  }
}

// The view's own title comes from its template; the view's name is the template's otherwise.
bool templateHasTitle(const UExtCustomSettingsItem& item) {
  UIWizard* wizard = UIWizard::getActive();
  UIDescription* description = wizard != nullptr ? wizard->getDescription() : nullptr;
  if (description == nullptr) return false;
  UIDescriptionNode* node = description->findTemplate(item.getName().text());
  // The alternative name is tried when no template has the item's name, not when that template
  // exists without a title.
  if (node == nullptr && !item.getAlternative().isEmpty()) node = description->findTemplate(item.getAlternative().text());
  return node != nullptr && !static_cast<UITemplateNode*>(node)->title.empty();
}

// Builds the view, names its storage, sets style, title and position, and then opens the window.
// The item is touched at the very end, so an early return leaves its hidden flag and view as they
// were.
void openFloating(UExtCustomViewSettings& settings, UExtCustomSettingsItem& item) {
  auto* controller = new UFloatingItemController(&settings);
  UView* view = settings.createItemView(&item, controller);
  // The view holds the controller from here on.
  controller->release();
  // The local reference is already given up at this point, so a controller that no view took does
  // not stay behind as a dependent of the settings.
  if (view == nullptr) return;
  auto* base = dynamic_cast<UBaseView*>(view);
  // Storage name, style and window mode exist on UBaseView, so another kind of view cannot be
  // floated and is released.
  if (base == nullptr) {
    view->release();
    return;
  }
  // Must be set before the window mode calls below, because they work with the state kept under
  // this name.
  const std::string storage = std::string(settings.getName()) + "\\" + item.getName().text() + "\\Floating";
  base->setStorageName(storage.c_str());
  int32_t style = base->getWindowStyle();
  // A style of 0 gets the default. 210 has the sizable bit clear and ends as 210 + 8192 = 8402,
  // remembering position alone; a view with style 211 has it set and ends as 211 + 8192 + 4096 =
  // 12499.
  if (style == 0) style = kDefaultWindowStyle;
  style |= kRememberPosition;
  if ((style & kSizableStyle) != 0) style |= kRememberSize;
  base->setWindowStyle(style);
  if (!templateHasTitle(item)) {
    // An application named "Desk" and an item titled "Mixer" give "Desk - Mixer"; an item without
    // a title leaves "Desk".
    std::string title = UApplication::instance != nullptr ? UApplication::instance->getName() : "";
    if (!item.getTitle().isEmpty()) title += std::string(" - ") + item.getTitle().text();
    base->setTitle(title.c_str());
  }
  const URect& frame = view->getFrame();
  // A frame starting at 0, 0 is treated as having no place of its own: the position is not set,
  // and the flag is passed on to setWindowMode.
  const bool atOrigin = frame.left == 0 && frame.top == 0;
  if (!atOrigin) base->setPosition(frame.topLeft());
  // The window kind comes from the view's stored state; a floating item's is a panel until the
  // state says otherwise.
  base->storeWindowMode(UBaseView::kPanel, false);
  base->setWindowMode(UBaseView::kStoredMode, atOrigin, true);
  item.setHidden(false);
  item.setView(view);
  settings.updateStates();
}

void setItemFloating(UExtCustomViewSettings& settings, UExtCustomSettingsItem& item, bool floating) {
  if (floating) {
    openFloating(settings, item);
    return;
  }
  // The item is not marked hidden here; that happens in floatingWindowClosing once the window
  // announces its closing. An item without a window is left alone.
  if (UWindow* window = floatingWindowOf(item.getView())) window->close();
}

// Closing a window changes fields of its item but does not take the item out of the list, so the
// index stays valid during the loop.
void closeFloatingWindows(UExtCustomViewSettings& settings) {
  CmLinkedList& items = settings.getItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = dynamic_cast<UExtCustomSettingsItem*>(static_cast<CmObject*>(items.at(i)));
    if (item == nullptr || !item->isFloating() || item->getView() == nullptr) continue;
    if (UWindow* window = floatingWindowOf(item->getView())) window->close();
  }
}

}  // namespace

UFloatingWindowController::UFloatingWindowController(UFloatingItemController* floating)
    : UWindowController(floating), owner(floating) {}

// Looked up through the owner on each call, so there is no window pointer here to go stale.
UWindow* UFloatingWindowController::getWindow() const { return owner != nullptr ? owner->getWindow() : nullptr; }

UFloatingItemController::UFloatingItemController(UExtCustomViewSettings* owner)
    : settings(owner), forward(owner), windowController(new UFloatingWindowController(this)) {
  if (settings != nullptr) settings->addDependent(this);
}

// The settings pointer is null if update has already handled their destruction, and then there is
// nothing to unregister from.
UFloatingItemController::~UFloatingItemController() {
  if (windowController != nullptr) windowController->CmObject::release();
  if (settings != nullptr) settings->removeDependent(this);
}

// Searches the desktop for the window that has this controller; null before the window is opened
// or when there is no desktop.
UWindow* UFloatingItemController::getWindow() const {
  UDesktop* desktop = UDesktop::getDesktop();
  return desktop != nullptr ? desktop->findWindowByController(this) : nullptr;
}

// Unregisters while the settings can still be called, then clears both paths to them, so that the
// destructor and later messages do not reach a dead object. The close is posted, not made here,
// since this runs inside the settings' own notification.
void UFloatingItemController::update(CmObject* sender, int32_t code) {
  if (sender == nullptr || sender != settings || code != kSettingsDestroyed) return;
  settings->removeDependent(this);
  settings = nullptr;
  forward.setTarget(nullptr);
  if (UWindow* window = getWindow()) UWindow::postClose(window);
}

int32_t UFloatingItemController::handleMessage(FMessage& message) {
  if (settings != nullptr && message.isMessage("ContextMenu")) {
    if (auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"))) {
      // The layouts' entries come before those of the settings. The message is still forwarded
      // below, so the target can handle it too.
      if (UCustomViewLayouts* layouts = settings->getLayouts()) appendMenu(*menu, layouts->buildMenu());
      appendMenu(*menu, settings->buildMenu());
    }
  }
  // The item is hidden and loses its view before the forwarded message reaches the settings' side.
  // Once the settings are gone there is no item left to update.
  if (settings != nullptr && message.isMessage("Before Close"))
    floatingWindowClosing(*settings, dynamic_cast<UWindow*>(message.getObject("Window")));
  return forward.handleMessage(message);
}

bool UFloatingItemController::testCondition(const char* name) {
  if (name != nullptr && std::string(name) == "isFloatingItem") return true;
  return forward.testCondition(name);
}

FControllerInterface* UFloatingItemController::findController(const char* name) {
  // The pointer is handed out without an added reference and stays valid as long as this
  // controller holds it.
  if (name != nullptr && std::string(name) == "floating") return windowController;
  return forward.findController(name);
}

void installFloatingItemHooks(UCustomViewSettingsHooks& hooks) {
  hooks.setItemFloating = &setItemFloating;
  hooks.closeFloatingWindows = &closeFloatingWindows;
}
