/*
 * Shows a tree as rows of equal height and turns keys and clicks into selection, expansion,
 * renaming and dragging. No row table is kept: a row number, its entry and its depth are found by
 * walking the tree from the top, and drawing makes the same walk by recursion, so both must accept
 * the same entries. The informer supplies the tree, style, icons and cell contents and may take
 * over opening or expanding. Tree, columns, selection and edit control report back through
 * update(), which resizes or repaints. The focus entry, the selection and the marked open folder
 * are separate states that the selecting methods keep in step.
 */
#include "framework/editing/GTreeViewer.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/editing/URubberBand.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// Delivers the notices still queued for this one value, so that a visible rectangle read
// afterwards reflects the value's current position.
void flushScrollNotices(CmObject& value) {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges(&value);
}

// The walk of the visible rows: every expanded entry the informer accepts, folders only while
// the leaves are hidden.
constexpr uint32_t kRowsWithLeaves = 0x39;
// Wherever rows are counted, located or measured, the choice between the two walks must follow
// showsLeaves(); mixing them would give the same entry different row numbers.
constexpr uint32_t kFolderRows = 0x3A;

// Yields the objects the entries of a tree selection stand for.
class SelectedObjectIterator final : public CmIterator {
 public:
  // Takes ownership of the entry iterator and deletes it with itself; the informer is borrowed,
  // may be null, and must outlive the iteration.
  SelectedObjectIterator(CmIterator* entries, GTreeInformer* informer) : entries(entries), informer(informer) {}
  bool done() const override { return entries->done(); }
  CmObject* next() override { return objectOf(entries->next()); }
  CmObject* previous() override { return objectOf(entries->previous()); }
  CmObject* current() const override { return objectOf(entries->current()); }
  void first() override { entries->first(); }
  void last() override { entries->last(); }

 private:
  // Tries the choices in order: something that is not a tree entry passes through unchanged, an
  // entry without a data object stands for itself, and otherwise the informer may name a
  // substitute for the data object before the data object itself is used.
  CmObject* objectOf(CmObject* element) const {
    auto* entry = dynamic_cast<GTreeEntry*>(element);
    if (!entry) return element;
    CmObject* data = entry->getDataObject();
    if (!data) return entry;
    if (informer)
      if (CmObject* shown = informer->getSelectionObject(data)) return shown;
    return data;
  }
  std::unique_ptr<CmIterator> entries;
  GTreeInformer* informer;
};

// Tests the lowest bit, so negative values work too: -2 passes and -3 does not.
bool evenOrLower(int32_t value) { return (value & 1) == 0; }

// Clearing the lowest bit rounds towards minus infinity rather than towards zero: 7 becomes 6 and
// -3 becomes -4.
int32_t roundDownToEven(int32_t value) { return value & ~1; }

// Leaves the pen at the second point. drawIcon depends on this when it continues a stroke with a
// bare lineTo.
void line(UDrawPort& port, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  port.moveTo(UPointCoords{x1, y1});
  port.lineTo(UPointCoords{x2, y2});
}

UPolygon polygonOf(std::initializer_list<UPointCoords> points) {
  UPolygon polygon;
  bool first = true;
  for (const UPointCoords& p : points) {
    // The polygon takes its first point through a different call from the rest, so an empty list
    // yields a polygon with no start point set.
    if (first) polygon.setStartPoint(p);
    else polygon.addPoint(p);
    first = false;
  }
  return polygon;
}

}  // namespace

// --- GTreeSelection --------------------------------------------------------------------------------

GTreeSelection::GTreeSelection(const GTreeSelection& other) : GSelection(other), entries(other.entries) {
  // The count is set from the list just copied, so that the two agree.
  fCount = entries.count();
}

// The notification state goes along with the entry because it decides how a repeated entry is
// treated; code that adds with notification off has to keep duplicates out itself, as selectAll
// does.
bool GTreeSelection::add(CmObject* entry) { return addToList(entries, entry, isNotifying()); }

bool GTreeSelection::remove(CmObject* entry) { return removeFromList(entries, entry); }

bool GTreeSelection::remove(CmIterator& iterator) { return removeFromList(entries, iterator); }

void GTreeSelection::removeAll() { emptyList(entries); }

// Accepts either a tree entry or the data object behind one. The list is searched for the pointer
// first, and only then are the entries' data objects compared one by one, so a miss costs two
// passes.
bool GTreeSelection::contains(const CmObject* object) const {
  if (!object) return false;
  if (entries.contains(object)) return true;
  CmAutoDelete<CmIterator> it(entries.newIterator());
  while (it && !it->done())
    if (auto* entry = dynamic_cast<GTreeEntry*>(it->next()); entry && entry->getDataObject() == object) return true;
  return false;
}

// Hands out the objects behind the entries, not the entries. Code here that needs the entries
// themselves goes through newSelectionIterator() instead. With a viewer of another kind there is
// no informer to ask and the data objects come out unsubstituted.
CmIterator* GTreeSelection::newIterator() const {
  auto* viewer = dynamic_cast<GTreeViewerBase*>(getViewer());
  return new SelectedObjectIterator(entries.newIterator(), viewer ? viewer->getInformer() : nullptr);
}

// The order of the list carries meaning: the first entry is the fixed end of a range and the last
// one is the end that moves. Refilling the selection in another order therefore changes what Shift
// with a click or an arrow key extends from.
GTreeEntry* GTreeSelection::getAnchor() const { return entries.isEmpty() ? nullptr : static_cast<GTreeEntry*>(entries.at(0)); }

GTreeEntry* GTreeSelection::getMovingEnd() const {
  return entries.isEmpty() ? nullptr : static_cast<GTreeEntry*>(entries.at(entries.count() - 1));
}

// --- GTreeViewerBase -------------------------------------------------------------------------------

GTreeViewerBase::GTreeViewerBase(const URectCoords& frame, GTreeInformer* link, uint32_t flags)
    : GViewer(frame, nullptr), informer(link), treeFlags(flags) {
  // The reference, the view registration and the dependency on the tree are all undone in the
  // destructor; a link added here needs its counterpart there.
  if (informer) {
    informer->addRef();
    informer->addView(this);
    if (GTree* tree = informer->getTree()) tree->addDependent(this);
  }
  // With both kinds of rules the margins go, so rows and columns start at the origin and the grid
  // has no gap at its edges.
  if ((treeFlags & kColumnLines) && (treeFlags & kGridLines)) leftMargin = topMargin = 0;
  setWantsFocus(true);
  getSelection();
}

GTreeViewerBase::~GTreeViewerBase() {
  setEditControl(nullptr);
  // A ResetEditControl posted by update() may still be queued for this object and must not arrive
  // once it is gone.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  // The informer can outlive this view, so a drop target inside this view's tree is cleared rather
  // than left set.
  if (informer && getDropTarget() && isInTree(getDropTarget())) informer->setDropTarget(nullptr);
  if (keySelector) keySelector->release();
  setColumns(nullptr);
  // The tree is reached through the informer, so the dependency on it is removed before the
  // informer is released.
  if (informer) {
    if (GTree* tree = informer->getTree()) tree->removeDependent(this);
    informer->removeView(this);
    informer->release();
  }
}

// The list is born with a reference held here, and setColumns() takes its own. The release at the
// end therefore frees the list when the informer declines to fill it and otherwise leaves the view
// as holder. In mode 0 the first column cannot be sorted by.
void GTreeViewerBase::setupColumns(int32_t mode) {
  if (!informer) return;
  auto* list = new UColumnList(3);
  if (informer->setupColumns(nullptr, list, mode)) {
    if (mode == 0 && list->getColumnCount() > 0) list->columnAt(0)->setSortable(false);
    setColumns(list);
  }
  list->release();
}

void GTreeViewerBase::setColumns(UColumnList* list) {
  // Returning early for the same list is more than a shortcut: releasing the old list first could
  // destroy the very object about to be referenced again.
  if (list == columns) return;
  if (columns) {
    columns->removeDependent(this);
    columns->release();
  }
  columns = list;
  if (columns) {
    columns->addRef();
    columns->addDependent(this);
  }
  if (isAttached()) invalidateAll();
}

// Returns a column number, not a position among the visible columns. Where no column is hit, the
// last visible one is taken to run on to the edge, unless kColumnsEndAtLast ends it at its own
// width; then, as without columns, the answer is 0.
int32_t GTreeViewerBase::columnAtX(int32_t x) const {
  if (!columns || columns->getVisibleCount() == 0) return 0;
  const int32_t number = columns->columnNumberAt(x);
  if (number >= 0) return number;
  if (treeFlags & kColumnsEndAtLast) return 0;
  return columns->numberOfVisibleIndex(columns->getVisibleCount() - 1);
}

void GTreeViewerBase::drawRules(UDrawPort& port, const URectCoords& update) const {
  if (!informer) return;
  GTreeStyle& style = informer->getStyle();
  if ((treeFlags & kColumnLines) && columns && columns->getVisibleCount() > 1) {
    port.setPen(UPen(style.columnLineColor));
    const int32_t visible = columns->getVisibleCount();
    int32_t x = 0;
    for (int32_t i = 0; i < visible; ++i) {
      // Each line sits on the last pixel of its column: widths of 100 and 50 put lines at 99 and
      // 149. drawRowContent keeps its cells one pixel narrower to spare that pixel.
      x += columns->columnAtVisibleIndex(i)->getWidth();
      // The last column has no line on its right unless the columns end there, since otherwise it
      // runs on to the edge.
      if (i == visible - 1 && !(treeFlags & kColumnsEndAtLast)) break;
      line(port, x - 1, update.top, x - 1, update.bottom);
      if (x - 1 > update.right) break;
    }
  }
  if (treeFlags & kGridLines) {
    port.setPen(UPen(style.lineColor));
    const int32_t rows = getRowCount();
    // Lines lie on the tops of rows 1 to the row count, so row 0 has none above it and the last
    // one closes off the final row.
    for (int32_t i = 1; i <= rows; ++i) {
      const int32_t y = rowTop(i);
      if (y < update.top) continue;
      line(port, update.right, y, update.left, y);
      if (y > update.bottom) break;
    }
  }
}

void GTreeViewerBase::drawBackdrop(UDrawPort& port, const URectCoords& update) const {
  if (!informer) return;
  if (!(treeFlags & kTransparent)) {
    port.setBrush(informer->getStyle().getBrush());
    port.fillRect(update);
  }
  drawRules(port, update);
}

GTree* GTreeViewerBase::getTree() const { return informer ? informer->getTree() : nullptr; }

// The caller owns the result, which is null without a tree. With a hidden root the root is stepped
// over here, so row 0 is the first entry below it, while depths still count from the root and its
// sub-entries stay at depth 1.
GTreeIterator* GTreeViewerBase::newRowIterator() const {
  GTree* tree = getTree();
  if (!tree) return nullptr;
  auto* rows = new GTreeIterator(*tree, showsLeaves() ? kRowsWithLeaves : kFolderRows);
  if (treeFlags & kHideRoot) rows->next();
  return rows;
}

// Completes a half-filled row: a set entry is searched for, otherwise the index is. Since the
// entry takes precedence, a caller reusing a row to search by index must clear the entry first.
// The search is linear from the top, and on failure the row stays as it was passed in.
bool GTreeViewerBase::locateRow(TreeRow& row) const {
  std::unique_ptr<GTreeIterator> rows(newRowIterator());
  if (!rows || (!row.entry && row.index < 0)) return false;
  for (int32_t index = 0; !rows->isDone(); ++index) {
    // The depth has to be read before next(), which moves the iterator past the entry it returns.
    const int32_t depth = rows->getDepth();
    GTreeEntry* entry = rows->next();
    if (row.entry ? entry == row.entry : index == row.index) {
      row.index = index;
      row.entry = entry;
      row.depth = depth;
      return true;
    }
  }
  return false;
}

// Walks all shown rows on each call, so loops should fetch the count once, as trackClick does.
int32_t GTreeViewerBase::getRowCount() const {
  std::unique_ptr<GTreeIterator> rows(newRowIterator());
  int32_t count = 0;
  while (rows && rows->next()) ++count;
  return count;
}

bool GTreeViewerBase::getRowRect(const TreeRow& row, URectCoords& out) const {
  if (row.index < 0) return false;
  // The index is not checked against the row count. The width is at least 1 so that the rectangle
  // is not empty before the view has a size; unmarkRowSelected skips its redraw for an empty one.
  out = URectCoords{0, rowTop(row.index), std::max(getWidth(), 1), rowTop(row.index) + kRowHeight};
  return true;
}

// Gives -1 for null and also for an entry that exists but has no row, for instance below a
// collapsed parent.
int32_t GTreeViewerBase::rowOfEntry(GTreeEntry* entry) const {
  TreeRow row;
  row.entry = entry;
  return entry && locateRow(row) ? row.index : -1;
}

// Must reach the same decision as drawIcon, or text, highlight and hit area would be offset from
// the picture. The order is the data object's icon, the entry's icon, then the drawn folder. An
// informer that answers for the object but supplies no icon means that no space is reserved at
// all.
int32_t GTreeViewerBase::iconWidthOf(GTreeEntry* entry) const {
  if (!entry || (treeFlags & kNoIcons) || !informer) return 0;
  const bool open = entry->hasFlag(GTreeEntry::kMarked) && !(treeFlags & kFullyExpanded);
  CmObject* icon = nullptr;
  if (CmObject* data = entry->getDataObject())
    if (informer->getObjectIcon(data, open, icon)) return icon ? kIconWidth : 0;
  if (informer->getEntryIcon(entry, open, icon) && icon) return kIconWidth;
  return entry->mayHaveSubEntries() ? kIconWidth : 0;
}

bool GTreeViewerBase::entryAtPoint(const UPointCoords& where, GTreeEntry*& entry, int32_t& index) const {
  // Both results are reset first, so after a false return the caller reads null and -1, which
  // mouseMove passes on as "no row".
  entry = nullptr;
  index = -1;
  if (where.y < topMargin) return false;
  TreeRow row;
  row.index = rowAt(where.y);
  if (!locateRow(row)) return false;
  entry = row.entry;
  index = row.index;
  return true;
}

bool GTreeViewerBase::onEntryText(const TreeRow& row, const UPointCoords& where) const {
  if (!row.entry || where.y < rowTop(row.index) || where.y >= rowTop(row.index) + kRowHeight) return false;
  if (treeFlags & kWholeRowIsText) return true;
  GTree* tree = getTree();
  const char* name = tree ? tree->getEntryName(row.entry) : nullptr;
  if (!name || !*name || !informer) return false;
  UOffscreen* measuring = UOffscreen::measuringDevice();
  if (!measuring) return false;
  measuring->setFont(informer->getStyle().getFont());
  const int32_t left = entryLeft(row.depth) + iconWidthOf(row.entry);
  // The extra 5 pixels match the highlight in drawEntry. With the text starting at 40 and 60 wide,
  // x from 40 to 104 counts as text.
  return where.x >= left && where.x < left + measuring->getTextWidth(name) + 5;
}

// Measures each shown name, which makes this the expensive way to size the view. Despite being
// const it can change the width of the first visible column. When it returns false the result
// still holds a rectangle of no width and two margins' height.
bool GTreeViewerBase::getContentRect(URectCoords& out) const {
  GTree* tree = getTree();
  out = URectCoords{0, 0, 0, 2 * topMargin};
  if (!tree || !informer) return false;
  UOffscreen* measuring = UOffscreen::measuringDevice();
  if (measuring) measuring->setFont(informer->getStyle().getFont());
  // Starts a walk of its own instead of using newRowIterator(), so that the root is measured too
  // even when hidden; the test further down leaves a hidden root out of the row count.
  GTreeIterator rows(*tree, showsLeaves() ? kRowsWithLeaves : kFolderRows);
  int32_t count = 0;
  while (!rows.isDone()) {
    const int32_t depth = rows.getDepth();
    GTreeEntry* entry = rows.next();
    int32_t right = entryLeft(depth) + iconWidthOf(entry);
    const char* name = tree->getEntryName(entry);
    if (name && *name && measuring) right += measuring->getTextWidth(name) + 4;
    out.right = std::max(out.right, right);
    if (!(treeFlags & kHideRoot) || entry != tree->getRoot()) ++count;
  }
  out.bottom = 2 * topMargin + kRowHeight * count;
  // With several columns the names' column is sized to the names and the columns set the width.
  if (columns && columns->getVisibleCount() > 1) {
    // The width is compared first so that a column which already fits is not set again. With names
    // reaching to 180 and a left margin of 4, the column becomes 184 wide.
    if (UColumn* first = columns->columnAtVisibleIndex(0); first && first->getWidth() != out.right + leftMargin)
      columns->setColumnWidth(first->getNumber(), out.right + leftMargin);
    out.right = columns->getVisibleWidth();
  }
  return true;
}

// Measures the names when fullWidth is set or no column is visible. Otherwise the column widths
// give the width, and the current height is kept unless withHeight asks for a new count of the
// rows.
void GTreeViewerBase::updateContentSize(bool fullWidth, bool withHeight) {
  URectCoords content;
  if (fullWidth || !columns || columns->getVisibleCount() == 0) {
    getContentRect(content);
  } else {
    content = URectCoords{0, 0, columns->getVisibleWidth(), getHeight()};
    if (withHeight) content.bottom = kRowHeight * getRowCount() + 2 * topMargin;
  }
  int32_t width = content.width();
  int32_t height = content.height();
  // The view is made at least as large as its parent, so the area below a short tree still belongs
  // to it and receives clicks.
  if (UView* enclosing = getParent()) {
    width = std::max(width, enclosing->getWidth());
    height = std::max(height, enclosing->getHeight());
  }
  const URect& frame = getFrame();
  setFrame(URectCoords{frame.left, frame.top, frame.left + width, frame.top + height}, isAttached());
  // A frame set directly passes the scroll client by, so its bars learn the new extent here.
  if (UScrollView* scroller = getScrollView()) scroller->updateScrollBars();
}

void GTreeViewerBase::attached(UView* parent) {
  if (getScrollView()) updateContentSize(false, true);
  GViewer::attached(parent);
}

// A single entry goes through setFocusEntry(), which in GTreeViewer also opens its ancestors.
// Several entries are selected as they are, without expanding anything, and the first becomes the
// focus. An empty container clears both selection and focus.
void GTreeViewerBase::selectEntries(const CmContainer& entries, bool scroll) {
  if (entries.count() == 1) {
    setFocusEntry(dynamic_cast<GTreeEntry*>(entries.at(0)), false, scroll);
    return;
  }
  GSelection* selection = getSelection();
  // Notification stays off while the list is rebuilt, so dependents are not told of half-filled
  // states.
  selection->setNotify(false);
  selection->removeAll();
  focusEntry = entries.count() > 0 ? dynamic_cast<GTreeEntry*>(entries.at(0)) : nullptr;
  CmAutoDelete<CmIterator> it(entries.newIterator());
  while (it && !it->done()) selection->add(it->next());
  selection->setNotify(true);
  URectCoords bounds;
  if (scroll && isAttached() && getSelectionBounds(*selection, bounds)) scrollRectVisible(bounds);
  invalidateAll();
}

// Translates data objects into entries, passing over those the tree does not know. If none is
// found, nothing changes. Otherwise the tree is collapsed and just the paths down to the found
// entries are opened, so they get rows without the rest of the earlier expansion.
void GTreeViewerBase::selectObjects(const CmContainer& objects) {
  GTree* tree = getTree();
  if (!tree) return;
  std::vector<GTreeEntry*> found;
  CmAutoDelete<CmIterator> it(objects.newIterator());
  while (it && !it->done())
    if (GTreeEntry* entry = tree->findEntry(it->next())) found.push_back(entry);
  if (found.empty()) return;
  tree->expandAll(false);
  tree->setExpanded(tree->getRoot(), true);
  GSelection* selection = getSelection();
  selection->setNotify(false);
  selection->removeAll();
  for (GTreeEntry* entry : found) {
    selection->add(entry);
    for (GTreeEntry* up = entry->getParentEntry(); up; up = up->getParentEntry())
      if (!up->isExpanded()) tree->setExpanded(up, true);
  }
  selection->setNotify(true);
  // The new extent has to be in place before scrolling, because the rows just opened may lie
  // beyond the old one.
  if (getScrollView()) updateContentSize(false, true);
  focusEntry = found.front();
  const int32_t index = rowOfEntry(focusEntry);
  if (index >= 0 && isAttached()) makeRowVisible(index);
  invalidateAll();
}

bool GTreeViewerBase::mixedLevels() const { return informer && (informer->getFlags() & GTreeInformer::kMixedLevels); }

// The common way from a row given by entry or index to a focused, announced row. It scrolls before
// marking, and it fails without side effects when the entry has no row, so callers need not test
// for hidden or missing entries.
bool GTreeViewerBase::selectRow(TreeRow& row, bool scroll) {
  if (!locateRow(row)) return false;
  if (scroll && isAttached()) makeRowVisible(row.index);
  URectCoords rect;
  getRowRect(row, rect);
  markRowSelected(row, rect, true);
  announce(row.entry);
  return true;
}

// The unnamed argument has a meaning only in GTreeViewer, whose override closes the old focus's
// ancestors. Here an entry that is not already showing is refused instead of being revealed.
bool GTreeViewerBase::setFocusEntry(GTreeEntry* entry, bool, bool scroll) {
  if (!entry) {
    focusEntry = nullptr;
    return true;
  }
  TreeRow row;
  row.entry = entry;
  return selectRow(row, scroll);
}

void GTreeViewerBase::announce(GTreeEntry* entry) {
  if (!(getViewerFlags() & kAnnouncesSelection) || !entry) return;
  UView* window = getWindow();
  if (!window) return;
  // The message lives on the stack for the length of this call, so it is handed to the window
  // directly and not posted.
  FMessage message("Entry Selected");
  message.setObject("Viewer", this, false);
  message.setObject("Entry", entry, false);
  window->handleMessage(message);
}

// The focus entry is left alone either way; a caller that wants it gone clears it itself, as
// mouseDown does for a click on empty space.
void GTreeViewerBase::selectAll(bool select) {
  GSelection* selection = getSelection();
  if (!select) {
    selection->removeAll();
    invalidateAll();
    return;
  }
  selection->setNotify(false);
  std::unique_ptr<GTreeIterator> rows(newRowIterator());
  // With notification off the selection takes an entry twice: rows already selected are passed.
  while (rows)
    if (GTreeEntry* entry = rows->next()) {
      if (!selection->contains(entry)) selection->add(entry);
    } else {
      break;
    }
  selection->setNotify(true);
  invalidateAll();
}

bool GTreeViewerBase::selectRowAt(int32_t index, bool select) {
  TreeRow row;
  row.index = index;
  if (!locateRow(row)) return false;
  URectCoords rect;
  getRowRect(row, rect);
  return select ? markRowSelected(row, rect, !(treeFlags & kMultiSelect)) : unmarkRowSelected(row, rect);
}

void GTreeViewerBase::redrawEntry(GTreeEntry* entry, bool erase, bool fromKeyboard) {
  TreeRow row;
  row.entry = entry;
  if (locateRow(row)) redrawRow(row, erase, fromKeyboard);
}

void GTreeViewerBase::makeRowVisible(int32_t index) {
  // A pending scroll is carried out first; otherwise the test below would compare the row with a
  // rectangle that is about to move.
  if (UScrollView* scroller = getScrollView())
    if (UScrollValue* value = scroller->getVerticalScrollValue()) flushScrollNotices(*value);
  // One pixel of width is enough here, since the row is to be brought in vertically and its full
  // width might not fit.
  const URectCoords rect{0, rowTop(index), 1, rowTop(index) + kRowHeight};
  URectCoords visible;
  getVisibleRect(visible);
  if (rect.top < visible.top || rect.bottom > visible.bottom) scrollRectVisible(rect);
}

bool GTreeViewerBase::scrollRowIntoView(int32_t index) {
  UScrollView* scroller = getScrollView();
  UScrollValue* value = scroller ? scroller->getVerticalScrollValue() : nullptr;
  if (!value) return false;
  // The visible rectangle lags a value whose change notice is still pending.
  flushScrollNotices(*value);
  URectCoords visible;
  if (!getVisibleRect(visible)) return false;
  int32_t target = 0;
  int32_t distance = 0;
  if (!UScrollView::targetFor(rowTop(index), rowTop(index) + kRowHeight, visible.top, visible.bottom,
                              value->getValue(), scroller->getStepY(), target, distance))
    return false;
  // Success is judged by whether the value really moved, because at the end of its range it may
  // not take the target.
  const int32_t before = value->getValue();
  value->setValue(target);
  if (value->getValue() == before) return false;
  // Flushing moves the content at once, and the poll lets the result be painted while a mouse loop
  // is still running. Without them a held drag would go on reading the old position.
  flushScrollNotices(*value);
  if (!isDrawDeferred())
    if (UControllerFacade* controller = UControllerFacade::get()) controller->poll();
  return true;
}

GSelection* GTreeViewerBase::createSelection() { return new GTreeSelection(this); }

// Joins the rectangles of the selected entries that have a row. Hidden ones are passed over, and
// if none is left the result is false and the output stays untouched.
bool GTreeViewerBase::getSelectionBounds(GSelection& which, URectCoords& out) {
  bool any = false;
  CmAutoDelete<CmIterator> it(which.newSelectionIterator());
  while (it && !it->done()) {
    TreeRow row;
    row.entry = dynamic_cast<GTreeEntry*>(it->next());
    URectCoords rect;
    if (!row.entry || !locateRow(row) || !getRowRect(row, rect)) continue;
    if (any) out.join(rect);
    else out = rect;
    any = true;
  }
  return any;
}

// Sorts notices by their sender, with the open edit first. Changes of the selection go on to the
// informer and this view's own dependents, changes of the columns sort or resize, and senders not
// recognized are left to the base class.
void GTreeViewerBase::update(CmObject* changedObject, int32_t code) {
  if (!changedObject) return;
  if (editControl && changedObject == editControl->getValue()) {
    if (code != 2) commitRename();
    return;
  }
  if (editControl && changedObject == editControl) {
    // The edit ended; it is removed once it has finished telling its dependents.
    if (!(treeFlags & kCellMove) && !editControl->getCell().isEditing() && FMessenger::instance) {
      auto* reset = new FMessage("ResetEditControl");
      // The tag and the outcome are copied into the message because another edit control may be
      // open by the time it arrives. A rename state still at open means that no commit came first,
      // hence a cancel.
      reset->setInt("Tag", editControl->getTag());
      reset->setInt("Canceled", renameState == kRenameOpen ? 1 : 0);
      FMessenger::instance->post(static_cast<CmObject*>(this), reset, false);
    }
    return;
  }
  if (changedObject == getSelection()) {
    if (informer) informer->viewerSelectionChanged(this);
    changed(1);
    GViewer::update(changedObject, code);
    return;
  }
  if (changedObject == getTree()) {
    treeChanged();
    return;
  }
  if (changedObject == columns) {
    GTree* tree = getTree();
    if (columns->isSortChanged() && tree && tree->getRoot()) {
      // The header's sorting column, counted from 1; descending as its complement.
      const int32_t key = columns->getSortColumn() + 1;
      // The sign carries the direction: column 0 gives key 1 ascending and -2 descending, column 2
      // gives 3 and -4. Counting from 1 keeps both forms distinct from 0.
      tree->getRoot()->setSortKey(static_cast<int16_t>(columns->isDescending() ? ~key : key));
      tree->sortAll();
    } else if (getScrollView()) {
      updateContentSize(false, true);
    }
    if (isAttached()) invalidateAll();
    return;
  }
  if (auto* entry = dynamic_cast<GTreeEntry*>(changedObject)) {
    entryChanged(entry, code);
    return;
  }
  GViewer::update(changedObject, code);
}

// A reload arrives as two notices. The first carries kReloading and drops what this view holds
// below the entry while those sub-entries still exist; the next one restores focus and selection
// and then resizes or repaints as far as the code demands.
void GTreeViewerBase::entryChanged(GTreeEntry* entry, int32_t code) {
  GSelection* selection = getSelection();
  if (entry->hasFlag(GTreeEntry::kReloading)) {
    setEditControl(nullptr);
    auto* viewer = dynamic_cast<GTreeViewer*>(this);
    if (GTreeEntry* open = viewer ? viewer->getOpenFolder() : nullptr; open && (open == entry || entry->containsEntry(open, true))) {
      reopenEntry = entry;
      // An open folder below the entry goes with the reload: its mark comes off while it still exists.
      if (open != entry) viewer->reopenFolder(nullptr);
    }
    if (focusEntry && focusEntry != entry && entry->containsEntry(focusEntry, true)) focusEntry = nullptr;
    if (!selection->isEmpty() && entry->hasSubEntries()) {
      // The affected entries are collected first and removed afterwards, since removing them
      // during the walk would change the list under its iterator.
      std::vector<CmObject*> inside;
      CmAutoDelete<CmIterator> it(selection->newSelectionIterator());
      while (it && !it->done())
        if (auto* selected = dynamic_cast<GTreeEntry*>(it->next()); selected && selected != entry && entry->containsEntry(selected, true))
          inside.push_back(selected);
      for (CmObject* gone : inside) selection->remove(gone);
    }
    return;
  }
  // The remembered entry is taken and cleared in one step, so notices set off by the reselection
  // below cannot run it again. The tree check covers an entry that has left the tree in the
  // meantime.
  if (GTreeEntry* reopen = std::exchange(reopenEntry, nullptr); reopen && isInTree(reopen)) {
    selection->removeAll();
    focusEntry = reopen;
    if (auto* viewer = dynamic_cast<GTreeViewer*>(this)) viewer->reopenFolder(reopen);
    selection->add(reopen);
  }
  GTree* tree = getTree();
  const bool reloaded = (code & GTreeInformer::kUpdateReload) != 0;
  const bool redraw = (code & GTreeInformer::kUpdateStructure) != 0;
  // A hidden root has no row, so the row test in the other branch would discard its notices
  // although its sub-entries are on screen.
  if (tree && (treeFlags & kHideRoot) && entry == tree->getRoot()) {
    if (getScrollView()) updateContentSize(false, true);
    if (!redraw) return;
  } else if (rowOfEntry(entry) < 0) {
    return;
  }
  if (entry->isLoaded() && reloaded && getScrollView()) updateContentSize(false, true);
  if (!redraw || !isAttached()) return;
  // A reload or a new sort order can move rows anywhere below, so everything is repainted; for
  // other changes the entry's own row is enough.
  if ((entry->isLoaded() && reloaded) || entry->hasFlag(GTreeEntry::kResorted))
    invalidateAll();
  else
    redrawEntry(entry, true, false);
}

bool GTreeViewerBase::mouseUp(const UPointCoords&) { return true; }

bool GTreeViewerBase::mouseEnter(const UPointCoords&) { return editControl == nullptr; }

bool GTreeViewerBase::mouseMove(const UPointCoords& where) {
  if ((treeFlags & kHover) && informer) {
    GTreeEntry* entry = nullptr;
    int32_t index = -1;
    entryAtPoint(where, entry, index);
    informer->hover(entry, entry ? index : -1, entry ? columnAtX(where.x) : -1);
  }
  return editControl == nullptr;
}

bool GTreeViewerBase::mouseLeave(const UPointCoords&) {
  if ((treeFlags & kHover) && informer) informer->hover(nullptr, -1, -1);
  return true;
}

// Clamps at both ends, so paging never overshoots: with 10 rows and the focus on row 8, moving by
// 5 lands on row 9. If there is no focus, or it has no row, row 0 is chosen.
void GTreeViewerBase::moveFocusBy(int32_t rows) {
  TreeRow row;
  row.entry = focusEntry;
  if (!focusEntry || !locateRow(row)) {
    row = TreeRow{};
    row.index = 0;
  } else {
    row.index = std::clamp(row.index + rows, 0, std::max(getRowCount() - 1, 0));
    // Cleared so that locateRow searches for the new index and not for the old entry.
    row.entry = nullptr;
  }
  selectRow(row, true);
}

// Grows or shrinks the range by one row at its moving end. With the anchor on row 3 and the end on
// row 6, Up removes row 6 and Down adds row 7; with both on the same row either direction grows.
// It returns true even at the ends of the tree, so the key goes no further.
bool GTreeViewerBase::shiftKey(bool up) {
  auto* selection = getTreeSelection();
  GTreeEntry* moving = selection->getMovingEnd();
  const int32_t anchor = rowOfEntry(selection->getAnchor());
  const int32_t end = rowOfEntry(moving);
  if (anchor < 0 || end < 0) return true;
  const int32_t next = up ? end - 1 : end + 1;
  if (next < 0 || next >= getRowCount()) return true;
  TreeRow row;
  URectCoords rect;
  const bool grows = up ? anchor >= end : anchor <= end;
  if (grows) {
    row.index = next;
    if (!locateRow(row)) return true;
    getRowRect(row, rect);
    markRowSelected(row, rect, false);
  } else {
    row.entry = moving;
    if (!locateRow(row)) return true;
    getRowRect(row, rect);
    unmarkRowSelected(row, rect);
    row = TreeRow{};
    row.index = next;
  }
  if (isAttached()) makeRowVisible(next);
  return true;
}

// Type-ahead sees the key first, and plain characters it does not want go to the base class.
// Escape is taken only in a popup window, and combinations with modifiers other than Shift are
// passed on.
bool GTreeViewerBase::keyDown(const UKeyCode& key) {
  if (keySelector && keySelector->keyDown(key)) return true;
  if (key.character != 0 && key.virtualKey == 0) return GViewer::keyDown(key);
  if (key.virtualKey == UKeyCode::kEsc) {
    auto* popup = dynamic_cast<UWindow*>(getWindow());
    if (!popup || !popup->isKindOf("UPopupWindow")) return GViewer::keyDown(key);
    popup->requestClose();
    return true;
  }
  const bool shift = key.modifiers & UKeyCode::kShift;
  if (key.modifiers & ~UKeyCode::kShift) return GViewer::keyDown(key);
  // A focus that moves by the keys ends an open edit first.
  if (editControl && key.virtualKey != UKeyCode::kShiftKey) setEditControl(nullptr);
  if (shift) {
    if (!(treeFlags & kMultiSelect)) return GViewer::keyDown(key);
    switch (key.virtualKey) {
      case UKeyCode::kUpArrow: return shiftKey(true);
      case UKeyCode::kDownArrow: return shiftKey(false);
      // Shift with a page key is consumed without effect, so it is not handled as a plain page
      // move.
      case UKeyCode::kPageUp:
      case UKeyCode::kPageDown: return true;
      default: return GViewer::keyDown(key);
    }
  }
  URectCoords visible;
  getVisibleRect(visible);
  // At least one row, so the page keys still move in a view lower than a single row.
  const int32_t page = std::max(visible.height() / kRowHeight, 1);
  switch (key.virtualKey) {
    case UKeyCode::kLeftArrow:
    case UKeyCode::kRightArrow:
      if (focusEntry) {
        horizontalKey(key.virtualKey == UKeyCode::kLeftArrow);
      } else {
        TreeRow first;
        first.index = 0;
        selectRow(first, true);
      }
      return true;
    case UKeyCode::kHome:
    case UKeyCode::kEnd: {
      TreeRow row;
      row.index = key.virtualKey == UKeyCode::kHome ? 0 : getRowCount() - 1;
      if (locateRow(row) && row.entry != focusEntry) selectRow(row, true);
      return true;
    }
    case UKeyCode::kUpArrow: moveFocusBy(-1); return true;
    case UKeyCode::kDownArrow: moveFocusBy(1); return true;
    case UKeyCode::kPageUp: moveFocusBy(-page); return true;
    case UKeyCode::kPageDown: moveFocusBy(page); return true;
    case UKeyCode::kReturn:
      if (treeFlags & kDefaultButton) {
        pressDefaultButton();
        return false;  // the window's own key handling still sees it
      }
      if (focusEntry) activateFocus();
      return focusEntry != nullptr;
    default: return GViewer::keyDown(key);
  }
}

// Imitates a control with tag 1 reporting to the window. The value object is held just for the
// duration of the call.
void GTreeViewerBase::pressDefaultButton() {
  UView* window = getWindow();
  if (!window) return;
  CmRef<UValue> button(new UValue);
  button->setTag(1);
  button->setValue(1);
  window->update(button.get(), 1);
}

void GTreeViewerBase::focusGained() {
  // drawEntry frames the focus entry only while the view has the focus, so that row is painted
  // again here and in focusLost().
  if (focusEntry && !isDrawDeferred() && !(treeFlags & kCellMove)) redrawEntry(focusEntry, true, false);
  GViewer::focusGained();
}

void GTreeViewerBase::focusLost() {
  if (focusEntry && isVisible() && !(treeFlags & kCellMove)) redrawEntry(focusEntry, true, false);
  GViewer::focusLost();
}

namespace {

// Where type-ahead stands among the rows.
struct RowCursor final : KeySelectorCursor {
  // Stands just behind the entry below, so the next step of the iterator yields the following row.
  std::unique_ptr<GTreeIterator> rows;
  GTreeEntry* entry = nullptr;
};

}  // namespace

// Starts type-ahead at the focus entry if it has a row, else at the first row. The cursor
// allocated here belongs to the search until selectItem() frees it.
const char* GTreeViewerBase::firstItem(int32_t& index, KeySelectorCursor*& cursor) {
  cursor = nullptr;
  GTree* tree = getTree();
  std::unique_ptr<GTreeIterator> rows(newRowIterator());
  if (!tree || !rows || rows->isDone()) return nullptr;
  int32_t at = 0;
  GTreeEntry* found = nullptr;
  if (focusEntry) {
    for (; !rows->isDone(); ++at)
      if (rows->next() == focusEntry) {
        found = focusEntry;
        break;
      }
  }
  if (!found) {
    // The search for the focus ran the iterator to its end, so a fresh one is needed to begin at
    // the top.
    rows.reset(newRowIterator());
    at = 0;
    found = rows->next();
  }
  auto* made = new RowCursor;
  made->rows = std::move(rows);
  made->entry = found;
  cursor = made;
  index = at;
  return tree->getEntryName(found);
}

// Goes round: after the last row it continues with row 0 and resets the index. As long as the tree
// has rows it does not return null by itself, so the caller has to decide when to stop.
const char* GTreeViewerBase::nextItem(int32_t& index, KeySelectorCursor* cursor) {
  auto* at = static_cast<RowCursor*>(cursor);
  GTree* tree = getTree();
  if (!at || !tree) return nullptr;
  GTreeEntry* next = at->rows->next();
  ++index;
  if (!next) {
    at->rows.reset(newRowIterator());
    next = at->rows->next();
    index = 0;
  }
  at->entry = next;
  return next ? tree->getEntryName(next) : nullptr;
}

void GTreeViewerBase::selectItem(int32_t index, KeySelectorCursor* cursor) {
  // Taking ownership before any test frees the cursor on each path, a negative index included; it
  // must not be used after this call.
  std::unique_ptr<RowCursor> at(static_cast<RowCursor*>(cursor));
  if (index < 0 || !at || !at->entry) return;
  TreeRow row;
  row.entry = at->entry;
  selectRow(row, true);
}

// --- GTreeViewer -----------------------------------------------------------------------------------

namespace {

// Translates the caller's options into the stored flags. Bit 0x1 is inverted: 0x2 becomes 0x2 with
// kShowLeaves, 0x3 becomes 0x2 alone. Bit 0x4 and those above 0x10000 are dropped, as is
// kTypeAhead.
uint32_t storedTreeFlags(uint32_t options) {
  uint32_t stored = options & 0x2;
  for (uint32_t bit = 0x8; bit <= 0x10000; bit <<= 1)
    if (bit != GTreeViewerBase::kTypeAhead) stored |= options & bit;
  if (!(options & 0x1)) stored |= GTreeViewerBase::kShowLeaves;
  return stored;
}

}  // namespace

GTreeViewer::GTreeViewer(const URectCoords& frame, GTreeInformer* link, uint32_t options)
    : GTreeViewerBase(frame, link, storedTreeFlags(options)) {
  // Read from the options because the stored flags no longer contain this bit. The base destructor
  // releases the selector.
  if (options & kTypeAhead) keySelector = new UKeySelector(this);
  setupColumns(0);
  if (GTree* tree = getTree()) {
    if (treeFlags & kFullyExpanded)
      tree->expandAll(true);
    else
      tree->setExpanded(tree->getRoot(), true);
  }
}

// The pointer and the mark in the tree move together, so at most one entry is shown as an open
// folder through this view. Null just removes the mark.
void GTreeViewer::moveOpenMark(GTreeEntry* entry) {
  GTree* tree = getTree();
  if (!tree) return;
  if (openFolder) tree->setMarked(openFolder, false);
  openFolder = entry;
  if (openFolder) tree->setMarked(openFolder, true);
}

// Unlike the base version this reveals the entry by opening all its ancestors. A call for the
// entry already focused returns at once, without scrolling or reselecting.
bool GTreeViewer::setFocusEntry(GTreeEntry* entry, bool closeOld, bool scroll) {
  if (entry == focusEntry) return true;
  GTree* tree = getTree();
  if (!entry) {
    if (openFolder == focusEntry) moveOpenMark(nullptr);
    focusEntry = nullptr;
    return true;
  }
  if (!tree) return false;
  if (openFolder) tree->setMarked(openFolder, false);
  // The old path is closed before the new one is opened, so ancestors common to both end up open
  // again. The root is never closed.
  if (closeOld && !(treeFlags & kFullyExpanded) && focusEntry)
    for (GTreeEntry* up = focusEntry->getParentEntry(); up && up != tree->getRoot(); up = up->getParentEntry())
      tree->setExpanded(up, false);
  focusEntry = entry;
  // The open folder is the entry itself if it may have sub-entries, otherwise the parent that
  // contains it.
  openFolder = entry->hasFlag(GTreeEntry::kMayHaveSubEntries) ? entry : entry->getParentEntry();
  if (openFolder) tree->setMarked(openFolder, true);
  std::vector<GTreeEntry*> ancestors;
  for (GTreeEntry* up = entry->getParentEntry(); up; up = up->getParentEntry()) ancestors.push_back(up);
  // Opened from the outermost inwards, so that each ancestor already has a row when its turn
  // comes.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) tree->setExpanded(*it, true);
  GSelection* selection = getSelection();
  const bool notified = selection->isNotifying();
  selection->setNotify(false);
  selection->removeAll();
  selection->add(entry);
  changed(1);
  // Notification is restored only if it was on at the start, so a caller that switched it off
  // keeps control of it.
  if (notified) selection->setNotify(true);
  if (isAttached() && scroll) {
    const int32_t index = rowOfEntry(entry);
    if (index >= 0) makeRowVisible(index);
    invalidateAll();
  }
  return true;
}

bool GTreeViewer::markRowSelected(TreeRow& row, const URectCoords& rect, bool exclusive) {
  if (!row.entry) return false;
  // Without mixed levels a selection holds siblings of the focus entry only; a row under another
  // parent replaces it even when the caller asked to add.
  if (!mixedLevels() && focusEntry && row.entry->getParentEntry() != focusEntry->getParentEntry()) exclusive = true;
  GSelection* selection = getSelection();
  if (!exclusive && focusEntry) {
    selection->add(row.entry);
    redrawRow(row, true, false);
    return true;
  }
  if (row.entry == focusEntry) {
    // Nothing is touched when the focus is already the sole selected entry, which spares a notice
    // and a repaint.
    if (selection->count() == 1 && selection->contains(row.entry)) return true;
    selection->removeAll();
    selection->add(row.entry);
    invalidate(rect);
    return true;
  }
  // The old rows and the new one reach the screen in one pass when the hold ends.
  UWindowDrawHold hold(this);
  selection->setNotify(false);
  selection->removeAll();
  focusEntry = row.entry;
  // A leaf leaves the open mark where it is, whereas setFocusEntry() moves it to the leaf's
  // parent.
  if (row.entry->hasFlag(GTreeEntry::kMayHaveSubEntries)) moveOpenMark(row.entry);
  selection->add(row.entry);
  invalidateAll();
  selection->setNotify(true);
  return true;
}

bool GTreeViewer::unmarkRowSelected(TreeRow& row, const URectCoords& rect) {
  if (!getSelection()->remove(row.entry)) return false;
  if (!rect.isEmpty()) redrawRow(row, true, false);
  return true;
}

void GTreeViewer::redrawRow(const TreeRow& row, bool erase, bool) {
  URectCoords rect;
  if (!getRowRect(row, rect)) return;
  // A transparent view cannot erase its own background, so what lies behind must be repainted as
  // well; that takes an invalidation, widened by a pixel on each side.
  if (isDrawDeferred() || (treeFlags & kTransparent)) {
    invalidate(URectCoords{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
    return;
  }
  if (!isAttached()) return;
  UDrawPort port(*this);
  if (!port.isValid()) return;
  if (erase && informer) {
    port.setBrush(informer->getStyle().getBrush());
    port.fillRect(rect);
  }
  drawRules(port, rect);
  drawRowContent(port, rect, row);
}

void GTreeViewer::drawRowContent(UDrawPort& port, const URectCoords& rowRect, const TreeRow& row) {
  const int32_t visible = columns ? columns->getVisibleCount() : 0;
  if (visible <= 1) {
    drawEntry(port, URectCoords{entryLeft(row.depth), rowRect.top, getWidth(), rowRect.bottom}, row.entry, true);
    return;
  }
  URectCoords saved;
  port.getClipRect(saved);
  int32_t left = 0;
  for (int32_t i = 0; i < visible; ++i) {
    const UColumn* column = columns->columnAtVisibleIndex(i);
    const int32_t right = left + column->getWidth();
    URectCoords cell{left, rowRect.top, (treeFlags & kColumnLines) ? right - 1 : right, rowRect.bottom};
    URectCoords clip = cell;
    // Narrowing the clip already in force, rather than replacing it, keeps a cell from painting
    // outside the area being updated. The saved clip is put back after each cell so the next one
    // starts from it.
    clip.intersect(saved);
    port.setClipRect(clip);
    if (column->getNumber() == 0)
      drawEntry(port, URectCoords{entryLeft(row.depth), cell.top, cell.right, cell.bottom}, row.entry, true);
    else if (informer)
      informer->drawCell(row.entry, port, cell, column->getNumber(), row.index);
    port.setClipRect(saved);
    left = right;
    if (left > getWidth()) break;
  }
}

// Acts on the focus entry, so callers must have moved the focus first. The root is not toggled,
// and the informer is asked before the tree, since it may do the expanding itself.
void GTreeViewer::toggleExpansion() {
  GTree* tree = getTree();
  if ((treeFlags & kFullyExpanded) || !tree || !focusEntry || focusEntry == tree->getRoot()) return;
  if (!informer || !informer->expandEntry(focusEntry, this)) tree->setExpanded(focusEntry, !focusEntry->isExpanded());
  invalidateAll();
}

// Left closes an open entry and goes to the parent from a closed one; Right opens a closed entry
// that has something to show and otherwise steps down one row. Pressing Left repeatedly thus
// climbs towards the root.
void GTreeViewer::horizontalKey(bool isLeft) {
  GTree* tree = getTree();
  if (!focusEntry || !tree) return;
  if (isLeft) {
    if (focusEntry->isExpanded() && !(treeFlags & kFullyExpanded))
      toggleExpansion();
    else
      selectParent();
    return;
  }
  if (!focusEntry->isExpanded() && tree->hasSubEntries(focusEntry, !showsLeaves()))
    toggleExpansion();
  else
    moveFocusBy(1);
}

// Tries opening by the informer, then renaming, then expanding, and stops at the first that takes
// effect.
void GTreeViewer::activateFocus() {
  if (!focusEntry || !informer) return;
  if (!(informer->getFlags() & GTreeInformer::kNoOpen)) {
    TreeRow row;
    row.entry = focusEntry;
    URectCoords rect;
    if (locateRow(row) && getRowRect(row, rect) && informer->openCell(focusEntry, rect, 0, this, 0)) return;
  }
  if (renamingAllowed() && startRename(focusEntry)) return;
  toggleExpansion();
}

void GTreeViewer::selectParent() {
  if (!focusEntry) return;
  TreeRow row;
  // If the parent is a hidden root it has no row, so selectRow() fails and the focus stays put.
  row.entry = focusEntry->getParentEntry();
  if (row.entry) selectRow(row, true);
}

// Without mixed levels "all" means one level of the tree, found from the first selected entry;
// with nothing selected there is no level and nothing happens.
void GTreeViewer::selectAll(bool select) {
  GTree* tree = getTree();
  if (!select || mixedLevels() || !tree) {
    GTreeViewerBase::selectAll(select);
    return;
  }
  GTreeEntry* anchor = getTreeSelection()->getAnchor();
  if (!anchor) return;
  // An anchor with a data object stands for its siblings, so its parent's sub-entries are taken.
  // An anchor without one stands for a group, and its own sub-entries are taken.
  GTreeEntry* level = anchor->getDataObject() ? anchor->getParentEntry() : anchor;
  if (!level || !level->hasSubEntries()) return;
  GSelection* selection = getSelection();
  if (level == anchor) {
    selection->removeAll();
    focusEntry = nullptr;
    // The group must be open, since entries without a row could be selected but not seen.
    if (!level->isExpanded()) tree->setExpanded(level, true);
  }
  selection->setNotify(false);
  selection->removeAll();
  GTreeEntry* first = nullptr;
  for (GTreeEntry* sub = level->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    if (!showsLeaves() && !sub->hasFlag(GTreeEntry::kMayHaveSubEntries)) continue;
    if (informer && !informer->acceptEntry(sub)) continue;
    selection->add(sub);
    if (!first) first = sub;
  }
  if (first) focusEntry = first;
  selection->setNotify(true);
  invalidateAll();
}

int32_t GTreeViewer::visibleDescendants(GTreeEntry* entry) const {
  // The cached count is used as long as it is not marked unknown, so whatever changes which rows
  // show below an entry must reset it on that entry and on those above.
  if (entry->getVisibleRows() != GTreeEntry::kUnknownRows) return entry->getVisibleRows();
  int32_t count = 0;
  if (GTree* tree = getTree()) {
    GTreeIterator rows(*tree, entry, showsLeaves() ? kRowsWithLeaves : kFolderRows);
    while (rows.next()) ++count;
  }
  // The cache is a 16-bit field, so the count is limited to 32767 before it is stored.
  entry->setVisibleRows(static_cast<int16_t>(std::min(count, 0x7fff)));
  return count;
}

// Follows the same order of choices as iconWidthOf(), and the two have to change together. The
// folder drawn by hand is the last resort, for entries that may have sub-entries and got no
// bitmap.
void GTreeViewerBase::drawIcon(UDrawPort& port, GTreeEntry* entry, const UPointCoords& cell) {
  if ((treeFlags & kNoIcons) || !informer) return;
  const bool open = entry->hasFlag(GTreeEntry::kMarked) && !(treeFlags & kFullyExpanded);
  CmObject* icon = nullptr;
  bool noIcon = false;
  if (CmObject* data = entry->getDataObject()) noIcon = informer->getObjectIcon(data, open, icon) && !icon;
  if (!icon && !noIcon) informer->getEntryIcon(entry, open, icon);
  if (auto* bitmap = dynamic_cast<UBitmap*>(icon)) {
    port.drawBitmapAt(bitmap, cell, 0);
    return;
  }
  if (noIcon || !entry->mayHaveSubEntries()) return;
  const int32_t x = cell.x, y = cell.y;
  const UBrush folderBrush(informer->getStyle().color5);
  const UPen outline(UColor::kGray80);
  UPolygon folder = polygonOf({{x + 3, y + 14}, {x + 17, y + 14}, {x + 17, y + 5}, {x + 8, y + 5}, {x + 8, y + 2},
                               {x + 3, y + 2}, {x + 3, y + 14}});
  port.setBrush(folderBrush);
  port.fillPolygon(folder);
  port.setPen(outline);
  port.framePolygon(folder);
  if (!open) {
    port.setPen(UPen(UColor::kWhite));
    line(port, x + 17, y + 6, x + 4, y + 6);
    // Continues from the end of the line before, giving the closed folder a light edge along its
    // top and then down its left side.
    port.lineTo(UPointCoords{x + 4, y + 12});
  }
  port.setPen(UPen(UColor::kBlack));
  line(port, x + 3, y + 13, x + 16, y + 13);
  port.lineTo(UPointCoords{x + 16, y + 6});
  if (open) {
    // An open folder gets a slanted front over its lower part, shifted 3 pixels to the left at its
    // upper edge.
    UPolygon flap = polygonOf({{x + 3, y + 14}, {x, y + 8}, {x + 14, y + 8}, {x + 17, y + 14}});
    port.setBrush(folderBrush);
    port.fillPolygon(flap);
    port.setPen(outline);
    port.framePolygon(flap);
  }
}

// Draws icon and name and returns the width used, so the highlight and the focus frame cover just
// the text. The highlight goes down first and the text over it.
int32_t GTreeViewerBase::drawEntry(UDrawPort& port, const URectCoords& row, GTreeEntry* entry, bool drawFocus) {
  GTree* tree = getTree();
  if (!tree || !informer) return 0;
  GTreeStyle& style = informer->getStyle();
  const char* name = tree->getEntryName(entry);
  const int32_t icon = iconWidthOf(entry);
  const int32_t x = row.left;
  port.setFont(style.getFont());
  const bool hasName = name && *name;
  const int32_t textWidth = hasName ? port.getTextWidth(name) : 0;
  const bool selected = getSelection()->contains(entry);
  const bool target = informer->getDropTarget() == entry;
  if (hasName && (selected || target)) {
    // The drop target's colour wins over the selection's, and the text then keeps its normal
    // colour as well.
    port.setBrush(UBrush(target ? style.dragColor : style.selectionBackground));
    port.fillRect(URectCoords{x + icon, row.top, x + icon + textWidth + 5, row.bottom});
  }
  drawIcon(port, entry, UPointCoords{x, row.top});
  if (hasName) {
    // A copy of the style's font, so the selection colour does not spread to other rows.
    UFont font(style.getFont());
    if (selected && !target) font.setColor(style.selectionColor);
    port.setFont(font);
    port.drawTextInRect(name, URectCoords{x + icon, row.top, x + icon + textWidth + 6, row.bottom}, 0x01, 3);
    if (drawFocus && entry == focusEntry && isFocused()) {
      port.setPen(UPen(style.focusColor));
      port.frameRect(URectCoords{x + icon, row.top, x + icon + textWidth + 5, row.bottom});
    }
  }
  return hasName ? icon + textWidth + 4 : icon;
}

void GTreeViewer::drawTreeParts(UDrawPort& port, const URectCoords& update, const TreeRow& row, int32_t top) {
  GTree* tree = getTree();
  const int32_t x = entryLeft(row.depth);
  const int32_t bottom = top + kRowHeight;
  UPen dotted(informer->getStyle().lineColor);
  dotted.setStyle(UPen::kStyleDotted);
  if (bottom > update.top && row.depth > 0) {
    port.setPen(dotted);
    const int32_t middle = top + 8;
    // The start depends on whether the row's middle is even: a top of 20 gives 28 and starts at x
    // - 15, a top of 21 gives 29 and starts at x - 14.
    line(port, evenOrLower(middle) ? x - 15 : x - 14, middle, x - 1, middle);
  }
  if (row.entry->isExpanded() && tree->hasSubEntries(row.entry, !showsLeaves())) {
    const int32_t m = visibleDescendants(row.entry);
    if (m > 0) {
      const bool hiddenRoot = (treeFlags & kHideRoot) && row.entry == tree->getRoot();
      // Starting no higher than needed saves drawing above the update area. Rounding both ends to
      // even pixels makes partial repaints begin on the same dots as a full one.
      const int32_t from = roundDownToEven(hiddenRoot ? top : std::max(bottom, update.top));
      // The m-th row below has its top at top + kRowHeight * m, and its horizontal connector 8
      // pixels further down, where this line ends.
      const int32_t to = roundDownToEven(top + kRowHeight * m + 8 - 1);
      port.setPen(dotted);
      line(port, x + 10, from, x + 10, to);
    }
  }
  if (bottom > update.top && row.depth > 0 && !(treeFlags & kFullyExpanded) &&
      tree->hasSubEntries(row.entry, !showsLeaves())) {
    // mouseDown() tests this same box enlarged by 2 pixels; moving it here means moving it there.
    const URectCoords box{x - 19, top + 3, x - 10, top + 12};
    port.setBrush(UBrush(informer->getStyle().expanderColor));
    port.fillRect(box);
    port.setPen(UPen(informer->getStyle().lineColor));
    port.frameRect(box);
    port.setPen(UPen(UColor::kBlack));
    line(port, box.left + 2, box.top + 4, box.right - 3, box.top + 4);
    // The horizontal stroke alone reads as minus; the vertical one added for a closed entry makes
    // it a plus.
    if (!row.entry->isExpanded()) line(port, box.left + 4, box.top + 2, box.left + 4, box.bottom - 3);
  }
}

// Has to accept the same entries as the iterator behind newRowIterator(), otherwise the rows drawn
// and the rows hit by a click would carry different numbers.
bool GTreeViewer::visitsRow(GTreeEntry* entry) const {
  if (!showsLeaves() && !entry->hasFlag(GTreeEntry::kMayHaveSubEntries)) return false;
  return !informer || informer->acceptEntry(entry);
}

bool GTreeViewer::descendsInto(GTreeEntry* entry) const {
  return entry->hasSubEntries() && entry->isExpanded() && (!informer || informer->acceptEntry(entry));
}

// The rows of the entry and its shown descendants from row.index on; false once the rows pass
// the update rectangle. A block that ends above the rectangle is stepped over by its cached row
// count, so a page costs the same wherever it lies.
bool GTreeViewer::drawRows(UDrawPort& port, const URectCoords& update, GTreeEntry* entry, int32_t depth, TreeRow& row) {
  const bool shown = visitsRow(entry);
  const bool descends = descendsInto(entry);
  const int32_t top = rowTop(row.index);
  if (shown) {
    const int32_t bottom = top + kRowHeight;
    // Stops once a row's bottom lies more than 32 pixels below the update area. The false result
    // travels up through all levels and ends the whole walk.
    if (update.bottom < bottom - 32) return false;
    const int32_t below = descends ? visibleDescendants(entry) : 0;
    if (top + kRowHeight * (1 + below) <= update.top) {
      // Skips the entry and its shown descendants in one step: at row 10 with 5 rows below it, the
      // next entry is row 16.
      row.index += 1 + below;
      return true;
    }
    TreeRow current{row.index, depth, entry};
    drawTreeParts(port, update, current, top);
    // An entry above the update area still gets its tree lines, because they may reach down into
    // it, but no content. The same holds for a hidden root, which carries row number -1.
    if (bottom > update.top && row.index >= 0) drawRowContent(port, URectCoords{0, top, getWidth(), bottom}, current);
    ++row.index;
  }
  if (descends)
    for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (!drawRows(port, update, sub, depth + 1, row)) return false;
  return true;
}

bool GTreeViewer::draw(const URectCoords& update) {
  GTree* tree = getTree();
  if (!tree || !informer || !tree->getRoot()) return false;
  UDrawPort port(*this);
  if (!port.isValid()) return false;
  drawBackdrop(port, update);
  TreeRow row;
  // Starting at -1 gives a hidden root a number outside the visible ones and makes its first shown
  // sub-entry row 0, as in newRowIterator().
  row.index = (treeFlags & kHideRoot) ? -1 : 0;
  drawRows(port, update, tree->getRoot(), 0, row);
  drawCrossHairLines(update);
  return true;
}

// Applies a click according to the modifier keys and then follows the held mouse. The result is
// true only if that ended on another row, which tells mouseDown() not to treat it as a click on
// the original one.
bool GTreeViewer::clickSelect(const UPointCoords& where) {
  TreeRow clicked;
  clicked.index = rowAt(where.y);
  if (!locateRow(clicked)) return false;
  UControllerFacade* facade = UControllerFacade::get();
  const int32_t modifiers = facade ? facade->getModifierKeys() : 0;
  GSelection* selection = getSelection();
  URectCoords rect;
  getRowRect(clicked, rect);
  // Ctrl or Meta toggles one row and leaves the others and the focus entry as they are; no
  // dragging follows.
  if ((treeFlags & kMultiSelect) && (modifiers & (UControllerFacade::kCtrl | UControllerFacade::kMeta))) {
    if (selection->contains(clicked.entry)) {
      unmarkRowSelected(clicked, rect);
    } else {
      selection->add(clicked.entry);
      redrawRow(clicked, true, false);
      announce(clicked.entry);
    }
    return false;
  }
  if ((treeFlags & kMultiSelect) && (modifiers & UControllerFacade::kShift)) {
    const int32_t anchor = rowOfEntry(static_cast<GTreeSelection*>(selection)->getAnchor());
    // With the anchor on row 7 and a click on row 3 the range is 3 to 7. Without an anchor that
    // has a row, it shrinks to the clicked row.
    const int32_t from = std::min(anchor >= 0 ? anchor : clicked.index, clicked.index);
    const int32_t to = std::max(anchor >= 0 ? anchor : clicked.index, clicked.index);
    GTreeEntry* keep = anchor >= 0 ? static_cast<GTreeSelection*>(selection)->getAnchor() : clicked.entry;
    selection->setNotify(false);
    selection->removeAll();
    // The anchor goes in first, because the first entry of the list is what the next Shift-click
    // will extend from.
    selection->add(keep);
    std::unique_ptr<GTreeIterator> rows(newRowIterator());
    for (int32_t index = 0; rows && !rows->isDone(); ++index) {
      const int32_t depth = rows->getDepth();
      GTreeEntry* entry = rows->next();
      if (index >= from && index <= to && (mixedLevels() || depth == clicked.depth)) selection->add(entry);
    }
    selection->setNotify(true);
    invalidateAll();
  } else {
    markRowSelected(clicked, rect, true);
    announce(clicked.entry);
  }
  if (treeFlags & kClickWithoutTracking) return false;
  // The band is only what the user sees of the drag: the rows follow the pointer as they do without it.
  CmRef<URubberBand> band;
  if (treeFlags & kRubberSelect) {
    band = CmRef<URubberBand>(new URubberBand(this, URectCoords{where.x, where.y, where.x, where.y}, where,
                                               URubberBand::kRightEdge | URubberBand::kBottomEdge | URubberBand::kMayCross));
    band->show();
  }
  const bool moved = trackClick(clicked, band.get());
  if (band) band->hide();
  return moved;
}

// While the button is held the range between the pressed row and the row under the pointer
// follows it; rows selected before the press stay selected when the range leaves them.
bool GTreeViewer::trackClick(const TreeRow& clicked, URubberBand* band) {
  UControllerFacade* facade = UControllerFacade::get();
  if (!facade) return false;
  GSelection* selection = getSelection();
  // Taken after clickSelect() has marked the pressed row, so the list holds the state from which
  // the drag starts.
  std::vector<GTreeEntry*> before;
  CmAutoDelete<CmIterator> it(selection->newSelectionIterator());
  while (it && !it->done()) before.push_back(static_cast<GTreeEntry*>(it->next()));
  const auto wasSelected = [&](GTreeEntry* e) { return std::find(before.begin(), before.end(), e) != before.end(); };
  const int32_t count = getRowCount();
  int32_t last = clicked.index;
  bool done = false;
  while (!done) {
    // Releasing the button ends the loop only after the rest of this pass, so the final pointer
    // position still counts.
    done = !facade->poll() || facade->getMouseButtons() == 0;
    if (!done) {
      // The band is drawn inverted: nothing under it may scroll or repaint while it shows.
      if (band) band->hide();
      scrollTowards(getMousePosition(), count);
    }
    // Read again after scrolling, since the same screen position may now lie over a different row.
    const UPointCoords mouse = getMousePosition();
    const int32_t target = std::clamp(rowAt(mouse.y), 0, std::max(count - 1, 0));
    if (target == last) {
      if (band && !done) band->track(mouse);
      continue;
    }
    if (band) band->hide();
    if (treeFlags & kMultiSelect) {
      const int32_t oldLow = std::min(clicked.index, last), oldHigh = std::max(clicked.index, last);
      const int32_t newLow = std::min(clicked.index, target), newHigh = std::max(clicked.index, target);
      // Covers the old and the new range together. Pressed on 5, with the pointer going from 8
      // back to 6, rows 7 and 8 are dropped unless they were selected before and row 6 stays; the
      // pressed row itself is never touched.
      for (int32_t r = std::min(oldLow, newLow); r <= std::max(oldHigh, newHigh); ++r) {
        TreeRow row;
        row.index = r;
        if (r == clicked.index || !locateRow(row)) continue;
        const bool inside = r >= newLow && r <= newHigh;
        if (inside && (mixedLevels() || row.depth == clicked.depth)) {
          selection->add(row.entry);
        } else if (!inside && !wasSelected(row.entry)) {
          selection->remove(row.entry);
        }
      }
      invalidateAll();
    } else {
      TreeRow row;
      row.index = target;
      URectCoords rect;
      // With single selection the one selected row simply follows the pointer.
      if (locateRow(row) && getRowRect(row, rect)) markRowSelected(row, rect, true);
    }
    // The band comes back on the next pass, after the rows changed here were repainted.
    last = target;
  }
  return last != clicked.index;
}

// A pointer held above or below the page brings one more row in on every pass, so a pointer
// resting there keeps the rows coming until the first or last one is shown.
bool GTreeViewer::scrollTowards(const UPointCoords& mouse, int32_t count) {
  URectCoords visible;
  if (count <= 0 || !getVisibleRect(visible)) return false;
  // The row lying at the bottom edge is the first one not fully shown; it is limited to the last
  // row when the tree ends there. The top edge works alike with the pixel just above it.
  if (mouse.y >= visible.bottom) return scrollRowIntoView(std::min(rowAt(visible.bottom), count - 1));
  if (mouse.y < visible.top && visible.top > topMargin) return scrollRowIntoView(std::max(rowAt(visible.top - 1), 0));
  return false;
}

// Checks in a fixed order: an open edit, range clicks, empty space, the expander box, a drag,
// selection, and last double click and rename. Each step relies on the earlier ones having let the
// click through.
bool GTreeViewer::mouseDown(const UPointCoords& where) {
  GTree* tree = getTree();
  if (!tree) return false;
  if (editControl) {
    // A click in the edit control is converted to its coordinates and offered to it first. If it
    // is declined or lies outside, the edit closes and the click goes on as an ordinary one.
    if (editControl->getFrame().contains(where)) {
      UPointCoords inside = where;
      editControl->parentToLocal(inside);
      if (editControl->mouseDown(inside)) return true;
    }
    setEditControl(nullptr);
  }
  UControllerFacade* facade = UControllerFacade::get();
  const int32_t modifiers = facade ? facade->getModifierKeys() : 0;
  if ((treeFlags & kMultiSelect) && (modifiers & (UControllerFacade::kShift | UControllerFacade::kCtrl))) {
    clickSelect(where);
    return true;
  }
  TreeRow row;
  // The top margin belongs to no row; -1 makes locateRow() fail, so a click there clears focus and
  // selection.
  row.index = where.y >= topMargin ? rowAt(where.y) : -1;
  if (!locateRow(row)) {
    focusEntry = nullptr;
    selectAll(false);
    return false;
  }
  const int32_t x = entryLeft(row.depth);
  const URectCoords box{x - 19 - 2, rowTop(row.index) + 3 - 2, x - 10 + 2, rowTop(row.index) + 12 + 2};
  if (row.depth >= 1 && !(treeFlags & kFullyExpanded) && box.contains(where) &&
      tree->hasSubEntries(row.entry, !showsLeaves()) && !(informer && informer->isEntryLocked(row.entry))) {
    // Remembered before the informer or the tree changes the state, since the steps below need to
    // know which way it went.
    const bool collapsing = row.entry->isExpanded();
    // An informer may open or close the entry its own way.
    const bool informerDid = informer && informer->expandEntry(row.entry, this);
    // Sub-entries not asked for yet come from the informer now, which may take a while.
    UController* waiting = !informerDid && !collapsing && !row.entry->isLoaded() && !row.entry->hasSubEntries() &&
                                   UController::instance && !UController::instance->isWaitCursor()
                               ? UController::instance
                               : nullptr;
    // Set only if no wait cursor is showing already, so switching it off afterwards does not
    // cancel one that someone else set.
    if (waiting) waiting->setWaitCursor(true);
    if (!informerDid) tree->setExpanded(row.entry, !collapsing);
    if (waiting) waiting->setWaitCursor(false);
    // Collapsing may hide the focus entry. Focus, open mark and selection then move to the
    // collapsed entry, so that the keys still start from a shown row.
    if (collapsing && !row.entry->isExpanded() && focusEntry && row.entry->containsEntry(focusEntry, true)) {
      GSelection* selection = getSelection();
      selection->removeAll();
      focusEntry = row.entry;
      moveOpenMark(row.entry);
      selection->add(row.entry);
    }
    if (getScrollView()) updateContentSize(false, true);
    invalidateAll();
    return true;
  }
  // Must be read before anything below marks the row: the first click on a name selects it, and
  // only a click on a name already selected starts a rename.
  const bool wasSelected = getSelection()->contains(row.entry);
  const bool onText = onEntryText(row, where);
  lastClickRow = row.index;
  if (onText && row.entry->hasFlag(GTreeEntry::kMovable) && informer && !(informer->getFlags() & GTreeInformer::kReadOnly)) {
    URectCoords rect;
    // The row is selected before waiting for the drag, so that the drag carries the entry under
    // the pointer and not the previous selection.
    if (!wasSelected && getRowRect(row, rect)) markRowSelected(row, rect, true);
    if (UController::instance && UController::instance->waitForDrag()) {
      startDrag();
      return true;
    }
  }
  if (!wasSelected && clickSelect(where)) return true;  // it ended on another row
  const bool doubleClick = UController::instance && UController::instance->isDoubleClick();
  if ((treeFlags & kDefaultButton) && doubleClick) {
    pressDefaultButton();
    return true;
  }
  URectCoords rect;
  getRowRect(row, rect);
  if (!doubleClick) {
    if (wasSelected && onText && renamingAllowed() && startRename(row.entry)) return true;
    // A plain click on one of several selected rows reduces the selection to it. This waits until
    // here so that a drag could still take them all along.
    if (treeFlags & kMultiSelect) markRowSelected(row, rect, true);
    return true;
  }
  const bool informerOpens = informer && !(informer->getFlags() & GTreeInformer::kNoOpen);
  // toggleExpansion() works on the focus entry, so it is called only if the clicked row holds the
  // focus, and only if the informer did not open the entry.
  if ((!informerOpens || !informer->openCell(row.entry, rect, 0, this, 1)) && row.entry == focusEntry) toggleExpansion();
  return true;
}
