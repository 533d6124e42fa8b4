// The byte buffer and its archive form.
#include "framework/runtime/CmBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

CM_DEFINE_CLASS(CmBuffer, CmObject)

int32_t CmBuffer::defaultGrowStep = 4096;

namespace {
// One byte shared by all buffers: what is written through byteAt past the end reaches no block and
// is wiped by the next such call.
uint8_t scratchByte = 0;
}

CmBuffer::CmBuffer() = default;

// Sets the capacity only; the used size stays 0, so the first append writes at the start of the
// block.
CmBuffer::CmBuffer(int32_t size) { resize(size); }

CmBuffer::CmBuffer(int32_t size, int32_t fillValue) {
  resize(size);
  fill(static_cast<uint8_t>(fillValue));
}

// The bytes are copied but the used size stays 0, unlike assignBlock, which marks the whole block
// as used. With null bytes the block is left uninitialized.
CmBuffer::CmBuffer(const void* bytes, int32_t size) {
  resize(size);
  if (data && bytes) std::memcpy(data, bytes, static_cast<size_t>(capacity));
}

CmBuffer::CmBuffer(const CmBuffer& other) : CmObject(other), growStep(other.growStep) {
  resize(other.capacity);
  if (data) {
    std::memcpy(data, other.data, static_cast<size_t>(capacity));
    usedSize = other.usedSize;
  }
}

CmBuffer::~CmBuffer() { std::free(data); }

CmBuffer& CmBuffer::assign(const CmBuffer& other) {
  if (&other == this) return *this;
  CmObject::assign(other);
  resize(other.capacity);
  // After a failed resize the capacity is 0, so the copy is skipped and the minimum below brings
  // the used size to 0 as well.
  if (data && capacity == other.capacity) std::memcpy(data, other.data, static_cast<size_t>(capacity));
  usedSize = std::min(other.usedSize, capacity);
  growStep = other.growStep;
  return *this;
}

// Frees the own block and moves the other's in without copying. The grow step stays that of each
// buffer.
void CmBuffer::take(CmBuffer& other) {
  if (&other == this) return;
  std::free(data);
  data = other.data;
  capacity = other.capacity;
  usedSize = other.usedSize;
  other.data = nullptr;
  other.capacity = 0;
  other.usedSize = 0;
}

void* CmBuffer::detach() {
  void* block = data;
  data = nullptr;
  capacity = 0;
  usedSize = 0;
  return block;
}

// Sets the exact capacity and keeps the bytes that fit; added bytes are uninitialized. Any call
// may move the block, so pointers from getData or byteAt must be fetched again afterwards.
void CmBuffer::resize(int32_t size) {
  if (size < 0) size = 0;
  if (size == capacity) return;
  if (size == 0) {
    std::free(data);
    data = nullptr;
  } else if (!data) {
    data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  } else {
    auto* grown = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(size)));
    // A failed realloc leaves the old block valid, so a plain malloc and copy is tried next. The
    // old block is freed either way: if that fails too, the contents are gone and the capacity
    // becomes 0.
    if (!grown) {
      grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
      if (grown) std::memcpy(grown, data, static_cast<size_t>(std::min(capacity, size)));
      std::free(data);
    }
    data = grown;
  }
  capacity = data ? size : 0;
  usedSize = std::min(usedSize, capacity);
}

void CmBuffer::reserve(int32_t size) {
  if (capacity < size) resize(size);
}

bool CmBuffer::setSize(int32_t size) {
  // The unsigned comparison also refuses negative sizes: -1 becomes 4294967295, above any
  // capacity.
  if (static_cast<uint32_t>(size) > static_cast<uint32_t>(capacity)) return false;
  usedSize = size;
  return true;
}

// With whole set every byte is overwritten; otherwise only the bytes gained by growing, so
// shrinking writes nothing.
void CmBuffer::resizeFilled(int32_t size, uint8_t byte, bool whole) {
  const int32_t old = capacity;
  resize(size);
  if (!data) return;
  if (whole)
    fill(byte);
  else if (capacity > old)
    std::memset(data + old, byte, static_cast<size_t>(capacity - old));
}

void CmBuffer::fill(uint8_t byte) {
  if (data) std::memset(data, byte, static_cast<size_t>(capacity));
}

void CmBuffer::fillUnused(uint8_t byte) {
  if (data) std::memset(data + usedSize, byte, static_cast<size_t>(capacity - usedSize));
}

uint8_t* CmBuffer::byteAt(int32_t index) {
  if (static_cast<uint32_t>(index) < static_cast<uint32_t>(capacity)) return data + index;
  scratchByte = 0;
  return &scratchByte;
}

// Writes at the used size and advances it. The source must not lie in this buffer, because growing
// can free the block it points into.
bool CmBuffer::append(const void* bytes, int32_t count) {
  if (!bytes || count < 0) return false;
  const int64_t needed = int64_t{usedSize} + count;
  if (needed > INT32_MAX) return false;
  if (needed > capacity) {
    // Growth adds the grow step on top of the request: a full buffer of 100 bytes with step 4096
    // that gets 50 more grows to 4246, not 150. Taking the maximum with needed covers a negative
    // grow step.
    const int64_t grown = std::min<int64_t>(INT32_MAX, std::max<int64_t>(int64_t{capacity} + growStep + count, needed));
    resize(static_cast<int32_t>(grown));
  }
  if (!data || needed > capacity) return false;
  if (count) std::memcpy(data + usedSize, bytes, static_cast<size_t>(count));
  usedSize = static_cast<int32_t>(needed);
  return true;
}

bool CmBuffer::appendByte(uint8_t byte) {
  if (usedSize == capacity) resize(static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{capacity} + growStep)));
  if (usedSize < capacity) data[usedSize++] = byte;
  return true;
}

bool CmBuffer::appendString(const char* text) {
  if (!text) return false;
  return append(text, static_cast<int32_t>(std::strlen(text)));
}

// The + 1 carries the terminator along, so successive texts stay separated by a 0 byte.
bool CmBuffer::appendCmStr(const char* text) {
  if (!text || !*text) return appendByte(0);
  return append(text, static_cast<int32_t>(std::strlen(text) + 1));
}

// Shifts the whole block, not just the used part: capacity 8 and used size 5 with count 3 become
// 11 and 8. Without zero, the gap holds leftover bytes that the caller must overwrite.
void CmBuffer::insertAtFront(int32_t count, bool zero) {
  if (count <= 0) return;
  const int32_t old = capacity;
  resize(old + count);
  if (capacity != old + count) return;
  std::memmove(data + count, data, static_cast<size_t>(old));
  if (zero) std::memset(data, 0, static_cast<size_t>(count));
  usedSize = std::min(usedSize + count, capacity);
}

bool CmBuffer::insertByteAtFront(uint8_t byte) {
  const int32_t old = capacity;
  insertAtFront(1, false);
  // insertAtFront has no result; the capacity is old + 1 only if the block grew, and only then is
  // there a gap to write.
  if (capacity == old + 1) data[0] = byte;
  return true;
}

bool CmBuffer::insertStringAtFront(const char* text) {
  if (!text || !*text) return false;
  const auto length = static_cast<int32_t>(std::strlen(text) + 1);
  const int32_t old = capacity;
  insertAtFront(length, false);
  if (capacity == old + length) std::memcpy(data, text, static_cast<size_t>(length));
  return true;
}

// The source range must lie within the capacity, while the target may reach past it: with capacity
// 10, moving 5 bytes from 2 to 8 grows the block to 13. The used size is not adjusted.
bool CmBuffer::moveBytes(int32_t from, int32_t to, int32_t count) {
  if (count <= 0 || from < 0 || to < 0) return false;
  if (int64_t{from} + count > capacity) return false;
  if (int64_t{to} + count > INT32_MAX) return false;
  if (to + count > capacity) resize(to + count);
  if (to + count > capacity) return false;
  // The two ranges may overlap, which memcpy would not allow.
  std::memmove(data + to, data + from, static_cast<size_t>(count));
  return true;
}

// Compares capacities and whole blocks, so two buffers with the same used bytes differ if their
// capacities or unused bytes do.
bool CmBuffer::isEqual(const CmObject* other) const {
  if (other == this) return true;
  if (!other || !other->isKindOf("CmBuffer")) return false;
  const auto* buffer = static_cast<const CmBuffer*>(other);
  if (buffer->capacity != capacity) return false;
  return capacity == 0 || std::memcmp(buffer->data, data, static_cast<size_t>(capacity)) == 0;
}

bool CmBuffer::writeTo(FStream& stream) const {
  if (!stream.writeUInt32(static_cast<uint32_t>(capacity)) || !stream.writeUInt32(static_cast<uint32_t>(usedSize)))
    return false;
  return capacity == 0 || stream.write(data, capacity) == capacity;
}

bool CmBuffer::readFrom(FStream& stream) {
  uint32_t storedCapacity = 0;
  uint32_t storedSize = 0;
  if (!stream.readUInt32(storedCapacity) || !stream.readUInt32(storedSize)) return false;
  if (storedCapacity > static_cast<uint32_t>(INT32_MAX)) return false;
  const auto wanted = static_cast<int32_t>(storedCapacity);
  // Grow with the bytes that arrive, so a corrupt capacity cannot force a huge block.
  resize(0);
  int32_t have = 0;
  while (have < wanted) {
    // The first step is at most 65536 bytes, then the size doubles up to the wanted one: 200000 is
    // read as 65536, 131072, 200000.
    const int32_t step = static_cast<int32_t>(std::min<int64_t>(wanted, std::max<int64_t>(65536, int64_t{have} * 2)));
    resize(step);
    if (capacity != step) {
      resize(0);
      return false;
    }
    const int64_t got = stream.read(data + have, step - have);
    if (got != step - have) {
      resize(0);
      return false;
    }
    have = step;
  }
  // Keeps the used size within the block even if the stored one is larger.
  usedSize = static_cast<int32_t>(std::min(storedSize, storedCapacity));
  return true;
}

bool CmBuffer::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  return stream && readFrom(*stream);
}

bool CmBuffer::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  return stream && writeTo(*stream);
}

// Works in two passes: the first scans byte by byte for the first and last kept positions and the
// start of the next line, the second seeks back and reads the text in one go. The stream must
// therefore support seeking. In mode 1, " ab \n\nx" read from 0 gives first 1, last 2 and resume
// 6, the position of "x".
bool readTrimmedLine(FStream& stream, CmBuffer& buffer, uint8_t mode) {
  int64_t position = stream.tell();
  uint8_t c = 0;
  if (stream.read(&c, 1) != 1) return false;
  int64_t first = -1;
  int64_t last = -1;
  int64_t resume = -1;
  for (;;) {
    if (c == '\r' || c == '\n') {
      // Swallow the whole run of line ends, empty lines included.
      resume = position + 1;
      while (stream.read(&c, 1) == 1 && (c == '\r' || c == '\n')) ++resume;
      break;
    }
    if (mode == 0 || (c != ' ' && c != '\t')) {
      if (first < 0) first = position;
      last = position;
    }
    ++position;
    if (stream.read(&c, 1) != 1) break;
  }
  // The stream ended without a line end, so position already stands one past the last byte.
  if (resume < 0) resume = position;
  int64_t length = first < 0 ? 0 : last - first + 1;
  // Leaves room for the extra NUL byte in a 32-bit size; a longer line is answered as empty.
  if (length >= INT32_MAX) length = 0;
  buffer.reserve(static_cast<int32_t>(length) + 1);
  if (buffer.getCapacity() < length + 1) length = 0;
  if (length > 0) {
    stream.seek(first, 0);
    const int64_t got = stream.read(buffer.getData(), length);
    length = got > 0 ? got : 0;
  }
  buffer.setSize(static_cast<int32_t>(length));
  if (buffer.getCapacity() > length) buffer.getData()[length] = 0;
  // The scan has read one byte beyond the line ends, and the second pass moved the stream as well,
  // so it is put at the next line explicitly.
  stream.seek(resume, 0);
  return true;
}

// Replaces the contents and marks all of them as used. The source must not lie in this buffer,
// since resize may free it before the copy.
bool CmBuffer::assignBlock(const void* bytes, int64_t size) {
  if (size < 0 || size > INT32_MAX || (!bytes && size > 0)) return false;
  resize(static_cast<int32_t>(size));
  if (capacity != size) return false;
  if (size > 0) std::memcpy(data, bytes, static_cast<size_t>(size));
  usedSize = capacity;
  return true;
}
