// String lists: the entries, their sorted and translated insertion, the selection value, and the
// cell source that draws, edits and names them.
#include "framework/ui/widgets/UStringList.h"

#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

#include "framework/core/CmContainer.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// Bits the string list never passes to its matrix: it keeps its own selection and takes no drops.
constexpr uint32_t kStringListRefusedStyle = 0x200000 | 0x1000000;
constexpr uint32_t kStringListHeaderStyle = 0x8;
constexpr int32_t kStringListHeaderHeight = 16;
constexpr int32_t kStringListTextInset = 3;
// Added to the measured text width in widenFor. It has to exceed the inset of 3 that drawCell puts
// left of the text, or a column widened to fit would still cut the text off.
constexpr int32_t kStringListWidthSlack = 6;

bool stringListIsSeparator(const char* text) { return text && std::strcmp(text, UStringList::kSeparator) == 0; }

// Without schemes (nothing drawn yet) the row height stays the matrix view's own.
int32_t stringListRowHeight() {
  UScheme* scheme = UScheme::getCurrent();
  return scheme ? scheme->getMetric(UScheme::kListRowHeight) : 0;
}

UFont stringListSchemeFont() {
  UScheme* scheme = UScheme::getCurrent();
  return scheme ? scheme->getFont(UScheme::kListFont) : UFont();
}

// Runs while the arguments of the base constructor are built, so it may use no member of the list.
// The refused bits are cleared before the header bit goes in: style 0x200001 with a title gives
// 0x9, and without one 0x1.
uint32_t stringListMatrixStyle(uint32_t style, const char* title) {
  return (style & ~kStringListRefusedStyle) | (title ? kStringListHeaderStyle : 0);
}

// The separator text passes through unchanged, because drawCell and the sorted insertion recognise
// or compare it by its exact characters.
const char* stringListTranslated(const char* text) {
  return stringListIsSeparator(text) ? text : ITranslator::get().translate(text);
}

}  // namespace

// --- Cell source ------------------------------------------------------------------------------

UStringListDef::UStringListDef(CmLinkedList* entries, UFont* font, bool translate)
    : entries(entries), font(font), translate(translate ? 1 : 0) {}

// The iterators are left out on purpose: the destructor deletes them, so each cell source must
// have its own. The copy starts with none and refers to the same entries and font as the original.
UStringListDef::UStringListDef(const UStringListDef& other)
    : UMatrixDef(other), entries(other.entries), font(other.font), translate(other.translate) {}

UStringListDef::~UStringListDef() {
  delete drawIterator;
  delete lookupIterator;
}

// The index goes back to 0 together with the iterator, since entryAt counts its steps from there
// and a new iterator stands on the first entry.
void UStringListDef::forgetLookup() {
  delete lookupIterator;
  lookupIterator = nullptr;
  lookupIndex = 0;
}

// Null when the source is attached to no view or to one that is not a string list; the callers
// check for it.
UStringList* UStringListDef::list() const { return dynamic_cast<UStringList*>(getView()); }

// Outside a draw the remembered iterator only moves forward. After a lookup of row 10, row 12
// costs two steps, while row 4 drops the iterator and takes four steps from the first entry.
CmString* UStringListDef::entryAt(int32_t row) {
  // During a draw the row argument is ignored and the iterator's position decides, so nextRow has
  // to be called once for each row, including rows that are skipped rather than drawn.
  if (drawIterator) return static_cast<CmString*>(drawIterator->current());
  if (!entries || row < 0 || row >= entries->count()) return nullptr;
  if (!lookupIterator || row < lookupIndex) {
    forgetLookup();
    lookupIterator = entries->newIterator();
    if (!lookupIterator) return static_cast<CmString*>(entries->at(row));
  }
  // The range check above keeps these steps inside the list, but only if forgetLookup has run
  // after every insertion or removal.
  for (; lookupIndex < row; ++lookupIndex) lookupIterator->next();
  return static_cast<CmString*>(lookupIterator->current());
}

void UStringListDef::beginDraw() {
  // Also frees the iterator of a draw that was begun and never ended.
  delete drawIterator;
  drawIterator = entries ? entries->newIterator() : nullptr;
}

void UStringListDef::nextRow() {
  if (drawIterator) drawIterator->next();
}

// Once the iterator is gone, entryAt finds entries by row index again.
void UStringListDef::endDraw() {
  delete drawIterator;
  drawIterator = nullptr;
}

bool UStringListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  (void)column;
  const CmString* entry = entryAt(row);
  if (!entry) return true;
  if (stringListIsSeparator(entry->text())) {
    // In the row's text colour: the list chooses text colours for selection and columns, never a
    // pen, so the port's pen may be any colour, the background's among them.
    device.setPen(UPen(device.getFont().getColor()));
    const int32_t y = (cell.top + cell.bottom) / 2;
    device.moveTo(UPointCoords{cell.left, y});
    device.lineTo(UPointCoords{cell.right, y});
    return true;
  }
  // A copy of the list's font, so that the colour and the bold style set here for one cell do not
  // stay on the font shared by all rows.
  UFont shown(*font);
  shown.setColor(device.getFont().getColor());
  const UStringList* owner = list();
  if (owner && owner->getBoldRow() == row) shown.addStyle(UFont::kBold);
  device.setFont(shown);
  URectCoords area = cell;
  area.left += kStringListTextInset;
  const char* text = translate ? stringListTranslated(entry->text()) : entry->text();
  device.drawTextInRect(text, area, UDrawDevice::kAlignLeft, 0);
  return true;
}

// Opens an editor over the cell if the list flags allow it. The double-click flag wins when both
// are set: with flags 0x3 a single click does not edit, a double click or a keyboard activation
// does. False means that no editor was opened.
bool UStringListDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)column;
  UStringList* owner = list();
  if (row < 0 || !owner) return false;
  const uint32_t flags = owner->getListFlags();
  bool allowed = false;
  if ((flags & UStringList::kEditOnClick) && !(flags & UStringList::kEditOnDoubleClick)) {
    allowed = true;
  } else if (flags & UStringList::kEditOnDoubleClick) {
    allowed = byKeyboard || (UController::instance && UController::instance->isDoubleClick());
  }
  if (!allowed) return false;
  const CmString* entry = entryAt(row);
  auto* edit = new (std::nothrow) UTextEdit(cell, 0, entry ? entry->text() : "", nullptr);
  if (!edit) return false;
  if (font) edit->setFont(*font);
  if (UScheme* scheme = UScheme::getCurrent()) edit->setBackground(scheme->getBrush(UScheme::kListBack));
  edit->setAlignment(UTextDisplay::kLeft);
  // Makes this source the one that hears of the editor's changes, which arrive in update.
  edit->setController(this, 0);
  // The list takes over the editor's reference.
  owner->editCell(edit, true);
  return true;
}

const char* UStringListDef::getRowText(int32_t row) {
  // Not the draw iterator's entry: type-ahead may ask in the middle of a draw.
  CmIterator* drawing = std::exchange(drawIterator, nullptr);
  const CmString* entry = entryAt(row);
  // Put back before returning. Otherwise the rest of the draw would lose its position and endDraw
  // would have no iterator to free.
  drawIterator = drawing;
  return entry ? entry->text() : nullptr;
}

// Changes from objects other than a text value are ignored. The text goes to the row selected at
// the time of the change, not to a row remembered from when the editor was opened.
void UStringListDef::update(CmObject* changedObject, int32_t code) {
  (void)code;
  auto* edited = dynamic_cast<UStringValue*>(changedObject);
  UStringList* owner = list();
  if (!edited || !owner) return;
  CmStr text;
  edited->toString(text);
  const int32_t row = owner->getSelectedIndex();
  owner->setString(row, text.text());
  owner->getSelectionValue().setValueEx(row, true);
}

// --- String list ------------------------------------------------------------------------------

UStringList::UStringList(const URectCoords& frame, uint32_t style, uint32_t listFlags, const char* title)
    : UMatrixView(frame, stringListMatrixStyle(style, title),
                  new (std::nothrow) UStringListDef(&entries, &font, (listFlags & kTranslate) != 0),
                  makeTitleColumns(title), kStringListHeaderHeight, 0),
      listFlags(listFlags),
      selectionValue(-1, -1),
      font(stringListSchemeFont()) {
  // The list owns its entries, so the add methods hand over each new object once it is inserted
  // and must not release it afterwards.
  entries.setOwnership(kCmOwned);
  selectionValue.setValue(-1);
  const int32_t rowHeight = stringListRowHeight();
  if (rowHeight > 0) {
    URectCoords whole = frame;
    // Integer division drops the partial row: a height of 100 with rows of 16 gives 6 rows and a
    // height of 96.
    whole.bottom = whole.top + frame.height() / rowHeight * rowHeight;
    setFrame(whole, false);
  }
  applyListRowHeight(*this);
}

CmObject* UStringList::clone() const {
  // A derived class without a clone of its own gets null here instead of a plain UStringList that
  // lacks its additions.
  if (typeid(*this) != typeid(UStringList)) return nullptr;
  auto* copy = new (std::nothrow) UStringList(getFrame(), getStyle(), listFlags, nullptr);
  if (!copy) return nullptr;
  for (int32_t i = 0; i < getCount(); ++i) copy->addString(getString(i));
  // Comes after the entries, because the selection and bold row copied here refer to rows that
  // must already exist.
  copyStringListStateTo(*copy);
  return copy;
}

void UStringList::copyStringListStateTo(UStringList& copy) const {
  UColumnList* shared = getColumnList();
  shared->addRef();
  copy.setColumnList(shared);
  copy.setFont(font);
  copy.setBoldRow(boldRow);
  copyListStateTo(copy);
}

// Static because the constructor calls it for a base class argument, before the list's own members
// exist.
UColumnList* UStringList::makeTitleColumns(const char* title) {
  if (!title) return nullptr;
  auto* columns = new (std::nothrow) UColumnList(UColumnList::kMovable | UColumnList::kResizable);
  if (columns) columns->addColumn(100, title, -1);
  return columns;
}

void UStringList::applyListRowHeight(UMatrixView& list) {
  const int32_t rowHeight = stringListRowHeight();
  if (rowHeight <= 0) return;
  list.setRowHeight(rowHeight);
  // Only the vertical step changes, so that one scroll step moves by one row; the horizontal step
  // is passed back as it was.
  list.setScrollStep(list.getStepX(), rowHeight);
}

UStringList::~UStringList() = default;

void UStringList::forgetLookup() {
  if (auto* def = dynamic_cast<UStringListDef*>(getMatrixDef())) def->forgetLookup();
}

// The remembered position is dropped first, so nothing triggered by the new row count can read a
// removed entry. The highest selectable index is one less than the count: 2 for three entries, -1
// for an empty list.
void UStringList::entriesChanged() {
  forgetLookup();
  selectionValue.setMax(getCount() - 1);
  setRowCount(getCount());
}

void UStringList::widenFor(const char* text) {
  if (!(getScrollFlags() & kHorizontalBar) || !text) return;
  UColumnList* columns = getColumnList();
  if (!columns) return;
  const int32_t wanted = measureTextWidth(font, text) + kStringListWidthSlack;
  // The column grows and never shrinks here: a text measuring 120 asks for 126, so a single column
  // of 100 becomes 126, while one of 200 stays.
  if (columns->getVisibleWidth() < wanted) columns->setColumnWidth(0, wanted);
}

void UStringList::addString(const char* text) {
  if (!entries.append(new (std::nothrow) CmString(text))) return;
  entriesChanged();
  widenFor(text);
}

void UStringList::addStringSorted(const char* text) {
  auto* entry = new (std::nothrow) CmString(text);
  if (!entry) return;
  if (!(listFlags & kTranslate)) {
    entries.addSorted(entry);
  } else {
    // Ordered among the others by what is shown, while the entry keeps its key.
    const CmString shown(stringListTranslated(text));
    // Counts the entries that stay in front. With Apple and Pear shown, Orange stops at index 1;
    // without a greater entry the index ends at the count and the text goes last. Equal texts keep
    // their order of insertion. This relies on the existing entries being sorted by their shown
    // texts.
    int32_t index = 0;
    for (CmAutoDelete<CmIterator> it(entries.newIterator()); !it->done(); it->next(), ++index) {
      const CmString other(stringListTranslated(static_cast<CmString*>(it->current())->text()));
      if (shown.compare(&other) < 0) break;
    }
    entries.insertAt(index, entry);
  }
  entriesChanged();
  widenFor(text);
}

void UStringList::insertString(int32_t index, const char* text) {
  if (index < 0 || index > getCount()) return;
  auto* entry = new (std::nothrow) CmString(text);
  if (!entry || !entries.insertAt(index, entry)) {
    // A failed insertion leaves the entry with the caller, so it is released here.
    if (entry) entry->release();
    return;
  }
  entriesChanged();
  widenFor(text);
}

// The text is replaced inside the existing entry object, so the count and remembered positions
// stay valid and entriesChanged is not needed. The entry also keeps its place, even in a list
// filled in sorted order.
void UStringList::setString(int32_t index, const char* text) {
  CmString* entry = entryAt(index);
  if (!entry) return;
  *entry = CmStr(text);
  widenFor(text);
  redrawRow(index);
}

// The container must not be this list's own entries, which are emptied before it is walked.
// Elements that are not texts are skipped, and the row count is set once at the end instead of for
// each entry.
void UStringList::setStrings(const CmContainer& texts) {
  entries.removeAll();
  forgetLookup();
  const bool measured = (getScrollFlags() & kHorizontalBar) != 0;
  for (CmAutoDelete<CmIterator> it(texts.newIterator()); !it->done(); it->next()) {
    const auto* text = dynamic_cast<const CmString*>(it->current());
    if (!text) continue;
    CmObject* entry = measured ? new (std::nothrow) CmString(text->text()) : text->clone();
    if (!entries.append(entry)) continue;
    widenFor(text->text());
  }
  entriesChanged();
}

void UStringList::removeAt(int32_t index) {
  if (index < 0 || index >= getCount()) return;
  entries.removeAt(index);
  forgetLookup();
  // Cleared before entriesChanged lowers the maximum: removing the selected last entry of three
  // turns the value 2 into -1, and then the maximum becomes 1.
  if (selectionValue.getValue() == index) selectionValue.setValue(-1);
  entriesChanged();
}

void UStringList::removeAll() {
  entries.removeAll();
  forgetLookup();
  setRowCount(0);
  selectionValue.setMax(-1);
  selectionValue.setValue(-1);
}

// The result points into the entry, so it holds only until that entry is changed or removed.
const char* UStringList::getString(int32_t index) const {
  const CmString* entry = entryAt(index);
  return entry ? entry->text() : CmStr::emptyText();
}

void UStringList::setSelectedIndex(int32_t index) {
  if (index < 0 || index >= getCount()) {
    deselectAll();
    selectionValue.setValue(-1);
    return;
  }
  // Deselecting sets the value to -1 on the way, so moving from row 2 to row 5 passes through -1.
  // Choosing the row that is already selected skips this step.
  if (!isRowSelected(index) || getFirstSelectedRow() != index) deselectAll();
  selectRow(index);
}

void UStringList::setController(CmObject* controller, int32_t tag) { selectionValue.setObject(controller, tag, false); }

// The cell source reads this font through a pointer, so a redraw is enough to show it. Row height
// and column width stay as they are.
void UStringList::setFont(const UFont& newFont) {
  font = newFont;
  invalidateAll();
}

void UStringList::setBoldRow(int32_t row) {
  const int32_t old = boldRow;
  // Stored before the redraws, because drawCell asks the list for the bold row while it draws.
  boldRow = row;
  if (old != row) {
    redrawRow(old);
    redrawRow(row);
  }
}

void UStringList::selectRow(int32_t row) {
  // The row selection changes first, so whoever answers to the value finds the list already up to
  // date. A row out of range leaves the value alone.
  UMatrixView::selectRow(row);
  if (row >= 0 && row < getRowCount()) selectionValue.setValueEx(row, true);
}

void UStringList::deselectRow(int32_t row) {
  UMatrixView::deselectRow(row);
  if (selectionValue.getValue() != -1) selectionValue.setValueEx(-1, true);
}

void UStringList::deselectAll() {
  UMatrixView::deselectAll();
  if (selectionValue.getValue() != -1) selectionValue.setValueEx(-1, true);
}

// --- Translated list --------------------------------------------------------------------------

UStringListWithTranslation::UStringListWithTranslation(const URectCoords& frame, uint32_t style, const char* title)
    : UStringList(frame, style, 0, title) {
  keys.setOwnership(kCmOwned);
}

UStringListWithTranslation::~UStringListWithTranslation() = default;

void UStringListWithTranslation::addString(const char* text, bool translate, const char* key) {
  const char* shown = translate ? stringListTranslated(text) : text;
  // The id is the index the key is about to get: with two keys stored, the new entry has id 2 and
  // its key lands at index 2. Sorting moves the entry among the rows, but the id still leads to
  // its key.
  auto* entry = new (std::nothrow) CmStringWithId(shown, keys.count());
  auto* stored = new (std::nothrow) CmString(translate ? text : key);
  // Both objects are made before either list is touched, so a failed allocation cannot leave an
  // entry without its key.
  if (!entry || !stored) {
    cmRelease(entry);
    cmRelease(stored);
    return;
  }
  getEntries().addSorted(entry);
  keys.append(stored);
  entriesChanged();
  widenFor(shown);
}

CmObject* UStringListWithTranslation::clone() const {
  if (typeid(*this) != typeid(UStringListWithTranslation)) return nullptr;
  auto* copy = new (std::nothrow) UStringListWithTranslation(getFrame(), getStyle(), nullptr);
  if (!copy) return nullptr;
  for (int32_t row = 0; row < getCount(); ++row) {
    // The shown text is already translated, so it is added with translate off under its old key.
    // Ids are numbered anew: rows with ids 2, 0, 1 become 0, 1, 2 in the copy. A row without a key
    // is added as a plain entry through the base.
    const char* key = getText(row, false);
    if (key)
      copy->addString(getString(row), false, key);
    else
      copy->UStringList::addString(getString(row));
  }
  copyStringListStateTo(*copy);
  return copy;
}

// Plain entries, such as those added through the base class, carry no id and give null for both
// kinds of text.
const char* UStringListWithTranslation::getText(int32_t row, bool shown) const {
  const auto* entry = dynamic_cast<const CmStringWithId*>(entryAt(row));
  if (!entry) return nullptr;
  if (shown) return entry->text();
  // Ids are positions in the key list, so a single key must not be taken out: the later ids would
  // lead to the wrong keys. Removing one row leaves its key behind, and the key count may then
  // exceed the row count.
  const auto* key = static_cast<const CmString*>(keys.at(entry->getId()));
  return key ? key->text() : nullptr;
}

void UStringListWithTranslation::removeAll() {
  // Keys and entries are emptied together, so that new ids start again from 0 and match the new
  // keys.
  keys.removeAll();
  UStringList::removeAll();
}
