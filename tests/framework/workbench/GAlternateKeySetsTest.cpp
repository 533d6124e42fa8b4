// Alternative key sets: the toggle command cycles the stored sets in folder order, storing,
// deleting and loading by list row, and the start-up copy of the program's sets.
#include "framework/workbench/GAlternateKeySets.h"

#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/prompts/ScriptedTextPrompt.h"
#include "tests/common/commands/CommandLayer.h"

namespace {

// These tests store key sets that give F5 to different "Edit" commands, so that the owner of F5
// tells which set was loaded last. Sets are files in the user's folder, listed in name order. The
// toggle command loads the one at the cycling position and moves on, showing a message window.
// Folder, position and command registry outlive a single test, so the fixture clears the folder
// and resets the position before each one. Alerts and name prompts are answered from scripts.
const UKeyCode kF5(0, UKeyCode::kF1 + 4, 0);

class KeySets : public command_test::HeadlessCommandLayer {
 protected:
  void SetUp() override {
    HeadlessCommandLayer::SetUp();
    // The sets name commands by category and name, so the application's commands must be
    // registered before a set can give one of them a key.
    manager().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
    std::filesystem::remove_all(GAlternateKeySets::user().folderText());
    GAlternateKeySets::setCyclingPosition(0);
  }
  void TearDown() override {
    // Message windows are closed while the layer beneath them is still up.
    closePopups();
    std::filesystem::remove_all(GAlternateKeySets::user().folderText());
    HeadlessCommandLayer::TearDown();
  }
  static GCommandManager& manager() { return GCommandManager::instance(); }
  // Whether the loaded-set message is up; closes it.
  static bool closePopups() {
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop) return false;
    // Noted before the closing, which would empty the plane.
    const bool shown = !desktop->getPopupPlane()->getWindows().empty();
    desktop->closeWindowsOfClass("UPopupWindow");
    return shown;
  }
  static std::string ownerOfF5() {
    GKeyCommand* found = manager().findKeyCommand(kF5);
    return found ? found->name().text() : "none";
  }
  // A set that gives F5 to one "Edit" command.
  static GAlternateKeySets::StoringRule f5For(const char* command) {
    // The lambda keeps only the pointer, so the name must outlive the rule; the callers pass
    // string literals.
    return [command](FAttributes& attributes) {
      CmRef<FAttributes> category(new FAttributes);
      category->setString("Name", "Edit");
      CmRef<FAttributes> entry(new FAttributes);
      entry->setString("Name", command);
      entry->setString("Key", "F5");
      // The entry goes into the category before the category goes into the attributes, because
      // detach() leaves the local reference empty.
      category->appendAttributesToList("Commands", entry.detach());
      attributes.appendAttributesToList("Categories", category.detach());
      return true;
    };
  }
  // The toggle command's answer, as the dispatch sends it to the registry.
  static int32_t toggle() {
    CmRef<GAction> action(new GAction("Edit", "Toggle Alternate Key Commands"));
    FMessage message("Interpret");
    message.setObject("Action", action.get(), false);
    return manager().handleMessage(message);
  }
  // The leading digits fix the name order, and so the order in which the toggle visits the sets.
  static void storeThree(GAlternateKeySets& sets) {
    ASSERT_TRUE(sets.storeSetAs("1 copy", f5For("Copy")));
    ASSERT_TRUE(sets.storeSetAs("2 paste", f5For("Paste")));
    ASSERT_TRUE(sets.storeSetAs("3 cut", f5For("Cut")));
  }

  ScriptedAlerts alerts;
  GAlternateKeySets sets = GAlternateKeySets::user();
};

TEST_F(KeySets, TheToggleCyclesTheSetsInFolderOrder) {
  // With no stored set the command answers -1, unlike the 1 it gives once there are sets.
  EXPECT_EQ(toggle(), -1);  // no set: refused
  storeThree(sets);
  EXPECT_EQ(sets.setNames(), (std::vector<std::string>{"1 copy", "2 paste", "3 cut"}));
  std::vector<std::string> owners;
  // One round more than there are sets, so the last one shows the wrap back to "1 copy".
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(toggle(), 1);
    owners.push_back(ownerOfF5());
    EXPECT_TRUE(closePopups()) << i;
  }
  EXPECT_EQ(owners, (std::vector<std::string>{"Copy", "Paste", "Cut", "Copy"}));
  // A file that is no set is skipped; one that does not read leaves the position where it was.
  testing_support::writeFile(sets.folderText() + "/notes.txt", "not a set");
  testing_support::writeFile(sets.folderText() + "/4 broken.xml", "<Other/>");
  // Position 3 is the broken file, fourth in name order since notes.txt is not listed. The toggle
  // still answers 1, but the position, the owner of F5 and the absence of a message show that
  // nothing was loaded.
  GAlternateKeySets::setCyclingPosition(3);
  EXPECT_EQ(toggle(), 1);
  EXPECT_EQ(GAlternateKeySets::cyclingPosition(), 3);
  EXPECT_EQ(ownerOfF5(), "Copy");
  EXPECT_FALSE(closePopups());
}

TEST_F(KeySets, DeletingASetBehindThePositionRestartsAtTheFirst) {
  storeThree(sets);
  toggle();
  toggle();
  // Two toggles from 0 leave the position at 2, the row of "3 cut". Deleting that row leaves rows
  // 0 and 1, so the position lies past the end and the next toggle must start over.
  ASSERT_EQ(GAlternateKeySets::cyclingPosition(), 2);
  alerts.script({2});  // Cancel keeps the file
  EXPECT_FALSE(sets.deleteSet(2));
  EXPECT_EQ(sets.setNames().size(), 3u);
  alerts.script({1});
  EXPECT_TRUE(sets.deleteSet(2));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Do you want to remove this key command set?");
  EXPECT_EQ(sets.setNames(), (std::vector<std::string>{"1 copy", "2 paste"}));
  // F5 belonged to the set loaded before; with the key removed, "Copy" can only come from the
  // toggle below.
  manager().removeKeyCommand(kF5);
  EXPECT_EQ(toggle(), 1);
  EXPECT_EQ(ownerOfF5(), "Copy");
  // A row past the end of the list is refused.
  EXPECT_FALSE(sets.deleteSet(5));
}

TEST_F(KeySets, StoringAsksForANameAndReplacesASetOfThatName) {
  storeThree(sets);
  ScriptedTextPrompt prompt;
  // The answers are used up in order, one for each storeSet call: a cancel, the name of an
  // existing set, and a name with a path separator.
  prompt.set({std::nullopt, std::string("2 paste"), std::string("sub/outside")});
  EXPECT_FALSE(sets.storeSet(f5For("Undo")));  // cancelled
  EXPECT_TRUE(sets.storeSet(f5For("Undo")));
  ASSERT_EQ(sets.setNames().size(), 3u);
  // Row 1 is "2 paste", which gave F5 to "Paste" before; "Undo" proves that the content was
  // replaced while the count stayed at three.
  EXPECT_TRUE(sets.loadSet(1, manager()));
  EXPECT_EQ(ownerOfF5(), "Undo");
  // The name stays a file of the folder.
  EXPECT_TRUE(sets.storeSet(f5For("Undo")));
  // The slash has become an underscore, and the name sorts last because letters come after the
  // digits of the others.
  EXPECT_EQ(sets.setNames().back(), "sub_outside");
  EXPECT_FALSE(std::filesystem::exists(sets.folderText() + "/sub"));
  // A rule that stores nothing writes nothing.
  EXPECT_FALSE(sets.storeSetAs("empty", [](FAttributes&) { return true; }));
  EXPECT_EQ(sets.setNames().size(), 4u);
}

TEST_F(KeySets, TheProgramsSetsAreCopiedOnlyToAUserWithoutTheFolder) {
  const std::string root = testing_support::makeTempFolder("altsets");
  const std::string module = root + "/module/Alt_Keycommands";
  testing_support::writeFile(module + "/Studio.xml", "<KeyCommands/>");
  testing_support::writeFile(module + "/Laptop.xml", "<KeyCommands/>");
  struct Case {
    const char* name;
    bool userHasFolder;
    bool moduleHasFolder;
    bool copied;
  } cases[] = {
      {"new user", false, true, true},
      {"user with an empty folder", true, true, false},
      {"program without sets", false, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a user folder of its own, so a copy made in one cannot count as an existing
    // folder in the next.
    const std::string user = root + "/user" + std::to_string(n++) + "/Alt_Keycommands";
    // An empty folder is enough to stop the copy, so a user who has deleted every set does not get
    // them back.
    if (c.userHasFolder) std::filesystem::create_directories(user);
    const std::string from = c.moduleHasFolder ? module : root + "/nowhere/Alt_Keycommands";
    EXPECT_EQ(GAlternateKeySets::copyModuleSets(from, user), c.copied) << c.name;
    // Written as Studio then Laptop but expected the other way round, since the names come back
    // sorted.
    const std::vector<std::string> expected =
        c.copied ? std::vector<std::string>{"Laptop", "Studio"} : std::vector<std::string>{};
    EXPECT_EQ(GAlternateKeySets(user).setNames(), expected) << c.name;
  }
}

}  // namespace
