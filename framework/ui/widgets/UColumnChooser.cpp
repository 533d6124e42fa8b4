// UColumnChooser: the chooser's values, its list view and cell source, and its dialog.
#include "framework/ui/widgets/UColumnChooser.h"

#include <cstdio>

#include "framework/core/CmBitSet.h"
#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UCustomViewNode.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

// Drives the column dialog from its template to the final write-back. createCustomView() fills the
// "columns" place with a matrix view whose rows are the edited list's columns, hidden ones
// included. Cell clicks arrive through UColumnChooserDef and buttons through update(); both end in
// calls on the edited list, whose notification redraws the rows. finish() decides which list, if
// any, is copied into the target. Chooser and cell source point at each other without counting, so
// whichever goes first clears the other's pointer.
const char* const UColumnChooser::kTemplate =
    "<template name=\"chooseColumnsDlg\" title=\"Choose Columns\"><col style=\"equalsize\" ><decor "
    "style=\"dialogframe\"><col><row><label title=\"Select the columns you want to display.\"/></row><row><view "
    "name=\"columns\" size=\"0,0,200,300\"/><col margin=\"0\" style=\"equalsize\"><button name=\"up\" title=\"Move "
    "Up\"/><button name=\"down\" title=\"Move Down\"/><button  name=\"show\" title=\"Show\"/><button  name=\"hide\" "
    "title=\"Hide\"/></col></row><row><label title=\"Width of selected column (in pixels):\"/><edit name=\"width\" "
    "style=\"border\" size=\"0,0,40,0\"/></row></col></decor><align style=\"right\" attach=\"all\"><row "
    "attach=\"bottom left right\" margin=\"0\"><button name=\"ok\" title=\"OK\" attach=\"right\"/><button "
    "name=\"cancel\" title=\"Cancel\" attach=\"right\"/></row></align></col></template>";

// The chooser's rows: one per column of the edited list, a check box and the title.
class UColumnChooserDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UColumnChooserDef, UMatrixDef)

 public:
  explicit UColumnChooserDef(UColumnChooser* chooser) : chooser(chooser) {}
  // A copy starts without a chooser, so it draws no cells, ignores clicks and cannot clear the
  // listView pointer of a chooser it does not serve.
  UColumnChooserDef(const UColumnChooserDef& other) : UMatrixDef(other) {}

  // The row is a display position in the edited list. Column 0 draws the check box and column 1
  // the title.
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override {
    const UColumn* shown = chooser ? chooser->edited->columnAt(row) : nullptr;
    UScheme* scheme = UScheme::getCurrent();
    if (!shown || !scheme) return true;
    if (column == 1) {
      device.drawTextInRect(shown->getTitle(), cell, UDrawDevice::kAlignLeft, 0);
      return true;
    }
    if (column != 0) return true;
    // Centres the box in the cell: a cell from 0 to 20 leaves 7 spare pixels, halved to 3, so the
    // box runs from 3 to 16.
    const int32_t left = cell.left + (cell.right - cell.left - kBox) / 2;
    const int32_t top = cell.top + (cell.bottom - cell.top - kBox) / 2;
    const URectCoords box{left, top, left + kBox, top + kBox};
    scheme->drawElement(device, box, 7, nullptr);
    if (shown->isVisible()) {
      const URectCoords cross{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
      // The inactive colour marks a column that is not hideable, whose check toggle() refuses to
      // change.
      scheme->drawCheck(device, cross,
                        scheme->getColor(shown->isHideable() ? UScheme::kDataFieldFore : UScheme::kLabelColorInactive));
    }
    return true;
  }
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override {
    (void)cell;
    (void)byKeyboard;
    if (!chooser || row < 0 || row >= chooser->edited->getColumnCount()) return true;
    // One click on the check box is enough, while the title needs a double click, so that a single
    // click there can select the row without hiding the column.
    if (column == 0 || (column == 1 && UController::instance && UController::instance->isDoubleClick()))
      chooser->toggle(row);
    return true;
  }
  bool rowSelected(int32_t row) override {
    (void)row;
    if (chooser) chooser->refresh();
    return true;
  }
  void setView(UMatrixView* newView) override {
    UMatrixDef::setView(newView);
    // The list view goes with the dialog, before or after the chooser.
    if (!newView && chooser) {
      chooser->listView = nullptr;
      chooser->cells = nullptr;
    }
  }

  static constexpr int32_t kBox = 13;
  UColumnChooser* chooser = nullptr;  // not counted; cleared by whichever goes first
};

// When live, target and edited are the same object and hold one reference each, which is why the
// destructor can release both without asking for the mode. Otherwise edited is a fresh copy. The
// saved copy must be taken here, before the first edit.
UColumnChooser::UColumnChooser(UColumnList* list, bool live) : target(list), live(live) {
  if (target) target->addRef();
  edited = live || !target ? target : new UColumnList(*target);
  if (edited && edited == target) edited->addRef();
  if (live && target) saved = new UColumnList(*target);
  if (edited) edited->addDependent(this);
  values.addBoolValue(this, kUp, "up");
  values.addBoolValue(this, kDown, "down");
  values.addBoolValue(this, kShow, "show");
  values.addBoolValue(this, kHide, "hide");
  values.addBoolValue(this, kOk, "ok");
  values.addBoolValue(this, kCancel, "cancel");
  values.addIntValue(0, 10000, this, kWidth, "width");
}

UColumnChooser::~UColumnChooser() {
  // The list view may still draw or forward clicks through the cell source, which checks this
  // pointer before each use.
  if (cells) cells->chooser = nullptr;
  // The values may outlive the chooser in views that still hold them.
  for (int32_t i = 0; i < values.countValues(); ++i) values.getValueAt(i)->setObject(nullptr, values.getValueAt(i)->getTag(), false);
  if (edited) edited->removeDependent(this);
  cmRelease(edited);
  cmRelease(saved);
  cmRelease(target);
}

bool UColumnChooser::run() {
  if (!edited) return false;
  finished = false;
  // Holds a reference for the whole modal run, because members are still read after the dialog
  // returns.
  const CmRef<UColumnChooser> self = CmRef<UColumnChooser>::share(this);
  // The template comes with the framework: a loaded skin that lacks it takes it on first use.
  ITemplateFactory::provideTemplate(kTemplateName, kTemplate);
  if (!UModalDialog::runTemplate(kTemplateName, this)) return false;
  // Reached with finished unset when the window closed by some way other than the OK or Cancel
  // button; a live list then gets its saved state back.
  if (!finished) finish(false);
  return true;
}

UView* UColumnChooser::createView(CmObject* node, void* extra) {
  (void)extra;
  CmStr name;
  URectCoords frame{0, 0, 200, 300};
  if (!readCustomViewNode(node, name, frame)) return nullptr;
  return createCustomView(name.text(), frame);
}

UView* UColumnChooser::createCustomView(const char* name, const URectCoords& frame) {
  // A second view is refused while one exists, since the chooser tracks a single list view and
  // cell source. setView(nullptr) clears both and makes room for another.
  if (!name || CmStr(name).compare("columns") != 0 || !edited || listView) return nullptr;
  // These are the chooser's own two display columns, check box and title, not the edited ones.
  // List flags of 0 make them neither movable, sortable nor hideable.
  auto* columns = new UColumnList(0);
  columns->addColumn(20, "");
  columns->addColumn(100, "");
  cells = new UColumnChooserDef(this);
  listView = new UMatrixView(frame, kListStyle, cells, columns, kListHeaderHeight);
  listView->setRowCount(edited->getColumnCount());
  refresh();
  return listView;
}

int32_t UColumnChooser::selectedRow() const { return listView ? listView->getFirstSelectedRow() : -1; }

// Brings the width field and the buttons in line with the selected row. Without a selected column
// the width is 0 and the four buttons are disabled. With three movable columns and row 0 selected,
// "down" is enabled and "up" is not.
void UColumnChooser::refresh() {
  const int32_t row = selectedRow();
  const UColumn* column = edited && row >= 0 ? edited->columnAt(row) : nullptr;
  values.setIntByTag(kWidth, column ? column->getWidth() : 0);
  values.enableByTag(kShow, column && !column->isVisible());
  values.enableByTag(kHide, column && column->isVisible());
  values.enableByTag(kUp, column && column->isMovable() && row > 0);
  values.enableByTag(kDown, column && column->isMovable() && row < edited->getColumnCount() - 1);
}

void UColumnChooser::toggle(int32_t row) {
  const UColumn* column = edited ? edited->columnAt(row) : nullptr;
  if (!column || !column->isHideable()) return;
  // The change goes through the whole visible set, whose bits are column numbers rather than rows;
  // the two differ once a column has been moved.
  CmBitSet shown;
  edited->getVisibleSet(shown);
  shown.toggleBit(column->getNumber());
  edited->applyVisibility(shown);
  refresh();
}

void UColumnChooser::moveSelected(int32_t by) {
  const int32_t row = selectedRow();
  if (row < 0 || !edited->moveColumn(row, row + by)) return;
  // The selection belongs to row indices, so it has to follow the column to its new row; otherwise
  // a second push would move a different column.
  listView->deselectAll();
  listView->selectRow(row + by);
  listView->scrollCellVisible(0, row + by);
  refresh();
}

void UColumnChooser::finish(bool confirmed) {
  finished = true;
  // There is something to copy in two cases: OK on a copy writes the edits back, and Cancel on a
  // live list restores the saved state. In the other two the target already holds the right state.
  const UColumnList* source = confirmed && !live ? edited : !confirmed && live ? saved : nullptr;
  if (target && source) {
    // The copies were made without the width provider; the list keeps its own.
    IColumnWidthProvider* provider = target->getWidthProvider();
    *target = *source;
    target->setWidthProvider(provider);
    // Assignment does not notify, so the target's dependents are told here, after the provider is
    // back in place.
    target->notifyChange();
  }
  if (UDesktop* desktop = UDesktop::getDesktop())
    if (UWindow* window = desktop->findWindowByController(this)) window->requestClose();
}

// Two kinds of sender arrive here: the edited list, which asks for a redraw, and the dialog's
// values, which are handled by tag.
void UColumnChooser::update(CmObject* changedObject, int32_t code) {
  if (edited && changedObject == edited) {
    if (listView) listView->redrawRow(-1);
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value || code != 1) return;
  const int32_t row = selectedRow();
  const UColumn* column = row >= 0 && edited ? edited->columnAt(row) : nullptr;
  const bool on = value->getValue() != 0;
  switch (value->getTag()) {
    case kUp:
    case kDown:
      if (on) moveSelected(value->getTag() == kUp ? -1 : 1);
      break;
    // Both buttons call the same toggle, since refresh() enables "show" for a hidden column and
    // "hide" for a visible one.
    case kShow:
    case kHide:
      if (on) toggle(row);
      break;
    case kWidth:
      if (column) edited->setColumnWidth(column->getNumber(), value->getValue());
      // A width below the column's minimum is refused, so the field is set again from the column
      // and shows the width really in force.
      refresh();
      return;
    case kOk:
    case kCancel:
      if (on) finish(value->getTag() == kOk);
      break;
    default:
      return;
  }
  value->setValue(0);  // the buttons are pushes, not switches
}
