// Created and module cursors, icons and their drawing.
#include "platform/ui/Cursors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/ui/Gdi.h"
#include "platform/ui/ImageCodec.h"
#include "platform/system/Resources.h"

namespace plat::ui {

// The layer's generated table (cursors 1000-1022, icons 32514-32516); naming it keeps it linked.
const ResourceRecord* layerResourceTable();

namespace {

// Raw values above every system cursor number and resource handle, so the kinds never meet.
constexpr uint64_t kFirstCreated = uint64_t{1} << 40;

struct CursorEntry {
  CursorImage image;
  bool shared;  // a module cursor: never destroyed
};

// An icon's pixels and its ownership: shared marks the ones loadIcon keeps for reuse, which
// destroyIcon refuses.
struct IconEntry {
  IconImage image;
  bool shared;
};

// The state behind each handle given out here, under one lock. Cursors and icons draw from the
// same counter, so a raw value is never in both maps and is not given out again after a destroy.
// The two cache maps hold handles into the other two; their entries are shared and never erased,
// so a cached handle stays valid.
struct Tables {
  std::mutex lock;
  uint64_t next = kFirstCreated;
  std::map<uint64_t, CursorEntry> cursors;
  std::map<std::pair<uintptr_t, uint32_t>, Hcursor> moduleCursors;
  std::map<uint64_t, IconEntry> icons;
  // The key has the size as asked for, so the same icon at 16 x 16 and at 32 x 32 gives two
  // handles.
  std::map<std::tuple<uintptr_t, uint32_t, int32_t, int32_t>, Hicon> sharedIcons;
};

Tables& tables() {
  static Tables t;
  return t;
}

// Made when the library loads, so it is destroyed after every exit hook that a library start
// registers: the plug-in's icon cache, which such a hook releases, fetches its icons at its first
// use, and a table made only then would be gone before the hook gave them back.
[[maybe_unused]] const bool tablesMadeAtLoad = (tables(), true);

// Put together byte by byte, so the data may lie at an odd address: 0x34 0x12 gives 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16); }

// Takes the table lock itself. The mutex is not recursive, so a caller that still holds it would
// deadlock; the loaders release it before they come here.
Hcursor addCursor(CursorImage image, bool shared) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const uint64_t raw = t.next++;
  t.cursors[raw] = CursorEntry{std::move(image), shared};
  return Hcursor::fromRaw(raw);
}

Hicon addIcon(IconImage image, bool shared) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const uint64_t raw = t.next++;
  t.icons[raw] = IconEntry{std::move(image), shared};
  return Hicon::fromRaw(raw);
}

// A module cursor resource: hot spot (2 x 16 bits), a 40-byte header of a 32 x 64 monochrome
// bitmap, two colours, then the colour and the transparency mask, each 32 rows bottom-up.
bool parseCursorResource(const uint8_t* p, uint32_t size, CursorImage& out) {
  constexpr uint32_t kMaskBytes = 32 * 4;
  // 4 + 40 + 8 + 2 * 128 = 308 bytes, no more and no less, so the fixed offsets below need no
  // further bounds checks.
  if (size != 4 + 40 + 8 + 2 * kMaskBytes) return false;
  const uint8_t* header = p + 4;
  // The header must give its own size of 40, a width of 32, a height of 64 (both masks stacked)
  // and one bit per pixel.
  if (le32(header) != 40 || le32(header + 4) != 32 || le32(header + 8) != 64 || le16(header + 14) != 1) return false;
  out.width = out.height = 32;
  // The stored values are unsigned, so only the upper end needs a limit to keep the hot spot
  // inside the picture.
  out.hotX = std::min<int32_t>(le16(p), 31);
  out.hotY = std::min<int32_t>(le16(p + 2), 31);
  // 48 skips the 40-byte header and the two 4-byte colours, which are not read.
  const uint8_t* xorBits = header + 48;
  const uint8_t* andBits = xorBits + kMaskBytes;
  // Our masks pad rows to 16 bits: the 4-byte rows fit as they are, flipped top-down.
  out.xorMask.assign(kMaskBytes, 0);
  out.andMask.assign(kMaskBytes, 0);
  for (int row = 0; row < 32; ++row) {
    // Row 0 comes from source row 31, at byte 124; row 31 from the start.
    std::memcpy(&out.xorMask[static_cast<size_t>(row) * 4], xorBits + (31 - row) * 4, 4);
    std::memcpy(&out.andMask[static_cast<size_t>(row) * 4], andBits + (31 - row) * 4, 4);
  }
  return true;
}

// One icon image (a 40-byte header with doubled height, a colour table for 8 bits or fewer,
// the colour rows and the AND rows, both bottom-up), bounded by `size`.
bool parseIconImage(const uint8_t* p, size_t size, int32_t width, int32_t height, IconImage& out) {
  // The length is tested first, so the fixed header can be read at all. A longer header is
  // accepted as long as it lies within the data, as the colour table starts right after it.
  if (size < 40 || le32(p) < 40 || le32(p) > size) return false;
  const int32_t w = static_cast<int32_t>(le32(p + 4));
  const int32_t h2 = static_cast<int32_t>(le32(p + 8));
  const uint32_t bits = le16(p + 14);
  // These limits also keep the size arithmetic below small. Heights are doubled here, so 512
  // stands for 256 rows, and an odd one cannot be split into colour and mask; negative ones are
  // refused.
  if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || h2 % 2 != 0) return false;
  // A width or height of 0 from the caller accepts what the header says.
  if (width > 0 && w != width) return false;
  const int32_t h = h2 / 2;
  if (height > 0 && h != height) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  if (le32(p + 16) != 0) return false;  // compressed colour rows are not read
  uint32_t colours = bits <= 8 ? le32(p + 32) : 0;
  // A count of 0, or one above what the depth can index, means the full table: 16 colours for 4
  // bits, 256 for 8.
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  const size_t tableAt = le32(p);
  const size_t pixelsAt = tableAt + size_t{colours} * 4;
  // Rows are padded to 4 bytes: 33 pixels of 4 bits are 132 bits, (132 + 31) / 32 = 5 words, 20
  // bytes.
  const size_t colourStride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
  const size_t maskStride = (static_cast<size_t>(w) + 31) / 32 * 4;
  const size_t maskAt = pixelsAt + colourStride * static_cast<size_t>(h);
  // The mask is the last block, so its end being inside the data covers the table and the colour
  // rows as well.
  if (maskAt + maskStride * static_cast<size_t>(h) > size) return false;
  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  out.andMask.assign(maskStride * static_cast<size_t>(h), 0);
  bool anyAlpha = false;
  for (int32_t y = 0; y < h; ++y) {
    // Row 0 of the result is the last stored row; the mask row below is flipped in the same way.
    const uint8_t* row = p + pixelsAt + colourStride * static_cast<size_t>(h - 1 - y);
    std::memcpy(&out.andMask[maskStride * static_cast<size_t>(y)], p + maskAt + maskStride * static_cast<size_t>(h - 1 - y),
                maskStride);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t value;
      if (bits == 32) {
        value = le32(row + x * 4);
        anyAlpha = anyAlpha || (value >> 24) != 0;
      } else if (bits == 24) {
        value = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<uint32_t>(row[x * 3 + 2]) << 16);
      } else {
        // The leftmost pixel has the highest bits. With 4 bits there are two pixels to a byte: x =
        // 4 takes the upper half of byte 2 and x = 5 the lower half.
        const uint32_t perByte = 8 / bits;
        const uint32_t index =
            (row[static_cast<uint32_t>(x) / perByte] >> ((perByte - 1 - static_cast<uint32_t>(x) % perByte) * bits)) &
            ((1u << bits) - 1);
        // A shortened table can leave indices without a colour; they become black and nothing past
        // the table is read as one.
        value = index < colours ? le32(p + tableAt + size_t{index} * 4) & 0xFFFFFF : 0;
      }
      out.pixels[static_cast<size_t>(y * w + x)] = value;
    }
  }
  // A 32-bit image whose top bytes are all 0 counts as having no alpha. Blended, it would be
  // invisible; drawIconEx uses its mask instead.
  out.hasAlpha = anyAlpha;
  if (!anyAlpha)
    for (uint32_t& v : out.pixels) v &= 0xFFFFFF;
  return true;
}

// An image stored as PNG (large icons are): its size must be the entry's; its pixels come back
// unpremultiplied, with the mask where alpha is 0.
bool parsePngImage(const uint8_t* p, size_t size, int32_t width, int32_t height, IconImage& out) {
  // The header's size first, so that a PNG claiming a huge picture is never decoded.
  const auto be32 = [](const uint8_t* q) {
    // PNG stores its numbers with the highest byte first, unlike the icon data around it.
    return (uint32_t{q[0]} << 24) | (uint32_t{q[1]} << 16) | (uint32_t{q[2]} << 8) | q[3];
  };
  // The first chunk's name lies at byte 12, the width at 16 and the height at 20, so 24 bytes are
  // enough for this test.
  if (size < 24 || std::memcmp(p + 12, "IHDR", 4) != 0 || be32(p + 16) != static_cast<uint32_t>(width) ||
      be32(p + 20) != static_cast<uint32_t>(height))
    return false;
  Image image;
  if (!decodeImage(p, size, image) || image.width != width || image.height != height) return false;
  out.width = width;
  out.height = height;
  out.hasAlpha = true;
  out.pixels.resize(image.pixels.size());
  out.andMask.assign(static_cast<size_t>(out.maskStride()) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      // The decoder's colours are already multiplied by alpha. drawIconEx multiplies again before
      // it blends, so keeping them as they come would darken soft edges.
      out.pixels[i] = unpremultiplyPixel(image.pixels[i]);
      // The mask's leftmost pixel is the top bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte
      // 1.
      if ((image.pixels[i] >> 24) == 0)
        out.andMask[static_cast<size_t>(y * out.maskStride() + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return true;
}

// Nearest-neighbour scaling of an icon to a size it does not have.
IconImage scaled(const IconImage& in, int32_t width, int32_t height) {
  // A side of 0 or less keeps the icon's own; when neither side changes, the picture is returned
  // as it is.
  if ((width <= 0 || width == in.width) && (height <= 0 || height == in.height)) return in;
  IconImage out;
  out.width = width > 0 ? width : in.width;
  out.height = height > 0 ? height : in.height;
  out.hasAlpha = in.hasAlpha;
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  out.andMask.assign(static_cast<size_t>(out.maskStride()) * static_cast<size_t>(out.height), 0);
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      // Rounding down keeps the source inside the picture: from 32 to 48 wide, x = 47 reads 47 *
      // 32 / 48 = 31. From 32 to 16, every second pixel is taken. The mask is sampled at the same
      // point as the colour.
      const int32_t sx = x * in.width / out.width, sy = y * in.height / out.height;
      out.pixels[static_cast<size_t>(y * out.width + x)] = in.pixels[static_cast<size_t>(sy * in.width + sx)];
      if (in.transparent(sx, sy))
        out.andMask[static_cast<size_t>(y * out.maskStride() + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return out;
}

// The size is written whether or not the resource is found, so callers test the pointer before
// they use the size.
const uint8_t* resourceBytes(uintptr_t module, ResourceName name, ResourceName type, uint32_t& size) {
  (void)layerResourceTable();
  const Hrsrc found = findResource(module, name, type);
  size = sizeofResource(module, found);
  return found ? static_cast<const uint8_t*>(lockResource(loadResource(module, found))) : nullptr;
}

// The image of the directory entry whose size fits best: the exact size, else the largest.
int32_t bestEntry(const uint8_t* bytes, size_t size, int32_t width, int32_t height) {
  // Data that is no icon directory gives -1 and an empty one 0; in both cases the loop is skipped
  // and the -1 returned is an index readIconFile refuses.
  const int32_t count = iconFileCount(bytes, size);
  int32_t best = -1, bestArea = -1;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes + 6 + i * 16;
    // The directory has one byte for each side, and 0 there stands for 256.
    const int32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    if (w == width && h == height) return i;
    // Only a larger area replaces the choice, so the first of several equal ones wins.
    if (w * h > bestArea) {
      best = i;
      bestArea = w * h;
    }
  }
  return best;
}

}  // namespace

// Builds a cursor that the caller may destroy. Both masks must hold stride times height bytes,
// with rows padded to 16 bits: 20 pixels wide is 4 bytes a row. They are copied, so the caller's
// buffers may go afterwards.
Hcursor createCursor(uintptr_t instance, int32_t hotX, int32_t hotY, int32_t width, int32_t height,
                     const void* andMask, const void* xorMask) {
  (void)instance;
  if (width < 1 || height < 1 || width > 256 || height > 256 || !andMask || !xorMask) return Hcursor();
  CursorImage image;
  image.width = width;
  image.height = height;
  // A hot spot outside the picture is moved to its nearest edge and does not fail the call.
  image.hotX = std::clamp(hotX, 0, width - 1);
  image.hotY = std::clamp(hotY, 0, height - 1);
  const size_t bytes = static_cast<size_t>(image.stride()) * static_cast<size_t>(height);
  image.andMask.assign(static_cast<const uint8_t*>(andMask), static_cast<const uint8_t*>(andMask) + bytes);
  image.xorMask.assign(static_cast<const uint8_t*>(xorMask), static_cast<const uint8_t*>(xorMask) + bytes);
  return addCursor(std::move(image), false);
}

bool destroyCursor(Hcursor cursor) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto found = t.cursors.find(cursor.raw());
  // An unknown handle and a module cursor both fail; the latter must stay, because moduleCursors
  // keeps giving out its handle.
  if (found == t.cursors.end() || found->second.shared) return false;
  t.cursors.erase(found);
  return true;
}

bool getCursorImage(Hcursor cursor, CursorImage& out) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto found = t.cursors.find(cursor.raw());
  if (found == t.cursors.end()) return false;
  // Copied while the lock is held, so the caller's image remains good if another thread destroys
  // the cursor next.
  out = found->second.image;
  return true;
}

Hcursor loadModuleCursor(uintptr_t module, uint32_t id) {
  if (module == 0) return Hcursor();
  {
    // The lock covers only the look-up. It has to be free again before addCursor takes it, and the
    // resource is parsed without blocking others.
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.moduleCursors.find({module, id});
    if (found != t.moduleCursors.end()) return found->second;
  }
  uint32_t size = 0;
  const uint8_t* bytes = resourceBytes(module, static_cast<int32_t>(id), RT_CURSOR, size);
  CursorImage image;
  if (!bytes || !parseCursorResource(bytes, size, image)) return Hcursor();
  const Hcursor made = addCursor(std::move(image), true);
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  // Two threads may both have missed the cache. emplace keeps the first handle stored and both
  // callers get that one.
  return t.moduleCursors.emplace(std::make_pair(module, id), made).first->second;
}

int32_t iconFileCount(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p || size < 6 || le16(p) != 0 || le16(p + 2) != 1) return -1;
  // The count may not promise more entries than the bytes hold.
  const size_t count = le16(p + 4);
  // Ten entries claimed in 54 bytes become (54 - 6) / 16 = 3. The entries' offsets are not looked
  // at here; readIconFile checks them.
  return static_cast<int32_t>(std::min(count, (size - 6) / 16));
}

// The sizes must be positive, as parsePngImage compares them with the header as unsigned numbers.
bool readPngIcon(const void* bytes, size_t size, int32_t width, int32_t height, IconImage& out) {
  return bytes && width > 0 && height > 0 && parsePngImage(static_cast<const uint8_t*>(bytes), size, width, height, out);
}

bool readIconFile(const void* data, size_t size, int32_t index, IconImage& out) {
  const auto* p = static_cast<const uint8_t*>(data);
  const int32_t count = iconFileCount(p, size);
  // Also refuses everything when the count is -1, before the directory is touched.
  if (index < 0 || index >= count) return false;
  const uint8_t* e = p + 6 + index * 16;
  const uint32_t length = le32(e + 8);
  const uint32_t offset = le32(e + 12);
  // The offset is compared first, so size - offset cannot wrap, and the length is held against the
  // rest instead of adding two file values that could overflow. Offsets below 6 would point into
  // the directory's header.
  if (offset < 6 || offset > size || length > size - offset) return false;
  const int32_t width = e[0] ? e[0] : 256, height = e[1] ? e[1] : 256;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The entry itself does not say which of the two forms it has, so the leading bytes decide.
  // Either reader gets just this entry's length as its bound.
  if (length >= 8 && std::memcmp(p + offset, kPng, 8) == 0) return parsePngImage(p + offset, length, width, height, out);
  return parseIconImage(p + offset, length, width, height, out);
}

Hicon createIcon(const IconImage& image) {
  // drawIconEx walks the pixels by width and height without checking again, so a picture whose
  // arrays do not fit its size is turned away here.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) ||
      image.andMask.size() != static_cast<size_t>(image.maskStride()) * static_cast<size_t>(image.height))
    return Hicon();
  return addIcon(image, false);
}

Hicon loadIcon(uintptr_t module, uint32_t id, int32_t width, int32_t height) {
  // Module 0 means the layer's own icons; its module is found from the address of a function in
  // it. The key uses the result, so asking with 0 or with that module gives the same handle.
  const uintptr_t from = module ? module : moduleHandleOf(reinterpret_cast<const void*>(&layerResourceTable));
  const auto key = std::make_tuple(from, id, width, height);
  {
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.sharedIcons.find(key);
    if (found != t.sharedIcons.end()) return found->second;
  }
  uint32_t size = 0;
  const uint8_t* bytes = resourceBytes(from, static_cast<int32_t>(id), RT_ICON, size);
  IconImage image;
  if (!bytes || !readIconFile(bytes, size, bestEntry(bytes, size, width, height), image)) return Hicon();
  // Scaled before it is stored, so the cached icon already has the size asked for, and marked
  // shared, so destroyIcon leaves it alone.
  const Hicon made = addIcon(scaled(image, width, height), true);
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.sharedIcons.emplace(key, made).first->second;
}

// A path, when given, takes precedence over the module. In a file the index picks an image of the
// directory; in a module it picks an icon resource by its place in the list. The result is a new
// icon that the caller has to destroy, unlike loadIcon's.
Hicon extractIcon(uintptr_t module, const std::string& path, int32_t index) {
  IconImage image;
  if (!path.empty()) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Hicon();
    // Icon files are small: a file past 4 MB is not one.
    std::vector<uint8_t> bytes(4u << 20);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Only the bytes really read count as data, so entries reaching past them are refused.
    return readIconFile(bytes.data(), got, index, image) ? createIcon(image) : Hicon();
  }
  if (module == 0 || index < 0) return Hicon();
  (void)layerResourceTable();
  std::vector<ResourceName> names = resourceNames(module, RT_ICON);
  if (static_cast<size_t>(index) >= names.size()) return Hicon();
  uint32_t size = 0;
  const uint8_t* bytes = resourceBytes(module, names[static_cast<size_t>(index)], RT_ICON, size);
  if (!bytes || !readIconFile(bytes, size, bestEntry(bytes, size, 32, 32), image)) return Hicon();
  return createIcon(image);
}

// Makes an icon of the caller's own, so a copy of a shared icon can be destroyed.
Hicon copyIcon(Hicon icon) {
  IconImage image;
  return getIconImage(icon, image) ? createIcon(image) : Hicon();
}

bool destroyIcon(Hicon icon) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto found = t.icons.find(icon.raw());
  if (found == t.icons.end() || found->second.shared) return false;
  t.icons.erase(found);
  return true;
}

bool getIconImage(Hicon icon, IconImage& out) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto found = t.icons.find(icon.raw());
  if (found == t.icons.end()) return false;
  out = found->second.image;
  return true;
}

const uint8_t* moduleResourceBytes(uintptr_t module, uint32_t id, uint16_t type, uint32_t& size) {
  // Cleared first because the return for module 0 comes before anything else writes it.
  size = 0;
  if (module == 0) return nullptr;
  return resourceBytes(module, static_cast<int32_t>(id), type, size);
}

Hbitmap loadBitmap(uintptr_t module, uint32_t id) {
  uint32_t size = 0;
  const uint8_t* bytes = moduleResourceBytes(module, id, RT_BITMAP, size);
  Image image;
  if (!bytes || !decodeImage(bytes, size, image)) return Hbitmap();
  BitmapInfo info{};
  info.bmiHeader.biWidth = image.width;
  // A negative height makes the section top-down, so its first row in memory is row 0 of the
  // decoded picture and no flip is needed.
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biBitCount = image.hasAlpha ? 32 : 24;
  void* bits = nullptr;
  const Hbitmap made = createDIBSection(Hdc(), &info, DIB_RGB_COLORS, &bits);
  if (!made || !bits) return made;
  auto* rows = static_cast<uint8_t*>(bits);
  // Rows end on a 4-byte boundary: 5 pixels of 24 bits are 15 bytes, stored in 16.
  const size_t stride = (static_cast<size_t>(image.width) * info.bmiHeader.biBitCount / 8 + 3) / 4 * 4;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t v = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
      uint8_t* p = rows + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * (info.bmiHeader.biBitCount / 8);
      // The bitmap keeps blue, green, red in this order, which is the value's bytes from the
      // lowest up.
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      if (image.hasAlpha) p[3] = static_cast<uint8_t>(v >> 24);
    }
  return made;
}

// Draws at the icon's own size where a side is 0 or less, else stretches. It works on a copy of
// the image, so the table lock is not held while drawing. Icons with alpha are blended in one
// step; the others take two raster operations, the mask and then the colour.
bool drawIconEx(Hdc hdc, int32_t x, int32_t y, Hicon icon, int32_t width, int32_t height) {
  IconImage image;
  if (!getIconImage(icon, image)) return false;
  const int32_t w = width > 0 ? width : image.width, h = height > 0 ? height : image.height;
  // The icon's pixels in a 32-bit top-down section: premultiplied for the blend, or the colour
  // (inverting) and the mask (white where the screen stays) for the two raster operations.
  BitmapInfo info{};
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biBitCount = 32;
  const Hdc memory = createCompatibleDC(hdc);
  void* bits = nullptr;
  const Hbitmap colour = createDIBSection(hdc, &info, DIB_RGB_COLORS, &bits);
  if (!memory || !colour || !bits) {
    if (colour) deleteObject(colour);
    if (memory) deleteDC(memory);
    return false;
  }
  auto* px = static_cast<uint32_t*>(bits);
  const size_t count = image.pixels.size();
  bool ok;
  if (image.hasAlpha) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t v = image.pixels[i], a = v >> 24;
      // Adding 127 rounds to the nearest value: 200 at alpha 128 is (25600 + 127) / 255 = 100.
      const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      px[i] = (a << 24) | (mul((v >> 16) & 0xFF) << 16) | (mul((v >> 8) & 0xFF) << 8) | mul(v & 0xFF);
    }
    const Hbitmap old = selectObject(memory, colour);
    BlendFunction blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    ok = alphaBlend(hdc, x, y, w, h, memory, 0, 0, image.width, image.height, blend);
    // The old bitmap goes back first, since one that is still selected into a context cannot be
    // deleted.
    selectObject(memory, old);
  } else {
    void* maskBits = nullptr;
    const Hbitmap mask = createDIBSection(hdc, &info, DIB_RGB_COLORS, &maskBits);
    if (!mask || !maskBits) {
      if (mask) deleteObject(mask);
      deleteObject(colour);
      deleteDC(memory);
      return false;
    }
    auto* mx = static_cast<uint32_t*>(maskBits);
    for (int32_t row = 0; row < image.height; ++row)
      for (int32_t col = 0; col < image.width; ++col) {
        const size_t i = static_cast<size_t>(row * image.width + col);
        // White under AND keeps the screen and black clears it. The XOR that follows puts an
        // opaque pixel's colour on the cleared place; where the mask is white, colour 0 leaves the
        // screen as it is and white inverts it.
        mx[i] = image.transparent(col, row) ? 0xFFFFFF : 0;
        px[i] = image.pixels[i] & 0xFFFFFF;
      }
    const Hbitmap old = selectObject(memory, mask);
    ok = stretchBlt(hdc, x, y, w, h, memory, 0, 0, image.width, image.height, SRCAND);
    selectObject(memory, colour);
    // The blit stands before ok, so the colour step runs even when the mask step failed; the
    // result is true only if both worked.
    ok = stretchBlt(hdc, x, y, w, h, memory, 0, 0, image.width, image.height, SRCINVERT) && ok;
    selectObject(memory, old);
    deleteObject(mask);
  }
  // Deleted only now, after each branch has selected the old bitmap back into the context.
  deleteObject(colour);
  deleteDC(memory);
  return ok;
}

}  // namespace plat::ui
