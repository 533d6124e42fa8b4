// The file, delegated, animated, nine-part, section, film-strip and skin bitmaps.
#include "framework/ui/graphics/UBitmapKinds.h"

#include <algorithm>
#include <vector>

#include <cstring>

#include "framework/ui/graphics/IColorSpace.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UPalette.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScreen.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ImageCodec.h"
#include "platform/system/Resources.h"
#include "platform/ui/Window.h"

// --- UBitmapResource ---------------------------------------------------------------------------------

namespace {

namespace ui = plat::ui;

// A PNG of 8-bit palette indices: the only images the palette path maps.
bool isEightBitImage(const uint8_t* bytes, uint32_t length) {
  // The eight bytes that open a PNG stream.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length test comes first because the later tests read up to byte 25; 33 bytes are the
  // signature (8) plus the whole IHDR chunk (25). Byte 24 is the bit depth and byte 25 the colour
  // type, where 3 means palette indices.
  return length >= 33 && std::memcmp(bytes, kSignature, 8) == 0 && std::memcmp(bytes + 12, "IHDR", 4) == 0 &&
         bytes[24] == 8 && bytes[25] == 3;
}

// The decoded pixels as an 8-bit DIB block (top-down), with a table of the colours they use.
std::vector<uint8_t> eightBitBlock(const ui::Image& image) {
  // Colours stand in the order of their first use, scanning row by row, and a pixel's index is its
  // colour's position here.
  std::vector<uint32_t> colours;
  // DIB rows are padded to a multiple of four bytes: a width of 5 gives (5 + 3) / 4 * 4 = 8.
  const size_t stride = (static_cast<size_t>(image.width) + 3) / 4 * 4;
  std::vector<uint8_t> indices(stride * static_cast<size_t>(image.height), 0);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      // The top byte is dropped, so pixels that differ in nothing else share one table entry.
      const uint32_t rgb = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] &
                           0xFFFFFF;
      auto at = std::find(colours.begin(), colours.end(), rgb);
      if (at == colours.end()) {
        // A 257th colour has no 8-bit index. The empty block tells loadOnPalette that the image
        // cannot be mapped.
        if (colours.size() == 256) return {};
        // insert returns an iterator into the vector as it is after any reallocation, so the
        // subtraction below stays valid.
        at = colours.insert(colours.end(), rgb);
      }
      indices[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = static_cast<uint8_t>(at - colours.begin());
    }
  ui::BitmapInfoHeader header;
  header.biWidth = image.width;
  // A negative height marks the rows as top-down, the order in which the loop above filled them.
  header.biHeight = -image.height;
  header.biBitCount = 8;
  header.biClrUsed = static_cast<uint32_t>(colours.size());
  std::vector<uint8_t> block(sizeof header + colours.size() * 4);
  std::memcpy(block.data(), &header, sizeof header);
  for (size_t i = 0; i < colours.size(); ++i) {
    // The lowest byte of the pixel goes into the first field of the entry, the next two follow,
    // and the reserved byte stays 0.
    const ui::RgbQuad quad{static_cast<uint8_t>(colours[i]), static_cast<uint8_t>(colours[i] >> 8),
                           static_cast<uint8_t>(colours[i] >> 16), 0};
    std::memcpy(block.data() + sizeof header + i * 4, &quad, 4);
  }
  // The pixels follow the table directly; readers find them by adding the header size and the
  // table size.
  block.insert(block.end(), indices.begin(), indices.end());
  return block;
}

}  // namespace

UBitmapResource::UBitmapResource(int32_t id, uintptr_t module) : UResourceRef(kBitmap, id, module) {}

// Copying the flag means that a copy of a resource whose load failed does not try again, while a
// copy made before the first load does its own loading.
UBitmapResource::UBitmapResource(const UBitmapResource& other)
    : UBitmap(other), UResourceRef(other), loadAttempted(other.loadAttempted) {}

// The handle belongs to the UBitmap part, which is destroyed after this body, so the colour space
// is told about it while the member still exists.
UBitmapResource::~UBitmapResource() {
  if (handle && IColorSpace::isPaletteDisplay()) IColorSpace::get()->releaseBitmap(handle);
}

ui::Hbitmap UBitmapResource::getHandle() {
  if (handle || loadAttempted) return handle;
  // Set before the work starts, so every early return and failure below counts as the one attempt.
  loadAttempted = true;
  if (IColorSpace::isPaletteDisplay()) {
    uint32_t length = 0;
    const uint8_t* bytes = ui::moduleResourceBytes(getModule(), static_cast<uint32_t>(getId()), ui::RT_BITMAP, length);
    if (!bytes) return handle;
    // An 8-bit image that loadOnPalette cannot map leaves the handle null; the plain loader is not
    // tried after it.
    handle = isEightBitImage(bytes, length) ? loadOnPalette() : ui::loadBitmap(getModule(), static_cast<uint32_t>(getId()));
  } else {
    handle = ui::loadBitmap(getModule(), static_cast<uint32_t>(getId()));
  }
  ui::Bitmap info;
  // The size is known only once the bitmap exists; after a failed load it keeps its earlier value.
  if (handle && ui::getObject(handle, info)) UBitmap::size = UPointCoords{info.bmWidth, info.bmHeight};
  modified = true;
  return handle;
}

// Decodes the image, rebuilds it as an 8-bit block, lets the colour space remap that block to the
// screen palette, and copies the result into a DIB section. Each stage that fails returns null
// before any device context is taken.
ui::Hbitmap UBitmapResource::loadOnPalette() {
  IColorSpace* colorSpace = IColorSpace::get();
  uint32_t length = 0;
  const uint8_t* bytes = ui::moduleResourceBytes(getModule(), static_cast<uint32_t>(getId()), ui::RT_BITMAP, length);
  ui::Image image;
  if (!colorSpace || !colorSpace->getPalette() || !bytes || !ui::decodeImage(bytes, length, image)) return {};
  const std::vector<uint8_t> block = eightBitBlock(image);
  const std::vector<uint8_t> mapped = block.empty() ? block : colorSpace->remapBitmap(block.data(), block.size());
  // Also catches the empty block of an image with too many colours, since an empty vector is
  // shorter than a header.
  if (mapped.size() < sizeof(ui::BitmapInfoHeader)) return {};
  ui::BitmapInfoHeader header;
  std::memcpy(&header, mapped.data(), sizeof header);
  // After remapping, a table entry is a 16-bit palette index, two bytes instead of the four of an
  // RgbQuad.
  const size_t tableBytes = size_t{header.biClrUsed} * 2;
  const size_t stride = (static_cast<size_t>(header.biWidth) + 3) / 4 * 4;
  // The height may be negative for top-down rows; its magnitude is the row count.
  const size_t rows = static_cast<size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
  // Guards the two copies below against a short block. For 10 colours, width 5 and height 3, it
  // needs the header plus 20 bytes of table plus 8 * 3 = 24 bytes of pixels.
  if (mapped.size() < sizeof header + tableBytes + stride * rows) return {};
  // The section's table holds palette indices, realised on the screen's context.
  std::vector<uint8_t> info(mapped.begin(), mapped.begin() + static_cast<ptrdiff_t>(sizeof header + tableBytes));
  // DIB_PAL_COLORS resolves the table against the palette selected in the context, so the palette
  // must be selected and realised before the section is created.
  const ui::Hdc screen = ui::getDC(ui::Hwnd());
  const ui::Hpalette previous = ui::selectPalette(screen, colorSpace->getPalette()->getHandle(), true);
  ui::realizePalette(screen);
  void* bits = nullptr;
  const ui::Hbitmap made =
      ui::createDIBSection(screen, reinterpret_cast<const ui::BitmapInfo*>(info.data()), ui::DIB_PAL_COLORS, &bits);
  if (made && bits) std::memcpy(bits, mapped.data() + sizeof header + tableBytes, stride * rows);
  // The screen's context is shared, so its previous palette is put back before the context is
  // released.
  ui::selectPalette(screen, previous, true);
  ui::realizePalette(screen);
  ui::releaseDC(ui::Hwnd(), screen);
  return made;
}

bool UBitmapResource::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                           int16_t mode) {
  // Called for its effect: it loads the pixels and sets the size on the first draw, before the
  // base class uses them.
  getHandle();
  return UBitmap::draw(device, source, destination, mode);
}

// --- UIconBitmap -------------------------------------------------------------------------------------

namespace {

ui::Hicon systemIcon(int32_t index, const UPointCoords& size) {
  // Anything outside 0 to 2 gives a null icon. The sum below relies on the three icon identifiers
  // being consecutive, so index 2 asks for IDI_QUESTION + 2.
  if (index < UIconBitmap::kQuestion || index > UIconBitmap::kInformation) return {};
  return ui::loadIcon(0, ui::IDI_QUESTION + static_cast<uint32_t>(index), size.x, size.y);
}

ui::Hicon fileIcon(const char* path, int32_t index) {
  return ui::extractIcon(ui::defaultModuleHandle(), path ? path : "", index);
}

}  // namespace

UIconBitmap::UIconBitmap(const UPointCoords& newSize, int32_t systemIndex) : UBitmap(newSize) {
  adopt(systemIcon(systemIndex, newSize), false);
}

// The zero size asks for no particular size, and adopt then takes the bitmap's size from the icon.
UIconBitmap::UIconBitmap(int32_t systemIndex) { adopt(systemIcon(systemIndex, UPointCoords{0, 0}), true); }

UIconBitmap::UIconBitmap(const UPointCoords& newSize, const char* path, int32_t index) : UBitmap(newSize) {
  const ui::Hicon found = fileIcon(path, index);
  adopt(found, false);
  // adopt keeps a copy of its own, so the extracted icon has to be destroyed here or it would
  // leak.
  ui::destroyIcon(found);
}

UIconBitmap::UIconBitmap(const char* path, int32_t index) {
  const ui::Hicon found = fileIcon(path, index);
  adopt(found, true);
  ui::destroyIcon(found);
}

// The given icon is copied and not destroyed, so it stays the caller's.
UIconBitmap::UIconBitmap(ui::Hicon given) { adopt(given, true); }

// Each object needs an icon of its own, because each destructor destroys the one it holds.
UIconBitmap::UIconBitmap(const UIconBitmap& other) : UBitmap(other), icon(ui::copyIcon(other.icon)) {}

UIconBitmap::~UIconBitmap() { ui::destroyIcon(icon); }

// The size has to be settled before render, which makes the pixels at that size. With a null icon
// it returns early, leaving the size as it was and nothing rendered.
void UIconBitmap::adopt(ui::Hicon found, bool sizeFromIcon) {
  icon = ui::copyIcon(found);
  if (!icon) return;
  ui::IconImage image;
  if (sizeFromIcon && ui::getIconImage(icon, image)) size = UPointCoords{image.width, image.height};
  render();
}

// Fills the bitmap with the key colour first and paints the icon over it, so pixels the icon
// leaves uncovered stay green and count as transparent.
void UIconBitmap::render() {
  if (!UBitmap::createHandle() || !handle) return;
  const UColor green = UColor::named(15);
  setTransparentColor(green);
  CmRef<UOffscreen> device(new UOffscreen(*this));
  device->setBrush(UBrush(green));
  device->fillRect(URectCoords{0, 0, size.x, size.y});
  ui::drawIconEx(device->getHDC(), 0, 0, icon, size.x, size.y);
}

bool UIconBitmap::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                       int16_t mode) {
  // The disabled looks are left to drawDisabled, with a flag for the keyed variant; the remaining
  // modes make no difference to an icon drawn below.
  if (mode == kModeDisabled || mode == kModeDisabledKeyed)
    return drawDisabled(device, source, destination, mode == kModeDisabledKeyed);
  if (!icon) return blit(device, source, destination, mode);
  // Places the whole icon so that the source's top-left corner lands on the destination's. With
  // source.left 4 and destination.left 50, the icon starts at 46 and the clip hides its first 4
  // pixels.
  const int32_t x = destination.left - source.left, y = destination.top - source.top;
  URectCoords saved;
  device.getClipRect(saved);
  // The icon is drawn at full size, so this intersection of the destination with the current clip
  // does the cutting. An empty one draws nothing, which still counts as success.
  const URectCoords cut{std::max(destination.left, saved.left), std::max(destination.top, saved.top),
                        std::min(destination.right, saved.right), std::min(destination.bottom, saved.bottom)};
  if (cut.left < cut.right && cut.top < cut.bottom) {
    device.setClipRect(cut);
    device.applyClip();
    ui::drawIconEx(device.getHDC(), x, y, icon, size.x, size.y);
    // The device is shared with later drawing, so the caller's clip is restored and applied again.
    device.setClipRect(saved);
    device.applyClip();
  }
  return true;
}

// --- UBitmapFile -------------------------------------------------------------------------------------

UBitmapFile::UBitmapFile(FPath& path) { load(path); }

bool UBitmapFile::load(FPath& path) {
  // Old handles go first, so a load that fails leaves no earlier pixels behind.
  releaseHandles();
  // The registry reads BMP, PNG and JPEG; the pixels are then taken into a handle of our own.
  CmRef<UDIBitmap> image(new UDIBitmap(path, 24));
  if (!image->getPixels() || !image->getHandle()) return false;
  size = UPointCoords{image->getWidth(), image->getHeight()};
  // The qualified call is essential: this class's own createHandle only reports whether a handle
  // exists. The size must be set before it.
  UBitmap::createHandle();
  if (!handle) return false;
  const URectCoords whole{0, 0, size.x, size.y};
  copyFromBitmap(*image, whole, whole);
  return static_cast<bool>(handle);
}

// --- UDelegatedBitmap, UAnimatedBitmap ---------------------------------------------------------------

UDelegatedBitmap::UDelegatedBitmap(UBitmap& bitmap) : UBitmap(0, 0), delegate(&bitmap) { delegate->addRef(); }

// The delegate is shared, not copied: the UBitmap part starts without pixels of its own.
UDelegatedBitmap::UDelegatedBitmap(const UDelegatedBitmap& other) : UBitmap(0, 0), delegate(other.delegate) {
  // Every instance holds one reference, matched by the release in the destructor.
  delegate->addRef();
}

UDelegatedBitmap::~UDelegatedBitmap() { delegate->release(); }

UAnimatedBitmap::UAnimatedBitmap(const UAnimatedBitmap& other) : UDelegatedBitmap(other) {
  // The copy shares the animation; going through setAnimation gives it a reference of its own.
  setAnimation(other.animation);
}

UAnimatedBitmap::~UAnimatedBitmap() { cmRelease(animation); }

void UAnimatedBitmap::setAnimation(UAnimation* next) {
  // The new animation is referenced before the old one is released, so setting the same animation
  // again cannot destroy it in between.
  if (next) next->addRef();
  cmRelease(animation);
  animation = next;
}

bool UAnimatedBitmap::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                           int16_t mode) {
  // The animation is not given the mode. When it reports that it drew, the delegate is skipped;
  // otherwise the delegate supplies the still picture.
  if (animation && animation->draw(device, source, destination)) return true;
  return UDelegatedBitmap::draw(device, source, destination, mode);
}

// --- UDynamicBitmap ----------------------------------------------------------------------------------

UDynamicBitmap::UDynamicBitmap(UBitmap& bitmap, uint32_t styleFlags, const URectCoords& innerRect)
    : UDelegatedBitmap(bitmap),
      style(styleFlags),
      inner(innerRect),
      hRepeat((styleFlags & kHRepeat) != 0),
      vRepeat((styleFlags & kVRepeat) != 0) {
  size = UPointCoords{bitmap.getWidth(), bitmap.getHeight()};
}

namespace {

// How a part fills its space along one axis: at natural size, scaled once, or repeated.
enum class Lay { kFixed, kStretch, kTile };

// One axis of a part's transfer: source start and length, destination start and length.
struct Segment {
  int32_t source, sourceLength, destination, destinationLength;
};

// The transfers that lay the part [partLow, partHigh) of the natural layout, cut to the source
// window [windowLow, windowHigh), into [low, high) of the destination.
std::vector<Segment> layAxis(Lay lay, int32_t partLow, int32_t partHigh, int32_t windowLow, int32_t windowHigh,
                             int32_t low, int32_t high) {
  std::vector<Segment> out;
  const int32_t cutLow = std::max(partLow, windowLow), cutHigh = std::min(partHigh, windowHigh);
  // Covers a part of no width, a part outside the window and a destination with no room. Past this
  // point the part is at least one pixel long, so the modulo below cannot divide by zero.
  if (cutLow >= cutHigh || low >= high) return out;
  switch (lay) {
    case Lay::kFixed:
      // Keeps the natural scale, so a cut at the low side shifts the target too: part 0 to 10 with
      // a window from 4 takes 6 pixels and puts them at low + 4.
      out.push_back({cutLow, cutHigh - cutLow, low + (cutLow - partLow), cutHigh - cutLow});
      break;
    case Lay::kStretch:
      // Whatever the window leaves of the part is scaled over the whole destination range.
      out.push_back({cutLow, cutHigh - cutLow, low, high - low});
      break;
    case Lay::kTile: {
      const int32_t part = partHigh - partLow;
      // A window that begins inside the part starts the first tile with the rest of the part.
      int32_t from = partLow + (cutLow - partLow) % part;
      // For part 10 to 18, a window from 13 and destination 100 to 115, the tiles are 13 to 18 at
      // 100, 10 to 18 at 105, and 10 to 12 at 113, cut by the far end. Each tile is at least one
      // pixel long, so the loop ends.
      for (int32_t at = low; at < high;) {
        const int32_t length = std::min(partHigh - from, high - at);
        out.push_back({from, length, at, length});
        at += length;
        from = partLow;
      }
      break;
    }
  }
  return out;
}

}  // namespace

// Treats each axis separately: a cell of the three-by-three grid gets its segments from layAxis
// for x and for y, and every pair of them becomes one transfer from the delegate.
bool UDynamicBitmap::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                          int16_t mode) {
  UBitmap& image = getDelegate();
  const int32_t W = image.getWidth(), H = image.getHeight();
  const int32_t l = inner.left, t = inner.top, r = inner.right, b = inner.bottom;
  const int32_t cols[4] = {0, l, r, W}, rows[4] = {0, t, b, H};
  // The outer columns keep their natural widths and the middle takes the rest. With W 30, inner 10
  // to 20 and destination 100 to 200, the borders are 100, 110, 190 and 200.
  const int32_t dx[4] = {destination.left, destination.left + l, destination.right - (W - r), destination.right};
  const int32_t dy[4] = {destination.top, destination.top + t, destination.bottom - (H - b), destination.bottom};
  // False when the top and bottom parts already fill the height. The middle column needs no such
  // test, because layAxis returns nothing when low is not below high.
  const bool middleRow = destination.height() > t + (H - b);
  for (int row = 0; row < 3; ++row) {
    if (row == 1 && !middleRow) continue;
    for (int col = 0; col < 3; ++col) {
      // Corners stay fixed on both axes, edges vary along one and the centre along both.
      Lay x = Lay::kFixed, y = Lay::kFixed;
      if (col == 1) x = vRepeat ? Lay::kTile : Lay::kStretch;
      if (row == 1) y = hRepeat ? Lay::kTile : Lay::kStretch;
      // Segments multiply: a centre with 3 vertical and 4 horizontal tiles takes 12 draws.
      for (const Segment& sy : layAxis(y, rows[row], rows[row + 1], source.top, source.bottom, dy[row], dy[row + 1]))
        for (const Segment& sx :
             layAxis(x, cols[col], cols[col + 1], source.left, source.right, dx[col], dx[col + 1]))
          image.draw(device, URectCoords{sx.source, sy.source, sx.source + sx.sourceLength, sy.source + sy.sourceLength},
                     URectCoords{sx.destination, sy.destination, sx.destination + sx.destinationLength,
                                 sy.destination + sy.destinationLength},
                     mode);
    }
  }
  return true;
}

// --- UBitmapSection ----------------------------------------------------------------------------------

UBitmapSection::UBitmapSection(UBitmap& bitmap, const URectCoords& rect) : UDelegatedBitmap(bitmap), section(rect) {}

// Turns section coordinates into the delegate's: with the section at 40, 10, the rectangle 0, 0,
// 8, 8 becomes 40, 10, 48, 18. It is shifted, not cut to the section.
URectCoords UBitmapSection::moved(const URectCoords& rect) const {
  URectCoords out = rect;
  out.offset(section.left, section.top);
  return out;
}

URectCoords& UBitmapSection::getBounds(URectCoords& out) {
  // Bounds start at zero, since callers work in the section's own coordinates and moved adds the
  // position.
  out = URectCoords{0, 0, section.width(), section.height()};
  return out;
}

bool UBitmapSection::copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source,
                                    const URectCoords& destination) {
  // The destination lies in this bitmap, so it is the one to move; the source stays in the
  // device's coordinates.
  return getDelegate().copyFromDevice(device, source, moved(destination));
}

bool UBitmapSection::copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) {
  return getDelegate().copyFromBitmap(source, sourceRect, moved(destination));
}

UBitmap* UBitmapSection::createSubBitmap(const URectCoords& rect) { return getDelegate().createSubBitmap(moved(rect)); }

bool UBitmapSection::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                          int16_t mode) {
  // When drawing, this bitmap is the source, so here the source moves and the destination does
  // not.
  return getDelegate().draw(device, moved(source), destination, mode);
}

// --- UFilmStrip --------------------------------------------------------------------------------------

UFilmStrip::UFilmStrip(UBitmap& image, int32_t count, bool isHorizontal, int32_t frameInterval, int32_t defaultFrame)
    : UBitmap(0, 0),
      bitmap(&image),
      frameCount(std::max(count, 1)),
      horizontal(isHorizontal ? 1 : 0),
      interval(frameInterval > 0 ? frameInterval : kDefaultInterval) {
  bitmap->addRef();
  // Has to come last: it computes the frame's rectangle from the bitmap, the frame count and the
  // direction.
  selectFrame(defaultFrame);
}

UFilmStrip::UFilmStrip(const UFilmStrip& other)
    : UBitmap(0, 0),
      bitmap(other.bitmap),
      frameCount(other.frameCount),
      horizontal(other.horizontal),
      currentFrame(other.currentFrame),
      interval(other.interval),
      offset(other.offset) {
  // The offset was copied along with the current frame, so the frame need not be selected again.
  bitmap->addRef();
}

UFilmStrip::~UFilmStrip() { bitmap->release(); }

// The division rounds down: 100 pixels in 3 frames give 33 each. The constructor keeps the count
// at 1 or more, so it is never zero here.
int32_t UFilmStrip::getWidth() { return horizontal ? bitmap->getWidth() / frameCount : bitmap->getWidth(); }
int32_t UFilmStrip::getHeight() { return horizontal ? bitmap->getHeight() : bitmap->getHeight() / frameCount; }

URectCoords& UFilmStrip::getBounds(URectCoords& out) {
  out = URectCoords{0, 0, getWidth(), getHeight()};
  return out;
}

URectCoords UFilmStrip::frameRect(int32_t index) {
  const int32_t w = getWidth(), h = getHeight();
  // Frames lie side by side or one below the other; frame 2 of a row of 33-pixel frames spans 66
  // to 99.
  return horizontal ? URectCoords{index * w, 0, index * w + w, h} : URectCoords{0, index * h, w, index * h + h};
}

URectCoords UFilmStrip::frameRectForValue(float value) {
  const float v = std::clamp(value, 0.0f, 1.0f);
  // Adding 0.5 before truncation rounds to the nearest frame. With 5 frames, 0.6 gives 2.9 and
  // frame 2, while 0.625 gives 3.0 and frame 3.
  return frameRect(static_cast<int32_t>(static_cast<float>(frameCount - 1) * v + 0.5f));
}

void UFilmStrip::selectFrame(int32_t index) {
  currentFrame = index;
  // Reset first, so that nothing of the previous frame's shift remains. The offset is computed
  // here once and then reused by moved.
  offset.reset();
  const URectCoords frame = frameRect(index);
  offset.translate(frame.topLeft());
}

// Shifts from frame coordinates to the strip's, for the current frame; the copying, sub-bitmap and
// draw methods all go through it.
URectCoords UFilmStrip::moved(const URectCoords& rect) const {
  URectCoords out = rect;
  offset.transformRect(out);
  return out;
}

bool UFilmStrip::drawPart(UDrawDevice& device, const UPointCoords& point, const URectCoords& source) {
  // The destination takes its width and height from the source, so a frame is drawn without
  // scaling.
  device.drawBitmap(bitmap, source, URectCoords{point.x, point.y, point.x + source.width(), point.y + source.height()},
                    kModeNormal);
  return true;
}

bool UFilmStrip::drawFrame(UDrawDevice& device, const UPointCoords& point, int32_t index) {
  return drawPart(device, point, frameRect(index));
}

bool UFilmStrip::drawFrameForValue(UDrawDevice& device, const UPointCoords& point, float value) {
  return drawPart(device, point, frameRectForValue(value));
}

bool UFilmStrip::copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source,
                                const URectCoords& destination) {
  return bitmap->copyFromDevice(device, source, moved(destination));
}

bool UFilmStrip::copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) {
  return bitmap->copyFromBitmap(source, sourceRect, moved(destination));
}

UBitmap* UFilmStrip::createSubBitmap(const URectCoords& rect) { return bitmap->createSubBitmap(moved(rect)); }

bool UFilmStrip::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                      int16_t mode) {
  // Seen as an ordinary bitmap, the strip shows its current frame, so changing the frame needs no
  // change in the view that draws it.
  return bitmap->draw(device, moved(source), destination, mode);
}

// --- USkinBitmap -------------------------------------------------------------------------------------

USkinBitmap::USkinBitmap(const char* bitmapName) : name(bitmapName ? bitmapName : "") {
  // Registers for later descriptions, then resolves at once in case a skin is already loaded.
  ISkinLookup::addDescriptionListener(this);
  descriptionChanged();
}

USkinBitmap::USkinBitmap(const USkinBitmap& other)
    : UBitmap(0, 0), IDescriptionListener(), resolved(other.resolved), name(other.name) {
  // The copy shares the resolved bitmap under its own reference and must register itself, because
  // the listener list holds object addresses.
  if (resolved) resolved->addRef();
  ISkinLookup::addDescriptionListener(this);
}

USkinBitmap::~USkinBitmap() {
  // Unregistered first, so no notification can reach an object that is being destroyed.
  ISkinLookup::removeDescriptionListener(this);
  cmRelease(resolved);
}

void USkinBitmap::descriptionChanged() {
  cmRelease(resolved);
  ISkinLookup* skin = ISkinLookup::get();
  if (!skin) return;
  resolved = skin->findBitmap(name.c_str());
  // The reference keeps the bitmap alive until the next description or the destructor releases it.
  if (resolved) resolved->addRef();
}

URectCoords& USkinBitmap::getBounds(URectCoords& out) {
  if (resolved) return resolved->getBounds(out);
  // Written even when unresolved, so the caller does not read a stale rectangle.
  out = URectCoords{};
  return out;
}
