/*
 * Shows a processor's undo and redo stacks as one list, and undoes or redoes actions as a marker
 * moves through it. Undone actions come first and done ones after them; position is the last
 * undone row, or -1 when nothing is undone. Keys and mouse drags both end in setPosition, which
 * steps the processor and redraws the rows concerned. position is read from the redo stack only at
 * construction, so while the list is up the stacks should change through setPosition alone. The
 * modal dialog around the list also changes a process-wide window option for its lifetime.
 */
#include "framework/workbench/GActionStackView.h"

#include <algorithm>
#include <utility>
#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/workbench/GKeyEditorSupport.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UStringList.h"

namespace {

constexpr int32_t kUndoneColour = 7;
constexpr int32_t kDoneColour = 4;
constexpr int32_t kMarkerColour = 18;
// Rows moved by Page Up and Page Down, whatever the height of the view.
constexpr int32_t kPage = 10;

// Set by the dialog's constructor and cleared by its destructor, so it stays true until the object
// is destroyed, not just closed.
bool historyShown = false;

}  // namespace

// --- GActionStackDef -------------------------------------------------------------------------

GActionStackDef::GActionStackDef(GActionProcessor& owner) : processor(&owner), position(redoCount() - 1) {}

int32_t GActionStackDef::redoCount() const { return static_cast<int32_t>(processor->getRedoStack().size()); }

int32_t GActionStackDef::rowCount() const {
  return redoCount() + static_cast<int32_t>(processor->getUndoStack().size());
}

GAction* GActionStackDef::actionAt(int32_t row) const {
  const auto& redo = processor->getRedoStack();
  const auto& undo = processor->getUndoStack();
  const int32_t r = static_cast<int32_t>(redo.size());
  const int32_t u = static_cast<int32_t>(undo.size());
  if (row < 0 || row >= r + u) return nullptr;
  // The stacks keep their tops last: the newest undone action is the redo stack's bottom.
  if (row < r) return redo[static_cast<size_t>(row)];
  // The undo stack is read from its top down. With 2 undone and 3 done actions, row 2 is undo[2]
  // and row 4 is undo[0]. Undoing one more moves that undo[2] to redo[2], which is row 2 again: an
  // action keeps its row when the marker passes it.
  return undo[static_cast<size_t>(u - 1 - (row - r))];
}

// Any number may be passed: it is limited to -1 (everything redone) up to the last row (everything
// undone), so the callers do no range checks. With no rows both limits are -1.
void GActionStackDef::setPosition(int32_t wanted) {
  const int32_t p = std::clamp(wanted, -1, rowCount() - 1);
  if (p == position) return;
  const int32_t old = position;
  // Moving down undoes and moving up redoes, one action a step. From position 1 to 3, n starts at
  // -2 and undo runs twice.
  for (int32_t n = old - p; n != 0;) {
    if (n < 0) {
      processor->undo();
      ++n;
    } else {
      processor->redo();
      --n;
    }
  }
  position = p;
  if (auto* stack = dynamic_cast<UStackView*>(getView())) {
    const int32_t low = std::max(0, std::min(old, p));
    // One row more than the new or old position, because the marker is also drawn along the top of
    // the row below it. Going from 1 to 3 redraws rows 1 to 4: row 1 loses its marker, 2 and 3
    // change colour, and 4 gains the upper edge.
    const int32_t high = std::max(old, p) + 1;
    for (int32_t row = low; row <= high && row < rowCount(); ++row) stack->redrawRow(row);
  }
}

const char* GActionStackDef::getRowText(int32_t row) {
  GAction* action = actionAt(row);
  return action ? action->description().text() : nullptr;
}

bool GActionStackDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  GAction* action = actionAt(row);
  if (!action || column > 1) return true;
  device.setBrush(UBrush(UColor::named(row <= position ? kUndoneColour : kDoneColour)));
  device.fillRect(cell);
  URectCoords area = cell;
  area.left += key_editor::kTextInset;
  if (column == 0) {
    device.drawTextInRect(action->description().text(), area, UDrawDevice::kAlignLeft, 0);
  } else {
    CmString described;
    if (action->describe(described)) device.drawTextInRect(described.text(), area, UDrawDevice::kAlignLeft, 0);
  }
  // The marker sits between the last undone and the first done action.
  device.setBrush(UBrush(UColor::named(kMarkerColour)));
  // Each of the two rows draws its own 2 pixels, together a band 4 pixels high. At position -1
  // only the top of row 0 shows it, and at the last row only that row's bottom.
  if (row == position) device.fillRect(URectCoords{cell.left, cell.bottom - 2, cell.right, cell.bottom});
  if (row == position + 1) device.fillRect(URectCoords{cell.left, cell.top, cell.right, cell.top + 2});
  return true;
}

// --- UStackView ------------------------------------------------------------------------------

UStackView::UStackView(const URectCoords& frame, GActionStackDef* def, UColumnList* columns)
    : UMatrixView(frame, matrix_style::kRowSelection | matrix_style::kSingleSelection | kVerticalBar | kTwoPixelFrame | kHeader,
                  def, columns) {
  UStringList::applyListRowHeight(*this);
  setRowCount(def->rowCount());
  setWantsFocus(true);
  // The list takes the focus and its inner client does not, so that key presses come to keyDown
  // here.
  if (UMatrixClient* client = getMatrixClient()) client->setWantsFocus(false);
}

bool UStackView::keyDown(const UKeyCode& key) {
  // Only while the rows are on screen: the marker moves what the user sees.
  if (!getWindow()) return false;
  GActionStackDef& def = getStackDef();
  const int32_t at = def.getPosition();
  int32_t wanted = 0;
  switch (key.virtualKey) {
    case UKeyCode::kEnd:
      wanted = getRowCount() - 1;
      break;
    case UKeyCode::kHome:
      // One before the first row, which redoes everything; End goes to the last row and undoes
      // everything.
      wanted = -1;
      break;
    case UKeyCode::kUpArrow:
      wanted = at - 1;
      break;
    case UKeyCode::kDownArrow:
      wanted = at + 1;
      break;
    case UKeyCode::kPageUp:
      wanted = at - kPage;
      break;
    case UKeyCode::kPageDown:
      wanted = at + kPage;
      break;
    default:
      return false;
  }
  def.setPosition(wanted);
  return true;
}

// Finds the gap between rows nearest to the point, as the position above that gap. Points above
// the rows give -1 and points below them the last row, which is also -1 for an empty list.
int32_t UStackView::positionAt(const UPointCoords& clientPoint) const {
  const int32_t height = std::max(1, getRowHeight());
  const int32_t rows = getRowCount();
  if (clientPoint.y < 0) return -1;
  const int32_t row = clientPoint.y / height;
  if (row >= rows) return rows - 1;
  const int32_t top = row * height;
  // The upper half of a row means the gap above it, the lower half the gap below. With rows 20
  // high, y = 45 is 5 into row 2 and gives 1, while y = 52 is 12 into it and gives 2.
  return clientPoint.y - top < top + height - clientPoint.y ? row - 1 : row;
}

bool UStackView::mouseDown(const UPointCoords& where) {
  UMatrixClient* client = getMatrixClient();
  UControllerFacade* controller = UControllerFacade::get();
  if (!client || !controller) return UMatrixView::mouseDown(where);
  UPointCoords inClient = where;
  getClient()->parentToLocal(inClient);
  client->parentToLocal(inClient);
  URectCoords area = getClient()->getBounds();
  UPointCoords inScroll = where;
  getClient()->parentToLocal(inScroll);
  // Tested in the scrolling area's coordinates, so that presses outside it, such as on the header
  // or scroll bar, keep the matrix view's normal handling.
  if (inScroll.x < 0 || inScroll.y < 0 || inScroll.x >= area.right - area.left || inScroll.y >= area.bottom - area.top)
    return UMatrixView::mouseDown(where);
  // Has to come before the loop, where std::clamp needs an upper limit of at least 0.
  if (getRowCount() == 0) return true;
  GActionStackDef& def = getStackDef();
  def.setPosition(positionAt(inClient));
  bool down = true;
  // Tracks the mouse here until the buttons are up or poll answers false. The pass that sees the
  // release still applies the pointer's last position, and a pointer that stays in the same gap
  // costs nothing, as setPosition returns early.
  while (down && controller->poll()) {
    down = controller->getMouseButtons() != 0;
    UPointCoords pointer = controller->getMousePosition();
    client->screenToLocal(pointer);
    def.setPosition(positionAt(pointer));
    const int32_t row = std::clamp(pointer.y / std::max(1, getRowHeight()), 0, getRowCount() - 1);
    // Both neighbours of the row under the pointer are brought into view, so dragging to the edge
    // scrolls on and the next gap can be reached.
    scrollCellVisible(0, std::max(0, row - 1));
    scrollCellVisible(0, std::min(getRowCount() - 1, row + 1));
  }
  return true;
}

// --- GActionStackView ------------------------------------------------------------------------

GActionStackView::GActionStackView(GActionProcessor& processor) : UView(URectCoords{0, 0, kWidth, kHeight}) {
  auto* columns = new UColumnList;
  columns->addColumn(kWidth / 3, key_editor::text("Action"), 10);
  columns->addColumn(kWidth * 2, "", 10);
  stack = new UStackView(URectCoords{0, 0, kWidth, kHeight}, new GActionStackDef(processor), columns);
  stack->setAttachment(kAttachAll);
  addSubview(stack);
}

// --- GActionStackDialog ----------------------------------------------------------------------

GActionStackDialog::GActionStackDialog(GActionProcessor& owner)
    : UModalDialog(URectCoords{0, 0, 100, 100}, kStyle, key_editor::text("Edit History")), processor(&owner) {
  // The earlier setting is kept for the destructor to put back; without that, later modal windows
  // would inherit this one's.
  closeInModal = std::exchange(UWindow::options().allowCloseInModal, true);
  UScheme& scheme = *getScheme();
  const int32_t m = scheme.getMetric(UScheme::kMargin);
  const int32_t h = scheme.getMetric(UScheme::kButtonHeight);
  view = new GActionStackView(owner);
  view->setFrame(URectCoords{m, m, m + GActionStackView::kWidth, m + GActionStackView::kHeight}, false);
  addSubview(view);
  // The height leaves room under the list for the button row: a margin, the button height and
  // another margin.
  setSize(UPointCoords{view->getFrame().right + m, view->getFrame().bottom + 2 * m + h});
  view->setAttachment(kAttachAll);
  addHelpButton("edit/history");
  addButtons(1, -2);
  setFocusView(view->getStackView());
  historyShown = true;
}

GActionStackDialog::~GActionStackDialog() {
  UWindow::options().allowCloseInModal = closeInModal;
  historyShown = false;
}

bool GActionStackDialog::isShown() { return historyShown; }

void GActionStackDialog::show(GActionProcessor& processor) {
  // With both stacks empty there is nothing to list, so no dialog is made.
  if (processor.getUndoStack().empty() && processor.getRedoStack().empty()) return;
  auto* dialog = new (std::nothrow) GActionStackDialog(processor);
  if (!dialog) return;
  if (IAlertPresenter* presenter = FAlertFromThread::getPresenter())
    presenter->runModal(dialog);
  else
    dialog->runModal();
  dialog->release();
}

void GActionStackDialog::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  // The value tagged 1 closes the dialog here and does not go on to the base class; other changes
  // do.
  if (value && value->getTag() == 1) {
    close();
    return;
  }
  UModalDialog::update(changedObject, code);
}

int32_t GActionStackDialog::handleMessage(FMessage& message) {
  if (message.isMessage("Interpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    // The "Edit", "History" command closes the dialog while it is open, so the same command can
    // serve to dismiss it.
    if (action && action->category() == "Edit" && action->name() == "History") {
      close();
      return 1;
    }
  }
  return UModalDialog::handleMessage(message);
}
