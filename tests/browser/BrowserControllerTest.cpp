// The browser controller over a temporary folder tree on the disk, with its real tree view in a
// headless window: the node operations through which the file operations and batch commands keep
// the tree in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "tests/browser/BrowserControllerFixture.h"

namespace browser_controller_test {
namespace {

using Names = std::vector<std::string>;

TEST_F(BrowserControllerTest, InsertedNodesGoToTheirPlaceOrLastAndOnlyUnderListedEntries) {
  ASSERT_TRUE(makeTree());
  GTreeEntry* drums = entryAt({"Drums"});
  ASSERT_TRUE(drums);
  // Reaching it listed the top folder; Drums itself is listed now.
  tree()->loadSubEntries(drums);
  ASSERT_EQ(namesBelow(drums), (Names{"Loops", "Kick.wav", "Snare.wav"}));
  auto* drumsNode = nodeOf(drums);

  CmRef<DiskNode> hat(new DiskNode(nullptr, folder + "/Drums/Hat.wav", false));
  browser->insertNode(drumsNode, hat.get(), true);
  EXPECT_EQ(namesBelow(drums), (Names{"Loops", "Hat.wav", "Kick.wav", "Snare.wav"}));
  EXPECT_EQ(hat->getParent(), drumsNode);
  CmRef<DiskNode> clap(new DiskNode(nullptr, folder + "/Drums/Clap.wav", false));
  browser->insertNode(drumsNode, clap.get(), false);
  EXPECT_EQ(namesBelow(drums), (Names{"Loops", "Hat.wav", "Kick.wav", "Snare.wav", "Clap.wav"}));
  // The tree holds references of its own: the test's go, the entries stay.
  hat = CmRef<DiskNode>();
  clap = CmRef<DiskNode>();
  EXPECT_STREQ(nodeOf(drums->getLastSubEntry())->getName().text(), "Clap.wav");

  // Pads was never listed: its listing brings what the disk holds, the new file among it.
  GTreeEntry* pads = entryAt({"Pads"});
  ASSERT_TRUE(pads && !pads->isLoaded());
  testing_support::writeFile(folder + "/Pads/Airy.wav", "RIFF");
  CmRef<DiskNode> airy(new DiskNode(nullptr, folder + "/Pads/Airy.wav", false));
  browser->insertNode(nodeOf(pads), airy.get(), true);
  EXPECT_FALSE(pads->hasSubEntries());
  EXPECT_EQ(airy->getParent(), nullptr);
  tree()->setExpanded(pads, true);
  EXPECT_EQ(namesBelow(pads), (Names{"Airy.wav", "Warm.wav"}));
}

TEST_F(BrowserControllerTest, RemovingANodeMovesTheFocusUpAndDeletingAsksTheNodeFirst) {
  ASSERT_TRUE(makeTree());
  GTreeEntry* kick = entryAt({"Drums", "Kick.wav"});
  GTreeEntry* drums = entryAt({"Drums"});
  ASSERT_TRUE(kick && drums);
  ASSERT_TRUE(browser->selectNode(nodeOf(kick)));
  ASSERT_EQ(viewer()->getFocusEntry(), kick);

  // A node that keeps itself (its deletion failed) stays in the tree.
  auto* kickNode = static_cast<DiskNode*>(nodeOf(kick));
  EXPECT_FALSE(browser->removeNode(kickNode, true));
  EXPECT_EQ(kickNode->deleteCalls, 1);
  EXPECT_EQ(namesBelow(drums), (Names{"Loops", "Kick.wav", "Snare.wav"}));
  EXPECT_EQ(viewer()->getFocusEntry(), kick);

  kickNode->deletes = true;
  EXPECT_TRUE(browser->removeNode(kickNode, true));
  EXPECT_EQ(namesBelow(drums), (Names{"Loops", "Snare.wav"}));
  EXPECT_EQ(viewer()->getFocusEntry(), drums);
  EXPECT_EQ(viewer()->getTreeSelection()->count(), 1);

  // Without deleting, the node only leaves the tree; one kept by the caller lives on.
  auto* snare = static_cast<DiskNode*>(nodeOf(entryAt({"Drums", "Snare.wav"})));
  snare->addRef();
  CmRef<DiskNode> kept(snare);
  EXPECT_TRUE(browser->removeNode(snare, false));
  EXPECT_EQ(snare->deleteCalls, 0);
  EXPECT_EQ(namesBelow(drums), Names{"Loops"});
  EXPECT_EQ(browser->findEntry(snare), nullptr);
  EXPECT_STREQ(snare->getName().text(), "Snare.wav");
  // Nothing happens to a node the tree does not hold, nor to the root.
  EXPECT_FALSE(browser->removeNode(snare, false));
  EXPECT_FALSE(browser->removeNode(root, false));
}

TEST_F(BrowserControllerTest, RefreshListsTheDiskAgainAndKeepsExpandedFoldersExpanded) {
  ASSERT_TRUE(makeTree());
  GTreeEntry* drums = entryAt({"Drums"});
  tree()->setExpanded(top(), true);
  tree()->setExpanded(drums, true);
  tree()->setExpanded(entryAt({"Drums", "Loops"}), true);
  testing_support::writeFile(folder + "/Drums/Loops/Fill.wav", "RIFF");
  testing_support::writeFile(folder + "/Organ.wav", "RIFF");
  std::filesystem::remove(folder + "/Bass.wav");

  browser->refreshNode(nodeOf(top()));
  EXPECT_EQ(namesBelow(top()), (Names{"Drums", "Pads", "Organ.wav"}));
  GTreeEntry* loops = entryAt({"Drums", "Loops"});
  ASSERT_TRUE(loops);
  EXPECT_TRUE(entryAt({"Drums"})->isExpanded());
  EXPECT_TRUE(loops->isExpanded());
  EXPECT_FALSE(entryAt({"Pads"})->isExpanded());
  EXPECT_EQ(namesBelow(loops), (Names{"Break.wav", "Fill.wav"}));
  // The rows show the expanded levels: the root, the top folder, Drums with Loops (two files)
  // and its two files, Pads, Organ.
  EXPECT_EQ(viewer()->getRowCount(), 10);

  // No node: the tree view's focus entry.
  ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Pads"}))));
  testing_support::writeFile(folder + "/Pads/Glass.wav", "RIFF");
  browser->refreshNode(nullptr);
  EXPECT_EQ(namesBelow(entryAt({"Pads"})), (Names{"Glass.wav", "Warm.wav"}));
}

TEST_F(BrowserControllerTest, SelectingListingAndUpdatingFollowTheTree) {
  // Without a tree view nothing can be selected.
  GTree* model = browser->getInformer()->getTree();
  model->setExpanded(model->getRoot(), true);
  EXPECT_FALSE(browser->selectNode(nodeOf(top())));
  EXPECT_FALSE(browser->isListed(nodeOf(top())));

  ASSERT_TRUE(makeTree());
  GTreeEntry* loops = entryAt({"Drums", "Loops"});
  // Selecting opens the folders above it.
  EXPECT_TRUE(browser->selectNode(nodeOf(loops)));
  EXPECT_EQ(viewer()->getFocusEntry(), loops);
  EXPECT_TRUE(entryAt({"Drums"})->isExpanded());
  EXPECT_TRUE(top()->isExpanded());
  EXPECT_FALSE(browser->isListed(nodeOf(entryAt({"Pads"}))));
  EXPECT_TRUE(browser->isListed(nodeOf(top())));
  EXPECT_FALSE(browser->isListed(nullptr));

  // An empty folder, once listed, is listed.
  std::filesystem::create_directory(folder + "/Empty");
  browser->refreshNode(nodeOf(top()));
  GTreeEntry* empty = entryAt({"Empty"});
  ASSERT_TRUE(empty);
  tree()->loadSubEntries(empty);
  EXPECT_TRUE(browser->isListed(nodeOf(empty)));

  // Row counts remembered from before a change behind the tree's back are counted again.
  const int32_t rows = viewer()->getRowCount();
  ASSERT_GT(rows, 0);
  top()->setVisibleRows(99);
  browser->updateTree(true);
  EXPECT_EQ(top()->getVisibleRows(), GTreeEntry::kUnknownRows);
  EXPECT_EQ(viewer()->getRowCount(), rows);
}

TEST_F(BrowserControllerTest, TheFocusedViewIsTheTreeViewOnlyWhileItHasTheKeyboardFocus) {
  EXPECT_EQ(browser->focusedView(), nullptr);
  ASSERT_TRUE(makeTree());
  EXPECT_EQ(browser->focusedView(), nullptr);
  NativeWindowTest::controller->setFocusView(viewer());
  EXPECT_EQ(browser->focusedView(), viewer());
  NativeWindowTest::controller->clearFocusView();
  EXPECT_EQ(browser->focusedView(), nullptr);
}

// Records the actions that reach the command handlers, and which controller was active then.
class ActionSpy : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(ActionSpy, CmObject)
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Interpret")) return 0;
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action || std::string(action->category().text()) != "Spy") return 0;
    seen.push_back(std::string(action->category().text()) + "/" + action->name().text());
    activeThen.push_back(BrowserController::getActive());
    return 1;
  }
  std::vector<std::string> seen;
  std::vector<BrowserController*> activeThen;
};

TEST_F(BrowserControllerTest, RunningACommandMakesTheControllerTheActiveOne) {
  CmRef<BrowserNodeFilter> otherFilter(new BrowserNodeFilter);
  CmRef<BrowserController> other(new BrowserController(otherFilter.get(), "other"));
  EXPECT_EQ(BrowserController::getActive(), other.get());
  ActionSpy spy;
  GCommandManager::instance().addCommandHandler(&spy);
  browser->runCommand("Spy", "Look");
  GCommandManager::instance().removeCommandHandler(&spy);
  EXPECT_EQ(spy.seen, Names{"Spy/Look"});
  EXPECT_EQ(spy.activeThen, std::vector<BrowserController*>{browser});
  EXPECT_EQ(BrowserController::getActive(), browser);
  // A controller going away does not leave itself active.
  other->makeActive();
  other = CmRef<BrowserController>();
  EXPECT_EQ(BrowserController::getActive(), nullptr);
}

}  // namespace
}  // namespace browser_controller_test
