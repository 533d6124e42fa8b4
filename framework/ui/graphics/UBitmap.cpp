// The bitmap base: the lazy handle, keyed, masked, greyed and blended drawing, the pixel copies,
// the tiling helpers and the bitmap collection.
#include "framework/ui/graphics/UBitmap.h"

#include <algorithm>

#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "platform/ui/Gdi.h"

namespace gdi = plat::ui;

namespace {

// Compatible with the display: a fresh memory context would hold a monochrome bitmap.
gdi::Hbitmap screenCompatibleBitmap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  const gdi::Hdc screen = gdi::createDisplayDC();
  if (!screen) return {};
  const gdi::Hbitmap made = gdi::createCompatibleBitmap(screen, width, height);
  gdi::deleteDC(screen);
  return made;
}

// A memory context with one bitmap selected, put back and freed at the end of the scope.
class SelectedBitmap {
 public:
  // Without a reference the context suits the display. A bitmap can be in only one memory context
  // at a time, so it must not be selected elsewhere while this object lives.
  SelectedBitmap(gdi::Hdc reference, gdi::Hbitmap bitmap) : dc(gdi::createCompatibleDC(reference)) {
    if (dc && bitmap) previous = gdi::selectObject(dc, bitmap);
  }
  ~SelectedBitmap() {
    if (!dc) return;
    // A bitmap that is still selected cannot be deleted, and callers delete theirs right after the
    // scope.
    if (previous) gdi::selectObject(dc, previous);
    gdi::deleteDC(dc);
  }
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  gdi::Hdc get() const { return dc; }

 private:
  gdi::Hdc dc;
  gdi::Hbitmap previous;
};

// A plain copy when the sizes agree, else the halftone stretch.
void copyPixels(gdi::Hdc to, const URectCoords& destination, gdi::Hdc from, const URectCoords& source) {
  const int32_t dw = destination.right - destination.left, dh = destination.bottom - destination.top;
  const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  if (dw == sw && dh == sh) {
    gdi::bitBlt(to, destination.left, destination.top, dw, dh, from, source.left, source.top, gdi::SRCCOPY);
    return;
  }
  gdi::setStretchBltMode(to, gdi::HALFTONE);
  // Choosing halftone calls for setting the brush origin again, or brush patterns come out
  // misaligned.
  gdi::setBrushOrgEx(to, 0, 0, nullptr);
  gdi::stretchBlt(to, destination.left, destination.top, dw, dh, from, source.left, source.top, sw, sh, gdi::SRCCOPY);
}

}  // namespace

// Takes over the handle, which releaseHandles later deletes; the size is read from the bitmap
// itself.
UBitmap::UBitmap(gdi::Hbitmap adopted) : handle(adopted) {
  gdi::Bitmap description;
  if (handle && gdi::getObject(handle, description)) size = UPointCoords{description.bmWidth, description.bmHeight};
}

// The copy gets pixels of its own in the display's format, so both objects can be changed or freed
// independently. The mask is left out; blit can build one from the key colour copied here.
UBitmap::UBitmap(const UBitmap& other) : CmObject(other), size(other.size) {
  handle = screenCompatibleBitmap(size.x, size.y);
  UBitmap& source = const_cast<UBitmap&>(other);
  if (handle) copyFromBitmap(source, URectCoords{0, 0, size.x, size.y}, URectCoords{0, 0, size.x, size.y});
  if (other.transparentColor) transparentColor = new UColor(*other.transparentColor);
}

UBitmap::~UBitmap() { releaseHandles(); }

// The object stays usable: size is kept, and with the handle empty the next getHandle calls
// createHandle again. The key colour goes too, so whoever still needs it must set it again.
void UBitmap::releaseHandles() {
  if (mask) gdi::deleteObject(mask);
  if (handle) gdi::deleteObject(handle);
  mask = {};
  handle = {};
  delete transparentColor;
  transparentColor = nullptr;
  sendChange();
}

// Swaps the outer bytes, because a GDI colour keeps red in its lowest byte: 0x112233 becomes
// 0x332211.
uint32_t UBitmap::pixelRef(const UColor& color) {
  const uint32_t rgb = color.toRgb();
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// The flag is set first, so listeners already find the bitmap marked as modified.
void UBitmap::sendChange() {
  modified = true;
  changed(1);
}

// Creates the bitmap on first use and tries again on each call while that fails, so the result can
// be empty and has to be tested.
gdi::Hbitmap UBitmap::getHandle() {
  if (!handle) createHandle();
  return handle;
}

// Returns the caller's own rectangle, so the call can stand as an argument, as in fill. Like
// getWidth and getHeight it may create the bitmap; if there is none, the result is empty.
URectCoords& UBitmap::getBounds(URectCoords& out) {
  out = getHandle() ? URectCoords{0, 0, size.x, size.y} : URectCoords{};
  return out;
}

int32_t UBitmap::getWidth() { return getHandle() ? size.x : 0; }
int32_t UBitmap::getHeight() { return getHandle() ? size.y : 0; }

// Asks GDI for the real format, with 0 when there is no bitmap. alphaBlend and drawDisabled take a
// depth of 32 to mean that the pixels carry alpha.
int32_t UBitmap::getDepth() {
  gdi::Bitmap description;
  const gdi::Hbitmap h = getHandle();
  return h && gdi::getObject(h, description) ? description.bmBitsPixel : 0;
}

// The result is true even if no bitmap could be made, so createSubBitmap looks at peekHandle
// afterwards.
bool UBitmap::createHandle() {
  if (!handle) handle = screenCompatibleBitmap(size.x, size.y);
  return true;
}

UColor UBitmap::defaultKeyColor() {
  UScheme* scheme = UScheme::getDefault();
  return scheme ? scheme->getTransparentColor() : UColor::named(0);
}

// --- Masks -----------------------------------------------------------------------------------------

gdi::Hbitmap UBitmap::buildMask(gdi::Hdc reference, gdi::Hbitmap bitmap, uint32_t colorRef) {
  gdi::Bitmap description;
  if (!bitmap || !gdi::getObject(bitmap, description)) return {};
  const int32_t w = description.bmWidth, h = description.bmHeight;
  const SelectedBitmap colour(reference, bitmap);
  const gdi::Hbitmap mono = gdi::createBitmap(w, h, 1, 1, nullptr);
  if (!mono) return {};
  {
    // The inner scope takes mono out of its context before it is returned to the caller, who then
    // owns it.
    const SelectedBitmap target(reference, mono);
    const gdi::ColorRef previous = gdi::setBkColor(colour.get(), colorRef);
    // Copying colour to monochrome turns pixels that equal the source's background colour white
    // and the others black. With a magenta key, magenta gives 1 and red gives 0, so a 1 in the
    // mask means see-through.
    gdi::bitBlt(target.get(), 0, 0, w, h, colour.get(), 0, 0, gdi::SRCCOPY);
    gdi::setBkColor(colour.get(), previous);
  }
  return mono;
}

void UBitmap::maskedCopy(gdi::Hdc device, gdi::Hbitmap bitmap, gdi::Hbitmap maskBitmap, const UPointCoords& to,
                         const UPointCoords& from, UPointCoords transfer) {
  gdi::Bitmap description;
  if (!bitmap || !maskBitmap || !gdi::getObject(bitmap, description)) return;
  // A transfer size of zero in both directions stands for the whole bitmap.
  if (transfer.x == 0 && transfer.y == 0) transfer = UPointCoords{description.bmWidth, description.bmHeight};
  const int32_t w = transfer.x, h = transfer.y;
  if (w <= 0 || h <= 0) return;
  const gdi::Hbitmap m = gdi::createBitmap(w, h, 1, 1, nullptr);
  // The picture is put together here and reaches the device in one copy, so no half-drawn state
  // shows on screen.
  const gdi::Hbitmap work = gdi::createCompatibleBitmap(device, description.bmWidth, description.bmHeight);
  const gdi::Hbitmap saved = gdi::createCompatibleBitmap(device, w, h);
  {
    const SelectedBitmap a(device, bitmap), b(device, m), c(device, maskBitmap), d(device, work), e(device, saved);
    gdi::bitBlt(e.get(), 0, 0, w, h, a.get(), from.x, from.y, gdi::SRCCOPY);
    // The inverted mask has 1 where the image is opaque.
    gdi::bitBlt(b.get(), 0, 0, w, h, c.get(), from.x, from.y, gdi::NOTSRCCOPY);
    gdi::bitBlt(d.get(), from.x, from.y, w, h, device, to.x, to.y, gdi::SRCCOPY);
    // Keeps the background where the mask is 1 and blackens it where the image will go.
    gdi::bitBlt(d.get(), from.x, from.y, w, h, c.get(), from.x, from.y, gdi::SRCAND);
    // Blackens the key pixels in the image itself, so the OR that follows adds nothing there. An
    // opaque red pixel ends as black OR red, a key pixel as background OR black.
    gdi::bitBlt(a.get(), from.x, from.y, w, h, b.get(), 0, 0, gdi::SRCAND);
    gdi::bitBlt(d.get(), from.x, from.y, w, h, a.get(), from.x, from.y, gdi::SRCPAINT);
    gdi::bitBlt(device, to.x, to.y, w, h, d.get(), from.x, from.y, gdi::SRCCOPY);
    // Puts back the pixels blackened above; otherwise the next draw would find black where the key
    // colour was.
    gdi::bitBlt(a.get(), from.x, from.y, w, h, e.get(), 0, 0, gdi::SRCCOPY);
  }
  gdi::deleteObject(m);
  gdi::deleteObject(work);
  gdi::deleteObject(saved);
}

// The mask may be made from another bitmap. maskedCopy reads mask and image at the same offsets,
// so the two must have the same layout.
void UBitmap::makeMask(UBitmap& source, const UColor& color) {
  const gdi::Hbitmap made = buildMask({}, source.getHandle(), pixelRef(color));
  if (mask) gdi::deleteObject(mask);
  mask = made;
  sendChange();
}

void UBitmap::setTransparentColor(const UColor& color) {
  if (transparentColor)
    *transparentColor = color;
  else
    transparentColor = new UColor(color);
  sendChange();
}

void UBitmap::clearTransparentColor() {
  delete transparentColor;
  transparentColor = nullptr;
  // A mask left behind would by itself keep blit on the keyed path, so it goes together with the
  // colour.
  if (mask) gdi::deleteObject(mask);
  mask = {};
  sendChange();
}

// --- Drawing ---------------------------------------------------------------------------------------

bool UBitmap::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                   int16_t mode) {
  // The keyed variant uses the default key colour even when the bitmap has none of its own.
  if (mode == kModeDisabled || mode == kModeDisabledKeyed)
    return drawDisabled(device, source, destination, mode == kModeDisabledKeyed);
  return blit(device, source, destination, mode);
}

bool UBitmap::blit(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                   int16_t mode) {
  if (!getHandle()) {
    // A missing image shows as a frame.
    device.setPenColor(0);
    device.frameRect(destination);
    return true;
  }
  const gdi::Hdc dc = device.getHDC();
  const int32_t dw = destination.right - destination.left, dh = destination.bottom - destination.top;
  const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  // Only a bitmap with neither mask nor key colour is copied plainly. kModeKeyed asks for
  // transparency anyway and then falls back on the default key colour.
  if (!mask && !transparentColor && mode != kModeKeyed) {
    const SelectedBitmap from(dc, handle);
    if (!from.get()) return false;
    copyPixels(dc, destination, from.get(), source);
    return true;
  }
  const UColor key = transparentColor ? *transparentColor : defaultKeyColor();
  // Preferred while there is no mask, as it needs no work bitmaps here and can scale.
  if (!mask && UPhysicalDrawDevice::hasTransparentBlt()) {
    const SelectedBitmap from(dc, handle);
    if (!from.get()) return false;
    gdi::transparentBlt(dc, destination.left, destination.top, dw, dh, from.get(), source.left, source.top, sw, sh,
                        pixelRef(key));
    return true;
  }
  // Built once and kept, so later draws go straight to maskedCopy until the mask is replaced or
  // dropped.
  if (!mask) mask = buildMask(dc, handle, pixelRef(key));
  maskedCopy(dc, handle, mask, destination.topLeft(), source.topLeft(), UPointCoords{dw, dh});
  return true;
}

bool UBitmap::alphaBlend(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                         int32_t alpha, int16_t) {
  // Drawing something fully transparent counts as success, with nothing touched.
  if (alpha <= 0) return true;
  if (!UPhysicalDrawDevice::hasAlphaBlend())
    return UPhysicalDrawDevice::drawBlendedSoftware(device, *this, source, destination, alpha);
  const gdi::Hbitmap h = getHandle();
  const gdi::Hdc dc = device.getHDC();
  if (!h || !dc) return false;
  const SelectedBitmap from(dc, h);
  if (!from.get()) return false;
  gdi::BlendFunction blend;
  blend.SourceConstantAlpha = static_cast<uint8_t>(std::min(alpha, 255));
  // A 32-bit bitmap is blended by its own alpha as well as the constant, and GDI expects its
  // colours to be premultiplied; other depths use the constant alone.
  blend.AlphaFormat = getDepth() == 32 ? gdi::AC_SRC_ALPHA : 0;
  return gdi::alphaBlend(dc, destination.left, destination.top, destination.right - destination.left,
                         destination.bottom - destination.top, from.get(), source.left, source.top,
                         source.right - source.left, source.bottom - source.top, blend);
}

bool UBitmap::drawDisabled(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                           bool keyed) {
  const int32_t w = source.right - source.left, h = source.bottom - source.top;
  // Working on a 32-bit copy leaves this bitmap unchanged and gives each pixel an alpha of its
  // own.
  CmRef<UDIBitmap> copy(new UDIBitmap(UPointCoords{std::max(w, 0), std::max(h, 0)}, 32, nullptr));
  if (!copy->getPixels()) return false;
  copy->copyFromBitmap(*this, source, URectCoords{0, 0, w, h});
  const bool hasKey = transparentColor || keyed;
  const UColor key = transparentColor ? *transparentColor : defaultKeyColor();
  const uint32_t keyRef = pixelRef(key);
  const uint8_t kr = gdi::getRValue(keyRef), kg = gdi::getGValue(keyRef), kb = gdi::getBValue(keyRef);
  const bool deep = getDepth() == 32;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = copy->getRow(y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      const uint32_t sum = uint32_t{p[0]} + p[1] + p[2];
      if (deep && !hasKey) {
        // These colours reach the blend without a premultiply, so they are lowered together with
        // the alpha, which drops to a quarter: 255 becomes 63.
        p[0] = p[1] = p[2] = static_cast<uint8_t>(sum / 11);
        p[3] = static_cast<uint8_t>(p[3] >> 2);
        continue;
      }
      // The bytes lie in the order blue, green, red, alpha. The match is exact and has to come
      // before the greying, which would destroy the key colour.
      if (hasKey && p[2] == kr && p[1] == kg && p[0] == kb) {
        p[3] = 0;
        continue;
      }
      // Gives a dark grey: white sums to 765 and becomes 23. A bitmap without alpha of its own
      // gets 80 throughout.
      p[0] = p[1] = p[2] = static_cast<uint8_t>(sum / 33);
      p[3] = deep ? static_cast<uint8_t>(p[3] >> 2) : 80;
    }
  }
  // Only the other branch has written colours independent of alpha; premultiplying here would
  // darken the pixels a second time.
  if (deep && !hasKey)
    copy->sendChange();
  else
    copy->premultiply();
  // A constant of 255 leaves the fading entirely to the alpha of the pixels.
  return copy->alphaBlend(device, URectCoords{0, 0, w, h}, destination, 255, kModeBlendFallback);
}

// --- Pixels ------------------------------------------------------------------------------------------

bool UBitmap::copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination) {
  const gdi::Hbitmap h = getHandle();
  if (!h) return false;
  {
    // The block ends before sendChange, since a listener may want to select this bitmap into a
    // context of its own.
    const SelectedBitmap to(device.getHDC(), h);
    copyPixels(to.get(), destination, device.getHDC(), source);
  }
  sendChange();
  return true;
}

bool UBitmap::copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) {
  const gdi::Hbitmap h = getHandle();
  if (!h) return false;
  {
    // The two contexts need two different bitmaps, so source must not share its handle with this
    // object.
    const SelectedBitmap from({}, source.peekHandle());
    const SelectedBitmap to({}, h);
    if (source.peekHandle()) copyPixels(to.get(), destination, from.get(), sourceRect);
  }
  sendChange();
  return true;
}

void UBitmap::fill(const UColor& color) {
  {
    // The device is released at the end of the block, before listeners hear of the change.
    CmRef<UOffscreen> device(new UOffscreen(*this));
    device->setBrush(UBrush(color));
    URectCoords bounds;
    device->fillRect(getBounds(bounds));
  }
  sendChange();
}

// The caller receives a new bitmap to release, or null when the rectangle is empty or either
// bitmap cannot be had. The key colour goes along, so the part stays transparent in the same
// places.
UBitmap* UBitmap::createSubBitmap(const URectCoords& rect) {
  if (rect.isEmpty() || !getHandle()) return nullptr;
  UBitmap* part = new UBitmap(rect.width(), rect.height());
  part->createHandle();
  if (!part->peekHandle()) {
    part->release();
    return nullptr;
  }
  part->copyFromBitmap(*this, rect, URectCoords{0, 0, rect.width(), rect.height()});
  if (transparentColor) part->setTransparentColor(*transparentColor);
  return part;
}

bool UBitmap::scaleTo(const UPointCoords& newSize) {
  const gdi::Hbitmap old = getHandle();
  const gdi::Hbitmap made = screenCompatibleBitmap(newSize.x, newSize.y);
  if (old && made) {
    // Both bitmaps are deselected at the end of this block, and only then can the old one be
    // deleted. size must still hold the old extent here, as it is the source area of the stretch.
    const SelectedBitmap from({}, old), to({}, made);
    gdi::setStretchBltMode(to.get(), gdi::HALFTONE);
    gdi::stretchBlt(to.get(), 0, 0, newSize.x, newSize.y, from.get(), 0, 0, size.x, size.y, gdi::SRCCOPY);
  }
  if (old) gdi::deleteObject(old);
  handle = made;
  size = newSize;
  sendChange();
  return true;
}

// --- Tiling helpers ------------------------------------------------------------------------------

namespace {

// One axis of a tiling: whole tiles from `start` while they fit before `end`, then the cut one.
// The tile's span in the other axis is fixed by the caller.
template <class DrawTile>
void tileAlong(int32_t start, int32_t end, int32_t step, int32_t updateLow, int32_t updateHigh, DrawTile drawTile) {
  // A bitmap without a handle reports a width and height of 0, and with such a step the loop would
  // never advance.
  if (step <= 0) return;
  int32_t at = start;
  // From 0 to 250 with a step of 100, whole tiles go at 0 and 100, and the rest at 200 with a span
  // of 50. Positions count from start, not from the update range, so a partial repaint lines up
  // with what is already there.
  for (; at + step <= end; at += step) {
    if (at <= updateHigh && at + step >= updateLow) drawTile(at, step);
  }
  if (at < end && at <= updateHigh) drawTile(at, end - at);
}

}  // namespace

void drawBitmapTiled(UDrawDevice& device, UBitmap* bitmap, const URectCoords& target, const URectCoords& update) {
  if (!bitmap) return;
  const int32_t w = bitmap->getWidth(), h = target.bottom - target.top;
  tileAlong(target.left, target.right, w, update.left, update.right, [&](int32_t x, int32_t span) {
    // The cut tile takes a source piece exactly as wide as its destination, so it is cropped and
    // not squeezed.
    if (span == w)
      device.drawBitmapAt(bitmap, UPointCoords{x, target.top}, UBitmap::kModeNormal);
    else
      device.drawBitmap(bitmap, URectCoords{0, 0, span, h}, URectCoords{x, target.top, target.right, target.bottom},
                        UBitmap::kModeNormal);
  });
}

void drawBitmapTiledVertically(UDrawDevice& device, UBitmap* bitmap, const URectCoords& target,
                               const URectCoords& update) {
  if (!bitmap) return;
  const int32_t h = bitmap->getHeight(), w = target.right - target.left;
  tileAlong(target.top, target.bottom, h, update.top, update.bottom, [&](int32_t y, int32_t span) {
    if (span == h)
      device.drawBitmapAt(bitmap, UPointCoords{target.left, y}, UBitmap::kModeNormal);
    else
      device.drawBitmap(bitmap, URectCoords{0, 0, w, span}, URectCoords{target.left, y, target.right, target.bottom},
                        UBitmap::kModeNormal);
  });
}

void drawBitmapTiledBoth(UDrawDevice& device, UBitmap* bitmap, const URectCoords& target, const URectCoords& update) {
  if (!bitmap) return;
  // Rows outside the update area are skipped here, columns by drawBitmapTiled.
  tileAlong(target.top, target.bottom, bitmap->getHeight(), update.top, update.bottom, [&](int32_t y, int32_t span) {
    drawBitmapTiled(device, bitmap, URectCoords{target.left, y, target.right, y + span}, update);
  });
}

void drawBitmapFitted(UDrawDevice& device, UBitmap* bitmap, const URectCoords& rect, bool forceScale) {
  if (!bitmap) return;
  const int32_t bw = bitmap->getWidth(), bh = bitmap->getHeight();
  if (bw <= 0 || bh <= 0) return;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const URectCoords whole{0, 0, bw, bh};
  if (forceScale || w < bw || h < bh) {
    // The height the bitmap would have at the full width of rect, multiplied in 64 bits to avoid
    // overflow. A 200 by 100 bitmap in a 100 by 100 rect gives 50 and starts 25 down. In 300 by
    // 100 with forceScale it gives 150, which is too tall, so the height decides: width 200,
    // starting 50 in.
    const int32_t d = static_cast<int32_t>(int64_t{w} * bh / bw);
    URectCoords to;
    if (h < d) {
      const int32_t width = static_cast<int32_t>(int64_t{bw} * h / bh);
      to = URectCoords{rect.left + (w - width) / 2, rect.top, rect.left + (w - width) / 2 + width, rect.bottom};
    } else {
      to = URectCoords{rect.left, rect.top + (h - d) / 2, rect.right, rect.top + (h - d) / 2 + d};
    }
    device.drawBitmap(bitmap, whole, to, UBitmap::kModeNormal);
    return;
  }
  // A bitmap that fits is centred at its own size, and unlike the scaled ones it is drawn keyed.
  URectCoords placed = whole;
  placed.centerIn(rect);
  device.drawBitmapAt(bitmap, placed.topLeft(), UBitmap::kModeKeyed);
}

namespace {

// Nine parts: each band of the bitmap (top, middle, bottom) is laid across the destination as its
// left piece, the middle piece repeated (when `withCenter` or the band is an edge) and its right
// piece; the middle band repeats downward.
void drawNineParts(UDrawDevice& device, const URectCoords& to, UBitmap* bitmap, const URectCoords& margins,
                   bool withCenter) {
  if (!bitmap) return;
  const int32_t W = bitmap->getWidth(), H = bitmap->getHeight();
  if (W <= 0 || H <= 0) return;
  const int32_t l = margins.left, t = margins.top, r = margins.right, b = margins.bottom;
  // Margins are thicknesses, not coordinates. A 30 by 30 bitmap with margins of 10 has a 10 by 10
  // middle; across a destination 75 wide it covers 10 to 65 with five whole tiles and one cut to
  // 5.
  const int32_t midW = W - l - r, midH = H - t - b;
  // Wide enough that tileAlong skips no tile, as no update area is given here.
  const URectCoords everywhere{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  auto piece = [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
    // A margin of zero arrives here as an empty piece and is left out.
    if (w <= 0 || h <= 0) return;
    device.drawBitmap(bitmap, URectCoords{sx, sy, sx + w, sy + h}, URectCoords{dx, dy, dx + w, dy + h},
                      UBitmap::kModeKeyed);
  };
  auto band = [&](int32_t sy, int32_t dy, int32_t h, bool center) {
    piece(0, sy, to.left, dy, l, h);
    if (center) {
      tileAlong(to.left + l, to.right - r, midW, everywhere.left, everywhere.right,
                [&](int32_t x, int32_t span) { piece(l, sy, x, dy, span, h); });
    }
    piece(W - r, sy, to.right - r, dy, r, h);
  };
  // The top and bottom bands get their middle in both cases; only the band between them heeds
  // withCenter, so a border leaves the inside untouched.
  band(0, to.top, t, true);
  tileAlong(to.top + t, to.bottom - b, midH, everywhere.top, everywhere.bottom,
            [&](int32_t y, int32_t span) { band(t, y, span, withCenter); });
  band(H - b, to.bottom - b, b, true);
}

}  // namespace

void drawBitmapTiledMargin(UDrawDevice& device, const URectCoords& destination, UBitmap* bitmap,
                           const URectCoords& margins) {
  drawNineParts(device, destination, bitmap, margins, true);
}

void drawBitmapTiledBorder(UDrawDevice& device, const URectCoords& destination, UBitmap* bitmap,
                           const URectCoords& margins) {
  drawNineParts(device, destination, bitmap, margins, false);
}

// --- UBitmapCollection -----------------------------------------------------------------------------

UBitmapCollection::UBitmapCollection() { bitmaps.reserve(5); }

UBitmapCollection::UBitmapCollection(UBitmap* bitmap) {
  add(bitmap);
  select(0);
}

UBitmapCollection::UBitmapCollection(int32_t firstId, int32_t count, uintptr_t module) : UBitmapCollection() {
  // In a constructor the call goes to this class's addResource, even if a derived class overrides
  // it.
  for (int32_t i = 0; i < count; ++i) addResource(firstId + i, module);
  select(0);
}

UBitmapCollection::UBitmapCollection(const int32_t* ids, uintptr_t module) : UBitmapCollection() {
  // The list ends at the first 0, and a null list gives an empty collection.
  for (; ids && *ids != 0; ++ids) addResource(*ids, module);
  select(0);
}

// The bitmaps are shared, with one more reference for each entry. current holds no reference of
// its own; it only points at an entry of the list and is found again by identity.
UBitmapCollection::UBitmapCollection(const UBitmapCollection& other) : CmObject(other) {
  for (UBitmap* b : other.bitmaps) {
    if (b) b->addRef();
    bitmaps.push_back(b);
    if (b == other.current) current = b;
  }
}

UBitmapCollection::~UBitmapCollection() {
  for (UBitmap*& b : bitmaps) cmRelease(b);
}

bool UBitmapCollection::addResource(int32_t id, uintptr_t module) { return add(new UBitmapResource(id, module)); }

// Takes over the caller's reference without adding one; the destructor gives it back.
bool UBitmapCollection::add(UBitmap* bitmap) {
  bitmaps.push_back(bitmap);
  return true;
}

// An index out of range clears the current bitmap, and the result is still true.
bool UBitmapCollection::select(int32_t index) {
  current = at(index);
  return true;
}

int32_t UBitmapCollection::count() const { return static_cast<int32_t>(bitmaps.size()); }

UBitmap* UBitmapCollection::at(int32_t index) const {
  return index >= 0 && index < count() ? bitmaps[static_cast<size_t>(index)] : nullptr;
}

// --- USkinBitmapCollection -------------------------------------------------------------------------

USkinBitmapCollection::USkinBitmapCollection(const char* collectionName) : name(collectionName) {
  // The collection answers as an empty one until descriptionChanged has found the named collection
  // in the skin.
  ISkinLookup::addDescriptionListener(this);
}

USkinBitmapCollection::USkinBitmapCollection(const USkinBitmapCollection& other)
    : UBitmapCollection(), IDescriptionListener(), resolved(other.resolved), name(other.name) {
  if (resolved) resolved->addRef();
  ISkinLookup::addDescriptionListener(this);
}

USkinBitmapCollection::~USkinBitmapCollection() {
  // Taken off the listener list first, so no description change reaches an object whose collection
  // is already released.
  ISkinLookup::removeDescriptionListener(this);
  cmRelease(resolved);
}

void USkinBitmapCollection::descriptionChanged() {
  ISkinLookup* skin = ISkinLookup::get();
  // While there is no skin, the collection found last stays in use.
  if (!skin) return;
  cmRelease(resolved);
  resolved = name ? skin->findBitmapCollection(name) : nullptr;
  // A reference of its own keeps the collection alive even if the skin lets go of it.
  if (resolved) resolved->addRef();
}

bool USkinBitmapCollection::addResource(int32_t id, uintptr_t module) {
  return resolved && resolved->addResource(id, module);
}

bool USkinBitmapCollection::add(UBitmap* bitmap) {
  if (resolved) return resolved->add(bitmap);
  // The reference is taken over even when nothing can be added, so the caller has nothing to
  // release in either case.
  cmRelease(bitmap);
  return false;
}
// The selection lives in the resolved collection, so it is shared by copies of this object that
// refer to the same one.
bool USkinBitmapCollection::select(int32_t index) { return resolved && resolved->select(index); }
int32_t USkinBitmapCollection::count() const { return resolved ? resolved->count() : 0; }
UBitmap* USkinBitmapCollection::at(int32_t index) const { return resolved ? resolved->at(index) : nullptr; }
UBitmap* USkinBitmapCollection::getCurrent() const { return resolved ? resolved->getCurrent() : nullptr; }
