// Native menus: entries by position and by id, states and the default item, stale handles,
// trackPopupMenu's scripted choice with the owner's messages, and the drawn popup: its pictures,
// its keys on the input timeline and the click that closes it; the menu bar a window with a menu
// shows above its client area, and its keys and clicks.
#include "platform/ui/Menu.h"

#include <algorithm>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/Gdi.h"

#include "tests/platform/ui/DrawingFixture.h"
#include "tests/platform/ui/MenuFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"

using namespace ui_test;
using namespace menu_test;

namespace {

using NativeMenu = HeadlessTest;

// The popup as it first shows; the popup is closed without a choice.
Surface captureOpenPopup(Hmenu menu, Point at, Rect* where = nullptr) {
  Surface shot;
  setPopupListener([&](Hwnd popup) {
    shot = headless::capture(popup);
    if (where) getWindowRect(popup, *where);
    endMenu();
  });
  const intptr_t chosen = trackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, Hwnd());
  setPopupListener(nullptr);
  EXPECT_EQ(chosen, 0);
  return shot;
}

// The ids of the WM_COMMANDs the window heard.
std::vector<uintptr_t> commandsOf(Hwnd h) {
  std::vector<uintptr_t> out;
  for (const Heard& m : heard())
    if (m.hwnd == h && m.msg == WM_COMMAND) out.push_back(m.wParam);
  return out;
}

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

TEST_F(NativeMenu, PopupDrawsMnemonicsKeysChecksGreyAndTheBoldDefault) {
  Hmenu menu = editMenu();
  const Surface shot = captureOpenPopup(menu, Point{40, 40});
  ASSERT_FALSE(shot.isEmpty());
  EXPECT_EQ(shot.height(), 6 * kMenuItemHeight + kMenuSeparatorHeight + 2 * kMenuFrame);
  EXPECT_TRUE(matchesGolden(shot, "menu_popup", 0, 0.0));
  EXPECT_EQ(headless::countWindows(), 0u);  // the popup went with its loop
  destroyMenu(menu);
}

TEST_F(NativeMenu, PopupTooTallForTheMonitorGoesOnInAnotherColumn) {
  headless::setMonitors({MonitorInfo{Rect{0, 0, 640, 100}, Rect{0, 0, 640, 100}, MONITORINFOF_PRIMARY}});
  Hmenu menu = editMenu();
  Rect where;
  const Surface shot = captureOpenPopup(menu, Point{20, 60}, &where);
  ASSERT_FALSE(shot.isEmpty());
  // Five entries fit 100 pixels; the popup moved up to stay on the monitor.
  EXPECT_LE(where.bottom, 100);
  EXPECT_EQ(where.height(), 4 * kMenuItemHeight + kMenuSeparatorHeight + 2 * kMenuFrame);
  EXPECT_TRUE(matchesGolden(shot, "menu_popup_columns", 0, 0.0));
  destroyMenu(menu);
}

TEST_F(NativeMenu, KeysOnTheTimelineChooseAndEscapeAnswersNothing) {
  Hwnd owner = topLevel(Rect{0, 0, 400, 300});
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    intptr_t result;
  } cases[] = {
      {"down down enter: the second enabled entry", {VK_DOWN, VK_DOWN, VK_RETURN}, 102},
      {"up wraps to the last entry, the sub-menu", {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 110},
      {"escape", {VK_DOWN, VK_ESCAPE}, 0},
      {"left closes the sub-menu only", {'M', VK_LEFT, VK_UP, VK_RETURN}, 104},
      {"a mnemonic letter", {'C'}, 103},
      {"the mnemonic of a greyed entry", {'R', VK_ESCAPE}, 0},
      {"enter on nothing", {VK_RETURN, VK_ESCAPE}, 0},
  };
  Hmenu menu = editMenu();
  for (const Case& c : cases) {
    for (uint32_t vk : c.keys) headless::key(vk, vk >= VK_LEFT && vk <= VK_DOWN ? headless::KeySide::Extended : headless::KeySide::Standard);
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), c.result) << c.name;
    pump();
  }
  EXPECT_TRUE(messagesOf(owner, {WM_KEYDOWN, WM_CHAR}).empty());  // the keys were the menu's
  destroyMenu(menu);
}

// The pointer alone opens a sub-menu: resting on its entry shows it beside the entry, where a
// click chooses; moving back onto another entry of the popup closes it again, and that entry
// takes the click.
TEST_F(NativeMenu, ASubMenuOpensWhenThePointerComesOntoItsEntry) {
  Hwnd owner = topLevel(Rect{0, 0, 400, 300});
  Hmenu menu = editMenu();
  Rect popup;
  captureOpenPopup(menu, Point{50, 50}, &popup);
  pump();
  const int32_t x = 80;
  const int32_t copyY = 50 + kMenuFrame + 3 * kMenuItemHeight + kMenuSeparatorHeight + kMenuItemHeight / 2;
  const int32_t moreY = copyY + 2 * kMenuItemHeight;
  // The sub-menu's first entry: right of the popup, level with "More".
  const Point deep{popup.right + 30, moreY};
  struct Case {
    const char* name;
    std::vector<Point> moves;
    Point click;
    intptr_t result;
  } cases[] = {
      {"onto More, then into its sub-menu", {{x, copyY}, {x, moreY}, {x + 20, moreY}, deep}, deep, 110},
      {"onto More, then back onto Copy", {{x, moreY}, {x + 10, moreY}, {x, copyY}, {x + 5, copyY}}, Point{x + 5, copyY}, 103},
  };
  for (const Case& c : cases) {
    headless::wait(50);  // the popup is open by then
    for (const Point& p : c.moves) {
      headless::moveTo(p);
      headless::wait(20);
    }
    headless::click(c.click);
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), c.result) << c.name;
    pump();
  }
  destroyMenu(menu);
}

TEST_F(NativeMenu, TheClosingClickNeverReachesTheWindowBelow) {
  Hwnd owner = topLevel(Rect{0, 0, 400, 300});
  Hmenu menu = editMenu();
  heard().clear();
  headless::click(Point{300, 250});  // outside the popup at (50, 50), over the owner
  EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), 0);
  pump();
  EXPECT_TRUE(messagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}).empty());
  // A click on an entry chooses it: Copy is the fifth row, below a separator.
  const int32_t copyY = 50 + kMenuFrame + 3 * kMenuItemHeight + kMenuSeparatorHeight + kMenuItemHeight / 2;
  headless::click(Point{80, copyY});
  EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), 103);
  // A click on a greyed entry chooses nothing; the popup stays until Escape.
  headless::click(Point{80, 50 + kMenuFrame + kMenuItemHeight + kMenuItemHeight / 2});
  headless::key(VK_ESCAPE);
  EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), 0);
  pump();
  EXPECT_TRUE(messagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  destroyMenu(menu);
}

TEST_F(NativeMenu, TheReleaseOfTheClickThatOpenedThePopupChoosesNothingWhereItIs) {
  Hwnd owner = topLevel(Rect{0, 0, 400, 300});
  Hmenu menu = editMenu();
  const int32_t copyY = 50 + kMenuFrame + 3 * kMenuItemHeight + kMenuSeparatorHeight + kMenuItemHeight / 2;
  // The press went to the owner, which opened the popup with Copy under the pointer.
  headless::moveTo(Point{80, copyY});
  headless::press();
  pump();
  headless::release();
  headless::key(VK_ESCAPE);
  EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), 0);
  pump();
  // Held, dragged onto Copy and let go there, the entry is chosen.
  headless::moveTo(Point{80, copyY - 2 * kMenuItemHeight});
  headless::press();
  pump();
  headless::wait(50);  // the popup is open by then
  headless::moveTo(Point{80, copyY});
  headless::release();
  EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 50, 50, owner), 103);
  pump();
  destroyMenu(menu);
}

TEST_F(NativeMenu, AWindowsMenuBarTakesItsHeightFromTheClientArea) {
  Hwnd owner = topLevel(Rect{10, 20, 310, 220});
  Hwnd inside = child(owner, Rect{0, 0, 50, 50});
  Hmenu bar = menuBar();
  heard().clear();
  ASSERT_TRUE(setMenu(owner, bar));
  EXPECT_EQ(getMenu(owner), bar);
  Rect client;
  getClientRect(owner, client);
  EXPECT_EQ(client, (Rect{0, 0, 300, 200 - kMenuBarHeight}));
  Rect outer;
  getWindowRect(owner, outer);
  EXPECT_EQ(outer, (Rect{10, 20, 310, 220}));  // the window keeps its size
  const std::vector<Heard> sizes = [&] {
    std::vector<Heard> out;
    for (const Heard& m : heard())
      if (m.hwnd == owner && m.msg == WM_SIZE) out.push_back(m);
    return out;
  }();
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lParam, makeLParam(300, 200 - kMenuBarHeight));
  Point origin{0, 0};
  clientToScreen(owner, origin);
  EXPECT_EQ(origin, (Point{10, 20 + kMenuBarHeight}));
  getWindowRect(inside, outer);
  EXPECT_EQ(outer.top, 20 + kMenuBarHeight);  // children sit below the bar
  // Moving the window keeps the bar; resizing it keeps the client area the bar's height shorter.
  setWindowPos(owner, Hwnd(), 0, 0, 200, 120, SWP_NOZORDER | SWP_NOACTIVATE);
  getClientRect(owner, client);
  EXPECT_EQ(client, (Rect{0, 0, 200, 120 - kMenuBarHeight}));
  // Detaching, or destroying the menu, gives the height back.
  ASSERT_TRUE(setMenu(owner, Hmenu()));
  getClientRect(owner, client);
  EXPECT_EQ(client.height(), 120);
  setMenu(owner, bar);
  destroyMenu(bar);
  EXPECT_FALSE(getMenu(owner));
  getClientRect(owner, client);
  EXPECT_EQ(client.height(), 120);
}

TEST_F(NativeMenu, MenuBarDrawsItsEntriesAndLightsTheOpenOne) {
  headless::setMonitors({MonitorInfo{Rect{0, 0, 160, 120}, Rect{0, 0, 160, 120}, MONITORINFOF_PRIMARY}});
  Hwnd owner = topLevel(Rect{0, 0, 160, 40});
  Hmenu bar = menuBar();
  setMenu(owner, bar);
  pump();
  Surface shot;
  setPopupListener([&](Hwnd) {
    shot = headless::captureScreen();
    endMenu();
  });
  headless::key(VK_F10);
  headless::key(VK_DOWN, headless::KeySide::Extended);
  pump();
  setPopupListener(nullptr);
  ASSERT_FALSE(shot.isEmpty());
  // The bar with File lit and File's popup just below it.
  EXPECT_TRUE(matchesGolden(shot, "menu_bar", 0, 0.0));
  EXPECT_EQ(headless::countWindows(), 1u);
  destroyMenu(bar);
}

TEST_F(NativeMenu, MenuBarKeysChooseAndTellTheOwner) {
  using headless::KeySide;
  Hwnd owner = topLevel(Rect{0, 0, 400, 300});
  Hmenu bar = menuBar();
  setMenu(owner, bar);
  pump();
  constexpr uint32_t kAltDown = 0x10000, kAltUp = 0x20000;  // Alt held across the next keys
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<uintptr_t> commands;
  } cases[] = {
      {"F10, down opens File, down, enter", {VK_F10, VK_DOWN, VK_DOWN, VK_RETURN}, {200}},
      {"F10, right to Edit, open, its first entry", {VK_F10, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, {100}},
      {"left from File's popup wraps to Edit's", {VK_F10, VK_DOWN, VK_LEFT, VK_DOWN, VK_RETURN}, {100}},
      {"right on an entry without a sub-menu goes on along the bar", {VK_F10, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, {100}},
      {"escape closes the popup, the bar stays", {VK_F10, VK_DOWN, VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, {100}},
      {"Alt alone, then mnemonics of the bar and the popup", {VK_MENU, 'E', 'C'}, {103}},
      {"Alt and a letter opens that entry", {kAltDown, 'F', kAltUp, 'O'}, {201}},
      {"escape twice leaves the bar", {VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE, VK_DOWN}, {}},
      {"F10 again leaves the bar", {VK_F10, VK_F10}, {}},
      {"Alt with another key is no menu key", {kAltDown, VK_SHIFT, kAltUp, VK_DOWN, VK_RETURN}, {}},
  };
  for (const Case& c : cases) {
    for (uint32_t vk : c.keys) {
      if (vk == kAltDown) headless::keyDown(VK_MENU);
      else if (vk == kAltUp) headless::keyUp(VK_MENU);
      else headless::key(vk, vk >= VK_LEFT && vk <= VK_DOWN ? KeySide::Extended : KeySide::Standard);
    }
    heard().clear();
    pump();
    EXPECT_EQ(commandsOf(owner), c.commands) << c.name;
    if (!c.commands.empty()) {
      // Each popup that opened was announced; the choice comes before the loop's end.
      std::vector<uint32_t> told = messagesOf(owner, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP});
      told.erase(std::unique(told.begin(), told.end()), told.end());
      EXPECT_EQ(told, (std::vector<uint32_t>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP})) << c.name;
    }
    EXPECT_EQ(headless::countWindows(), 1u) << c.name;  // no popup left open
  }
  destroyMenu(bar);
}

TEST_F(NativeMenu, AClickOnTheBarOpensItsPopupAndNeverReachesTheWindow) {
  Hwnd owner = topLevel(Rect{20, 30, 420, 330});
  Hmenu bar = menuBar();
  setMenu(owner, bar);
  pump();
  heard().clear();
  // File is the bar's first entry; its popup opens below the bar at the window's left edge.
  headless::click(Point{25, 30 + kMenuBarHeight / 2});
  headless::click(Point{40, 30 + kMenuBarHeight + kMenuFrame + kMenuItemHeight + kMenuItemHeight / 2});  // Open
  pump();
  EXPECT_EQ(commandsOf(owner), (std::vector<uintptr_t>{201}));
  // A click on the bar and then one outside: nothing chosen, and neither click reaches the window.
  headless::click(Point{25, 30 + kMenuBarHeight / 2});
  headless::click(Point{300, 250});
  pump();
  EXPECT_EQ(commandsOf(owner), (std::vector<uintptr_t>{201}));
  EXPECT_TRUE(messagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_EQ(headless::countWindows(), 1u);
  // Moving from File's popup onto the bar's next entry opens that entry's popup instead. Where
  // Edit starts shows on the bar while File is lit: the lit strip's end.
  int32_t editLeft = 0;
  setPopupListener([&](Hwnd) {
    const Surface bar = headless::capture(owner);
    while (editLeft < bar.width() && bar.pixel(editLeft, 1) == bar.pixel(0, 1)) ++editLeft;
    endMenu();
  });
  headless::click(Point{25, 30 + kMenuBarHeight / 2});
  pump();
  setPopupListener(nullptr);
  ASSERT_GT(editLeft, 10);
  headless::click(Point{25, 30 + kMenuBarHeight / 2});  // File opens...
  headless::moveTo(Point{20 + editLeft + 5, 30 + kMenuBarHeight / 2});  // ...and Edit's takes its place
  const int32_t copyY = 30 + kMenuBarHeight + kMenuFrame + 3 * kMenuItemHeight + kMenuSeparatorHeight + kMenuItemHeight / 2;
  headless::wait(50);  // Edit's popup is open when the click comes
  headless::click(Point{20 + editLeft + 30, copyY});
  pump();
  EXPECT_EQ(commandsOf(owner), (std::vector<uintptr_t>{201, 103}));
  EXPECT_EQ(headless::countWindows(), 1u);
  // With the menu gone the same place is the client area's again.
  setMenu(owner, Hmenu());
  headless::click(Point{25, 30 + kMenuBarHeight / 2});
  pump();
  EXPECT_EQ(messagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}).size(), 2u);
  destroyMenu(bar);
}

namespace {

// An owner that sizes and paints its owner-drawn menu entries when `answers` is set.
struct DrawingOwner {
  static inline bool answers = true;
  static inline std::vector<DrawItemStruct> drawn;
  static intptr_t proc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == WM_MEASUREITEM && answers) {
      auto* m = reinterpret_cast<MeasureItemStruct*>(lParam);
      m->itemWidth = 150;
      m->itemHeight = 30;
      return 1;
    }
    if (msg == WM_DRAWITEM && answers) {
      auto* d = reinterpret_cast<DrawItemStruct*>(lParam);
      drawn.push_back(*d);
      fillRect(d->hDC, d->rcItem, rgb(0, 200, 0));
      return 1;
    }
    return defWindowProc(h, msg, wParam, lParam);
  }
};

}  // namespace

TEST_F(NativeMenu, OwnerDrawnEntriesTakeTheOwnersSizeAndPictureElseTheirLabel) {
  ASSERT_TRUE(registerClass(WindowClass{"MenuOwner", &DrawingOwner::proc, 0, {}, {}, 0}));
  Hwnd owner = createWindowEx(0, "MenuOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, Hwnd());
  Hmenu menu = createPopupMenu();
  MenuItemInfo drawn = entry("&Swatch", 300, MFS_CHECKED);
  drawn.type = MFT_OWNERDRAW;
  drawn.mask |= MIIM_DATA;
  drawn.itemData = 77;
  insertMenuItem(menu, 0, true, drawn);
  MenuItemInfo pictured = entry("&Pictured", 301);
  pictured.mask |= MIIM_BITMAP;
  pictured.bitmap = HBMMENU_CALLBACK;
  insertMenuItem(menu, 1, true, pictured);
  insertMenuItem(menu, 2, true, entry("&Plain", 302));
  const auto open = [&](Rect& where) {
    Surface shot;
    setPopupListener([&](Hwnd popup) {
      shot = headless::capture(popup);
      getWindowRect(popup, where);
      endMenu();
    });
    trackPopupMenu(menu, TPM_RETURNCMD, 20, 20, owner);
    setPopupListener(nullptr);
    return shot;
  };
  DrawingOwner::drawn.clear();
  Rect where;
  Surface shot = open(where);
  // The owner's 30 pixels for its entry and 150 for the labels' column; the callback bitmap
  // keeps its row's height and only gets the check column.
  EXPECT_EQ(where.height(), 2 * kMenuFrame + 30 + 2 * kMenuItemHeight);
  EXPECT_GE(where.width(), 150);
  ASSERT_EQ(DrawingOwner::drawn.size(), 2u);
  EXPECT_EQ(DrawingOwner::drawn[0].CtlType, ODT_MENU);
  EXPECT_EQ(DrawingOwner::drawn[0].itemID, 300u);
  EXPECT_EQ(DrawingOwner::drawn[0].itemData, 77u);
  EXPECT_EQ(DrawingOwner::drawn[0].itemState, ODS_CHECKED);
  EXPECT_EQ(DrawingOwner::drawn[0].rcItem, (Rect{kMenuFrame, kMenuFrame, where.width() - kMenuFrame, kMenuFrame + 30}));
  EXPECT_EQ(DrawingOwner::drawn[1].itemID, 301u);
  EXPECT_EQ(DrawingOwner::drawn[1].rcItem.width(), 20);
  ASSERT_FALSE(shot.isEmpty());
  EXPECT_EQ(shot.pixel(where.width() / 2, kMenuFrame + 15) & 0xFFFFFF, 0x00C800u);  // the owner's picture
  // An owner that does not answer leaves the entries their rows and labels.
  DrawingOwner::answers = false;
  const Surface plain = open(where);
  DrawingOwner::answers = true;
  EXPECT_EQ(where.height(), 2 * kMenuFrame + 3 * kMenuItemHeight);
  ASSERT_FALSE(plain.isEmpty());
  bool inked = false;  // the label's dark text in the first row
  for (int32_t x = 20; x < where.width() - 20 && !inked; ++x)
    for (int32_t y = kMenuFrame; y < kMenuFrame + kMenuItemHeight && !inked; ++y) inked = (plain.pixel(x, y) & 0xFFFFFF) < 0x404040u;
  EXPECT_TRUE(inked);
  destroyMenu(menu);
  destroyWindow(owner);
}
