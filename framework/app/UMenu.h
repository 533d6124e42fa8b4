// UMenu and UMenuItem: menus of titled, tagged items with checks, sub-menus and separators.
// Stand-in until the application, commands and menus subsystem is built: no popup, no native
// menu, no commands.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UMenu;

class UMenuItem : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(UMenuItem, CmObject)
  CmObject* clone() const override { return nullptr; }  // not copied here
  // The title of a separator item.
  static constexpr const char* kSeparator = "~-~";

  UMenuItem(const char* title, int32_t tag, CmObject* target) : title(title), tag(tag), target(target) {}
  UMenuItem(const UMenuItem& other) = delete;
  ~UMenuItem() override;

  const CmStr& getTitle() const { return title; }
  int32_t getTag() const { return tag; }
  CmObject* getTarget() const { return target; }  // not held
  bool isChecked() const { return checked; }
  void setChecked(bool on) { checked = on; }
  bool isSeparator() const { return title == kSeparator; }
  UMenu* getSubMenu() const { return subMenu; }
  void setSubMenu(UMenu* menu);  // takes the reference

 private:
  CmStr title;
  int32_t tag;
  CmObject* target;
  bool checked = false;
  UMenu* subMenu = nullptr;
};

class UMenu : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(UMenu, CmObject)
  CmObject* clone() const override { return nullptr; }  // not copied here
  // Menu flags.
  enum Flags : uint32_t { kPopupMenu = 0x400 };

  explicit UMenu(uint32_t menuFlags = 0) : flags(menuFlags) {}
  UMenu(const UMenu& other) = delete;
  ~UMenu() override;

  UMenuItem* addItem(const char* title, int32_t tag, CmObject* target);
  // A new sub-menu under an item of that title.
  UMenu* addSubMenu(const char* title);
  void addSeparator();
  int32_t countItems() const { return static_cast<int32_t>(items.size()); }
  UMenuItem* itemAt(int32_t index) const;
  uint32_t getFlags() const { return flags; }

 private:
  uint32_t flags;
  std::vector<UMenuItem*> items;  // referenced
};

// Translatable texts: the displayed text of a key.
class UTranslatableText {
 public:
  // Until the translation tables exist, the key itself.
  static const char* text(const char* key) { return key; }
};
