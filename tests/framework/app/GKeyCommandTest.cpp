// The key table: key presses, main keys and key texts, and its files: the attribute form in
// "Key Commands.xml" with pending assignments, and the legacy "Key Commands.bin".
#include "framework/app/GKeyCommand.h"

#include <cstdlib>

#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// Checks which command a key belongs to after presses, edits, resets and file loads. Each test
// starts from the application table with its default keys, changes the assignments directly or
// through a file, then reads them back with owner() or fires them into the recorder. The manager
// is a singleton that outlives the fixture, so TearDown takes the recorder out before the fixture
// goes.
class Keys : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    UKeyCode::loadTranslatedNames();
    manager().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
    manager().addCommandHandler(&recorder);
  }
  void TearDown() override {
    manager().removeCommandHandler(&recorder);
    Layer::TearDown();
  }
  static GCommandManager& manager() { return GCommandManager::instance(); }
  // Answers "Category/Name" for the key's entry in the table, or "none" when the key is free. The
  // entry may name a command that is not registered, so an owner does not prove that pressing the
  // key runs something.
  static std::string owner(const UKeyCode& key) {
    GKeyCommand* found = manager().findKeyCommand(key);
    return found ? std::string(found->category().text()) + "/" + found->name().text() : "none";
  }
  // The character is passed on in the case given, so a test can press both 'z' and 'Z' and leave
  // the normalizing to the manager.
  static UKeyCode ctrl(char c) { return UKeyCode(static_cast<uint8_t>(c), 0, UKeyCode::kCtrl); }
  static UKeyCode named(uint8_t key) { return UKeyCode(0, key, 0); }

  Recorder recorder;
};

std::string dataFile(const char* name) { return std::string(VARNIX_TEST_DATA) + "/keycommands/" + name; }

}  // namespace

TEST_F(Keys, PressesFindTheirCommandByTheNormalizedKey) {
  struct Case {
    const char* name;
    UKeyCode key;
    // The expected answer of performKey: whether the key is in the table, which is not the same as
    // a command having run.
    bool taken;
    // Null means that the handler must hear nothing.
    const char* fired;
  } cases[] = {
      {"Ctrl alone", UKeyCode(0, UKeyCode::kCtrlKey, UKeyCode::kCtrl), false, nullptr},
      {"Shift alone", UKeyCode(0, UKeyCode::kShiftKey, UKeyCode::kShift), false, nullptr},
      {"Ctrl+z", ctrl('z'), true, "Interpret Edit/Undo"},
      {"Ctrl+Z", ctrl('Z'), true, "Interpret Edit/Undo"},
      {"Ctrl+Shift+z", UKeyCode('z', 0, UKeyCode::kCtrl | UKeyCode::kShift), true, "Interpret Edit/Redo"},
      {"Backspace", named(UKeyCode::kBackspace), true, "Interpret Edit/Delete"},
      {"plain z", UKeyCode('z', 0, 0), false, nullptr},
  };
  for (const Case& c : cases) {
    // The recorder is shared by all cases, so the log is emptied to hold this press alone.
    recorder.log.clear();
    EXPECT_EQ(manager().performKey(c.key), c.taken) << c.name;
    if (c.fired) {
      ASSERT_EQ(recorder.log.size(), 1u) << c.name;
      EXPECT_EQ(recorder.log[0], c.fired) << c.name;
      // Both 'z' and 'Z' with Ctrl find Undo, yet the handler receives the case's own packed
      // value: normalizing serves the lookup and does not change the key passed on.
      EXPECT_EQ(recorder.lastKey, c.key.toPacked()) << c.name;  // the key as pressed
    } else {
      EXPECT_TRUE(recorder.log.empty()) << c.name;
    }
  }
  // A removed command's key stays taken and does nothing.
  ASSERT_TRUE(manager().addKeyCommand("Gone", "Command", ctrl('g')));
  recorder.log.clear();
  EXPECT_TRUE(manager().performKey(ctrl('G')));
  EXPECT_TRUE(recorder.log.empty());
  // Ctrl+G still belongs to Gone/Command, though no such command is registered, so Copy is refused
  // the key instead of taking it over.
  EXPECT_FALSE(manager().addKeyCommand("Edit", "Copy", ctrl('g')));
  EXPECT_TRUE(manager().addKeyCommand("Edit", "Copy", UKeyCode(0, 0, UKeyCode::kCtrl)));  // no key: ignored
}

TEST_F(Keys, KeyTextsAndTheMainKey) {
  // kF1 + 1 is F2, a second key for Save next to its default Ctrl+S.
  ASSERT_TRUE(manager().addKeyCommand("File", "Save", UKeyCode(0, UKeyCode::kF1 + 1, 0)));
  // The filled text shows whether a call wrote to it: a command without keys must answer false and
  // leave it alone.
  CmStr text("unchanged");
  EXPECT_TRUE(manager().getKeyText("File", "Save", text));
  EXPECT_EQ(std::string(text.text()), "(Ctrl+S, F2)");
  text = "unchanged";
  EXPECT_FALSE(manager().getKeyText("File", "Revert", text));
  EXPECT_EQ(text, "unchanged");
  // With two keys assigned, the main key is the first, Ctrl+S, and not the F2 added later.
  const UKeyCode main = manager().mainKeyOf("File", "Save");
  EXPECT_EQ(main.character, 'S');
  EXPECT_EQ(main.modifiers, UKeyCode::kCtrl);
  // Resetting gives every command its default keys again.
  manager().removeKeyCommandsOf("Edit", "Delete");
  EXPECT_EQ(owner(named(UKeyCode::kDelete)), "none");
  manager().resetKeyCommands();
  EXPECT_EQ(owner(named(UKeyCode::kDelete)), "Edit/Delete");
  EXPECT_EQ(owner(ctrl('S')), "File/Save");
  // Resetting replaces the table instead of merging into it: Delete gets its key back and the
  // added F2 is gone.
  EXPECT_EQ(owner(named(UKeyCode::kF1 + 1)), "none");
}

TEST_F(Keys, TheAttributeFormReplacesListedCommandsKeysAndKeepsOthers) {
  struct Case {
    const char* name;
    std::vector<std::string> deleteKeys;  // empty: "Edit"/"Delete" not listed
    bool listed;
    const char* del;
    const char* backspace;
  } cases[] = {
      {"only Backspace", {"Backspace"}, true, "none", "Edit/Delete"},
      {"listed without keys", {}, true, "none", "none"},
      {"not listed", {}, false, "Edit/Delete", "Edit/Delete"},
  };
  for (const Case& c : cases) {
    // Each case needs the defaults back, because the load before it changed them. After "listed
    // without keys", for instance, Delete has no keys, while the next case expects both.
    manager().resetKeyCommands();
    CmRef<FAttributes> file(new FAttributes);
    CmRef<FAttributes> edit(new FAttributes);
    edit->setString("Name", "Edit");
    if (c.listed) {
      CmRef<FAttributes> command(new FAttributes);
      command->setString("Name", "Delete");
      // A single key is stored as a plain string; a command with several keys has a string list
      // under the same name "Key", as the next test builds.
      for (const std::string& key : c.deleteKeys) command->setString("Key", key.c_str());
      // detach hands the reference over to the list; without it the CmRef would release the
      // attributes a second time at the end of its scope.
      edit->appendAttributesToList("Commands", command.detach());
    }
    file->appendAttributesToList("Categories", edit.detach());
    EXPECT_TRUE(manager().loadAttributes(*file)) << c.name;
    // In the first case the file lists Delete with Backspace alone: Backspace stays and the Del
    // key becomes free, since a listed command loses the keys its entry leaves out.
    EXPECT_EQ(owner(named(UKeyCode::kDelete)), c.del) << c.name;
    EXPECT_EQ(owner(named(UKeyCode::kBackspace)), c.backspace) << c.name;
    // Undo is in the listed category but not listed itself, so it keeps Ctrl+Z: the replacement
    // goes by command, not by category.
    EXPECT_EQ(owner(ctrl('Z')), "Edit/Undo") << c.name;
  }
}

TEST_F(Keys, AFileKeyForALaterCommandWaitsAndTakesTheKeyAtLoad) {
  CmRef<FAttributes> file(new FAttributes);
  CmRef<FAttributes> plug(new FAttributes);
  plug->setString("Name", "Plug");
  CmRef<FAttributes> command(new FAttributes);
  command->setString("Name", "Later");
  command->appendStringToList("Key", "Ctrl+Z");
  command->appendStringToList("Key", "F5");
  plug->appendAttributesToList("Commands", command.detach());
  file->appendAttributesToList("Categories", plug.detach());
  // Plug/Later is not registered yet, so both of its keys are kept as pending assignments, and
  // Ctrl+Z is taken from Edit/Undo at once.
  manager().loadAttributes(*file);
  EXPECT_EQ(owner(ctrl('Z')), "none");  // taken from Undo, waiting
  std::vector<GKeyCommand*> waiting;
  EXPECT_TRUE(manager().findPendingKeyCommands("Plug", "Later", waiting));
  EXPECT_EQ(waiting.size(), 2u);
  // Registered without a default key, so the two keys found below can only come from the pending
  // assignments.
  manager().registerCommand("Plug", "Later", nullptr, nullptr);
  EXPECT_EQ(owner(ctrl('Z')), "Plug/Later");
  // kF1 + 4 is F5, the second key of the list.
  EXPECT_EQ(owner(UKeyCode(0, UKeyCode::kF1 + 4, 0)), "Plug/Later");
}

TEST_F(Keys, SaveAndLoadRoundTripThroughTheSettingsFile) {
  manager().setMacrosEnabled(true);
  manager().addKeyCommand("File", "Save", UKeyCode(0, UKeyCode::kF1 + 1, 0));
  GMacroCommand* macro = manager().addMacro("Twice", UKeyCode('t', 0, UKeyCode::kAlt));
  macro->appendStep(manager().findCommand("Edit", "Copy"));
  macro->appendStep(manager().findCommand("Edit", "Paste"));
  // One "Category/Name=Key" text per entry in table order, so comparing the two lists later also
  // checks that the order survives the file.
  std::vector<std::string> before;
  for (GKeyCommand* key : manager().keyTable()) {
    CmStr text;
    key->keyCode().toString(text);
    before.push_back(std::string(key->category().text()) + "/" + key->name().text() + "=" + text.text());
  }
  ASSERT_TRUE(GCommandManager::saveKeyCommandsOf(manager()));
  const std::string file = testing_support::stateHome() + "/Key Commands.xml";
  ASSERT_FALSE(testing_support::readFile(file).empty()) << file;
  if (testing_support::useTool("xmllint")) {
    // --noout prints nothing, so the exit code alone tells whether the file is well-formed XML.
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
  }

  // Both the keys and the macro are removed, so whatever is found after the load has come from the
  // file.
  manager().clearKeyCommands();
  manager().removeCommand("Macro", "Twice");
  GCommandManager::loadKeyCommands();
  std::vector<std::string> after;
  for (GKeyCommand* key : manager().keyTable()) {
    CmStr text;
    key->keyCode().toString(text);
    after.push_back(std::string(key->category().text()) + "/" + key->name().text() + "=" + text.text());
  }
  EXPECT_EQ(after, before);
  // The cast shows that the command came back as a macro with steps and not as a plain command.
  auto* read = dynamic_cast<GMacroCommand*>(manager().findCommand("Macro", "Twice"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->steps().size(), 2u);
  EXPECT_EQ(read->steps()[1]->name(), "Paste");
  // Removed so that a later load from the same folder does not pick up this test's keys.
  std::remove(file.c_str());
}

TEST_F(Keys, TheLegacyFileAppliesItsRecordsAndAnUnreadableOneStaysWhereItIs) {
  FNPath good(dataFile("good.bin").c_str(), FPath::kFile);
  ASSERT_TRUE(manager().loadLegacyFile(good));
  // Undo now has two keys, its default Ctrl+Z and the file's Ctrl+Y.
  EXPECT_EQ(owner(ctrl('Y')), "Edit/Undo");
  EXPECT_EQ(owner(ctrl('Z')), "Edit/Undo");  // a record adds a key; it takes none away from its own command
  EXPECT_EQ(owner(named(UKeyCode::kDelete)), "none");  // a record of key value 0: no keys
  EXPECT_EQ(owner(named(UKeyCode::kBackspace)), "none");
  std::vector<GKeyCommand*> waiting;
  // As with the attribute form, a record for a command not yet registered waits for it.
  EXPECT_TRUE(manager().findPendingKeyCommands("Plug", "Later", waiting));

  const std::string folder = testing_support::makeTempFolder("legacy");
  const std::string copy = folder + "/Key Commands.bin";
  // The test works on a copy, so the check that the file is still in place cannot cost the stored
  // test data.
  testing_support::writeFile(copy, testing_support::readBytes(dataFile("long_text.bin")));
  ScriptedAlerts alerts;
  FNPath hostile(copy.c_str(), FPath::kFile);
  EXPECT_FALSE(manager().loadLegacyFile(hostile));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Could not read keycommands");
  // Loading is not all or nothing: records read before the failure keep their effect, and the
  // written file below relies on this Ctrl+D.
  EXPECT_EQ(owner(ctrl('D')), "Edit/Copy");  // the record before it stays applied
  EXPECT_FALSE(testing_support::readBytes(copy).empty());

  // Written back: the records of the table, then one key-less record per command without keys.
  const std::string written = folder + "/written.bin";
  {
    FNPath path(written.c_str(), FPath::kFile);
    FNFileSystem* files = FNFileSystem::instance();
    FStream* stream = files->createStream(path, FFileSystem::kWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    FClassArchive archive(stream, true);
    EXPECT_TRUE(manager().storeToArchive(archive));
    // The stream is closed before the file is opened again for reading.
    files->closeStream(stream);
  }
  // With the table emptied, the owners found below must come from the written file: Ctrl+Y from
  // the first load and Ctrl+D from the partly read one.
  manager().clearKeyCommands();
  FNPath back(written.c_str(), FPath::kFile);
  ASSERT_TRUE(manager().loadLegacyFile(back));
  EXPECT_EQ(owner(ctrl('Y')), "Edit/Undo");
  EXPECT_EQ(owner(ctrl('D')), "Edit/Copy");
}
