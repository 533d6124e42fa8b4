/*
 * Puts a native scroll bar window on a value and turns its notifications and the wheel into
 * changes of that value. attached creates the native window and detached destroys it; in between,
 * syncScrollInfo copies range, page and position to it whenever the value changes. Input returns
 * through handleMessage, either to scrollNotification or to wheelBar. The kScrolling flag spans
 * one gesture, from its first notification to the end-of-scroll code, so the window hears one
 * start and one "ScrollDone".
 */
#include "framework/ui/windows/controls/UScrollBar.h"

#include <algorithm>
#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UBitmapScrollBar.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"


namespace ui = plat::ui;

namespace {

constexpr int32_t kVerticalAxis = 1;
// Ranges up to this step one unit per notch; larger ones glide by a share of the range.
constexpr int64_t kSteppedRange = 149;
constexpr float kGlidePerNotch = 0.01f;
// The steps of a value that is no scroll value.
constexpr int32_t kPlainLineStep = 1;
constexpr int32_t kPlainPageStep = 5;

UScrollValue* scrollValueOf(UValue* value) {
  // Null for a plain value as well as for no value; callers then use a page of 1 and the plain
  // steps.
  return value && value->isKindOf("UScrollValue") ? static_cast<UScrollValue*>(value) : nullptr;
}

// The frame with its thickness set to the scheme's bar width.
URect barFrame(const URectCoords& frame, int32_t orientation) {
  // The left or top edge stays and the opposite one moves: at a scheme width of 16, a vertical bar
  // framed from 100 to 130 ends at 116.
  URect r(frame);
  UScheme* scheme = UScheme::getCurrent();
  const int32_t thickness = scheme ? scheme->getMetric(UScheme::kScrollbarWidth) : r.width();
  if (orientation == UScrollBar::kVertical)
    r.right = r.left + thickness;
  else
    r.bottom = r.top + thickness;
  return r;
}

// An active skin with scroll-bar bitmaps draws its own bars unless it asks for native ones.
UView* makeBar(const URectCoords& frame, int32_t style, UValue* value, const char*) {
  if (UView* skinned = UBitmapScrollBar::createSkinned(frame, style, value)) return skinned;
  return new (std::nothrow) UScrollBar(frame, style == UScrollBar::kVertical ? 1 : 0, value);
}

// Linked into every program that has scroll bars, so the factory can make them.
const bool registered = (UScrollBar::registerControlKind(), true);

}  // namespace

void UScrollBar::registerControlKind() { UScheme::setControlCreator(UScheme::kScrollBar, &makeBar); }

UScrollBar::UScrollBar() = default;

UScrollBar::UScrollBar(const URectCoords& frame, int32_t kind, UValue* given)
    : UDialogControl(barFrame(frame, kind), "", given), orientation(kind == kVertical ? kVertical : kHorizontal) {
  (void)registered;
  // A given value needs nothing more. If the allocation below fails the bar has no value, which is
  // why the other methods test for null.
  if (given) return;
  // The bar keeps the only reference to the value it makes.
  if (UScrollValue* own = new (std::nothrow) UScrollValue) {
    setValue(own);
    own->release();
  }
}

UScrollBar::UScrollBar(const UScrollBar& other) : UDialogControl(other), orientation(other.orientation) {
  // A copy made in the middle of a drag is not part of that gesture and announces its own start.
  flags &= ~kScrolling;
}

UScrollBar::~UScrollBar() {
  // detached empties the handle, so this acts on a bar that still has its native window and cannot
  // destroy one twice.
  if (getNativeWindow()) ui::destroyWindow(getNativeWindow());
}

void UScrollBar::attached(UView* parent) {
  UDialogControl::attached(parent);
  UWindow* window = controls::windowOf(*this);
  // The native bar needs a parent handle; without one nothing is made until the view is attached
  // again. The last test prevents a second native window.
  if (!window || !window->getHandle() || getNativeWindow()) return;
  UPointCoords at{0, 0};
  // The native child is placed relative to the window, while the bar's frame is relative to its
  // parent view.
  localToWindow(at);
  const uint32_t style = ui::WS_CHILD | ui::WS_VISIBLE | (isVertical() ? ui::SBS_VERT : ui::SBS_HORZ);
  const ui::Hwnd bar =
      ui::createWindowEx(0, "SCROLLBAR", "", style, at.x, at.y, getWidth(), getHeight(), window->getHandle());
  if (!bar) return;
  // Cast to CmObject before it becomes an integer: a reader must cast back to exactly that type,
  // since a base pointer may differ from the object's own address.
  ui::setWindowLong(bar, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(static_cast<CmObject*>(this)));
  setNativeWindow(bar);
  syncScrollInfo();
}

void UScrollBar::detached(UView* parent) {
  if (getNativeWindow()) {
    // Destroying a window sends it messages, so the pointer to this object is cleared first.
    ui::setWindowLong(getNativeWindow(), ui::GWL_USERDATA, 0);
    ui::destroyWindow(getNativeWindow());
    setNativeWindow(ui::Hwnd());
  }
  UDialogControl::detached(parent);
}

void UScrollBar::update(CmObject* changedObject, int32_t code) {
  // A value being destroyed goes to the base class and must not be read for its range.
  if (code == kDestroyed || !changedObject || changedObject != getValue()) {
    UDialogControl::update(changedObject, code);
    return;
  }
  if (getNativeWindow()) syncScrollInfo();
}

void UScrollBar::syncScrollInfo() {
  const ui::Hwnd bar = getNativeWindow();
  UValue* value = getValue();
  if (!bar || !value) return;
  const UScrollValue* scroll = scrollValueOf(value);
  const int32_t page = scroll ? scroll->getPageSize() : 1;
  ui::ScrollInfo info;
  info.fMask = ui::SIF_RANGE | ui::SIF_PAGE | ui::SIF_POS | ui::SIF_DISABLENOSCROLL;
  info.nMin = value->getMin();
  // Windows lets the thumb reach nMax - nPage + 1. With a maximum of 100 and a page of 20, nMax is
  // 119 and the last position is again 100.
  info.nMax = value->getMax() + page - 1;
  info.nPos = value->getValue();
  // A negative page would turn into a huge unsigned number.
  info.nPage = static_cast<uint32_t>(std::max(page, 0));
  info.nTrackPos = 0;
  // No redraw yet: the enabled state may still change, and the invalidate and update at the end
  // paint both at once.
  ui::setScrollInfo(bar, ui::SB_CTL, info, false);
  // Subtracted in 64 bits, because the span of two 32-bit limits can overflow 32.
  if (int64_t{value->getMax()} - value->getMin() > 0) {
    ui::enableScrollBar(bar, ui::SB_CTL, ui::ESB_ENABLE_BOTH);
    ui::enableWindow(bar, true);
  } else {
    ui::enableScrollBar(bar, ui::SB_CTL, ui::ESB_DISABLE_BOTH);
  }
  ui::invalidateRect(bar, nullptr, false);
  ui::updateWindow(bar);
}

// The native window paints itself and handles its own mouse and keys, so these overrides do
// nothing beyond answering.
bool UScrollBar::mouseDown(const UPointCoords&) { return true; }
bool UScrollBar::drawBackground(const URectCoords&) { return true; }
void UScrollBar::activate(bool) {}
bool UScrollBar::keyDown(const UKeyCode&) { return true; }
bool UScrollBar::keyUp(const UKeyCode&) { return true; }

int32_t UScrollBar::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) return wheelBar(message);
  if (message.isMessage("NativeScroll")) {
    scrollNotification(static_cast<int32_t>(message.getInt("Code")));
    return 1;
  }
  return UDialogControl::handleMessage(message);
}

void UScrollBar::scrollNotification(int32_t code) {
  UWindow* window = controls::windowOf(*this);
  UValue* value = getValue();
  if (!window || !value) return;
  // The window and the bar stay alive through what the messages below may do.
  window->addRef();
  addRef();
  // First notification of a gesture: the window is told, and the nearest enclosing UBaseView that
  // has a controller takes the focus. Later ones skip this until the flag is cleared.
  if (!isScrolling()) {
    FMessage start(isVertical() ? "VerticalScroll" : "HorizontalScroll");
    window->handleMessage(start);
    for (UView* v = getParent(); v; v = v->getParent()) {
      if (!v->isKindOf("UBaseView")) continue;
      auto* base = static_cast<UBaseView*>(v);
      if (!base->getController()) continue;
      base->takeControllerFocus();
      break;
    }
    setFlag(kScrolling, true);
  }
  const UScrollValue* scroll = scrollValueOf(value);
  const int32_t current = value->getValue();
  // Held in 64 bits so that a step added near the integer limits cannot wrap before the clamp.
  int64_t position = current;
  ui::ScrollInfo info;
  // The track position is asked for here because the native scroll message itself carries just 16
  // bits of it.
  info.fMask = ui::SIF_TRACKPOS;
  if (getNativeWindow()) ui::getScrollInfo(getNativeWindow(), ui::SB_CTL, info);
  const int32_t lineStep = scroll ? scroll->getLineStep() : kPlainLineStep;
  const int32_t pageStep = scroll ? scroll->getPageStep() : kPlainPageStep;
  bool ended = false;
  switch (static_cast<uint32_t>(code)) {
    case ui::SB_LINEUP: position -= lineStep; break;
    case ui::SB_LINEDOWN: position += lineStep; break;
    case ui::SB_PAGEUP: position -= pageStep; break;
    case ui::SB_PAGEDOWN: position += pageStep; break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK: position = info.nTrackPos; break;
    case ui::SB_TOP: position = value->getMin(); break;
    case ui::SB_BOTTOM: position = value->getMax(); break;
    // Ends the gesture without touching the value; position plays no part on this path.
    case ui::SB_ENDSCROLL: {
      setFlag(kScrolling, false);
      FMessage done("ScrollDone");
      window->handleMessage(done);
      ended = true;
      break;
    }
    default: break;
  }
  if (!ended) {
    position = std::clamp<int64_t>(position, value->getMin(), value->getMax());
    // Pushing against an end sends nothing. With a maximum of 100 and a page step of 5, 98 goes to
    // 100, and the next page down leaves the value alone.
    if (position != current) value->setValueEx(static_cast<int32_t>(position), true);
  }
  // Either release may destroy its object, so no member is used from here on.
  release();
  window->release();
}

int32_t UScrollBar::wheelBar(FMessage& message) {
  const int64_t axis = message.getInt("Axis");
  if ((axis == controls::kWheelHorizontalAxis && isVertical()) || (axis == kVerticalAxis && !isVertical())) return 1;
  UValue* value = getValue();
  if (!value || !value->isEnabled() || value->getStyle() == controls::kValueStyleNoWheel) return 1;
  int64_t distance = message.getInt("Distance");
  // A vertical bar flips the distance, so a positive one lowers the value. A reversed value flips
  // it too, and on a vertical bar the two cancel out.
  if (value->getStyle() == controls::kValueStyleReversed) distance = -distance;
  if (isVertical()) distance = -distance;
  // In a small range the sign alone counts, and one message moves one step however large its
  // distance.
  if (int64_t{value->getMax()} - value->getMin() <= kSteppedRange) {
    if (distance < 0)
      value->decrement();
    else
      value->increment();
    return 1;
  }
  // On a horizontal bar from 0 to 1000 at 500, a distance of 2 moves 0.5 to 0.52, which is 520.
  // The clamp holds the result at the ends.
  const float position =
      std::clamp(value->getNormalized() + static_cast<float>(distance) * kGlidePerNotch, 0.0f, 1.0f);
  value->setNormalized(position);
  value->setValueEx(value->getValue(), true);
  return 1;
}
