/*
 * Describes the screen's colours and, on screens with few of them, keeps a palette that mirrors
 * the system's. The constructor publishes the object as the instance and as the installed
 * IColorSpace, then measures the screen and fills the palette. allocateColor and remapBitmap both
 * take their entries from that palette; without one they answer -1 and an empty vector. The
 * destructor takes back the named colours and the publication.
 */
#include "framework/ui/windows/controller/UColorSpace.h"

#include <cstring>
#include <new>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPalette.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

UColorSpace* UColorSpace::instance = nullptr;

UColorSpace::UColorSpace() {
  instance = this;
  previousSeam = IColorSpace::install(this);
  published = true;
  const plat::ui::Hdc screen = plat::ui::getDC(plat::ui::Hwnd());
  if (plat::ui::getDeviceCaps(screen, plat::ui::RASTERCAPS) & plat::ui::RC_PALETTE) {
    colorCount = plat::ui::getDeviceCaps(screen, plat::ui::SIZEPALETTE);
  } else {
    bitsPerPixel = plat::ui::getDeviceCaps(screen, plat::ui::BITSPIXEL);
    // 8 bits give 256 colours and 16 give 65536. From 32 bits on the shift would not fit an int,
    // so -1 stands for no limit.
    colorCount = bitsPerPixel >= 32 ? -1 : (1 << bitsPerPixel);
  }
  // As an unsigned value -1 becomes 4294967295, so a screen without a colour limit fails this test
  // and gets no palette.
  if (static_cast<uint32_t>(colorCount) <= UPalette::kMaxCount) {
    // Running out of memory leaves the palette null, and the object then works as on a screen
    // without one.
    palette = new (std::nothrow) UPalette(UPalette::kMaxCount);
    ownsPalette = palette != nullptr;
  }
  if (palette) {
    plat::ui::PaletteEntry entries[UPalette::kMaxCount];
    plat::ui::getSystemPaletteEntries(screen, 0, UPalette::kMaxCount, entries);
    for (int32_t i = 0; i < static_cast<int32_t>(UPalette::kMaxCount); ++i) {
      const uint32_t value = uint32_t{entries[i].peRed} << 16 | uint32_t{entries[i].peGreen} << 8 | entries[i].peBlue;
      // The system keeps its fixed colours at both ends; the entries between are free to take.
      const bool fixed = i < UPalette::kFirstFree || i > UPalette::kLastFree;
      palette->setEntry(value, i, fixed ? 1 : 0);
    }
    // Comes after the loop because the named colours are matched against the filled entries.
    UColor::remapNamedColors(*palette);
  }
  plat::ui::releaseDC(plat::ui::Hwnd(), screen);
}

// The copy points at the same palette without taking a reference, and is neither made the instance
// nor installed.
UColorSpace::UColorSpace(const UColorSpace& other)
    : CmObject(other), IColorSpace(), palette(other.palette), colorCount(other.colorCount),
      bitsPerPixel(other.bitsPerPixel) {}

UColorSpace::~UColorSpace() {
  if (ownsPalette) {
    // The named colours were mapped onto this palette, so they are restored before it is released.
    UColor::restoreNamedColors();
    palette->release();
  }
  if (instance == this) instance = nullptr;
  // The earlier colour space returns only if this one is still installed; a later one stays in
  // place.
  if (published && IColorSpace::get() == this) IColorSpace::install(previousSeam);
}

int32_t UColorSpace::allocateColor(const UColor& color) { return palette ? palette->allocateColor(color.toRgb()) : -1; }

namespace {

// Copies the bytes because the block need not be aligned for a 32-bit read.
uint32_t readWord(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

// Takes an uncompressed 8-bit bitmap, header, colour table and pixels in one block, and returns a
// copy whose pixels are palette indices. The input is not changed, and an unsuitable or
// inconsistent block gives an empty vector.
std::vector<uint8_t> UColorSpace::remapBitmap(const void* block, size_t blockSize) {
  using plat::ui::BitmapInfoHeader;
  if (!palette || !block || blockSize < sizeof(BitmapInfoHeader)) return {};
  const auto* bytes = static_cast<const uint8_t*>(block);
  const uint32_t headerSize = readWord(bytes);
  BitmapInfoHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (headerSize < sizeof header || headerSize > blockSize || header.biBitCount != 8 ||
      header.biCompression != plat::ui::BI_RGB || header.biWidth <= 0 || header.biHeight == 0) {
    return {};
  }
  const uint64_t tableCount = header.biClrUsed ? header.biClrUsed : 256;
  if (tableCount > 256) return {};
  const uint64_t width = static_cast<uint64_t>(header.biWidth);
  // A negative height marks rows stored top-down. It is widened before the negation, so the
  // smallest 32-bit value also turns positive.
  const uint64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  // Rows are padded to four bytes: a width of 5 takes 8.
  const uint64_t stride = (width + 3) / 4 * 4;
  const uint64_t imageSize = header.biSizeImage ? header.biSizeImage : stride * rows;
  const uint64_t tableAt = headerSize;
  const uint64_t pixelsAt = tableAt + tableCount * 4;
  // With a 40-byte header, 256 table entries and three rows of 8, the block needs 40 + 1024 + 24 =
  // 1088 bytes. The pixel loops rely on this test for their bounds.
  if (imageSize < stride * rows || pixelsAt + imageSize > blockSize) return {};

  // Which table entries the pixels use; padding at the rows' ends is no pixel.
  bool used[256] = {};
  for (uint64_t row = 0; row < rows; ++row) {
    const uint8_t* line = bytes + pixelsAt + row * stride;
    for (uint64_t x = 0; x < width; ++x) {
      if (line[x] >= tableCount) return {};
      used[line[x]] = true;
    }
  }
  uint16_t toPalette[256] = {};
  for (uint32_t i = 0; i < tableCount; ++i) {
    // Unused colours take no palette entry, since free ones are scarce.
    if (!used[i]) continue;
    const uint8_t* quad = bytes + tableAt + i * 4;  // blue, green, red, reserved
    const uint32_t value = uint32_t{quad[2]} << 16 | uint32_t{quad[1]} << 8 | quad[0];
    toPalette[i] = static_cast<uint16_t>(palette->allocateColor(value));
  }

  // The constructor makes a palette only for a count within the limit, so -1 does not arrive here.
  const uint32_t count = static_cast<uint32_t>(colorCount);
  // Table entries shrink from four-byte colours to two-byte indices: 40 + 256 * 2 + 24 = 576 bytes
  // for the example above.
  std::vector<uint8_t> out(headerSize + count * 2 + imageSize);
  std::memcpy(out.data(), bytes, headerSize);
  std::memcpy(out.data() + offsetof(BitmapInfoHeader, biClrUsed), &count, sizeof count);
  // Entry i holds i, so a pixel's value is itself the palette index.
  for (uint32_t i = 0; i < count; ++i) {
    const auto index = static_cast<uint16_t>(i);
    std::memcpy(out.data() + headerSize + i * 2, &index, sizeof index);
  }
  uint8_t* pixels = out.data() + headerSize + count * 2;
  std::memcpy(pixels, bytes + pixelsAt, imageSize);
  for (uint64_t row = 0; row < rows; ++row) {
    uint8_t* line = pixels + row * stride;
    // If table entry 3 was given palette entry 57, each pixel 3 becomes 57. Padding stays as
    // copied, as it may hold values outside the table.
    for (uint64_t x = 0; x < width; ++x) line[x] = static_cast<uint8_t>(toPalette[line[x]]);
  }
  return out;
}
