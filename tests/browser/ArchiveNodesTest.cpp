// The content archive nodes: category names and filters, archive roots mounted or not, their
// folder listings and menus, and the list of installed content with its remembered switch.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser/ArchiveNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/ZudeVivizoDB.h"
#include "framework/core/FMessenger.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/browser/NodeIconsFixture.h"

namespace {

// Runs the content archive nodes against archive files the tests build, and compares what they
// show as plain strings. One helper flattens a node's children into names and class names, one
// flattens a menu into text, and one sends a node the message of a chosen menu item, so no window
// is needed. The mounts, the description cache and the file index are shared by the process. A
// test therefore notes what it adds to the cache and the index, and the fixture removes it
// afterwards.
struct Listed {
  std::vector<std::string> names;
  std::vector<std::string> kinds;
};

Listed listOf(BrowserNode& node) {
  CmArray list;
  list.setOwnership(kCmOwned);
  node.populateChildren(list);
  Listed out;
  for (int32_t i = 0; i < list.count(); ++i) {
    auto* child = static_cast<BrowserNode*>(list.at(i));
    out.names.emplace_back(child->getName().text());
    out.kinds.emplace_back(child->getClassName());
  }
  // The names are copied into strings before this, so the result does not depend on the nodes
  // living on.
  list.removeAll();
  return out;
}

// Each item becomes "title/tag", with "/checked" and "/disabled" added in that order when they
// apply. A separator shows up as "~-~/-1".
std::vector<std::string> menuOf(UMenu& menu) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < menu.countItems(); ++i) {
    UMenuItem* item = menu.getItem(i);
    std::string text = std::string(item->getTitle().text()) + "/" + std::to_string(item->getTag());
    if (item->isChecked()) text += "/checked";
    if (!item->isEnabled()) text += "/disabled";
    items.push_back(text);
  }
  return items;
}

// Tags have meaning only within one kind of node: 101 ejects an archive root but switches the
// categories of the archive list. The return value is the handler's own, 1 for the items checked
// below.
int32_t select(CmObject& node, int32_t tag) {
  FMessage message("MenuSelect");
  message.setInt("Tag", tag);
  return node.handleMessage(message);
}

// Archives joined to the process-wide cache and rows of the process-wide index leave with the test.
class ArchiveNodes : public content_test::ContentFileSystemTest {
 protected:
  void TearDown() override {
    CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(false));
    for (const std::string& path : cached) cache->removeByPath(FNPath(path.c_str(), FPath::kFile));
    // Without an index there are no rows to take out, and the rest of the teardown still runs.
    if (ZudeVivizoDB* index = getZudeVivizoDB())
      for (const std::string& row : rows) index->removePath(row.c_str());
    content_test::ContentFileSystemTest::TearDown();
  }
  // The path is set before the description is added because the cache is searched and cleaned by
  // path. Noting the path in `cached` is what makes TearDown take the entry out again.
  void joinCache(ArchiveInfo* info, const std::string& path) {
    CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(false));
    FNPath archivePath(path.c_str(), FPath::kFile);
    info->setPath(&archivePath);
    cache->add(info);
    cached.push_back(path);
  }

  std::vector<std::string> cached;
  std::vector<std::string> rows;
};

TEST_F(ArchiveNodes, CategoryNodesAreNamedAndFilterByTheirCode) {
  struct Case {
    int64_t code;
    const char* name;
  };
  // The code holds the category in its upper 16 bits and the subcategory in the lower: 196610 is 3
  // * 65536 + 2, so category 3,2. 524290 is 8 * 65536 + 2, which has no name and is shown by its
  // numbers.
  for (const Case& row : {Case{196610, "Bass - A.Bass"}, Case{524290, "? Unknown Category: 8,2"}, Case{0, "(No category)"}})
    EXPECT_STREQ(ArchiveCategoryNode(nullptr, row.code).getName().text(), row.name);

  ArchiveCategoryNode bass(nullptr, 196610);
  BrowserFilter filter;
  filter.typeBits = 4;  // programs shown
  EXPECT_TRUE(bass.passesFilter(filter));
  filter.typeBits = 16;
  EXPECT_FALSE(bass.passesFilter(filter));
  // Once a category is chosen it decides alone: the type bits are still 16, which failed a moment
  // ago, yet the node passes.
  filter.category = 3;
  EXPECT_TRUE(bass.passesFilter(filter));
  filter.subCategory = 2;
  EXPECT_TRUE(bass.passesFilter(filter));
  filter.subCategory = 3;
  EXPECT_FALSE(bass.passesFilter(filter));
  // Subcategory -1 leaves only the category to compare, and 4 is not the node's 3.
  filter.category = 4;
  filter.subCategory = -1;
  EXPECT_FALSE(bass.passesFilter(filter));
}

TEST_F(ArchiveNodes, AnArchiveThatCannotBeMountedShowsItsFileName) {
  const std::string broken = folder + "/Drums.vxb";
  testing_support::writeFile(broken, std::string("not an archive"));
  FNPath path(broken.c_str(), FPath::kFile);
  CmRef<BrowserNode> root(createNodeForPath(nullptr, path));
  ASSERT_TRUE(root);
  ASSERT_STREQ(root->getClassName(), "ArchiveRoot");
  // No icon skin is loaded in this test, so the name has to carry the failure mark.
  EXPECT_STREQ(root->getName().text(), "Drums.vxb (!)");
  EXPECT_STREQ(root->getTypeName(), "VarnixPlayer Content File");
  EXPECT_TRUE(listOf(*root).names.empty());
  EXPECT_TRUE(static_cast<ArchiveRoot*>(root.get())->unmount());  // nothing mounted: nothing to do
}

// A mounted root draws its archive's own icon, else the content icon; an unmounted one (by the
// user or by another part of the program) the broken-content icon, and only a skin without that
// icon makes its name tell the failure.
TEST_F(ArchiveNodes, ARootShowsItsArchivesIconTheContentIconOrTheBrokenOne) {
  content_test::PictureDecoding decoding;
  node_icons_test::LoadedIconSkin icons;
  CmRef<ArchiveInfo> pictured = makeInfo("Pic");
  pictured->setResource(new ArchiveResource("archive-icon", content_test::picture(16, 0xff4e9e5a, 0xffd8dce0)), true);
  const std::string withIcon = build("Pictured.vxb", {{"a.txt", "a"}}, pictured.get());
  const std::string plain = build("Plain.vxb", {{"a.txt", "a"}}, makeInfo("Plain").get());
  // Mounts read what the archives describe, as the library's file system does, into the cache.
  files->setOptions(files->getOptions() | VstArchiveFileSystem::kCheckInfo);
  // These mounts fill the cache themselves, without joinCache, so the paths are noted by hand.
  // That happens before the first mount, so a failed assertion further down still leaves TearDown
  // its list.
  cached = {withIcon, plain};
  CmRef<ArchiveRoot> root(new ArchiveRoot(nullptr, FNPath(withIcon.c_str(), FPath::kFile)));
  ASSERT_STRNE(root->getMountName(), "");
  auto* own = dynamic_cast<UDIBitmap*>(root->getIcon());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->getWidth(), 16);
  // Byte 60 is the first byte of pixel 15, the last of the row, at four bytes a pixel. 0x5a is the
  // low byte of the colour 0xff4e9e5a; the other colour would give 0xe0.
  EXPECT_EQ(own->getRow(0)[60], 0x5a) << "the picture read from the archive";
  {
    // The row keeps drawing its icon after the cache has a new description of the archive.
    CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(false));
    // The newer description gets no picture here, so an icon looked up afresh through the cache
    // could not supply the old pixels. `own` is a plain pointer and relies on the row to keep the
    // bitmap alive.
    CmRef<ArchiveInfo> newer = makeInfo("Pic");
    FNPath at(withIcon.c_str(), FPath::kFile);
    newer->setPath(&at);
    cache->add(newer.get());
  }
  EXPECT_EQ(own->getRow(0)[60], 0x5a);
  select(*root, 101);  // eject
  EXPECT_TRUE(icons.showsPicture(root->getIcon(), "icon.vxb.broken"));

  CmRef<ArchiveRoot> bare(new ArchiveRoot(nullptr, FNPath(plain.c_str(), FPath::kFile)));
  EXPECT_TRUE(icons.showsPicture(bare->getIcon(), "icon.vxb"));
  // Another part of the program unmounts the archive, then mounts it again: the row shows each.
  const std::string name = bare->getMountName();
  // This goes straight to the file system and not through the node, so the row has to notice the
  // change when it is next asked for its icon.
  ASSERT_TRUE(files->unmount(name.c_str()));
  EXPECT_TRUE(icons.showsPicture(bare->getIcon(), "icon.vxb.broken"));
  CmStr again;
  ASSERT_TRUE(files->mount(FNPath(plain.c_str(), FPath::kFile), again, false));
  // The archive comes back under the same mount name, the one the row already knows.
  EXPECT_EQ(std::string(again.text()), name);
  EXPECT_TRUE(icons.showsPicture(bare->getIcon(), "icon.vxb"));

  const std::string broken = folder + "/Drums.vxb";
  testing_support::writeFile(broken, std::string("not an archive"));
  FNPath brokenPath(broken.c_str(), FPath::kFile);
  for (bool skinHasBroken : {true, false}) {
    SCOPED_TRACE(skinHasBroken ? "with the broken-content icon" : "without");
    // The skin is changed and reloaded before the node is created, so that the node meets the
    // right set of icons from the start.
    icons.skin.lacking = skinHasBroken ? std::set<std::string>{} : std::set<std::string>{"icon.vxb.broken"};
    icons.reload();
    CmRef<BrowserNode> unmounted(createNodeForPath(nullptr, brokenPath));
    ASSERT_TRUE(unmounted);
    EXPECT_STREQ(unmounted->getName().text(), skinHasBroken ? "Drums.vxb" : "Drums.vxb (!)");
    if (skinHasBroken) {
      EXPECT_TRUE(icons.showsPicture(unmounted->getIcon(), "icon.vxb.broken"));
    } else {
      EXPECT_EQ(unmounted->getIcon(), nullptr);
    }
  }
}

TEST_F(ArchiveNodes, RootsListFoldersFirstAndOfferTheirMenus) {
  CmRef<ArchiveInfo> info = makeInfo("DS1");
  const std::string built =
      build("Set.vxb", {{"Samples/Kick.wav", "RIFF"}, {"all.fxb", "bank"}, {"Lead.fxp", "program"}}, info.get());
  // The description has to be in the cache for the root to be called "Drum Set One" and not by its
  // file name.
  joinCache(info.get(), built);
  ArchiveListNode list(nullptr, "ArchiveNodesTestMenus");
  CmRef<ArchiveRoot> root(new ArchiveRoot(&list, FNPath(built.c_str(), FPath::kFile)));
  ASSERT_STRNE(root->getMountName(), "");
  EXPECT_STREQ(root->getName().text(), "Drum Set One");
  CmStr description;
  root->getDescription(description);
  EXPECT_STREQ(description.text(), "Name: Drum Set One (DS1) Man.: Quillmark");

  const Listed children = listOf(*root);
  // Folders first, then files in the archive's order.
  EXPECT_EQ(children.names, (std::vector<std::string>{"Samples", "Lead", "all"}));
  EXPECT_EQ(children.kinds, (std::vector<std::string>{"ArchiveFolder", "VstProgramNode", "VstBankNode"}));
  // listOf has already let go of its nodes, so the children are made a second time and held while
  // the folder is listed. Folders come first, so the folder is at index 0.
  CmArray held;
  held.setOwnership(kCmOwned);
  root->populateChildren(held);
  const Listed samples = listOf(*static_cast<BrowserNode*>(held.at(0)));
  EXPECT_EQ(samples.kinds, (std::vector<std::string>{"AudioFileNode"}));
  EXPECT_EQ(samples.names, (std::vector<std::string>{"Kick.wav"}));

  UMenu rootMenu;
  root->buildContextMenu(rootMenu);
  EXPECT_TRUE(root->buildExtraMenu(rootMenu));
  EXPECT_EQ(menuOf(rootMenu), (std::vector<std::string>{"Remove from VarnixPlayer Content/103", "~-~/-1",
                                                        "About Drum Set One/100", "~-~/-1"}));
  // A stream open on the archive keeps it mounted, and the remove item off.
  {
    VstPath kick("");
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, root->getMountName(), "Samples/Kick.wav");
    kick.storeText(address.text());
    VstFileStream stream(&kick);
    // The stream lives to the end of this block. It must be closed before the eject further down,
    // since unmount refuses while it is open.
    ASSERT_TRUE(stream.open(kVstOpenRead));
    UMenu busyMenu;
    root->buildContextMenu(busyMenu);
    EXPECT_EQ(menuOf(busyMenu)[0], "Remove from VarnixPlayer Content/103/disabled");
    EXPECT_FALSE(root->unmount());
  }
  UMenu listMenu;
  list.buildContextMenu(listMenu);
  list.buildExtraMenu(listMenu);
  // The switch starts out checked under a list name not used before. Each test names its list
  // differently, so a remembered switch does not leak between them.
  EXPECT_EQ(menuOf(listMenu), (std::vector<std::string>{"Locate VarnixPlayer Content.../100", "Show Categories/101/checked",
                                                        "~-~/-1", "About VarnixPlayer Content.../102", "~-~/-1"}));
  // Ejected: the name falls back to the description's, and nothing lists.
  select(*root, 101);
  EXPECT_STREQ(root->getMountName(), "");
  EXPECT_TRUE(listOf(*root).names.empty());
  // Item 102 of a root mounts the ejected archive again.
  select(*root, 102);
  EXPECT_STRNE(root->getMountName(), "");
}

TEST_F(ArchiveNodes, ShowCategoriesSwitchesTheListAndIsRemembered) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  CmRef<ArchiveInfo> info = makeInfo("DS2");
  const std::string built = build("Cat.vxb", {{"Lead.fxp", "program"}}, info.get());
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(built.c_str(), FPath::kFile), mounted, false));
  CmStr address;
  VstArchiveFileSystem::formatAddress(address, mounted.text(), "Lead.fxp");
  // This row gives the list a category to show: 196610 is category 3,2, "Bass - A.Bass".
  ASSERT_TRUE(index->addFile(address.text(), 196610));
  rows.push_back(std::string("archive://") + mounted.text());
  joinCache(info.get(), built);
  {
    ArchiveListNode list(nullptr, "ArchiveNodesTestSwitch");
    ASSERT_TRUE(list.showsCategories());
    const Listed categories = listOf(list);
    // Searched for and not compared as a whole, because the index belongs to the process and may
    // hold other categories.
    EXPECT_NE(std::find(categories.names.begin(), categories.names.end(), "Bass - A.Bass"), categories.names.end());
    EXPECT_EQ(select(list, 101), 1);
    EXPECT_FALSE(list.showsCategories());
    EXPECT_EQ(list.refreshCount(), 1);
    const Listed roots = listOf(list);
    EXPECT_NE(std::find(roots.names.begin(), roots.names.end(), "Drum Set One"), roots.names.end());
    for (const std::string& kind : roots.kinds) EXPECT_EQ(kind, "ArchiveRoot");
  }
  // The first list is gone by now, so only the switch remembered under the shared name can tell
  // this one.
  ArchiveListNode again(nullptr, "ArchiveNodesTestSwitch");
  EXPECT_FALSE(again.showsCategories());
  // Switches the categories on again. Left off, the remembered value would fail the first
  // assertion of a later run that finds it.
  select(again, 101);
}

TEST_F(ArchiveNodes, RemovingAContentFileUnmountsItAndForgetsItWhenThePostedRemovalArrives) {
  ASSERT_NE(FMessenger::instance, nullptr);
  CmRef<ArchiveInfo> info = makeInfo("DS3");
  const std::string built = build("Gone.vxb", {{"Lead.fxp", "program"}}, info.get());
  joinCache(info.get(), built);
  ArchiveListNode list(nullptr, "ArchiveNodesTestRemove");
  // The list must be the root's parent here, as it is the list that carries out the removal.
  CmRef<ArchiveRoot> root(new ArchiveRoot(&list, FNPath(built.c_str(), FPath::kFile)));
  ASSERT_STRNE(root->getMountName(), "");
  // 1 says only that the item was handled; the removal itself is still waiting in the messenger.
  EXPECT_EQ(select(*root, 103), 1);
  // Nothing happens inside the menu's handler: the list takes it when the message arrives.
  EXPECT_STRNE(root->getMountName(), "");
  FMessenger::instance->dispatchPending();
  EXPECT_STREQ(root->getMountName(), "");
  EXPECT_EQ(list.refreshCount(), 1);
  CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(false));
  // The description has left the cache too. TearDown asks for the same path once more, which must
  // be harmless for an entry already gone.
  EXPECT_EQ(CmRef<ArchiveInfo>(cache->lookupByPath(FNPath(built.c_str(), FPath::kFile))).get(), nullptr);
}

}  // namespace
