// Stand-in until the menus subsystem is built.
#include "framework/app/UMenu.h"

#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"

CM_DEFINE_CLASS(UMenu, UMenuItem)

namespace {
IUnknown* newMenu() {
  auto* menu = new (std::nothrow) UMenu;
  return menu ? static_cast<IMenu*>(menu) : nullptr;
}
void registerMenu() { registerUidCreator(IID_IMenu, &newMenu); }
[[maybe_unused]] const bool queued = addDeferredRegistration(&registerMenu);

// Sub-menus are walked no deeper than this, so a menu that contains itself cannot loop.
constexpr int32_t kMaxDepth = 64;
}  // namespace

UMenuItem::UMenuItem(const char* text, int32_t number, CmObject* receiver) : title(text), tag(number), target(receiver) {}

void UMenuItem::setTitle(const char* text) {
  if (title == (text ? text : "")) return;
  title = text ? text : "";
}

int32_t UMenuItem::select() {
  if (!target) return 0;
  FMessage message;
  message.setMessageID("MenuSelect");
  message.setInt("Tag", tag);
  return target->handleMessage(message);
}

IMenu* UMenuItem::getItemSubMenu() { return getSubMenu(); }

UMenu* UMenuItem::getSubMenu() { return dynamic_cast<UMenu*>(this); }

UMenu::UMenu(const char* text, uint32_t bits) : UMenuItem(text, 0, nullptr), flags(bits) {}

UMenu::UMenu(const UMenu& other) : UMenuItem(other), IMenu(), flags(other.flags) {
  for (UMenuItem* item : other.items)
    if (auto* copy = static_cast<UMenuItem*>(item->clone())) items.push_back(copy);
}

UMenu::~UMenu() { removeAllItems(); }

HRESULT UMenu::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMenu)) {
    addRef();
    *object = static_cast<IMenu*>(this);
    return S_OK;
  }
  return UMenuItem::queryInterface(iid, object);
}

UMenuItem* UMenu::addItem(const char* text, int32_t number, CmObject* receiver, int32_t word1, int32_t word2) {
  (void)word1;
  (void)word2;
  return addItem(new (std::nothrow) UMenuItem(text, number, receiver));
}

UMenuItem* UMenu::addItem(UMenuItem* item) {
  if (!item || item == this) return nullptr;
  items.push_back(item);
  return item;
}

UMenu* UMenu::addSubMenu(const char* text) {
  auto* sub = new (std::nothrow) UMenu(text, flags);
  if (!sub) return nullptr;
  sub->setTag(-1);
  addItem(sub);
  return sub;
}

void UMenu::removeAllItems() {
  for (UMenuItem* item : items) item->release();
  items.clear();
}

UMenuItem* UMenu::getItem(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return nullptr;
  return items[static_cast<size_t>(index)];
}

UMenuItem* UMenu::itemAt(int32_t index) { return getItem(index); }

int32_t UMenu::indexOfItem(IMenuItem* item) {
  for (size_t i = 0; i < items.size(); ++i)
    if (static_cast<IMenuItem*>(items[i]) == item) return static_cast<int32_t>(i);
  return -1;
}

IMenuItem* UMenu::findItemByTag(int32_t number) { return findItemByTag(number, 0); }

IMenuItem* UMenu::findItemByTag(int32_t number, int32_t depth) {
  for (UMenuItem* item : items) {
    if (auto* sub = dynamic_cast<UMenu*>(item)) {
      if (depth < kMaxDepth)
        if (IMenuItem* found = sub->findItemByTag(number, depth + 1)) return found;
      continue;
    }
    if (item->getTag() == number) return item;
  }
  return nullptr;
}
