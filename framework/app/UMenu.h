// Menus: trees of items (UMenuItem), leaves that send "MenuSelect" and "MenuCanSelect" to a
// target (UCommandMenuItem) and menus of items (UMenu), mirrored on demand into the window
// layer's native menus: every change of a title, state, mnemonic or key is pushed to the native
// entry at once while one exists. Items draw their serial ids (the native command ids) from the
// menu id set. The views reach menus through the IMenu seam and the class registry ("UMenu").
// User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/IMenu.h"
#include "platform/ui/Menu.h"

class UMenu;
class UMenuBar;

class UMenuItem : public CmObject, public IMenuItem, public ISchemeMenuItem {
 public:
  CM_DECLARE_CLASS_NAME(UMenuItem, CmObject)
  static constexpr const char* kSeparator = IMenuItem::kSeparatorTitle;

  enum Flag : uint32_t {
    kEnabled = 0x001, kChecked = 0x002, kHidden = 0x008, kBarDisabled = 0x010, kHasNative = 0x020,
    kStateFixed = 0x040, kAlwaysEnabled = 0x080, kNoTidy = 0x100, kVisibilityFixed = 0x200,
    kChoiceMenu = 0x400, kOwnsTarget = 0x800, kOwnerDrawn = 0x1000,
  };
  // What an update pushes to the native entry.
  enum Aspect : int32_t { kTitle = 0, kEnabledState = 1, kCheckedState = 2, kMnemonic = 3, kKeyCode = 4, kHiddenState = 5 };
  // Longer titles are cut to 96 characters and "...".
  static constexpr int32_t kMaxTitle = 100;

  explicit UMenuItem(const char* title = nullptr, uint32_t flags = 0);
  // A copy keeps texts, flags, tag and key but takes a serial id of its own and no parent.
  UMenuItem(const UMenuItem& other);
  ~UMenuItem() override;

  // The COM face acts on the item object.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  // IMenuItem.
  int32_t getItemKind() override;
  const char* getItemTitle() override { return title.text(); }
  HRESULT setItemTitle(const char* text) override {
    setTitle(text);
    return S_OK;
  }
  IMenu* getItemParent() override;
  int32_t getItemState() override;
  HRESULT setItemState(int32_t state) override;
  int32_t getItemTag() override;
  HRESULT setItemTag(int32_t value) override;
  HRESULT setItemTarget(IMenuTarget* face) override;
  IMenuTarget* getItemTarget() override;
  IMenu* getItemSubMenu() override;

  // ISchemeMenuItem: what the menu scheme draws of the item (an icon only when it is a bitmap).
  const char* getMenuItemTitle() override { return title.text(); }
  UBitmap* getMenuItemIcon() override;
  bool hasMenuItemSubMenu() override { return getSubMenu() != nullptr; }
  CmStr getMenuItemKeyText() override;

  virtual bool isSeparator() const { return false; }
  virtual UMenu* getSubMenu() { return nullptr; }
  virtual void setEnabled(bool on);
  virtual void setChecked(bool on) { (void)on; }
  virtual CmObject* getIcon() const { return nullptr; }
  virtual bool setTarget(CmObject* target, bool owned);
  virtual CmObject* getTarget() const { return nullptr; }
  virtual void setKeyCode(const UKeyCode& key) { (void)key; }
  virtual bool getKeyCode(UKeyCode& out) const;
  virtual bool canSelect() { return isEnabled(); }
  virtual bool select() { return false; }
  virtual void createNative() {}
  virtual void destroyNative() {}

  void setTitle(const char* text);
  const CmStr& getTitle() const { return title; }
  const CmStr& getName() const { return name; }
  void setName(const char* text) { name = text ? text : ""; }
  uint16_t getMnemonic() const { return mnemonic; }
  void setMnemonic(uint16_t character);
  bool setHidden(bool on);
  void checkExclusive();
  int32_t getIndex() const;
  UMenu* getParentMenu() const { return parent; }
  void setParentMenu(UMenu* menu) { parent = menu; }
  // The bar that holds the item as one of its menus, or null.
  UMenuBar* getParentBar() const { return parentBar; }
  void setParentBar(UMenuBar* bar) { parentBar = bar; }
  // The name, made from the title's untranslated key (or the title) when it is empty.
  const CmStr& resolveName();
  // "/MainMenu/File/Open" under a menu bar (true); else "File/Open" (false).
  bool getPath(CmStr& out);
  bool isEnabled() const { return (flags & kEnabled) != 0; }
  bool isChecked() const { return (flags & kChecked) != 0; }
  bool isHidden() const { return (flags & kHidden) != 0; }
  bool hasNative() const { return (flags & kHasNative) != 0; }
  uint32_t getFlags() const { return flags; }
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  int32_t getSerialId() const { return serialId; }
  int32_t getTag() const { return tag; }
  void setTag(int32_t value) { tag = value; }
  // Pushes a change to the native entry when the item has one.
  void update(int32_t aspect);
  using CmObject::update;

 protected:
  uint32_t flags;
  int32_t tag = 0;

 private:
  CmStr title;
  CmStr name;
  uint16_t mnemonic = 0;
  int32_t serialId;
  UMenu* parent = nullptr;
  UMenuBar* parentBar = nullptr;
};

class UCommandMenuItem : public UMenuItem {
 public:
  CM_DECLARE_CLASS_NAME(UCommandMenuItem, UMenuItem)

  UCommandMenuItem() = default;
  // The target is not owned; the icon is referenced.
  UCommandMenuItem(const char* title, int32_t tag, CmObject* target, CmObject* icon = nullptr, uint32_t flags = 0);
  UCommandMenuItem(const UCommandMenuItem& other);
  ~UCommandMenuItem() override;

  bool isSeparator() const override { return getTitle() == kSeparator; }
  void setChecked(bool on) override;
  CmObject* getIcon() const override { return icon; }
  // Owned: the item takes over the caller's reference.
  bool setTarget(CmObject* target, bool owned) override;
  CmObject* getTarget() const override { return target; }
  void setKeyCode(const UKeyCode& key) override;
  bool getKeyCode(UKeyCode& out) const override;
  bool canSelect() override;
  bool select() override;

 private:
  CmObject* icon = nullptr;
  CmObject* target = nullptr;
  UKeyCode keyCode;
};

// A plug-in's IMenuTarget as an item's target: "MenuSelect" calls onSelect, "MenuCanSelect"
// canSelect, with the item's face. Holds one reference to the face (a copy its own).
class UPluginMenuTarget : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(UPluginMenuTarget, CmObject)

  UPluginMenuTarget() = default;
  explicit UPluginMenuTarget(IMenuTarget* face);
  UPluginMenuTarget(const UPluginMenuTarget& other);
  ~UPluginMenuTarget() override;

  IMenuTarget* wrapped() const { return face; }
  int32_t handleMessage(FMessage& message) override;

 private:
  IMenuTarget* face = nullptr;
};

class UMenu : public UMenuItem, public IMenu, public IMenuPopup {
 public:
  CM_DECLARE_CLASS(UMenu, UMenuItem)
  static constexpr uint32_t kValueMenu = IMenu::kValueMenu;
  static constexpr uint32_t kPopupMenu = IMenu::kValueMenu;  // the same bit, as older callers name it
  // The open-at tag for none.
  static constexpr int32_t kNoTag = -99999999;
  // Entry heights of the native menus: the menu font's line and half the menu bar.
  static constexpr int32_t kItemHeight = 19;
  static constexpr int32_t kSeparatorHeight = 9;

  explicit UMenu(const char* title = nullptr, uint32_t flags = 0);
  explicit UMenu(uint32_t flags) : UMenu(nullptr, flags) {}
  UMenu(const UMenu& other);  // copies every item
  ~UMenu() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return UMenuItem::addRef(); }
  uint32_t release() override { return UMenuItem::release(); }

  UMenu* getSubMenu() override { return this; }
  bool canSelect() override { return updateStates(); }
  void createNative() override;
  void destroyNative() override;

  // Takes over the caller's reference; a negative index appends.
  UMenuItem* insertItem(UMenuItem* item, int32_t index);
  UMenuItem* insertItem(int32_t index, const char* title, int32_t tag, CmObject* target, CmObject* icon, uint32_t flags);
  UMenuItem* addItem(UMenuItem* item) { return insertItem(item, -1); }
  UMenuItem* addItem(const char* title, int32_t tag, CmObject* target, CmObject* icon = nullptr, uint32_t flags = 0) {
    return insertItem(-1, title, tag, target, icon, flags);
  }
  // A new sub-menu of that title (tag -1), owned by this menu.
  UMenu* addSubMenu(const char* title);
  void addSeparator() { addItem(kSeparator, -1, nullptr); }
  // An item of the command (made in the registry when missing) with its main key.
  UMenuItem* addCommand(const char* category, const char* name, const char* title = nullptr, int32_t index = -1,
                        int32_t tag = 0, CmObject* icon = nullptr);
  bool removeItem(UMenuItem* item);
  void removeAllItems();

  UMenuItem* getItem(int32_t index) const;
  int32_t indexOf(const UMenuItem* item) const;
  UMenuItem* findItemByName(const char* name) const;
  UMenuItem* findItemByTitle(const char* title) const;
  UMenuItem* findItemById(int32_t id) const;
  UMenuItem* findItem(int32_t tag) const;
  int32_t countAll() const;
  int32_t countVisible() const;
  int32_t countLeaves() const;
  UMenuItem* leafAt(int32_t index) const;
  int32_t indexOfLeaf(const UMenuItem* item) const;
  void tidy();
  bool updateStates();
  bool handleKey(const UKeyCode& key);
  void assignMnemonics();
  // The same over any row of items (a menu bar's menus).
  static void assignMnemonics(const std::vector<UMenuItem*>& row);
  // The native label: the mnemonic marked with "&", then a tab and the key text.
  CmStr buildLabel(const UMenuItem& item) const { return labelOf(item, (flags & kChoiceMenu) != 0); }
  // The label of an item in a choice menu (no mnemonic mark) or in any other menu or bar.
  static CmStr labelOf(const UMenuItem& item, bool inChoiceMenu);
  // The chosen item's leaf index, or -1.
  int32_t popup(int32_t x, int32_t y, int32_t checkIndex = -1, int32_t* tagResult = nullptr, int32_t openAtTag = kNoTag,
                IMenuItem** itemResult = nullptr) override;
  // Told each menu as it pops up, before the layer shows it (null: nobody): a caller that cannot
  // read a popup the layer draws sees what it was given.
  static void (*popupListener)(const UMenu& menu);
  plat::ui::Hmenu getNative() const { return native; }
  // The native entry of an item changed (or must come or go).
  void updateNative(UMenuItem& item, int32_t aspect);
  uint32_t getFlags() const { return UMenuItem::getFlags(); }

  // IMenu.
  HRESULT insertMenuItem(IUnknown* item, int32_t index) override;
  IMenuItem* addMenuCommand(const char* category, const char* name, int32_t index) override {
    return addCommand(category, name, nullptr, index);
  }
  HRESULT removeMenuItem(IUnknown* item) override;
  HRESULT removeAllMenuItems() override {
    removeAllItems();
    return S_OK;
  }
  int32_t countItems() override { return static_cast<int32_t>(items.size()); }
  IMenuItem* getMenuItem(int32_t index) override { return getItem(index); }
  int32_t countMenuLeaves() override { return countLeaves(); }
  IMenuItem* menuLeafAt(int32_t index) override { return leafAt(index); }
  int32_t indexOfMenuLeaf(IUnknown* item) override;
  int32_t indexOfItem(IMenuItem* item) override;
  IMenuItem* findItemByTag(int32_t tag) override { return findItem(tag); }
  uint32_t getMenuFlags() override { return flags; }
  HRESULT setMenuFlags(uint32_t bits) override {
    flags = bits;
    return S_OK;
  }
  IMenuItem* addMenuItem(const char* text, int32_t number, CmObject* target, CmObject* icon, uint32_t bits) override {
    return addItem(text, number, target, icon, bits);
  }
  IMenuItem* addMenuCommandTitled(const char* category, const char* name, const char* text, int32_t index,
                                  int32_t number, CmObject* icon) override {
    return addCommand(category, name, text, index, number, icon);
  }
  HRESULT setMenuTitle(const char* text) override {
    if (getTitle() != (text ? text : "")) setTitle(text);
    return S_OK;
  }
  void tidyMenu() override { tidy(); }
  void updateEnabledStates() override { updateStates(); }
  int32_t countItems() const { return static_cast<int32_t>(items.size()); }
  UMenuItem* itemAt(int32_t index) const { return getItem(index); }
  // IMenuPopup.
  HRESULT popupAt(int32_t x, int32_t y, int32_t checkIndex, int32_t* tagResult, int32_t openAtTag) override;

 private:
  int32_t nativePosition(const UMenuItem& item) const;
  bool insertNative(UMenuItem& item);
  void removeNative(UMenuItem& item);
  plat::ui::MenuItemInfo nativeEntry(const UMenuItem& item) const;

  std::vector<UMenuItem*> items;  // one reference each
  plat::ui::Hmenu native;
  int32_t runningHeight = 0;
  std::vector<int32_t> entryHeights;  // of the native entries, in native order
};
