// Finding samples whose files moved, on the real player: the search after a program or bank was
// loaded, from a content file and from a folder on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "platform/ui/Headless.h"
#include "platform/vst/VstTypes.h"
#include "framework/ui/windows/platform/UController.h"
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
  Zone* zone = Commands::addZone(c.program, 36, 40, "Lost");
  VstPath missing(path);
  zone->changeSamplePath(&missing);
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
    ScriptedAlerts alerts({1});
    EXPECT_EQ(c.editor->searchAfterLoad("archive://Pack/Programs/Grand.fxp", false), 0);
    EXPECT_EQ(alerts.shown, std::vector<std::string>{"Some Audio File(s) could not be found (1 samples).\n"
                                                     "Content File seems to be broken!"});
  }
  pool->setInt("import", "DontAskForSearch", 1);
}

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
  zone->samplePath->getTextOrEmpty(text);
  EXPECT_EQ(std::string(text), folder + "/Grand/lost.wav");
  // The search's progress window is gone again.
  EXPECT_EQ(UController::instance->getModalWindow(), nullptr);
}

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
  c.instrument->getSampleManager()->setSamplesMissing(true);
  ScriptedAlerts alerts;
  // Cancelled, the folder dialog leaves everything as it was.
  hl::answerFileDialog({false, {}, -1, {}});
  EXPECT_TRUE(c.editor->searchSamples(zone, false));
  EXPECT_TRUE(c.instrument->getSampleManager()->areSamplesMissing());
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
  pool->setInt("search", "DontAskForExtensionSwap", 0);
}

// ---- The host's sample editor --------------------------------------------------------------------

TEST(VarnixEditorSampleSearch, EditInHostSendsTheZonesDescriptionEscaped) {
  Commands c;
  Zone* zone = Commands::addZone(c.program, 36, 40, "Kick <1> & \"2\"");
  VstPath path("/samples/a&b.wav");
  zone->changeSamplePath(&path);
  const int32_t before = c.player.host.countOf(audioMasterEditFile);
  ASSERT_TRUE(c.editor->editInHost(zone));
  ASSERT_EQ(c.player.host.countOf(audioMasterEditFile), before + 1);
  const std::string text = c.player.host.lastOf(audioMasterEditFile)->text;
  EXPECT_EQ(text.rfind("<vst-xml version=\"1.0\">", 0), 0u) << text;
  EXPECT_NE(text.find("<originator>Varnix</originator>"), std::string::npos) << text;
  EXPECT_NE(text.find("Kick &lt;1&gt; &amp; &quot;2&quot;"), std::string::npos) << text;
  EXPECT_NE(text.find("<filename>/samples/a&amp;b.wav</filename>"), std::string::npos) << text;
  EXPECT_EQ(text.find("a&b"), std::string::npos) << text;
  EXPECT_NE(text.find("</vst-xml>"), std::string::npos) << text;
  // A zone without a file writes no description: nothing goes to the host.
  Zone* empty = Commands::addZone(c.program, 50, 52, "Empty");
  EXPECT_FALSE(c.editor->editInHost(empty));
  EXPECT_FALSE(c.editor->editInHost(nullptr));
  EXPECT_EQ(c.player.host.countOf(audioMasterEditFile), before + 1);
}

}  // namespace
}  // namespace editor_search_test
