// Stand-in until the application, commands and menus subsystem is built.
#include "framework/app/GApplication.h"

#include "framework/app/UMenu.h"

UMenuBar::~UMenuBar() {
  for (UMenu* menu : menus) menu->release();
}

void UMenuBar::addMenu(UMenu* menu) {
  if (menu) menus.push_back(menu);
}

UMenu* UMenuBar::findMenu(const char* name) const {
  if (!name) return nullptr;
  for (UMenu* menu : menus)
    if (menu->getTitle() == name) return menu;
  return nullptr;
}

UMenu* UMenuBar::menuAt(int32_t index) const {
  return index >= 0 && index < countMenus() ? menus[static_cast<size_t>(index)] : nullptr;
}

GApplication::~GApplication() { cmRelease(menuBar); }

void GApplication::setMenuBar(UMenuBar* bar) {
  cmRelease(menuBar);
  menuBar = bar;
}

UMenuItem* GApplication::insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                           int32_t index) {
  return menu ? menu->addCommand(category, name, title, index) : nullptr;
}

UMenuBar* GApplication::runningMenuBar() {
  UApplication* app = UApplication::instance;
  return app && app->isKindOf("GApplication") ? static_cast<GApplication*>(app)->getMenuBar() : nullptr;
}
