// The tree viewer: its rows and their geometry, the selection of rows with the mouse and the
// keys, expansion through the expander boxes and the keys, the focus entry and the open folder,
// hover and the "Entry Selected" announcement. Presses and keys run on the headless timeline.
#include "framework/editing/GTreeViewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

class HoverInformer : public GTreeInformer {
 public:
  using GTreeInformer::GTreeInformer;
  // Keeps the calls in order, so a test can look at the last one with heard.back(). Leaving the
  // viewer is reported too, with a null entry.
  void hover(GTreeEntry* entry, int32_t row, int32_t column) override { heard.push_back({entry, row, column}); }
  struct Heard {
    GTreeEntry* entry;
    int32_t row;
    int32_t column;
  };
  std::vector<Heard> heard;
};

// Two columns, the names (0, 120 wide, at least 40) and a swatch (1, 80 wide) that it fills itself.
class ColumnInformer : public HoverInformer {
 public:
  using HoverInformer::HoverInformer;
  bool setupColumns(CmObject*, UColumnList* list, int32_t mode) override {
    // Notes the mode of each call, so a test can tell how often and for what the viewer had its
    // columns set up.
    modes.push_back(mode);
    list->addColumn(120, "Name", 40)->setSortable(true);
    list->addColumn(80, "Swatch")->setNumber(1);
    return true;
  }
  // Returning true says that the cell has been drawn. Each call is recorded with its column and
  // row, which lets a test check what the viewer asked for without reading pixels.
  bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId, int32_t row) override {
    cells.push_back({entry, columnId, row});
    port.setBrush(UBrush(UColor(kSwatch)));
    port.fillRect(cell);
    return true;
  }
  static constexpr uint32_t kSwatch = 0x20C040;
  struct Cell {
    GTreeEntry* entry;
    int32_t column;
    int32_t row;
  };
  std::vector<int32_t> modes;
  std::vector<Cell> cells;
};

// Records the "Entry Selected" messages the viewers send.
class AnnouncedWindow : public UDocWindow {
 public:
  AnnouncedWindow() : UDocWindow(URectCoords{100, 100, 500, 500}, 0, "Trees") {}
  // Takes the announcement by answering 1, so it does not reach UDocWindow. Other messages go on
  // to it unchanged.
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Entry Selected")) {
      announced.push_back(dynamic_cast<GTreeEntry*>(message.getObject("Entry")));
      viewers.push_back(message.getObject("Viewer"));
      return 1;
    }
    return UDocWindow::handleMessage(message);
  }
  // Looks for a change of code 1 from a value, which is how a press of the default button arrives
  // here. Changes of other kinds are not noted, and the base class gets them all either way.
  void update(CmObject* changedObject, int32_t code) override {
    if (auto* value = dynamic_cast<UValue*>(changedObject); value && code == 1)
      defaultPresses.push_back(value->getTag() * 10 + value->getValue());
    UDocWindow::update(changedObject, code);
  }
  // Runs in parallel with `viewers`: the entry and the viewer at one index come from the same
  // message.
  std::vector<GTreeEntry*> announced;
  std::vector<CmObject*> viewers;
  // For example, tag 1 with value 1 is noted as 11.
  std::vector<int32_t> defaultPresses;  // tag × 10 + value
};

// Sets up a tree with more rows than a page shows, a hover-recording informer and a window that
// listens. Viewers are not tracked here: each test removes its own, since TearDown releases the
// informer and the tree they work on.
class GTreeViewerTest : public NativeWindowTest {
 protected:
  // Root: A (A1, A2 (A2x)), B (B1), then the leaves L0 … L11.
  void SetUp() override {
    NativeWindowTest::SetUp();
    tree = new GTree("Root", nullptr, 0);
    GTreeEntry* root = tree->getRoot();
    a = tree->addNamedEntry(root, "A", -1);
    a1 = tree->addNamedEntry(a, "A1", -1);
    a2 = tree->addNamedEntry(a, "A2", -1);
    a2x = tree->addNamedEntry(a2, "A2x", -1);
    b = tree->addNamedEntry(root, "B", -1);
    tree->addNamedEntry(b, "B1", -1);
    // Twelve leaves with A and B make 14 rows, four more than the ten of a page, so paging and
    // scrolling have somewhere to go.
    for (int32_t i = 0; i < 12; ++i) {
      GTreeEntry* leaf = tree->addNamedEntry(root, ("L" + std::to_string(i)).c_str(), -1);
      leaf->setFlag(GTreeEntry::kMayHaveSubEntries, false);
      leaves.push_back(leaf);
    }
    informer = new HoverInformer(tree, 0);
    window = new AnnouncedWindow;
    window->open();
    drain();
  }
  void TearDown() override {
    window->close();
    drain();
    informer->release();
    tree->release();
    NativeWindowTest::TearDown();
  }
  // A viewer of 160 visible pixels: a page of 10 rows.
  GTreeViewer* makeViewer(uint32_t options, const URectCoords& frame = URectCoords{10, 10, 310, 170}) {
    auto* viewer = new GTreeViewer(frame, informer, options);
    window->addSubview(viewer);
    // Keys go to the focus view, so without this the key tests would not reach the viewer.
    controller->setFocusView(viewer);
    drain();
    return viewer;
  }
  // To be called before a test ends or makes its next viewer in the same place, where the old one
  // would still lie in the window.
  void dropViewer(GTreeViewer* viewer) {
    window->removeSubview(viewer);
    viewer->release();
  }
  // The point is taken by value because localToScreen converts it in place.
  ui::Point screenOf(const GTreeViewer& viewer, UPointCoords p) const {
    viewer.localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  // The controller follows the pointer from its idle pass (the fixture runs the passes).
  void moveAndIdle(ui::Point to) {
    hl::moveTo(to);
    drain();
    controller->onIdle(false);
  }
  // The cursor block's keys are extended ones; Return is the main block's.
  void pressKey(uint32_t vk, bool shift = false) {
    // Shift is held down around the key press and let go before the queue is drained, so no later
    // key is taken as shifted.
    if (shift) hl::keyDown(ui::VK_SHIFT);
    hl::key(vk, vk == ui::VK_RETURN ? hl::KeySide::Standard : hl::KeySide::Extended);
    if (shift) hl::keyUp(ui::VK_SHIFT);
    drain();
  }
  static std::vector<std::string> selectedNames(GTreeViewer& viewer) {
    std::vector<std::string> out;
    CmAutoDelete<CmIterator> it(viewer.getSelection()->newSelectionIterator());
    while (it && !it->done()) out.emplace_back(viewer.getTree()->getEntryName(static_cast<GTreeEntry*>(it->next())));
    return out;
  }
  int32_t focusRow(GTreeViewer& viewer) const { return viewer.rowOfEntry(viewer.getFocusEntry()); }

  GTree* tree = nullptr;
  HoverInformer* informer = nullptr;
  AnnouncedWindow* window = nullptr;
  GTreeEntry* a = nullptr;
  GTreeEntry* a1 = nullptr;
  GTreeEntry* a2 = nullptr;
  GTreeEntry* a2x = nullptr;
  GTreeEntry* b = nullptr;
  std::vector<GTreeEntry*> leaves;
};

TEST_F(GTreeViewerTest, WithHideRootRowZeroIsTheRootsFirstChildOneLevelIn) {
  // With the root hidden there are A, B and twelve leaves, 14 rows in all; showing the root adds
  // one. A's depth is 1 in either case, because hiding the root does not move its children a level
  // out.
  struct Case {
    uint32_t options;
    const char* firstRow;
    int32_t depth;
    int32_t rows;
  };
  const Case cases[] = {{0x2, "A", 1, 14}, {0x0, "Root", 0, 15}};
  for (const Case& c : cases) {
    GTreeViewer* viewer = makeViewer(c.options);
    TreeRow row;
    // The caller sets the index, and locateRow fills in the entry and its depth.
    row.index = 0;
    ASSERT_TRUE(viewer->locateRow(row));
    EXPECT_STREQ(tree->getEntryName(row.entry), c.firstRow);
    EXPECT_EQ(row.depth, c.depth);
    EXPECT_EQ(viewer->getRowCount(), c.rows);  // the root is expanded, its children are not
    // Six pixels of margin and one row of 16 make 22. The same pixel maps back to row 1, so a
    // row's top edge belongs to the row itself and not to the one above.
    EXPECT_EQ(viewer->rowTop(1), 22);
    EXPECT_EQ(viewer->rowAt(22), 1);
    dropViewer(viewer);
  }
  GTreeViewer* viewer = makeViewer(0x2);
  // The margin of 6 plus 25 pixels for one level; depth 2 is at 56 and depth 3 at 81.
  EXPECT_EQ(viewer->entryLeft(1), 31);  // the icon cell
  EXPECT_EQ(viewer->entryLeft(1) + viewer->iconWidthOf(a), 51);  // the text
  // An entry that cannot have children gets no icon, so its text starts where a folder's icon
  // would.
  EXPECT_EQ(viewer->iconWidthOf(leaves[0]), 0);
  TreeRow missing;
  // Past the last row there is nothing to locate, and the answer is false.
  missing.index = 99;
  EXPECT_FALSE(viewer->locateRow(missing));
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, CollapsingTheFocusEntrysAncestorLeavesExactlyThatEntrySelectedAndFocused) {
  GTreeViewer* viewer = makeViewer(0x2);
  tree->setExpanded(a, true);
  viewer->setFocusEntry(a1, false, true);
  ASSERT_EQ(viewer->getFocusEntry(), a1);
  // A's expander box: x 31 − 19 … 31 − 10 on row 0.
  hl::click(screenOf(*viewer, {16, viewer->rowTop(0) + 7}));
  drain();
  EXPECT_FALSE(a->isExpanded());
  // A1 no longer has a row, so the focus moves to the ancestor that hid it, and the selection and
  // the open folder follow.
  EXPECT_EQ(viewer->getFocusEntry(), a);
  EXPECT_EQ(selectedNames(*viewer), std::vector<std::string>{"A"});
  EXPECT_EQ(viewer->getOpenFolder(), a);
  EXPECT_TRUE(a->hasFlag(GTreeEntry::kMarked));

  hl::click(screenOf(*viewer, {16, viewer->rowTop(0) + 7}));  // and open again: nothing else changes
  drain();
  EXPECT_TRUE(a->isExpanded());
  EXPECT_EQ(selectedNames(*viewer), std::vector<std::string>{"A"});
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, ArrowAndPageKeysMoveTheFocusRow) {
  // `startRow` and `expectedRow` count the rows as they stand with `expandA` applied. A page is
  // ten rows, so PgDown goes from 0 to 10, while PgUp from row 2 stops at 0 instead of going to
  // -8.
  struct Case {
    const char* what;
    bool expandA;
    int32_t startRow;
    uint32_t key;
    int32_t expectedRow;
  };
  // Rows with A collapsed: A 0, B 1, L0 2 … L11 13; with A expanded A1 and A2 come after A.
  const Case cases[] = {
      {"Left on a collapsed entry goes to the parent", true, 1, ui::VK_LEFT, 0},
      {"Right on an expanded entry goes one row down", true, 0, ui::VK_RIGHT, 1},
      {"Right on an entry without sub-entries goes one row down", false, 2, ui::VK_RIGHT, 3},
      {"PgDown from the last row stays", false, 13, ui::VK_NEXT, 13},
      {"PgUp from row 2 goes to row 0", false, 2, ui::VK_PRIOR, 0},
      {"PgDown from row 0 goes one page down", false, 0, ui::VK_NEXT, 10},
      {"Down moves one row", false, 4, ui::VK_DOWN, 5},
      {"Up from row 0 stays", false, 0, ui::VK_UP, 0},
      {"End goes to the last row", false, 3, ui::VK_END, 13},
      {"Home goes to row 0", false, 7, ui::VK_HOME, 0},
  };
  for (const Case& c : cases) {
    GTreeViewer* viewer = makeViewer(0x2);
    // Set for each case, because the tree outlives the viewer and would keep the state of the case
    // before. It comes before selectRowAt, whose row number depends on it.
    tree->setExpanded(a, c.expandA);
    ASSERT_TRUE(viewer->selectRowAt(c.startRow, true)) << c.what;
    pressKey(c.key);
    EXPECT_EQ(focusRow(*viewer), c.expectedRow) << c.what;
    EXPECT_EQ(viewer->getSelection()->count(), 1) << c.what;
    // Where the key moves the focus it must not open or close the folder as well.
    EXPECT_EQ(a->isExpanded(), c.expandA) << c.what;
    dropViewer(viewer);
  }
}

TEST_F(GTreeViewerTest, RightExpandsACollapsedFolderAndLeftCollapsesItAgain) {
  GTreeViewer* viewer = makeViewer(0x2);
  viewer->setFocusEntry(b, false, true);
  // The expansion is fixed after the focus was set, so that the first Right is sure to find B
  // collapsed. That key opens the folder and leaves the focus; a second Right would go on to B1.
  tree->setExpanded(b, false);
  pressKey(ui::VK_RIGHT);
  EXPECT_TRUE(b->isExpanded());
  EXPECT_EQ(viewer->getFocusEntry(), b);
  pressKey(ui::VK_LEFT);
  EXPECT_FALSE(b->isExpanded());
  EXPECT_EQ(viewer->getFocusEntry(), b);
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, ShiftDownSelectsTwoRowsAndShiftUpRestoresOne) {
  GTreeViewer* viewer = makeViewer(0x2 | 0x10);
  // L1 in row 3 becomes the anchor. The shifted keys below move the other end of the range and
  // leave this one.
  viewer->selectRowAt(3, true);
  ASSERT_EQ(selectedNames(*viewer), std::vector<std::string>{"L1"});
  pressKey(ui::VK_DOWN, true);
  EXPECT_EQ(selectedNames(*viewer), (std::vector<std::string>{"L1", "L2"}));
  pressKey(ui::VK_UP, true);
  EXPECT_EQ(selectedNames(*viewer), std::vector<std::string>{"L1"});
  pressKey(ui::VK_UP, true);  // above the anchor: the range grows upwards
  // The anchor comes first and L0 was added after it, although L0 stands above it in the tree.
  EXPECT_EQ(selectedNames(*viewer), (std::vector<std::string>{"L1", "L0"}));
  // The focus entry stays at the anchor while the range grows and shrinks around it.
  EXPECT_EQ(viewer->getFocusEntry(), leaves[1]);
  dropViewer(viewer);

  GTreeViewer* single = makeViewer(0x2);  // without multiSelect Shift does not extend
  single->selectRowAt(3, true);
  pressKey(ui::VK_DOWN, true);
  // Shift+Down leaves a single selection where it is: it neither extends it nor moves it to L2.
  EXPECT_EQ(selectedNames(*single), std::vector<std::string>{"L1"});
  dropViewer(single);
}

TEST_F(GTreeViewerTest, SetFocusEntryExpandsEveryAncestorAndMarksTheOpenFolder) {
  // At 0, 0 the viewer's coordinates are those of the captured window, so the pixels below can be
  // computed from rows and depths directly.
  GTreeViewer* viewer = makeViewer(0x2, URectCoords{0, 0, 300, 300});
  ASSERT_FALSE(a->isExpanded());
  viewer->setFocusEntry(a2x, false, true);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(a2->isExpanded());
  EXPECT_EQ(viewer->getFocusEntry(), a2x);
  EXPECT_EQ(viewer->getOpenFolder(), a2x);  // it may have children of its own
  EXPECT_TRUE(a2x->hasFlag(GTreeEntry::kMarked));
  // The path is open now: A is row 0, A1 row 1, A2 row 2 and A2x row 3.
  EXPECT_EQ(viewer->rowOfEntry(a2x), 3);
  EXPECT_EQ(selectedNames(*viewer), std::vector<std::string>{"A2x"});
  // The open folder gets the flap left of the folder's body: A2x (depth 3, x 81, row 3 at 54) has
  // it, A2 (depth 2, x 56, row 2 at 38) does not.
  window->invalidateAll();
  drain();
  const ui::Surface shot = hl::capture(window->getHandle());
  // Row 3 starts at 6 + 3 × 16 = 54 and depth 3 at 6 + 3 × 25 = 81. Inside that cell the point is
  // two pixels in and ten down, where a closed folder leaves the background showing.
  EXPECT_EQ(shot.rgbAt(81 + 2, 54 + 10) & 0xFFFFFF, informer->getStyle().color5.toRgb());
  EXPECT_EQ(shot.rgbAt(56 + 2, 38 + 10) & 0xFFFFFF, informer->getStyle().getBrush().getColor().toRgb());

  viewer->setFocusEntry(leaves[0], true, true);  // a leaf: its parent is the open folder
  EXPECT_EQ(viewer->getOpenFolder(), tree->getRoot());
  // The mark belongs to the open folder, so it must leave the old entry when another takes its
  // place.
  EXPECT_FALSE(a2x->hasFlag(GTreeEntry::kMarked));
  EXPECT_FALSE(a2->isExpanded());  // closeOld collapsed the old path
  EXPECT_FALSE(a->isExpanded());
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, AClickAnnouncesTheEntryOnlyWhenTheViewerSaysSo) {
  // Runs once without and once with the flag. The click selects B both times, so the flag decides
  // about the message and not about the selection.
  for (const uint32_t flags : {0u, static_cast<uint32_t>(GViewer::kAnnouncesSelection)}) {
    window->announced.clear();
    GTreeViewer* viewer = makeViewer(0x2);
    viewer->setViewerFlags(flags);
    hl::click(screenOf(*viewer, {60, viewer->rowTop(1) + 5}));
    drain();
    EXPECT_EQ(viewer->getFocusEntry(), b);
    if (flags) {
      EXPECT_EQ(window->announced, std::vector<GTreeEntry*>{b});
      EXPECT_EQ(window->viewers, std::vector<CmObject*>{viewer});
    } else {
      EXPECT_TRUE(window->announced.empty());
    }
    // Cleared before the viewer is released, so that no pointer to it is left in the list for the
    // next round to compare.
    window->viewers.clear();
    dropViewer(viewer);
  }
}

TEST_F(GTreeViewerTest, HoverTellsTheInformerTheRowAndNoneOnLeaving) {
  GTreeViewer* viewer = makeViewer(0x2 | 0x8000);
  // The first move brings the pointer into the viewer and the second moves it within. The checks
  // look at the last report, which belongs to row 2.
  moveAndIdle(screenOf(*viewer, {60, viewer->rowTop(1) + 4}));  // enters the viewer
  moveAndIdle(screenOf(*viewer, {60, viewer->rowTop(2) + 4}));
  ASSERT_FALSE(informer->heard.empty());
  EXPECT_EQ(informer->heard.back().entry, leaves[0]);
  EXPECT_EQ(informer->heard.back().row, 2);
  EXPECT_EQ(informer->heard.back().column, 0);
  // A point on the screen, still within the window but to the right of and below the viewer.
  // Leaving is reported with a null entry and -1 for both the row and the column.
  moveAndIdle(ui::Point{480, 480});
  EXPECT_EQ(informer->heard.back().entry, nullptr);
  EXPECT_EQ(informer->heard.back().row, -1);
  EXPECT_EQ(informer->heard.back().column, -1);
  dropViewer(viewer);

  informer->heard.clear();
  // Without 0x8000 the same two moves report nothing.
  GTreeViewer* quiet = makeViewer(0x2);
  moveAndIdle(screenOf(*quiet, {60, quiet->rowTop(1) + 4}));
  moveAndIdle(screenOf(*quiet, {60, quiet->rowTop(2) + 4}));
  EXPECT_TRUE(informer->heard.empty());
  dropViewer(quiet);
}

TEST_F(GTreeViewerTest, DraggingAfterAPressSelectsTheRowsThePointerCrosses) {
  // With multiple selection the range grows from the pressed row, which keeps the focus. With
  // single selection both the selection and the focus follow the pointer to L3. With 0x1000 the
  // drag changes nothing after the press on L0.
  struct Case {
    uint32_t options;
    std::vector<std::string> selected;
    const char* focus;
  };
  // Pressed on L0 (row 2), dragged down to L3 (row 5), released there.
  const Case cases[] = {
      {0x2 | 0x10, {"L0", "L1", "L2", "L3"}, "L0"},
      {0x2, {"L3"}, "L3"},
      {0x2 | 0x10 | 0x1000, {"L0"}, "L0"},  // no tracking after the click
  };
  for (const Case& c : cases) {
    GTreeViewer* viewer = makeViewer(c.options);
    hl::drag(screenOf(*viewer, {60, viewer->rowTop(2) + 5}), screenOf(*viewer, {60, viewer->rowTop(5) + 5}), 6, 60);
    drain();
    std::vector<std::string> names = selectedNames(*viewer);
    // The selection lists its entries in the order of adding. Sorting makes the comparison depend
    // on which rows were taken and not on how the drag reached them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.selected) << c.options;
    EXPECT_STREQ(tree->getEntryName(viewer->getFocusEntry()), c.focus) << c.options;
    dropViewer(viewer);
  }
}

TEST_F(GTreeViewerTest, ADoubleClickOpensTheFolderOrPressesTheDefaultButton) {
  struct Case {
    uint32_t options;
    bool expandsB;
    // Presses are written as tag × 10 + value, so 11 is the button with tag 1 set to 1. An empty
    // list means that no button was pressed.
    std::vector<int32_t> presses;
  };
  for (const Case& c : {Case{0x2, true, {}}, Case{0x2 | 0x400, false, {11}}}) {
    window->defaultPresses.clear();
    // The first case leaves B expanded, which would hide whether the second one opens it.
    tree->setExpanded(b, false);
    GTreeViewer* viewer = makeViewer(c.options);
    const ui::Point onB = screenOf(*viewer, {60, viewer->rowTop(1) + 5});
    // No time passes between the two clicks, so they count as a double click.
    hl::click(onB);
    hl::click(onB);
    drain();
    EXPECT_EQ(viewer->getFocusEntry(), b) << c.options;
    EXPECT_EQ(b->isExpanded(), c.expandsB) << c.options;
    EXPECT_EQ(window->defaultPresses, c.presses) << c.options;
    dropViewer(viewer);
  }
  tree->setExpanded(b, false);
  GTreeViewer* viewer = makeViewer(0x2);
  hl::click(screenOf(*viewer, {60, viewer->rowTop(1) + 5}));
  drain();
  EXPECT_FALSE(b->isExpanded());  // a single click only selects
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, TypedLettersMoveToTheNextRowWhoseNameStartsWithThemWhenTypeAheadIsOn) {
  for (const uint32_t options : {0x2u | 0x800u, 0x2u}) {
    GTreeViewer* viewer = makeViewer(options);
    viewer->selectRowAt(0, true);
    // The option is used up when the viewer is made: a key selector exists in its place, and the
    // flag no longer shows among the tree flags.
    EXPECT_EQ(viewer->getKeySelector() != nullptr, (options & 0x800) != 0);
    EXPECT_FALSE(viewer->getTreeFlags() & 0x800);  // the option became the selector
    hl::key('B');
    drain();
    // Without the selector the letter is ignored, and the focus stays on A in row 0.
    EXPECT_EQ(viewer->getFocusEntry(), (options & 0x800) ? b : a) << options;
    dropViewer(viewer);
  }
}

TEST_F(GTreeViewerTest, ColumnsDrawTheirCellsThroughTheInformerBetweenTheirRules) {
  auto* columned = new ColumnInformer(tree, 0);
  // Built by hand instead of through makeViewer, which would give it the fixture's informer and so
  // no columns. At 0, 0 its coordinates match those of the captured window.
  auto* viewer = new GTreeViewer(URectCoords{0, 0, 300, 300}, columned, 0x2 | 0x40 | 0x80 | 0x8000);
  window->addSubview(viewer);
  drain();
  ASSERT_NE(viewer->getColumns(), nullptr);
  // The columns were set up exactly once, with mode 0.
  EXPECT_EQ(columned->modes, std::vector<int32_t>{0});
  // The informer marked this column sortable but did not make the list sortable, and the column
  // reports that it is not.
  EXPECT_FALSE(viewer->getColumns()->columnAt(0)->isSortable());
  EXPECT_EQ(viewer->getLeftMargin(), 0);  // column and grid lines both on
  window->invalidateAll();
  drain();
  const ui::Surface shot = hl::capture(window->getHandle());
  const GTreeStyle& style = columned->getStyle();
  // x 150 is in the second column, which spans 120 … 200 behind the 120 pixels of the names.
  EXPECT_EQ(shot.rgbAt(150, viewer->rowTop(2) + 8) & 0xFFFFFF, ColumnInformer::kSwatch) << "the informer's cell";
  // A separator takes the last pixel of its column: 119 for the names. The second column ends at
  // 199, where none is drawn because no column follows.
  EXPECT_EQ(shot.rgbAt(119, 250) & 0xFFFFFF, style.columnLineColor.toRgb()) << "separator";
  EXPECT_EQ(shot.rgbAt(60, viewer->rowTop(1)) & 0xFFFFFF, style.lineColor.toRgb()) << "grid line";
  EXPECT_NE(shot.rgbAt(199, 250) & 0xFFFFFF, style.columnLineColor.toRgb()) << "no separator after the last";
  bool sawRow2 = false;
  // Many cells are drawn in one pass, so the list is searched for the one in row 2 instead of
  // relying on its position.
  for (const auto& cell : columned->cells) sawRow2 |= cell.row == 2 && cell.column == 1 && cell.entry == leaves[0];
  EXPECT_TRUE(sawRow2);

  moveAndIdle(screenOf(*viewer, {150, viewer->rowTop(1) + 4}));
  moveAndIdle(screenOf(*viewer, {150, viewer->rowTop(2) + 4}));
  ASSERT_FALSE(columned->heard.empty());
  // Without columns the hover column is 0 wherever the pointer is on the row; here it depends on
  // x, and 150 is in column 1.
  EXPECT_EQ(columned->heard.back().column, 1);
  EXPECT_EQ(columned->heard.back().row, 2);
  // The viewer goes before the informer it draws with.
  window->removeSubview(viewer);
  viewer->release();
  columned->release();
}

TEST_F(GTreeViewerTest, AClickBelowTheLastRowClearsFocusAndSelection) {
  GTreeViewer* viewer = makeViewer(0x2);
  tree->setExpanded(b, false);
  // Only four rows: collapse to make room below them.
  for (size_t i = 2; i < leaves.size(); ++i) leaves[i]->setFlag(GTreeEntry::kMayHaveSubEntries, false);
  viewer->selectRowAt(1, true);
  ASSERT_EQ(viewer->getSelection()->count(), 1);
  // Called directly, because row 40 would start at 6 + 40 × 16 = 646, far below the viewer's
  // visible part, where no mouse click would reach it. False means that the press was not used.
  EXPECT_FALSE(viewer->mouseDown({60, viewer->rowTop(40)}));
  EXPECT_EQ(viewer->getFocusEntry(), nullptr);
  EXPECT_TRUE(viewer->getSelection()->isEmpty());
  dropViewer(viewer);
}

// Row 0 is A (depth 1, x 31, top 6): its expander box is (12, 9, 21, 18), its folder cell (31, 6).
TEST_F(GTreeViewerTest, RowsDrawTheirExpanderBoxesFolderIconsSelectionAndFocusWhereTheRulesPutThem) {
  constexpr uint32_t kBehind = 0x3060A0;
  // Lies under the viewers and shows through wherever a viewer does not paint its background,
  // which is what 0x4000 is checked for.
  window->addSubview(new ColourView(URectCoords{0, 0, 400, 400}, kBehind));
  const GTreeStyle& style = informer->getStyle();
  struct Case {
    uint32_t options;
    bool expandA;
  };
  for (const Case& c : {Case{0x2, false}, Case{0x2, true}, Case{0x2 | 0x4000, false}}) {
    tree->setExpanded(a, c.expandA);
    GTreeViewer* viewer = makeViewer(c.options, URectCoords{0, 0, 300, 300});
    // Opening A puts A1 and A2 above L0 and moves it from row 2 to row 4.
    const int32_t leafRow = c.expandA ? 4 : 2;
    viewer->selectRowAt(leafRow, true);  // L0: a leaf, no icon
    window->invalidateAll();
    drain();
    const ui::Surface shot = hl::capture(window->getHandle());
    const uint32_t background = c.options & 0x4000 ? kBehind : style.getBrush().getColor().toRgb();
    // The 16 rows of the expanded case end at 6 + 256 = 262, so y 290 is empty background in all
    // cases.
    EXPECT_EQ(shot.rgbAt(290, 290) & 0xFFFFFF, background) << c.options;
    EXPECT_EQ(shot.rgbAt(12, 9) & 0xFFFFFF, style.lineColor.toRgb()) << "box frame";
    EXPECT_EQ(shot.rgbAt(13, 10) & 0xFFFFFF, style.expanderColor.toRgb()) << "box inside";
    // The bars cross in the middle of the box, at (16, 13). This pixel is on the horizontal bar,
    // which is drawn for open and closed folders alike.
    EXPECT_EQ(shot.rgbAt(15, 13) & 0xFFFFFF, 0u) << "minus bar";
    // One pixel above the crossing lies only on the vertical bar. It is black while A is collapsed
    // and shows the box colour once the plus has become a minus.
    EXPECT_EQ(shot.rgbAt(16, 12) & 0xFFFFFF, c.expandA ? style.expanderColor.toRgb() : 0u) << "plus bar";
    EXPECT_EQ(shot.rgbAt(41, 16) & 0xFFFFFF, style.color5.toRgb()) << "folder";
    EXPECT_EQ(shot.rgbAt(34, 10) & 0xFFFFFF, UColor::named(UColor::kGray80).toRgb()) << "folder outline";
    const int32_t leafTop = viewer->rowTop(leafRow);
    // L0 has no icon, so its name and the selection behind it begin at x 31, and the corner of the
    // focus frame is at the very same x.
    EXPECT_EQ(shot.rgbAt(33, leafTop + 2) & 0xFFFFFF, style.selectionBackground.toRgb()) << "selected name";
    EXPECT_EQ(shot.rgbAt(31, leafTop) & 0xFFFFFF, style.focusColor.toRgb()) << "focus frame";
    // Painting only the lower rows steps over the blocks above and lands on the same pixels.
    window->invalidate(URectCoords{0, 60, 300, 300});
    drain();
    EXPECT_TRUE(sameSurface(shot, hl::capture(window->getHandle()))) << c.options;
    dropViewer(viewer);
  }
}

// Our windows defer drawing unless they own a device, and a transparent viewer always invalidates.
TEST_F(GTreeViewerTest, ASingleRowIsRedrawnByInvalidatingItGrownByOnePixel) {
  for (const uint32_t options : {0x2u, 0x2u | 0x4000u}) {
    GTreeViewer* viewer = makeViewer(options, URectCoords{0, 0, 300, 300});
    drain();
    ui::Rect pending{};
    // Nothing may be pending beforehand, or the rectangle read below would include more than this
    // one row.
    ASSERT_FALSE(ui::getUpdateRect(window->getHandle(), &pending, false));
    TreeRow row;
    row.index = 3;
    ASSERT_TRUE(viewer->locateRow(row));
    viewer->redrawRow(row, true, false);
    ASSERT_TRUE(ui::getUpdateRect(window->getHandle(), &pending, false)) << options;
    // Row 3 spans 54 … 70, so the pending area is 53 … 71. The extra pixel on each side takes in
    // what is drawn on the row's border.
    EXPECT_EQ(pending.top, viewer->rowTop(3) - 1) << options;
    EXPECT_EQ(pending.bottom, viewer->rowTop(3) + 17) << options;
    drain();
    dropViewer(viewer);
  }
}

TEST_F(GTreeViewerTest, SelectAllTakesOneLevelUnlessTheInformerAllowsMixedLevels) {
  struct Case {
    const char* what;
    uint32_t informerFlags;
    int32_t anchorRow;  // with A expanded: A 0, A1 1, A2 2, B 3, L0 4 …
    // An empty list stands for every row and is checked by count instead of by name.
    std::vector<std::string> selected;
    const char* focus;
  };
  const Case cases[] = {
      {"a folder stands for its own children", 0, 0, {"A1", "A2"}, "A1"},
      {"a leaf without children selects nothing new", 0, 4, {"L0"}, "L0"},
      {"mixed levels select every row", GTreeInformer::kMixedLevels, 4, {}, "L0"},
  };
  for (const Case& c : cases) {
    informer->setFlags(c.informerFlags);
    GTreeViewer* viewer = makeViewer(0x2 | 0x10);
    tree->setExpanded(a, true);
    viewer->selectRowAt(c.anchorRow, true);
    viewer->selectAll(true);
    if (c.selected.empty()) {
      EXPECT_EQ(viewer->getSelection()->count(), viewer->getRowCount()) << c.what;
    } else {
      EXPECT_EQ(selectedNames(*viewer), c.selected) << c.what;
    }
    EXPECT_STREQ(tree->getEntryName(viewer->getFocusEntry()), c.focus) << c.what;
    viewer->selectAll(false);
    EXPECT_TRUE(viewer->getSelection()->isEmpty()) << c.what;
    dropViewer(viewer);
    // The expansion is kept in the tree, not in the viewer that was just dropped.
    tree->setExpanded(a, false);
  }
  informer->setFlags(0);
}

TEST_F(GTreeViewerTest, SelectingObjectsCollapsesTheRestAndOpensTheirPaths) {
  CmString first("first"), second("second");
  // The two entries refer to objects on this function's stack, which is why they are removed from
  // the tree again at the end of the test.
  GTreeEntry* deep = tree->addEntry(a2, &first, nullptr, -1);
  GTreeEntry* other = tree->addEntry(b, &second, nullptr, -1);
  GTreeViewer* viewer = makeViewer(0x2 | 0x10);
  tree->setExpanded(leaves[0], true);
  // Holds data objects, not entries: selectObjects has to find the entries that carry them, here
  // at two different depths.
  CmLinkedList objects;
  objects.add(&first);
  objects.add(&second);
  viewer->selectObjects(objects);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(a2->isExpanded());
  EXPECT_TRUE(b->isExpanded());
  // The first object of the list decides the focus, and the paths of both are opened so that both
  // have rows.
  EXPECT_EQ(viewer->getFocusEntry(), deep);
  EXPECT_EQ(viewer->getSelection()->count(), 2);
  EXPECT_TRUE(viewer->getTreeSelection()->containsEntry(other));

  CmLinkedList entries;
  entries.add(leaves[3]);
  entries.add(leaves[1]);
  viewer->selectEntries(entries, true);
  EXPECT_EQ(viewer->getFocusEntry(), leaves[3]);
  // The order is that of the list handed in, although L1 stands above L3 in the tree.
  EXPECT_EQ(selectedNames(*viewer), (std::vector<std::string>{"L3", "L1"}));
  dropViewer(viewer);
  tree->removeEntry(deep);
  // Both entries must be out of the tree before `first` and `second` go out of scope.
  tree->removeEntry(other);
}

TEST_F(GTreeViewerTest, TheContentRectCoversTheWidestNameAndEveryRowButAHiddenRoot) {
  GTreeViewer* viewer = makeViewer(0x2);
  tree->getRoot()->setName("A rather long root name");  // hidden, but still measured
  URectCoords content;
  ASSERT_TRUE(viewer->getContentRect(content));
  // A margin of 6 above and below and 14 rows of 16 pixels make 12 + 224 = 236. The hidden root
  // adds no height.
  EXPECT_EQ(content.height(), 2 * 6 + 16 * viewer->getRowCount());
  UOffscreen* measuring = UOffscreen::measuringDevice();
  ASSERT_NE(measuring, nullptr);
  // The width is only comparable when the text is measured in the font the viewer draws with.
  measuring->setFont(informer->getStyle().getFont());
  // The root is measured at depth 0: the margin of 6, its icon of 20, the text and 4 pixels after
  // it.
  EXPECT_EQ(content.right, 6 + 20 + measuring->getTextWidth("A rather long root name") + 4);
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, ReturnOpensTheFocusEntryOrPressesTheDefaultButton) {
  struct Case {
    uint32_t options;
    bool expandsA;
    std::vector<int32_t> presses;
  };
  // The informer opens nothing and forbids renaming, so Return toggles the focus entry's expansion.
  informer->setFlags(GTreeInformer::kNoRenaming);
  for (const Case& c : {Case{0x2, true, {}}, Case{0x2 | 0x400, false, {11}}}) {
    window->defaultPresses.clear();
    GTreeViewer* viewer = makeViewer(c.options);
    viewer->selectRowAt(0, true);
    // The case relies on A starting out collapsed; the last line of the loop restores that for the
    // next one.
    ASSERT_FALSE(a->isExpanded());
    pressKey(ui::VK_RETURN);
    EXPECT_EQ(a->isExpanded(), c.expandsA) << c.options;
    // With 0x400 Return goes to the window's default button, noted as 11 for tag 1 and value 1,
    // and the tree is left as it was.
    EXPECT_EQ(window->defaultPresses, c.presses) << c.options;
    dropViewer(viewer);
    tree->setExpanded(a, false);
  }
}

// Opens entries when told to, noting what it was asked.
class OpeningInformer : public HoverInformer {
 public:
  using HoverInformer::HoverInformer;
  // The question is noted whatever the answer is, so `asked` also counts the openings that were
  // declined.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override {
    asked.push_back({entry, cell, column, viewer, mode});
    return opens;
  }
  struct Asked {
    GTreeEntry* entry;
    URectCoords cell;
    int32_t column;
    CmObject* viewer;
    int32_t mode;
  };
  bool opens = false;
  std::vector<Asked> asked;
};

TEST_F(GTreeViewerTest, ReturnAsksTheInformerToOpenTheFocusEntryUnlessItForbidsOpening) {
  // Return tries three things in turn: the informer's openCell, then renaming in place, then
  // toggling the expansion. The first that applies ends the search, so `renames` and `expandsA`
  // are never both set.
  struct Case {
    const char* what;
    uint32_t informerFlags;
    bool opens;
    size_t asked;
    bool expandsA;
    bool renames;
  };
  const uint32_t noRenaming = GTreeInformer::kNoRenaming;
  const Case cases[] = {
      {"the informer opens it", 0, true, 1, false, false},
      {"the informer declines: renaming starts", 0, false, 1, false, true},
      {"the informer declines, no renaming: the entry expands", noRenaming, false, 1, true, false},
      {"opening forbidden: the entry expands unasked", GTreeInformer::kNoOpen | noRenaming, true, 0, true, false},
  };
  for (const Case& c : cases) {
    auto* opening = new OpeningInformer(tree, c.informerFlags);
    opening->opens = c.opens;
    auto* viewer = new GTreeViewer(URectCoords{10, 10, 310, 170}, opening, 0x2);
    window->addSubview(viewer);
    controller->setFocusView(viewer);
    drain();
    viewer->selectRowAt(0, true);
    pressKey(ui::VK_RETURN);
    EXPECT_EQ(a->isExpanded(), c.expandsA) << c.what;
    EXPECT_EQ(viewer->getEditControl() != nullptr, c.renames) << c.what;
    EXPECT_EQ(viewer->getRenameEntry(), c.renames ? a : nullptr) << c.what;
    // Guards the access to asked[0] below, which would be out of range if the informer had not
    // been asked.
    ASSERT_EQ(opening->asked.size(), c.asked) << c.what;
    if (c.asked) {
      const OpeningInformer::Asked& asked = opening->asked[0];
      EXPECT_EQ(asked.entry, a) << c.what;
      // The informer gets the cell in the viewer's coordinates, a full row high, so that it can
      // place a control of its own there.
      EXPECT_EQ(asked.cell.top, viewer->rowTop(0)) << c.what;
      EXPECT_EQ(asked.cell.bottom, viewer->rowTop(0) + 16) << c.what;
      EXPECT_EQ(asked.column, 0) << c.what;
      EXPECT_EQ(asked.viewer, viewer) << c.what;
      EXPECT_EQ(asked.mode, 0) << c.what;
    }
    window->removeSubview(viewer);
    viewer->release();
    opening->release();
    // Two of the cases expand A, and the others have to find it collapsed.
    tree->setExpanded(a, false);
  }
}

TEST_F(GTreeViewerTest, ScrollRowIntoViewMovesTheVerticalValueStraightToTheRow) {
  auto* viewer = new GTreeViewer(URectCoords{0, 0, 300, 160}, informer, 0x2);
  // Without margins row r starts at 16 × r, and the whole content is 14 × 16 = 224 pixels high.
  viewer->setMargins(0, 0);
  auto* scroll = new UScrollView(URectCoords{10, 10, 310, 170}, 0, viewer);
  // A vertical step of 16 pixels makes one unit of the scroll value one row.
  scroll->setScrollStep(-1, 16);
  window->addSubview(scroll);
  // The scroll view settles its range when the changes are delivered, so the value is not used
  // before that.
  control_test::deliverChanges();
  drain();
  UScrollValue* value = scroll->getVerticalScrollValue();
  struct Case {
    const char* what;
    int32_t row;
    bool moves;
    int32_t expectedValue;
  };
  // 14 rows of 16 pixels on a 160-pixel page: the value counts rows.
  const Case cases[] = {
      {"a row on the page leaves the value", 5, false, 0},
      {"the last row comes up to the page's bottom", 13, true, 4},
      {"a row inside the moved page leaves it", 10, false, 4},
      {"a row above the page comes down to its top", 1, true, 1},
      {"row 0 goes back to the start", 0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewer->scrollRowIntoView(c.row), c.moves) << c.what;
    EXPECT_EQ(value->getValue(), c.expectedValue) << c.what;
    // Checks the outcome apart from the scroll value: the row lies completely within the visible
    // part.
    URectCoords visible;
    ASSERT_TRUE(viewer->getVisibleRect(visible)) << c.what;
    EXPECT_LE(visible.top, viewer->rowTop(c.row)) << c.what;
    EXPECT_GE(visible.bottom, viewer->rowTop(c.row) + 16) << c.what;
  }
  window->removeSubview(scroll);
  // The viewer was handed to the scroll view and goes with it; just the scroll view is released
  // here.
  scroll->release();
}

TEST_F(GTreeViewerTest, APointerHeldPastThePageWhileSelectingKeepsTheRowsComing) {
  // The content of 224 pixels on a page of 160 can scroll by 64, which is where the downward case
  // ends and the upward one starts. The pointer is two pixels outside the page: 172 against 170,
  // and 8 against 10.
  struct Case {
    const char* what;
    int32_t pressRow;
    int32_t startValue;
    int32_t pointerY;  // in the window, the page spanning 10 … 170
    int32_t endValue;
    int32_t lastRow;
  };
  // 14 rows of 16 pixels, scrolled by the pixel: the pointer rests just outside the page.
  const Case cases[] = {
      {"below the page", 2, 0, 172, 64, 13},
      {"above the page", 12, 64, 8, 0, 0},
  };
  for (const Case& c : cases) {
    auto* viewer = new GTreeViewer(URectCoords{0, 0, 300, 160}, informer, 0x2 | 0x10);
    viewer->setMargins(0, 0);
    auto* scroll = new UScrollView(URectCoords{10, 10, 310, 170}, 0, viewer);
    window->addSubview(scroll);
    control_test::deliverChanges();
    drain();
    UScrollValue* value = scroll->getVerticalScrollValue();
    value->setValue(c.startValue);
    // The scrolled position has to be in effect before the press point is computed, since
    // localToScreen depends on it.
    control_test::deliverChanges();
    drain();
    const ui::Point press = screenOf(*viewer, {60, viewer->rowTop(c.pressRow) + 5});
    UPointCoords outside{70, c.pointerY};
    window->localToScreen(outside);
    hl::moveTo(press);
    hl::press();
    hl::wait(20);
    hl::moveTo({outside.x, outside.y});
    // The pointer does not move during this time. The scrolling has to go on by itself, repeated
    // as long as the button is held outside the page.
    hl::wait(600);
    hl::release();
    drain();
    EXPECT_EQ(value->getValue(), c.endValue) << c.what;
    // Going down, rows 2 … 13 are 12 entries; going up, rows 0 … 12 are 13. The press row belongs
    // to the range in both directions.
    const int32_t low = std::min(c.pressRow, c.lastRow), high = std::max(c.pressRow, c.lastRow);
    EXPECT_EQ(viewer->getSelection()->count(), high - low + 1) << c.what;
    TreeRow far;
    far.index = c.lastRow;
    ASSERT_TRUE(viewer->locateRow(far)) << c.what;
    EXPECT_TRUE(viewer->getSelection()->contains(far.entry)) << c.what;
    window->removeSubview(scroll);
    scroll->release();
  }
}

// Loads the two children of its "Lazy" text when asked, noting whether the wait cursor was up.
class LoadingInformer : public HoverInformer {
 public:
  using HoverInformer::HoverInformer;
  const char* getObjectName(CmObject* object) override {
    auto* text = dynamic_cast<CmString*>(object);
    return text ? text->fText.text() : HoverInformer::getObjectName(object);
  }
  // Just the "Lazy" object claims children, so the strings it loads stay without any and are not
  // asked for more.
  int32_t hasSubObjects(CmObject* object, bool) override { return object == lazy ? 1 : 0; }
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t&) override {
    if (object != lazy) return false;
    // Recorded in the middle of loading, because the cursor is back to normal by the time the
    // click has been handled. The size of the list also tells how often children were loaded.
    waitCursorWhileLoading.push_back(UController::instance && UController::instance->isWaitCursor());
    list.add(new CmString("first"));
    list.add(new CmString("second"));
    return true;
  }
  // Used for comparison only; the tree is what owns the object.
  CmObject* lazy = nullptr;
  std::vector<bool> waitCursorWhileLoading;
};

TEST_F(GTreeViewerTest, ExpandingEntriesNotLoadedYetShowsTheWaitCursorWhileTheyLoad) {
  // kOwnsData hands the data objects over to the tree, both "Lazy" and the strings loaded later,
  // so the test releases none of them.
  GTree* lazyTree = new GTree("Root", nullptr, GTree::kOwnsData);
  auto* lazyInformer = new LoadingInformer(lazyTree, 0);
  auto* lazy = new CmString("Lazy");
  lazyInformer->lazy = lazy;
  GTreeEntry* folder = lazyTree->addEntry(lazyTree->getRoot(), lazy, nullptr, -1);
  // Gives the entry an expander box before its children are known; without it there would be
  // nothing to click.
  folder->setFlag(GTreeEntry::kMayHaveSubEntries, true);
  auto* viewer = new GTreeViewer(URectCoords{10, 10, 310, 170}, lazyInformer, 0x2);
  window->addSubview(viewer);
  drain();
  ASSERT_FALSE(folder->isLoaded());
  ASSERT_EQ(viewer->getRowCount(), 1);
  // The expander box of row 0: x 31 − 19 … 31 − 10.
  hl::click(screenOf(*viewer, {16, viewer->rowTop(0) + 7}));
  drain();
  EXPECT_TRUE(folder->isExpanded());
  // One element means one load, and its value says that the wait cursor was up during it.
  EXPECT_EQ(lazyInformer->waitCursorWhileLoading, std::vector<bool>{true});
  EXPECT_FALSE(UController::instance->isWaitCursor());
  EXPECT_EQ(viewer->getRowCount(), 3);
  hl::click(screenOf(*viewer, {16, viewer->rowTop(0) + 7}));  // collapsed and opened again: loaded once
  // On the expander box two quick clicks toggle twice, so the folder is open again afterwards. The
  // children stay in the tree while it is collapsed, which is why no second load follows.
  hl::click(screenOf(*viewer, {16, viewer->rowTop(0) + 7}));
  drain();
  EXPECT_TRUE(folder->isExpanded());
  EXPECT_EQ(lazyInformer->waitCursorWhileLoading.size(), 1u);
  EXPECT_FALSE(UController::instance->isWaitCursor());
  window->removeSubview(viewer);
  viewer->release();
  // The informer works on the tree, so it is released before it.
  lazyInformer->release();
  lazyTree->release();
}

// Counts how often the window draws it.
class DrawProbe : public UView {
 public:
  DrawProbe() : UView(URectCoords{0, 0, 4, 4}) {}
  bool draw(const URectCoords& update) override {
    ++draws;
    return UView::draw(update);
  }
  int32_t draws = 0;
};

TEST_F(GTreeViewerTest, MovingTheFocusToAnotherRowRedrawsTheWindowOnceAtOnce) {
  GTreeViewer* viewer = makeViewer(0x2);
  auto* probe = new DrawProbe;
  window->addSubview(probe);
  drain();
  ASSERT_TRUE(viewer->selectRowAt(3, true));
  // Finishes the drawing still due from the first selection, so that the count taken next is a
  // stable starting point.
  drain();
  const int32_t before = probe->draws;
  ASSERT_TRUE(viewer->selectRowAt(6, true));  // no events pass between the change and the check
  // Moving the focus changes two rows, the old one and the new one. Both have to be covered by a
  // single pass, done before selectRowAt returns: two passes would give before + 2, a deferred one
  // just before.
  EXPECT_EQ(probe->draws, before + 1);
  // Holding back painting during the change must be undone by the end of it, or the window would
  // stop drawing.
  EXPECT_FALSE(window->isPaintHeld());
  EXPECT_EQ(selectedNames(*viewer), std::vector<std::string>{"L4"});
  ASSERT_TRUE(viewer->selectRowAt(6, true));  // the focus row once more: nothing to draw
  EXPECT_EQ(probe->draws, before + 1);
  window->removeSubview(probe);
  probe->release();
  dropViewer(viewer);
}

TEST_F(GTreeViewerTest, WithColumnsTheContentIsAsWideAsTheColumnsAndTheNamesColumnFitsTheNames) {
  auto* columned = new ColumnInformer(tree, 0);
  auto* viewer = new GTreeViewer(URectCoords{0, 0, 100, 50}, columned, 0x2);
  // A left margin of 4 and no margin on top, so the height is the rows alone: 14 × 16 = 224.
  viewer->setMargins(4, 0);
  auto* scroll = new UScrollView(URectCoords{10, 10, 110, 110}, 0, viewer);
  window->addSubview(scroll);
  drain();
  // Attached: the columns' 120 + 80 pixels, and the 14 rows below the hidden root.
  EXPECT_EQ(viewer->getWidth(), 200);
  EXPECT_EQ(viewer->getHeight(), 14 * 16);

  tree->setExpanded(a, true);  // two more rows
  // The first argument fits the names column to its names and the second lets the height follow
  // the rows. With both off the two new rows are not yet reflected.
  viewer->updateContentSize(false, false);
  EXPECT_EQ(viewer->getHeight(), 14 * 16) << "the height stays without withHeight";
  viewer->updateContentSize(false, true);
  EXPECT_EQ(viewer->getHeight(), 16 * 16);
  EXPECT_EQ(viewer->getColumns()->columnAtVisibleIndex(0)->getWidth(), 120) << "the columns alone set the width";

  viewer->updateContentSize(true, false);
  const int32_t names = viewer->getColumns()->columnAtVisibleIndex(0)->getWidth();
  // The widest row is A2 two levels in: x 2 × 25 + 4, a 20-pixel icon, its text and 4 pixels.
  EXPECT_GT(names, 2 * 25 + 4 + 20 + 4 + 4);
  EXPECT_LT(names, 120);
  // The view does not get narrower than the 100 pixels of the scroll view, even when its columns
  // would need less.
  EXPECT_EQ(viewer->getWidth(), std::max(names + 80, 100));
  URectCoords content;
  ASSERT_TRUE(viewer->getContentRect(content));
  EXPECT_EQ(content.width(), names + 80);
  EXPECT_EQ(content.height(), 16 * 16);
  window->removeSubview(scroll);
  // Takes the viewer with it, which has to happen before its informer is released.
  scroll->release();
  columned->release();
}

// Needs no window or fixture: the selection is tested on its own with a tree on the stack.
TEST(GTreeSelection, KeepsTheOrderOfAddingAndAnswersForTheEntriesData) {
  GTree tree("Root", nullptr, 0);
  CmString data("object");
  GTreeEntry* first = tree.addNamedEntry(tree.getRoot(), "first", -1);
  GTreeEntry* second = tree.addEntry(tree.getRoot(), &data, nullptr, -1);
  GTreeSelection selection;
  EXPECT_TRUE(selection.add(second));
  EXPECT_TRUE(selection.add(first));
  // An entry that is already selected and a null one are both refused, and the selection stays as
  // it was.
  EXPECT_FALSE(selection.add(first));
  EXPECT_FALSE(selection.add(nullptr));
  // The anchor is the entry added first and the moving end the one added last, whatever their
  // order in the tree.
  EXPECT_EQ(selection.getAnchor(), second);
  EXPECT_EQ(selection.getMovingEnd(), first);
  // An entry can be looked up by itself or by the data object it carries.
  EXPECT_TRUE(selection.contains(&data));
  EXPECT_TRUE(selection.contains(first));
  std::vector<CmObject*> objects;
  CmAutoDelete<CmIterator> it(selection.newIterator());
  while (!it->done()) objects.push_back(it->next());
  // Iterating gives the data object for an entry that has one and the entry itself otherwise.
  EXPECT_EQ(objects, (std::vector<CmObject*>{&data, first}));
  CmString absent("absent");
  EXPECT_FALSE(selection.remove(&absent));
  EXPECT_EQ(selection.count(), 2);
  EXPECT_TRUE(selection.remove(second));
  EXPECT_EQ(selection.count(), 1);
  // The copy has its own list, so emptying the original leaves it alone. With `second` removed
  // before, `first` has moved up to be the anchor, and the copy takes that over.
  GTreeSelection copy(selection);
  selection.removeAll();
  EXPECT_EQ(copy.count(), 1);
  EXPECT_EQ(copy.getAnchor(), first);
}

}  // namespace
}  // namespace native_window_test
