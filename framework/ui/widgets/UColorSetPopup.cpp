// Option pop-ups, the colour set pop-up and its strip of swatches.
#include "framework/ui/widgets/UColorSetPopup.h"

#include <algorithm>
#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColorSet.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/URegion.h"

namespace {

constexpr const char* kDefaultColorText = "Default Color";
constexpr const char* kNoChangeText = "No Change";
// Pixel distances of the strip: the inset of swatches and name box, the gap between them, the text
// margin in the name box, and the room added at the right and bottom.
constexpr int32_t kStripInset = 2, kNameGap = 4, kNameMargin = 8, kTrailingRoom = 4;
constexpr uint32_t kStripWindowStyle = 0x10000000;

const char* stripText(const char* key) { return ITranslator::get().translate(key); }

// The default scheme must exist before a strip is measured or drawn.
UScheme& scheme() { return *UScheme::getDefault(); }

}  // namespace

// --- Option pop-up -----------------------------------------------------------------------------

UOptionPopup::UOptionPopup(const URectCoords& frame, int32_t style, UValue* value, const char* title,
                           const UFont* font)
    : UOptionMenu(frame, style, value, title, font) {}

// A press on a missing or disabled value counts as handled but opens nothing. Otherwise the answer
// is that of the derived class's openPopup().
bool UOptionPopup::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  if (!value || !value->isEnabled()) return true;
  return openPopup();
}

// Goes straight to the plain view redraw, bypassing the one of the option menu.
void UOptionPopup::redraw(const URectCoords& rect) { UView::redraw(rect); }

// --- Colour set pop-up -------------------------------------------------------------------------

UColorSetPopup::UColorSetPopup() : defaultColor(UColor::named(UColor::kGray50)) {}

// The look and no-drop-down bits are forced on whatever style the caller passes. The reference
// taken on the set is returned in the destructor.
UColorSetPopup::UColorSetPopup(UColorSet* set, const URectCoords& frame, int32_t style, UValue* value)
    : UOptionPopup(frame, style | kTransparentLook | kNoDropDown, value, nullptr, nullptr),
      colorSet(set),
      defaultColor(UColor::named(UColor::kGray50)) {
  if (colorSet) colorSet->addRef();
}

// The copy shares the set but needs a reference of its own, since both destructors release one.
UColorSetPopup::UColorSetPopup(const UColorSetPopup& other)
    : UOptionPopup(other), colorSet(other.colorSet), defaultIndex(other.defaultIndex), defaultColor(other.defaultColor) {
  if (colorSet) colorSet->addRef();
}

UColorSetPopup::~UColorSetPopup() { cmRelease(colorSet); }

// Index and fixed colour exclude each other. Resetting the colour to grey drops any earlier fixed
// one, so an index of -1 or a missing set falls back to grey.
void UColorSetPopup::setDefaultIndex(int32_t index) {
  defaultIndex = index;
  defaultColor = UColor::named(UColor::kGray50);
}

void UColorSetPopup::setDefaultColor(const UColor& color) {
  // -1 switches the index off, so getDefaultColor() returns the fixed colour.
  defaultIndex = -1;
  defaultColor = color;
}

UColor UColorSetPopup::getDefaultColor() const {
  if (defaultIndex == -1 || !colorSet) return defaultColor;
  // Looked up on each call, so the default follows the set if its entry changes.
  return colorSet->getColor(defaultIndex);
}

int32_t UColorSetPopup::handleMessage(FMessage& message) {
  // Returning 0 here keeps the wheel message from the option menu's own handling.
  if (has(kPassWheel) && message.isMessage("Wheel")) return 0;
  return UOptionPopup::handleMessage(message);
}

bool UColorSetPopup::draw(const URectCoords& update) {
  (void)update;
  UValue* value = getValue();
  // Both early exits come before the draw port is made, so nothing at all is painted for a hidden
  // control.
  if (has(kHideDisabled) && value && !value->isEnabled()) return true;
  // Without a value the control draws as if the default colour were chosen.
  const int32_t index = value ? value->getValue() : -1;
  UColor shown;
  if (index == -1) {
    if (has(kDefaultShowsNothing)) return true;
    shown = getDefaultColor();
  } else {
    shown = colorSet ? colorSet->getColor(index) : UColor::named(UColor::kWhite);
  }
  UDrawPort port(*this);
  const URect bounds = getBounds();
  port.setBrush(UBrush(shown));
  port.fillRect(bounds);
  if (has(kTriangle)) {
    int32_t h = 0, l = 0, s = 0;
    shown.getHls(h, l, s);
    // Dark colours, with a lightness below 110, get a white triangle and lighter ones a black one,
    // so it stays visible on its own fill.
    port.setBrushColor(l < 110 ? UColor::kWhite : UColor::kBlack);
    port.setPenColor(l < 110 ? UColor::kWhite : UColor::kBlack);
    // Centres a triangle 4 wide and 8 high that points right. In bounds of 22 by 20 at the origin
    // its corners are (9, 6), (13, 10) and (9, 14).
    const int32_t x = bounds.left + (bounds.width() - 4) / 2, y = bounds.top + (bounds.height() - 8) / 2;
    UPolygon triangle;
    triangle.setStartPoint(UPointCoords{x, y});
    triangle.addPoint(UPointCoords{x + 4, y + 4});
    triangle.addPoint(UPointCoords{x, y + 8});
    port.fillPolygon(triangle);
  }
  return true;
}

bool UColorSetPopup::openPopup() {
  if (has(kNoPopup)) return false;
  UValue* value = getValue();
  if (!value) return false;
  // Holds a reference on itself, because handlers that run during the pop-up or the edit could
  // release the control while this method still uses it.
  CmRef<UColorSetPopup> hold = CmRef<UColorSetPopup>::share(this);
  URectCoords visible{};
  if (!getVisibleRect(visible)) visible = getBounds();
  // The strip opens at the top right corner of the visible part, and its swatches take that part's
  // height.
  UPointCoords anchor{visible.right, visible.top};
  localToScreen(anchor);
  const int32_t chosen =
      UColorStrip::choose(colorSet, getDefaultColor(), anchor, UPointCoords{kSwatchWidth, visible.bottom - visible.top},
                          value->getValue(), true);
  // A cancelled strip returns the old index, so the value is edited only on a real change.
  if (chosen != value->getValue()) value->editValue(chosen);
  return true;
}

// --- Colour strip ------------------------------------------------------------------------------

UColorStrip::UColorStrip(UColorSet* set, const UColor& defaultColor, const UPointCoords& swatchSize, bool showNames)
    : UView(URectCoords{}), UPopupTracker(this), colorSet(set), defaultColor(defaultColor), showNames(showNames) {
  const int32_t count = set ? set->getCount() : 0;
  // One swatch more than the set has colours, for the default. Three colours at 22 by 20 give a
  // rectangle from (2, 2) to (90, 22); a null set leaves the default swatch alone.
  swatchRect = URect(URectCoords{kStripInset, kStripInset, kStripInset + (count + 1) * swatchSize.x,
                                 kStripInset + swatchSize.y});
  int32_t right = swatchRect.right, bottom = swatchRect.bottom;
  if (showNames) {
    const UFont& font = scheme().getFont(UScheme::kSmallDataFont);
    int32_t widest = std::max(measureTextWidth(font, stripText(kDefaultColorText)),
                              measureTextWidth(font, stripText(kNoChangeText)));
    // Every name is measured up front, so the box fits whichever one is hovered and the strip need
    // not resize while open.
    for (int32_t i = 0; i < count; ++i) widest = std::max(widest, measureTextWidth(font, set->getName(i)));
    FontMetrics metrics;
    measureFontMetrics(font, metrics);
    const int32_t top = swatchRect.bottom + kNameGap;
    // The 16 is the text margin of 8 on both sides.
    nameRect = URect(URectCoords{kStripInset, top, kStripInset + widest + 16, top + metrics.height + 4});
    right = std::max(right, nameRect.right);
    bottom = nameRect.bottom;
  }
  setFrame(URectCoords{0, 0, right + kTrailingRoom, bottom + kTrailingRoom}, false);
}

URect UColorStrip::swatchFrame(int32_t row) const {
  const int32_t count = colorSet ? colorSet->getCount() : 0;
  // Divides without remainder because the constructor made the width a multiple of count + 1; the
  // set must keep its size while the strip is open. With swatches 22 wide, row 2 spans 46 to 68.
  const int32_t width = swatchRect.width() / (count + 1);
  return URect(URectCoords{swatchRect.left + row * width, swatchRect.top, swatchRect.left + (row + 1) * width,
                           swatchRect.bottom});
}

void UColorStrip::setSelection(int32_t row) {
  selection = row;
  // choose() sets the first selection before the strip is shown, when there is nothing to redraw.
  if (isVisible()) redrawTarget(false);
}

UColorStrip::~UColorStrip() {
  if (region) region->release();
}

URegion& UColorStrip::windowRegion() {
  // Built from the bounds and frame of the first request and then reused, so the strip's size and
  // position must be settled by then.
  if (!region) {
    const URect b = getBounds();
    region = new URegion(URectCoords{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
    URegion* frame = new URegion(getFrame());
    region->combine(*frame, URegion::kUnion);
    // The union is already in the kept region, so the temporary one can go.
    frame->release();
  }
  return *region;
}

IWindowShape* UColorStrip::getWindowShape() { return &windowRegion(); }

bool UColorStrip::itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) {
  const int32_t width = getFrame().width(), height = getFrame().height();
  if (where.x < 0 || where.y < 0 || where.x >= width || where.y >= height || width <= 0) return false;
  // By the swatches, not the whole width: a name box wider than the row would shift every row.
  const int32_t rows = (colorSet ? colorSet->getCount() : 0) + 1;
  const int32_t span = std::max(1, swatchRect.width());
  // Height plays no part, so the name box selects by column too. For swatches from 2 to 90 in four
  // rows, x = 50 gives row 2, while x = 95 in a wider name box would give 4 and is clamped to 3.
  item = std::clamp(static_cast<int32_t>(static_cast<int64_t>(where.x - swatchRect.left) * rows / span), 0, rows - 1);
  subItem = 0;
  return true;
}

void UColorStrip::highlightItem(int32_t item, int32_t subItem, bool on) {
  (void)subItem;
  // Switching off is ignored: the next highlighted row replaces the old one, and the last stays
  // marked until then.
  if (on) setSelection(item);
}

bool UColorStrip::getCurrentItem(int32_t& item, int32_t& subItem) {
  // A negative selection means that no row is marked.
  if (selection < 0) return false;
  item = selection;
  subItem = 0;
  return true;
}

bool UColorStrip::draw(const URectCoords& update) {
  (void)update;
  UScheme& s = scheme();
  UDrawPort port(*this);
  const URect all = getBounds();
  auto panel = [&](const URectCoords& r) {
    port.setBrush(s.getBrush(UScheme::kTooltipBack));
    port.fillRect(r);
    port.setPen(s.getPen(UScheme::kTooltipFore));
    port.frameRect(r);
  };
  panel(all);
  port.setPen(s.getPen(UScheme::kTooltipFore));
  port.frameRect(URectCoords{swatchRect.left - 1, swatchRect.top - 1, swatchRect.right + 1, swatchRect.bottom + 1});
  const int32_t count = colorSet ? colorSet->getCount() : 0;
  for (int32_t row = 0; row <= count; ++row) {
    URectCoords r = swatchFrame(row);
    // Row 0 never touches the set, and with a null set the count is 0, so it is the only row
    // drawn.
    const UColor color = row == 0 ? defaultColor : colorSet->getColor(row - 1);
    if (row == selection) {
      port.setBrushColor(UColor::kBlack);
      port.fillRect(r);
      // The swatch shrinks by 2 on each side over the black fill, which leaves a black border
      // around the selected one: 46 to 68 becomes 48 to 66.
      r = URectCoords{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }
    port.setBrush(UBrush(color));
    port.fillRect(r);
  }
  if (!showNames) return true;
  panel(nameRect);
  // Rows are one ahead of set indices, hence the - 1 for the name.
  const char* name = selection < 0 ? stripText(kNoChangeText)
                     : selection == 0 ? stripText(kDefaultColorText)
                                      : colorSet->getName(selection - 1);
  port.setFont(s.getFont(UScheme::kSmallDataFont));
  port.drawTextInRect(name, nameRect, UDrawDevice::kAlignLeft, kNameMargin);
  return true;
}

int32_t UColorStrip::choose(UColorSet* set, const UColor& defaultColor, const UPointCoords& anchor,
                            const UPointCoords& swatchSize, int32_t initialIndex, bool showNames) {
  auto* strip = new (std::nothrow) UColorStrip(set, defaultColor, swatchSize, showNames);
  if (!strip) return initialIndex;
  // Indices shift by one to make rows: index 2 opens with row 3 marked, -1 marks the default in
  // row 0, and picking row 0 returns -1.
  strip->setSelection(initialIndex + 1);
  int32_t row = -1, column = 0;
  // Both a completed run and a valid row are needed; a cancelled pop-up or a failed allocation
  // gives back the initial index.
  const bool chosen = strip->runPopup(anchor, row, column, kStripWindowStyle) && row >= 0;
  strip->release();
  return chosen ? row - 1 : initialIndex;
}
