// Colour cells and the named-colour cell array.
#include "framework/ui/widgets/UColorCell.h"

#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/windows/controller/UController.h"

// The length is repeated as a literal 6 in createFromElement, so a new keyword means changing
// both, along with the declaration.
const UStyleWord UColorCell::kStyleKeywords[6] = {
    {"offscreen", kOffscreen}, {"border", kBorder}, {"outline", kOutline},
    {"selection", kSelection}, {"click", kClick},   {"dblclick", kDoubleClick},
};

namespace {

// Holds the one selection background shared by all cells. Being a local static it is built on
// first use, and it stays black until readSkinColors assigns it.
UColor& dialogBack() {
  static UColor color = UColor::named(UColor::kBlack);
  return color;
}

void frameIn(UDrawDevice& port, URectCoords& r, int32_t named) {
  port.setPenColor(named);
  port.frameRect(r);
  // Shrinks the caller's rectangle so that the next layer is drawn inside this frame.
  r = URectCoords{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// A one-pixel ring: `lightSide` on the left and top, `darkSide` on the bottom and right.
void ringIn(UDrawDevice& port, URectCoords& r, int32_t lightSide, int32_t darkSide) {
  port.setBrushColor(lightSide);
  port.fillRect(URectCoords{r.left, r.top, r.right, r.top + 1});
  port.fillRect(URectCoords{r.left, r.top, r.left + 1, r.bottom});
  // The dark strips start one pixel in, so the bottom-left and top-right corner pixels keep the
  // light colour.
  port.setBrushColor(darkSide);
  port.fillRect(URectCoords{r.left + 1, r.bottom - 1, r.right, r.bottom});
  port.fillRect(URectCoords{r.right - 1, r.top + 1, r.right, r.bottom});
  r = URectCoords{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

}  // namespace

UColorCell::UColorCell() : UControl(URectCoords{}, nullptr, nullptr) { setWantsFocus(true); }

UColorCell::UColorCell(const URectCoords& frame, const UColor& color, uint32_t style)
    : UControl(frame, nullptr, nullptr), style(style) {
  auto* own = new (std::nothrow) UColorValue;
  if (own) {
    own->setColor(color);
    setValue(own);
    // Gives up the reference from new, leaving the control as the value's holder.
    own->release();
  }
  setWantsFocus(true);
}

UColorCell::UColorCell(const URectCoords& frame, UColorValue* value, uint32_t style)
    : UControl(frame, nullptr, value), style(style) {
  setWantsFocus(true);
}

void UColorCell::setColor(const UColor& color) {
  if (auto* value = dynamic_cast<UColorValue*>(getValue()))
    value->setColor(color);
  else if (getValue())
    getValue()->setValue(static_cast<int32_t>(color.toRgb()));
}

UColor& UColorCell::getColor() const {
  // Since every call on every cell fills this same object, comparing the results of two calls
  // compares it with itself; copy the first colour before asking for the second.
  static UColor shared;
  if (auto* value = dynamic_cast<UColorValue*>(getValue()))
    value->getColor(shared);
  else
    shared.setRgb(getValue() ? static_cast<uint32_t>(getValue()->getValue()) : 0);
  return shared;
}

void UColorCell::setSelected(bool flag) {
  // An unchanged state costs no redraw. The flag shows only in cells with the selection style.
  if (selected == flag) return;
  selected = flag;
  redraw(getBounds());
}

int32_t UColorCell::handleMessage(FMessage& message) {
  // Wheel messages end here with -1 and do not reach UControl's handling.
  if (message.isMessage("Wheel")) return -1;
  return UControl::handleMessage(message);
}

bool UColorCell::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  drawCell(port);
  return true;
}

// Paints from the outside in, each layer shrinking r, so the order of the steps decides the look.
// A 20 by 20 cell with border and outline loses two rings and one frame, leaving 14 by 14 for the
// colour.
void UColorCell::drawCell(UDrawDevice& port) {
  URectCoords r = getBounds();
  if (style & kSelection) {
    port.setBrush(UBrush(dialogBack()));
    port.fillRect(r);
    if (selected) {
      port.setPenColor(UColor::kBlack);
      port.frameRect(r);
    }
    // The ring is given up whether or not the cell is selected, so the swatch keeps its size when
    // the selection changes.
    r = URectCoords{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (style & kBorder) {
    ringIn(port, r, UColor::kGray70, UColor::kWhite);
    ringIn(port, r, UColor::kGray90, UColor::kGray30);
  } else {
    port.setBrushColor(UColor::kGray40);
    port.fillRect(r);
  }
  if (style & kOutline) frameIn(port, r, UColor::kBlack);
  // Leaves one pixel of the grey fill showing around the colour. In a 20 by 20 cell without
  // outline, grey covers 1 to 19 and the colour 2 to 18; without this step the colour would hide
  // the grey entirely.
  if ((style & kSelection) && !(style & kBorder)) r = URectCoords{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  port.setBrush(UBrush(getColor()));
  port.fillRect(r);
}

void UColorCell::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  // While drawing is deferred the area is only marked; the offscreen style matters just for
  // immediate redraws.
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  if (style & kOffscreen) {
    // The buffer reaches the window in one copy when the port goes.
    UDrawPort buffered(*this, new UOffscreen(*this, rect), nullptr, 0);
    drawCell(buffered);
    return;
  }
  draw(rect);
}

bool UColorCell::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  CmObject* controller = value ? value->getController() : nullptr;
  // With no controller to tell, the press is consumed without effect.
  if (!controller) return true;
  // Keeps the cell alive while the controller handles the message, as it may remove the cell in
  // response.
  CmRef<UColorCell> hold = CmRef<UColorCell>::share(this);
  FMessage message(kSelectedMessage);
  message.setObject(kCellAttribute, this, false);
  // The message carries the cell's bottom-left corner in screen coordinates, not the point
  // pressed.
  UPointCoords corner{getBounds().left, getBounds().bottom};
  localToScreen(corner);
  message.setObject(kWhereAttribute, new UPoint(corner), true);
  if (style & kDoubleClick) {
    UController* platform = UController::instance;
    // The attribute is present only for cells with the double-click style, and is 0 if there is no
    // platform controller.
    message.setInt(kDoubleClickAttribute, platform && platform->isDoubleClick() ? 1 : 0);
  }
  controller->handleMessage(message);
  return true;
}

UColorCell* UColorCell::createFromElement(const URectCoords& frame, const char* styleText, const char* name,
                                          FControllerInterface* controller) {
  const uint32_t bits = styleBitsOf(kStyleKeywords, 6, styleText);
  static constexpr UStyleWord kLookup[] = {{"schemelookup", 1}};
  // Parsed through a table of its own because its bit, 1, equals kOffscreen; merged into the style
  // bits it would switch buffering on.
  if (styleBitsOf(kLookup, 1, styleText)) {
    UColor found;
    UScheme* scheme = UScheme::getDefault();
    if (!scheme || !name || !scheme->findSkinColor(name, found)) return nullptr;
    auto* value = new (std::nothrow) UColorValue;
    if (!value) return nullptr;
    value->setColor(found);
    auto* cell = new (std::nothrow) UColorCell(frame, value, bits);
    // Done before the null check is left to the caller: if the cell could not be allocated, this
    // frees the value, otherwise the cell keeps it.
    value->release();
    return cell;
  }
  UValue* found = controller && name ? controller->findValue(name) : nullptr;
  auto* value = dynamic_cast<UColorValue*>(found);
  // A missing controller, name or value, or one of another kind, makes no cell.
  if (!value || !value->isKindOf("UColorValue")) return nullptr;
  return new (std::nothrow) UColorCell(frame, value, bits);
}

// The reference stays valid across skin loads and shows the new colour after readSkinColors.
const UColor& UColorCell::selectionBackground() { return dialogBack(); }

void UColorCell::readSkinColors() {
  // Starting from black makes a skin without the colour reset what an earlier skin had set.
  UColor found = UColor::named(UColor::kBlack);
  UColor skin;
  // The loaded skin's colour element of that name; "dialogback" is a scheme colour too, so the
  // scheme takes it as such and keeps no skin item of that name for it.
  if (ISkinLookup* lookup = ISkinLookup::get(); lookup && lookup->findColor("dialogback", skin)) {
    found = skin;
  } else if (UScheme* scheme = UScheme::getDefault(); scheme && scheme->findSkinColor("dialogback", skin)) {
    found = skin;
  }
  dialogBack() = found;
}

// --- Cell array ---------------------------------------------------------------------------------

UColorCellArray::UColorCellArray() : UControl(URectCoords{}, nullptr, 0, 0, kCellCount - 1) {}

UColorCellArray::UColorCellArray(const URectCoords& frame, UValue* value)
    : UControl(frame, nullptr, value ? value : nullptr) {
  // Only a newly made value gets the index range; one passed in keeps its own limits.
  if (!value) {
    setMin(0);
    setMax(kCellCount - 1);
  }
  // Must be set before the loop, since cellFrame reads it. The division drops the remainder: a
  // frame 330 wide gives 660 / 33 = 20.
  cellWidth = 2 * frame.width() / kCellCount;
  for (int32_t i = 0; i < kCellCount; ++i) {
    const URect cell = cellFrame(i);
    auto* holder = new (std::nothrow) UFrame(cell, UFrame::kGroupFrame);
    // A cell that cannot be allocated leaves a gap without shifting the others, as positions come
    // from the index alone.
    if (!holder) continue;
    auto* swatch = new (std::nothrow)
        UColorCell(URectCoords{0, 0, cell.width() - 5, cell.height() - 5}, UColor::named(i), 0);
    if (swatch) holder->addSubview(swatch);
    addSubview(holder);
  }
}

UColorCellArray::UColorCellArray(const UColorCellArray& other) : UControl(other), cellWidth(other.cellWidth) {}

URect UColorCellArray::cellFrame(int32_t index) const {
  const int32_t rowHeight = getFrame().height() / 2;
  // With cells 20 wide, index 20 falls in the second row at column 20 - 16 = 4, spanning x from 80
  // to 100.
  const bool second = index >= kFirstRowCount;
  const int32_t column = second ? index - kFirstRowCount : index;
  const int32_t top = second ? rowHeight : 0;
  return URect(URectCoords{column * cellWidth, top, (column + 1) * cellWidth, top + rowHeight});
}

int32_t UColorCellArray::indexAt(const UPointCoords& where) const {
  // Reverses cellFrame: x = 85 with cells 20 wide is column 4, and a point in the lower half adds
  // 16, giving 20. The test avoids dividing by zero in an array whose cells have no width.
  const int32_t column = cellWidth > 0 ? where.x / cellWidth : 0;
  return column + (where.y >= getFrame().height() / 2 ? kFirstRowCount : 0);
}

bool UColorCellArray::mouseDown(const UPointCoords& where) {
  // Clamping keeps a point past the last cell within the value's range, so an index of 33 becomes
  // 32 when the range is 0 to 32.
  if (UValue* value = getValue()) value->editValue(value->clamp(indexAt(where)));
  return true;
}
