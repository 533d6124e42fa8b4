/*
 * Turns presses and keys on a track with a handle into edits of a UValue, and paints track and
 * handle from that value's normalized position. handleRect maps a position to a rectangle and
 * positionToValue maps a point back, so a change of layout in one must be matched in the other.
 * mouseDown settles the click mode, then stays inside trackRamp or trackDrag, which poll the
 * controller until the button is released while a TrackingHold keeps slider, value and window
 * alive. lastDrawnPosition ties painting together: attached and redraw record it, draw reads it,
 * and -1 means that no handle is on screen. The ribbon subclass replaces only the two paint hooks
 * and inherits the tracking.
 */
#include "framework/ui/windows/controls/USlider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UPopupSlider.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"

namespace {

// The process-wide click mode; preferences and plug-in options write it.
std::atomic<int32_t> sliderMode{USlider::kModeJump};
// Puts the arguments into the order openPopupSlider takes, so that it fits the PopupOpener
// signature.
void openPopupFor(UControl* control, UValue* value, int32_t style, const UPointCoords& screenPoint) {
  openPopupSlider(control, screenPoint, value, style);
}

USlider::PopupOpener popupOpener = &openPopupFor;

// trackRamp triples this unless Shift is held, so a normal step is 3/300, one hundredth of the
// range.
constexpr float kRampStep = 1.0f / 300.0f;
// Counted in getTickCount units: the second step waits 500, the later ones 50, so a short press
// makes a single step.
constexpr int32_t kFirstRampDelay = 500;
constexpr int32_t kRampInterval = 50;
constexpr int32_t kKeyPageSteps = 10;
constexpr int32_t kPopupGap = 10;
constexpr int32_t kPopupBelow = 5;

// A skin colour of the scheme, else the named colour.
UColor schemeColorOr(UScheme* scheme, const char* name, int32_t fallbackIndex) {
  return scheme ? scheme->getSkinColorOrNamed(name, fallbackIndex) : UColor::named(fallbackIndex);
}

void fillWith(UDrawDevice& port, const URectCoords& rect, const UColor& color) {
  port.setBrush(UBrush(color));
  port.fillRect(rect);
}

bool isEmpty(const URectCoords& r) { return r.right <= r.left || r.bottom <= r.top; }

// Right and bottom edges are exclusive: a handle from 40 to 56 is hit at 40 and missed at 56.
bool contains(const URectCoords& r, const UPointCoords& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The mouse in the slider's coordinates.
UPointCoords mouseIn(const USlider& slider, UControllerFacade& controller) {
  UPointCoords p = controller.getMousePosition();
  // Converts p in place.
  slider.screenToLocal(p);
  return p;
}

// The signature is the one setControlCreator expects; the title has no use here. A failed
// allocation gives null.
UView* createSliderControl(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  (void)title;
  return new (std::nothrow) USlider(frame, style, value);
}

}  // namespace

// Holds the slider and its window for a tracking loop: a host may close the window under a
// drag, and the loop must then end without touching a freed view.
class USlider::TrackingHold {
 public:
  // Takes one reference each on slider, value and window; value and window may be null. The value
  // is held too because mouseDown calls edit(false) on it after the loop, when the slider may
  // already have left its window.
  explicit TrackingHold(USlider& slider) : slider(slider), value(slider.getValue()) {
    slider.addRef();
    if (value) value->addRef();
    window = static_cast<UWindow*>(slider.getWindow());
    if (window) window->addRef();
  }
  // The slider goes last, and this may be its final reference, so mouseDown must not touch a
  // member once its hold is gone.
  ~TrackingHold() {
    if (window) window->release();
    if (value) value->release();
    slider.release();
  }
  // A copy would release the same three references a second time.
  TrackingHold(const TrackingHold&) = delete;
  TrackingHold& operator=(const TrackingHold&) = delete;

  // True while a button is down and the slider still sits in a live window.
  bool carryOn(UControllerFacade& controller) const {
    if (controller.getMouseButtons() == 0) return false;
    // Compares with the window seen at the press, so a slider that was removed or moved to another
    // window also ends the loop.
    if (!window || slider.getWindow() != window) return false;
    // The held reference keeps the UWindow object, not its native window, so the handle is checked
    // on each pass.
    const plat::ui::Hwnd handle = window->getHandle();
    return plat::ui::isWindow(handle);
  }

 private:
  USlider& slider;
  UValue* value;
  UWindow* window = nullptr;
};

// --- Process-wide mode and hooks ------------------------------------------------------------------

const char* USlider::modeName(int32_t mode) {
  // The order must follow the numbers of the Mode enum.
  static constexpr const char* kNames[] = {"Jump", "Touch", "Ramp", "Relative"};
  return mode >= 0 && mode < 4 ? kNames[mode] : nullptr;
}

// Keeps the low 16 bits only. A number outside 0..3 matches no special case in mouseDown, which
// then drags as for a jump.
void USlider::setSliderMode(int32_t mode) { sliderMode.store(static_cast<int16_t>(mode)); }
int32_t USlider::getSliderMode() { return sliderMode.load(); }

// Returns the previous opener so that the caller can put it back. With null, a press on a popup
// slider is taken and opens nothing.
USlider::PopupOpener USlider::setPopupOpener(PopupOpener opener) {
  PopupOpener old = popupOpener;
  popupOpener = opener;
  return old;
}

// The result exists so that a static initializer can run the registration at load.
bool USlider::registerControlKind() {
  UScheme::setControlCreator(UScheme::kSlider, &createSliderControl);
  return true;
}

namespace {
// At load, as the scroll bar does, so a popup slider can make sliders from the start.
[[maybe_unused]] const bool sliderKindRegistered = USlider::registerControlKind();
}  // namespace

// --- Construction -------------------------------------------------------------------------------

USlider::USlider() { initHandleSize(); }

USlider::USlider(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum)
    : UControl(frame, nullptr, initial, minimum, maximum), sliderStyle(style) {
  initHandleSize();
}

USlider::USlider(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                 int32_t defaultValue)
    : UControl(frame, nullptr, initial, minimum, maximum, defaultValue), sliderStyle(style) {
  initHandleSize();
}

USlider::USlider(const URectCoords& frame, int32_t style, UValue* value)
    : UControl(frame, nullptr, value), sliderStyle(style) {
  initHandleSize();
}

// Needs the style and frame to be set, hence the call from each constructor's body. Popup sliders
// get a handle as long as the frame's shorter side: a 120 by 18 frame gives 18.
void USlider::initHandleSize() {
  if (sliderStyle & kPopup)
    handleSize = std::min(getFrame().width(), getFrame().height());
  else
    handleSize = (sliderStyle & kSmallBits) ? 10 : 16;
  // During construction this virtual call runs USlider's own version, even when a subclass is
  // being built.
  updateBounds();
}

// --- Geometry -----------------------------------------------------------------------------------

bool USlider::isReversed() const {
  // The reversed small styles win over kNoReverse, which only masks the value's own style.
  if (sliderStyle & (kVerticalSmallReversed | kHorizontalSmallReversed)) return true;
  const UValue* v = getValue();
  return !(sliderStyle & kNoReverse) && v && v->getStyle() == kReversedValueStyle;
}

// Bounds are relative to the frame's own corner: a framed 100 by 20 slider gets 2, 2, 98, 18.
void USlider::updateBounds() {
  const int32_t inset = (sliderStyle & kFramed) ? 2 : 0;
  const URect& f = getFrame();
  setBounds(URectCoords{inset, inset, f.width() - inset, f.height() - inset});
}

void USlider::handleRect(URectCoords& out, float position, int32_t* travel) const {
  const URect& b = getBounds();
  const int32_t ramp = isSmallRamp() ? kRampZone : 0;
  int32_t a = 0;
  if (isVertical()) {
    a = b.height() - handleSize - 2 * ramp;
    const float fa = static_cast<float>(a);
    // Vertical sliders grow upwards: position 1 is at the top unless reversed.
    const float top = isReversed() ? std::floor(fa * position) : std::floor(fa - fa * position);
    out.left = b.left;
    out.right = b.right;
    out.top = b.top + static_cast<int32_t>(top) + ramp;
    out.bottom = out.top + handleSize;
  } else {
    a = b.width() - handleSize - 2 * ramp;
    const float fa = static_cast<float>(a);
    const float left = isReversed() ? std::floor(fa - fa * position) : std::floor(fa * position);
    out.top = b.top;
    out.bottom = b.bottom;
    out.left = b.left + static_cast<int32_t>(left) + ramp;
    out.right = out.left + handleSize;
  }
  if (travel) *travel = a;
}

// Undoes handleRect for the handle's start edge. The grab offset must already include the ramp
// zone: with travel 66, a point at 50 and grab 5 + 12 give 33 / 66 = 0.5.
float USlider::positionToValue(const UPointCoords& point, int32_t travel, bool fine, float base, int32_t grab) const {
  // A slider no longer than its handle has zero or negative travel; dividing by 1 instead avoids a
  // division by zero.
  const float a = travel > 0 ? static_cast<float>(travel) : 1.0f;
  const URect& b = getBounds();
  float d = isVertical() ? 1.0f - static_cast<float>(point.y - b.top - grab) / a
                         : static_cast<float>(point.x - b.left - grab) / a;
  if (isReversed()) d = 1.0f - d;
  // Fine mode keeps a tenth of the distance from base: 0.8 against base 0.5 gives 0.53. trackDrag
  // passes false and scales by itself, because its carry has to be added first.
  if (fine) d = base + (d - base) / 10.0f;
  return std::clamp(d, 0.0f, 1.0f);
}

// Style bits are tested in the order jump, touch, ramp, so the first one set decides; without any,
// the process-wide mode applies.
int32_t USlider::clickMode(const UPointCoords& where) const {
  if (sliderStyle & kJump) return kModeJump;
  if (sliderStyle & kTouch) return kModeTouch;
  if (sliderStyle & kRamp) {
    // Only the two end zones ramp; on a 100 pixel slider a press from 12 to 87 jumps. The zones
    // depend on the kRamp style bit, so a process-wide ramp mode does not create them.
    if (isSmallRamp()) {
      const URect& b = getBounds();
      const bool middle = isVertical() ? where.y >= b.top + kRampZone && where.y < b.bottom - kRampZone
                                       : where.x >= b.left + kRampZone && where.x < b.right - kRampZone;
      if (middle) return kModeJump;
    }
    return kModeRamp;
  }
  return getSliderMode();
}

// --- Input --------------------------------------------------------------------------------------

bool USlider::mouseDown(const UPointCoords& where) {
  UValue* v = getValue();
  // A slider without an enabled value still takes the press, but edits nothing.
  if (!v || !v->isEnabled()) return true;
  // Comes before the popup and mode choices, so a click that resets the value neither opens a
  // popup nor starts a drag.
  if (resetOnClick()) return true;
  UControllerFacade* controller = UControllerFacade::get();
  const int32_t modifiers = controller ? controller->getCachedModifiers() : 0;
  const bool alt = (modifiers & UControllerFacade::kAlt) != 0;
  const URect& b = getBounds();

  if (sliderStyle & kPopup) {
    UPointCoords at = isVertical() ? UPointCoords{b.right + kPopupGap, getHeight() / 2 + b.top}
                                   : UPointCoords{getWidth() / 2 + b.left, b.bottom + kPopupBelow};
    localToScreen(at);
    // The small and reversed styles are reduced to the plain vertical or horizontal bit.
    if (popupOpener) popupOpener(this, v, isVertical() ? kVertical : kHorizontal, at);
    return true;
  }

  URectCoords handle;
  int32_t travel = 0;
  handleRect(handle, v->getNormalized(), &travel);
  bool inside = contains(handle, where);
  // Must come before any edit starts, since returning false tells the caller that the press was
  // not taken.
  if ((sliderStyle & kMouseTransparent) && !inside) return false;

  int32_t mode = clickMode(where);
  // Touch mode ignores presses beside the handle. Alt turns touch into a jump, and further down it
  // also turns a ramp into a drag.
  if (!alt && mode == kModeTouch && !inside) return true;
  if (alt && mode == kModeTouch) mode = kModeJump;

  // Inside the handle, the exact offset is kept so that picking it up does not shift it. Outside,
  // the middle is used so that a jump centres the handle: for size 16 that is 8 vertically and 7
  // horizontally.
  int32_t grab = inside ? (isVertical() ? where.y - handle.top : where.x - handle.left)
                        : (isVertical() ? handleSize / 2 : handleSize / 2 - 1);
  UPointCoords shift;
  // Relative mode treats a press beside the handle as one on its middle. With a 10 pixel handle at
  // 40 and a press at 80, the offset is 80 - 40 - 5 = 35, so the drag starts as if from 45. Both
  // coordinates get the offset, but only the one along the slider is used.
  if (mode == kModeRelative) {
    if (!inside) {
      const int32_t offset = (isVertical() ? where.y - handle.top : where.x - handle.left) - handleSize / 2;
      shift = UPointCoords{offset, offset};
      inside = true;
    }
    mode = kModeTouch;
  }
  // positionToValue does not know the ramp zones, so the grab offset carries the leading one.
  if (isSmallRamp()) grab += kRampZone;

  // Leaves before edit(true), so the edit calls stay paired when there is no controller to poll.
  if (!controller) return true;
  TrackingHold hold(*this);
  v->edit(true);
  if (!alt && mode == kModeRamp && !inside) {
    // The step's sign follows the screen, not the value: the start is the bottom of a vertical
    // slider and the left of a horizontal one. trackRamp deals with reversal.
    const bool towardsStart = isVertical() ? where.y >= handle.bottom : where.x < handle.left;
    trackRamp(hold, where, handle, grab, towardsStart ? -kRampStep : kRampStep);
  } else {
    trackDrag(hold, where, inside, travel, grab, shift);
  }
  // Also runs when the window was closed during the drag; the hold is still in scope and keeps the
  // value valid.
  v->edit(false);
  return true;
}

// Steps the value towards the mouse until the handle reaches it or carryOn fails. The first step
// comes at once because due starts at the current tick.
void USlider::trackRamp(const TrackingHold& hold, const UPointCoords& where, URectCoords handle, int32_t grab,
                        float step) {
  UControllerFacade& controller = *UControllerFacade::get();
  UValue* v = getValue();
  const bool reversed = isReversed();
  // Works in screen direction: a reversed value of 0.2 starts at 0.8. w is never read back from
  // the value, so small steps add up even where the value rounds them.
  float w = reversed ? 1.0f - v->getNormalized() : v->getNormalized();
  UPointCoords p = where;
  uint32_t due = controller.getTickCount();
  bool first = true;
  // The grab point: the handle's edge facing the start, moved in by the grab offset.
  auto reached = [&] {
    if (isVertical()) return step > 0 ? p.y > handle.bottom - grab : p.y <= handle.bottom - grab;
    return step > 0 ? p.x < handle.left + grab : p.x >= handle.left + grab;
  };
  for (;;) {
    if (reached()) break;
    const uint32_t now = controller.getTickCount();
    // The signed difference stays correct when the 32-bit tick counter wraps.
    if (static_cast<int32_t>(now - due) >= 0) {
      const bool fine = (controller.getModifierKeys() & UControllerFacade::kShift) != 0;
      w = std::clamp(w + (fine ? step : 3.0f * step), 0.0f, 1.0f);
      v->setNormalizedEx(reversed ? 1.0f - w : w, true);
      due = now + (first ? kFirstRampDelay : kRampInterval);
      first = false;
      // Taken from the value rather than from w, so the reached test sees where the handle really
      // is.
      handleRect(handle, v->getNormalized(), nullptr);
    }
    controller.poll();
    // Checked straight after polling, since events handled there may have closed the window, and
    // before the mouse is converted to slider coordinates.
    if (!hold.carryOn(controller)) break;
    p = mouseIn(*this, controller);
  }
}

// Each pass maps the mouse to a position, slows it while Shift is down, snaps it to the default
// and sends it to the value if it changed.
void USlider::trackDrag(const TrackingHold& hold, const UPointCoords& where, bool inside, int32_t travel, int32_t grab,
                        const UPointCoords& shift) {
  UControllerFacade& controller = *UControllerFacade::get();
  UValue* v = getValue();
  const UPointCoords press{where.x - shift.x, where.y - shift.y};
  float base = v->getNormalized();
  float last = base;
  bool snapping = false;
  float def = 0.0f;
  int32_t fallback = 0;
  // Snapping needs a default and a non-empty range, which also keeps the division valid: default
  // 50 in 0..200 gives 0.25.
  if (v->getDefault(fallback) && v->getMax() - v->getMin() > 0) {
    def = static_cast<float>(fallback - v->getMin()) / static_cast<float>(v->getMax() - v->getMin());
    snapping = true;
  }
  // What the fine drag carried the value away from the mouse, so releasing Shift goes on from
  // where the handle is instead of jumping back under the mouse.
  float carry = 0.0f;
  float previousRaw = 0.0f;
  bool wasFine = false;
  // A press beside the handle sets the value on the first pass. A press on it changes nothing
  // until the mouse moves along the slider, so a plain click leaves the value alone.
  bool moved = !inside;
  UPointCoords p = press;
  for (;;) {
    if (!moved) moved = isVertical() ? p.y != press.y : p.x != press.x;
    if (moved) {
      const bool fine = (controller.getModifierKeys() & UControllerFacade::kShift) != 0;
      const float raw = positionToValue(p, travel, false, base, grab);
      // Leaving the fine drag: this pass's movement counts from the point the last one ended on.
      if (wasFine && !fine) carry = last - previousRaw;
      // Must follow the carry computation, which needs the raw position of the previous pass. If a
      // fine drag ended at 0.53 with the mouse at 0.8, the carry is -0.27, and a raw 0.82 then
      // gives 0.55.
      previousRaw = raw;
      auto mapped = [&](float position) {
        const float d = position + carry;
        return std::clamp(fine ? base + (d - base) / 10.0f : d, 0.0f, 1.0f);
      };
      float t = mapped(raw);
      if (snapping) {
        // Looks one pixel further and takes the default if it lies strictly between the two
        // positions. With travel 85, pixels 42 and 43 give 0.494 and 0.506, so 0.5 could not be
        // hit without this.
        const float t2 = mapped(positionToValue(UPointCoords{p.x + 1, p.y + 1}, travel, false, base, grab));
        if ((def > t && def < t2) || (def < t && def > t2)) t = def;
      }
      // The anchor follows a normal drag and stands still while Shift is down, so fine movement is
      // measured from where Shift was pressed.
      if (!fine) base = t;
      if (t != last) {
        v->setNormalizedEx(t, true);
        last = t;
      }
      wasFine = fine;
    }
    controller.poll();
    if (!hold.carryOn(controller)) break;
    p = mouseIn(*this, controller);
    // Applies the same shift as the press point; otherwise a relative drag would jump on its first
    // movement.
    p.x -= shift.x;
    p.y -= shift.y;
  }
}

bool USlider::keyDown(const UKeyCode& key) {
  UValue* v = getValue();
  if (!v || !v->isEnabled()) return true;
  // Returning false leaves the key to others; this applies without kWantsFocus and with any
  // modifier held.
  if (!(flags & kWantsFocus) || key.modifiers != 0) return false;
  switch (key.virtualKey) {
    case UKeyCode::kSpace:
      v->asIValue()->resetToDefault();
      break;
    // End goes to the minimum and Home to the maximum. These keys and the arrows act on the value
    // itself, so a reversed slider does not swap them.
    case UKeyCode::kEnd:
      v->setValueEx(v->getMin(), true);
      break;
    case UKeyCode::kHome:
      v->setValueEx(v->getMax(), true);
      break;
    case UKeyCode::kLeftArrow:
    case UKeyCode::kDownArrow:
      v->decrement();
      break;
    case UKeyCode::kUpArrow:
    case UKeyCode::kRightArrow:
      v->increment();
      break;
    case UKeyCode::kPageUp:
      for (int32_t i = 0; i < kKeyPageSteps; ++i) v->increment();
      break;
    case UKeyCode::kPageDown:
      for (int32_t i = 0; i < kKeyPageSteps; ++i) v->decrement();
      break;
    default:
      return false;
  }
  return true;
}

void USlider::attached(UView* parent) {
  UValue* v = getValue();
  // Recorded before the base class attaches, so a paint that follows already finds the current
  // position.
  lastDrawnPosition = v && v->isEnabled() ? v->getNormalized() : -1.0f;
  UControl::attached(parent);
}

// --- Drawing ------------------------------------------------------------------------------------

bool USlider::draw(const URectCoords& update) {
  UDrawPort port(*this);
  drawTrack(port, update, false);
  UValue* v = getValue();
  if (v && v->isEnabled()) {
    URectCoords handle;
    // Uses the recorded position so that the handle lies where redraw will later look for the old
    // one. The value is the fallback when it was enabled after -1 had been recorded.
    handleRect(handle, lastDrawnPosition < 0 ? v->getNormalized() : lastDrawnPosition, nullptr);
    drawHandle(port, handle, false);
  }
  return true;
}

bool USlider::drawBackground(const URectCoords& update) {
  (void)update;
  // Without a frame nothing is painted here, as drawTrack fills the background itself.
  if (!(sliderStyle & kFramed)) return true;
  UDrawPort port(*this);
  if (const UBrush* back = getBackground()) {
    port.setBrush(*back);
    port.fillRect(URectCoords{0, 0, getFrame().width(), getFrame().height()});
  }
  if (UScheme* scheme = getScheme()) scheme->drawFrame(port, URectCoords{0, 0, getFrame().width(), getFrame().height()}, false);
  return true;
}

// Repaints after a change by touching only what differs. When drawing is deferred, it records the
// new position and leaves the painting to a later draw.
void USlider::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  UValue* v = getValue();
  const bool enabled = v && v->isEnabled();
  const float now = enabled ? v->getNormalized() : -1.0f;
  if (isDrawDeferred()) {
    lastDrawnPosition = now;
    invalidate(rect);
    return;
  }
  UDrawPort port(*this);
  if (!enabled) {
    lastDrawnPosition = -1.0f;
    drawTrack(port, rect, false);
    return;
  }
  URectCoords fresh;
  handleRect(fresh, now, nullptr);
  if (!(sliderStyle & kPopup) && lastDrawnPosition >= 0) {
    URectCoords old;
    handleRect(old, lastDrawnPosition, nullptr);
    if (old.left != fresh.left || old.top != fresh.top) {
      // The part of the old handle the new one leaves bare.
      URectCoords bare = old;
      if (isVertical()) {
        if (fresh.top > old.top) bare.bottom = std::min(old.bottom, fresh.top);
        else bare.top = std::max(old.top, fresh.bottom);
      } else {
        if (fresh.left > old.left) bare.right = std::min(old.right, fresh.left);
        else bare.left = std::max(old.left, fresh.right);
      }
      if (!isEmpty(bare)) drawTrack(port, bare, false);
    }
  }
  // The popup look has a bar reaching up to the handle, so a move changes more than the handle's
  // surroundings and the whole track is painted again.
  if (sliderStyle & kPopup) drawTrack(port, rect, false);
  drawHandle(port, fresh, false);
  // Set last, because the comparison above needs the previous position.
  lastDrawnPosition = now;
}

void USlider::drawTrack(UDrawDevice& port, const URectCoords& rect, bool force) {
  (void)force;
  UScheme* scheme = getScheme();
  const URect& b = getBounds();
  if (sliderStyle & kPopup) {
    port.setPen(UPen(scheme ? scheme->getColor(UScheme::kDataFieldBack) : UColor::named(UColor::kWhite)));
    port.frameRect(URectCoords{0, 0, getFrame().width(), getFrame().height()});
    fillWith(port, b, schemeColorOr(scheme, "valuebarback", 15));
    return;
  }
  if (const UBrush* back = getBackground()) {
    port.setBrush(*back);
  } else {
    port.setBrush(scheme ? scheme->getBrush(UScheme::kButtonFace) : UBrush(UColor::named(UColor::kGray80)));
  }
  if (sliderStyle & kVolume) {
    port.fillRect(rect);
    // The volume groove is a wedge: along the bottom, up the right side, then a sloping edge back
    // to the lower left corner. Bounds of 100 by 16 give 3, 1, 97, 13.
    const URectCoords w{b.left + 3, b.top + 2 - 1, b.right - 3, b.bottom - 2 - 1};
    port.setPen(UPen(UColor::named(UColor::kWhite)));
    port.moveTo(UPointCoords{w.left, w.bottom});
    port.lineTo(UPointCoords{w.right, w.bottom});
    port.lineTo(UPointCoords{w.right, w.top});
    port.setPen(UPen(UColor::named(UColor::kGray80)));
    port.lineTo(UPointCoords{w.left, w.bottom});
    return;
  }
  // redraw may ask for just a bared strip, while groove and arrows are drawn at full size; the
  // clip keeps them off the rest.
  port.setClipRect(rect);
  port.fillRect(rect);
  const int32_t ramp = isSmallRamp() ? kRampZone / 2 : 0;
  URectCoords groove = isVertical()
                           ? URectCoords{b.left + b.width() / 2 - 1, b.top + handleSize / 2 + ramp,
                                         b.right - (b.width() / 2 - 1), b.bottom - handleSize / 2 - 1 - ramp}
                           : URectCoords{b.left + handleSize / 2 + ramp, b.top + b.height() / 2 - 1,
                                         b.right - handleSize / 2 - 1 - ramp, b.bottom - (b.height() / 2 - 1)};
  if (scheme && !isEmpty(groove)) scheme->drawBevel(port, groove, false);
  if (isSmallRamp()) {
    int32_t h = 0, l = 0, s = 0;
    const UBrush* back = getBackground();
    (back ? back->getColor() : UColor::named(UColor::kGray80)).getHls(h, l, s);
    // Picks the arrow colour that contrasts with the background's lightness.
    const UColor arrow = UColor::named(l < 128 ? UColor::kWhite : UColor::kBlack);
    port.setPen(UPen(arrow));
    port.setBrush(UBrush(arrow));
    const int32_t cross = isVertical() ? b.width() : b.height();
    // At least 1, so a slider under 5 pixels across still gets arrows.
    const int32_t size = std::max(1, cross / 5);
    for (int32_t end = 0; end < 2; ++end) {
      UPolygon triangle;
      if (isVertical()) {
        const int32_t cx = b.left + b.width() / 2;
        const int32_t cy = end == 0 ? b.top + kRampZone / 2 : b.bottom - kRampZone / 2;
        // The sign turns the arrow outwards: with size 4, the first end has its base at cy + 2 and
        // its apex at cy - 2, so it points up.
        const int32_t tip = end == 0 ? -size : size;
        triangle.setStartPoint(UPointCoords{cx - size, cy - tip / 2});
        triangle.addPoint(UPointCoords{cx + size, cy - tip / 2});
        triangle.addPoint(UPointCoords{cx, cy + tip / 2});
      } else {
        const int32_t cy = b.top + b.height() / 2;
        const int32_t cx = end == 0 ? b.left + kRampZone / 2 : b.right - kRampZone / 2;
        const int32_t tip = end == 0 ? -size : size;
        triangle.setStartPoint(UPointCoords{cx - tip / 2, cy - size});
        triangle.addPoint(UPointCoords{cx - tip / 2, cy + size});
        triangle.addPoint(UPointCoords{cx + tip / 2, cy});
      }
      port.fillPolygon(triangle);
      port.framePolygon(triangle);
    }
  }
  // Widens the clip to the whole frame again, since callers go on to draw the handle through the
  // same port.
  port.setClipRect(URectCoords{0, 0, getFrame().width(), getFrame().height()});
}

void USlider::drawHandle(UDrawDevice& port, const URectCoords& r, bool force) {
  (void)force;
  UScheme* scheme = getScheme();
  const URect& b = getBounds();
  if (sliderStyle & kPopup) {
    // The bar fills from the start of the slider to the handle: below it when vertical, left of it
    // when horizontal.
    const URectCoords bar = isVertical() ? URectCoords{b.left, r.bottom, b.right, b.bottom}
                                         : URectCoords{b.left, b.top, r.left, b.bottom};
    if (!isEmpty(bar)) fillWith(port, bar, schemeColorOr(scheme, "valuebar", 15));
    fillWith(port, r, schemeColorOr(scheme, "valuebarhandle", 15));
    return;
  }
  if (scheme) {
    port.setBrush(scheme->getBrush(UScheme::kButtonFace));
    port.fillRect(r);
    scheme->drawElement(port, r, 4, nullptr);
  }
  if ((sliderStyle & kVolume) || !scheme) return;
  const URectCoords in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  // Grip marks come as two adjacent lines every 3 pixels. Handle size 16 gives 4 pairs spanning 11
  // pixels, size 10 gives 2 pairs spanning 5; the span is used to centre them.
  const int32_t pairs = (handleSize - 2) / 3;
  const int32_t span = (pairs - 1) * 3 + 2;
  for (int32_t i = 0; i < pairs; ++i) {
    if (isVertical()) {
      const int32_t y = in.top + (in.bottom - in.top - span) / 2 + i * 3;
      port.setPen(scheme->getPen(UScheme::kButtonBottom));
      port.moveTo(UPointCoords{in.left, y});
      port.lineTo(UPointCoords{in.right, y});
      port.setPen(scheme->getPen(UScheme::kButtonTop2));
      port.moveTo(UPointCoords{in.left, y + 1});
      port.lineTo(UPointCoords{in.right, y + 1});
    } else {
      const int32_t x = in.left + (in.right - in.left - span) / 2 + i * 3;
      port.setPen(scheme->getPen(UScheme::kButtonBottom));
      port.moveTo(UPointCoords{x, in.top});
      port.lineTo(UPointCoords{x, in.bottom});
      port.setPen(scheme->getPen(UScheme::kButtonTop2));
      port.moveTo(UPointCoords{x + 1, in.top});
      port.lineTo(UPointCoords{x + 1, in.bottom});
    }
  }
}

// --- URibbonSlider ------------------------------------------------------------------------------

URibbonSlider::URibbonSlider(const URectCoords& frame, int32_t style, UValue* value, UFilmStrip* strip,
                             int32_t repeatCount, UBitmap* handle)
    : USlider(frame, style, value), strip(strip), handleBitmap(handle), repeatCount(repeatCount) {
  // Takes a reference on each image for the destructor to release; either may be null. The handle
  // size stays the one USlider chose, whatever the bitmap measures.
  if (strip) strip->addRef();
  if (handleBitmap) handleBitmap->addRef();
}

URibbonSlider::URibbonSlider(const URibbonSlider& other)
    : USlider(other), strip(other.strip), handleBitmap(other.handleBitmap), repeatCount(other.repeatCount) {
  // The copy needs references of its own, as both destructors release.
  if (strip) strip->addRef();
  if (handleBitmap) handleBitmap->addRef();
}

URibbonSlider::~URibbonSlider() {
  if (handleBitmap) handleBitmap->release();
  if (strip) strip->release();
}

// Ignores the rectangle and draws the whole frame of the strip, even when only a bared strip was
// asked for.
void URibbonSlider::drawTrack(UDrawDevice& port, const URectCoords& rect, bool force) {
  (void)rect;
  (void)force;
  if (!strip) return;
  const UValue* v = getValue();
  float x = v ? const_cast<UValue*>(v)->getNormalized() : 0.0f;
  // Only the fraction picks the frame: with 4 repeats, 0.6 becomes 2.4 and then 0.4. Position 1.0
  // wraps to 0, so the end shows the first frame again. A count of 0 or less runs the strip once.
  if (repeatCount > 0) x = std::fmod(x * static_cast<float>(repeatCount), 1.0f);
  strip->drawFrameForValue(port, UPointCoords{0, 0}, x);
}

void URibbonSlider::drawHandle(UDrawDevice& port, const URectCoords& r, bool force) {
  (void)force;
  if (handleBitmap) port.drawBitmapAt(handleBitmap, UPointCoords{r.left, r.top}, UBitmap::kModeNormal);
}
