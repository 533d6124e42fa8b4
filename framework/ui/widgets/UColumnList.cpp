// UColumnList: building, lookup, widths, visibility, moving and sorting of a list's columns.
#include "framework/ui/widgets/UColumnList.h"

#include "framework/core/CmBitSet.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"

// Keeps a list's columns in display order and addresses them in three ways: a position counts
// hidden columns too, a visible index skips them, and a number is an identity that moveColumn()
// leaves alone. New columns come from makeColumn(), which derives their flags from the list's.
// Width and visibility calls find a column by number, change it and tell the dependents through
// notifyChange(). The transient flag bits are part of that message, so a dependent has to read
// them during the call. Hiding a column can also change the sorting column.
CM_DEFINE_CLASS_VERSION(UColumnList, CmObject, UColumnList::kArchiveVersion)

UColumnList::UColumnList(uint16_t flags) : flags(flags) { columns.setOwnership(kCmOwned); }

UColumnList::UColumnList(const UColumnList& other)
    : CmObject(other), columns(other.columns), flags(other.flags), sortColumn(other.sortColumn) {
  columns.setOwnership(kCmOwned);
}

UColumnList& UColumnList::operator=(const UColumnList& other) {
  // Self-assignment has to stop here, before the list's own columns are replaced by clones of
  // themselves.
  if (&other == this) return *this;
  columns.assign(other.columns);  // clones, the source list owning its columns
  columns.setOwnership(kCmOwned);
  flags = other.flags;
  sortColumn = other.sortColumn;
  widthProvider = other.widthProvider;
  return *this;
}

UColumnList::~UColumnList() = default;

// --- Building ----------------------------------------------------------------------------------

UColumn* UColumnList::makeColumn(int32_t width, const char* title, int32_t minimumWidth, uint32_t columnFlags,
                                 int32_t number) {
  if (width <= 0) return nullptr;
  // Each bit is tested against the flags argument bit by bit, as stored lists were built: a
  // sortable list (0x8) makes a column sortable unless the argument carries 0x8, although 0x8 is
  // the hideable bit of a column. Lists kept in settings and songs rely on these flags.
  auto* column = new (std::nothrow)
      UColumn(width, title, minimumWidth, hasFlag(kTranslated) && (columnFlags & kTranslated) == 0);
  if (!column) return nullptr;
  // A bit set in the argument withholds the property: with 0x1 in the list flags, an argument of 0
  // gives a movable column and an argument of 0x1 a fixed one.
  column->setMovable(hasFlag(kMovable) && (columnFlags & kMovable) == 0);
  column->setSortable(hasFlag(kSortable) && (columnFlags & kSortable) == 0);
  column->setHideable(hasFlag(kHideable) && (columnFlags & kHideable) == 0);
  column->setNumber(number);
  return column;
}

UColumn* UColumnList::addColumn(int32_t width, const char* title, int32_t minimumWidth, uint32_t columnFlags) {
  // A title measuring 60 gives a width of 71. A width of exactly 0 is not measured, so
  // makeColumn() turns it down, as it does a negative width without a title.
  if (width < 0 && title && *title) {
    UScheme* scheme = UScheme::getCurrent();
    const UFont font = scheme ? scheme->getFont(UScheme::kColumnFont) : UFont();
    width = measureTextWidth(font, title) + 11;
  }
  // The number is the count before adding, never a free number: stored lists rely on it.
  UColumn* column = makeColumn(width, title, minimumWidth, columnFlags, getColumnCount());
  if (column && !columns.append(column)) cmRelease(column);
  return column;
}

UColumn* UColumnList::insertColumnFirst(int32_t width, const char* title, int32_t minimumWidth, uint32_t columnFlags) {
  return insertColumnAt(0, width, title, minimumWidth, columnFlags);
}

UColumn* UColumnList::insertColumnAt(int32_t position, int32_t width, const char* title, int32_t minimumWidth,
                                     uint32_t columnFlags) {
  if (position < 0 || position > getColumnCount()) return nullptr;
  // The column is made before any renumbering, so a refused width leaves the other numbers
  // untouched.
  UColumn* column = makeColumn(width, title, minimumWidth, columnFlags, position);
  if (!column) return nullptr;
  // Numbers follow display positions here, as stored lists expect.
  for (int32_t i = position; i < getColumnCount(); ++i) columnAt(i)->setNumber(columnAt(i)->getNumber() + 1);
  if (!columns.insertAt(position, column)) {
    for (int32_t i = position; i < getColumnCount(); ++i) columnAt(i)->setNumber(columnAt(i)->getNumber() - 1);
    cmRelease(column);
  }
  return column;
}

void UColumnList::removeAllColumns() { columns.removeAll(); }

// The other columns keep their numbers, which cell sources and stored lists rely on.
bool UColumnList::removeColumn(UColumn* column) { return column && columns.removeObject(column); }

bool UColumnList::removeColumnAt(int32_t visibleIndex) {
  UColumn* column = columnAtVisibleIndex(visibleIndex);
  if (!column) return false;
  // The number is read first, because the removal may drop the last reference to the column.
  const int32_t number = column->getNumber();
  columns.removeObject(column);
  // Compares numbers, not positions, since after a move a higher number can stand anywhere.
  // Removing number 1 from 0, 1, 2, 3 leaves 0, 1, 2.
  for (int32_t i = 0; i < getColumnCount(); ++i)
    if (columnAt(i)->getNumber() > number) columnAt(i)->setNumber(columnAt(i)->getNumber() - 1);
  return true;
}

// --- Lookup ------------------------------------------------------------------------------------

int32_t UColumnList::getVisibleCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < getColumnCount(); ++i) n += columnAt(i)->isVisible() ? 1 : 0;
  return n;
}

int32_t UColumnList::getVisibleWidth() const {
  int32_t sum = 0;
  for (int32_t i = 0; i < getColumnCount(); ++i)
    if (columnAt(i)->isVisible()) sum += columnAt(i)->getWidth();
  return sum;
}

int32_t UColumnList::positionOf(const UColumn* column) const {
  for (int32_t i = 0; i < getColumnCount(); ++i)
    if (columnAt(i) == column) return i;
  return -1;
}

UColumn* UColumnList::columnAtVisibleIndex(int32_t visibleIndex) const {
  if (visibleIndex < 0) return nullptr;
  for (int32_t i = 0; i < getColumnCount(); ++i) {
    UColumn* column = columnAt(i);
    // The index counts down on visible columns alone, because the decrement is not reached for
    // hidden ones.
    if (column->isVisible() && visibleIndex-- == 0) return column;
  }
  return nullptr;
}

UColumn* UColumnList::findColumn(int32_t number) const {
  for (int32_t i = 0; i < getColumnCount(); ++i)
    if (columnAt(i)->getNumber() == number) return columnAt(i);
  return nullptr;
}

UColumn* UColumnList::findColumnByName(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < getColumnCount(); ++i)
    if (columnAt(i)->getName().compare(name, kCmCompareDefault) == 0) return columnAt(i);
  return nullptr;
}

// A hidden column still gets a range as wide as itself, though it adds nothing to later ones. With
// widths 50, 30 (hidden) and 40, position 1 spans 50 to 80 and position 2 spans 50 to 90.
bool UColumnList::getColumnRange(int32_t position, int32_t& left, int32_t& right) const {
  if (position < 0 || position >= getColumnCount()) return false;
  int32_t x = 0;
  for (int32_t i = 0; i < position; ++i)
    if (columnAt(i)->isVisible()) x += columnAt(i)->getWidth();
  left = x;
  right = x + columnAt(position)->getWidth();
  return true;
}

bool UColumnList::getColumnRangeByNumber(int32_t number, int32_t& left, int32_t& right) const {
  UColumn* column = findColumn(number);
  return column && getColumnRange(positionOf(column), left, right);
}

int32_t UColumnList::visibleIndexAt(int32_t x) const {
  int32_t left = 0, index = 0;
  for (int32_t i = 0; i < getColumnCount(); ++i) {
    const UColumn* column = columnAt(i);
    if (!column->isVisible()) continue;
    const int32_t right = left + column->getWidth();
    // The right edge is exclusive: with widths 50 and 40, x = 50 belongs to index 1, and x = 90
    // meets no column.
    if (x >= left && x < right) return index;
    left = right;
    ++index;
  }
  return -1;
}

int32_t UColumnList::columnNumberAt(int32_t x) const { return numberOfVisibleIndex(visibleIndexAt(x)); }

int32_t UColumnList::visibleIndexOfNumber(int32_t number) const {
  int32_t index = 0;
  for (int32_t i = 0; i < getColumnCount(); ++i) {
    const UColumn* column = columnAt(i);
    if (!column->isVisible()) continue;
    if (column->getNumber() == number) return index;
    ++index;
  }
  return -1;
}

// A visible index without a column gives -1, so a miss in visibleIndexAt() passes through
// columnNumberAt() as -1.
int32_t UColumnList::numberOfVisibleIndex(int32_t visibleIndex) const {
  const UColumn* column = columnAtVisibleIndex(visibleIndex);
  return column ? column->getNumber() : -1;
}

// --- Widths and visibility ---------------------------------------------------------------------

void UColumnList::notifyChange(uint16_t transientBits) {
  flags |= transientBits;
  changed(kChanged);
  flags &= static_cast<uint16_t>(~transientBits);
}

bool UColumnList::setMinWidth(int32_t number, int32_t width) {
  UColumn* column = findColumn(number);
  if (!column) return false;
  column->setMinWidth(width);
  // Raising the minimum above the present width widens the column: width 40 with a new minimum of
  // 60 becomes 60. A column already wide enough is left alone and nobody is notified.
  if (column->getWidth() < width) {
    column->setWidth(width);
    notifyChange();
  }
  return true;
}

bool UColumnList::setColumnWidth(int32_t number, int32_t width) {
  UColumn* column = findColumn(number);
  // A width equal to the minimum is accepted. Asking for the width the column already has still
  // notifies.
  if (!column || width < column->getMinWidth()) return false;
  column->setWidth(width);
  notifyChange();
  return true;
}

// Reports a change without notifying, so callers can gather several into one notification. For a
// column that is not hideable the request turns into "show", which can bring back a hidden one.
bool UColumnList::showColumn(UColumn& column, bool show) {
  if (!column.isHideable()) show = true;
  if (column.isVisible() == show) return false;
  column.setVisible(show);
  if (!show && column.getNumber() == sortColumn) {
    // Set here, before the caller notifies, so that dependents see it beside kVisibilityChanged.
    flags |= kSortChanged;
    sortColumn = 0;
  }
  return true;
}

bool UColumnList::setColumnVisible(int32_t number, bool show) {
  UColumn* column = findColumn(number);
  if (!column) return false;
  if (showColumn(*column, show)) notifyChange(kVisibilityChanged);
  // notifyChange() clears just the bits passed to it, so the kSortChanged that showColumn() may
  // have set has to be removed here.
  flags &= static_cast<uint16_t>(~(kVisibilityChanged | kSortChanged));
  return true;
}

bool UColumnList::applyVisibility(const CmBitSet& shown) {
  bool any = false;
  for (int32_t i = 0; i < getColumnCount(); ++i) {
    UColumn& column = *columnAt(i);
    any |= showColumn(column, !column.isHideable() || shown.testBit(column.getNumber()));
  }
  // One notification covers all the columns changed in the loop, and none is sent when the set
  // matches the present state.
  if (any) notifyChange(kVisibilityChanged);
  flags &= static_cast<uint16_t>(~(kVisibilityChanged | kSortChanged));
  return true;
}

// Bits stand for numbers, not positions: display order 2, 0, 1 with number 0 hidden sets bits 1
// and 2. The result can be altered and handed to applyVisibility(), as the column chooser does.
bool UColumnList::getVisibleSet(CmBitSet& shown) const {
  if (getColumnCount() == 0) return false;
  shown.setBitCount(getColumnCount());
  shown.clearAll();
  for (int32_t i = 0; i < getColumnCount(); ++i)
    if (columnAt(i)->isVisible()) shown.setBit(columnAt(i)->getNumber());
  return true;
}

// --- Moving ------------------------------------------------------------------------------------

bool UColumnList::moveColumn(int32_t from, int32_t to) {
  const int32_t count = getColumnCount();
  if (from == to || count <= 1 || from < 0 || from >= count || to < 0 || to >= count) return false;
  const int32_t low = from < to ? from : to;
  const int32_t high = from < to ? to : from;
  // Each column in the span shifts by a place, so a single fixed one blocks the move; going from 3
  // to 1 checks positions 1, 2 and 3.
  for (int32_t i = low; i <= high; ++i)
    if (!columnAt(i)->isMovable()) return false;
  UColumn* column = columnAt(from);
  column->addRef();  // the removal's release leaves the list's reference with it
  columns.removeAt(from);
  // The target is the final position in either direction: moving A from 0 to 2 in A B C D first
  // leaves B C D, then gives B C A D. If the insertion fails, the column goes back to its old
  // place.
  if (!columns.insertAt(to, column)) {
    columns.insertAt(from, column);
    return false;
  }
  notifyChange();
  return true;
}

// --- Sorting -----------------------------------------------------------------------------------

void UColumnList::sortBy(int32_t number) {
  uint16_t transient = kSortChanged;
  // The sorting column starts as 0, so on a new ascending list a first call with number 0 switches
  // to descending instead of choosing the column.
  if (number == sortColumn) {
    setDescending(!isDescending());
    transient |= kDirectionToggled;
  } else {
    sortColumn = static_cast<int16_t>(number);
    setDescending(false);
  }
  notifyChange(transient);
}

// --- Style words -------------------------------------------------------------------------------

uint16_t columnListFlagsFromStyle(const char* style) {
  // The count comes from the table itself, so a style word added there is picked up without a
  // change here. The words "move" and "size" together give 0x3.
  constexpr auto count = static_cast<int32_t>(sizeof(kColumnStyleWords) / sizeof(kColumnStyleWords[0]));
  return static_cast<uint16_t>(styleBitsOf(kColumnStyleWords, count, style));
}
