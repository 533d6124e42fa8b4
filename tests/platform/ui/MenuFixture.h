// The menus the native menu tests share: an Edit-like popup and a File and Edit bar.
#pragma once

#include "platform/ui/Menu.h"

namespace menu_test {

using namespace plat::ui;

inline MenuItemInfo entry(const char* text, uint32_t id, uint32_t state = 0) {
  MenuItemInfo info;
  info.mask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  info.text = text;
  info.id = id;
  info.state = state;
  return info;
}

inline MenuItemInfo separator() {
  MenuItemInfo info;
  info.mask = MIIM_FTYPE;
  info.type = MFT_SEPARATOR;
  return info;
}

inline MenuItemInfo subMenuEntry(const char* text, Hmenu sub) {
  MenuItemInfo holder = entry(text, 0);
  holder.mask |= MIIM_SUBMENU;
  holder.subMenu = sub;
  return holder;
}

// An Edit-like popup: mnemonics, key texts, a greyed entry, a separator, a checked entry, a bold
// default entry and a sub-menu.
inline Hmenu editMenu() {
  Hmenu menu = createPopupMenu();
  insertMenuItem(menu, 0, true, entry("&Undo\tCtrl+Z", 100));
  insertMenuItem(menu, 1, true, entry("&Redo\tCtrl+Y", 101, MFS_GRAYED));
  insertMenuItem(menu, 2, true, separator());
  insertMenuItem(menu, 3, true, entry("Cu&t\tCtrl+X", 102, MFS_CHECKED));
  insertMenuItem(menu, 4, true, entry("&Copy\tCtrl+C", 103));
  insertMenuItem(menu, 5, true, entry("&Paste\tCtrl+V", 104));
  Hmenu sub = createPopupMenu();
  insertMenuItem(sub, 0, true, entry("&Deep", 110));
  insertMenuItem(menu, 6, true, subMenuEntry("&More", sub));
  setMenuDefaultItem(menu, 4, true);
  return menu;
}

// A bar of File (New, Open) and the Edit popup above.
inline Hmenu menuBar() {
  Hmenu bar = createMenu();
  Hmenu file = createPopupMenu();
  insertMenuItem(file, 0, true, entry("&New", 200));
  insertMenuItem(file, 1, true, entry("&Open", 201));
  insertMenuItem(bar, 0, true, subMenuEntry("&File", file));
  insertMenuItem(bar, 1, true, subMenuEntry("&Edit", editMenu()));
  return bar;
}

}  // namespace menu_test
