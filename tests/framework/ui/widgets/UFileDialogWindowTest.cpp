// The framework's file dialog on the headless layer: what a folder lists (hidden names left out
// unless asked for, folders first, a link that leads nowhere), the filters' patterns, the name
// field of the open modes, its look against a golden, and the headless layer's scripted answers,
// which it leaves in place.
#include "framework/ui/widgets/UFileDialogWindow.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UMatrixView.h"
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
    writeStamped(root + "/.config/settings.wav", 1);
    writeStamped(root + "/Loops/keep", 1);
    writeStamped(root + "/drums/keep", 1);
    const timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
    for (const char* folder : {"/Loops", "/drums", "/.config"}) utimensat(AT_FDCWD, (root + folder).c_str(), times, 0);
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
  // Asked for, the hidden ones come too, in their place; the folder itself and its parent never.
  ASSERT_TRUE(UFileDialogWindow::readFolder(root, entries, error, true));
  names.clear();
  for (const UFileDialogEntry& e : entries) names.push_back(e.folder ? e.name + "/" : e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".config/", "drums/", "Loops/", ".hidden.wav", "alpha take.wav", "dangling.wav",
                                             "notes.txt", "Zebra.wav", "\xC3\xA9t\xC3\xA9 100%.aif"}));
}

// The open modes have the save dialog's name field: a name or a path typed there (a folder's
// goes to the folder, "~" starts at home), a row's name once picked; "Show hidden" lists the dot
// entries, which a typed path reaches either way.
TEST_F(FileDialogWindowTest, TheOpenModesTakeATypedNameOrPathAndShowHiddenEntriesWhenAsked) {
  const auto typeName = [](UFileDialogWindow& dialog, const std::string& text) {
    ASSERT_NE(dialog.getNameField(), nullptr);
    dialog.getNameField()->setText(text.c_str());
  };
  for (const ui::FileDialogMode mode : {ui::FileDialogMode::Open, ui::FileDialogMode::OpenMultiple}) {
    SCOPED_TRACE(mode == ui::FileDialogMode::Open ? "open" : "open several");
    ui::FileDialogRequest request;
    request.mode = mode;
    request.folder = root;
    request.filters = {{"Audio (.wav,.aif)", "*.wav;*.aif"}};
    {
      CmRef<UFileDialogWindow> dialog(new UFileDialogWindow(request, nullptr));
      ASSERT_NE(dialog->getHiddenBox(), nullptr);
      EXPECT_EQ(dialog->rowOf(".hidden.wav"), -1);
      EXPECT_EQ(dialog->rowOf(".config"), -1);
      // A folder typed by name, then one by a hidden path.
      typeName(*dialog, "Loops");
      EXPECT_FALSE(dialog->accept());
      EXPECT_EQ(dialog->getFolder(), root + "/Loops");
      typeName(*dialog, root + "/.config/");
      EXPECT_FALSE(dialog->accept());
      EXPECT_EQ(dialog->getFolder(), root + "/.config");
      ASSERT_GE(dialog->rowOf("settings.wav"), 0);
      // A name that is nowhere keeps the dialog open and says so.
      typeName(*dialog, "missing.wav");
      EXPECT_FALSE(dialog->accept());
      EXPECT_NE(dialog->getErrorText().find(root + "/.config/missing.wav"), std::string::npos) << dialog->getErrorText();
      EXPECT_FALSE(dialog->getResult().accepted);
      typeName(*dialog, "../notes.txt");
      EXPECT_TRUE(dialog->accept());
      EXPECT_EQ(dialog->getResult().paths, (std::vector<std::string>{root + "/.config/../notes.txt"}));
    }
    {
      // "Show hidden", and a picked folder row's name in the field, which OK enters.
      CmRef<UFileDialogWindow> dialog(new UFileDialogWindow(request, nullptr));
      UKeyCode space;
      space.virtualKey = UKeyCode::kSpace;
      ASSERT_TRUE(dialog->getHiddenBox()->keyDown(space));  // as the user ticks it
      EXPECT_TRUE(dialog->isShowingHidden());
      ASSERT_GE(dialog->rowOf(".hidden.wav"), 0);
      ASSERT_GE(dialog->rowOf(".config"), 0);
      dialog->getList()->selectRow(dialog->rowOf(".config"));
      CmStr shown;
      dialog->getNameField()->getText(shown);
      EXPECT_STREQ(shown.text(), ".config");
      EXPECT_FALSE(dialog->accept());
      EXPECT_EQ(dialog->getFolder(), root + "/.config");
      dialog->setShowHidden(false);
      EXPECT_FALSE(dialog->getHiddenBox()->isOn());
      dialog->showFolder(root);
      EXPECT_EQ(dialog->rowOf(".hidden.wav"), -1);
      // A file row picked is the answer, as before.
      dialog->getList()->selectRow(dialog->rowOf("Zebra.wav"));
      EXPECT_TRUE(dialog->accept());
      EXPECT_EQ(dialog->getResult().paths, (std::vector<std::string>{root + "/Zebra.wav"}));
    }
  }
  // "~" is the home folder.
  const char* home = std::getenv("HOME");
  const std::string oldHome = home ? home : "";
  setenv("HOME", root.c_str(), 1);
  ui::FileDialogRequest request;
  request.folder = root + "/drums";
  CmRef<UFileDialogWindow> dialog(new UFileDialogWindow(request, nullptr));
  typeName(*dialog, "~/Zebra.wav");
  EXPECT_TRUE(dialog->accept());
  EXPECT_EQ(dialog->getResult().paths, (std::vector<std::string>{root + "/Zebra.wav"}));
  if (home)
    setenv("HOME", oldHome.c_str(), 1);
  else
    unsetenv("HOME");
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
