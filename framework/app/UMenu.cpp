// UMenu and UMenuItem: items, sub-menus and separators.
// Stand-in until the application, commands and menus subsystem is built.
#include "framework/app/UMenu.h"

UMenuItem::~UMenuItem() { cmRelease(subMenu); }

void UMenuItem::setSubMenu(UMenu* menu) {
  cmRelease(subMenu);
  subMenu = menu;
}

UMenu::~UMenu() {
  for (UMenuItem* item : items) item->release();
}

UMenuItem* UMenu::addItem(const char* title, int32_t tag, CmObject* target) {
  auto* item = new UMenuItem(title, tag, target);
  if (item != nullptr) items.push_back(item);
  return item;
}

UMenu* UMenu::addSubMenu(const char* title) {
  UMenuItem* item = addItem(title, -1, nullptr);
  if (item == nullptr) return nullptr;
  auto* sub = new UMenu(flags);
  item->setSubMenu(sub);
  return sub;
}

void UMenu::addSeparator() { addItem(UMenuItem::kSeparator, -1, nullptr); }

UMenuItem* UMenu::itemAt(int32_t index) const {
  return index >= 0 && index < countItems() ? items[static_cast<size_t>(index)] : nullptr;
}
