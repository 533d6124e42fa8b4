// Finding samples whose files moved, on the real player: the search after a program or bank was
// loaded, from a content file and from a folder on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/ZoneRange.h"
#include "framework/runtime/FDefaultPool.h"
#include "platform/ui/Headless.h"
#include "platform/vst/VstTypes.h"
#include "framework/ui/windows/controller/UController.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"

namespace editor_search_test {
namespace {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

// A zone whose file a load did not find.
Zone* lostZone(Commands& c, const char* path) {
  // The name "Lost" matters to the folder search test below: its dialog title is expected to show
  // the zone's name in brackets after the file name.
  Zone* zone = Commands::addZone(c.program, 36, 40, "Lost");
  VstPath missing(path);
  zone->changeSamplePath(&missing);
  // The zone is made by hand and no load runs for it, so the flag is set here; or-ing it in keeps
  // the zone's other state bits.
  zone->stateFlags |= Zone::kSampleWanted;
  return zone;
}

TEST(VarnixEditorSampleSearch, AContentFileWithMissingSamplesIsBrokenWhateverTheSettingSays) {
  Commands c;
  lostZone(c, "archive://Pack/Samples/lost.wav");
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  for (int32_t dontAsk : {0, 1}) {
    pool->setInt("import", "DontAskForSearch", dontAsk);
    // Made afresh in each pass, so that shown holds this pass's alerts alone and can be compared
    // with a list of exactly one.
    ScriptedAlerts alerts({1});
    EXPECT_EQ(c.editor->searchAfterLoad("archive://Pack/Programs/Grand.fxp", false), 0);
    EXPECT_EQ(alerts.shown, std::vector<std::string>{"Some Audio File(s) could not be found (1 samples).\n"
                                                     "Content File seems to be broken!"});
  }
  pool->setInt("import", "DontAskForSearch", 1);
}

// Grand.fxp is never written: its path alone must lead the search to the folder Grand beside it.
// Only the file name links the zone's old path, /nowhere/lost.wav, to the file found there.
TEST(VarnixEditorSampleSearch, WithoutTheQuestionMissingSamplesAreFoundBesideTheLoadedFile) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("searchafterload");
  std::filesystem::create_directories(folder + "/Grand");
  ASSERT_TRUE(sample_files::writeWav(folder + "/Grand/lost.wav", sample_files::sine(500)));
  Zone* zone = lostZone(c, "/nowhere/lost.wav");
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  pool->setInt("import", "DontAskForSearch", 1);
  ScriptedAlerts alerts;
  EXPECT_EQ(c.editor->searchAfterLoad((folder + "/Grand.fxp").c_str(), false), 1);
  EXPECT_TRUE(alerts.shown.empty());
  char text[VstPath::kBufferSize] = {};
  // A result of 1 does not show which file was taken, so the zone's own path is read back: it must
  // have been rewritten to the new place.
  zone->samplePath->getTextOrEmpty(text);
  EXPECT_EQ(std::string(text), folder + "/Grand/lost.wav");
  // The search's progress window is gone again.
  EXPECT_EQ(UController::instance->getModalWindow(), nullptr);
}

// The file lies two levels below the chosen folder, so the search has to descend. searchSamples
// returns true both when the dialog is cancelled and when the file is found, and false for a null
// zone, so the zone's path and the missing flag tell the outcomes apart.
TEST(VarnixEditorSampleSearch, TheFolderSearchFindsTheZonesFileInTheChosenFolder) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("foldersearch");
  std::filesystem::create_directories(folder + "/deep/er");
  ASSERT_TRUE(sample_files::writeWav(folder + "/deep/er/lost.wav", sample_files::sine(500)));
  Zone* zone = lostZone(c, "/nowhere/lost.wav");
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  pool->setInt("search", "DontAskForExtensionSwap", 1);
  pool->setInt("search", "SearchWithExtensionSwap", 0);
  // Set by hand, as lostZone does not touch the manager; otherwise the checks that a cancel keeps
  // the flag and a find clears it would have nothing to show.
  c.instrument->getSampleManager()->setSamplesMissing(true);
  ScriptedAlerts alerts;
  // Cancelled, the folder dialog leaves everything as it was.
  hl::answerFileDialog({false, {}, -1, {}});
  EXPECT_TRUE(c.editor->searchSamples(zone, false));
  EXPECT_TRUE(c.instrument->getSampleManager()->areSamplesMissing());
  // The answer has to be queued before the call, because the dialog opens and is answered inside
  // searchSamples.
  hl::answerFileDialog({true, {folder}, -1, {}});
  EXPECT_TRUE(c.editor->searchSamples(zone, false));
  EXPECT_TRUE(hl::checkAnswersUsed());
  ASSERT_FALSE(hl::fileDialogs().empty());
  EXPECT_EQ(hl::fileDialogs().back().title, "Search \"lost.wav\" (Lost) in");
  char text[VstPath::kBufferSize] = {};
  zone->samplePath->getTextOrEmpty(text);
  EXPECT_EQ(std::string(text), folder + "/deep/er/lost.wav");
  EXPECT_FALSE(c.instrument->getSampleManager()->areSamplesMissing());
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(UController::instance->getModalWindow(), nullptr);
  EXPECT_FALSE(c.editor->searchSamples(nullptr, false));
  // The pool is reached through a static instance, not the fixture, so a value left here could
  // reach later tests.
  pool->setInt("search", "DontAskForExtensionSwap", 0);
}

TEST(VarnixEditorSampleSearch, TheRepairSearchesTheSamplesOfTheFileItRepairsAndNoOthers) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  const std::string folder = testing_support::makeTempFolder("repairsearch");
  // A program file whose sample has moved since into the folder named after the file.
  ProgramNode* spare = c.instrument->programAt(127);
  // The slot is emptied first so that the saved file holds only the sample imported below; the
  // count of one zone at the end relies on it.
  spare->clear(false);
  std::filesystem::create_directories(folder + "/old");
  ASSERT_TRUE(sample_files::writeWav(folder + "/old/take.wav", sample_files::sine(500)));
  VstPath sample((folder + "/old/take.wav").c_str());
  int32_t status = 0;
  spare->importSample(&sample, ZoneRange(60, 60, 0, 127), false, status, true);
  const std::string file = folder + "/Moved.fxp";
  // The file is saved while the sample still lies in old, so it records that path; the rename
  // afterwards makes the path stale. Clearing the slot in between leaves the file as the one place
  // that names the sample.
  ASSERT_TRUE(c.instrument->saveProgramFile(VstPath(file.c_str()), spare));
  spare->clear(false);
  std::filesystem::create_directories(folder + "/Moved");
  std::filesystem::rename(folder + "/old/take.wav", folder + "/Moved/take.wav");
  // One of the instrument's own zones is missing too, and a file of its name lies there as well.
  Zone* own = lostZone(c, "/nowhere/own.wav");
  // This file is a bait: a repair that also searched the instrument's own zones would find it and
  // change the path of own, which is checked below to be still /nowhere/own.wav.
  ASSERT_TRUE(sample_files::writeWav(folder + "/Moved/own.wav", sample_files::sine(500)));
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  pool->setInt("import", "DontAskForSearch", 1);

  hl::answerFileDialog({true, {file}, -1, {}});
  ScriptedAlerts alerts({1});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Repair FXP"));
  EXPECT_TRUE(hl::checkAnswersUsed());
  EXPECT_EQ(alerts.shown.size(), 1u);  // the question before the repair
  EXPECT_EQ(Commands::pathOf(own), "/nowhere/own.wav");
  // After the command the sample manager must walk from its own root again, or later walks would
  // start in another tree.
  EXPECT_EQ(c.instrument->getSampleManager()->walkRoot(), c.instrument->getSampleManager()->getRoot());

  // The rewritten file names the sample where the search found it (the folder is gone again, so a
  // load finds nothing more).
  std::filesystem::remove_all(folder + "/Moved");
  ASSERT_TRUE(c.instrument->loadProgramFile(VstPath(file.c_str()), spare, false));
  // One zone means that the repair wrote the take alone and did not carry the instrument's own
  // missing zone into the file.
  ASSERT_EQ(spare->getZoneCount(), 1);
  EXPECT_EQ(Commands::pathOf(spare->zoneAt(0)), folder + "/Moved/take.wav");
  spare->clear(false);
  c.player.close();
}

// ---- The host's sample editor --------------------------------------------------------------------

TEST(VarnixEditorSampleSearch, EditInHostSendsTheZonesDescriptionEscaped) {
  Commands c;
  Zone* zone = Commands::addZone(c.program, 36, 40, "Kick <1> & \"2\"");
  VstPath path("/samples/a&b.wav");
  zone->changeSamplePath(&path);
  // Counted beforehand, so that the test depends only on the calls that editInHost adds.
  const int32_t before = c.player.host.countOf(audioMasterEditFile);
  ASSERT_TRUE(c.editor->editInHost(zone));
  ASSERT_EQ(c.player.host.countOf(audioMasterEditFile), before + 1);
  const std::string text = c.player.host.lastOf(audioMasterEditFile)->text;
  // rfind with position 0 can match only at the very start, so this checks that the text begins
  // with the header.
  EXPECT_EQ(text.rfind("<vst-xml version=\"1.0\">", 0), 0u) << text;
  EXPECT_NE(text.find("<originator>Varnix</originator>"), std::string::npos) << text;
  EXPECT_NE(text.find("Kick &lt;1&gt; &amp; &quot;2&quot;"), std::string::npos) << text;
  EXPECT_NE(text.find("<filename>/samples/a&amp;b.wav</filename>"), std::string::npos) << text;
  // A bare ampersand is not well-formed in XML, so the raw path must not appear anywhere, not even
  // beside an escaped copy.
  EXPECT_EQ(text.find("a&b"), std::string::npos) << text;
  EXPECT_NE(text.find("</vst-xml>"), std::string::npos) << text;
  // A zone without a file writes no description: nothing goes to the host.
  Zone* empty = Commands::addZone(c.program, 50, 52, "Empty");
  EXPECT_FALSE(c.editor->editInHost(empty));
  EXPECT_FALSE(c.editor->editInHost(nullptr));
  // Still one more than before: neither the zone without a file nor the null zone reached the
  // host.
  EXPECT_EQ(c.player.host.countOf(audioMasterEditFile), before + 1);
}

}  // namespace
}  // namespace editor_search_test
