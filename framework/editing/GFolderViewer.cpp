/*
 * Lists the entries of the folder that is open in a tree viewer, one row each, and shows that
 * folder's path in a title bar. Changes come in through update(): a new open folder leads to
 * followOpenFolder, which drops the row state, sets up and sorts the columns, and tells the title
 * view through changed(1). Rows are not stored; drawing, measuring and range selection walk a
 * fresh iterator over shownFolder. A reload of the folder takes two notices: selection and focus
 * are saved on the first and restored on the second.
 */
#include "framework/editing/GFolderViewer.h"

#include <algorithm>
#include <memory>

#include "framework/app/GAction.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// The listed folder's own sub-entries that the informer lets through.
constexpr uint32_t kListedRows = 0x21;

// The objects a reload of the listed folder hands back, for the whole process.
CmLinkedList& rememberedObjects() {
  // Built on first use and never deleted, so it stays usable until the process ends. Since the
  // viewers share it, update() empties it before saving a selection and again after restoring one.
  static CmLinkedList* list = [] {
    auto* made = new CmLinkedList;
    made->setOwnership(kCmShared);
    return made;
  }();
  return *list;
}

// Shown while a folder's entries are sorted; nested waits leave the cursor to the outer one.
class WaitCursor {
 public:
  WaitCursor() : controller(UController::instance && !UController::instance->isWaitCursor() ? UController::instance : nullptr) {
    if (controller) controller->setWaitCursor(true);
  }
  ~WaitCursor() {
    if (controller) controller->setWaitCursor(false);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  UController* controller;
};

// Adding 1 leaves room for a sign on column 0: column 0 gives 1 ascending and -1 descending,
// column 2 descending gives -3. The folder stores this value, so comparing it with the folder's
// key tells whether a new sort is needed.
int16_t sortKeyOf(const UColumnList& columns) {
  const int32_t key = columns.getSortColumn() + 1;
  return static_cast<int16_t>(columns.isDescending() ? -key : key);
}

}  // namespace

// --- GFolderViewer ---------------------------------------------------------------------------------

GFolderViewer::GFolderViewer(const URectCoords& frame, GTreeViewer* viewer)
    : GTreeViewerBase(frame, viewer ? viewer->getInformer() : nullptr, kMultiSelect | kShowLeaves),
      treeViewer(viewer) {
  setViewerFlags(getViewerFlags() | kFullRowHighlight);
  renameColumn = -1;
  if (treeViewer) {
    treeViewer->addRef();
    treeViewer->addDependent(this);
    // A click in the tree moves its open folder with the selection alone.
    treeViewer->getSelection()->addDependent(this);
  }
  // followOpenFolder sorts by the columns and hands them to the informer, so they are set up
  // first. It is called directly because the tree may already have an open folder and would send
  // no notice for it.
  setupColumns(1);
  followOpenFolder();
}

GFolderViewer::~GFolderViewer() {
  if (treeViewer) {
    treeViewer->getSelection()->removeDependent(this);
    treeViewer->removeDependent(this);
    treeViewer->release();
  }
}

// The caller owns the iterator. Null means no rows, for want of a tree or of a listed folder, and
// the loops over rows test for it.
GTreeIterator* GFolderViewer::newRowIterator() const {
  GTree* tree = getTree();
  return tree && shownFolder ? new GTreeIterator(*tree, shownFolder, kListedRows) : nullptr;
}

int32_t GFolderViewer::visibleColumns() const { return columns ? columns->getVisibleCount() : 0; }

URectCoords GFolderViewer::cellRect(int32_t row, int32_t column) const {
  int32_t left = 0, right = 0;
  const int32_t top = rowTop(row);
  if (!columns || !columns->getColumnRangeByNumber(column, left, right)) return URectCoords{leftMargin, top, getWidth(), top + kRowHeight};
  return URectCoords{left, top, right, top + kRowHeight};
}

// The result is one cell when columns are visible, and the icon plus the name when none are. In
// the second case a name measured at 60 pixels ends at leftMargin + icon width + 64; an empty name
// or no measuring device leaves just the icon.
bool GFolderViewer::getRowRect(const TreeRow& row, URectCoords& out) const {
  if (row.index < 0 || !shownFolder) return false;
  const int32_t top = rowTop(row.index);
  if (visibleColumns() > 0) {
    const int32_t column = renameColumn >= 0 ? renameColumn : (informer ? informer->getCurrentColumn() : 0);
    out = cellRect(row.index, column);
    out.left += leftMargin;
    return true;
  }
  int32_t right = leftMargin + iconWidthOf(row.entry);
  GTree* tree = getTree();
  const char* name = tree ? tree->getEntryName(row.entry) : nullptr;
  if (name && *name && informer) {
    if (UOffscreen* measuring = UOffscreen::measuringDevice()) {
      measuring->setFont(informer->getStyle().getFont());
      right += measuring->getTextWidth(name) + 4;
    }
  }
  out = URectCoords{leftMargin, top, right, top + kRowHeight};
  return true;
}

// With two or more visible columns the width comes from the column list; otherwise each name is
// measured and the widest row wins. In that second case an empty folder still returns true, with a
// width of 0 and twice the top margin as its height.
bool GFolderViewer::getContentRect(URectCoords& out) const {
  out = URectCoords{0, 0, 0, 0};
  if (!shownFolder || !informer) return false;
  const int32_t rows = getRowCount();
  out.bottom = kRowHeight * rows + 2 * topMargin;
  if (visibleColumns() > 1) {
    out.right = columns->getVisibleWidth();
    return true;
  }
  GTree* tree = getTree();
  UOffscreen* measuring = UOffscreen::measuringDevice();
  if (measuring) measuring->setFont(informer->getStyle().getFont());
  std::unique_ptr<GTreeIterator> it(newRowIterator());
  while (it && !it->isDone()) {
    GTreeEntry* entry = it->next();
    int32_t right = leftMargin + iconWidthOf(entry);
    const char* name = tree->getEntryName(entry);
    if (name && *name && measuring) right += measuring->getTextWidth(name) + 4;
    out.right = std::max(out.right, right);
  }
  return true;
}

// The root counts as no target: a drop on it, or on no entry, goes to the tree viewer's open
// folder. Null remains possible, for instance without a tree viewer.
GTreeEntry* GFolderViewer::getDropTarget() const {
  GTree* tree = getTree();
  GTreeEntry* target = informer ? informer->getDropTarget() : nullptr;
  if (target && tree && target != tree->getRoot()) return target;
  return treeViewer ? treeViewer->getOpenFolder() : nullptr;
}

// --- Drawing ---------------------------------------------------------------------------------------

void GFolderViewer::drawRow(UDrawPort& port, int32_t right, int32_t index, GTreeEntry* entry) {
  GTreeStyle& style = informer->getStyle();
  const int32_t top = rowTop(index);
  const URectCoords rowRect{0, top, right, top + kRowHeight};
  URectCoords saved;
  port.getClipRect(saved);
  URectCoords clip = rowRect;
  clip.intersect(saved);
  port.setClipRect(clip);
  if ((getViewerFlags() & kFullRowHighlight) && getSelection()->contains(entry)) {
    port.setBrush(UBrush(style.selectionBackground));
    port.fillRect(URectCoords{0, top, getWidth(), top + kRowHeight});
  }
  // keyDown sets kCellMove while it closes one editor on the way to the next cell, so a repaint in
  // between shows no focus frame.
  const bool focusFrame = entry == focusEntry && isFocused() && !(treeFlags & kCellMove);
  const int32_t visible = visibleColumns();
  if (visible > 1) {
    const int32_t nameColumn = informer->getCurrentColumn();
    const int32_t cursorColumn = renameColumn >= 0 ? renameColumn : nameColumn;
    int32_t left = 0;
    for (int32_t i = 0; i < visible; ++i) {
      const UColumn* column = columns->columnAtVisibleIndex(i);
      const int32_t cellRight = left + column->getWidth() - 1;
      if (cellRight > right && i > 0) break;
      const URectCoords cell{left, top, cellRight, top + kRowHeight};
      URectCoords cellClip = cell;
      cellClip.intersect(clip);
      port.setClipRect(cellClip);
      // openCellEditor stores its row in lastClickRow and its column in renameColumn; the cell of
      // that pair is left to the open editor instead of being painted underneath it.
      const bool editorHere = getCellEditor() && index == lastClickRow && column->getNumber() == cursorColumn;
      if (!editorHere) {
        if (column->getNumber() == nameColumn) {
          const int32_t icon = iconWidthOf(entry);
          // The informer gets the first chance at the name cell, in the space to the right of the
          // icon, and the icon is added when it accepts. When the entry has no data object or
          // drawCell returns false, drawEntry paints the cell instead.
          if (entry->getDataObject() &&
              informer->drawCell(entry, port, URectCoords{cell.left + leftMargin + icon + 3, cell.top, cell.right, cell.bottom},
                                 column->getNumber(), index))
            drawIcon(port, entry, UPointCoords{cell.left + leftMargin, top});
          else
            drawEntry(port, URectCoords{cell.left + leftMargin, top, cell.right, cell.bottom}, entry, false);
        } else {
          informer->drawCell(entry, port, cell, column->getNumber(), index);
        }
        if (focusFrame && column->getNumber() == cursorColumn) {
          port.setPen(UPen(style.focusColor));
          port.frameRect(cell);
        }
      }
      left += column->getWidth();
    }
  } else {
    const int32_t drawn = drawEntry(port, URectCoords{leftMargin, top, right, top + kRowHeight}, entry, false);
    if (focusFrame) {
      port.setPen(UPen(style.focusColor));
      port.frameRect(rowRect);
    }
    informer->drawCell(entry, port, URectCoords{leftMargin + drawn + 11, top, right, top + kRowHeight}, -1, index);
  }
  port.setClipRect(saved);
}

bool GFolderViewer::draw(const URectCoords& update) {
  if (!informer || !getTree()) return false;
  UDrawPort port(*this);
  if (!port.isValid()) return false;
  drawBackdrop(port, update);
  const int32_t right = std::min(update.right, getWidth());
  std::unique_ptr<GTreeIterator> rows(newRowIterator());
  for (int32_t index = 0; rows && !rows->isDone(); ++index) {
    GTreeEntry* entry = rows->next();
    const int32_t top = rowTop(index);
    // The walk starts at the first row because positions come from the running index. Rows that
    // end above the update area are counted but not drawn, and the loop ends once a row starts
    // below it.
    if (top + kRowHeight > update.top) drawRow(port, right, index, entry);
    if (top > update.bottom) break;
  }
  UView::draw(update);  // the cell editor
  return true;
}

// Paints one row at once when the view can be drawn now. With drawing deferred, a transparent
// background, no attachment or an open cell editor, the row is invalidated instead, one pixel
// larger on each side, and comes back through draw(), which also paints the editor.
void GFolderViewer::redrawRow(const TreeRow& row, bool erase, bool) {
  if (row.index < 0) return;
  const URectCoords rect{0, rowTop(row.index), std::max(getWidth(), 1), rowTop(row.index) + kRowHeight};
  if (isDrawDeferred() || (treeFlags & kTransparent) || !isAttached() || getCellEditor()) {
    invalidate(URectCoords{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
    return;
  }
  UDrawPort port(*this);
  if (!port.isValid() || !informer) return;
  if (erase) {
    port.setBrush(informer->getStyle().getBrush());
    port.fillRect(rect);
  }
  drawRules(port, rect);
  drawRow(port, rect.right, row.index, row.entry);
}

// --- Selection -------------------------------------------------------------------------------------

bool GFolderViewer::markRowSelected(TreeRow& row, const URectCoords&, bool exclusive) {
  if (!row.entry) return false;
  GSelection* selection = getSelection();
  // A non-exclusive mark adds to the selection and leaves the focus alone. Without a focus entry
  // it falls through and replaces the selection, so that there is a focus afterwards.
  if (!exclusive && focusEntry) {
    if (!selection->contains(row.entry)) selection->add(row.entry);
    redrawRow(row, true, false);
    return true;
  }
  if (row.entry == focusEntry && selection->count() == 1 && selection->contains(row.entry)) return true;
  selection->setNotify(false);
  selection->removeAll();
  focusEntry = row.entry;
  selection->add(row.entry);
  selection->setNotify(true);
  invalidateAll();
  return true;
}

bool GFolderViewer::unmarkRowSelected(TreeRow& row, const URectCoords& rect) {
  if (!getSelection()->remove(row.entry)) return false;
  if (!rect.isEmpty()) redrawRow(row, true, false);
  return true;
}

void GFolderViewer::selectParent() {
  if (treeViewer) treeViewer->selectParent();
}

// Opening goes through the tree: the parent is expanded first so that the folder has a row to
// select. The call of followOpenFolder at the end does nothing if a notice from the tree viewer
// has already brought the list there.
void GFolderViewer::openInTree(GTreeEntry* folder) {
  GTree* tree = getTree();
  if (!treeViewer || !folder || !tree) return;
  GTreeEntry* parent = folder->getParentEntry();
  if (parent && !parent->isExpanded()) {
    tree->setExpanded(parent, true);
    if (treeViewer->getScrollView()) treeViewer->updateContentSize(false, true);
    treeViewer->invalidateAll();
  }
  TreeRow row;
  row.entry = folder;
  treeViewer->selectRow(row, true);
  followOpenFolder();
}

// --- Cell editors and the cell cursor --------------------------------------------------------------

UView* GFolderViewer::getCellEditor() const { return getEditControl(); }

void GFolderViewer::endCellEditor() {
  if (getEditControl()) setEditControl(nullptr);
}

// The caller has checked that informer is not null. renameEntry and renameColumn are set before
// openCell, which gets this viewer, and keep their new values even when it refuses; lastClickRow
// changes when an editor did open. For the name column the cell starts behind margin, icon and 3
// pixels, where drawRow lets the informer draw as well.
bool GFolderViewer::openCellEditor(GTreeEntry* entry, int32_t index, int32_t column, int32_t mode) {
  URectCoords cell = cellRect(index, column);
  if (column == informer->getCurrentColumn()) cell.left += leftMargin + iconWidthOf(entry) + 3;
  renameEntry = entry;
  renameColumn = column;
  if (!informer->openCell(entry, cell, column, this, mode)) return false;
  lastClickRow = index;
  return true;
}

void GFolderViewer::scrollColumnIntoView(int32_t column) {
  TreeRow row;
  row.entry = focusEntry;
  if (!locateRow(row)) return;
  scrollRectVisible(cellRect(row.index, column));
  // An editor opened next must find the content where the scroll leaves it.
  if (UScrollView* scroller = getScrollView(); scroller && FDependencies::instance)
    for (CmObject* value : {static_cast<CmObject*>(scroller->getHorizontalScrollValue()),
                            static_cast<CmObject*>(scroller->getVerticalScrollValue())})
      FDependencies::instance->flushDeferredChanges(value);
}

// Tries cell after cell in one direction until an editor or a rename opens, wrapping at the edges:
// with 3 rows and 2 columns, forward from row 2, column 1 goes to row 0, column 0. Vertical moves
// keep the column and give up on returning to startRow; kForward also gives up there at the first
// column. The step limit, 7 tries in this example, ends a kBackward walk in which no cell accepts.
bool GFolderViewer::moveCell(int32_t direction) {
  const int32_t rows = getRowCount();
  const int32_t visible = visibleColumns();
  if (rows <= 0 || !informer) return false;
  const int32_t startRow = std::max(rowOfEntry(focusEntry), 0);
  int32_t rowIndex = startRow;
  int32_t columnIndex = columns && renameColumn >= 0 ? columns->visibleIndexOfNumber(renameColumn) : 0;
  if (columnIndex < 0) columnIndex = 0;
  const int32_t lastColumn = std::max(visible - 1, 0);
  for (int32_t steps = 0; steps <= rows * (lastColumn + 1); ++steps) {
    switch (direction) {
      case kBackward:
        if (--columnIndex < 0) {
          columnIndex = lastColumn;
          rowIndex = rowIndex == 0 ? rows - 1 : rowIndex - 1;
        }
        break;
      case kForward:
        if (++columnIndex > lastColumn) {
          columnIndex = 0;
          rowIndex = rowIndex == rows - 1 ? 0 : rowIndex + 1;
        }
        break;
      case kUp: rowIndex = rowIndex == 0 ? rows - 1 : rowIndex - 1; break;
      default: rowIndex = rowIndex == rows - 1 ? 0 : rowIndex + 1; break;
    }
    TreeRow row;
    row.index = rowIndex;
    if (!locateRow(row)) return false;
    if (row.entry != focusEntry) selectRow(row, true);
    renameColumn = columns && visible > 0 ? columns->numberOfVisibleIndex(columnIndex) : informer->getCurrentColumn();
    scrollColumnIntoView(renameColumn);
    redrawRow(row, true, true);
    if (openCellEditor(row.entry, rowIndex, renameColumn, 2)) return true;
    if (renameColumn == informer->getCurrentColumn() && renamingAllowed() && startRename(row.entry)) return true;
    if (rowIndex == startRow && (direction == kUp || direction == kDown)) return false;
    if (rowIndex == startRow && columnIndex == 0 && direction == kForward && steps > 0) return false;
  }
  return false;
}

// renameColumn serves as the cell cursor even with no editor open. Stepping off an edge moves the
// focus by a row: of 3 columns, right from index 2 gives index 0 and a focus move of 1, left from
// index 0 gives index 2 and a move of -1. A column that is not visible counts as index 0.
void GFolderViewer::horizontalKey(bool isLeft) {
  const int32_t visible = visibleColumns();
  if (visible <= 1 || !columns) return;
  int32_t index = renameColumn >= 0 ? columns->visibleIndexOfNumber(renameColumn) : 0;
  if (index < 0) index = 0;
  bool wrapped = false;
  if (isLeft) {
    wrapped = index == 0;
    index = wrapped ? visible - 1 : index - 1;
  } else {
    wrapped = index == visible - 1;
    index = wrapped ? 0 : index + 1;
  }
  renameColumn = columns->numberOfVisibleIndex(index);
  if (wrapped) moveFocusBy(isLeft ? -1 : 1);
  if (focusEntry) redrawEntry(focusEntry, true, true);
  scrollColumnIntoView(renameColumn);
}

// Works through the possible meanings in order: edit the cell, rename the entry if the cursor is
// on the name column, open it as a folder. The first that succeeds ends the call; kNoOpen rules
// out the cell editor but not the other two.
void GFolderViewer::activateFocus() {
  if (!focusEntry || !informer) return;
  const int32_t column = renameColumn >= 0 ? renameColumn : informer->getCurrentColumn();
  const int32_t index = rowOfEntry(focusEntry);
  if (index < 0) return;
  if (!(informer->getFlags() & GTreeInformer::kNoOpen) && openCellEditor(focusEntry, index, column, 0)) return;
  if (column == informer->getCurrentColumn() && renamingAllowed() && startRename(focusEntry)) return;
  if (focusEntry->hasFlag(GTreeEntry::kMayHaveSubEntries)) openInTree(focusEntry);
}

bool GFolderViewer::keyDown(const UKeyCode& key) {
  const uint8_t code = key.virtualKey;
  const bool moves = code == UKeyCode::kTab || code == UKeyCode::kUpArrow || code == UKeyCode::kDownArrow ||
                     code == UKeyCode::kPageUp || code == UKeyCode::kPageDown;
  // With an editor open, the move keys close it and continue in the next cell; Page Up and Page
  // Down just close it. Changes are flushed before the move so that moveCell works on the rows as
  // they are after the edit. A modifier other than Shift skips this branch and leaves the editor
  // open here.
  if (getCellEditor() && moves && !(key.modifiers & ~UKeyCode::kShift)) {
    treeFlags |= kCellMove;
    endCellEditor();
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges(nullptr);
    treeFlags &= ~kCellMove;
    switch (code) {
      case UKeyCode::kTab: moveCell((key.modifiers & UKeyCode::kShift) ? kBackward : kForward); break;
      case UKeyCode::kUpArrow: moveCell(kUp); break;
      case UKeyCode::kDownArrow: moveCell(kDown); break;
      default: break;
    }
    return true;
  }
  if (code == UKeyCode::kTab) return false;
  return GTreeViewerBase::keyDown(key);
}

// --- Mouse -----------------------------------------------------------------------------------------

bool GFolderViewer::clickSelect(const TreeRow& clicked, int32_t modifiers) {
  GSelection* selection = getSelection();
  TreeRow row = clicked;
  URectCoords rect;
  getRowRect(row, rect);
  if (modifiers & (UControllerFacade::kCtrl | UControllerFacade::kMeta)) {
    if (selection->contains(row.entry)) {
      unmarkRowSelected(row, rect);
    } else {
      selection->add(row.entry);
      if (!focusEntry) focusEntry = row.entry;
      redrawRow(row, true, false);
      announce(row.entry);
    }
    return true;
  }
  if (modifiers & UControllerFacade::kShift) {
    auto* treeSelection = getTreeSelection();
    // The anchor is read before removeAll and added first, ahead of the rows of the range. With
    // the anchor in row 5 and a click in row 2, min and max give rows 2 to 5, and the contains
    // test keeps the anchor from being added twice.
    GTreeEntry* anchor = treeSelection->getAnchor();
    const int32_t from = anchor ? rowOfEntry(anchor) : clicked.index;
    selection->setNotify(false);
    selection->removeAll();
    selection->add(anchor ? anchor : clicked.entry);
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    for (int32_t index = 0; rows && !rows->isDone(); ++index) {
      GTreeEntry* entry = rows->next();
      if (index >= std::min(from, clicked.index) && index <= std::max(from, clicked.index) && !selection->contains(entry))
        selection->add(entry);
    }
    selection->setNotify(true);
    invalidateAll();
    return true;
  }
  markRowSelected(row, rect, true);
  announce(row.entry);
  return true;
}

bool GFolderViewer::mouseDown(const UPointCoords& where) {
  if (UView* editor = getCellEditor()) {
    if (editor->getFrame().contains(where) && UView::mouseDown(where)) return true;
    endCellEditor();
  }
  UControllerFacade* facade = UControllerFacade::get();
  const int32_t modifiers = facade ? facade->getModifierKeys() : 0;
  TreeRow row;
  row.index = rowAt(where.y);
  if (where.y < 0 || !locateRow(row)) {
    focusEntry = nullptr;
    selectAll(false);
    return false;
  }
  if (modifiers & (UControllerFacade::kShift | UControllerFacade::kCtrl)) return clickSelect(row, modifiers);
  // lastClickRow still holds the row of an earlier cell editor. If the focus is in another row by
  // now, this click is used up; either way the row is forgotten, so the next click works normally.
  if (getSelection()->count() == 1 && lastClickRow >= 0) {
    const bool moved = rowOfEntry(focusEntry) != lastClickRow;
    lastClickRow = -1;
    if (moved) return true;
  }
  lastClickRow = -1;
  const bool wasSelected = getSelection()->contains(row.entry);
  if (informer && onEntryText(row, where) && row.entry->hasFlag(GTreeEntry::kMovable) &&
      !(informer->getFlags() & GTreeInformer::kReadOnly)) {
    URectCoords rect;
    if (!wasSelected && getRowRect(row, rect)) markRowSelected(row, rect, true);
    if (UController::instance && UController::instance->waitForDrag()) {
      startDrag();
      return true;
    }
  }
  clickSelect(row, 0);
  const bool doubleClick = UController::instance && UController::instance->isDoubleClick();
  if ((treeFlags & kDefaultButton) && doubleClick) {
    pressDefaultButton();
    return true;
  }
  if (!informer || (informer->getFlags() & GTreeInformer::kNoOpen)) return true;
  const bool wholeRow = (treeFlags & kWholeRowIsText) || (informer->getFlags() & GTreeInformer::kNoRenaming);
  const int32_t textLeft = wholeRow ? 0 : leftMargin + iconWidthOf(row.entry);
  const int32_t nameColumn = informer->getCurrentColumn();
  int32_t column = visibleColumns() > 0 ? columns->columnNumberAt(where.x) : nameColumn;
  if (column < 0) column = nameColumn;
  const bool inText = where.x >= textLeft;
  // A double click counts as an opening one on the name column, right of the icon, or anywhere in
  // the row with kWholeRowIsText.
  const bool counting = doubleClick && ((treeFlags & kWholeRowIsText) || (inText && column == nameColumn));
  if (row.entry->getParentEntry() && row.entry->getParentEntry()->hasFlag(GTreeEntry::kLoaded)) {
    TreeRow again;
    again.entry = row.entry;
    if (!locateRow(again)) return true;
  }
  // With kWholeRowIsText the first click on a row just selects it; a cell editor needs a click on
  // a selected row or a double click.
  const bool unselectedWholeRow = !wasSelected && (treeFlags & kWholeRowIsText);
  if (row.entry->getDataObject() && (!unselectedWholeRow || counting)) {
    if (openCellEditor(row.entry, row.index, column, counting ? 1 : 0)) return true;
  }
  if (renamingAllowed() && !inText && !unselectedWholeRow && startRename(row.entry))
    return true;
  if (counting && row.entry->hasFlag(GTreeEntry::kMayHaveSubEntries)) openInTree(row.entry);
  return true;
}

// --- Messages and changes --------------------------------------------------------------------------

int32_t GFolderViewer::canInterpretEdit(const GAction& action) {
  if (action.name() == "Select All") return 1;
  return GTreeViewerBase::canInterpretEdit(action);
}

int32_t GFolderViewer::handleMessage(FMessage& message) {
  if (message.isMessage("Interpret"))
    if (auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
        action && action->category() == "Edit" && action->name() == "Select All") {
      selectAll(true);
      return 2;
    }
  return GTreeViewerBase::handleMessage(message);
}

void GFolderViewer::sortShownFolder(bool reverseOnly) {
  GTree* tree = getTree();
  // Works on the folder entry itself, which keeps the key and the order, so a later visit with the
  // same columns can find the key equal and skip the sort.
  if (!shownFolder || !tree || !columns) return;
  WaitCursor waiting;
  if (reverseOnly) {
    shownFolder->reverseOrder();  // the key turns with it
  } else {
    // Sorted by a column, the folder keeps its entries in that order.
    shownFolder->setSortKey(sortKeyOf(*columns));
    shownFolder->setSorted(true);
    shownFolder->sortSubEntries(tree);
  }
  shownFolder->invalidate();
}

// Clears what refers to a row, before shownFolder changes. It neither repaints nor resizes the
// content; letGoOfShownFolder and followOpenFolder do that afterwards.
void GFolderViewer::forgetRows() {
  endCellEditor();
  GSelection* selection = getSelection();
  selection->setNotify(false);
  selection->removeAll();
  selection->setNotify(true);
  focusEntry = nullptr;
  renameColumn = -1;
  lastClickRow = -1;
}

void GFolderViewer::letGoOfShownFolder() {
  forgetRows();
  shownFolder = nullptr;
  if (isAttached()) {
    updateContentSize(false, true);
    invalidateAll();
  }
}

void GFolderViewer::followOpenFolder() {
  GTreeEntry* open = treeViewer ? treeViewer->getOpenFolder() : nullptr;
  // Both the tree viewer and its selection send notices, so the same folder can come twice; the
  // second call ends here, with rows and editor untouched.
  if (open == shownFolder) return;
  forgetRows();
  shownFolder = open;
  bool redrawn = false;
  if (shownFolder) {
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    focusEntry = rows ? rows->next() : nullptr;
    if (columns && informer) {
      CmObject* data = shownFolder->getDataObject();
      const bool changedColumns = informer->setupColumns(data ? data : shownFolder, columns, 1);
      // A folder last sorted by column 0 ascending has key 1; columns set to column 1 descending
      // ask for -2, so it is sorted again. This comes after setupColumns, which may have changed
      // the columns.
      if (columns->isSortable() && shownFolder->getSortKey() != sortKeyOf(*columns)) sortShownFolder(false);
      if (changedColumns) {
        columns->notifyChange();
        invalidateAll();
        redrawn = true;
      }
    }
  }
  if (isAttached()) {
    updateContentSize(false, true);
    if (!redrawn) invalidateAll();
  }
  changed(1);
}

void GFolderViewer::treeChanged() {
  // Folder pointers that no longer lie in the tree are dropped before the base class handles the
  // change.
  if (reloadFolder && !isInTree(reloadFolder)) reloadFolder = nullptr;
  if (shownFolder && !isInTree(shownFolder)) letGoOfShownFolder();
  GTreeViewerBase::treeChanged();
}

// Sorts notices by sender: tree viewer, own selection, columns, then tree entries. For entries the
// order of tests matters: kReloading marks the start of a reload, kUpdateReload with a
// reloadFolder its end, and what is left is a plain change. Senders of other kinds go to the base
// class.
void GFolderViewer::update(CmObject* changedObject, int32_t code) {
  if (!changedObject) return;
  if (treeViewer && (changedObject == treeViewer || changedObject == treeViewer->getSelection())) {
    followOpenFolder();
    return;
  }
  if (changedObject == getSelection()) {
    if (informer) informer->viewerSelectionChanged(this);
    GTreeViewerBase::update(changedObject, code);
    return;
  }
  if (columns && changedObject == columns) {
    if (columns->isSortChanged()) {
      sortShownFolder(columns->isDirectionToggled());
      invalidateAll();
      if (treeViewer) treeViewer->invalidateAll();
      return;
    }
    GTreeViewerBase::update(changedObject, code);
    return;
  }
  auto* entry = dynamic_cast<GTreeEntry*>(changedObject);
  if (!entry) {
    GTreeViewerBase::update(changedObject, code);
    return;
  }
  GSelection* selection = getSelection();
  if (entry->hasFlag(GTreeEntry::kReloading)) {
    if (entry != shownFolder && !entry->containsEntry(shownFolder, true)) return;
    if (entry != shownFolder) {
      // The listed folder lies inside the entry and goes with the reload: the list lets go of it
      // now and follows the tree viewer's folder once the entries are back.
      letGoOfShownFolder();
      reloadFolder = entry;
      return;
    }
    CmLinkedList& remembered = rememberedObjects();
    remembered.removeAll();
    if (informer) informer->saveSelection(selection, remembered);
    selection->setNotify(false);
    selection->removeAll();
    selection->setNotify(true);
    endCellEditor();
    reloadFolder = shownFolder;
    // Key and row are taken while focusEntry still points to an entry; the pointer is dropped
    // right after if it lies inside the reloading folder. A key of 0 means that there is nothing
    // to look up.
    reloadKey = informer && focusEntry ? informer->getEntryKey(focusEntry) : 0;
    reloadRow = rowOfEntry(focusEntry);
    if (focusEntry && entry->containsEntry(focusEntry, true)) focusEntry = nullptr;
    return;
  }
  if (reloadFolder && (code & GTreeInformer::kUpdateReload)) {
    GTreeEntry* folder = reloadFolder;
    reloadFolder = nullptr;
    // The reload was of an enclosing folder, and the list let go of its own when it began. The
    // tree viewer's notice comes back to update() and leads to followOpenFolder.
    if (folder != shownFolder) {
      if (treeViewer) treeViewer->deferChanged(1);
      return;
    }
    selection->setNotify(false);
    selection->removeAll();
    if (isAttached()) updateContentSize(false, true);
    // The key can find the focus entry even if it changed rows. Failing that, the old row is used,
    // cut to the new length: row 9 in a folder that now has 5 rows gives row 4.
    GTreeEntry* found = informer && reloadKey ? informer->findEntryByKey(folder, reloadKey) : nullptr;
    if (!found && reloadRow >= 0) {
      TreeRow row;
      row.index = std::min(reloadRow, getRowCount() - 1);
      if (locateRow(row)) found = row.entry;
    }
    focusEntry = found;
    if (informer) informer->restoreSelection(folder, selection, rememberedObjects());
    rememberedObjects().removeAll();
    if (focusEntry && selection->isEmpty()) selection->add(focusEntry);
    selection->setNotify(true);
    if (focusEntry && isAttached()) makeRowVisible(rowOfEntry(focusEntry));
    if (code & GTreeInformer::kUpdateStructure) invalidateAll();
    return;
  }
  if (entry == shownFolder) {
    if (code & GTreeInformer::kUpdateReload) {
      // A reload notice with no saved state to restore from: selection and focus are dropped,
      // since they may refer to entries that were replaced.
      selection->removeAll();
      focusEntry = nullptr;
    }
    if (isAttached()) updateContentSize(false, true);
    if (code & GTreeInformer::kUpdateStructure) invalidateAll();
    return;
  }
  // The rows are direct sub-entries, so a structure change in one of them redraws its row and not
  // the whole list.
  if (entry->getParentEntry() == shownFolder && (code & GTreeInformer::kUpdateStructure)) {
    redrawEntry(entry, true, false);
    return;
  }
  GTreeViewerBase::update(changedObject, code);
}

// --- GFolderTitleView ------------------------------------------------------------------------------

GFolderTitleView::GFolderTitleView(const URectCoords& frame, GFolderViewer* viewer)
    : UView(URectCoords{frame.left + 2, frame.top + 2, frame.right - 1, frame.bottom - 2}), folderViewer(viewer) {
  // The reference keeps the viewer alive as long as this view, and being its dependent brings the
  // notices for refresh(). The first refresh is called here because the open folder may have been
  // set earlier. The base frame is inset, so 0, 0, 200, 20 becomes 2, 2, 199, 18.
  if (folderViewer) {
    folderViewer->addRef();
    folderViewer->addDependent(this);
  }
  refresh();
}

GFolderTitleView::~GFolderTitleView() {
  if (folderViewer) {
    folderViewer->removeDependent(this);
    folderViewer->release();
  }
}

// Starts from an empty title, so that no old path stays behind when the viewer, its folder or its
// tree is missing. Before the view is attached just the text changes, and a later draw picks it
// up.
void GFolderTitleView::refresh() {
  GTreeViewer* viewer = folderViewer ? folderViewer->getTreeViewer() : nullptr;
  GTreeEntry* open = viewer ? viewer->getOpenFolder() : nullptr;
  GTree* tree = viewer ? viewer->getTree() : nullptr;
  title = CmStr("");
  if (open && tree) tree->getEntryPath(open, title, '/', nullptr);
  if (isAttached()) {
    URectCoords area = getSizeRect();
    area.right += 50;
    invalidate(area);
  }
}

void GFolderTitleView::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == folderViewer) {
    refresh();
    return;
  }
  UView::update(changedObject, code);
}

bool GFolderTitleView::draw(const URectCoords& update) {
  UDrawPort port(*this);
  if (!port.isValid()) return false;
  UScheme* scheme = UScheme::getCurrent();
  if (UBrush* background = getBackground()) {
    port.setBrush(*background);
    port.fillRect(update);
  }
  // Without a scheme there is no font or metric to draw the text with; the background is done and
  // the call still returns true.
  if (!scheme) return true;
  scheme->drawElement(port, getSizeRect(), 3, nullptr);
  CmStr text(ITranslator::get().translate("Viewing: "));
  text.append(title.text() ? title.text() : "");
  port.setFont(scheme->getFont(UScheme::kLabelFont));
  URectCoords box = getSizeRect();
  box.left += scheme->getMetric(UScheme::kMargin);
  port.drawTextInRect(text.text(), box, 0x01, 0);
  return true;
}
