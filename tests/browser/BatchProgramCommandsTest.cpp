// The batch program-file commands on the real player and editor, over folder trees of program,
// bank, audio and XML files the tests write: repair with and without backups (their names), its
// cancel and a failed write, the XML conversion beside an existing program file, and category
// assignment through nodes and folders.
#include "browser/BatchProgramCommands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserNode.h"
#include "browser/ProgramFileNodes.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "framework/runtime/FNPath.h"
#include "plugin/SamplerInstrument.h"
#include "platform/ui/Headless.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"

namespace {

namespace fs = std::filesystem;
namespace hl = plat::ui::headless;
using command_fixture::Commands;

// Runs the batch commands on files in a temporary folder and judges them by what is on disk
// afterwards. A repair puts a new file in the old one's place, so a changed inode number means
// rewritten and an equal one means untouched; a file that cannot be found gives 0. The commands
// run in a subclass that swaps the progress window for one that records its texts and can cancel
// after a set number of files. The repair question is answered by scripted alerts, 1 for copies, 2
// to continue and 3 to cancel, which must exist before the command starts.
ino_t inodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The progress window a user cancels once it has shown `filesBeforeCancel` program files.
class CancellingProgress final : public ProgressReporter {
 public:
  // The texts go into the caller's vector, so they can still be read after the progress object is
  // destroyed. The caller must therefore outlive it.
  CancellingProgress(std::vector<std::string>& texts, int32_t filesBeforeCancel)
      : texts(texts), limit(filesBeforeCancel) {}
  void setRangeStart(int32_t) override {}
  void setRangeEnd(int32_t) override {}
  void setPosition(int32_t) override {}
  int32_t currentStep() override { return 0; }
  void setText(const char* text) override {
    texts.emplace_back(text ? text : "");
    // Only texts holding ".fxp" in lower case count as files. The title "Repair FXP Files" does
    // not count, nor does a node shown as "Single".
    if (texts.back().find(".fxp") != std::string::npos) ++files;
  }
  // A negative limit never cancels. With a limit of 1 this turns true as soon as the first file is
  // shown, and that file is still finished.
  bool cancelled() override { return limit >= 0 && files >= limit; }

 private:
  std::vector<std::string>& texts;
  int32_t limit;
  int32_t files = 0;
};

// Records each progress window the command opens. An empty `titles` after a command means that it
// never got as far as opening one.
class WatchedCommands final : public BatchProgramCommands {
 public:
  using BatchProgramCommands::BatchProgramCommands;
  std::vector<std::string> texts;
  // Read when the progress begins, so it has to be set before the command is called.
  int32_t cancelAfter = -1;

 protected:
  std::unique_ptr<ProgressReporter> beginProgress(const char* title) override {
    titles.emplace_back(title);
    return std::make_unique<CancellingProgress>(texts, cancelAfter);
  }

 public:
  std::vector<std::string> titles;
};

class BatchProgramCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing_support::makeTempFolder("batch");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the player
    // without checking it again.
    ASSERT_NE(c.instrument, nullptr);
    c.program->setName("Lead");
  }
  // Saves the fixture's program as it is at this moment. A test that wants special names or zones
  // must set them before the call, and each file holds the same program whatever its file name.
  std::string program(const std::string& relative) {
    const std::string path = folder + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(c.instrument->saveProgramFile(VstPath(path.c_str()), c.program));
    return path;
  }
  std::string bank(const std::string& relative) {
    const std::string path = folder + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    // Only the first of the 128 slots is filled; the others are null.
    ProgramNode* list[128] = {c.program};
    EXPECT_TRUE(c.instrument->saveBankFile(VstPath(path.c_str()), list));
    return path;
  }
  CmRef<BrowserNode> folderNode(const std::string& path) {
    FNPath at(path.c_str(), FPath::kFolder);
    return CmRef<BrowserNode>(new FolderNode(nullptr, &at));
  }
  CmRef<BrowserNode> fileNode(const std::string& path) {
    FNPath at(path.c_str(), FPath::kFile);
    return CmRef<BrowserNode>(new VstProgramNode(nullptr, at));
  }
  // As the file holds it.
  static int32_t categoryOf(const std::string& path) {
    uint16_t pair[2] = {0, 0};
    const bool read = SamplerInstrument::programFileCategoryOf(VstPath(path.c_str()), pair, false, [](int32_t) { return true; });
    // Packs the pair into one number that is easy to compare: category 3,2 gives 302 and 1,0 gives
    // 100. A file that cannot be read gives -1, which no pair can.
    return read ? pair[0] * 100 + pair[1] : -1;
  }
  // The paths are relative to the test's folder and include subfolders, as in "Set/Sub/oldB.fxp".
  std::vector<std::string> names() {
    std::vector<std::string> out = testing_support::filesBelow(folder);
    return out;
  }

  Commands c;
  std::string folder;
};

TEST_F(BatchProgramCommandsTest, BackupsTakeOldInFrontUnlessTheNameHasItAndNeverATakenName) {
  // The content does not matter, because only the names decide what a backup may be called.
  // "Strings.fxp" is left out on purpose, as the case where nothing is taken.
  for (const char* name : {"Lead.fxp", "oldLead.fxp", "oldPad.fxp", "OldBass.fxp"}) testing_support::writeFile(folder + "/" + name, "x");
  struct Case {
    const char* file;
    const char* notExpected;  // the name a careless backup would take
    const char* prefix;       // what the backup's name begins with
  };
  const Case cases[] = {
      {"Strings.fxp", nullptr, "oldStrings"},
      {"Lead.fxp", "oldLead.fxp", "oldLead"},   // "oldLead.fxp" is taken: a variant of it
      {"oldPad.fxp", "oldoldPad.fxp", "oldPad"},
      {"OldBass.fxp", "oldOldBass.fxp", "OldBass"},
  };
  // "oldPad.fxp" already begins with "old" and gets no second one, but its own name is taken by
  // the file itself, so the backup must be a variant. "OldBass.fxp" shows that the check for "old"
  // ignores case.
  for (const Case& k : cases) {
    const std::string backup = BatchProgramCommands::backupPathFor(folder + "/" + k.file);
    const std::string leaf = fs::path(backup).filename().string();
    EXPECT_EQ(fs::path(backup).parent_path().string(), folder) << k.file;
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the name.
    EXPECT_EQ(leaf.rfind(k.prefix, 0), 0u) << leaf;
    EXPECT_FALSE(fs::exists(backup)) << leaf;
    if (k.notExpected) {
      EXPECT_NE(leaf, k.notExpected);
    }
    EXPECT_EQ(leaf.substr(leaf.size() - 4), ".fxp");
  }
  // With nothing in the way the name is exactly "old" plus the file name, with no variant.
  EXPECT_EQ(fs::path(BatchProgramCommands::backupPathFor(folder + "/Strings.fxp")).filename(), "oldStrings.fxp");
}

TEST_F(BatchProgramCommandsTest, RepairingAFolderRewritesEveryProgramFileBelowItAndNothingElse) {
  const std::string top = folder + "/Set";
  const std::vector<std::string> programs = {program("Set/A.fxp"), program("Set/Sub/B.fxp"), program("Set/Sub/Deep/oldC.fxp")};
  const std::string bankFile = bank("Set/Sub/All.fxb");
  testing_support::writeFile(top + "/Kick.wav", "RIFF");
  testing_support::writeFile(top + "/Lead.xml", "<?xml version=\"1.0\"?>");
  std::vector<ino_t> before;
  for (const std::string& p : programs) before.push_back(inodeOf(p));
  const ino_t bankBefore = inodeOf(bankFile), wavBefore = inodeOf(top + "/Kick.wav"), xmlBefore = inodeOf(top + "/Lead.xml");
  ScriptedAlerts alerts({1});  // "Make Copy"
  WatchedCommands commands(nullptr, *c.editor);
  CmRef<BrowserNode> node = folderNode(top);
  commands.repairProgramFiles(node.get());
  // One question covers the whole folder, however many files lie below it.
  EXPECT_EQ(alerts.shown.size(), 1u);
  EXPECT_NE(alerts.shown[0].find("Do you want to make a copy of them or continue?"), std::string::npos);
  for (size_t i = 0; i < programs.size(); ++i) {
    EXPECT_NE(inodeOf(programs[i]), before[i]) << programs[i];
    // A missing file would also give a different inode number, namely 0, so the file must be shown
    // to be a program as well.
    EXPECT_TRUE(c.instrument->isProgramFile(VstPath(programs[i].c_str()))) << programs[i];
  }
  EXPECT_EQ(inodeOf(bankFile), bankBefore);
  EXPECT_EQ(inodeOf(top + "/Kick.wav"), wavBefore);
  EXPECT_EQ(inodeOf(top + "/Lead.xml"), xmlBefore);
  // Each program file has its backup beside it ("oldC.fxp" one of its own name); no temporary
  // file is left.
  std::vector<std::string> listed = names();
  // Three programs, a bank, a wave file and an XML file make six, and the three backups make nine.
  EXPECT_EQ(listed.size(), 9u);
  for (const char* backup : {"Set/oldA.fxp", "Set/Sub/oldB.fxp"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), backup), listed.end()) << backup;
  // Two names begin with "oldC": the program itself and its backup, which did not get a second
  // "old".
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                          [](const std::string& n) { return n.rfind("Set/Sub/Deep/oldC", 0) == 0 && n.find("oldold") == std::string::npos; }),
            2);
  EXPECT_EQ(commands.titles, std::vector<std::string>{"Repair FXP Files"});
}

TEST_F(BatchProgramCommandsTest, ARepairedProgramLosesTheBlanksAroundItsNames) {
  const std::string wav = folder + "/Kick.wav";
  ASSERT_TRUE(sample_files::writeWav(wav, sample_files::sine(200)));
  c.program->setName("  Lead ");
  // The blanks must be in place before the file is saved below, since the repair works on the
  // file.
  Zone* zone = Commands::addZone(c.program, 36, 36, " Kick  ");
  const VstPath sample(wav.c_str());
  // The zone points at a real wave file, so the last check can show that the repair trims names
  // but keeps the sample path.
  zone->changeSamplePath(&sample);
  const std::string file = program("Lead.fxp");
  CmRef<BrowserNode> node = fileNode(file);
  ScriptedAlerts alerts({2});
  WatchedCommands commands(nullptr, *c.editor);
  commands.repairProgramFiles(node.get());
  // The file is loaded into a slot and checked there, because the fixture's program is only what
  // the file was written from.
  ProgramNode* loaded = c.instrument->programAt(5);
  ASSERT_TRUE(c.instrument->loadProgramFile(VstPath(file.c_str()), loaded, false));
  EXPECT_STREQ(loaded->nameText(), "Lead");
  ASSERT_EQ(loaded->getZoneCount(), 1);
  EXPECT_STREQ(loaded->zoneAt(0)->name, "Kick");
  EXPECT_EQ(Commands::pathOf(loaded->zoneAt(0)), wav);
}

TEST_F(BatchProgramCommandsTest, ContinueMakesNoCopiesCancelTouchesNothingAndAProgressCancelStopsBeforeTheNextFile) {
  const std::vector<std::string> programs = {program("Run/1.fxp"), program("Run/2.fxp"), program("Run/3.fxp")};
  std::vector<ino_t> before;
  for (const std::string& p : programs) before.push_back(inodeOf(p));
  CmRef<BrowserNode> node = folderNode(folder + "/Run");
  {
    ScriptedAlerts alerts({3});
    WatchedCommands commands(nullptr, *c.editor);
    commands.repairProgramFiles(node.get());
    // The question comes before the progress window, so answering it with cancel means that no
    // window was opened.
    EXPECT_TRUE(commands.titles.empty());
  }
  for (size_t i = 0; i < programs.size(); ++i) EXPECT_EQ(inodeOf(programs[i]), before[i]);
  {
    // Cancelled while the first file is shown: the second is not started.
    ScriptedAlerts alerts({2});
    WatchedCommands commands(nullptr, *c.editor);
    commands.cancelAfter = 1;
    commands.repairProgramFiles(node.get());
  }
  int32_t rewritten = 0;
  // Counts the rewritten files without naming them, so the result does not depend on which file
  // the folder walk reaches first.
  for (size_t i = 0; i < programs.size(); ++i) rewritten += inodeOf(programs[i]) != before[i] ? 1 : 0;
  EXPECT_EQ(rewritten, 1);
  EXPECT_EQ(names().size(), 3u);  // no backups
}

TEST_F(BatchProgramCommandsTest, ARepairWhoseWriteFailsLeavesTheOriginalAsItWas) {
  // A program with many zones makes a file bigger than the write limit below.
  for (int i = 0; i < 40; ++i) Commands::addZone(c.program, i, i, "Zone");
  const std::string file = program("Big.fxp");
  const std::string original = testing_support::readFile(file);
  // Makes sure the file is well above the limit of 1024 bytes set below; a smaller one could be
  // written whole and the test would prove nothing.
  ASSERT_GT(original.size(), 2048u);
  const ino_t before = inodeOf(file);
  CmRef<BrowserNode> node = fileNode(file);
  ScriptedAlerts alerts({2});
  WatchedCommands commands(nullptr, *c.editor);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
  // it lets the write fail with an error that the command can handle, so this must come before the
  // limit is set.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, which is what allows the old value to be
  // put back.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  commands.repairProgramFiles(node.get());
  // The limit holds for the whole process, including the test's own output, so it is lifted before
  // any check runs, and before the signal gets its old handling back.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  // Not replaced (the write failed), not cut short, and no partial file left beside it.
  EXPECT_EQ(inodeOf(file), before);
  EXPECT_EQ(testing_support::readFile(file), original);
  EXPECT_EQ(names(), std::vector<std::string>{"Big.fxp"});
}

TEST_F(BatchProgramCommandsTest, ConvertingWritesAUniquelyNamedProgramFileAndNothingForOtherText) {
  const std::string existing = program("Lead.fxp");
  const std::string existingBytes = testing_support::readFile(existing);
  // This file is never written: a region must become a zone even when its sample cannot be found.
  const std::string sample = folder + "/missing.wav";
  testing_support::writeFile(folder + "/Lead.xml",
                             "<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>VarnixPlayer 0000ABCD"
                             "</originator><region id=\"0\" name=\"Lead\"><filename>" +
                                 sample + "</filename></region></vst-xml>");
  testing_support::writeFile(folder + "/Notes.xml", "<?xml version=\"1.0\"?><notes><note>buy strings</note></notes>");
  testing_support::writeFile(folder + "/Plain.xml", "no markup at all");
  // Queued before the command runs, as the command takes its files from this dialog. Of the three,
  // one is a real document, one is XML of another kind and one is not XML at all.
  hl::answerFileDialog({true, {folder + "/Lead.xml", folder + "/Notes.xml", folder + "/Plain.xml"}, -1, {}});
  ScriptedAlerts alerts;
  WatchedCommands commands(nullptr, *c.editor);
  commands.convertXmlToProgramFiles(nullptr);
  EXPECT_TRUE(hl::checkAnswersUsed());
  EXPECT_EQ(testing_support::readFile(existing), existingBytes);
  std::vector<std::string> made;
  // Collects the program files other than the one that was there before, since the new name is not
  // known in advance beyond its beginning.
  for (const std::string& n : names())
    if (n.size() > 4 && n.substr(n.size() - 4) == ".fxp" && n != "Lead.fxp") made.push_back(n);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].rfind("Lead", 0), 0u);
  // The new file is a program of the document's one zone.
  ProgramNode* loaded = c.instrument->programAt(5);
  ASSERT_TRUE(c.instrument->loadProgramFile(VstPath((folder + "/" + made[0]).c_str()), loaded, false));
  EXPECT_EQ(loaded->getZoneCount(), 1);
  EXPECT_TRUE(commands.titles.empty());
  // Nothing picked: nothing happens.
  hl::answerFileDialog({false, {}, -1, {}});
  commands.convertXmlToProgramFiles(nullptr);
  // The first program, the three XML files and the one converted program; the dismissed dialog
  // added nothing.
  EXPECT_EQ(names().size(), 5u);
}

TEST_F(BatchProgramCommandsTest, ACategoryGoesThroughTheNodeAndIntoEveryProgramFileBelowAFolderNotABank) {
  const std::string single = program("Single.fxp");
  const std::vector<std::string> below = {program("Kit/a.fxp"), program("Kit/Sub/b.fxp")};
  const std::string bankFile = bank("Kit/Sub/All.fxb");
  const std::string bankBytes = testing_support::readFile(bankFile);
  ImportList selection;
  // The references are kept to the end of the test because both assignments use the same
  // selection.
  CmRef<BrowserNode> fileNodeRef = fileNode(single);
  CmRef<BrowserNode> folderRef = folderNode(folder + "/Kit");
  selection.add(fileNodeRef.get());
  selection.add(folderRef.get());
  WatchedCommands commands(nullptr, *c.editor);
  const ProgramCategoryRef bass{3, 2};
  commands.assignCategory(&selection, bass);
  EXPECT_EQ(categoryOf(single), 302);
  for (const std::string& p : below) EXPECT_EQ(categoryOf(p), 302) << p;
  EXPECT_EQ(testing_support::readFile(bankFile), bankBytes);
  // One progress window serves the whole selection, the single file and the folder alike.
  ASSERT_EQ(commands.titles.size(), 1u);
  EXPECT_EQ(commands.titles[0], "Assigning FXP Files to Category: Bass - A.Bass");
  EXPECT_EQ(commands.texts.front(), commands.titles[0]);
  // A node in the selection is shown by its name without the extension, whereas files found below
  // a folder are shown with theirs.
  EXPECT_EQ(commands.texts[1], "Single");
  // Cancelled at the first file below the folder: the second keeps its category.
  const ProgramCategoryRef other{1, 0};
  WatchedCommands cancelled(nullptr, *c.editor);
  // "Single" does not count towards the limit, so the cancel falls on the first file of the
  // folder. That file still gets category 1,0, read back as 100, and the other keeps 302.
  cancelled.cancelAfter = 1;
  cancelled.assignCategory(&selection, other);
  int32_t changed = 0;
  for (const std::string& p : below) changed += categoryOf(p) == 100 ? 1 : 0;
  EXPECT_EQ(changed, 1);
}

}  // namespace
