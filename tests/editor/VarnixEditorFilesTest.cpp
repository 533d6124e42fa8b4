// Program and bank files, sample import and the editor's dialogs on the real player, with WAV and
// program files written for the test and the file dialogs answered by the layer's script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commands/EditorDialogs.h"
#include "engine/model/ZoneRange.h"
#include "framework/runtime/FDefaultPool.h"
#include "platform/ui/Headless.h"
#include "support/VstPath.h"
#include "support/VstSystemHelpers.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"

namespace editor_files_test {
namespace {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

// The path comes back even when the write fails, since EXPECT_TRUE records the failure and goes
// on. Nothing here creates the folder, so callers whose folder is a new one below the temporary
// root create it first.
std::string wavFile(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  EXPECT_TRUE(sample_files::writeWav(path, sample_files::sine(2000)));
  return path;
}

// A program file of one zone on the WAV, written by the instrument from a spare slot.
std::string programFile(Commands& c, const std::string& folder, const std::string& name) {
  // Slot 127 is borrowed as a workbench: it is cleared, named, given one zone, saved and cleared
  // again. Whatever a test has put into that slot is lost. The WAV takes the program's name, so
  // "One" leaves One.wav beside One.fxp and several programs can share a folder without
  // overwriting each other.
  ProgramNode* spare = c.instrument->programAt(127);
  spare->clear(false);
  spare->setName(name.c_str());
  const std::string wav = wavFile(folder, name + ".wav");
  VstPath sample(wav.c_str());
  int32_t status = 0;
  spare->importSample(&sample, ZoneRange(60, 60, 0, 127), false, status, true);
  const std::string path = folder + "/" + name + ".fxp";
  EXPECT_TRUE(c.instrument->saveProgramFile(VstPath(path.c_str()), spare));
  // The slot goes back empty, so the next call does not save this zone too and the instrument
  // holds no extra program when the test counts zones.
  spare->clear(false);
  return path;
}

// The program named, with one zone on key 60 over a WAV of its name in the folder.
void namedWithOneZone(ProgramNode* program, const char* name, const std::string& folder) {
  // The program is not cleared first, so it must be empty when passed in; a zone already there
  // would make a second one beside the imported zone. The callers run clearProgramsFrom(0)
  // beforehand. The import status is not looked at here: a failed import shows up in the callers'
  // zone counts.
  program->setName(name);
  const std::string wav = wavFile(folder, std::string(name) + ".wav");
  VstPath sample(wav.c_str());
  int32_t status = 0;
  program->importSample(&sample, ZoneRange(60, 60, 0, 127), false, status, true);
}

// The result is flat, start and end of zone 0, then of zone 1 and so on, in the node's zone order.
// Tests sort it so as not to depend on that order. For ranges that do not overlap, sorting keeps
// each start beside its end: 16, 31, 0, 15 becomes 0, 15, 16, 31.
std::vector<int> ranges(ProgramNode* node, bool velocity) {
  std::vector<int> out;
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    const Zone* zone = node->zoneAt(i);
    out.push_back(velocity ? zone->startVelocity : zone->startKey);
    out.push_back(velocity ? zone->endVelocity : zone->endKey);
  }
  return out;
}

// ---- Sample import ------------------------------------------------------------------------------

TEST(SampleImport, VelocityLayersOfEightFilesMeetWithoutSharingAVelocity) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("layers");
  std::vector<std::string> files;
  for (int32_t i = 0; i < 8; ++i) files.push_back(wavFile(folder, "layer" + std::to_string(i) + ".wav"));
  VarnixEditor::ImportMapping mapping;
  // One key and the full velocity range: the eight files have nothing to divide but the
  // velocities. 128 values over 8 files give 16 each, so layer i runs from 16i to 16i + 15 and the
  // last from 112 to 127.
  mapping.range = ZoneRange(48, 48, 0, 127);
  mapping.mode = 6;
  ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false));
  ASSERT_EQ(c.program->getZoneCount(), 8);
  std::vector<int> layers = ranges(c.program, true);
  std::sort(layers.begin(), layers.end());
  // Eight equal layers of sixteen velocities, the last ending at 127.
  EXPECT_EQ(layers, (std::vector<int>{0, 15, 16, 31, 32, 47, 48, 63, 64, 79, 80, 95, 96, 111, 112, 127}));
  // Splitting the velocities must not also spread the files over the keyboard, so the layers stay
  // together on key 48.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(c.program->zoneAt(i)->startKey, 48) << i;
}

TEST(SampleImport, NoteNumbersInFileNamesPlaceTheZones) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("numbers");
  // The second argument picks how the name is read: with 2 a plain number counts, with 1 a note
  // name. The third is the key returned when the name holds neither, as 36 for "Piano.wav". Note
  // names count C3 as 60, the same octave numbering that the mapping dialog uses.
  EXPECT_EQ(VarnixEditor::keyFromFileName("Piano 60.wav", 2, 36), 60);
  EXPECT_EQ(VarnixEditor::keyFromFileName("Piano.wav", 2, 36), 36);
  EXPECT_EQ(VarnixEditor::keyFromFileName("Piano C3.wav", 1, 36), 60);
  // The numbered file has to come first, because the second one takes over its key. The mapping
  // starts at 40 so that the two possible fallbacks differ: going back to the start of the range
  // would give 40, 40, 60, 60 after sorting.
  const std::vector<std::string> files{wavFile(folder, "Piano 60.wav"), wavFile(folder, "Piano.wav")};
  VarnixEditor::ImportMapping mapping;
  mapping.range = ZoneRange(40, 40, 0, 127);
  mapping.mode = 2;
  ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false));
  std::vector<int> keys = ranges(c.program, false);
  std::sort(keys.begin(), keys.end());
  // The file without a number keeps the key the first one took.
  EXPECT_EQ(keys, (std::vector<int>{60, 60, 60, 60}));
}

// The broken file stands first in the list, so an import that stopped at the first failure would
// leave the program empty. The call as a whole still returns true; the failure shows only in the
// message, which gives the file's name without its folder.
TEST(SampleImport, AFileThatFailsIsReportedAndTheRestGoOn) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("failing");
  testing_support::writeFile(folder + "/broken.wav", "not a wave file");
  const std::vector<std::string> files{folder + "/broken.wav", wavFile(folder, "good.wav")};
  ScriptedAlerts alerts;
  VarnixEditor::ImportMapping mapping;
  mapping.range = ZoneRange(36, 36, 0, 127);
  ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Cannot Import this Sample (or Program):\nbroken.wav !");
  ASSERT_EQ(c.program->getZoneCount(), 1);
  // The failed file uses up its place in the mapping. It would have gone on key 36, so the good
  // file lands on 37, where it would be if both had loaded.
  EXPECT_EQ(c.program->zoneAt(0)->startKey, 37);
  // The zone that did load becomes the current one, although the first file of the list gave none.
  EXPECT_EQ(c.instrument->currentZone(), c.program->zoneAt(0));
}

// Four program files meet a target with one zone and a row of slots of which number 2 is taken.
// One merges into slot 0 and makes two zones there, Two goes to slot 1, Three passes over slot 2
// to slot 3 and Four takes slot 4. Slot 5 stays empty.
TEST(SampleImport, ProgramsIntoAnOccupiedProgramFillTheNextEmptyOnes) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("programs");
  std::vector<std::string> files;
  for (const char* name : {"One", "Two", "Three", "Four"}) files.push_back(programFile(c, folder, name));
  ProgramNode* first = c.instrument->programAt(0);
  first->clear(false);
  Commands::addZone(first, 10, 20, "Occupant");
  // Slots 1 to 5 are emptied first, because a program left in one of them would count as occupied
  // and shift the files further along.
  for (int32_t slot = 1; slot < 6; ++slot) c.instrument->programAt(slot)->clear(false);
  Commands::addZone(c.instrument->programAt(2), 10, 20, "Taken");
  VarnixEditor::ImportMapping mapping;
  ASSERT_TRUE(c.editor->importFiles(first, files, mapping, false, false));
  // The first file merges into the target; the others skip the occupied slot 2.
  EXPECT_EQ(c.instrument->programAt(0)->totalZoneCount(), 2);
  EXPECT_EQ(c.instrument->programAt(1)->totalZoneCount(), 1);
  EXPECT_EQ(c.instrument->programAt(2)->totalZoneCount(), 1);
  EXPECT_EQ(c.instrument->programAt(3)->totalZoneCount(), 1);
  EXPECT_EQ(c.instrument->programAt(4)->totalZoneCount(), 1);
  EXPECT_EQ(c.instrument->programAt(5)->totalZoneCount(), 0);
}

TEST(SampleImport, TheImportCommandAsksForFilesAndMapsThemChromatically) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("command");
  const std::vector<std::string> files{wavFile(folder, "a.wav"), wavFile(folder, "b.wav")};
  // The mapping dialog opens with the mode used last, kept in the defaults. Setting it here makes
  // the result independent of what an earlier test or run left behind.
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt("import", "LastMappingMode", 0);
  ASSERT_EQ(c.player.open(), 1);  // the skin and its templates
  // The answers for both dialogs are queued before the command runs, since the command opens the
  // file dialog and then the mapping dialog without coming back to the test in between.
  // checkAnswersUsed afterwards shows that the file dialog really was asked.
  hl::answerFileDialog({true, files, -1, {}});
  ScriptedAlerts alerts;
  alerts.scriptDialogs({{ScriptedAlerts::kPressNamed, -1, -1}});
  alerts.pressNamed({"OK"});
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Import Sample"));
  EXPECT_EQ(alerts.dialogs.size(), 1u);
  EXPECT_TRUE(hl::checkAnswersUsed());
  std::vector<int> keys = ranges(c.instrument->getCurrentProgram(), false);
  std::sort(keys.begin(), keys.end());
  // Two files mapped chromatically take one key each: one zone covers just 48, the next just 49.
  EXPECT_EQ(keys, (std::vector<int>{48, 48, 49, 49}));
  // Cancelled, the file dialog imports nothing.
  hl::answerFileDialog({false, {}, -1, {}});
  // The command returns true for a cancelled dialog as well, because the result says that the
  // command was known, not that something was imported. The zone count tells the difference: it is
  // still 2 from the first import.
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Import Sample"));
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 2);
}

TEST(SampleImport, CancellingTheMappingDialogImportsNothing) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);  // the skin and its templates
  const std::string folder = testing_support::makeTempFolder("cancel");
  // The file dialog is accepted with a real WAV, so the only thing that can stop the import is the
  // cancel in the mapping dialog after it.
  hl::answerFileDialog({true, {wavFile(folder, "a.wav")}, -1, {}});
  ScriptedAlerts alerts;
  alerts.scriptDialogs({{MappingDialog::kCancel}});
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Import Sample"));
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  const std::vector<std::string>& texts = alerts.dialogs[0].texts;
  // The label "Stacked" is one of the texts of the mapping dialog. Finding it shows that this
  // dialog was the one cancelled, and not another that happened to open.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Stacked"), texts.end());
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 0);
}

// ---- Files -------------------------------------------------------------------------------------

TEST(VarnixEditorCommandsFiles, SavingAnEmptyBankHasNothingToArchive) {
  Commands c;
  c.instrument->clearProgramsFrom(0);
  const std::string folder = testing_support::makeTempFolder("emptybank");
  hl::answerFileDialog({true, {folder + "/empty.fxb"}, -1, {}});
  ScriptedAlerts alerts;
  // True again means that the command was handled. That nothing was saved shows in the message and
  // in the chosen file, which must hold no bytes.
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Save Bank"));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"There was nothing to archive!"});
  EXPECT_TRUE(testing_support::readFile(folder + "/empty.fxb").empty());
}

TEST(VarnixEditorCommandsFiles, ABankSavedAndOpenedAgainNamesTheBankAfterTheFile) {
  Commands c;
  c.instrument->clearProgramsFrom(0);
  const std::string folder = testing_support::makeTempFolder("bank");
  c.instrument->programAt(0)->setName("Kept");
  const std::string wav = wavFile(folder, "kept.wav");
  VstPath sample(wav.c_str());
  int32_t status = 0;
  c.instrument->programAt(0)->importSample(&sample, ZoneRange(60, 60, 0, 127), false, status, true);
  const std::string bank = folder + "/Mine.fxb";
  hl::answerFileDialog({true, {bank}, -1, {}});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Save Bank"));
  EXPECT_FALSE(testing_support::readFile(bank).empty());
  // Slot 0 is emptied and the part moved to 3, so that what is checked after opening can only come
  // from the load: the zone is back from the file, the part is 0 again and the bank is called
  // "Mine", the file name without its extension.
  c.instrument->programAt(0)->clear(false);
  c.instrument->setCurrentPart(3);
  EXPECT_TRUE(c.editor->openFile(bank.c_str(), true, true));
  EXPECT_EQ(c.instrument->getCurrentPart(), 0);
  EXPECT_STREQ(c.instrument->getBankName(), "Mine");
  EXPECT_EQ(c.instrument->programAt(0)->totalZoneCount(), 1);
  // Anything else is not loaded, and the user is told so.
  ScriptedAlerts alerts;
  EXPECT_FALSE(c.editor->openFile(wav.c_str(), true, true));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Cannot Open the VarnixPlayer Preset File:\nkept.wav !"});
}

TEST(VarnixEditorCommandsFiles, AFileTheInstrumentCannotReadIsReportedAndLosesNothing) {
  Commands c;
  c.instrument->clearProgramsFrom(0);
  const std::string folder = testing_support::makeTempFolder("unreadable");
  // Two programs, so that a load which replaces only part of the instrument before it fails is
  // noticed as well. Slot 0 holds "Kept" and slot 1 "Also Kept", each with one zone.
  for (int32_t slot : {0, 1}) namedWithOneZone(c.instrument->programAt(slot), slot == 0 ? "Kept" : "Also Kept", folder);
  c.instrument->setBankName("Before");
  const std::string bank = folder + "/Whole.fxb";
  const std::string program = folder + "/Whole.fxp";
  // The damaged files are made from a bank and a program that the instrument wrote itself. The
  // whole files are opened at the end of the test, which shows that it was the damage that was
  // refused and not the content.
  ASSERT_TRUE(c.instrument->saveBankFile(VstPath(bank.c_str()), nullptr));
  ASSERT_TRUE(c.instrument->saveProgramFile(VstPath(program.c_str()), c.instrument->programAt(0)));
  const std::string bankBytes = testing_support::readFile(bank);
  const std::string programBytes = testing_support::readFile(program);
  // The cuts and the replacement below rely on these sizes: size() - 1 would wrap around on an
  // empty string, and replace throws when offset 16 lies beyond the end.
  ASSERT_GT(bankBytes.size(), 200u);
  ASSERT_GT(programBytes.size(), 200u);
  // The same bank as another plug-in's: its id at offset 16.
  std::string foreign = bankBytes;
  // Four bytes replace four, so the length and all later offsets stay as they were. The id is the
  // single thing that can make the load fail.
  foreign.replace(16, 4, "Othr");
  std::string noise(3000, '\0');
  // A fixed formula instead of random numbers, so a failure can be repeated. The bytes run from 0
  // to 250 and start with 13 and 151 (7932 % 251), so the noise does not begin with the "CcnK"
  // that opens a real bank or program file.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
  // The name serves twice, as the file written into the folder and as the name expected in the
  // message.
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases fail at different depths. Some have a whole header with a body that is too short, by
  // half or by a single byte; the "garbage" ones have the right first four bytes and nothing
  // usable after them; noise and the empty file do not even have those.
  std::vector<Case> cases = {
      {"half.fxb", bankBytes.substr(0, bankBytes.size() / 2)},
      {"cut.fxb", bankBytes.substr(0, bankBytes.size() - 1)},
      {"garbage.fxb", "CcnK garbage"},
      {"noise.fxb", noise},
      {"empty.fxb", ""},
      {"foreign.fxb", foreign},
      {"half.fxp", programBytes.substr(0, programBytes.size() / 2)},
      {"garbage.fxp", "CcnK garbage"},
      {"noise.fxp", noise},
  };
  // The default bank cut where its body is damaged and its header whole.
  const std::string shipped = testing_support::readFile(VARNIX_DEFAULT_BANK);
  // The cut has to remove something. If the default bank were no longer than 17881 bytes, substr
  // would return it whole and the case would hold an undamaged file.
  ASSERT_GT(shipped.size(), 17881u) << VARNIX_DEFAULT_BANK;
  cases.push_back({"varnixdef.fxb", shipped.substr(0, 17881)});
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const std::string path = folder + "/" + one.name;
    testing_support::writeFile(path, one.bytes);
    // A new script for each case, so shown holds the messages of this file alone and exactly one
    // is expected.
    ScriptedAlerts alerts;
    EXPECT_FALSE(c.editor->openFile(path.c_str(), true, true));
    EXPECT_EQ(alerts.shown, std::vector<std::string>{std::string("Cannot Open the VarnixPlayer Preset File:\n") + one.name + " !"});
    // The cases run one after the other on the same instrument without resetting it. Each refused
    // load must leave names, zones and bank name as they were, or the later cases fail too.
    EXPECT_STREQ(c.instrument->programAt(0)->nameText(), "Kept");
    EXPECT_STREQ(c.instrument->programAt(1)->nameText(), "Also Kept");
    EXPECT_EQ(c.instrument->programAt(0)->totalZoneCount(), 1);
    EXPECT_EQ(c.instrument->programAt(1)->totalZoneCount(), 1);
    EXPECT_STREQ(c.instrument->getBankName(), "Before");
  }
  // The whole files still load.
  EXPECT_TRUE(c.editor->openFile(bank.c_str(), true, true));
  EXPECT_STREQ(c.instrument->programAt(1)->nameText(), "Also Kept");
  EXPECT_TRUE(c.editor->openFile(program.c_str(), true, true));
  EXPECT_EQ(c.instrument->getCurrentProgram()->totalZoneCount(), 1);
}

TEST(VarnixEditorCommandsFiles, ExportingInFolderModeWritesTheProgramsAndABankNamedAfterTheFolder) {
  Commands c;
  c.instrument->clearProgramsFrom(0);
  const std::string root = testing_support::makeTempFolder("export");
  const std::string folder = root + "/Session";
  // The file is there for the sake of its folder: the dialog is answered with the path of a
  // folder, which has to exist when the export writes into it.
  testing_support::writeFile(folder + "/.keep", "");
  // The slots leave a gap on purpose. The programs are saved from 0 and 3 and come back in 0 and
  // 1. Their WAVs lie in the root, outside the exported folder, as this command saves without
  // samples.
  for (int32_t slot : {0, 3}) namedWithOneZone(c.instrument->programAt(slot), slot == 0 ? "Keys" : "Pads", root);
  hl::answerFileDialog({true, {folder}, -1, {}});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Save All Programs without Sample"));
  EXPECT_FALSE(testing_support::readFile(folder + "/Keys.fxp").empty());
  EXPECT_FALSE(testing_support::readFile(folder + "/Pads.fxp").empty());
  EXPECT_FALSE(testing_support::readFile(folder + "/Session.fxb").empty());
  // The bank loads again with both programs (the instrument's bank lists them one after the other).
  c.instrument->clearProgramsFrom(0);
  EXPECT_TRUE(c.editor->openFile((folder + "/Session.fxb").c_str(), true, true));
  EXPECT_STREQ(c.instrument->programAt(0)->nameText(), "Keys");
  EXPECT_STREQ(c.instrument->programAt(1)->nameText(), "Pads");
  EXPECT_EQ(c.instrument->programAt(1)->totalZoneCount(), 1);
}

TEST(VarnixEditorCommandsFiles, ThreeProgramsIntoAnOccupiedProgramFillTheTargetAndTheNextEmptySlots) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("three");
  std::vector<std::string> files;
  for (const char* name : {"P1", "P2", "P3"}) files.push_back(programFile(c, folder, name));
  // All slots the files could reach are emptied before two of them are filled again. The target is
  // slot 5 and slot 6 is taken, so P1 goes to 5, P2 to 7 and P3 to 8.
  for (int32_t slot = 0; slot < 10; ++slot) c.instrument->programAt(slot)->clear(false);
  ProgramNode* current = c.instrument->getCurrentProgram();
  Commands::addZone(current, 1, 2, "Occupant");
  Commands::addZone(c.instrument->programAt(6), 1, 2, "Taken");
  // As the import dialog answers with "target" on slot 5.
  VarnixEditor::ImportChoice choice;
  choice.targetSlot = 5;
  ASSERT_TRUE(c.editor->loadProgramFiles(current, files, false, choice));
  EXPECT_EQ(c.instrument->programAt(5)->totalZoneCount(), 1);
  EXPECT_EQ(c.instrument->programAt(6)->totalZoneCount(), 1);  // occupied: skipped
  EXPECT_EQ(c.instrument->programAt(7)->totalZoneCount(), 1);
  EXPECT_EQ(c.instrument->programAt(8)->totalZoneCount(), 1);
  // The slot in the choice wins over the node passed in. The current program keeps its one zone;
  // had the first file been merged into it, there would be two.
  EXPECT_EQ(current->totalZoneCount(), 1);
}

TEST(VarnixEditorCommandsFiles, AFailedFileInFolderModeLeavesNoSubFolder) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("folders");
  testing_support::writeFile(folder + "/broken.fxp", "no program");
  const std::string good = programFile(c, folder, "Good");
  // The broken file comes first. Each file loads into a sub-folder of its own below the program,
  // so the failed one must take its sub-folder away again: one child is expected, not an empty one
  // followed by the good one.
  hl::answerFileDialog({true, {folder + "/broken.fxp", good}, -1, {}});
  ScriptedAlerts alerts;
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Load Folder"));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Cannot Open the VarnixPlayer Preset File:\nbroken.fxp !"});
  ASSERT_EQ(c.program->getChildCount(), 1);
  EXPECT_EQ(c.program->childAt(0)->totalZoneCount(), 1);
}

TEST(VarnixEditorCommandsFiles, SavedProgramLoadsAgain) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("save");
  const std::string wav = wavFile(folder, "tone.wav");
  VstPath sample(wav.c_str());
  int32_t status = 0;
  c.program->importSample(&sample, ZoneRange(62, 62, 0, 127), false, status, true);
  const std::string saved = folder + "/Saved.fxp";
  c.program->setName("Warm Keys");
  // The dialog offers the program's name, also before a folder is remembered.
  ASSERT_TRUE(FDefaultPool::instance()->getDefaults("Default Paths", 0, true) != nullptr);
  // A folder remembered from an earlier save would hide the case under test, that the name is
  // offered even when there is no folder to go with it.
  FDefaultPool::instance()->getDefaults("Default Paths", 0, true)->remove("Save Program Path");
  hl::answerFileDialog({true, {saved}, -1, {}});
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Save Folder"));
  ASSERT_FALSE(hl::fileDialogs().empty());
  EXPECT_EQ(hl::fileDialogs().back().title, "Save Program \"Warm Keys\"");
  EXPECT_EQ(hl::fileDialogs().back().name, "Warm Keys");
  EXPECT_FALSE(testing_support::readFile(saved).empty());
  // The second save is there for what the dialog offers: it must start in the folder of the first
  // save, while the name still comes from the program and not from the file saved before.
  hl::answerFileDialog({true, {folder + "/Again.fxp"}, -1, {}});
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Save Folder"));
  EXPECT_EQ(hl::fileDialogs().back().folder, folder) << "where the last one was saved";
  EXPECT_EQ(hl::fileDialogs().back().name, "Warm Keys");
  // The program is emptied before the file is opened, so the one zone found afterwards was read
  // from the file.
  c.program->clear(false);
  EXPECT_TRUE(c.editor->openFile(saved.c_str(), true, false));
  ASSERT_EQ(c.instrument->getCurrentProgram()->totalZoneCount(), 1);
}

// The peak of the first output over a note on the key, played on channel 1 (the current program's).
float peakOfNote(Commands& c, uint8_t key) {
  // Status 0x90 is a note-on on MIDI channel 1, here at velocity 100 and at the start of the
  // block. Eight blocks of 256 give 2048 frames to search for the largest absolute value.
  c.player.host.sendMidi(c.player.effect, {{0, 0x90, key, 100}});
  float peak = 0.0f;
  for (int32_t block = 0; block < 8; ++block) {
    c.player.host.processBlock(c.player.effect, 256);
    for (int32_t frame = 0; frame < 256; ++frame) peak = std::max(peak, std::abs(c.player.host.output(0, frame)));
  }
  // After the note-off, 40 more blocks (10240 frames) are played and thrown away, to let the sound
  // fade before the caller goes on. They do not count towards the peak.
  c.player.host.sendMidi(c.player.effect, {{0, 0x80, key, 0}});
  for (int32_t block = 0; block < 40; ++block) c.player.host.processBlock(c.player.effect, 256);
  return peak;
}

// The sample files a program file names, read into a node outside the instrument's programs.
std::vector<std::string> samplesNamedIn(Commands& c, const std::string& file) {
  // The node uses the instrument's sample manager but belongs to no slot, so reading a saved file
  // this way leaves the programs under test alone. The paths are copied out as strings before the
  // node is released. A file that does not load gives an empty list, which fails the callers'
  // comparisons.
  CmRef<ProgramNode> node(new ProgramNode(c.instrument->getSampleManager(), nullptr, nullptr));
  std::vector<std::string> paths;
  if (!c.instrument->loadProgramFile(VstPath(file.c_str()), node.get(), false)) return paths;
  for (int32_t i = 0; i < node->getZoneCount(); ++i) paths.push_back(Commands::pathOf(node->zoneAt(i)));
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The current program, named "Piano": one zone on each WAV written into the folder, keys 60, 62 …
void fillPiano(Commands& c, const std::string& folder, const std::vector<std::string>& names) {
  c.program->setName("Piano");
  std::filesystem::create_directories(folder);
  int32_t key = 60;
  for (const std::string& name : names) {
    VstPath sample(wavFile(folder, name).c_str());
    int32_t status = 0;
    c.program->importSample(&sample, ZoneRange(key, key, 0, 127), false, status, true);
    // Each zone covers a single key and the step of 2 leaves a free one between them. Two files
    // land on 60 and 62, so a note on 60 plays the first file alone.
    key += 2;
  }
  // The instrument is told of the change once, after all zones are in, and not for each import.
  c.instrument->programEdited(c.program, true);
}

TEST(VarnixEditorCommandsFiles, AProgramSavedWithItsSamplesPlaysFromACopyOfItsFolderElsewhere) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  const std::string root = testing_support::makeTempFolder("withsamples");
  fillPiano(c, root + "/src", {"low.wav", "high.wav"});
  hl::answerFileDialog({true, {root + "/Studio/Piano.fxp"}, -1, {}});
  testing_support::writeFile(root + "/Studio/.keep", "");
  ScriptedAlerts alerts;
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Save Folder with Samples"));
  EXPECT_TRUE(hl::checkAnswersUsed());
  EXPECT_EQ(hl::fileDialogs().back().title, "Save Program \"Piano\" with Samples");
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_FALSE(testing_support::readFile(root + "/Studio/Piano.fxp").empty());
  // The copies go into a folder beside the program file, named like it without the extension:
  // Piano.fxp gets Piano/. They are compared byte for byte with their sources.
  for (const char* name : {"low.wav", "high.wav"})
    EXPECT_EQ(testing_support::readFile(root + "/Studio/Piano/" + name), testing_support::readFile(root + "/src/" + name))
        << name;
  // The program in memory still plays the files it had.
  ASSERT_EQ(c.program->getZoneCount(), 2);
  std::vector<std::string> paths{Commands::pathOf(c.program->zoneAt(0)), Commands::pathOf(c.program->zoneAt(1))};
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{root + "/src/high.wav", root + "/src/low.wav"}));

  // The saved folder, copied to another place, is all there is of the program and its samples.
  std::filesystem::copy(root + "/Studio", root + "/Elsewhere", std::filesystem::copy_options::recursive);
  // Both the saved folder and the sources go. A program file that still pointed to either place
  // would find nothing there, so the load below can succeed only with the samples in the copy.
  std::filesystem::remove_all(root + "/Studio");
  std::filesystem::remove_all(root + "/src");
  c.program->clear(false);
  EXPECT_TRUE(c.editor->openFile((root + "/Elsewhere/Piano.fxp").c_str(), true, false));
  ProgramNode* loaded = c.instrument->getCurrentProgram();
  ASSERT_EQ(loaded->getZoneCount(), 2);
  paths = {Commands::pathOf(loaded->zoneAt(0)), Commands::pathOf(loaded->zoneAt(1))};
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{root + "/Elsewhere/Piano/high.wav", root + "/Elsewhere/Piano/low.wav"}));
  EXPECT_TRUE(loaded->zoneAt(0)->isSampleReady());
  EXPECT_TRUE(loaded->zoneAt(1)->isSampleReady());
  // A path that looks right is not enough: key 60 plays low.wav, and the peak shows that sound
  // from it reaches the output.
  EXPECT_GT(peakOfNote(c, 60), 0.1f);
  EXPECT_TRUE(alerts.shown.empty());
  c.player.close();
}

TEST(VarnixEditorCommandsFiles, SavingWithSamplesTakesItsOwnCopiesAgainAndNeverOverwritesAnotherFile) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  const std::string root = testing_support::makeTempFolder("samplecopies");
  fillPiano(c, root + "/src", {"low.wav"});
  const std::string sample = testing_support::readFile(root + "/src/low.wav");
  // One complete save: make the target's folder, remove an older program file, queue the dialog's
  // answer, run the command. Sample copies from earlier saves are left in place, since how the
  // command treats them is what the test is about.
  const auto save = [&](const std::string& file) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The program file goes first, as when the user lets the dialog replace it.
    std::filesystem::remove(file);
    hl::answerFileDialog({true, {file}, -1, {}});
    EXPECT_TRUE(c.editor->interpretCommand("Program", "Save Folder with Samples"));
  };
  // One script spans all the saves, so shown adds up. The exact comparison after the last save
  // thereby also shows that the earlier ones said nothing.
  ScriptedAlerts alerts;
  // Saved twice over one place: the second save finds its copy and makes no other.
  save(root + "/A/Piano.fxp");
  save(root + "/A/Piano.fxp");
  EXPECT_EQ(testing_support::filesBelow(root + "/A"), (std::vector<std::string>{"Piano.fxp", "Piano/low.wav"}));
  // Someone else's "low.wav" where the copy would go stays as it is; the copy goes beside it.
  testing_support::writeFile(root + "/B/Piano/low.wav", "someone else's low.wav");
  save(root + "/B/Piano.fxp");
  EXPECT_EQ(testing_support::readFile(root + "/B/Piano/low.wav"), "someone else's low.wav");
  EXPECT_EQ(testing_support::readFile(root + "/B/Piano/low1.wav"), sample);
  EXPECT_TRUE(alerts.shown.empty());
  // The program file must name the copy that was really made. Pointing to low.wav would play the
  // other person's file under the same name.
  EXPECT_EQ(samplesNamedIn(c, root + "/B/Piano.fxp"), std::vector<std::string>{root + "/B/Piano/low1.wav"});

  // A copy that cannot be written (a file stands where the folder would go) is reported; the
  // program file names the samples where they are and the program keeps them.
  testing_support::writeFile(root + "/C/Piano", "not a folder");
  save(root + "/C/Piano.fxp");
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Cannot copy the Samples into the Folder:\n" + root +
                                                   "/C/Piano !\nThe Program is saved with its Samples where they are."});
  EXPECT_EQ(testing_support::readFile(root + "/C/Piano"), "not a folder");
  EXPECT_EQ(Commands::pathOf(c.program->zoneAt(0)), root + "/src/low.wav");
  EXPECT_EQ(samplesNamedIn(c, root + "/C/Piano.fxp"), std::vector<std::string>{root + "/src/low.wav"});
  c.player.close();
}

TEST(VarnixEditorCommandsFiles, SavingAFolderWithoutSamplesLeavesThemWhereTheyAre) {
  Commands c;
  const std::string root = testing_support::makeTempFolder("withoutsamples");
  fillPiano(c, root + "/src", {"low.wav"});
  hl::answerFileDialog({true, {root + "/D/Piano.fxp"}, -1, {}});
  testing_support::writeFile(root + "/D/.keep", "");
  EXPECT_TRUE(c.editor->interpretCommand("Program", "Save Folder without Sample"));
  // The list is exact: no Piano folder and no WAV beside the program file, only the file that made
  // the folder exist.
  EXPECT_EQ(testing_support::filesBelow(root + "/D"), (std::vector<std::string>{".keep", "Piano.fxp"}));
  EXPECT_EQ(samplesNamedIn(c, root + "/D/Piano.fxp"), std::vector<std::string>{root + "/src/low.wav"});
}

TEST(VarnixEditorCommandsSample, LocatingAMissingFileRepairsTheOtherZonesThatUsedIt) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("locate");
  const std::string found = wavFile(folder, "found.wav");
  VstPath missing("/nowhere/lost.wav");
  Zone* first = Commands::addZone(c.program, 36, 40, "First");
  // The second zone sits in program 9 while the located one is in the test's own program, so the
  // repair has to go through the whole instrument. The third zone misses a different file and must
  // keep its path.
  Zone* second = Commands::addZone(c.instrument->programAt(9), 41, 45, "Second");
  Zone* other = Commands::addZone(c.program, 46, 50, "Other");
  VstPath elsewhere("/nowhere/else.wav");
  first->changeSamplePath(&missing);
  second->changeSamplePath(&missing);
  other->changeSamplePath(&elsewhere);
  // Locate works on the current zone, so it has to be chosen before the command runs.
  c.instrument->setCurrentZone(first);
  hl::answerFileDialog({true, {found}, -1, {}});
  EXPECT_TRUE(c.editor->interpretCommand("Sample", "Locate"));
  EXPECT_EQ(Commands::pathOf(first), found);
  EXPECT_EQ(Commands::pathOf(second), found);
  EXPECT_EQ(Commands::pathOf(other), "/nowhere/else.wav");
}

// ---- Sample search ------------------------------------------------------------------------------

TEST(VarnixEditorSampleSearch, WithoutTheQuestionOnlyTheStandardPassRunsUnlessSwappingIsOn) {
  Commands c;
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  // With the question switched off the stored swap setting decides alone: 0 gives just pass 0, and
  // 1 adds passes 1 to 4. No alert may appear in either case.
  pool->setInt("search", "DontAskForExtensionSwap", 1);
  pool->setInt("search", "SearchWithExtensionSwap", 0);
  ScriptedAlerts alerts;
  EXPECT_EQ(c.editor->searchPasses(), std::vector<int32_t>{0});
  pool->setInt("search", "SearchWithExtensionSwap", 1);
  EXPECT_EQ(c.editor->searchPasses(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(alerts.shown.empty());
  // Asked: "Standard Search" with the box ticked cuts to the standard pass and stops the question.
  pool->setInt("search", "DontAskForExtensionSwap", 0);
  alerts.script({2});
  alerts.tickCheckBoxes({true});
  // The swap setting is still 1 from above, so without the answer five passes would come back. The
  // user's choice outranks the stored setting.
  EXPECT_EQ(c.editor->searchPasses(), std::vector<int32_t>{0});
  EXPECT_EQ(alerts.offeredCheckBox, std::vector<bool>{true});
  int32_t stored = 0;
  EXPECT_TRUE(pool->queryInt("search", "DontAskForExtensionSwap", stored));
  EXPECT_EQ(stored, 1);
  // The defaults are one shared object, so a swap setting left on would change the passes in later
  // tests.
  pool->setInt("search", "SearchWithExtensionSwap", 0);
}

TEST(VarnixEditorSampleSearch, TheReminderStaysSilentUntilAProgramLoadRan) {
  Commands c;
  Zone* zone = Commands::addZone(c.program, 36, 40, "Lost");
  VstPath missing("/nowhere/lost.wav");
  zone->changeSamplePath(&missing);
  zone->stateFlags |= Zone::kSampleWanted;  // as a load leaves a zone whose file it did not find
  // The state after a load with a lost file is built by hand: a zone that wants its sample and a
  // manager that knows samples are missing. With that in place, the silence below can only come
  // from the switch.
  c.instrument->getSampleManager()->setSamplesMissing(true);
  ScriptedAlerts alerts({2});
  // The player starts with the question off.
  EXPECT_FALSE(VarnixPlayerEditor::isAskingForSearch());
  EXPECT_FALSE(c.editor->remindMissingSamples());
  EXPECT_TRUE(alerts.shown.empty());
  // A program load turns it on.
  VarnixEditor::ImportChoice choice;
  // An empty list of files is enough. Running the load turns the question on, whether or not it
  // brings in a program.
  EXPECT_TRUE(c.editor->loadProgramFiles(c.instrument->programAt(100), {}, false, choice));
  EXPECT_TRUE(VarnixPlayerEditor::isAskingForSearch());
  EXPECT_TRUE(c.editor->remindMissingSamples());
  ASSERT_EQ(alerts.shown.size(), 1u);
  // rfind with position 0 compares only the start of the text, so the count after the bracket is
  // left open here.
  EXPECT_EQ(alerts.shown[0].rfind("Some Audio File(s) could not be found (", 0), 0u);
  EXPECT_FALSE(c.instrument->getSampleManager()->areSamplesMissing());
  // The switch is static and outlives this editor, so it is turned off again for the tests that
  // follow.
  VarnixPlayerEditor::setAskingForSearch(false);
}

TEST(VarnixEditorSampleSearch, ABankMovedWithItsSamplesFindsThemBesideItAndSaysSoWhenTheyAreGone) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  FDefaultPool::instance()->setInt("import", "DontAskForSearch", 1);
  c.instrument->clearProgramsFrom(0);
  const std::string root = testing_support::makeTempFolder("movedbank");
  // The folders have to exist before namedWithOneZone writes its WAVs into them.
  std::filesystem::create_directories(root + "/mv1/rel");
  std::filesystem::create_directories(root + "/mv1/deep");
  // Samples named by their full paths, beside the bank and in a folder below it, and one by a
  // name relative to the bank's folder.
  namedWithOneZone(c.instrument->programAt(0), "Whole", root + "/mv1");
  namedWithOneZone(c.instrument->programAt(2), "Deep", root + "/mv1/deep");
  ProgramNode* relative = c.instrument->programAt(1);
  namedWithOneZone(relative, "Beside", root + "/mv1/rel");
  // The relative name is set after the import, because the import needs a path at which the file
  // can be found. This way the zone holds a sample and the bank stores "rel/Beside.wav" for it.
  VstPath besideName("rel/Beside.wav");
  relative->zoneAt(0)->changeSamplePath(&besideName);
  ASSERT_TRUE(c.instrument->saveBankFile(VstPath((root + "/mv1/abs.fxb").c_str()), nullptr));
  // Renaming the folder moves the bank and its samples together and makes the full paths stored in
  // the bank point nowhere. /mv1/deep/Deep.wav has to be found as /mv2/deep/Deep.wav, by its place
  // relative to the bank.
  std::filesystem::rename(root + "/mv1", root + "/mv2");

  c.instrument->clearProgramsFrom(0);
  VarnixPlayerEditor::setAskingForSearch(false);
  ScriptedAlerts alerts({2});
  ASSERT_TRUE(c.editor->openFile((root + "/mv2/abs.fxb").c_str(), true, true));
  ASSERT_EQ(c.instrument->programAt(0)->getZoneCount(), 1);
  ASSERT_EQ(c.instrument->programAt(1)->getZoneCount(), 1);
  EXPECT_EQ(Commands::pathOf(c.instrument->programAt(0)->zoneAt(0)), root + "/mv2/Whole.wav");
  EXPECT_EQ(Commands::pathOf(c.instrument->programAt(1)->zoneAt(0)), root + "/mv2/rel/Beside.wav");
  ASSERT_EQ(c.instrument->programAt(2)->getZoneCount(), 1);
  EXPECT_EQ(Commands::pathOf(c.instrument->programAt(2)->zoneAt(0)), root + "/mv2/deep/Deep.wav");
  EXPECT_EQ(c.instrument->getSampleManager()->countMissing(false), 0);
  EXPECT_FALSE(c.editor->remindMissingSamples());
  EXPECT_TRUE(alerts.shown.empty());

  // Moved without its samples: the user is told, once the load is over.
  std::filesystem::rename(root + "/mv2", root + "/mv3");
  // The bank alone is copied to a new folder and everything else deleted, so neither the stored
  // paths nor the neighbourhood of the bank lead to a sample. All three are then missing, and the
  // reminder has to give that number.
  testing_support::writeFile(root + "/bare/abs.fxb", testing_support::readFile(root + "/mv3/abs.fxb"));
  std::filesystem::remove_all(root + "/mv3");
  c.instrument->clearProgramsFrom(0);
  ASSERT_TRUE(c.editor->openFile((root + "/bare/abs.fxb").c_str(), true, true));
  EXPECT_EQ(c.instrument->getSampleManager()->countMissing(false), 3);
  EXPECT_TRUE(c.editor->remindMissingSamples());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].rfind("Some Audio File(s) could not be found (3 samples).", 0), 0u) << alerts.shown[0];
  VarnixPlayerEditor::setAskingForSearch(false);
}

// ---- Output configuration ------------------------------------------------------------------------

TEST(OutputConfiguration, TheConfigurationInForceAsksNothingAndNoOutputsAreRefused) {
  Commands c;
  ScriptedAlerts alerts;
  // Asking for the counts already in use returns true without a word, as there is nothing to
  // change. Zero outputs of all three kinds are refused with a message before any question is
  // asked.
  EXPECT_TRUE(c.editor->applyOutputConfiguration(c.instrument->getMonoOutputs(), c.instrument->getStereoOutputs(),
                                                 c.instrument->getSurroundOutputs()));
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_FALSE(c.editor->applyOutputConfiguration(0, 0, 0));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"You need to have minimum 1 output!"});
}

TEST(OutputConfiguration, TheBanksQuestionAndTheConfirmation) {
  Commands c;
  const int32_t counts[3] = {c.instrument->getMonoOutputs(), c.instrument->getStereoOutputs(),
                             c.instrument->getSurroundOutputs()};
  // One more mono output than now makes sure the wanted configuration differs from the one in
  // force, whatever that is, so the question has to appear.
  const int32_t mono = counts[0] + 1;
  struct Case {
    std::vector<int32_t> answers;
    int32_t result;
  };
  // Apply then Cancel; Apply without Loading then Cancel; Cancel; Apply then Apply.
  const Case cases[] = {{{1, 2}, 0}, {{2, 2}, 1}, {{3}, 0}, {{1, 1}, 2}};
  for (const Case& k : cases) {
    ScriptedAlerts alerts(k.answers);
    EXPECT_EQ(c.editor->askOutputConfiguration(mono, 1, 0), k.result);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown[0].rfind("The Bank you are trying to load needs another Ouput Configuration:\n", 0), 0u);
    EXPECT_NE(alerts.shown[0].find("Do you want to apply this new Output Configuration?"), std::string::npos);
  }
  VstSettings settings(c.instrument->getSettingsName());
  EXPECT_EQ(settings.getInt("numMonoOutputs"), mono);
  // The next start reads the stored counts again: they go back for the tests after this one.
  settings.setInt("numMonoOutputs", counts[0]);
  settings.setInt("numStereoOutputs", counts[1]);
  settings.setInt("num51Outputs", counts[2]);
}

// ---- Dialogs -----------------------------------------------------------------------------------

TEST(MappingDialog, OneModeIsAlwaysOnAndTheRangeFollowsIt) {
  // Low key, high key, mode and the root key switch are passed in; the low key 52 lies above the
  // high key 40 on purpose.
  MappingDialog dialog(52, 40, MappingDialog::kChromatic, true);
  FValueTable& values = dialog.getValues();
  // A high key below the low key becomes the low key.
  EXPECT_EQ(dialog.lowKey(), 52);
  EXPECT_EQ(dialog.highKey(), 52);
  values.findValue("stack")->setValueEx(1, true);
  EXPECT_EQ(dialog.mappingMode(), MappingDialog::kStack);
  EXPECT_EQ(values.findValue("chroma")->getValue(), 0);
  // Switching off the mode that is on has no effect, it comes straight back to 1. A mode is left
  // by choosing another, so mappingMode has one to report at any time.
  values.findValue("stack")->setValueEx(0, true);
  EXPECT_EQ(values.findValue("stack")->getValue(), 1);
  EXPECT_EQ(dialog.mappingMode(), MappingDialog::kStack);
  // Black keys: the low key E moves up to F#.
  MappingDialog black(64, 70, MappingDialog::kBlackKeys, false);
  // From E (64) the next key up is F (65), which is white too, so the low key ends on F sharp
  // (66).
  EXPECT_EQ(black.lowKey(), 66);
  EXPECT_FALSE(black.useRootKey());
  // Octave index 5 ("3") and note C: key 60 is C3.
  black.getValues().findValue("blackKeys")->setValueEx(1, true);
  // The chromatic mode is chosen before the key is set, because the black keys mode would not
  // leave the low key on a white C. The key is then 5 * 12 + 0 = 60.
  black.getValues().findValue("chroma")->setValueEx(1, true);
  black.getValues().setIntByName("octaveStart", 5);
  black.getValues().setIntByName("noteStart", 0);
  EXPECT_EQ(black.lowKey(), 60);
  // A key of -1 stands for none given, and the dialog falls back to 36. That is a C, so the white
  // keys mode has no reason to move it.
  MappingDialog fresh(-1, -1, MappingDialog::kWhiteKeys, true);
  EXPECT_EQ(fresh.lowKey(), 36);
}

TEST(VstImportDialog, ThePlacementsAreOneChoiceAndCancelKeepsTheStoredSwitches) {
  Commands c;
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  // The dialog takes its first state from these defaults, so they are set to known values: merge
  // on, which is why importMode starts at 1, and createFXP off.
  pool->setInt(VstImportDialog::kSettingsGroup, "merge", 1);
  pool->setInt(VstImportDialog::kSettingsGroup, "createFXP", 0);
  {
    VstImportDialog dialog(c.instrument, "simpleImportDialog");
    EXPECT_STREQ(dialog.getClassName(), "UDialogController");
    EXPECT_EQ(dialog.importMode(), 1);
    dialog.setInsertAtTarget();
    EXPECT_EQ(dialog.importMode(), 2);
    EXPECT_EQ(dialog.getValues().getIntByName("merge"), 0);
    dialog.setUseEmpty();
    EXPECT_EQ(dialog.importMode(), 3);
    EXPECT_EQ(dialog.getValues().getIntByName("insertAtTarget"), 0);
    // Unlike the mapping modes, the placement that is on can be switched off, and then none is
    // left: mode 0.
    dialog.getValues().findValue("useEmpty")->setValueEx(0, true);
    EXPECT_EQ(dialog.importMode(), 0);
    dialog.setTargetSlot(5);
    EXPECT_EQ(dialog.getTargetSlot(), 5);
    dialog.getValues().setIntByName("createFXP", 1);
    // By now both stored switches differ in the dialog: merge has gone off and createFXP on.
    // Cancel must keep either from reaching the defaults, which are read once the dialog is gone.
    dialog.getValues().findValue("cancel")->setValueEx(1, true);
  }
  // The start value is neither 0 nor 1, so a query that wrote nothing would not pass as a stored
  // setting.
  int32_t stored = -1;
  EXPECT_TRUE(pool->queryInt(VstImportDialog::kSettingsGroup, "merge", stored));
  EXPECT_EQ(stored, 1);
  EXPECT_TRUE(pool->queryInt(VstImportDialog::kSettingsGroup, "createFXP", stored));
  EXPECT_EQ(stored, 0);
  {
    VstImportDialog dialog(c.instrument, "simpleImportDialog");
    // The same change without Cancel: when this dialog goes out of scope, createFXP must be in the
    // defaults as 1.
    dialog.getValues().setIntByName("createFXP", 1);
  }
  EXPECT_TRUE(pool->queryInt(VstImportDialog::kSettingsGroup, "createFXP", stored));
  EXPECT_EQ(stored, 1);
}

}  // namespace
}  // namespace editor_files_test
