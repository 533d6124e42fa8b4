// The stream base: typed values, strings, lines, copies and the COM face.
#include "framework/core/FStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/FSeekMode.h"

// Builds typed values, strings, lines and whole-stream copies on the four primitives that concrete
// streams supply. Multi-byte values pass through putSwapped() and getSwapped(), where byteOrder
// decides whether the bytes are reversed, so it must be set before typed I/O begins. The com
// methods wrap the same primitives and turn their counts and positions into HRESULTs. All of these
// work at the one shared stream position.
CM_DEFINE_ABSTRACT_CLASS(FStream, CmObject)

namespace {
// copyTo() and isEqualContent() take a read shorter than this as the end, so a stream must fill
// whole blocks until its data runs out.
constexpr int64_t kBlock = 1024;

void reverseBytes(uint8_t* bytes, int width) { std::reverse(bytes, bytes + width); }
}  // namespace

// --- FStreamIO -------------------------------------------------------------------------------

bool FStreamIO::get(void* value, int width) {
  if (read(value, width) == width) return true;
  std::memset(value, 0, static_cast<size_t>(width));
  return false;
}

// Works on a copy, so the caller's value keeps its order. The buffer limits width to 8. An int32
// of 1 goes out as 01 00 00 00, or as 00 00 00 01 when byteOrder is set.
bool FStreamIO::putSwapped(const void* value, int width) {
  uint8_t bytes[8];
  std::memcpy(bytes, value, static_cast<size_t>(width));
  if (byteOrder) reverseBytes(bytes, width);
  return write(bytes, width) == width;
}

bool FStreamIO::getSwapped(void* value, int width) {
  uint8_t bytes[8];
  // Reading into a local buffer keeps a partial value from reaching the caller, who gets zero
  // instead.
  if (read(bytes, width) != width) {
    std::memset(value, 0, static_cast<size_t>(width));
    return false;
  }
  if (byteOrder) reverseBytes(bytes, width);
  std::memcpy(value, bytes, static_cast<size_t>(width));
  return true;
}

bool FStreamIO::readBool(bool& value) {
  int16_t raw = 0;
  const bool ok = readInt16(raw);
  // Any nonzero 16-bit value counts as true; a failed read leaves raw at 0 and so gives false.
  value = raw != 0;
  return ok;
}

bool FStreamIO::putArray(const void* values, int32_t count, int width) {
  const auto* p = static_cast<const uint8_t*>(values);
  for (int32_t i = 0; i < count; ++i)
    if (!putSwapped(p + static_cast<size_t>(i) * static_cast<size_t>(width), width)) return false;
  return true;
}

bool FStreamIO::getArray(void* values, int32_t count, int width) {
  auto* p = static_cast<uint8_t*>(values);
  // If element 3 of 5 fails, elements 0 to 2 hold their values, 3 is zero and 4 is untouched.
  for (int32_t i = 0; i < count; ++i)
    if (!getSwapped(p + static_cast<size_t>(i) * static_cast<size_t>(width), width)) return false;
  return true;
}

// --- FStream ---------------------------------------------------------------------------------

HRESULT FStream::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IByteStream)) {
    // The caller receives a counted reference and must release it.
    addRef();
    *object = static_cast<IByteStream*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

bool FStream::copyTo(FStream& destination) {
  if (tell() != 0) rewind();
  uint8_t block[kBlock];
  for (;;) {
    const int64_t got = read(block, kBlock);
    if (got > 0 && destination.write(block, got) != got) return false;
    // A source of 2048 bytes takes three reads, 1024, 1024 and 0, and the last ends the copy. The
    // destination is written from its current position and is not rewound.
    if (got < kBlock) return true;
  }
}

int64_t FStream::readLine(char* buffer, int64_t size) {
  if (!buffer || size <= 0) return 0;
  int64_t stored = 0;
  while (stored < size) {
    char c = 0;
    if (read(&c, 1) != 1) break;
    buffer[stored++] = c;
    if (c == '\n' || c == '\0') break;
  }
  // For "ab\r\n" stored goes from 4 to 2 and the buffer ends as "ab"; "ab\n" keeps its LF and
  // gives 3.
  if (stored >= 2 && buffer[stored - 1] == '\n' && buffer[stored - 2] == '\r') {
    buffer[stored - 2] = '\n';
    --stored;
    buffer[stored - 1] = '\0';
    --stored;
  }
  // In a full buffer the terminator replaces the last byte: size 3 with "ab\n" leaves "ab".
  if (stored >= size)
    buffer[size - 1] = '\0';
  else
    buffer[stored] = '\0';
  // An empty CR LF line gives 0, just as the end of the stream does.
  return static_cast<int64_t>(std::strlen(buffer));
}

int64_t FStream::writeText(const char* text, bool withTerminator) {
  if (!text) return 0;
  const int64_t n = static_cast<int64_t>(std::strlen(text)) + (withTerminator ? 1 : 0);
  return write(text, n);
}

bool FStream::writeString(const char* text) {
  if (!text) return writeInt32(0);
  const size_t length = std::strlen(text) + 1;
  if (length > static_cast<size_t>(INT32_MAX)) return false;
  // The count includes the NUL, so "abc" is stored as 4 followed by 4 bytes, while an empty text
  // stores 1 and stays distinct from null.
  const auto n = static_cast<int32_t>(length);
  return writeInt32(n) && write(text, n) == n;
}

char* FStream::readString(int32_t maxSize) {
  int32_t n = 0;
  // A stored length of 0, which writeString() uses for null, comes back as null.
  if (!readInt32(n) || n <= 0 || n > maxSize) return nullptr;
  // Grow with what arrives instead of trusting n up front.
  int64_t capacity = std::min<int64_t>(n, 4096);
  char* text = new (std::nothrow) char[static_cast<size_t>(capacity)];
  int64_t have = 0;
  while (text) {
    const int64_t want = std::min<int64_t>(n, capacity) - have;
    const int64_t got = read(text + have, want);
    if (got > 0) have += got;
    if (have == n) {
      text[n - 1] = '\0';  // a damaged text still ends where its length says
      return text;
    }
    if (got != want) break;
    // A length of 10000 is read with buffers of 4096, 8192 and then 10000 bytes.
    const int64_t grown = std::min<int64_t>(n, capacity * 2);
    char* bigger = new (std::nothrow) char[static_cast<size_t>(grown)];
    if (bigger) std::memcpy(bigger, text, static_cast<size_t>(have));
    delete[] text;
    // If the allocation failed, text is now null, which ends the loop, and the old buffer is
    // already freed.
    text = bigger;
    capacity = grown;
  }
  delete[] text;
  return nullptr;
}

// Bytes writeString() produces: 4 for the length, plus the text and its NUL, so "abc" takes 8.
int32_t FStream::stringSize(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) + 5 : 4; }

bool FStream::copyBytesFrom(FStream& source, uint32_t count) {
  uint8_t block[kBlock];
  int64_t left = count;
  while (left > 0) {
    // The minimum keeps the read within count: 2500 bytes go as 1024, 1024 and 452. A short read
    // does not end this loop; only zero or a negative result does.
    const int64_t got = source.read(block, std::min(left, kBlock));
    if (got <= 0) break;
    write(block, got);
    left -= got;
  }
  return true;
}

bool FStream::copyBytesTo(FStream& destination, uint32_t count) { return destination.copyBytesFrom(*this, count); }

bool FStream::isEqualContent(FStream& other) {
  if (tell() != 0) rewind();
  if (other.tell() != 0) other.rewind();
  uint8_t mine[kBlock];
  uint8_t theirs[kBlock];
  for (;;) {
    const int64_t a = read(mine, kBlock);
    const int64_t b = other.read(theirs, kBlock);
    // Streams of different length part here, at the first block where one delivers less.
    if (a != b) return false;
    if (a > 0 && std::memcmp(mine, theirs, static_cast<size_t>(a)) != 0) return false;
    if (a < kBlock) return true;
  }
}

int64_t FStream::bytesLeft() {
  const int64_t here = tell();
  if (here < 0) return -1;
  const int64_t end = seek(0, 2);
  // Finding the end moved the position, so it is put back before the result is worked out.
  seek(here, 0);
  // A failed seek gives -1; a position beyond the end, such as 120 in a stream of 100, gives 0.
  if (end < here) return end < 0 ? -1 : 0;
  return end - here;
}

HRESULT FStream::comRead(void* buffer, int32_t size, int32_t* outCount) {
  const int64_t got = read(buffer, size);
  // The end of the stream and a failure look the same here, and outCount is left unset. A partial
  // read is S_OK with its count.
  if (got <= 0) return S_FALSE;
  if (outCount) *outCount = static_cast<int32_t>(got);
  return S_OK;
}

HRESULT FStream::comWrite(const void* buffer, int32_t size, int32_t* outCount) {
  const int64_t put = write(buffer, size);
  if (put < 0 || put < size) return S_FALSE;
  if (outCount) *outCount = static_cast<int32_t>(put);
  return S_OK;
}

HRESULT FStream::comSeek(int64_t position, int32_t mode, int64_t* outPosition) {
  // An unknown mode is not refused but counts from the start.
  if (!isSeekMode(mode)) mode = kSeekFromStart;
  const int64_t now = seek(position, mode);
  // Stored even when the seek failed, so the caller then sees the negative value.
  if (outPosition) *outPosition = now;
  return now < 0 ? S_FALSE : S_OK;
}

HRESULT FStream::comTell(int64_t* outPosition) {
  if (!outPosition) return E_INVALIDARG;
  *outPosition = tell();
  return S_OK;
}
