/*
 * Shows one settings item list as two filtered lists and carries the user's edits back into it.
 * The lists keep no items of their own: a row number becomes an item by walking the settings
 * whenever it is needed, so changing an item's flag or place shifts the rows at once. A button
 * press reaches update, which calls toggleSelected or moveSelected; these change the items, bring
 * the lists up to date and end with a relayout of the settings. A change sent by the settings
 * enters through the same update and refills the lists that createView has built.
 */
#include "framework/desk/script/UCustomViewSetupController.h"

#include <algorithm>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCustomViewNode.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UWindow.h"

// --- UCustomItemListDef --------------------------------------------------------------------------

int32_t UCustomItemListDef::countRows() const {
  // The filter must match the one in itemAt; if this one let more items through, the view would
  // have rows for which itemAt finds nothing.
  int32_t rows = 0;
  CmLinkedList& items = settings->getItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = static_cast<UCustomSettingsItem*>(items.at(i));
    if (!item->isFixed() && item->isHidden() == hidden) ++rows;
  }
  return rows;
}

// Counts row down over the items that pass the filter. With a fixed item F, visible A, hidden B
// and visible C, row 1 of the visible list skips F, passes A (row becomes 0), skips B and returns
// C.
UCustomSettingsItem* UCustomItemListDef::itemAt(int32_t row) const {
  if (row < 0) return nullptr;
  CmLinkedList& items = settings->getItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = static_cast<UCustomSettingsItem*>(items.at(i));
    if (item->isFixed() || item->isHidden() != hidden) continue;
    if (row-- == 0) return item;
  }
  return nullptr;
}

// The result is a snapshot of item pointers. Callers need that, because a row number stands for
// another item as soon as a hidden flag or the order changes.
std::vector<UCustomSettingsItem*> UCustomItemListDef::selectedItems() const {
  std::vector<UCustomSettingsItem*> selected;
  UMatrixView* list = getView();
  if (!list) return selected;
  // The bound is the view's row count, which can lag behind the settings until the next refill; a
  // row that no longer has an item is left out.
  for (int32_t row = 0; row < list->getRowCount(); ++row)
    if (list->isRowSelected(row))
      if (UCustomSettingsItem* item = itemAt(row)) selected.push_back(item);
  return selected;
}

void UCustomItemListDef::refill(bool redraw) {
  UMatrixView* list = getView();
  if (!list) return;
  const int32_t rows = countRows();
  // Reordering keeps the count equal, so the count alone cannot reveal it: update passes true to
  // get a redraw, while moveSelected passes false and redraws at its end.
  if (rows != list->getRowCount())
    list->setRowCount(rows);
  else if (redraw)
    list->redrawRow(-1);
}

bool UCustomItemListDef::prepareRows() {
  if (UMatrixView* list = getView()) list->setRowCount(countRows());
  return true;
}

bool UCustomItemListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  (void)column;
  UCustomSettingsItem* item = itemAt(row);
  UMatrixView* list = getView();
  if (!item || (list && list->isRowSelected(row))) return true;
  const URectCoords text{cell.left + 3, cell.top, cell.right + 3, cell.bottom};
  UFont& font = device.getFont();
  // Grey needs both conditions: the item cannot be shown and the font still has the colour
  // named(0). With another font colour the text is drawn as the list set it up, even for an item
  // that cannot be shown.
  if (settings->canShowItem(item) || !font.getColor().isEqual(UColor::named(0))) {
    device.drawTextInRect(item->title.text(), text, UDrawDevice::kAlignLeft, 0);
    return true;
  }
  // The colour is changed on the device's own font, so it has to be put back; a later cell drawn
  // with the leftover colour would fail the named(0) test above and be taken for one with a colour
  // of its own.
  const UColor remembered = font.getColor();
  font.setColor(UColor::named(7));
  device.drawTextInRect(item->title.text(), text, UDrawDevice::kAlignLeft, 0);
  device.getFont().setColor(remembered);
  return true;
}

// --- UCustomViewSetupController ------------------------------------------------------------------

UCustomViewSetupController::UCustomViewSetupController(const char* templateName, UCustomViewSettings* settings)
    : UDialogController(templateName), settings(settings) {
  // The tags given here are the ones update switches on, so a new button needs a value here and a
  // case there.
  values.addBoolValue(this, kShowItems, "showItems");
  values.addBoolValue(this, kHideItems, "hideItems");
  values.addBoolValue(this, kMoveUp, "moveUp");
  values.addBoolValue(this, kMoveDown, "moveDown");
  settings->addDependent(this);
}

// Undoes what the constructor and createView did: the settings must not send updates to a
// destroyed controller, and each release gives back the reference taken with addRef.
UCustomViewSetupController::~UCustomViewSetupController() {
  settings->removeDependent(this);
  if (visibleList) visibleList->release();
  if (hiddenList) hiddenList->release();
}

// Returns null for a node that cannot be read or has another name, which leaves the node to the
// builder. The slot pointer lets both lists share the code below, and comparing it with
// &hiddenList gives the new list its hidden flag.
UView* UCustomViewSetupController::createView(CmObject* node, void* extra) {
  (void)extra;
  CmStr name;
  URectCoords frame{};
  if (!readCustomViewNode(node, name, frame)) return nullptr;
  UCustomItemListDef** slot = nullptr;
  if (name == "visibleItems")
    slot = &visibleList;
  else if (name == "hiddenItems")
    slot = &hiddenList;
  if (!slot) return nullptr;
  // A second build of the template (a dialog run again) replaces the list of the first.
  if (*slot) (*slot)->release();
  *slot = new UCustomItemListDef(settings, slot == &hiddenList);
  // The controller keeps a reference of its own: the settings may change after the view is gone.
  (*slot)->addRef();
  // The view is made before the refill, since refill does nothing while the definition has no
  // view.
  auto* list = new UMatrixView(frame, kListStyle, *slot, nullptr, kListHeaderHeight);
  (*slot)->refill(false);
  return list;
}

void UCustomViewSetupController::update(CmObject* changedObject, int32_t code) {
  if (changedObject == settings) {
    if (visibleList) visibleList->refill(true);
    if (hiddenList) hiddenList->refill(true);
    return;
  }
  // The kind is checked before the cast because the sender may be another sort of object, or null.
  auto* value = changedObject && changedObject->isKindOf("UValue") ? static_cast<UValue*>(changedObject) : nullptr;
  // A button reports its press as a non-zero value; the value goes back to 0 without a word, so
  // push and on/off buttons alike act once per press.
  if (value && values.findValueByTag(value->getTag()) == value) {
    if (value->getValue() == 0) return;
    value->setValue(0);
    switch (value->getTag()) {
      case kShowItems:
        toggleSelected(true);
        return;
      case kHideItems:
        toggleSelected(false);
        return;
      case kMoveUp:
        moveSelected(true);
        return;
      case kMoveDown:
        moveSelected(false);
        return;
      default:
        break;
    }
  }
  // Reached by senders that are neither the settings nor one of this controller's own values.
  UDialogController::update(changedObject, code);
}

void UCustomViewSetupController::toggleSelected(bool show) {
  if (!visibleList || !hiddenList) return;
  bool any = false;
  // The items come from the list they are about to leave: showing reads the hidden list, hiding
  // the visible one. The selection is gathered in full before the first flag changes.
  for (UCustomSettingsItem* item : (show ? hiddenList : visibleList)->selectedItems()) {
    if (item->isFixed()) continue;
    item->setHidden(!item->isHidden());
    any = true;
  }
  // Without a changed item the selection, the variant and the layout stay as they are.
  if (!any) return;
  // The rows went from one list to the other: neither list's old selection means anything now.
  if (UMatrixView* list = visibleList->getView()) list->deselectAll();
  if (UMatrixView* list = hiddenList->getView()) list->deselectAll();
  // No forced redraw is needed, as both counts change: hiding 2 of 5 visible items beside 2 hidden
  // ones gives 3 and 4 rows.
  visibleList->refill(false);
  hiddenList->refill(false);
  settings->setCurrentVariant(-1);
  settings->relayout();
}

// Moves the selection past its neighbouring row and closes gaps in it. With rows A B C D and B and
// D selected, up takes A as anchor and gives B D A C. With A and C selected, down takes D as
// anchor and gives B D A C as well.
void UCustomViewSetupController::moveSelected(bool up) {
  UMatrixView* list = visibleList ? visibleList->getView() : nullptr;
  if (!list || list->getFirstSelectedRow() < 0) return;
  // The anchor lies outside the selected range, so it stays in the list while the moved items are
  // taken out. At the top or bottom edge there is no such row and nothing moves. As a visible row,
  // it also carries the move past fixed or hidden items in between.
  UCustomSettingsItem* anchor =
      visibleList->itemAt(up ? list->getFirstSelectedRow() - 1 : list->getLastSelectedRow() + 1);
  if (!anchor) return;
  std::vector<UCustomSettingsItem*> moved = visibleList->selectedItems();
  std::erase_if(moved, [](UCustomSettingsItem* item) { return item->isFixed(); });
  // Each item is inserted directly after the anchor, so the last one must go in first to keep the
  // order.
  if (!up) std::reverse(moved.begin(), moved.end());
  CmLinkedList& items = settings->getItems();
  // The list must not own its items while they are out of it, or removing one could destroy the
  // item about to be inserted again. The former mode is put back after the loop.
  const uint16_t ownership = items.getOwnership();
  items.setOwnership(kCmNotOwned);
  for (UCustomSettingsItem* item : moved) {
    items.removeObject(item);
    if (up)
      items.insertBefore(anchor, item);
    else
      items.insertAfter(anchor, item);
  }
  items.setOwnership(ownership);
  auto* window = dynamic_cast<UWindow*>(list->getWindow());
  if (window) window->setNeedsRedraw(true);
  // Selection belongs to row numbers, not items, so it is cleared here and rebuilt below by
  // looking up where the moved items now stand.
  list->deselectAll();
  visibleList->refill(false);
  for (int32_t row = 0; row < list->getRowCount(); ++row)
    if (std::find(moved.begin(), moved.end(), visibleList->itemAt(row)) != moved.end()) list->selectRow(row);
  if (window) window->setNeedsRedraw(false);
  list->redrawRow(-1);
  settings->setCurrentVariant(-1);
  settings->relayout();
}
