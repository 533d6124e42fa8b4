/*
 * Draws a scroll bar from a set of bitmaps and turns presses and wheel messages into changes of
 * its value. Layout runs in stages: computeTrack derives the track from the bar's size,
 * computeSteps uses that track, and thumbRect places the thumb and leaves range, thumb length and
 * thumb start in members that drawing and dragging then read. mouseDown keeps control in a polling
 * loop until the button is released, stepping or dragging and redrawing as it goes. Two flags
 * steer the special cases: tooShort leaves just the two arrows, noThumbRoom leaves a bare track.
 */
#include "framework/ui/windows/controls/UBitmapScrollBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/UScrollBarBitmaps.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {

// Up to this range a wheel message moves the value by one decrement or increment, whatever its
// distance; wider ranges glide by a share of the range.
constexpr int32_t kBitmapBarSteppedRange = 149;
constexpr float kBitmapBarGlide = 0.01f, kBitmapBarFineGlide = 0.002f;
constexpr int32_t kBitmapBarPageLines = 5;
// A set with more parts than this marks the bar with kLargeSet.
constexpr int32_t kBitmapBarLargeSet = 12;

// Null for a missing value or one of another kind; callers then work out their own steps and take
// a page size of 1.
UScrollValue* bitmapBarScrollValue(UValue* value) {
  return value && value->isKindOf("UScrollValue") ? static_cast<UScrollValue*>(value) : nullptr;
}

int32_t bitmapBarWidth(UBitmap* b) { return b ? b->getWidth() : 0; }
int32_t bitmapBarHeight(UBitmap* b) { return b ? b->getHeight() : 0; }

// Areas that do not meet give an inverted rectangle: spans 0..10 and 20..30 yield left 20, right
// 10. The result is not normalised, so users must test it with bitmapBarEmpty, as tile does.
URect bitmapBarIntersection(const URect& a, const URectCoords& b) {
  return URect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom));
}

bool bitmapBarEmpty(const URect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

UBitmapScrollBar::UBitmapScrollBar() = default;

UBitmapScrollBar::UBitmapScrollBar(const URectCoords& frame, UScrollBarBitmaps* set, int32_t style, UValue* value,
                                   int32_t flag, int32_t minimumThumb, int32_t drawMode)
    : UControl(frame, nullptr, value), bitmaps(set), style(style), minimumThumb(minimumThumb), drawMode(drawMode) {
  (void)flag;  // skins pass 1; the bar has no use for it
  if (!value) {
    auto* own = new UScrollValue();
    setValue(own);
    own->release();
  }
  if (bitmaps) bitmaps->addRef();
  if (bitmaps && bitmaps->getSize() > kBitmapBarLargeSet) this->style |= kLargeSet;
  vertical = (this->style & kVertical) ? 1 : 0;
  // The arrow bitmap sets the bar's dimensions, so the style must be settled and the set stored
  // before this point. Without an arrow both sizes are 0 and the frame stays as given.
  UBitmap* arrow = part(vertical ? UScrollBarBitmaps::kUpArrow : UScrollBarBitmaps::kLeftArrow);
  thickness = static_cast<int16_t>(vertical ? bitmapBarWidth(arrow) : bitmapBarHeight(arrow));
  // An arrow bitmap holds the normal and the pressed picture one after the other along the bar,
  // hence the half. A vertical arrow 16 wide and 34 high gives thickness 16 and button length 17.
  buttonLength = static_cast<int16_t>((vertical ? bitmapBarHeight(arrow) : bitmapBarWidth(arrow)) / 2);
  if (this->style & kNoArrows) buttonLength = 0;
  URect f = getFrame();
  // A bar wider than its bitmaps is narrowed to them, keeping its left or top edge; a thinner one
  // is not widened.
  if (thickness > 0 && vertical && f.width() > thickness) f.right = f.left + thickness;
  if (thickness > 0 && !vertical && f.height() > thickness) f.bottom = f.top + thickness;
  if (f.isNotEqual(getFrame())) setFrame(f, false);
  // The order matters: computeSteps divides the range by the track length found here.
  computeTrack();
  computeSteps();
}

UBitmapScrollBar::UBitmapScrollBar(const UBitmapScrollBar& other)
    : UControl(other), bitmaps(other.bitmaps), style(other.style), vertical(other.vertical),
      tooShort(other.tooShort), noThumbRoom(other.noThumbRoom), buttonLength(other.buttonLength),
      thickness(other.thickness), trackLength(other.trackLength), minimumThumb(other.minimumThumb),
      drawMode(other.drawMode), pressedPart(other.pressedPart), range(other.range), lineStep(other.lineStep),
      pageStep(other.pageStep), thumbLength(other.thumbLength), thumbStart(other.thumbStart) {
  // The copy shares the bitmap set and takes its own reference, which its destructor releases.
  if (bitmaps) bitmaps->addRef();
}

UBitmapScrollBar::~UBitmapScrollBar() {
  if (bitmaps) bitmaps->release();
}

// Null tells the caller that no skinned bar can be had: there is no skin, the skin asks for native
// bars, its collection has too few bitmaps, or memory ran out.
UView* UBitmapScrollBar::createSkinned(const URectCoords& frame, int32_t orientation, UValue* value) {
  ISkinLookup* skin = ISkinLookup::get();
  if (!skin) return nullptr;
  int32_t native = 0;
  if (skin->findVariable(kNativeVariable, native) && native != 0) return nullptr;
  UBitmapCollection* collection = skin->findBitmapCollection(kSkinCollection);
  if (!collection || collection->count() <= UScrollBarBitmaps::kFewestUsable) return nullptr;
  auto* set = new (std::nothrow) UScrollBarBitmaps(collection);
  if (!set) return nullptr;
  auto* bar = new (std::nothrow) UBitmapScrollBar(frame, set, orientation == 1 ? kVertical : 0, value, kSkinFlag,
                                                  kSkinMinimumThumb, kSkinDrawMode);
  // The bar has taken its own reference by now, so this drops the one from creation. If the bar
  // could not be allocated, it is the last one and the set goes too.
  set->release();
  return bar;
}

// --- Geometry -------------------------------------------------------------------------------------

UBitmap* UBitmapScrollBar::part(int32_t index) const { return bitmaps ? bitmaps->getPartBitmap(index) : nullptr; }

int32_t UBitmapScrollBar::barLength() const { return vertical ? getHeight() : getWidth(); }

int32_t UBitmapScrollBar::getRange() const {
  const UValue* v = getValue();
  return v ? v->getMax() - v->getMin() : 0;
}

// With buttons of 17, a bar of 40 leaves a track of 6, while a bar of 30 gives -4 and is marked
// too short. A bar of exactly 34 would leave 0, which becomes 1 so that it still counts as having
// a track.
void UBitmapScrollBar::computeTrack() {
  trackLength = barLength() - 2 * buttonLength;
  if (trackLength == 0) trackLength = 1;
  tooShort = trackLength > 0 ? 0 : 1;
}

void UBitmapScrollBar::computeSteps() {
  if (UScrollValue* scroll = bitmapBarScrollValue(getValue())) {
    lineStep = scroll->getLineStep();
    pageStep = scroll->getPageStep();
    return;
  }
  // Without a scroll value one line is about one pixel of track: range 1000 over a track of 200
  // gives a line step of 5 and a page step of 25. The inner maximum guards against a negative
  // track, the outer one against a step of 0.
  lineStep = std::max(1, getRange() / std::max(1, trackLength));
  pageStep = kBitmapBarPageLines * lineStep;
}

// Besides returning the rectangle this refreshes range, thumbLength, thumbStart and noThumbRoom,
// so it is also called just for those. It expects computeTrack to have run. The length is the
// page's share of the whole: page 10, range 90 and track 200 give 10 * 200 / 100 = 20, unless the
// end caps plus the minimum need more.
URect UBitmapScrollBar::thumbRect() {
  UValue* v = getValue();
  UScrollValue* scroll = bitmapBarScrollValue(v);
  const int64_t page = scroll ? std::max(scroll->getPageSize(), 0) : 1;
  range = getRange();
  int64_t length = range > 0 ? page * trackLength / (page + range) : trackLength;
  const int32_t caps = vertical ? bitmapBarHeight(part(UScrollBarBitmaps::kVerticalThumbTop)) +
                                      bitmapBarHeight(part(UScrollBarBitmaps::kVerticalThumbBottom))
                                : bitmapBarWidth(part(UScrollBarBitmaps::kHorizontalThumbLeft)) +
                                      bitmapBarWidth(part(UScrollBarBitmaps::kHorizontalThumbRight));
  length = std::max<int64_t>(length, caps + minimumThumb);
  // A thumb that could not move by even one pixel is given up. A missing value has range 0 and
  // ends here as well, which is why the other branch may use v unchecked.
  if (trackLength - length < 1 || range < 1) {
    thumbLength = trackLength + (trackLength & 1);
    thumbStart = buttonLength;
    noThumbRoom = 1;
  } else {
    thumbLength = static_cast<int32_t>(length);
    noThumbRoom = 0;
    // The thumb travels over the track less its own length. With track 200, thumb 20, range 90 and
    // buttons of 17, a value 45 above the minimum gives 45 * 180 / 90 = 90, so the thumb starts at
    // 107; the added 0.5 rounds to the nearest pixel.
    const double offset = static_cast<double>(v->getValue() - v->getMin()) * (trackLength - thumbLength) / range;
    thumbStart = static_cast<int32_t>(offset + buttonLength + 0.5);
  }
  return vertical ? URect(0, thumbStart, getWidth(), thumbStart + thumbLength)
                  : URect(thumbStart, 0, thumbStart + thumbLength, getHeight());
}

URect UBitmapScrollBar::firstButtonRect() const {
  // On a bar too short for its track the arrows share the length, rounded up. At length 31 each
  // gets 16 and they overlap by one pixel, which goes to the first button because mouseDown tests
  // that one first.
  const int32_t r = tooShort ? (barLength() + 1) / 2 : buttonLength;
  return vertical ? URect(0, 0, getWidth(), r) : URect(0, 0, r, getHeight());
}

URect UBitmapScrollBar::secondButtonRect() const {
  const int32_t r = tooShort ? (barLength() + 1) / 2 : buttonLength;
  return vertical ? URect(0, getHeight() - r, getWidth(), getHeight()) : URect(getWidth() - r, 0, getWidth(), getHeight());
}

// --- Input ----------------------------------------------------------------------------------------

void UBitmapScrollBar::sendToWindow(const char* id) {
  if (UWindow* window = controls::windowOf(*this)) {
    FMessage message(id);
    window->handleMessage(message);
  }
}

// Handles the whole press, returning once the button is up or polling fails. Track, steps and
// thumb are computed afresh first, since the size or value may have changed since the last
// drawing.
bool UBitmapScrollBar::mouseDown(const UPointCoords& where) {
  UValue* v = getValue();
  if (!v || !v->isEnabled()) return true;
  computeTrack();
  computeSteps();
  const URect first = firstButtonRect();
  const URect second = secondButtonRect();
  const URect thumb = tooShort ? URect() : thumbRect();
  const int32_t r = vertical ? first.bottom : first.right;
  int32_t grab = 0;
  if (!tooShort && !noThumbRoom && thumb.contains(where)) {
    pressedPart = kThumb;
    // The distance from the thumb's start to the mouse is kept throughout the drag, so the thumb
    // does not jump to the pointer.
    grab = along(where) - thumbStart;
  } else if (first.contains(where)) {
    pressedPart = kLineUp;
  } else if (second.contains(where)) {
    pressedPart = kLineDown;
  } else if (tooShort || noThumbRoom) {
    return true;  // no thumb to page towards
  } else {
    pressedPart = along(where) < thumbStart ? kPageUp : kPageDown;
  }

  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) {
    pressedPart = kNone;
    return true;
  }
  // The messages and polling below run other code that may let go of the bar or its value, so both
  // are held until the end. The bar's own release must stay last, after the final use of a member.
  addRef();
  v->addRef();
  sendToWindow(vertical ? "VerticalScroll" : "HorizontalScroll");
  auto* real = dynamic_cast<UController*>(controller);
  const bool wasSuspended = real ? real->suspendMouseTracking(true) : false;

  int32_t last = v->getValue();
  int32_t mouse = along(where);
  // A line or page action becomes a thumb drag once the thumb's edge it moves towards reaches
  // the mouse.
  auto readMouse = [&] {
    UPointCoords p = controller->getMousePosition();
    screenToLocal(p);
    mouse = along(p);
    // This range test relies on the line and page parts having consecutive values, with the thumb
    // outside them.
    if (pressedPart < kLineUp || pressedPart > kPageDown || noThumbRoom) return;
    const bool towardsStart = pressedPart == kLineUp || pressedPart == kPageUp;
    const bool reached = towardsStart ? mouse >= thumbStart : mouse <= thumbStart + thumbLength;
    if (!reached) return;
    pressedPart = kThumb;
    // Measured from the thumb's present position, so the change to dragging does not move it.
    grab = mouse - thumbStart;
  };
  bool firstPass = true;
  while (controller->getMouseButtons() != 0) {
    // The wait is counted from the start of the pass, so time spent on setting the value and
    // drawing is part of the repeat interval. The unsigned difference stays right when the tick
    // count wraps.
    const uint32_t passStart = controller->getTickCount();
    // Sixty-four bits let a step go past the 32-bit limits without overflow; the result is brought
    // back into range below.
    int64_t working = last;
    switch (pressedPart) {
      case kLineUp: working -= lineStep; break;
      case kLineDown: working += lineStep; break;
      case kPageUp: working -= pageStep; break;
      case kPageDown: working += pageStep; break;
      case kThumb:
        // The reverse of thumbRect: with r 17, grab 4, track 200, thumb 20 and range 90, a mouse
        // at 111 gives 90 * 90 / 180 = 45 above the minimum. The test avoids dividing by zero
        // travel, where the middle of the range is taken instead.
        if (thumbLength < trackLength)
          working = v->getMin() + static_cast<int64_t>(std::floor(static_cast<double>(mouse - grab - r) * range /
                                                                      (trackLength - thumbLength) + 0.5));
        else
          working = v->getMin() + range / 2;
        break;
      default: break;
    }
    const int32_t next = v->clamp(static_cast<int32_t>(std::clamp<int64_t>(working, INT32_MIN, INT32_MAX)));
    if (next != last) {
      v->setValueEx(next, true);
      last = next;
      // Called for its side effects: readMouse compares the mouse with the thumb's new place, and
      // the next drag step needs the current range and length.
      thumbRect();
    }
    if (!controller->poll()) break;
    readMouse();
    redraw(URect(getWidth(), getHeight()));
    // A drag follows the mouse at once; a held arrow or page waits before it repeats.
    const uint32_t wait = firstPass && pressedPart != kThumb ? kFirstRepeat : kRepeat;
    firstPass = false;
    bool goOn = true;
    // Waiting is done by polling, so mouse movement is still followed and a release ends the press
    // without sitting out the interval.
    while (controller->getTickCount() - passStart < wait) {
      if (!controller->poll() || controller->getMouseButtons() == 0) {
        goOn = false;
        break;
      }
      readMouse();
    }
    if (!goOn) break;
  }
  // The earlier state is put back instead of simply switching tracking on, in case it was already
  // suspended before the press.
  if (real) real->suspendMouseTracking(wasSuspended);
  pressedPart = kNone;
  redraw(URect(getWidth(), getHeight()));
  sendToWindow("ScrollDone");
  v->release();
  release();
  return true;
}

int32_t UBitmapScrollBar::handleMessage(FMessage& message) {
  if (!message.isMessage("Wheel")) return UControl::handleMessage(message);
  UValue* v = getValue();
  if (!v || !v->isEnabled() || v->getStyle() == controls::kValueStyleNoWheel) return 1;
  // A positive distance raises the value on a horizontal bar and lowers it on a vertical one; the
  // reversed style swaps both.
  int64_t d = message.getInt("Distance");
  if (v->getStyle() == controls::kValueStyleReversed) d = -d;
  if (vertical) d = -d;
  if (getRange() <= kBitmapBarSteppedRange) {
    if (d < 0)
      v->decrement();
    else
      v->increment();
    return 1;
  }
  UControllerFacade* controller = UControllerFacade::get();
  const bool fine = controller && (controller->getCachedModifiers() & UControllerFacade::kShift);
  const float share = fine ? kBitmapBarFineGlide : kBitmapBarGlide;
  // Each unit of distance is worth a hundredth of the range, or a five-hundredth with Shift. On a
  // vertical bar at 0.50, a distance of 3 leads to 0.47, or to 0.494 with Shift; the clamp stops
  // it at either end.
  const float position = std::clamp(v->getNormalized() + static_cast<float>(d) * share, 0.0f, 1.0f);
  v->setNormalized(position);
  v->setValueEx(v->getValue(), true);
  return 1;
}

void UBitmapScrollBar::update(CmObject* changedObject, int32_t code) {
  // A change to the value can bring a new range or new step sizes. The track length used here is
  // the one last computed.
  if (changedObject && changedObject == getValue()) computeSteps();
  UControl::update(changedObject, code);
}

bool UBitmapScrollBar::sizeChanged(const URectCoords& oldBounds) {
  // Track and steps are not updated here: drawOn recomputes the track, mouseDown both.
  invalidateAll();
  return UView::sizeChanged(oldBounds);
}

void UBitmapScrollBar::detached(UView* parent) { UControl::detached(parent); }
void UBitmapScrollBar::attached(UView* parent) { UControl::attached(parent); }

// --- Drawing --------------------------------------------------------------------------------------

void UBitmapScrollBar::tile(UDrawDevice& port, UBitmap* bitmap, const URect& area) {
  const int32_t step = vertical ? bitmapBarHeight(bitmap) : bitmapBarWidth(bitmap);
  // A missing bitmap has step 0 and stops here; a step of 0 would keep the loop below from ever
  // ending.
  if (!bitmap || step <= 0 || bitmapBarEmpty(area)) return;
  const int32_t across = vertical ? bitmapBarWidth(bitmap) : bitmapBarHeight(bitmap);
  const int32_t end = vertical ? area.bottom : area.right;
  for (int32_t at = vertical ? area.top : area.left; at < end; at += step) {
    // The last tile is cut, not squeezed: tiles of 8 over a length of 20 come out as 8, 8 and 4.
    const int32_t piece = std::min(step, end - at);
    const URect source = vertical ? URect(0, 0, across, piece) : URect(0, 0, piece, across);
    const URect target = vertical ? URect(area.left, at, area.right, at + piece) : URect(at, area.top, at + piece, area.bottom);
    port.drawBitmap(bitmap, source, target, static_cast<int16_t>(drawMode));
  }
}

void UBitmapScrollBar::drawTrackTiles(UDrawDevice& port, const URectCoords& rect) {
  const int32_t trackPart = vertical ? UScrollBarBitmaps::kVerticalTrack : UScrollBarBitmaps::kHorizontalTrack;
  UBitmap* track = bitmaps ? bitmaps->getTilingBitmap(trackPart) : nullptr;
  tile(port, track, URect(rect));
}

void UBitmapScrollBar::drawThumb(UDrawDevice& port, const URect& thumb) {
  using P = UScrollBarBitmaps;
  UBitmap* head = part(vertical ? P::kVerticalThumbTop : P::kHorizontalThumbLeft);
  UBitmap* tail = part(vertical ? P::kVerticalThumbBottom : P::kHorizontalThumbRight);
  UBitmap* middle = bitmaps ? bitmaps->getTilingBitmap(vertical ? P::kVerticalThumb : P::kHorizontalThumb) : nullptr;
  const int32_t headLength = vertical ? bitmapBarHeight(head) : bitmapBarWidth(head);
  const int32_t tailLength = vertical ? bitmapBarHeight(tail) : bitmapBarWidth(tail);
  URect headAt = thumb, tailAt = thumb, middleAt = thumb;
  if (vertical) {
    // When the thumb is shorter than its two caps, the head is served first and the tail gets what
    // is left: a thumb of 10 with caps of 6 shows 6 of the head and 4 of the tail. The middle is
    // then empty and tile skips it.
    headAt.bottom = std::min(thumb.bottom, thumb.top + headLength);
    tailAt.top = std::max(headAt.bottom, thumb.bottom - tailLength);
    middleAt = URect(thumb.left, headAt.bottom, thumb.right, tailAt.top);
  } else {
    headAt.right = std::min(thumb.right, thumb.left + headLength);
    tailAt.left = std::max(headAt.right, thumb.right - tailLength);
    middleAt = URect(headAt.right, thumb.top, tailAt.left, thumb.bottom);
  }
  tile(port, middle, middleAt);
  for (auto [bitmap, at] : {std::pair{head, headAt}, std::pair{tail, tailAt}}) {
    if (!bitmap || bitmapBarEmpty(at)) continue;
    const URect source = vertical ? URect(0, 0, bitmapBarWidth(bitmap), at.height()) : URect(0, 0, at.width(), bitmapBarHeight(bitmap));
    port.drawBitmap(bitmap, source, at, static_cast<int16_t>(drawMode));
  }
}

void UBitmapScrollBar::drawArrow(UDrawDevice& port, int32_t which, const URect& at) {
  using P = UScrollBarBitmaps;
  UBitmap* arrow = part(vertical ? (which == 0 ? P::kUpArrow : P::kDownArrow) : (which == 0 ? P::kLeftArrow : P::kRightArrow));
  if (!arrow || bitmapBarEmpty(at)) return;
  const bool pressed = pressedPart == (which == 0 ? kLineUp : kLineDown);
  const int32_t w = bitmapBarWidth(arrow), h = bitmapBarHeight(arrow);
  // The second half of the bitmap is the pressed picture: of a height of 34, rows 0 to 17 are
  // normal and 17 to 34 pressed.
  const URect source = vertical ? URect(0, pressed ? h / 2 : 0, w, pressed ? h : h / 2)
                                : URect(pressed ? w / 2 : 0, 0, pressed ? w : w / 2, h);
  port.drawBitmap(arrow, source, at, static_cast<int16_t>(drawMode));
}

// Paints from back to front: track, track caps, thumb, then arrows. The caps come before the thumb
// so that it covers them at the ends of its travel. The clip is set to the requested area and
// widened to the whole bar again at the end.
void UBitmapScrollBar::drawOn(UDrawDevice& port, const URectCoords& rect) {
  computeTrack();
  port.setClipRect(rect);
  if (!tooShort) {
    UValue* v = getValue();
    URect thumb;
    // A disabled or missing value shows a bare track. The flag set here is provisional, as
    // mouseDown calls thumbRect again before relying on it.
    if (v && v->isEnabled())
      thumb = thumbRect();
    else
      noThumbRoom = 1;
    const URect track = vertical ? URect(0, buttonLength, getWidth(), buttonLength + trackLength)
                                 : URect(buttonLength, 0, buttonLength + trackLength, getHeight());
    if (noThumbRoom) {
      drawTrackTiles(port, bitmapBarIntersection(track, rect));
    } else if (vertical) {
      // The track is tiled in two stretches, before and after the thumb, so none of it is painted
      // underneath the thumb.
      drawTrackTiles(port, bitmapBarIntersection(URect(track.left, track.top, track.right, thumb.top), rect));
      drawTrackTiles(port, bitmapBarIntersection(URect(track.left, thumb.bottom, track.right, track.bottom), rect));
    } else {
      drawTrackTiles(port, bitmapBarIntersection(URect(track.left, track.top, thumb.left, track.bottom), rect));
      drawTrackTiles(port, bitmapBarIntersection(URect(thumb.right, track.top, track.right, track.bottom), rect));
    }
    if (style & kTrackCaps) {
      using P = UScrollBarBitmaps;
      UBitmap* head = part(vertical ? P::kVerticalTrackTop : P::kHorizontalTrackLeft);
      UBitmap* tail = part(vertical ? P::kVerticalTrackBottom : P::kHorizontalTrackRight);
      if (head) port.drawBitmapAt(head, UPointCoords{track.left, track.top}, static_cast<int16_t>(drawMode));
      if (tail)
        port.drawBitmapAt(tail,
                          vertical ? UPointCoords{track.left, track.bottom - bitmapBarHeight(tail)}
                                   : UPointCoords{track.right - bitmapBarWidth(tail), track.top},
                          static_cast<int16_t>(drawMode));
    }
    if (!noThumbRoom) drawThumb(port, thumb);
  }
  drawArrow(port, 0, firstButtonRect());
  drawArrow(port, 1, secondButtonRect());
  port.setClipRect(URect(getWidth(), getHeight()));
}

bool UBitmapScrollBar::draw(const URectCoords& update) {
  UDrawPort port(*this);
  drawOn(port, update);
  return true;
}

// Brings the bar up to date during a press without waiting for the next paint, unless drawing is
// deferred; then the area is just marked for later.
void UBitmapScrollBar::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  // Drawing directly would leave old pixels in the see-through parts of such a track, so this case
  // goes through the window.
  UBitmap* track = part(vertical ? UScrollBarBitmaps::kVerticalTrack : UScrollBarBitmaps::kHorizontalTrack);
  if (track && track->hasTransparentColor()) {
    // What lies behind shows through: the window paints the area whole, at once.
    invalidate(rect);
    if (auto* window = static_cast<UWindow*>(getWindow())) plat::ui::updateWindow(window->getHandle());
    return;
  }
  UDrawPort port(*this, new UOffscreen(*this, rect), nullptr, 0);
  drawOn(port, rect);
}
