// The window manager: workspaces switched, locked and numbered; the "Workspaces" menu and the
// window menu's title; the commands and menu tags it answers; layouts named through the dialog
// hook; and its settings, archive and project forms.
#include "framework/desk/windows/layouts/UWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultsDocument.h"
#include "framework/runtime/FMemoryStream.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/desk/windows/layouts/LayoutFixture.h"

namespace {

using namespace layout_test;

// Replaces the manager's name dialog with answerName for the length of each test, so asked names
// need no window. The hook is a plain static function, so what it reads and records is static too,
// and SetUp must reset it or one test's refusal would carry over into the next.
class WindowManager : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // setNameAsker hands back the hook it replaces. The hook belongs to the class and not to this
    // fixture, so the old one is kept for TearDown to put back.
    keptAsker = UWindowManager::setNameAsker(&answerName);
    confirm = true;
    asked.clear();
  }
  void TearDown() override {
    UWindowManager::setNameAsker(keptAsker);
    LayoutTest::TearDown();
  }
  // Plays the dialog: it records the title, and on a confirmed answer adds "!" to the suggested
  // name, so "Layout 2" becomes "Layout 2!" and a test can tell an asked name from a default one.
  // A refusal leaves the layout's name untouched.
  static bool answerName(UWindowLayout& layout, const char* title) {
    asked.emplace_back(title);
    if (confirm) layout.setName((std::string(layout.getName().text()) + "!").c_str());
    return confirm;
  }
  // Looks the instance up on every call instead of keeping a reference, because several tests
  // destroy it midway and go on with its successor.
  static UWindowManager& manager() { return UWindowManager::instance(); }
  // Workspaces "W1" … "Wn", the first active.
  static void workspaces(int32_t count) {
    // The names count from 1 and the positions from 0, so "W2" sits at position 1. A count of 0
    // would pass an empty list, which setWorkspaces answers with workspaces of its own making.
    std::vector<UWindowLayout*> list;
    for (int32_t i = 1; i <= count; ++i)
      list.push_back(new UWindowLayout(("W" + std::to_string(i)).c_str(), UWindowLayout::kWorkspace));
    manager().setWorkspaces(list);
  }
  // Sends the action the way a command arrives. The true hands the new action's reference to the
  // message, which is why nothing is released here.
  static int32_t send(const char* category, const char* name) {
    FMessage message("Interpret");
    auto* action = new GAction(category, name);
    message.setObject("Action", action, true);
    return manager().handleMessage(message);
  }
  // Sends a chosen menu item's tag. The workspace items carry 1026 plus their position, so 1027
  // means the second workspace.
  static int32_t select(int32_t tag) {
    FMessage message("MenuSelect");
    message.setInt("Tag", tag);
    return manager().handleMessage(message);
  }

  // The answer the hook gives; false plays a cancelled dialog.
  static inline bool confirm = true;
  static inline std::vector<std::string> asked;
  UWindowManager::NameAsker keptAsker = nullptr;
};

TEST_F(WindowManager, ActivatingTheActiveWorkspaceDoesNothingUnlessItIsLocked) {
  workspaces(1);
  doc("A", URectCoords{10, 10, 110, 110});
  // Position 0 is already active and unlocked, and position 5 lies past the only workspace; both
  // are refused.
  EXPECT_FALSE(manager().activateWorkspace(0));
  EXPECT_FALSE(manager().activateWorkspace(5));
  // Locking the active workspace captures it as it stands.
  ASSERT_TRUE(manager().toggleWorkspaceLock(0));
  ASSERT_TRUE(manager().getActiveWorkspace()->isLocked());
  EXPECT_EQ(manager().getActiveWorkspace()->countStates(), 1);
  closeAll();
  doc("B", URectCoords{20, 20, 120, 120});
  // A locked workspace can be activated again while active: it goes back to its capture, so B
  // closes and A reopens.
  EXPECT_TRUE(manager().activateWorkspace(0));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"A"}));
  // The mark for a running switch must be down again once the activation has returned.
  EXPECT_FALSE(manager().isWorkspaceOperation());
}

TEST_F(WindowManager, SwitchingSavesTheArrangementIntoTheActiveWorkspaceUnlessItIsLocked) {
  workspaces(2);
  doc("A", URectCoords{10, 10, 110, 110});
  ASSERT_TRUE(manager().activateWorkspace(1));  // W2 was never captured: the windows stay
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"A"}));
  // Leaving W1 captured the one open window into it, without touching its name.
  EXPECT_EQ(manager().workspaceAt(0)->countStates(), 1);
  EXPECT_STREQ(manager().workspaceAt(0)->getName().text(), "W1");
  closeAll();
  doc("B", URectCoords{20, 20, 120, 120});
  // This switch does two things in order: it saves B into W2, then reopens A from W1. The
  // activation after it proves the saving, because B can only come back from that capture.
  ASSERT_TRUE(manager().activateWorkspace(0));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"A"}));
  ASSERT_TRUE(manager().activateWorkspace(1));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"B"}));
  // The capture on a switch records the desktop's size.
  EXPECT_EQ(manager().workspaceAt(0)->screenWidth, 1280);
  EXPECT_FALSE(manager().removeWorkspace(1));  // the active one
  // W2 is active at position 1. With W1 gone it moves down to position 0, and the active index has
  // to follow it.
  EXPECT_TRUE(manager().removeWorkspace(0));
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 0);
}

TEST_F(WindowManager, TheWorkspacesMenuListsNineAndThenMore) {
  manager().initialize();
  manager().setWorkspacesEnabled(true);
  workspaces(11);
  // Locks W2 while W1 stays active, so the menu below must show a lock on an entry that is not
  // checked.
  manager().toggleWorkspaceLock(1);
  UMenu* menu = manager().createWorkspacesMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->getTitle().text(), "Workspaces");
  EXPECT_NE(menu->getMenuFlags() & 0x100, 0u);
  // Three commands, a separator, nine of the eleven workspaces and "More..." make 3 + 1 + 9 + 1 =
  // 14.
  ASSERT_EQ(menu->countItems(), 14);
  const std::vector<std::pair<std::string, int32_t>> head = {
      {"Lock Active Workspace", 2048}, {"New Workspace", 1025}, {"Organize...", 2046}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(menu->itemAt(i)->getTitle().text(), head[static_cast<size_t>(i)].first);
    EXPECT_EQ(menu->itemAt(i)->getTag(), head[static_cast<size_t>(i)].second);
  }
  EXPECT_TRUE(menu->itemAt(3)->isSeparator());
  EXPECT_STREQ(menu->itemAt(4)->getTitle().text(), "(1) - W1");
  // Workspace tags run from 1026 by position: W9 at position 8 gets 1026 + 8 = 1034 and stands in
  // row 4 + 8 = 12.
  EXPECT_EQ(menu->itemAt(4)->getTag(), 1026);
  EXPECT_TRUE(menu->itemAt(4)->isChecked());
  // The dot after the number marks a locked workspace, and the check mark belongs to the active
  // one alone.
  EXPECT_STREQ(menu->itemAt(5)->getTitle().text(), "(2.) - W2");
  EXPECT_FALSE(menu->itemAt(5)->isChecked());
  EXPECT_STREQ(menu->itemAt(12)->getTitle().text(), "(9) - W9");
  EXPECT_EQ(menu->itemAt(12)->getTag(), 1034);
  EXPECT_STREQ(menu->itemAt(13)->getTitle().text(), "More...");
  // "More..." carries the same tag as "Organize...", so both lead to the same command.
  EXPECT_EQ(menu->itemAt(13)->getTag(), 2046);

  // A locked active workspace offers unlocking; disabled workspaces empty the menu.
  manager().toggleWorkspaceLock(0);
  // The same menu object is read again without being rebuilt by the test: the manager keeps the
  // menus it made up to date.
  EXPECT_STREQ(menu->itemAt(0)->getTitle().text(), "Unlock Active Workspace");
  manager().setWorkspacesEnabled(false);
  EXPECT_EQ(menu->countItems(), 0);
  EXPECT_FALSE(menu->isEnabled());
  // The manager goes on updating a menu it has made, so the menu is taken off its hands before the
  // test lets go of it.
  manager().removeMenu(menu);
  menu->release();
}

TEST_F(WindowManager, TheWindowMenuCarriesTheActiveWorkspacesNumber) {
  manager().initialize();
  manager().setWorkspacesEnabled(true);
  workspaces(3);
  auto* bar = new UMenuBar;
  bar->createWindowMenu();
  UMenu* windowMenu = bar->getWindowMenu();
  UWindow* a = doc("A", URectCoords{10, 10, 110, 110});
  a->setMenuBar(bar);
  // W2 was never captured, so window A and its menu bar survive the switch. The title shows the
  // position plus one: position 1 gives "Window (2)".
  manager().activateWorkspace(1);
  EXPECT_STREQ(windowMenu->getTitle().text(), "Window (2)");
  manager().toggleWorkspaceLock(1);
  EXPECT_STREQ(windowMenu->getTitle().text(), "Window (2.)");
  manager().setWorkspacesEnabled(false);
  EXPECT_STREQ(windowMenu->getTitle().text(), "Window");
  // Window A is still open here, so it gives up the bar before the test drops its own reference.
  a->setMenuBar(nullptr);
  bar->release();
}

TEST_F(WindowManager, WorkspaceCommandsGoByIdWithUseLayoutIds) {
  EXPECT_EQ(select(1026), -1);  // before initialize
  manager().initialize();
  workspaces(4);
  // Initializing is not enough: while workspaces are disabled a menu tag is still refused with -1,
  // and a command is passed over with 0.
  EXPECT_EQ(select(1027), -1);
  EXPECT_EQ(send("Workspaces", "Workspace 2"), 0);
  manager().setWorkspacesEnabled(true);

  // Without layout ids the number in the command is a position counted from 1, so "Workspace 3"
  // goes to position 2.
  EXPECT_EQ(send("Workspaces", "Workspace 3"), 1);
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 2);
  // Gives position 1 the id 3. With ids in use the same command now lands on position 1 instead of
  // 2.
  manager().setWorkspaceId(1, 3);
  manager().setUseLayoutIds(true);
  EXPECT_EQ(send("Workspaces", "Workspace 3"), 1);
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 1);
  // An unknown id still answers 1: the command counts as handled although the active workspace
  // does not change.
  EXPECT_EQ(send("Workspaces", "Workspace 7"), 1);  // no such id: nothing
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 1);
  // Menu tags stay positional even with ids in use: 1026 + 3 goes to position 3.
  EXPECT_EQ(select(1026 + 3), 1);
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 3);
  EXPECT_EQ(send("Other", "Workspace 1"), 0);
  // An "Interpret" message without an action is refused with -1, while a foreign category just
  // gets 0.
  FMessage noAction("Interpret");
  EXPECT_EQ(manager().handleMessage(noAction), -1);
}

TEST_F(WindowManager, InitializeRegistersTheWorkspaceCommandsWithTheirKeys) {
  GCommandManager& commands = GCommandManager::instance();
  manager().initialize();
  // Initializing twice is deliberate: the handler count below must still be 1, or each command
  // would reach the manager twice.
  manager().initialize();
  struct Row {
    const char* name;
    UKeyCode key;
  };
  const Row rows[] = {
      {"New", UKeyCode(0, UKeyCode::kPad0, UKeyCode::kCtrl)},
      {"Lock/Unlock Active Workspace", UKeyCode(0, UKeyCode::kPad0, UKeyCode::kAlt)},
      {"Organize", UKeyCode('W', 0, 0)},
      {"Workspace 1", UKeyCode(0, UKeyCode::kPad0 + 1, UKeyCode::kAlt)},
      {"Workspace 9", UKeyCode(0, UKeyCode::kPad9, UKeyCode::kAlt)},
  };
  // A sample of the registered commands, with the first and last of the numbered ones standing for
  // the row between them.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(commands.findCommand("Workspaces", row.name), nullptr);
    EXPECT_TRUE(commands.mainKeyOf("Workspaces", row.name).equals(row.key));
  }
  const auto& handlers = commands.handlers();
  EXPECT_EQ(std::count(handlers.begin(), handlers.end(), static_cast<CmObject*>(&manager())), 1);
  UWindowManager::destroyInstance();
  // manager() makes a new instance here. It joins the handlers only when initialized, so none is
  // counted.
  EXPECT_EQ(std::count(commands.handlers().begin(), commands.handlers().end(), static_cast<CmObject*>(&manager())), 0);
  // The command manager is shared by the whole process, so the commands registered here are
  // cleared before the next test.
  commands.reset();
  commands.removeAllCommands();
}

TEST_F(WindowManager, NewLayoutAnswersItsPositionAndAskedNamesComeFromTheDialog) {
  // Without asking, the default name is taken as it is and the hook is not called; the list of
  // asked titles below holds only the second call's title.
  EXPECT_EQ(manager().newLayout(false), 0);
  EXPECT_STREQ(manager().getLayoutName(0), "Layout 1");
  EXPECT_EQ(manager().newLayout(true), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"New Window Layout"}));
  EXPECT_STREQ(manager().getLayoutName(1), "Layout 2!");
  EXPECT_EQ(manager().indexOfCurrentLayout(), 1);
  confirm = false;
  // A refused dialog must leave no trace: the answer is -1 and the count stays at 2. Recapturing
  // and making a workspace fail the same way.
  EXPECT_EQ(manager().newLayout(true), -1);
  EXPECT_EQ(manager().countLayouts(), 2);
  EXPECT_FALSE(manager().recaptureLayout());
  EXPECT_EQ(manager().newWorkspace(true), -1);
  EXPECT_EQ(manager().countWorkspaces(), 0);
  confirm = true;
  EXPECT_EQ(manager().newWorkspace(true), 0);
  EXPECT_STREQ(manager().getWorkspaceName(0), "Workspace 1!");
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 0);
  // A position outside the list is answered with "Not found" and -1, so callers need not check the
  // range first.
  EXPECT_STREQ(manager().getLayoutName(9), "Not found");
  EXPECT_EQ(manager().getLayoutId(9), -1);
  EXPECT_TRUE(manager().isModified());
}

TEST_F(WindowManager, ATranslatedWorkspaceNameTakesItsNumberOnlyThroughOneNumberConversion) {
  graphics_test::LanguageStub language(0, 0);
  struct Case {
    const char* translation;
    const char* name;
  };
  // Only a text with exactly one number conversion is used as a format; "%%" is a literal percent
  // sign and does not count. "%s %d" and "%d und %d" ask for arguments that are not passed, and
  // "Bereich" would lose the number, so all three fall back to the English text.
  const Case cases[] = {
      {"Arbeitsbereich %d", "Arbeitsbereich 1"},
      {"%d%% Bereich", "1% Bereich"},
      {"%s %d", "Workspace 1"},
      {"%d und %d", "Workspace 1"},
      {"Bereich", "Workspace 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.translation);
    language.texts["Workspace %d"] = c.translation;
    // A new instance for each row has no workspaces, so the number is 1 and the position 0 every
    // time.
    UWindowManager::destroyInstance();
    ASSERT_EQ(manager().newWorkspace(false), 0);
    EXPECT_STREQ(manager().getWorkspaceName(0), c.name);
  }
}

TEST_F(WindowManager, RestoringALayoutReplacesTheActiveUnlockedWorkspace) {
  workspaces(2);
  // Ids 8 and 5 differ so that the check after restoring shows whose id survives. The workspace
  // keeps its name "W1" but takes the layout's id.
  manager().workspaceAt(0)->id = 8;
  doc("A", URectCoords{10, 10, 110, 110});
  ASSERT_EQ(manager().newLayout(false), 0);
  manager().setLayoutId(0, 5);
  closeAll();
  ASSERT_TRUE(manager().restoreLayout(0));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"A"}));
  UWindowLayout* active = manager().getActiveWorkspace();
  EXPECT_STREQ(active->getName().text(), "W1");
  EXPECT_EQ(active->id, 5);  // the layout's own id goes with the copy
  EXPECT_TRUE(active->isWorkspace());
  EXPECT_EQ(active->countStates(), 1);
  EXPECT_FALSE(manager().restoreLayout(3));
  // Layout and workspace copies each way.
  EXPECT_TRUE(manager().layoutToWorkspace(0));
  EXPECT_EQ(manager().countWorkspaces(), 3);
  EXPECT_TRUE(manager().workspaceAt(2)->isWorkspace());
  EXPECT_TRUE(manager().workspaceToLayout(1));
  EXPECT_FALSE(manager().layoutAt(1)->isWorkspace());
  EXPECT_TRUE(manager().removeLayout(0));
  // No layout is current after the removal, although the copy made from the workspace is still in
  // the list.
  EXPECT_EQ(manager().getCurrentLayout(), nullptr);
}

TEST_F(WindowManager, SettingsKeepFlagsWhoseKeysAreMissing) {
  manager().newLayout(false);
  manager().setUseLayoutIds(true);
  manager().setAutoInstantiate(false);
  FAttributes stored;
  ASSERT_TRUE(manager().storeAttributes(stored));
  EXPECT_EQ(stored.getInt64("UseLayoutIDs"), 1);
  EXPECT_EQ(stored.getInt64("AutoInstantiate"), 0);
  EXPECT_EQ(stored.getListCount("Layouts"), 1);

  UWindowManager::destroyInstance();
  // The record below has no key for this flag, so it must still be true after loading.
  // AutoInstantiate is missing too and keeps the value a new instance starts with.
  manager().setUseProjectLayouts(true);
  FAttributes record;
  record.appendStoredObjectToList("Layouts", UWindowLayout("Kept"));
  record.setInt64("UseLayoutIDs", 1);
  ASSERT_TRUE(manager().loadAttributes(record));
  EXPECT_TRUE(manager().usesProjectLayouts());
  EXPECT_TRUE(manager().usesLayoutIds());
  EXPECT_TRUE(manager().autoInstantiates());
  ASSERT_EQ(manager().getGlobalLayouts().size(), 1u);
  EXPECT_STREQ(manager().getGlobalLayouts()[0]->getName().text(), "Kept");
  // A loaded layout counts as captured even though this one holds no window states.
  EXPECT_TRUE(manager().getGlobalLayouts()[0]->isCaptured());
}

TEST_F(WindowManager, TheSettingsDocumentIsWrittenAndReadOnlyWhileLayoutsAreInUse) {
  const std::string path = settingsDocumentPath(UWindowManager::kSettingsFile);
  // A document left by an earlier run would make the check for a missing file fail.
  std::remove(path.c_str());
  manager().newLayout(false);
  manager().renameLayout(0, "Saved");
  UWindowManager::saveSettings();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(UWindowManager::isEnabled());
  UWindowManager::enable();
  EXPECT_TRUE(UWindowManager::isEnabled());
  EXPECT_TRUE(manager().isInitialized());
  UWindowManager::saveSettings();
  ASSERT_TRUE(std::filesystem::exists(path));

  UWindowManager::destroyInstance();
  // This layout's default name differs from "Saved", so the next check shows whether loading
  // replaced the list.
  manager().newLayout(false);
  UWindowManager::loadSettings();  // not in use: left as it is
  EXPECT_STREQ(manager().getLayoutName(0), "Layout 1");
  UWindowManager::enable();
  UWindowManager::loadSettings();
  ASSERT_EQ(manager().countLayouts(), 1);
  EXPECT_STREQ(manager().getLayoutName(0), "Saved");
  std::remove(path.c_str());
  // Enabling also initialized the manager, which registered its commands with the shared command
  // manager.
  GCommandManager::instance().reset();
  GCommandManager::instance().removeAllCommands();
}

TEST_F(WindowManager, TheArchiveFormKeepsTheFlagBitsAndTheLayouts) {
  manager().newLayout(false);
  manager().setUseLayoutIds(true);  // 0x10 | 0x40 stored; modified (0x2) is not
  FMemoryStream stream;
  FObjectArchive out(&stream, true);
  ASSERT_TRUE(manager().storeToArchive(out));
  const uint8_t* bytes = stream.getBuffer();
  // The low byte of the four-byte version comes first, so the version reads 1 here and the flags
  // begin at offset 4.
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[4], 0x50);
  EXPECT_EQ(bytes[stream.getSize() - 2], 0xFF);  // reserved -1
  EXPECT_EQ(bytes[stream.getSize() - 1], 0xFF);

  UWindowManager::destroyInstance();
  // Changes a flag first, so that the 0x50 checked below can only come from the stream. The mask
  // 0x70 leaves out the modified bit 0x2.
  manager().setAutoInstantiate(false);
  // Writing left the stream at its end; reading has to begin at the version again.
  stream.rewind();
  FObjectArchive in(&stream, false);
  ASSERT_TRUE(manager().loadFromArchive(in));
  EXPECT_EQ(manager().getFlags() & 0x70, 0x50);
  ASSERT_EQ(manager().countLayouts(), 1);
  EXPECT_STREQ(manager().getLayoutName(0), "Layout 1");

  // Another version is accepted and left unread.
  FMemoryStream other;
  other.writeInt32(2);
  other.writeInt16(0);
  other.rewind();
  FObjectArchive otherIn(&other, false);
  EXPECT_TRUE(manager().loadFromArchive(otherIn));
  EXPECT_EQ(manager().countLayouts(), 1);
  // Only the four bytes of the version were read; the two bytes after it are left for the caller,
  // and the layouts loaded before stay.
  EXPECT_EQ(other.tell(), 4);
}

TEST_F(WindowManager, ProjectAttributesKeepTheWorkspacesTheActiveOneAndTheProjectLayouts) {
  workspaces(3);
  manager().activateWorkspace(2);
  manager().newLayout(false);
  manager().renameLayout(0, "Project");
  FAttributes project;
  ASSERT_TRUE(manager().storeProjectAttributes(project));
  FAttributes* spaces = project.getAttributes("Workspaces");
  ASSERT_NE(spaces, nullptr);
  EXPECT_EQ(spaces->getInt64("Active Workspace Index"), 2);
  EXPECT_EQ(spaces->getListCount("Layouts"), 3);
  // The layout was made with project layouts off, yet it is stored here as well, because the
  // project's list starts as the global one.
  ASSERT_NE(project.getAttributes("Project Layouts"), nullptr);
  EXPECT_EQ(project.getAttributes("Project Layouts")->getListCount("Layouts"), 1);

  UWindowManager::destroyInstance();
  manager().setAutoInstantiate(false);
  // With this on, the count and the name below come from the project's list. The new instance has
  // no global layouts that could be mistaken for it.
  manager().setUseProjectLayouts(true);
  ASSERT_TRUE(manager().loadProjectAttributes(project));
  ASSERT_EQ(manager().countWorkspaces(), 3);
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 2);
  EXPECT_STREQ(manager().getWorkspaceName(1), "W2");
  ASSERT_EQ(manager().countLayouts(), 1);
  EXPECT_STREQ(manager().getLayoutName(0), "Project");
  FAttributes none;
  // Attributes without the project's groups are refused.
  EXPECT_FALSE(manager().loadProjectAttributes(none));
}

TEST_F(WindowManager, SetWorkspacesWithNothingMakesMainOrCopiesTheGlobalLayouts) {
  manager().setAutoInstantiate(false);
  manager().newLayout(false);
  // An empty list never leaves the manager without a workspace: with automatic instantiation off
  // it makes a single one, "Main", and activates it.
  manager().setWorkspaces({});
  ASSERT_EQ(manager().countWorkspaces(), 1);
  EXPECT_STREQ(manager().getWorkspaceName(0), "Main");
  EXPECT_TRUE(manager().workspaceAt(0)->isWorkspace());
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 0);
  // The project's list starts as the global one.
  EXPECT_EQ(manager().getProjectLayouts(), manager().getGlobalLayouts());

  manager().setAutoInstantiate(true);
  manager().newLayout(false);
  // With automatic instantiation on, each global layout is copied instead: the two layouts give
  // two workspaces, and "Layout 2" lands at position 1.
  manager().setWorkspaces({});
  ASSERT_EQ(manager().countWorkspaces(), 2);
  EXPECT_STREQ(manager().getWorkspaceName(1), "Layout 2");
  EXPECT_TRUE(manager().workspaceAt(1)->isWorkspace());
}

}  // namespace
