// Favorites in the real player's library: the favorite's name and stored form, the process-wide
// tree with its first-start folders, the menu and what its picks send, the organising tree view
// (new folders, deleting, drops, renaming) and its dialog from the skin, and the settings
// document, which only shut-down writes.
#include "browser/Favorites.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/common/TestFolders.h"
#include "tests/browser/BrowserControllerFixture.h"
#include "tests/editor/CommandFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace favorites_test {
namespace {

using Names = std::vector<std::string>;

// What the file browser hears from its favorites.
class Receiver : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(Receiver, CmObject)
  CmObject* clone() const override { return nullptr; }
  // Stores the message id, followed by a space and the path text when the message carries an FPath
  // under "path", so a picked favorite reads "favoriteSelected <folder>/Loops". Without such a
  // path the id stands alone, as in "addToFavorites".
  int32_t handleMessage(FMessage& message) override {
    std::string heard = message.getId().text();
    if (auto* path = dynamic_cast<FPath*>(message.getObject("path"))) {
      CmStr text;
      path->getPath(text);
      heard += std::string(" ") + text.text();
    }
    messages.push_back(heard);
    return 1;
  }
  Names messages;
};

// The menu as texts: submenus as "name[...]", disabled items in parentheses.
std::string describe(UMenu& menu) {
  // Calls itself for each submenu, so a folder holding one disabled item reads
  // "Samples[(<Empty>)]". The submenu is tested before the enabled state, so parentheses appear
  // around plain items and never around a submenu's own title.
  std::string out;
  for (int32_t i = 0; i < menu.countItems(); ++i) {
    UMenuItem* item = menu.itemAt(i);
    if (!out.empty()) out += " | ";
    if (UMenu* sub = item->getSubMenu()) {
      out += std::string(item->getItemTitle()) + "[" + describe(*sub) + "]";
    } else if (!item->isEnabled()) {
      out += std::string("(") + item->getItemTitle() + ")";
    } else {
      out += item->getItemTitle();
    }
  }
  return out;
}

// Fixture over the process-wide favorites. The tree, the menu and the document outlive a single
// controller, so both SetUp and TearDown shut them down and delete the document; otherwise one
// test's entries would show up in the next.
class FavoritesControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = std::make_unique<command_fixture::Commands>();
    ASSERT_TRUE(UController::instance);
    // Each test starts as a first start.
    favorites::shutDown();
    // Must follow shutDown, which writes the document: deleting first would let a tree left in
    // memory be saved again and read back as if this were a second start.
    FXmlArchive::deleteXmlFile(favorites::kFileName);
    folder = testing_support::makeTempFolder("favorites");
    for (const char* name : {"Loops", "Pads"}) testing_support::writeFile(folder + "/" + name + "/x.wav", "RIFF");
  }
  void TearDown() override {
    // The window goes first, and its queued messages are processed while the controller that made
    // its tree view still exists. The window is null in tests that never call makeTree.
    if (window) {
      window->close();
      drain();
    }
    // Drops the fixture's reference before the shared tree and menu are shut down. The Commands
    // object, made first in SetUp, goes last.
    controller = CmRef<FavoritesController>();
    favorites::shutDown();
    FXmlArchive::deleteXmlFile(favorites::kFileName);
    c.reset();
  }
  static void drain() { ui_test::drainQueue([] { UController::instance->processMessage(); }); }
  void makeController() { controller = CmRef<FavoritesController>(new FavoritesController(&receiver)); }
  FNPath pathOf(const char* name) const { return FNPath((folder + "/" + name).c_str(), FPath::kFolder); }
  // The skin's "tree" element made into a window's tree view.
  GTreeViewer* makeTree() {
    // Kept in the fixture so that TearDown closes it, even when the view below cannot be made.
    // makeController must have run before, as the controller is used unchecked.
    window = new UDocWindow(URectCoords{100, 100, 400, 400}, 0, "Favorites");
    window->open();
    // The element's name is what createView goes by: "tree" yields the favorites view, while a
    // name such as "list" yields null.
    UViewElement element(URectCoords{0, 0, 280, 280}, "tree");
    auto* view = dynamic_cast<GTreeView*>(controller->createView(&element, nullptr));
    if (!view) return nullptr;
    window->addSubview(view);
    return view->getTreeViewer();
  }
  // Searches the direct children only and returns the first exact match, or null. Like namesBelow
  // it asks the shared tree for names, so it needs a controller made since the last shutDown.
  static GTreeEntry* entryNamed(GTreeEntry* parent, const std::string& name) {
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (name == favorites::tree()->getEntryName(sub)) return sub;
    return nullptr;
  }
  // Keeps the sibling order, so comparing the result with a list checks the order of the entries
  // as well as their names.
  static Names namesBelow(GTreeEntry* parent) {
    Names out;
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      out.emplace_back(favorites::tree()->getEntryName(sub));
    return out;
  }

  std::unique_ptr<command_fixture::Commands> c;
  std::string folder;
  // Declared before the controller, which is given its address, so it is destroyed after it.
  Receiver receiver;
  CmRef<FavoritesController> controller;
  UDocWindow* window = nullptr;
};

// Adds nothing to the fixture; it gives the test of the record itself a suite name of its own.
class FavoriteTest : public FavoritesControllerTest {};

TEST_F(FavoriteTest, AFavoriteIsNamedByItsLeafOrADriveRootByItsPathAndStoresBoth) {
  const FNPath loops = pathOf("Loops");
  Favorite plain(&loops);
  EXPECT_STREQ(plain.getName().text(), "Loops");
  const FNPath root("/", FPath::kFolder);
  // A root has no last component to be named by, so the whole path serves as the name.
  Favorite drive(&root);
  EXPECT_STREQ(drive.getName().text(), "/");
  Favorite named(&loops, "My Loops");
  EXPECT_STREQ(named.getName().text(), "My Loops");

  // The given name differs from the leaf "Loops", so reading "My Loops" back proves that the name
  // was stored and not derived again from the path.
  FAttributes stored;
  ASSERT_TRUE(named.storeAttributes(stored));
  Favorite read;
  ASSERT_TRUE(read.loadAttributes(stored));
  EXPECT_STREQ(read.getName().text(), "My Loops");
  ASSERT_TRUE(read.getPath());
  EXPECT_TRUE(read.getPath()->isKindOf("FNPath"));
  CmStr text;
  read.getPath()->getPath(text);
  EXPECT_EQ(std::string(text.text()), folder + "/Loops");
}

TEST_F(FavoritesControllerTest, AFirstStartShowsSamplesAndInstrumentsEachWithTheDisabledEmptyItem) {
  makeController();
  ASSERT_TRUE(favorites::tree() && favorites::menu());
  EXPECT_EQ(namesBelow(favorites::tree()->getRoot()), (Names{"Samples", "Instruments"}));
  EXPECT_EQ(describe(*favorites::menu()),
            "Add to Favorites | Organize Favorites ... | ~-~ | Samples[(<Empty>)] | Instruments[(<Empty>)]");
  // A second controller shares them.
  CmRef<FavoritesController> second(new FavoritesController(&receiver));
  // Had the second controller added the first-start folders again, four names would be listed
  // here.
  EXPECT_EQ(namesBelow(favorites::tree()->getRoot()), (Names{"Samples", "Instruments"}));
}

TEST_F(FavoritesControllerTest, AddedFavoritesAreMenuItemsWhosePickSendsTheirPath) {
  makeController();
  UMenuItem* item = controller->addFavorite(&receiver, pathOf("Loops"));
  ASSERT_TRUE(item);
  EXPECT_STREQ(item->getItemTitle(), "Loops");
  GTreeEntry* entry = entryNamed(favorites::tree()->getRoot(), "Loops");
  ASSERT_TRUE(entry);
  // The item's tag is the entry's id; this is how a pick in the menu finds its way back to the
  // favorite in the tree.
  EXPECT_EQ(item->getTag(), entry->getId());
  EXPECT_FALSE(entry->hasFlag(GTreeEntry::kMayHaveSubEntries));

  // Built again: the folders, a separator, then the favorites; the pick goes through the menu value.
  controller->addFavorite(&receiver, pathOf("Pads"));
  controller->buildFavoritesMenu();
  EXPECT_EQ(describe(*favorites::menu()), "Add to Favorites | Organize Favorites ... | ~-~ | Samples[(<Empty>)] | "
                                          "Instruments[(<Empty>)] | ~-~ | Loops | Pads");
  controller->findValue("favoritesMenu")->setValueEx(entry->getId(), true);
  // Commands and favorites share this one value: it takes either a command constant or an entry's
  // id.
  controller->findValue("favoritesMenu")->setValueEx(FavoritesController::kAddToFavorites, true);
  // A picked item reaches the controller as "MenuSelect".
  FMessage picked("MenuSelect");
  picked.setInt("Tag", entryNamed(favorites::tree()->getRoot(), "Pads")->getId());
  EXPECT_EQ(controller->handleMessage(picked), 1);
  // Three picks give exactly three messages in the order of picking, so neither adding favorites
  // nor rebuilding the menu sent anything. The add command carries no path.
  EXPECT_EQ(receiver.messages, (Names{"favoriteSelected " + folder + "/Loops", "addToFavorites",
                                      "favoriteSelected " + folder + "/Pads"}));
  // Only favorites are picked: a folder's id sends nothing.
  receiver.messages.clear();
  controller->choose(entryNamed(favorites::tree()->getRoot(), "Samples")->getId());
  EXPECT_TRUE(receiver.messages.empty());
}

TEST_F(FavoritesControllerTest, FoldersTakeDropsAndFavoritesDoNot) {
  makeController();
  controller->addFavorite(&receiver, pathOf("Loops"));
  GTree* tree = favorites::tree();
  GTreeEntry* samples = entryNamed(tree->getRoot(), "Samples");
  GTreeEntry* loops = entryNamed(tree->getRoot(), "Loops");
  GTreeEntry* pads = tree->addEntry(tree->getRoot(), new Favorite(CmRef<FNPath>(new FNPath(pathOf("Pads"))).get()), nullptr, -1);
  EXPECT_TRUE(tree->canDrop(samples, pads->getDataObject()));
  EXPECT_FALSE(tree->canDrop(loops, pads->getDataObject()));
  // The argument order is reversed here: canMove takes the moved entry and then the target,
  // canDrop the target and then the dragged data object.
  EXPECT_TRUE(tree->canMove(pads, samples));
  EXPECT_FALSE(tree->canMove(pads, loops));
}

TEST_F(FavoritesControllerTest, CreateFolderGoesUnderTheFocusedFolderOrTheRootAndOpensItsName) {
  // 2064 is 0x810 and 18448 is 0x4810: both bits of the null style's value remain in the second
  // result, and the two style words together add 0x4000 and 0x2.
  EXPECT_EQ(FavoritesController::treeFlagsOfStyle(nullptr), 2064u);
  EXPECT_EQ(FavoritesController::treeFlagsOfStyle("transparent hideRoot"), 18448u | 0x2);
  makeController();
  UViewElement other(URectCoords{0, 0, 10, 10}, "list");
  EXPECT_EQ(controller->createView(&other, nullptr), nullptr);
  controller->addFavorite(&receiver, pathOf("Loops"));
  GTreeViewer* viewer = makeTree();
  ASSERT_TRUE(viewer);
  GTree* tree = favorites::tree();
  // Nothing selected: under the root.
  controller->findValue("createFolder")->setValueEx(1, true);
  // The new folder is appended, so it comes after the favorite already there.
  EXPECT_EQ(namesBelow(tree->getRoot()), (Names{"Samples", "Instruments", "Loops", "New Folder"}));
  GTreeEntry* made = entryNamed(tree->getRoot(), "New Folder");
  EXPECT_EQ(viewer->getFocusEntry(), made);
  EXPECT_EQ(viewer->getRenameEntry(), made);
  // Ends the renaming without a new name, so the folder is still called "New Folder" in the checks
  // below.
  viewer->setEditControl(nullptr);

  // A favorite in focus: its folder gets the new one.
  GTreeEntry* samples = entryNamed(tree->getRoot(), "Samples");
  GTreeEntry* inside = tree->addEntry(samples, new Favorite(CmRef<FNPath>(new FNPath(pathOf("Pads"))).get()), nullptr, -1);
  ASSERT_TRUE(viewer->setFocusEntry(inside, false, false));
  controller->findValue("createFolder")->setValueEx(1, true);
  // The root already has a "New Folder"; the same name is used again under another parent without
  // a number added.
  EXPECT_EQ(namesBelow(samples), (Names{"Pads", "New Folder"}));
  EXPECT_TRUE(samples->isExpanded());
  viewer->setEditControl(nullptr);

  // A favorite renamed in place keeps the name in its record.
  EXPECT_TRUE(favorites::informer()->renameEntry(inside, "Soft Pads"));
  EXPECT_STREQ(tree->getEntryName(inside), "Soft Pads");

  // Deleting takes out the selected entries, never the root.
  viewer->getTreeSelection()->removeAll();
  // The root is selected on purpose next to an ordinary folder, to show that deleting passes over
  // it and still removes the other entry.
  viewer->getTreeSelection()->add(samples);
  viewer->getTreeSelection()->add(tree->getRoot());
  controller->findValue("delete")->setValueEx(1, true);
  // Samples went with its contents, "Pads" and a "New Folder" of its own. The "New Folder" still
  // listed is the one made under the root.
  EXPECT_EQ(namesBelow(tree->getRoot()), (Names{"Instruments", "Loops", "New Folder"}));
  EXPECT_TRUE(tree->getRoot());
}

TEST_F(FavoritesControllerTest, OrganizeOpensTheSkinsDialogAndTheMenuFollowsWhatWasDoneInIt) {
  ASSERT_EQ(c->player.open(), 1);
  makeController();
  // Noted while the dialog is up and checked afterwards, because the viewer is gone by the time
  // the pick returns.
  bool treeShown = false;
  // Has to be in place before the pick below, which opens the dialog and runs this callback before
  // it returns.
  browser_controller_test::DialogPresenter presenter([&](UWindow&) {
    treeShown = controller->getTreeViewer() != nullptr;
    controller->findValue("createFolder")->setValueEx(1, true);
    controller->getTreeViewer()->setEditControl(nullptr);
  });
  controller->findValue("favoritesMenu")->setValueEx(FavoritesController::kOrganize, true);
  EXPECT_EQ(presenter.title, "Organize Favorites");
  EXPECT_TRUE(treeShown);
  // The dialog's tree went with it.
  EXPECT_EQ(controller->getTreeViewer(), nullptr);
  // The test never calls buildFavoritesMenu, so choosing Organize brought the menu up to date by
  // itself. With no favorites at the root, no second separator follows the folders.
  EXPECT_EQ(describe(*favorites::menu()), "Add to Favorites | Organize Favorites ... | ~-~ | Samples[(<Empty>)] | "
                                          "Instruments[(<Empty>)] | New Folder[(<Empty>)]");
  c->player.close();
}

TEST_F(FavoritesControllerTest, TheDocumentIsWrittenAtShutDownOnlyAndReadAtTheNextStart) {
  makeController();
  controller->addFavorite(&receiver, pathOf("Loops"));
  EXPECT_FALSE(FXmlArchive::xmlFileExists(favorites::kFileName));
  // Releasing the last controller leaves the shared tree in memory and writes nothing; the save
  // belongs to shutDown alone.
  controller = CmRef<FavoritesController>();
  EXPECT_FALSE(FXmlArchive::xmlFileExists(favorites::kFileName));
  favorites::shutDown();
  ASSERT_TRUE(FXmlArchive::xmlFileExists(favorites::kFileName));
  EXPECT_EQ(favorites::tree(), nullptr);

  makeController();
  // The document replaces the first-start folders: Samples and Instruments appear once each, with
  // the added favorite after them.
  EXPECT_EQ(namesBelow(favorites::tree()->getRoot()), (Names{"Samples", "Instruments", "Loops"}));
  // Looked up anew, since entries from before the shutDown belonged to the tree that is gone.
  GTreeEntry* loops = entryNamed(favorites::tree()->getRoot(), "Loops");
  ASSERT_TRUE(loops);
  controller->choose(loops->getId());
  EXPECT_EQ(receiver.messages, Names{"favoriteSelected " + folder + "/Loops"});
  // A tree the user emptied stays empty.
  favorites::tree()->getRoot()->releaseSubEntries();
  favorites::shutDown();
  makeController();
  // An existing document with no entries differs from a missing one: the first gives an empty
  // tree, the second the two first-start folders.
  EXPECT_EQ(namesBelow(favorites::tree()->getRoot()), Names{});
}

}  // namespace
}  // namespace favorites_test
