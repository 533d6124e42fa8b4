// Native menus: entries by position and by id, states and the default item, stale handles, and
// trackPopupMenu's scripted choice with the owner's messages.
#include "platform/ui/Menu.h"

#include "tests/platform/ui/HeadlessFixture.h"

using namespace ui_test;

namespace {

MenuItemInfo entry(const char* text, uint32_t id, uint32_t state = 0) {
  MenuItemInfo info;
  info.mask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  info.text = text;
  info.id = id;
  info.state = state;
  return info;
}

MenuItemInfo separator() {
  MenuItemInfo info;
  info.mask = MIIM_FTYPE;
  info.type = MFT_SEPARATOR;
  return info;
}

using NativeMenu = HeadlessTest;

}  // namespace

TEST_F(NativeMenu, EntriesStatesDefaultItemAndStaleHandles) {
  Hmenu menu = createPopupMenu();
  Hmenu sub = createPopupMenu();
  ASSERT_TRUE(insertMenuItem(menu, 0, true, entry("&Undo\tCtrl+Z", 100)));
  ASSERT_TRUE(insertMenuItem(menu, 1, true, separator()));
  ASSERT_TRUE(insertMenuItem(menu, 0, true, entry("&First", 101)));  // in front
  MenuItemInfo holder = entry("&More", 102);
  holder.mask |= MIIM_SUBMENU;
  holder.subMenu = sub;
  ASSERT_TRUE(insertMenuItem(menu, 99, true, holder));  // an unknown place appends
  ASSERT_TRUE(insertMenuItem(sub, 0, true, entry("Deep", 103)));
  EXPECT_EQ(getMenuItemCount(menu), 4);
  MenuItemInfo read;
  ASSERT_TRUE(getMenuItemInfo(menu, 100, false, read));  // by id
  EXPECT_EQ(read.text, "&Undo\tCtrl+Z");
  EXPECT_EQ(plainLabel(read.text), "Undo");
  EXPECT_EQ(plainLabel("Save && Quit"), "Save & Quit");
  EXPECT_EQ(plainLabel("File(&F)"), "File");
  MenuItemInfo grey;
  grey.mask = MIIM_STATE;
  grey.state = MFS_GRAYED;
  ASSERT_TRUE(setMenuItemInfo(menu, 0, true, grey));
  ASSERT_TRUE(getMenuItemInfo(menu, 0, true, read));
  EXPECT_EQ(read.state & MFS_GRAYED, MFS_GRAYED);
  EXPECT_EQ(read.text, "&First");  // only the state changed
  EXPECT_TRUE(setMenuDefaultItem(menu, 1, true));
  ASSERT_TRUE(getMenuItemInfo(menu, 1, true, read));
  EXPECT_EQ(read.state & MFS_DEFAULT, MFS_DEFAULT);
  EXPECT_TRUE(removeMenu(menu, 101, MF_BYCOMMAND));
  EXPECT_FALSE(removeMenu(menu, 101, MF_BYCOMMAND));
  EXPECT_EQ(getMenuItemCount(menu), 3);
  EXPECT_TRUE(destroyMenu(menu));
  EXPECT_FALSE(isMenu(menu));
  EXPECT_FALSE(isMenu(sub));  // sub-menus go with their menu
  EXPECT_FALSE(insertMenuItem(menu, 0, true, entry("late", 1)));
  EXPECT_EQ(getMenuItemCount(menu), -1);
}

TEST_F(NativeMenu, TrackPopupTakesTheScriptedChoiceAndTellsTheOwner) {
  Hwnd owner = topLevel(Rect{0, 0, 200, 100});
  Hmenu menu = createPopupMenu();
  insertMenuItem(menu, 0, true, entry("&Undo", 100));
  insertMenuItem(menu, 1, true, entry("&Redo", 101, MFS_GRAYED));
  insertMenuItem(menu, 2, true, separator());
  insertMenuItem(menu, 3, true, entry("&Cut", 102));
  struct Case {
    const char* answer;
    uint32_t flags;
    intptr_t result;
  } cases[] = {
      {"#2", TPM_RETURNCMD, 102},   // the second selectable entry skips the greyed one
      {"Undo", TPM_RETURNCMD, 100}, {"102", TPM_RETURNCMD, 102},
      {"Redo", TPM_RETURNCMD, 0},   // greyed: nothing
      {"", TPM_RETURNCMD, 0},       {"Cut", 0, 1},
  };
  for (const Case& c : cases) {
    heard().clear();
    headless::answerPopupMenu(c.answer);
    EXPECT_EQ(trackPopupMenu(menu, c.flags, 10, 10, owner), c.result) << c.answer;
    const std::vector<uint32_t> told = messagesOf(owner, {WM_INITMENUPOPUP, WM_MENUSELECT});
    EXPECT_EQ(told.size(), c.result ? 2u : 1u) << c.answer;
  }
  pump();
  EXPECT_EQ(messagesOf(owner, {WM_COMMAND}).size(), 1u);  // only without TPM_RETURNCMD
  destroyMenu(menu);
}
