// The file selector over the headless script and the stand-in helper program: its filters and
// preselection, results and "FileSelector" messages, the replace question, remembered folders and
// position, the folder dialog's Create, and a running helper as a native modal dialog.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UWindowDisabler.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// The embedded view: each "FileSelector" message as "Type" and the path or type it carries.
class SelectorSpyView final : public UView {
 public:
  SelectorSpyView() : UView(URectCoords{0, 0, 300, 60}, "Preview") {}
  // Writes each message as one line that the tests can compare, such as "NewSelectedPath folder
  // /x" or "NewFileType type AIFF". Messages other than "FileSelector" go on to the base class.
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("FileSelector")) return UView::handleMessage(message);
    std::string line = message.getString("Type") ? message.getString("Type") : "?";
    // The cast yields null when the message carries no path or another kind of object, and the
    // line then stays at the type alone.
    if (auto* path = dynamic_cast<FPath*>(message.getObject("SelectedPath")))
      line += std::string(" ") + (path->isFolder() ? "folder " : "") + FNFileSystem::nativeText(*path) + (path->isVisible() ? "" : " hidden");
    if (auto* type = dynamic_cast<FFileType*>(message.getObject("FileType"))) line += std::string(" type ") + type->getName();
    heard.push_back(line);
    // Embedded: the one added window holds this view.
    UAddedWindow* added = UAddedWindow::getCurrent();
    // Combined with its earlier value, so a single message heard outside the added window leaves
    // it false for good. It starts as true, so it says nothing unless `heard` is checked as well.
    embedded = embedded && added && added->getView() == this && getWindow() == added && added->hasHandle();
    return 1;
  }
  std::vector<std::string> heard;
  bool embedded = true;
};

// The scheme's push button, so the name box of Create has OK and Cancel.
class SelectorFakeButton final : public UControl {
 public:
  SelectorFakeButton(const URectCoords& frame, const char* title, UValue* value) : UControl(frame, title, value) {}
};

// Has the signature that setControlCreator() takes; the style plays no part here.
UView* makeSelectorFakeButton(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  (void)style;
  return new SelectorFakeButton(frame, title, value);
}

class FileSelectors : public NativeWindowTest {
 protected:
  // The selector remembers its position and folders in the default pool, so both entries are
  // removed first; otherwise a test would start where an earlier one ended. Failures of the
  // headless layer are turned into test failures.
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScheme::setControlCreator(UScheme::kTextButton, &makeSelectorFakeButton);
    hl::setFailureReporter([](const std::string& failure) { ADD_FAILURE() << failure; });
    FDefaultPool::instance()->removeDefaults("UFileSelector");
    FDefaultPool::instance()->removeDefaults("Default Paths");
    folder = testing_support::makeTempFolder("selector");
    // The list owns its types and deletes them. Their order matters to the tests: Wave is index 0
    // and AIFF is index 1.
    types.setOwnership(kCmOwned);
    types.append(new FFileType("Wave", "WAVE", "wav", "wav", "audio/wav", ""));
    types.append(new FFileType("AIFF", "AIFF", "aif", "aif", "audio/aiff", ""));
  }
  void TearDown() override {
    // An answer left in the queue means that a dialog the test expected never came up.
    EXPECT_TRUE(hl::checkAnswersUsed());
    types.removeAll();
    // The creator is global state, so it is taken back before the base fixture ends.
    UScheme::setControlCreator(UScheme::kTextButton, nullptr);
    NativeWindowTest::TearDown();
  }
  // Falls back to an empty request when no dialog has run, so a failed expectation is reported
  // instead of reading from an empty list.
  const ui::FileDialogRequest& lastRequest() {
    static const ui::FileDialogRequest none;
    return hl::fileDialogs().empty() ? none : hl::fileDialogs().back();
  }
  // Creates the file as well as naming it, for cases in which the path has to exist.
  std::string file(const std::string& name) {
    const std::string path = folder + "/" + name;
    testing_support::writeFile(path, "x");
    return path;
  }
  std::string folder;
  CmLinkedList types;
};

std::vector<std::string> descriptions(const ui::FileDialogRequest& request) {
  std::vector<std::string> out;
  for (const ui::FileFilter& f : request.filters) out.push_back(f.description + " = " + f.patterns);
  return out;
}

// The index passed in counts the list of types, while the preselected one counts the entries
// shown, and the two can differ. An index of -1 stands for the combined entry.
TEST_F(FileSelectors, FiltersListEachTypeTheCombinedEntryAndAnyTypeAndPreselectByIndex) {
  CmLinkedList single;
  single.setOwnership(kCmOwned);
  single.append(new FFileType("Wave", "WAVE", "wav", "wav", "", ""));  // the second extension repeats the first
  CmLinkedList twoExtensions;
  twoExtensions.setOwnership(kCmOwned);
  twoExtensions.append(new FFileType("AIFF", "AIFF", "aif", "aiff", "", ""));
  CmLinkedList withoutExtension;
  withoutExtension.setOwnership(kCmOwned);
  // A type without an extension makes no entry when saving, so AIFF moves from index 1 in the list
  // to index 0 in the dialog.
  withoutExtension.append(new FFileType("Folder", "fold", "", "", "", ""));
  withoutExtension.append(new FFileType("AIFF", "AIFF", "aif", "aif", "", ""));
  struct Case {
    const char* what;
    int32_t mode;
    CmLinkedList* list;
    int32_t filterIndex;
    std::vector<std::string> entries;
    int32_t preselected;
  };
  // The combined entry follows the types, so -1 becomes 2 with two types and 1 with one type of
  // two extensions. A single extension gets no combined entry, and -1 becomes 0. Saving offers
  // neither the combined entry nor "Any Type", as the chosen type has to supply an extension.
  const Case cases[] = {
      {"two types", UFileSelector::kOpen, &types, -1,
       {"Wave (.wav) = *.wav", "AIFF (.aif) = *.aif", "All Types: (*.wav;*.aif) = *.wav;*.aif", "Any Type (*.*) = *.*"}, 2},
      {"two types, the second", UFileSelector::kOpenSeveral, &types, 1,
       {"Wave (.wav) = *.wav", "AIFF (.aif) = *.aif", "All Types: (*.wav;*.aif) = *.wav;*.aif", "Any Type (*.*) = *.*"}, 1},
      {"one type", UFileSelector::kOpen, &single, -1, {"Wave (.wav) = *.wav", "Any Type (*.*) = *.*"}, 0},
      {"one type of two extensions", UFileSelector::kOpen, &twoExtensions, -1,
       {"AIFF (.aif,.aiff) = *.aif;*.aiff", "All Types: (*.aif;*.aiff) = *.aif;*.aiff", "Any Type (*.*) = *.*"}, 1},
      {"saving", UFileSelector::kSave, &types, 1, {"Wave (.wav) = *.wav", "AIFF (.aif) = *.aif"}, 1},
      {"saving skips a type without extension", UFileSelector::kSave, &withoutExtension, 1, {"AIFF (.aif) = *.aif"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A cancelled answer is enough here: the request is recorded before the answer counts, and
    // run() returns 0.
    hl::answerFileDialog({false, {}, -1, {}});
    CmRef<UFileSelector> selector(new UFileSelector(c.mode, nullptr, c.list, c.filterIndex, nullptr));
    EXPECT_EQ(selector->run(), 0);
    EXPECT_EQ(descriptions(lastRequest()), c.entries);
    EXPECT_EQ(lastRequest().filterIndex, c.preselected);
    EXPECT_EQ(lastRequest().title, c.mode == UFileSelector::kSave ? "Save" : "Select");
    EXPECT_EQ(lastRequest().mode, c.mode == UFileSelector::kOpenSeveral ? ui::FileDialogMode::OpenMultiple
                                  : c.mode == UFileSelector::kSave      ? ui::FileDialogMode::Save
                                                                        : ui::FileDialogMode::Open);
  }
  // Ending on the combined entry stores -1 again; on a type, its index.
  const std::string take = file("take.wav");
  // With two types the entries are Wave 0, AIFF 1 and the combined one 2, so choosing 2 is stored
  // as -1 and choosing 1 stays 1.
  for (const auto& [chosen, stored] : {std::pair{2, -1}, std::pair{1, 1}}) {
    hl::answerFileDialog({true, {take}, chosen, {}});
    CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpenSeveral, "Pick", &types, -1, nullptr));
    ASSERT_EQ(selector->run(), 1);
    EXPECT_EQ(lastRequest().title, "Pick");
    EXPECT_EQ(selector->getFilterIndex(), stored);
  }
}

TEST_F(FileSelectors, ResultsAndTheMessagesTheEmbeddedViewHears) {
  // The leading dot makes the third file a hidden one, which the spy marks with " hidden".
  const std::string a = file("a.wav"), b = file("b.aif"), hidden = file(".c.wav");
  struct Case {
    const char* what;
    int32_t mode;
    hl::FileDialogAnswer answer;
    std::vector<std::string> results;
    std::vector<std::string> heard;
  };
  // This path is never created. It is visited in the first case and must not produce a message.
  const std::string missing = folder + "/gone";
  // Opening announces the folder, then the first chosen file, then the end. The folder is heard
  // once even when it is both visited and the parent of the chosen file. With several files
  // "OkClicked" carries no path, saving announces "NewSelectedFolder" instead, and the folder
  // dialogs tell just how they ended. Filter 3 is "Any Type", so its "NewFileType" has no type
  // with it.
  const Case cases[] = {
      {"one file", UFileSelector::kOpen, {true, {a}, -1, {missing, folder}},
       {a},
       {"NewSelectedPath folder " + folder, "NewSelectedPath " + a, "OkClicked " + a}},
      {"a type picked on the way", UFileSelector::kOpen, {true, {b}, 1, {}},
       {b},
       {"NewSelectedPath folder " + folder, "NewSelectedPath " + b, "NewFileType type AIFF", "OkClicked " + b}},
      {"the filter of no type", UFileSelector::kOpen, {true, {hidden}, 3, {}},
       {hidden},
       {"NewSelectedPath folder " + folder, "NewSelectedPath " + hidden + " hidden", "NewFileType", "OkClicked " + hidden}},
      {"several files", UFileSelector::kOpenSeveral, {true, {a, b}, -1, {}},
       {a, b},
       {"NewSelectedPath folder " + folder, "NewSelectedPath " + a, "OkClicked"}},
      {"cancelled", UFileSelector::kOpen, {false, {}, -1, {folder}}, {}, {"NewSelectedPath folder " + folder, "CancelClicked"}},
      {"a new file saved", UFileSelector::kSave, {true, {folder + "/new.wav"}, -1, {folder}},
       {folder + "/new.wav"},
       {"NewSelectedFolder folder " + folder, "OkClicked " + folder + "/new.wav"}},
      {"a folder", UFileSelector::kChooseFolder, {true, {folder}, -1, {}}, {folder}, {"OkClicked folder " + folder}},
      {"no folder", UFileSelector::kChooseOrCreateFolder, {false, {}, -1, {}}, {}, {"CancelClicked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hl::answerFileDialog(c.answer);
    CmRef<UFileSelector> selector(new UFileSelector(c.mode, nullptr, &types, -1, nullptr));
    // The test holds its own reference, so the spy can still be read after the dialog has ended.
    CmRef<SelectorSpyView> spy(new SelectorSpyView);
    selector->setExtraView(spy.get());
    // run() returns the number of results: 0 when cancelled, 2 for the two files.
    ASSERT_EQ(selector->run(), static_cast<int32_t>(c.results.size()));
    for (size_t i = 0; i < c.results.size(); ++i) EXPECT_EQ(FNFileSystem::nativeText(*selector->getResult(static_cast<int32_t>(i))), c.results[i]);
    // One past the last index gives null, also when there are no results at all.
    EXPECT_EQ(selector->getResult(static_cast<int32_t>(c.results.size())), nullptr);
    EXPECT_EQ(spy->heard, c.heard);
    EXPECT_TRUE(spy->embedded);
    // The dialog's end closes the added window.
    EXPECT_EQ(selector->getAddedWindow(), nullptr);
    EXPECT_EQ(UAddedWindow::getCurrent(), nullptr);
  }
}

// The name to check is the one with the type's extension added, not the one typed: "take" under
// Wave becomes "take.wav", which exists and brings up the question.
TEST_F(FileSelectors, SavingOverAFileAsksOnceAndNoLeavesNoResult) {
  const std::string existing = file("take.wav");
  struct Case {
    const char* what;
    std::string answered;
    int32_t filterIndex;
    int32_t button;  // 0: no question
    std::string result;
    const char* last;
  };
  // "take.aif" under Wave becomes "take.aif.wav", and "other" under AIFF becomes "other.aif".
  // Neither exists, so there is no question. Answering No ends like a cancel, with no result.
  const Case cases[] = {
      {"replaced", folder + "/take", 0, ui::IDYES, existing, "OkClicked"},
      {"kept", folder + "/take", 0, ui::IDNO, "", "CancelClicked"},
      {"the type's extension is added, not replaced", folder + "/take.aif", 0, 0, folder + "/take.aif.wav", "OkClicked"},
      {"a new name", folder + "/other", 1, 0, folder + "/other.aif", "OkClicked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list of prompts grows over the cases, so each case compares with the count at its own
    // start.
    const size_t asked = hl::prompts().size();
    hl::answerFileDialog({true, {c.answered}, c.filterIndex, {}});
    if (c.button) hl::answerMessageBox(c.button, "Do you want to replace take.wav?");
    CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kSave, nullptr, &types, 0, nullptr));
    CmRef<SelectorSpyView> spy(new SelectorSpyView);
    selector->setExtraView(spy.get());
    const int32_t count = selector->run();
    EXPECT_EQ(lastRequest().overwritePrompt, false);  // the question is ours, not the helper's
    ASSERT_EQ(count, c.result.empty() ? 0 : 1);
    if (count) {
      EXPECT_EQ(FNFileSystem::nativeText(*selector->getResult(0)), c.result);
    }
    ASSERT_FALSE(spy->heard.empty());
    // Keeps the first word of the last message. "CancelClicked" has no space, and substr() then
    // takes the whole line because find() returns npos.
    EXPECT_EQ(spy->heard.back().substr(0, spy->heard.back().find(' ')), c.last);
    ASSERT_EQ(hl::prompts().size(), asked + (c.button ? 1 : 0));
    if (c.button) {
      EXPECT_EQ(hl::prompts().back().type, ui::MB_ICONWARNING | ui::MB_YESNO);
      EXPECT_EQ(hl::prompts().back().caption, UController::getApplicationPrefix().text());
    }
    // The chosen type follows the filter the dialog ended on, even when the answer No left no
    // result.
    EXPECT_EQ(selector->getSelectedType(), selector->getFileType(c.filterIndex));
  }
}

// The first part lets one accepted dialog store its folder and looks at the next requests; the
// second passes a start path, which decides the folder by itself.
TEST_F(FileSelectors, TheDialogStartsAtTheGivenPathOrTheFolderLastUsedForTheType) {
  const std::string used = testing_support::makeTempFolder("used");
  const std::string chosen = used + "/loop.wav";
  testing_support::writeFile(chosen, "x");
  // Nothing remembered yet: the helper's own choice.
  hl::answerFileDialog({true, {chosen}, -1, {}});
  CmRef<UFileSelector> first(new UFileSelector(UFileSelector::kOpen, nullptr, &types, 0, nullptr));
  ASSERT_EQ(first->run(), 1);
  EXPECT_EQ(lastRequest().folder, "");
  // The next open for that type starts where the last one ended; another type does not.
  for (const auto& [index, start] : {std::pair{0, used}, std::pair{1, std::string()}}) {
    hl::answerFileDialog({false, {}, -1, {}});
    CmRef<UFileSelector> next(new UFileSelector(UFileSelector::kOpen, nullptr, &types, index, nullptr));
    next->run();
    EXPECT_EQ(lastRequest().folder, start);
    EXPECT_EQ(lastRequest().name, "");
  }
  // A given file: its folder and name (saving drops the extension); a given folder: itself.
  const FNPath startFile((folder + "/my take's \"best\".wav").c_str(), FPath::kFile);
  const FNPath startFolder(used.c_str(), FPath::kFolder);
  struct Case {
    int32_t mode;
    const FPath* start;
    std::string folder, name;
  };
  // Saving leaves out ".wav" because the chosen type adds its extension afterwards. Choosing a
  // folder takes the folder of a given file and no name.
  const Case cases[] = {
      {UFileSelector::kOpen, &startFile, folder, "my take's \"best\".wav"},
      {UFileSelector::kSave, &startFile, folder, "my take's \"best\""},
      {UFileSelector::kChooseFolder, &startFile, folder, ""},
      {UFileSelector::kSave, &startFolder, used, ""},
  };
  for (const Case& c : cases) {
    hl::answerFileDialog({false, {}, -1, {}});
    // No dialog for type 1 was accepted above, so no remembered folder can stand in for the start
    // path.
    CmRef<UFileSelector> selector(new UFileSelector(c.mode, nullptr, &types, 1, c.start));
    selector->run();
    EXPECT_EQ(lastRequest().folder, c.folder);
    EXPECT_EQ(lastRequest().name, c.name);
  }
}

TEST_F(FileSelectors, TheDialogOpensWhereItClosedUnlessThatIsOffTheDesktop) {
  // The last argument's point is where the dialog was when it closed; the selector stores it for
  // its next run.
  hl::answerFileDialog({false, {}, -1, {}}, {false, ui::Point{1500, 900}});
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kSave, nullptr, &types, 0, nullptr));
  selector->run();
  ASSERT_TRUE(lastRequest().position.has_value());
  EXPECT_EQ(*lastRequest().position, (ui::Point{300, 200}));  // the default
  hl::answerFileDialog({false, {}, -1, {}});
  selector->run();
  ASSERT_TRUE(lastRequest().position.has_value());
  EXPECT_EQ(*lastRequest().position, (ui::Point{1500, 900}));
  // The desktop shrank: 1500 lies beyond its right edge, and 1019 within its last 5 pixels.
  for (const ui::Point stored : {ui::Point{1500, 900}, ui::Point{1019, 100}}) {
    // Each round needs two runs: the first closes at the point and stores it, the second shows
    // whether it is used. On a desktop 1024 wide the last 5 columns begin at 1024 - 5 = 1019, so
    // that point is refused just like 1500.
    hl::setMonitors({ui::MonitorInfo{ui::Rect{0, 0, 1024, 768}, ui::Rect{0, 0, 1024, 768}, 1}});
    hl::answerFileDialog({false, {}, -1, {}}, {false, stored});
    selector->run();
    hl::answerFileDialog({false, {}, -1, {}});
    selector->run();
    // A refused position is left out of the request, not replaced by the default of 300, 200.
    EXPECT_FALSE(lastRequest().position.has_value());
  }
}

TEST_F(FileSelectors, CreateMakesTheFolderOrTellsWhyNotAndIsRefusedOnAnOpticalDisc) {
  // Puts a plain file and a folder in place, since a name taken by either one counts as already
  // existing.
  file("plain.txt");
  ASSERT_EQ(mkdir((folder + "/exists").c_str(), 0755), 0);
  struct Case {
    const char* typed;
    UFileSelector::CreateOutcome outcome;
    std::string error;
  };
  // "missing/inner" fails for another reason than the two taken names: its parent does not exist,
  // and Create makes one level, not the whole path.
  const Case cases[] = {
      {"Loops", UFileSelector::kCreated, ""},
      {"exists", UFileSelector::kAlreadyExists, "The directory:\n" + folder + "/exists\nalready exists!"},
      {"plain.txt", UFileSelector::kAlreadyExists, "The directory:\n" + folder + "/plain.txt\nalready exists!"},
      {"missing/inner", UFileSelector::kNotValid, "The selected path:\n" + folder + "/missing/inner\nis not valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The text and the key are queued beforehand, because createFolderIn() does not return until
    // its name box is closed.
    ASSERT_TRUE(hl::typeText(c.typed));
    hl::key(ui::VK_RETURN);
    // The error box needs an answer too; in the successful case one would be left over and fail
    // TearDown().
    if (!c.error.empty()) hl::answerMessageBox(ui::IDOK);
    std::string made;
    EXPECT_EQ(UFileSelector::createFolderIn(folder, made), c.outcome);
    if (c.error.empty()) {
      EXPECT_EQ(made, folder + "/" + c.typed);
      struct stat st {};
      // Asks the file system itself, so a path that was returned but not made would be noticed.
      EXPECT_TRUE(stat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    } else {
      EXPECT_EQ(hl::prompts().back().text, c.error);
      EXPECT_EQ(hl::prompts().back().type, ui::MB_ICONERROR);
    }
  }
  // Escape closes the name box. Nothing is made and `made` stays empty.
  hl::key(ui::VK_ESCAPE);
  std::string made;
  EXPECT_EQ(UFileSelector::createFolderIn(folder, made), UFileSelector::kNameCancelled);
  EXPECT_EQ(made, "");

  // The prompt shows a long folder cut to 48 characters.
  const std::string longFolder = "/" + std::string(60, 'f');
  // The path has 61 characters, so it is cut to 48 with ".." after it. That makes 50, and a path
  // of exactly 50 is therefore shown whole in the next check.
  EXPECT_EQ(UFileSelector::createPrompt(longFolder), "In directory:\r\n" + longFolder.substr(0, 48) + "..");
  EXPECT_EQ(UFileSelector::createPrompt(longFolder.substr(0, 50)), "In directory:\r\n" + longFolder.substr(0, 50));

  // On a disc nothing is asked.
  std::optional<FNFileSystem> own;
  // The mount table belongs to the one FNFileSystem instance. When none exists the test makes its
  // own, which ends with the test.
  if (!FNFileSystem::instance()) own.emplace();
  FNFileSystem& files = *FNFileSystem::instance();
  // Makes the test's folder the mount point of an ISO 9660 disc below an ordinary root. A folder
  // inside it must be matched to the disc and not to "/".
  files.setMountTableText(("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + folder + " iso9660 ro 0 0\n").c_str());
  EXPECT_FALSE(UFileSelector::canCreateFolderIn(folder + "/exists"));
  // No text or key is queued for this call, so it has to return before the name box would open.
  EXPECT_EQ(UFileSelector::createFolderIn(folder, made), UFileSelector::kRefused);
  // With the disc's line gone the same folder is allowed again, so the refusal came from the mount
  // table.
  files.setMountTableText("/dev/sda1 / ext4 rw 0 0\n");
  EXPECT_TRUE(UFileSelector::canCreateFolderIn(folder));
  files.setMountTableText("");
}

TEST_F(FileSelectors, TheFolderDialogsCreateButtonShowsTheNewFolder) {
  // Pressed in the folder shown: the new folder is made and the dialog goes on there.
  ASSERT_TRUE(hl::typeText("Takes"));
  hl::key(ui::VK_RETURN);
  // The first argument visits the folder and ends in the new one; the second says that Create is
  // pressed on the way. The name box it opens takes the text queued above.
  hl::answerFileDialog({true, {folder + "/Takes"}, -1, {folder}}, {true, std::nullopt});
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kChooseOrCreateFolder, nullptr, nullptr));
  ASSERT_EQ(selector->run(), 1);
  EXPECT_EQ(lastRequest().title, "Select directory");
  EXPECT_TRUE(selector->getResult(0)->isFolder());
  EXPECT_EQ(access((folder + "/Takes").c_str(), F_OK), 0);
  // An open dialog has no such button.
  hl::answerFileDialog({false, {}, -1, {folder}}, {true, std::nullopt});
  CmRef<UFileSelector> opener(new UFileSelector(UFileSelector::kOpen, nullptr, nullptr));
  EXPECT_EQ(opener->run(), 0);
  EXPECT_TRUE(hl::prompts().empty());
}

// The stand-in in zenity's place; it holds until the file `hold` exists when that is set.
class HelperFileSelectors : public FileSelectors {
 protected:
  void SetUp() override {
    FileSelectors::SetUp();
    log = folder + "/arguments";
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    setenv("VARNIX_STANDIN_STATUS", "0", 1);
    ui::setDialogHelper(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin", ui::DialogHelperKind::Zenity);
  }
  // The answer and the hold file are set by single tests and must not reach the next one. The log
  // and the status are written again by each SetUp().
  void TearDown() override {
    unsetenv("VARNIX_STANDIN_ANSWER");
    unsetenv("VARNIX_STANDIN_HOLD");
    ui::clearDialogHelper();
    FileSelectors::TearDown();
  }
  std::vector<std::string> arguments() {
    const std::string all = testing_support::readFile(log);
    std::vector<std::string> out;
    size_t from = 0;
    // The log holds the arguments separated by NUL characters, so spaces and line breaks within an
    // argument survive. Each NUL ends one entry: "a\0b\0" gives "a" and "b", and text after the
    // last NUL is dropped.
    for (size_t nul; (nul = all.find('\0', from)) != std::string::npos; from = nul + 1) out.push_back(all.substr(from, nul - from));
    return out;
  }
  std::string log;
};

TEST_F(HelperFileSelectors, TheHelperGetsTheRequestAndTheExtraViewHearsNothing) {
  const std::string spaced = folder + "/my \"quoted\" take's.wav";
  testing_support::writeFile(spaced, "x");
  setenv("VARNIX_STANDIN_ANSWER", (spaced + "\n").c_str(), 1);
  const FNPath start((folder + "/it's here.wav").c_str(), FPath::kFile);
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpen, nullptr, &types, -1, &start));
  CmRef<SelectorSpyView> spy(new SelectorSpyView);
  selector->setExtraView(spy.get());
  ASSERT_EQ(selector->run(), 1);
  EXPECT_EQ(FNFileSystem::nativeText(*selector->getResult(0)), spaced);
  // The helper reports back when it ends, not while the user moves around in it, and here even
  // "OkClicked" is not sent.
  EXPECT_TRUE(spy->heard.empty());
  // The preselected combined entry leads, as zenity shows its first filter.
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--title=Select", "--filename=" + folder + "/it's here.wav",
                                                   "--file-filter=All Types: (*.wav;*.aif) | *.wav *.aif",
                                                   "--file-filter=Wave (.wav) | *.wav", "--file-filter=AIFF (.aif) | *.aif",
                                                   "--file-filter=Any Type (*.*) | *.*"}));
}

// A window of the test that, while the helper runs, reads the native-modal count, switches the
// application's activation and then lets the helper end.
int32_t gSeenModalCount = -1;
bool gPanelStayed = false;
UPanel* gPanel = nullptr;
std::string gHoldFile;
// Runs from the message loop inside run(), while the helper is held. It works through globals
// because a window procedure is a plain function with no object of its own.
intptr_t selectorProbeProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg != ui::WM_USER + 7) return ui::defWindowProc(h, msg, w, l);
  gSeenModalCount = UNativeModalGuard::getCount();
  // Plays another program taking the activation and giving it back. The panel's state is read in
  // between, as the second call would show a hidden panel again.
  UController::instance->setAppActive(false);
  gPanelStayed = gPanel->isVisible();
  UController::instance->setAppActive(true);
  // Comes last: once the file exists the helper may end, and the guard's count would no longer be
  // 1.
  testing_support::writeFile(gHoldFile, "go");
  return 0;
}

// First a real helper run is observed from inside by the probe window, then a guard alone is tried
// with and without the owner lock mode, and at last a real loss of activation goes through the
// frame.
TEST_F(HelperFileSelectors, ARunningHelperIsANativeModalDialogUnderWhichAPlugInsPanelsStay) {
  gPanel = new UPanel(URectCoords{500, 10, 600, 110}, 0, "Tools");
  ASSERT_TRUE(gPanel->open());
  ui::WindowClass probeClass;
  probeClass.name = "SelectorProbe";
  probeClass.proc = &selectorProbeProc;
  ui::registerClass(probeClass);
  const ui::Hwnd probe = ui::createWindowEx(0, "SelectorProbe", "", ui::WS_POPUP, 0, 0, 10, 10, ui::Hwnd());
  gHoldFile = folder + "/hold";
  // Without the hold the helper could end before the probe's message is handled.
  setenv("VARNIX_STANDIN_HOLD", gHoldFile.c_str(), 1);
  // Zenity ends with status 1 when its dialog is cancelled, so run() must return 0.
  setenv("VARNIX_STANDIN_STATUS", "1", 1);
  UWindowDisabler::setOwnerLockMode(true);
  // Posted, not sent: the message waits in the queue until the loop inside run() takes it, by
  // which time the helper is running.
  ui::postMessage(probe, ui::WM_USER + 7, 0, 0);
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kChooseFolder, nullptr, nullptr));
  EXPECT_EQ(selector->run(), 0);
  EXPECT_EQ(gSeenModalCount, 1);
  EXPECT_TRUE(gPanelStayed);
  // The guard has to be released with the dialog, or panels would go on staying visible
  // afterwards.
  EXPECT_EQ(UNativeModalGuard::getCount(), 0);

  // Without a native dialog, or outside plug-in mode, the panels follow the activation.
  struct Case {
    bool ownerLockMode;
    bool guarded;
    bool staysVisible;
  };
  // Both conditions are needed for the panel to stay: the lock mode alone or a guard alone lets it
  // hide.
  for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
    UWindowDisabler::setOwnerLockMode(c.ownerLockMode);
    // The optional lets the guard exist in some cases only, and lets it end before the activation
    // comes back.
    std::optional<UNativeModalGuard> guard;
    if (c.guarded) guard.emplace();
    controller->setAppActive(false);
    EXPECT_EQ(gPanel->isVisible(), c.staysVisible);
    guard.reset();
    controller->setAppActive(true);
    EXPECT_TRUE(gPanel->isVisible());
  }
  // Another program taking the activation tells the frame, which hides them.
  UWindowDisabler::setOwnerLockMode(false);
  ui::setActiveWindow(probe);
  hl::activateOtherApplication();
  // Handles the messages queued by the change of activation before the result is read.
  drain();
  EXPECT_FALSE(controller->isAppActive());
  EXPECT_FALSE(gPanel->isVisible());
  controller->setAppActive(true);
  // The window goes before its class, as a class cannot be unregistered while a window still uses
  // it.
  ui::destroyWindow(probe);
  ui::unregisterClass("SelectorProbe");
  gPanel->close();
  gPanel = nullptr;
}

// A quit that comes while the helper runs (the program asked to end from outside) cancels the
// dialog as its Cancel would: the helper is ended before it answers, nothing is chosen, and the
// quit stays for the loop outside.
intptr_t quitProbeProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  // Ends the program's loop from within: the posted message is handled while run() waits for the
  // helper, and its exit code 6 is what the test looks for afterwards.
  if (msg != ui::WM_USER + 8) return ui::defWindowProc(h, msg, w, l);
  ui::postQuitMessage(6);
  return 0;
}

TEST_F(HelperFileSelectors, AQuitWhileTheHelperRunsCancelsItAndStaysForTheLoopOutside) {
  const std::string chosen = folder + "/chosen.wav";
  // The chosen file exists, so if the helper were allowed to answer, run() would return 1 and the
  // test would notice.
  testing_support::writeFile(chosen, "x");
  // Held until its own cap unless it is ended: then it would answer the file.
  setenv("VARNIX_STANDIN_HOLD", (folder + "/never").c_str(), 1);
  setenv("VARNIX_STANDIN_ANSWER", (chosen + "\n").c_str(), 1);
  ui::WindowClass probeClass;
  probeClass.name = "QuitProbe";
  probeClass.proc = &quitProbeProc;
  ui::registerClass(probeClass);
  const ui::Hwnd probe = ui::createWindowEx(0, "QuitProbe", "", ui::WS_POPUP, 0, 0, 10, 10, ui::Hwnd());
  ui::postMessage(probe, ui::WM_USER + 8, 0, 0);
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpen, nullptr, &types, -1, nullptr));
  EXPECT_EQ(selector->run(), 0) << "the helper answered through the quit";
  ui::Msg m{};
  // getMessage() returns false for a quit and carries the exit code in wParam. Getting 6 here
  // shows that the loop inside run() passed the quit on instead of swallowing it.
  EXPECT_FALSE(ui::getMessage(m, ui::Hwnd(), 0, 0));
  EXPECT_EQ(m.wParam, 6u);
  ui::destroyWindow(probe);
  ui::unregisterClass("QuitProbe");
}

}  // namespace
