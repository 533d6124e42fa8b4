/*
 * Draws check boxes, radio buttons and bitmap boxes and turns clicks and the space key into edits
 * of the bound value. The base class runs painting, focus and press handling; a subclass supplies
 * only the mark through drawMark and its width through getMarkWidth, which also places the title.
 * A press runs a tracking loop that toggles the pressed flag and repaints, and only a release
 * inside edits the value. What is drawn is derived from the value, its enabled state and the
 * pressed flag, so a state change needs a repaint to show.
 */
#include "framework/ui/widgets/UCheckBox.h"

#include <new>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UPressTracking.h"
#include "platform/ui/Window.h"

const UStyleWord UCheckBoxBase::kOptionWords[3] = {
    {"radio", kRadioFlag},
    {"usefont", kOwnFontFlag},
    {"push", kPushFlag},
};

namespace {

constexpr int32_t kCheckBoxDataFieldKind = 7;
constexpr int32_t kCheckBoxDialogFrameKind = 8;
constexpr int32_t kCheckBoxGlyphInset = 3;
constexpr int32_t kRadioDotInset = 4;
constexpr int32_t kRadioShadeOffset = 3;

UScheme& checkBoxScheme() { return *UScheme::getCurrent(); }

// Turns the device's "filled ellipses keep the pen as outline" switch on for a scope.
class RadioOutlineFromPen {
 public:
  RadioOutlineFromPen() : before(UPhysicalDrawDevice::ellipseOutlineFromPen) {
    // The switch is a static shared by every device, so the earlier setting is saved and put back,
    // which also lets scopes nest.
    UPhysicalDrawDevice::ellipseOutlineFromPen = true;
  }
  ~RadioOutlineFromPen() { UPhysicalDrawDevice::ellipseOutlineFromPen = before; }
  RadioOutlineFromPen(const RadioOutlineFromPen&) = delete;
  RadioOutlineFromPen& operator=(const RadioOutlineFromPen&) = delete;

 private:
  bool before;
};

// Rounds a non-negative quotient half up.
int32_t checkHalfUp(int32_t numerator, int32_t denominator) { return (2 * numerator + denominator) / (2 * denominator); }

UView* createCheckBoxControl(const URectCoords& frame, int32_t, UValue* value, const char* title) {
  // A failed allocation gives the scheme a null view instead of an exception.
  return new (std::nothrow) UCheckBox(frame, value, title);
}

UView* createRadioButtonControl(const URectCoords& frame, int32_t, UValue* value, const char* title) {
  return new (std::nothrow) URadioButton(frame, value, title);
}

// Exists only for its initialiser, which registers both creators during static initialisation; the
// comma expression merely supplies a bool to store.
[[maybe_unused]] const bool checkBoxKindsRegistered = (UCheckBox::registerControlKinds(), true);

}  // namespace

// --- UCheckBoxBase ----------------------------------------------------------------------------

UCheckBoxBase::UCheckBoxBase() = default;

UCheckBoxBase::UCheckBoxBase(const URectCoords& frame, UValue* value, const char* title)
    : UControl(frame, title, value) {
  setWantsFocus(true);
  updateBounds();
}

// Fields are copied by hand, so a field added to the class must be added here too or clones lose
// it.
UCheckBoxBase::UCheckBoxBase(const UCheckBoxBase& other)
    : UControl(other), titleFont(other.titleFont), boxFlags(other.boxFlags) {}

UCheckBoxBase::~UCheckBoxBase() = default;

// Setting the flag is what makes shownTitleFont use this font; nothing is repainted or resized
// here.
void UCheckBoxBase::setFont(const UFont& font) {
  titleFont = font;
  setBoxFlag(kOwnFontFlag, true);
}

void UCheckBoxBase::drawMark(UDrawPort& port) { (void)port; }

URect UCheckBoxBase::markCell() const {
  // In a box 20 high the cell starts at (20 - 13) / 2 = 3 and ends at 16.
  const int32_t top = (getHeight() - kCellSide) / 2;
  return URect(0, top, kCellSide, top + kCellSide);
}

UFont UCheckBoxBase::shownTitleFont() const {
  UScheme& scheme = checkBoxScheme();
  UFont font(hasOwnFont() ? titleFont : scheme.getFont(UScheme::kLabelFont));
  // The inactive colour overrides even an own font's colour, while an enabled box with its own
  // font keeps the colour that font carries.
  if (!isValueEnabled())
    font.setColor(scheme.getColor(UScheme::kLabelColorInactive));
  else if (!hasOwnFont())
    font.setColor(scheme.getColor(UScheme::kLabelColor));
  return font;
}

bool UCheckBoxBase::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  drawMark(port);
  port.setFont(shownTitleFont());
  FontMetrics metrics;
  port.getFontMetrics(metrics);
  // Centres the text line, then steps down by the ascent: height 20, ascent 10 and descent 3 give
  // 10 + 7 / 2 = 13.
  const int32_t baseline = metrics.ascent + (getHeight() - metrics.ascent - metrics.descent) / 2;
  port.drawString(getName(), UPoint(getMarkWidth() + kTitleGap, baseline));
  return true;
}

void UCheckBoxBase::repaintThrough() {
  invalidate(getSizeRect());
  // Without a window handle the area just stays invalid until the next paint.
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

// An immediate redraw repaints the whole box whatever the rectangle; only the deferred path keeps
// to it.
void UCheckBoxBase::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  repaintThrough();
}

void UCheckBoxBase::focusGained() { invalidateAll(); }

void UCheckBoxBase::focusLost() {
  invalidateAll();
  // Painting at once wipes the focus outline, since drawFocus does nothing when asked to hide it.
  if (!isDrawDeferred())
    if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

void UCheckBoxBase::drawFocus(bool focused) {
  // Hiding is left to the repaint that losing the focus asks for.
  if (!focused || !isValueEnabled()) return;
  UDrawPort port(*this);
  port.setFont(shownTitleFont());
  URectCoords extent;
  port.getTextExtent(getName(), extent);
  URect mark(extent);
  // Moves the measured extent over the drawn title: with a mark 13 wide, the left edge lands on 13
  // + 5 = 18, and a text 12 high in a box of 20 starts at 4.
  mark.offset(getMarkWidth() + kTitleGap - mark.left, (getHeight() - mark.height()) / 2 - mark.top);
  drawFocusOutline(port, mark);
}

void UCheckBoxBase::userSet(int32_t number) {
  if (UValue* value = getValue()) value->editValue(number);
}

bool UCheckBoxBase::trackBoxPress() {
  // The callback keeps the pressed look in step with whether the pointer is inside while the
  // button is held.
  const bool inside = trackPressInside(*this, [this](bool in) {
    setPressed(in);
    redraw(getSizeRect());
  });
  // Clears the pressed look without painting, so the caller has to redraw on every path
  // afterwards.
  setPressed(false);
  return inside;
}

bool UCheckBoxBase::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  // A box without a value or with a disabled one still consumes the press.
  if (!value || !value->isEnabled()) return true;
  // Held for the whole press: a controller may remove the box while the loop dispatches.
  CmRef<UCheckBoxBase> hold = CmRef<UCheckBoxBase>::share(this);
  // The value needs its own reference because it is read again after the loop, when the box may no
  // longer hold it.
  CmRef<UValue> holdValue = CmRef<UValue>::share(value);
  const bool inside = trackBoxPress();
  // The on state is tested after the loop, so a change made during the press counts. The redraw
  // removes the pressed look even though nothing is edited.
  if (!inside || (isRadio() && isOn())) {
    redraw(getSizeRect());
    return true;
  }
  // A push box ends at its minimum: with a range of 0 to 100 it sends 100 and then 0.
  if (isPush()) {
    userSet(value->getMax());
    userSet(value->getMin());
  } else {
    // Any value other than the minimum counts as on, so 40 in a range of 0 to 100 goes to 0, and
    // the next click gives 100.
    userSet(value->getValue() == value->getMin() ? value->getMax() : value->getMin());
  }
  redraw(getSizeRect());
  return true;
}

bool UCheckBoxBase::keyDown(const UKeyCode& key) {
  UValue* value = getValue();
  if (key.virtualKey != UKeyCode::kSpace || !value) return false;
  UView* window = getWindow();
  // Space works only inside a modal dialog; elsewhere the key is reported as not handled.
  if (!window || !window->isKindOf("UModalDialog")) return false;
  // From here on the key is consumed even if it changes nothing, as for a disabled box or a radio
  // button that is already on.
  if (!value->isEnabled()) return true;
  if (isRadio() && isOn()) return true;
  userSet(value->getValue() == value->getMin() ? value->getMax() : value->getMin());
  return true;
}

void UCheckBoxBase::sizeToFit(int32_t rightMargin, int32_t bottomMargin) {
  (void)rightMargin, (void)bottomMargin;
  const char* title = getName();
  int32_t width = getMarkWidth() + 1;
  if (title && *title) {
    UScheme* dialog = UScheme::getDialog();
    UScheme& scheme = dialog ? *dialog : checkBoxScheme();
    // The gap is counted on both sides of the title: a mark of 13 and a text of 40 give 13 + 10 +
    // 40 = 63.
    width = getMarkWidth() + 2 * kTitleGap + measureTextWidth(scheme.getFont(UScheme::kLabelFont), title);
  }
  URect frame(getFrame());
  if (frame.width() == width) return;
  frame.right = frame.left + width;
  // Only the right edge moves, and a parent, if there is one, makes the change itself.
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, frame, isVisible());
  else
    setFrame(frame, false);
}

// --- Drawn marks --------------------------------------------------------------------------------

void UCustomCheckBox::drawCheckGlyph(UDrawPort& port, const URectCoords& rect) {
  // For a rectangle from 3 to 10 both ways, xm is 19 / 4 rounded to 5, yb is 7 and ym is 9 / 2
  // rounded to 5. The first stroke then runs (10,2), (5,7), (3,5), and the other two repeat it one
  // pixel lower each to thicken it.
  const int32_t xm = checkHalfUp(3 * rect.left + rect.right, 4);
  const int32_t yb = rect.bottom - 3;
  const int32_t ym = checkHalfUp(yb + rect.top - 1, 2);
  for (int32_t i = 0; i < 3; ++i) {
    port.moveTo(UPoint(rect.right, rect.top - 1 + i));
    port.lineTo(UPoint(xm, yb + i));
    port.lineTo(UPoint(rect.left, ym + i));
  }
}

namespace {

// The data field of the check and cross boxes: a dialog frame while disabled or pressed.
URect drawCheckBoxField(UCheckBoxBase& box, UDrawPort& port, const URect& cell) {
  const bool sunk = !box.isValueEnabled() || box.isPressed();
  checkBoxScheme().drawElement(port, cell, sunk ? kCheckBoxDialogFrameKind : kCheckBoxDataFieldKind, nullptr);
  URect inner(cell);
  // Leaves a 7 by 7 area of the 13 by 13 cell for the glyph.
  inner.inset(kCheckBoxGlyphInset);
  return inner;
}

}  // namespace

void UCustomCheckBox::drawMark(UDrawPort& port) {
  const URect inner = drawCheckBoxField(*this, port, markCell());
  if (!isOn()) return;
  port.setPen(checkBoxScheme().getPen(UScheme::kDataFieldFore));
  drawCheckGlyph(port, inner);
}

void UCrossCheckBox::drawMark(UDrawPort& port) {
  const URect inner = drawCheckBoxField(*this, port, markCell());
  // The colour as its pen has it, which is what the check glyph draws with.
  if (isOn()) checkBoxScheme().drawCheck(port, inner, checkBoxScheme().getPen(UScheme::kDataFieldFore).getColor());
}

UCustomRadioButton::UCustomRadioButton(const URectCoords& frame, UValue* value, const char* title)
    : UCheckBoxBase(frame, value, title) {
  setRadio(true);
}

void UCustomRadioButton::drawMark(UDrawPort& port) {
  // Must live until the last ellipse is drawn; its destructor restores the switch on the early
  // return as well.
  RadioOutlineFromPen outline;
  UScheme& scheme = checkBoxScheme();
  const URect cell = markCell();
  const bool sunk = !isValueEnabled() || isPressed();
  const UBrush* background = getBackground();
  // A sunk mark takes the box's own background, then the window's, and falls back to the data
  // field brush if neither exists.
  if (!background) background = getWindowBackground();
  port.setBrush(sunk && background ? *background : scheme.getBrush(UScheme::kDataFieldBack));
  port.setPen(scheme.getPen(UScheme::kFrameBottom));
  port.fillEllipse(cell);
  // The light edge on the lower-right arc only.
  URectCoords savedClip;
  // Restored below because draw goes on to use the same port for the title, which lies outside the
  // shade rectangle.
  port.getClipRect(savedClip);
  URect shade(cell);
  // Shifting a cell of 0 to 13 to 3 to 16 clips away its top and left three pixels, so the dark
  // outline survives there.
  shade.offset(kRadioShadeOffset, kRadioShadeOffset);
  port.setClipRect(shade);
  port.setPen(scheme.getPen(UScheme::kFrameTop));
  port.frameEllipse(cell);
  port.setClipRect(savedClip);
  if (!isOn()) return;
  URect dot(cell);
  dot.inset(kRadioDotInset);
  port.setPen(scheme.getPen(UScheme::kFrameBottom));
  // While pressed, the 5 by 5 dot is filled in the field's back colour, leaving mainly its outline
  // visible.
  port.setBrush(scheme.getBrush(isPressed() ? UScheme::kDataFieldBack : UScheme::kDataFieldFore));
  port.fillEllipse(dot);
}

// --- Sized kinds ------------------------------------------------------------------------------

UCheckBox::UCheckBox(const URectCoords& frame, UValue* value, const char* title)
    : UCustomCheckBox(frame, value, title) {
  // Sizing waits for this constructor because getMarkWidth is virtual: during the UCheckBoxBase
  // constructor it would still answer 0.
  sizeToFit(0, 0);
}

void UCheckBox::registerControlKinds() {
  UScheme::setControlCreator(UScheme::kCheckBox, &createCheckBoxControl);
  UScheme::setControlCreator(UScheme::kRadioButton, &createRadioButtonControl);
}

URadioButton::URadioButton(const URectCoords& frame, UValue* value, const char* title)
    : UCustomRadioButton(frame, value, title) {
  sizeToFit(0, 0);
}

// --- Bitmap marks -------------------------------------------------------------------------------

UBitmapCheckBox::UBitmapCheckBox(const URectCoords& frame, UValue* value, const char* title, UBitmap* bitmap)
    : UCheckBoxBase(frame, value, title), markBitmap(bitmap) {
  if (markBitmap) markBitmap->addRef();
}

UBitmapCheckBox::UBitmapCheckBox(const UBitmapCheckBox& other) : UCheckBoxBase(other), markBitmap(other.markBitmap) {
  // Each copy holds its own reference, which its destructor releases.
  if (markBitmap) markBitmap->addRef();
}

UBitmapCheckBox::~UBitmapCheckBox() {
  if (markBitmap) markBitmap->release();
}

int32_t UBitmapCheckBox::getMarkWidth() const { return markBitmap ? markBitmap->getWidth() : 0; }

int32_t UBitmapCheckBox::getFrameIndex() const {
  const int32_t on = isOn() ? 3 : 0;
  // Disabled wins over pressed: an on box gives 5 when disabled, 4 when pressed and 3 otherwise.
  if (!isValueEnabled()) return on + 2;
  return on + (isPressed() ? 1 : 0);
}

void UBitmapCheckBox::drawMark(UDrawPort& port) {
  if (!markBitmap) return;
  // A bitmap 78 high has frames of 13, so frame 4 is copied from rows 52 to 65.
  const int32_t height = markBitmap->getHeight() / kFrameCount;
  const int32_t width = markBitmap->getWidth();
  const int32_t source = height * getFrameIndex();
  const int32_t top = (getHeight() - height) / 2;
  port.drawBitmap(markBitmap, URect(0, source, width, source + height), URect(0, top, width, top + height),
                  UBitmap::kModeNormal);
}

void UBitmapCheckBox::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  // Transparent pixels need the parent's background painted beneath them first; an opaque bitmap
  // can go straight to UView's redraw, bypassing the base class's.
  if (markBitmap && markBitmap->hasTransparentColor())
    repaintThrough();
  else
    UView::redraw(rect);
}

UBitmapRadioButton::UBitmapRadioButton(const URectCoords& frame, UValue* value, const char* title, UBitmap* bitmap)
    : UBitmapCheckBox(frame, value, title, bitmap) {
  setRadio(true);
  // The bitmap is already stored by now, so the width includes its mark.
  sizeToFit(0, 0);
}
