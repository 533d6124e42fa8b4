// Memory streams: growth in steps, reads bounded by the data written.
#include "support/VstMemoryStream.h"

#include <cstdlib>
#include <cstring>

#include "framework/core/FSeekMode.h"

// Serves the VstFileStream interface from memory instead of a file. Reads and writes share one
// position; reads end at dataBytes, and writes may raise dataBytes up to capacityBytes. An owned
// block grows on demand through grow, while a caller's block keeps its size and is never freed
// here.
VstMemoryStream::VstMemoryStream() : VstFileStream(nullptr) {}

// The whole given block counts as data at once. dataBytes can take its value from capacityBytes
// because that member is declared, and so initialised, first.
VstMemoryStream::VstMemoryStream(void* given, int64_t size)
    : VstFileStream(nullptr), block(static_cast<uint8_t*>(given)), capacityBytes(size < 0 ? 0 : size),
      dataBytes(capacityBytes), ownsBlock(false) {}

VstMemoryStream::~VstMemoryStream() {
  if (ownsBlock) std::free(block);
}

int64_t VstMemoryStream::seek(int64_t offset, int32_t origin) {
  // A seek from the end never passes it; an unknown origin leaves the position.
  if (origin == kSeekFromEnd && offset > 0) offset = 0;
  position = seekTarget(offset, origin, {.current = position, .end = dataBytes}).value_or(position);
  return position;
}

int64_t VstMemoryStream::read(void* data, int64_t count) {
  if (!block) return 0;
  if (position < 0) position = 0;
  const int64_t available = dataBytes - position;
  if (count > available) count = available;
  if (count <= 0) {
    position = dataBytes;
    return 0;
  }
  std::memcpy(data, block + position, static_cast<size_t>(count));
  position += count;
  return count;
}

bool VstMemoryStream::grow(int64_t needed) {
  int64_t newCapacity = capacityBytes > growth ? capacityBytes : growth;
  // Growth goes in whole steps: from an empty stream with the default step, 40000 needed bytes
  // give 16384, 32768, then 49152.
  while (newCapacity < needed) {
    if (newCapacity > INT64_MAX - growth) return false;
    newCapacity += growth;
  }
  // Zero-filled, so bytes skipped by a seek read back as 0.
  auto* bigger = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(newCapacity)));
  if (!bigger) return false;
  if (block) std::memcpy(bigger, block, static_cast<size_t>(capacityBytes));
  std::free(block);
  block = bigger;
  capacityBytes = newCapacity;
  return true;
}

int64_t VstMemoryStream::write(const void* data, int64_t count) {
  if (failed || count <= 0 || position < 0) return 0;
  // Keeps position + count from overflowing.
  if (position > INT64_MAX - count) return 0;
  int64_t end = position + count;
  if (!ownsBlock && end > capacityBytes) {
    // With capacity 100 and position 90, a write of 20 bytes is cut to 10.
    count = capacityBytes - position;
    if (count <= 0) return 0;
    end = capacityBytes;
  }
  if (ownsBlock && end > capacityBytes && !grow(end)) {
    // A failed growth gives up the contents as well: failed turns isOpen false and later writes
    // answer 0.
    std::free(block);
    block = nullptr;
    failed = true;
    capacityBytes = dataBytes = position = 0;
    return 0;
  }
  if (end > dataBytes) dataBytes = end;
  if (block && data) std::memcpy(block + position, data, static_cast<size_t>(count));
  position = end;
  return count;
}
