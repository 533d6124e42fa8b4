// IMenu: the menu as the values see it. The menus of the application layer implement it and are
// made by the class registry under "UMenu"; the views never include them.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

class IMenu;

// One entry of a menu; a sub-menu entry is the sub-menu itself.
class IMenuItem {
 public:
  static constexpr const char* kSeparatorTitle = "~-~";

  virtual const char* getItemTitle() = 0;  // never null
  virtual int32_t getItemTag() = 0;
  virtual IMenu* getItemSubMenu() = 0;  // null for a plain item; no reference added
  bool isSeparator();

 protected:
  ~IMenuItem() = default;
};

class IMenu : public IUnknown {
 public:
  static constexpr uint32_t kValueMenu = 0x400;  // the menu belongs to a menu value

  virtual int32_t countItems() = 0;
  virtual IMenuItem* itemAt(int32_t index) = 0;  // null outside the list
  virtual int32_t indexOfItem(IMenuItem* item) = 0;  // -1 when not a direct item
  virtual IMenuItem* findItemByTag(int32_t tag) = 0;  // searches sub-menus, depth first
  virtual uint32_t getMenuFlags() = 0;
  virtual HRESULT setMenuFlags(uint32_t flags) = 0;

  // A new empty menu from the class registry with one reference; null while no menu class is
  // registered.
  static IMenu* createEmpty();

 protected:
  ~IMenu() = default;
};

class IMenuValue : public IUnknown {
 public:
  virtual HRESULT setTagMode(bool state) = 0;
  virtual bool isTagMode() = 0;
  virtual IMenu* getMenu() = 0;  // no reference added
  virtual HRESULT updateRange() = 0;
  virtual HRESULT menuChanged() = 0;

 protected:
  ~IMenuValue() = default;
};
