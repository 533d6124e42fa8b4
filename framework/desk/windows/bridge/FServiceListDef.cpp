/*
 * Backs a list with one row for each service component: a check box that starts or stops the
 * service, then text columns, of which Website and Contact may hold links. createServiceListView
 * collects the components, measures the columns and builds the view that drawCell, clickCell and
 * mouseMove then serve. Text takes one path: rawText reads it from the component, isLinkCell
 * judges that raw form, and cellText shortens it for measuring and drawing. The rows are borrowed
 * pointers, so the components and the manager must outlive the list.
 */
#include "framework/desk/windows/bridge/FServiceListDef.h"

#include "framework/runtime/FComponentDescription.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FServiceManager.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/controller/GHTMLBrowser.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kTitleFont = 4;
constexpr int32_t kCellFont = 9;
constexpr int32_t kLinkColour = 35;
constexpr int32_t kHandCursor = 4;
// The order must match FServiceListDef::Column, since columnTitle uses the column number as the
// index. The entries are keys that are translated at each call.
constexpr const char* kTitles[FServiceListDef::kColumnCount] = {"Active", "Name",    "Vendor",  "File",
                                                                "Path",   "Website", "Contact", "Version"};

UScheme& scheme() { return *UScheme::getDefault(); }

// Measures on a shared device and leaves the font set there. Without a device the width is 0, so a
// column shrinks to its padding of 8.
int32_t textWidth(const UFont& font, const char* text) {
  UDrawDevice* device = UOffscreen::measuringDevice();
  if (!device) return 0;
  device->setFont(font);
  return device->getTextWidth(text);
}

}  // namespace

FServiceListDef::FServiceListDef(FServiceManager& manager, std::vector<FComponentDescription*> rows)
    : manager(manager), rows(std::move(rows)) {}

// The one bounds check for rows: a negative or too large row gives null, which the callers take as
// "no such cell".
FComponentDescription* FServiceListDef::rowAt(int32_t row) const {
  return row >= 0 && row < countRows() ? rows[static_cast<size_t>(row)] : nullptr;
}

const char* FServiceListDef::columnTitle(int32_t column) {
  return column >= 0 && column < kColumnCount ? ITranslator::get().translate(kTitles[column]) : "";
}

CmStr FServiceListDef::rawText(int32_t column, int32_t row) const {
  const FComponentDescription* c = rowAt(row);
  if (!c) return CmStr();
  switch (column) {
    case kName: return CmStr(c->getName());
    case kVendor: return CmStr(c->getVendor());
    case kFile: return c->getModuleName();
    case kPath: {
      FNPath path;
      if (!c->getModulePath(path)) return CmStr();
      CmStr folder(path.folderText().text());
      // Drops trailing separators of either kind, so "C:\Plug\" shows as "C:\Plug". The length
      // test keeps a lone "/" from becoming empty.
      while (folder.length() > 1 && (folder.text()[folder.length() - 1] == '\\' || folder.text()[folder.length() - 1] == '/'))
        folder.remove(folder.length() - 1);
      return folder;
    }
    case kWebsite: return CmStr(c->getUrl());
    case kContact: return CmStr(c->getEmail());
    case kVersion: return c->getVersion();
    default: return CmStr();
  }
}

// Drawing, clicking and the mouse cursor all ask here, so a cell that looks like a link also acts
// like one. The raw text is tested, with its prefix still on.
bool FServiceListDef::isLinkCell(int32_t column, int32_t row) const {
  if (column == kWebsite) return GHTMLBrowser::isValidWebAddress(rawText(column, row).text());
  if (column == kContact) return GHTMLBrowser::isValidEmailAddress(rawText(column, row).text());
  return false;
}

CmStr FServiceListDef::cellText(int32_t column, int32_t row) const {
  CmStr text = rawText(column, row);
  // Both prefixes are 7 characters long, so one removal serves either. Text that is no valid link
  // keeps whatever it starts with.
  if (isLinkCell(column, row) && (text.compareN("http://", 7) == 0 || text.compareN("mailto:", 7) == 0)) text.remove(0, 7);
  return text;
}

// Apart from the Active column, the title doesn't count: a widest cell text of 52 gives 60 even
// under a wider title. Each call reads and measures the column's text in every row.
int32_t FServiceListDef::columnWidth(int32_t column) const {
  if (column == kActive) return textWidth(scheme().getFont(kTitleFont), columnTitle(kActive)) + 8;
  int32_t widest = 0;
  for (int32_t row = 0; row < countRows(); ++row)
    widest = std::max(widest, textWidth(scheme().getFont(kCellFont), cellText(column, row).text()));
  return widest + 8;
}

bool FServiceListDef::prepareRows() {
  if (UMatrixView* view = getView()) view->setRowCount(countRows());
  return true;
}

bool FServiceListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  const FComponentDescription* component = rowAt(row);
  if (!component) return false;
  if (column == kActive) {
    // The box is at most 13 high and wide and is centred in the cell. A cell 40 wide and 16 high
    // at 0, 0 gives side 13, left 13 and top 1; a cell only 10 high gives side 10.
    const int32_t side = std::min(13, cell.bottom - cell.top);
    const int32_t left = cell.left + (cell.right - cell.left - side) / 2;
    const int32_t top = cell.top + (cell.bottom - cell.top - side) / 2;
    const URectCoords box{left, top, left + side, top + side};
    scheme().drawBevel(device, box, !component->isAvailable());
    if (component->isAvailable()) scheme().drawCheck(device, box, UColor(0x000000u));
    return true;
  }
  UFont font(scheme().getFont(kCellFont));
  const bool selected = getView() && getView()->isRowSelected(row);
  // Reads the colour the device's font has on entry, so this must come before setFont below
  // replaces that font. A selected link keeps this colour and gets only the underline.
  font.setColor(device.getFont().getColor());
  if (isLinkCell(column, row)) {
    font.setStyle(static_cast<int16_t>(font.getStyle() | UFont::kUnderline));
    if (!selected) font.setColor(scheme().getColor(kLinkColour));
  }
  device.setFont(font);
  device.drawTextInRect(cellText(column, row).text(), cell, UDrawDevice::kAlignLeft, 0);
  return true;
}

bool FServiceListDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)cell;
  (void)byKeyboard;
  FComponentDescription* component = rowAt(row);
  if (!component) return false;
  if (column == kActive) {
    // The flag is changed before the manager is called and put back if the call returns false, so
    // it ends up matching the outcome. Only a failed start shows a message.
    const FUID id = *component->getClassID();
    if (component->isAvailable()) {
      component->setAvailable(false);
      if (!manager.stopServiceByClassID(id)) component->setAvailable(true);
    } else {
      component->setAvailable(true);
      if (!manager.startServiceByClassID(id)) {
        component->setAvailable(false);
        plat::ui::messageBox(plat::ui::Hwnd(), ITranslator::get().translate("The Component failed to initialize!"), "",
                             plat::ui::MB_OK | plat::ui::MB_ICONWARNING);
      }
    }
    // Runs after a refused change too, when the flag is back at its old value. The click counts as
    // handled either way.
    manager.storeAvailability();
    if (UMatrixView* view = getView()) view->redrawRow(row);
    return true;
  }
  GHTMLBrowser* browser = GHTMLBrowser::instance;
  if (!browser || !isLinkCell(column, row)) return false;
  // Passes the raw text rather than cellText, so the address still has the prefix that the list
  // hides.
  if (column == kWebsite) browser->openURLNow(rawText(column, row).text());
  if (column == kContact) browser->sendMail(rawText(column, row).text(), component->getName(), nullptr, nullptr);
  return true;
}

bool FServiceListDef::mouseMove(int32_t column, int32_t row) {
  UController* controller = UController::instance;
  if (!controller || !getView()) return false;
  if (isLinkCell(column, row)) {
    if (UCursor* hand = UCursor::get(kHandCursor)) controller->setCursor(hand, getView());
  } else {
    // Null drops the hand again once the mouse is over a cell that is no link.
    controller->setCursor(nullptr, getView());
  }
  return false;
}

UView* createServiceListView(FServiceManager& manager, const URectCoords& frame) {
  std::vector<FComponentDescription*> components;
  manager.collectServiceComponents(components);
  if (components.empty()) return nullptr;
  // The list is moved out of `components` here, so the test for an empty list has to come first.
  // The widths are measured from `def` before the view exists, because the view is built from
  // finished columns.
  auto* def = new FServiceListDef(manager, std::move(components));
  auto* columns = new UColumnList;
  for (int32_t c = 0; c < FServiceListDef::kColumnCount; ++c) columns->addColumn(def->columnWidth(c), FServiceListDef::columnTitle(c));
  auto* view = new UMatrixView(frame, FServiceListDef::kListStyle, def, columns, 16, 0);
  view->setAttachment(UView::kAttachAll);
  def->prepareRows();
  return view;
}
