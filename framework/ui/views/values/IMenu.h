// IMenu: the menu as the values see it. The menus of the application layer implement it and are
// made by the class registry under "UMenu"; the views never include them.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

class CmObject;
class IMenu;
class IMenuItem;

// What a plug-in gives as an item's target: told when the item is chosen, asked whether it may be
// (0 or E_NOTIMPL: yes).
class IMenuTarget : public IUnknown {
 public:
  virtual HRESULT onSelect(IMenuItem* item) = 0;
  virtual HRESULT canSelect(IMenuItem* item) = 0;

 protected:
  ~IMenuTarget() = default;
};

// One entry of a menu; a sub-menu entry is the sub-menu itself. The slots up to getItemTarget
// are the published table; the ones after it are for this process only.
class IMenuItem : public IUnknown {
 public:
  static constexpr const char* kSeparatorTitle = "~-~";
  enum Kind : int32_t { kPlainItem = 0, kSubMenuItem = 1, kSeparatorItem = 2 };
  enum State : int32_t { kStateEnabled = 1, kStateChecked = 2 };

  virtual int32_t getItemKind() = 0;
  virtual const char* getItemTitle() = 0;  // never null
  virtual HRESULT setItemTitle(const char* title) = 0;
  virtual IMenu* getItemParent() = 0;  // null when the parent is no menu; no reference added
  virtual int32_t getItemState() = 0;
  virtual HRESULT setItemState(int32_t state) = 0;
  virtual int32_t getItemTag() = 0;  // 0 for a sub-menu
  virtual HRESULT setItemTag(int32_t tag) = 0;
  // The item owns a wrapper that holds a reference to the target; null drops it.
  virtual HRESULT setItemTarget(IMenuTarget* target) = 0;
  virtual IMenuTarget* getItemTarget() = 0;  // null unless a plug-in's target; no reference added

  virtual IMenu* getItemSubMenu() = 0;  // null for a plain item; no reference added
  bool isSeparator();

 protected:
  ~IMenuItem() = default;
};

// The slots up to indexOfMenuLeaf are the published table; the ones after it are for this
// process only. Items are passed as objects that must be menu items (else E_INVALIDARG).
class IMenu : public IUnknown {
 public:
  static constexpr uint32_t kValueMenu = 0x400;  // the menu belongs to a menu value

  virtual HRESULT insertMenuItem(IUnknown* item, int32_t index) = 0;  // takes over the reference; < 0 appends
  virtual IMenuItem* addMenuCommand(const char* category, const char* name, int32_t index) = 0;
  virtual HRESULT removeMenuItem(IUnknown* item) = 0;  // S_OK removed, S_FALSE not an item of this menu
  virtual HRESULT removeAllMenuItems() = 0;
  virtual IMenuItem* findItemByTag(int32_t tag) = 0;  // searches sub-menus, depth first
  virtual int32_t countItems() = 0;
  virtual IMenuItem* getMenuItem(int32_t index) = 0;  // null outside the list
  virtual int32_t countMenuLeaves() = 0;
  virtual IMenuItem* menuLeafAt(int32_t index) = 0;
  virtual int32_t indexOfMenuLeaf(IUnknown* item) = 0;  // -1 when absent

  virtual int32_t indexOfItem(IMenuItem* item) = 0;  // -1 when not a direct item
  virtual uint32_t getMenuFlags() = 0;
  virtual HRESULT setMenuFlags(uint32_t flags) = 0;
  // A plain item that sends "MenuSelect" with its tag to the target when chosen ("~-~" makes a
  // separator); null when the menu cannot make items.
  virtual IMenuItem* addMenuItem(const char* title, int32_t tag, CmObject* target, CmObject* icon, uint32_t flags) {
    (void)title, (void)tag, (void)target, (void)icon, (void)flags;
    return nullptr;
  }
  // An item of a registered command; a null title takes the command's own.
  virtual IMenuItem* addMenuCommandTitled(const char* category, const char* name, const char* title, int32_t index,
                                          int32_t tag, CmObject* icon) {
    (void)title, (void)tag, (void)icon;
    return addMenuCommand(category, name, index);
  }
  virtual HRESULT setMenuTitle(const char* title) {
    (void)title;
    return E_NOTIMPL;
  }
  // Hides leading, trailing and doubled separators before the menu shows.
  virtual void tidyMenu() {}
  // Asks each item's target whether it can be chosen now.
  virtual void updateEnabledStates() {}
  // Shows the menu at the screen point with the item at checkIndex checked first (-1 none) and
  // the sub-menus down to the item of openAtTag open (kNoOpenTag none): the chosen leaf's index,
  // its tag and the item (which is then not selected), or a negative number when cancelled.
  static constexpr int32_t kNoOpenTag = -99999999;
  virtual int32_t popup(int32_t x, int32_t y, int32_t checkIndex, int32_t* tagResult, int32_t openAtTag,
                        IMenuItem** itemResult) {
    (void)x, (void)y, (void)checkIndex, (void)tagResult, (void)openAtTag, (void)itemResult;
    return -1;
  }

  // A new empty menu from the class registry with one reference; null while no menu class is
  // registered.
  static IMenu* createEmpty();

 protected:
  ~IMenu() = default;
};

// A menu opened at a screen point: S_OK when an item was chosen (its tag in `tagResult`),
// S_FALSE when none.
class IMenuPopup : public IUnknown {
 public:
  virtual HRESULT popupAt(int32_t x, int32_t y, int32_t checkIndex, int32_t* tagResult, int32_t openAtTag) = 0;

 protected:
  ~IMenuPopup() = default;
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
