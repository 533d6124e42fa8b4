// The read-ahead block reader: block refills, reads across blocks and flushing.
#include "framework/persistence/FBlockStreamReader.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FSeekMode.h"

// Delivers bytes from one block read ahead of the caller, taking large requests straight from the
// source. `position` is where the caller stands, while the source stands `blockRemaining` bytes
// further on, and read, seek and flush keep the two in step. Nothing else should move the source
// in between, because read does not reposition it.
CM_DEFINE_CLASS(FBlockStreamReader, FStream)

FBlockStreamReader::FBlockStreamReader() = default;

FBlockStreamReader::FBlockStreamReader(FStream* s, int32_t size) : source(s), blockSize(size > 0 ? size : 0) {
  if (blockSize > 0) block.reserve(blockSize);
  // If the memory was not granted, a block size of 0 switches read to its unbuffered path.
  if (block.getCapacity() < blockSize) blockSize = 0;
  if (source) {
    source->addRef();
    byteOrder = source->byteOrder;
    position = std::max<int64_t>(0, source->tell());
  }
}

FBlockStreamReader::FBlockStreamReader(const FBlockStreamReader& other)
    : IByteStream(), FStream(other), source(other.source), block(other.block), blockSize(other.blockSize),
      position(other.position), blockOffset(other.blockOffset), blockRemaining(other.blockRemaining) {
  if (source) source->addRef();
  // A copied buffer may have less capacity than the original, and read fills up to `blockSize`
  // bytes into it.
  if (blockSize > 0 && block.getCapacity() < blockSize) block.reserve(blockSize);
  if (block.getCapacity() < blockSize) {
    blockSize = 0;
    blockOffset = blockRemaining = 0;
  }
}

FBlockStreamReader::~FBlockStreamReader() { cmRelease(source); }

void FBlockStreamReader::dropBlock() { blockOffset = blockRemaining = 0; }

// With a block size of 4 and 1 byte left, a read of 10 takes that byte, reads two blocks of 4
// directly into the caller's buffer, then refills the block and takes 1, leaving 3. A source error
// appears as a short count, never as a negative one.
int64_t FBlockStreamReader::read(void* buffer, int64_t count) {
  if (!source || count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = std::min<int64_t>(count, blockRemaining);
  if (delivered > 0) {
    std::memcpy(out, block.getData() + blockOffset, static_cast<size_t>(delivered));
    blockOffset += static_cast<int32_t>(delivered);
    blockRemaining -= static_cast<int32_t>(delivered);
  }
  if (blockSize <= 0) {
    // Without a block every read goes to the source.
    int64_t got = source->read(out + delivered, count - delivered);
    if (got > 0) delivered += got;
    position += delivered;
    return delivered;
  }
  while (count - delivered >= blockSize) {
    int64_t got = source->read(out + delivered, blockSize);
    if (got <= 0) {
      position += delivered;
      return delivered;
    }
    delivered += got;
  }
  // The loop covers sources that return less than asked. Refilling overwrites the block, which
  // loses nothing: a round that leaves bytes over has also met the request and ends the loop.
  while (delivered < count) {
    int64_t got = source->read(block.getData(), blockSize);
    if (got <= 0) break;
    const int32_t take = static_cast<int32_t>(std::min<int64_t>(got, count - delivered));
    std::memcpy(out + delivered, block.getData(), static_cast<size_t>(take));
    delivered += take;
    blockOffset = take;
    blockRemaining = static_cast<int32_t>(got) - take;
  }
  position += delivered;
  return delivered;
}

int64_t FBlockStreamReader::write(const void* buffer, int64_t count) {
  (void)buffer;
  (void)count;
  return 0;
}

int64_t FBlockStreamReader::seek(int64_t offset, int32_t mode) {
  // A read-ahead reader does not know where its source ends.
  if (mode == kSeekFromEnd) return -1;
  const std::optional<int64_t> target = seekTarget(offset, mode, {.current = position});
  if (!target || *target < 0 || !source) return -1;
  const int64_t next = *target;
  const int64_t delta = next - position;
  // Moving forward inside the read-ahead needs no source call: from 100 with 30 bytes left, a seek
  // to 120 leaves 10.
  if ((delta < 0 && -delta <= blockOffset) || (delta >= 0 && delta <= blockRemaining)) {
    blockOffset += static_cast<int32_t>(delta);
    blockRemaining -= static_cast<int32_t>(delta);
    position = next;
    return position;
  }
  dropBlock();
  int64_t landed = source->seek(next, kSeekFromStart);
  if (landed < 0) {
    // The block is already dropped, so after a failed seek the position follows wherever the
    // source now stands.
    position = std::max<int64_t>(0, source->tell());
    return -1;
  }
  position = landed;
  return position;
}

// With position 10 and 3 unread bytes the source stands at 13 and is sent back to 10. The position
// is then taken from the source again.
void FBlockStreamReader::flush() {
  if (!source) return;
  source->flush();
  // Bytes read ahead but not delivered go back to the source, so nothing is skipped.
  if (blockRemaining > 0) source->seek(position, 0);
  dropBlock();
  position = std::max<int64_t>(0, source->tell());
}
