// Native menus: the menus by handle and the popup's choice.
#include "platform/ui/Menu.h"

#include <map>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

struct MenuRecord {
  bool bar = false;
  uint32_t style = 0;
  uint32_t defaultItem = ~0u;
  std::vector<MenuItemInfo> items;
};

HandleTable<MenuRecord, Hmenu>& menus() {
  static HandleTable<MenuRecord, Hmenu> table;
  return table;
}

std::map<uint64_t, Hmenu>& windowMenus() {
  static std::map<uint64_t, Hmenu> attached;
  return attached;
}

MenuRecord* find(Hmenu menu) { return menus().find(menu); }

// The index of an entry by position or by id (searching sub-menus for an id); -1 when absent.
int32_t indexOf(MenuRecord& record, uint32_t item, bool byPosition) {
  if (byPosition) return item < record.items.size() ? static_cast<int32_t>(item) : -1;
  for (size_t i = 0; i < record.items.size(); ++i)
    if (record.items[i].id == item && !record.items[i].subMenu) return static_cast<int32_t>(i);
  return -1;
}

void apply(MenuItemInfo& into, const MenuItemInfo& from) {
  if (from.mask & MIIM_FTYPE) into.type = from.type;
  if (from.mask & MIIM_STATE) into.state = from.state;
  if (from.mask & MIIM_ID) into.id = from.id;
  if (from.mask & MIIM_SUBMENU) into.subMenu = from.subMenu;
  if (from.mask & MIIM_DATA) into.itemData = from.itemData;
  if (from.mask & MIIM_STRING) into.text = from.text;
  if (from.mask & MIIM_BITMAP) into.bitmap = from.bitmap;
}

bool selectable(const MenuItemInfo& item) {
  return !(item.type & MFT_SEPARATOR) && !(item.state & MFS_DISABLED) && !item.subMenu;
}

// The n-th selectable entry (from 1), walking sub-menus depth first.
const MenuItemInfo* nthSelectable(Hmenu menu, int32_t& n, int32_t depth = 0) {
  MenuRecord* record = find(menu);
  if (!record || depth > 32) return nullptr;
  for (const MenuItemInfo& item : record->items) {
    if (item.subMenu) {
      if (const MenuItemInfo* found = nthSelectable(item.subMenu, n, depth + 1)) return found;
      continue;
    }
    if (selectable(item) && --n == 0) return &item;
  }
  return nullptr;
}

// A label path "Edit/Undo" (plain labels), or the item's id in decimal.
const MenuItemInfo* byAnswer(Hmenu menu, const std::string& answer, int32_t depth = 0) {
  MenuRecord* record = find(menu);
  if (!record || depth > 32) return nullptr;
  const size_t slash = answer.find('/');
  const std::string head = answer.substr(0, slash);
  for (const MenuItemInfo& item : record->items) {
    if (item.type & MFT_SEPARATOR) continue;
    if (item.subMenu) {
      if (slash != std::string::npos && plainLabel(item.text) == head)
        if (const MenuItemInfo* found = byAnswer(item.subMenu, answer.substr(slash + 1), depth + 1)) return found;
      if (const MenuItemInfo* found = byAnswer(item.subMenu, answer, depth + 1)) return found;
      continue;
    }
    if (slash == std::string::npos && (plainLabel(item.text) == answer || std::to_string(item.id) == answer)) return &item;
  }
  return nullptr;
}

void destroyTree(Hmenu menu, int32_t depth) {
  MenuRecord* record = find(menu);
  if (!record) return;
  if (depth < 32)
    for (const MenuItemInfo& item : record->items)
      if (item.subMenu) destroyTree(item.subMenu, depth + 1);
  menus().remove(menu);
}

}  // namespace

std::string plainLabel(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\t') break;
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
      if (i + 1 < text.size()) ++i;
      else break;
      if (text[i] == '&') continue;
    }
    out += text[i];
  }
  // "(&F)" after an East-Asian title leaves "(F)": drop it.
  if (out.size() >= 3 && out.back() == ')' && out[out.size() - 3] == '(') out.erase(out.size() - 3);
  return out;
}

Hmenu createMenu() {
  Hmenu menu = menus().add();
  find(menu)->bar = true;
  return menu;
}

Hmenu createPopupMenu() { return menus().add(); }

bool destroyMenu(Hmenu menu) {
  if (!find(menu)) return false;
  for (auto it = windowMenus().begin(); it != windowMenus().end();) {
    if (it->second == menu)
      it = windowMenus().erase(it);
    else
      ++it;
  }
  destroyTree(menu, 0);
  return true;
}

bool isMenu(Hmenu menu) { return find(menu) != nullptr; }

bool insertMenuItem(Hmenu menu, uint32_t item, bool byPosition, const MenuItemInfo& info) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  MenuItemInfo entry;
  apply(entry, info);
  int32_t at = indexOf(*record, item, byPosition);
  if (at < 0) at = static_cast<int32_t>(record->items.size());  // an unknown place appends
  record->items.insert(record->items.begin() + at, entry);
  return true;
}

bool removeMenu(Hmenu menu, uint32_t item, uint32_t flags) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  const int32_t at = indexOf(*record, item, (flags & MF_BYPOSITION) != 0);
  if (at < 0) return false;
  record->items.erase(record->items.begin() + at);
  return true;
}

bool setMenuItemInfo(Hmenu menu, uint32_t item, bool byPosition, const MenuItemInfo& info) {
  MenuRecord* record = find(menu);
  const int32_t at = record ? indexOf(*record, item, byPosition) : -1;
  if (at < 0) return false;
  apply(record->items[static_cast<size_t>(at)], info);
  return true;
}

bool getMenuItemInfo(Hmenu menu, uint32_t item, bool byPosition, MenuItemInfo& info) {
  MenuRecord* record = find(menu);
  const int32_t at = record ? indexOf(*record, item, byPosition) : -1;
  if (at < 0) return false;
  const MenuItemInfo& entry = record->items[static_cast<size_t>(at)];
  info = entry;
  info.mask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING | MIIM_BITMAP;
  if (record->defaultItem == static_cast<uint32_t>(at)) info.state |= MFS_DEFAULT;
  return true;
}

int32_t getMenuItemCount(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? static_cast<int32_t>(record->items.size()) : -1;
}

bool setMenuDefaultItem(Hmenu menu, uint32_t item, bool byPosition) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  if (item == ~0u) {
    record->defaultItem = ~0u;
    return true;
  }
  const int32_t at = indexOf(*record, item, byPosition);
  if (at < 0) return false;
  record->defaultItem = static_cast<uint32_t>(at);
  return true;
}

uint32_t getMenuDefaultItem(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? record->defaultItem : ~0u;
}

bool setMenuStyle(Hmenu menu, uint32_t style) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  record->style = style;
  return true;
}

uint32_t getMenuStyle(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? record->style : 0;
}

bool setMenu(Hwnd window, Hmenu menu) {
  if (!window || (menu && !find(menu))) return false;
  if (menu)
    windowMenus()[window.raw()] = menu;
  else
    windowMenus().erase(window.raw());
  return true;
}

Hmenu getMenu(Hwnd window) {
  auto it = windowMenus().find(window.raw());
  return it == windowMenus().end() ? Hmenu() : it->second;
}

bool drawMenuBar(Hwnd window) { return static_cast<bool>(getMenu(window)); }

intptr_t trackPopupMenu(Hmenu menu, uint32_t flags, int32_t x, int32_t y, Hwnd owner) {
  (void)x;
  (void)y;
  if (!find(menu)) return 0;
  if (owner) sendMessage(owner, WM_INITMENUPOPUP, static_cast<uintptr_t>(menu.raw()), 0);
  WindowCore* core = ownerCore();
  std::optional<std::string> answer = core ? core->backend().scriptedPopupMenu(menu) : std::nullopt;
  const MenuItemInfo* chosen = nullptr;
  if (answer && !answer->empty()) {
    if (answer->front() == '#') {
      int32_t n = std::atoi(answer->c_str() + 1);
      chosen = n > 0 ? nthSelectable(menu, n) : nullptr;
    } else {
      chosen = byAnswer(menu, *answer);
    }
    if (chosen && !selectable(*chosen)) chosen = nullptr;
  }
  if (!chosen) return 0;
  if (owner) sendMessage(owner, WM_MENUSELECT, chosen->id & 0xFFFF, static_cast<intptr_t>(menu.raw()));
  if (flags & TPM_RETURNCMD) return chosen->id;
  if (owner) postMessage(owner, WM_COMMAND, chosen->id & 0xFFFF, 0);
  return 1;
}

}  // namespace plat::ui
