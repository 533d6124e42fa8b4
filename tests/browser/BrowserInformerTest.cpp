// The browser's informer over a temporary folder tree, with the controller's real tree and folder
// views in a headless window: the name filter, the order, the child states a listing leaves,
// Alt-expansion with its progress and cancel, the folder title of a selection, deletions through
// the nodes, drops and the skin's tree colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "tests/browser/BrowserControllerFixture.h"

namespace browser_controller_test {
namespace {

using Names = std::vector<std::string>;

class BrowserInformerTest : public BrowserControllerTest {
 protected:
  void SetUp() override {
    BrowserControllerTest::SetUp();
    for (const char* file : {"Sounds/Pad.wav", "Sounds/warm pad.wav", "Sounds/PADDED/x.wav", "Sounds/Kick.wav",
                             "Sounds/apple.wav", "Sounds/Banana.wav", "Sounds/banjo/y.wav"})
      testing_support::writeFile(folder + "/" + file, "RIFF");
    ASSERT_TRUE(makeTree());
    ASSERT_TRUE(makeFolder());
  }
  void typeFilter(const char* text) { browser->findValue("filter")->setTextEx(text, true); }
  Names listed() { return rowsOf(browser->getFolderViewer()); }
  // A press on the entry's expander box, with the keys held.
  void clickExpander(GTreeEntry* entry, const std::vector<uint32_t>& keys = {}) {
    for (uint32_t key : keys) hl::keyDown(key);
    drain();
    TreeRow row;
    row.entry = entry;
    ASSERT_TRUE(viewer()->locateRow(row));
    const int32_t x = viewer()->entryLeft(row.depth) - 15;
    const int32_t y = viewer()->rowTop(row.index) + 7;
    viewer()->mouseDown(UPointCoords{x, y});
    for (uint32_t key : keys) hl::keyUp(key);
    drain();
  }
};

TEST_F(BrowserInformerTest, TheNameFilterKeepsTheChildrenHoldingItsTextInAnyCase) {
  ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Sounds"}))));
  // Folders first, then names without regard to case.
  EXPECT_EQ(listed(), (Names{"banjo", "PADDED", "apple.wav", "Banana.wav", "Kick.wav", "Pad.wav", "warm pad.wav"}));
  typeFilter("pad");
  EXPECT_EQ(browser->getInformer()->getNameFilter(), CmStr("pad"));
  EXPECT_EQ(listed(), (Names{"PADDED", "Pad.wav", "warm pad.wav"}));
  typeFilter("");
  EXPECT_EQ(listed().size(), 7u);

  // A listing that keeps nothing leaves a folder empty; a leaf stays a leaf.
  typeFilter("nothing like it");
  EXPECT_EQ(listed(), Names{});
  EXPECT_EQ(nodeOf(entryAt({"Sounds"}))->getChildState(), 0);
  EXPECT_TRUE(nodeOf(entryAt({"Sounds"}))->isContainer());
  typeFilter("");
  GTreeEntry* banjo = entryAt({"Sounds", "banjo"});
  ASSERT_TRUE(banjo);
  tree()->loadSubEntries(banjo);
  EXPECT_EQ(nodeOf(banjo)->getChildState(), 1);
}

TEST_F(BrowserInformerTest, SelectingAFolderInTheTreeTitlesItAndClearsTheListsSelection) {
  struct Seen {
    BrowserNode* node;
    bool folderView;
  };
  class Recording : public BrowserController {
   public:
    using BrowserController::BrowserController;
    void nodeSelected(BrowserNode* node, GTreeViewerBase*, bool isFolderView) override { seen.push_back({node, isFolderView}); }
    std::vector<Seen> seen;
  };
  // The fixture's controller, replaced by one that records its hook.
  window->close();
  drain();
  cmRelease(browser);
  browser = new Recording(filter, "browser");
  browser->setRoot(root);
  window = new UDocWindow(URectCoords{100, 100, 600, 500}, 0, "Browser");
  window->open();
  ASSERT_TRUE(makeTree());
  ASSERT_TRUE(makeFolder());
  auto& seen = static_cast<Recording*>(browser)->seen;

  GTreeEntry* sounds = entryAt({"Sounds"});
  ASSERT_TRUE(browser->selectNode(nodeOf(sounds)));
  CmStr title;
  browser->getValues().getTextByName("folderTitle", title);
  EXPECT_STREQ(title.text(), "Folder: Sounds");  // the test's folders describe themselves so
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().node, nodeOf(sounds));
  EXPECT_FALSE(seen.back().folderView);

  GFolderViewer* list = browser->getFolderViewer();
  TreeRow row;
  row.index = 2;
  ASSERT_TRUE(list->selectRow(row, false));
  EXPECT_TRUE(seen.back().folderView);
  EXPECT_STREQ(seen.back().node->getName().text(), "apple.wav");
  // A node without type text is titled by its name alone.
  static_cast<DiskNode*>(nodeOf(entryAt({"Drums"})))->typeText = "";
  ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Drums"}))));
  browser->getValues().getTextByName("folderTitle", title);
  EXPECT_STREQ(title.text(), "Drums");
  EXPECT_EQ(list->getTreeSelection()->count(), 0);
}

TEST_F(BrowserInformerTest, AltOpensAFolderWithEverythingBelowItUnderProgressThatCanBeCancelled) {
  for (int i = 0; i < 6; ++i)
    testing_support::writeFile(folder + "/Deep/F" + std::to_string(i) + "/G/x.wav", "RIFF");
  GTreeEntry* deep = entryAt({"Deep"});
  ASSERT_TRUE(browser->selectNode(nodeOf(top())));
  tree()->setExpanded(top(), true);

  // A plain click opens one level.
  clickExpander(deep);
  EXPECT_TRUE(deep->isExpanded());
  EXPECT_FALSE(entryAt({"Deep", "F0"})->isExpanded());
  clickExpander(deep);
  EXPECT_FALSE(deep->isExpanded());

  // Alt opens everything, showing each folder in "Expanding ...".
  std::vector<std::string> shown;
  std::string title;
  DiskNode::onList = [&](DiskNode& node) {
    if (UProgressDialog* progress = browser->getInformer()->getExpandProgress()) {
      title = progress->getName();
      shown.push_back(node.getName().text());
    }
  };
  clickExpander(deep, {ui::VK_MENU});
  EXPECT_EQ(title, "Expanding ...");
  EXPECT_EQ(browser->getInformer()->getExpandProgress(), nullptr);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(entryAt({"Deep", "F" + std::to_string(i)})->isExpanded()) << i;
    EXPECT_TRUE(entryAt({"Deep", "F" + std::to_string(i), "G"})->isExpanded()) << i;
  }
  // Alt on an open folder closes its sub-folders and leaves it open.
  clickExpander(deep, {ui::VK_MENU});
  EXPECT_TRUE(deep->isExpanded());
  EXPECT_FALSE(entryAt({"Deep", "F0"})->isExpanded());

  // Abort in the progress stops before the next folder.
  clickExpander(deep);
  browser->refreshNode(nodeOf(top()));
  deep = entryAt({"Deep"});
  ASSERT_FALSE(deep->isExpanded());
  int32_t listings = 0;
  DiskNode::onList = [&](DiskNode&) {
    UProgressDialog* progress = browser->getInformer()->getExpandProgress();
    if (!progress || ++listings != 3) return;
    UControl* abort = UModalDialog::findControlByTag(progress, UProgressDialog::kAbortTag);
    ASSERT_TRUE(abort);
    abort->getValue()->setValueEx(abort->getValue()->getMax(), true);
  };
  clickExpander(deep, {ui::VK_MENU});
  EXPECT_EQ(listings, 3);
  EXPECT_TRUE(deep->isExpanded());
  EXPECT_FALSE(entryAt({"Deep", "F5"})->isExpanded());
  EXPECT_EQ(browser->getInformer()->getExpandProgress(), nullptr);
}

TEST_F(BrowserInformerTest, DeletingHandsTheSelectionToTheNodesAndTakesOutWhatTheyRemoved) {
  GTreeEntry* sounds = entryAt({"Sounds"});
  tree()->loadSubEntries(sounds);
  auto* apple = static_cast<DiskNode*>(nodeOf(entryAt({"Sounds", "apple.wav"})));
  auto* kick = static_cast<DiskNode*>(nodeOf(entryAt({"Sounds", "Kick.wav"})));
  auto* pad = static_cast<DiskNode*>(nodeOf(entryAt({"Sounds", "Pad.wav"})));
  // The first node removes itself and hands the others on; the next takes what is left.
  apple->deletes = false;
  kick->deletes = true;
  pad->deletes = true;
  CmLinkedList entries;
  for (DiskNode* node : {apple, kick, pad}) entries.append(browser->findEntry(node));
  EXPECT_EQ(browser->getInformer()->deleteEntries(entries), 2);
  EXPECT_EQ(namesBelow(sounds), (Names{"banjo", "PADDED", "apple.wav", "Banana.wav", "warm pad.wav"}));
  EXPECT_EQ(apple->deleteCalls, 1);
}

// A folder that records the drops it is offered.
class DropNode : public DiskNode {
 public:
  using DiskNode::DiskNode;
  CmObject* clone() const override { return nullptr; }
  bool canAcceptDrop(CmObject* selection) override {
    asked.push_back(selection);
    return accepts;
  }
  bool acceptDrop(CmObject* selection) override {
    auto* list = dynamic_cast<CmContainer*>(selection);
    dropped.push_back(list ? list->count() : -1);
    return true;
  }
  bool accepts = true;
  std::vector<CmObject*> asked;
  std::vector<int32_t> dropped;
};

TEST_F(BrowserInformerTest, DropsGoToTheNodeTheyAreOver) {
  tree()->loadSubEntries(top());
  CmRef<DropNode> target(new DropNode(nullptr, folder + "/Pads", true));
  browser->insertNode(nodeOf(top()), target.get(), true);
  GTreeEntry* entry = browser->findEntry(target.get());
  ASSERT_TRUE(entry);
  BrowserInformer* informer = browser->getInformer();
  BrowserNode* kick = nodeOf(entryAt({"Sounds", "Kick.wav"}));
  EXPECT_TRUE(informer->canInsert(kick, target.get()));
  ASSERT_EQ(target->asked.size(), 1u);
  EXPECT_EQ(target->asked[0], kick);
  target->accepts = false;
  EXPECT_FALSE(informer->canInsert(kick, target.get()));
  // What the node does with the drop is its own; the viewer moves no entries.
  CmLinkedList dragged;
  dragged.append(browser->findEntry(kick));
  EXPECT_TRUE(informer->dropEntries(dragged, entry));
  EXPECT_TRUE(informer->dropObjects(dragged, entry));
  EXPECT_TRUE(informer->dropOnLastTarget(nullptr));
  EXPECT_EQ(target->dropped, (std::vector<int32_t>{1, 1, -1}));
  EXPECT_TRUE(browser->findEntry(kick));
  EXPECT_FALSE(informer->canInsert(kick, nullptr));
  EXPECT_FALSE(informer->dropOnLastTarget(nullptr));
}

// What no row of the list takes (a drop beside the rows, or on a file's row) lands in the folder
// the list shows.
TEST_F(BrowserInformerTest, ADropThatNoRowOfTheListTakesGoesToTheListedFolder) {
  testing_support::writeFile(folder + "/Tops/a.wav", "RIFF");
  tree()->loadSubEntries(top());
  CmRef<DropNode> target(new DropNode(nullptr, folder + "/Tops", true));
  browser->insertNode(nodeOf(top()), target.get(), true);
  ASSERT_TRUE(browser->selectNode(target.get()));
  drain();
  GFolderViewer* list = browser->getFolderViewer();
  ASSERT_EQ(rowsOf(list), Names{"a.wav"});
  BrowserNode* kick = nodeOf(entryAt({"Sounds", "Kick.wav"}));
  CmRef<UDragPack> pack(new UDragPack(kick, nullptr, 0));
  const UPointCoords onTheFile{30, list->rowTop(0) + 5};
  const UPointCoords belowTheRows{30, list->rowTop(list->getRowCount()) + 20};
  for (const UPointCoords& where : {onTheFile, belowTheRows}) {
    EXPECT_TRUE(list->dragOver(where, pack.get()));
    EXPECT_EQ(list->drop(where, pack.get()), UDragPack::kCopied);
  }
  EXPECT_EQ(target->dropped, (std::vector<int32_t>{1, 1}));
  // A folder that refuses them takes nothing.
  target->accepts = false;
  EXPECT_FALSE(list->dragOver(belowTheRows, pack.get()));
  EXPECT_EQ(list->drop(belowTheRows, pack.get()), 0);
  EXPECT_EQ(target->dropped.size(), 2u);
}

// The skin defines two of the browser's colours.
class TwoColours : public ISkinLookup {
 public:
  bool findColor(const char* name, UColor& out) override {
    if (std::string(name) == "browserText") out = UColor(10, 20, 30);
    else if (std::string(name) == "browserFocus") out = UColor(200, 100, 50);
    else return false;
    return true;
  }
};

TEST_F(BrowserInformerTest, TheTreeTakesOnlyTheColoursTheSkinDefines) {
  TwoColours skin;
  ISkinLookup* previous = ISkinLookup::install(&skin);
  CmRef<BrowserInformer> informer(new BrowserInformer(browser));
  ISkinLookup::install(previous);
  const GTreeStyle plain;
  const GTreeStyle& style = informer->getStyle();
  EXPECT_TRUE(style.getFont().getColor().isEqual(UColor(10, 20, 30)));
  EXPECT_TRUE(style.focusColor.isEqual(UColor(200, 100, 50)));
  EXPECT_TRUE(style.selectionBackground.isEqual(plain.selectionBackground));
  EXPECT_TRUE(style.lineColor.isEqual(plain.lineColor));
  EXPECT_TRUE(style.dragColor.isEqual(plain.dragColor));
}

}  // namespace
}  // namespace browser_controller_test
