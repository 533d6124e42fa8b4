// The one-block cache over another stream: reads, write-back of changed ranges and seeking.
#include "framework/persistence/FBufferedStream.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FSeekMode.h"
#include "framework/runtime/BufferPool.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/IProgressNotify.h"

// Passes small transfers through one aligned block and sends the others directly to the target.
// The block covers the bytes from `blockIndex * blockSize`, and a size of 0 means it is not
// loaded. Reads and writes advance through seek, which writes back and empties the block when the
// position enters another one. The changed bytes form a single run from `dirtyStart` up to, but
// not including, `dirtyEnd`. The target is positioned explicitly before each transfer, so its own
// position need not match between calls.
CM_DEFINE_CLASS(FBufferedStream, FStream)

FBufferedStream::FBufferedStream() = default;

FBufferedStream::FBufferedStream(FStream* t, int32_t size, uint8_t flag, BufferPool* p)
    : blockSize(size > 0 ? size : 0), writeBack(flag), pool(p) {
  if (blockSize > 0) {
    if (pool)
      pool->provideStorage(block, blockSize);
    else
      block.reserve(blockSize);
  }
  setStream(t);
}

FBufferedStream::FBufferedStream(const FBufferedStream& other)
    : IByteStream(), FStream(other), target(other.target), block(other.block), blockSize(other.blockSize),
      blockIndex(other.blockIndex), position(other.position), writeBack(other.writeBack), dirty(other.dirty),
      dirtyStart(other.dirtyStart), dirtyEnd(other.dirtyEnd), failed(other.failed), progress(other.progress),
      pool(other.pool) {
  if (target) target->addRef();
  if (blockSize > 0 && block.getCapacity() < blockSize) block.reserve(blockSize);
  // Bytes the original still owes its target are the original's to write back, and they are not
  // in the target for the copy to read either.
  if (dirty) emptyBlock();
}

FBufferedStream::~FBufferedStream() {
  // Must come before the target is released, since the changed bytes go there.
  writeBackBlock();
  cmRelease(target);
  if (pool) pool->giveBack(block);
}

void FBufferedStream::setStream(FStream* t) {
  writeBackBlock();
  // Counted before the old target is released, so passing the current stream again does not
  // destroy it.
  if (t) t->addRef();
  cmRelease(target);
  target = t;
  position = 0;
  if (target) {
    byteOrder = target->byteOrder;
    position = std::max<int64_t>(0, target->tell());
  }
  // hasBlock also guards the division against a block size of 0.
  blockIndex = hasBlock() ? position / blockSize : 0;
  emptyBlock();
}

// Discards changed bytes without writing them, so callers that still owe them call writeBackBlock
// first.
void FBufferedStream::emptyBlock() {
  block.clear();
  dirty = false;
  dirtyStart = dirtyEnd = 0;
}

bool FBufferedStream::usesBlockForRead(int64_t count) const {
  if (!hasBlock()) return false;
  // An unbuffered file accepts only sector-aligned transfers, which only the block gives.
  if (target->isKindOf("FFileStream") && static_cast<FFileStream*>(target)->getSectorSize() > 1) return true;
  // Write-back streams and requests larger than the block read directly.
  return count <= blockSize && writeBack == 0;
}

// With a block size of 512 and position 500, a read of 20 takes 12 bytes; seek then reaches 512
// and empties the block, and the next round loads block 1 and takes 8.
int64_t FBufferedStream::read(void* buffer, int64_t count) {
  if (!target) return -1;
  if (!usesBlockForRead(count)) return readDirect(buffer, count);
  if (count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = 0;
  while (delivered < count) {
    if (block.getSize() == 0) {
      target->seek(blockIndex * blockSize, 0);
      int64_t got = target->read(block.getData(), blockSize);
      block.setSize(got > 0 ? static_cast<int32_t>(got) : 0);
    }
    const int32_t offset = static_cast<int32_t>(position % blockSize);
    // Nothing was loaded at this offset, as at the end of the target, so the count comes back
    // short.
    if (offset >= block.getSize()) break;
    const int64_t take = std::min<int64_t>(block.getSize() - offset, count - delivered);
    std::memcpy(out + delivered, block.getData() + offset, static_cast<size_t>(take));
    delivered += take;
    seek(take, 1);
  }
  return delivered;
}

int64_t FBufferedStream::readDirect(void* buffer, int64_t count) {
  // The target must hold the changed bytes before it is read directly.
  writeBackBlock();
  target->seek(position, 0);
  int64_t got = target->read(buffer, count);
  int64_t now = target->tell();
  // The position follows what the target really did, so a short read advances only that far.
  if (now >= 0) seek(now, 0);
  return got;
}

// With a block size of 16 and position 10, a write of 10 puts 6 bytes at offset 10, crosses into
// the next block, which writes them back, and puts 4 at offset 0. A failed write-back shows in
// isValid, not in the returned count.
int64_t FBufferedStream::write(const void* buffer, int64_t count) {
  if (!target) return -1;
  if (count <= 0) return 0;
  if (writeBack == 0 || !hasBlock() || count > blockSize) return writeDirect(buffer, count);
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t taken = 0;
  while (taken < count) {
    const int32_t offset = static_cast<int32_t>(position % blockSize);
    const int32_t take = static_cast<int32_t>(std::min<int64_t>(blockSize - offset, count - taken));
    // Only one contiguous run is written back, so a write that leaves a gap to the changed bytes
    // sends those first: the gap holds nothing that belongs in the target.
    if (dirty && (offset > dirtyEnd || offset + take < dirtyStart)) writeBackBlock();
    std::memcpy(block.getData() + offset, in + taken, static_cast<size_t>(take));
    // Both tests need the old value of `dirty`, so it is set after them; a clean block starts a
    // new run.
    if (!dirty || offset < dirtyStart) dirtyStart = offset;
    if (!dirty || offset + take > dirtyEnd) dirtyEnd = offset + take;
    dirty = true;
    if (offset + take > block.getSize()) block.setSize(offset + take);
    taken += take;
    seek(take, 1);
  }
  return count;
}

int64_t FBufferedStream::writeDirect(const void* buffer, int64_t count) {
  // The cached bytes must neither overwrite this write later nor hide it from the next read.
  writeBackBlock();
  emptyBlock();
  target->seek(position, 0);
  int64_t done = target->write(buffer, count);
  int64_t now = target->tell();
  if (now >= 0) seek(now, 0);
  return done;
}

int64_t FBufferedStream::seek(int64_t offset, int32_t mode) {
  int64_t next;
  if (mode == kSeekFromEnd) {
    // Only the target knows where it ends.
    if (!target) return -1;
    // Changed bytes may lie beyond the target's present end, so they go out before it is asked.
    writeBackBlock();
    next = target->seek(offset, kSeekFromEnd);
  } else {
    const std::optional<int64_t> landed = seekTarget(offset, mode, {.current = position});
    if (!landed) return -1;
    next = *landed;
  }
  if (next < 0) return -1;
  // Read and write also move through here, so they report progress too.
  if (progress) progress->setPosition(next);
  if (hasBlock()) {
    const int64_t index = next / blockSize;
    if (index != blockIndex) {
      // Has to run before `blockIndex` changes, because the target offset is computed from it.
      writeBackBlock();
      emptyBlock();
      blockIndex = index;
    }
  }
  position = next;
  return position;
}

// For block 2 of size 16 with changed bytes 4 to 10, 6 bytes go to target offset 36. Returns true
// when nothing is owed.
bool FBufferedStream::writeBackBlock() {
  if (!writeBack || !dirty || !target || dirtyStart >= block.getSize()) return true;
  const int32_t end = std::min(dirtyEnd, block.getSize());
  target->seek(blockIndex * blockSize + dirtyStart, 0);
  const int64_t done = target->write(block.getData() + dirtyStart, end - dirtyStart);
  const bool whole = done == end - dirtyStart;
  if (!whole) failed = true;
  // The block is emptied even after a short write, so those bytes are not tried again; `failed`
  // keeps the record.
  emptyBlock();
  target->seek(position, 0);
  return whole;
}

// Does not flush the target itself.
void FBufferedStream::flush() { writeBackBlock(); }
