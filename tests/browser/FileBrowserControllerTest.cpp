// The file browser over the real player and its editor: the seven browse trees keep their own
// entries and focus, their stored state and the controller's settings, "dropLastLocations",
// "fileTypes" at start and the disc tree's nodes handed in by message.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/browser/BrowserControllerFixture.h"
#include "browser/ContentRootNodes.h"
#include "browser/FileBrowserController.h"
#include "framework/core/FMessage.h"
#include "browser/ProgramFileNodes.h"
#include "browser/SampleInfoPanel.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "tests/common/samples/SampleFiles.h"

namespace {

using namespace browser_controller_test;

constexpr const char* kSettings = "fileBrowserTest";

class FileBrowserControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<editor_fixture::Player>();
    ASSERT_TRUE(UController::instance);
    folder = testing_support::makeTempFolder("filebrowser") + "/disc";
    for (const char* file : {"Drums/Kick.wav", "Drums/Loops/Break.wav", "Pads/Warm.wav"})
      testing_support::writeFile(folder + "/" + file, "RIFF");
    window = new UDocWindow(URectCoords{100, 100, 600, 500}, 0, "Browser");
    window->open();
  }
  void TearDown() override {
    window->close();
    drain();
    cmRelease(browser);
    FDefaultPool::instance()->removeDefaults(FileBrowserController::kImportGroup);
    FDefaultPool::instance()->removeDefaults(kSettings);
    for (int32_t i = 0; i < BrowseTree::kTreeCount; ++i)
      FDefaultPool::instance()->removeDefaults((std::string(kSettings) + " " + std::to_string(i)).c_str());
    FNFileSystem::instance()->setMountTableText("");
    player.reset();
  }
  void make() {
    browser = new FileBrowserController(player->instrument, kSettings);
    UViewElement element(URectCoords{0, 0, 250, 380}, "tree");
    if (auto* view = dynamic_cast<GTreeView*>(browser->createView(&element, nullptr))) window->addSubview(view);
    drain();
  }
  static void drain() { ui_test::drainQueue([] { UController::instance->processMessage(); }); }
  GTree& tree() { return *browser->getInformer()->getTree(); }
  // The disc tree over the test's folder.
  void openDisc() {
    auto* nodes = new CmArray;
    nodes->setOwnership(kCmOwned);
    nodes->add(new DiskNode(nullptr, folder, true));
    FMessage message("openDiscNodes");
    message.setObject("nodes", nodes, true);
    message.setString("treeTitle", "Disc");
    browser->handleMessage(message);
  }
  GTreeEntry* child(GTreeEntry* parent, const char* name) {
    tree().loadSubEntries(parent);
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (std::string(tree().getEntryName(sub)) == name) return sub;
    return nullptr;
  }

  // The root entry's sub-entry that stands for the path.
  GTreeEntry* entryWithPath(GTreeEntry* parent, const std::string& path) {
    tree().loadSubEntries(parent);
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
      auto* node = dynamic_cast<BrowserNode*>(sub->getDataObject());
      auto* at = node ? dynamic_cast<FNPath*>(node->getPath()) : nullptr;
      char text[FNPath::kMaxPath];
      if (at && at->getNativePath(text, sizeof text)) {
        std::string own = text;
        if (own.size() > 1 && own.back() == '/') own.pop_back();
        if (own == path) return sub;
      }
    }
    return nullptr;
  }
  // The first output frame of the next block.
  float played() {
    player->host.processBlock(player->effect, 16);
    return player->host.output(0, 0);
  }

  std::unique_ptr<editor_fixture::Player> player;
  std::string folder;
  UDocWindow* window = nullptr;
  FileBrowserController* browser = nullptr;
};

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
  EXPECT_EQ(browser->findValue("browseDisc")->getValue(), 1);
  EXPECT_EQ(browser->findValue("browseFiles1")->getValue(), 0);
}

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

  browser->switchTree(5, false, false);
  EXPECT_EQ(browser->getCurrentTree(), 5);
  EXPECT_EQ(browser->getImportRoot()->getBrowseTree(), &browser->getBrowseTree(5));
  // The disc tree's entries left the tree with its expansion.
  for (GTreeEntry* sub = tree().getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    EXPECT_NE(sub, top);
  ASSERT_NE(tree().getRoot()->getFirstSubEntry(), nullptr);
  EXPECT_STREQ(tree().getEntryName(tree().getRoot()->getFirstSubEntry()), "Content");
  EXPECT_EQ(browser->findValue("browseFiles2")->getValue(), 1);
  EXPECT_EQ(browser->getBrowseTree(0).getBrowsePath(), "disc\\Drums\\Loops");

  browser->switchTree(0, false, false);
  EXPECT_EQ(tree().getRoot()->getFirstSubEntry(), top);
  EXPECT_TRUE(drums->isExpanded());
  EXPECT_EQ(browser->getTreeViewer()->getFocusEntry(), loops);
}

TEST_F(FileBrowserControllerTest, TreesAndSettingsRoundTripAndDropLastLocationsOpensAtTheRoots) {
  make();
  browser->findValue("autoPlay")->setValue(1);
  browser->findValue("volume")->setValue(640);
  browser->getBrowseTree(2).setSorted(false);
  cmRelease(browser);
  FDefaultPool* pool = FDefaultPool::instance();
  pool->setString((std::string(kSettings) + " 3").c_str(), "browsePath", "Somewhere\\Below");
  make();
  EXPECT_EQ(browser->findValue("autoPlay")->getValue(), 1);
  EXPECT_EQ(browser->findValue("volume")->getValue(), 640);
  EXPECT_FALSE(browser->getBrowseTree(2).isSorted());
  EXPECT_EQ(browser->getBrowseTree(3).getBrowsePath(), "Somewhere\\Below");
  EXPECT_EQ(browser->getBrowseTree(1).getTitle(), "File Browser 1");
  EXPECT_EQ(browser->getBrowseTree(6).getTitle(), "Auto Browse 3");
  cmRelease(browser);

  pool->setInt(FileBrowserController::kImportGroup, FileBrowserController::kDropLastLocations, 1);
  make();
  EXPECT_EQ(browser->getBrowseTree(3).getBrowsePath(), "");
  EXPECT_TRUE(browser->getBrowseTree(2).isSorted());
}

TEST_F(FileBrowserControllerTest, StoredFileTypesOfProgramsAndBanksHideEveryAudioType) {
  FDefaultPool::instance()->setString(kSettings, FileBrowserController::kFileTypesKey, "(fxp)(fxb)");
  make();
  const auto& types = browser->getFileTypes();
  int32_t shown = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string extension = types[i].getDosExtension();
    const bool visible = browser->isTypeVisible(static_cast<int32_t>(i));
    EXPECT_EQ(visible, extension == "fxp" || extension == "fxb") << extension;
    shown += visible ? 1 : 0;
  }
  EXPECT_EQ(shown, 2);
  for (const char* audio : {"wav", "aif"}) {
    bool found = false;
    for (const auto& type : types) found = found || std::string(type.getDosExtension()) == audio;
    EXPECT_TRUE(found) << audio;
  }
  cmRelease(browser);
  FDefaultPool::instance()->setString(kSettings, FileBrowserController::kFileTypesKey, "");
}

TEST_F(FileBrowserControllerTest, TheRootAnswersTheImportControllerAndTheClassNames) {
  make();
  RootImportNode* root = browser->getImportRoot();
  EXPECT_STREQ(root->getName().text(), "IMPORT");
  EXPECT_TRUE(root->isKindOf("RootNode"));
  EXPECT_TRUE(browser->isKindOf("BrowserController"));
  EXPECT_EQ(root->getNamedObject("GTree"), &tree());
  DiskNode* node = new DiskNode(root, folder, true);
  EXPECT_EQ(importInstrumentOf(node), player->instrument);
  node->release();
}

TEST_F(FileBrowserControllerTest, AutoPlayPlaysTheSelectedSampleAndAnotherSelectionPlaysTheNewOne) {
  make();
  const std::string quiet = folder + "/quiet.wav";
  const std::string loud = folder + "/loud.wav";
  ASSERT_TRUE(sample_files::writePcmWav(quiet, 1, 16, std::vector<int32_t>(4000, 8192)));
  ASSERT_TRUE(sample_files::writePcmWav(loud, 1, 16, std::vector<int32_t>(4000, 16384)));
  RootImportNode* root = browser->getImportRoot();
  FNPath quietPath(quiet.c_str(), FPath::kFile);
  FNPath loudPath(loud.c_str(), FPath::kFile);
  CmRef<BrowserNode> first(createNodeForPath(root, quietPath));
  CmRef<BrowserNode> second(createNodeForPath(root, loudPath));
  ASSERT_TRUE(first && second);
  const float gain = 0.8f * 0.8f * 0.8f;  // the default volume, cubed

  browser->nodeSelected(first.get(), nullptr, true);
  CmStr name;
  browser->getSampleInfo().getValues().getTextByName("name", name);
  EXPECT_STREQ(name.text(), "quiet.wav");
  EXPECT_EQ(played(), 0.0f);  // autoPlay is off
  browser->findValue("autoPlay")->setValueEx(1, true);
  EXPECT_NEAR(played(), 0.25f * gain, 1e-4);
  browser->nodeSelected(second.get(), nullptr, true);
  EXPECT_EQ(browser->getPreviewNode(), second.get());
  EXPECT_NEAR(played(), 0.5f * gain, 1e-4);
  browser->findValue("autoPlay")->setValueEx(0, true);
  EXPECT_EQ(played(), 0.0f);
  browser->nodeSelected(nullptr, nullptr, true);
  EXPECT_EQ(browser->getPreviewNode(), nullptr);
  browser->getSampleInfo().getValues().getTextByName("name", name);
  EXPECT_STREQ(name.text(), "No Selection");
}

TEST_F(FileBrowserControllerTest, GoToPathReachesAFolderWhoseParentsWereNotListedYet) {
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  make();
  GTreeEntry* drive = entryWithPath(tree().getRoot(), folder);
  ASSERT_NE(drive, nullptr);
  EXPECT_FALSE(drive->isLoaded());
  FNPath loops((folder + "/Drums/Loops").c_str(), FPath::kFolder);
  ASSERT_TRUE(browser->goToPath(loops));
  GTreeEntry* focus = browser->getTreeViewer()->getFocusEntry();
  ASSERT_NE(focus, nullptr);
  EXPECT_STREQ(tree().getEntryName(focus), "Loops");
  EXPECT_STREQ(tree().getEntryName(focus->getParentEntry()), "Drums");
  EXPECT_EQ(focus->getParentEntry()->getParentEntry(), drive);
  EXPECT_TRUE(focus->isExpanded());
}

TEST_F(FileBrowserControllerTest, ADriveUnpluggedWhileAnotherTreeIsShownKeepsItsEntryButDropsItsContents) {
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  make();
  browser->switchTree(2, false, false);
  GTreeEntry* drive = entryWithPath(tree().getRoot(), folder);
  ASSERT_NE(drive, nullptr);
  tree().setExpanded(drive, true);
  EXPECT_TRUE(child(drive, "Drums"));
  browser->switchTree(1, false, false);

  FMessage unmount("VolUnmount");
  unmount.setObject("kRootPath", new FNPath(folder.c_str(), FPath::kFolder), true);
  browser->handleMessage(unmount);
  const auto& stored = browser->getBrowseTree(2).getStoredEntries();
  ASSERT_NE(std::find(stored.begin(), stored.end(), drive), stored.end());
  EXPECT_EQ(drive->getFirstSubEntry(), nullptr);
  EXPECT_FALSE(drive->isLoaded());
  // Opened again, it lists the disk anew.
  browser->switchTree(2, false, false);
  EXPECT_TRUE(child(drive, "Drums"));
}

TEST_F(FileBrowserControllerTest, TheVisibleTypesAreWrittenAtTheEnd) {
  make();
  const auto& types = browser->getFileTypes();
  std::vector<int32_t> audio;
  std::string expected;
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string extension = types[i].getDosExtension();
    if (extension == "fxp" || extension == "fxb")
      expected += "(" + extension + ")";
    else
      audio.push_back(static_cast<int32_t>(i));
  }
  browser->setTypesVisible(audio, false);
  cmRelease(browser);
  const char* written = FDefaultPool::instance()->getString(kSettings, FileBrowserController::kFileTypesKey);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(std::string(written), expected);
}

TEST_F(FileBrowserControllerTest, TheImportSettingsStartWithTheirDefaultsAndKeepWhatIsStored) {
  FDefaultPool* pool = FDefaultPool::instance();
  pool->removeDefaults(FileBrowserController::kImportGroup);
  FileBrowserController::initializeImportSettings();
  int32_t volume = 0;
  EXPECT_TRUE(pool->queryInt(FileBrowserController::kImportGroup, "volume", volume));
  EXPECT_EQ(volume, 800);
  for (const char* name : {"targetFolder", "sourcePath"})
    EXPECT_NE(pool->getObject(FileBrowserController::kImportGroup, name, "FNPath", 0), nullptr) << name;
  pool->setInt(FileBrowserController::kImportGroup, "volume", 500);
  CmObject* target = pool->getObject(FileBrowserController::kImportGroup, "targetFolder", "FNPath", 0);
  FileBrowserController::initializeImportSettings();
  EXPECT_TRUE(pool->queryInt(FileBrowserController::kImportGroup, "volume", volume));
  EXPECT_EQ(volume, 500);
  EXPECT_EQ(pool->getObject(FileBrowserController::kImportGroup, "targetFolder", "FNPath", 0), target);
}

}  // namespace
