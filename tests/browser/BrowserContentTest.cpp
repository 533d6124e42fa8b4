// The browser's content on the real player and editor: a content file saved through "Save Content
// File" mounts again and its program loads with its samples and category; the categories fill the
// editor's category menu; the content files and the content category index as the editor reads
// them; the archive information dialog and the auto-browse dialogs, scripted, with their values and
// as the skin draws them (headless goldens).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/ArchiveInfoController.h"
#include "browser/ArchiveNodes.h"
#include "browser/BrowserContent.h"
#include "browser/ProgramCategories.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoScan.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UMultiPane.h"
#include "framework/ui/views/values/IValue.h"
#include "framework/app/UMenu.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ImageCodec.h"
#include "support/VstPath.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "framework/ui/windows/UModalDialog.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace browser_content_test {
namespace {

using command_fixture::Commands;
using content_test::picture;
namespace hl = plat::ui::headless;

// Records the alerts and runs each modal dialog it is asked to: opened, handed to the next
// scripted step (which may press its buttons), closed unless the step did.
class DialogScript final : public IAlertPresenter {
 public:
  using Step = std::function<void(UWindow&)>;
  explicit DialogScript(std::vector<Step> steps = {})
      : steps(steps.begin(), steps.end()), previous(FAlertFromThread::setPresenter(this)) {}
  ~DialogScript() { FAlertFromThread::setPresenter(previous); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t*) override {
    alerts.emplace_back(message ? message : "");
    return 0;
  }
  void runModal(CmObject* dialog) override {
    auto* window = dynamic_cast<UWindow*>(dialog);
    ++dialogs;
    if (!window || !window->open()) return;
    if (!steps.empty()) {
      Step step = steps.front();
      steps.erase(steps.begin());
      step(*window);
    }
    if (window->isVisible()) window->close();
  }

  std::vector<std::string> alerts;
  int32_t dialogs = 0;

 private:
  std::vector<Step> steps;
  IAlertPresenter* previous;
};

// The control of the dialog bound to the value of that name (its controller's), or null.
UControl* controlNamed(UView& view, const char* name) {
  for (UView* sub : view.getSubviews()) {
    if (auto* control = dynamic_cast<UControl*>(sub)) {
      UValue* value = control->getValue();
      auto* owner = value ? dynamic_cast<FControllerInterface*>(value->getController()) : nullptr;
      if (owner && owner->findValue(name) == value) return control;
    }
    if (UControl* deeper = controlNamed(*sub, name)) return deeper;
  }
  return nullptr;
}

// The controls of a built dialog that no controller's value drives, and the views outside their
// parent: the skin's contract for every template.
void checkContract(UView& view, const std::string& path, std::vector<std::string>& faults) {
  for (UView* sub : view.getSubviews()) {
    const URect& frame = sub->getFrame();
    const std::string at = path + "/" + sub->getClassName();
    if (frame.left < 0 || frame.top < 0 || frame.right > view.getFrame().width() || frame.bottom > view.getFrame().height())
      faults.push_back("outside " + at);
    if (auto* control = dynamic_cast<UControl*>(sub); control && (!control->getValue() || !control->getValue()->getController()))
      faults.push_back("unbound " + at);
    checkContract(*sub, at, faults);
  }
}

int32_t countViewsNamed(const UView& view, const std::string& name) {
  int32_t count = 0;
  for (const UView* sub : view.getSubviews()) count += (sub->getName() && name == sub->getName()) + countViewsNamed(*sub, name);
  return count;
}

// As a click on a push button does.
void press(UWindow& window, const char* name) {
  UControl* control = controlNamed(window, name);
  ASSERT_NE(control, nullptr) << name;
  control->getValue()->setValueEx(1, true);
}

// As typing into the field and leaving it does.
void type(UWindow& window, const char* name, const char* text) {
  UControl* control = controlNamed(window, name);
  ASSERT_NE(control, nullptr) << name;
  control->getValue()->editText(text);
}

std::string textOf(UWindow& window, const char* name) {
  UControl* control = controlNamed(window, name);
  if (!control || !control->getValue()) return "<none>";
  CmStr text;
  control->getValue()->toString(text);
  return text.text();
}

// What the user sees once the dialog's paints are delivered.
plat::ui::Surface capture(UWindow& window) {
  ui_test::drainQueue([] { UController::instance->processMessage(); });
  return hl::capture(window.getHandle());
}

// Delivers what is queued until the window has closed (a scan ends on its own thread; a minute
// at most).
void pumpUntilClosed(UWindow& window) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (window.isVisible() && std::chrono::steady_clock::now() < deadline) {
    UController::instance->processMessage();
    if (window.isVisible()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

EditorContent& content() {
  EditorContent* installed = EditorContent::get();
  EXPECT_NE(installed, nullptr);
  return *installed;
}

// The player and the content file system, checking infos and keeping a category index per mount
// as the library start makes it.
class BrowserContentTest : public content_test::ContentFileSystemTest {
 protected:
  void SetUp() override {
    ContentFileSystemTest::SetUp();
    files->setOptions(files->getOptions() | VstArchiveFileSystem::kCheckInfo);
    patchCategoryListener().attach(files);
    if (ZudeVivizoDB* index = getZudeVivizoDB()) index->collectKnownArchives(indexedBefore);
    // The editor's window loads the skin whose templates the dialogs are.
    ASSERT_EQ(c.player.open(), 1);
  }
  void TearDown() override {
    c.player.close();
    // The player's samples read through the file system: it goes first.
    commands.reset();
    patchCategoryListener().clear();
    // The content files of the test leave the process-wide cache and index with it.
    CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(false));
    std::vector<FPath*> paths;
    if (cache) cache->collectPaths(paths);
    for (FPath* path : paths) {
      if (std::string(path->fullText().text()).rfind(folder, 0) == 0) cache->removeByPath(*path);
      path->release();
    }
    std::vector<std::string> indexed;
    if (ZudeVivizoDB* index = getZudeVivizoDB()) {
      index->collectKnownArchives(indexed);
      for (const std::string& mount : indexed)
        if (std::find(indexedBefore.begin(), indexedBefore.end(), mount) == indexedBefore.end())
          index->removePath(("archive://" + mount).c_str());
    }
    ContentFileSystemTest::TearDown();
  }

  std::vector<std::string> indexedBefore;

  std::optional<Commands> commands{std::in_place};
  Commands& c = *commands;
};

TEST_F(BrowserContentTest, AContentFileSavedThroughTheEditorMountsAndItsProgramLoadsWithItsSamplesAndCategory) {
  ASSERT_NE(dynamic_cast<BrowserContent*>(EditorContent::get()), nullptr);
  const std::string tone = folder + "/tone.wav";
  ASSERT_TRUE(sample_files::writeWav(tone, sample_files::sine(200)));
  c.editor->clearAllPrograms();
  ProgramNode* played = c.instrument->programAt(0);
  played->setName("Played");
  played->category = 3;
  played->subCategory = 2;
  Zone* zone = Commands::addZone(played, 60, 60, "Zone");
  const VstPath sample(tone.c_str());
  zone->changeSamplePath(&sample);
  const std::string file = folder + "/Set.vxb";
  hl::answerFileDialog({true, {file}, -1, {}});
  std::vector<std::string> shown;
  DialogScript script({[&](UWindow& dialog) {
    // The information as the export proposes it, a name of the user's, then OK.
    shown = {textOf(dialog, "FriendlyName"), textOf(dialog, "ShortName"), textOf(dialog, "Comment"),
             textOf(dialog, "Path")};
    type(dialog, "FriendlyName", "My Set");
    press(dialog, "ok");
  }});
  EXPECT_TRUE(c.editor->saveContentFile(false));
  EXPECT_EQ(script.dialogs, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Set", "Set", "Created with VarnixPlayer 3", file}));
  EXPECT_EQ(script.alerts, std::vector<std::string>{"Archive Export successfully!"});
  ASSERT_TRUE(std::filesystem::exists(file));

  // It mounts under its id, and the editor knows it by the user's name.
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(file.c_str(), FPath::kFile), mounted, false));
  ASSERT_EQ(std::string(mounted.text()).size(), 32u);
  // Among those the editor mounted at its start (content files of the process's earlier tests).
  std::vector<std::string> listed;
  for (int32_t i = 0; i < content().countContentFiles(); ++i) {
    CmStr path;
    ASSERT_TRUE(content().getContentFile(i, path));
    listed.emplace_back(path.text());
  }
  EXPECT_EQ(std::count(listed.begin(), listed.end(), file), 1);
  CmStr address;
  VstArchiveFileSystem::formatAddress(address, mounted.text(), "Played.fxp");
  CmStr holder;
  ASSERT_TRUE(content().findContentFileHolding(address.text(), holder));
  EXPECT_STREQ(holder.text(), "My Set");
  EXPECT_FALSE(content().findContentFileHolding(tone.c_str(), holder));

  // Its category index came along, and its program loads with the sample inside it.
  ProgramCategoryRef pair;
  ASSERT_TRUE(lookupCategory(VstPath(address.text()), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{3, 2}));
  ProgramNode* again = c.instrument->programAt(7);
  ASSERT_TRUE(c.instrument->loadProgramFile(VstPath(address.text()), again, false));
  ASSERT_EQ(again->getZoneCount(), 1);
  CmStr inner;
  VstArchiveFileSystem::formatAddress(inner, mounted.text(), "Samples/Played/tone.wav");
  EXPECT_EQ(Commands::pathOf(again->zoneAt(0)), inner.text());
  EXPECT_NE(again->zoneAt(0)->playingSample(), nullptr);
  EXPECT_EQ(readThrough(inner.text()), testing_support::readFile(tone));

  // The browser index takes the new content in; its category is the editor's content category.
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  EXPECT_GE(updateContentIndex(*index), 1);
  // Its scan shows in the skin's dialog, which leaves the host's loop running and closes itself.
  ZudeVivizoController* update = ZudeVivizoController::getContentUpdate();
  ASSERT_NE(update, nullptr);
  CmRef<UModalDialog> scanDialog = CmRef<UModalDialog>::share(update->getDialog());
  ASSERT_NE(scanDialog.get(), nullptr);
  EXPECT_TRUE(scanDialog->isVisible());
  EXPECT_STREQ(scanDialog->getName(), "Auto Browse");
  ASSERT_TRUE(content_test::awaitContentUpdate());
  EXPECT_FALSE(scanDialog->isVisible());
  const int32_t categories = content().countContentCategories();
  std::vector<int64_t> codes;
  for (int32_t i = 0; i < categories; ++i) codes.push_back(content().getContentCategory(i));
  EXPECT_NE(std::find(codes.begin(), codes.end(), int64_t{3} * 65536 + 2), codes.end());
}

TEST_F(BrowserContentTest, ACancelledInformationOrAnArchiveThatCannotBeMadeMakesNoFile) {
  c.editor->clearAllPrograms();
  const std::string file = folder + "/Kept.vxb";
  {
    DialogScript script({[](UWindow& dialog) { press(dialog, "cancel"); }});
    hl::answerFileDialog({true, {file}, -1, {}});
    EXPECT_FALSE(c.editor->saveContentFile(false));
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_TRUE(script.alerts.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  // Without a content file system nothing can be made, and the user is told so.
  VstArchiveFileSystem::setGlobalFileSystem(nullptr);
  {
    DialogScript script({[](UWindow& dialog) { press(dialog, "ok"); }});
    hl::answerFileDialog({true, {file}, -1, {}});
    EXPECT_FALSE(c.editor->saveContentFile(false));
    EXPECT_EQ(script.alerts, std::vector<std::string>{"Cannot create Content File Kept.vxb!"});
  }
  VstArchiveFileSystem::setGlobalFileSystem(files);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The items of a menu, a submenu's title followed by its items in brackets.
std::string itemsOf(IMenu& menu) {
  std::string out;
  for (int32_t i = 0; i < menu.countItems(); ++i) {
    IMenuItem* item = menu.getMenuItem(i);
    if (!out.empty()) out += "|";
    out += item->getItemTitle() ? item->getItemTitle() : "";
    if (IMenu* sub = item->getItemSubMenu()) out += "[" + itemsOf(*sub) + "]";
  }
  return out;
}

TEST_F(BrowserContentTest, TheCategoriesFillTheEditorsCategoryMenu) {
  EXPECT_EQ(content().countCategories(), 21);
  CmRef<UMenu> menu(new UMenu);
  c.editor->fillCategoryMenu(menu.get(), -1, 0, nullptr, true);
  const std::string items = itemsOf(*menu);
  EXPECT_EQ(items.substr(0, items.find("|Bass")),
            "-[-]|Favorites[Favorite|Loops|~-~|Fav 1|Fav 2|Fav 3|Fav 4|Fav 5]|~-~|Accordion[Favorite|Loops|~-~|Accordion|"
            "Harmonica]");
  EXPECT_NE(items.find("|WoodWind[Favorite|Loops|~-~|Bassoon|Clarinet|E.Horn|Ethnic|Flute|Oboe|Saxophone]"),
            std::string::npos);
  CmStr name;
  EXPECT_TRUE(content().getSubCategoryName(3, 2, name));
  EXPECT_STREQ(name.text(), "A.Bass");
  EXPECT_FALSE(content().getSubCategoryName(8, 2, name));
  EXPECT_FALSE(content().getCategoryName(21, name));
}

TEST_F(BrowserContentTest, LocatingContentMountsThePickedFilesAndACancelMountsNothing) {
  const std::string archive = build("Drums.vxb", {{"Kick.wav", "RIFF"}}, makeInfo("DRM").get());
  // What the editor mounted at its start (the content files known from before).
  const int32_t before = files->countEntries();
  hl::answerFileDialog({false, {}, -1, {}});
  EXPECT_FALSE(content().locateContent());
  EXPECT_EQ(files->countEntries(), before);
  hl::answerFileDialog({true, {archive}, -1, {}});
  EXPECT_TRUE(locateContentFiles(false));
  ASSERT_FALSE(hl::fileDialogs().empty());
  EXPECT_EQ(hl::fileDialogs().back().title, "Locate VarnixPlayer Content...");
  EXPECT_EQ(files->countEntries(), before + 1);
  CmStr holder;
  EXPECT_TRUE(content().findContentFileHolding("archive://0C2F6B4E1D2A4B7C9E115A6B7C8D9E0F/Kick.wav", holder));
  EXPECT_STREQ(holder.text(), "Drum Set One");
}

TEST_F(BrowserContentTest, ThePlayersOptionsLocateContentAndBrowseAutomatically) {
  FControllerInterface* options = c.editor->findController("options");
  ASSERT_NE(options, nullptr);
  const size_t asked = hl::fileDialogs().size();
  hl::answerFileDialog({false, {}, -1, {}});
  options->findValue("locateContent")->setValueEx(1, true);
  ASSERT_EQ(hl::fileDialogs().size(), asked + 1);
  EXPECT_EQ(hl::fileDialogs().back().title, "Locate VarnixPlayer Content...");
  EXPECT_EQ(options->findValue("locateContent")->getValue(), 0);

  std::string title;
  DialogScript script({[&](UWindow& dialog) {
    title = dialog.getName() ? dialog.getName() : "";
    EXPECT_NE(controlNamed(dialog, "start"), nullptr);
    press(dialog, "cancel");
  }});
  options->findValue("zudeVivizo")->setValueEx(1, true);
  EXPECT_EQ(script.dialogs, 1);
  EXPECT_EQ(title, "Auto Browse");
  EXPECT_EQ(options->findValue("zudeVivizo")->getValue(), 0);
}

int32_t select(CmObject& node, int32_t tag) {
  FMessage message("MenuSelect");
  message.setInt("Tag", tag);
  return node.handleMessage(message);
}

TEST_F(BrowserContentTest, TheContentListsMenuLocatesContentAndShowsEveryKnownInformationInTabs) {
  const std::string archive = build("Drums.vxb", {{"Kick.wav", "RIFF"}}, makeInfo("DRM").get());
  CmRef<ArchiveListNode> list(new ArchiveListNode(nullptr, "contentList"));
  const int32_t refreshes = list->refreshCount();
  hl::answerFileDialog({false, {}, -1, {}});
  EXPECT_EQ(select(*list, 100), 1);
  EXPECT_EQ(list->refreshCount(), refreshes);
  hl::answerFileDialog({true, {archive}, -1, {}});
  EXPECT_EQ(select(*list, 100), 1);
  EXPECT_EQ(list->refreshCount(), refreshes + 1);

  // One page per information the cache knows, read only, the picked file's among them.
  std::vector<std::string> tabs;
  DialogScript script({[&](UWindow& dialog) {
    auto* pane = dynamic_cast<UMultiPane*>(dialog.getFirstSubview());
    ASSERT_NE(pane, nullptr);
    for (int32_t i = 0; i < pane->getPaneCount(); ++i) tabs.emplace_back(pane->getPane(i)->getName());
    // Read only: nothing to pick, and where a picture is missing it says so.
    EXPECT_EQ(controlNamed(dialog, "selectImage"), nullptr);
    EXPECT_EQ(countViewsNamed(*pane->getPane(0), "[No Image]"), 2);
    press(dialog, "ok");
  }});
  EXPECT_EQ(select(*list, 102), 1);
  EXPECT_EQ(script.dialogs, 1);
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), "DRM - Drums.vxb"), tabs.end()) << ::testing::PrintToString(tabs);
}

// ---- The dialogs ---------------------------------------------------------------------------------

TEST_F(BrowserContentTest, TheInformationDialogShowsTheExtendedFieldsOnlyInFullEditingAndKeepsAnUneditedInfo) {
  CmRef<ArchiveInfo> info(makeInfo("DRM"));
  FNPath path("/content/Drums.vxb", FPath::kFile);
  info->setPath(&path);
  std::vector<std::string> full;
  std::vector<std::string> plain;
  DialogScript script({[&](UWindow& dialog) {
                         full = {textOf(dialog, "GUID"), textOf(dialog, "Path"), textOf(dialog, "Manufacturer")};
                         EXPECT_NE(controlNamed(dialog, "selectImage"), nullptr);
                         type(dialog, "Comment", "Dry kits");
                         press(dialog, "ok");
                       },
                       [&](UWindow& dialog) {
                         plain = {textOf(dialog, "GUID"), textOf(dialog, "Path"), textOf(dialog, "FriendlyName")};
                       },
                       [&](UWindow& dialog) { EXPECT_EQ(controlNamed(dialog, "selectImage"), nullptr); }});
  EXPECT_TRUE(content().runArchiveInfoDialog(info.get(), "Info", 3));
  EXPECT_EQ(full, (std::vector<std::string>{"{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}", "/content/Drums.vxb", "Quillmark"}));
  EXPECT_STREQ(info->comment.text(), "Dry kits");
  // Closed without a button: not confirmed; mode 1 shows neither id nor file.
  EXPECT_FALSE(content().runArchiveInfoDialog(info.get(), "Info", 1));
  EXPECT_EQ(plain, (std::vector<std::string>{"<none>", "<none>", "Drum Set One"}));
  // Without edit rights there is nothing to pick.
  EXPECT_FALSE(showArchiveInfo(info.get(), "Info", 0));
  EXPECT_EQ(script.dialogs, 3);
}

TEST_F(BrowserContentTest, AutoBrowseOfAGivenFolderScansItAndClosesAndCancelIsReported) {
  const std::string sounds = folder + "/Sounds";
  std::filesystem::create_directories(sounds);
  ASSERT_TRUE(sample_files::writeWav(sounds + "/kick.wav", sample_files::sine(50)));
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  {
    std::string title;
    bool closedItself = false;
    DialogScript script({[&](UWindow& dialog) {
      title = textOf(dialog, "titleString");
      pumpUntilClosed(dialog);
      closedItself = !dialog.isVisible();
    }});
    CmRef<ZudeVivizoController> controller(new ZudeVivizoController(*index));
    controller->addFolder(sounds);
    EXPECT_TRUE(controller->run());
    EXPECT_TRUE(closedItself);
    EXPECT_EQ(title, "Scanning folder: " + sounds);
  }
  EXPECT_NE(index->rowIdOf((sounds + "/kick.wav").c_str()), 0);

  // The user's dialog: a folder that does not exist is told and nothing runs; cancel closes it.
  FDefaultPool::instance()->setString(ZudeVivizoController::kSettingsGroup, "pathString", (folder + "/none").c_str());
  FNFileSystem::instance()->setMountTableText(("/dev/sda1 / ext4 rw 0 0\n/dev/sdz1 " + sounds + " ext4 rw 0 0\n").c_str());
  std::vector<std::string> drives;
  DialogScript script({[&](UWindow& dialog) {
    EXPECT_EQ(textOf(dialog, "pathString"), folder + "/none");
    EXPECT_EQ(textOf(dialog, "drives"), "All Drives");
    // Each volume an item after "All Drives"; the one picked is the folder.
    auto* list = dynamic_cast<UStringListValue*>(controlNamed(dialog, "drives")->getValue());
    for (int32_t i = 0; list && i < list->countItems(); ++i) drives.emplace_back(list->getItemText(i));
    list->setValueEx(2, true);
    EXPECT_EQ(textOf(dialog, "pathString"), sounds);
    type(dialog, "pathString", (folder + "/none").c_str());
    press(dialog, "start");
    EXPECT_TRUE(dialog.isVisible());
    // The folder chosen with "Browse..." is the one to scan.
    hl::answerFileDialog({true, {sounds}, -1, {}});
    press(dialog, "browse");
    EXPECT_EQ(textOf(dialog, "pathString"), sounds);
    press(dialog, "cancel");
    EXPECT_FALSE(dialog.isVisible());
  }});
  EXPECT_TRUE(content().autoBrowse());
  FNFileSystem::instance()->setMountTableText("");
  EXPECT_EQ(drives, (std::vector<std::string>{"All Drives", "/ (Harddisk)", sounds + " (Harddisk)"}));
  EXPECT_EQ(script.alerts, std::vector<std::string>{"The Folder " + folder + "/none\n does not exist."});
  // What the user chose last is kept for the next time.
  EXPECT_STREQ(FDefaultPool::instance()->getDefaults(ZudeVivizoController::kSettingsGroup, 0, true)->getString("pathString"),
               sounds.c_str());
  index->removePath(sounds.c_str());
}

// ---- Goldens -------------------------------------------------------------------------------------

// Bound as the skin's contract asks, and as the user first sees them; VARNIX_UPDATE_GOLDEN=1
// rewrites the goldens (look at them).
TEST_F(BrowserContentTest, TheDialogsKeepTheSkinsContractAndEqualTheirGoldens) {
  CmRef<ArchiveInfo> info(makeInfo("DRM"));
  FNPath path("/content/Drums.vxb", FPath::kFile);
  info->setPath(&path);
  info->setAttribute("Comment", "Created with VarnixPlayer 3");
  info->setAttribute("Website", "https://varnix.invalid/");
  info->setResource(new ArchiveResource("archive-image", picture(128, 0xff3c6e9e, 0xffe0a040)), true);
  info->setResource(new ArchiveResource("archive-icon", picture(16, 0xff4e9e5a, 0xffd8dce0)), true);
  FNFileSystem::instance()->setMountTableText("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n");
  FDefaultPool::instance()->setString(ZudeVivizoController::kSettingsGroup, "pathString", "All Drives");
  plat::ui::Surface infoShown, userShown, scanShown;
  std::vector<std::string> faults;
  {
    DialogScript presenter({[&](UWindow& window) {
      checkContract(window, "ArchiveInfoDialog", faults);
      infoShown = capture(window);
    }});
    showArchiveInfo(info.get(), "Save VarnixPlayer Content File...", 3);
  }
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  {
    DialogScript presenter({[&](UWindow& window) {
      checkContract(window, "zudeVivizoUser", faults);
      userShown = capture(window);
    }});
    CmRef<ZudeVivizoController> controller(new ZudeVivizoController(*index));
    controller->run();
  }
  {
    CmRef<ZudeVivizoController> controller(new ZudeVivizoController(*index));
    DialogScript presenter({[&](UWindow& window) {
      // The dialog as it opens, before its scan has begun.
      FMessenger::instance->cancel(static_cast<CmObject*>(controller.get()), static_cast<FMessage*>(nullptr));
      checkContract(window, "zudeVivizoScan", faults);
      scanShown = capture(window);
    }});
    controller->addFolder("/media/usb/Sounds");
    controller->run();
  }
  FNFileSystem::instance()->setMountTableText("");
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_TRUE(ui_test::matchesGolden(infoShown, "browser/archive-info-dialog", 0, 0.0));
  EXPECT_TRUE(ui_test::matchesGolden(userShown, "browser/zudevivizo-user", 0, 0.0));
  EXPECT_TRUE(ui_test::matchesGolden(scanShown, "browser/zudevivizo-scan", 0, 0.0));
}

// "About VarnixPlayer Content..." with two mounted content files: one tab each, titled by the
// short name and the file's name, the first one shown, as the user first sees it.
TEST_F(BrowserContentTest, TheContentInformationTabsEqualTheirGolden) {
  CmRef<ArchiveInfo> drums(makeInfo("DRM"));
  FNPath drumsPath("/content/Drums.vxb", FPath::kFile);
  drums->setPath(&drumsPath);
  drums->setAttribute("Comment", "Created with VarnixPlayer 3");
  drums->setResource(new ArchiveResource("archive-image", picture(128, 0xff3c6e9e, 0xffe0a040)), true);
  drums->setResource(new ArchiveResource("archive-icon", picture(16, 0xff4e9e5a, 0xffd8dce0)), true);
  CmRef<ArchiveInfo> pads(makeInfo("PAD"));
  pads->setAttribute("FriendlyName", "Pad Set Two");
  FNPath padsPath("/content/Pads 50%_B.vxb", FPath::kFile);
  pads->setPath(&padsPath);
  plat::ui::Surface shown;
  int32_t runs = 0;
  {
    DialogScript presenter({[&](UWindow& window) {
      ++runs;
      EXPECT_STREQ(window.getName(), "About VarnixPlayer Content...");
      shown = capture(window);
    }});
    showArchiveInfoTabs({drums.get(), pads.get()}, "About VarnixPlayer Content...", 0);
  }
  EXPECT_EQ(runs, 1);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(shown, "browser/archive-info-tabs", 0, 0.0));
}

}  // namespace
}  // namespace browser_content_test
