/*
 * Draws rotary controls and turns mouse drags into value changes. Painting maps the value's
 * normalized position to a point with valueToPoint, then calls the virtual drawBody and
 * drawIndicator, in that order because the indicator lies on top; the bitmap and film strip knobs
 * replace those two steps. A press opens the popup slider or enters track, a loop that polls the
 * mouse and maps points back with pointToValue or, in linear mode, counts pixels. The drag mode is
 * one variable shared by all knobs and read when a drag starts.
 */
#include "framework/ui/windows/controls/UKnob.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/windows/controls/UPopupSlider.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/UWindowHold.h"
#include "platform/ui/Window.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kTravel = 3.0f * kPi / 2.0f;  // 270 degrees
constexpr float kStartAngle = 5.0f * kPi / 4.0f;  // lower left
constexpr int32_t kGrayPen = 9;
constexpr int32_t kWhite = 1;
constexpr int32_t kPenWidth = 3;
constexpr int32_t kValueFont = 5;
constexpr int32_t kVerticalPopup = 1;
constexpr float kDeadZoneJump = 0.5f;

int16_t knobMode = UKnob::kCircular;

struct ModeName {
  const char* text;
  const char* skinName;
};
// Indexed by the Mode enum, so the rows must keep its order. Skin names are compared letter for
// letter, so skins depend on this exact spelling.
constexpr ModeName kModeNames[UKnob::kModeCount] = {
    {"Circular", "circular"}, {"Relative Circular", "relativ-circular"}, {"Linear", "linear"}};

UPen knobPen() {
  UPen pen(kGrayPen);
  pen.setWidth(kPenWidth);
  pen.setFlag(true);
  return pen;
}

}  // namespace

// --- UKnob -----------------------------------------------------------------------------------------

UKnob::UKnob() = default;

UKnob::UKnob(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum)
    : UControl(frame, nullptr, initial, minimum, maximum), radius(frame.width() / 2), knobStyle(style) {}

UKnob::UKnob(const URectCoords& frame, int32_t style, UValue* value)
    : UControl(frame, nullptr, value), radius(frame.width() / 2), knobStyle(style) {}

void UKnob::setKnobMode(int16_t mode) { knobMode = mode; }
int16_t UKnob::getKnobMode() { return knobMode; }

const char* UKnob::knobModeText(int16_t mode) {
  return mode >= 0 && mode < kModeCount ? kModeNames[mode].text : nullptr;
}

bool UKnob::knobModeFromSkinName(const char* name, int16_t& mode) {
  if (!name) return false;
  for (int16_t i = 0; i < kModeCount; ++i) {
    if (std::strcmp(name, kModeNames[i].skinName) == 0) {
      mode = i;
      return true;
    }
  }
  return false;
}

// theta runs clockwise from the top, hence sine for x and minus cosine for y, which grows
// downward. With radius 20, position 0 lies at 225 degrees and gives (6, 34); position 0.5 reaches
// 360 degrees and gives (20, 0).
UPointCoords UKnob::valueToPoint(float position) const {
  const float theta = (knobStyle & kAlphaDial) ? position * kTwoPi + kPi : position * kTravel + kStartAngle;
  const float r = static_cast<float>(radius);
  return UPointCoords{static_cast<int32_t>(r + r * std::sin(theta) + 0.5f),
                      static_cast<int32_t>(r - r * std::cos(theta) + 0.5f)};
}

// Only the angle counts, not the distance from the centre. a runs counterclockwise from the right;
// atan covers just half a circle, so points below the centre get another half turn.
float UKnob::pointToValue(const UPointCoords& point) const {
  const float dx = static_cast<float>(point.x - radius);
  const float dy = static_cast<float>(radius - point.y);
  float a = 0.0f;
  // A dy of zero cannot be a divisor. The centre itself counts as left of it and gives about
  // 0.167, or 0.25 on an alpha dial.
  if (dy != 0.0f) {
    a = -std::atan(dx / dy) + kPi / 2.0f;
    if (dy < 0.0f) a += kPi;
  } else {
    a = dx > 0.0f ? 0.0f : kPi;
  }
  const float d = a / kTwoPi;
  if (knobStyle & kAlphaDial) return d >= 0.75f ? 1.0f - (d - 0.75f) : 1.0f - (d + 0.25f);
  // The gap spans d from 0.625 (lower left) to 0.875 (lower right); the other three quarters are
  // stretched by 4/3 to the whole range. The top, d = 0.25, gives 1 - 0.375 * 4/3 = 0.5. Two
  // formulas are needed because d wraps from 1 to 0 at the right.
  if (d > 0.625f && d < 0.875f) return d < 0.75f ? 0.0f : 1.0f;
  return d >= 0.875f ? 1.0f - (d - 0.875f) * (4.0f / 3.0f) : 1.0f - (d + 0.125f) * (4.0f / 3.0f);
}

bool UKnob::containsPoint(const UPointCoords& where) const {
  const URect& b = getBounds();
  const int64_t cx2 = b.width();  // twice the centre, so odd sizes stay exact
  const int64_t cy2 = b.height();
  // Doubled offsets are compared with the full width, the doubled radius. At 41 by 41 the point
  // (0, 20) gives 1681 + 1 against 1681 and is outside; (1, 20) gives 1522 and is inside.
  const int64_t dx2 = 2 * int64_t{where.x} - cx2;
  const int64_t dy2 = 2 * int64_t{where.y} - cy2;
  return dx2 * dx2 + dy2 * dy2 <= cx2 * cx2;
}

void UKnob::drawLine(UDrawDevice& port, const UPointCoords& point) {
  port.setPen(knobPen());
  port.moveTo(UPointCoords{getWidth() / 2, getHeight() / 2});
  port.lineTo(point);
}

void UKnob::eraseIndicator(UDrawDevice& port, bool force) { drawBody(port, force); }

void UKnob::drawBody(UDrawDevice& port, bool force) {
  (void)force;
  port.setPen(knobPen());
  port.frameEllipse(URectCoords{1, 1, getWidth() - 1, getHeight() - 1});
}

void UKnob::drawIndicator(UDrawDevice& port, const UPointCoords& point, int32_t unused) {
  (void)unused;
  drawLine(port, point);
  rememberIndicator(point);
}

bool UKnob::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  const UPointCoords point = valueToPoint(getValue() ? getValue()->getNormalized() : 0.0f);
  drawBody(port, false);
  drawIndicator(port, point, 0);
  return true;
}

void UKnob::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  invalidate(rect);
  if (isDrawDeferred()) return;
  // Only what was invalidated is painted, at once.
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

bool UKnob::mouseDown(const UPointCoords& where) {
  if (resetOnClick()) return true;
  UControllerFacade* controller = UControllerFacade::get();
  const int32_t modifiers = controller ? controller->getCachedModifiers() : 0;
  const bool leftButton = controller && controller->getMouseEventButtons() == UControllerFacade::kPrimaryButton;
  // The style bit works with any modifiers, but the shortcut needs Alt alone: Alt with Shift falls
  // through to track, which reads both keys again.
  if (((knobStyle & kPopupSlider) && leftButton) || modifiers == UControllerFacade::kAlt) {
    UPointCoords anchor{getWidth() + 1, getHeight() / 2 + getBounds().top};
    localToScreen(anchor);
    openPopupSlider(this, anchor, getValue(), kVerticalPopup);
    return true;
  }
  track(where);
  return true;
}

void UKnob::track(const UPointCoords& where) {
  UValue* value = getValue();
  if (!value) return;
  // Held for the loop: a window that closes under the drag must not free the knob or its value.
  addRef();
  value->addRef();
  UWindowHold window(controls::windowOf(*this));
  value->beginEdit();

  UControllerFacade* controller = UControllerFacade::get();
  const int32_t modifiers = controller ? controller->getCachedModifiers() : 0;
  const bool shift = (modifiers & UControllerFacade::kShift) != 0;
  bool linear = knobMode == kLinear;
  bool relative = knobMode == kRelativeCircular;
  // Alt turns either circular mode into linear, and linear into plain circular. Without Alt, Shift
  // swaps the two circular modes; in a linear drag it selects the finer scale.
  if (modifiers & UControllerFacade::kAlt)
    linear = !linear;
  else if (shift)
    relative = knobMode == kCircular;
  if (knobStyle & kAlphaDial) linear = false;

  const float start = value->getNormalized();
  float last = start;
  bool fine = shift;
  float scale = fine ? kFineLinearScale : kLinearScale;
  float base = start;
  UPointCoords anchor = where;
  // The last position the drag followed, kept for the dead zone test below. A plain circular drag
  // starts at the pressed point, a relative one at the present value.
  float reference = relative ? start : pointToValue(where);
  bool firstPass = true;
  float cosDelta = 1.0f, sinDelta = 0.0f;
  UPointCoords previous{-1, -1};

  while (controller && controller->poll() && window.alive() && getMouseButtons() != 0) {
    const UPointCoords p = getMousePosition();
    // A resting pointer skips the whole pass, so a change of Shift takes effect only with the next
    // movement.
    if (p.x == previous.x && p.y == previous.y) continue;
    previous = p;
    float t = last;
    if (linear) {
      const bool nowFine = (controller->getCachedModifiers() & UControllerFacade::kShift) != 0;
      // A new scale measures afresh from the present value and point; otherwise the distance
      // already covered would be rescaled and the value would jump.
      if (nowFine != fine) {
        fine = nowFine;
        scale = fine ? kFineLinearScale : kLinearScale;
        base = last;
        anchor = p;
      }
      // From 0.25, moving 30 pixels right and 10 up gives 40 / 200 + 0.25 = 0.45.
      t = static_cast<float>((p.x - anchor.x) + (anchor.y - p.y)) * scale + base;
    } else {
      if (relative && firstPass) {
        // The first pass leaves the value alone and measures the angle from the pointer (m) to the
        // indicator (k), with y turned upward. Later points are turned by that angle.
        const float r = static_cast<float>(radius);
        const float m = std::atan2(r - static_cast<float>(p.y), static_cast<float>(p.x) - r);
        const UPointCoords q = valueToPoint(last);
        const float k = std::atan2(r - static_cast<float>(q.y), static_cast<float>(q.x) - r);
        cosDelta = std::cos(k - m);
        sinDelta = std::sin(k - m);
      } else if (relative) {
        const float x = static_cast<float>(p.x - radius);
        const float y = static_cast<float>(radius - p.y);
        const float r = static_cast<float>(radius);
        // If the knob stood at the top, 0.5, and was grabbed at the right, k - m is 90 degrees.
        // Moving the pointer 45 degrees clockwise then gives 0.5 + 45 / 270, about 0.667.
        const UPointCoords turned{static_cast<int32_t>(r + x * cosDelta - y * sinDelta),
                                  static_cast<int32_t>(r - (x * sinDelta + y * cosDelta))};
        t = pointToValue(turned);
      } else {
        t = pointToValue(p);
      }
      firstPass = false;
      // An alpha dial skips this and runs on from 1 to 0. Otherwise a step from 0.95 to 0.1
      // exceeds half the range and gives 1; reference stays at 0.95, so the value follows again
      // once the pointer is back at, say, 0.5.
      if (!(knobStyle & kAlphaDial)) {
        // Across the dead zone at the bottom the value stays at the end it passed.
        if (reference - t > kDeadZoneJump)
          t = 1.0f;
        else if (t - reference > kDeadZoneJump)
          t = 0.0f;
        else
          reference = t;
      }
    }
    if (t != last) {
      value->setNormalizedEx(t, true);
      last = t;
    }
  }

  // Closes the edit even when the loop never ran. The knob's own release comes last because it may
  // free the knob, so no member may be used after it.
  value->endEdit();
  value->release();
  release();
}

// --- UBitmapKnob -----------------------------------------------------------------------------------

UBitmapKnob::UBitmapKnob(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                         UBitmap* handle, UBitmap* background, const UPointCoords& offset)
    : UKnob(frame, style, initial, minimum, maximum), backgroundBitmap(background) {
  setUp(handle, offset);
}

UBitmapKnob::UBitmapKnob(const URectCoords& frame, int32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                         const UPointCoords& offset)
    : UKnob(frame, style, value), backgroundBitmap(background) {
  if (backgroundBitmap) backgroundBitmap->addRef();
  setUp(handle, offset);
}

void UBitmapKnob::setUp(UBitmap* handle, const UPointCoords& offset) {
  handleBitmap = handle;
  backgroundOffset = offset;
  if (!handleBitmap) return;
  // valueToPoint now gives the handle's upper left corner. A 10 pixel handle on a 40 pixel knob
  // gives radius 15, so its left edge stays within 0 to 30. A handle as wide as the knob gives 0
  // and turns in place.
  setRadius((getFrame().width() - handleBitmap->getWidth()) / 2);
  // If this allocation fails, drawIndicator falls back to the unturned handle.
  if (getKnobStyle() & kRotateHandle)
    rotationBitmap =
        new (std::nothrow) UDIBitmap(UPointCoords{handleBitmap->getWidth(), handleBitmap->getHeight()}, 24, nullptr);
}

UBitmapKnob::UBitmapKnob(const UBitmapKnob& other)
    : UKnob(other),
      rotationBitmap(other.rotationBitmap),
      handleBitmap(other.handleBitmap),
      backgroundBitmap(other.backgroundBitmap),
      backgroundOffset(other.backgroundOffset),
      skipsBackground(other.skipsBackground) {
  // The handle gets no reference and must outlive each copy. Sharing the rotation bitmap works
  // because drawIndicator refills it before use.
  if (rotationBitmap) rotationBitmap->addRef();
  if (backgroundBitmap) backgroundBitmap->addRef();
}

UBitmapKnob::~UBitmapKnob() {
  if (rotationBitmap) rotationBitmap->release();
  if (backgroundBitmap) backgroundBitmap->release();
}

float UBitmapKnob::handleAngle(int32_t value, int32_t minimum, int32_t maximum) {
  // An empty range has no travel to divide: the handle rests where the minimum would put it.
  if (maximum == minimum) return kStartAngle;
  // In 0..100 the value 50 gives 135 + 225 = 360 degrees, straight up, as valueToPoint does for
  // 0.5.
  const float perStep = kTravel / static_cast<float>(maximum - minimum);
  return static_cast<float>(value - minimum) * perStep + kStartAngle;
}

void UBitmapKnob::drawBackgroundSection(UDrawDevice& port, const URectCoords& rect) {
  if (!backgroundBitmap) return;
  // With offset (100, 50) the local rectangle 0, 0, 40, 40 is taken from 100, 50, 140, 90, at the
  // same size.
  const URectCoords source{rect.left + backgroundOffset.x, rect.top + backgroundOffset.y,
                           rect.right + backgroundOffset.x, rect.bottom + backgroundOffset.y};
  port.drawBitmap(backgroundBitmap, source, rect, UBitmap::kModeNormal);
}

void UBitmapKnob::eraseIndicator(UDrawDevice& port, bool force) {
  const UPointCoords& last = getLastIndicator();
  // An x of -1 is what lastIndicator starts with: no handle has been drawn yet, so there is no
  // patch to restore and the whole body is drawn.
  if (!handleBitmap || last.x == -1) {
    drawBody(port, force);
    return;
  }
  if (skipsBackground && !force) return;
  drawBackgroundSection(port, URectCoords{last.x, last.y, last.x + handleBitmap->getWidth() + 1,
                                          last.y + handleBitmap->getHeight() + 1});
}

void UBitmapKnob::drawBody(UDrawDevice& port, bool force) {
  if (skipsBackground && !force) return;
  drawBackgroundSection(port, URectCoords{0, 0, getWidth(), getHeight()});
}

void UBitmapKnob::drawIndicator(UDrawDevice& port, const UPointCoords& point, int32_t unused) {
  if (!handleBitmap) {
    UKnob::drawIndicator(port, point, unused);
  } else {
    UValue* value = getValue();
    if ((getKnobStyle() & kRotateHandle) && rotationBitmap && value) {
      const float angle = handleAngle(value->getValue(), value->getMin(), value->getMax());
      // The bitmap still holds the previous drawing, so it is filled first. White is also its
      // transparent colour, so the fill left around the turned handle does not show.
      rotationBitmap->fill(UColor::named(kWhite));
      const URectCoords whole{0, 0, handleBitmap->getWidth(), handleBitmap->getHeight()};
      UDIBitmap source(UPointCoords{whole.right, whole.bottom}, 24, nullptr);
      source.copyFromBitmap(*handleBitmap, whole, whole);
      UDIBitmap::rotate(*rotationBitmap, source, angle);
      rotationBitmap->setTransparentColor(UColor::named(kWhite));
      port.drawBitmapAt(rotationBitmap, point, UBitmap::kModeKeyed);
    } else {
      port.drawBitmapAt(handleBitmap, point, UBitmap::kModeKeyed);
    }
    rememberIndicator(point);
  }
  if (!(getKnobStyle() & kShowValue)) return;
  UValue* value = getValue();
  UScheme* scheme = getScheme();
  if (!value || !scheme) return;
  CmStr text;
  value->toDisplayString(text);
  UFont font = scheme->getFont(kValueFont);
  font.setColor(UColor::named(kWhite));
  port.setFont(font);
  port.drawTextInRect(text.text(), URectCoords{2, 1, getWidth(), getHeight()}, 0, 0);
}

// --- UAnimatedKnob ---------------------------------------------------------------------------------

UAnimatedKnob::UAnimatedKnob(const URectCoords& frame, int32_t style, UValue* value, UFilmStrip* strip)
    : UKnob(frame, style, value), filmStrip(strip) {
  if (filmStrip) filmStrip->addRef();
}

UAnimatedKnob::UAnimatedKnob(const UAnimatedKnob& other) : UKnob(other), filmStrip(other.filmStrip) {
  if (filmStrip) filmStrip->addRef();
}

UAnimatedKnob::~UAnimatedKnob() {
  if (filmStrip) filmStrip->release();
}

void UAnimatedKnob::eraseIndicator(UDrawDevice& port, bool force) {
  (void)port;
  (void)force;
}

void UAnimatedKnob::drawBody(UDrawDevice& port, bool force) {
  (void)port;
  (void)force;
}

// The frame follows the normalized value, so the point is ignored and not remembered. Without a
// strip or a value nothing is painted, since drawBody is empty too.
void UAnimatedKnob::drawIndicator(UDrawDevice& port, const UPointCoords& point, int32_t unused) {
  (void)point;
  (void)unused;
  UValue* value = getValue();
  if (filmStrip && value) filmStrip->drawFrameForValue(port, UPointCoords{0, 0}, value->getNormalized());
}
