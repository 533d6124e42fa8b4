// UContextMenu: the pop-up menu that every view on the path from the clicked view up to the root
// fills in turn ("ContextMenu"). Each contributor's items form a group; a view may end the walk
// (1) or cancel the menu (-1). Items of actions come back here as "MenuSelect" and go to the
// target as "Interpret".
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"

class IMenu;
class IMenuItem;
class UView;

class UContextMenu : public CmObject {
  CM_DECLARE_CLASS_NAME(UContextMenu, CmObject)

 public:
  // The menus' tag for "no sub-menu to open".
  static constexpr int32_t kNoSubMenuTag = static_cast<int32_t>(0xFA0A1F01u);

  UContextMenu(const char* title, CmObject* target);
  // Shares the menu and the target; copies the action lists.
  UContextMenu(const UContextMenu& other);
  ~UContextMenu() override;

  // "~-~" makes a separator. The item is the menu's; null without a menu.
  IMenuItem* addItem(const char* title, int32_t tag, CmObject* target, CmObject* icon = nullptr, uint32_t flags = 0);
  // An item of a registered command; without a title the command's own.
  IMenuItem* addCommand(const char* category, const char* name, const char* title = nullptr, int32_t index = -1,
                        int32_t tag = 0, CmObject* icon = nullptr);
  // An item that hands the action (a reference kept) to the target when chosen.
  IMenuItem* addAction(CmObject* action, const char* title, CmObject* icon = nullptr, uint32_t flags = 0);
  // Takes over the caller's reference to the item.
  bool appendItem(IMenuItem* item);
  // Another context menu's menu as a sub-menu, with a reference of its own.
  bool appendMenu(IMenu* menu);
  int32_t countItems() const;

  // Collects the items from the view and its ancestors and shows the menu; true when it was shown
  // or a view ended the walk.
  bool popup(UView* view, bool atMouse);
  // "MenuSelect" of an action's item; everything else is not handled.
  int32_t handleMessage(FMessage& message) override;

  IMenu* getMenu() const { return menu; }
  CmObject* getTarget() const { return target; }
  int32_t countActions() const;
  CmObject* getAction(int32_t index) const;

 private:
  IMenu* menu = nullptr;
  CmObject* target = nullptr;
  std::vector<CmObject*> actions;  // one reference each; an action's tag is its index
  std::vector<CmObject*> extras;   // kept empty here; copied with the menu
};
