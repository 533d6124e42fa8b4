// The file stream: read-ahead window, seeking across it, typed values and lines.
#include "support/VstFileStream.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FSeekMode.h"
#include "support/IVstFileSystem.h"

namespace {
// Presents a file as a byte stream with typed values, lines and optional read-ahead. The typed,
// text and line calls funnel into the virtual read and write, so a subclass replacing those two
// and isOpen keeps them working. With the window on, native runs ahead of the caller by
// windowCount bytes, and the logical position is native->tell() minus that count; seek, flush,
// write and setReadAhead reconcile the two before going on. In this class open must succeed before
// data can flow, and close keeps the window buffer for the next open.
template <int N>
void reverseBytes(uint8_t* bytes) {
  std::reverse(bytes, bytes + N);
}
}  // namespace

VstFileStream::VstFileStream(const VstPath* initialPath) {
  if (initialPath) path.assign(*initialPath);
}

VstFileStream::~VstFileStream() {
  delete native;
  delete[] window;
}

// Answers its own argument, null included. An already open native stream stays on its file; the
// new path counts from the next open after a close.
const VstPath* VstFileStream::setPath(const VstPath* newPath) {
  if (newPath) path.assign(*newPath);
  return newPath;
}

bool VstFileStream::open(int32_t mode) {
  // A stream that is already open keeps its native stream, and mode is then ignored.
  if (!native) native = getVstFileSystem()->createStream(this, mode);
  windowCount = 0;
  return native != nullptr;
}

void VstFileStream::close() {
  delete native;
  native = nullptr;
  windowCount = 0;
}

// With a 64 KiB window filled from offset 0 and 10 bytes taken, native stands at 65536 and
// windowCount is 65526, so the answer is 10.
int64_t VstFileStream::tell() { return native ? native->tell() - windowCount : -1; }

void VstFileStream::rewind() {
  windowCount = 0;
  if (native) native->rewind();
}

int64_t VstFileStream::seek(int64_t offset, int32_t origin) {
  if (!native) return -1;
  if (windowCount > 0) {
    const int64_t nativePosition = native->tell();
    const int64_t logical = nativePosition - windowCount;
    // An unknown origin counts from the start, as the native stream does.
    const int64_t end = origin == kSeekFromEnd ? native->size() : 0;
    const int64_t target = seekTarget(offset, origin, {.current = logical, .end = end}).value_or(offset);
    // A target inside the unread bytes just shrinks the window: at logical 100 with native at
    // 65536, a seek to 1000 leaves windowCount 64536 and native unmoved. Targets before the
    // logical position take the native path below.
    if (logical <= target && target <= nativePosition) {
      windowCount = nativePosition - target;
      return target;
    }
    windowCount = 0;
    // A relative offset counts from the caller's position, so native must first step back over the
    // read-ahead. From logical 100 with native at 65536, a seek by -50 has to reach 50, not 65486.
    if (origin == kSeekFromCurrent) native->seek(logical, kSeekFromStart);
  }
  return native->seek(offset, origin);
}

void VstFileStream::flush() {
  // Dropping the window without this step back would move the logical position forward by the
  // unread bytes.
  if (windowCount > 0 && native) native->seek(native->tell() - windowCount, 0);
  windowCount = 0;
  if (native) native->flush();
}

bool VstFileStream::setSize(int64_t newSize) { return native ? native->setSize(newSize) : false; }
int64_t VstFileStream::size() { return native ? native->size() : 0; }

int64_t VstFileStream::writeText(const char* text, bool withZero) {
  if (!text) return 0;
  return writeItems(text, 1, static_cast<int64_t>(std::strlen(text)) + (withZero ? 1 : 0));
}

// A count of 0 succeeds without touching the stream, while a negative count fails because
// writeItems answers 0.
bool VstFileStream::writeFully(const void* data, int64_t count) { return writeItems(data, 1, count) == count; }

// The answer is in bytes, not items: three items of 4 bytes give 12.
int64_t VstFileStream::writeItems(const void* data, int64_t itemSize, int64_t count) {
  if (itemSize <= 0 || count <= 0) return 0;
  return write(data, itemSize * count);
}

bool VstFileStream::readFully(void* data, int64_t count) { return readItems(data, 1, count) == count; }

int64_t VstFileStream::readItems(void* data, int64_t itemSize, int64_t count) {
  if (itemSize <= 0 || count <= 0) return 0;
  return read(data, itemSize * count);
}

template <int N>
bool VstFileStream::writeSwapped(const void* value) {
  // The swap works on a local copy, so the caller's value stays as it was. N must equal the size
  // of the value behind the pointer.
  if (!isOpen()) return false;
  uint8_t bytes[N];
  std::memcpy(bytes, value, N);
  if (byteOrderFlag) reverseBytes<N>(bytes);
  return write(bytes, N) == N;
}

template <int N>
bool VstFileStream::readSwapped(void* value) {
  if (!isOpen()) return false;
  uint8_t bytes[N];
  // A short read leaves the caller's value untouched, though the bytes that did arrive are
  // consumed.
  if (read(bytes, N) != N) return false;
  if (byteOrderFlag) reverseBytes<N>(bytes);
  std::memcpy(value, bytes, N);
  return true;
}

bool VstFileStream::writeDouble(double value) { return writeSwapped<8>(&value); }
bool VstFileStream::writeFloat(float value) { return writeSwapped<4>(&value); }
bool VstFileStream::writeInt32(int32_t value) { return writeSwapped<4>(&value); }
bool VstFileStream::writeUInt32(uint32_t value) { return writeSwapped<4>(&value); }
bool VstFileStream::writeInt16(int16_t value) { return writeSwapped<2>(&value); }
bool VstFileStream::writeUInt16(uint16_t value) { return writeSwapped<2>(&value); }
bool VstFileStream::readDouble(double* out) { return readSwapped<8>(out); }
bool VstFileStream::readFloat(float* out) { return readSwapped<4>(out); }
bool VstFileStream::readInt32(int32_t* out) { return readSwapped<4>(out); }
bool VstFileStream::readUInt32(uint32_t* out) { return readSwapped<4>(out); }
bool VstFileStream::readInt16(int16_t* out) { return readSwapped<2>(out); }
bool VstFileStream::readUInt16(uint16_t* out) { return readSwapped<2>(out); }

bool VstFileStream::writeChar(char ch) { return isOpen() && write(&ch, 1) == 1; }
bool VstFileStream::readChar(char* out) { return isOpen() && read(out, 1) == 1; }
bool VstFileStream::writeUChar(uint8_t ch) { return isOpen() && write(&ch, 1) == 1; }
bool VstFileStream::readUChar(uint8_t* out) { return isOpen() && read(out, 1) == 1; }

bool VstFileStream::writeLine(const char* text) {
  writeText(text, false);
  return write("\n", 1) == 1;
}

// Takes one byte at a time through read and stops at a zero, a line feed, a carriage return or the
// end of the data; the stopping byte is consumed. With max 4, "abcdef" stores "abc" and the next
// call begins at "e".
int32_t VstFileStream::readLine(char* buffer, int32_t max) {
  if (!buffer || max < 1) return 0;
  int32_t length = 0;
  for (;;) {
    char c = 0;
    if (read(&c, 1) != 1 || c == 0 || c == '\n' || c == '\r') break;
    if (length == max - 1) break;  // the max-th character is consumed, not stored
    buffer[length++] = c;
  }
  buffer[length] = 0;
  return length;
}

int64_t VstFileStream::read(void* data, int64_t count) {
  if (!window) return native ? native->read(data, count) : -1;
  if (!native || count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(data);
  int64_t total = 0;
  for (;;) {
    const int64_t take = std::min(windowCount, count);
    if (take > 0) {
      // Unread bytes sit at the buffer's end, so with windowCount 10 the next one is at index
      // 65526.
      std::memcpy(out, window + kWindowSize - windowCount, static_cast<size_t>(take));
      windowCount -= take;
      count -= take;
      out += take;
      total += take;
    }
    if (count == 0) return total;
    // The window is empty here, since the request outlasted it. A remainder larger than the window
    // goes straight to the caller's memory, saving a copy.
    if (count > kWindowSize) {
      const int64_t got = native->read(out, count);
      return total + std::max<int64_t>(got, 0);
    }
    // Near the end of the file the refill shrinks: 34464 remaining bytes are read to index 31072,
    // so they still finish at the buffer's end.
    const int64_t wanted = std::min(native->size() - native->tell(), kWindowSize);
    if (wanted <= 0) return total;
    int64_t got = std::max<int64_t>(native->read(window + kWindowSize - wanted, wanted), 0);
    if (got < wanted) {
      // The window's bytes always end at the buffer's end.
      std::memmove(window + kWindowSize - got, window + kWindowSize - wanted, static_cast<size_t>(got));
      // A short refill ends the request: what arrived is handed out and no further refill is
      // tried, so the loop cannot spin on a file that yields less than its size announced.
      windowCount = got;
      const int64_t rest = std::min(windowCount, count);
      std::memcpy(out, window + kWindowSize - windowCount, static_cast<size_t>(rest));
      windowCount -= rest;
      return total + rest;
    }
    windowCount = got;
  }
}

int64_t VstFileStream::write(const void* data, int64_t count) {
  if (!native) return -1;
  if (windowCount > 0) {
    // Writes land at the logical position, not behind the read-ahead.
    native->seek(native->tell() - windowCount, 0);
    windowCount = 0;
  }
  return native->write(data, count);
}

bool VstFileStream::setReadAhead(bool on) {
  if (windowCount > 0 && native) native->seek(native->tell() - windowCount, 0);
  windowCount = 0;
  if (!on) {
    delete[] window;
    window = nullptr;
    return true;
  }
  // On allocation failure the window stays null, so reads keep going directly to native and the
  // caller just learns that read-ahead is off.
  if (!window) window = new (std::nothrow) uint8_t[kWindowSize]();
  return window != nullptr;
}

bool VstFileStream::importFrom(VstFileStream* source, IVstProgress* progress) {
  if (!isOpen()) open(kVstOpenWrite);
  if (!isOpen()) return false;
  const bool answer = native->importFrom(source, progress);
  // Closes whatever the answer, even when the caller had opened the stream beforehand.
  close();
  return answer;
}

bool VstFileStream::exportTo(VstFileStream* target, IVstProgress* progress) {
  if (!isOpen()) open(kVstOpenRead);
  if (!isOpen()) return false;
  const bool answer = native->exportTo(target, progress);
  close();
  return answer;
}
