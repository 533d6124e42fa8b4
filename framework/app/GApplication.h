// Stand-in until the application, commands and menus subsystem is built.
// GApplication: the application with commands and a menu bar; UMenuBar: its menus by name.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/app/UApplication.h"

class UMenu;
class UMenuItem;

class UMenuBar : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UMenuBar, CmObject)

 public:
  UMenuBar() = default;
  UMenuBar(const UMenuBar&) = delete;
  ~UMenuBar() override;
  CmObject* clone() const override { return nullptr; }

  // Takes over the caller's reference.
  void addMenu(UMenu* menu);
  // By title (exact).
  UMenu* findMenu(const char* name) const;
  int32_t countMenus() const { return static_cast<int32_t>(menus.size()); }
  UMenu* menuAt(int32_t index) const;

 private:
  std::vector<UMenu*> menus;
};

class GApplication : public UApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(GApplication, UApplication)

  using UApplication::UApplication;
  ~GApplication() override;

  // Takes over the caller's reference; null removes the bar.
  void setMenuBar(UMenuBar* bar);
  UMenuBar* getMenuBar() const { return menuBar; }
  // An item that runs the command (category, name) at `index` (-1 the end); a null title takes
  // the command's own. Null when none could be made.
  virtual UMenuItem* insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title, int32_t index);

  // The menu bar of the running application when it is a GApplication, else null.
  static UMenuBar* runningMenuBar();

 private:
  UMenuBar* menuBar = nullptr;
};
