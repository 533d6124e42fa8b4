// Stand-in until the application, commands and menus subsystem is built.
// GApplication: the application with commands and a menu bar.
#pragma once

#include <cstdint>

#include "framework/app/UApplication.h"
#include "framework/app/UMenuBar.h"

class GApplication : public UApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(GApplication, UApplication)

  using UApplication::UApplication;
  // An item that runs the command (category, name) at `index` (-1 the end); a null title takes
  // the command's own. Null when none could be made.
  virtual UMenuItem* insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title, int32_t index);

  // The menu bar of the running application when it is a GApplication, else null.
  static UMenuBar* runningMenuBar();
};
