// The file browser over the real player and its editor: the seven browse trees keep their own
// entries and focus, their stored state and the controller's settings, "dropLastLocations",
// "fileTypes" at start and the disc tree's nodes handed in by message; the tree buttons, sorting
// and volumes coming and going; the context menu by selection and the category it assigns to the
// files, the category filter menus, the scan switch, the tip display and the "Browser" commands;
// a mounted content archive browsed under "Content".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/browser/BrowserControllerFixture.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "browser/ArchiveInfo.h"
#include "browser/ArchiveNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoScan.h"
#include "browser/ContentRootNodes.h"
#include "browser/Favorites.h"
#include "browser/FileBrowserController.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoNodes.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "editor/VarnixEditor.h"
#include "framework/app/GAction.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "browser/ProgramFileNodes.h"
#include "browser/SampleInfoPanel.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FUrl.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"

namespace {

using namespace browser_controller_test;

// The controller keeps its own settings in this pool group, and each browse tree keeps its state
// in a group of its own named after it with the tree's number added: tree 3 uses "fileBrowserTest
// 3".
constexpr const char* kSettings = "fileBrowserTest";

// SetUp makes the player, the folder and an empty window but no controller. Each test calls make()
// itself, because the controller reads the settings pool and lists the drives when it is made;
// stored values and mount tables have to be in place before that.
class FileBrowserControllerTest : public ::testing::Test {
 protected:
  // The player comes first because it brings up UController::instance, which drain() and the focus
  // calls use. The folder is named "disc" on purpose: that name is its entry's name in the disc
  // tree, and tests compare it in the browse path and in the favorites menu.
  void SetUp() override {
    player = std::make_unique<editor_fixture::Player>();
    ASSERT_TRUE(UController::instance);
    folder = testing_support::makeTempFolder("filebrowser") + "/disc";
    // The four letters are enough for listing, which is all these files serve. Tests that play a
    // sample or need a complete wave file write their own.
    for (const char* file : {"Drums/Kick.wav", "Drums/Loops/Break.wav", "Pads/Warm.wav"})
      testing_support::writeFile(folder + "/" + file, "RIFF");
    window = new UDocWindow(URectCoords{100, 100, 600, 500}, 0, "Browser");
    window->open();
  }
  // The order matters. The window goes first and its queued messages are handled while the
  // controller still exists. The controller is released before its pool groups are cleared,
  // because its release writes the settings and would otherwise leave them for the next test. The
  // player goes last, since the controller was made on its instrument.
  void TearDown() override {
    window->close();
    drain();
    cmRelease(browser);
    if (editorOpen) player->close();
    FDefaultPool::instance()->removeDefaults(FileBrowserController::kImportGroup);
    FDefaultPool::instance()->removeDefaults(kSettings);
    // The trees' groups are separate from the controller's own, so clearing kSettings alone would
    // leave their browse paths and sorting behind.
    for (int32_t i = 0; i < BrowseTree::kTreeCount; ++i)
      FDefaultPool::instance()->removeDefaults((std::string(kSettings) + " " + std::to_string(i)).c_str());
    // The file system is one instance for the process, so a mount table set by a test has to be
    // taken back here.
    FNFileSystem::instance()->setMountTableText("");
    player.reset();
  }
  // May be called again after cmRelease(browser), which is how the tests check what survives from
  // one controller to the next. The new view joins the same window. The drain handles whatever the
  // creation posted, so a test starts from a settled tree.
  void make() {
    browser = new FileBrowserController(player->instrument, kSettings);
    UViewElement element(URectCoords{0, 0, 250, 380}, "tree");
    if (auto* view = dynamic_cast<GTreeView*>(browser->createView(&element, nullptr))) window->addSubview(view);
    drain();
  }
  // Hands queued messages to UController one at a time until the helper finds the queue done.
  // Needs the player, as the controller instance comes with it.
  static void drain() { ui_test::drainQueue([] { UController::instance->processMessage(); }); }
  // The editor's window with its skin: its dialogs and the tip display exist from then on.
  void openEditor() {
    // A failed ASSERT leaves only this helper, not the test that called it. editorOpen then stays
    // false, so TearDown does not close an editor that never opened.
    ASSERT_EQ(player->open(), 1);
    editorOpen = true;
  }
  // Only valid after make(): both the controller and its informer are dereferenced unchecked.
  GTree& tree() { return *browser->getInformer()->getTree(); }
  // The disc tree over the test's folder.
  void openDisc() {
    // The array owns the node it holds, and the message takes the array: true as the third
    // argument goes with objects made just for the message, false with those the test keeps, as in
    // contextMenu().
    auto* nodes = new CmArray;
    nodes->setOwnership(kCmOwned);
    nodes->add(new DiskNode(nullptr, folder, true));
    FMessage message("openDiscNodes");
    message.setObject("nodes", nodes, true);
    message.setString("treeTitle", "Disc");
    browser->handleMessage(message);
  }
  // Lists the parent first, so it also finds entries nobody has opened yet; this makes it
  // unsuitable for checking what a tree has listed by itself, which is what namesBelow() is for.
  // The parent must not be null. Returns the first entry of that name, or null.
  GTreeEntry* child(GTreeEntry* parent, const char* name) {
    tree().loadSubEntries(parent);
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (std::string(tree().getEntryName(sub)) == name) return sub;
    return nullptr;
  }

  // The root entry's sub-entry that stands for the path.
  GTreeEntry* entryWithPath(GTreeEntry* parent, const std::string& path) {
    // Matches by the native path of the node behind the entry, not by the shown name. Entries
    // whose data is no BrowserNode, or whose path is no FNPath, are passed over.
    tree().loadSubEntries(parent);
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
      auto* node = dynamic_cast<BrowserNode*>(sub->getDataObject());
      auto* at = node ? dynamic_cast<FNPath*>(node->getPath()) : nullptr;
      char text[FNPath::kMaxPath];
      if (at && at->getNativePath(text, sizeof text)) {
        std::string own = text;
        // A folder's path may end in a slash while the caller's does not: "/tmp/x/disc/" becomes
        // "/tmp/x/disc". The size check keeps the root "/" from becoming empty.
        if (own.size() > 1 && own.back() == '/') own.pop_back();
        if (own == path) return sub;
      }
    }
    return nullptr;
  }
  // The titles of the menu's items, in order.
  static std::vector<std::string> titlesOf(UMenu& menu) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.countItems(); ++i) out.emplace_back(menu.itemAt(i)->getItemTitle());
    return out;
  }
  // The item of that title in the menu, or null.
  static UMenuItem* itemTitled(UMenu& menu, const char* title) {
    for (int32_t i = 0; i < menu.countItems(); ++i)
      if (std::string(menu.itemAt(i)->getItemTitle()) == title) return dynamic_cast<UMenuItem*>(menu.itemAt(i));
    return nullptr;
  }
  // The view's context menu with the entry selected, as the view asks for it.
  UMenu* contextMenu(GTreeViewerBase* view, GTreeEntry* selected) {
    // The old selection is cleared first, so the menu answers for exactly one entry, or for none
    // when selected is null.
    view->getTreeSelection()->removeAll();
    if (selected) view->getTreeSelection()->add(selected);
    // Kept in a member because the returned menu belongs to it; the next call replaces it, and a
    // menu returned earlier must not be used after that.
    context = CmRef<UContextMenu>(new UContextMenu("", nullptr));
    FMessage message("ContextMenu");
    message.setObject("ContextMenu", context.get(), false);
    message.setObject("BaseView", view, false);
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(browser->handleMessage(message), 2);
    return dynamic_cast<UMenu*>(context->getMenu());
  }
  // Does not load anything, unlike child(): it reports what is listed at this moment, so a test
  // can tell whether the controller itself refreshed an entry. A null or unlisted entry gives an
  // empty list.
  std::vector<std::string> namesBelow(GTreeEntry* entry) {
    std::vector<std::string> out;
    for (GTreeEntry* sub = entry ? entry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling())
      out.emplace_back(tree().getEntryName(sub));
    return out;
  }
  // A program file of the player's current program.
  std::string programFile(const std::string& relative) {
    // Missing parent folders are made, so "Kits/Sub/Pad.fxp" works at once. The path is returned
    // even if saving fails; the failed EXPECT marks the test.
    const std::string path = folder + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(player->instrument->saveProgramFile(VstPath(path.c_str()), player->instrument->getCurrentProgram()));
    return path;
  }
  // Reads the category back from the file on disk, not from the player. The file's unsigned
  // numbers are turned into signed ones, so 65535 comes out as -1. A file that cannot be read
  // gives a default ProgramCategoryRef.
  static ProgramCategoryRef categoryInFile(const std::string& path) {
    uint16_t pair[2] = {0, 0};
    if (!SamplerInstrument::programFileCategoryOf(VstPath(path.c_str()), pair, false, [](int32_t) { return true; }))
      return {};
    return {static_cast<int16_t>(pair[0]), static_cast<int16_t>(pair[1])};
  }
  // The first output frame of the next block.
  float played() {
    // Each call moves playback on by a block of 16, so two calls never look at the same position.
    // The samples used with it hold one constant value, which makes the position irrelevant while
    // they last.
    player->host.processBlock(player->effect, 16);
    return player->host.output(0, 0);
  }

  std::unique_ptr<editor_fixture::Player> player;
  std::string folder;
  UDocWindow* window = nullptr;
  FileBrowserController* browser = nullptr;
  // Holds the menu handed out by contextMenu() until the next call or the end of the test.
  CmRef<UContextMenu> context;
  bool editorOpen = false;
};

// Tree 1, the first file tree, is the one shown at start; the message alone has to bring tree 0
// forward. openDisc() hands over a single node, so one root entry must appear, already expanded
// and focused.
TEST_F(FileBrowserControllerTest, OpenDiscNodesSwitchesToTheDiscTreeAndExpandsItsOnlyNode) {
  make();
  EXPECT_EQ(browser->getCurrentTree(), 1);
  openDisc();
  EXPECT_EQ(browser->getCurrentTree(), 0);
  GTreeEntry* top = tree().getRoot()->getFirstSubEntry();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->getNextSibling(), nullptr);
  EXPECT_TRUE(top->isExpanded());
  EXPECT_EQ(browser->getTreeViewer()->getFocusEntry(), top);
  CmStr title;
  browser->getValues().getTextByName("treeTitle", title);
  EXPECT_STREQ(title.text(), "Disc");
  // The buttons follow the tree: exactly one of the pair may be on after the switch, though no
  // button was pressed.
  EXPECT_EQ(browser->findValue("browseDisc")->getValue(), 1);
  EXPECT_EQ(browser->findValue("browseFiles1")->getValue(), 0);
}

// The entry pointers taken here are compared again after the round trip. Equal pointers prove that
// the entries were put aside and brought back, not built anew with the same names.
TEST_F(FileBrowserControllerTest, SwitchingToAnAutoBrowseTreeAndBackKeepsExpansionAndFocus) {
  make();
  openDisc();
  GTreeEntry* top = tree().getRoot()->getFirstSubEntry();
  GTreeEntry* drums = child(top, "Drums");
  ASSERT_NE(drums, nullptr);
  tree().setExpanded(drums, true);
  GTreeEntry* loops = child(drums, "Loops");
  ASSERT_NE(loops, nullptr);
  browser->getTreeViewer()->setFocusEntry(loops, false, false);

  // Trees 1 to 3 browse files and 4 to 6 are their Auto Browse counterparts, sharing the buttons;
  // tree 5 therefore lights "browseFiles2".
  browser->switchTree(5, false, false);
  EXPECT_EQ(browser->getCurrentTree(), 5);
  EXPECT_EQ(browser->getImportRoot()->getBrowseTree(), &browser->getBrowseTree(5));
  // The disc tree's entries left the tree with its expansion.
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    EXPECT_NE(sub, top);
  // Beside the drives the index knows (none or some, as earlier scans left it), the content.
  bool content = false;
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    content = content || std::string(tree().getEntryName(sub)) == "Content";
  EXPECT_TRUE(content);
  EXPECT_EQ(browser->findValue("browseFiles2")->getValue(), 1);
  // Leaving a tree records its focus as the entry names from the top entry down, joined by
  // backslashes: disc, Drums, Loops.
  EXPECT_EQ(browser->getBrowseTree(0).getBrowsePath(), "disc\\Drums\\Loops");

  browser->switchTree(0, false, false);
  // The disc entries come back as the same objects, with Drums still open and the focus on Loops.
  EXPECT_EQ(tree().getRoot()->getFirstSubEntry(), top);
  EXPECT_TRUE(drums->isExpanded());
  EXPECT_EQ(browser->getTreeViewer()->getFocusEntry(), loops);
}

// Runs three controllers in turn on the same pool groups: the first writes its state when
// released, the second must read it, and the third must ignore the trees' part of it.
TEST_F(FileBrowserControllerTest, TreesAndSettingsRoundTripAndDropLastLocationsOpensAtTheRoots) {
  make();
  browser->findValue("autoPlay")->setValue(1);
  browser->findValue("volume")->setValue(640);
  browser->getBrowseTree(2).setSorted(false);
  cmRelease(browser);
  FDefaultPool* pool = FDefaultPool::instance();
  // Put in between the two controllers: the first one's release no longer overwrites it, and the
  // next one finds it when it is made.
  pool->setString((std::string(kSettings) + " 3").c_str(), "browsePath", "Somewhere\\Below");
  make();
  EXPECT_EQ(browser->findValue("autoPlay")->getValue(), 1);
  EXPECT_EQ(browser->findValue("volume")->getValue(), 640);
  EXPECT_FALSE(browser->getBrowseTree(2).isSorted());
  EXPECT_EQ(browser->getBrowseTree(3).getBrowsePath(), "Somewhere\\Below");
  // The title's number counts within its kind: tree 1 is the first file tree, tree 6 the third
  // Auto Browse tree (6 - 3).
  EXPECT_EQ(browser->getBrowseTree(1).getTitle(), "File Browser 1");
  EXPECT_EQ(browser->getBrowseTree(6).getTitle(), "Auto Browse 3");
  cmRelease(browser);

  // This option lives in the import group, not in the controller's own, and is read when the
  // controller is made, so it is set between the release and make().
  pool->setInt(FileBrowserController::kImportGroup, FileBrowserController::kDropLastLocations, 1);
  make();
  EXPECT_EQ(browser->getBrowseTree(3).getBrowsePath(), "");
  // Tree 2 was stored unsorted. Its return to sorted shows that the option drops the tree's whole
  // stored state, not just the browse path.
  EXPECT_TRUE(browser->getBrowseTree(2).isSorted());
}

// The stored text is a row of extensions in parentheses, and a type missing from it is hidden.
TEST_F(FileBrowserControllerTest, StoredFileTypesOfProgramsAndBanksHideEveryAudioType) {
  FDefaultPool::instance()->setString(kSettings, FileBrowserController::kFileTypesKey, "(fxp)(fxb)");
  make();
  const auto& types = browser->getFileTypes();
  // The count catches what the check for each type cannot: a list that lacks one of the two types,
  // or holds one twice.
  int32_t shown = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string extension = types[i].getDosExtension();
    const bool visible = browser->isTypeVisible(static_cast<int32_t>(i));
    EXPECT_EQ(visible, extension == "fxp" || extension == "fxb") << extension;
    shown += visible ? 1 : 0;
  }
  EXPECT_EQ(shown, 2);
  // The types must still be in the list, only hidden. Without this the loop above would also pass
  // if the list had no audio types at all.
  for (const char* audio : {"wav", "aif"}) {
    bool found = false;
    for (const auto& type : types) found = found || std::string(type.getDosExtension()) == audio;
    EXPECT_TRUE(found) << audio;
  }
  // Released before the key is reset, since the release writes the visible types into that same
  // key.
  cmRelease(browser);
  FDefaultPool::instance()->setString(kSettings, FileBrowserController::kFileTypesKey, "");
}

TEST_F(FileBrowserControllerTest, TheRootAnswersTheImportControllerAndTheClassNames) {
  make();
  RootImportNode* root = browser->getImportRoot();
  EXPECT_STREQ(root->getName().text(), "IMPORT");
  EXPECT_TRUE(root->isKindOf("RootNode"));
  EXPECT_TRUE(browser->isKindOf("BrowserController"));
  // The root answers for the controller's tree by class name, so nodes can reach it through the
  // root they hang under.
  EXPECT_EQ(root->getNamedObject("GTree"), &tree());
  DiskNode* node = new DiskNode(root, folder, true);
  // The node's only link to this controller is the root given as its parent; the player's
  // instrument has to be found from there.
  EXPECT_EQ(importInstrumentOf(node), player->instrument);
  // Released by hand, because the plain pointer from new is not held by a CmRef.
  node->release();
}

// The samples are flat: each frame holds the same value, so the output level tells which file is
// playing. In 16 bits 8192 is 0.25 of full scale and 16384 is 0.5. With the gain of 0.8 cubed,
// 0.512, the expected outputs are 0.128 and 0.256.
TEST_F(FileBrowserControllerTest, AutoPlayPlaysTheSelectedSampleAndAnotherSelectionPlaysTheNewOne) {
  make();
  const std::string quiet = folder + "/quiet.wav";
  const std::string loud = folder + "/loud.wav";
  ASSERT_TRUE(sample_files::writePcmWav(quiet, 1, 16, std::vector<int32_t>(4000, 8192)));
  ASSERT_TRUE(sample_files::writePcmWav(loud, 1, 16, std::vector<int32_t>(4000, 16384)));
  RootImportNode* root = browser->getImportRoot();
  FNPath quietPath(quiet.c_str(), FPath::kFile);
  FNPath loudPath(loud.c_str(), FPath::kFile);
  // The nodes are made straight from paths and do not appear in any tree; selecting them goes
  // through nodeSelected() with no view.
  CmRef<BrowserNode> first(createNodeForPath(root, quietPath));
  CmRef<BrowserNode> second(createNodeForPath(root, loudPath));
  ASSERT_TRUE(first && second);
  const float gain = 0.8f * 0.8f * 0.8f;  // the default volume, cubed

  // The info panel follows the selection even while nothing is played.
  browser->nodeSelected(first.get(), nullptr, true);
  CmStr name;
  browser->getSampleInfo().getValues().getTextByName("name", name);
  EXPECT_STREQ(name.text(), "quiet.wav");
  EXPECT_EQ(played(), 0.0f);  // autoPlay is off
  // Switching autoPlay on starts the sample already selected; no new selection is needed.
  browser->findValue("autoPlay")->setValueEx(1, true);
  EXPECT_NEAR(played(), 0.25f * gain, 1e-4);
  // With autoPlay on, the new selection takes over at once: 0.256 alone, not the sum of both
  // samples, which would be 0.384.
  browser->nodeSelected(second.get(), nullptr, true);
  EXPECT_EQ(browser->getPreviewNode(), second.get());
  EXPECT_NEAR(played(), 0.5f * gain, 1e-4);
  browser->findValue("autoPlay")->setValueEx(0, true);
  EXPECT_EQ(played(), 0.0f);
  // A null node means that nothing is selected: the preview node is dropped and the panel falls
  // back to its "No Selection" text.
  browser->nodeSelected(nullptr, nullptr, true);
  EXPECT_EQ(browser->getPreviewNode(), nullptr);
  browser->getSampleInfo().getValues().getTextByName("name", name);
  EXPECT_STREQ(name.text(), "No Selection");
}

TEST_F(FileBrowserControllerTest, GoToPathReachesAFolderWhoseParentsWereNotListedYet) {
  // One line in the format of the Linux mount table: device, mount point, type, options and two
  // numbers. It turns the test's folder into a drive, and has to be set before make(), which lists
  // the drives.
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  make();
  GTreeEntry* drive = entryWithPath(tree().getRoot(), folder);
  ASSERT_NE(drive, nullptr);
  // Makes sure the case is the intended one: nothing below the drive is listed, so goToPath() must
  // list every level on its way down.
  EXPECT_FALSE(drive->isLoaded());
  FNPath loops((folder + "/Drums/Loops").c_str(), FPath::kFolder);
  ASSERT_TRUE(browser->goToPath(loops));
  GTreeEntry* focus = browser->getTreeViewer()->getFocusEntry();
  ASSERT_NE(focus, nullptr);
  EXPECT_STREQ(tree().getEntryName(focus), "Loops");
  EXPECT_STREQ(tree().getEntryName(focus->getParentEntry()), "Drums");
  // The parents are compared up to the drive, which proves the target was reached inside this tree
  // and under the right drive, not as a loose entry named "Loops".
  EXPECT_EQ(focus->getParentEntry()->getParentEntry(), drive);
  EXPECT_TRUE(focus->isExpanded());
  // A folder made after its parent was listed gets its entry made.
  std::filesystem::create_directories(folder + "/Drums/Later");
  FNPath later((folder + "/Drums/Later").c_str(), FPath::kFolder);
  // Drums was listed during the first call, so its entries do not include the new folder;
  // goToPath() has to notice that and add it.
  ASSERT_TRUE(browser->goToPath(later));
  focus = browser->getTreeViewer()->getFocusEntry();
  ASSERT_NE(focus, nullptr);
  EXPECT_STREQ(tree().getEntryName(focus), "Later");
  EXPECT_STREQ(tree().getEntryName(focus->getParentEntry()), "Drums");
}

// Covers the trees that are put away: their entries are not in the tree shown, so a volume message
// has to reach them through the browse tree's stored entries.
TEST_F(FileBrowserControllerTest, ADriveUnpluggedWhileAnotherTreeIsShownKeepsItsEntryButDropsItsContents) {
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  make();
  browser->switchTree(2, false, false);
  GTreeEntry* drive = entryWithPath(tree().getRoot(), folder);
  ASSERT_NE(drive, nullptr);
  tree().setExpanded(drive, true);
  EXPECT_TRUE(child(drive, "Drums"));
  // Puts tree 2 away with the drive open and its contents loaded, the state the unmount has to
  // clear.
  browser->switchTree(1, false, false);

  FMessage unmount("VolUnmount");
  unmount.setObject("kRootPath", new FNPath(folder.c_str(), FPath::kFolder), true);
  browser->handleMessage(unmount);
  const auto& stored = browser->getBrowseTree(2).getStoredEntries();
  // ASSERT, because the next lines use the pointer: it is only good as long as the stored list
  // still holds the entry.
  ASSERT_NE(std::find(stored.begin(), stored.end(), drive), stored.end());
  EXPECT_EQ(drive->getFirstSubEntry(), nullptr);
  // Being marked as not loaded is what makes the next opening read the disk; a drive that merely
  // lost its sub-entries would stay empty.
  EXPECT_FALSE(drive->isLoaded());
  // Opened again, it lists the disk anew.
  browser->switchTree(2, false, false);
  EXPECT_TRUE(child(drive, "Drums"));
}

// The counterpart of reading the stored types at start: the same key is written when the
// controller is released.
TEST_F(FileBrowserControllerTest, TheVisibleTypesAreWrittenAtTheEnd) {
  make();
  const auto& types = browser->getFileTypes();
  std::vector<int32_t> audio;
  // Built in the order of the controller's own type list, because the text is written in that
  // order and is compared as a whole.
  std::string expected;
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string extension = types[i].getDosExtension();
    if (extension == "fxp" || extension == "fxb")
      expected += "(" + extension + ")";
    else
      audio.push_back(static_cast<int32_t>(i));
  }
  browser->setTypesVisible(audio, false);
  // Nothing is looked up before this point; the release does the writing.
  cmRelease(browser);
  const char* written = FDefaultPool::instance()->getString(kSettings, FileBrowserController::kFileTypesKey);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(std::string(written), expected);
}

TEST_F(FileBrowserControllerTest, TheImportSettingsStartWithTheirDefaultsAndKeepWhatIsStored) {
  FDefaultPool* pool = FDefaultPool::instance();
  // Clears what the player or an earlier controller may have stored, so the defaults seen below
  // come from the next call.
  pool->removeDefaults(FileBrowserController::kImportGroup);
  FileBrowserController::initializeImportSettings();
  int32_t volume = 0;
  EXPECT_TRUE(pool->queryInt(FileBrowserController::kImportGroup, "volume", volume));
  EXPECT_EQ(volume, 800);
  for (const char* name : {"targetFolder", "sourcePath"})
    EXPECT_NE(pool->getObject(FileBrowserController::kImportGroup, name, "FNPath", 0), nullptr) << name;
  pool->setInt(FileBrowserController::kImportGroup, "volume", 500);
  // Kept as a pointer so that the last check can demand the very same object, not just an equal
  // path made anew by the second call.
  CmObject* target = pool->getObject(FileBrowserController::kImportGroup, "targetFolder", "FNPath", 0);
  // May be called any number of times: a value already stored stays, here 500 instead of the
  // default 800.
  FileBrowserController::initializeImportSettings();
  EXPECT_TRUE(pool->queryInt(FileBrowserController::kImportGroup, "volume", volume));
  EXPECT_EQ(volume, 500);
  EXPECT_EQ(pool->getObject(FileBrowserController::kImportGroup, "targetFolder", "FNPath", 0), target);
}

// Builds the menu directly from a list of nodes, without a view or focus, and checks the items
// that depend on the selection.
TEST_F(FileBrowserControllerTest, TheContextMenuOffersTheFolderAndProgramItemsTheSelectionAllows) {
  make();
  const std::string program = programFile("Lead.fxp");
  CmRef<BrowserNode> nativeFolder(new DiskNode(nullptr, folder, true));
  CmRef<BrowserNode> sample(new DiskNode(nullptr, folder + "/Pads/Warm.wav", false));
  FNPath programPath(program.c_str(), FPath::kFile);
  CmRef<BrowserNode> programNode(createNodeForPath(nullptr, programPath));
  CmRef<FUrl> inside(new FUrl("archive://ABC/Kit/"));
  CmRef<BrowserNode> archiveFolder(new FolderNode(nullptr, inside.get()));
  ASSERT_TRUE(programNode);
  using Names = std::vector<std::string>;
  const Names folderItems = {"Add to Favorites", "Convert Varnix XML Files to FXP Files"};
  struct Case {
    const char* what;
    std::vector<BrowserNode*> selection;
    Names added;
  };
  // The added items have a fixed order of their own: with a program first and a folder second, the
  // folder's items still come before the repair.
  const std::vector<Case> cases = {
      {"a folder of the disk", {nativeFolder.get()}, {"~-~", folderItems[0], folderItems[1], "Assign to Category"}},
      {"a program file", {programNode.get()}, {"~-~", "Repair FXP Files", "Assign to Category"}},
      {"a sample file", {sample.get()}, {}},
      {"a program before a folder",
       {programNode.get(), nativeFolder.get()},
       {"~-~", folderItems[0], folderItems[1], "Repair FXP Files", "Assign to Category"}},
      // A folder ends the look-up: one inside an archive leaves the program after it unseen.
      {"a folder in an archive first", {archiveFolder.get(), programNode.get()}, {}},
  };
  for (const Case& c : cases) {
    ImportList selection;
    for (BrowserNode* node : c.selection) selection.add(node);
    UMenu menu;
    browser->buildContextMenu(menu, nullptr, &selection, c.selection.front());
    const Names titles = titlesOf(menu);
    // What stands up to and including "Properties" is not compared; only the items after it depend
    // on the selection in these cases.
    const auto properties = std::find(titles.begin(), titles.end(), "Properties");
    ASSERT_NE(properties, titles.end()) << c.what;
    EXPECT_EQ(Names(properties + 1, titles.end()), c.added) << c.what;
    // The categories, each holding its sub-categories.
    if (UMenuItem* assign = itemTitled(menu, FileBrowserController::kAssignToCategory)) {
      UMenu* categories = assign->getSubMenu();
      ASSERT_NE(categories, nullptr);
      UMenuItem* bass = itemTitled(*categories, "Bass");
      ASSERT_TRUE(bass && bass->getSubMenu()) << c.what;
      UMenuItem* aBass = itemTitled(*bass->getSubMenu(), "A.Bass");
      ASSERT_NE(aBass, nullptr);
      // A tag packs both numbers, the category times 65536 plus the sub-category: Bass is 3 and
      // A.Bass is 2, which gives 196610.
      EXPECT_EQ(aBass->getTag(), 3 * 65536 + 2);
      // The controller is the target, so a pick comes back to it as a "MenuSelect" message
      // carrying the tag.
      EXPECT_EQ(aBass->getTarget(), static_cast<CmObject*>(browser));
    }
  }
}

// Both files are written before the disc tree is opened, so its listing includes "Kits". The
// second lies one folder deeper, to show that the assignment goes through sub-folders as well.
TEST_F(FileBrowserControllerTest, ACategoryPickedInTheMenuIsWrittenIntoTheProgramFilesOfTheSelectedFolder) {
  const std::string lead = programFile("Kits/Lead.fxp");
  const std::string deeper = programFile("Kits/Sub/Pad.fxp");
  make();
  openDisc();
  GTreeEntry* kits = child(tree().getRoot()->getFirstSubEntry(), "Kits");
  ASSERT_NE(kits, nullptr);
  // The assignment works on the selection of the view that has the focus. Without this line the
  // pick would do nothing, as the end of the test shows.
  UController::instance->setFocusView(browser->getTreeViewer());
  UMenu* menu = contextMenu(browser->getTreeViewer(), kits);
  ASSERT_NE(menu, nullptr);
  UMenuItem* assign = itemTitled(*menu, FileBrowserController::kAssignToCategory);
  ASSERT_TRUE(assign && assign->getSubMenu());
  UMenuItem* bass = itemTitled(*assign->getSubMenu(), "Bass");
  ASSERT_TRUE(bass && bass->getSubMenu());
  UMenuItem* eBass = itemTitled(*bass->getSubMenu(), "E.Bass");
  ASSERT_NE(eBass, nullptr);
  ASSERT_TRUE(eBass->select());
  // Both files now carry category 3, Bass, and sub-category 3, E.Bass.
  for (const std::string& file : {lead, deeper}) EXPECT_EQ(categoryInFile(file), (ProgramCategoryRef{3, 3})) << file;

  // Without a focused selection a pick changes nothing.
  UController::instance->clearFocusView();
  FMessage pick("MenuSelect");
  // The tag 9 * 65536 + 2 asks for a category other than the one written, so an assignment that
  // slipped through would change the file.
  pick.setInt("Tag", 9 * 65536 + 2);
  browser->handleMessage(pick);
  EXPECT_EQ(categoryInFile(lead), (ProgramCategoryRef{3, 3}));
}

// Each notified change of the filter raises its version by two. The steps of +2, +4 and +6 below
// therefore mean one notification for each pick, even where a pick changes both the category and
// the sub-category.
TEST_F(FileBrowserControllerTest, TheCategoryMenuFillsTheSubCategoriesAndBothNarrowTheFilterOnce) {
  make();
  auto* category = dynamic_cast<UMenuValue*>(browser->findValue("progCategory"));
  auto* sub = dynamic_cast<UMenuValue*>(browser->findValue("progSubCategory"));
  ASSERT_TRUE(category && sub);
  auto* categories = dynamic_cast<UMenu*>(category->getMenu());
  auto* subCategories = dynamic_cast<UMenu*>(sub->getMenu());
  ASSERT_TRUE(categories && subCategories);
  const std::vector<std::string> titles = titlesOf(*categories);
  ASSERT_GE(titles.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 5),
            (std::vector<std::string>{"All", "-", "Favorites", "~-~", "Accordion"}));
  // -1 stands for "All" in both menus and in the filter's state. While no category is chosen the
  // second menu has no items.
  EXPECT_EQ(category->getValue(), -1);
  EXPECT_EQ(subCategories->countItems(), 0);
  BrowserNodeFilter* filter = browser->getFilter();
  const int32_t version = filter->getVersion();

  // Picks Bass. The second menu is filled with Bass's sub-categories and set back to "All" within
  // the same change.
  category->setValueEx(3, true);
  EXPECT_EQ(titlesOf(*subCategories),
            (std::vector<std::string>{"All", "Favorite", "Loops", "~-~", "A.Bass", "E.Bass", "Synth.B"}));
  EXPECT_EQ(sub->getValue(), -1);
  CmStr shown;
  sub->toString(shown);
  EXPECT_STREQ(shown.text(), "All");
  EXPECT_EQ(filter->getState().category, 3);
  EXPECT_EQ(filter->getState().subCategory, -1);
  EXPECT_EQ(filter->getVersion(), version + 2);

  sub->setValueEx(4, true);
  EXPECT_EQ(filter->getState().subCategory, 4);
  EXPECT_EQ(filter->getVersion(), version + 4);
  // Back to all categories: nothing to narrow by.
  category->setValueEx(-1, true);
  EXPECT_EQ(filter->getState().category, -1);
  EXPECT_EQ(filter->getState().subCategory, -1);
  EXPECT_EQ(sub->getValue(), -1);
  EXPECT_EQ(filter->getVersion(), version + 6) << "the sub-category's reset is part of the one change";
  EXPECT_EQ(subCategories->countItems(), 0);
}

// Setting the switch runs the dialog before setValueEx() returns; the presenter's function is
// called while it is up.
TEST_F(FileBrowserControllerTest, TheScanSwitchRunsTheAutoBrowseDialogWithTheFilterHeldUntilItEnds) {
  openEditor();
  make();
  BrowserNodeFilter* filter = browser->getFilter();
  const int32_t before = filter->getVersion();
  // Starts at a value that differs from a version read earlier, so the test also fails if the
  // dialog never came up.
  int32_t during = -1;
  DialogPresenter presenter([&](UWindow&) {
    // What would reload the views while the scan runs waits.
    filter->announceChange();
    during = filter->getVersion();
  });
  browser->findValue("zudeVivizoScan")->setValueEx(1, true);
  EXPECT_EQ(presenter.title, "Auto Browse");
  EXPECT_EQ(during, before);
  EXPECT_EQ(filter->getVersion(), before + 2) << "one notification at the end";
}

TEST_F(FileBrowserControllerTest, ASelectedNodeShowsItsDescriptionInTheTipDisplay) {
  openEditor();
  make();
  openDisc();
  // The inner child() result is used unchecked; the fixture writes "Drums/Kick.wav", so "Drums" is
  // there.
  GTreeEntry* kick = child(child(tree().getRoot()->getFirstSubEntry(), "Drums"), "Kick.wav");
  ASSERT_NE(kick, nullptr);
  auto* node = dynamic_cast<BrowserNode*>(kick->getDataObject());
  FControllerInterface* display = player->editor->findController("tipDisplay");
  ASSERT_NE(display, nullptr);
  UValue* tip = display->findValue("tipValue");
  ASSERT_NE(tip, nullptr);
  browser->nodeSelected(node, nullptr, true);  // no view of this browser: nothing to show for
  CmStr text;
  tip->toString(text);
  EXPECT_EQ(std::string(text.text()).find("Kick.wav"), std::string::npos);
  // The same node as before, now coming from this browser's own viewer: the view is what decides
  // whether the tip is shown.
  browser->nodeSelected(node, browser->getTreeViewer(), false);
  tip->toString(text);
  // The name, then its size.
  EXPECT_EQ(std::string(text.text()).rfind("Kick.wav\n", 0), 0u) << text.text();
  // Something must follow the line break; the exact wording of the size is left open.
  EXPECT_GT(std::string(text.text()).size(), std::string("Kick.wav\n").size());
}

// Each command is first only asked about, with testOnly set, and later carried out. The selection
// stays the same throughout, so the different answers come from the keyboard focus alone.
TEST_F(FileBrowserControllerTest, TheBrowserCommandsActOnTheFocusedSelectionAndOtherwiseFallToTheBase) {
  make();
  openDisc();
  GTreeEntry* top = tree().getRoot()->getFirstSubEntry();
  GTreeViewer* viewer = browser->getTreeViewer();
  viewer->getTreeSelection()->removeAll();
  viewer->getTreeSelection()->add(top);
  const auto answers = [&](const char* name, bool testOnly) {
    GAction action(BrowserController::kCategory, name);
    return browser->interpretCommand(action, testOnly);
  };
  // No view has the keyboard focus: only "Import" is this controller's; the others fall to the
  // base, which does not know them.
  UController::instance->clearFocusView();
  for (const char* name : {"Add to Favorites", "Repair FXP Files", "Convert XML Files to FXP Files"})
    EXPECT_FALSE(answers(name, true)) << name;
  EXPECT_TRUE(answers("Import", true));
  EXPECT_TRUE(answers("Import", false));

  // From here on the viewer's selection, the disc folder, is what the commands work on.
  UController::instance->setFocusView(viewer);
  for (const char* name : {"Add to Favorites", "Repair FXP Files", "Convert XML Files to FXP Files"})
    EXPECT_TRUE(answers(name, true)) << name;
  auto* favoritesMenu = dynamic_cast<UMenuValue*>(browser->getFavorites().findValue("favoritesMenu"));
  ASSERT_NE(favoritesMenu, nullptr);
  auto* shown = dynamic_cast<UMenu*>(favoritesMenu->getMenu());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(itemTitled(*shown, "disc"), nullptr);
  EXPECT_TRUE(answers("Add to Favorites", false));
  // The menu is built anew before looking again; the added entry would otherwise not have to show
  // up in it yet.
  browser->getFavorites().buildFavoritesMenu();
  EXPECT_NE(itemTitled(*shown, "disc"), nullptr);
  if (UMenuItem* added = itemTitled(*shown, "disc")) {
    // The process's favorites stay as they were for the other tests.
    GTreeEntry* entry = browser->getFavorites().favoriteOfTag(added->getTag());
    // An entry is removed through its parent. The tag leads from the menu item back to the entry
    // in the favorites.
    if (entry && entry->getParentEntry()) entry->getParentEntry()->removeSubEntry(entry);
  }

  // The repair asks first; "Cancel" touches nothing.
  const std::string lead = programFile("disc/Lead.fxp");
  // The file's bytes are kept to compare afterwards, as only the content can prove that nothing
  // was rewritten.
  const std::string bytes = testing_support::readFile(lead);
  {
    // Answers the one expected question with 3, which is "Cancel" here. The block limits the
    // scripted answers to this command.
    ScriptedAlerts alerts({3});
    EXPECT_TRUE(answers("Repair FXP Files", false));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].rfind("Repair will overwrite the selected FXP files", 0), 0u);
  }
  EXPECT_EQ(testing_support::readFile(lead), bytes);
  // The conversion lets the user pick the files; none picked, nothing made.
  const size_t dialogs = plat::ui::headless::fileDialogs().size();
  // The answer has to be waiting before the command runs, since the command does not return until
  // its file dialog is done. The leading false means the user cancelled.
  plat::ui::headless::answerFileDialog({false, {}, -1, {}});
  EXPECT_TRUE(answers("Convert XML Files to FXP Files", false));
  ASSERT_EQ(plat::ui::headless::fileDialogs().size(), dialogs + 1);
  EXPECT_EQ(plat::ui::headless::fileDialogs().back().title, "Repair FXP Files");
  UController::instance->clearFocusView();
}

// Two controls together choose the tree: "zudeVivizo" picks the group and the button the place in
// it. Button n leads to tree n with the switch off and to tree n + 3 with it on.
TEST_F(FileBrowserControllerTest, TheTreeButtonsPickTheFileOrAutoBrowseTreesAndEachKeepsItsSorting) {
  make();
  UValue* autoBrowse = browser->findValue("zudeVivizo");
  const auto press = [&](const char* name) { browser->findValue(name)->setValueEx(1, true); };
  autoBrowse->setValueEx(1, true);
  EXPECT_EQ(browser->getCurrentTree(), 4);
  struct Step {
    const char* button;
    int32_t tree;
  };
  // Runs from 3 down to 1 because tree 4 is already shown: pressing "browseFiles1" first would not
  // prove that anything switched.
  for (const Step& step : {Step{"browseFiles3", 6}, Step{"browseFiles2", 5}, Step{"browseFiles1", 4}}) {
    press(step.button);
    EXPECT_EQ(browser->getCurrentTree(), step.tree) << step.button;
    EXPECT_EQ(browser->findValue(step.button)->getValue(), 1);
  }
  press("browseFiles3");
  // Turning the switch off keeps the button's place: from tree 6 to tree 3.
  autoBrowse->setValueEx(0, true);
  EXPECT_EQ(browser->getCurrentTree(), 3);
  press("browseFiles2");
  EXPECT_EQ(browser->getCurrentTree(), 2);

  // One switch serves all trees. It shows the sorting of the current tree and changes that tree
  // only, so its value has to be set anew on each change of tree.
  UValue* sorted = browser->findValue("browseSorted");
  EXPECT_EQ(sorted->getValue(), 1);
  sorted->setValueEx(0, true);
  EXPECT_FALSE(browser->getBrowseTree(2).isSorted());
  EXPECT_TRUE(browser->getBrowseTree(1).isSorted());
  press("browseFiles1");
  EXPECT_EQ(sorted->getValue(), 1);
  press("browseFiles2");
  EXPECT_EQ(sorted->getValue(), 0);
}

// Covers three ways a volume message can matter: a new volume for the tree shown, the same one for
// a tree listed earlier and put away, and a drive already known that is mounted again.
TEST_F(FileBrowserControllerTest, AMountedVolumeJoinsTheShownTreeAndTheListedOnesAndARemountListsItAgain) {
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  make();
  browser->switchTree(2, false, false);  // listed once, then put away
  browser->switchTree(1, false, false);
  GTreeEntry* drive = entryWithPath(tree().getRoot(), folder);
  ASSERT_NE(drive, nullptr);
  tree().setExpanded(drive, true);
  EXPECT_EQ(namesBelow(drive), (std::vector<std::string>{"Drums", "Pads"}));

  const std::string stick = testing_support::makeTempFolder("filebrowser-stick");
  FMessage mount("VolMount");
  mount.setObject("kRootPath", new FNPath(stick.c_str(), FPath::kFolder), true);
  browser->handleMessage(mount);
  EXPECT_NE(entryWithPath(tree().getRoot(), stick), nullptr) << "in the tree shown";
  bool stored = false;
  // Tree 2 is put away, so its entries are not below the root and have to be searched in the
  // stored list, by the path of the node behind each one.
  for (GTreeEntry* entry : browser->getBrowseTree(2).getStoredEntries()) {
    auto* node = dynamic_cast<BrowserNode*>(entry->getDataObject());
    CmStr text;
    // Compared as a prefix, so a slash at the end of the path's text makes no difference.
    stored = stored || (node && node->getPath() && node->getPath()->getPath(text) &&
                        std::string(text.text()).find(stick) == 0);
  }
  EXPECT_TRUE(stored) << "in the listed tree put away";
  // A mount without its root is no mount.
  FMessage empty("VolMount");
  const size_t before = namesBelow(tree().getRoot()).size();
  // The root path is missing from this message. The number of entries must stay the same, with no
  // nameless drive added.
  browser->handleMessage(empty);
  EXPECT_EQ(namesBelow(tree().getRoot()).size(), before);

  // Mounted again, the shown drive lists what the disk holds now.
  std::filesystem::create_directories(folder + "/Strings");
  FMessage again("VolMount");
  again.setObject("kRootPath", new FNPath(folder.c_str(), FPath::kFolder), true);
  browser->handleMessage(again);
  // Looked up again, as the remount may have replaced the entry; the old pointer is not used after
  // it.
  drive = entryWithPath(tree().getRoot(), folder);
  ASSERT_NE(drive, nullptr);
  tree().loadSubEntries(drive);
  EXPECT_EQ(namesBelow(drive), (std::vector<std::string>{"Drums", "Pads", "Strings"}));
}

TEST_F(FileBrowserControllerTest, AnAutoBrowseTreeListsTheFoldersTheIndexKnowsBesideTheContent) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  // Enters the file in the index without running a scan. The fixture's "RIFF" stub will do, as the
  // trees list what the index holds.
  ASSERT_TRUE(index->addFile((folder + "/Pads/Warm.wav").c_str(), -1));
  make();
  browser->switchTree(4, true, false);
  const std::vector<std::string> roots = namesBelow(tree().getRoot());
  EXPECT_NE(std::find(roots.begin(), roots.end(), "/"), roots.end());
  EXPECT_NE(std::find(roots.begin(), roots.end(), "Content"), roots.end());
  GTreeEntry* top = nullptr;
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    if (std::string(tree().getEntryName(sub)) == "/") top = sub;
  ASSERT_NE(top, nullptr);
  // The name "/" alone would not tell whether the entry comes from the index or from the disk, but
  // the kind of its node does.
  EXPECT_TRUE(top->getDataObject()->isKindOf("ZudeVivizoNode"));
  // After a scan the tree lists what the index holds now, the focus let go of the old entries.
  tree().setExpanded(top, true);
  browser->getTreeViewer()->setFocusEntry(top, false, false);
  openEditor();
  {
    // The presenter leaves the dialog untouched, so no scan is started; the tree is still listed
    // again once the dialog ends.
    DialogPresenter presenter([](UWindow&) {});
    browser->findValue("zudeVivizoScan")->setValueEx(1, true);
    EXPECT_EQ(presenter.title, "Auto Browse");
  }
  // The old pointer belongs to the listing before the dialog, so the entry is searched by name
  // again. It must come back expanded, just as it was left.
  top = nullptr;
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    if (std::string(tree().getEntryName(sub)) == "/") top = sub;
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isExpanded());
  // The file trees list the disk, not the index.
  browser->switchTree(1, true, false);
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    EXPECT_FALSE(sub->getDataObject()->isKindOf("ZudeVivizoNode"));
  // The index is shared by all tests in the process, so the rows added here are taken out again.
  index->removePath(folder.c_str());
}

// The check runs inside the dialog, before the browser can react to the scan's end. Entries found
// there can only have come from the messages sent while the scan was walking the folder.
TEST_F(FileBrowserControllerTest, AFolderTheScanHasWalkedJoinsTheShownAutoBrowseTreeWhileTheDialogIsUp) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  testing_support::writeFile(folder + "/Scanned/Kit/kick.wav", "w");
  make();
  browser->switchTree(4, true, false);
  openEditor();
  std::vector<std::string> listed, listedBelowKit;
  {
    DialogPresenter presenter([&](UWindow& shown) {
      auto* dialog = dynamic_cast<ZudeVivizoController*>(shown.getController());
      ASSERT_NE(dialog, nullptr);
      // Limits the scan to one folder, which is not in the index yet, instead of the dialog's
      // default of all drives.
      static_cast<UStringValue*>(dialog->findValue("pathString"))->setText((folder + "/Scanned").c_str());
      dialog->findValue("start")->editValue(1);
      // The scan's messages arrive here while the dialog is up; the cap only ends a hung run.
      const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      // The scan posts its progress to the messenger, and nothing else dispatches it while this
      // function holds the dialog, so the loop has to do it.
      while (dialog->isRunning() && std::chrono::steady_clock::now() < cap) {
        FMessenger::instance->dispatchPending();
        std::this_thread::yield();
      }
      // The browser has not caught up with the scan's end yet: what shows came with the folder.
      GTreeEntry* scanned = placeInTree(tree(), folder + "/Scanned", false);
      // A failed ASSERT leaves only this function. The two lists then stay empty and the
      // comparisons after the dialog fail as well.
      ASSERT_NE(scanned, nullptr);
      tree().setExpanded(scanned, true);
      listed = namesBelow(scanned);
      GTreeEntry* kit = placeInTree(tree(), folder + "/Scanned/Kit", false);
      ASSERT_NE(kit, nullptr);
      tree().setExpanded(kit, true);
      listedBelowKit = namesBelow(kit);
    });
    browser->findValue("zudeVivizoScan")->setValueEx(1, true);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Kit"}));
  EXPECT_EQ(listedBelowKit, (std::vector<std::string>{"kick.wav"}));
  index->removePath(folder.c_str());
  // The next dialog starts from its default again.
  FDefaultPool::instance()->setString(ZudeVivizoController::kSettingsGroup, "pathString", ZudeVivizoController::kAllDrives);
}

TEST_F(FileBrowserControllerTest, AnAutoBrowseFolderLeavesTheIndexWithItsEmptyParentsAndRefreshScansItAgain) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  // Two folders with one file each: removing the first must leave the common parent, removing the
  // second must take it along.
  for (const char* file : {"/Pads/Warm.wav", "/Drums/Kick.wav"}) ASSERT_TRUE(index->addFile((folder + file).c_str(), -1));
  openEditor();
  make();
  browser->switchTree(4, true, false);
  // Down from the drive root to the test's folder, each level listed from the index.
  GTreeEntry* disc = nullptr;
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub && !disc; sub = sub->getNextSibling())
    if (std::string(tree().getEntryName(sub)) == "/") disc = sub;
  // The relative path drops the leading slash, which the "/" entry already stands for:
  // "/tmp/x/disc" gives the steps tmp, x and disc. Once a step is missing, the pointer stays null
  // through the rest and the ASSERT below reports it.
  for (const auto& part : std::filesystem::path(folder).relative_path())
    disc = disc ? child(disc, part.string().c_str()) : nullptr;
  ASSERT_NE(disc, nullptr);
  GTreeEntry* pads = child(disc, "Pads");
  GTreeEntry* drums = child(disc, "Drums");
  ASSERT_TRUE(pads && drums);
  GTreeViewer* viewer = browser->getTreeViewer();
  UController::instance->setFocusView(viewer);
  // Selects the entry and sends the pick to its node, as the context menu would. The entry may be
  // gone afterwards, so callers must not use it again.
  const auto removeFolder = [&](GTreeEntry* entry) {
    viewer->getTreeSelection()->removeAll();
    viewer->getTreeSelection()->add(entry);
    FMessage pick("MenuSelect");
    pick.setInt("Tag", 100);  // "Remove Zudevivizo folder"
    entry->getDataObject()->handleMessage(pick);
  };
  removeFolder(pads);
  EXPECT_EQ(namesBelow(disc), std::vector<std::string>{"Drums"});
  // A row id of 0 means the index has no such file. The file itself stays on the disk.
  EXPECT_EQ(index->rowIdOf((folder + "/Pads/Warm.wav").c_str()), 0);

  // "Refresh" on a folder scans it again: what the disk holds now is listed.
  ASSERT_TRUE(sample_files::writeWav(folder + "/Drums/Snare.wav", sample_files::sine(50)));
  viewer->setFocusEntry(drums, false, false);
  {
    // This dialog starts and closes by itself. The loop only keeps the messages flowing until it
    // has gone, with a limit of 60 seconds in case the scan hangs.
    DialogPresenter presenter([](UWindow& dialog) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (dialog.isVisible() && std::chrono::steady_clock::now() < deadline) {
        UController::instance->processMessage();
        if (dialog.isVisible()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    GAction refresh(BrowserController::kCategory, "Refresh");
    EXPECT_TRUE(browser->interpretCommand(refresh, false));
    EXPECT_EQ(presenter.title, "Auto Browse");
  }
  EXPECT_NE(index->rowIdOf((folder + "/Drums/Snare.wav").c_str()), 0);
  // Read without loading: the refresh has to have listed the folder again on its own.
  const std::vector<std::string> listed = namesBelow(drums);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Snare.wav"), listed.end());

  // The last folder below the test's folder takes that folder's entry with it.
  GTreeEntry* above = disc->getParentEntry();
  removeFolder(drums);
  const std::vector<std::string> left = namesBelow(above);
  EXPECT_EQ(std::find(left.begin(), left.end(), "disc"), left.end());
  UController::instance->clearFocusView();
  index->removePath(folder.c_str());
}

// A content archive as a user installs it: built, mounted (which enters it in the archive cache)
// and scanned into the index. It holds a program, a sample and a folder with a sample.
TEST_F(FileBrowserControllerTest, AMountedContentArchiveIsBrowsedUnderContentWithOrWithoutCategories) {
  VstArchiveFileSystem* files = getArchiveFileSystem();
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(files, nullptr);
  ASSERT_NE(index, nullptr);
  const std::string program = programFile("Lead.fxp");
  CmRef<ArchiveInfo> info = content_test::ContentFileSystemTest::makeInfo("FBC");
  info->setAttribute("FriendlyName", "Browsed Set");
  info->setAttribute("GUID", "{5B0D8E21-77A4-4C3E-9F10-2D6C4B8A1E93}");
  const std::string archive = folder + "/Browsed.vxb";
  {
    ScriptedAlerts alerts;  // the export's report
    // Packs a program, a sample and a sub-folder. Each of the three is looked for later, in the
    // listing below the archive.
    content_test::buildArchive(*files, archive, folder + "/src",
                               {{"Lead.fxp", testing_support::readFile(program)}, {"tone.wav", "RIFF"},
                                {"Sub/kick.wav", "RIFF"}},
                               info.get());
  }
  const FNPath archivePath(archive.c_str(), FPath::kFile);
  CmStr mounted;
  // Fills in the name the archive is mounted under; the addresses, the unmount and the index rows
  // are all built from it.
  ASSERT_TRUE(files->mount(archivePath, mounted, false));
  const std::string address = std::string("archive://") + mounted.text();
  // The archive leaves the index, the mounts and the cache with the test, as far as it got.
  struct Forget {
    ~Forget() {
      // Being a destructor, this also runs when an ASSERT ends the test early. It runs before
      // TearDown, though, which is why the test releases the browser itself at its end.
      index->removePath(row.c_str());
      files->unmount(name.text());
      CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(false));
      cache->removeByPath(path);
    }
    ZudeVivizoDB* index;
    VstArchiveFileSystem* files;
    std::string row;
    CmStr name;
    // Only a reference: archivePath is declared before this object and therefore outlives it.
    const FNPath& path;
  } forget{index, files, address + "/", mounted, archivePath};
  ZudeVivizoScan scan(*index);
  scan.addFolder(address + "/");
  // Runs to its end right here, without a dialog, so the rows are in the index before the browser
  // is made.
  scan.run();

  make();
  // The same steps for a file tree and an Auto Browse tree, as "Content" appears in both. Each
  // round has to leave the archive mounted and the categories shown, since the next one starts by
  // relying on that.
  for (int32_t shown : {1, 4}) {
    SCOPED_TRACE(shown);
    browser->switchTree(shown, true, false);
    GTreeEntry* content = child(tree().getRoot(), "Content");
    ASSERT_NE(content, nullptr);
    auto* list = dynamic_cast<ArchiveListNode*>(content->getDataObject());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->showsCategories());
    // The categories of the content's programs, and the content itself: its samples have none.
    tree().loadSubEntries(content);
    std::vector<std::string> below = namesBelow(content);
    EXPECT_NE(std::find(below.begin(), below.end(), "(No category)"), below.end());
    GTreeEntry* root = child(content, "Browsed Set");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getDataObject()->isKindOf("ArchiveRoot"));
    tree().loadSubEntries(root);
    // The folder comes first, then the files. The program is shown without its extension, the
    // sample with it.
    EXPECT_EQ(namesBelow(root), (std::vector<std::string>{"Sub", "Lead", "tone.wav"}));
    GTreeEntry* sub = child(root, "Sub");
    ASSERT_NE(sub, nullptr);
    GTreeEntry* kick = child(sub, "kick.wav");
    ASSERT_NE(kick, nullptr);
    CmStr kickPath;
    ASSERT_TRUE(static_cast<BrowserNode*>(kick->getDataObject())->getPath()->getPath(kickPath));
    EXPECT_EQ(std::string(kickPath.text()), address + "/Sub/kick.wav");
    // Ejected, the archive keeps its row but none of its files; mounted again, they come back.
    auto* archiveRoot = static_cast<ArchiveRoot*>(root->getDataObject());
    FMessage eject("MenuSelect");
    // Menu tags belong to the node that receives them: 101 ejects on the archive's node, while the
    // same number sent to the list further down switches the categories.
    eject.setInt("Tag", 101);
    EXPECT_EQ(archiveRoot->handleMessage(eject), 1);
    EXPECT_STREQ(archiveRoot->getMountName(), "");
    // Read without loading, so the eject itself must have emptied the entry.
    EXPECT_EQ(namesBelow(root), std::vector<std::string>{});
    FMessage mountAgain("MenuSelect");
    mountAgain.setInt("Tag", 102);
    EXPECT_EQ(archiveRoot->handleMessage(mountAgain), 1);
    EXPECT_STREQ(archiveRoot->getMountName(), mounted.text());
    // The eject took the archive's rows out of the index: the mount scans it in again.
    EXPECT_TRUE(content_test::awaitContentUpdate());
    EXPECT_EQ(namesBelow(root), (std::vector<std::string>{"Sub", "Lead", "tone.wav"}));

    // "Show Categories" relists the node at once, without the user's Refresh.
    FMessage toggle("MenuSelect");
    toggle.setInt("Tag", 101);
    EXPECT_EQ(list->handleMessage(toggle), 1);
    below = namesBelow(content);
    EXPECT_EQ(std::find(below.begin(), below.end(), "(No category)"), below.end());
    EXPECT_NE(std::find(below.begin(), below.end(), "Browsed Set"), below.end());
    // The same message again turns the categories back on, which the next round and its
    // showsCategories() check need.
    EXPECT_EQ(list->handleMessage(toggle), 1);
    below = namesBelow(content);
    EXPECT_NE(std::find(below.begin(), below.end(), "(No category)"), below.end());
    EXPECT_NE(std::find(below.begin(), below.end(), "Browsed Set"), below.end());
  }

  // Another part of the program unmounts the archive and mounts it again: its row follows each
  // time, listed anew and redrawn (its picture says whether it is there), not only renamed.
  struct EntryUpdates final : CmObject {
    CM_DECLARE_CLASS_NAME(EntryUpdates, CmObject)
    void update(CmObject* changed, int32_t code) override {
      if (changed == watched && (code & GTreeInformer::kUpdateStructure)) ++redrawn;
    }
    CmObject* watched = nullptr;
    int32_t redrawn = 0;
  };
  // The loop ended on tree 4, so the file tree is brought back and its entries are looked up anew.
  browser->switchTree(1, true, false);
  GTreeEntry* content = child(tree().getRoot(), "Content");
  ASSERT_NE(content, nullptr);
  GTreeEntry* root = child(content, "Browsed Set");
  ASSERT_NE(root, nullptr);
  tree().loadSubEntries(root);
  ASSERT_EQ(namesBelow(root).size(), 3u);
  auto* node = dynamic_cast<ArchiveRoot*>(root->getDataObject());
  ASSERT_NE(node, nullptr);
  CmRef<EntryUpdates> updates(new EntryUpdates);
  updates->watched = root;
  // Attached after the entry has been listed, so the listing is not counted and the first update
  // seen is that of the unmount.
  browser->getInformer()->addView(updates.get());
  // The nodes the listing made let go of the archive, as the user's Refresh would have them.
  ASSERT_TRUE(files->unmount(mounted.text()));
  // Exactly one: the row must be redrawn, but not several times for a single unmount.
  EXPECT_EQ(updates->redrawn, 1);
  EXPECT_TRUE(namesBelow(root).empty());
  // The node itself stays in the tree, ready for the next mount, but no longer holds the archive.
  EXPECT_EQ(node->getArchive(), nullptr);
  CmStr again;
  ASSERT_TRUE(files->mount(archivePath, again, false));
  // The archive returns under the same mount name, so the addresses built at the start still fit
  // when the cleanup uses them.
  EXPECT_STREQ(again.text(), mounted.text());
  EXPECT_EQ(updates->redrawn, 2);
  EXPECT_EQ(namesBelow(root), (std::vector<std::string>{"Sub", "Lead", "tone.wav"}));
  // Taken out before the reference at the end of the scope lets go of it; the informer must not be
  // left with a view that no longer exists.
  browser->getInformer()->removeView(updates.get());

  // The last mount started a scan as well. It is waited for here, so it does not run on while the
  // browser and the archive are taken down.
  EXPECT_TRUE(content_test::awaitContentUpdate());
  // The browser's nodes let go of the archive before it is unmounted.
  cmRelease(browser);
  browser = nullptr;
}

}  // namespace
