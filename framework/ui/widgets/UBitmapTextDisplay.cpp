/*
 * Draws a value's text through a bitmap font, and steps a value from choice to choice on a press.
 * In the text display, draw leads to drawText, which fills the background if asked, has
 * composeText build the string and passes it to the font; a missing font leaves just the
 * background. The toggle changes its value once per press and, for a bracketed value, keeps the
 * edit open until the button is released.
 */
#include "framework/ui/widgets/UBitmapTextDisplay.h"

#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UPressTracking.h"

namespace {

constexpr int16_t kBitmapTextDrawMode = 4;
constexpr int32_t kBitmapTextElideMiddle = 1;

}  // namespace

UBitmapTextDisplay::UBitmapTextDisplay() : UTextDisplay(URectCoords{}, 0, nullptr, nullptr) {}

UBitmapTextDisplay::UBitmapTextDisplay(const URectCoords& frame, int32_t style, UValue* value, UBitmapFont* font,
                                       const char* name, int32_t fieldWidth)
    : UTextDisplay(frame, style, value, name, fieldWidth), bitmapFont(font) {
  if (bitmapFont) bitmapFont->addRef();
  // Without a caller's value, the name goes into the one the base class supplies; the cast skips
  // this if that is not a string value.
  if (!value)
    if (auto* own = dynamic_cast<UStringValue*>(getValue())) own->setText(name);
}

UBitmapTextDisplay::UBitmapTextDisplay(const UBitmapTextDisplay& other)
    : UTextDisplay(other), bitmapFont(other.bitmapFont) {
  // The copy shares the font and needs its own reference, since each destructor releases one.
  if (bitmapFont) bitmapFont->addRef();
}

UBitmapTextDisplay::~UBitmapTextDisplay() {
  if (bitmapFont) bitmapFont->release();
}

bool UBitmapTextDisplay::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  drawText(port, URect(getWidth(), getHeight()));
  return true;
}

void redrawWholeViewNow(UView& view, const URectCoords& rect) {
  if (!view.isVisible()) return;
  if (view.isDrawDeferred()) {
    view.invalidate(rect);
    return;
  }
  // The whole view is renewed, not just `rect`, so that the background is painted again under the
  // gaps between glyphs.
  view.invalidateAll();
  view.redrawTarget(true);
}

void UBitmapTextDisplay::redraw(const URectCoords& rect) { redrawWholeViewNow(*this, rect); }

void UBitmapTextDisplay::composeText(CmStr& out, const URectCoords& rect) {
  out = "";
  UValue* v = getValue();
  if (v) v->toString(out);
  if ((isValueEnabled() || !(style & kHideWhenDisabled)) && !unit.isEmpty()) {
    out.append(" ");
    out.appendString(unit);
  }
  // Fitting comes last so that the unit counts towards the measured width.
  if (style & kEllipsis) fitText(out, rect);
}

void UBitmapTextDisplay::drawText(UDrawPort& port, const URectCoords& rect) {
  if (customBits & kCustomBackground) {
    port.setBrush(background);
    port.fillRect(rect);
  }
  if (!bitmapFont) return;
  CmStr shown;
  composeText(shown, rect);
  bitmapFont->drawAligned(shown.text(), port, rect, alignment, textMargin(), kBitmapTextDrawMode);
}

void UBitmapTextDisplay::fitText(CmStr& text, const URectCoords& rect) {
  if (!bitmapFont) return;
  UBitmapFont* font = bitmapFont;
  elideText(text, rect.right - rect.left, kBitmapTextElideMiddle,
            [font](const char* line) { return font->measureText(line); });
}

UOptionToggle::UOptionToggle(const URectCoords& frame, int32_t style, UValue* value, const char* name,
                             int32_t fieldWidth)
    : UTextDisplay(frame, style, value, name, fieldWidth) {
  if (!value) {
    auto* own = new UValue();
    setValue(own);
    // Gives up the creating reference once the value is bound, so the toggle does not leak it.
    own->release();
  }
  sizeToFit();
  updateBounds();
}

bool UOptionToggle::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  if (!value || !value->isEnabled()) return true;
  // Held for the press: the value's controller may remove the toggle while the loop dispatches.
  CmRef<UOptionToggle> hold = CmRef<UOptionToggle>::share(this);
  CmRef<UValue> holdValue = CmRef<UValue>::share(value);
  notifyPress();
  const bool brackets = value->isEditBracketed();
  if (brackets) {
    value->beginEdit();
    value->editValue(value->getValue());
  }
  // With a range of 0 to 3, presses lead from 2 to 3 and then back to 0. Style 1 knows just the
  // two ends, so anything other than the maximum jumps straight to it.
  if (value->getValue() == value->getMax())
    value->editValue(value->getMin());
  else if (value->getStyle() == 1)
    value->editValue(value->getMax());
  else
    value->increment();
  // Shows the new choice before the wait starts. The loop changes nothing itself; it holds the
  // edit open until the button is up or tracking stops.
  if (brackets) {
    redraw(getSizeRect());
    while (getMouseButtons() != 0 && pressTrackingStep()) {
    }
    value->endEdit();
    value->editValue(value->getValue());
  }
  return true;
}
