// The window manager panel, its lists' cell source and the layout name dialog.
#include "framework/desk/windows/layouts/UWindowManagerPanel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UCustomViewNode.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/desk/windows/layouts/UWindowLayout.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "framework/ui/windows/controller/UController.h"

// Puts the window manager's workspaces and layouts on screen as two lists with buttons and
// options, and asks for a name in a small modal dialog. The panel creates a list when its template
// asks for one, and the list's cell source reads entries straight from the manager by row, so no
// copy has to be kept in step. Buttons and options are tagged values whose changes arrive in the
// panel's `update`, which calls the manager and refreshes the lists; a change in the manager
// arrives there too. List clicks and keys go through the cell source instead. A static initializer
// hands the panel opener and the name dialog to the manager.
CM_DEFINE_CLASS(UWindowManagerPanel, UPanel)

namespace {

const char* panelText(const char* key) { return ITranslator::get().translate(key); }

constexpr uint32_t kPanelStyle = 0x430D3;
constexpr uint32_t kListStyle = 0x484001A;
constexpr int32_t kRowHeight = 16;
constexpr int32_t kTextInset = 3;
// Named colours of the lists: the active workspace's number cell, texts of ids not in use, the
// lock's cross.
constexpr int32_t kActiveFill = 19, kDimmedText = 7, kCross = 18, kBoxFrame = 0, kBoxFill = 28;

// One row per control of the panel. The tag drives the switch in `update`, and the name is what
// `findValue` looks up. The constructor registers from this table and the destructor detaches by
// it, so a new control needs its row here.
const struct {
  int32_t tag;
  const char* name;
} kValues[] = {
    {UWindowManagerPanel::kNewWorkspace, "newWorkspace"},
    {UWindowManagerPanel::kRemoveWorkspace, "removeWorkspace"},
    {UWindowManagerPanel::kActivateWorkspace, "activateWorkspace"},
    {UWindowManagerPanel::kNewLayout, "newLayout"},
    {UWindowManagerPanel::kRemoveLayout, "removeLayout"},
    {UWindowManagerPanel::kRestoreLayout, "restoreLayout"},
    {UWindowManagerPanel::kUseIds, "useIDs"},
    {UWindowManagerPanel::kKeepOpen, "keepOpen"},
    {UWindowManagerPanel::kProjectLayouts, "projectLayouts"},
    {UWindowManagerPanel::kOk, "ok"},
    {UWindowManagerPanel::kLayoutToWorkspace, "layout2workspace"},
    {UWindowManagerPanel::kWorkspaceToLayout, "workspace2layout"},
    {UWindowManagerPanel::kAutoInstantiate, "autoInstantiateLayouts"},
};

// Works on a copy of the device's font, so only the colour differs. The old colour is not put back
// here: text drawn afterwards keeps the new one until the font is set again.
void withFontColour(UDrawDevice& device, int32_t namedIndex) {
  UFont font(device.getFont());
  font.setColor(UColor::named(namedIndex));
  device.setFont(font);
}

UWindowManager& windowManager() { return UWindowManager::instance(); }

}  // namespace

// --- The lists' cell source ----------------------------------------------------------------------

UWindowLayout* UWindowManagerListDef::entryAt(int32_t row) const {
  // Rows are positions in the manager's lists. For layouts that is the current list, so the same
  // row can name another entry once the project layouts option changes.
  return workspaces ? windowManager().workspaceAt(row) : windowManager().layoutAt(row);
}

// Draws one cell and returns false for a row without an entry or an unknown column. The manager is
// asked afresh on each call, so invalidating the list is enough to show a changed name, lock or
// id.
bool UWindowManagerListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  const UWindowLayout* entry = entryAt(row);
  if (!entry) return false;
  UWindowManager& manager = windowManager();
  char text[32];
  switch (column) {
    case kNumber:
      if (workspaces && entry == manager.getActiveWorkspace()) {
        device.setBrush(UBrush(kActiveFill));
        device.fillRect(URectCoords{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1});
      }
      // Row numbers and ids trade places: with ids in use the workspace's row number is dimmed,
      // without them the id column is. The layout list keeps its numbers undimmed.
      if (workspaces && manager.usesLayoutIds()) withFontColour(device, kDimmedText);
      // Rows count from 0 but are shown from 1, so row 0 reads "1".
      std::snprintf(text, sizeof(text), "%ld", static_cast<long>(row + 1));
      device.drawTextInRect(text, cell, UDrawDevice::kAlignRight, kTextInset);
      return true;
    case kName:
      device.drawTextInRect(entry->getName().text(), cell, UDrawDevice::kAlignLeft, kTextInset);
      return true;
    case kLocked: {
      // The box is a square set 2 in from the cell's top and left: a cell 16 high gives a side of
      // 12.
      const int32_t side = cell.height() - 4;
      const URectCoords box{cell.left + 2, cell.top + 2, cell.left + 2 + side, cell.top + 2 + side};
      UScheme* scheme = UScheme::getCurrent();
      // Without a current scheme the fill falls back to the named colour of the same index.
      device.setBrush(UBrush(scheme ? scheme->getColor(kBoxFill) : UColor::named(kBoxFill)));
      device.fillRect(box);
      device.setPen(UPen(kBoxFrame));
      device.frameRect(box);
      if (entry->isLocked()) {
        UPen cross(UColor::named(kCross));
        cross.setWidth(2);
        device.setPen(cross);
        device.moveTo(UPointCoords{box.left + 2, box.top + 2});
        device.lineTo(UPointCoords{box.right - 2, box.bottom - 2});
        device.moveTo(UPointCoords{box.right - 2, box.top + 2});
        device.lineTo(UPointCoords{box.left + 2, box.bottom - 2});
      }
      return true;
    }
    case kId:
      text[0] = '\0';
      // A negative id means none is set. It shows as "-" while ids are in use and as an empty cell
      // otherwise; an id of 0 is printed as a number.
      if (entry->id >= 0)
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(entry->id));
      else if (manager.usesLayoutIds())
        std::strcpy(text, "-");
      if (!manager.usesLayoutIds()) withFontColour(device, kDimmedText);
      device.drawTextInRect(text, cell, UDrawDevice::kAlignLeft, kTextInset);
      return true;
    default:
      return false;
  }
}

// Keyboard entry is passed on as `directEdit`, so in the name column it opens the editor at once,
// and in the other columns it does nothing.
bool UWindowManagerListDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  // Only the number and name cells take double clicks: the others act without waiting for one.
  const bool doubleClick = !byKeyboard && (column == kNumber || column == kName) && UController::instance &&
                           UController::instance->isDoubleClick();
  return cellClicked(cell, column, row, byKeyboard, doubleClick);
}

// Decides by column what a click does. A name needs a double click or `directEdit`, a number needs
// a double click, and the lock and id cells act on a single click. `addRowAndEdit` also calls this
// to open the editor on a new row.
bool UWindowManagerListDef::cellClicked(const URectCoords& cell, int32_t column, int32_t row, bool directEdit,
                                        bool doubleClick) {
  UWindowLayout* entry = entryAt(row);
  UMatrixView* list = getView();
  if (row < 0 || !entry) return false;
  if (column == kName) {
    if (!(directEdit || doubleClick) || !list) return false;
    // The row travels in the tag: an edit of row 3 is sent with `kNameTag + 3`, and `update`
    // subtracts `kNameTag` to find the entry again. The list order must therefore not change while
    // the editor is open.
    list->editCellText(cell, entry->getName().text(), this, kNameTag + row);
    return true;
  }
  if (directEdit) return false;
  UWindowManager& manager = windowManager();
  switch (column) {
    case kNumber:
      if (!doubleClick) return false;
      activateRow(row);
      return true;
    case kLocked:
      if (!list) return false;
      // The lock click acts on the selected rows, not just the clicked one. Each is toggled on its
      // own, so a mixed selection stays mixed with its states swapped.
      for (int32_t r = 0; r < list->getRowCount(); ++r)
        if (list->isRowSelected(r)) workspaces ? manager.toggleWorkspaceLock(r) : manager.toggleLayoutLock(r);
      list->invalidateAll();
      return true;
    case kId:
      // Ids can be chosen here only for workspaces, and only while the manager uses ids.
      if (!workspaces || !manager.usesLayoutIds()) return false;
      chooseId(cell, row);
      return true;
    default:
      return false;
  }
}

// Lets the user pick an id from 1 to 9, or none, in a menu below the cell. The `CmRef` holds the
// menu for the length of the call, so the early returns need no clean-up.
void UWindowManagerListDef::chooseId(const URectCoords& cell, int32_t row) {
  UWindowLayout* entry = entryAt(row);
  UMatrixView* list = getView();
  if (!entry) return;
  CmRef<UMenu> menu(new (std::nothrow) UMenu);
  if (!menu) return;
  menu->addItem(panelText("Undefined"), 0, nullptr);
  menu->addSeparator();
  for (int32_t n = 1; n <= 9; ++n) menu->addItem(std::to_string(n).c_str(), n, nullptr);
  // Menu positions are 0 for "Undefined", 1 for the separator and n + 1 for the id n. Id 3 thus
  // preselects position 4; an unset id or one above 9 preselects "Undefined".
  const int32_t current = entry->id >= 1 && entry->id <= 9 ? entry->id + 1 : 0;
  UPointCoords where{cell.left, cell.bottom};
  if (list && list->getMatrixClient()) list->getMatrixClient()->localToScreen(where);
  IMenuItem* chosen = nullptr;
  // A negative result or no chosen item leaves the id as it was.
  if (menu->popup(where.x, where.y, current, nullptr, UMenu::kNoTag, &chosen) < 0 || !chosen) return;
  const int32_t position = menu->indexOf(static_cast<UMenuItem*>(chosen));
  if (position < 0) return;
  // Undoes the offset of the menu: position 4 gives id 3, and "Undefined" at position 0 gives -1,
  // the unset id. Adding or moving items before the numbers breaks both this and the preselection
  // above.
  workspaces ? windowManager().setWorkspaceId(row, position - 1) : windowManager().setLayoutId(row, position - 1);
  if (list) list->invalidateAll();
}

// Return and Enter activate the first selected row, and Esc closes the panel. The keys count as
// handled even when there is no list or panel to act on.
bool UWindowManagerListDef::keyDown(const UKeyCode& key) {
  if (key.virtualKey == UKeyCode::kReturn || key.virtualKey == UKeyCode::kEnter) {
    if (UMatrixView* list = getView()) activateRow(list->getFirstSelectedRow());
    return true;
  }
  if (key.virtualKey == UKeyCode::kEsc) {
    if (panel) UWindow::postClose(panel);
    return true;
  }
  return false;
}

void UWindowManagerListDef::activateRow(int32_t row) {
  UWindowManager& manager = windowManager();
  // A refusal by the manager ends the call only when the row has no entry, as with no selection.
  // For an existing entry the panel is still closed or brought to the front below.
  if (workspaces ? !manager.activateWorkspace(row) : !manager.restoreLayout(row)) {
    if (!entryAt(row)) return;
  }
  if (!panel || !panel->hasHandle()) return;
  // With the panel kept open, the front document is redrawn first and the panel then raised above
  // it.
  if (keepOpen && keepOpen->getValue() > 0) {
    if (UDesktop* desktop = UDesktop::getDesktop())
      if (UWindow* front = desktop->getFrontDocument()) {
        front->holdFullRedraw(false);
        front->redraw(false);
      }
    panel->toFront();
  } else {
    // The close is posted rather than carried out here, because the call comes from a list inside
    // that same panel.
    UWindow::postClose(panel);
  }
}

// Receives the finished cell edit. The tag tells both the kind of text and the row, in blocks of
// 1000 tags, and values outside the two blocks are ignored.
void UWindowManagerListDef::update(CmObject* changedObject, int32_t code) {
  (void)code;
  auto* edited = dynamic_cast<UStringValue*>(changedObject);
  if (!edited) return;
  const int32_t tag = edited->getTag();
  const CmStr text = edited->getString();
  UWindowManager& manager = windowManager();
  if (tag >= kNameTag && tag < kNameTag + 1000) {
    workspaces ? manager.renameWorkspace(tag - kNameTag, text.text()) : manager.renameLayout(tag - kNameTag, text.text());
  } else if (tag >= kIdTag && tag < kIdTag + 1000) {
    long id = -1;
    // Text that does not start with a number becomes -1, the unset id. `sscanf` stops at the first
    // character that does not fit, so "12a" is taken as 12.
    if (std::sscanf(text.text(), "%ld", &id) != 1) id = -1;
    const auto value = static_cast<int32_t>(id);
    workspaces ? manager.setWorkspaceId(tag - kIdTag, value) : manager.setLayoutId(tag - kIdTag, value);
  }
}

// --- The panel -----------------------------------------------------------------------------------

UWindowManagerPanel::UWindowManagerPanel(UWindowManager& owner)
    : UPanel(URectCoords{100, 100, 400, 400}, kPanelStyle, panelText("Organize Workspaces")), manager(&owner) {
  setTitle(panelText("Organize Workspaces"));
  // The values must exist and hold their states before the template is built: during the build
  // `createList` takes the keep open value and `retitle` reads the project layouts one.
  for (const auto& v : kValues) values.addBoolValue(this, v.tag, v.name);
  // The option goes on from where the last panel left it (registered as 1 at start).
  int32_t keep = 1;
  if (FDefaultPool* pool = FDefaultPool::instance())
    pool->queryInt(UWindowManager::kPanelGroup, UWindowManager::kKeepOpenKey, keep);
  values.findValueByTag(kUseIds)->setValue(owner.usesLayoutIds() ? 1 : 0);
  values.findValueByTag(kKeepOpen)->setValue(keep > 0 ? 1 : 0);
  values.findValueByTag(kProjectLayouts)->setValue(owner.usesProjectLayouts() ? 1 : 0);
  values.findValueByTag(kAutoInstantiate)->setValue(owner.autoInstantiates() ? 1 : 0);

  ITemplateFactory* templates = ITemplateFactory::get();
  // The panel passes itself as the controller, so building the template calls back into
  // `findValue`, `createView` and `viewCreated` while this constructor is still running. Without a
  // template factory the panel stays empty, and the list pointers must be expected to be null.
  UView* content = templates ? templates->createTemplateView(kTemplateName, this, nullptr) : nullptr;
  if (content) {
    UScheme* scheme = getScheme();
    const int32_t m0 = scheme->getMetric(0), m1 = scheme->getMetric(1), m2 = scheme->getMetric(2),
                  m9 = scheme->getMetric(9);
    const URectCoords frame = content->getFrame();
    content->setFrame(URectCoords{m0, m0, m0 + frame.width(), m0 + frame.height()}, false);
    addSubview(content);
    // The content keeps its size and gets a margin of `m0` around it: with `m0` = 10, content of
    // 300 by 200 makes a panel of 320 by 220. It is attached to the edges only afterwards, so that
    // this resize does not stretch it.
    setSize(UPointCoords{frame.width() + 2 * m0, frame.height() + 2 * m0});
    content->setAttachment(UView::kAttachAll);
    // The rectangle holds the smallest width and height, then the largest. With `m0` = 10, `m1` =
    // 20, `m2` = 80 and `m9` = 20 the width may run from 360 to 720 and the height from 350 to
    // 10000.
    setSizeLimits(URectCoords{6 * m0 + 3 * m2 + 60, 2 * (m9 + 6 * m0 + m1) + 150, 10 * m0 + 6 * m2 + 140, 10000});
  }
  owner.addDependent(this);
}

UWindowManagerPanel::~UWindowManagerPanel() {
  // Controls of the content may outlive the panel by a moment: they must not reach it.
  for (const auto& v : kValues)
    if (UValue* value = values.findValueByTag(v.tag)) value->setObject(nullptr, v.tag, false);
  // `update` clears the pointer when the manager announces its end. In that case the keep open
  // option is not stored either.
  if (!manager) return;
  if (FDefaultPool* pool = FDefaultPool::instance())
    pool->setInt(UWindowManager::kPanelGroup, UWindowManager::kKeepOpenKey, isKeepOpen() ? 1 : 0);
  // Asks `existing` rather than `instance`, which would make a new manager during shut-down. The
  // comparison keeps the call away from a manager that is gone or has been replaced.
  if (UWindowManager* alive = UWindowManager::existing(); alive == manager) manager->removeDependent(this);
}

// Keeps to one panel: if the desktop already shows one, it is brought to the front and nothing is
// created.
void UWindowManagerPanel::openPanel() {
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) return;
  if (UWindow* shown = desktop->findWindowForModel("UWindowManagerPanel", nullptr)) {
    shown->toFront();
    return;
  }
  UWindowManager& manager = UWindowManager::instance();
  auto* panel = new UWindowManagerPanel(manager);
  panel->UPanel::open();
  panel->addToDesktop();
  // While the manager is restoring an arrangement the panel is shown but not activated.
  if (UController::instance && !manager.isRestoring()) UController::instance->activateWindow(panel);
}

UValue* UWindowManagerPanel::findValue(const char* name) { return values.findValue(name); }

// Supplies the two lists for the template's custom view nodes. Null is returned for other nodes
// and for names that are not a list's; the frame of 200 by 200 is only the starting value before
// the node is read.
UView* UWindowManagerPanel::createView(CmObject* node, void* extra) {
  (void)extra;
  CmStr name;
  URectCoords frame{0, 0, 200, 200};
  if (!readCustomViewNode(node, name, frame)) return nullptr;
  return createList(name.text(), frame);
}

UView* UWindowManagerPanel::viewCreated(UView* view, CmObject* node) {
  CmStr name;
  URectCoords frame;
  // The node's own name comes first, and the view's name is used when the node is not a custom
  // view node.
  if (!readCustomViewNode(node, name, frame) && view && view->getName()) name = view->getName();
  if (view && name == "layoutsTitle" && view->isKindOf("ULabel")) {
    titleLabel = static_cast<ULabel*>(view);
    retitle();
  }
  return view;
}

UMatrixView* UWindowManagerPanel::createList(const char* name, const URectCoords& frame) {
  if (!name || !manager) return nullptr;
  const bool forWorkspaces = std::strcmp(name, "workspaceList") == 0;
  if (!forWorkspaces && std::strcmp(name, "layoutList") != 0) return nullptr;
  // Each list is made once. A second node of the same name gets null, because `refreshList` and
  // `update` can follow only one view per list.
  if (forWorkspaces ? workspaceList : layoutList) return nullptr;
  auto* columns = new UColumnList;
  // The order of these calls gives the column numbers that the cell source switches on: number,
  // name, locked, id. Only the workspace list has the id column.
  columns->addColumn(25, "#", 15);
  columns->addColumn(185, panelText("Name"), 50);
  columns->addColumn(55, panelText("Locked"), 15);
  if (forWorkspaces) columns->addColumn(25, panelText("ID"), 15);
  auto* cells = new UWindowManagerListDef(this, forWorkspaces);
  // The cell source gets the value itself, not its present state, so a later click on the option
  // takes effect on the next activation.
  cells->setKeepOpen(values.findValueByTag(kKeepOpen));
  auto* list = new UMatrixView(frame, kListStyle, cells, columns);
  list->setRowHeight(kRowHeight);
  list->setRowCount(forWorkspaces ? manager->countWorkspaces() : manager->countLayouts());
  // The active workspace or the current layout starts out selected; a negative index means there
  // is none.
  const int32_t selected = forWorkspaces ? manager->indexOfActiveWorkspace() : manager->indexOfCurrentLayout();
  if (selected >= 0) list->selectRow(selected);
  (forWorkspaces ? workspaceList : layoutList) = list;
  return list;
}

// Brings a list in line with the manager. With the same number of rows a repaint is enough, since
// cells read their entries when drawn; otherwise the row count is set first. A list that the
// template did not supply is skipped.
void UWindowManagerPanel::refreshList(UMatrixView* list) {
  if (!list || !manager) return;
  const int32_t count = list == workspaceList ? manager->countWorkspaces() : manager->countLayouts();
  if (list->getRowCount() == count) {
    list->invalidateAll();
  } else {
    list->setRowCount(count);
    list->redrawRow(-1);
  }
}

// Reads the option's value, not the manager's flag, so it also works during construction, as soon
// as the label appears.
void UWindowManagerPanel::retitle() {
  if (!titleLabel) return;
  titleLabel->setTitle(values.getIntByTag(kProjectLayouts) > 0 ? panelText("Workspace Presets (in Project)")
                                                                 : panelText("Workspace Presets (Global)"));
}

// Shows an entry the manager has just made and opens its name for editing. This stands in for the
// name dialog, which `update` turns off by passing false.
void UWindowManagerPanel::addRowAndEdit(UMatrixView* list, int32_t position) {
  list->setRowCount(list->getRowCount() + 1);
  list->deselectAll();
  list->selectRow(position);
  list->scrollCellVisible(0, position);
  URect cell;
  auto* cells = dynamic_cast<UWindowManagerListDef*>(list->getMatrixDef());
  // The cell's place is looked up by visible index, which can differ from the column number, while
  // `cellClicked` below takes the number itself. If the place cannot be found, the entry keeps its
  // given name.
  const int32_t nameIndex = list->getColumnList() ? list->getColumnList()->visibleIndexOfNumber(UWindowManagerListDef::kName) : 1;
  if (cells && list->getCellRect(nameIndex, position, cell))
    cells->cellClicked(cell, UWindowManagerListDef::kName, position, true, false);
}

void UWindowManagerPanel::removeSelected(UMatrixView* list, bool forWorkspaces) {
  // Goes from the last row up, so that a removal does not shift rows still to be visited: with
  // rows 1 and 3 selected, 3 goes first and 1 keeps its position.
  for (int32_t row = list->getRowCount() - 1; row >= 0; --row) {
    if (!list->isRowSelected(row)) continue;
    const bool removed = forWorkspaces ? manager->removeWorkspace(row) : manager->removeLayout(row);
    // The alert comes once for each workspace the manager refuses to remove, and the loop goes on
    // with the rest. A refused layout is passed over silently.
    if (!removed && forWorkspaces) UAlert::notify(panelText("The active workspace cannot be removed!"), panelText("OK"));
  }
  list->deselectAll();
  list->setRowCount(forWorkspaces ? manager->countWorkspaces() : manager->countLayouts());
  list->redrawRow(-1);
}

// Sorts notifications by sender: the manager, one of the panel's own values, or anything else,
// which goes to the base class.
void UWindowManagerPanel::update(CmObject* changedObject, int32_t code) {
  if (!manager) return;
  if (changedObject == manager) {
    if (code == 2) {
      // Code 2 is the manager's farewell. From here on the null pointer makes `update`,
      // `refreshList` and the destructor return early instead of using it.
      manager = nullptr;
      return;
    }
    refreshList(workspaceList);
    refreshList(layoutList);
    invalidateAll();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value || values.indexOf(value) < 0) {
    UPanel::update(changedObject, code);
    return;
  }
  const int32_t tag = value->getTag();
  const bool option = tag == kUseIds || tag == kKeepOpen || tag == kProjectLayouts || tag == kOk || tag == kAutoInstantiate;
  // A button acts only when its value reaches the maximum, so its return to 0 does not run the
  // command a second time. Options must pass in both directions, since switching off is a change
  // as well.
  if (!option && value->getValue() != value->getMax()) return;
  const bool on = value->getValue() > 0;
  switch (tag) {
    case kNewWorkspace:
    case kNewLayout: {
      UMatrixView* list = tag == kNewWorkspace ? workspaceList : layoutList;
      if (!list) break;
      const int32_t position = tag == kNewWorkspace ? manager->newWorkspace(false) : manager->newLayout(false);
      if (position >= 0) addRowAndEdit(list, position);
      break;
    }
    case kRemoveWorkspace:
      if (workspaceList) removeSelected(workspaceList, true);
      break;
    case kRemoveLayout:
      if (layoutList) removeSelected(layoutList, false);
      break;
    case kActivateWorkspace:
    case kRestoreLayout: {
      UMatrixView* list = tag == kActivateWorkspace ? workspaceList : layoutList;
      if (!list) break;
      const int32_t row = list->getFirstSelectedRow();
      tag == kActivateWorkspace ? manager->activateWorkspace(row) : manager->restoreLayout(row);
      // The panel closes even if no row was selected or the manager refused, unless it is to be
      // kept open.
      if (!isKeepOpen()) UWindow::postClose(this);
      break;
    }
    case kUseIds:
      manager->setUseLayoutIds(on);
      // The option changes which column is dimmed and whether "-" stands for an unset id, so the
      // cells need a repaint though the rows stay the same.
      if (workspaceList) workspaceList->invalidateAll();
      break;
    case kProjectLayouts:
      // This changes which list the layout rows refer to, so the switch must come before the
      // refresh, which counts the rows of the new list.
      manager->setUseProjectLayouts(on);
      refreshList(layoutList);
      retitle();
      break;
    case kOk:
      manager->updateMenus();
      UWindow::postClose(this);
      break;
    // Each selected layout is handed over by its row, and only the receiving list is refreshed
    // here. The opposite command below works the same way.
    case kLayoutToWorkspace:
      if (!workspaceList || !layoutList) break;
      for (int32_t row = 0; row < layoutList->getRowCount(); ++row)
        if (layoutList->isRowSelected(row)) manager->layoutToWorkspace(row);
      refreshList(workspaceList);
      break;
    case kWorkspaceToLayout:
      if (!workspaceList || !layoutList) break;
      for (int32_t row = 0; row < workspaceList->getRowCount(); ++row)
        if (workspaceList->isRowSelected(row)) manager->workspaceToLayout(row);
      refreshList(layoutList);
      break;
    case kAutoInstantiate:
      manager->setAutoInstantiate(on);
      break;
    default:
      break;
  }
}

// --- The name dialog -----------------------------------------------------------------------------

UNewLayoutDialog::UNewLayoutDialog(UWindowLayout& named, const char* title)
    : UModalDialog(URectCoords{150, 150, 500, 240}, 0x2000, title), layout(&named) {
  UScheme* scheme = getScheme();
  const int32_t m0 = scheme->getMetric(0), m1 = scheme->getMetric(1);
  UPointCoords client;
  getSize(client);
  // Leaves room for the buttons below the frame. With `m0` = 10, `m1` = 20 and a client of 350 by
  // 90 the area is 330 by 40, and a field 20 high is centred at 10.
  const URectCoords area{m0, m0, client.x - m0, client.y - m1 - m0 - m0};
  auto* frame = new UFrame(area, UFrame::kGroupFrame);
  const int32_t fieldHeight = scheme->getMetric(UScheme::kDataFieldHeight);
  const int32_t top = (area.height() - fieldHeight) / 2;
  const char* label = panelText(named.isWorkspace() ? "Workspace Name" : "Layout Name");
  constexpr int32_t kLabelWidth = 150;
  edit = new UTextEdit(URectCoords{0, top, area.width(), top + fieldHeight}, 0, named.getName().text(), label,
                       area.width() - kLabelWidth);
  edit->setAttachment(kAttachLeft | kAttachRight);
  frame->addSubview(edit);
  frame->setAttachment(kAttachAll);
  addSubview(frame);
  // These tags are what `update` tests: 1 accepts and -1 cancels.
  addButtons(1, -1);
  setFocusView(edit);
}

// Only accepting writes to the layout, so cancelling leaves its name untouched. The text is read
// before the dialog closes and is passed on as typed, even when empty.
void UNewLayoutDialog::update(CmObject* changedObject, int32_t code) {
  (void)code;
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) return;
  if (value->getTag() == 1) {
    accepted = true;
    CmStr text;
    edit->getText(text);
    layout->setName(text.text());
    close();
  } else if (value->getTag() == -1) {
    close();
  }
}

// Blocks until the dialog is closed. The answer must be read before the release, which gives up
// this function's reference to the dialog. The layout is held by plain pointer, so it has to stay
// alive throughout.
bool UNewLayoutDialog::ask(UWindowLayout& layout, const char* title) {
  auto* dialog = new UNewLayoutDialog(layout, title);
  dialog->runModal();
  const bool confirmed = dialog->isAccepted();
  dialog->release();
  return confirmed;
}

namespace {

// Runs during static initialization, which is possible because both setters are static and need no
// manager. The constant exists only to trigger the call, hence `maybe_unused`.
[[maybe_unused]] const bool panelHooksInstalled = [] {
  UWindowManager::setNameAsker(&UNewLayoutDialog::ask);
  UWindowManager::setPanelOpener(&UWindowManagerPanel::openPanel);
  return true;
}();

}  // namespace
