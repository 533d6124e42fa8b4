// DIB bitmaps: the section and its information block, pixel work (premultiply, keys, fill,
// sub-bitmaps, scaling, rotation) and imports through the image handler registry.
#include "framework/ui/graphics/UDIBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPalette.h"
#include "framework/ui/graphics/UResourceRef.h"
#include "platform/ui/Gdi.h"

namespace gdi = plat::ui;

namespace {
// Answers 0 for an empty block, which the pixel methods below take to mean that there are no
// pixels to work on.
int32_t depthOf(const std::vector<uint8_t>& info) {
  if (info.size() < sizeof(gdi::BitmapInfoHeader)) return 0;
  gdi::BitmapInfoHeader header;
  std::memcpy(&header, info.data(), sizeof(header));
  return header.biBitCount;
}
}  // namespace


UDIBitmap::UDIBitmap() { size = UPointCoords{1, 1}; }

// A failed allocation leaves the size set and pixels null, so createSubBitmap and scaleTo test
// pixels after constructing.
UDIBitmap::UDIBitmap(const UPointCoords& newSize, int32_t depth, const UAbstractPalette* palette) : alpha(255) {
  size = newSize;
  allocatePixels(depth, palette);
}

UDIBitmap::UDIBitmap(FPath& path, int32_t depth) {
  size = UPointCoords{1, 1};
  const FFileType& type = path.getFileType();
  UGraphicFileHandler* handler = imageHandlerFor(&type);
  FStream* stream = handler ? imageFileSystem().openStream(path, FFileSystem::kRead | FFileSystem::kShareRead, nullptr)
                            : nullptr;
  const bool loaded = stream && handler->load(*this, *stream, depth, 0, nullptr);
  if (stream) imageFileSystem().closeStream(stream);
  if (!loaded) markMissing();
}

UDIBitmap::UDIBitmap(FStream& stream, int32_t depth) {
  size = UPointCoords{1, 1};
  import(stream, depth);
}

UDIBitmap::UDIBitmap(int32_t resourceId, uintptr_t module, int32_t depth) : alpha(255) {
  size = UPointCoords{1, 1};
  UResourceRef resource(UResourceRef::kRawData, resourceId, module);
  FMemoryStream* stream = resource.openStream();
  if (!stream) {
    markMissing();
    return;
  }
  import(*stream, depth);
  stream->release();
}

void UDIBitmap::import(FStream& stream, int32_t depth) {
  const int64_t start = stream.tell();
  const FFileType* detected = FFileType::sniffType(stream);
  // Sniffing moves the stream, and the handler must begin at the picture's first byte, which need
  // not be the stream's.
  stream.seek(start, 0);
  UGraphicFileHandler* handler = imageHandlerFor(detected);
  if (!handler || !handler->load(*this, stream, depth, 0, nullptr)) markMissing();
}

// The copy is 32-bit whatever the depth of the source. The alpha carries over only from another
// DIB; other bitmaps get 255.
UDIBitmap::UDIBitmap(UBitmap& source) : alpha(255) {
  size = source.getRecordedSize();
  if (auto* dib = dynamic_cast<UDIBitmap*>(&source)) alpha = dib->alpha;
  if (size.x > 0 && size.y > 0 && allocatePixels(32, nullptr))
    copyFromBitmap(source, URectCoords{0, 0, size.x, size.y}, URectCoords{0, 0, size.x, size.y});
}

UDIBitmap::UDIBitmap(const UDIBitmap& other) : UDIBitmap(static_cast<UBitmap&>(const_cast<UDIBitmap&>(other))) {}

UDIBitmap::~UDIBitmap() { releasePixels(); }

// The pixel memory belongs to the section, so pixels must not outlive the handle. Clearing info
// brings the depth to 0, which switches the pixel loops off.
void UDIBitmap::releasePixels() {
  if (handle) gdi::deleteObject(handle);
  handle = {};
  pixels = nullptr;
  info.clear();
}

void UDIBitmap::markMissing() {
  releasePixels();
  missing = true;
}

bool UDIBitmap::allocatePixels(int32_t depth, const UAbstractPalette* palette) {
  // The old pixels go first, even when a check below refuses, so a failed call leaves the bitmap
  // with none.
  releasePixels();
  if (depth < 16 && !palette) return false;
  if (size.x <= 0 || size.y <= 0 || size.x > gdi::kMaxImageSide || size.y > gdi::kMaxImageSide ||
      int64_t{size.x} * size.y > gdi::kMaxImagePixels)
    return false;
  // A table cannot exceed what the depth can index: a 256-colour palette at depth 4 is cut to 16
  // entries.
  const uint32_t colours = depth < 16 ? std::min<uint32_t>(palette->getCount(), 1u << depth) : 0;
  // Room for one table entry is kept even without colours, because the bitmap information
  // structure includes one.
  info.assign(sizeof(gdi::BitmapInfoHeader) + sizeof(gdi::RgbQuad) * std::max<uint32_t>(colours, 1), 0);
  gdi::BitmapInfoHeader header;
  header.biWidth = size.x;
  // A positive height makes the section bottom-up, which getRow relies on.
  header.biHeight = size.y;
  header.biBitCount = static_cast<uint16_t>(depth);
  header.biClrUsed = colours;
  std::memcpy(info.data(), &header, sizeof(header));
  auto* table = reinterpret_cast<gdi::RgbQuad*>(info.data() + sizeof(header));
  for (uint32_t i = 0; i < colours; ++i) {
    const uint32_t rgb = palette->getEntry(i);
    // Palette values are 0xRRGGBB and the table stores blue first: 0x336699 is written as 0x99,
    // 0x66, 0x33.
    table[i] = gdi::RgbQuad{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16), 0};
  }
  void* bits = nullptr;
  handle = gdi::createDIBSection({}, reinterpret_cast<const gdi::BitmapInfo*>(info.data()), gdi::DIB_RGB_COLORS, &bits);
  if (!handle || !bits) {
    releasePixels();
    return false;
  }
  pixels = static_cast<uint8_t*>(bits);
  std::memset(pixels, 0, static_cast<size_t>(getStride()) * static_cast<size_t>(size.y));
  return true;
}

bool UDIBitmap::initPixels(const UPointCoords& newSize, int32_t depth, const UAbstractPalette* palette) {
  size = newSize;
  // Without this, a bitmap marked missing earlier would still be refused a section by
  // createHandle.
  missing = false;
  return allocatePixels(depth, palette);
}

// Rows are padded to a multiple of 4 bytes: 10 pixels at depth 1 need 2 bytes and take 4; 5 pixels
// at depth 24 need 15 and take 16.
int32_t UDIBitmap::strideFor(int32_t width, int32_t depth) {
  int64_t bytes = 0;
  if (depth == 1)
    bytes = (int64_t{width} + 7) / 8;
  else if (depth == 4)
    bytes = (int64_t{width} + 1) / 2;
  else
    bytes = int64_t{width} * depth / 8;
  return static_cast<int32_t>((bytes + 3) & ~int64_t{3});
}

int32_t UDIBitmap::getStride() const { return strideFor(size.x, depthOf(info)); }

// Counts y from the top although memory runs bottom-up: with 3 rows, y 0 lies two strides in and y
// 2 at the start. Null without pixels or for a row outside the bitmap.
uint8_t* UDIBitmap::getRow(int32_t y) const {
  if (!pixels || y < 0 || y >= size.y) return nullptr;
  return pixels + static_cast<ptrdiff_t>(getStride()) * (size.y - 1 - y);
}

int32_t UDIBitmap::getDepth() { return depthOf(info); }

int32_t UDIBitmap::getPaletteColorCount() const {
  const int32_t depth = depthOf(info);
  if (depth == 0 || depth > 8) return 0;
  gdi::BitmapInfoHeader header;
  std::memcpy(&header, info.data(), sizeof(header));
  return header.biClrUsed ? static_cast<int32_t>(header.biClrUsed) : 1 << depth;
}

UDibPalette* UDIBitmap::getPalette() const {
  const int32_t count = getPaletteColorCount();
  if (count == 0) return nullptr;
  auto* palette = new UDibPalette(count);
  const auto* table = reinterpret_cast<const gdi::RgbQuad*>(info.data() + sizeof(gdi::BitmapInfoHeader));
  // The count can exceed the table: an 8-bit bitmap made with an empty palette reports 256 colours
  // but stores one entry. The copy therefore stops at what the block holds.
  const int32_t stored = static_cast<int32_t>((info.size() - sizeof(gdi::BitmapInfoHeader)) / sizeof(gdi::RgbQuad));
  for (int32_t i = 0; i < std::min(count, stored); ++i)
    palette->setEntryValue(static_cast<uint32_t>(i),
                           uint32_t{table[i].rgbRed} << 16 | uint32_t{table[i].rgbGreen} << 8 | table[i].rgbBlue);
  return palette;
}

gdi::Hbitmap UDIBitmap::getHandle() { return handle ? handle : UBitmap::getHandle(); }

URectCoords& UDIBitmap::getBounds(URectCoords& out) {
  out = URectCoords{0, 0, size.x, size.y};
  return out;
}

bool UDIBitmap::createHandle() {
  // Makes a blank 32-bit section on demand; a picture marked missing stays without one.
  if (!missing && !handle) allocatePixels(32, nullptr);
  return true;
}

bool UDIBitmap::hasTransparentColor() const { return transparentColor != nullptr || depthOf(info) == 32; }

// --- Pixel work ------------------------------------------------------------------------------------

void UDIBitmap::premultiply() {
  // Run this once on plain colours, as each run scales them again: 200 at alpha 128 becomes 100,
  // then 50.
  if (depthOf(info) == 32) {
    for (int32_t y = 0; y < size.y; ++y) {
      uint8_t* p = getRow(y);
      for (int32_t x = 0; x < size.x; ++x, p += 4) {
        const uint32_t a = p[3];
        // Opaque pixels must be left out, because the shift by 8 would darken them: 255 * 255 >> 8
        // is 254.
        if (a == 255) continue;
        if (a == 0) {
          p[0] = p[1] = p[2] = 0;
          continue;
        }
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a) >> 8);
      }
    }
  }
  sendChange();
}

void UDIBitmap::setAlphaAll(uint8_t value) {
  if (depthOf(info) == 32) {
    for (int32_t y = 0; y < size.y; ++y) {
      uint8_t* p = getRow(y);
      for (int32_t x = 0; x < size.x; ++x) p[4 * x + 3] = value;
    }
  }
  sendChange();
}

void UDIBitmap::setTransparentColor(const UColor& color) {
  UBitmap::setTransparentColor(color);
  // For other depths, or an alpha outside 0-255, the pixels stay untouched and the key is left to
  // the base class.
  if (depthOf(info) != 32 || alpha < 0 || alpha > 255) return;
  const uint32_t ref = pixelRef(color);
  for (int32_t y = 0; y < size.y; ++y) {
    uint8_t* p = getRow(y);
    for (int32_t x = 0; x < size.x; ++x, p += 4) {
      const bool key = p[2] == gdi::getRValue(ref) && p[1] == gdi::getGValue(ref) && p[0] == gdi::getBValue(ref);
      p[3] = key ? 0 : 255;
    }
  }
  // Alpha is now 0 or 255, so this turns the matching pixels into four zero bytes, leaves the
  // others as they are and sends the change.
  premultiply();
}

void UDIBitmap::clearTransparentColor() {
  UBitmap::clearTransparentColor();
  if (depthOf(info) == 32) setAlphaAll(255);
}

void UDIBitmap::fill(const UColor& color) {
  const int32_t depth = depthOf(info);
  if (depth != 24 && depth != 32) {
    UBitmap::fill(color);
    return;
  }
  const uint32_t ref = pixelRef(color);
  const uint8_t bgra[4] = {gdi::getBValue(ref), gdi::getGValue(ref), gdi::getRValue(ref), 255};
  const int32_t step = depth / 8;
  for (int32_t y = 0; y < size.y; ++y) {
    uint8_t* p = getRow(y);
    // At depth 24 only the first three bytes are copied, so the 255 for alpha is used at depth 32
    // alone.
    for (int32_t x = 0; x < size.x; ++x, p += step) std::memcpy(p, bgra, static_cast<size_t>(step));
  }
  sendChange();
}

UBitmap* UDIBitmap::createSubBitmap(const URectCoords& rect) {
  const int32_t depth = depthOf(info);
  // Below 8 bits several pixels share a byte, so the bytewise row copy below cannot cut at any
  // column.
  if (depth < 8) return UBitmap::createSubBitmap(rect);
  URectCoords part = rect;
  // Clips the part in place: columns 90 to 120 of a bitmap 100 wide give 10 columns. No overlap
  // gives null.
  if (!part.intersect(URectCoords{0, 0, size.x, size.y}) || !pixels) return nullptr;
  CmRef<UDibPalette> palette(depth <= 8 ? getPalette() : nullptr);
  auto* sub = new UDIBitmap(UPointCoords{part.width(), part.height()}, depth, palette.get());
  if (!sub->pixels) {
    sub->release();
    return nullptr;
  }
  const int32_t bytes = depth / 8;
  for (int32_t i = 0; i < part.height(); ++i)
    std::memcpy(sub->getRow(i), getRow(part.top + i) + static_cast<ptrdiff_t>(part.left) * bytes,
                static_cast<size_t>(part.width()) * static_cast<size_t>(bytes));
  sub->alpha = alpha;
  // Calls the base version on purpose: the override would rewrite the alpha bytes just copied and
  // premultiply the colours again.
  if (transparentColor) sub->UBitmap::setTransparentColor(*transparentColor);
  return sub;
}

bool UDIBitmap::scaleTo(const UPointCoords& newSize) {
  const int32_t depth = depthOf(info);
  CmRef<UDibPalette> palette(depth <= 8 ? getPalette() : nullptr);
  // Built before anything is released, so a failure leaves this bitmap as it was. Without pixels
  // the depth is 0, and the result is a blank 32-bit bitmap.
  CmRef<UDIBitmap> scaled(new UDIBitmap(newSize, depth ? depth : 32, palette.get()));
  if (!scaled->pixels) return false;
  if (handle) {
    const gdi::Hdc from = gdi::createCompatibleDC({}), to = gdi::createCompatibleDC({});
    const gdi::Hbitmap oldFrom = gdi::selectObject(from, handle), oldTo = gdi::selectObject(to, scaled->handle);
    gdi::setStretchBltMode(to, gdi::HALFTONE);
    gdi::stretchBlt(to, 0, 0, newSize.x, newSize.y, from, 0, 0, size.x, size.y, gdi::SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so the former
    // ones go back before anything is freed.
    gdi::selectObject(from, oldFrom);
    gdi::selectObject(to, oldTo);
    gdi::deleteDC(from);
    gdi::deleteDC(to);
  }
  releasePixels();
  // After the exchange the temporary holds only empty members, so its destruction frees nothing
  // and the new section belongs to this bitmap.
  std::swap(handle, scaled->handle);
  std::swap(pixels, scaled->pixels);
  std::swap(info, scaled->info);
  size = newSize;
  sendChange();
  return true;
}

// Works backwards: each destination pixel looks up its nearest source pixel, which leaves no
// holes. The angle is in radians, about both centres. With two 100 x 100 bitmaps and a quarter
// turn, destination (60, 50) has dx 10 and dy 0 and reads source (50, 40), so the picture turns
// clockwise. The two bitmaps must be different objects, as the source is read while the
// destination is written.
bool UDIBitmap::rotate(UDIBitmap& destination, const UDIBitmap& source, float angle) {
  const int32_t depth = depthOf(destination.info);
  // Equal depths let pixels be copied as raw bytes. At depth 8 those are palette indices, so
  // colours hold only if both palettes agree.
  if ((depth != 8 && depth != 24 && depth != 32) || depthOf(source.info) != depth) return false;
  const int32_t bytes = depth / 8;
  const int32_t cxD = destination.size.x / 2, cyD = destination.size.y / 2;
  const int32_t cxS = source.size.x / 2, cyS = source.size.y / 2;
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  for (int32_t y = 0; y < destination.size.y; ++y) {
    uint8_t* row = destination.getRow(y);
    for (int32_t x = 0; x < destination.size.x; ++x) {
      const double dx = x - cxD, dy = y - cyD;
      const auto sx = static_cast<int32_t>(c * dx + s * dy + cxS + 0.5);
      const auto sy = static_cast<int32_t>(c * dy - s * dx + cyS + 0.5);
      // Pixels that map outside the source keep their old content, so the caller prepares the
      // background first.
      if (sx < 0 || sy < 0 || sx >= source.size.x || sy >= source.size.y) continue;
      std::memcpy(row + static_cast<ptrdiff_t>(x) * bytes, source.getRow(sy) + static_cast<ptrdiff_t>(sx) * bytes,
                  static_cast<size_t>(bytes));
    }
  }
  destination.sendChange();
  return true;
}

// --- Drawing ---------------------------------------------------------------------------------------

bool UDIBitmap::draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                     int16_t mode) {
  if (mode == kModeDisabled || mode == kModeDisabledKeyed)
    return drawDisabled(device, source, destination, mode == kModeDisabledKeyed);
  // An alpha outside 0-255 turns blending off and falls through to the plain blit; the disabled
  // modes were handled before, whatever the alpha.
  if (alpha >= 0 && alpha <= 255 && getHandle()) return alphaBlend(device, source, destination, alpha, kModeBlendFallback);
  return blit(device, source, destination, mode);
}
