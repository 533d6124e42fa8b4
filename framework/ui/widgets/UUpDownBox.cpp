/*
 * Turns mouse presses into changes of a value, either as a pair of arrow halves that step it or as
 * one arrow button that pulses it. mouseDown holds the box and its value and then stays in one of
 * two tracking loops until the mouse button is up or tracking ends. Both loops read the same tick
 * source and pace themselves by a due time. The drawing code shares the half rectangles with the
 * loops, so what is hit is what is seen. At load the file also registers itself as the maker of
 * step boxes for rational value boxes.
 */
#include "framework/ui/widgets/UUpDownBox.h"

#include <algorithm>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/URationalValueBox.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UPressTracking.h"

// kLedLook has no word in this table, so a list of style words cannot turn it on.
const UStyleWord UUpDownBox::kStyleWords[8] = {
    {"updown", kUpDown}, {"leftright", kLeftRight},     {"up", kUp},         {"down", kDown},
    {"left", kLeft},     {"right", kRight},             {"transparent", kTransparent}, {"repeat", kRepeat},
};

namespace {

// The values index kUpDownArrowCorners, so both must keep the same order.
enum UpDownArrow : int32_t { kUpDownArrowUp = 0, kUpDownArrowDown, kUpDownArrowLeft, kUpDownArrowRight };

// Each arrow's three corners in units of its size e, from the top-left of its bounding box.
struct UpDownCorner {
  int8_t x, y;
};
constexpr UpDownCorner kUpDownArrowCorners[4][3] = {
    {{1, 0}, {2, 1}, {0, 1}},  // up: 2e wide, e high
    {{1, 1}, {2, 0}, {0, 0}},  // down
    {{0, 1}, {1, 0}, {1, 2}},  // left: e wide, 2e high
    {{0, 0}, {1, 1}, {0, 2}},  // right
};

constexpr int32_t kUpDownPanelElement = 9;
constexpr int32_t kUpDownFlatElement = 10;
// Once the step delay falls below this it is the repeat step: after the first 200 ms it already does.
constexpr uint32_t kUpDownFastBelowMs = 298;

// Without a controller time stands still at 0: a held pair of buttons then steps once and never
// repeats.
uint32_t upDownTicks() {
  UControllerFacade* controller = UControllerFacade::get();
  return controller ? controller->getTickCount() : 0;
}

// The arrow of that size centred in the rectangle, then moved.
UPolygon upDownArrowPolygon(int32_t arrow, int32_t e, const URect& in, int32_t dx, int32_t dy) {
  // An up arrow of size 5 in a rectangle 30 wide and 20 high is 10 by 5 and starts at (10, 7). Its
  // corners are (15, 7), (20, 12) and (10, 12), before dx and dy are added.
  const bool wide = arrow == kUpDownArrowUp || arrow == kUpDownArrowDown;
  const int32_t w = wide ? 2 * e : e;
  const int32_t h = wide ? e : 2 * e;
  const int32_t left = in.left + (in.width() - w) / 2 + dx;
  const int32_t top = in.top + (in.height() - h) / 2 + dy;
  UPolygon polygon(4);
  for (const UpDownCorner& c : kUpDownArrowCorners[arrow])
    polygon.addPoint(UPointCoords{left + c.x * e, top + c.y * e});
  return polygon;
}

void upDownFillArrow(UDrawPort& port, const UPolygon& arrow, const UColor& color) {
  port.setBrush(UBrush(color));
  port.fillPolygon(arrow);
  port.setPen(UPen(color));
  port.framePolygon(arrow);
}

UControl* createRationalStepBox(const URectCoords& rect) {
  return new UUpDownBox(rect, UUpDownBox::kUpDown, nullptr, nullptr);
}

// At load, so the first rational value box has its step boxes.
[[maybe_unused]] const bool rationalStepBoxesInstalled = UUpDownBox::installRationalStepBoxes();

}  // namespace

// Returns a value only so that it can initialise a constant at load, which is what makes the call
// happen.
bool UUpDownBox::installRationalStepBoxes() {
  URationalValueBox::stepBoxFactory = &createRationalStepBox;
  return true;
}

UUpDownBox::UUpDownBox() : arrowColor(UColor::named(0)), faceBrush(UColor::named(1)) {}

UUpDownBox::UUpDownBox(const URectCoords& frame, int32_t style, UValue* value, const char* name)
    : UControl(frame, name, value), arrowColor(UColor::named(0)), faceBrush(UColor::named(1)) {
  // Called in the body because the style also decides the arrow colour set just above.
  setStyle(style);
}

UUpDownBox::UUpDownBox(const UUpDownBox& other)
    : UControl(other), arrowColor(other.arrowColor), faceBrush(other.faceBrush), style(other.style) {}

// Style and arrow colour change together: dropping kLedLook later brings back colour 0. Nothing is
// redrawn here.
void UUpDownBox::setStyle(int32_t newStyle) {
  style = newStyle;
  arrowColor = (style & kLedLook) ? UTextDisplay::ledGadgetColor() : UColor::named(0);
}

void UUpDownBox::stepDown() {
  if (UValue* value = getValue()) value->decrement();
}

void UUpDownBox::stepUp() {
  if (UValue* value = getValue()) value->increment();
}

void UUpDownBox::userSet(int32_t number) {
  if (UValue* value = getValue()) value->editValue(number);
}

// Any style without kUpDown splits left and right. Both halves use the same rounded middle, so
// they meet without a gap: a height of 21 gives 0 to 10 and 10 to 21.
URect UUpDownBox::firstHalf() const {
  if (style & kUpDown) return URect(0, 0, getWidth(), getHeight() / 2);
  return URect(0, 0, getWidth() / 2, getHeight());
}

URect UUpDownBox::secondHalf() const {
  if (style & kUpDown) return URect(0, getHeight() / 2, getWidth(), getHeight());
  return URect(getWidth() / 2, 0, getWidth(), getHeight());
}

// --- Drawing ------------------------------------------------------------------------------------

bool UUpDownBox::draw(const URectCoords& update) {
  (void)update;
  if (style & kTransparent) return true;
  UDrawPort port(*this);
  if (hasTwoButtons())
    drawTwoButtons(port);
  else
    drawOneButton(port);
  return true;
}

// The LED look uses the box's own face brush, no scheme element and a centred arrow. The pressed
// state shows only through the scheme element, so it makes no difference in the LED look or
// without a scheme.
void UUpDownBox::drawHalf(UDrawPort& port, const URect& half, int32_t arrow, int32_t side, bool pressed) {
  const bool led = (style & kLedLook) != 0;
  UScheme* scheme = getScheme();
  if (led || !scheme)
    port.setBrush(faceBrush);
  else
    port.setBrush(scheme->getBrush(UScheme::kButtonFace));
  port.fillRect(half);
  if (!led && scheme) scheme->drawElement(port, half, pressed ? kUpDownFlatElement : kUpDownPanelElement, nullptr);
  const int32_t shift = led ? 0 : -1;
  upDownFillArrow(port, upDownArrowPolygon(arrow, side, half, shift, shift), arrowColor);
}

void UUpDownBox::drawTwoButtons(UDrawPort& port) {
  const URect first = firstHalf();
  // One arrow size, taken from the first half, serves both halves, so the arrows match even when
  // an odd size makes the second half larger. A box 18 wide and 40 high has halves of 18 by 20 and
  // e = 6.
  const int32_t e = std::min(first.width(), first.height()) / 3;
  const bool vertical = (style & kUpDown) != 0;
  drawHalf(port, first, vertical ? kUpDownArrowUp : kUpDownArrowLeft, e, false);
  drawHalf(port, secondHalf(), vertical ? kUpDownArrowDown : kUpDownArrowRight, e, false);
}

void UUpDownBox::drawOneButton(UDrawPort& port) {
  const bool led = (style & kLedLook) != 0;
  const bool on = getIntValue() != 0;
  const URect all = getSizeRect();
  UScheme* scheme = getScheme();
  if (scheme) port.setBrush(scheme->getBrush(led ? UScheme::kDataFieldLedBack : UScheme::kButtonFace));
  port.fillRect(all);
  if (!led && scheme) scheme->drawElement(port, all, on ? kUpDownFlatElement : kUpDownPanelElement, nullptr);
  int32_t arrow = -1;
  // The first match wins, so a style with several directions shows up before down, left and right.
  if (style & kUp)
    arrow = kUpDownArrowUp;
  else if (style & kDown)
    arrow = kUpDownArrowDown;
  else if (style & kLeft)
    arrow = kUpDownArrowLeft;
  else if (style & kRight)
    arrow = kUpDownArrowRight;
  // A style that names no direction leaves a plain button without an arrow.
  if (arrow < 0) return;
  const int32_t c = std::min(all.width(), all.height()) / 5;
  // Switching on moves the arrow from (0, -1) to (1, 0), one pixel right and one down, so it seems
  // to sink with the button.
  upDownFillArrow(port, upDownArrowPolygon(arrow, c, all, on ? 1 : 0, on ? 0 : -1), arrowColor);
}

void UUpDownBox::redraw(const URectCoords& rect) {
  if (style & kTransparent) return;
  UControl::redraw(rect);
}

// --- Presses ------------------------------------------------------------------------------------

bool UUpDownBox::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  // A press on a disabled box, or one without a value, is still answered as handled.
  if (!value || !isValueEnabled()) return true;
  // Steps notify dependents, and the loops let other code run; either may drop the box or its
  // value. These references keep both alive until the loop has made its last access.
  CmRef<UUpDownBox> hold = CmRef<UUpDownBox>::share(this);
  CmRef<UValue> holdValue = CmRef<UValue>::share(value);
  if (hasTwoButtons())
    pressTwoButtons();
  else
    pressOneButton();
  return true;
}

void UUpDownBox::pressTwoButtons() {
  const bool vertical = (style & kUpDown) != 0;
  const bool drawsPress = !(style & kTransparent) && !(vertical && (style & kLedLook));
  uint32_t delay = kFirstStepDelayMs;
  // Due at once, so the first step comes with the press and not after a delay.
  uint32_t due = upDownTicks();
  const URect first = firstHalf();
  const int32_t e = std::min(first.width(), first.height()) / 3;
  int32_t shown = -1;  // the half drawn pressed
  for (;;) {
    const UPointCoords mouse = getMousePosition();
    int32_t half = -1;
    if (containsPoint(mouse)) half = first.contains(mouse) ? 0 : 1;
    if (drawsPress && half != shown && half >= 0) {
      UDrawPort port(*this);
      drawHalf(port, half == 0 ? first : secondHalf(),
               vertical ? (half == 0 ? kUpDownArrowUp : kUpDownArrowDown)
                        : (half == 0 ? kUpDownArrowLeft : kUpDownArrowRight),
               e, true);
      shown = half;
    }
    const uint32_t now = upDownTicks();
    // The signed difference stays right when the tick counter wraps: with now at 5 and due at
    // 0xFFFFFFFB it is 10, so the step is due. Outside the box no step is made, but the loop goes
    // on and stepping resumes when the mouse returns.
    if (half >= 0 && static_cast<int32_t>(now - due) >= 0) {
      // "updown" steps up in its top half; "leftright" steps down in its left half.
      if ((half == 0) == vertical)
        stepUp();
      else
        stepDown();
      // From when the step was due, so a late round does not slow the steps that follow; after a
      // pause outside the box the steps start over from now rather than catch up.
      const uint32_t next = due + delay;
      // With due at 1000 and a delay of 200, a step made at 1030 sets the next one to 1200, while
      // one made at 1500 sets it to 1700.
      due = static_cast<int32_t>(now - next) >= 0 ? now + delay : next;
      delay -= 1;
      // Putting a fixed step here also keeps the unsigned delay from counting down to 0 and
      // wrapping.
      if (delay < kUpDownFastBelowMs) delay = kRepeatStepMs;
    }
    // Tested at the end of the round, so a click released before the loop starts still gets its
    // one step.
    if (getMouseButtons() == 0 || !pressTrackingStep()) break;
  }
  // The press was drawn straight into the view; this has both halves painted unpressed again.
  if (!(style & kTransparent)) invalidateAll();
}

void UUpDownBox::pressOneButton() {
  UValue* value = getValue();
  if (!(style & kTransparent)) setFlag(kActive, true);
  // The button holds the value at its maximum while it is down and puts it back to the minimum on
  // release. With a range of 0 to 1 a short click gives 1 and then 0, even if the loop below never
  // runs.
  userSet(value->getMax());
  if (!(style & kTransparent)) redraw(getSizeRect());
  uint32_t due = upDownTicks() + kPulseDelayMs;
  while (getMouseButtons() != 0 && pressTrackingStep()) {
    // Without kRepeat the loop merely waits for the release.
    if (!(style & kRepeat)) continue;
    const uint32_t now = upDownTicks();
    if (static_cast<int32_t>(now - due) < 0) continue;
    // A repeat drops to the minimum and rises again, because setting the maximum a second time
    // would be no change for those who watch the value.
    userSet(value->getMin());
    userSet(value->getMax());
    // Counted from the due time and not from now, so the pulses keep their average rate; after a
    // late round the missed ones follow, one per round.
    due += kRepeatStepMs;
  }
  // Reached however the loop ended, so the value does not stay at its maximum when tracking is cut
  // short.
  userSet(value->getMin());
  setFlag(kActive, false);
  if (!(style & kTransparent)) redraw(getSizeRect());
}
