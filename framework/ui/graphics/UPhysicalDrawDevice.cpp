// The GDI draw device: lazy selection of pens, brushes, fonts and the clip, the operations with
// their clipping rules, and the software compositing used without "AlphaBlend".
#include "framework/ui/graphics/UPhysicalDrawDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UPolygon.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace gdi = plat::ui;

// Read by fillEllipse(): when set, the outline takes the current pen; when clear, it takes the
// brush colour.
bool UPhysicalDrawDevice::ellipseOutlineFromPen = false;

namespace {

// The two availability flags count only while `bound` is set; before that the layer is asked
// directly.
struct BlendingFunctions {
  bool bound = false;
  bool alphaBlend = false;
  bool transparentBlt = false;
};
BlendingFunctions& blending() {
  static BlendingFunctions functions;
  return functions;
}

// The two 32-bit scratch bitmaps of the software blend: the destination's pixels and, when the
// source cannot be read in place, the stretched source.
struct ScratchBitmaps {
  // Both are kept between blends and reused, so a blend allocates only when it needs more room
  // than any before it left behind.
  UDIBitmap* destination = nullptr;
  UDIBitmap* source = nullptr;
};
ScratchBitmaps& scratch() {
  static ScratchBitmaps bitmaps;
  return bitmaps;
}

// Grows a scratch bitmap to hold w × h: each side becomes the larger of the old and the new.
UDIBitmap* grownScratch(UDIBitmap*& bitmap, int32_t w, int32_t h) {
  // The bitmap may be larger than asked for, so callers must name the w × h part they use. If 100
  // × 20 is held and 50 × 40 is wanted, a new one of 100 × 40 is made and the old pixels are lost.
  if (bitmap && bitmap->getWidth() >= w && bitmap->getHeight() >= h) return bitmap;
  if (bitmap) {
    w = std::max(w, bitmap->getWidth());
    h = std::max(h, bitmap->getHeight());
    cmRelease(bitmap);
  }
  bitmap = new UDIBitmap(UPointCoords{w, h}, 32, nullptr);
  // Drawn as a plain copy: a constant alpha would send it back into the blend.
  bitmap->setConstantAlpha(-1);
  return bitmap;
}

constexpr int32_t kMaxPolylineSegments = 512;  // 1024 points

// Needed because a blend can exceed a byte: a source of 255 with pixel alpha 0 over 100 gives 99 +
// 255 = 354, which would wrap without the limit.
uint8_t saturated(uint32_t value) { return static_cast<uint8_t>(std::min<uint32_t>(value, 255)); }

}  // namespace

// Takes the context and the drawing state but not the created GDI objects, which the original
// still has to delete.
UPhysicalDrawDevice::UPhysicalDrawDevice(const UPhysicalDrawDevice& other)
    : UDrawDevice(other),
      context(other.context),
      owner(other.owner),
      position(other.position),
      clip(other.clip),
      brush(other.brush),
      pen(other.pen),
      font(other.font) {}

UPhysicalDrawDevice::~UPhysicalDrawDevice() = default;

// --- Selecting objects ---------------------------------------------------------------------------

template <class Handle>
void UPhysicalDrawDevice::selectCreated(Handle made, Handle& created, Handle& initial) {
  // The new object is selected before the old one is deleted, since GDI does not delete an object
  // that is still selected. Only the first call records what was replaced: that is the context's
  // own object, which releaseGdiObjects() puts back. Later calls replace an object made here and
  // delete it.
  const Handle replaced = gdi::selectObject(context, made);
  if (created)
    gdi::deleteObject(created);
  else
    initial = replaced;
  created = made;
}

// Each initial object goes back into the context before the created one is deleted, because a
// selected object cannot be deleted. Clearing the handles makes a second call do nothing, so the
// context must still be valid at the first.
void UPhysicalDrawDevice::releaseGdiObjects() {
  if (createdBrush) {
    if (initialBrush) gdi::selectObject(context, initialBrush);
    gdi::deleteObject(createdBrush);
    createdBrush = {};
  }
  if (createdPen) {
    if (initialPen) gdi::selectObject(context, initialPen);
    gdi::deleteObject(createdPen);
    createdPen = {};
  }
  if (createdFont) {
    if (initialFont) gdi::selectObject(context, initialFont);
    gdi::deleteObject(createdFont);
    createdFont = {};
  }
}

void UPhysicalDrawDevice::realizePalette() {
  if (cache.paletteSelected) return;
  // Set before the depth test, so a device with more than 8 bits per pixel is also asked only
  // once.
  cache.paletteSelected = true;
  if (gdi::getDeviceCaps(context, gdi::BITSPIXEL) > 8) return;
  if (const gdi::Hpalette palette = gdi::getStockPalette()) {
    gdi::selectPalette(context, palette, true);
    gdi::realizePalette(context);
  }
}

// setClipRect() only stores the rectangle; it reaches the context here, at the next drawing
// operation. The answer is false for an empty clip, and most operations then draw nothing.
bool UPhysicalDrawDevice::applyClip() {
  if (clip.isNotEqual(cache.appliedClip)) {
    const gdi::Hrgn region = gdi::createRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    gdi::selectClipRgn(context, region);
    // The context keeps its own copy of a clip region, so this one can be deleted at once.
    gdi::deleteObject(region);
    cache.appliedClip = clip;
  }
  return !cache.appliedClip.isEmpty();
}

void UPhysicalDrawDevice::setBackgroundMode(bool opaque) {
  const int32_t mode = opaque ? gdi::OPAQUE : gdi::TRANSPARENT;
  if (mode == cache.backgroundMode) return;
  gdi::setBkMode(context, mode);
  cache.backgroundMode = mode;
}

// Sends the context only what differs from the cache. Like the other apply methods it ends with
// the palette and the clip and answers whether anything can be visible.
bool UPhysicalDrawDevice::applyFont() {
  const uint32_t textColor = font.getColor().toColorRef();
  if (textColor != cache.textColor) {
    gdi::setTextColor(context, textColor);
    cache.textColor = textColor;
  }
  const bool opaque = font.getMode() == 1;
  // Opaque text is backed by the brush colour. Transparent text does not use the background
  // colour, so a change of brush is not passed on then.
  if (opaque) {
    const uint32_t back = brush.getColor().toColorRef();
    if (back != cache.backgroundColor) {
      gdi::setBkColor(context, back);
      cache.backgroundColor = back;
    }
  }
  setBackgroundMode(opaque);
  if (font.hasFace()) {
    const std::string_view face = font.getFace();
    if (face != cache.faceName || font.getFamilyCode() != cache.fontFamilyCode || font.getSize() != cache.fontSize ||
        font.getStyle() != cache.fontStyle) {
      gdi::LogFont logFont;
      font.toLogFont(logFont);
      // If no font can be made, the previous one stays selected. The cache takes the new values
      // either way, so the same request is not repeated at every call.
      if (const gdi::Hfont made = gdi::createFontIndirect(logFont)) selectCreated(made, createdFont, initialFont);
      cache.fontFamilyCode = font.getFamilyCode();
      cache.faceName = face;
      cache.fontSize = font.getSize();
      cache.fontStyle = font.getStyle();
    }
  }
  if (cache.textAlignment != gdi::TA_BOTTOM) {
    gdi::setTextAlign(context, gdi::TA_BOTTOM);
    cache.textAlignment = gdi::TA_BOTTOM;
  }
  realizePalette();
  return applyClip();
}

bool UPhysicalDrawDevice::applyEraseBrush() {
  const uint32_t color = brush.getColor().toColorRef();
  // The second test covers the first use, when the cached colour may happen to match although no
  // brush has been made yet.
  if (color != cache.brushColor || !createdBrush) {
    if (const gdi::Hbrush made = gdi::createSolidBrush(color)) selectCreated(made, createdBrush, initialBrush);
    cache.brushColor = color;
  }
  realizePalette();
  return applyClip();
}

// Adds the pattern to the solid brush: fillRect() and tilePattern() read the bitmap handle cached
// here.
bool UPhysicalDrawDevice::applyBrush() {
  const bool result = applyEraseBrush();
  UBitmap* pattern = brush.getPatternBitmap();
  cache.patternBitmap = pattern ? pattern->getHandle() : gdi::Hbitmap{};
  return result;
}

bool UPhysicalDrawDevice::applyPen() {
  const uint32_t color = pen.getColor().toColorRef();
  const bool dotted = pen.getStyle() != 0;
  const int16_t style = dotted ? static_cast<int16_t>(gdi::PS_DOT) : static_cast<int16_t>(gdi::PS_SOLID);
  const int32_t width = pen.getWidth();
  if (color != cache.penColor || width != cache.penWidth || style != cache.penStyle) {
    gdi::Hpen made;
    // Solid pens from width 3 up are geometric with flat ends, so a thick line stops at its end
    // points; a plain wide pen would add round caps beyond them.
    if (dotted || width < 3) {
      made = gdi::createPen(static_cast<uint32_t>(style), width, color);
    } else {
      gdi::LogBrush solid;
      solid.lbColor = color;
      made = gdi::extCreatePen(gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_FLAT | gdi::PS_SOLID, width, solid);
    }
    if (made) selectCreated(made, createdPen, initialPen);
    cache.penColor = color;
    cache.penWidth = width;
    cache.penStyle = style;
  }
  // In GDI the background mode also decides whether the gaps of a styled pen are filled, so the
  // pen follows the font's setting too.
  setBackgroundMode(font.getMode() == 1);
  int16_t rop = gdi::R2_COPYPEN;
  if (pen.getMode() == UPen::kModeMerge) rop = gdi::R2_MERGEPEN;
  if (pen.getMode() == UPen::kModeNotXor) rop = gdi::R2_NOTXORPEN;
  if (rop != cache.rasterOperation) {
    gdi::setROP2(context, rop);
    cache.rasterOperation = rop;
  }
  realizePalette();
  return applyClip();
}

// The mode is not needed here: drawBitmap() and drawBitmapBlended() hand it on to the bitmap,
// which applies it.
bool UPhysicalDrawDevice::applyBitmapMode(int16_t) {
  realizePalette();
  return applyClip();
}

// Changes members only; the context sees the new state when the next operation applies it.
void UPhysicalDrawDevice::resetState() {
  brush = UBrush(1);
  brush.setPattern(0);
  pen = UPen(0);
  clip = URectCoords{-kNoClip, -kNoClip, kNoClip, kNoClip};
  font.setFace(0, font.getFace());
  cache = GdiStateCache{};
}

// Lines are cut to a square slightly larger than the clip, so their cut ends fall outside it on
// these sides. A clip of 0, 0, 640, 480 gives -5 here and 650 for the maximum; both serve for x
// and y alike.
int32_t UPhysicalDrawDevice::minCoordinate() const { return std::min(clip.left, clip.top) - 5; }
int32_t UPhysicalDrawDevice::maxCoordinate() const { return std::max(clip.right, clip.bottom) + 10; }

// --- Lines -----------------------------------------------------------------------------------------

void UPhysicalDrawDevice::moveBy(const UPointCoords& delta) {
  position.x = geometry::add(position.x, delta.x);
  position.y = geometry::add(position.y, delta.y);
}

void UPhysicalDrawDevice::lineDotted(UPointCoords from, UPointCoords to, uint32_t color) {
  const int32_t M = maxCoordinate();
  // Along one axis: the low end keeps its parity when it is moved up to 0 or -1.
  auto axis = [M](int32_t& low, int32_t& high) {
    if (low > high) std::swap(low, high);
    if ((low < 0 && high < 0) || (low > M && high > M)) return false;
    // Keeping the parity keeps the dots in place when the line is cut: from -7 the dots fall on
    // odd positions, and starting at -1 continues with 1, 3, 5. Starting at 0 would shift the
    // pattern by one.
    if (low < 0) low = (low % 2 == 0) ? 0 : -1;
    high = std::min(high, M);
    return true;
  };
  if (from.x == to.x) {
    if (from.x < 0 || from.x > M || !axis(from.y, to.y)) return;
    for (int32_t y = from.y; y <= to.y; y += 2) gdi::setPixel(context, from.x, y, color);
    return;
  }
  if (from.y == to.y) {
    if (from.y < 0 || from.y > M || !axis(from.x, to.x)) return;
    for (int32_t x = from.x; x <= to.x; x += 2) gdi::setPixel(context, x, from.y, color);
    return;
  }
  // Slope and offset are taken before clipLine() moves the end points, since the rounded ends
  // would tilt the line. Vertical lines have returned above, so the divisor is not 0.
  const double k = double(to.y - from.y) / double(to.x - from.x);
  const double c = from.y - k * from.x;
  const URectCoords square{0, 0, M, M};
  if (!square.clipLine(from, to)) return;
  // Steps along the longer axis, so the dots stay evenly spaced. From (0, 0) to (4, 8) the slope
  // is 2, and y = 0, 2, 4, 6, 8 gives x = 0, 1, 2, 3, 4.
  if (std::fabs(k) > 1) {
    const int32_t y0 = std::min(from.y, to.y), y1 = std::max(from.y, to.y);
    for (int32_t y = y0; y <= y1; y += 2) gdi::setPixel(context, static_cast<int32_t>((y - c) / k), y, color);
  } else {
    const int32_t x0 = std::min(from.x, to.x), x1 = std::max(from.x, to.x);
    for (int32_t x = x0; x <= x1; x += 2) gdi::setPixel(context, x, static_cast<int32_t>(k * x + c), color);
  }
}

void UPhysicalDrawDevice::lineSolid(UPointCoords from, UPointCoords to) {
  const int32_t M = maxCoordinate(), m = minCoordinate();
  // GDI's LineTo leaves out the last pixel. For a thin horizontal or vertical line the end is
  // moved on by one: from 2 to 5 it is drawn to 6 and covers 2 to 5.
  const int32_t extend = pen.getWidth() <= 1 ? 1 : 0;
  auto axis = [M, m](int32_t& low, int32_t& high) {
    if (low > high) std::swap(low, high);
    if ((low < m && high < m) || (low > M && high > M)) return false;
    low = std::clamp(low, m, M);
    high = std::clamp(high, m, M);
    return true;
  };
  if (from.x == to.x) {
    if (from.x < m || from.x > M || !axis(from.y, to.y)) return;
    gdi::moveToEx(context, from.x, from.y, nullptr);
    gdi::lineTo(context, from.x, to.y + extend);
    return;
  }
  if (from.y == to.y) {
    if (from.y < m || from.y > M || !axis(from.x, to.x)) return;
    gdi::moveToEx(context, from.x, from.y, nullptr);
    gdi::lineTo(context, to.x + extend, from.y);
    return;
  }
  const URectCoords square{0, 0, M, M};
  if (!square.clipLine(from, to)) return;
  // Drawing from left to right makes the right end the one LineTo leaves out, whichever way the
  // caller gave the line.
  if (from.x > to.x) std::swap(from, to);
  gdi::moveToEx(context, from.x, from.y, nullptr);
  gdi::lineTo(context, to.x, to.y);
}

void UPhysicalDrawDevice::lineTo(const UPointCoords& point) {
  const UPointCoords from = position;
  // The position moves even when the clip is empty and nothing is drawn, so the next line still
  // starts at the right place.
  position = point;
  if (!applyPen()) return;
  if (pen.getStyle() != 0)
    lineDotted(from, point, pen.getColor().toColorRef());
  else
    lineSolid(from, point);
}

// `count` is the number of integers, four to a segment (x, y, x, y): 8 describes two separate
// lines.
void UPhysicalDrawDevice::drawLineSegments(int32_t* coordinates, int32_t count) {
  if (!coordinates || count < 4 || !applyPen()) return;
  // Only whole segments: a count that is not a multiple of four leaves its tail alone.
  const int32_t segments = count / 4;
  if (segments <= kMaxPolylineSegments) {
    // polyPolyline wants a point count for each line. Here that is 2 every time, so one table is
    // built at the first call and shared by all later ones.
    static const std::array<uint32_t, kMaxPolylineSegments> kTwoEach = [] {
      std::array<uint32_t, kMaxPolylineSegments> counts{};
      counts.fill(2);
      return counts;
    }();
    std::vector<gdi::Point> points(static_cast<size_t>(segments) * 2);
    for (size_t i = 0; i < points.size(); ++i) points[i] = gdi::Point{coordinates[2 * i], coordinates[2 * i + 1]};
    gdi::polyPolyline(context, points.data(), kTwoEach.data(), static_cast<uint32_t>(segments));
    return;
  }
  // Longer lists exceed the table of counts and are drawn one segment at a time.
  for (int32_t s = 0; s < segments; ++s) {
    const int32_t* c = coordinates + 4 * s;
    gdi::moveToEx(context, c[0], c[1], nullptr);
    gdi::lineTo(context, c[2], c[3]);
  }
}

// --- Rectangles and shapes ---------------------------------------------------------------------------

void UPhysicalDrawDevice::eraseRect(const URectCoords& rect) {
  // Called for its palette and clip; the fill itself is white whatever colour the brush has.
  if (!applyEraseBrush()) return;
  const gdi::Hbrush white = gdi::createSolidBrush(0xFFFFFF);
  gdi::fillRect(context, gdi::Rect{rect.left, rect.top, rect.right, rect.bottom}, white);
  gdi::deleteObject(white);
}

// Right and bottom lie outside the rectangle, so the lines run at right - 1 and bottom - 1: 0, 0,
// 10, 5 is framed through x = 9 and y = 4. Each lineTo starts where the last ended, and the final
// one closes the frame.
void UPhysicalDrawDevice::frameRect(const URectCoords& rect) {
  if (rect.isEmpty() || !applyPen()) return;
  const int32_t left = std::max(rect.left, minCoordinate());
  const int32_t right = std::min(rect.right, maxCoordinate());
  gdi::moveToEx(context, left, rect.top, nullptr);
  gdi::lineTo(context, right - 1, rect.top);
  gdi::lineTo(context, right - 1, rect.bottom - 1);
  gdi::lineTo(context, left, rect.bottom - 1);
  gdi::lineTo(context, left, rect.top);
}

void UPhysicalDrawDevice::tilePattern(UBitmap& pattern, const URectCoords& rect) {
  const int32_t w = pattern.getWidth(), h = pattern.getHeight();
  // A side of 0 would keep the loops below from ever advancing.
  if (w <= 0 || h <= 0) return;
  const gdi::Hdc source = gdi::createCompatibleDC(context);
  const gdi::Hbitmap previous = gdi::selectObject(source, cache.patternBitmap);
  // Tiles start at the rectangle's own corner, and the last ones are cut to fit: a width of 20
  // with a tile of 8 gives 8, 8 and 4.
  for (int32_t x = rect.left; x < rect.right; x += w) {
    for (int32_t y = rect.top; y < rect.bottom; y += h)
      gdi::bitBlt(context, x, y, std::min(w, rect.right - x), std::min(h, rect.bottom - y), source, 0, 0, gdi::SRCCOPY);
  }
  // The pattern is deselected before the context goes, since a bitmap can be selected into only
  // one context at a time and is needed again for the next fill.
  gdi::selectObject(source, previous);
  gdi::deleteDC(source);
}

void UPhysicalDrawDevice::fillRect(const URectCoords& rect) {
  if (rect.isEmpty() || !applyBrush()) return;
  // A pattern bitmap takes precedence over the brush colour; without a usable handle the solid
  // fill below is used.
  if (UBitmap* pattern = brush.getPatternBitmap(); pattern && cache.patternBitmap) {
    tilePattern(*pattern, rect);
    return;
  }
  URectCoords inside = rect;
  if (!inside.intersect(cache.appliedClip)) return;
  gdi::fillRect(context, gdi::Rect{inside.left, inside.top, inside.right, inside.bottom}, createdBrush);
}

void UPhysicalDrawDevice::drawRoundRect(const URectCoords& rect, int32_t cornerDiameter) {
  if (rect.isEmpty() || !applyBrush()) return;
  gdi::roundRect(context, rect.left, rect.top, rect.right, rect.bottom, cornerDiameter, cornerDiameter);
}

void UPhysicalDrawDevice::invertRect(const URectCoords& rect) {
  if (rect.isEmpty() || !applyClip()) return;
  gdi::invertRect(context, gdi::Rect{rect.left, rect.top, rect.right, rect.bottom});
}

void UPhysicalDrawDevice::frameEllipse(const URectCoords& rect) {
  if (!applyPen()) return;
  // Start and end of the arc are the same point, the middle of the right side, which makes GDI
  // draw the whole ellipse. For 0, 0, 10, 20 it is (10, 10).
  const int32_t x = rect.right, y = rect.top + (rect.bottom - rect.top) / 2;
  gdi::arc(context, rect.left, rect.top, rect.right, rect.bottom, x, y, x, y);
}

void UPhysicalDrawDevice::fillEllipse(const URectCoords& rect) {
  if (!applyBrush()) return;
  // GDI outlines an ellipse with the selected pen, so a pen in the brush colour stands in during
  // the call. Only the member is put back; the next applyPen() sees the difference from the cache
  // and selects the right pen again.
  const UPen saved = pen;
  if (!ellipseOutlineFromPen) pen = UPen(brush.getColor());
  applyPen();
  gdi::ellipse(context, rect.left, rect.top, rect.right, rect.bottom);
  pen = saved;
}

namespace {
std::vector<gdi::Point> pointsOf(const UPolygon& polygon) {
  std::vector<gdi::Point> points(static_cast<size_t>(polygon.getPointCount()));
  for (int32_t i = 0; i < polygon.getPointCount(); ++i) {
    const UPointCoords p = polygon.pointAt(i);
    points[static_cast<size_t>(i)] = gdi::Point{p.x, p.y};
  }
  return points;
}
}  // namespace

void UPhysicalDrawDevice::framePolygon(const UPolygon& polygon) {
  if (!applyPen()) return;
  const std::vector<gdi::Point> points = pointsOf(polygon);
  // The hollow brush keeps the inside unpainted. It is a stock object, so it is not deleted
  // afterwards.
  const gdi::Hbrush previous = gdi::selectObject(context, gdi::getStockBrush(gdi::HOLLOW_BRUSH));
  gdi::polygon(context, points.data(), static_cast<int32_t>(points.size()));
  gdi::selectObject(context, previous);
}

void UPhysicalDrawDevice::fillPolygon(const UPolygon& polygon) {
  if (!applyBrush()) return;
  const std::vector<gdi::Point> points = pointsOf(polygon);
  // The null pen suppresses the outline that GDI's polygon would draw. It bypasses the cache, so
  // the previous pen must be selected again, both to keep the cache true and to allow the
  // deletion.
  const gdi::Hpen none = gdi::createPen(gdi::PS_NULL, 0, 0);
  const gdi::Hpen previous = gdi::selectObject(context, none);
  gdi::polygon(context, points.data(), static_cast<int32_t>(points.size()));
  gdi::selectObject(context, previous);
  gdi::deleteObject(none);
}

void UPhysicalDrawDevice::drawPolyline(const UPolygon& polygon) {
  if (!applyPen()) return;
  const std::vector<gdi::Point> points = pointsOf(polygon);
  gdi::polyline(context, points.data(), static_cast<int32_t>(points.size()));
}

// Also resets mode, style and width: after this call lines are solid, one pixel wide and copied.
void UPhysicalDrawDevice::setPenColor(int32_t namedIndex) {
  pen.setColor(UColor::named(namedIndex));
  pen.setMode(0);
  pen.setStyle(0);
  pen.setWidth(1);
}

// Dropping the pattern bitmap matters: while one is set, fillRect() would tile it and ignore the
// new colour.
void UPhysicalDrawDevice::setBrushColor(int32_t namedIndex) {
  brush.setColor(UColor::named(namedIndex));
  brush.setMode(0);
  brush.setPattern(1);
  brush.setPatternBitmap(nullptr);
}

// --- Text ------------------------------------------------------------------------------------------------

void UPhysicalDrawDevice::drawString(const char* text, const UPointCoords& point) {
  if (!text || !applyFont()) return;
  gdi::setTextAlign(context, gdi::TA_BASELINE);
  // Only x is limited to the signed 16-bit range: text starting at 40000 is not drawn at all.
  if (point.x < -32768 || point.x > 32767) return;
  gdi::textOut(context, point.x, point.y, text);
}

int32_t UPhysicalDrawDevice::getTextWidth(const char* text) {
  if (!text) return 0;
  // The answer is ignored because text can be measured under an empty clip; only the selected font
  // matters.
  applyFont();
  gdi::Size size;
  return gdi::getTextExtentPoint32(context, text, size) ? size.cx : 0;
}

void UPhysicalDrawDevice::getTextExtent(const char* text, URectCoords& out) {
  FontMetrics metrics;
  getFontMetrics(metrics);
  // The height comes from the font alone, so a null text gives width 0 but a full line height.
  out = URectCoords{0, 0, getTextWidth(text), metrics.height};
}

FontMetrics& UPhysicalDrawDevice::getFontMetrics(FontMetrics& out) {
  applyFont();
  gdi::TextMetric tm;
  if (!gdi::getTextMetrics(context, tm)) {
    out = FontMetrics{};
    return out;
  }
  out = FontMetrics{tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmExternalLeading};
  return out;
}

// --- Bitmaps, scrolling, paths, clip -------------------------------------------------------------------

void UPhysicalDrawDevice::drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                                     int16_t mode) {
  if (!bitmap || !applyBitmapMode(mode)) return;
  // The device only prepares palette and clip; the bitmap does the drawing with this device as its
  // target.
  bitmap->draw(*this, source, destination, mode);
}

void UPhysicalDrawDevice::drawBitmapBlended(UBitmap* bitmap, const URectCoords& source,
                                            const URectCoords& destination, int32_t alpha, int32_t mode) {
  if (!bitmap || !applyBitmapMode(static_cast<int16_t>(mode))) return;
  bitmap->alphaBlend(*this, source, destination, alpha, static_cast<int16_t>(mode));
}

void UPhysicalDrawDevice::scrollRect(const URectCoords& rect, const UPointCoords& delta) {
  applyClip();
  const gdi::Rect area{rect.left, rect.top, rect.right, rect.bottom};
  const gdi::Hwnd window = owner ? owner->getTargetWindowHandle() : gdi::Hwnd{};
  // The uncovered region is needed only when there is a window to repaint; otherwise the pixels
  // are scrolled and nothing more happens.
  const gdi::Hrgn uncovered = window ? gdi::createRectRgn(0, 0, 0, 0) : gdi::Hrgn{};
  gdi::scrollDC(context, delta.x, delta.y, &area, &area, uncovered, nullptr);
  if (!uncovered) return;
  // The strip laid bare by the scroll is marked for repainting without erasing, and updateWindow
  // has it painted at once rather than with later messages.
  gdi::invalidateRgn(window, uncovered, false);
  gdi::updateWindow(window);
  gdi::deleteObject(uncovered);
}

void UPhysicalDrawDevice::strokePath(UPathObject* path, bool build) {
  // Without a path, or with `build` false, the stroke uses the path already recorded in the
  // context.
  if (path && build) path->build(*this);
  applyPen();
  gdi::strokePath(context);
}

void UPhysicalDrawDevice::fillPath(UPathObject* path, bool build) {
  if (path && build) path->build(*this);
  applyBrush();
  gdi::fillPath(context);
}

void UPhysicalDrawDevice::clipToPath(UPathObject* path) {
  if (!path) return;
  path->build(*this);
  const gdi::Hrgn region = gdi::pathToRegion(context);
  if (!region) return;
  // The region goes straight to the context, and the cached clip is not changed here. applyClip()
  // therefore leaves it in place for as long as the clip rectangle equals the one last applied.
  gdi::selectClipRgn(context, region);
  gdi::deleteObject(region);
}

void UPhysicalDrawDevice::setClipRect(const URectCoords& rect) {
  clip = rect;
  // An inverted rectangle collapses to an empty one: left 10 and right 5 become 5 and 5, which
  // applyClip() reports as nothing to draw.
  if (clip.right < clip.left) clip.left = clip.right;
  if (clip.bottom < clip.top) clip.top = clip.bottom;
}

// --- Blending ------------------------------------------------------------------------------------------

void UPhysicalDrawDevice::bindBlendingFunctions() {
  BlendingFunctions& b = blending();
  b.alphaBlend = gdi::alphaBlendAvailable();
  b.transparentBlt = gdi::transparentBltAvailable();
  b.bound = true;
}

// After this the availability is read from the layer again at each question.
void UPhysicalDrawDevice::unbindBlendingFunctions() { blending() = BlendingFunctions{}; }

// Read from the layer until the start-up hook bound them, so tests that switch the layer's
// functions see the switch.
bool UPhysicalDrawDevice::hasAlphaBlend() {
  return blending().bound ? blending().alphaBlend && gdi::alphaBlendAvailable() : gdi::alphaBlendAvailable();
}
bool UPhysicalDrawDevice::hasTransparentBlt() {
  return blending().bound ? blending().transparentBlt && gdi::transparentBltAvailable()
                          : gdi::transparentBltAvailable();
}

void UPhysicalDrawDevice::releaseScratchBitmaps() {
  cmRelease(scratch().destination);
  cmRelease(scratch().source);
}

// Copies what lies under the destination into a scratch bitmap, blends the source into it row by
// row and draws the result back. False means nothing was drawn: an empty destination or a bitmap
// without pixels.
bool UPhysicalDrawDevice::drawBlendedSoftware(UPhysicalDrawDevice& device, UBitmap& bitmap, const URectCoords& source,
                                              const URectCoords& destination, int32_t alpha) {
  const int32_t w = destination.right - destination.left, h = destination.bottom - destination.top;
  if (w <= 0 || h <= 0) return false;
  UDIBitmap* under = grownScratch(scratch().destination, w, h);
  if (!under->getPixels()) return false;
  under->copyFromDevice(device, destination, URectCoords{0, 0, w, h});

  UDIBitmap* from = dynamic_cast<UDIBitmap*>(&bitmap);
  URectCoords fromRect = source;
  // The source is read in place only when it is a device-independent bitmap of at least 24 bits
  // and needs no stretching. Otherwise it is copied into the second scratch bitmap at the
  // destination's size, and reading starts at 0, 0 there.
  if (!from || from->getDepth() < 24 || source.right - source.left != w || source.bottom - source.top != h) {
    from = grownScratch(scratch().source, w, h);
    if (!from->getPixels()) return false;
    from->copyFromBitmap(bitmap, source, URectCoords{0, 0, w, h});
    fromRect = URectCoords{0, 0, w, h};
  }
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  const int32_t step = from->getDepth() / 8;
  const bool perPixel = from->getDepth() == 32;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = under->getRow(y);
    const uint8_t* s = from->getRow(fromRect.top + y) + static_cast<ptrdiff_t>(fromRect.left) * step;
    // The destination scratch has 32 bits per pixel, so it advances by 4; the source advances by 3
    // or 4 according to its depth.
    for (int32_t x = 0; x < w; ++x, d += 4, s += step) {
      for (int c = 0; c < 3; ++c) {
        const uint32_t src = s[c], dst = d[c];
        if (!perPixel) {
          // Full alpha copies directly, because the shift divides by 256 and would turn 200 into
          // 199. With alpha 128, source 200 over 100 gives (25600 + 12700) >> 8 = 149.
          d[c] = a == 255 ? s[c] : saturated((a * src + (255 - a) * dst) >> 8);
        } else if (a == 255) {
          // The source colour is added unscaled, so it must already be multiplied by its own
          // alpha. With pixel alpha 128, source 60 over 200 gives ((200 * 127) >> 8) + 60 = 159.
          d[c] = saturated(((dst * (255 - s[3])) >> 8) + src);
        } else {
          // 65025 is 255 * 255, so q is the share left to the destination after both alphas. With
          // both at 128 it is 48641 >> 8 = 190, and source 60 over 200 gives (7680 + 38000) >> 8 =
          // 178.
          const uint32_t q = (65025 - s[3] * a) >> 8;
          d[c] = saturated((src * a + dst * q) >> 8);
        }
      }
    }
  }
  under->changed(1);
  // Only the w × h part is drawn, since the scratch bitmap may be larger from an earlier blend.
  under->draw(device, URectCoords{0, 0, w, h}, destination, kBitmapModeNormal);
  return true;
}
