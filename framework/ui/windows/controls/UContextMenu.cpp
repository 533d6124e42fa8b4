/*
 * Builds a pop-up menu by asking a view and then its ancestors for items, shows it, and turns a
 * chosen action back into a message for the target. popup sends one message up the parent chain,
 * and views answer by adding items through the menu object it carries. addAction makes this object
 * the item's target and numbers the item by its place in actions, so handleMessage can find the
 * action when the choice comes back. The menu pointer may be null after construction, so the
 * methods that use it test it first.
 */
#include "framework/ui/windows/controls/UContextMenu.h"

#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr int32_t kEndWalk = 1;
constexpr int32_t kCancel = -1;
constexpr int32_t kOutsideActions = 0x8000;

void addReferences(const std::vector<CmObject*>& list) {
  for (CmObject* object : list)
    if (object) object->addRef();
}

void releaseAll(std::vector<CmObject*>& list) {
  for (CmObject* object : list) cmRelease(object);
  list.clear();
}

// The window's "Popup Menu": at the mouse for a right press, at the view's corner for the key.
bool openWindowMenu(UWindow& window, UView* view, const UPointCoords& where) {
  (void)where;
  UControllerFacade* controller = UControllerFacade::get();
  // The button state at this moment, not the position passed in, tells a right press from the key.
  const bool atMouse = controller && (controller->getMouseButtons() & UControllerFacade::kSecondaryButton);
  CmRef<UContextMenu> menu(new (std::nothrow) UContextMenu("Popup Menu", &window));
  return menu && menu->popup(view, atMouse);
}

// Installed when the library loads, so every window's right click and menu key find it.
[[maybe_unused]] const bool windowMenuInstalled = (UWindow::setContextMenuOpener(&openWindowMenu), true);

}  // namespace

// The target is kept without a reference and is not released here, so it must outlive this object.
// The menu's reference is dropped in the destructor.
UContextMenu::UContextMenu(const char* title, CmObject* target) : menu(IMenu::createEmpty()), target(target) {
  if (!menu) return;
  menu->setMenuTitle(title);
  ITranslator& translator = ITranslator::get();
  if (ITranslator::isAsianLanguage(translator.getUILanguage()))
    menu->setMenuFlags(menu->getMenuFlags() | IMenu::kValueMenu);
}

UContextMenu::UContextMenu(const UContextMenu& other)
    : CmObject(other), menu(other.menu), target(other.target), actions(other.actions), extras(other.extras) {
  if (menu) menu->addRef();
  addReferences(actions);
  addReferences(extras);
}

UContextMenu::~UContextMenu() {
  releaseAll(actions);
  releaseAll(extras);
  if (menu) menu->release();
}

IMenuItem* UContextMenu::addItem(const char* title, int32_t tag, CmObject* itemTarget, CmObject* icon,
                                 uint32_t flags) {
  return menu ? menu->addMenuItem(title, tag, itemTarget, icon, flags) : nullptr;
}

IMenuItem* UContextMenu::addCommand(const char* category, const char* name, const char* title, int32_t index,
                                    int32_t tag, CmObject* icon) {
  return menu ? menu->addMenuCommandTitled(category, name, title, index, tag, icon) : nullptr;
}

IMenuItem* UContextMenu::addAction(CmObject* action, const char* title, CmObject* icon, uint32_t flags) {
  if (!menu) return nullptr;
  // The tag is the list's size before the push, so the first action gets 0 and the next 1. A null
  // action is pushed too, otherwise later tags would no longer match their indexes.
  IMenuItem* item = menu->addMenuItem(title, static_cast<int32_t>(actions.size()), this, icon, flags);
  if (action) action->addRef();
  actions.push_back(action);
  return item;
}

bool UContextMenu::appendItem(IMenuItem* item) {
  if (!menu || !item) return false;
  return menu->insertMenuItem(item, -1) == S_OK;
}

bool UContextMenu::appendMenu(IMenu* other) {
  if (!menu || !other) return false;
  other->addRef();
  return menu->insertMenuItem(other, -1) == S_OK;
}

int32_t UContextMenu::countItems() const { return menu ? menu->countItems() : 0; }

int32_t UContextMenu::countActions() const { return static_cast<int32_t>(actions.size()); }

CmObject* UContextMenu::getAction(int32_t index) const {
  return index >= 0 && index < countActions() ? actions[static_cast<size_t>(index)] : nullptr;
}

bool UContextMenu::popup(UView* view, bool atMouse) {
  if (!menu) return false;
  UView* targetView = dynamic_cast<UView*>(target);
  UWindow* window = targetView ? controls::windowOf(*targetView) : nullptr;
  UPointCoords point{};
  if (atMouse) {
    if (UControllerFacade* controller = UControllerFacade::get()) point = controller->getMousePosition();
    if (window) controls::bringToFront(window);
  } else if (view) {
    // The point is still 0,0 here, the view's own corner, and becomes its screen position.
    view->localToScreen(point);
  }
  bool ended = false;
  if (view) {
    FMessage message("ContextMenu");
    message.setObject("ContextMenu", this, false);
    message.setObject("BaseView", view, false);
    message.setObject("Window", window, false);
    int32_t noted = 0;
    for (UView* asked = view; asked; asked = asked->getParent()) {
      // Each contributor's items form a group of their own.
      if (countItems() != noted) {
        // From an empty menu, three items by the first view make the count 3 against 0, so a
        // separator follows and noted becomes 4. If the next view adds nothing, 4 stands against 4
        // and no second separator appears.
        addItem(IMenuItem::kSeparatorTitle, -1, nullptr);
        noted = countItems();
      }
      // Each view gets the position in its own coordinates, converted afresh from the screen
      // point.
      UPoint where(point);
      asked->screenToLocal(where);
      message.setObject("Where", &where, false);
      const int32_t answer = asked->handleMessage(message);
      // The point dies with this pass of the loop, so the message must not go on referring to it.
      message.removeAttribute("Where");
      if (answer == kCancel) return false;
      if (answer == kEndWalk) {
        ended = true;
        break;
      }
    }
    menu->tidyMenu();
  }
  if (countItems() > 0) {
    IMenuPopup* shown = nullptr;
    if (menu->queryInterface(IID_IMenuPopup, reinterpret_cast<void**>(&shown)) == S_OK && shown) {
      int32_t tag = 0;
      shown->popupAt(point.x, point.y, -1, &tag, kNoSubMenuTag);
      shown->release();
    }
    return true;
  }
  // With no items nothing opens, yet a view that ended the walk still makes the answer true.
  return ended;
}

int32_t UContextMenu::handleMessage(FMessage& message) {
  if (!message.isMessage("MenuSelect")) return 0;
  const int64_t tag = message.getInt("Tag");
  // Only the low 16 bits hold the index. Tag 2 picks the third action; the separator's -1 has bit
  // 15 set and is refused below, so a negative index never gets past that test.
  const int32_t index = static_cast<int16_t>(tag & 0xFFFF);
  if ((tag & kOutsideActions) || index >= countActions()) return 0;
  FMessage interpret("Interpret");
  interpret.setObject("Action", getAction(index), false);
  return target ? target->handleMessage(interpret) : 0;
}
