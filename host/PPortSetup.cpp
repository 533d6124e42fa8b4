/*
 * Fills three parts of the user interface from the port registry: a setup table, a menu value that
 * names a connected port, and a popup list for that value. Registry changes come in through
 * portChanged and registryChanged, which rebuild the table's rows or the value's menu from a
 * freshly filtered and sorted port list. The popup copies the value's menu into rows of its own
 * when it is built, and a pick goes back to the value as a port number. Throughout, number 0 means
 * "Not Connected". Rows hold plain port pointers, so they have to be rebuilt when the registry
 * changes.
 */
#include "host/PPortSetup.h"

#include <algorithm>

#include "framework/core/CmStr.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UPopupTracker.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace port_setup {
const char* text(const char* key) {
  const char* translated = ITranslator::get().translate(key);
  return translated ? translated : key;
}

std::vector<PPort*> registeredPorts(const PPortFilter& filter) {
  CmArray found(0, 20);
  PPortRegistry::instance()->collectPorts(filter, found);
  std::vector<PPort*> ports;
  for (int32_t i = 0; i < found.count(); ++i) ports.push_back(static_cast<PPort*>(found.at(i)));
  return ports;
}
}  // namespace port_setup

namespace {

constexpr int32_t kCellTextInset = 3;

// A list sorted by the comparisons in order, equal ports keeping their place.
template <class... Compare>
void sortPorts(std::vector<PPort*>& ports, Compare... compare) {
  // The first comparison that is not 0 decides and the later ones are then not called. The sort
  // has to be the stable one, since ports equal in all comparisons would otherwise lose their
  // registration order.
  std::stable_sort(ports.begin(), ports.end(), [&](const PPort* a, const PPort* b) {
    int32_t order = 0;
    ((order = order != 0 ? order : compare(*a, *b)), ...);
    return order < 0;
  });
}

bool isMerged(const PPort& port) { return port.hasSubtype("merged"); }

}  // namespace

// --- The port setup table ----------------------------------------------------------------------

PPortSetupDef::PPortSetupDef(const PPortFilter& portFilter) : filter(portFilter) {
  // Set after the filter is copied, so it overrides the caller's visibility. Without it a port
  // hidden through the "Visible" column would drop out of the table and could not be shown again
  // from there.
  filter.visibility = PPortFilter::kAnyVisibility;
  PPortRegistry::instance()->addListener(this);
  rebuildRows();
}

// The registry holds a plain pointer to this table, so it has to be taken back before the table is
// gone.
PPortSetupDef::~PPortSetupDef() { PPortRegistry::instance()->removeListener(this); }

UColumnList* PPortSetupDef::createColumns() {
  struct ColumnSpec {
    const char* title;
    int32_t width;
    int32_t minimum;
  };
  // The order has to match the Column enumeration, because drawing and clicks identify a column by
  // its index alone.
  static constexpr ColumnSpec kColumns[kColumnCount] = {
      {"Device", 100, 30}, {"I/O", 35, 30},    {"Port System Name", 190, 30},
      {"Show As", 150, 30}, {"Visible", 50, 30}, {"State", 50, 50},
  };
  auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kResizable);
  for (const ColumnSpec& column : kColumns) columns->addColumn(column.width, port_setup::text(column.title), column.minimum, 0);
  return columns;
}

PPort* PPortSetupDef::portAt(int32_t row) const {
  return row >= 0 && row < rows.count() ? static_cast<PPort*>(rows.at(row)) : nullptr;
}

void PPortSetupDef::cellText(const PPort& port, int32_t column, CmStr& out) {
  // Cleared first, so "Visible", which is drawn as a check box, and any column beyond the six give
  // an empty text instead of what the caller's string held before.
  out.assign("");
  switch (column) {
    case kDevice:
      port.getDeviceName(out);
      break;
    case kIO:
      out.assign(port_setup::text(port.isSystemInput() ? "In" : "Out"));
      break;
    case kSystemName:
      out = port.getShownSystemName();
      break;
    case kShowAs:
      port.getDisplayName(out);
      break;
    case kState:
      out.assign(port_setup::text(port.countConnections() > 0 ? "Active" : "Inactive"));
      break;
    default:
      break;
  }
}

// Does not tell the view; callers that have one pass on the new row count themselves. Row numbers
// may name other ports afterwards, so the row being edited is forgotten, and text arriving late
// from the editor finds no port and is dropped.
void PPortSetupDef::rebuildRows() {
  rows.removeAll();
  std::vector<PPort*> ports = port_setup::registeredPorts(filter);
  sortPorts(ports, PPort::compareDeviceName, PPort::compareDirection);
  for (PPort* port : ports) rows.add(port);
  editedRow = -1;
}

bool PPortSetupDef::toggleVisible(PPort& port) {
  const bool visible = port.isVisible();
  std::vector<PPort*> connected;
  if (visible) {
    // The ports to disconnect are gathered before any is disconnected, so the index never runs
    // over a connection list that is changing. Merged ports are left out: they neither raise the
    // question nor get disconnected.
    for (int32_t i = 0; i < port.countConnections(); ++i) {
      PPort* other = port.getConnection(i);
      if (other && !isMerged(*other)) connected.push_back(other);
    }
  }
  if (!connected.empty()) {
    const int32_t answer = FAlertFromThread::show(FAlertFromThread::kQuestion, port_setup::text(kHideQuestion), port_setup::text("Hide"),
                                       port_setup::text("Cancel"), nullptr, nullptr);
    // Any answer but 1 counts as a refusal, and it comes before the first disconnect, so a
    // cancelled hide leaves both the connections and the visibility as they were.
    if (answer != 1) return false;
    for (PPort* other : connected) port.disconnect(other);
  }
  port.setVisible(!visible);
  return true;
}

void PPortSetupDef::applyShownName(PPort& port, const char* text) {
  if (port.getShownSystemName().compare(text ? text : "", kCmCaseSensitive) == 0)
    port.setUserName("");
  else
    port.setUserName(text);
}

bool PPortSetupDef::prepareRows() {
  if (UMatrixView* list = getView()) list->setRowCount(rows.count());
  return true;
}

// The rows are built in the constructor, before there is a view, so a view that is attached later
// has to be given the count here.
void PPortSetupDef::setView(UMatrixView* newView) {
  UMatrixDef::setView(newView);
  if (newView) newView->setRowCount(rows.count());
}

void PPortSetupDef::drawPortBackground(UDrawDevice& device, const URectCoords& cell, const PPort& port) {
  UScheme* scheme = UScheme::getCurrent();
  UColor color;
  // Without a scheme, or when the scheme lacks the colour, nothing is filled and the cell keeps
  // the background it has.
  if (!scheme || !scheme->findSkinColor(port.isSystemInput() ? "inputPortColor" : "outputPortColor", color)) return;
  device.setBrush(UBrush(color));
  device.fillRect(cell);
}

bool PPortSetupDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  PPort* port = portAt(row);
  if (!port) return false;
  // Filled before the text is drawn, or it would cover it. The test relies on device, I/O and
  // system name being columns 0 to 2.
  if (column <= kSystemName) drawPortBackground(device, cell, *port);
  if (column == kVisible) {
    if (UScheme* scheme = UScheme::getCurrent())
      scheme->drawCheckBox(device, cell, port->isVisible(), scheme->getColor(UScheme::kListFore), 11);
    return true;
  }
  CmStr text;
  cellText(*port, column, text);
  device.drawTextInRect(text.text(), cell, UDrawDevice::kAlignLeft, kCellTextInset);
  return true;
}

bool PPortSetupDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  PPort* port = portAt(row);
  if (!port) return false;
  if (column == kShowAs) {
    UMatrixView* list = getView();
    if (!list) return false;
    CmStr name;
    port->getDisplayName(name);
    // The editor leaves the cell's border free at the left, right and bottom: a cell from 100 to
    // 250 across and 40 to 56 down gives 101 to 249 and 40 to 55.
    const URectCoords inset{cell.left + 1, cell.top, cell.right - 1, cell.bottom - 1};
    // Remembered before the editor opens, because the editor's report in update carries the text
    // but not the row it belongs to.
    editedRow = row;
    list->editCellText(inset, name.text(), this, kEditTag);
    return true;
  }
  if (column == kVisible && !byKeyboard) {
    toggleVisible(*port);
    redrawRowOf(row);
    return true;
  }
  return false;
}

void PPortSetupDef::redrawRowOf(int32_t row) {
  if (UMatrixView* list = getView()) list->redrawRow(row);
}

// A string value is taken as the report of the "Show As" editor, and everything else goes to the
// base class. The port is looked up by row at this moment, so after a rebuild, with the row at -1,
// the text is ignored.
void PPortSetupDef::update(CmObject* changedObject, int32_t code) {
  auto* edited = dynamic_cast<UStringValue*>(changedObject);
  if (!edited) return UMatrixDef::update(changedObject, code);
  PPort* port = portAt(editedRow);
  if (!port) return;
  CmStr text;
  edited->toString(text);
  applyShownName(*port, text.text());
}

void PPortSetupDef::portChanged(PPort* port, int32_t code) {
  (void)port, (void)code;
  // The rows are rebuilt whatever changed and even without a view, since the table may be asked
  // for its ports at any time.
  rebuildRows();
  if (UMatrixView* list = getView()) {
    list->setRowCount(rows.count());
    list->redrawRow(-1);
  }
}

// --- The port menu value -----------------------------------------------------------------------

PPortValue::PPortValue(PPort* port, const PPortFilter& portFilter) : UMenuValue(nullptr, true), filter(portFilter) {
  filter.addExcludedSubtype("alias");
  PPortRegistry::instance()->addPortMenuValue(this);
  // Comes before rebuildMenu, because it sets the direction in the filter that the menu is built
  // from.
  setOwnPort(port);
  rebuildMenu();
}

PPortValue::~PPortValue() {
  // Leaves the registry first, so no change is reported to a value that is being taken apart.
  // Clearing the own port then gives back the dependency and the reference taken in setOwnPort.
  PPortRegistry::instance()->removePortMenuValue(this);
  setOwnPort(nullptr);
}

PPort* PPortValue::firstRegisteredConnection() const {
  if (!ownPort) return nullptr;
  for (int32_t i = 0; i < ownPort->countConnections(); ++i) {
    PPort* other = ownPort->getConnection(i);
    if (other && other->isRegistered()) return other;
  }
  return nullptr;
}

int32_t PPortValue::partnerNumber() const {
  PPort* partner = firstRegisteredConnection();
  return partner ? partner->getPortNumber() : 0;
}

PPort* PPortValue::chosenPort() const {
  // With an own port the real connection decides and the stored number is not consulted. Without
  // one the number is all there is, and 0 is never looked up.
  if (ownPort) return firstRegisteredConnection();
  return value != 0 ? PPortRegistry::instance()->findPortByNumber(value) : nullptr;
}

void PPortValue::setOwnPort(PPort* port) {
  // Setting the same port again has to end here: releasing it first could drop the last reference
  // before it is taken anew.
  if (port == ownPort) return;
  if (ownPort) {
    ownPort->removeDependent(this);
    ownPort->release();
  }
  ownPort = port;
  if (!ownPort) return;
  ownPort->addRef();
  ownPort->addDependent(this);
  // An input is offered the ports of the other direction and any other port is offered inputs. The
  // menu is not rebuilt here, so it shows the new direction after the next rebuildMenu.
  filter.direction = ownPort->isSystemInput() ? PPortFilter::kOthers : PPortFilter::kSystemInputs;
  if (PPort* partner = firstRegisteredConnection()) setValue(partner->getPortNumber());
}

const char* PPortValue::getNoneText() const { return port_setup::text("Not Connected"); }

void PPortValue::clearMenu() {
  if (IMenu* items = getMenu()) items->removeAllMenuItems();
}

void PPortValue::rebuildMenu() {
  std::vector<PPort*> ports = port_setup::registeredPorts(filter);
  PPort* partner = firstRegisteredConnection();
  // The connected port may fail the filter, for instance by being hidden. It is added all the
  // same, so that the current connection has an entry in the menu, and before sorting, so that it
  // lands in its group.
  if (partner && std::find(ports.begin(), ports.end(), partner) == ports.end()) ports.push_back(partner);
  sortPorts(ports, PPort::compareType, PPort::compareSubtype, PPort::compareDeviceName, PPort::comparePosition);
  clearMenu();
  IMenu* items = getMenu();
  if (items) {
    // Item tags are the numbers the value can take: 0 for no connection, the port number for a
    // port. Separators carry -1.
    items->addMenuItem(getNoneText(), 0, nullptr, nullptr, 0);
    if (!ports.empty()) items->addMenuItem(IMenuItem::kSeparatorTitle, -1, nullptr, nullptr, 0);
    const PPort* previous = nullptr;
    for (PPort* port : ports) {
      // A line goes between two ports that differ in direction, type or subtype. The first port
      // has no predecessor and gets none, as the line after "Not Connected" is already there.
      if (previous && (PPort::compareDirection(*previous, *port) != 0 || PPort::compareType(*previous, *port) != 0 ||
                       PPort::compareSubtype(*previous, *port) != 0))
        items->addMenuItem(IMenuItem::kSeparatorTitle, -1, nullptr, nullptr, 0);
      CmStr name;
      port->getDisplayName(name);
      items->addMenuItem(name.text(), port->getPortNumber(), nullptr, nullptr, 0);
      previous = port;
    }
  }
  // Has to follow the filling of the menu, whose items and tags have just changed.
  updateRange();
  changed(1);
}

void PPortValue::update(CmObject* changedObject, int32_t code) {
  // Code 1 from the own port makes the value follow the port's connection, falling to 0 when no
  // registered partner is left.
  if (ownPort && changedObject == ownPort && code == 1) {
    setValue(partnerNumber());
    return;
  }
  UMenuValue::update(changedObject, code);
}

// The name is asked of the port and not read from the menu, so a changed user name shows without
// rebuilding the menu.
void PPortValue::toString(CmStr& text) const {
  PPort* port = chosenPort();
  if (port)
    port->getDisplayName(text);
  else
    text.assign(getNoneText());
}

HRESULT PPortValue::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_OptionPopupProvider)) {
    // The reference is counted on the value itself: the popup face is a member of it and lives
    // exactly as long.
    addRef();
    *object = static_cast<IOptionPopupProvider*>(&popupFace);
    return S_OK;
  }
  return UMenuValue::queryInterface(iid, object);
}

namespace {
// The popup list: a framed list that finds rows by typing, with a vertical bar when it scrolls.
constexpr uint32_t kSelectionListStyle = 0x4000010;
constexpr uint32_t kSelectionListScrollStyle = 0x4000012;

// Lets columnWidths measure without knowing about fonts; the context passed along with it has to
// be a UFont.
int32_t measureInFont(const char* text, void* font) { return measureTextWidth(*static_cast<const UFont*>(font), text); }
}  // namespace

void PPortValue::menuOpens() { PPortRegistry::instance()->findNewPorts(); }

bool PPortValue::popupSelection(int32_t x, int32_t y) {
  UScheme* scheme = UScheme::getCurrent();
  if (!scheme) return false;
  // Held for the whole popup: the registry may rebuild the value's menu while the list is up.
  CmRef<PPortValue> hold = CmRef<PPortValue>::share(this);
  // Has to come before the list is created, since its rows are copied from the menu at that moment
  // and ports found later would be missing.
  menuOpens();
  auto* def = new PPortSelectionDef(this);
  const UFont font = scheme->getFont(UScheme::kListFont);
  int32_t first = 0, second = 0;
  def->columnWidths(&measureInFont, const_cast<UFont*>(&font), scheme->getMetric(UScheme::kListRowHeight), first, second);
  auto* columns = new UColumnList(3);
  columns->addColumn(first, "", first, 0);
  // Without any connected port the second width is 0 and the column is left out altogether.
  if (second > 0) columns->addColumn(second, "", second, 0);
  const int32_t rowCount = static_cast<int32_t>(def->getRows().size());
  const PPortSelectionDef::Placement placed =
      PPortSelectionDef::place(y, rowCount, scheme->getMetric(UScheme::kMargin), scheme->getMetric(UScheme::kListRowHeight),
                               UDesktop::getDesktopRect().bottom);
  // The scroll bar's width is added on top, so that it does not take room from the columns.
  const int32_t width = first + second + (placed.scrolls ? scheme->getMetric(UScheme::kScrollbarWidth) : 0);
  const int32_t initial = def->initialRow();
  CmRef<UMatrixView> list(new UMatrixView(URectCoords{0, 0, width, placed.height},
                                          placed.scrolls ? kSelectionListScrollStyle : kSelectionListStyle, def, columns, 0));
  list->setRowCount(rowCount);
  if (initial >= 0) list->selectRow(initial);
  UMatrixPopupTracker tracker(list.get());
  int32_t row = -1, column = -1;
  if (!tracker.runPopup(UPointCoords{x, placed.top}, row, column, 0)) return false;
  return def->pick(row);
}

void PPortValue::registryChanged(PPort* port, int32_t code) {
  // A change to a port of another type cannot affect what the own port may connect to. A null port
  // names no particular one and is therefore not skipped.
  if (ownPort && port && !ownPort->hasType(port->getPortType())) return;
  if (code != PPortRegistry::kUserNameChanged) {
    // Comes before the number is set, because it puts the partner into the menu and updates the
    // range. A changed user name needs neither, just the notice at the end.
    rebuildMenu();
    if (ownPort) {
      const int32_t number = partnerNumber();
      setValue(number);
      // If the value did not take the partner's number, the controller is notified so that it can
      // look again.
      if (getValue() != number) notifyController();
    }
  }
  changed(1);
}

// --- The popup list ----------------------------------------------------------------------------

PPortSelectionDef::PPortSelectionDef(PPortValue* portValue) : value(portValue) {
  if (value) value->addRef();
  collectRows();
}

PPortSelectionDef::~PPortSelectionDef() { cmRelease(value); }

// Makes one row for each menu item, so row and item indexes agree. Titles are copied, which keeps
// the rows readable when the menu is rebuilt while the popup is open. Separators keep tag 0, not
// the menu's -1.
void PPortSelectionDef::collectRows() {
  rows.clear();
  IMenu* items = value ? value->getMenu() : nullptr;
  if (!items) return;
  PPortRegistry* registry = PPortRegistry::instance();
  for (int32_t i = 0; i < items->countItems(); ++i) {
    IMenuItem* item = items->getMenuItem(i);
    Row row;
    row.separator = item->isSeparator();
    if (!row.separator) {
      row.text = item->getItemTitle();
      row.tag = item->getItemTag();
      row.port = row.tag != 0 ? registry->findPortByNumber(row.tag) : nullptr;
    }
    rows.push_back(row);
  }
}

// Connections to A, B and C give "[ A ] [ B ] ...". An empty connection slot still counts and
// shows as empty brackets.
void PPortSelectionDef::connectionText(const PPort& port, CmStr& out) {
  std::string text;
  const int32_t count = port.countConnections();
  for (int32_t i = 0; i < count && i < 2; ++i) {
    CmStr name;
    if (PPort* other = port.getConnection(i)) other->getDisplayName(name);
    text += "[ ";
    text += name.text();
    text += " ] ";
  }
  if (count > 2) text += "...";
  out.assign(text.c_str());
}

void PPortSelectionDef::columnWidths(Measure measure, void* context, int32_t iconWidth, int32_t& first,
                                     int32_t& second) const {
  first = 0;
  second = 0;
  bool anyConnected = false;
  for (const Row& row : rows) {
    if (row.separator) continue;
    first = std::max(first, measure(row.text.c_str(), context));
    if (row.port && row.port->countConnections() > 0) {
      anyConnected = true;
      CmStr text;
      connectionText(*row.port, text);
      second = std::max(second, measure(text.text(), context));
    }
  }
  // A widest text of 60 with an icon width of 18 makes 88, raised to the minimum of 100; a text of
  // 120 makes 148. The second column gets its margin of 10 only when it exists.
  first = std::max(first + 10 + iconWidth, 100);
  second = anyConnected ? second + 10 : 0;
}

// With a header of 4, rows of 20 and a screen bottom of 600, 8 rows opened at 500 need 165 and
// move up to 435 without scrolling. With 30 rows the list moves to 355, room for 12 rows, and
// scrolls. Opened at 200, those 30 rows stay there, since 12 would fit, and 19 are shown.
PPortSelectionDef::Placement PPortSelectionDef::place(int32_t top, int32_t rowCount, int32_t headerHeight,
                                                      int32_t rowHeight, int32_t screenBottom) {
  Placement result;
  result.top = top;
  result.height = 1 + headerHeight + rowHeight * rowCount;
  if (result.top + result.height <= screenBottom) return result;
  // Moved up as far as the first rows (at most 12) need, then scrolled when the rest still do
  // not fit.
  const int32_t shown = std::min(rowCount, 12);
  const int32_t needed = 1 + headerHeight + rowHeight * shown;
  if (result.top + needed > screenBottom) result.top = std::max(0, screenBottom - needed);
  if (result.top + result.height > screenBottom) {
    result.scrolls = true;
    // Rounds down, so that no row is cut off at the bottom, and avoids dividing by a row height of
    // 0. A screen too short for a single row gives 0 rows.
    const int32_t fitting = rowHeight > 0 ? (screenBottom - result.top - 1 - headerHeight) / rowHeight : 0;
    result.height = headerHeight + rowHeight * std::max(fitting, 0) + 1;
  }
  return result;
}

int32_t PPortSelectionDef::initialRow() const {
  PPort* chosen = value ? value->chosenPort() : nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (chosen && rows[i].port == chosen) return static_cast<int32_t>(i);
  }
  // A chosen port that is not in the list leaves nothing selected, instead of suggesting a
  // different one.
  if (chosen) return -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].separator) continue;
    if (!rows[i].port || rows[i].port->countConnections() == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

bool PPortSelectionDef::pickable(int32_t row) const {
  return row >= 0 && row < static_cast<int32_t>(rows.size()) && !rows[static_cast<size_t>(row)].separator;
}

// With rows "Not Connected", separator, A and B, a step up from A passes the separator and lands
// on row 0. Another step up runs off the list and stays on 0.
int32_t PPortSelectionDef::stepRow(int32_t from, int32_t direction) const {
  // Up across a separator goes on up: moving down only, as a separator alone would, left the
  // rows above the first separator out of reach of the keys.
  int32_t row = from < 0 ? 0 : from + direction;
  if (from < 0) direction = 1;
  while (row >= 0 && row < static_cast<int32_t>(rows.size()) && !pickable(row)) row += direction;
  return pickable(row) ? row : from;
}

bool PPortSelectionDef::pick(int32_t row) {
  if (!value || row < 0 || row >= static_cast<int32_t>(rows.size())) return false;
  const Row& picked = rows[static_cast<size_t>(row)];
  // Separators carry tag 0 here, so without this test picking one would set "Not Connected".
  if (picked.separator) return false;
  value->setValueEx(picked.tag, true);
  return true;
}

bool PPortSelectionDef::prepareRows() {
  if (UMatrixView* list = getView()) list->setRowCount(static_cast<int32_t>(rows.size()));
  return true;
}

bool PPortSelectionDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(rows.size())) return false;
  const Row& entry = rows[static_cast<size_t>(row)];
  if (entry.separator) {
    // Every column draws its own piece at the same height, and together they make one line across
    // the row.
    const int32_t middle = (cell.top + cell.bottom) / 2;
    device.moveTo(UPointCoords{cell.left, middle});
    device.lineTo(UPointCoords{cell.right, middle});
    return true;
  }
  if (column == 0) {
    // The entry needs a port of its own: "Not Connected" and a missing choice are both null and
    // would otherwise match.
    const bool chosen = value && entry.port && entry.port == value->chosenPort();
    if (chosen) device.drawTextInRect(">", cell, UDrawDevice::kAlignLeft, 1);
    // The text starts at 11, leaving room for the mark drawn at 1.
    device.drawTextInRect(entry.text.c_str(), cell, UDrawDevice::kAlignLeft, kCellTextInset + 8);
    return true;
  }
  if (column == 1 && entry.port) {
    CmStr text;
    connectionText(*entry.port, text);
    device.drawTextInRect(text.text(), cell, UDrawDevice::kAlignLeft, kCellTextInset);
  }
  return true;
}

bool PPortSelectionDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)cell, (void)column;
  // Moving through the list by keyboard must not count as a pick.
  if (byKeyboard) return false;
  return pick(row);
}

bool PPortSelectionDef::keyDown(const UKeyCode& key) {
  UMatrixView* list = getView();
  const bool down = key.virtualKey == UKeyCode::kDownArrow, up = key.virtualKey == UKeyCode::kUpArrow;
  if (!list || key.modifiers != 0 || (!down && !up)) return false;
  const int32_t now = list->getFirstSelectedRow();
  const int32_t next = stepRow(now, down ? 1 : -1);
  // With nothing selected and nothing to pick, stepRow gives back a negative row, which must not
  // be selected. The key counts as handled even when the selection stays.
  if (next >= 0 && next != now) {
    list->deselectAll();
    list->selectRow(next);
    list->scrollCellVisible(0, next);
  }
  return true;
}

const char* PPortSelectionDef::getRowText(int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(rows.size()) || rows[static_cast<size_t>(row)].separator) return nullptr;
  return rows[static_cast<size_t>(row)].text.c_str();
}
