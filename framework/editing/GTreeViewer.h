// GTreeViewerBase: a GTree shown as 16-pixel rows; the informer answers every question about the
// data (names, icons, brushes, permissions). GTreeViewer shows the whole tree with indentation,
// dotted tree lines and expander boxes, and moves through it with the mouse and the keys.
// GTreeSelection holds the selected entries in the order they were added: the first is the
// anchor of a range, the last its moving end. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/editing/GViewer.h"
#include "framework/ui/widgets/UKeySelector.h"

class FMessage;
class GAction;
class GActionProcessorBase;
class GTree;
class GTreeEntry;
class GTreeIterator;
class GTreeMacroCommand;
class UColumnList;
class UDragPack;
class UDrawPort;
class URubberBand;
class UTextEdit;

// A row among the visible rows: its number, its entry's depth and its entry; locateRow completes
// whichever of index and entry is missing.
struct TreeRow {
  int32_t index = -1;
  int32_t depth = 0;
  GTreeEntry* entry = nullptr;
};

class GTreeSelection : public GSelection {
  CM_DECLARE_CLASS_NAME(GTreeSelection, GSelection)

 public:
  explicit GTreeSelection(GViewer* owner = nullptr) : GSelection(owner) {}
  GTreeSelection(const GTreeSelection& other);

  // Refuses null, and while notifying an entry already held.
  bool add(CmObject* entry) override;
  bool remove(CmObject* entry) override;
  bool remove(CmIterator& iterator) override;
  void removeAll() override;
  // An entry held, or the data object of one.
  bool contains(const CmObject* object) const override;
  CmObject* at(int32_t index) const override { return entries.at(index); }
  // The objects the entries stand for: their data objects, else the entries.
  CmIterator* newIterator() const override;
  // The entries themselves.
  CmIterator* newSelectionIterator() const override { return entries.newIterator(); }

  GTreeEntry* getAnchor() const;
  GTreeEntry* getMovingEnd() const;
  bool containsEntry(const GTreeEntry* entry) const { return entries.contains(entry); }

 private:
  CmLinkedList entries;  // mode 0: no references
};

class GTreeViewerBase : public GViewer, public KeySelectorClient {
  CM_CLASS_NAME_OPERATIONS(GTreeViewerBase, GViewer)
  // A viewer is registered with its informer and tree for its whole life: not copied.
  CmObject* clone() const override { return nullptr; }

 public:
  enum TreeFlag : uint32_t {
    kShowLeaves = 0x1,  // stored inverted from the caller's "hide leaves"
    kHideRoot = 0x2,
    kFullyExpanded = 0x8,
    kMultiSelect = 0x10,
    kNoIcons = 0x20,
    kColumnLines = 0x40,
    kGridLines = 0x80,
    kColumnsEndAtLast = 0x100,
    kRubberSelect = 0x200,
    kDefaultButton = 0x400,
    kTypeAhead = 0x800,
    kClickWithoutTracking = 0x1000,
    kWholeRowIsText = 0x2000,
    kTransparent = 0x4000,
    kHover = 0x8000,
    kDropOnRowOnly = 0x10000,
    // A drop that no row takes lands in the folder the viewer lists (folder viewers only).
    kDropInShownFolder = 0x20000,
    kCellMove = 0x40000,
  };
  static constexpr int32_t kRowHeight = 16;
  static constexpr int32_t kIndent = 25;
  static constexpr int32_t kIconWidth = 20;

  // Retains the informer and registers with it and its tree.
  GTreeViewerBase(const URectCoords& frame, GTreeInformer* informer, uint32_t treeFlags);
  GTreeViewerBase(const GTreeViewerBase&) = delete;
  ~GTreeViewerBase() override;

  GTree* getTree() const;
  GTreeInformer* getInformer() const { return informer; }
  uint32_t getTreeFlags() const { return treeFlags; }
  // Options a view's owner adds after construction (a folder list made transparent, say).
  void addTreeFlags(uint32_t bits) { treeFlags |= bits; }
  GTreeEntry* getFocusEntry() const { return focusEntry; }
  void setMargins(int32_t left, int32_t top) { leftMargin = left, topMargin = top; }
  int32_t getLeftMargin() const { return leftMargin; }
  int32_t getTopMargin() const { return topMargin; }
  GTreeSelection* getTreeSelection() { return static_cast<GTreeSelection*>(getSelection()); }
  // The header's columns, or null when the informer declares none.
  UColumnList* getColumns() const { return columns; }
  // Retains and observes the list (null: none); the first column is not sortable.
  void setColumns(UColumnList* list);
  // The column number under a viewer x: 0 without columns.
  int32_t columnAtX(int32_t x) const;

  // --- Rows ------------------------------------------------------------------------------------
  // A new walk over the visible rows, positioned at row 0 (a hidden root is passed over).
  virtual GTreeIterator* newRowIterator() const;
  bool locateRow(TreeRow& row) const;
  virtual int32_t getRowCount() const;
  virtual int32_t rowTop(int32_t index) const { return index * kRowHeight + topMargin; }
  virtual int32_t rowAt(int32_t y) const { return (y - topMargin) / kRowHeight; }
  virtual bool getRowRect(const TreeRow& row, URectCoords& out) const;
  int32_t rowOfEntry(GTreeEntry* entry) const;
  // The entry's left edge: depth × 25 + left margin.
  int32_t entryLeft(int32_t depth) const { return depth * kIndent + leftMargin; }
  int32_t iconWidthOf(GTreeEntry* entry) const;
  bool entryAtPoint(const UPointCoords& where, GTreeEntry*& entry, int32_t& index) const;
  // Over every row (a hidden root included): the widest entry's right edge and the rows' height.
  using UView::getContentRect;
  virtual bool getContentRect(URectCoords& out) const;
  // The frame becomes the content's size, never smaller than the enclosing view.
  void updateContentSize(bool fullWidth, bool withHeight);

  // --- Selection and focus ---------------------------------------------------------------------
  virtual bool selectRow(TreeRow& row, bool scroll);
  virtual bool setFocusEntry(GTreeEntry* entry, bool closeOld, bool scroll);
  virtual bool markRowSelected(TreeRow& row, const URectCoords& rect, bool exclusive) = 0;
  virtual bool unmarkRowSelected(TreeRow& row, const URectCoords& rect) = 0;
  virtual void selectAll(bool select);
  bool selectRowAt(int32_t index, bool select);
  // One entry becomes the focus; several are selected, the first focused.
  void selectEntries(const CmContainer& entries, bool scroll);
  // The entries of the objects, with the tree collapsed to show just them.
  void selectObjects(const CmContainer& objects);
  virtual void redrawRow(const TreeRow& row, bool erase, bool fromKeyboard) = 0;
  void redrawEntry(GTreeEntry* entry, bool erase, bool fromKeyboard);
  virtual void horizontalKey(bool isLeft) { (void)isLeft; }
  virtual void activateFocus() = 0;
  virtual void selectParent() = 0;
  void makeRowVisible(int32_t index);
  // Moves the enclosing scroll view's vertical value straight to the row, without the gliding of
  // makeRowVisible; answers whether the value changed.
  bool scrollRowIntoView(int32_t index);
  // Expands or collapses every entry, then reports the tree changed.
  void expandAll(bool expand);

  // --- Editing (GTreeViewerEditing.cpp) ----------------------------------------------------------
  // Renaming in place: a text edit over the entry's row. False when the row is not shown or the
  // entry may not be renamed.
  bool startRename(GTreeEntry* entry);
  bool beginRename(GTreeEntry* entry, const URectCoords& rowRect);
  // Ends the open edit (its typed text is taken first) and installs the given one (null: none).
  void setEditControl(UTextEdit* control);
  UTextEdit* getEditControl() const { return editControl; }
  GTreeEntry* getRenameEntry() const { return renameEntry; }
  // The text of an edit the viewer opened is still to be taken.
  bool isRenameOpen() const { return renameState == kRenameOpen; }
  // The Edit commands: testOnly answers whether the command is possible.
  int32_t deleteSelection(GAction* action, bool testOnly);
  int32_t paste(bool testOnly);
  // Inserts "New Folder" under the parent as an undoable step and starts renaming it.
  GTreeEntry* newFolder(GTreeEntry* parent);
  // Drags the selection; the answer of the view it was dropped on.
  int32_t startDrag();
  void makeEntryVisible(GTreeEntry* entry, bool withChildren);
  // The entry a drag points at: the informer's drop target.
  virtual GTreeEntry* getDropTarget() const;
  // The folder whose contents the rows are, for kDropInShownFolder; none in a tree viewer.
  virtual GTreeEntry* getListedFolder() const { return nullptr; }
  // The edit controller's processor, else the application's; tree edits are undone through it.
  GActionProcessorBase* getActionProcessor() const;

  // --- GViewer and UView -----------------------------------------------------------------------
  GSelection* createSelection() override;
  bool getSelectionBounds(GSelection& which, URectCoords& out) override;
  void update(CmObject* changedObject, int32_t code) override;
  bool mouseUp(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;
  void attached(UView* parent) override;
  int32_t handleMessage(FMessage& message) override;
  bool canAcceptDrop(const UPointCoords& where, UDragPack& pack) override;
  bool dragLeave(const UPointCoords& where, CmObject* data) override;
  int32_t drop(const UPointCoords& where, CmObject* data) override;

  // KeySelectorClient, over the visible rows.
  const char* firstItem(int32_t& index, KeySelectorCursor*& cursor) override;
  const char* nextItem(int32_t& index, KeySelectorCursor* cursor) override;
  void selectItem(int32_t index, KeySelectorCursor* cursor) override;
  UKeySelector* getKeySelector() const { return keySelector; }

 protected:
  static constexpr int32_t kRenameOpen = -1000;

  // An Edit action ("CanInterpret" with testOnly); false leaves it to the viewer base.
  virtual bool interpretEdit(GAction& action, bool testOnly, int32_t& answer);
  int32_t canInterpretEdit(const GAction& action) override;
  // The tree changed: entries that left it are dropped from the selection and the focus.
  virtual void treeChanged();
  bool isInTree(const GTreeEntry* entry) const;
  // Whether a press at the point lies on the entry's name (anywhere in the row with 0x2000).
  bool onEntryText(const TreeRow& row, const UPointCoords& where) const;
  bool renamingAllowed() const;
  // The edit's value came back: the typed name goes to the entry.
  void commitRename();
  // An entry's change (bits 0x100 redraw, 0x200 sub-entries reloaded) or its coming reload.
  void entryChanged(GTreeEntry* entry, int32_t code);
  void changeDropTarget(GTreeEntry* target, UDragPack& pack);
  void performTreeCommand(GTreeMacroCommand* macro, GAction* action, const char* undoName);
  bool showsLeaves() const { return (treeFlags & kShowLeaves) != 0; }
  bool mixedLevels() const;
  // "Entry Selected" to the window when the viewer announces its selections.
  void announce(GTreeEntry* entry);
  void moveFocusBy(int32_t rows);
  // Hands the window a switched-on value of tag 1, as its default button does.
  void pressDefaultButton();
  bool shiftKey(bool up);

  GTreeInformer* informer = nullptr;
  uint32_t treeFlags = 0;
  // The informer fills a new column list for the mode; it is dropped when it declines.
  void setupColumns(int32_t mode);
  // The separators between columns and the grid lines between rows that meet the rectangle.
  void drawRules(UDrawPort& port, const URectCoords& update) const;
  // The background (unless transparent), then the separators and grid lines.
  void drawBackdrop(UDrawPort& port, const URectCoords& update) const;
  // Draws the icon and name at the row's left; the width drawn.
  int32_t drawEntry(UDrawPort& port, const URectCoords& row, GTreeEntry* entry, bool drawFocus);
  void drawIcon(UDrawPort& port, GTreeEntry* entry, const UPointCoords& cell);

  GTreeEntry* focusEntry = nullptr;  // not counted
  UColumnList* columns = nullptr;    // one reference; observed
  UKeySelector* keySelector = nullptr;  // owned; type-ahead
  int32_t leftMargin = 6;
  int32_t topMargin = 6;
  // Renaming in place.
  UTextEdit* editControl = nullptr;  // one reference; a sub-view while open
  GTreeEntry* renameEntry = nullptr;  // not counted
  int32_t renameColumn = 0;
  int32_t lastClickRow = -1;
  const URectCoords* renameRect = nullptr;  // the rectangle all viewers share
  int32_t renameState = -1;
  GTreeEntry* reopenEntry = nullptr;  // not counted; an open folder whose entries are reloading
};

class GTreeViewer : public GTreeViewerBase {
  CM_CLASS_NAME_OPERATIONS(GTreeViewer, GTreeViewerBase)
  CmObject* clone() const override { return nullptr; }

 public:
  // The caller's options: 1 hides the leaves, 4 (a column header) belongs to the enclosing view.
  GTreeViewer(const URectCoords& frame, GTreeInformer* informer, uint32_t options);

  GTreeEntry* getOpenFolder() const { return openFolder; }
  // The folder whose entries were reloaded is the open one again (null: none while they reload).
  void reopenFolder(GTreeEntry* folder) { moveOpenMark(folder); }

  bool setFocusEntry(GTreeEntry* entry, bool closeOld, bool scroll) override;
  bool markRowSelected(TreeRow& row, const URectCoords& rect, bool exclusive) override;
  bool unmarkRowSelected(TreeRow& row, const URectCoords& rect) override;
  void redrawRow(const TreeRow& row, bool erase, bool fromKeyboard) override;
  void horizontalKey(bool isLeft) override;
  void activateFocus() override;
  void selectParent() override;
  void toggleExpansion();
  // Every row with mixed levels; otherwise the anchor's level only.
  void selectAll(bool select) override;

  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;

 protected:
  void treeChanged() override;

 private:
  void drawTreeParts(UDrawPort& port, const URectCoords& update, const TreeRow& row, int32_t top);
  int32_t visibleDescendants(GTreeEntry* entry) const;
  bool visitsRow(GTreeEntry* entry) const;
  bool descendsInto(GTreeEntry* entry) const;
  bool drawRows(UDrawPort& port, const URectCoords& update, GTreeEntry* entry, int32_t depth, TreeRow& row);
  // The entry itself, or with several columns each visible column's cell.
  void drawRowContent(UDrawPort& port, const URectCoords& rowRect, const TreeRow& row);
  bool clickSelect(const UPointCoords& where);
  bool trackClick(const TreeRow& clicked, URubberBand* band);
  bool scrollTowards(const UPointCoords& mouse, int32_t count);
  void moveOpenMark(GTreeEntry* entry);

  GTreeEntry* openFolder = nullptr;  // not counted
};
