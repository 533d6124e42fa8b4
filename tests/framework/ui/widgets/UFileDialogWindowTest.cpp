// The framework's file dialog on the headless layer: what a folder lists (hidden names left out,
// folders first, a link that leads nowhere), the filters' patterns, its look against a golden,
// and the headless layer's scripted answers, which it leaves in place.
#include "framework/ui/widgets/UFileDialogWindow.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace switch_test;

// Every file of the tree gets this time (2026-03-01 12:00 UTC) and a size of its own.
constexpr time_t kStamp = 1772366400;

void writeStamped(const std::string& path, size_t size) {
  testing_support::writeFile(path, std::string(size, 'x'));
  const timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class FileDialogWindowTest : public SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    UScheme::loadProcessDefaults();  // the system's colours: labels, fields and text differ
    const char* zone = std::getenv("TZ");
    oldZone = zone ? zone : "";
    hadZone = zone != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    root = testing_support::makeTempFolder("files");
    writeStamped(root + "/Zebra.wav", 2048);
    writeStamped(root + "/alpha take.wav", 12);
    writeStamped(root + "/\xC3\xA9t\xC3\xA9 100%.aif", 3 * 1024 * 1024);
    writeStamped(root + "/notes.txt", 5);
    writeStamped(root + "/.hidden.wav", 1);
    writeStamped(root + "/Loops/keep", 1);
    writeStamped(root + "/drums/keep", 1);
    const timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
    for (const char* folder : {"/Loops", "/drums"}) utimensat(AT_FDCWD, (root + folder).c_str(), times, 0);
    ASSERT_EQ(symlink((root + "/gone").c_str(), (root + "/dangling.wav").c_str()), 0);
  }
  void TearDown() override {
    if (hadZone)
      setenv("TZ", oldZone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    SwitchFixture::TearDown();
  }
  std::string root, oldZone;
  bool hadZone = false;
};

TEST_F(FileDialogWindowTest, AFolderListsFoldersFirstByNameWithoutHiddenEntries) {
  std::vector<UFileDialogEntry> entries;
  std::string error;
  ASSERT_TRUE(UFileDialogWindow::readFolder(root, entries, error));
  std::vector<std::string> names;
  for (const UFileDialogEntry& e : entries) names.push_back(e.folder ? e.name + "/" : e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"drums/", "Loops/", "alpha take.wav", "dangling.wav", "notes.txt",
                                             "Zebra.wav", "\xC3\xA9t\xC3\xA9 100%.aif"}));
  // The link that leads nowhere has no size or date to show.
  EXPECT_FALSE(entries[3].known);
  EXPECT_EQ(entries[2].size, 12);
  EXPECT_FALSE(UFileDialogWindow::readFolder(root + "/gone", entries, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(entries.empty());
}

TEST_F(FileDialogWindowTest, FilterPatternsMatchByWordIgnoringCase) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  };
  const Case cases[] = {
      {"take.wav", "*.wav", true},        {"take.WAV", "*.wav", true},      {"take.aif", "*.wav;*.aif", true},
      {"take.aif", "*.wav; *.aif ", true}, {"take.txt", "*.wav;*.aif", false}, {"README", "*.*", true},
      {"README", "*", true},               {"take.wav", "", false},          {"a.wav.txt", "*.wav", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UFileDialogWindow::matchesPatterns(c.name, c.patterns), c.matches) << c.name << " / " << c.patterns;
}

// Tests tests/data/golden/prompts/file-save.png: the save dialog over the tree, one file picked.
TEST_F(FileDialogWindowTest, TheSaveDialogMatchesItsGolden) {
  ui::FileDialogRequest request;
  request.mode = ui::FileDialogMode::Save;
  request.title = "Save Sample";
  request.folder = root;
  request.filters = {{"Audio (.wav,.aif)", "*.wav;*.aif"}, {"Any Type (*.*)", "*.*"}};
  CmRef<UFileDialogWindow> dialog(new UFileDialogWindow(request, nullptr));
  ASSERT_EQ(dialog->getFolder(), root);
  dialog->getList()->selectRow(dialog->rowOf("alpha take.wav"));
  ASSERT_TRUE(dialog->open());
  drain();
  ui::Surface shown = hl::capture(dialog->getHandle());
  // The folder line names the test's own temporary folder: only the rest is compared.
  const int32_t top = dialog->getUpButton()->getFrame().bottom + 2;
  const int32_t width = shown.width(), height = shown.height() - top;
  ui::Surface part = ui::Surface::make(width, height, 32, false, {}, 32);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) part.setValue(x, y, shown.rgbAt(x, y + top) & 0xFFFFFF);
  EXPECT_TRUE(ui_test::matchesGolden(part, "prompts/file-save", 0, 0.0));
  dialog->close();
}

TEST_F(FileDialogWindowTest, TheHeadlessLayerKeepsItsScriptedAnswers) {
  hl::answerFileDialog({true, {root + "/notes.txt"}, -1, {}});
  ui::FileDialogRequest request;
  request.folder = root;
  const ui::FileDialogResult result = ui::runFileDialog(request);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.paths, (std::vector<std::string>{root + "/notes.txt"}));
  EXPECT_EQ(UFileDialogWindow::getCurrent(), nullptr);
}

}  // namespace
