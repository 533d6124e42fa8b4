// Key command files: the XML documents written and read back, and the text form of older
// versions with its header checks, key adjustments and the clearing of the table.
#include "framework/workbench/GKeyCommandFile.h"

#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "platform/ui/Headless.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/commands/CommandLayer.h"

namespace {

// Runs GKeyCommandFile against the shared command manager, through real files, a memory stream and
// scripted file dialogs. A test puts the manager's key table into a known state, exports or
// imports, and compares the table with rows such as "File/Save=F2". Refusals are checked twice
// over: by the alert recorded in the fixture and by the table staying as it was. Since one manager
// serves all cases, the loops reset its keys before each import. The two texts here are the alerts
// expected for a wrong first line and for a wrong version.
constexpr const char* kNotAFile = "This is not a key commands file!";
constexpr const char* kBadVersion = "Can not import this version of key commands file!";

class KeyFile : public command_test::HeadlessCommandLayer {
 protected:
  void SetUp() override {
    HeadlessCommandLayer::SetUp();
    // table() compares key names as text, so the names have to be loaded before any key is turned
    // into a string.
    UKeyCode::loadTranslatedNames();
    manager().setMacrosEnabled(true);
    manager().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  }
  static GCommandManager& manager() { return GCommandManager::instance(); }

  // "Category/Name=Key" for every key command, in table order.
  static std::vector<std::string> table() {
    // Each row joins the category, name and key text, so comparing two tables also catches a
    // changed order or a key moved to another command.
    std::vector<std::string> rows;
    for (GKeyCommand* entry : manager().keyTable()) {
      CmStr text;
      entry->keyCode().toString(text, false);
      rows.push_back(std::string(entry->category().text()) + "/" + entry->name().text() + "=" + text.text());
    }
    return rows;
  }
  // Goes through importFrom(), which takes both XML documents and the text form; importText()
  // below enters the text reader directly.
  static bool importFile(const std::string& path) {
    FNPath file(path.c_str(), FPath::kFile);
    return GKeyCommandFile::importFrom(manager(), file);
  }
  // Feeds the text reader from memory, so a test can spell out line ends and lengths to the byte
  // without a fixture file.
  static bool importText(const std::string& text) {
    FMemoryStream stream;
    stream.write(text.data(), static_cast<int64_t>(text.size()));
    return GKeyCommandFile::importText(manager(), stream);
  }
  static std::string fixture(const char* name) { return std::string(VARNIX_TEST_DATA) + "/keycommands/" + name; }

  ScriptedAlerts alerts;
};

TEST_F(KeyFile, ExportedDocumentsImportBackIntoAChangedRegistry) {
  // An added key, a removed key and a macro with its own key make the table differ from the
  // defaults in several ways, so the import has to restore removals as well as additions.
  manager().addKeyCommand("File", "Save", UKeyCode(0, UKeyCode::kF1 + 1, 0));
  manager().removeKeyCommand(UKeyCode('z', 0, UKeyCode::kCtrl));
  GMacroCommand* macro = manager().addMacro("Twice", UKeyCode('t', 0, UKeyCode::kAlt));
  macro->appendStep(manager().findCommand("Edit", "Copy"));
  macro->appendStep(manager().findCommand("Edit", "Paste"));
  const std::vector<std::string> before = table();
  const std::string folder = testing_support::makeTempFolder("keyfile");

  // The file name's ending decides what is exported: ".key" gives a KeyCommands document, ".mac"
  // further down a MacroCommands one.
  FNPath keys((folder + "/mine.key").c_str(), FPath::kFile);
  ASSERT_TRUE(GKeyCommandFile::exportTo(manager(), keys));
  // rfind() with start 0 can match only at the very beginning, so this tests that the file starts
  // with the tag.
  EXPECT_EQ(testing_support::readFile(folder + "/mine.key").rfind("<KeyCommands", 0), 0u);
  manager().resetKeyCommands();
  // If the reset had changed nothing, the import below would prove nothing.
  ASSERT_NE(table(), before);
  EXPECT_TRUE(GKeyCommandFile::importFrom(manager(), keys));
  EXPECT_EQ(table(), before);

  // The macro file carries the macros and leaves the key table alone.
  FNPath macros((folder + "/mine.mac").c_str(), FPath::kFile);
  ASSERT_TRUE(GKeyCommandFile::exportTo(manager(), macros));
  EXPECT_EQ(testing_support::readFile(folder + "/mine.mac").rfind("<MacroCommands", 0), 0u);
  // With the macro and the keys gone, whatever is found after the import must come from the file,
  // and a table that stays empty shows that it brought no keys.
  manager().removeCommand("Macro", "Twice");
  manager().clearKeyCommands();
  EXPECT_TRUE(GKeyCommandFile::importFrom(manager(), macros));
  // Null both when no such command exists and when it is not a macro, so one check covers the two.
  auto* read = dynamic_cast<GMacroCommand*>(manager().findCommand("Macro", "Twice"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->steps().size(), 2u);
  EXPECT_EQ(read->steps()[0]->name(), "Copy");
  EXPECT_EQ(read->steps()[1]->name(), "Paste");
  EXPECT_TRUE(table().empty());
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(KeyFile, TheDialogsOfferTheFileTypesAndACancelChangesNothing) {
  namespace hl = plat::ui::headless;
  const std::string folder = testing_support::makeTempFolder("keydialog");
  struct Case {
    const char* name;
    bool withMacros;
    size_t exportTypes;
  } cases[] = {{"without macros", false, 1}, {"with macros", true, 2}};
  int n = 0;
  for (const Case& c : cases) {
    // Removes macros left by an earlier step, since their presence is what raises the offered
    // export types from one to two.
    manager().removeCategory(GCommandManager::kMacroCategory);
    if (c.withMacros) manager().addMacro("Once", UKeyCode());
    const size_t before = hl::fileDialogs().size();
    // The answer is queued before the dialog opens. The counter gives chosen0.key and chosen1.key,
    // and the second is imported further down.
    hl::answerFileDialog({true, {folder + "/chosen" + std::to_string(n++) + ".key"}, -1, {}});
    EXPECT_TRUE(GKeyCommandFile::exportWithDialog(manager(), nullptr)) << c.name;
    ASSERT_EQ(hl::fileDialogs().size(), before + 1) << c.name;
    EXPECT_EQ(hl::fileDialogs().back().title, "Export Key Commands") << c.name;
    EXPECT_EQ(hl::fileDialogs().back().filters.size(), c.exportTypes) << c.name;
  }
  // An empty table makes both outcomes visible: it stays empty after the cancel and is filled by
  // the import that follows.
  manager().clearKeyCommands();
  hl::answerFileDialog({false, {}, -1, {}});
  EXPECT_FALSE(GKeyCommandFile::importWithDialog(manager(), nullptr));
  EXPECT_EQ(hl::fileDialogs().back().title, "Import Key Commands");
  EXPECT_TRUE(table().empty());
  hl::answerFileDialog({true, {folder + "/chosen1.key"}, -1, {}});
  EXPECT_TRUE(GKeyCommandFile::importWithDialog(manager(), nullptr));
  EXPECT_FALSE(table().empty());
  // Fails if a queued answer was left over, which would mean that a dialog did not open.
  EXPECT_TRUE(hl::checkAnswersUsed());
}

TEST_F(KeyFile, TheTextHeaderIsCheckedBeforeAnythingChanges) {
  struct Case {
    const char* file;
    bool imported;
    const char* alert;  // null: none
  } cases[] = {
      {"empty_first_line.key", false, kNotAFile},
      {"version12.key", false, kBadVersion},
      {"version0.key", false, kBadVersion},
      {"no_version.key", false, kBadVersion},
      {"version11.key", true, nullptr},
      {"version10.key", true, nullptr},
      {"missing.key", false, nullptr},  // a file that cannot be opened says nothing
  };
  for (const Case& c : cases) {
    manager().resetKeyCommands();
    // Starts the record of alerts afresh, so the count of one below belongs to this case alone.
    alerts.script({});
    const std::vector<std::string> defaults = table();
    EXPECT_EQ(importFile(fixture(c.file)), c.imported) << c.file;
    if (c.alert) {
      ASSERT_EQ(alerts.shown.size(), 1u) << c.file;
      EXPECT_EQ(alerts.shown[0], c.alert) << c.file;
      // A refused header leaves the defaults untouched, so the check has to come before the table
      // is cleared.
      EXPECT_EQ(table(), defaults) << c.file;
    } else {
      EXPECT_TRUE(alerts.shown.empty()) << c.file;
    }
  }
}

TEST_F(KeyFile, ATextFileReplacesTheWholeTableWithItsAssignments) {
  struct Case {
    const char* file;
    std::vector<std::string> table;
  } cases[] = {
      // 1.0: a lone "+" is the keypad's; Shift with an arrow and an empty key give no key; the
      // unknown command is ignored; everything not listed has lost its keys.
      {"version10.key", {"Edit/Redo=Pad +", "Edit/Undo=Ctrl+Y", "File/Save=F2"}},
      // 1.1: the characters stay characters.
      {"version11.key", {"Edit/Redo=+", "Edit/Undo=/"}},
  };
  for (const Case& c : cases) {
    // Begins with the default keys, so a key the import failed to clear would show up as an extra
    // row.
    manager().resetKeyCommands();
    ASSERT_TRUE(importFile(fixture(c.file))) << c.file;
    EXPECT_EQ(table(), c.table) << c.file;
  }
}

TEST_F(KeyFile, AfterATextImportTheMenusShowTheFirstKeyOfTheNewTable) {
  // The walker below is a plain function pointer made from a lambda without captures, so the menu
  // has to reach it through a static.
  static UMenu* shown = nullptr;
  CmRef<UMenu> menu(new UMenu("Edit"));
  const char* const names[][2] = {{"Edit", "Undo"}, {"Edit", "Redo"}, {"Edit", "Copy"}, {"File", "Save"}};
  for (const auto& name : names) menu->addCommand(name[0], name[1]);
  shown = menu.get();
  GCommandManager::setMenuBarWalker([](void (*visit)(UMenu&, void*), void* context) { visit(*shown, context); });
  manager().resetKeyCommands();
  // Gives the items their default keys first, so the later change can be put down to the import.
  manager().updateMenuShortcuts();
  auto menuKeys = [&] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
      UKeyCode key;
      CmStr text;
      // An item without a key leaves the text empty and adds "", which keeps the positions in step
      // with the names above.
      if (menu->itemAt(i)->getKeyCode(key)) key.toString(text, false);
      out.emplace_back(text.text());
    }
    return out;
  };
  ASSERT_EQ(menuKeys()[2], "Ctrl+C");
  // No updateMenuShortcuts() follows here: the import itself has to refresh the menus.
  ASSERT_TRUE(importFile(fixture("version10.key")));
  // Copy's line gave no key and the clearing took its old one: its menu item shows none.
  EXPECT_EQ(menuKeys(), (std::vector<std::string>{"Ctrl+Y", "Pad +", "", "F2"}));
  // The walker is static and would outlast the menu, which is freed at the end of this test.
  GCommandManager::setMenuBarWalker(nullptr);
  shown = nullptr;
}

TEST_F(KeyFile, TextLinesAreCutAndSplitAsTheOldReaderDid) {
  const std::string header = "Keys\r\n# Key Commands File\r\n# Version: 1.1\r\n";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> table;  // empty with keepsDefaults: nothing changed
    bool keepsDefaults;
  } cases[] = {
      // Byte 1024 of a long line starts the next line: the rest is read, nothing of it lost.
      {"cut at 1023", std::string(1023, 'x') + "\"Edit\" \"Undo\" \"F3\"\r\n", {"Edit/Undo=F3"}, false},
      {"cut before a comment mark", std::string(1023, 'x') + "#\"Edit\" \"Undo\" \"F3\"\r\n", {}, true},
      {"quotes in runs", "\"\"Edit\"\"  \"\"\"Undo\"\"\"\t\"\"F4\"\n", {"Edit/Undo=F4"}, false},
      {"no key piece", "\"Edit\" \"Undo\"", {}, false},
      {"comments and unknown commands only", "# \"Edit\" \"Undo\" \"F3\"\n\"Plug\" \"Later\" \"F3\"\n\"\"\"\n", {}, true},
      {"no lines at all", "", {}, true},
  };
  for (const Case& c : cases) {
    manager().resetKeyCommands();
    const std::vector<std::string> defaults = table();
    // A valid header is enough for success, even when no line after it assigns anything.
    EXPECT_TRUE(importText(header + c.body)) << c.name;
    EXPECT_EQ(table(), c.keepsDefaults ? defaults : c.table) << c.name;
  }
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(KeyFile, AKeyCommandsDocumentThatFailsToRestoreIsReadAsText) {
  manager().resetKeyCommands();
  const std::vector<std::string> defaults = table();
  EXPECT_FALSE(importFile(fixture("unrestorable.key")));
  // Exactly one alert: the failed document adds none of its own, and the text reader then refuses
  // the first line.
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], kNotAFile);
  EXPECT_EQ(table(), defaults);
}

}  // namespace
