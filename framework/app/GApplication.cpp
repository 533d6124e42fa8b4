// Stand-in until the application, commands and menus subsystem is built.
#include "framework/app/GApplication.h"

#include "framework/app/UMenu.h"

// Hands command items to the given menu, and finds the running application's menu bar; each
// answers null when what it needs is absent.
UMenuItem* GApplication::insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                           int32_t index) {
  return menu ? menu->addCommand(category, name, title, index) : nullptr;
}

UMenuBar* GApplication::runningMenuBar() {
  UApplication* app = UApplication::instance;
  // isKindOf must pass before the static_cast, which checks nothing itself.
  return app && app->isKindOf("GApplication") ? static_cast<GApplication*>(app)->getMenuBar() : nullptr;
}
