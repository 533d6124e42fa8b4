// The browser controller over a temporary folder tree on the disk, with its real tree view in a
// headless window: the node operations through which the file operations and batch commands keep
// the tree in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/ui/windows/UBaseView.h"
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
  ASSERT_TRUE(makeFolder());
  EXPECT_EQ(browser->focusedView(), nullptr);
  // An Edit command typed elsewhere (a Delete) is not the browser's.
  GAction remove("Edit", "Delete");
  EXPECT_FALSE(browser->interpretCommand(remove, true));
  UController::instance->setFocusView(viewer());
  EXPECT_EQ(browser->focusedView(), viewer());
  UController::instance->setFocusView(browser->getFolderViewer());
  EXPECT_EQ(browser->focusedView(), browser->getFolderViewer());
  UController::instance->clearFocusView();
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


TEST_F(BrowserControllerTest, TheTreeAndFolderViewsAreMadeOnceWithTheOptionsOfTheirStyleWords) {
  struct Case {
    const char* style;
    uint32_t flags;
  };
  for (const Case& c : {Case{nullptr, 75776}, Case{"transparent hideLeaves", 92160 | 0x1},
                        Case{"hideRoot multiSelect rubberSelect", 75776 | 0x2 | 0x10 | 0x200}})
    EXPECT_EQ(BrowserController::treeFlagsOfStyle(c.style), c.flags) << (c.style ? c.style : "null");
  EXPECT_EQ(BrowserController::folderFlagsOfStyle("transparent"), 1155);
  EXPECT_EQ(BrowserController::folderFlagsOfStyle("plain"), 3);

  // A folder list follows a tree: none before it.
  EXPECT_EQ(makeFolder(), nullptr);
  ASSERT_TRUE(makeTree("hideRoot"));
  EXPECT_EQ(makeTree(), nullptr);
  GFolderView* folder = makeFolder("transparent");
  ASSERT_TRUE(folder);
  EXPECT_EQ(makeFolder(), nullptr);
  GFolderViewer* list = browser->getFolderViewer();
  ASSERT_EQ(list, folder->getFolderViewer());
  EXPECT_NE(list->getTreeFlags() & GTreeViewerBase::kTransparent, 0u);
  EXPECT_NE(list->getTreeFlags() & GTreeViewerBase::kDropOnRowOnly, 0u);
  UViewElement other(URectCoords{0, 0, 10, 10}, "list");
  EXPECT_EQ(browser->createView(&other, nullptr), nullptr);

  // The list shows the tree's open folder.
  ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Drums"}))));
  EXPECT_EQ(rowsOf(list), (Names{"Loops", "Kick.wav", "Snare.wav"}));

  // Closed views are forgotten.
  window->close();
  drain();
  EXPECT_EQ(browser->getTreeView(), nullptr);
  EXPECT_EQ(browser->getFolderView(), nullptr);
  EXPECT_EQ(browser->focusedView(), nullptr);
  window = new UDocWindow(URectCoords{100, 100, 600, 500}, 0, "Browser");
  window->open();
}

// Files of several types in one folder, and the folder shown in the list.
class BrowserControllerTypesTest : public BrowserControllerTest {
 protected:
  void SetUp() override {
    BrowserControllerTest::SetUp();
    for (const char* file : {"Mix/a.wav", "Mix/b.aif", "Mix/c.aifc", "Mix/d.rex", "Mix/e.fxp", "Mix/Sub/f.wav"})
      testing_support::writeFile(folder + "/" + file, "RIFF");
    ASSERT_TRUE(makeTree());
    ASSERT_TRUE(makeFolder());
    ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Mix"}))));
  }
  int32_t type(const char* description) { return browser->findFileType(description); }
  // A click on the type's button, with the keys held.
  void click(int32_t type, bool on, const std::vector<uint32_t>& keys = {}) {
    for (uint32_t key : keys) hl::keyDown(key);
    drain();
    browser->getFileTypeButtons().findValueByTag(BrowserController::kFirstFileType + type)->setValueEx(on ? 1 : 0, true);
    for (uint32_t key : keys) hl::keyUp(key);
    drain();
  }
  bool button(int32_t type) {
    return browser->getFileTypeButtons().getIntByTag(BrowserController::kFirstFileType + type) != 0;
  }
  Names listed() { return rowsOf(browser->getFolderViewer()); }
};

TEST_F(BrowserControllerTypesTest, EveryTypeHasAButtonNamedByItsExtensionAndAllStartVisible) {
  const std::vector<FFileType>& types = browser->getFileTypes();
  ASSERT_GE(types.size(), 8u);
  FValueTable& buttons = browser->getFileTypeButtons();
  EXPECT_EQ(buttons.countValues(), static_cast<int32_t>(types.size()));
  EXPECT_EQ(browser->findController("fileTypes"), &buttons);
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_STREQ(buttons.getNameAt(static_cast<int32_t>(i)), types[i].getDosExtension());
    EXPECT_TRUE(button(static_cast<int32_t>(i)));
    EXPECT_TRUE(filter->isTypeVisible(types[i]));
  }
  EXPECT_EQ(listed(), (Names{"Sub", "a.wav", "b.aif", "c.aifc", "d.rex", "e.fxp"}));
}

TEST_F(BrowserControllerTypesTest, CtrlClickSwitchesAllTypesAndAGroupedTypeSwitchesItsGroup) {
  const int32_t wave = type("Wave File"), aiff = type("AIFF File"), aifc = type("AIFC File"), rex = type("REX File");
  ASSERT_TRUE(wave >= 0 && aiff >= 0 && aifc >= 0 && rex >= 0);
  const int32_t version = filter->getVersion();
  click(rex, false);
  EXPECT_FALSE(button(rex));
  EXPECT_TRUE(button(wave));
  EXPECT_EQ(listed(), (Names{"Sub", "a.wav", "b.aif", "c.aifc", "e.fxp"}));
  EXPECT_GT(filter->getVersion(), version);

  // Ungrouped, AIFF goes alone; grouped with AIFC, both go.
  click(aiff, false);
  EXPECT_EQ(listed(), (Names{"Sub", "a.wav", "c.aifc", "e.fxp"}));
  click(aiff, true);
  browser->addTypeGroup({"AIFF File", "AIFC File", "No Such File"});
  click(aifc, false);
  EXPECT_FALSE(button(aiff));
  EXPECT_FALSE(button(aifc));
  EXPECT_EQ(listed(), (Names{"Sub", "a.wav", "e.fxp"}));

  // Ctrl: every type takes the clicked button's new state; folders stay.
  click(wave, false, {ui::VK_CONTROL});
  for (int32_t t = 0; t < static_cast<int32_t>(browser->getFileTypes().size()); ++t) EXPECT_FALSE(button(t)) << t;
  EXPECT_EQ(listed(), Names{"Sub"});
  click(rex, true, {ui::VK_CONTROL});
  for (int32_t t = 0; t < static_cast<int32_t>(browser->getFileTypes().size()); ++t) EXPECT_TRUE(button(t)) << t;
  EXPECT_EQ(listed(), (Names{"Sub", "a.wav", "b.aif", "c.aifc", "d.rex", "e.fxp"}));
}

// A page's controller that hands the browser's part of the template to the browser.
class PageController : public FController {
 public:
  explicit PageController(BrowserController* browser) : browser(browser) {}
  UValue* findValue(const char*) override { return nullptr; }
  FControllerInterface* findController(const char* name) override {
    return std::string(name) == "browser" ? browser : nullptr;
  }
  BrowserController* browser;
};

TEST_F(BrowserControllerTypesTest, ATypeWithoutAButtonInTheSkinIsMadeVisible) {
  const int32_t wave = type("Wave File"), aiff = type("AIFF File"), aifc = type("AIFC File"), rex = type("REX File");
  browser->addTypeGroup({"AIFF File", "AIFC File"});
  // The skin's row has buttons for WAV and for AIFF (whose group is AIFC's too), none for REX;
  // the row in a template of the browser's own, and in a page of another controller.
  const std::string row =
      "<view name=\"filetypeButtons\" size=\"0,0,300,40\"><controller name=\"fileTypes\">"
      "<checkbox name=\"wav\" title=\"WAV\" size=\"0,0,60,16\"/>"
      "<checkbox name=\"aif\" title=\"AIFF\" size=\"70,0,60,16\"/>"
      "</controller></view>";
  // Loading a skin resets the default scheme to that skin's: the player's skin's colours come back
  // afterwards for the tests that follow.
  UScheme* scheme = UScheme::getDefault();
  ASSERT_NE(scheme, nullptr);
  CmRef<UScheme> playersColours(new UScheme(*scheme));
  for (bool inPage : {false, true}) {
    SCOPED_TRACE(inPage ? "in a page" : "own template");
    browser->setTypesVisible({wave, aiff, aifc, rex}, false);
    const std::string skinFolder = testing_support::makeTempFolder("typeskin");
    testing_support::writeFile(skinFolder + "/skin.xml",
                               "<skin><templates><template name=\"main\" size=\"0,0,300,40\">" +
                                   (inPage ? "<controller name=\"browser\">" + row + "</controller>" : row) +
                                   "</template></templates></skin>");
    UIWizard wizard;
    FNPath path((skinFolder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    CmRef<PageController> page(new PageController(browser));
    UIWizard* previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    CmRef<UView> built(wizard.createView("main", inPage ? static_cast<FControllerInterface*>(page.get()) : browser, nullptr));
    UIWizard::setActive(previous);
    ASSERT_TRUE(built);
    drain();
    EXPECT_FALSE(button(wave));
    EXPECT_FALSE(button(aiff));
    EXPECT_FALSE(button(aifc));
    EXPECT_TRUE(button(rex));
    EXPECT_TRUE(filter->isTypeVisible(browser->getFileTypes()[rex]));
    EXPECT_EQ(listed(), (Names{"Sub", "d.rex", "e.fxp"}));
  }
  scheme->copySkinItems(*playersColours);
}

TEST_F(BrowserControllerTest, TheButtonsAndKeysRunTheBrowserCommandsOfTheActiveController) {
  GCommandManager& commands = GCommandManager::instance();
  GCommand* refresh = commands.findCommand("Browser", "Refresh");
  GCommand* up = commands.findCommand("Browser", "Up");
  ASSERT_TRUE(refresh && up);
  ASSERT_EQ(refresh->defaultKeyCount(), 1);
  EXPECT_EQ(refresh->defaultKeyAt(0).virtualKey, UKeyCode::kF1 + 4);
  EXPECT_EQ(up->defaultKeyAt(0).virtualKey, UKeyCode::kBackspace);
  for (const char* name : {"Expand all", "Collapse all", "Properties"}) EXPECT_TRUE(commands.findCommand("Browser", name)) << name;

  ASSERT_TRUE(makeTree());
  GTreeEntry* drums = entryAt({"Drums"});
  tree()->setExpanded(top(), true);
  tree()->setExpanded(drums, true);
  tree()->setExpanded(entryAt({"Drums", "Loops"}), true);
  ASSERT_TRUE(browser->selectNode(nodeOf(top())));
  testing_support::writeFile(folder + "/Organ.wav", "RIFF");

  // Refresh: the folder is listed again, its open sub-folders stay open.
  browser->findValue("refresh")->setValueEx(1, true);
  EXPECT_EQ(namesBelow(top()), (Names{"Drums", "Pads", "Bass.wav", "Organ.wav"}));
  EXPECT_TRUE(entryAt({"Drums"})->isExpanded());
  EXPECT_TRUE(entryAt({"Drums", "Loops"})->isExpanded());
  // A node that refreshes itself is left alone.
  static_cast<DiskNode*>(nodeOf(top()))->vetoes = true;
  std::filesystem::remove(folder + "/Organ.wav");
  browser->runCommand("Browser", "Refresh");
  EXPECT_EQ(namesBelow(top()), (Names{"Drums", "Pads", "Bass.wav", "Organ.wav"}));

  // Up: the parent becomes the focus.
  ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Drums", "Loops"}))));
  browser->findValue("up")->setValueEx(1, true);
  EXPECT_EQ(viewer()->getFocusEntry(), entryAt({"Drums"}));

  // Collapse all and expand all; expanding opens what is listed and lists nothing new.
  browser->findValue("collapseAll")->setValueEx(1, true);
  EXPECT_FALSE(top()->isExpanded());
  EXPECT_FALSE(entryAt({"Drums"})->isExpanded());
  browser->findValue("expandAll")->setValueEx(1, true);
  EXPECT_TRUE(top()->isExpanded());
  EXPECT_TRUE(entryAt({"Drums"})->isExpanded());
  EXPECT_TRUE(entryAt({"Drums", "Loops"})->isExpanded());
  EXPECT_FALSE(entryAt({"Pads"})->isLoaded());

  // Only the active controller answers: another one leaves this tree alone.
  browser->findValue("collapseAll")->setValueEx(1, true);
  CmRef<BrowserNodeFilter> otherFilter(new BrowserNodeFilter);
  CmRef<BrowserController> other(new BrowserController(otherFilter.get(), "other"));
  commands.executeCommand("Browser", "Expand all");
  EXPECT_FALSE(top()->isExpanded());
  browser->runCommand("Browser", "Expand all");
  EXPECT_TRUE(top()->isExpanded());
}

// A folder whose menu is all its own.
class MenuNode : public DiskNode {
 public:
  using DiskNode::DiskNode;
  CmObject* clone() const override { return nullptr; }
  void buildContextMenu(UMenu& menu) override { menu.addItem("Own", 1, this); }
  bool buildExtraMenu(UMenu& menu) override {
    if (!complete) return false;
    menu.addItem("About", 2, this);
    return true;
  }
  bool complete = false;
};

TEST_F(BrowserControllerTest, TheContextMenuGainsPropertiesAndInTheTreeRefreshForAContainer) {
  ASSERT_TRUE(makeTree());
  ASSERT_TRUE(makeFolder());
  CmRef<BrowserNodeFilter> otherFilter(new BrowserNodeFilter);
  CmRef<BrowserController> other(new BrowserController(otherFilter.get(), "other"));
  const auto menuOf = [&](GTreeViewerBase* view, GTreeEntry* selected) {
    view->getTreeSelection()->removeAll();
    if (selected) view->getTreeSelection()->add(selected);
    CmRef<UContextMenu> context(new UContextMenu("", nullptr));
    FMessage message("ContextMenu");
    message.setObject("ContextMenu", context.get(), false);
    message.setObject("BaseView", view, false);
    EXPECT_EQ(browser->handleMessage(message), 2);
    Names titles;
    auto* menu = dynamic_cast<UMenu*>(context->getMenu());
    for (int32_t i = 0; menu && i < menu->countItems(); ++i) titles.emplace_back(menu->itemAt(i)->getItemTitle());
    return titles;
  };
  ASSERT_TRUE(browser->selectNode(nodeOf(entryAt({"Drums"}))));
  EXPECT_EQ(menuOf(viewer(), entryAt({"Drums"})), (Names{"Properties", "Refresh"}));
  EXPECT_EQ(BrowserController::getActive(), browser);
  EXPECT_EQ(menuOf(viewer(), entryAt({"Bass.wav"})), Names{"Properties"});
  // In the list a folder gets no Refresh.
  EXPECT_EQ(menuOf(browser->getFolderViewer(), entryAt({"Drums", "Loops"})), Names{"Properties"});

  // The node's own items come first; extra items that end the menu leave the controller's out.
  CmRef<MenuNode> own(new MenuNode(nullptr, folder + "/Pads", true));
  browser->insertNode(nodeOf(top()), own.get(), true);
  GTreeEntry* ownEntry = browser->findEntry(own.get());
  ASSERT_TRUE(ownEntry);
  EXPECT_EQ(menuOf(viewer(), ownEntry), (Names{"Own", "~-~", "Properties", "Refresh"}));
  own->complete = true;
  EXPECT_EQ(menuOf(viewer(), ownEntry), (Names{"Own", "About"}));

  // Views of other controllers are not this one's.
  CmRef<UContextMenu> context(new UContextMenu("", nullptr));
  FMessage foreign("ContextMenu");
  foreign.setObject("ContextMenu", context.get(), false);
  foreign.setObject("BaseView", window, false);
  EXPECT_EQ(browser->handleMessage(foreign), 0);
}

TEST_F(BrowserControllerTest, AResizedTreeStoresTheSeparatorOfItsBaseView) {
  auto* base = new UBaseView(URectCoords{0, 0, 500, 380}, 0, "page");
  window->addSubview(base);
  UViewElement element(URectCoords{0, 0, 200, 380}, "tree");
  auto* view = dynamic_cast<GTreeView*>(browser->createView(&element, nullptr));
  ASSERT_TRUE(view);
  base->addSubview(view);
  auto* list = new UView(URectCoords{210, 0, 500, 380}, "list");
  base->addSubview(list);
  auto* separator = new USeparatorView(view, list, USeparatorView::kHorizontal, nullptr);
  base->addSubview(separator);
  separator->moveBy(30, false);
  const int32_t at = separator->getFrame().left;
  FDefaultPool::instance()->setInt("browser", "separatorPos", -1);
  view->changed(UView::kSizeChanged);
  int32_t stored = 0;
  ASSERT_TRUE(FDefaultPool::instance()->getInt("browser", "separatorPos", &stored));
  EXPECT_EQ(stored, at);
}

TEST_F(BrowserControllerTest, TheSeparatorTakesItsStoredPosition) {
  CmRef<UView> left(new UView(URectCoords{0, 0, 200, 100}, "left"));
  CmRef<UView> right(new UView(URectCoords{210, 0, 400, 100}, "right"));
  CmRef<USeparatorView> separator(new USeparatorView(left.get(), right.get(), USeparatorView::kHorizontal, nullptr));
  const int32_t before = separator->getFrame().left;
  FDefaultPool::instance()->setInt("browser", "separatorPos", before + 40);
  UViewElement element(URectCoords{0, 0, 10, 10}, "separated");
  EXPECT_EQ(browser->viewCreated(separator.get(), &element), separator.get());
  EXPECT_EQ(separator->getFrame().left, before + 40);
  EXPECT_EQ(left->getFrame().right, 240);
}
}  // namespace
}  // namespace browser_controller_test
