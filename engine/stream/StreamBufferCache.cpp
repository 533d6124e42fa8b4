// StreamBufferCache: the ring-buffer pool and the shared preload blocks within their budget.
#include "engine/stream/StreamBufferCache.h"

#include <algorithm>
#include <cstring>

#include "engine/dsp/EngineMemoryPool.h"
#include "engine/stream/SampleStream.h"
#include "engine/stream/StreamingEngine.h"

namespace {

std::atomic<uint64_t> budget{0};

constexpr uint64_t kAddressBits = 48;
constexpr uint64_t kAddressMask = (uint64_t{1} << kAddressBits) - 1;

StreamBuffer* addressOf(uint64_t head) { return reinterpret_cast<StreamBuffer*>(head & kAddressMask); }
uint64_t tagged(StreamBuffer* buffer, uint64_t oldHead) {
  const uint64_t tag = (oldHead >> kAddressBits) + 1;
  return (tag << kAddressBits) | (reinterpret_cast<uint64_t>(buffer) & kAddressMask);
}

}  // namespace

StreamBuffer::~StreamBuffer() {
  if (ownsData) EngineMemoryPool::pool().freeBytes(data);
}

StreamBuffer* StreamBuffer::makeOwning(int32_t bytes) {
  auto* buffer = new StreamBuffer;
  if (!buffer) return nullptr;
  const int32_t size = std::max(bytes, 1);
  buffer->data = EngineMemoryPool::pool().allocateZeroedBytes(static_cast<uint64_t>(size));
  if (!buffer->data) {
    delete buffer;
    return nullptr;
  }
  buffer->capacity = size;
  buffer->ownsData = true;
  return buffer;
}

StreamBuffer* StreamBuffer::makeWindow() {
  auto* buffer = new StreamBuffer;
  if (buffer) buffer->isWindow = true;
  return buffer;
}

PreloadBlock::~PreloadBlock() { EngineMemoryPool::pool().freeBytes(data); }

StreamBufferCache::StreamBufferCache(StreamingEngine* owner) : engine(owner) {
  // No buffer yet: the worker makes them once a stream streams.
  streamingVoices = owner ? std::clamp(owner->getStreamingVoices(), kMinVoices, kMaxVoices) : kMinVoices;
}

StreamBufferCache::~StreamBufferCache() {
  // No thread uses the pool any more.
  while (StreamBuffer* buffer = popFree()) delete buffer;
  for (StreamBuffer* buffer = retired.exchange(nullptr); buffer;) {
    StreamBuffer* next = buffer->retiredNext;
    delete buffer;
    buffer = next;
  }
  while (blocks) {
    PreloadBlock* next = blocks->next;
    delete blocks;
    blocks = next;
    --blocksListed;
  }
}

uint64_t StreamBufferCache::preloadBudget() { return budget.load(std::memory_order_acquire); }
void StreamBufferCache::setPreloadBudget(uint64_t bytes) { budget.store(bytes, std::memory_order_release); }

int32_t StreamBufferCache::engineBufferBytes() const {
  return engine ? engine->getBufferBytes() : kDefaultBufferBytes;
}

StreamBuffer* StreamBufferCache::popFree() {
  poppers.fetch_add(1, std::memory_order_seq_cst);
  StreamBuffer* popped = nullptr;
  uint64_t head = freeHead.load(std::memory_order_seq_cst);
  while (StreamBuffer* top = addressOf(head)) {
    // Another thread may pop and retire `top` meanwhile: its memory stays until this pop is done.
    StreamBuffer* next = top->next.load(std::memory_order_acquire);
    if (freeHead.compare_exchange_weak(head, tagged(next, head), std::memory_order_seq_cst,
                                       std::memory_order_seq_cst)) {
      freeBuffers.fetch_sub(1, std::memory_order_acq_rel);
      top->next.store(nullptr, std::memory_order_relaxed);
      popped = top;
      break;
    }
  }
  poppers.fetch_sub(1, std::memory_order_seq_cst);
  return popped;
}

void StreamBufferCache::retire(StreamBuffer* buffer) noexcept {
  total.fetch_sub(1, std::memory_order_acq_rel);
  retiredBuffers.fetch_add(1, std::memory_order_acq_rel);
  pushRetired(buffer, buffer);
}

void StreamBufferCache::pushRetired(StreamBuffer* first, StreamBuffer* last) noexcept {
  // Only pushes and whole-list exchanges touch this list, so a plain head needs no tag.
  StreamBuffer* head = retired.load(std::memory_order_acquire);
  do {
    last->retiredNext = head;
  } while (!retired.compare_exchange_weak(head, first, std::memory_order_acq_rel, std::memory_order_acquire));
}

void StreamBufferCache::reclaim() {
  StreamBuffer* list = retired.exchange(nullptr, std::memory_order_seq_cst);
  if (!list) return;
  // Every buffer taken here left the free list before this test: a pop that still reads one
  // began before it left and is counted.
  if (poppers.load(std::memory_order_seq_cst) != 0) {
    StreamBuffer* last = list;
    while (last->retiredNext) last = last->retiredNext;
    pushRetired(list, last);
    return;
  }
  int32_t freed = 0;
  while (list) {
    StreamBuffer* next = list->retiredNext;
    delete list;
    list = next;
    ++freed;
  }
  retiredBuffers.fetch_sub(freed, std::memory_order_acq_rel);
}

void StreamBufferCache::pushFree(StreamBuffer* buffer) noexcept {
  if (!buffer) return;
  uint64_t head = freeHead.load(std::memory_order_acquire);
  do {
    buffer->next.store(addressOf(head), std::memory_order_release);
  } while (!freeHead.compare_exchange_weak(head, tagged(buffer, head), std::memory_order_acq_rel,
                                           std::memory_order_acquire));
  freeBuffers.fetch_add(1, std::memory_order_acq_rel);
}

void StreamBufferCache::deleteFreeBuffers(int32_t limit) {
  for (int32_t i = 0; i < limit; ++i) {
    StreamBuffer* buffer = popFree();
    if (!buffer) break;
    retire(buffer);
  }
  reclaim();
}

int32_t StreamBufferCache::cap() const {
  // Every stream keeps its whole range in RAM: no ring buffers are wanted.
  if (engine && engine->getBufferFrames() >= StreamingEngine::kWholeRange) return 0;
  return kBuffersPerVoice * streamingVoices;
}

void StreamBufferCache::resize() {
  if (resizing.exchange(true, std::memory_order_acq_rel)) return;
  // Counted in buffers, not whole voices, so a pool that shrinks one returned buffer at a
  // time ends at exactly the cap instead of up to 2 more. Lent buffers go as they come back.
  const int32_t keep = streamingStreams.load(std::memory_order_acquire) > 0 ? cap() : 0;
  const int32_t excess = total.load(std::memory_order_acquire) - keep;
  if (excess > 0) deleteFreeBuffers(excess);
  resizing.store(false, std::memory_order_release);
}

void StreamBufferCache::grow(int32_t count) {
  if (resizing.exchange(true, std::memory_order_acq_rel)) return;
  const int32_t room = cap() - total.load(std::memory_order_acquire);
  const int32_t bytes = engineBufferBytes();
  for (int32_t i = 0; i < std::min(count, room); ++i) {
    StreamBuffer* buffer = StreamBuffer::makeOwning(bytes);
    if (!buffer) break;
    total.fetch_add(1, std::memory_order_acq_rel);
    pushFree(buffer);
  }
  resizing.store(false, std::memory_order_release);
}

void StreamBufferCache::fitToStreams() {
  // The sweep's quiescent point for buffers a pop elsewhere still held when they left.
  reclaim();
  const int32_t streams = streamingStreams.load(std::memory_order_acquire);
  if (streams <= 0) {
    if (total.load(std::memory_order_acquire) > 0) resize();
    return;
  }
  const int32_t wanted = kBuffersPerVoice * std::min<int32_t>(streams, streamingVoices);
  const int32_t made = total.load(std::memory_order_acquire);
  if (made < wanted) grow(wanted - made);
}

void StreamBufferCache::countStreamingStream(int32_t delta) noexcept {
  streamingStreams.fetch_add(delta, std::memory_order_acq_rel);
}

void StreamBufferCache::setStreamingVoices(int32_t count) {
  streamingVoices = std::clamp(count, kMinVoices, kMaxVoices);
  resize();
}

void StreamBufferCache::emptyPool() {
  if (resizing.exchange(true, std::memory_order_acq_rel)) return;
  deleteFreeBuffers(total.load(std::memory_order_acquire));
  resizing.store(false, std::memory_order_release);
}

StreamBuffer* StreamBufferCache::takeBuffer() {
  resize();
  StreamBuffer* buffer = popFree();
  // A voice that held its slot through a change of the buffer size gives back buffers of the
  // old size; they are dropped here (never on the audio thread) rather than filled past their end.
  bool dropped = false;
  while (buffer && buffer->capacity < engineBufferBytes()) {
    retire(buffer);
    dropped = true;
    buffer = popFree();
  }
  if (dropped) reclaim();
  if (!buffer) {
    grow(1);
    buffer = popFree();
  }
  if (!buffer) outOfBuffers = true;
  return buffer;
}

void StreamBufferCache::returnBuffer(StreamBuffer* buffer) {
  pushFree(buffer);
  resize();
}

bool StreamBufferCache::canProvideBuffer() const { return freeCount() > 0 || totalBuffers() < cap(); }

int64_t StreamBufferCache::streamBufferBytes() const {
  return static_cast<int64_t>(totalBuffers()) * engineBufferBytes();
}

bool StreamBufferCache::takeBudget(int64_t needed) {
  const uint64_t left = preloadBudget();
  if (left == 0) {
    EngineMemoryPool::pool().checkLowMemory();
    return true;
  }
  if (left < kBudgetFloor) return false;
  if (static_cast<uint64_t>(needed) > left) {
    setPreloadBudget(kBudgetExhausted);
    return false;
  }
  setPreloadBudget(left - static_cast<uint64_t>(needed));
  return true;
}

PreloadBlock* StreamBufferCache::findOrCreateBlock(SampleStream* stream, int32_t frames, int32_t first) {
  if (!stream || frames < 0) return nullptr;
  const char* path = stream->getPath()->textPointer();
  const size_t length = path ? std::strlen(path) : 0;
  if (length == 0 || length > static_cast<size_t>(PreloadBlock::kMaxPath)) return nullptr;
  const int32_t held = frames + 1;
  for (PreloadBlock* block = blocks; block; block = block->next) {
    if (block->framesHeld == held && block->first == first && block->pathLength == static_cast<int16_t>(length) &&
        std::memcmp(block->path, path, length) == 0) {
      block->incrementRefCount();
      return block;
    }
  }
  const int32_t align = std::max<int32_t>(stream->getFrameSize(), 1);
  const int64_t bytes = static_cast<int64_t>(held) * align;
  if (!takeBudget(bytes)) return nullptr;
  auto* block = new PreloadBlock;
  if (!block) return nullptr;
  block->data = EngineMemoryPool::pool().allocateZeroedBytes(static_cast<uint64_t>(bytes));
  if (!block->data) {
    delete block;
    return nullptr;
  }
  block->framesHeld = held;
  block->byteSize = bytes;
  std::memcpy(block->path, path, length);
  block->pathLength = static_cast<int16_t>(length);
  block->next = blocks;
  blocks = block;
  blockBytesTotal += bytes;
  ++blocksListed;
  block->first = first;
  block->end = first + frames;
  // A short read near the file's end leaves the zeroed guard frame in place.
  stream->readRawFrames(first, held, block->data);
  block->ready = true;
  return block;
}

void StreamBufferCache::releaseBlock(PreloadBlock* block) {
  if (!block) return;
  if (block->getRefCount() > 1) {
    block->decrementRefCount();
    return;
  }
  for (PreloadBlock** link = &blocks; *link; link = &(*link)->next) {
    if (*link != block) continue;
    *link = block->next;
    if (block->data) blockBytesTotal -= block->byteSize;
    --blocksListed;
    break;
  }
  block->decrementRefCount();
}
