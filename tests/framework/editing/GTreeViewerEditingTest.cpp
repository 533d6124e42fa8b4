// The tree viewer's editing: renaming in place, the Edit commands with undo and redo through the
// edit controller's processor, drops onto rows from the viewer itself and from another viewer,
// the rubber band of a click-drag and expanding everything. Presses and keys run on the headless
// timeline.
#include "framework/editing/GTreeViewer.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/framework/ui/windows/DragScript.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace native_window_test {
namespace {

using Names = std::vector<std::string>;

// Names CmString data objects by their text, lets their renaming be refused, and refuses drops
// into the entry named `refusing`.
class EditInformer : public GTreeInformer {
 public:
  using GTreeInformer::GTreeInformer;
  // Anything that is not a CmString, null included, fails the cast and gets its name from the base
  // informer.
  const char* getObjectName(CmObject* object) override {
    auto* text = dynamic_cast<CmString*>(object);
    return text ? text->fText.text() : GTreeInformer::getObjectName(object);
  }
  // The request is noted before it can be refused, so `renamed` holds refused names too. An entry
  // without CmString data is agreed to, but nothing is written here.
  bool renameEntry(GTreeEntry* entry, const char* name) override {
    renamed.emplace_back(name);
    if (!allowRename) return false;
    if (auto* text = dynamic_cast<CmString*>(entry->getDataObject())) text->fText = name;
    return true;
  }
  // Answering true tells the viewer that the opening was taken care of, so it has no reason to go
  // on to another way of opening the entry.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override {
    (void)cell, (void)viewer;
    opened.push_back({entry, column, mode});
    return true;
  }
  struct Opened {
    GTreeEntry* entry;
    int32_t column;
    int32_t mode;
  };
  std::vector<Opened> opened;
  // The target has to be an entry for a refusal. A null object, or an informer without a tree,
  // lets the insertion through. The comparison is by name, so two entries of the same name would
  // both refuse.
  bool canInsert(CmObject* object, CmObject* target) override {
    auto* entry = dynamic_cast<GTreeEntry*>(target);
    return !(entry && object && getTree() && refusing == getTree()->getEntryName(entry));
  }
  std::string refusing;
  bool allowRename = true;
  // Holds the names in the order they were asked for, whatever the answer was.
  Names renamed;
};

// Sets up one tree, one informer and one window per test, with an edit controller whose history
// the tests read. Viewers made through makeViewer are noted in `viewers` and taken down by
// TearDown, so a test that releases one itself must also take it out of that list.
class GTreeViewerEditingTest : public NativeWindowTest {
 protected:
  // Root: A (A1, A2), B (B1), then the leaves L0 … L3.
  void SetUp() override {
    NativeWindowTest::SetUp();
    tree = new GTree("Root", nullptr, GTree::kSharesData);
    GTreeEntry* root = tree->getRoot();
    a = tree->addNamedEntry(root, "A", -1);
    a1 = tree->addNamedEntry(a, "A1", -1);
    tree->addNamedEntry(a, "A2", -1);
    b = tree->addNamedEntry(root, "B", -1);
    b1 = tree->addNamedEntry(b, "B1", -1);
    for (int32_t i = 0; i < 4; ++i) {
      GTreeEntry* leaf = tree->addNamedEntry(root, ("L" + std::to_string(i)).c_str(), -1);
      // Without this flag an entry cannot take children, which makes the L entries leaves: they
      // show no folder icon, and a drop on one has to look for a folder above it.
      leaf->setFlag(GTreeEntry::kMayHaveSubEntries, false);
      leaves.push_back(leaf);
    }
    informer = new EditInformer(tree, GTreeInformer::kCopyPaste);
    // Windows register their drop targets only while the converters run.
    ASSERT_TRUE(UConverter::startUp());
    window = new UDocWindow(URectCoords{100, 100, 500, 500}, 0, "Edits");
    window->open();
    edits = new GEditController;
    // The unit ties the viewers added to it to `edits`. Their Delete, Paste and Move steps
    // therefore land in the history that the tests inspect.
    unit = new GEditUnitController(edits);
    drain();
  }
  void TearDown() override {
    // The clipboard is one instance shared by the whole process, so what a copy test left there
    // would reach the next test. It is emptied while the tree and its entries still exist. The
    // qualified name calls UDataPackage's own removal without virtual dispatch.
    UClipboard::instance().UDataPackage::removeAll();
    // The viewers go first because they work on the informer and the tree, which are released
    // further down.
    for (GTreeViewer* viewer : viewers) {
      window->removeSubview(viewer);
      viewer->release();
    }
    window->close();
    drain();
    // Runs after the window is closed and its messages are handled, mirroring SetUp, where the
    // converters start before the window opens.
    UConverter::shutDown();
    unit->release();
    edits->release();
    informer->release();
    tree->release();
    NativeWindowTest::TearDown();
  }
  // `over` replaces the fixture's informer for this one viewer. A test that calls this in a loop
  // leaves the earlier viewers in the window until TearDown, all on the same tree, and the newest
  // one has the focus.
  GTreeViewer* makeViewer(uint32_t options, GTreeInformer* over = nullptr,
                          const URectCoords& frame = URectCoords{10, 10, 310, 330}) {
    auto* viewer = new GTreeViewer(frame, over ? over : informer, options);
    window->addSubview(viewer);
    unit->addView(viewer);
    controller->setFocusView(viewer);
    drain();
    viewers.push_back(viewer);
    return viewer;
  }
  // Drains the queue and runs an idle pass, which delivers what was posted.
  void settle() {
    drain();
    controller->onIdle(false);
    // The idle pass can queue messages of its own, for instance when it removes an edit control,
    // so the queue is emptied once more.
    drain();
  }
  // Sends an Edit command the way a menu would and returns the viewer's answer. With `test` the
  // message is "CanInterpret", which asks whether the command is available without carrying it
  // out.
  int32_t interpret(GTreeViewer& viewer, const char* name, bool test = false) {
    CmRef<GAction> action(new GAction("Edit", name));
    FMessage message(test ? "CanInterpret" : "Interpret");
    message.setObject("Action", action.get(), false);
    return viewer.handleMessage(message);
  }
  // Undo and redo go to the edit controller, not to a viewer, because the controller owns the
  // history. The answer 1 is checked here, so a step that could not be undone fails the test at
  // once.
  void undoOrRedo(const char* name) {
    CmRef<GAction> action(new GAction("Edit", name));
    FMessage message("Interpret");
    message.setObject("Action", action.get(), false);
    EXPECT_EQ(edits->handleMessage(message), 1);
  }
  // The cast is unchecked and relies on the edit controller handing out a GActionProcessor.
  GActionProcessor& history() { return *static_cast<GActionProcessor*>(edits->getActionProcessor()); }
  // Describes the step that Undo would take back next, or gives an empty string when the history
  // has none.
  std::string lastStep() {
    GAction* top = history().lastUndoAction();
    return top ? top->description().text() : "";
  }
  // newSelectionIterator hands out the entries themselves, which the cast depends on. The
  // selection's plain newIterator gives an entry's data object where it has one. The names come in
  // the order of selecting, not in row order.
  static Names selectedNames(GTreeViewer& viewer) {
    Names out;
    CmAutoDelete<CmIterator> it(viewer.getSelection()->newSelectionIterator());
    while (it && !it->done()) out.emplace_back(viewer.getTree()->getEntryName(static_cast<GTreeEntry*>(it->next())));
    return out;
  }
  // Lists the direct children in sibling order, not the deeper levels. It asks the entry's own
  // tree for the names, so it also works for an entry of a second tree.
  Names below(GTreeEntry* entry) const {
    Names out;
    for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
      const char* name = entry->getTree()->getEntryName(sub);
      // A std::string cannot be made from a null pointer, so an entry without a name is listed as
      // an empty string.
      out.emplace_back(name ? name : "");
    }
    return out;
  }
  // Types the text into the open edit and ends it with the key: Return commits, Escape cancels.
  void typeAndCommit(GTreeViewer& viewer, const char* text, uint32_t key = ui::VK_RETURN) {
    // A failed ASSERT leaves this helper but not the test that called it; the caller's next lines
    // still run.
    UTextEdit* edit = viewer.getEditControl();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->getCell().isEditing());
    ui::setWindowText(edit->getCell().getField(), text);
    hl::key(key);
    // The edit control is removed by a posted "ResetEditControl" message. Until the idle pass
    // delivers it, getEditControl would still return the old control.
    settle();
  }
  // Gives the middle of a 16-pixel row, at an x to the right of the short names used here, so the
  // point lies on the row but not on its text.
  UPointCoords onRow(GTreeViewer& viewer, int32_t index) const { return UPointCoords{200, viewer.rowTop(index) + 8}; }

  GTree* tree = nullptr;
  EditInformer* informer = nullptr;
  UDocWindow* window = nullptr;
  GEditController* edits = nullptr;
  GEditUnitController* unit = nullptr;
  GTreeEntry* a = nullptr;
  GTreeEntry* a1 = nullptr;
  GTreeEntry* b = nullptr;
  GTreeEntry* b1 = nullptr;
  // With the root hidden and A and B collapsed, leaves[i] is in row i + 2: A is row 0, B row 1 and
  // L0 row 2.
  std::vector<GTreeEntry*> leaves;
  std::vector<GTreeViewer*> viewers;
};

TEST_F(GTreeViewerEditingTest, RenamingTakesANewNameButTheSameOrAnEmptyTextChangesNothingAndRecordsNoStep) {
  struct Case {
    const char* typed;
    uint32_t key;
    const char* expected;
  };
  const Case cases[] = {
      {"A", ui::VK_RETURN, "A"},
      {"", ui::VK_RETURN, "A"},
      {"Alpha", ui::VK_RETURN, "Alpha"},
      {"Alpha", ui::VK_ESCAPE, "A"},  // cancelled
  };
  for (const Case& c : cases) {
    // The third case leaves the entry named "Alpha". Without this reset the cancelled case would
    // start from that name and could not show that "A" was kept.
    a->setName("A");
    GTreeViewer* viewer = makeViewer(0x2);
    viewer->selectRowAt(0, true);
    ASSERT_TRUE(viewer->startRename(a)) << c.typed;
    EXPECT_TRUE(viewer->isRenameOpen());
    typeAndCommit(*viewer, c.typed, c.key);
    EXPECT_STREQ(tree->getEntryName(a), c.expected) << c.typed;
    EXPECT_EQ(viewer->getEditControl(), nullptr) << c.typed << ": the reset removed the edit";
    EXPECT_FALSE(viewer->isRenameOpen());
    // The history stays empty in the "Alpha" case too, although the name did change: renaming in
    // place is not recorded as an undoable step.
    EXPECT_TRUE(history().getUndoStack().empty()) << c.typed;
    // The edit field had the keyboard focus while it was open. The viewer has to get it back, or
    // the keys that follow would go nowhere useful.
    EXPECT_EQ(controller->getFocusView(), viewer) << c.typed;
  }
}

TEST_F(GTreeViewerEditingTest, AnEntryWithADataObjectIsRenamedOnlyWhenTheInformerAgrees) {
  CmRef<CmString> text(new CmString("kick"));
  // The entry gets no name of its own. Its name is read from the data object through the
  // informer's getObjectName, so renaming it means changing the CmString.
  GTreeEntry* data = tree->addEntry(tree->getRoot(), text.get(), nullptr, -1);
  // The refusal comes first because an accepted renaming changes the text for good. In the other
  // order the refused case would find "snare" instead of "kick".
  for (const bool allow : {false, true}) {
    informer->allowRename = allow;
    GTreeViewer* viewer = makeViewer(0x2);
    ASSERT_TRUE(viewer->startRename(data));
    typeAndCommit(*viewer, "snare");
    EXPECT_STREQ(tree->getEntryName(data), allow ? "snare" : "kick");
  }
  // The informer was asked in both rounds. The refusal is its decision and not a check the viewer
  // makes beforehand.
  EXPECT_EQ(informer->renamed, (Names{"snare", "snare"}));
}

TEST_F(GTreeViewerEditingTest, RenamingIsRefusedForEntriesTheUserMayNotMove) {
  GTreeViewer* viewer = makeViewer(0x2);
  // The flag that governs moving also governs renaming: b is shown and could hold an edit, but
  // without kMovable startRename declines and opens nothing.
  b->setFlag(GTreeEntry::kMovable, false);
  EXPECT_FALSE(viewer->startRename(b));
  EXPECT_EQ(viewer->getEditControl(), nullptr);
  // Collapsing A takes A1's row away, so there is no cell in which an edit could be placed.
  tree->setExpanded(a, false);
  EXPECT_FALSE(viewer->startRename(a1)) << "a row that is not shown";
}

// Resets are posted, so one can arrive after the next edit has opened. The tag in the message
// tells which control it was meant for.
TEST_F(GTreeViewerEditingTest, AResetForAnEarlierEditControlIsIgnored) {
  GTreeViewer* viewer = makeViewer(0x2);
  ASSERT_TRUE(viewer->startRename(a));
  const int32_t earlier = viewer->getEditControl()->getTag();
  ASSERT_TRUE(viewer->startRename(b));
  UTextEdit* current = viewer->getEditControl();
  // Tags count downwards by one with each new edit control, so the second control differs from the
  // first even if it stands in the same place.
  EXPECT_EQ(current->getTag(), earlier - 1);
  FMessage late("ResetEditControl");
  late.setInt("Tag", earlier);
  // The late message still answers 1. It counts as handled although it changes nothing, so the
  // answer alone does not tell whether an edit was closed.
  EXPECT_EQ(viewer->handleMessage(late), 1);
  EXPECT_EQ(viewer->getEditControl(), current);
  FMessage reset("ResetEditControl");
  reset.setInt("Tag", current->getTag());
  EXPECT_EQ(viewer->handleMessage(reset), 1);
  EXPECT_EQ(viewer->getEditControl(), nullptr);
}

TEST_F(GTreeViewerEditingTest, APressOnTheNameOfTheSelectedEntryStartsRenamingAndAPressElsewhereTakesTheText) {
  GTreeViewer* viewer = makeViewer(0x2);
  const auto screen = [&](UPointCoords p) {
    // localToScreen changes its argument in place, so the lambda takes the point by value.
    viewer->localToScreen(p);
    return ui::Point{p.x, p.y};
  };
  // B's name starts at x 51 (6 of margin, 25 for one level, 20 for the icon), so x 55 is on its
  // text. The row alone would not do, because a press elsewhere on the selected row is not a press
  // on the name.
  const ui::Point onB = screen({55, viewer->rowTop(1) + 8});
  hl::click(onB);
  settle();
  EXPECT_EQ(viewer->getEditControl(), nullptr) << "the first press only selects";
  // Two quick clicks would count as a double click, which opens the folder. The pause makes the
  // second click a separate press on a row that is already selected.
  hl::wait(1000);  // no double click
  hl::click(onB);
  settle();
  ASSERT_NE(viewer->getEditControl(), nullptr);
  EXPECT_EQ(viewer->getRenameEntry(), b);
  ui::setWindowText(viewer->getEditControl()->getCell().getField(), "Bee");
  // Row 3 is L1. Pressing there ends the edit without Return, and the typed text is kept as with
  // Return.
  hl::click(screen({200, viewer->rowTop(3) + 8}));
  settle();
  EXPECT_EQ(viewer->getEditControl(), nullptr);
  EXPECT_STREQ(tree->getEntryName(b), "Bee");
}

TEST_F(GTreeViewerEditingTest, DeletingSelectsTheRowThatTookThePlaceOrNothingWhenNoRowIsLeft) {
  // `left` lists the root's children after the deletion and `selected` what the viewer has
  // selected by then. Deleting row 3 (L1) moves L2 up into row 3, so L2 is selected. Deleting row
  // 5 (L3) leaves no row 5, so the selection falls back to row 4, again L2.
  struct Case {
    const char* what;
    std::function<void(GTreeViewer&)> select;
    Names left;
    Names selected;
  };
  const Case cases[] = {
      {"the last row", [&](GTreeViewer& v) { v.selectRowAt(5, true); }, {"A", "B", "L0", "L1", "L2"}, {"L2"}},
      {"a middle row", [&](GTreeViewer& v) { v.selectRowAt(3, true); }, {"A", "B", "L0", "L2", "L3"}, {"L2"}},
      {"every row", [&](GTreeViewer& v) { v.selectAll(true); }, {}, {}},
  };
  // Lets "every row" really select all six rows; without the flag selectAll keeps to one level of
  // the tree.
  informer->setFlags(GTreeInformer::kMixedLevels);
  for (const Case& c : cases) {
    GTreeViewer* viewer = makeViewer(0x2 | 0x10);
    c.select(*viewer);
    // Asking first also shows that "CanInterpret" deletes nothing, since the command that follows
    // still finds its selection.
    EXPECT_EQ(interpret(*viewer, "Delete", true), 1) << c.what;
    EXPECT_EQ(interpret(*viewer, "Delete"), 1) << c.what;
    EXPECT_EQ(below(tree->getRoot()), c.left) << c.what;
    EXPECT_EQ(selectedNames(*viewer), c.selected) << c.what;
    EXPECT_EQ(lastStep(), "Remove") << c.what;
    // Puts the entries back for the next case, whose row numbers count on all six children of the
    // root.
    undoOrRedo("Undo");
    EXPECT_EQ(below(tree->getRoot()).size(), 6u) << c.what;
    settle();
  }
  GTreeViewer* viewer = makeViewer(0x2);
  viewer->getSelection()->removeAll();
  // 0 means that the command is known but not available at the moment.
  EXPECT_EQ(interpret(*viewer, "Delete", true), 0) << "an empty selection";
}

TEST_F(GTreeViewerEditingTest, ASelectionUnderTwoParentsOneOfThemLoadedByTheInformerDeletesNothing) {
  // kLoaded marks B's children as supplied by the informer, unlike A's, which belong to the tree
  // alone. Deleting works differently for the two kinds, so a selection that mixes them is turned
  // down as a whole.
  b->setFlag(GTreeEntry::kLoaded, true);
  informer->setFlags(GTreeInformer::kMixedLevels);
  // Both orders are tried because the selection keeps the order of adding. The outcome must not
  // depend on which parent is met first.
  for (const bool loadedFirst : {false, true}) {
    GTreeViewer* viewer = makeViewer(0x2 | 0x10);
    tree->setExpanded(a, true);
    tree->setExpanded(b, true);
    GSelection* selection = viewer->getSelection();
    selection->removeAll();
    selection->add(loadedFirst ? b1 : a1);
    selection->add(loadedFirst ? a1 : b1);
    // The command answers 1 although nothing is removed, so the tree itself has to be checked.
    EXPECT_EQ(interpret(*viewer, "Delete"), 1);
    EXPECT_EQ(below(a), (Names{"A1", "A2"})) << loadedFirst;
    EXPECT_EQ(below(b), Names{"B1"}) << loadedFirst;
    EXPECT_TRUE(history().getUndoStack().empty());
  }
}

TEST_F(GTreeViewerEditingTest, EntriesUnderALoadedFolderAreRemovedDirectlyWithoutAStep) {
  b->setFlag(GTreeEntry::kLoaded, true);
  GTreeViewer* viewer = makeViewer(0x2);
  tree->setExpanded(b, true);
  // Focusing the entry also selects it, and the selection is what Delete works on.
  ASSERT_TRUE(viewer->setFocusEntry(b1, false, false));
  EXPECT_EQ(interpret(*viewer, "Delete"), 1);
  EXPECT_TRUE(below(b).empty());
  // Removing loaded children goes around the action processor, so Undo has nothing to bring back.
  // Compare B1's deletion in the undo test below, where B is not loaded and a "Remove" step is
  // recorded.
  EXPECT_TRUE(history().getUndoStack().empty());
}

TEST_F(GTreeViewerEditingTest, SelectAllIsOnlyOfferedWithMultipleSelection) {
  // `test` is the answer to "CanInterpret" and `done` the answer to the command itself. Select All
  // answers 2 when it runs, not 1. With multiple selection all six rows end up selected, without
  // it the one row chosen before stays.
  struct Case {
    uint32_t options;
    int32_t test;
    int32_t done;
  };
  informer->setFlags(GTreeInformer::kMixedLevels);  // every row, not one level
  for (const Case& c : {Case{0x2, 0, 0}, Case{0x2 | 0x10, 1, 2}}) {
    GTreeViewer* viewer = makeViewer(c.options);
    viewer->selectRowAt(2, true);
    EXPECT_EQ(interpret(*viewer, "Select All", true), c.test) << c.options;
    EXPECT_EQ(interpret(*viewer, "Select All"), c.done) << c.options;
    EXPECT_EQ(viewer->getSelection()->count(), c.done ? 6 : 1) << c.options;
    // Select None needs no multiple selection, only a selection that is not empty. Once it has
    // run, it is no longer offered.
    EXPECT_EQ(interpret(*viewer, "Select None", true), 1);
    EXPECT_EQ(interpret(*viewer, "Select None"), 1);
    EXPECT_EQ(interpret(*viewer, "Select None", true), 0);
  }
}

TEST_F(GTreeViewerEditingTest, CopyAndPasteNeedTheInformersClipboardFlagAndAFocusEntry) {
  // The expected answers tell two refusals apart: -1 when the command does not apply at all (no
  // clipboard flag, or no focus entry to paste into) and 0 when there is merely nothing selected.
  struct Case {
    const char* what;
    uint32_t informerFlags;
    bool focus;
    int32_t copy;
    int32_t paste;
  };
  const Case cases[] = {
      {"allowed", GTreeInformer::kCopyPaste, true, 1, 1},
      {"no clipboard", 0, true, -1, -1},
      {"no focus", GTreeInformer::kCopyPaste, false, 1, -1},
  };
  for (const Case& c : cases) {
    informer->setFlags(c.informerFlags);
    GTreeViewer* viewer = makeViewer(0x2);
    viewer->selectRowAt(2, true);
    EXPECT_EQ(interpret(*viewer, "Copy"), c.copy) << c.what;
    // The focus is taken away after the copy, so that Copy still has its selection and this case
    // shows what Paste alone needs.
    if (!c.focus) viewer->setFocusEntry(nullptr, false, false);
    // Paste is only asked about and not carried out, so the tree stays the same from case to case.
    EXPECT_EQ(interpret(*viewer, "Paste", true), c.paste) << c.what;
  }
  informer->setFlags(GTreeInformer::kCopyPaste);
  GTreeViewer* viewer = makeViewer(0x2);
  viewer->getSelection()->removeAll();
  EXPECT_EQ(interpret(*viewer, "Copy", true), 0) << "an empty selection";
}

TEST_F(GTreeViewerEditingTest, OpenAsksTheInformerToOpenTheFocusEntryInMode4UnlessItForbidsOpening) {
  struct Case {
    uint32_t informerFlags;
    bool focus;
    int32_t answer;
    size_t opened;
  };
  for (const Case& c : {Case{0, true, 1, 1}, Case{GTreeInformer::kNoOpen, true, 0, 0}, Case{0, false, 0, 0}}) {
    informer->opened.clear();
    informer->setFlags(c.informerFlags);
    GTreeViewer* viewer = makeViewer(0x2);
    // With a null entry the viewer has no focus entry, so there is nothing to open and the answer
    // is 0.
    viewer->setFocusEntry(c.focus ? b : nullptr, false, false);
    EXPECT_EQ(interpret(*viewer, "Open", true), c.answer);
    EXPECT_EQ(interpret(*viewer, "Open"), c.answer);
    // Two messages were sent, yet the informer was called at most once: "CanInterpret" must not
    // open anything. The ASSERT also guards the access to opened[0] below.
    ASSERT_EQ(informer->opened.size(), c.opened);
    if (c.opened) {
      EXPECT_EQ(informer->opened[0].entry, b);
      // The command passes mode 4, whereas the Return key passes mode 0. An informer can tell from
      // this what asked for the opening.
      EXPECT_EQ(informer->opened[0].mode, 4);
      // The opened entry is noted as the rename entry although the viewer itself opened no edit
      // control.
      EXPECT_EQ(viewer->getRenameEntry(), b);
    }
  }
}

// Each edit is one step of the controller's history, undone and redone there.
TEST_F(GTreeViewerEditingTest, DeleteMovePasteAndNewFolderAreUndoneAndRedoneThroughTheControllersProcessor) {
  // `step` is the description expected in the history, `folder` the entry whose children are
  // compared, and `after` its children once the edit is done.
  struct Case {
    const char* step;
    std::function<void(GTreeViewer&)> edit;
    GTreeEntry* folder;
    Names after;
  };
  // Plays a drag inside one viewer without the mouse: the focused entry becomes the selection, the
  // pack carries it with this viewer as its source, and dragOver picks the target before drop.
  // Because the source is the same tree, the answer is kMoved.
  const auto dragOnto = [&](GTreeViewer& v, GTreeEntry* moved, int32_t row) {
    v.setFocusEntry(moved, false, false);
    CmRef<UDragPack> pack(new UDragPack(v.getSelection(), &v, 0));
    EXPECT_TRUE(v.dragOver(onRow(v, row), pack.get()));
    EXPECT_EQ(v.drop(onRow(v, row), pack.get()), UDragPack::kMoved);
  };
  const Case cases[] = {
      {"Remove", [&](GTreeViewer& v) { v.setFocusEntry(b1, false, false), interpret(v, "Delete"); }, b, {}},
      {"Move", [&](GTreeViewer& v) { dragOnto(v, leaves[0], 1); }, b, {"B1", "L0"}},
      {"Insert",
       [&](GTreeViewer& v) {
         v.setFocusEntry(leaves[1], false, false);
         EXPECT_EQ(interpret(v, "Copy"), 1);
         v.setFocusEntry(b, false, false);
         EXPECT_EQ(interpret(v, "Paste"), 1);
       },
       b, {"B1", "L1"}},
      {"Create Folder", [&](GTreeViewer& v) { EXPECT_NE(v.newFolder(b), nullptr); }, b, {"B1", "New Folder"}},
  };
  // Sorting takes the order of siblings out of the comparison, so that it checks which entries the
  // root has and not where they stand.
  const auto sortedBelow = [&](GTreeEntry* entry) {
    Names names = below(entry);
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Case& c : cases) {
    GTreeViewer* viewer = makeViewer(0x2);
    const Names before = below(c.folder);
    const Names top = sortedBelow(tree->getRoot());
    c.edit(*viewer);
    EXPECT_EQ(below(c.folder), c.after) << c.step;
    EXPECT_EQ(lastStep(), c.step);
    undoOrRedo("Undo");
    EXPECT_EQ(below(c.folder), before) << c.step;
    EXPECT_EQ(sortedBelow(tree->getRoot()), top) << c.step;  // a moved entry comes back last
    undoOrRedo("Redo");
    EXPECT_EQ(below(c.folder), c.after) << c.step;
    // The second undo follows the redo, so the next case starts from the same entries as this one.
    undoOrRedo("Undo");
    settle();
    // Drops the undone step as well, so that lastStep in the next case can only report that case's
    // own edit.
    history().clear();
  }
}

TEST_F(GTreeViewerEditingTest, ANewFolderIsSelectedAndRenamedInPlace) {
  GTreeViewer* viewer = makeViewer(0x2);
  GTreeEntry* made = viewer->newFolder(b);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(viewer->getFocusEntry(), made);
  EXPECT_EQ(viewer->getRenameEntry(), made);
  // The typed text replaces the "New Folder" the entry was created with. The edit is already open
  // here, because newFolder starts it itself.
  typeAndCommit(*viewer, "Kits");
  EXPECT_EQ(below(b), (Names{"B1", "Kits"}));
}

TEST_F(GTreeViewerEditingTest, ADraggedEntryLandsOnTheNearestAcceptingRowAboveUnlessOnlyTheRowUnderThePointerCounts) {
  struct Case {
    const char* what;
    uint32_t options;
    const char* refusing;
    int32_t answer;
    const char* parent;  // where L1 ends up; empty: it stays
  };
  // Rows: A 0, B 1, L0 2, L1 3, L2 4, L3 5; L1 is dropped on L0, a leaf, which takes nothing.
  const Case cases[] = {
      {"onto B above", 0x2, "", 1, "B"},
      {"B refuses: onto A", 0x2, "B", 1, "A"},
      {"only the row under the pointer", 0x2 | 0x10000, "", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string parent = c.parent;
    // An empty `parent` gives null here: no drop target is expected, and L1 has to stay under the
    // root.
    GTreeEntry* expected = parent == "A" ? a : parent == "B" ? b : nullptr;
    informer->refusing = c.refusing;
    GTreeViewer* viewer = makeViewer(c.options);
    viewer->setFocusEntry(leaves[1], false, false);
    CmRef<UDragPack> pack(new UDragPack(viewer->getSelection(), viewer, 0));
    EXPECT_EQ(viewer->dragOver(onRow(*viewer, 2), pack.get()), c.answer == 1) << c.what;
    EXPECT_EQ(viewer->getDropTarget(), expected) << c.what;
    EXPECT_EQ(viewer->drop(onRow(*viewer, 2), pack.get()), c.answer) << c.what;
    EXPECT_EQ(leaves[1]->getParentEntry(), expected ? expected : tree->getRoot()) << c.what;
    // Dropping clears the target whether or not anything was moved; otherwise its highlight would
    // stay on the row.
    EXPECT_EQ(viewer->getDropTarget(), nullptr) << c.what;
    // A refused drop recorded no step, so there would be nothing to undo.
    if (c.answer) undoOrRedo("Undo");
    settle();
  }
}

TEST_F(GTreeViewerEditingTest, DraggingARowByItsNameWithTheMouseMovesItOntoTheRowBelowThePointer) {
  GTreeViewer* viewer = makeViewer(0x2);
  const auto screen = [&](UPointCoords p) {
    viewer->localToScreen(p);
    return ui::Point{p.x, p.y};
  };
  // L1's name (row 3) starts at x 31; B is row 1.
  const ui::Point start = screen({35, viewer->rowTop(3) + 8});
  hl::moveTo(start);
  hl::press();
  hl::wait(20);
  // The first move stays on L1's own row and only travels far enough to turn the press into a
  // drag. The pointer goes up to B after that.
  hl::moveTo(ui::Point{start.x + 6, start.y});
  hl::wait(20);
  hl::moveTo(screen({60, viewer->rowTop(1) + 6}));
  hl::wait(20);
  // A second move within B's row gives the running drag one more pointer position over the target
  // before the button is released.
  hl::moveTo(screen({60, viewer->rowTop(1) + 8}));
  hl::wait(20);
  hl::release();
  settle();
  EXPECT_EQ(leaves[1]->getParentEntry(), b);
  EXPECT_EQ(lastStep(), "Move");
  // The target is kept by the informer as well as the viewer, and both it and the active pack have
  // to be gone once the drag is over.
  EXPECT_EQ(informer->getDropTarget(), nullptr);
  EXPECT_EQ(UDragPack::getActive(), nullptr);
}

TEST_F(GTreeViewerEditingTest, ARightPressForTheContextMenuSelectsTheUnselectedRowUnderIt) {
  // The answer is 0 in all three cases: the viewer adjusts its selection but does not claim the
  // message, which leaves the menu itself to others.
  struct Case {
    int32_t buttons;
    int32_t row;
    int32_t answer;
    Names selected;
  };
  const Case cases[] = {
      {UControllerFacade::kSecondaryButton, 3, 0, {"L1"}},
      {UControllerFacade::kSecondaryButton, 2, 0, {"L0"}},  // already selected: nothing changes
      {UControllerFacade::kPrimaryButton, 3, 0, {"L0"}},
  };
  for (const Case& c : cases) {
    GTreeViewer* viewer = makeViewer(0x2);
    viewer->selectRowAt(2, true);
    drag_script::DragController script;
    // The viewer reads the pressed button from the controller and not from the message. Only the
    // secondary button changes the selection, so the primary press on row 3 leaves L0 selected.
    script.eventButtons = c.buttons;
    UPoint where(UPointCoords{60, viewer->rowTop(c.row) + 4});
    FMessage menu("ContextMenu");
    menu.setObject("Where", &where, false);
    EXPECT_EQ(viewer->handleMessage(menu), c.answer);
    EXPECT_EQ(selectedNames(*viewer), c.selected) << c.buttons << " on row " << c.row;
  }
}

TEST_F(GTreeViewerEditingTest, ADropFromAnotherViewerInsertsCopiesAndAnswers2) {
  GTree* other = new GTree("Other", nullptr, GTree::kSharesData);
  CmRef<CmString> text(new CmString("kick"));
  GTreeEntry* withData = other->addEntry(other->getRoot(), text.get(), nullptr, -1);
  GTreeEntry* named = other->addNamedEntry(other->getRoot(), "Loops", -1);
  // This tree needs an informer of its own, and its viewer is placed to the right of the other
  // one, at x 320 … 390.
  auto* otherInformer = new EditInformer(other, 0);
  GTreeViewer* source = makeViewer(0x2 | 0x10, otherInformer, URectCoords{320, 10, 390, 200});
  GTreeViewer* viewer = makeViewer(0x2);
  struct Case {
    GTreeEntry* dragged;
    Names under;
  };
  // One entry carries a data object and the other just a name, because the copy has to take over
  // whichever of the two its source has.
  for (const Case& c : {Case{withData, {"B1", "kick"}}, Case{named, {"B1", "Loops"}}}) {
    source->setFocusEntry(c.dragged, false, false);
    CmRef<UDragPack> pack(new UDragPack(source->getSelection(), source, 0));
    EXPECT_TRUE(viewer->dragOver(onRow(*viewer, 1), pack.get()));
    EXPECT_EQ(viewer->drop(onRow(*viewer, 1), pack.get()), UDragPack::kCopied);
    EXPECT_EQ(below(b), c.under);
    EXPECT_EQ(below(other->getRoot()), (Names{"kick", "Loops"})) << "the source keeps its entries";
    EXPECT_EQ(lastStep(), "Insert");
    // Leaves B with B1 alone, so that the second case and the drop after the loop start from the
    // same children.
    undoOrRedo("Undo");
    EXPECT_EQ(below(b), Names{"B1"});
  }
  GTreeEntry* copy = nullptr;
  source->setFocusEntry(withData, false, false);
  CmRef<UDragPack> pack(new UDragPack(source->getSelection(), source, 0));
  viewer->dragOver(onRow(*viewer, 1), pack.get());
  viewer->drop(onRow(*viewer, 1), pack.get());
  // New entries are appended, so the copy is B's last child.
  copy = b->getLastSubEntry();
  EXPECT_EQ(copy->getDataObject(), text.get()) << "the same data object, in an entry of this tree";
  // The source viewer is released here, before its informer and tree. Taking it out of `viewers`
  // keeps TearDown from removing and releasing it a second time.
  window->removeSubview(source);
  source->release();
  viewers.erase(std::find(viewers.begin(), viewers.end(), source));
  otherInformer->release();
  other->release();
}

TEST_F(GTreeViewerEditingTest, ReleasingBelowTheLastRowDropsNothingThoughTheRootIsShownAsTheTarget) {
  GTreeViewer* viewer = makeViewer(0x0);  // the root has row 0
  viewer->setFocusEntry(leaves[3], false, false);
  CmRef<UDragPack> pack(new UDragPack(viewer->getSelection(), viewer, 0));
  // rowTop of the row count is the first pixel under the last row. Another 20 pixels down there is
  // no row at all.
  const UPointCoords belowRows{40, viewer->rowTop(viewer->getRowCount()) + 20};
  // dragOver refuses while the root is nevertheless noted as the target, so getDropTarget alone
  // does not say that a drop would be accepted.
  EXPECT_FALSE(viewer->dragOver(belowRows, pack.get()));
  EXPECT_EQ(viewer->getDropTarget(), tree->getRoot());
  window->invalidateAll();
  drain();
  const ui::Surface shot = hl::capture(window->getHandle());
  // Row 0's name starts at 6 + 20 in the viewer, which lies at 10, 10 in the window.
  EXPECT_EQ(shot.rgbAt(10 + 6 + 20 + 2, 10 + viewer->rowTop(0) + 1) & 0xFFFFFF, informer->getStyle().dragColor.toRgb());
  EXPECT_EQ(viewer->drop(belowRows, pack.get()), 0);
  EXPECT_EQ(leaves[3]->getParentEntry(), tree->getRoot());
  EXPECT_EQ(below(tree->getRoot()).size(), 6u);
  EXPECT_TRUE(history().getUndoStack().empty());
  EXPECT_EQ(viewer->getDropTarget(), nullptr);
}

TEST_F(GTreeViewerEditingTest, TheRowADragWouldDropOnIsHighlightedAsTheGolden) {
  // Fixed colours make the picture independent of the colours set up on the machine.
  informer->getStyle().dragColor = UColor(0xF0C040u);
  informer->getStyle().selectionBackground = UColor(0x3060C0u);
  informer->getStyle().selectionColor = UColor(0xFFFFFFu);
  // At 0, 0 the viewer's coordinates are also the window's, so the top left 160 × 120 pixels of
  // the capture are the viewer. With A expanded L1 is in row 5, at 6 + 5 × 16 = 86 … 102, so the
  // selected row is in the picture too.
  GTreeViewer* viewer = makeViewer(0x2, nullptr, URectCoords{0, 0, 160, 120});
  tree->setExpanded(a, true);
  a1->setFlag(GTreeEntry::kMayHaveSubEntries, false);
  viewer->setFocusEntry(leaves[1], false, false);
  CmRef<UDragPack> pack(new UDragPack(viewer->getSelection(), viewer, 0));
  // Over A1, a leaf: the drop would go into A, its folder above.
  ASSERT_TRUE(viewer->dragOver(onRow(*viewer, 1), pack.get()));
  ASSERT_EQ(viewer->getDropTarget(), a);
  window->invalidateAll();
  drain();
  const ui::Surface shot = hl::capture(window->getHandle());
  ui::Surface part = ui::Surface::make(160, 120, 32, false, {}, 32);
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 160; ++x) part.setValue(x, y, shot.rgbAt(x, y) & 0xFFFFFF);
  EXPECT_TRUE(ui_test::matchesGolden(part, "editing/tree_drop_target", 0, 0.0));
  // Leaving must take the highlight back without a drop, or it would remain after the pointer has
  // gone.
  viewer->dragLeave(onRow(*viewer, 1), pack.get());
  EXPECT_EQ(viewer->getDropTarget(), nullptr);
}

TEST_F(GTreeViewerEditingTest, TheRubberBandFollowsTheClickDragAndLeavesNothingBehind) {
  // The band inverts what lies under it, so on white its edges are exactly black.
  informer->getStyle().setBrushColor(UColor::kWhite);
  GTreeViewer* viewer = makeViewer(0x2 | 0x10 | 0x200);
  window->invalidateAll();
  drain();
  drag_script::DragController script;
  const auto screen = [&](UPointCoords p) {
    viewer->localToScreen(p);
    return p;
  };
  const UPointCoords press{200, viewer->rowTop(2) + 4};
  const UPointCoords end{260, viewer->rowTop(4) + 10};
  // The pointer rests on the end point for the last three steps. The picture is taken before step
  // 4, by which time the band has been drawn up to that point.
  script.steps = {{screen(press)}, {screen({230, viewer->rowTop(3) + 6})}, {screen(end)}, {screen(end)}, {screen(end)}};
  std::vector<uint32_t> cornerAtStep;
  script.beforeStep = [&](size_t step) {
    if (step != 4) return;
    // The three pixels lie on the right edge, on the bottom edge and just inside both. With the
    // viewer at 10, 10 and the end at (260, 70 + 10), the corner is (270, 90) in the window, so
    // they are (269, 87), (267, 89) and (267, 87).
    const ui::Surface shot = hl::capture(window->getHandle());
    UPointCoords corner{end.x, end.y};
    viewer->localToWindow(corner);
    cornerAtStep.push_back(shot.rgbAt(corner.x - 1, corner.y - 3) & 0xFFFFFF);
    cornerAtStep.push_back(shot.rgbAt(corner.x - 3, corner.y - 1) & 0xFFFFFF);
    cornerAtStep.push_back(shot.rgbAt(corner.x - 3, corner.y - 3) & 0xFFFFFF);
  };
  const ui::Surface before = hl::capture(window->getHandle());
  script.mouse = screen(press);
  // mouseDown follows the whole scripted drag and returns after its last step, so the selection
  // can be checked right away.
  EXPECT_TRUE(viewer->mouseDown(press));
  EXPECT_EQ(selectedNames(*viewer), (Names{"L0", "L1", "L2"}));
  // While the button was held the band's right and bottom edges were drawn inverted at the pointer.
  EXPECT_EQ(cornerAtStep, (std::vector<uint32_t>{0x000000, 0x000000, 0xFFFFFF}));
  drain();
  UPointCoords corner{end.x, end.y};
  viewer->localToWindow(corner);
  const ui::Surface after = hl::capture(window->getHandle());
  EXPECT_EQ(after.rgbAt(corner.x - 1, corner.y - 3), before.rgbAt(corner.x - 1, corner.y - 3)) << "the band is gone";
}

// Two columns: the names and a second one the header may sort by.
class ColumnsInformer final : public EditInformer {
 public:
  using EditInformer::EditInformer;
  // The list as a whole has to be made sortable besides its columns. The second column gets the
  // number 1, from which its sort key is derived.
  bool setupColumns(CmObject*, UColumnList* list, int32_t) override {
    list->addColumn(120, "Name", 40)->setSortable(true);
    list->addColumn(80, "Size")->setNumber(1);
    list->columnAt(1)->setSortable(true);
    list->setSortable(true);
    return true;
  }
};

TEST_F(GTreeViewerEditingTest, SortingByAHeaderColumnGivesTheRootItsSortKeyAndTheComplementDescending) {
  CmRef<ColumnsInformer> columned(new ColumnsInformer(tree, 0));
  GTreeViewer* viewer = makeViewer(0x2, columned.get());
  UColumnList* columns = viewer->getColumns();
  ASSERT_NE(columns, nullptr);
  columns->sortBy(1);
  // Column number 1 gives the key 2, one more than the number. Descending order uses the
  // complement, ~2 = -3, so the sign tells the direction.
  EXPECT_EQ(tree->getRoot()->getSortKey(), 2);
  EXPECT_EQ(a->getSortKey(), 2) << "the whole tree re-sorts by it";
  columns->sortBy(1);  // the same column again: descending
  EXPECT_EQ(tree->getRoot()->getSortKey(), ~2);
  // The informer is held by a local reference that ends with the test, before TearDown. The viewer
  // has to go now, and pop_back removes it from the list, where it is the last one made.
  window->removeSubview(viewer);
  viewer->release();
  viewers.pop_back();
}

TEST_F(GTreeViewerEditingTest, ExpandAllOpensEveryFolderAndCollapsingLeavesTheRootOpen) {
  GTreeViewer* viewer = makeViewer(0x2);
  viewer->expandAll(true);
  EXPECT_TRUE(a->isExpanded() && b->isExpanded());
  // The six children of the root, plus A1 and A2 under A and B1 under B.
  EXPECT_EQ(viewer->getRowCount(), 9);
  viewer->expandAll(false);
  EXPECT_FALSE(a->isExpanded() || b->isExpanded());
  // With the hidden root collapsed the viewer would show no rows at all, so expandAll(false)
  // spares it.
  EXPECT_TRUE(tree->getRoot()->isExpanded());
  EXPECT_EQ(viewer->getRowCount(), 6);
}

}  // namespace
}  // namespace native_window_test
