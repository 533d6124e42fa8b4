// The BMP reader and writer: little-endian headers read from bytes, rows copied as they stand.
#include "framework/ui/graphics/UBitmapFileHandler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UPalette.h"
#include "platform/ui/ImageCodec.h"

namespace {

// Turns a BMP byte stream into the pixels of a UDIBitmap and back. Loading only moves forwards:
// file header, information header, colour table, any gap, then the rows, and each stage can end
// the read with false. Saving builds all headers and the colour table in memory, writes them in
// one piece and then adds the rows, bottom row first. Both directions take the padded row length
// from rowSize. Registration stands apart, with its state in a function-local static.
constexpr int32_t kFileHeaderSize = 14;

// Bytes are combined one by one, so neither the alignment of the buffer nor the byte order of the
// machine matters.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  // Low byte first: 54 goes out as 36 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool readExactly(FStream& stream, void* buffer, int64_t count) { return stream.read(buffer, count) == count; }

// Moves forward by `count` bytes, reading when the stream cannot seek.
bool skip(FStream& stream, int64_t count) {
  const int64_t at = stream.tell();
  // The seek counts only when it lands exactly on the target; a negative position goes straight to
  // reading. A skip of 1300 bytes then reads 512, 512 and 276.
  if (at >= 0 && stream.seek(at + count, 0) == at + count) return true;
  uint8_t block[512];
  while (count > 0) {
    const int64_t step = std::min<int64_t>(count, sizeof(block));
    if (!readExactly(stream, block, step)) return false;
    count -= step;
  }
  return true;
}

// What the headers say, checked.
struct BmpHeader {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  int32_t depth = 0;
  // The 12-byte header carries no resolution, so for such files these defaults reach the meta
  // information.
  int32_t xResolution = 72;
  int32_t yResolution = 72;
  int64_t rowSize = 0;
  CmRef<UDibPalette> palette;
};

const FFileType* sniffBitmap(const uint8_t* bytes, int32_t count) {
  return count >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? &UBitmapFileHandler::bitmapFileType() : nullptr;
}

// Two flags because they live differently: forgetRegistration clears only the handler's, so a
// later registerHandler adds a new handler without entering the type and the sniffer twice.
struct Registration {
  bool typeRegistered = false;
  bool handlerRegistered = false;
};
Registration& registration() {
  static Registration state;
  return state;
}

}  // namespace

const FFileType& UBitmapFileHandler::bitmapFileType() { return FFileTypes::bitmapFile(); }

void UBitmapFileHandler::registerHandler() {
  Registration& r = registration();
  if (!r.typeRegistered) {
    FFileType& type = FFileTypes::bitmapFile();
    type.setName(ITranslator::get().translate("Bitmap File"));
    FFileType::registerType(&type);
    FFileType::registerContentSniffer(&sniffBitmap);
    r.typeRegistered = true;
  }
  if (r.handlerRegistered) return;
  r.handlerRegistered = true;
  registerImageHandler(bitmapFileType(), new UBitmapFileHandler());
}

void UBitmapFileHandler::forgetRegistration() { registration().handlerRegistered = false; }

// Works in 64 bits so that a large width cannot overflow. Ten pixels at 24 bits give 30 bytes,
// padded to 32; at 1 bit they give 2, padded to 4. A depth of 2 gives 0 through the integer
// division, which load takes as unsupported.
int64_t UBitmapFileHandler::rowSize(int64_t width, int32_t depth) {
  int64_t bytes = 0;
  if (depth == 1)
    bytes = (width + 7) / 8;
  else if (depth == 4)
    bytes = (width + 1) / 2;
  else
    bytes = width * (depth / 8);
  return (bytes + 3) & ~int64_t{3};
}

// The requested depth is ignored: the bitmap gets the depth of the file. With kHeaderOnly, true
// means that the headers were accepted and `meta` filled, while the bitmap stays untouched.
bool UBitmapFileHandler::load(UDIBitmap& bitmap, FStream& stream, int32_t, int32_t flags, UGraphicMetaInfo* meta) {
  uint8_t file[kFileHeaderSize];
  // A plain read, not readExactly, so that a short stream with a wrong signature still gets the
  // signature message; one cut off after a correct 'BM' fails without setting a text.
  const int64_t got = stream.read(file, sizeof(file));
  if (got < 2 || file[0] != 'B' || file[1] != 'M') {
    errorText = "'BM' signature not found!";
    return false;
  }
  if (got != kFileHeaderSize) return false;
  const uint32_t pixelOffset = le32(file + 10);

  // Sized for the largest header accepted below; the size check must stay ahead of the second
  // read, which fills this buffer.
  uint8_t info[64] = {};
  if (!readExactly(stream, info, 4)) return false;
  const uint32_t headerSize = le32(info);
  if (headerSize != 12 && headerSize != 40 && headerSize != 64) {
    errorText = "Invalid info header size!";
    return false;
  }
  if (!readExactly(stream, info + 4, headerSize - 4)) return false;

  BmpHeader h;
  int64_t width = 0, height = 0;
  int64_t colorsUsed = 0;
  int32_t entrySize = 0;
  if (headerSize == 12) {
    width = le16(info + 4);
    height = le16(info + 6);
    h.depth = le16(info + 10);
    entrySize = h.depth <= 8 ? 3 : 0;
  } else {
    width = static_cast<int32_t>(le32(info + 4));
    height = static_cast<int32_t>(le32(info + 8));
    h.depth = le16(info + 14);
    if (le32(info + 16) != 0) {
      errorText = "Bitmap decompression not supported!";
      return false;
    }
    h.xResolution = static_cast<int32_t>(le32(info + 24));
    h.yResolution = static_cast<int32_t>(le32(info + 28));
    colorsUsed = static_cast<int32_t>(le32(info + 32));
    entrySize = h.depth <= 8 ? 4 : 0;
  }
  // A negative height is a top-down file.
  if (height < 0) {
    h.topDown = true;
    // Safe from overflow because the height is held in 64 bits: even -2147483648 can be negated.
    height = -height;
  }
  h.rowSize = width > 0 ? rowSize(width, h.depth) : 0;
  if (h.rowSize <= 0) {
    errorText = "Bit depth not supported!";
    return false;
  }
  if (width > plat::ui::kMaxImageSide || height > plat::ui::kMaxImageSide || height == 0 ||
      width * height > plat::ui::kMaxImagePixels)
    return false;
  h.width = static_cast<int32_t>(width);
  h.height = static_cast<int32_t>(height);

  int64_t entries = 0;
  if (entrySize) {
    // The row size check has left only 1, 4 and 8 among the depths with a table, so this is 2, 16
    // or 256.
    const int64_t full = int64_t{1} << h.depth;
    // A count below 1 means a full table. If an 8-bit file claims 300 colours, 256 are read and
    // the other 44 fall into the gap before the pixels.
    entries = colorsUsed < 1 ? full : std::min(colorsUsed, full);
    h.palette = CmRef<UDibPalette>(new UDibPalette(static_cast<int32_t>(entries)));
    for (int64_t i = 0; i < entries; ++i) {
      uint8_t e[4];
      if (!readExactly(stream, e, entrySize)) return false;
      // Blue comes first in the file and ends in the low byte: 10 20 30 hex becomes 0x302010. The
      // writer takes entries apart in the same order.
      h.palette->setEntryValue(static_cast<uint32_t>(i), e[0] + e[1] * 256u + e[2] * 65536u);
    }
  }
  // For 256 colours after a 40-byte header, an offset of 1078 leaves 1078 - 40 - 14 - 1024 = 0.
  // With a negative result the rows are read from where the stream stands.
  const int64_t gap = int64_t{pixelOffset} - headerSize - kFileHeaderSize - entrySize * entries;
  if (gap > 0 && !skip(stream, gap)) return false;

  if (meta) {
    auto* format = new UGraphicFormat();
    format->size = UPointCoords{h.width, h.height};
    format->xResolution = h.xResolution;
    format->yResolution = h.yResolution;
    format->bitsPerPixel = h.depth;
    format->colorModel = h.depth < 24 ? UGraphicFormat::kPalette : UGraphicFormat::kRGB;
    meta->setObject(UGraphicFormat::kCode, format, UGraphicMetaInfo::kOwned, 0);
  }
  if (flags & kHeaderOnly) return true;

  // Rows the stream cannot hold fail before any pixel memory is made.
  const int64_t left = stream.bytesLeft();
  // A negative count means that the length is unknown; a short stream then shows only in the row
  // loop.
  if (left >= 0 && left < h.rowSize * h.height) return false;
  if (!initBitmapPixels(bitmap, UPointCoords{h.width, h.height}, h.depth, h.palette.get()) || !bitmap.getPixels())
    return false;
  std::vector<uint8_t> row(static_cast<size_t>(h.rowSize));
  // The file's row and the bitmap's stride may differ; the smaller one keeps the copy inside both
  // buffers.
  const size_t copied = std::min<size_t>(row.size(), static_cast<size_t>(bitmap.getStride()));
  for (int32_t i = 0; i < h.height; ++i) {
    if (!readExactly(stream, row.data(), h.rowSize)) {
      bitmap.markMissing();
      return false;
    }
    // In a bottom-up file of three rows, the first row read is image row 2.
    const int32_t imageRow = h.topDown ? i : h.height - 1 - i;
    std::memcpy(bitmap.getRow(imageRow), row.data(), copied);
  }
  if (h.depth == 32) {
    bool anyAlpha = false;
    for (int32_t y = 0; y < h.height && !anyAlpha; ++y) {
      const uint8_t* p = bitmap.getRow(y);
      for (int32_t x = 0; x < h.width && !anyAlpha; ++x) anyAlpha = p[4 * x + 3] != 0;
    }
    // Writers that leave the alpha bytes at 0 mean an opaque picture.
    if (anyAlpha)
      bitmap.premultiply();
    else
      bitmap.setAlphaAll(255);
  } else {
    bitmap.sendChange();
  }
  return true;
}

bool UBitmapFileHandler::save(UDIBitmap& bitmap, FStream& stream, UGraphicMetaInfo*) {
  const int32_t depth = bitmap.getDepth();
  const int32_t width = bitmap.getWidth(), height = bitmap.getHeight();
  if (!bitmap.getPixels() || depth == 0) return false;
  const int32_t written = depth == 32 ? 24 : depth;
  const int64_t row = rowSize(width, written);
  const uint32_t colours = depth <= 8 ? static_cast<uint32_t>(bitmap.getPaletteColorCount()) : 0;
  // 54 is the 14-byte file header plus the 40-byte information header; 256 colours make it 1078.
  const uint32_t offset = 54 + 4 * colours;
  const int64_t imageSize = row * height;

  std::vector<uint8_t> head;
  head.push_back('B');
  head.push_back('M');
  put32(head, static_cast<uint32_t>(imageSize + offset));
  put16(head, 0);
  put16(head, 0);
  put32(head, offset);
  put32(head, 40);
  put32(head, static_cast<uint32_t>(width));
  // A positive height declares the bottom-up order that the row loop below follows.
  put32(head, static_cast<uint32_t>(height));
  put16(head, 1);
  put16(head, static_cast<uint16_t>(written));
  put32(head, 0);
  put32(head, static_cast<uint32_t>(imageSize));
  put32(head, 0);
  put32(head, 0);
  put32(head, colours);
  put32(head, 0);
  if (colours) {
    CmRef<UDibPalette> palette(bitmap.getPalette());
    for (uint32_t i = 0; i < colours; ++i) {
      // Without a palette the entries are written as black, so that the table keeps the length the
      // offset was computed from.
      const uint32_t rgb = palette ? palette->getEntry(i) : 0;
      head.push_back(static_cast<uint8_t>(rgb));
      head.push_back(static_cast<uint8_t>(rgb >> 8));
      head.push_back(static_cast<uint8_t>(rgb >> 16));
      head.push_back(0);
    }
  }
  if (stream.write(head.data(), static_cast<int64_t>(head.size())) != static_cast<int64_t>(head.size())) return false;

  // Starts as zeros, so for 24-bit output from 32-bit pixels the padding stays 0: ten pixels fill
  // 30 of 32 bytes.
  std::vector<uint8_t> out(static_cast<size_t>(row), 0);
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* from = bitmap.getRow(height - 1 - i);
    if (depth == 32) {
      for (int32_t x = 0; x < width; ++x) std::memcpy(&out[static_cast<size_t>(3 * x)], from + 4 * x, 3);
    } else {
      std::memcpy(out.data(), from, std::min<size_t>(out.size(), static_cast<size_t>(bitmap.getStride())));
    }
    if (stream.write(out.data(), row) != row) return false;
  }
  return true;
}
