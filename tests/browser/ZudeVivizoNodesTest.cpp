// The auto-browse nodes: listing from the index, the filter's version memory, names of archive
// roots, and the placement of indexed folders in the browser's tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "browser/ProgramFileNodes.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoNodes.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeInformer.h"
#include "tests/common/TestFolders.h"

namespace {

// Checks the browser nodes that are built from index rows, and where indexed paths land in the
// browser's tree. Most tests add rows below a fresh temporary folder, build a node for a path with
// folderNode and compare what populateChildren lists. The index is the one getZudeVivizoDB hands
// out rather than one made per test, so TearDown has to take the rows out again. The placement
// test needs no rows: it feeds paths straight to placeInTree and reads the entries back in order.
class ZudeVivizoNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    index = getZudeVivizoDB();
    ASSERT_NE(index, nullptr);
    top = testing_support::makeTempFolder("autobrowse");
  }
  void TearDown() override {
    if (index) {
      index->removePath(top.c_str());
      // The archive path is a fixed name outside the temporary folder, so removing the folder's
      // rows does not cover it.
      index->removePath("archive://NOINFO/");
    }
  }
  CmRef<BrowserNode> folderNode(const std::string& path) { return CmRef<BrowserNode>(makeIndexNode(path, true, -1, nullptr)); }

  ZudeVivizoDB* index = nullptr;
  std::string top;
};

// The list owns the children and destroys them on return, so names and class names are copied out
// first. Both vectors are filled in step: kinds[i] belongs to names[i].
std::vector<std::string> namesOf(BrowserNode& node, std::vector<std::string>* kinds = nullptr) {
  CmArray list;
  list.setOwnership(kCmOwned);
  node.populateChildren(list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count(); ++i) {
    names.emplace_back(static_cast<BrowserNode*>(list.at(i))->getName().text());
    if (kinds) kinds->emplace_back(list.at(i)->getClassName());
  }
  return names;
}

// Lists the direct children in sibling order, without descending, so comparing the result with a
// vector also checks the sorting.
std::vector<std::string> entryNames(const GTreeEntry* entry) {
  std::vector<std::string> names;
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    names.emplace_back(static_cast<BrowserNode*>(sub->getDataObject())->getName().text());
  return names;
}

// Counts the updates the tree's views are told of.
class CountingView : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(CountingView, CmObject)
  void update(CmObject*, int32_t) override { ++updates; }
  int32_t updates = 0;
};

TEST_F(ZudeVivizoNodes, FoldersListTheirRowsAndProgramsKeepTheirCategory) {
  ASSERT_TRUE(index->addFile((top + "/S/a.wav").c_str(), -1));
  // 196610 is 3 * 65536 + 2: the upper 16 bits hold the first part of the category and the lower
  // 16 the second, which is read back below as {3, 2}.
  ASSERT_TRUE(index->addFile((top + "/S/Sub/Lead.fxp").c_str(), 196610));
  CmRef<BrowserNode> folder = folderNode(top + "/S");
  ASSERT_STREQ(folder->getClassName(), "ZudeVivizoNode");
  EXPECT_TRUE(folder->isContainer());
  std::vector<std::string> kinds;
  const std::vector<std::string> names = namesOf(*folder, &kinds);
  // Two files were added, but the second lies one level deeper: the children are a.wav and the
  // folder Sub, whose row came with its file.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "ZudeVivizoNode"), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "AudioFileNode"), kinds.end());

  CmRef<BrowserNode> sub = folderNode(top + "/S/Sub");
  CmArray list;
  list.setOwnership(kCmOwned);
  sub->populateChildren(list);
  ASSERT_EQ(list.count(), 1);
  // Has to be fatal, because the cast on the next line is unchecked.
  ASSERT_TRUE(list.at(0)->isKindOf("VstProgramNode"));
  EXPECT_EQ(static_cast<VstProgramNode*>(list.at(0))->cachedCategory(), (ProgramCategoryRef{3, 2}));

  // A folder whose row is gone lists nothing.
  EXPECT_TRUE(namesOf(*folderNode(top + "/Gone")).empty());
}

TEST_F(ZudeVivizoNodes, TheFilterIsAskedOncePerVersion) {
  ASSERT_TRUE(index->addFile((top + "/F/a.wav").c_str(), -1));
  index->updateFolderFileTypes(top + "/F");
  CmRef<BrowserNode> node = folderNode(top + "/F");
  auto* folder = static_cast<ZudeVivizoNode*>(node.get());
  BrowserFilter waves;
  waves.typeBits = 16;
  waves.version = 2;
  EXPECT_TRUE(folder->passesFilter(waves));
  // The index changes, but the same version is not asked again.
  index->setFolderFileTypes((top + "/F").c_str(), 0);
  // The stored types are now 0, so a pass can come only from the answer remembered for version 2.
  EXPECT_TRUE(folder->passesFilter(waves));
  waves.version = 4;
  EXPECT_FALSE(folder->passesFilter(waves));
  // The remembered number carries the answer too: 5 is version 4 with the lowest bit set for a
  // refusal, while the pass for version 6 below is kept as plain 6. The versions used here are
  // even, which leaves that bit free.
  EXPECT_EQ(folder->answeredVersion(), 5);
  waves.version = 2;  // an older filter than the last answer
  // The latest answer, the refusal for version 4, stands; the pass once given to version 2 is not
  // brought back.
  EXPECT_FALSE(folder->passesFilter(waves));
  // Toggling the buttons back is a new version, so the index is asked again.
  index->setFolderFileTypes((top + "/F").c_str(), 16);
  waves.version = 6;
  EXPECT_TRUE(folder->passesFilter(waves));
  EXPECT_EQ(folder->answeredVersion(), 6);
}

TEST_F(ZudeVivizoNodes, AnArchiveWithoutInfoListsUnderItsMountName) {
  ASSERT_TRUE(index->addFile("archive://NOINFO/Kit/kick.wav", -1));
  CmRef<BrowserNode> root = folderNode("archive://NOINFO/");
  ASSERT_STREQ(root->getClassName(), "ZudeVivizoArchiveFolder");
  // No archive is mounted in this test, so the name has to come from the path itself.
  EXPECT_STREQ(root->getName().text(), "NOINFO");
  EXPECT_EQ(namesOf(*root), (std::vector<std::string>{"Kit"}));
  UMenu menu;
  root->buildContextMenu(menu);
  EXPECT_EQ(menu.countItems(), 0);
}

TEST_F(ZudeVivizoNodes, PlacementOrdersDriveRootsContentFoldersAndFiles) {
  CmRef<BrowserNode> branch(new BrowserNode(nullptr, "Zudevivizo"));
  GTree tree(nullptr, branch.get(), GTree::kSharesData);
  // With true the missing entries are created; with false, as further down, the call just looks
  // the path up and returns null if it is not there.
  GTreeEntry* drive = placeInTree(tree, "/", true);
  ASSERT_NE(drive, nullptr);
  GTreeEntry* archive = placeInTree(tree, "archive://NOINFO/", true);
  ASSERT_NE(archive, nullptr);
  // The archive does not sit beside the drive root: it goes one level down, under a common content
  // folder that is created on the way.
  EXPECT_EQ(entryNames(tree.getRoot()), (std::vector<std::string>{"/", "VarnixPlayer Content"}));
  EXPECT_EQ(entryNames(tree.getRoot()->getSubEntryAt(1)), (std::vector<std::string>{"NOINFO"}));

  // Given in mixed order, so that the sorted result below cannot come from the order of insertion.
  for (const char* path : {"/Sounds/b.wav", "/Sounds/c", "/Sounds/A", "/Sounds/a2.wav", "/Sounds/B1"})
    ASSERT_NE(placeInTree(tree, path, true), nullptr) << path;
  // Never placed by itself: the entry exists because the paths below it needed a parent.
  GTreeEntry* sounds = placeInTree(tree, "/Sounds", false);
  ASSERT_NE(sounds, nullptr);
  EXPECT_TRUE(sounds->isExpanded());
  // Folders come before files, and each group is sorted by name: a2.wav follows c because it is a
  // file.
  EXPECT_EQ(entryNames(sounds), (std::vector<std::string>{"A", "B1", "c", "a2.wav", "b.wav"}));
  EXPECT_EQ(placeInTree(tree, "/Sounds/c", false), sounds->getSubEntryAt(2));
  EXPECT_EQ(placeInTree(tree, "/Other", false), nullptr);
}

TEST_F(ZudeVivizoNodes, TheRootRefreshListsTheDriveRoots) {
  ASSERT_TRUE(index->addFile((top + "/R/a.wav").c_str(), -1));
  CmRef<BrowserNode> branch(new BrowserNode(nullptr, "Zudevivizo"));
  CmRef<GTree> tree(new GTree(nullptr, branch.get(), GTree::kSharesData));
  CmRef<GTreeInformer> informer(new GTreeInformer(tree.get(), 0));
  CountingView view;
  informer->addView(&view);
  refreshZudeVivizoRoot(*tree);
  EXPECT_TRUE(tree->getRoot()->isExpanded());
  // One update for the whole refresh, not one for each root added.
  EXPECT_EQ(view.updates, 1);
  const std::vector<std::string> roots = entryNames(tree->getRoot());
  // The view is a local declared after the informer and so is destroyed before it; it must be
  // removed while both exist.
  informer->removeView(&view);
  // Looks just for the one root this test guarantees, since the index may hold rows from
  // elsewhere.
  EXPECT_NE(std::find(roots.begin(), roots.end(), "/"), roots.end());
}

}  // namespace
