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
#include "framework/runtime/FDefaultPool.h"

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
    FMessage message("openDiscNodes");
    CmArray nodes;
    nodes.setOwnership(kCmOwned);
    nodes.add(new DiskNode(nullptr, folder, true));
    message.setObject("nodes", &nodes, false);
    message.setString("treeTitle", "Disc");
    browser->handleMessage(message);
  }
  GTreeEntry* child(GTreeEntry* parent, const char* name) {
    tree().loadSubEntries(parent);
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (std::string(tree().getEntryName(sub)) == name) return sub;
    return nullptr;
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

}  // namespace
