// Native menus in the Win32 shape: menu bars and popup menus of items (strings, separators,
// sub-menus, column breaks, owner-drawn and bitmap-callback entries) with states and a default
// item, shown by trackPopupMenu. The owner gets WM_INITMENUPOPUP before a popup opens,
// WM_MENUSELECT for the item chosen and WM_COMMAND unless TPM_RETURNCMD asks for the id.
// A popup is drawn by the layer (class "#32768") and runs its own loop: arrows, Enter, Esc,
// mnemonic letters, a click on an entry; a press outside closes it and never reaches the window
// below. Entries that do not fit the monitor's height go on in another column. Headless, a popup
// takes its choice from the scripted answers (headless::answerPopupMenu), or, with none given and
// input scheduled, from the input timeline.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/Handle.h"

namespace plat::ui {

struct MenuTag;
using Hmenu = Handle<MenuTag>;

enum : uint32_t {
  // Item types.
  MFT_STRING = 0x0000, MFT_BITMAP = 0x0004, MFT_MENUBARBREAK = 0x0020, MFT_OWNERDRAW = 0x0100,
  MFT_SEPARATOR = 0x0800,
  // Item states.
  MFS_ENABLED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003, MFS_CHECKED = 0x0008,
  MFS_DEFAULT = 0x1000,
  // What a MenuItemInfo carries.
  MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_DATA = 0x0020, MIIM_STRING = 0x0040,
  MIIM_BITMAP = 0x0080, MIIM_FTYPE = 0x0100,
  MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400,
  TPM_RIGHTBUTTON = 0x0002, TPM_RETURNCMD = 0x0100,
  MNS_CHECKORBMP = 0x04000000,
  WM_INITMENUPOPUP = 0x0117,
};
// The popup's size: the height of an entry, of a separator, and the frame around the entries.
inline constexpr int32_t kMenuItemHeight = 19;
inline constexpr int32_t kMenuSeparatorHeight = 9;
inline constexpr int32_t kMenuFrame = 3;
// The window class of an open popup menu.
inline constexpr const char* kPopupMenuClass = "#32768";
// The height of the bar a window with a menu shows above its client area.
inline constexpr int32_t kMenuBarHeight = 19;
// The bitmap of an entry whose picture the owner draws (WM_DRAWITEM).
inline constexpr intptr_t HBMMENU_CALLBACK = -1;

struct MenuItemInfo {
  uint32_t mask = 0;
  uint32_t type = MFT_STRING;
  uint32_t state = 0;
  uint32_t id = 0;
  Hmenu subMenu;
  uintptr_t itemData = 0;
  std::string text;  // UTF-8; "&" marks the mnemonic, a tab starts the key text
  intptr_t bitmap = 0;
};

Hmenu createMenu();
Hmenu createPopupMenu();
// Destroys the menu and its sub-menus.
bool destroyMenu(Hmenu menu);
bool isMenu(Hmenu menu);
bool insertMenuItem(Hmenu menu, uint32_t item, bool byPosition, const MenuItemInfo& info);
// Takes the entry out; its sub-menu stays alive.
bool removeMenu(Hmenu menu, uint32_t item, uint32_t flags);
bool setMenuItemInfo(Hmenu menu, uint32_t item, bool byPosition, const MenuItemInfo& info);
bool getMenuItemInfo(Hmenu menu, uint32_t item, bool byPosition, MenuItemInfo& info);
int32_t getMenuItemCount(Hmenu menu);
// Shown bold; -1 clears it.
bool setMenuDefaultItem(Hmenu menu, uint32_t item, bool byPosition);
uint32_t getMenuDefaultItem(Hmenu menu);
bool setMenuStyle(Hmenu menu, uint32_t style);
uint32_t getMenuStyle(Hmenu menu);
// A top-level window with a menu shows it as a bar the layer draws above the client area, which
// is kMenuBarHeight shorter (WM_SIZE tells). A press on the bar, F10, Alt alone, or Alt and a
// mnemonic letter runs the bar's loop: Left and Right move along the bar, Down or Enter opens,
// the popups' keys and clicks as in trackPopupMenu; the owner hears WM_ENTERMENULOOP,
// WM_INITMENUPOPUP, WM_MENUSELECT, WM_COMMAND of the choice and WM_EXITMENULOOP.
bool setMenu(Hwnd window, Hmenu menu);
Hmenu getMenu(Hwnd window);
// Draws the bar anew after its menu's entries changed.
bool drawMenuBar(Hwnd window);
// The chosen item's id with TPM_RETURNCMD (0 when nothing was chosen); else non-zero when an
// item was chosen, whose WM_COMMAND is then posted to the owner.
intptr_t trackPopupMenu(Hmenu menu, uint32_t flags, int32_t x, int32_t y, Hwnd owner);
// Closes the popups that are open (none chosen); false when none is open.
bool endMenu();
// Told about each popup window once it has been painted, from inside its loop: tools capture it
// there and may end it (endMenu) or post it keys. Null removes the listener.
void setPopupListener(std::function<void(Hwnd popup)> listener);
// The entry's label without its mnemonic mark and key text ("&Undo\tCtrl+Z" is "Undo").
std::string plainLabel(const std::string& text);

}  // namespace plat::ui
