/*
 * Hands out reference-counted cursors and builds them from cursor files. A lookup by name becomes
 * a lookup by number, which searches a process-wide cache and, on a miss, loads the cursor and
 * stores it. Cursors made from a system index or a stream bypass the cache, though a stream that
 * cannot be read borrows the cached arrow's handle. The cache holds one reference per entry until
 * the entry is replaced or the cache is emptied. Only handles built from a file's masks are
 * destroyed with their object.
 */
#include "framework/ui/graphics/UCursor.h"

#include <cstring>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// The order must match Number, because getByName passes the position it finds to get as the cursor
// number. The spellings are the lookup keys.
const char* const kNames[UCursor::kNamedCount] = {
    "arrow", "thin-cross", "beam", "cross", "pointhand", "movehand", "size-horizontal", "size-vertical",
    "split-horizontal", "split-vertical", "wait", "pencil", "erasor", "scissor", "brush", "magnifier", "paint",
    "mute", "speaker"};

// The system cursors by index: arrow, cross-hair, not allowed, help, beam, the four sizing
// arrows, the four-way move, the hour-glass, and the arrow again.
const uint32_t kSystemCursors[UCursor::kSystemCursorCount] = {
    ui::IDC_ARROW, ui::IDC_CROSS, ui::IDC_NO, ui::IDC_HELP, ui::IDC_IBEAM, ui::IDC_SIZEWE,
    ui::IDC_SIZENS, ui::IDC_SIZENWSE, ui::IDC_SIZENESW, ui::IDC_SIZEALL, ui::IDC_WAIT, ui::IDC_ARROW};

struct Entry {
  int32_t number;
  uintptr_t module;  // 0: the program's own
  UCursor* cursor;   // one reference
};

// Grows ten entries at a time and is searched in order.
std::vector<Entry>& cache() {
  static std::vector<Entry> entries;
  return entries;
}

void append(Entry entry) {
  std::vector<Entry>& entries = cache();
  if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 10);
  entries.push_back(entry);
}

bool releaseCache() {
  UCursor::releaseShared();
  return true;
}

FTerminator cursorRelease(&releaseCache, "UCursor");

// Cursor files: the 6-byte header, 16-byte directory entries, and for the image used a 40-byte
// bitmap header and two colours before the two 32 x 32 masks of 128 bytes each.
constexpr int64_t kEntrySize = 16;
constexpr int64_t kMaskOffset = 48;
constexpr int64_t kMaskBytes = 128;

}  // namespace

UCursor::UCursor() : resource(UResourceRef::kCursor, 0, 0) {}

// createdHandle stays empty in the clone, so its destructor destroys nothing and the handle is
// freed once, by the object that made it.
UCursor::UCursor(const UCursor& other) : CmObject(other), handle(other.handle), resource(other.resource) {}

UCursor::~UCursor() {
  if (createdHandle) ui::destroyCursor(createdHandle);
}

const char* UCursor::nameOf(int32_t number) { return number >= 0 && number < kNamedCount ? kNames[number] : nullptr; }

UCursor* UCursor::load(int32_t number) {
  auto* cursor = new UCursor();
  if (number == kArrow) {
    cursor->handle = ui::loadCursor(0, ui::IDC_ARROW);
  } else {
    // Number 2 (beam) becomes resource 1002. Number 0 does not come this way, since the arrow is
    // the system's.
    cursor->resource = UResourceRef(UResourceRef::kCursor, kFirstResource + number, 0);
    cursor->handle = cursor->resource.loadCursor();
  }
  return cursor;
}

UCursor* UCursor::get(int32_t number) {
  for (const Entry& e : cache())
    if (e.number == number && e.module == 0) {
      e.cursor->addRef();
      return e.cursor;
    }
  UCursor* cursor = load(number);
  // The reference from load stays with the cache; this second one is the caller's to release.
  cursor->addRef();
  append(Entry{number, 0, cursor});
  return cursor;
}

UCursor* UCursor::getByName(const char* name) {
  if (!name) return nullptr;
  for (int32_t n = 0; n < kNamedCount; ++n)
    if (std::strcmp(name, kNames[n]) == 0) return get(n);
  return nullptr;
}

UCursor* UCursor::create(int32_t index) {
  auto* cursor = new UCursor();
  if (index >= 0 && index < kSystemCursorCount) cursor->handle = ui::loadCursor(0, kSystemCursors[index]);
  return cursor;
}

void UCursor::setShared(int32_t number, UCursor* cursor) {
  std::vector<Entry>& entries = cache();
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->number == number && it->module == 0) {
      UCursor* old = it->cursor;
      entries.erase(it);
      old->release();
      break;
    }
  // Null just drops the cached entry, so the next get loads the number's own cursor again.
  if (!cursor) return;
  cursor->addRef();
  append(Entry{number, 0, cursor});
}

void UCursor::releaseShared() {
  std::vector<Entry> entries;
  // The cache is emptied before the first release, so code run by a release cannot find an entry
  // that is already gone.
  entries.swap(cache());
  for (const Entry& e : entries) e.cursor->release();
}

UCursor* UCursor::fromStream(FStream& stream) {
  auto* cursor = new UCursor();
  if (!cursor->read(stream)) {
    UCursor* arrow = get(kArrow);
    // The handle is borrowed: createdHandle stays empty, so this object will not destroy the
    // arrow.
    cursor->handle = arrow->handle;
    arrow->release();
  }
  return cursor;
}

bool UCursor::read(FStream& stream) {
  const int16_t order = stream.byteOrder;
  stream.byteOrder = 0;
  // Puts the caller's byte order back on every return path below.
  struct Restore {
    FStream& s;
    int16_t order;
    ~Restore() { s.byteOrder = order; }
  } restore{stream, order};
  // Offsets count from the file's first byte; every one is checked against the bytes there are.
  const int64_t start = stream.tell();
  const int64_t length = stream.bytesLeft();
  if (start < 0 || length < 6) return false;
  uint16_t reserved = 0, type = 0, count = 0;
  if (!stream.readUInt16(reserved) || !stream.readUInt16(type) || !stream.readUInt16(count)) return false;
  if (reserved != 0 || type != 2) return false;
  // The whole directory must fit behind the header: 3 entries need 48 bytes, so a length of at
  // least 54.
  if (int64_t{count} * kEntrySize > length - 6) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t width = 0, height = 0, colours = 0, spare = 0;
    uint16_t hotX = 0, hotY = 0;
    uint32_t size = 0, offset = 0;
    if (!stream.readUInt8(width) || !stream.readUInt8(height) || !stream.readUInt8(colours) ||
        !stream.readUInt8(spare) || !stream.readUInt16(hotX) || !stream.readUInt16(hotY) ||
        !stream.readUInt32(size) || !stream.readUInt32(offset))
      return false;
    // Skipping needs no seek, as directory entries follow one another; the position leaves the
    // directory only for the image that ends the loop.
    if (width != 32 || height != width) continue;
    // The image must lie inside the file and hold both masks.
    if (int64_t{size} < kMaskOffset + 2 * kMaskBytes || int64_t{offset} > length ||
        int64_t{size} > length - int64_t{offset})
      return false;
    uint8_t xorMask[kMaskBytes], andMask[kMaskBytes];
    // The checks above guarantee at least 48 + 2 * 128 = 304 bytes from the offset, so both masks
    // lie inside the stream.
    if (stream.seek(start + offset + kMaskOffset, 0) != start + offset + kMaskOffset) return false;
    if (stream.read(xorMask, kMaskBytes) != kMaskBytes || stream.read(andMask, kMaskBytes) != kMaskBytes) return false;
    // The file keeps the rows bottom-up.
    uint8_t xorRows[kMaskBytes], andRows[kMaskBytes];
    // Row 0 takes file row 31, at byte 124, and row 31 takes file row 0. A row is 32 one-bit
    // pixels, hence 4 bytes.
    for (int row = 0; row < 32; ++row) {
      std::memcpy(xorRows + row * 4, xorMask + (31 - row) * 4, 4);
      std::memcpy(andRows + row * 4, andMask + (31 - row) * 4, 4);
    }
    // The call takes the AND mask before the XOR mask, the reverse of their order in the file.
    createdHandle = ui::createCursor(resource.getModule(), hotX, hotY, 32, 32, andRows, xorRows);
    handle = createdHandle;
    return static_cast<bool>(handle);
  }
  return false;
}
