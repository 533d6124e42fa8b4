// Cursors made from masks, icons made from images and bitmaps from images: the module cursors,
// icons and bitmaps built into a module's resource table, cursors created from two masks, icons read from icon files, and the
// drawing of an icon onto a context through its alpha or its AND and XOR masks. The tables are
// process-wide and guarded, so the calls need no window core; drawing needs the owner thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/GdiConstants.h"
#include "platform/system/Handle.h"

namespace plat::ui {

struct IconTag;
using Hicon = Handle<IconTag>;

// The message icons, loaded with no module.
enum : uint32_t { IDI_QUESTION = 32514, IDI_WARNING = 32515, IDI_INFORMATION = 32516 };

// A created cursor: masks top-down, one bit a pixel (most significant first), each row padded
// to a multiple of 16 bits. AND 1 leaves the screen, XOR 1 then inverts it; AND 0 shows XOR's
// colour (0 black, 1 white).
struct CursorImage {
  int32_t width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<uint8_t> andMask, xorMask;
  int32_t stride() const { return (width + 15) / 16 * 2; }
  bool bit(const std::vector<uint8_t>& mask, int32_t x, int32_t y) const {
    return (mask[static_cast<size_t>(y * stride() + x / 8)] >> (7 - x % 8)) & 1;
  }
};

// A new cursor the caller destroys; null for a size outside 1..256 or missing masks. The
// instance is recorded and not read.
Hcursor createCursor(uintptr_t instance, int32_t hotX, int32_t hotY, int32_t width, int32_t height,
                     const void* andMask, const void* xorMask);
// Only created cursors are destroyed; a module or system cursor answers false.
bool destroyCursor(Hcursor cursor);
// The masks of a created or module cursor; false for a system cursor (a raw IDC number).
bool getCursorImage(Hcursor cursor, CursorImage& out);
// The module's cursor resource of that number, made once and shared; null when it is missing or
// malformed. (loadCursor of Window.h comes here for a module.)
Hcursor loadModuleCursor(uintptr_t module, uint32_t id);

// An icon: colour pixels 0xAARRGGBB top-down and its AND mask (rows padded to 32 bits). With
// alpha the pixels blend by their alpha; without, the AND mask cuts and the colour inverts.
struct IconImage {
  int32_t width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> andMask;
  int32_t maskStride() const { return (width + 31) / 32 * 4; }
  bool transparent(int32_t x, int32_t y) const {
    return (andMask[static_cast<size_t>(y * maskStride() + x / 8)] >> (7 - x % 8)) & 1;
  }
};

// Reads image `index` of an icon file's directory from `size` bytes, bounded by them: every
// entry, offset and image size is checked against the bytes, and anything short or inconsistent
// answers false. Images are 1, 4, 8, 24 or 32 bits (32 with alpha when any alpha is set), or a
// PNG of the entry's size.
bool readIconFile(const void* bytes, size_t size, int32_t index, IconImage& out);
// The number of directory entries of an icon file, or -1 when its header is not an icon file's.
int32_t iconFileCount(const void* bytes, size_t size);

// The module's icon resource of that number (no module: the layer's message icons) at that size
// (0 takes the icon's own); shared: the same arguments give the same icon, never destroyed.
Hicon loadIcon(uintptr_t module, uint32_t id, int32_t width = 0, int32_t height = 0);
// Image `index` of an icon file's directory; with an empty path, the module's `index`-th icon
// resource in table order. A new icon the caller destroys, or null.
Hicon extractIcon(uintptr_t module, const std::string& path, int32_t index);
Hicon createIcon(const IconImage& image);
// A PNG of exactly width x height as an icon image: pixels unpremultiplied, the mask where alpha
// is 0. False for another size or a malformed image (the header is checked before decoding).
bool readPngIcon(const void* bytes, size_t size, int32_t width, int32_t height, IconImage& out);
Hicon copyIcon(Hicon icon);   // a new icon the caller destroys
bool destroyIcon(Hicon icon); // shared icons stay and answer false
bool getIconImage(Hicon icon, IconImage& out);

// The module's bitmap resource of that number (an image the codecs read: PNG in our tables) as a
// new section the caller deletes: 32 bits with premultiplied alpha when the image has alpha,
// else 24. Null when it is missing or unreadable.
Hbitmap loadBitmap(uintptr_t module, uint32_t id);
// The bytes of a module's resource of that type, lent for as long as the module is loaded; null
// when it is missing.
const uint8_t* moduleResourceBytes(uintptr_t module, uint32_t id, uint16_t type, uint32_t& size);

// Draws the icon at (x, y) scaled to width x height (0: its own size), inside the context's clip.
bool drawIconEx(Hdc hdc, int32_t x, int32_t y, Hicon icon, int32_t width, int32_t height);

}  // namespace plat::ui
