// Stand-in until the menus subsystem is built.
// UMenu and UMenuItem: a menu's data model (title, flags, items with title, tag, target, check
// mark and sub-menu, separators) behind the IMenu face the values use. Showing, command items
// and native menus come with the menus themselves. A sub-menu is itself an item of its menu.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/values/IMenu.h"

class UMenu;

class UMenuItem : public CmObject, public IMenuItem {
 public:
  CM_DECLARE_CLASS_NAME(UMenuItem, CmObject)
  static constexpr const char* kSeparator = IMenuItem::kSeparatorTitle;

  UMenuItem() = default;
  UMenuItem(const char* title, int32_t tag, CmObject* target);
  UMenuItem(const UMenuItem& other) = default;

  // IMenuItem.
  const char* getItemTitle() override { return title.text(); }
  int32_t getItemTag() override { return tag; }
  IMenu* getItemSubMenu() override;

  // Changes the title only when it differs.
  void setTitle(const char* text);
  const CmStr& getTitle() const { return title; }
  int32_t getTag() const { return tag; }
  void setTag(int32_t value) { tag = value; }
  CmObject* getTarget() const { return target; }  // not counted
  bool isChecked() const { return checked; }
  void setChecked(bool on) { checked = on; }
  bool isEnabled() const { return enabled; }
  void setEnabled(bool on) { enabled = on; }
  bool isSeparator() const { return title == kSeparator; }
  // The item as a menu when it is one (a sub-menu), else null.
  UMenu* getSubMenu();
  // Sends "MenuSelect" with "Tag" to the target; 0 without one.
  int32_t select();

 private:
  CmStr title;
  int32_t tag = 0;
  CmObject* target = nullptr;
  bool checked = false;
  bool enabled = true;
};

class UMenu : public UMenuItem, public IMenu {
 public:
  CM_DECLARE_CLASS(UMenu, UMenuItem)
  static constexpr uint32_t kValueMenu = IMenu::kValueMenu;
  static constexpr uint32_t kPopupMenu = IMenu::kValueMenu;  // the same bit, as older callers name it

  explicit UMenu(const char* title = nullptr, uint32_t flags = 0);
  explicit UMenu(uint32_t flags) : UMenu(nullptr, flags) {}
  UMenu(const UMenu& other);  // copies every item
  ~UMenu() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return UMenuItem::addRef(); }
  uint32_t release() override { return UMenuItem::release(); }

  // A new item, owned by the menu; "~-~" makes a separator. The two words are kept for the item
  // kinds still to come.
  UMenuItem* addItem(const char* title, int32_t tag, CmObject* target, int32_t word1 = 0, int32_t word2 = 0);
  // Takes over the caller's reference; a menu added so becomes a sub-menu.
  UMenuItem* addItem(UMenuItem* item);
  // A new sub-menu of that title (tag -1, this menu's flags), owned by this menu.
  UMenu* addSubMenu(const char* title);
  void addSeparator() { addItem(kSeparator, -1, nullptr); }
  void removeAllItems();
  uint32_t getFlags() const { return flags; }

  // IMenu.
  int32_t countItems() override { return static_cast<int32_t>(items.size()); }
  UMenuItem* itemAt(int32_t index) override;
  int32_t indexOfItem(IMenuItem* item) override;
  IMenuItem* findItemByTag(int32_t tag) override;
  uint32_t getMenuFlags() override { return flags; }
  HRESULT setMenuFlags(uint32_t bits) override {
    flags = bits;
    return S_OK;
  }

  int32_t countItems() const { return static_cast<int32_t>(items.size()); }
  UMenuItem* getItem(int32_t index) const;

 private:
  IMenuItem* findItemByTag(int32_t tag, int32_t depth);

  uint32_t flags = 0;
  std::vector<UMenuItem*> items;  // owned
};

// The translated text of a key.
// Stand-in until the translation tables subsystem is built.
class UTranslatableText {
 public:
  static const char* text(const char* key) { return ITranslator::get().translate(key); }
};
