// SampleStream: play range and preload blocks, loops and crossfades, reverse play, and the handles voices open.
#include "engine/stream/SampleStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/dsp/EngineMemoryPool.h"

namespace {

// Holds a stream around a reconfiguration, also on early returns.
class HoldScope {
 public:
  explicit HoldScope(SampleStream* s) : stream(s) { stream->hold(true); }
  ~HoldScope() { stream->hold(false); }
  HoldScope(const HoldScope&) = delete;
  HoldScope& operator=(const HoldScope&) = delete;

 private:
  SampleStream* stream;
};

}  // namespace

// --- StreamLoop -------------------------------------------------------------------

StreamLoop::~StreamLoop() { EngineMemoryPool::pool().freeFloats(crossfade); }

void StreamLoop::set(const StreamLoopPoints* points, int32_t channels, int32_t loopIndex) {
  assign(points, channels, loopIndex);
  frames.end = truncated(end);
  frames.wrap = hasCrossfade() ? truncated(endRegionEnd) : frames.end;
  frames.plainEnd = truncated(plainEnd());
}

void StreamLoop::assign(const StreamLoopPoints* points, int32_t channels, int32_t loopIndex) {
  index = loopIndex;
  EngineMemoryPool::pool().freeFloats(crossfade);
  crossfade = nullptr;
  enabled = playOnceMore = reverseMarker = heldInRam = false;
  length = 0;
  crossfadeLength = 0;
  if (!points) {
    mode = 0;
    start = end = crossfadeStart = endRegionStart = endRegionEnd = 0.0;
    return;
  }
  start = points->start;
  end = points->end;
  mode = points->mode;
  crossfadeStart = start;
  endRegionStart = endRegionEnd = end;
  if (loopIndex == 0 && mode == 4) {
    reverseMarker = true;
    start = end = 0.0;
    crossfadeStart = endRegionStart = endRegionEnd = 0.0;
    return;
  }
  if (mode != 1 && mode != 2) return;
  length = truncated(end - start);
  if (length <= 0) {
    length = 0;
    return;
  }
  crossfadeLength = points->fade;
  if (crossfadeLength > 0 && crossfadeLength / 2 > start) crossfadeLength = 2 * truncated(start);
  if (crossfadeLength > 0) {
    crossfadeLength = std::min({crossfadeLength, kMaxCrossfade, length});
    const int32_t half = crossfadeLength / 2;
    crossfadeStart = start - half;
    endRegionStart = end - half;
    endRegionEnd = end + half;
    crossfade = EngineMemoryPool::pool().allocateFloats(static_cast<uint64_t>(crossfadeLength) *
                                                        static_cast<uint64_t>(std::max(channels, 1)));
  } else {
    crossfadeLength = 0;
  }
  pitchOffset = points->pitchOffset;
  enabled = true;
  playOnceMore = mode == 2;
}

// --- Construction -----------------------------------------------------------------

SampleStream::SampleStream(StreamingEngine* owner, const VstPath* path) : AudioFile(path), engine(owner) {
  computeBytesPerSample();
  for (StreamBuffer*& w : windows) w = StreamBuffer::makeWindow();
  for (StreamLoop*& l : loops) {
    l = new StreamLoop;
    if (l) l->set(nullptr, 1, 0);
  }
  preloadFrames = engine ? engine->getBufferFrames() : 0;
  AudioFile::open(1);
  computeBytesPerSample();
}

SampleStream::~SampleStream() {
  AudioFile::close();
  countStreaming(false);
  StreamBufferCache* cache = engine ? engine->getBufferCache() : nullptr;
  if (cache) {
    cache->releaseBlock(headBlock);
    cache->releaseBlock(releaseBlock);
    cache->releaseBlock(loopBlocks[0]);
    cache->releaseBlock(loopBlocks[1]);
  }
  for (StreamBuffer* w : windows) delete w;
  for (StreamLoop* l : loops) delete l;
}

void SampleStream::countStreaming(bool streams) {
  StreamBufferCache* cache = engine ? engine->getBufferCache() : nullptr;
  if (!cache || streams == countedStreaming) return;
  countedStreaming = streams;
  cache->countStreamingStream(streams ? 1 : -1);
}

void SampleStream::computeBytesPerSample() {
  const int32_t align = getFrameSize();
  const int32_t channels = getChannels();
  bytesPerSample = channels < 2 ? align : align / channels;
}

// Readers and holds share one word (readers below kHoldUnit, holds above), so each side's one
// read-modify-write sees the other's: the word's modification order puts a reader's entry either
// before a hold's raise, and the raise returns a count that holds it until the reader's leave,
// or after it, and the entry returns the raised word and backs out. A pair of counters would
// need sequential consistency on both sides for that. What remains is ordering the data: a leave
// releases the reader's reads to the holder's acquiring wait, and a lowering releases the
// holder's changes to the next acquiring entry.
void SampleStream::hold(bool on) {
  if (!on) {
    users.fetch_sub(kHoldUnit, std::memory_order_release);
    return;
  }
  users.fetch_add(kHoldUnit, std::memory_order_acquire);
  // Readers and fills that entered before the raise finish their short work first.
  while ((users.load(std::memory_order_acquire) & (kHoldUnit - 1)) != 0) std::this_thread::yield();
}

void SampleStream::updateFramesPerBuffer() {
  const int32_t align = getFrameSize();
  framesPerBuffer = align > 0 && engine ? engine->getBufferBytes() / align : 0;
}

int64_t SampleStream::readRawFrames(int32_t first, int32_t count, void* destination) {
  if (count <= 0 || !destination) return 0;
  const int64_t align = getFrameSize();
  if (engine) engine->noteDiskRead(true);
  int64_t got = 0;
  if (seekFrame(first) >= 0) got = readBytes(count * align, destination);
  if (engine) engine->noteDiskRead(false);
  got = std::max<int64_t>(got, 0);
  // Past the file's end a recycled buffer would otherwise keep older frames.
  if (got < count) std::memset(static_cast<uint8_t*>(destination) + got * align, 0, (count - got) * align);
  return got;
}

// --- Play range and preload ---------------------------------------------------------

void SampleStream::setPlayRange(int32_t first, int32_t last, int32_t extra, bool force) {
  if (!force && first == playStart && last == playEnd && extra == extraPreloadFrames) return;
  if (!isOpen() || last < first) return;
  first = std::max(first, 0);
  const int64_t frames = getLength();
  if (last >= frames) last = static_cast<int32_t>(frames - 1);
  if (!reverse && last <= first) return;
  HoldScope hold(this);
  extraPreloadFrames = extra;
  playStart = first;
  playEnd = last;
  updatePreload();
}

bool SampleStream::updatePreload() {
  updateFramesPerBuffer();
  const int32_t length = playEnd - playStart;
  const int32_t bufferFrames = engine ? engine->getBufferFrames() : StreamingEngine::kWholeRange;
  if (keepInMemory) preloadFrames = length;
  if (length == lastLength && preloadFrames == bufferFrames) {
    updateLoopBlocks();
    return false;
  }
  lastLength = length;
  if (engine && !engine->isStreamingEnabled()) {
    preloadFrames = StreamingEngine::kWholeRange;
  } else if (!keepInMemory) {
    preloadFrames = bufferFrames >= StreamingEngine::kWholeRange ? bufferFrames : bufferFrames + extraPreloadFrames;
    const int64_t b = getFrameSize();
    const int64_t o = getDataOffset();
    if (b > 0 && preloadFrames < StreamingEngine::kWholeRange) {
      // The worker's first read then starts on a page boundary of the file.
      const int64_t endByte = (static_cast<int64_t>(preloadFrames) + playStart) * b + o;
      const int64_t pages = (endByte + 4095) / 4096;
      const int64_t aligned = (pages * 4096 - o) / b - playStart;
      if (aligned > preloadFrames) preloadFrames = static_cast<int32_t>(aligned);
    }
  }
  if (length > preloadFrames && preloadFrames < StreamingEngine::kWholeRange) {
    preloaded = false;
  } else {
    preloaded = true;
    preloadFrames = length;
  }
  countStreaming(!preloaded);
  PreloadBlock* before = headBlock;
  // A reversed stream starts playing from the end of its range.
  const int32_t headFirst = reverse ? playEnd - preloadFrames : playStart;
  headBlock = cacheRange(headBlock, windows[kHeadWindow], headFirst, preloadFrames);
  updateLoopBlocks();
  return headBlock != before;
}

PreloadBlock* SampleStream::cacheRange(PreloadBlock* block, StreamBuffer* window, double first, double frames) {
  StreamBufferCache* cache = engine ? engine->getBufferCache() : nullptr;
  if (block && block->first == first && block->end - block->first == frames) {
    if (window) {
      window->data = block->data;
      window->first = block->first;
      window->end = block->end;
    }
    return block;
  }
  // Slots may have copied this block's window; the new generation ends their voices.
  if (block) blockGeneration = blockGeneration + 1;
  if (cache) cache->releaseBlock(block);
  block = nullptr;
  if (frames > 0 && cache) block = cache->findOrCreateBlock(this, truncated(frames), truncated(first));
  if (window) {
    if (block) {
      window->data = block->data;
      window->first = block->first;
      window->end = block->end;
    } else {
      window->clear();
    }
  }
  return block;
}

void SampleStream::dropBlock(PreloadBlock*& block, StreamBuffer* window) {
  if (block) blockGeneration = blockGeneration + 1;
  if (engine && engine->getBufferCache()) engine->getBufferCache()->releaseBlock(block);
  block = nullptr;
  if (window) window->clear();
}

void SampleStream::updateLoopBlocks() {
  if (preloaded) {
    dropBlock(releaseBlock, windows[kReleaseWindow]);
    dropBlock(loopBlocks[0], windows[kLoop0Window]);
    dropBlock(loopBlocks[1], windows[kLoop1Window]);
    return;
  }
  const StreamLoop* sustain = loops[0];
  const StreamLoop* releaseLoop = loops[1];
  const bool sustainKeeps = sustain->mode == 1 || sustain->mode == 3;
  const bool sameStart = releaseLoop->mode == 1 && releaseLoop->start == sustain->start;
  if (!sustainKeeps || sameStart) {
    dropBlock(releaseBlock, windows[kReleaseWindow]);
  } else {
    const int32_t s = truncated(sustain->endRegionStart);
    int32_t frames = s == playStart ? preloadFrames : (engine ? engine->getBufferFrames() : 0);
    const int32_t limit = releaseLoop->enabled && releaseLoop->mode == 1 ? truncated(releaseLoop->end) : playEnd;
    if (static_cast<int64_t>(s) + frames > limit) frames = limit - s;
    releaseBlock = cacheRange(releaseBlock, windows[kReleaseWindow], s, frames);
  }
  loopBlocks[0] = cacheLoop(loops[0], windows[kLoop0Window], loopBlocks[0]);
  loopBlocks[1] = cacheLoop(loops[1], windows[kLoop1Window], loopBlocks[1]);
}

PreloadBlock* SampleStream::cacheLoop(StreamLoop* loop, StreamBuffer* window, PreloadBlock* block) {
  const bool kept = loop->mode == 1 || loop->mode == 3;
  if (kept && windows[kHeadWindow]->end < loop->end && loop->length <= kMaxHeldLoop) {
    block = cacheRange(block, window, loop->start, loop->length);
    loop->heldInRam = block != nullptr;
    return block;
  }
  dropBlock(block, window);
  loop->heldInRam = false;
  return nullptr;
}

// --- Loops and reverse --------------------------------------------------------------

bool SampleStream::buildCrossfade(StreamLoop* loop) {
  const int32_t n = loop->crossfadeLength;
  const int32_t c = channelCount();
  if (engine) engine->noteDiskRead(true);
  // The float read converts in place at 4 bytes a sample, so it needs room for the
  // frames as stored when they are wider than that.
  const int32_t align = std::max<int32_t>(getFrameSize(), 4 * c);
  const uint64_t floats = (static_cast<uint64_t>(n) * align + 3) / 4;
  float* startRegion = EngineMemoryPool::pool().allocateFloats(floats);
  float* endRegion = EngineMemoryPool::pool().allocateFloats(floats);
  if (!startRegion || !endRegion) {
    EngineMemoryPool::pool().freeFloats(startRegion);
    EngineMemoryPool::pool().freeFloats(endRegion);
    if (engine) engine->noteDiskRead(false);
    return false;
  }
  std::memset(startRegion, 0, floats * 4);
  std::memset(endRegion, 0, floats * 4);
  seekFrame(truncated(loop->crossfadeStart));
  readFloatFrames(n, startRegion);
  seekFrame(truncated(loop->endRegionStart));
  readFloatFrames(n, endRegion);
  if (engine) engine->noteDiskRead(false);
  // Fades from the material around the loop's end into that around its start.
  for (int32_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    for (int32_t ch = 0; ch < c; ++ch) {
      const int32_t k = i * c + ch;
      loop->crossfade[k] = (1.0f - t) * endRegion[k] + t * startRegion[k];
    }
  }
  EngineMemoryPool::pool().freeFloats(startRegion);
  EngineMemoryPool::pool().freeFloats(endRegion);
  return true;
}

bool SampleStream::setLoop(const StreamLoopPoints* points, int32_t index, int32_t flag) {
  (void)flag;
  if (index < 0 || index > 3) return false;
  auto* fresh = new StreamLoop;
  if (!fresh) return false;
  fresh->set(points, channelCount(), index);
  // Readers and the fill use the loop objects, so they are swapped while held.
  HoldScope hold(this);
  if (index == 0 && fresh->reverseMarker != loops[0]->reverseMarker) {
    delete loops[0];
    loops[0] = fresh;
    setReverse(fresh->reverseMarker);
    return true;
  }
  if (fresh->crossfadeLength > 0 && fresh->crossfade && !buildCrossfade(fresh)) {
    delete fresh;
    return false;
  }
  delete loops[index];
  loops[index] = fresh;
  updateLoopBlocks();
  return true;
}

void SampleStream::setReverse(bool on) {
  if (!isOpen() || playEnd <= 0) return;
  HoldScope hold(this);
  reverse = on;
  lastLength = -1;
  updatePreload();
}

// --- Handles ------------------------------------------------------------------------

SampleStreamHandle* SampleStream::open() noexcept {
  if (!engine || !enter()) return nullptr;
  const StreamBuffer* head = windows[kHeadWindow];
  SampleStreamHandle* handle = nullptr;
  StreamSlot* slot = nullptr;
  if (head->data) handle = engine->popHandle();
  if (handle) {
    slot = engine->allocateSlot(this);
    if (!slot) {
      engine->pushHandle(handle);
      handle = nullptr;
    }
  }
  if (!handle) {
    leave();
    return nullptr;
  }
  handle->slot = slot;
  slot->preloaded = preloaded;
  incrementRefCount();
  slot->reset(head, getChannels(), reverse);
  slot->blockGeneration = blockGeneration.get();
  if (reverse) {
    const StreamBuffer* first = slot->ringAt(slot->readIndex);
    if (first) slot->fillPosition = playStart - first->first + first->end;
  }
  const StreamLoop* sustain = loops[0];
  const StreamLoop* releaseLoop = loops[1];
  if (sustain->enabled) {
    slot->looping = true;
    if (head->end < sustain->end) slot->loopStreaming = true;
  } else if (releaseLoop->enabled) {
    slot->currentLoop = 1;
    slot->looping = true;
  } else if (!reverse && preloaded) {
    slot->ramOneShot = true;
  }
  if (releaseLoop->enabled && head->end < releaseLoop->end) slot->loopStreaming = true;
  if (!preloaded) {
    streamingUsers.add(1);
    slot->active = true;
  } else {
    ramUsers.add(1);
  }
  leave();
  return handle;
}

void SampleStream::release(SampleStreamHandle* handle) noexcept {
  if (!handle || !engine) return;
  // The slot is read before the handle goes back: once pushed, another voice may pop
  // the handle and point it at a slot of its own.
  StreamSlot* slot = handle->slot.exchange(nullptr);
  engine->pushHandle(handle);
  if (!slot || slot->released) return;
  if (slot->preloaded) {
    slot->returnBuffers();
    ramUsers.add(-1);
  } else {
    streamingUsers.add(-1);
  }
  retireSlot(slot);
}

void SampleStream::retireSlot(StreamSlot* slot) noexcept {
  // The slot's reference to this stream may be the last one, and dropping it deletes the
  // stream: the worker (or the engine's stop) frees the slot and drops it, never the audio
  // thread. `active` last, so the worker that sees it also sees `released`.
  slot->released = true;
  slot->owner.store(StreamSlot::kOwnerRetired, std::memory_order_release);
  slot->active = true;
}

void SampleStream::leaveSustainLoop(SampleStreamHandle* handle) noexcept {
  StreamSlot* slot = handle ? handle->slot.get() : nullptr;
  if (slot && slot->currentLoop == 0 && slot->looping) slot->leaveLoop = true;
}

bool SampleStream::isAtEnd(const SampleStreamHandle* handle) const noexcept {
  const StreamSlot* slot = handle ? handle->slot.get() : nullptr;
  return !slot || slot->atEnd;
}
