// The menu bar: menus added, inserted and found, the native bar while attached, commands and
// drop-downs from the window layer, disabling, and the "Window" menu's entries, overflow list and
// commands, on the headless layer.
#include "framework/app/UMenuBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using namespace native_window_test;

// Records what a bar sends to an item's target: the tag of each "MenuSelect" in order of arrival,
// and the number of "MenuCanSelect" questions. Tests keep it on the stack and declare it before
// the bar, so it outlives the items that point to it.
class BarTarget final : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(BarTarget, CmObject)
  explicit BarTarget(int32_t canAnswer = 1) : canAnswer(canAnswer) {}
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("MenuSelect")) chosen.push_back(static_cast<int32_t>(message.getInt("Tag")));
    if (message.isMessage("MenuCanSelect")) ++asked;
    // Only the question gets `canAnswer`; other messages get 1, so a target that answers 0
    // disables its items but still reports a selection as handled.
    return message.isMessage("MenuCanSelect") ? canAnswer : 1;
  }
  int32_t canAnswer;
  int32_t asked = 0;
  std::vector<int32_t> chosen;
};

// A document that refuses to close while `refuse` is set.
class RefusingDoc final : public UDocWindow {
 public:
  using UDocWindow::UDocWindow;
  // Read at the time of closing, so a test can let the window go later by clearing `refuse`.
  bool canClose() override { return !refuse; }
  bool refuse = true;
};

class MenuBar : public NativeWindowTest {
 protected:
  void TearDown() override {
    // The window list is copied first, because closing windows may change the desktop's own list
    // while the loop runs. The drain afterwards lets pending closing work finish before the base
    // class takes the layer down.
    if (UDesktop* desktop = UDesktop::getDesktop())
      for (UWindow* w : std::vector<UWindow*>(desktop->getDocumentPlane()->getWindows())) w->close();
    drain();
    NativeWindowTest::TearDown();
  }
  template <class Window = UDocWindow>
  Window* doc(const std::string& title) {
    // The same text serves as the window's name and its title. Both are needed: `overflow` reads
    // names, while the menu entries are compared by title.
    auto* window = new Window(URectCoords{10, 10, 210, 160}, UWindow::kResizable | UWindow::kMinimizable, title.c_str());
    window->setTitle(title.c_str());
    window->open();
    return window;
  }
  static std::vector<std::string> titles(const UMenu& menu) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.countItems(); ++i) out.emplace_back(menu.getItem(i)->getTitle().text());
    return out;
  }
  // The window entries' titles, after the fixed items.
  static std::vector<std::string> entries(const UMenuBar& bar) {
    // Needs createWindowMenu() to have run: with fewer than the ten fixed items, `begin() + 10`
    // would be past the end. With windows listed, the first result is the separator "~-~", so the
    // first window is at index 1.
    std::vector<std::string> all = titles(*bar.getWindowMenu());
    return std::vector<std::string>(all.begin() + 10, all.end());
  }
  static std::vector<std::string> overflow(const UMenuBar& bar) {
    // Keeps the bar's order, which matters because the first window here is the next one to get an
    // entry.
    std::vector<std::string> out;
    for (UWindow* w : bar.getOverflowWindows()) out.emplace_back(w->getName());
    return out;
  }
  // Sends the bar the message a chosen item would send, with the tag alone and no item object. The
  // result is the bar's answer: 1 for a tag it handles, 0 for one it doesn't know.
  static int32_t select(UMenuBar& bar, int32_t tag) {
    FMessage message("MenuSelect");
    message.setInt("Tag", tag);
    return bar.handleMessage(message);
  }
};

}  // namespace

TEST_F(MenuBar, MenusGoInFrontOfTheOneNamedAndAreFoundByNameIgnoringCase) {
  UMenuBar bar;
  auto* file = new UMenu("File");
  auto* edit = new UMenu("Edit");
  bar.addMenu(file);
  bar.addMenu(edit);
  auto* first = new UMenu("Extras");
  // The order becomes Extras, File, Edit; Help is then appended as the fourth.
  bar.insertMenu(first, file);
  auto* last = new UMenu("Help");
  auto* elsewhere = new UMenu("Elsewhere");
  bar.insertMenu(last, elsewhere);  // not in the bar: appended
  // This menu never joined a bar, so its reference is still the test's to release. The references
  // of the added menus went to the bar.
  elsewhere->release();
  ASSERT_EQ(bar.countMenus(), 4);
  EXPECT_EQ(bar.menuAt(0), first);
  EXPECT_EQ(bar.menuAt(3), last);
  EXPECT_EQ(bar.findMenu("edit"), edit);
  EXPECT_EQ(bar.findMenu("Nope"), nullptr);
  EXPECT_EQ(first->getParentBar(), &bar);

  // Removing clears the parent bar and hands the reference back, which is why `edit` can still be
  // used below.
  EXPECT_TRUE(bar.removeMenu(edit));
  EXPECT_EQ(bar.countMenus(), 3);
  EXPECT_EQ(edit->getParentBar(), nullptr);
  EXPECT_FALSE(bar.removeMenu(edit)) << "no longer in the bar";
  edit->release();  // the caller got its reference back
}

TEST_F(MenuBar, PathOfAnItemUnderTheBarStartsAtMainMenu) {
  UMenuBar bar;
  auto* file = new UMenu("File");
  UMenuItem* open = file->addItem("Open", 1, nullptr);
  CmStr path;
  // The path is filled in even when the answer is false. False means that the chain of parents
  // doesn't end at a bar, so the text has no leading "/MainMenu/".
  EXPECT_FALSE(open->getPath(path));
  EXPECT_STREQ(path.text(), "File/Open");
  bar.addMenu(file);
  EXPECT_TRUE(open->getPath(path));
  EXPECT_STREQ(path.text(), "/MainMenu/File/Open");
}

TEST_F(MenuBar, AttachedTheNativeBarHoldsTheShownMenusWithMnemonics) {
  UDocWindow* window = doc("Doc");
  UMenuBar bar;
  bar.addMenu(new UMenu("File"));
  auto* hidden = new UMenu("Hidden");
  // Hidden before attaching, so the native bar starts without an entry for it while the bar itself
  // still counts three menus.
  hidden->setHidden(true);
  bar.addMenu(hidden);
  bar.addMenu(new UMenu("Format"));
  ASSERT_TRUE(bar.attach(window));
  EXPECT_TRUE(bar.isAttached());
  ASSERT_TRUE(bar.getNative());
  EXPECT_EQ(ui::getMenu(window->getHandle()), bar.getNative());
  // Native positions and bar indexes differ here: Format is at native position 1 but is menu 2 of
  // the bar, because Hidden between them has no native entry.
  ASSERT_EQ(ui::getMenuItemCount(bar.getNative()), 2);
  ui::MenuItemInfo info;
  ui::getMenuItemInfo(bar.getNative(), 1, true, info);
  EXPECT_EQ(info.text, "F&ormat") << "F is the first menu's";
  EXPECT_EQ(info.subMenu, bar.menuAt(2)->getNative());

  // A menu added while attached gets its entry; showing the hidden one puts it in its place.
  bar.addMenu(new UMenu("Help"));
  // The entry has to go in at native position 1, between File and Format, and not at the end. With
  // Help added as well, that makes four.
  hidden->setHidden(false);
  ASSERT_EQ(ui::getMenuItemCount(bar.getNative()), 4);
  ui::getMenuItemInfo(bar.getNative(), 1, true, info);
  // The label is compared without its mnemonic mark, so the check doesn't depend on which letter
  // was chosen.
  EXPECT_EQ(ui::plainLabel(info.text), "Hidden");
  bar.menuAt(0)->setTitle("Files");
  ui::getMenuItemInfo(bar.getNative(), 0, true, info);
  EXPECT_EQ(ui::plainLabel(info.text), "Files");

  // Detaching undoes all of it: the bar's native handle, the window's menu and the native menus of
  // the bar's own menus.
  bar.detach();
  EXPECT_FALSE(bar.isAttached());
  EXPECT_FALSE(bar.getNative());
  EXPECT_FALSE(ui::getMenu(window->getHandle()));
  EXPECT_FALSE(bar.menuAt(0)->hasNative());

  // A bar may outlive the window it hung in.
  UDocWindow* gone = doc("Gone");
  bar.attach(gone);
  gone->close();
  drain();
  // The window is already closed and its messages are drained, so detaching must cope with a
  // window that no longer exists.
  bar.detach();
  EXPECT_FALSE(bar.isAttached());
}

TEST_F(MenuBar, CommandsSelectTheItemOfTheirIdButNotWithAControlHandle) {
  UDocWindow* window = doc("Doc");
  BarTarget receiver;
  UMenuBar bar;
  auto* file = new UMenu("File");
  UMenuItem* open = file->addItem("Open", 3, &receiver);
  UMenu* sub = file->addSubMenu("Recent");
  UMenuItem* recent = sub->addItem("One", 4, &receiver);
  bar.addMenu(file);
  // The id is right and no control handle is given, so the missing window is the one reason for
  // the refusal.
  EXPECT_FALSE(bar.onCommand(ui::Hwnd(), open->getSerialId())) << "not attached";
  bar.attach(window);
  EXPECT_TRUE(bar.onCommand(ui::Hwnd(), open->getSerialId()));
  // The item sits in a sub-menu, so the search by id has to go below the top level of each menu.
  EXPECT_TRUE(bar.onCommand(ui::Hwnd(), recent->getSerialId()));
  EXPECT_EQ(receiver.chosen, (std::vector<int32_t>{3, 4}));
  // The id matches an item, yet the call is refused: a control's id may equal a menu item's serial
  // id, and the handle is what tells the two apart.
  EXPECT_FALSE(bar.onCommand(window->getHandle(), open->getSerialId())) << "a control's notification";
  EXPECT_FALSE(bar.onCommand(ui::Hwnd(), 99999));
  EXPECT_EQ(receiver.chosen.size(), 2u);

  // The same through the window the bar hangs in.
  window->setMenuBar(&bar);
  // In WM_COMMAND the low word of the first parameter is the id, and a second parameter of 0 means
  // that no control sent it. The window must pass this on as an empty control handle.
  ui::sendMessage(window->getHandle(), ui::WM_COMMAND, static_cast<uintptr_t>(open->getSerialId()), 0);
  EXPECT_EQ(receiver.chosen.size(), 3u);
  // The window stays open until TearDown, but the bar is a local of this test. The window must let
  // go of it first or it would keep a dangling pointer.
  window->setMenuBar(nullptr);
  bar.detach();
}

TEST_F(MenuBar, ADropDownRefreshesItsMenusStates) {
  UDocWindow* window = doc("Doc");
  // Answers 0 to "MenuCanSelect", so Undo turns disabled as soon as its menu is refreshed.
  BarTarget receiver(0);
  UMenuBar bar;
  auto* edit = new UMenu("Edit");
  UMenuItem* undo = edit->addItem("Undo", 7, &receiver);
  bar.addMenu(edit);
  auto* empty = new UMenu("Empty");
  bar.addMenu(empty);
  bar.attach(window);
  EXPECT_TRUE(bar.onMenuSelect(bar.getNative(), empty->getNative()));
  EXPECT_TRUE(empty->isEnabled()) << "a bar's menu keeps its state though it has no items";
  ASSERT_TRUE(undo->isEnabled());
  // The first handle must be the bar's own. Here it is the drop-down's, as it would be for a menu
  // opened from within a menu.
  EXPECT_FALSE(bar.onMenuSelect(edit->getNative(), edit->getNative())) << "not the bar's own handle";
  EXPECT_TRUE(bar.onMenuSelect(bar.getNative(), edit->getNative()));
  // Just one question so far: neither the drop-down of Empty nor the refused call reached Undo's
  // target.
  EXPECT_EQ(receiver.asked, 1);
  EXPECT_FALSE(undo->isEnabled());
  ui::MenuItemInfo info;
  ui::getMenuItemInfo(edit->getNative(), 0, true, info);
  EXPECT_EQ(info.state & ui::MFS_GRAYED, static_cast<uint32_t>(ui::MFS_GRAYED)) << "pushed to the native entry";

  // The window passes the drop-down on.
  receiver.canAnswer = 1;
  window->setMenuBar(&bar);
  // WM_INITMENUPOPUP carries the handle of the menu about to open in its first parameter, and the
  // window finds the menu by it. The target now answers 1, so the same path also enables an item
  // again.
  ui::sendMessage(window->getHandle(), ui::WM_INITMENUPOPUP, static_cast<uintptr_t>(edit->getNative().raw()), 0);
  EXPECT_EQ(receiver.asked, 2);
  EXPECT_TRUE(undo->isEnabled());
  window->setMenuBar(nullptr);
  bar.detach();
}

TEST_F(MenuBar, DisablingTheBarDisablesEvenAlwaysEnabledMenusAndEnablingRestoresThem) {
  UMenuBar bar;
  auto* file = new UMenu("File");
  auto* always = new UMenu("Always", UMenuItem::kAlwaysEnabled);
  bar.addMenu(file);
  bar.addMenu(always);
  // Without the bar's mark this call has no effect on a menu with kAlwaysEnabled, so the later
  // change can only come from the bar.
  always->setEnabled(false);
  ASSERT_TRUE(always->isEnabled()) << "refused without the bar's mark";
  // Marks the menus with kBarDisabled, which outranks kAlwaysEnabled. Enabling the bar has to
  // clear that mark again, as the last check shows.
  bar.setDisabled(true);
  EXPECT_TRUE(bar.isDisabled());
  EXPECT_FALSE(file->isEnabled());
  EXPECT_FALSE(always->isEnabled());
  EXPECT_FALSE(always->updateStates()) << "a menu of a disabled bar answers no";
  bar.setDisabled(false);
  EXPECT_TRUE(file->isEnabled());
  EXPECT_TRUE(always->isEnabled());
  EXPECT_EQ(always->getFlags() & UMenuItem::kBarDisabled, 0u);
}

TEST_F(MenuBar, KeysRunTheFirstMenuItemThatHasThem) {
  BarTarget receiver;
  UMenuBar bar;
  auto* edit = new UMenu("Edit");
  UMenuItem* copy = edit->addItem("Copy", 5, &receiver);
  copy->setKeyCode(UKeyCode{'C', 0, 4});
  bar.addMenu(new UMenu("File"));
  bar.addMenu(edit);
  // The letter's case is ignored: the item holds 'C' and the key is 'c'. The empty File menu in
  // front of Edit doesn't end the search.
  EXPECT_TRUE(bar.handleKey(UKeyCode{'c', 0, 4}));
  // The modifiers must match too: the same letter with 0 in place of 4 runs nothing.
  EXPECT_FALSE(bar.handleKey(UKeyCode{'c', 0, 0}));
  EXPECT_EQ(receiver.chosen, (std::vector<int32_t>{5}));
}

TEST_F(MenuBar, TheWindowMenuHoldsItsFixedItemsTargetingTheBar) {
  UMenuBar bar;
  ASSERT_TRUE(bar.createWindowMenu());
  // A second call is refused and adds no second "Window" menu.
  EXPECT_FALSE(bar.createWindowMenu());
  UMenu* menu = bar.getWindowMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->getClassName(), "UMenu");
  EXPECT_EQ(bar.findMenu("Window"), menu);
  EXPECT_NE(menu->getFlags() & UMenuItem::kStateFixed, 0u);
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Close", "Close All", "Minimize All", "Restore All", "~-~",
                                                      "Tile Horizontally", "Tile Vertically", "Cascade", "~-~",
                                                      "Windows..."}));
  // One tag for each fixed item, in menu order. A 0 stands for a separator, whose real tag is -1;
  // the loop maps -1 to 0 before comparing and then skips the target check for it.
  const std::vector<int32_t> tags{-997, -998, -1000, -999, 0, -994, -993, -992, 0, -996};
  for (int32_t i = 0; i < menu->countItems(); ++i) {
    EXPECT_EQ(menu->getItem(i)->getTag() == -1 ? 0 : menu->getItem(i)->getTag(), tags[static_cast<size_t>(i)]) << i;
    if (tags[static_cast<size_t>(i)] != 0) {
      EXPECT_EQ(menu->getItem(i)->getTarget(), &bar) << i;
    }
  }
  // "Windows..." with no browser installed does nothing, and is still the bar's; unknown tags are not.
  EXPECT_EQ(select(bar, UMenuBar::kTagWindowsBrowser), 1);
  // 12 is none of the bar's tags, so the answer 0 leaves the message to others.
  EXPECT_EQ(select(bar, 12), 0);
}

TEST_F(MenuBar, TheEleventhWindowWaitsInTheOverflowListAndComesInWhenAListedOneGoes) {
  UMenuBar bar;
  bar.createWindowMenu();
  std::vector<UDocWindow*> windows;
  // Ten windows get entries and the last two wait, so the list reads separator, W1 to W10, and the
  // overflow W11, W12.
  for (int32_t i = 1; i <= 12; ++i) {
    windows.push_back(doc("W" + std::to_string(i)));
    bar.addWindow(windows.back());
  }
  std::vector<std::string> listed = entries(bar);
  ASSERT_EQ(listed.size(), 11u);
  EXPECT_EQ(listed.front(), "~-~");
  EXPECT_EQ(listed.back(), "W10");
  EXPECT_EQ(overflow(bar), (std::vector<std::string>{"W11", "W12"}));

  bar.removeWindow(windows[11]);  // an overflow window just leaves the list
  EXPECT_EQ(overflow(bar), (std::vector<std::string>{"W11"}));
  // `windows[2]` is W3. Its entry goes, W11 is appended behind W10, and the list stays at eleven
  // entries: the separator and ten windows.
  bar.removeWindow(windows[2]);
  listed = entries(bar);
  EXPECT_EQ(listed.size(), 11u);
  EXPECT_EQ(listed.back(), "W11") << "the first overflow window comes in";
  EXPECT_TRUE(overflow(bar).empty());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "W3"), 0);

  // Renamed, the entry follows; chosen, the window comes to the front.
  windows[0]->setTitle("First");
  // The entry is refreshed by this call, which finds it by the window and not by the old title.
  bar.updateWindowTitle(windows[0]);
  EXPECT_EQ(entries(bar)[1], "First");
  // Ten fixed items take positions 0 to 9 and the separator takes 10, so 11 is the first window's
  // entry.
  UMenuItem* entry = bar.getWindowMenu()->getItem(11);
  ASSERT_EQ(entry->getTag(), UMenuBar::kTagWindowEntry);
  entry->select();
  EXPECT_TRUE(windows[0]->isFront());
}

TEST_F(MenuBar, TheSeparatorBeforeTheWindowsGoesWithTheLastOne) {
  UMenuBar bar;
  bar.createWindowMenu();
  UDocWindow* a = doc("A");
  UDocWindow* b = doc("B");
  bar.addWindow(a);
  bar.addWindow(b);
  EXPECT_EQ(entries(bar), (std::vector<std::string>{"~-~", "A", "B"}));
  bar.removeWindow(a);
  EXPECT_EQ(entries(bar), (std::vector<std::string>{"~-~", "B"}));
  bar.removeWindow(b);
  // The separator is there only while a window is listed, so the menu is back to its ten fixed
  // items and no separator is left at its end.
  EXPECT_TRUE(entries(bar).empty());
  EXPECT_EQ(bar.getWindowMenu()->countItems(), 10);
}

TEST_F(MenuBar, CloseAllAsksTheWindowsAfterOneThatRefuses) {
  UMenuBar bar;
  bar.createWindowMenu();
  UDocWindow* a = doc("A");
  auto* stubborn = doc<RefusingDoc>("RefusingDoc");
  UDocWindow* c = doc("C");
  for (UWindow* w : std::vector<UWindow*>{a, stubborn, c}) bar.addWindow(w);
  // Answers 1 although one window refuses: the result says that the tag was the bar's, not that
  // everything closed.
  EXPECT_EQ(select(bar, UMenuBar::kTagCloseAll), 1);
  drain();
  // The test never calls removeWindow, so the entries of A and C went through the closing itself.
  EXPECT_EQ(entries(bar), (std::vector<std::string>{"~-~", "RefusingDoc"})) << "the refusing one keeps its entry";
  const std::vector<UWindow*>& open = UDesktop::getDesktop()->getDocumentPlane()->getWindows();
  EXPECT_EQ(open, (std::vector<UWindow*>{stubborn}));
  // TearDown closes what is still open; a window that went on refusing would be left over for the
  // next test.
  stubborn->refuse = false;
}

TEST_F(MenuBar, MinimizeAllAndRestoreAllReachTheOverflowWindowsToo) {
  UMenuBar bar;
  bar.createWindowMenu();
  std::vector<UDocWindow*> windows;
  for (int32_t i = 1; i <= 11; ++i) {
    windows.push_back(doc("W" + std::to_string(i)));
    bar.addWindow(windows.back());
  }
  // W11 has no entry, so a loop over the menu's entries alone would miss it in both commands
  // below.
  ASSERT_EQ(overflow(bar).size(), 1u);
  select(bar, UMenuBar::kTagMinimizeAll);
  for (UDocWindow* w : windows) EXPECT_TRUE(w->isMinimized()) << w->getName();
  select(bar, UMenuBar::kTagRestoreAll);
  for (UDocWindow* w : windows) EXPECT_FALSE(w->isMinimized()) << w->getName();
}

TEST_F(MenuBar, WindowsOpensTheBrowserThroughItsOpener) {
  // Static, so the lambda can write to it without a capture. It starts at -1 to show whether the
  // opener ran.
  static int32_t opened = -1;
  // The opener is shared by all bars. The earlier one is kept and put back at the end, and the
  // checks in between are EXPECTs, which don't leave the test early.
  const UMenuBar::WindowsBrowserOpener kept = UMenuBar::setWindowsBrowserOpener([](int32_t mode) { opened = mode; });
  UMenuBar bar;
  bar.createWindowMenu();
  EXPECT_EQ(select(bar, UMenuBar::kTagWindowsBrowser), 1);
  EXPECT_EQ(opened, UController::kApplicationMode);
  UMenuBar::setWindowsBrowserOpener(kept);
}

namespace {

// Answers the controller's question for the application's bar.
class BarHooks final : public UControllerHooks {
 public:
  explicit BarHooks(UMenuBar* bar) : bar(bar) {}
  // Hands out the bar without giving up ownership; the bar must outlive the time these hooks are
  // installed.
  CmObject* getMenuBar() override { return bar; }
  UMenuBar* bar;
};

}  // namespace

TEST_F(MenuBar, TheInstalledBarHearsTheFramesCommandsAndIsTidiedOncePerPass) {
  BarTarget target;
  UMenuBar bar;
  auto* edit = new UMenu("Edit");
  // A separator at each end gives tidying something to hide, while Undo between them stays
  // visible.
  edit->addSeparator();
  UMenuItem* undo = edit->addItem("Undo", 7, &target);
  edit->addSeparator();
  bar.addMenu(edit);
  bar.attach(nullptr);
  EXPECT_EQ(ui::getMenu(controller->getFrameWindow()), bar.getNative()) << "no window: the frame's";
  BarHooks hooks(&bar);
  UControllerHooks* kept = UControllerHooks::install(&hooks);

  // setMenuBar is not called in this test: the frame's command gets to the bar through the
  // installed hooks.
  ui::sendMessage(controller->getFrameWindow(), ui::WM_COMMAND, static_cast<uintptr_t>(undo->getSerialId()), 0);
  EXPECT_EQ(target.chosen, (std::vector<int32_t>{7}));

  // Only sets kTidyPending. The tidying itself waits for the controller's next pass, so several
  // changes in a row cost one tidying.
  EXPECT_EQ(controller->invalidateMenu(nullptr), nullptr);
  EXPECT_NE(bar.getFlags() & UMenuBar::kTidyPending, 0u);
  EXPECT_FALSE(edit->getItem(0)->isHidden()) << "not before the pass";
  // WM_NULL does nothing by itself; it gives processMessage a message to take, so that a pass
  // runs.
  ui::postMessage(controller->getFrameWindow(), ui::WM_NULL, 0, 0);
  controller->processMessage();
  EXPECT_EQ(bar.getFlags() & UMenuBar::kTidyPending, 0u);
  EXPECT_TRUE(edit->getItem(0)->isHidden());
  EXPECT_TRUE(edit->getItem(2)->isHidden());

  // `hooks` is a local, so the earlier hooks go back before it is destroyed.
  UControllerHooks::install(kept);
  bar.detach();
  EXPECT_FALSE(ui::getMenu(controller->getFrameWindow()));
}

TEST_F(MenuBar, ShortcutChangesReachTheCommandItemsOfEveryBar) {
  UMenuBar first;
  UMenuBar second;
  for (UMenuBar* bar : {&first, &second}) {
    auto* edit = new UMenu("Edit");
    // Both bars name the same command, so each gets its own item for one shared command.
    edit->addCommand("Edit", "Copy");
    bar->addMenu(edit);
  }
  GCommand* copy = GCommandManager::instance().findCommand("Edit", "Copy");
  ASSERT_NE(copy, nullptr);
  // Given in lower case, while the items hold upper case. Neither bar is attached, so the change
  // must reach items that have no native entry.
  GCommandManager::instance().setMenuShortcut(copy, UKeyCode{'c', 0, 4});
  for (UMenuBar* bar : {&first, &second}) {
    UKeyCode key;
    ASSERT_TRUE(bar->menuAt(0)->getItem(0)->getKeyCode(key));
    EXPECT_EQ(key.character, 'C') << "shown upper-case";
    EXPECT_EQ(key.modifiers, 4);
  }
}
