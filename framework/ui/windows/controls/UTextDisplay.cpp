/*
 * Draws a value's text in a field that is the view's bounds, while label and frame lie outside the
 * bounds but inside the view's frame. The constructor picks brush, font and field width, and
 * updateBounds then cuts the field out of the frame, so the sums there, in frameAllowance and in
 * sizeToFit have to agree. draw fills the field and hands over to drawText, which takes the
 * value's text through getText, adds the unit, joins lines and shortens the result; drawBackground
 * paints frame and label. Typed or dropped text goes the other way, through setText into the
 * value.
 */
#include "framework/ui/windows/controls/UTextDisplay.h"

#include <algorithm>
#include <string>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

constexpr int32_t kFrameStyleEnabled = 7;
constexpr int32_t kFrameStyleDisabled = 8;

// The shortening modes of elideText: 0 keeps the head and the last two characters.
constexpr int32_t kElideAtTheEnd = 0;

// The result can still be null when no scheme is current, so callers test it.
UScheme* schemeFor(const UView& view) {
  UScheme* scheme = view.getScheme();
  return scheme ? scheme : UScheme::getCurrent();
}

// Too wide a text keeps its last two characters and the longest head that fits before "...";
// texts under eight characters stay whole.
std::string shortenToFit(const UFont& font, const std::string& text, int32_t width) {
  // elideText changes its argument, so it works on a copy, and it measures with the very font the
  // caller draws with.
  CmStr shortened(text.c_str());
  elideText(shortened, width, kElideAtTheEnd, [&font](const char* line) { return measureTextWidth(font, line); });
  return shortened.text();
}

}  // namespace

const UColor& UTextDisplay::defaultValueColor() {
  // Built on the first call rather than at program start; the returned reference stays good after
  // the call.
  static const UColor color("datafielddefault", 1);
  return color;
}

const UColor& UTextDisplay::ledGadgetColor() {
  static const UColor color("datafieldledgadget", 1);
  return color;
}

UTextDisplay::UTextDisplay(const URectCoords& frame, int32_t style, UValue* value, const char* name, int32_t fieldWidth)
    : UControl(frame, name, value), style(style), fieldWidth(fieldWidth) {
  if (!value) {
    auto* text = new UStringValue();
    setValue(text);
    // Gives up the creator's reference, which relies on setValue having taken one of its own.
    text->release();
  }
  if (UScheme* scheme = schemeFor(*this)) {
    background = scheme->getBrush(isLed() ? UScheme::kDataFieldLedBack : UScheme::kDataFieldBack);
    font = scheme->getFont(isLed() ? UScheme::kSmallLabelFont : UScheme::kSmallDataFont);
    font.setColor(scheme->getColor(UScheme::kDataFieldFore));
    font.setMode(UFont::kModeOpaque);
  }
  // With a frame 200 wide, a label of 50 and no border, kFollowFrameWidth gives 200 - 54 = 146,
  // and otherwise the default 100 is used. The cap leaves at least 20 pixels beside the field: a
  // frame of 110 gives 90. This must come after the font is chosen, as labelWidth may fall back to
  // it.
  if (hasLabel() && this->fieldWidth < 0 && !(style & kNoAutoFieldWidth)) {
    const int32_t width = getFrame().width();
    this->fieldWidth = (style & kFollowFrameWidth) ? width - (labelWidth() + 4 + frameAllowance()) : kDefaultFieldWidth;
    this->fieldWidth = std::min(this->fieldWidth, width - 20);
    alignment = kLeft;
  }
  // A virtual call from a constructor reaches this class's version, so a derived override does not
  // run here.
  updateBounds();
}

bool UTextDisplay::hasLabel() const {
  const char* label = getName();
  return label && *label;
}

// Must match what updateBounds takes off: one pixel at the right and bottom for the LED look,
// otherwise the border on both sides, so a border of 2 gives 4.
int32_t UTextDisplay::frameAllowance() const {
  if (!(style & kFramed)) return 0;
  if (isLed()) return 1;
  UScheme* scheme = schemeFor(*this);
  return scheme ? 2 * scheme->getMetric(UScheme::kDataFieldBorder) : 0;
}

// Serves both measuring in labelWidth and drawing in drawLabel, so the room reserved fits the text
// drawn. A transparent or LED label keeps its colour when the value is disabled.
UFont UTextDisplay::labelFont() const {
  UScheme* scheme = schemeFor(*this);
  if (!scheme) return font;
  UFont label = scheme->getFont(isLed() ? UScheme::kSmallLabelFont : UScheme::kLabelFont);
  if (isLed()) {
    label.setColor(UColor("ledLabelColor", 3));
  } else if (style & kTransparent) {
    label.setColor(scheme->getColor(UScheme::kLabelColor));
  } else {
    label.setColor(scheme->getColor(isValueEnabled() ? UScheme::kLabelColor : UScheme::kLabelColorInactive));
  }
  return label;
}

int32_t UTextDisplay::labelWidth() const { return hasLabel() ? measureTextWidth(labelFont(), getName()) : 0; }

int32_t UTextDisplay::textMargin() const {
  if ((style & kTransparent) && !(style & kFramed)) return 0;
  // Only text aligned left and not also right gets the 3 pixels; centred, right-aligned or
  // left-and-right text gets 1.
  return (alignment & (kLeft | kRight)) == kLeft ? 3 : 1;
}

// The border comes off first and the field width is cut from what remains. A frame of 200 with a
// border of 2 leaves 2 to 198; a field width of 100 then gives 2 to 102, or 98 to 198 with
// kFieldOnRight.
void UTextDisplay::updateBounds() {
  URect field(getFrame().width(), getFrame().height());
  if (style & kFramed) {
    if (isLed()) {
      field.right -= 1;
      field.bottom -= 1;
    } else if (UScheme* scheme = schemeFor(*this)) {
      const int32_t inset = scheme->getMetric(UScheme::kDataFieldBorder);
      field.inset(inset);
    }
  }
  if (fieldWidth > 0) {
    if (style & kFieldOnRight)
      field.left = field.right - fieldWidth;
    else
      field.right = field.left + fieldWidth;
  } else if (style & kFieldOnRight) {
    // Without a positive field width the field takes all the room, less the label's text and a gap
    // of 4.
    field.left += labelWidth() + 4;
  }
  setBounds(field);
}

void UTextDisplay::setFont(const UFont& newFont) {
  font = newFont;
  // Without this bit getTextFont would put the scheme's font in place of the new one, except in
  // the LED look.
  customBits |= kCustomFont;
  if (style & kFontInFieldColor)
    if (UScheme* scheme = schemeFor(*this)) font.setColor(scheme->getColor(UScheme::kDataFieldFore));
}

void UTextDisplay::setAlignment(uint8_t newAlignment) { alignment = newAlignment; }

void UTextDisplay::setBackground(const UBrush& brush) {
  background = brush;
  customBits |= kCustomBackground;
}

void UTextDisplay::setStyle(int32_t newStyle) { style = newStyle; }

void UTextDisplay::setFieldWidth(int32_t width) {
  fieldWidth = std::min(width, getFrame().width());
  updateBounds();
}

void UTextDisplay::getText(CmStr& out) const {
  out = "";
  UValue* v = getValue();
  // Without kHideWhenDisabled a disabled value still gives its text.
  if (!v || (!v->isEnabled() && (style & kHideWhenDisabled))) return;
  v->toString(out);
}

void UTextDisplay::setText(const char* text) {
  UValue* v = getValue();
  // Null is taken as empty text, and a missing or disabled value leaves the call without effect.
  if (v && v->isEnabled()) v->editText(text ? text : "");
}

void UTextDisplay::setUnit(const char* text) { unit = text ? text : ""; }

// Later steps override earlier ones: the font's own or the scheme's colour, then the inactive
// colour, then the colour for a value at its default. A disabled value at its default under
// kShowDefaultColor therefore shows the default colour.
UFont UTextDisplay::getTextFont() const {
  UFont chosen = font;
  UScheme* scheme = schemeFor(*this);
  const bool enabled = isValueEnabled();
  // Only the drawing mode is carried over from the stored font. LED and custom fonts skip this but
  // can still be recoloured below.
  if (scheme && !(customBits & kCustomFont) && !isLed()) {
    chosen = scheme->getFont(UScheme::kSmallDataFont);
    chosen.setMode(font.getMode());
    chosen.setColor(scheme->getColor((style & kTransparent) ? UScheme::kLabelColor : UScheme::kDataFieldFore));
  }
  if (scheme && !enabled) chosen.setColor(scheme->getColor(UScheme::kDataFieldForeInactive));
  int32_t fallback = 0;
  if ((style & kShowDefaultColor) && getValue() && getValue()->getDefault(fallback) && getValue()->getValue() == fallback)
    chosen.setColor(defaultValueColor());
  return chosen;
}

namespace {

// The field draws one line, where a line break would show as the font's missing-glyph box:
// the lines of a text that has several (a program's tip, say) are set side by side instead.
std::string textDisplayLine(const char* text) {
  std::string line;
  bool broken = false;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n' || *c == '\r') {
      broken = true;
      continue;
    }
    // The gap is added only when another character follows, so "a\r\nb" becomes "a  b" and breaks
    // at the start or end leave no spaces.
    if (broken && !line.empty()) line += "  ";
    broken = false;
    line += *c;
  }
  return line;
}

}  // namespace

void UTextDisplay::drawText(UDrawPort& port, const URectCoords& rect) {
  CmStr shown;
  getText(shown);
  // Same condition as in getText, so that a hidden value does not leave its unit standing alone.
  if ((isValueEnabled() || !(style & kHideWhenDisabled)) && !unit.isEmpty()) {
    shown.append(" ");
    shown.appendString(unit);
  }
  port.setBrush(background);
  const UFont textFont = getTextFont();
  port.setFont(textFont);
  const int32_t margin = textMargin();
  // Lines are joined before shortening, so the width measured is that of the text really drawn,
  // unit included.
  std::string text = textDisplayLine(shown.text());
  if (style & kEllipsis) text = shortenToFit(textFont, text, rect.right - rect.left - margin);
  UFont drawn = textFont;
  drawn.setMode(0);  // the field is filled already
  port.setFont(drawn);
  port.drawTextInRect(text.c_str(), rect, alignment, margin);
}

bool UTextDisplay::draw(const URectCoords& update) {
  (void)update;
  if (style & kInvisible) return true;
  UDrawPort port(*this);
  const URect field(getWidth(), getHeight());
  // A transparent field is not filled, so its text is drawn over whatever lies behind.
  if (!(style & kTransparent)) {
    port.setBrush(background);
    port.fillRect(field);
  }
  drawText(port, field);
  return true;
}

// The 3-pixel gap lies outside the rectangle on one side and inside it on the other. With the
// field's left edge at 98 and a label of 40, the rectangle is 55 to 95 and the text ends at 95.
// With the right edge at 102 it is 102 to 145, and drawLabel's margin of 3 starts the text at 105.
URect UTextDisplay::labelRect() const {
  const URect& field = getBounds();
  const int32_t width = labelWidth();
  if (style & kFieldOnRight) return URect(field.left - 3 - width, field.top, field.left - 3, field.bottom);
  return URect(field.right, field.top, field.right + width + 3, field.bottom);
}

bool UTextDisplay::drawBackground(const URectCoords& update) {
  (void)update;
  if (style & kInvisible) return true;
  UDrawPort port(*this, true);
  UScheme* scheme = schemeFor(*this);
  if (style & kFramed) {
    if (isLed()) {
      URect around = getBounds();
      // Covers the one pixel that updateBounds took off at the right and bottom for this frame.
      around.right += 1;
      around.bottom += 1;
      port.setPen(UPen(font.getColor()));
      port.frameRect(around);
    } else if (scheme && port.getDevice()) {
      URect around = getBounds();
      const int32_t border = scheme->getMetric(UScheme::kDataFieldBorder);
      // A negative inset grows the field back by the border that updateBounds removed, so the
      // frame surrounds the field.
      around.inset(-border);
      if (style & kTransparent)
        scheme->drawDataFieldFrame(port, around, false);
      else
        scheme->drawElement(port, around, isValueEnabled() ? kFrameStyleEnabled : kFrameStyleDisabled, nullptr);
    }
  }
  drawLabel(port);
  return true;
}

void UTextDisplay::drawLabel(UDrawPort& port) {
  if (!hasLabel()) return;
  UFont label = labelFont();
  label.setMode(0);
  port.setFont(label);
  if (style & kFieldOnRight)
    port.drawTextInRect(getName(), labelRect(), kRight, 0);
  else
    port.drawTextInRect(getName(), labelRect(), kLeft, 3);
}

// The mark goes around the label, so a display without one, or in the LED look, shows no focus.
void UTextDisplay::drawFocus(bool focused) {
  if (isLed() || !hasLabel() || !isVisible()) return;
  UDrawPort port(*this, true);
  if (!port.isValid()) return;
  const URect at = labelRect();
  URect mark(at.left, at.top, at.left + labelWidth() + 2, at.bottom - 1);
  if (style & kFieldOnRight) mark = URect(at.right - labelWidth() - 2, at.top, at.right, at.bottom - 1);
  // Clearing the mark wipes the label it surrounds.
  if (drawFocusMark(port, mark, focused)) drawLabel(port);
}

bool UTextDisplay::drawFocusMark(UDrawPort& port, const URectCoords& mark, bool focused) {
  bool cleared = false;
  // The old mark can be wiped only with a parent's background brush; without one the label is left
  // untouched and the result is false.
  if (UView* parent = getParent())
    if (const UBrush* back = parent->getBackground()) {
      port.setBrush(*back);
      port.fillRect(mark);
      cleared = true;
    }
  if (!focused) return cleared;
  UPen dotted(font.getColor());
  dotted.setStyle(UPen::kStyleDotted);
  port.setPen(dotted);
  port.frameRect(mark);
  return cleared;
}

int32_t UTextDisplay::handleMessage(FMessage& message) {
  // The wheel is kept from UControl's handling; 0 is also the answer that mouseDown reads as not
  // handled.
  if (message.isMessage("Wheel")) return 0;
  return UControl::handleMessage(message);
}

// The base class has the first say. Otherwise a press goes to the controller of an enabled value,
// and its answer decides whether the click was used.
bool UTextDisplay::mouseDown(const UPointCoords& where) {
  if (UView::mouseDown(where)) return true;
  UValue* v = getValue();
  if (!v || !v->isEnabled() || !v->getController()) return false;
  FMessage press("TD Mouse Down");
  press.setInt("Tag", v->getTag());
  press.setObject("Control", this, false);
  return v->getController()->handleMessage(press) != 0;
}

bool UTextDisplay::mouseEnter(const UPointCoords& where) {
  (void)where;
  // Refreshed at each entry, so the tip follows the value. getText gives the text unshortened and
  // without the unit, so the tip can show what an ellipsis cuts off.
  if (style & kToolTipIsText) {
    CmStr text;
    getText(text);
    setHelpText(text.text());
  }
  return false;
}

void UTextDisplay::redraw(const URectCoords& rect) {
  (void)rect;
  if (!isVisible()) return;
  invalidateAll();
  if (!isDrawDeferred()) redrawTarget(true);
}

void UTextDisplay::setTitle(const char* title) {
  // Invalidated before and after the change, so that an old label is wiped even when the new title
  // is empty, and a new one is drawn even where there was none.
  if (hasLabel()) invalidateFrame();
  setName(title);
  if (hasLabel()) invalidateFrame();
}

void UTextDisplay::setEnabled(bool enabled) {
  const bool was = isEnabled();
  UControl::setEnabled(enabled);
  // The label lies outside the bounds, so its change of colour needs the whole frame invalidated,
  // and only if the state really changed.
  if (was != isEnabled() && isVisible() && hasLabel()) invalidateFrame();
}

bool UTextDisplay::setFrame(const URectCoords& newFrame, bool redraw) {
  // Must run before the base class call, while getFrame still gives the old width. The field takes
  // the whole difference and the label keeps its room: a frame going from 200 to 230 turns a field
  // of 146 into 176. A negative, unset width stays as it is.
  if ((style & kFollowFrameWidth) && fieldWidth >= 0)
    fieldWidth += (newFrame.right - newFrame.left) - getFrame().width();
  return UControl::setFrame(newFrame, redraw);
}

bool UTextDisplay::sizeChanged(const URectCoords& oldBounds) {
  const bool handled = UControl::sizeChanged(oldBounds);
  const URect& now = getBounds();
  if (!now.isNotEqual(oldBounds)) return handled;
  if (style & kFollowFrameWidth) {
    invalidateAll();
    return handled;
  }
  const bool widthChanged = now.width() != oldBounds.right - oldBounds.left;
  const bool heightChanged = now.height() != oldBounds.bottom - oldBounds.top;
  // Text needs drawing again only when the size change moves or reshapes it. With no bit for an
  // axis it counts as centred there, so kLeft alone moves when the height changes, while kLeft
  // with kTop stays put unless an ellipsis depends on the width.
  const bool movesAcross = alignment == kTop || alignment == kBottom || (alignment & kRight) || (style & kEllipsis);
  const bool movesDown = alignment == kLeft || alignment == kRight || (alignment & kBottom);
  if (alignment == 0 || (widthChanged && movesAcross) || (heightChanged && movesDown)) invalidateAll();
  return handled;
}

void UTextDisplay::sizeToFit() {
  if (!hasLabel()) return;
  // A label of 50, a field of 100 and a border of 2 give 50 + 100 + 4 + 4 = 158. The gap of 4 is
  // the one used by the constructor and updateBounds.
  const int32_t width = labelWidth() + std::max(fieldWidth, 0) + 4 + frameAllowance();
  URect placed = getFrame();
  if (style & kFieldOnRight)
    placed.left = placed.right - width;
  else
    placed.right = placed.left + width;
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, placed, true);
  else
    setFrame(placed, false);
}

bool UTextDisplay::dragEnter(const UPointCoords& where, CmObject* data) {
  (void)where;
  // The cast gives null for null or for other kinds of data, which refuses the drag.
  auto* package = dynamic_cast<UDataPackage*>(data);
  return (style & kAcceptsDrop) && package && package->canGetObject(0, "CmString");
}

bool UTextDisplay::dragOver(const UPointCoords& where, CmObject* data) {
  (void)where;
  (void)data;
  // Looks only at the style; the kind of data is checked in dragEnter and again in drop.
  return (style & kAcceptsDrop) != 0;
}

int32_t UTextDisplay::drop(const UPointCoords& where, CmObject* data) {
  (void)where;
  auto* package = dynamic_cast<UDataPackage*>(data);
  CmObject* object = package && (style & kAcceptsDrop) ? package->getObject(0, "CmString") : nullptr;
  auto* text = dynamic_cast<CmString*>(object);
  if (text) setText(text->text());
  // getObject's result is released here whether or not it was text, and only after setText has
  // read from it. From here on text may only be compared with null.
  cmRelease(object);
  if (!text) return 0;
  invalidateAll();
  return 2;
}
