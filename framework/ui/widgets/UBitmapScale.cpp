/*
 * Splits the control into a lit part, a rest and an optional peak marker, and lets a press drag
 * the value. The three part functions derive their rectangles from the normalized positions and
 * the size of the full bitmap, and draw paints them in that order, the marker last. Changes of the
 * second value arrive through update, since the control registers as its dependent; that
 * registration has to be undone before the control goes. mouseDown runs its own loop until the
 * button is released, using numberAt to turn pointer positions into numbers.
 */
#include "framework/ui/widgets/UBitmapScale.h"

#include <algorithm>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UPressTracking.h"
#include "platform/ui/Window.h"

namespace {

// The value style whose numbers grow downwards (vertical) or leftwards (horizontal).
constexpr int32_t kBitmapScaleReversedValueStyle = 4;
constexpr int32_t kBitmapScaleFineDivisor = 10;

// Without a controller Shift counts as not held.
bool bitmapScaleShiftHeld() {
  UControllerFacade* controller = UControllerFacade::get();
  return controller && (controller->getModifierKeys() & UKeyCode::kShift) != 0;
}

}  // namespace

UBitmapScale::UBitmapScale() = default;

UBitmapScale::UBitmapScale(const URectCoords& frame, UValue* value, int32_t style, UBitmap* full, UBitmap* empty,
                           const UPointCoords& emptyOffset)
    : UControl(frame, nullptr, value), emptyOffset(emptyOffset), style(style) {
  setBitmaps(full, empty);
}

UBitmapScale::UBitmapScale(const URectCoords& frame, UValue* value, UValue* secondValue, int32_t style, UBitmap* full,
                           UBitmap* empty, const UPointCoords& emptyOffset)
    : UBitmapScale(frame, value, style, full, empty, emptyOffset) {
  followSecond(secondValue);
}

UBitmapScale::UBitmapScale(const UBitmapScale& other)
    : UControl(other), step(other.step), emptyOffset(other.emptyOffset), style(other.style) {
  // The members still hold their null defaults here, so setBitmaps releases nothing and the copy
  // takes references of its own. It also registers itself with the second value, independently of
  // the original.
  setBitmaps(other.full, other.empty);
  followSecond(other.secondValue);
}

UBitmapScale::~UBitmapScale() {
  // The second value may outlive this control and would otherwise keep a pointer to it in its list
  // of dependents.
  unfollowSecond();
  setBitmaps(nullptr, nullptr);
}

void UBitmapScale::setBitmaps(UBitmap* newFull, UBitmap* newEmpty) {
  // Both new references are taken before the old ones are dropped, so a bitmap passed in again
  // survives the exchange.
  if (newFull) newFull->addRef();
  if (newEmpty) newEmpty->addRef();
  if (full) full->release();
  if (empty) empty->release();
  full = newFull;
  empty = newEmpty;
}

void UBitmapScale::followSecond(UValue* value) {
  secondValue = value;
  if (secondValue) secondValue->addDependent(this);
}

void UBitmapScale::unfollowSecond() {
  if (secondValue) secondValue->removeDependent(this);
  secondValue = nullptr;
}

void UBitmapScale::setSecondValue(UValue* value) {
  if (value == secondValue) return;
  unfollowSecond();
  followSecond(value);
  redraw(getSizeRect());
}

float UBitmapScale::getMainPosition() {
  UValue* value = getValue();
  return value ? value->getNormalized() : 0.0f;
}

float UBitmapScale::getSecondPosition() { return secondValue ? secondValue->getNormalized() : 0.0f; }

void UBitmapScale::update(CmObject* changedObject, int32_t code) {
  // The null test matters when there is no second value, as a null sender would match it. On
  // destruction the pointer is cleared, so later drawing and the destructor do not reach a dead
  // object.
  if (changedObject && changedObject == secondValue) {
    if (code == kChanged)
      redraw(getSizeRect());
    else if (code == kDestroyed)
      unfollowSecond();
    return;
  }
  UControl::update(changedObject, code);
}

int32_t UBitmapScale::handleMessage(FMessage& message) {
  // The wheel message is answered here and does not reach the base class.
  if (message.isMessage("Wheel")) return 1;
  return UControl::handleMessage(message);
}

// --- Drawing ------------------------------------------------------------------------------------

void UBitmapScale::fullSize(int32_t& w, int32_t& h) const {
  w = full ? full->getWidth() : 0;
  h = full ? full->getHeight() : 0;
}

URect UBitmapScale::fullPart() {
  int32_t w = 0, h = 0;
  fullSize(w, h);
  const float p = getMainPosition();
  if (style & kVertical) {
    // Rounds the lit length down to whole steps: at position 0.5 with 90 rows and a step of 20, 45
    // becomes 40 and the lit part starts at row 50.
    const int32_t e = static_cast<int32_t>(p * static_cast<float>(h));
    return URect(0, h - (e - e % quantum()), w, h);
  }
  const int32_t e = static_cast<int32_t>(p * static_cast<float>(w));
  return URect(0, 0, e - e % quantum(), h);
}

URect UBitmapScale::emptyPart() {
  int32_t w = 0, h = 0;
  fullSize(w, h);
  // Starting from the lit part's edge makes the two parts meet without a gap or an overlap.
  const URect lit = fullPart();
  if (style & kVertical) return URect(0, 0, w, lit.top);
  return URect(lit.right, 0, getWidth(), h);
}

URect UBitmapScale::markerPart() {
  const float q = getSecondPosition();
  // Written as a negated comparison so that a NaN position also yields no marker.
  if (!(q > 0.0f)) return URect();
  int32_t w = 0, h = 0;
  fullSize(w, h);
  if (style & kVertical) {
    // With 90 rows, a step of 20 and position 0.5, the marker covers rows 50 to 70. Below one full
    // step `top` equals h, and the cut at h leaves an empty rectangle that draw skips.
    const int32_t d = static_cast<int32_t>(q * static_cast<float>(h));
    const int32_t top = h - (d - d % quantum());
    return URect(0, top, w, std::min(top + quantum(), h));
  }
  const int32_t d = static_cast<int32_t>(q * static_cast<float>(w));
  const int32_t left = d - d % quantum();
  return URect(left, 0, std::min(left + quantum(), w), h);
}

bool UBitmapScale::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  const URect lit = fullPart();
  if (full && !lit.isEmpty()) port.drawBitmap(full, lit, lit, UBitmap::kModeNormal);
  const URect rest = emptyPart();
  if (empty && !rest.isEmpty()) {
    // Only the destination moves by the offset; the source rectangle stays where the part lies in
    // the bitmap.
    URect moved = rest;
    moved.offset(emptyOffset.x, emptyOffset.y);
    port.drawBitmap(empty, rest, moved, UBitmap::kModeNormal);
  }
  const URect marker = markerPart();
  if (full && !marker.isEmpty()) port.drawBitmap(full, marker, marker, UBitmap::kModeNormal);
  return true;
}

void UBitmapScale::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  // Drawing directly is possible when the full bitmap, if there is one, is opaque and an empty
  // bitmap paints over the rest. Without the empty bitmap, a shrinking bar would leave its old
  // pixels standing.
  if ((!full || !full->hasTransparentColor()) && empty) {
    UControl::redraw(rect);
    return;
  }
  // Whatever shows through needs the parent's background first.
  invalidate(rect);
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

// --- Mouse editing ------------------------------------------------------------------------------

int32_t UBitmapScale::numberAt(const UPointCoords& where, int32_t range, int32_t length) {
  UValue* value = getValue();
  const bool reversed = value && value->getStyle() == kBitmapScaleReversedValueStyle;
  // The product of range and pixels can exceed 32 bits. Vertically, with range 100 and length 200,
  // y = 50 gives 75, or 25 when reversed.
  const int64_t r = range;
  if (style & kVertical) {
    const int64_t n = reversed ? r * (where.y + 1) / length : r * (length - where.y) / length;
    return static_cast<int32_t>(n);
  }
  const double along = static_cast<double>(where.x) / static_cast<double>(length);
  // Equals along * range + 0.5 before truncation, so positions round to the nearest number: x = 50
  // of 200 with range 10 is 2.5 and gives 3. A pointer outside the control can give a number
  // outside the range, which mouseDown clamps.
  const int32_t n = static_cast<int32_t>((along * 2.0 * static_cast<double>(range) + 1.0) / 2.0);
  return reversed ? range - n : n;
}

bool UBitmapScale::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  if (!(style & kMouseEditing) || !value || !value->isEnabled()) return true;
  const int32_t length = (style & kVertical) ? getHeight() : getWidth();
  // numberAt divides by the length.
  if (length <= 0) return true;
  // The references keep the control and its value alive while the tracking loop runs, as other
  // code may let go of them meanwhile.
  CmRef<UBitmapScale> hold = CmRef<UBitmapScale>::share(this);
  CmRef<UValue> holdValue = CmRef<UValue>::share(value);
  const int32_t minimum = value->getMin();
  const int32_t range = value->getMax() - minimum;
  // The loop is left only by its break, so this call is always matched by the endEdit below.
  value->beginEdit();
  value->editValue(value->getValue());
  int32_t previous = value->getValue();
  bool haveLast = false;
  int32_t last = 0;
  for (;;) {
    int32_t n = numberAt(getMousePosition(), range, length);
    // `last` is the latest number chosen without Shift and serves as the anchor for fine movement:
    // from 50, a pointer at 80 gives 50 + 30 / 10 = 53. The first pass ignores Shift because no
    // anchor exists yet.
    if (bitmapScaleShiftHeld() && haveLast) {
      n = last + (n - last) / kBitmapScaleFineDivisor;
    } else {
      last = n;
      haveLast = true;
    }
    const int32_t number = value->clamp(n + minimum);
    // A resting pointer sends no repeated edits.
    if (number != previous) {
      value->editValue(number);
      previous = number;
    }
    // Tested after the position has been applied, so even a click released at once sets the value.
    if (getMouseButtons() == 0 || !pressTrackingStep()) break;
  }
  value->endEdit();
  value->editValue(value->getValue());
  return true;
}
