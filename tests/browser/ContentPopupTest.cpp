// The content popup on the real player with its skin, over a fake content file system: the content
// root's children, the category the popup selects first, what clicks open and what they pick, a
// row's load button loading the whole bank of a content file, and the popup as the user sees it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/NodeIcons.h"
#include "browser/ProgramCategories.h"
#include "browser/ZudeVivizoDB.h"
#include "editor/commands/ContentPopupSelector.h"
#include "editor/controllers/VsGlobalEditorController.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/browser/FakeContentSystem.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"
#include "tests/platform/ui/DrawingFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace content_popup_test {
namespace {

using command_fixture::Commands;
using content_test::FakeContentSystem;
namespace hl = plat::ui::headless;

// Three content categories: Bass with two sub-categories and one of category 4.
constexpr int64_t kFirstBass = 3 * 65536 + 1;
constexpr int64_t kSecondBass = 3 * 65536 + 2;
constexpr int64_t kFourth = 4 * 65536 + 1;

struct Child {
  std::string name;
  std::string kind;
};

std::vector<Child> childrenOf(BrowserNode& node) {
  CmArray list;
  list.setOwnership(kCmOwned);
  node.populateChildren(list);
  std::vector<Child> out;
  for (int32_t i = 0; i < list.count(); ++i) {
    auto* child = static_cast<BrowserNode*>(list.at(i));
    out.push_back({child->getName().text(), child->getClassName()});
  }
  return out;
}

// The player, its editor open on the skin, the test's content file system and the fake content
// over it; the popup's listener and the rows and settings a test adds go with the test.
class ContentPopup : public content_test::ContentFileSystemTest {
 protected:
  void SetUp() override {
    ContentFileSystemTest::SetUp();
    ASSERT_EQ(c.player.open(), 1);
    content.categories = {kFirstBass, kSecondBass, kFourth};
  }
  void TearDown() override {
    ContentPopupSelector::setBuiltListener(nullptr);
    if (ZudeVivizoDB* index = getZudeVivizoDB())
      for (const std::string& row : rows) index->removePath(row.c_str());
    showCategories(true);
    c.player.close();
    ContentFileSystemTest::TearDown();
  }
  // The engine's requests are taken at the next block: one block lets the next edits through.
  void drain() { c.player.host.processBlock(c.player.effect, 256); }
  static void showCategories(bool on) { FDefaultPool::instance()->setInt("Player", "showContentCategories", on ? 1 : 0); }

  // The popup's top-level entries as the tree shows them.
  static std::vector<GTreeEntry*> topEntries(ContentPopupSelector& popup) {
    std::vector<GTreeEntry*> out;
    GTree* tree = popup.getTreeView()->getTreeViewer()->getTree();
    for (GTreeEntry* entry = tree->getRoot()->getFirstSubEntry(); entry; entry = entry->getNextSibling())
      if (tree->getInformer()->acceptEntry(entry)) out.push_back(entry);
    return out;
  }
  GTreeEntry* entryOfCategory(ContentPopupSelector& popup, int64_t code) {
    for (GTreeEntry* entry : topEntries(popup))
      if (content.getNodeCategory(entry->getDataObject()) == code) return entry;
    return nullptr;
  }
  int64_t selectedCategory(ContentPopupSelector& popup) {
    GTreeEntry* focus = popup.getTreeView()->getTreeViewer()->getFocusEntry();
    return focus ? content.getNodeCategory(focus->getDataObject()) : -2;
  }
  // A click on the entry's row once the timeline gets there.
  static void clickOn(ContentPopupSelector& popup, GTreeEntry* entry, int32_t rowsBelow = 0) {
    UPointCoords at{};
    ASSERT_TRUE(popup.entryPoint(entry, at));
    hl::click(plat::ui::Point{at.x, at.y + rowsBelow * GTreeViewerBase::kRowHeight});
    hl::wait(50);
  }

  Commands c;
  FakeContentSystem content;
  std::vector<std::string> rows;
};

// The content files follow the categories: the categories reach only the content's programs.
TEST_F(ContentPopup, TheRootListsItsCommandsThenTheContentCategoriesAndOrTheContentFiles) {
  const std::string drums = build("Drums.vxb", {{"Kick.fxp", "program"}});
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(drums.c_str(), FPath::kFile), mounted, false));
  content.files = {{drums, mounted.text(), "Drums"}, {"", "", ""}};
  ContentRootNode root(nullptr);
  EXPECT_STREQ(root.getName().text(), "CONTENT");
  EXPECT_STREQ(root.getClassName(), "RootNode");
  const std::vector<Child> commands{{" Load Sample(s) (Replace)...", "CommandNode"},
                                    {" Load Program/Sample(s) (Merge)...", "CommandNode"}};
  struct Case {
    bool categories;
    std::vector<Child> then;
  };
  for (const Case& row : {Case{true,
                               {{ArchiveCategoryNode(nullptr, kFirstBass).getName().text(), "ArchiveCategoryNode"},
                                {ArchiveCategoryNode(nullptr, kSecondBass).getName().text(), "ArchiveCategoryNode"},
                                {ArchiveCategoryNode(nullptr, kFourth).getName().text(), "ArchiveCategoryNode"},
                                {std::string("archive://") + mounted.text(), "ArchiveRoot"}}},
                          Case{false, {{std::string("archive://") + mounted.text(), "ArchiveRoot"}}}}) {
    showCategories(row.categories);
    std::vector<Child> expected = commands;
    expected.insert(expected.end(), row.then.begin(), row.then.end());
    const std::vector<Child> listed = childrenOf(root);
    ASSERT_EQ(listed.size(), expected.size()) << row.categories;
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].name, expected[i].name) << i;
      EXPECT_EQ(listed[i].kind, expected[i].kind) << i;
    }
  }
  // The commands are the editor's; a copy of the root keeps its provider.
  CmArray list;
  list.setOwnership(kCmOwned);
  root.populateChildren(list);
  CmStr category, name;
  ASSERT_TRUE(content.getNodeCommand(list.at(0), category, name));
  EXPECT_EQ(std::string(category.text()) + "/" + name.text(), "Player/Load Program");
  ASSERT_TRUE(content.getNodeCommand(list.at(1), category, name));
  EXPECT_EQ(std::string(category.text()) + "/" + name.text(), "Program/Import Sample");
  CmRef<CmObject> provider(new FakeContentSystem::Archive);
  root.setContentProvider(provider.get());
  CmRef<CmObject> copy(root.clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(static_cast<RootNode*>(copy.get())->getContentProvider(), provider.get());
}

// With the instrument's skin loaded, every program category's row shows a picture of its own:
// the skin's "category." picture of the category's short name, not the tree's folder.
TEST_F(ContentPopup, EveryCategoryShowsItsOwnPictureFromTheInstrumentsSkin) {
  std::set<CmObject*> pictures;
  int32_t categories = 0;
  for (; getCategoryName(categories, true); ++categories) {
    SCOPED_TRACE(getCategoryName(categories, true));
    ArchiveCategoryNode node(nullptr, int64_t{categories} * 65536);
    CmObject* icon = node.getIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, node_icons::categoryIcon(categories));
    pictures.insert(icon);
  }
  EXPECT_EQ(categories, 21);
  EXPECT_EQ(pictures.size(), static_cast<size_t>(categories));
}

TEST_F(ContentPopup, APreferredCategorySelectsItsEntryAndOneThatMatchesNoneTheFirst) {
  using Key = ContentPopupSelector::Key;
  // The first category as the popup shows them (in the order of their names).
  const int64_t first = [&] {
    ContentPopupSelector popup(content);
    EXPECT_TRUE(popup.build(UPointCoords{600, 200}, nullptr, nullptr));
    for (GTreeEntry* entry : topEntries(popup))
      if (const int64_t code = content.getNodeCategory(entry->getDataObject()); code >= 0) return code;
    return int64_t{-1};
  }();
  ASSERT_NE(first, -1);
  struct Case {
    const char* what;
    const Key* filter;
    const Key* preferred;
    int64_t selected;
  };
  const Key firstBass{3, 1};
  const Key secondBass{3, 2};
  const Key nowhere{9, 9};
  const Key fourth{4, -1};
  for (const Case& row : {Case{"no preference", nullptr, nullptr, first},
                          Case{"the first Bass", nullptr, &firstBass, kFirstBass},
                          Case{"the second Bass", nullptr, &secondBass, kSecondBass},
                          Case{"none matches", nullptr, &nowhere, first},
                          Case{"filtered away", &fourth, &secondBass, kFourth}}) {
    ContentPopupSelector popup(content);
    ASSERT_TRUE(popup.build(UPointCoords{600, 200}, row.filter, row.preferred)) << row.what;
    EXPECT_EQ(selectedCategory(popup), row.selected) << row.what;
    EXPECT_EQ(topEntries(popup).size(), row.filter ? 3u : 5u) << row.what;
  }
}

TEST_F(ContentPopup, AClickOpensACategoryAndAClickOnAProgramPicksIt) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(index->addFile("archive://DRUMS/Kick.fxp", kSecondBass));
  rows.push_back("archive://DRUMS");
  {
    // A button near the screen's edge keeps the whole list on the screen.
    ContentPopupSelector atTheEdge(content);
    ASSERT_TRUE(atTheEdge.build(UPointCoords{10, 200}, nullptr, nullptr));
    EXPECT_EQ(atTheEdge.getWindow()->getFrame().left, ContentPopupSelector::kMonitorMargin);
  }
  ContentPopupSelector popup(content);
  ASSERT_TRUE(popup.build(UPointCoords{600, 200}, nullptr, nullptr));
  // Placed below the point, moved left by half its width.
  URectCoords frame = popup.getWindow()->getFrame();
  EXPECT_EQ(frame.left, 600 - frame.width() / 2);
  EXPECT_EQ(frame.top, 200);
  GTreeEntry* bass = entryOfCategory(popup, kSecondBass);
  ASSERT_NE(bass, nullptr);
  EXPECT_FALSE(popup.picks(bass));
  clickOn(popup, bass);
  clickOn(popup, bass, 1);
  CmRef<CmObject> picked(popup.track());
  ASSERT_TRUE(picked);
  EXPECT_TRUE(bass->isExpanded());
  EXPECT_TRUE(picked->isKindOf("VstProgramNode"));
  CmStr path;
  EXPECT_TRUE(content.getNodeLoadPath(picked.get(), path));
  EXPECT_STREQ(path.text(), "archive://DRUMS/Kick.fxp");
  EXPECT_FALSE(popup.getWindow()->isVisible());
}

TEST_F(ContentPopup, ACommandIsPickedAndEscClosesWithoutAPick) {
  {
    ContentPopupSelector popup(content);
    ASSERT_TRUE(popup.build(UPointCoords{600, 200}, nullptr, nullptr));
    GTreeEntry* first = topEntries(popup).front();
    ASSERT_TRUE(popup.picks(first));
    clickOn(popup, first);
    CmRef<CmObject> picked(popup.track());
    ASSERT_TRUE(picked);
    CmStr category, name;
    EXPECT_TRUE(content.getNodeCommand(picked.get(), category, name));
  }
  ContentPopupSelector popup(content);
  ASSERT_TRUE(popup.build(UPointCoords{600, 200}, nullptr, nullptr));
  hl::key(plat::ui::VK_ESCAPE);
  EXPECT_FALSE(CmRef<CmObject>(popup.track()));
}

TEST_F(ContentPopup, ARowsLoadButtonLoadsWhatThePopupPicksIntoItsChannel) {
  // A content file with a bank of two named programs and one program file of the first.
  c.editor->clearAllPrograms();
  drain();
  c.instrument->programAt(0)->setName("Archive Lead");
  c.instrument->programAt(1)->setName("Archive Pad");
  // Samples that exist: a bank whose samples are missing would stop at the sample search.
  const std::string tone = folder + "/tone.wav";
  ASSERT_TRUE(sample_files::writeWav(tone, sample_files::sine(200)));
  const VstPath sample(tone.c_str());
  Commands::addZone(c.instrument->programAt(0), 60, 60)->changeSamplePath(&sample);
  Commands::addZone(c.instrument->programAt(1), 62, 62)->changeSamplePath(&sample);
  std::vector<ProgramNode*> bank(SamplerInstrument::kPrograms + 1, nullptr);
  bank[0] = c.instrument->programAt(0);
  bank[1] = c.instrument->programAt(1);
  const std::string bankFile = folder + "/bank.fxb";
  const std::string programFile = folder + "/lead.fxp";
  ASSERT_TRUE(c.instrument->saveBankFile(VstPath(bankFile.c_str()), bank.data()));
  ASSERT_TRUE(c.instrument->saveProgramFile(VstPath(programFile.c_str()), bank[0]));
  const std::string drums = build("Drums.vxb", {{"all.fxb", testing_support::readFile(bankFile)},
                                                {"Lead.fxp", testing_support::readFile(programFile)}});
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(drums.c_str(), FPath::kFile), mounted, false));
  content.files = {{drums, mounted.text(), "Drums"}};
  c.editor->clearAllPrograms();
  drain();

  std::function<void(ContentPopupSelector&)> user;
  int32_t shown = 0;
  ContentPopupSelector::setBuiltListener([&](ContentPopupSelector& popup) {
    ++shown;
    user(popup);
  });
  auto* global = static_cast<VsPlayerGlobalController*>(c.editor->findNamedController("global", "VsGlobalEditorController"));
  ASSERT_NE(global, nullptr);
  CmRef<UView> button(new UView(URectCoords{300, 100, 316, 116}));
  auto press = [&](int32_t row) {
    FMessage message("Switch Mouse Down");
    message.setInt("Tag", VsPlayerGlobalController::kLoadPatch + row);
    message.setObject("Control", button.get(), false);
    const int32_t answer = global->handleMessage(message);
    drain();
    return answer;
  };

  // The content files listed: a click on one loads its whole bank, once the user agrees.
  showCategories(false);
  user = [&](ContentPopupSelector& popup) {
    for (GTreeEntry* entry : topEntries(popup))
      if (entry->getDataObject()->isKindOf("ArchiveRoot")) clickOn(popup, entry);
  };
  alerts.script({1});
  alerts.tickCheckBoxes({true});
  EXPECT_EQ(press(3), 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"Are you sure you want to load the entire bank?"});
  EXPECT_EQ(alerts.offeredCheckBox, std::vector<bool>{true});
  EXPECT_STREQ(c.instrument->programAt(0)->nameText(), "Archive Lead");
  EXPECT_STREQ(c.instrument->programAt(1)->nameText(), "Archive Pad");
  int32_t dontAsk = 0;
  EXPECT_TRUE(FDefaultPool::instance()->queryInt("import", "DontAskForBankLoading", dontAsk));
  EXPECT_EQ(dontAsk, 1);
  // Asked not to ask again, it loads at once.
  alerts.script({});
  c.editor->clearAllPrograms();
  drain();
  EXPECT_EQ(press(3), 1);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_STREQ(c.instrument->programAt(0)->nameText(), "Archive Lead");
  FDefaultPool::instance()->setInt("import", "DontAskForBankLoading", 0);

  // The categories listed (of the row's category): a program picked in one loads into the row's
  // channel, which becomes the current one.
  showCategories(true);
  c.editor->clearAllPrograms();
  drain();
  const int32_t rowCategory = global->findValueByTag(VsPlayerGlobalController::kProgCategory + 5)->getValue();
  const int64_t code = int64_t{rowCategory < 0 ? 3 : rowCategory} * 65536 + 1;
  content.categories = {code};
  CmStr address;
  VstArchiveFileSystem::formatAddress(address, mounted.text(), "Lead.fxp");
  ASSERT_TRUE(getZudeVivizoDB() && getZudeVivizoDB()->addFile(address.text(), code));
  rows.push_back(std::string("archive://") + mounted.text());
  user = [&](ContentPopupSelector& popup) {
    GTreeEntry* category = entryOfCategory(popup, code);
    ASSERT_NE(category, nullptr);
    clickOn(popup, category);
    clickOn(popup, category, 1);
  };
  EXPECT_EQ(press(5), 1);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(c.instrument->getCurrentPart(), 5);
  EXPECT_STREQ(c.instrument->programAt(c.instrument->getPartProgram(5))->nameText(), "Archive Lead");
  EXPECT_EQ(c.instrument->programAt(c.instrument->getPartProgram(5))->getZoneCount(), 1);
}

// As the user first sees it; VARNIX_UPDATE_GOLDEN=1 rewrites the golden (look at it).
TEST_F(ContentPopup, TheOpenPopupEqualsItsGolden) {
  const ContentPopupSelector::Key second{3, 2};
  ContentPopupSelector popup(content);
  ASSERT_TRUE(popup.build(UPointCoords{600, 200}, nullptr, &second));
  ui_test::drainQueue([] { UController::instance->processMessage(); });
  const plat::ui::Surface drawn = hl::capture(popup.getWindow()->getHandle());
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/content-popup", 0, 0.0));
}

}  // namespace
}  // namespace content_popup_test
