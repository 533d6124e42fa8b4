// The editor's command tables and what the commands do to the real player: the registry the
// start-up leaves, the router's page, edit and navigation commands with the undo rule, and the
// Program, Global and Sample commands with their questions and change codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/commands/VarnixCommandTables.h"
#include "engine/model/VsClipboard.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GExecutor.h"
#include "framework/desk/plugin/UPluginEditor.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "support/VstSystemHelpers.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/prompts/ScriptedTextPrompt.h"
#include "tests/common/TestFolders.h"
#include "editor/EditorChildWindow.h"
#include "tests/editor/CommandFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace editor_commands_test {

using command_fixture::Commands;
using Codes = std::vector<int32_t>;

// Sends commands by name and by key to the editor of a real player and checks the state they
// leave. Each test builds its own Commands, which holds the player, its editor, the instrument and
// a program. A command enters through interpretCommand or a do...Command method, through interpret
// as the framework delivers it, or as a key. Its results are read from the model and from the
// change codes that takeCodes hands over and empties. Scripted alerts and prompts answer the
// questions, so the answers have to be set before the command runs. The delete setting, the
// document opener and the replaced action processor outlive a test, which is why the tests that
// set them put them back.
std::string commandOfKey(uint8_t character, uint8_t virtualKey, uint8_t modifiers) {
  GKeyCommand* key = GCommandManager::instance().findKeyCommand(UKeyCode(character, virtualKey, modifiers));
  return key ? std::string(key->category().text()) + "/" + key->name().text() : std::string();
}

// Ctrl goes down or up through the layer's input, as the user's key does.
void holdCtrl(VarnixEditor* editor, bool down) {
  // A key reaches the window that has the focus: the editor's.
  if (down && editor->getEditorWindow()) plat::ui::setFocus(editor->getEditorWindow()->getHandle());
  if (down)
    plat::ui::headless::keyDown(plat::ui::VK_CONTROL);
  else
    plat::ui::headless::keyUp(plat::ui::VK_CONTROL);
  // The key travels through the message queue, so the queue is emptied before returning; the next
  // command then finds the key already down or up.
  ui_test::drainQueue([] { UController::instance->processMessage(); });
}

// Writes 0 over the setting and leaves the entry in place; without a default pool it does nothing.
void clearSetting(const char* group, const char* name) {
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt(group, name, 0);
}

// ---- Tables ---------------------------------------------------------------------------------

TEST(VarnixEditorCommandsTables, AfterStartUpTheRegistryIsThePlayersTable) {
  Commands c;
  GCommandManager& manager = GCommandManager::instance();
  EXPECT_EQ(commandOfKey(0, UKeyCode::kDelete, 0), "Global/Clear Current Program");
  EXPECT_EQ(commandOfKey(0, UKeyCode::kBackspace, 0), "Global/Clear Current Program");
  EXPECT_EQ(commandOfKey(0, UKeyCode::kUpArrow, 0), "Navigate/Select Left");
  EXPECT_EQ(commandOfKey(0, UKeyCode::kDownArrow, 0), "Navigate/Select Right");
  EXPECT_EQ(commandOfKey('Z', 0, UKeyCode::kCtrl), "Edit/Undo");
  EXPECT_EQ(manager.findCommand("Edit", "Delete"), nullptr);
  EXPECT_EQ(manager.findCommand("Program", "Sort by Pitch"), nullptr);
  // The temporary string lives until the end of the full expression, long enough for getKeyText to
  // write to it.
  EXPECT_FALSE(manager.getKeyText("Program", "Sort by Pitch", *std::make_unique<CmStr>()));
  // Exactly the rows of the application's table: 30 rows, one command twice.
  std::set<std::string> expected;
  for (int32_t i = 0; i < varnix_commands::kPlayerCommandCount; ++i)
    expected.insert(std::string(varnix_commands::kPlayerCommands[i].category) + "/" + varnix_commands::kPlayerCommands[i].name);
  // Read from the registry itself, so a command left over from another table fails the comparison
  // as surely as a missing row does.
  std::set<std::string> registered;
  for (int32_t i = 0; i < manager.countCategories(); ++i)
    for (GCommand* command : manager.categoryAt(i)->allCommands())
      registered.insert(std::string(command->category().text()) + "/" + command->name().text());
  EXPECT_EQ(registered, expected);
  EXPECT_EQ(expected.size(), 29u);
  std::vector<GKeyCommand*> keys;
  EXPECT_TRUE(manager.findKeyCommands("Global", "Clear Current Program", keys));
  // Delete and Backspace: two keys that share the one command, which is also why 30 rows make 29
  // names.
  EXPECT_EQ(keys.size(), 2u);
}

TEST(VarnixEditorCommandsTables, TheEditorsTablesHoldTheirRowsAndReplaceEachOther) {
  Commands c;
  // The counts are written out, so adding or taking away a row fails here until the number is
  // changed too.
  EXPECT_EQ(varnix_commands::kEditorCommandCount, 68);
  EXPECT_EQ(varnix_commands::kProgramCommandCount, 50);
  EXPECT_EQ(varnix_commands::kSampleCommandCount, 34);
  EXPECT_EQ(varnix_commands::kPlayerCommandCount, 30);
  GCommandManager& manager = GCommandManager::instance();
  ASSERT_TRUE(varnix_commands::registerEditorCommands());
  // In the editor's tables Del deletes and Up still steps the channel; a second row of one
  // command is a second key, not a second command.
  EXPECT_EQ(commandOfKey(0, UKeyCode::kDelete, 0), "Edit/Delete");
  EXPECT_EQ(commandOfKey(0, UKeyCode::kBackspace, 0), "Edit/Delete");
  EXPECT_EQ(commandOfKey(0, UKeyCode::kUpArrow, 0), "Navigate/Select Left");
  EXPECT_EQ(commandOfKey(0, UKeyCode::kF1 + 11, UKeyCode::kShift), "Page/FX");
  EXPECT_EQ(commandOfKey('P', 0, UKeyCode::kAlt), "Loop/Play Loop");
  EXPECT_EQ(manager.findCategory("Edit")->commandCount(), 9);
  EXPECT_NE(manager.findCommand("Program", "Sort by Pitch"), nullptr);
  EXPECT_EQ(manager.findCategory("Program")->commandCount(), 50);
  // The player's hook empties the registry first.
  ASSERT_TRUE(varnix_commands::registerPlayerCommands());
  // Sort by Pitch was there a few lines above; its absence now shows that registering empties the
  // registry and does not just add to it.
  EXPECT_EQ(manager.findCommand("Program", "Sort by Pitch"), nullptr);
  EXPECT_EQ(commandOfKey(0, UKeyCode::kDelete, 0), "Global/Clear Current Program");
}

// A row is both the key and the action: whichever table holds a command, its category and name
// find the row that carries it out, with that row's handler and argument; a key the editor leaves
// to others (zooming, the loop editor's keys) finds none.
TEST(VarnixEditorCommandsTables, EveryRowsHandlerIsFoundByItsCommand) {
  using varnix_commands::VarnixCommandRow;
  struct Table {
    const char* name;
    const VarnixCommandRow* rows;
    int32_t count;
  };
  const Table tables[] = {{"editor", varnix_commands::kEditorCommands, varnix_commands::kEditorCommandCount},
                          {"program", varnix_commands::kProgramCommands, varnix_commands::kProgramCommandCount},
                          {"sample", varnix_commands::kSampleCommands, varnix_commands::kSampleCommandCount},
                          {"player", varnix_commands::kPlayerCommands, varnix_commands::kPlayerCommandCount},
                          {"unlisted", varnix_commands::kUnlistedCommands, varnix_commands::kUnlistedCommandCount}};
  std::set<std::string> registered;
  std::set<std::string> carried;
  for (const Table& table : tables)
    for (int32_t i = 0; i < table.count; ++i) {
      const VarnixCommandRow& row = table.rows[i];
      const std::string command = std::string(table.name) + ": " + row.category + "/" + row.name;
      const VarnixCommandRow* found = varnix_commands::findCommand(row.category, row.name);
      // Handlers are compared, not row addresses, since a command may have rows in more than one
      // table and the search gives back one of them. A row without a handler passes when nothing
      // is found, as both sides are then null.
      EXPECT_EQ(found ? found->handler : nullptr, row.handler) << command;
      if (found) {
        EXPECT_EQ(found->argument, row.argument) << command;
      }
      // The menus' categories: every row of them does something.
      if (std::set<std::string>{"Program", "Sample", "Global", "Player"}.count(row.category) != 0) {
        EXPECT_NE(row.handler, nullptr) << command;
      }
      const std::string key = std::string(row.category) + "/" + row.name;
      if (row.handler) carried.insert(key);
      // The unlisted table takes part in the search but not in the registration, so its rows stay
      // out of this set; the loop below relies on that.
      if (table.rows != varnix_commands::kUnlistedCommands) registered.insert(key);
    }
  // The unlisted rows are the commands no table registers, and they are carried out.
  for (int32_t i = 0; i < varnix_commands::kUnlistedCommandCount; ++i) {
    const VarnixCommandRow& row = varnix_commands::kUnlistedCommands[i];
    const std::string key = std::string(row.category) + "/" + row.name;
    EXPECT_EQ(registered.count(key), 0u) << key;
    EXPECT_EQ(carried.count(key), 1u) << key;
  }
}

TEST(VarnixEditorCommandsTables, ACommandNoRowCarriesOutIsNotHandled) {
  Commands c;
  Zone* zone = Commands::addZone(c.program, 36, 40, "Current");
  // With a zone current, a Sample command can fail only because of its name; without one the whole
  // category goes unhandled.
  c.instrument->setCurrentZone(zone);
  // Player is missing from this list because it accepts any name, as the last line of the test
  // shows.
  for (const char* category : {"Page", "Edit", "Navigate", "Global", "Sample", "Program", "Loop", "Nonsense"}) {
    EXPECT_EQ(varnix_commands::findCommand(category, "No Such Command"), nullptr) << category;
    EXPECT_FALSE(c.editor->runCommand(category, "No Such Command")) << category;
    EXPECT_FALSE(c.editor->interpretCommand(category, "No Such Command")) << category;
    EXPECT_FALSE(c.editor->interpretCommand(category, nullptr)) << category;
  }
  // Rows without a handler are keys for others; a row's name in another category is not it.
  EXPECT_EQ(varnix_commands::findCommand("Loop", "Select All"), nullptr);
  EXPECT_FALSE(c.editor->interpretCommand("Edit", "Select None"));
  // Each of the three methods gets a name that belongs elsewhere: Play is a Sample command, Sort
  // by Pitch a Program command and Select Left a Navigate command.
  EXPECT_FALSE(c.editor->doProgramCommand(c.program, "Program", "Play"));
  EXPECT_FALSE(c.editor->doSampleCommand(zone, "Sample", "Sort by Pitch"));
  EXPECT_FALSE(c.editor->doGlobalCommand("Global", "Select Left"));
  // The player's category is taken whole, as before.
  EXPECT_TRUE(c.editor->interpretCommand("Player", "No Such Command"));
}

// ---- Router ---------------------------------------------------------------------------------

TEST(VarnixEditorCommandsRouter, TheChannelStepsWrapAroundSixteenChannels) {
  Commands c;
  // Stops the test here, as every later line uses the editor.
  ASSERT_NE(c.editor, nullptr);
  struct Step {
    const char* name;
    int32_t from;
    int32_t to;
  };
  // Channels count from 0, so left of 0 is 15 and right of 15 is 0. Move Up goes to the lower
  // number, 5 to 4, and Move Down to the higher, 5 to 6.
  for (const Step s : {Step{"Select Left", 0, 15}, Step{"Select Right", 15, 0}, Step{"Move Up", 5, 4},
                       Step{"Move Down", 5, 6}}) {
    c.instrument->setCurrentPart(s.from);
    EXPECT_TRUE(c.editor->interpretCommand("Navigate", s.name)) << s.name;
    EXPECT_EQ(c.instrument->getCurrentPart(), s.to) << s.name;
  }
  EXPECT_TRUE(c.editor->interpretCommand("Navigate", "Focus RootKey"));
  EXPECT_FALSE(c.editor->interpretCommand("Navigate", "Zoom In"));
}

TEST(VarnixEditorCommandsRouter, KeysOfTheOpenEditorFireTheirCommands) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  c.instrument->setCurrentPart(0);
  auto press = [&](uint8_t virtualKey) {
    // The cast picks UPluginEditor's onKeyDown, which takes the framework's key code, so the press
    // goes the way a key of the open window does.
    return static_cast<UPluginEditor*>(c.editor)->onKeyDown(UKeyCode(0, virtualKey, 0));
  };
  EXPECT_TRUE(press(UKeyCode::kUpArrow));
  EXPECT_EQ(c.instrument->getCurrentPart(), 15);
  EXPECT_TRUE(press(UKeyCode::kDownArrow));
  EXPECT_EQ(c.instrument->getCurrentPart(), 0);
  // Answer 2 is Cancel: the key only has to reach the question, and the program stays as it is.
  ScriptedAlerts alerts({2});
  EXPECT_TRUE(press(UKeyCode::kDelete));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Are you sure you want to clear the current Program?"});
  // Closed, the editor takes no more commands.
  c.player.close();
  // The closed editor may answer the key either way, provided the channel does not move; the next
  // line checks the channel by itself.
  EXPECT_FALSE(press(UKeyCode::kUpArrow) && c.instrument->getCurrentPart() != 0);
  EXPECT_EQ(c.instrument->getCurrentPart(), 0);
}

TEST(VarnixEditorCommandsRouter, PagesAreHandledWithoutEffectAndQuickControlsIsNot) {
  Commands c;
  for (const char* page : {"Macro", "Envelope", "Global", "Keyzone", "FX"}) {
    EXPECT_TRUE(c.editor->interpretCommand("Page", page)) << page;
    // Each page command is accepted, and yet the page read back is the macro page, also after
    // Envelope or FX.
    EXPECT_EQ(c.editor->getPage(), VarnixEditor::kMacroPage) << page;
  }
  EXPECT_FALSE(c.editor->interpretCommand("Page", "QuickControls"));
  EXPECT_FALSE(c.editor->interpretCommand("Loop", "Zoom Full"));
  EXPECT_FALSE(c.editor->interpretCommand("Nonsense", "Anything"));
}

TEST(VarnixEditorCommandsRouter, DeleteAsksWithItsCheckBoxUntilItWasTicked) {
  Commands c;
  // The tick in the check box is kept in the settings pool, which outlives this test. It is
  // cleared here so that the question comes, and again at the end so that later tests are asked
  // too.
  clearSetting("edit", "DontAskForDelete");
  Zone* kept = Commands::addZone(c.program, 36, 47, "Kept");
  Zone* doomed = Commands::addZone(c.program, 48, 59, "Doomed");
  (void)kept;
  doomed->setSelected(true);
  // The first run answers 2, Cancel, so both zones must still be there after the question.
  ScriptedAlerts alerts({2});
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Delete"));
  ASSERT_EQ(alerts.shown, std::vector<std::string>{"Are you sure you want to delete selected Programs/Samples?"});
  EXPECT_EQ(alerts.offeredCheckBox, std::vector<bool>{true});
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 2);  // cancelled
  // Ticked and confirmed: deleted, and the question stays away from now on.
  alerts.script({1});
  // The tick is scripted apart from the button; here it comes together with answer 1, so the
  // deletion runs and the choice is stored.
  alerts.tickCheckBoxes({true});
  // Drops the codes of the set-up, so that the exact comparison below sees the deletion's codes
  // alone: 1001, then 1004.
  c.takeCodes();
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Delete"));
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 1);
  EXPECT_EQ(c.takeCodes(), (Codes{1001, 1004}));
  Commands::addZone(c.instrument->getCurrentProgram(), 60, 61, "Next")->setSelected(true);
  // Scripting also empties the list of shown alerts, so an empty list after the command means that
  // no question came this time.
  alerts.script({});
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Delete"));
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 1);
  clearSetting("edit", "DontAskForDelete");
}

TEST(VarnixEditorCommandsRouter, UndoRestoresTheProgramFromTheClipboardsSnapshot) {
  Commands c;
  Commands::addZone(c.program, 36, 47, "One");
  Commands::addZone(c.program, 48, 59, "Two");
  // The zones are removed straight from the model below, not by a command, so the snapshot has to
  // be taken by hand and before the removal.
  c.instrument->getClipboard()->saveUndo(c.program);
  c.program->removeAllZones(false);
  c.takeCodes();
  // As Ctrl+Z delivers it, with no framework action to take back.
  if (GActionProcessorBase* processor = GActionProcessorBase::defaultProcessor) processor->clear();
  EXPECT_EQ(c.interpret("Edit", "Undo"), 1);
  // Read through the instrument and not through c.program, so the check holds even if the undo
  // puts another node in its place.
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 2);
  const Codes codes = c.takeCodes();
  ASSERT_GE(codes.size(), 3u);
  // Only the last three codes are fixed, in this order; others may come before them.
  EXPECT_EQ(Codes(codes.end() - 3, codes.end()), (Codes{1001, 1000, 1004}));
}

// A step that does nothing when executed and counts its undos in the test's integer. A clone gets
// the same pointer, so the count is right whichever copy is undone.
class CountingExecutor : public GExecutor {
 public:
  explicit CountingExecutor(int32_t* undone) : undone(undone) {}
  const char* getClassName() const override { return "CountingExecutor"; }
  CmObject* clone() const override { return new CountingExecutor(undone); }
  void execute() override {}
  void undo() override { ++*undone; }
  int32_t* undone;
};

TEST(VarnixEditorCommandsRouter, CtrlZWithAFrameworkActionPendingUndoesThatAction) {
  Commands c;
  // A processor of the test's own, so that its history holds nothing but the action performed
  // below. The default is shared by the whole process and is put back on the last line.
  GActionProcessor processor;
  GActionProcessorBase* previous = GActionProcessorBase::defaultProcessor;
  GActionProcessorBase::defaultProcessor = &processor;
  int32_t undone = 0;
  auto* executor = new CountingExecutor(&undone);
  CmRef<GAction> action(new GAction("Edit", "Command"));
  executor->attach(action.get(), "step");
  // The test gives up its own reference as soon as the action has the executor; the pointer is not
  // used after this.
  executor->release();
  processor.perform(action.get());
  Commands::addZone(c.program, 36, 47, "One");
  // Two undos are now waiting, the framework's action and the clipboard's snapshot. The first Undo
  // must take the action and leave the removed zone missing.
  c.instrument->getClipboard()->saveUndo(c.program);
  c.program->removeAllZones(false);
  EXPECT_EQ(c.interpret("Edit", "Undo"), 1);
  EXPECT_EQ(undone, 1);
  // The program's snapshot was left alone; the next Ctrl+Z, with nothing left in the history,
  // reaches it.
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 0);
  EXPECT_EQ(c.interpret("Edit", "Undo"), 1);
  EXPECT_EQ(undone, 1);
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 1);
  GActionProcessorBase::defaultProcessor = previous;
}

TEST(VarnixEditorCommandsRouter, SelectAllInverseCopyAndPasteWorkOnTheTopProgram) {
  Commands c;
  Zone* a = Commands::addZone(c.program, 36, 47, "A");
  Zone* b = Commands::addZone(c.program, 48, 59, "B");
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Select All"));
  EXPECT_TRUE(Commands::selected(a) && Commands::selected(b));
  // With A deselected only B is left, and the inversion turns that into A alone, so Copy takes one
  // zone.
  a->setSelected(false);
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Inverse Selection"));
  EXPECT_TRUE(Commands::selected(a));
  EXPECT_FALSE(Commands::selected(b));
  c.takeCodes();
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Copy"));
  // Copying changes nothing in the program and posts no code; the codes read after the paste are
  // therefore the paste's own.
  EXPECT_TRUE(c.takeCodes().empty());
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Paste"));
  // Two zones and the one copied make three.
  EXPECT_EQ(c.instrument->getCurrentProgram()->totalZoneCount(), 3);
  const Codes codes = c.takeCodes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(Codes(codes.end() - 2, codes.end()), (Codes{1001, 1004}));
  // A target is held for the length of a command only; one that stayed could point at a node that
  // is gone by the next command.
  EXPECT_EQ(c.editor->getProgramTarget(), nullptr);
}

// ---- Program commands -----------------------------------------------------------------------

TEST(VarnixEditorCommandsProgram, EveryCommandStoresTheMappingKeyAsTheImportKey) {
  Commands c;
  Commands::addZone(c.program, 36, 36, "A");
  // Set to -1 first, so that the 48 read below can only have been stored by the command, although
  // sorting maps no keys.
  c.editor->setImportKey(-1);
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Sort by Alpha"));
  EXPECT_EQ(c.editor->getImportKey(), 48);
  EXPECT_FALSE(c.editor->interpretCommand("Program", "No Such Command"));
  EXPECT_FALSE(c.editor->doProgramCommand(c.program, "Sample", "Rename"));
}

TEST(VarnixEditorCommandsProgram, ModelCommandsMapFromTheKeyAndPostTheirCodes) {
  Commands c;
  struct Case {
    const char* name;
    std::vector<int> firstKeys;  // low keys of the three zones afterwards
    Codes codes;
  };
  // The zones start at keys 10, 20 and 30, and the three mapping commands lay them out from key
  // 48. White keys give 48, 50, 52; black keys give 49, 51 and then 54, because 52 and 53 are both
  // white. Root to Low Key moves no zone and changes the root keys alone.
  const Case cases[] = {
      {"Map Chromatic", {48, 49, 50}, {1001}},
      // 48 is no black key: the black keys start at 49.
      {"Map on Black Keys", {49, 51, 54}, {1001}},
      {"Map on White Keys", {48, 50, 52}, {1001}},
      {"Root to Low Key", {10, 20, 30}, {1000, 1001}},
  };
  for (const Case& k : cases) {
    // The zones of the last case are removed first, since the keys of all the program's zones are
    // compared below.
    c.program->removeAllZones(false);
    Zone* zones[3] = {Commands::addZone(c.program, 10, 12, "A"), Commands::addZone(c.program, 20, 22, "B"),
                      Commands::addZone(c.program, 30, 32, "C")};
    for (Zone* zone : zones) zone->setSelected(true);
    c.takeCodes();
    EXPECT_TRUE(c.editor->interpretCommand("Program", k.name)) << k.name;
    std::vector<int> keys;
    for (int32_t i = 0; i < c.program->getZoneCount(); ++i) keys.push_back(c.program->zoneAt(i)->startKey);
    // Sorted because only the set of low keys matters here, not which zone got which.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, k.firstKeys) << k.name;
    const Codes codes = c.takeCodes();
    // Looks for the expected codes as one unbroken run anywhere in the list, so 1000 followed at
    // once by 1001 passes whatever comes before or after.
    EXPECT_TRUE(std::search(codes.begin(), codes.end(), k.codes.begin(), k.codes.end()) != codes.end()) << k.name;
    if (std::string(k.name) == "Root to Low Key") {
      for (Zone* zone : zones) EXPECT_EQ(zone->rootKey, zone->startKey);
    }
  }
}

TEST(VarnixEditorCommandsProgram, KeySwitchesPerSampleStopAtKey127) {
  Commands c;
  // The first key is the one chosen on the keyboard, 1 without a choice.
  for (int32_t i = 0; i < 130; ++i) Commands::addZone(c.program, 36, 36, "Z")->setSelected(true);
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Create KeySwitches per Sample"));
  // The command writes 122 here for each zone that gets a key, so the value also tells the zones
  // that got none.
  EXPECT_EQ(c.program->zoneAt(0)->trigCont[0], 122);
  // trigLo holds the key divided by 127. Zone 0 has key 1 and zone 126 has key 127, which is 1.0;
  // zones 127 to 129 would need keys 128 to 130 and are left out. The tolerance takes up the
  // rounding of the division.
  EXPECT_NEAR(c.program->zoneAt(0)->trigLo[0] * 127.0f, 1.0f, 0.01f);
  EXPECT_NEAR(c.program->zoneAt(126)->trigLo[0] * 127.0f, 127.0f, 0.01f);
  for (int32_t i = 127; i < 130; ++i) EXPECT_NE(c.program->zoneAt(i)->trigCont[0], 122) << i;
  // Per folder: each child gets one key.
  c.program->removeAllZones(false);
  ProgramNode* first = c.program->createChild();
  ProgramNode* second = c.program->createChild();
  Commands::addZone(first, 40, 40);
  Commands::addZone(first, 41, 41);
  Commands::addZone(second, 42, 42);
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Create KeySwitches per Folder"));
  // A folder counts once, however many zones it has: the second zone of the first folder still has
  // key 1, and the second folder has key 2.
  EXPECT_NEAR(first->zoneAt(1)->trigLo[0] * 127.0f, 1.0f, 0.01f);
  EXPECT_NEAR(second->zoneAt(0)->trigLo[0] * 127.0f, 2.0f, 0.01f);
}

TEST(VarnixEditorCommandsProgram, SoloMutesTheOthersUnlessCtrlIsHeld) {
  Commands c;
  // The keys reach the layer through the editor's window.
  ASSERT_EQ(c.player.open(), 1);
  ProgramNode* kept = c.program->createChild();
  ProgramNode* other = c.program->createChild();
  Zone* keptZone = Commands::addZone(kept, 36, 40);
  Zone* otherZone = Commands::addZone(other, 41, 45);
  Zone* topZone = Commands::addZone(c.program, 46, 50);
  // The target starts out muted and hidden, so Solo has to bring it back as well as silence the
  // rest.
  keptZone->muteFlags |= Zone::kMuted;
  kept->setHidden(true, false);
  EXPECT_TRUE(c.editor->doProgramCommand(kept, "Program", "Solo"));
  EXPECT_FALSE(Commands::muted(keptZone));
  EXPECT_FALSE(kept->isHidden());
  EXPECT_TRUE(Commands::muted(otherZone));
  EXPECT_TRUE(other->isHidden());
  // Zones lying directly in the top program are muted too, not only those in the other folders.
  EXPECT_TRUE(Commands::muted(topZone));
  // With Ctrl held only the target is shown and unmuted.
  c.editor->doProgramCommand(other, "Program", "Unmute All");
  EXPECT_FALSE(Commands::muted(otherZone));
  // Unmute All was called on one folder and still reaches the top program's own zone.
  EXPECT_FALSE(Commands::muted(topZone));
  // Muted once more, so that the second Solo has something to change on its target while the
  // others stay heard.
  keptZone->muteFlags |= Zone::kMuted;
  holdCtrl(c.editor, true);
  EXPECT_TRUE(c.editor->doProgramCommand(kept, "Program", "Solo"));
  // Ctrl is let go before the checks, so that a failing one cannot leave the key held.
  holdCtrl(c.editor, false);
  EXPECT_FALSE(Commands::muted(keptZone));
  EXPECT_FALSE(Commands::muted(otherZone));
  EXPECT_FALSE(other->isHidden());
}

TEST(VarnixEditorCommandsProgram, RenameAndSearchAndReplaceAskTheirQuestions) {
  Commands c;
  ScriptedTextPrompt prompt;
  ScriptedAlerts alerts;
  ProgramNode* folder = c.program->createChild();
  folder->setName("Folder");
  Zone* zone = Commands::addZone(folder, 36, 40, "Take");
  VstPath path("/samples/old-take.wav");
  zone->changeSamplePath(&path);
  c.program->setName("Top");
  // The answers are used in the order given, one for each question; an empty optional further down
  // stands for Cancel.
  prompt.set({std::string("Renamed"), std::string("Inner")});
  EXPECT_TRUE(c.editor->doProgramCommand(c.program, "Program", "Rename"));
  EXPECT_TRUE(c.editor->doProgramCommand(folder, "Program", "Rename"));
  // Each label joins the window's title and the field's label with a bar. The same command says
  // Program for the top node and Folder for a child.
  EXPECT_EQ(prompt.labels, (std::vector<std::string>{"Rename To...|Program Name", "Rename To...|Folder Name"}));
  // Each question opens with the node's present name already filled in.
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"Top", "Folder"}));
  EXPECT_STREQ(c.program->nameText(), "Renamed");
  EXPECT_STREQ(folder->nameText(), "Inner");
  // Search, then replace, then whether the sample names change too.
  prompt.set({std::string("old"), std::string("new")});
  // Answer 2 declines the change of the sample names only; the file name in the zone's path is
  // replaced all the same.
  alerts.script({2});
  EXPECT_TRUE(c.editor->doProgramCommand(c.program, "Program", "Search and Replace"));
  EXPECT_EQ(prompt.labels, (std::vector<std::string>{"Search and Replace Characters in Filename...|Search",
                                                     "Search and Replace Characters in Filename...|Replace By"}));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Replace in Sample Name too?"});
  char text[VstPath::kBufferSize] = {};
  zone->samplePath->getTextOrEmpty(text);
  EXPECT_STREQ(text, "/samples/new-take.wav");
  // Cancelling the first text ends it there.
  prompt.set({std::nullopt});
  // With no alert scripted, the list must stay empty: the question about sample names is not
  // reached once the search text was cancelled.
  alerts.script({});
  EXPECT_TRUE(c.editor->doProgramCommand(c.program, "Program", "Search and Replace"));
  EXPECT_TRUE(alerts.shown.empty());
}

TEST(VarnixEditorCommandsProgram, ResetParametersAsksAndMuteUnmuteFollowTheNode) {
  Commands c;
  Zone* zone = Commands::addZone(c.program, 36, 40);
  zone->setSelected(true);
  // Cancels the reset; what is checked is that the command asks first and still counts as handled.
  ScriptedAlerts alerts({2});
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Reset Parameters"));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Are you sure you want to Reset Parameters?"});
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Mute"));
  EXPECT_TRUE(Commands::muted(zone));
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Unmute"));
  EXPECT_FALSE(Commands::muted(zone));
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Edit in External"));
  ProgramNode* created = nullptr;
  const int32_t before = c.program->getChildCount();
  EXPECT_TRUE(c.editor->interpretCommand("Program", "New Folder"));
  EXPECT_EQ(c.program->getChildCount(), before + 1);
  // A new folder goes to the end, so its index is the number of children there were before.
  created = c.program->childAt(before);
  EXPECT_NE(created, nullptr);
}

// ---- Global and Sample commands ---------------------------------------------------------------

TEST(VarnixEditorCommandsGlobal, ClearAllResetsChannelsProgramsAndTheBankName) {
  Commands c;
  Commands::addZone(c.instrument->programAt(3), 36, 40);
  // Channel 2 is moved to program 7 so that the reset, which gives every channel the program of
  // its own number, has something to undo.
  c.instrument->setPartProgram(2, 7, false, false);
  c.instrument->setCurrentPart(5);
  c.instrument->setBankName("Mine");
  // Two answers for two runs: the first cancels and must leave the current channel at 5, the
  // second confirms.
  ScriptedAlerts alerts({2, 1});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Clear All"));
  EXPECT_EQ(alerts.shown.back(), "Are you sure you want to clear all Programs?");
  EXPECT_EQ(c.instrument->getCurrentPart(), 5);  // cancelled
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Clear All"));
  EXPECT_EQ(c.instrument->getCurrentPart(), 0);
  for (int32_t part = 0; part < 16; ++part) EXPECT_EQ(c.instrument->getPartProgram(part), part) << part;
  EXPECT_EQ(c.instrument->programAt(3)->getZoneCount(), 0);
  EXPECT_STREQ(c.instrument->getBankName(), "VarnixPlayer");
}

TEST(VarnixEditorCommandsGlobal, ClearCurrentProgramAsksThenClearsAndResetsTheChannel) {
  Commands c;
  Commands::addZone(c.program, 36, 40);
  const int32_t part = c.instrument->getCurrentPart();
  // A volume other than 1.0, so that the return to 1.0 shows the channel was reset along with its
  // program.
  c.instrument->setPartVolume(part, 0.25f);
  ScriptedAlerts alerts({1});
  c.takeCodes();
  // Del, as the player's table binds it.
  EXPECT_EQ(c.interpret("Global", "Clear Current Program"), 1);
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Are you sure you want to clear the current Program?"});
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 0);
  EXPECT_FLOAT_EQ(c.instrument->getPartVolume(part), 1.0f);
  const Codes codes = c.takeCodes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), 1001), codes.end());
}

// The opener is set as a plain function, which can carry no state, so it records its targets in
// this variable. It is shared by the tests below, and each clears it before use.
std::vector<std::string> opened;
// Answers true as if the document had opened; a null target is recorded as an empty string.
bool recordOpened(const char* target) {
  opened.emplace_back(target ? target : "");
  return true;
}
const char* french() { return "fr"; }

TEST(VarnixEditorCommandsGlobal, HelpOpensTheManualOfTheInterfaceLanguageOrTheEnglishOne) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("docs");
  // At first only the English manual exists, so the French interface has to fall back on it.
  testing_support::writeFile(folder + "/Documentation/eng/VarnixPlayer_Manual.pdf", "%PDF");
  setVstDocumentOpener(&recordOpened);
  setVstLanguageProvider(&french);
  // The documents are looked for beside the library: here a folder of the test's own.
  opened.clear();
  EXPECT_TRUE(openDocumentationIn(folder.c_str(), "VarnixPlayer_Manual.pdf", nullptr));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/eng/VarnixPlayer_Manual.pdf"), std::string::npos);
  // Now that the French manual is there it is preferred; the language code fr leads to the folder
  // fra.
  testing_support::writeFile(folder + "/Documentation/fra/VarnixPlayer_Manual.pdf", "%PDF");
  opened.clear();
  EXPECT_TRUE(openDocumentationIn(folder.c_str(), "VarnixPlayer_Manual.pdf", nullptr));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/fra/VarnixPlayer_Manual.pdf"), std::string::npos);
  // The command itself looks beside the test program, where there is no manual: nothing opens.
  opened.clear();
  // Both commands count as handled even when there is no document to open.
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Help"));
  EXPECT_TRUE(c.editor->interpretCommand("Global", "History"));
  EXPECT_TRUE(opened.empty());
  // The opener and the language provider hold for the whole process, so they are taken out before
  // the next test.
  setVstDocumentOpener(nullptr);
  setVstLanguageProvider(nullptr);
}

TEST(VarnixEditorCommandsGlobal, HandledCommandsWithoutVisibleEffect) {
  Commands c;
  opened.clear();
  setVstDocumentOpener(&recordOpened);
  for (const char* name : {"Set Data Folder", "Upgrade", "HomePage Quillmark", "Users Forum", "HomePage IMSTA"})
    EXPECT_TRUE(c.editor->interpretCommand("Global", name)) << name;
  // No web links in the plug-in info: no page opens.
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(c.editor->interpretCommand("Global", "No Such Command"));
  setVstDocumentOpener(nullptr);
}

TEST(VarnixEditorCommandsSample, PlayHoldsTheNoteForASecondOfTheLayersClock) {
  Commands c;
  Zone* zone = Commands::addZone(c.program, 50, 55, "Audition", 0, 90);
  c.instrument->setCurrentZone(zone);
  const uint32_t before = plat::ui::tickCount();
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Play"));
  // The command comes back only when the audition time is over. Unsigned subtraction keeps the
  // difference right even if the tick counter wraps in between.
  EXPECT_GE(plat::ui::tickCount() - before, VarnixEditor::kAuditionMs);
  // The note is released before the command returns: key 50 is up, the audition key is back at -1
  // and the zone is no longer the target.
  EXPECT_FALSE(c.editor->isKeyPressed(50));
  EXPECT_EQ(c.editor->getAuditionKey(), -1);
  EXPECT_EQ(c.editor->getZoneTarget(), nullptr);
}

TEST(VarnixEditorCommandsSample, ZoneCommandsOnTheCurrentZone) {
  Commands c;
  Zone* first = Commands::addZone(c.program, 36, 40, "First");
  Zone* second = Commands::addZone(c.program, 41, 45, "Second");
  // The second zone is made current, so a command that simply took the first zone would fail the
  // checks below.
  c.instrument->setCurrentZone(second);
  ScriptedTextPrompt prompt;
  prompt.set({std::string("Named")});
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Rename"));
  EXPECT_EQ(prompt.labels, std::vector<std::string>{"Rename To...|Sample Name"});
  EXPECT_STREQ(second->name, "Named");
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Bring to Front"));
  // Front means index 0; the zone was at index 1 before.
  EXPECT_EQ(c.program->zoneAt(0), second);
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Mute"));
  EXPECT_TRUE(Commands::muted(second));
  // In this category Mute is a switch, so the second call takes the mute away; the Program
  // category has a separate Unmute.
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Mute"));
  EXPECT_FALSE(Commands::muted(second));
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Always in RAM"));
  EXPECT_NE(second->stateFlags & Zone::kKeepInMemory, 0u);
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Edit in External"));
  EXPECT_FALSE(c.editor->interpretCommand("Sample", "No Such Command"));
  (void)first;
  // Without a current zone no Sample command is handled (the framework's delivery drops the
  // target the unhandled command left).
  c.instrument->setCurrentZone(nullptr);
  // Here 0 means not handled: the category needs a current zone, and the same name was accepted
  // above while there was one.
  EXPECT_EQ(c.interpret("Sample", "Mute"), 0);
}

}  // namespace editor_commands_test
