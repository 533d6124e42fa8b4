// The memory stream and the buffer stream.
#include "framework/runtime/FMemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FSeekMode.h"
#include "framework/runtime/CmBuffer.h"

// Implements two streams over memory: one on a block it owns or borrows, the other on a CmBuffer
// held elsewhere. In the first, a write past the capacity goes through setSize, which may move the
// block, so pointers from getBuffer must not be kept across growth. Loading from attributes or a
// raw block sizes the stream first, then fills it; a size that differs from the request reveals a
// refusal. The failed flag stops later writes but not reads. The second stream keeps no position
// of its own, so seeking changes the buffer's used size.
CM_DEFINE_CLASS(FMemoryStream, FStream)
CM_DEFINE_CLASS(FBufferStream, FStream)

// --- FMemoryStream ---------------------------------------------------------------------------

FMemoryStream::FMemoryStream(void* memory, int64_t lentSize)
    : data(static_cast<uint8_t*>(memory)), owns(false) {
  capacity = size = memory && lentSize > 0 ? lentSize : 0;
}

// The copy is filled by write into a block of its own, so after copying content its position is at
// the end, whatever the other stream's position was.
FMemoryStream::FMemoryStream(const FMemoryStream& other) : IByteStream(), FStream(other), IMemoryStream() {
  if (other.size > 0 && other.data) write(other.data, other.size);
}

FMemoryStream::~FMemoryStream() { freeOwned(); }

void FMemoryStream::freeOwned() {
  if (owns) std::free(data);
  data = nullptr;
}

FMemoryStream& FMemoryStream::assign(const FMemoryStream& other) {
  if (&other == this) return *this;
  freeOwned();
  owns = true;
  // This must be cleared before the write below, because write returns 0 while the flag is set.
  failed = false;
  capacity = size = position = 0;
  byteOrder = other.byteOrder;
  if (other.size > 0 && other.data) write(other.data, other.size);
  return *this;
}

void FMemoryStream::take(FMemoryStream& other) {
  if (&other == this) return;
  freeOwned();
  data = other.data;
  capacity = other.capacity;
  size = other.size;
  // Ownership travels with the block, and the source drops its pointer, so the block is freed by
  // one stream at most.
  owns = other.owns;
  position = other.position;
  byteOrder = other.byteOrder;
  other.data = nullptr;
  other.capacity = other.size = other.position = 0;
  other.owns = true;
}

HRESULT FMemoryStream::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMemoryStream)) {
    addRef();
    *object = static_cast<IMemoryStream*>(this);
    return S_OK;
  }
  return FStream::queryInterface(iid, object);
}

void FMemoryStream::setSize(int64_t n) {
  if (n <= 0) {
    freeOwned();
    capacity = size = position = 0;
    return;
  }
  const int64_t m = std::max(capacity, n);
  // Rounding up can add almost a whole step, so sizes this close to INT64_MAX would overflow the
  // calculation below.
  if (m > INT64_MAX - kGrowStep) {
    failed = true;
    return;
  }
  // Rounds up to the next multiple of the step: with capacity 4096 and n 5000, (4999 / 4096 + 1) *
  // 4096 gives 8192. Since m is never below the current capacity, a smaller n does not shrink the
  // block.
  const int64_t c = ((m - 1) / kGrowStep + 1) * kGrowStep;
  if (c == capacity) {
    size = n;
    return;
  }
  if (data && !owns) {
    failed = true;
    return;
  }
  owns = true;
  uint8_t* grown = nullptr;
  // Where size_t is narrower than 64 bits, the cast could cut the capacity down and allocate too
  // little.
  if (static_cast<uint64_t>(c) <= SIZE_MAX) {
    grown = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(c)));
    // A failed realloc leaves the old block valid, so its bytes can still be copied into a fresh
    // one before it is freed. If malloc fails as well, the old content is lost and the stream ends
    // up empty and failed.
    if (!grown) {
      grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(c)));
      if (grown && data) std::memcpy(grown, data, static_cast<size_t>(std::min(c, capacity)));
      std::free(data);
    }
  } else {
    std::free(data);
  }
  data = grown;
  if (!data) {
    failed = true;
    capacity = size = position = 0;
    return;
  }
  capacity = c;
  size = n;
}

bool FMemoryStream::compact() {
  if (!owns) return false;
  if (capacity == size) return true;
  if (size == 0) {
    std::free(data);
    data = nullptr;
    capacity = 0;
    return true;
  }
  // If shrinking fails, the old block stays in use; the lower capacity recorded below is still
  // within it.
  if (auto* shrunk = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(size)))) data = shrunk;
  capacity = size;
  return true;
}

bool FMemoryStream::truncate() {
  // A position beyond the end leaves the size alone. For lent memory the size is cut here even
  // though compact then returns false.
  size = std::clamp<int64_t>(position, 0, size);
  return compact();
}

int64_t FMemoryStream::write(const void* bytes, int64_t count) {
  // The last test keeps position + count from overflowing.
  if (failed || !bytes || count <= 0 || position < 0 || position > INT64_MAX - count) return 0;
  const int64_t end = position + count;
  if (end > size) {
    const int64_t oldSize = size;
    if (end <= capacity)
      size = end;
    else
      setSize(end);
    // A gap left by seeking past the end reads as zeros, never as stale heap bytes.
    if (data && position > oldSize && size >= position)
      std::memset(data + oldSize, 0, static_cast<size_t>(position - oldSize));
  }
  // Catches a setSize that refused or failed to grow, so nothing is copied outside the block and
  // the caller sees 0 bytes written.
  if (!data || end > capacity || end > size) return 0;
  std::memcpy(data + position, bytes, static_cast<size_t>(count));
  position = end;
  return count;
}

int64_t FMemoryStream::read(void* bytes, int64_t count) {
  if (!data || !bytes || count <= 0 || position < 0) return 0;
  // Limits the read to what remains: size 10, position 8 and count 5 give 2. At or past the end
  // the result is zero or negative, and the position is then pulled back to the size.
  if (position >= size || count > size - position) count = size - position;
  if (count <= 0) {
    position = size;
    return 0;
  }
  std::memcpy(bytes, data + position, static_cast<size_t>(count));
  position += count;
  return count;
}

int64_t FMemoryStream::seek(int64_t offset, int32_t mode) {
  // A seek from the end never passes it; an unknown mode leaves the position.
  if (mode == kSeekFromEnd && offset > 0) offset = 0;
  position = seekTarget(offset, mode, {.current = position, .end = size}).value_or(position);
  return position;
}

bool FMemoryStream::copyTo(FStream& destination) {
  if (position != 0) rewind();
  if (size <= 0 || !data) return true;
  return destination.write(data, size) == size;
}

bool FMemoryStream::loadFromArchive(FBinaryArchive& archive) {
  FStream* source = archive.getStream();
  int32_t n = 0;
  if (!source || !source->readInt32(n)) return false;
  if (n == 0) return true;
  if (n < 0) return false;
  // A length larger than what the archive still holds is refused before anything is allocated.
  const int64_t left = source->bytesLeft();
  // A negative bytesLeft skips this check, leaving the final position test to detect missing
  // bytes.
  if (left >= 0 && left < n) return false;
  setSize(n);
  if (size != n) return false;
  rewind();
  copyBytesFrom(*source, static_cast<uint32_t>(n));
  // The position started at 0, so it serves as the count of bytes that arrived.
  const bool complete = position == n;
  rewind();
  return complete;
}

bool FMemoryStream::storeToArchive(FBinaryArchive& archive) const {
  FStream* target = archive.getStream();
  if (!target) return false;
  const int64_t n = data ? size : 0;
  // The length field is an int32, so a larger stream is refused before anything is written to the
  // archive.
  if (n > INT32_MAX) return false;
  const bool lengthWritten = target->writeInt32(static_cast<int32_t>(n));
  if (n == 0) return lengthWritten;
  return lengthWritten && target->write(data, n) == n;
}

bool FMemoryStream::assignBlock(const void* bytes, int64_t count) {
  if (count < 0 || (!bytes && count > 0)) return false;
  setSize(count);
  if (size != count) return false;
  if (count > 0) std::memcpy(data, bytes, static_cast<size_t>(count));
  rewind();
  return true;
}

bool FMemoryStream::storeAttributes(FAttributes& attributes) const {
  const int64_t n = data ? size : 0;
  if (n > INT32_MAX) return false;
  return attributes.setBinary("Data", data, static_cast<int32_t>(n), false);
}

bool FMemoryStream::loadAttributes(FAttributes& attributes) {
  const int32_t n = attributes.getBinarySize("Data");
  setSize(n);
  if (n == 0) return true;
  // A negative stored size has emptied the stream through setSize, so it fails here along with a
  // refused allocation.
  if (size != n) return false;
  rewind();
  return attributes.getBinary("Data", data, n);
}

// --- FBufferStream ---------------------------------------------------------------------------

int64_t FBufferStream::read(void* bytes, int64_t count) {
  if (!buffer || !bytes || count <= 0) return 0;
  // The unread part lies between used size and capacity: with capacity 100 and size 90, a request
  // for 20 bytes yields 10.
  const int64_t left = int64_t{buffer->getCapacity()} - buffer->getSize();
  count = std::min(count, left);
  // At the end the position stays where it is, so a reading loop sees the end and stops.
  if (count <= 0) return 0;
  std::memcpy(bytes, buffer->getData() + buffer->getSize(), static_cast<size_t>(count));
  buffer->setSize(buffer->getSize() + static_cast<int32_t>(count));
  return count;
}

int64_t FBufferStream::write(const void* bytes, int64_t count) {
  if (!buffer || count <= 0 || count > INT32_MAX) return 0;
  return buffer->append(bytes, static_cast<int32_t>(count)) ? count : 0;
}

int64_t FBufferStream::seek(int64_t offset, int32_t mode) {
  if (!buffer) return -1;
  // The position is the buffer's size; from the end counts back from its capacity.
  const std::optional<int64_t> landed =
      seekTarget(offset, mode, {.current = buffer->getSize(), .end = buffer->getCapacity(), .endBackwards = true});
  if (!landed) return buffer->getSize();
  const int64_t target = *landed;
  if (target < 0 || target > INT32_MAX) return -1;
  // Room must exist before the used size is moved there, since a seek from the start or the
  // current position may land beyond the present capacity.
  if (mode != kSeekFromEnd) buffer->reserve(static_cast<int32_t>(target));
  buffer->setSize(static_cast<int32_t>(target));
  return buffer->getSize();
}

int64_t FBufferStream::tell() { return buffer ? buffer->getSize() : 0; }

void FBufferStream::rewind() {
  if (buffer) buffer->clear();
}
