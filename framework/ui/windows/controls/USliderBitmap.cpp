// UBitmapSlider: the skin's slider of a background and a handle bitmap.
#include <algorithm>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"

namespace {

// Takes the place of the handle's width or height in lightStripRect when there is no handle
// bitmap.
constexpr int32_t kStripHandleFallback = 10;
constexpr int32_t kShowValueMargin = 12;
// The centred split lights this many pixels beyond both ends of its span, so with the handle
// exactly on the middle 6 pixels stay lit horizontally and 4 vertically.
constexpr int32_t kSplitWidening = 3;
constexpr int32_t kSplitWideningVertical = 2;

void hold(UBitmap* b) {
  if (b) b->addRef();
}
void letGo(UBitmap* b) {
  if (b) b->release();
}

// One span along the slider drawn from the same place of one half of a two-state background:
// `half` 0 the off image, 1 the on image (below the off one horizontally, beside it vertically).
void drawSpan(UDrawDevice& port, UBitmap* background, bool vertical, int32_t half, int32_t from, int32_t to,
              int32_t width, int32_t height) {
  // Callers may pass ends outside the slider, such as a widened centre span starting at -3, so
  // both are clamped here and an empty or reversed span draws nothing.
  from = std::max(from, 0);
  to = std::min(to, vertical ? height : width);
  if (to <= from) return;
  const URectCoords destination = vertical ? URectCoords{0, from, width, to} : URectCoords{from, 0, to, height};
  // Source and destination share their position along the slider, so the picture stands still
  // while the split moves. With width 100, height 20, half 1 and a span of 0 to 40, the source is
  // (0, 20, 40, 40) and the destination (0, 0, 40, 20).
  URectCoords source = destination;
  if (vertical) {
    source.left += half * width;
    source.right += half * width;
  } else {
    source.top += half * height;
    source.bottom += half * height;
  }
  port.drawBitmap(background, source, destination, UBitmap::kModeNormal);
}

}  // namespace

// The base class gets the style with kNoBitmapAutoSize masked out. Either bitmap may be null, and
// setUp takes the references that the destructor gives back.
UBitmapSlider::UBitmapSlider(const URectCoords& frame, int32_t style, UValue* value, UBitmap* handle,
                             UBitmap* background, const UPointCoords& backgroundOffset)
    : USlider(frame, style & ~kNoBitmapAutoSize, value), handleBitmap(handle), background(background),
      backgroundOffset(backgroundOffset) {
  setUp();
}

UBitmapSlider::UBitmapSlider(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                             UBitmap* handle, UBitmap* background, const UPointCoords& backgroundOffset)
    : USlider(frame, style & ~kNoBitmapAutoSize, initial, minimum, maximum), handleBitmap(handle),
      background(background), backgroundOffset(backgroundOffset) {
  setUp();
}

// A copy skips setUp, so it has to take its own references here; without them the two destructors
// would release the same bitmaps twice.
UBitmapSlider::UBitmapSlider(const UBitmapSlider& other)
    : USlider(other), handleBitmap(other.handleBitmap), background(other.background),
      backgroundOffset(other.backgroundOffset), stripColor(other.stripColor) {
  hold(handleBitmap);
  hold(background);
}

UBitmapSlider::~UBitmapSlider() {
  letGo(handleBitmap);
  letGo(background);
}

void UBitmapSlider::setUp() {
  // Both references are taken before the early return below, so the releases in the destructor
  // balance with or without a handle.
  hold(handleBitmap);
  hold(background);
  UScheme* scheme = UScheme::getCurrent();
  stripColor = scheme ? scheme->getSkinColorOrNamed("lightstrip", 15) : UColor::named(15);
  if (!handleBitmap) {
    handleSize = 1;
    return;
  }
  handleSize = isVertical() ? handleBitmap->getHeight() : handleBitmap->getWidth();
  UValue* v = getValue();
  if ((sliderStyle & kHorizontal) && (sliderStyle & kShowValue) && v) {
    UFont font;
    if (scheme) font = scheme->getFont(UScheme::kSmallDataFont);
    int32_t widest = 0;
    // The value's text is drawn inside the handle, so the handle is sized for the wider of the two
    // end texts and keeps that length while the value changes. Values between the ends are not
    // measured.
    for (int32_t end : {v->getMin(), v->getMax()}) {
      CmStr text;
      v->textForValue(end, text);
      URect extent;
      measureTextExtent(font, text.text(), extent);
      widest = std::max(widest, extent.width());
    }
    const int32_t w = kShowValueMargin + widest;
    handleSize = w + w % 8;
  }
}

bool UBitmapSlider::sizeChanged(const URectCoords& oldBounds) {
  invalidateAll();
  return USlider::sizeChanged(oldBounds);
}

void UBitmapSlider::redraw(const URectCoords& rect) {
  // A missing background counts as see-through too, since drawTrack then paints nothing to cover
  // the handle's old place.
  const bool seeThrough = !background || background->hasTransparentColor() ||
                          (handleBitmap && handleBitmap->hasTransparentColor());
  auto* window = static_cast<UWindow*>(getWindow());
  if (!isAttached() || !seeThrough || !window) {
    USlider::redraw(rect);
    return;
  }
  // What lies behind must show through: the window paints the area whole, at once.
  UValue* v = getValue();
  // This path bypasses the base class's redraw, so the drawn position is recorded here; -1 marks a
  // missing or disabled value.
  lastDrawnPosition = v && v->isEnabled() ? v->getNormalized() : -1.0f;
  invalidate(rect);
  plat::ui::updateWindow(window->getHandle());
}

// Returns the lit strip for a handle at r: from one end up to the handle in the two linear styles,
// otherwise between the middle and the handle. Horizontally, with bounds 0 to 100 and a handle 10
// wide, r.left 20 gives 30 to 50 and r.left 70 gives 50 to 70. A handle across the middle, say at
// 45, gives 55 to 50, an empty strip that drawHandle skips.
URectCoords UBitmapSlider::lightStripRect(const URectCoords& r) const {
  const URect& b = getBounds();
  URectCoords strip = b;
  if (isVertical()) {
    const int32_t handleHeight = handleBitmap ? handleBitmap->getHeight() : kStripHandleFallback;
    const int32_t c = b.top + b.height() / 2;
    if (sliderStyle & kLightStripLinear) {
      // Vertically the linear strip runs from below the handle to the bottom, because the low end
      // of a vertical slider is at the bottom.
      strip.top = r.top + handleHeight;
    } else if (sliderStyle & kLightStripLinearMax) {
      strip.bottom = r.top;
    } else if (r.top >= c) {
      strip.top = c;
      strip.bottom = r.top;
    } else {
      strip.top = r.top + handleHeight;
      strip.bottom = c;
    }
    strip.left += 2;
    strip.right -= 2;
    return strip;
  }
  const int32_t handleWidth = handleBitmap ? handleBitmap->getWidth() : kStripHandleFallback;
  const int32_t c = b.left + b.width() / 2;
  if (sliderStyle & kLightStripLinear) {
    strip.right = r.left;
  } else if (sliderStyle & kLightStripLinearMax) {
    strip.left = r.right;
  } else if (r.left < c) {
    strip.left = r.left + handleWidth;
    strip.right = c;
  } else {
    strip.left = c;
    strip.right = r.left;
  }
  strip.top += 2;
  // The top has already moved down by 2, so this keeps the strip at least 2 pixels high even in a
  // very low slider.
  strip.bottom = std::max(strip.bottom - 2, strip.top + 2);
  return strip;
}

// The first matching style wins, in the order scaled, tiled, split, segments, plain. Only the
// plain case limits itself to rect; the others draw the track along its whole length.
void UBitmapSlider::drawTrack(UDrawDevice& port, const URectCoords& rect, bool force) {
  (void)force;
  if (!background) return;
  const URect& b = getBounds();
  const int32_t bw = background->getWidth(), bh = background->getHeight();
  if (sliderStyle & kScale) {
    port.drawBitmap(background, URectCoords{0, 0, bw, bh}, b, UBitmap::kModeNormal);
    return;
  }
  if (sliderStyle & kTiled) {
    // The image's two ends are kept as caps and its middle is repeated between them. For an image
    // 60 long, a handleSize of 20 and a track of 95, the caps are 10 long, the middle is drawn 40
    // long at 10 and cut to 35 at 50, and the end cap lands at 85. Without a handle the cap is 0
    // and the whole image repeats.
    const int32_t cap = handleSize / 2;
    const bool vertical = isVertical();
    const int32_t length = vertical ? b.height() : b.width();
    const int32_t image = vertical ? bh : bw;
    const int32_t middle = image - 2 * cap;
    auto piece = [&](int32_t from, int32_t to, int32_t at) {
      if (to <= from) return;
      const URectCoords source = vertical ? URectCoords{0, from, bw, to} : URectCoords{from, 0, to, bh};
      const URectCoords dest = vertical ? URectCoords{b.left, b.top + at, b.left + bw, b.top + at + to - from}
                                        : URectCoords{b.left + at, b.top, b.left + at + to - from, b.top + bh};
      port.drawBitmap(background, source, dest, UBitmap::kModeNormal);
    };
    piece(0, cap, 0);
    // With no middle left the loop would not advance, hence the test.
    if (middle > 0)
      for (int32_t at = cap; at < length - cap; at += middle) piece(cap, cap + std::min(middle, length - cap - at), at);
    piece(image - cap, image, length - cap);
    return;
  }
  UValue* v = getValue();
  const float x = v ? v->getNormalized() : 0.0f;
  if (sliderStyle & (kSplit | kSplitCentered | kSplitReversed)) {
    drawSplit(port, x);
    return;
  }
  if (sliderStyle & kSegments) {
    const bool vertical = isVertical();
    const int32_t w = getFrame().width(), h = getFrame().height();
    // The lit length is a share of the bitmap's length, not of the frame's; drawSpan clamps it if
    // the frame is shorter. Vertically it grows from the bottom: x 0.25 with bitmap and frame 80
    // high lights 60 to 80.
    const int32_t on = static_cast<int32_t>(x * static_cast<float>(vertical ? bh : bw));
    if (vertical) {
      drawSpan(port, background, true, 1, h - on, h, w, h);
      drawSpan(port, background, true, 0, 0, h - on, w, h);
    } else {
      drawSpan(port, background, false, 1, 0, on, w, h);
      drawSpan(port, background, false, 0, on, w, w, h);
    }
    return;
  }
  // The offset says which part of the bitmap lies under the slider: with offset (30, 5), the area
  // (10, 0, 20, 10) is copied from (40, 5, 50, 15).
  const URectCoords source{backgroundOffset.x + rect.left, backgroundOffset.y + rect.top,
                           backgroundOffset.x + rect.right, backgroundOffset.y + rect.bottom};
  port.drawBitmap(background, source, rect, UBitmap::kModeNormal);
}

void UBitmapSlider::drawSplit(UDrawDevice& port, float x) {
  const bool vertical = isVertical();
  const int32_t w = getFrame().width(), h = getFrame().height();
  const int32_t length = vertical ? h : w;
  const int32_t handle = handleBitmap ? (vertical ? handleBitmap->getHeight() : handleBitmap->getWidth()) : 0;
  const float travel = static_cast<float>(length - handle);
  // The split follows the handle's centre, not its edge. With length 120, a handle of 20 and x
  // 0.25, travel is 100 and p is 35; vertically it is 85, as the value rises upwards. The reversed
  // horizontal style mirrors 35 to 85.
  int32_t p = vertical ? static_cast<int32_t>(travel - x * travel) + handle / 2
                       : static_cast<int32_t>(x * travel) + handle / 2;
  if (!vertical && (sliderStyle & kHorizontalSmallReversed)) p = length - p;
  auto span = [&](int32_t half, int32_t from, int32_t to) { drawSpan(port, background, vertical, half, from, to, w, h); };
  if (sliderStyle & kSplitCentered) {
    const int32_t mid = length / 2;
    const int32_t widen = vertical ? kSplitWideningVertical : kSplitWidening;
    // Continuing with length 120 and p 35, the middle is 60 and the lit span runs from 32 to 63.
    const int32_t lo = std::min(mid, p) - widen, hi = std::max(mid, p) + widen;
    span(0, 0, lo);
    span(1, lo, hi);
    span(0, hi, length);
    return;
  }
  // Horizontally "split" lights the part before the handle; vertically the part below it.
  const bool onFirst = vertical ? (sliderStyle & kSplitReversed) != 0 : (sliderStyle & kSplitReversed) == 0;
  span(onFirst ? 1 : 0, 0, p);
  span(onFirst ? 0 : 1, p, length);
}

void UBitmapSlider::drawHandle(UDrawDevice& port, const URectCoords& r, bool force) {
  (void)force;
  // The strip is filled before the handle so that the handle lies on top, and it is drawn even
  // without a handle bitmap.
  if (sliderStyle & kLightStripBits) {
    const URectCoords strip = lightStripRect(r);
    if (strip.right > strip.left && strip.bottom > strip.top) {
      port.setBrush(UBrush(stripColor));
      port.fillRect(strip);
    }
  }
  if (!handleBitmap) return;
  if (!(sliderStyle & kShowValue)) {
    port.drawBitmapAt(handleBitmap, UPointCoords{r.left, r.top}, UBitmap::kModeNormal);
    return;
  }
  const int32_t hw = handleBitmap->getWidth(), hh = handleBitmap->getHeight();
  CmStr text;
  if (UValue* v = getValue()) v->toString(text);
  if (UScheme* scheme = getScheme()) port.setFont(scheme->getFont(UScheme::kSmallDataFont));
  if (isVertical()) {
    port.drawBitmapAt(handleBitmap, UPointCoords{r.left, r.top}, UBitmap::kModeNormal);
    port.drawTextInRect(text.text(), URectCoords{r.left + hw, r.top, r.right, r.top + hh}, 0, 0);
    return;
  }
  // The handle is wider than its bitmap here, so the bitmap's halves go to its two ends, with the
  // text over the whole. For a bitmap 21 wide and a handle 44 wide, they cover 0 to 10 and 33 to
  // 44; hw - half gives the odd pixel to the right one.
  const int32_t half = hw / 2;
  port.drawBitmap(handleBitmap, URectCoords{0, 0, half, hh}, URectCoords{r.left, r.top, r.left + half, r.top + hh},
                  UBitmap::kModeNormal);
  port.drawBitmap(handleBitmap, URectCoords{half, 0, hw, hh},
                  URectCoords{r.right - (hw - half), r.top, r.right, r.top + hh}, UBitmap::kModeNormal);
  port.drawTextInRect(text.text(), r, 0, 0);
}
