// The folder list and the views around it: the explorer's halves, the list following the tree's
// open folder and its title, the selection kept across a reload of the listed folder, the cell
// cursor, opening a folder from the list, and the skin's style words of a tree view. Presses and
// keys run on the headless timeline.
#include "framework/editing/GFolderViewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/CmString.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GExplorerView.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/skin/UISkinProbe.h"
#include "framework/ui/skin/UIViewBuilder.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/editing/TreeTestSupport.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace native_window_test {
namespace {

using tree_test::Names;
using tree_test::TextInformer;

// Over texts: three columns (the names 0, "Size" 1, "Kind" 2) that it fills itself; opens a plain
// view as the cell editor in every cell it is asked for and remembers where; keeps the selection
// across a reload by name and finds the focus again by name when `keys` is on.
class ListInformer : public TextInformer {
 public:
  using TextInformer::TextInformer;
  // Returns true only when it has built the columns. The check of the count keeps a list that
  // already has some from getting the three a second time.
  bool setupColumns(CmObject*, UColumnList* list, int32_t) override {
    if (!withColumns) return false;
    if (list->getColumnCount() > 0) return false;
    list->addColumn(110, "Name", 40);
    list->addColumn(60, "Size")->setNumber(1);
    list->addColumn(70, "Kind")->setNumber(2);
    return true;
  }
  // Takes on only the columns to the right of the names; for column 0 and below it returns false
  // and draws nothing.
  bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t column, int32_t) override {
    if (column <= 0) return false;
    const char* name = getTree()->getEntryName(entry);
    // The size is made up from the name's length times 3, so "B" shows "3 kB" and "s1" shows "6
    // kB", and the picture depends on nothing but the table.
    const std::string text = column == 1 ? std::to_string(std::string(name ? name : "").size() * 3) + " kB"
                                         : (entry->mayHaveSubEntries() ? "Folder" : "Sample");
    port.setFont(getStyle().getFont());
    port.drawTextInRect(text.c_str(), cell, 0x01, 3);
    return true;
  }
  // Notes the request before deciding on it, so `opened` also counts the requests that are
  // refused. True is returned only when an editor was handed to a folder viewer.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override {
    opened.push_back({entry, column, mode});
    auto* folderViewer = dynamic_cast<GFolderViewer*>(viewer);
    if (!opensEditors || !folderViewer) return false;
    folderViewer->setEditControl(new UTextEdit(cell, 3, "", nullptr));
    return true;
  }
  void saveSelection(CmObject* selection, CmContainer& saved) override {
    CmAutoDelete<CmIterator> it(static_cast<GSelection*>(selection)->newIterator());
    while (it && !it->done()) {
      // Saves names and not entries, because a reload replaces the entries. The release drops the
      // reference from new, so the container's own reference has to keep the string until it is
      // restored.
      auto* text = new CmString(getObjectName(it->next()));
      saved.add(text);
      text->release();
    }
  }
  // Looks each saved name up among the folder's present entries; a name that is gone after the
  // reload is passed over, and of two equal names the first entry is taken.
  void restoreSelection(GTreeEntry* folder, CmObject* selection, const CmContainer& saved) override {
    CmAutoDelete<CmIterator> it(saved.newIterator());
    while (it && !it->done())
      if (GTreeEntry* entry = byName(folder, static_cast<CmString*>(it->next())->fText.text()))
        static_cast<GSelection*>(selection)->add(entry);
  }
  // 0 stands for "no key", so the hash is cut to 31 bits to stay positive and its lowest bit is
  // set to keep it from being 0. A hash of 4 therefore becomes 5, the same key that a hash of 5
  // gets.
  int32_t getEntryKey(GTreeEntry* entry) override {
    if (!keys) return 0;
    const char* name = getTree()->getEntryName(entry);
    return name ? static_cast<int32_t>(std::hash<std::string>{}(name) & 0x7fffffff) | 1 : 0;
  }
  // Compares keys made afresh from the names, so it finds an entry that a reload created anew.
  // With `keys` off each entry's key is 0, and a search for 0 gives the first child.
  GTreeEntry* findEntryByKey(GTreeEntry* parent, int32_t key) override {
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (getEntryKey(sub) == key) return sub;
    return nullptr;
  }
  // By the folder's sorting column: 1 the sizes (name lengths), else the names; a negative key
  // sorts downward.
  int32_t compareEntries(const GTreeEntry* x, const GTreeEntry* y) override {
    // Only x's parent is asked, so both entries must be siblings. Without a parent the order is by
    // name, upward.
    const GTreeEntry* folder = x->getParentEntry();
    const std::string a = getTree()->getEntryName(x), b = getTree()->getEntryName(y);
    int32_t order = 0;
    // Names of equal length leave the order at 0 here and are settled by name below: "bb" against
    // "ccc" is decided by 2 < 3, "A1" against "A2" by the text.
    if (folder && folder->getSortColumn() == 1 && a.size() != b.size()) order = a.size() < b.size() ? -1 : 1;
    if (order == 0) order = a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    // The sign is turned last, so a downward sort also reverses the entries that only the name
    // told apart.
    return folder && folder->getSortKey() < 0 ? -order : order;
  }
  GTreeEntry* byName(GTreeEntry* folder, const std::string& name) {
    for (GTreeEntry* sub = folder->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (nameOf(sub->getDataObject()) == name) return sub;
    return nullptr;
  }

  struct Opened {
    GTreeEntry* entry;
    int32_t column;
    int32_t mode;
  };
  // Grows with each request until a test clears it; a test that counts the requests of one key
  // press has to empty it just before.
  std::vector<Opened> opened;
  // The three switches are off by default. A test that wants columns turns this one on before it
  // builds its viewer, so that the list finds them when it asks.
  bool withColumns = false;
  bool opensEditors = false;
  bool keys = false;
};

class GFolderViewerTest : public NativeWindowTest {
 protected:
  // Root: A (A1, A2, A3), B (B1, B2), then the samples s1, s2, all from the informer's table.
  void SetUp() override {
    NativeWindowTest::SetUp();
    tree = new GTree(nullptr, nullptr, GTree::kSharesData);
    informer = new ListInformer(tree);
    // The table is filled before the root is set and expanded, since the entries below the root
    // are read from it.
    informer->children = {{"Root", {"A", "B", "s1", "s2"}}, {"A", {"A1", "A2", "A3"}}, {"B", {"B1", "B2"}}};
    CmRef<CmString> rootData(new CmString("Root"));
    tree->setRootObject(rootData.get());
    tree->setExpanded(tree->getRoot(), true);
    // These pointers go stale if Root's own entries are reloaded or deleted. Reloading A replaces
    // only the entries inside A, so `a` stays usable after updateEntry(a, ...).
    a = entryNamed(tree->getRoot(), "A");
    b = entryNamed(tree->getRoot(), "B");
    window = new UDocWindow(URectCoords{100, 100, 600, 420}, 0, "Folders");
    window->open();
    drain();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the window with its views first, then the informer
    // they draw through, and last the tree the informer was built on.
    window->close();
    drain();
    informer->release();
    tree->release();
    NativeWindowTest::TearDown();
  }
  GTreeEntry* entryNamed(GTreeEntry* folder, const char* name) {
    // A folder that was not opened yet has no entries to walk, so they are loaded first. Null
    // means that no entry has the name, which the deletion test relies on.
    tree->loadSubEntries(folder);
    for (GTreeEntry* sub = folder->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (std::string(tree->getEntryName(sub)) == name) return sub;
    return nullptr;
  }
  // With openRoot the tree shows its root's entries in the list.
  GExplorerView* makeExplorer(const URectCoords& frame, bool titleBar, int32_t leftWidth = 0, bool openRoot = true) {
    // The caller gets the reference from new: each test removes the explorer from the window and
    // then releases it.
    auto* explorer = new GExplorerView(frame, informer, nullptr, titleBar, leftWidth, 16);
    window->addSubview(explorer);
    drain();
    if (openRoot) {
      treeOf(*explorer).setFocusEntry(tree->getRoot(), false, true);
      drain();
    }
    return explorer;
  }
  static GTreeViewer& treeOf(GExplorerView& explorer) { return *explorer.getTreeView()->getTreeViewer(); }
  static GFolderViewer& listOf(GExplorerView& explorer) { return *explorer.getFolderView()->getFolderViewer(); }
  // A row that cannot be located is left out, so a list whose count and rows disagree gives too
  // few names and fails the comparison.
  Names rowNames(GFolderViewer& list) {
    Names out;
    for (int32_t i = 0; i < list.getRowCount(); ++i) {
      TreeRow row;
      row.index = i;
      if (list.locateRow(row)) out.emplace_back(tree->getEntryName(row.entry));
    }
    return out;
  }
  // The row's entry becomes the only selected one and the focus.
  static void focusRow(GFolderViewer& list, int32_t index) {
    TreeRow row;
    row.index = index;
    // A failed ASSERT leaves only this helper and not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(list.locateRow(row));
    list.setFocusEntry(row.entry, false, true);
  }
  // The names come in the order of the selection's iterator, and the expected lists are compared
  // in that order too.
  Names selectedNames(GTreeViewerBase& viewer) {
    Names out;
    CmAutoDelete<CmIterator> it(viewer.getSelection()->newSelectionIterator());
    while (it && !it->done()) out.emplace_back(tree->getEntryName(static_cast<GTreeEntry*>(it->next())));
    return out;
  }
  // Gives a text for a missing entry as well, so a comparison with an expected name fails readably
  // and needs no null check of its own.
  std::string nameOf(GTreeEntry* entry) {
    const char* name = entry ? tree->getEntryName(entry) : nullptr;
    return name ? name : "<none>";
  }
  // The point is passed by value because localToScreen converts it in place.
  ui::Point screenOf(const UView& view, UPointCoords p) const {
    view.localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  // Return and Tab go in as standard keys and the others, the arrows here, as extended ones. Shift
  // is pressed before the key and let go after it, so it covers this one key.
  void pressKey(uint32_t vk, bool shift = false) {
    if (shift) hl::keyDown(ui::VK_SHIFT);
    hl::key(vk, vk == ui::VK_RETURN || vk == ui::VK_TAB ? hl::KeySide::Standard : hl::KeySide::Extended);
    if (shift) hl::keyUp(ui::VK_SHIFT);
    drain();
  }

  GTree* tree = nullptr;
  ListInformer* informer = nullptr;
  UDocWindow* window = nullptr;
  GTreeEntry* a = nullptr;
  GTreeEntry* b = nullptr;
};

TEST_F(GFolderViewerTest, AnExplorerSplitsItsFrameAndTheListFollowsOnlyTheTreesFolders) {
  struct Case {
    int32_t width;
    int32_t leftWidth;
    int32_t tree;
    int32_t list;
  };
  // The two-pixel bar takes one pixel of each half where they meet; 401 pixels leave the list
  // its full 200.
  for (const Case& c : {Case{401, 0, 199, 200}, Case{400, 0, 199, 199}, Case{400, 150, 149, 249}}) {
    // The root is left unopened here, so that the list can be checked while the tree has no open
    // folder.
    GExplorerView* explorer = makeExplorer(URectCoords{0, 0, c.width, 300}, false, c.leftWidth, false);
    EXPECT_EQ(explorer->getTreeView()->getFrame().width(), c.tree) << c.width << " " << c.leftWidth;
    EXPECT_EQ(explorer->getFolderView()->getFrame().width(), c.list) << c.width << " " << c.leftWidth;
    // The three widths fill the frame: a left width of 150 in 400 pixels gives 149 + 2 + 249.
    EXPECT_EQ(explorer->getSplitter()->getFrame().width(), 2);
    EXPECT_EQ(explorer->getTitleView(), nullptr);
    // Nothing is open yet: the list has no rows and no size.
    GFolderViewer& list = listOf(*explorer);
    EXPECT_EQ(list.getShownFolder(), nullptr);
    EXPECT_EQ(list.getRowCount(), 0);
    URectCoords content;
    EXPECT_FALSE(list.getContentRect(content));
    // A list without a folder refuses the row; it does not select anything and says so.
    EXPECT_FALSE(list.selectRowAt(0, true));
    // The tree hides the leaves; the list shows the open folder's entries, leaves too.
    treeOf(*explorer).setFocusEntry(tree->getRoot(), false, true);
    drain();
    // The three rows are Root, A and B; s1 and s2 are leaves and appear only in the list.
    EXPECT_EQ(treeOf(*explorer).getRowCount(), 3);
    EXPECT_EQ(list.getShownFolder(), tree->getRoot());
    EXPECT_EQ(rowNames(list), (Names{"A", "B", "s1", "s2"}));
    window->removeSubview(explorer);
    explorer->release();
  }
}

TEST_F(GFolderViewerTest, AnExplorerWithATitleGivesItsTreeAHeaderOfOneColumnAndTheListAHeader) {
  struct Case {
    const char* title;
    bool titleBar;
    bool treeHeader;
    int32_t listTop;
  };
  // The two settings are independent: the title text alone decides whether the tree and the list
  // have headers, while the title bar alone moves the list's top from 0 to 20. The last case has a
  // bar without a text and therefore no headers.
  for (const Case& c : {Case{"Folders", true, true, 20}, Case{"Folders", false, true, 0}, Case{nullptr, true, false, 20}}) {
    auto* explorer = new GExplorerView(URectCoords{0, 0, 400, 300}, informer, c.title, c.titleBar, 0, 16);
    window->addSubview(explorer);
    drain();
    GTreeView* treeView = explorer->getTreeView();
    EXPECT_EQ(treeView->getHeaderView() != nullptr, c.treeHeader);
    EXPECT_EQ(explorer->getFolderView()->getHeaderView() != nullptr, c.title != nullptr);
    if (c.title) {
      UColumnList* columns = treeView->getTreeViewer()->getColumns();
      ASSERT_TRUE(columns != nullptr);
      ASSERT_EQ(columns->getColumnCount(), 1);
      EXPECT_EQ(columns->columnAt(0)->getWidth(), 50);
      EXPECT_STREQ(columns->columnAt(0)->getTitle(), c.title);
    }
    EXPECT_EQ(explorer->getTitleView() != nullptr, c.titleBar);
    EXPECT_EQ(explorer->getFolderView()->getFrame().top, c.listTop);
    window->removeSubview(explorer);
    explorer->release();
  }
}

TEST_F(GFolderViewerTest, AResizedTreeViewKeepsItsViewerAsLargeAsTheVisibleArea) {
  auto* view = new GTreeView(URectCoords{0, 0, 200, 100}, informer, 0, UScrollView::kVerticalBar, 16);
  window->addSubview(view);
  drain();
  GTreeViewer* viewer = view->getTreeViewer();
  struct Case {
    int32_t width;
    int32_t height;
  };
  // The view first grows in height, then in width, and at the end shrinks to 120, so the viewer
  // has to give back height it took before.
  for (const Case& c : {Case{200, 280}, Case{320, 300}, Case{320, 120}}) {
    view->setFrame(URectCoords{0, 0, c.width, c.height}, true);
    drain();
    const URect client = view->getClientRect();
    EXPECT_GE(viewer->getFrame().height(), client.height()) << c.width << "x" << c.height;
    EXPECT_GE(viewer->getFrame().width(), client.width()) << c.width << "x" << c.height;
    URectCoords content;
    viewer->getContentRect(content);
    // The height is exactly the larger of the two: many rows make the viewer taller than the
    // visible area, and few rows still let it fill the area.
    EXPECT_EQ(viewer->getFrame().height(), std::max(content.height(), client.height())) << c.width << "x" << c.height;
  }
  GTreeEntry* entry = nullptr;
  int32_t index = -1;
  // The rows start 6 pixels down and are 16 high, so y = 30 lies 24 pixels into them, halfway
  // through the second row. Row 0 is Root, so index 1 is A.
  EXPECT_TRUE(view->entryAtPoint(UPointCoords{40, 6 + 16 + 8}, entry, index));
  EXPECT_EQ(entry, a);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(view->entryAtPoint(UPointCoords{500, 10}, entry, index));  // outside the content
  window->removeSubview(view);
  view->release();
}

TEST_F(GFolderViewerTest, OpeningAnotherFolderEmptiesTheListsSelectionFocusesItsFirstChildAndRetitles) {
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, true);
  ASSERT_TRUE(explorer->getTitleView() != nullptr);
  GFolderViewer& list = listOf(*explorer);
  EXPECT_EQ(explorer->getTitleView()->getTitle(), CmStr("Root"));
  // Selects s2 so that the first folder opened below has a selection to empty; each round leaves
  // one behind for the next for the same reason.
  list.selectRowAt(3, true);
  ASSERT_EQ(selectedNames(list), Names{"s2"});
  struct Case {
    GTreeEntry* folder;
    Names rows;
    const char* focus;
    const char* title;
  };
  for (const Case& c : {Case{a, {"A1", "A2", "A3"}, "A1", "Root/A"}, Case{b, {"B1", "B2"}, "B1", "Root/B"}}) {
    // A click on the folder's row in the tree: the tree's selection moves its open folder.
    GTreeViewer& viewer = treeOf(*explorer);
    // The row is looked up in each round, since opening a folder may move the rows below it. The
    // point lies 30 pixels right of the entry's left edge and 7 pixels down its row of 16, clear
    // of both borders.
    hl::click(screenOf(viewer, {viewer.entryLeft(1) + 30, viewer.rowTop(viewer.rowOfEntry(c.folder)) + 7}));
    drain();
    EXPECT_EQ(viewer.getOpenFolder(), c.folder);
    EXPECT_EQ(list.getShownFolder(), c.folder);
    EXPECT_EQ(rowNames(list), c.rows);
    // Focus and selection are separate: the new folder's first child has the focus while nothing
    // is selected.
    EXPECT_TRUE(list.getSelection()->isEmpty());
    EXPECT_EQ(nameOf(list.getFocusEntry()), c.focus);
    EXPECT_EQ(explorer->getTitleView()->getTitle(), CmStr(c.title));
    list.selectRowAt(1, true);  // something selected before the next folder opens
  }
  window->removeSubview(explorer);
  explorer->release();
}

TEST_F(GFolderViewerTest, AfterTheListedFolderReloadsTheSelectionAndTheFocusComeBack) {
  struct Case {
    bool keys;
    const char* focus;  // A2 was the focus in row 1; a new first entry pushes it to row 2
  };
  // With keys the focus follows A2 to its new row. Without them it stays in row 1, where A1 stands
  // after the reload.
  for (const Case& c : {Case{true, "A2"}, Case{false, "A1"}}) {
    informer->keys = c.keys;
    // The round before left four names in the table and in the folder, so both go back to three
    // before the explorer is built.
    informer->children["A"] = {"A1", "A2", "A3"};
    informer->updateEntry(a, true, true);
    GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, false);
    GFolderViewer& list = listOf(*explorer);
    treeOf(*explorer).setFocusEntry(a, false, true);
    drain();
    ASSERT_EQ(list.getShownFolder(), a);
    focusRow(list, 1);
    TreeRow third;
    third.index = 2;
    ASSERT_TRUE(list.locateRow(third));
    // Adds A3 without moving the focus, so the selection (A2, A3) and the focus (A2) can be told
    // apart after the reload.
    list.getSelection()->add(third.entry);
    ASSERT_EQ(selectedNames(list), (Names{"A2", "A3"}));
    // The new entry at the front moves the others down by one. A selection restored by row number
    // would come back as A1 and A2, one restored by name as A2 and A3.
    informer->children["A"] = {"A0", "A1", "A2", "A3"};
    informer->updateEntry(a, true, true);
    drain();
    EXPECT_EQ(rowNames(list), (Names{"A0", "A1", "A2", "A3"})) << c.keys;
    EXPECT_EQ(selectedNames(list), (Names{"A2", "A3"})) << c.keys;
    EXPECT_EQ(nameOf(list.getFocusEntry()), c.focus) << c.keys;
    window->removeSubview(explorer);
    explorer->release();
  }
}

TEST_F(GFolderViewerTest, TheCellCursorWrapsAcrossRowsAndColumnsWhileAnEditorIsOpen) {
  informer->withColumns = true;
  informer->opensEditors = true;
  struct Case {
    int32_t row;
    int32_t column;
    uint32_t key;
    bool shift;
    int32_t toRow;
    int32_t toColumn;
  };
  // Rows A, B, s1, s2; columns 0, 1, 2.
  const Case cases[] = {
      {3, 2, ui::VK_TAB, false, 0, 0},  // the last cell of the last row: the first cell of row 0
      {0, 0, ui::VK_TAB, true, 3, 2},   // and back
      {1, 0, ui::VK_TAB, false, 1, 1},
      {1, 2, ui::VK_TAB, false, 2, 0},
      {3, 1, ui::VK_DOWN, false, 0, 1},
      {0, 1, ui::VK_UP, false, 3, 1},
  };
  // Each case has an explorer of its own, so no cursor, editor or focus carries over from the case
  // before.
  for (const Case& c : cases) {
    GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, false);
    GFolderViewer& list = listOf(*explorer);
    ASSERT_EQ(list.getColumns()->getVisibleCount(), 3);
    // The key reaches the view that has the focus, so the list must have it before pressKey.
    controller->setFocusView(&list);
    focusRow(list, c.row);
    list.setCurrentColumn(c.column);
    list.activateFocus();  // Return: the informer opens an editor in the current cell
    ASSERT_TRUE(list.getCellEditor() != nullptr);
    ASSERT_EQ(list.getEditRow(), c.row);
    // Forgets the request that opened the first editor; what is counted below then comes from the
    // key alone.
    informer->opened.clear();
    pressKey(c.key, c.shift);
    // Tab in row 3, column 2 would go on to column 3, which does not exist, so it starts at column
    // 0 of the next row; row 4 does not exist either, which leads to row 0. Down and Up wrap the
    // rows in the same way and keep the column.
    EXPECT_EQ(list.rowOfEntry(list.getFocusEntry()), c.toRow) << c.row << "," << c.column << " key " << c.key;
    EXPECT_EQ(list.getCurrentColumn(), c.toColumn) << c.row << "," << c.column << " key " << c.key;
    ASSERT_EQ(informer->opened.size(), 1u) << c.row << "," << c.column << " key " << c.key;
    EXPECT_EQ(informer->opened[0].column, c.toColumn);
    // Tab, Down and Up all ask for the new editor with the same mode.
    EXPECT_EQ(informer->opened[0].mode, 2);
    EXPECT_EQ(list.getEditRow(), c.toRow) << c.row << "," << c.column << " key " << c.key;
    EXPECT_TRUE(list.getCellEditor() != nullptr);  // the new cell's editor; the old one went
    EXPECT_EQ(list.countSubviews(), 1);
    window->removeSubview(explorer);
    explorer->release();
  }
  // Without an editor Tab is not the list's, and Left from the first column wraps to the last
  // column of the row above.
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, false);
  GFolderViewer& list = listOf(*explorer);
  focusRow(list, 2);
  list.setCurrentColumn(0);
  // False means that the key was not used, which leaves Tab to whoever handles it next.
  EXPECT_FALSE(list.keyDown(UKeyCode(0, UKeyCode::kTab, 0)));
  list.horizontalKey(true);
  // One step left of column 0 ends in column 2, the last one, and takes the cursor from row 2 up
  // to row 1.
  EXPECT_EQ(list.getCurrentColumn(), 2);
  EXPECT_EQ(list.rowOfEntry(list.getFocusEntry()), 1);
  window->removeSubview(explorer);
  explorer->release();
}

TEST_F(GFolderViewerTest, ADoubleClickOnAFolderRowOpensItInTheTreeAndTheListFollows) {
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, true);
  GFolderViewer& list = listOf(*explorer);
  GTreeViewer& viewer = treeOf(*explorer);
  tree->setExpanded(tree->getRoot(), false);  // the folder's parent is expanded first
  // Row 1 of the root's list is B. The point is worked out once and serves the single click and
  // the double click, as the list does not change between them.
  const ui::Point onB = screenOf(list, {list.getLeftMargin() + 30, list.rowTop(1) + 7});
  hl::click(onB);
  drain();
  EXPECT_EQ(list.getShownFolder(), tree->getRoot());  // a single click only selects
  EXPECT_EQ(selectedNames(list), Names{"B"});
  // The first click was dealt with and checked alone; these two come without a pause between them
  // and make the double click.
  hl::click(onB);
  hl::click(onB);
  drain();
  EXPECT_TRUE(tree->getRoot()->isExpanded());
  EXPECT_EQ(viewer.getOpenFolder(), b);
  EXPECT_EQ(selectedNames(viewer), Names{"B"});
  EXPECT_EQ(list.getShownFolder(), b);
  EXPECT_EQ(rowNames(list), (Names{"B1", "B2"}));
  EXPECT_EQ(explorer->getTitleView()->getTitle(), CmStr("Root/B"));
  // A double click on a sample opens nothing.
  const ui::Point onSample = screenOf(list, {list.getLeftMargin() + 30, list.rowTop(0) + 7});
  // Row 0 now holds B1, which has no entries of its own, so the tree has nothing to open and the
  // list stays on B.
  hl::click(onSample);
  hl::click(onSample);
  drain();
  EXPECT_EQ(list.getShownFolder(), b);
  window->removeSubview(explorer);
  explorer->release();
}

TEST_F(GFolderViewerTest, ReturnWithoutACellEditorRenamesTheFocusEntryOverItsNameInTheList) {
  struct Case {
    int32_t row;
    const char* name;
    int32_t left;  // the edit starts 2 pixels before the text: after the icon, at the left margin
  };
  // The text of s1 begins at the margin of 6, so its edit starts at 4. B is a folder, and 20 more
  // pixels for its icon put its edit at 24.
  for (const Case& c : {Case{2, "s1", 6 - 2}, Case{1, "B", 6 + 20 - 2}}) {
    GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, false);
    GFolderViewer& list = listOf(*explorer);
    controller->setFocusView(&list);
    focusRow(list, c.row);
    ASSERT_EQ(nameOf(list.getFocusEntry()), c.name);
    // The informer's `opensEditors` is off in this test, so no cell editor comes up and Return
    // starts the rename.
    pressKey(ui::VK_RETURN);
    ASSERT_TRUE(list.getEditControl() != nullptr) << c.name;
    EXPECT_EQ(list.getRenameEntry(), list.getFocusEntry());
    EXPECT_EQ(list.getEditControl()->getFrame().left, c.left) << c.name;
    // As at the left side, the edit's frame begins 2 pixels before the row.
    EXPECT_EQ(list.getEditControl()->getFrame().top, list.rowTop(c.row) - 2) << c.name;
    EXPECT_EQ(list.getShownFolder(), tree->getRoot());  // a folder is renamed, not opened
    window->removeSubview(explorer);
    explorer->release();
  }
}

TEST_F(GFolderViewerTest, TheHeaderSortsTheListedFolderAndReversesItWhenTheSameColumnIsPressedAgain) {
  informer->withColumns = true;
  // The lengths 2, 1, 3 and 4 are all different, so the size alone settles the order. By name the
  // result is the same, which is why the steps also check the sort key.
  informer->children["A"] = {"bb", "a", "ccc", "dddd"};
  informer->updateEntry(a, true, true);
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, false);
  treeOf(*explorer).setFocusEntry(a, false, true);
  drain();
  GFolderViewer& list = listOf(*explorer);
  // Before a column is pressed the folder keeps the order of the informer's table.
  ASSERT_EQ(rowNames(list), (Names{"bb", "a", "ccc", "dddd"}));
  UColumnList* columns = list.getColumns();
  ASSERT_TRUE(columns != nullptr);
  struct Step {
    int32_t column;
    Names rows;
    int16_t sortKey;
  };
  // The key is the column plus one, with a minus sign when reversed: column 1 gives 2 and then -2.
  // Without the added one, column 0 could not carry a sign.
  const Step steps[] = {
      {1, {"a", "bb", "ccc", "dddd"}, 2},   // by size
      {1, {"dddd", "ccc", "bb", "a"}, -2},  // the same column again: reversed
      {0, {"a", "bb", "ccc", "dddd"}, 1},   // by name
  };
  for (const Step& step : steps) {
    columns->sortBy(step.column);
    drain();
    EXPECT_EQ(rowNames(list), step.rows) << step.column;
    // The key is kept on the folder's entry, where the informer's compareEntries finds its
    // direction.
    EXPECT_EQ(a->getSortKey(), step.sortKey) << step.column;
  }
  window->removeSubview(explorer);
  explorer->release();
}

TEST_F(GFolderViewerTest, SelectAllIsAlwaysPossibleAndSelectsEveryRow) {
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, false);
  GFolderViewer& list = listOf(*explorer);
  CmRef<GAction> action(new GAction("Edit", "Select All"));
  FMessage can("CanInterpret");
  can.setObject("Action", action.get(), false);
  // The test has selected nothing so far, and the command is offered all the same.
  EXPECT_EQ(list.handleMessage(can), 1);
  FMessage interpret("Interpret");
  interpret.setObject("Action", action.get(), false);
  // The answer to carrying out the command is 2, unlike the 1 for being able to.
  EXPECT_EQ(list.handleMessage(interpret), 2);
  EXPECT_EQ(selectedNames(list), (Names{"A", "B", "s1", "s2"}));
  window->removeSubview(explorer);
  explorer->release();
}

TEST_F(GFolderViewerTest, APressElsewhereEndsARenameThroughTheEditingThatOwnsItsEdit) {
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 401, 300}, false);
  GFolderViewer& list = listOf(*explorer);
  TreeRow first;
  first.index = 0;
  ASSERT_TRUE(list.locateRow(first));
  // Starts the rename directly, so the test needs neither a key nor the keyboard focus.
  ASSERT_TRUE(list.startRename(first.entry));
  ASSERT_NE(list.getEditControl(), nullptr);
  // The rename's edit is also the list's cell editor: both getters give the same object, so ending
  // the rename has to clear both.
  EXPECT_EQ(list.getCellEditor(), list.getEditControl());
  // The edit lies over row 0, so a press in row 2 is well outside it.
  list.mouseDown(UPointCoords{40, list.rowTop(2) + 4});
  EXPECT_EQ(list.getEditControl(), nullptr);
  EXPECT_EQ(list.getCellEditor(), nullptr);
  window->removeSubview(explorer);
  explorer->release();
}

// The listed folder lies inside a folder whose entries reload, so the entry it was goes: the tree
// opens the reloaded folder again and the list follows it.
TEST_F(GFolderViewerTest, AReloadAboveTheListedFolderListsTheReloadedFolder) {
  // Giving A1 entries makes it a folder that can be opened. A is reloaded so that its entries come
  // from the changed table.
  informer->children["A1"] = {"x1", "x2"};
  informer->updateEntry(a, true, true);
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 480, 300}, true);
  GFolderViewer& list = listOf(*explorer);
  GTreeViewer& viewer = treeOf(*explorer);
  // This entry goes with the second reload of A. Afterwards the pointer may only be compared, as
  // below, and not followed.
  GTreeEntry* a1 = entryNamed(a, "A1");
  ASSERT_NE(a1, nullptr);
  viewer.setFocusEntry(a1, false, true);
  drain();
  ASSERT_EQ(list.getShownFolder(), a1);
  ASSERT_EQ(rowNames(list), (Names{"x1", "x2"}));
  // Selects x2, an entry that goes away together with its folder, so the list has a selection to
  // let go of.
  list.selectRowAt(1, true);
  // Reloads A, the folder above the listed one. Its entries are made anew, and the open folder
  // moves up from A1 to A itself.
  informer->updateEntry(a, true, true);
  window->invalidateAll();
  drain();
  EXPECT_NE(entryNamed(a, "A1"), a1) << "the reload made new entries";
  EXPECT_EQ(viewer.getOpenFolder(), a);
  EXPECT_TRUE(a->hasFlag(GTreeEntry::kMarked));
  EXPECT_EQ(list.getShownFolder(), a);
  EXPECT_EQ(rowNames(list), (Names{"A1", "A2", "A3"}));
  EXPECT_EQ(explorer->getTitleView()->getTitle(), CmStr("Root/A"));
  // Nothing is expected of the key's effect; it makes the viewers move once more after the old
  // entries have gone.
  pressKey(ui::VK_DOWN);
  drain();
  window->removeSubview(explorer);
  explorer->release();
}

// Another viewer of the same tree deletes the folder the list shows.
TEST_F(GFolderViewerTest, WhenTheListedFolderLeavesTheTreeTheListShowsNothing) {
  GExplorerView* explorer = makeExplorer(URectCoords{0, 0, 400, 300}, true);
  GFolderViewer& list = listOf(*explorer);
  treeOf(*explorer).setFocusEntry(a, false, true);
  drain();
  ASSERT_EQ(list.getShownFolder(), a);
  list.selectRowAt(1, true);
  // This viewer shares the informer, and so the tree, with the explorer. The explorer gets no
  // command itself and has to learn of the deletion from the tree.
  auto* other = new GTreeViewer(URectCoords{400, 0, 480, 300}, informer, 0x2 | 0x1);
  window->addSubview(other);
  other->setFocusEntry(a, false, false);
  CmRef<GAction> action(new GAction("Edit", "Delete"));
  FMessage interpret("Interpret");
  interpret.setObject("Action", action.get(), false);
  EXPECT_EQ(other->handleMessage(interpret), 1);
  // From here on `a` no longer points to an entry of the tree, and the test does not use it again.
  ASSERT_EQ(entryNamed(tree->getRoot(), "A"), nullptr);
  window->invalidateAll();
  drain();
  // Unlike a reload, which leaves the tree with the folder above open, a deletion of the open
  // folder leaves none open; the root does not take its place.
  EXPECT_EQ(treeOf(*explorer).getOpenFolder(), nullptr);
  EXPECT_EQ(list.getShownFolder(), nullptr);
  EXPECT_EQ(list.getRowCount(), 0);
  EXPECT_TRUE(list.getSelection()->isEmpty());
  EXPECT_EQ(explorer->getTitleView()->getTitle(), CmStr(""));
  window->removeSubview(other);
  other->release();
  window->removeSubview(explorer);
  explorer->release();
}

TEST_F(GFolderViewerTest, AListOfThreeColumnsDrawsItsFocusCellAsTheGolden) {
  informer->withColumns = true;
  // Fixed colours for the selection and the focus, so the picture does not depend on the style's
  // defaults.
  informer->getStyle().selectionBackground = UColor(0x3060C0u);
  informer->getStyle().selectionColor = UColor(0xFFFFFFu);
  informer->getStyle().focusColor = UColor(0xE02020u);
  // This tree view is not put into the window; it only supplies the open folder and the informer
  // for the list. It must therefore be released separately, after the holder with the list has
  // gone.
  auto* view = new GTreeView(URectCoords{0, 0, 160, 200}, informer, 1, 19, 16);
  view->getTreeViewer()->setFocusEntry(tree->getRoot(), false, false);
  auto* list = new GFolderView(URectCoords{0, 0, 260, 120}, view, 27, 16);
  auto* holder = new UView(URectCoords{0, 0, 260, 120});
  holder->addSubview(list);
  window->addSubview(holder);
  drain();
  GFolderViewer& viewer = *list->getFolderViewer();
  controller->setFocusView(&viewer);
  focusRow(viewer, 1);
  // The focus cell is row 1, column 1: the size of B, drawn as "3 kB".
  viewer.setCurrentColumn(1);
  window->invalidateAll();
  drain();
  ui::Surface shot = hl::capture(window->getHandle());
  ui::Surface part = ui::Surface::make(260, 120, 32, false, {}, 32);
  // Cuts the list's 260 by 120 pixels out of the capture of the window and drops the top byte of
  // each value, so that only the colour is compared.
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 260; ++x) part.setValue(x, y, shot.rgbAt(x, y) & 0xFFFFFF);
  EXPECT_TRUE(ui_test::matchesGolden(part, "editing/folder_viewer", 0, 0.0));
  window->removeSubview(holder);
  holder->release();
  view->release();
}

TEST(GTreeView, TheStyleWordsAddTheirOptionsToTypeAheadAndMultiSelect) {
  struct Case {
    const char* style;
    uint32_t options;
  };
  // Each result contains 0x810, type-ahead and multi-select, so "multiSelect" adds nothing. The
  // others add their own bits: 0x4000 for transparent, 0x200 for rubberSelect and 0x2 for hideRoot
  // give 0x810 + 0x4202 = 0x4A12.
  const Case cases[] = {
      {nullptr, 0x810},
      {"", 0x810},
      {"transparent", 0x4810},
      {"hideLeaves", 0x811},
      {"hideRoot", 0x812},
      {"multiSelect", 0x810},
      {"rubberSelect", 0xA10},
      {"hideRoot hideLeaves", 0x813},
      {"transparent,rubberSelect|hideRoot", 0x4A12},
      {"nothideLeavesatall", 0x811},  // found anywhere in the text
      {"HideRoot", 0x810},            // as the words are spelled
  };
  for (const Case& c : cases) EXPECT_EQ(treeOptionsFromStyle(c.style), c.options) << (c.style ? c.style : "null");
}

// Makes a skin's "view" named "tree" as a tree view over its informer; every other view is the
// builder's.
class TreeController : public UISkinProbe {
 public:
  // The informer is only borrowed: no reference is taken here, so it has to outlive the
  // controller.
  explicit TreeController(GTreeInformer* informer) : informer(informer) {}
  // Null hands the element back to the builder, which then makes the view itself. Whether `extra`
  // is there is checked, but its content is not read.
  UView* createView(CmObject* object, void* extra) override {
    auto* element = dynamic_cast<UViewElement*>(object);
    if (!element || !extra || std::string(element->getName()) != "tree") return nullptr;
    made = GTreeView::fromElement(*element, informer);
    return made;
  }
  GTreeInformer* informer;
  // Set by createView and still null if the builder never asked for "tree", which the test checks.
  // The pointer holds no reference, so it is good only while the built view lives.
  GTreeView* made = nullptr;
};

TEST(GTreeView, ASkinsTreeViewTakesItsRectangleAndOptionsFromItsElement) {
  struct Case {
    const char* style;
    uint32_t treeFlags;  // as the viewer stores them: leaves shown unless hidden
  };
  // The leaves bit is turned round on the way in: "hideLeaves" is 0x1 among the options, while the
  // viewer keeps kShowLeaves and drops it for that word. Type-ahead's 0x800 is not among the
  // stored flags and shows as a key selector.
  const Case cases[] = {
      {nullptr, GTreeViewerBase::kShowLeaves | GTreeViewerBase::kMultiSelect},
      {"hideRoot rubberSelect", GTreeViewerBase::kShowLeaves | 0x2 | 0x10 | 0x200},
      {"hideLeaves transparent", 0x10 | 0x4000},
  };
  const std::string folder = testing_support::makeTempFolder("trees");
  // Declared before the informer, so at the end of the test the informer goes first and the tree
  // it reads after it.
  CmRef<GTree> tree(new GTree("Root", nullptr, 0));
  CmRef<GTreeInformer> informer(new GTreeInformer(tree.get(), 0));
  for (const Case& c : cases) {
    // A null style leaves the attribute out of the element altogether, which is a different case
    // from an empty one.
    const std::string style = c.style ? std::string(" style=\"") + c.style + "\"" : "";
    testing_support::writeFile(folder + "/skin.xml", "<skin><templates><template name=\"main\" size=\"0,0,300,200\">"
                                                     "<view name=\"tree\" size=\"10,20,150,120\"" + style +
                                                     "/></template></templates></skin>");
    UIWizard wizard;
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    CmRef<TreeController> controller(new TreeController(informer.get()));
    // The active wizard is shared by the process. The former one is put back before the next
    // ASSERT, because a failure leaves the function and would leave a pointer to the local wizard
    // behind.
    UIWizard* previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    CmRef<UView> built(wizard.createView("main", controller.get(), nullptr));
    UIWizard::setActive(previous);
    ASSERT_TRUE(built && controller->made) << (c.style ? c.style : "null");
    // The tree view hangs directly below the template's view, so releasing that view at the end of
    // the round takes it along.
    EXPECT_EQ(controller->made->getParent(), built.get());
    const URect& frame = controller->made->getFrame();
    EXPECT_EQ(frame.left, 10);
    EXPECT_EQ(frame.top, 20);
    // The last two numbers of the size are extents and not the right and bottom edges; read as
    // edges, 10 to 150 would give a width of 140.
    EXPECT_EQ(frame.width(), 150);
    EXPECT_EQ(frame.height(), 120);
    GTreeViewer* viewer = controller->made->getTreeViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->getTreeFlags(), c.treeFlags) << (c.style ? c.style : "null");
    EXPECT_TRUE(viewer->getKeySelector() != nullptr);  // type-ahead always
    // Its edits have an undo of their own.
    GEditController* edits = controller->made->getEditController();
    ASSERT_NE(edits, nullptr);
    EXPECT_EQ(viewer->getEditController(), edits);
    ASSERT_NE(edits->getActiveUnit(), nullptr);
    // The viewer belongs to the controller's active unit and uses the controller's action
    // processor, so its edits are collected there and not by a processor of the viewer's own.
    EXPECT_TRUE(edits->getActiveUnit()->hasView(viewer));
    EXPECT_NE(edits->getActionProcessor(), nullptr);
    EXPECT_EQ(viewer->getActionProcessor(), edits->getActionProcessor());
  }
}

}  // namespace
}  // namespace native_window_test
