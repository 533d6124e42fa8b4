// The editor's content file export on the real player, over a fake content file system: the
// samples other content files hold, the archive's information and dialog, what the export writes
// into the archive, and the file of an export that wrote nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/ZoneRange.h"
#include "platform/ui/Headless.h"
#include "support/VstPath.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/browser/FakeContentSystem.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "editor/commands/EditorCommandTexts.h"
#include "tests/editor/CommandFixture.h"

namespace content_export_test {
namespace {

using command_fixture::Commands;
using content_test::FakeContentSystem;
namespace hl = plat::ui::headless;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A zone whose sample lies at the path (inside a content file, or a file of the test's).
Zone* zoneOn(ProgramNode* node, int key, const std::string& path) {
  Zone* zone = Commands::addZone(node, key, key, "Zone");
  VstPath sample(path.c_str());
  zone->changeSamplePath(&sample);
  return zone;
}

// The player and the fake content over the test's content file system, which makes the archives.
class VarnixEditorCommandsContent : public content_test::ContentFileSystemTest {
 protected:
  void SetUp() override {
    ContentFileSystemTest::SetUp();
    content.builder = files;
  }
  // Two content files of the library, whose samples an export cannot take along.
  void mountTwo() {
    content.files = {{"/content/Drums.vxb", "DRUMS", "Drum Set One"}, {"/content/Keys.vxb", "KEYS", "Keys Two"}};
  }
  // What a built content file holds at the inner path, read through a mount of it.
  std::string inside(const std::string& archive, const char* inner) {
    CmStr mounted;
    if (!files->mount(FNPath(archive.c_str(), FPath::kFile), mounted, false)) return "<not mounted>";
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, mounted.text(), inner);
    std::string bytes = readThrough(address.text());
    files->unmount(mounted.text());
    return bytes;
  }

  Commands c;
  FakeContentSystem content;
};

TEST_F(VarnixEditorCommandsContent, SamplesOfOtherContentFilesListEachContentFileOnce) {
  mountTwo();
  const std::string own = folder + "/own.wav";
  ASSERT_TRUE(sample_files::writeWav(own, sample_files::sine(200)));
  zoneOn(c.program, 36, "archive://DRUMS/Kick.wav");
  zoneOn(c.program, 38, own);
  ProgramNode* layer = c.program->createChild();
  zoneOn(layer, 40, "archive://KEYS/C3.wav");
  zoneOn(c.instrument->programAt(7), 42, "archive://DRUMS/Snare.wav");
  std::vector<std::string> names;
  EXPECT_EQ(c.editor->countForeignSamples(c.instrument->getRootNode(), names), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"Drum Set One", "Keys Two"}));

  // "Cancel" ends the export before anything is made.
  alerts.script({2});
  hl::answerFileDialog({true, {folder + "/Set.vxb"}, -1, {}});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Save Content File"));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0],
            "Warning: You are trying to create a VarnixPlayer Content File which requires 3 Sample(s) of other Content "
            "File(s). These Samples cannot be exported! Do you want to continue?\n\nDependencies: \nDrum Set One\nKeys "
            "Two");
  EXPECT_TRUE(content.infoDialogs.empty());
  EXPECT_TRUE(content.created.empty());
  EXPECT_TRUE(hl::checkAnswersUsed());
}

// After "Ok" the program goes in all the same: its own sample copied, the other content file's
// sample left where it lies.
TEST_F(VarnixEditorCommandsContent, AProgramWithSamplesOfAnotherContentFileIsExportedPointingIntoIt) {
  mountTwo();
  const std::string tone = folder + "/tone.wav";
  ASSERT_TRUE(sample_files::writeWav(tone, sample_files::sine(200)));
  c.editor->clearAllPrograms();
  ProgramNode* mixed = c.instrument->programAt(0);
  mixed->setName("Mixed");
  zoneOn(mixed, 36, "archive://DRUMS/Kick.wav");
  zoneOn(mixed, 60, tone);
  const std::string file = folder + "/Set.vxb";
  alerts.script({1});
  hl::answerFileDialog({true, {file}, -1, {}});
  EXPECT_TRUE(c.editor->saveContentFile(true));
  ASSERT_EQ(content.programs.size(), 1u);
  EXPECT_EQ(editor_texts::fileNameOf(content.programs[0]), "Mixed.fxp");
  EXPECT_EQ(inside(file, "Samples/Mixed/tone.wav"), testing_support::readFile(tone));
  // The exported program, loaded again, still takes the kick from the other content file.
  const std::string exported = folder + "/exported.fxp";
  testing_support::writeFile(exported, inside(file, "Mixed.fxp"));
  ProgramNode* again = c.instrument->programAt(9);
  ASSERT_TRUE(c.instrument->loadProgramFile(VstPath(exported.c_str()), again, false));
  ASSERT_EQ(again->getZoneCount(), 2);
  std::vector<std::string> paths;
  for (int32_t z = 0; z < again->getZoneCount(); ++z) paths.emplace_back(again->zoneAt(z)->samplePath->textPointer());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "archive://DRUMS/Kick.wav"), paths.end());
  // The instrument's own program is untouched by the export.
  EXPECT_STREQ(mixed->zoneAt(0)->samplePath->textPointer(), "archive://DRUMS/Kick.wav");
}

TEST_F(VarnixEditorCommandsContent, TheChannelsProgramsGoIntoTheArchiveWithTheirSamples) {
  const std::string tone = folder + "/tone.wav";
  ASSERT_TRUE(sample_files::writeWav(tone, sample_files::sine(200)));
  c.editor->clearAllPrograms();
  ProgramNode* played = c.instrument->programAt(0);
  played->setName("Played");
  zoneOn(played, 60, tone);
  // No channel plays slot 100: a content file of the 16 channels leaves it out.
  ProgramNode* unplayed = c.instrument->programAt(100);
  unplayed->setName("Unplayed");
  zoneOn(unplayed, 62, tone);
  const std::string file = folder + "/Set.vxb";
  hl::answerFileDialog({true, {file}, -1, {}});
  EXPECT_TRUE(c.editor->saveContentFile(true));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Archive Export successfully!"});
  ASSERT_FALSE(hl::fileDialogs().empty());
  EXPECT_EQ(hl::fileDialogs().back().title, "Save VarnixPlayer Content File (only 16 CH Programs)...");
  EXPECT_EQ(content.infoDialogs, std::vector<std::string>{"Save VarnixPlayer Content File (only 16 CH Programs)... | 1 | "
                                                          "Created with VarnixPlayer 3"});
  EXPECT_EQ(content.created, std::vector<std::string>{file});
  ASSERT_EQ(content.programs.size(), 1u);
  EXPECT_EQ(editor_texts::fileNameOf(content.programs[0]), "Played.fxp");
  EXPECT_TRUE(content.infoWritten);
  EXPECT_EQ(content.closed, 1);
  // The built file: the program, its sample below "Samples", the bank a content file's loader
  // takes, and the information.
  EXPECT_EQ(inside(file, "Played.fxp").substr(0, 4), "CcnK");
  EXPECT_EQ(inside(file, "Samples/Played/tone.wav"), testing_support::readFile(tone));
  EXPECT_EQ(inside(file, "all.fxb").substr(0, 4), "CcnK");
  EXPECT_EQ(inside(file, "Unplayed.fxp"), "<closed>");
  EXPECT_NE(inside(file, "archive.xml").find("Created with VarnixPlayer 3"), std::string::npos);

  // The next export starts in the folder of this one, and a full editor gets the full dialog.
  content.fullEditing = true;
  content.confirmInfo = false;
  hl::answerFileDialog({true, {folder + "/Other.vxb"}, -1, {}});
  EXPECT_FALSE(c.editor->saveContentFile(false));
  EXPECT_EQ(hl::fileDialogs().back().folder, folder);
  EXPECT_EQ(content.infoDialogs.back(), "Save VarnixPlayer Content File... | 3 | Created with VarnixPlayer 3");
  EXPECT_EQ(content.created.size(), 1u);
}

TEST_F(VarnixEditorCommandsContent, AnExportThatWritesNoProgramRemovesTheFile) {
  c.editor->clearAllPrograms();
  const std::string file = folder + "/Empty.vxb";
  hl::answerFileDialog({true, {file}, -1, {}});
  EXPECT_FALSE(c.editor->saveContentFile(false));
  EXPECT_EQ(content.created, std::vector<std::string>{file});
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.front(), "There was nothing to archive!");
  EXPECT_EQ(content.closed, 1);
  EXPECT_FALSE(exists(file));
}

TEST(VarnixEditorCommandsSample, ReplacingAsksWithTheZonesNamesAndTellsAFileItCannotRead) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("replace");
  const std::string first = folder + "/first.wav";
  const std::string second = folder + "/second.wav";
  ASSERT_TRUE(sample_files::writeWav(first, sample_files::sine(300)));
  ASSERT_TRUE(sample_files::writeWav(second, sample_files::sine(400)));
  Zone* zone = zoneOn(c.program, 48, first);
  zone->setName("Lead");
  Zone* sharing = zoneOn(c.instrument->programAt(3), 50, first);
  zone->setPlayRange(10.0, 100.0, 0);
  ScriptedAlerts alerts;
  hl::answerFileDialog({true, {second}, -1, {}});
  EXPECT_TRUE(c.editor->locateOrReplaceSample(zone, false, false, true));
  EXPECT_EQ(hl::fileDialogs().back().title, "Replace \"first.wav\" (Lead) with");
  EXPECT_STREQ(zone->samplePath->textPointer(), second.c_str());
  EXPECT_STREQ(sharing->samplePath->textPointer(), second.c_str());
  EXPECT_EQ(zone->sampleStart, 0.0);
  EXPECT_TRUE(alerts.shown.empty());

  const std::string text = folder + "/notes.txt";
  testing_support::writeFile(text, "no sound");
  hl::answerFileDialog({true, {text}, -1, {}});
  EXPECT_FALSE(c.editor->locateOrReplaceSample(zone, false, false, false));
  EXPECT_EQ(hl::fileDialogs().back().title, "Replace \"second.wav\" (second) with");
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Cannot Replace second with this File:\n" + text + " !"});
  // The refused file changes nothing: the zone keeps its name and goes on playing its sample.
  EXPECT_STREQ(zone->name, "second");
  EXPECT_STREQ(zone->samplePath->textPointer(), second.c_str());
  EXPECT_TRUE(zone->isSampleReady());
  EXPECT_TRUE(hl::checkAnswersUsed());
}

}  // namespace
}  // namespace content_export_test
