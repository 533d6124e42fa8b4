// The list box over an integer value, and the select-all overlay of lists.
#include "framework/ui/widgets/UListBox.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "framework/core/CmBitSet.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UStringList.h"

namespace {

constexpr int32_t kListBoxHeaderHeight = 16;
constexpr int32_t kListBoxTextMargin = 3;
constexpr int32_t kListBoxWidthSlack = 6;

}  // namespace

// --- Cell source ------------------------------------------------------------------------------

bool UListBoxDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  // The list has a single text column; false tells the caller that nothing was drawn for another
  // one.
  if (column != 0) return false;
  device.drawTextInRect(getRowText(row), cell, UDrawDevice::kAlignLeft, kListBoxTextMargin);
  return true;
}

// Row 0 stands for the value's minimum: with a minimum of 5, row 2 shows the text for 7. A row out
// of range, or a missing value, gives an empty string. The pointer refers to the member `text`, so
// the next call overwrites what it points to.
const char* UListBoxDef::getRowText(int32_t row) {
  text.assign("");
  UValue* value = box ? box->getValue() : nullptr;
  if (value && row >= 0 && row < box->countRows()) value->textForValue(value->getMin() + row, text);
  return text.text();
}

bool UListBoxDef::rowSelected(int32_t row) {
  UValue* value = box ? box->getValue() : nullptr;
  if (!value) return true;
  const int32_t chosen = value->getMin() + row;
  // The list put in step with the value selects the value's own row: nothing to write back.
  if (value->getValue() == chosen) return true;
  // Set before the value changes, because the resulting update() reads the flag to skip the full
  // repaint and then clears it. `box` cannot be null here, since a null box gives a null value
  // above.
  box->selecting = 1;
  value->setValueEx(chosen, true);
  return true;
}

// --- List box ---------------------------------------------------------------------------------

UListBox::UListBox(const URectCoords& frame, uint32_t style, const char* title, UValue* value)
    : UControl(frame, title, value) {
  list = new (std::nothrow) UMatrixView(URectCoords{0, 0, frame.width(), frame.height()}, style | kTypeAheadStyle,
                                        new (std::nothrow) UListBoxDef(this), UStringList::makeTitleColumns(title),
                                        kListBoxHeaderHeight, 0);
  // Without memory for the list the box stays empty; synchronize() and clone() test `list` for
  // this case.
  if (!list) return;
  list->setAttachment(kAttachAll);
  UStringList::applyListRowHeight(*list);
  addSubview(list);
  synchronize();
  // Scrolling to the chosen row is done here only, so later value changes do not ask for it. The
  // row is the value less its minimum.
  if (UValue* own = getValue()) list->scrollCellVisible(0, own->getValue() - own->getMin());
}

UListBox::~UListBox() = default;

CmObject* UListBox::clone() const {
  // A derived class gets null instead of a copy cut down to a plain UListBox.
  if (typeid(*this) != typeid(UListBox) || !list) return nullptr;
  const char* title = getName();
  // The copy is built on the same value object, from which it fills its rows and selection again.
  // An empty title is passed as null.
  auto* copy = new (std::nothrow) UListBox(getFrame(), list->getStyle(), title[0] ? title : nullptr, getValue());
  if (copy) copy->setHelpText(getToolTip());
  return copy;
}

int32_t UListBox::countRows() const {
  UValue* value = getValue();
  if (!value) return 0;
  // A string list is asked for its own count. For other values both ends of the range count: 0 to
  // 9 gives 10 rows, and a reversed range such as 5 to 3 gives -1, raised to 0.
  if (auto* texts = dynamic_cast<UStringListValue*>(value)) return texts->countItems();
  return std::max(0, value->getMax() - value->getMin() + 1);
}

void UListBox::synchronize() {
  UValue* value = getValue();
  if (!list || !value) return;
  const int32_t rows = countRows();
  // The row count comes first, so that the row selected below already exists in the list.
  list->setRowCount(rows);
  const int32_t row = value->getValue() - value->getMin();
  // Skipped when the list already shows the right row, as after a click. Otherwise selectRow() may
  // come back through rowSelected(), which finds the value unchanged and writes nothing.
  if (list->getFirstSelectedRow() != row) {
    list->deselectAll();
    // A value outside the rows leaves nothing selected.
    if (row >= 0 && row < rows) list->selectRow(row);
  }
  UColumnList* columns = list->getColumnList();
  UScheme* scheme = UScheme::getCurrent();
  if (!columns || rows == 0 || !scheme) return;
  const UFont& font = scheme->getFont(UScheme::kListFont);
  int32_t widest = 0;
  CmStr text;
  // Every row's text is fetched and measured on each call, so the cost of a value change grows
  // with the number of rows.
  for (int32_t i = 0; i < rows; ++i) {
    text.assign("");
    value->textForValue(value->getMin() + i, text);
    widest = std::max(widest, measureTextWidth(font, text.text()));
  }
  // The column only ever grows here: a widest text of 94 turns a visible width of 80 into 100,
  // while a width of 120 stays.
  if (columns->getVisibleWidth() < widest + kListBoxWidthSlack) columns->setColumnWidth(0, widest + kListBoxWidthSlack);
}

void UListBox::update(CmObject* changedObject, int32_t code) {
  // Only code 1 from the box's own value concerns the rows; everything else is left to UControl.
  if (changedObject != getValue() || code != 1) {
    UControl::update(changedObject, code);
    return;
  }
  synchronize();
  // A row picked in the list needs no full repaint, whereas a value changed from elsewhere does.
  // The flag is cleared in both cases, so it covers one change only.
  if (!selecting) invalidateAll();
  selecting = 0;
  changed(1);
}

// --- Select all, select none ------------------------------------------------------------------

USelectAllNoneView::USelectAllNoneView(UMatrixView* list, CmBitSet* externalSelection)
    : UView(list ? URectCoords(list->getFrame()) : URectCoords{}), list(list), externalSelection(externalSelection) {
  setAttachment(kAttachAll);
}

int32_t USelectAllNoneView::handleMessage(FMessage& message) {
  if (message.isMessage("ContextMenu")) {
    auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"));
    if (!menu || !message.getObject("Where") || !list) return -1;
    int32_t selected = 0;
    int32_t bits = 0;
    // An external bit set, when given, is the selection that counts, and its size replaces the row
    // count. Otherwise the list is asked row by row.
    if (externalSelection) {
      selected = externalSelection->countSet();
      bits = externalSelection->getBitCount();
    } else {
      bits = list->getRowCount();
      for (int32_t row = 0; row < bits; ++row) selected += list->isRowSelected(row) ? 1 : 0;
    }
    // The separator is added only when the menu already has items, so it never comes first.
    if (menu->countItems() > 0) menu->addItem(IMenuItem::kSeparatorTitle, -1, nullptr);
    ITranslator& translator = ITranslator::get();
    // `this` goes along with each item, and the tag tells the two choices apart in "MenuSelect"
    // below. With 5 of 5 selected, "Select All" is disabled; with 0 selected, "Select None" is; an
    // empty list disables both.
    if (IMenuItem* all = menu->addItem(translator.translate("Select All"), kSelectAllTag, this))
      all->setItemState(selected != bits ? IMenuItem::kStateEnabled : 0);
    if (IMenuItem* none = menu->addItem(translator.translate("Select None"), kSelectNoneTag, this))
      none->setItemState(selected != 0 ? IMenuItem::kStateEnabled : 0);
    return 2;
  }
  if (message.isMessage("MenuSelect")) {
    const int64_t tag = message.getInt("Tag");
    // A tag from another item is answered with 1 but changes nothing.
    if (tag != kSelectAllTag && tag != kSelectNoneTag) return 1;
    // With an external set only its bits change, not the list's own selection, so the list has to
    // be repainted explicitly afterwards.
    if (externalSelection) {
      if (tag == kSelectAllTag)
        externalSelection->setAll();
      else
        externalSelection->clearAll();
    } else if (list) {
      if (tag == kSelectAllTag)
        list->selectAll();
      else
        list->deselectAll();
    }
    if (list) list->invalidateAll();
    return 1;
  }
  return 0;
}
