/*
 * Connects a table in a window to a component that supplies the cell contents. The component
 * controls the table through the Face of a UMatrixValue, whose UPlugMatrixDef holds the columns
 * and the component's data object. Drawing reads a cell from that object by row number and column
 * name, and clicks and text edits write back to it, so cell contents are not stored here. The
 * selection lives in the UMatrixView, and calls that change it do nothing until a view is set. The
 * row count is stored as well and handed to a view when it arrives.
 */
#include "framework/desk/windows/bridge/UMatrixValue.h"

#include <cstdio>
#include <utility>

#include "framework/core/FHostClassEntry.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

IUnknown* newMatrixValue() {
  auto* value = new (std::nothrow) UMatrixValue;
  return value ? value->asIValue() : nullptr;
}
void registerMatrixValue() { registerUidCreator(IID_IMatrixValue, &newMatrixValue); }
[[maybe_unused]] const bool matrixValueQueued = addDeferredRegistration(&registerMatrixValue);

bool doubleClicked() { return UController::instance && UController::instance->isDoubleClick(); }

}  // namespace

// --- UPlugColDef ---------------------------------------------------------------------------------

UPlugColDef::UPlugColDef(const char* name, int32_t typeAndFlags, int32_t alignment, UBitmap* bitmap)
    : name(name ? name : ""), typeAndFlags(typeAndFlags), alignment(alignment), bitmap(bitmap) {
  if (bitmap) bitmap->addRef();
}

UPlugColDef::UPlugColDef(const UPlugColDef& other)
    : CmObject(other), name(other.name), typeAndFlags(other.typeAndFlags), alignment(other.alignment), bitmap(other.bitmap) {
  if (bitmap) bitmap->addRef();
}

UPlugColDef::~UPlugColDef() { cmRelease(bitmap); }

// --- UPlugMatrixDef ------------------------------------------------------------------------------

UPlugMatrixDef::UPlugMatrixDef(UMatrixValue* owner) : owner(owner) {}

UPlugMatrixDef::UPlugMatrixDef(const UPlugMatrixDef& other)
    : UMatrixDef(other), data(other.data), owner(other.owner), rowCount(other.rowCount) {
  if (data) data->addRef();
  // Columns are copied one by one, while the data object is shared with a further reference.
  // Declared columns still waiting for rebuild are not taken over.
  for (const UPlugColDef* column : other.columns) columns.push_back(new UPlugColDef(*column));
}

UPlugMatrixDef::~UPlugMatrixDef() {
  if (data) data->release();
  for (UPlugColDef* column : columns) column->release();
  for (UPlugColDef* column : declared) column->release();
}

void UPlugMatrixDef::addColumn(const char* name, int32_t typeAndFlags, int32_t alignment, UBitmap* bitmap) {
  columns.push_back(new UPlugColDef(name, typeAndFlags, alignment, bitmap));
}

void UPlugMatrixDef::declareColumn(const char* name, int32_t typeAndFlags, int32_t alignment, UBitmap* bitmap) {
  declared.push_back(new UPlugColDef(name, typeAndFlags, alignment, bitmap));
}

// Declared columns replace the present ones instead of joining them: with A and B added and C
// declared, C alone remains.
void UPlugMatrixDef::rebuild() {
  // A table element without columns keeps the ones the component added itself.
  if (!declared.empty()) {
    for (UPlugColDef* column : columns) column->release();
    // The references move along with the pointers. A moved-from vector's contents are unspecified,
    // so the clear makes sure the destructor does not release the same columns twice.
    columns = std::move(declared);
    declared.clear();
  }
  if (UMatrixView* shown = getView()) shown->redrawRow(-1);
}

// When two columns share a name the first is found; -1 stands for a null or unknown name.
int32_t UPlugMatrixDef::findColumn(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->getName().compare(name) == 0) return static_cast<int32_t>(i);
  return -1;
}

UPlugColDef* UPlugMatrixDef::columnAt(int32_t index) const {
  return index >= 0 && index < countColumns() ? columns[static_cast<size_t>(index)] : nullptr;
}

void UPlugMatrixDef::setData(IPluginMatrixData* source) {
  // Taking the new reference first matters when the same object is set again: a count of 1 goes to
  // 2 and back to 1 instead of reaching 0.
  if (source) source->addRef();
  if (data) data->release();
  data = source;
}

// The view's count wins over the stored one, which serves while no view is set.
int32_t UPlugMatrixDef::getRowCount() const { return getView() ? getView()->getRowCount() : rowCount; }

void UPlugMatrixDef::setView(UMatrixView* newView) {
  UMatrixDef::setView(newView);
  if (newView) newView->setRowCount(rowCount);
}

bool UPlugMatrixDef::drawCell(UDrawDevice& device, const URectCoords& r, int32_t column, int32_t row) {
  const UPlugColDef* col = columnAt(column);
  if (!data || !col) return false;
  const char* name = col->getName().text();
  switch (col->getType()) {
    case UPlugColDef::kText: {
      const char* text = nullptr;
      if (data->getText(row, name, &text) != S_OK || !text) return false;
      device.drawTextInRect(text, r, col->getAlignment(), 0);
      return true;
    }
    case UPlugColDef::kRowNumber: {
      char text[16];
      std::snprintf(text, sizeof(text), "%d", row + 1);
      device.drawTextInRect(text, r, col->getAlignment(), 0);
      return false;
    }
    default: break;
  }
  bool flag = false;
  if (data->getFlag(row, name, &flag) != S_OK) return false;
  UScheme* scheme = getView() ? getView()->getScheme() : nullptr;
  switch (col->getType()) {
    case UPlugColDef::kCheckBox:
      if (scheme) scheme->drawCheckBox(device, r, flag, UColor::named(18), 13);
      break;
    case UPlugColDef::kMark:
      if (flag && scheme) {
        // Centres a strip 7 high: a cell from 10 to 27 gives 10 + (17 - 7) / 2 = 15, so the strip
        // runs from 15 to 22.
        const int32_t top = r.top + (r.bottom - r.top - 7) / 2;
        scheme->drawSmallCheck(device, URectCoords{r.left, top, r.right, top + 7}, UColor::named(0));
      }
      break;
    case UPlugColDef::kBitmap:
      if (flag && col->getBitmap()) {
        UBitmap* bitmap = col->getBitmap();
        // A cell from 0 to 20 and a bitmap 16 wide give 10 + 0 - 8 = 2. A bitmap wider than the
        // cell starts left of it: 30 wide gives -5.
        const int32_t x = (r.right - r.left) / 2 + r.left - bitmap->getWidth() / 2;
        const int32_t y = (r.bottom - r.top) / 2 + r.top - bitmap->getHeight() / 2;
        device.drawBitmapAt(bitmap, UPointCoords{x, y}, 3);
      }
      break;
    default: break;
  }
  return true;
}

bool UPlugMatrixDef::clickCell(const URectCoords& r, int32_t column, int32_t row, bool byKeyboard) {
  (void)byKeyboard;
  const UPlugColDef* col = columnAt(column);
  if (!data || !col || !(col->getTypeAndFlags() & UPlugColDef::kEditable)) return false;
  const bool needsDouble = (col->getTypeAndFlags() & UPlugColDef::kDoubleClickEdits) != 0;
  const char* name = col->getName().text();
  if (col->getType() == UPlugColDef::kText) {
    const char* text = nullptr;
    if (data->getText(row, name, &text) != S_OK || !text) return false;
    if (needsDouble && !doubleClicked()) return false;
    if (UMatrixView* view = getView()) {
      // Remembered before the editor opens, because update receives just the changed value and
      // needs these to know which cell it belongs to.
      editColumn = column;
      editRow = row;
      view->editCellText(r, text, this, 0);
    }
    return true;
  }
  if (col->getType() == UPlugColDef::kRowNumber) return false;
  bool flag = false;
  if (data->getFlag(row, name, &flag) != S_OK) return false;
  if (needsDouble && !doubleClicked()) return false;
  // The result of setFlag is not used. drawCell reads the flag again, so the cell shows what the
  // data object kept.
  data->setFlag(row, name, !flag);
  if (UMatrixView* view = getView()) view->redrawRow(row);
  return true;
}

bool UPlugMatrixDef::rowSelected(int32_t row) {
  (void)row;
  // The selected row is the value of the owning UMatrixValue, so a new selection is reported as a
  // change of that value.
  if (owner) owner->notifyController();
  return true;
}

void UPlugMatrixDef::update(CmObject* changedObject, int32_t code) {
  (void)code;
  if (!data || !changedObject || !changedObject->isKindOf("UStringValue")) return;
  // The columns may have been rebuilt since the edit began, so the index is looked up again; if it
  // no longer leads to a text column the text is dropped.
  const UPlugColDef* col = columnAt(editColumn);
  if (!col || col->getType() != UPlugColDef::kText) return;
  CmStr text;
  static_cast<UValue*>(changedObject)->toString(text);
  data->setText(editRow, col->getName().text(), text.text());
}

// --- UMatrixValue --------------------------------------------------------------------------------

UMatrixValue::UMatrixValue() : def(new UPlugMatrixDef(this)) {}

// The copy shares the definition, and with it the columns, the data object and the view.
UMatrixValue::UMatrixValue(const UMatrixValue& other) : UValue(other), def(other.def) {
  if (def) def->addRef();
}

UMatrixValue::~UMatrixValue() { cmRelease(def); }

HRESULT UMatrixValue::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IPluginMatrix)) {
    addRef();
    *object = static_cast<IPluginMatrix*>(&face);
    return S_OK;
  }
  return UValue::queryInterface(iid, object);
}

// Has no effect without a view: the row is not kept for later.
void UMatrixValue::setValue(int32_t row) {
  if (UMatrixView* view = def->getView()) view->selectRow(row);
}

// Gives 0 without a view, where Face::getSelectedRow gives -1.
int32_t UMatrixValue::getValue() const {
  UMatrixView* view = def->getView();
  return view ? view->getFirstSelectedRow() : 0;
}

// Rows count from 0: five rows give 4, and an empty table gives -1.
int32_t UMatrixValue::getMax() const { return def->getRowCount() - 1; }

HRESULT UMatrixValue::Face::setData(IPluginMatrixData* data) {
  owner.def->setData(data);
  return S_OK;
}

HRESULT UMatrixValue::Face::setRowCount(int32_t count) {
  UMatrixView* view = owner.def->getView();
  // An unchanged count still asks the view for a redraw, which lets the component show new
  // contents in the same number of rows.
  if (count == owner.def->getRowCount()) {
    if (view) view->redrawRow(-1);
    return S_OK;
  }
  if (view) view->setRowCount(count);
  // Stored even when a view took the count, so that a view set later starts with it.
  owner.def->setStoredRowCount(count);
  return S_OK;
}

HRESULT UMatrixValue::Face::invalidateRow(int32_t row) {
  if (UMatrixView* view = owner.def->getView()) view->redrawRow(row);
  return S_OK;
}

HRESULT UMatrixValue::Face::selectRow(int32_t row) {
  if (UMatrixView* view = owner.def->getView()) {
    // Row -1 stands for all rows, here and in deselectRow.
    if (row == -1)
      view->selectAll();
    else
      view->selectRow(row);
  }
  return S_OK;
}

HRESULT UMatrixValue::Face::deselectRow(int32_t row) {
  if (UMatrixView* view = owner.def->getView()) {
    if (row == -1)
      view->deselectAll();
    else
      view->deselectRow(row);
  }
  return S_OK;
}

int32_t UMatrixValue::Face::getRowCount() { return owner.def->getRowCount(); }

bool UMatrixValue::Face::isRowSelected(int32_t row) {
  UMatrixView* view = owner.def->getView();
  return view && view->isRowSelected(row);
}

int32_t UMatrixValue::Face::getSelectedRow() {
  UMatrixView* view = owner.def->getView();
  return view ? view->getFirstSelectedRow() : -1;
}

HRESULT UMatrixValue::Face::makeCellVisible(const char* column, int32_t row) {
  if (UMatrixView* view = owner.def->getView()) {
    const int32_t index = owner.def->findColumn(column);
    // An unknown or null column name falls back to column 0, so the row is still scrolled to.
    view->scrollCellVisible(index < 0 ? 0 : index, row);
  }
  return S_OK;
}
