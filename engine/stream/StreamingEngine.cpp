// StreamingEngine: slots and handles, the worker's sweeps and pacing, and the settings that remake the pool.
#include "engine/stream/StreamingEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audiofile/IntFloatConverter.h"
#include "engine/stream/SampleStream.h"
#include "platform/system/Sync.h"

namespace {

// The converter shared by every engine of the process, made by the first engine and
// destroyed with the last. Only the built-in converter exists on this platform.
std::atomic<IntFloatConverter*> sharedConverter{nullptr};
std::atomic<int32_t> liveEngines{0};

IntFloatConverter* makeBuiltinConverter() { return new BuiltinIntFloatConverter; }

void destroyConverter() {
  IntFloatConverter* old = sharedConverter.exchange(nullptr, std::memory_order_acq_rel);
  delete old;
}

struct Pacing {
  int32_t idle, busy, perFill, fillsPerPause;
};
constexpr Pacing kPacing[4] = {{100, 25, 2, 0}, {80, 12, 1, 32}, {80, 25, 0, 0}, {1, 1, 0, 0}};

constexpr uint64_t kHandleIndexMask = 0xFFFFFFFFull;

}  // namespace

// --- StreamSlot ------------------------------------------------------------------

StreamSlot::StreamSlot(int32_t slotIndex, StreamBufferCache* owner) : cache(owner), index(slotIndex) {
  window = StreamBuffer::makeWindow();
}

StreamSlot::~StreamSlot() { delete window; }

void StreamSlot::reset(const StreamBuffer* source, int32_t channels, bool reverse) noexcept {
  (void)channels;
  if (window && source) {
    window->data = source->data;
    window->first = source->first;
    window->end = source->end;
  }
  pitchOffset = 0.0;
  underruns.store(0, std::memory_order_relaxed);
  for (auto& entry : ring) entry.store(nullptr, std::memory_order_relaxed);
  ring[0].store(window, std::memory_order_release);
  loopOffset = 0;
  fillBase = 0;
  loopCount = 0;
  currentLoop = 0;
  loopStreaming = false;
  looping = false;
  inCrossfade = false;
  leaveLoop = false;
  released = false;
  atEnd = false;
  ramOneShot = false;
  wrapped = false;
  playPosition = reverse ? 0 : (window ? window->first : 0);
  fillPosition = window ? window->end : 0;
  readIndex = 0;
  releaseIndex = 0;
  writeIndex = 1;
}

void StreamSlot::returnBuffers() noexcept {
  const int32_t write = writeIndex;
  for (int32_t i = releaseIndex; i != write; i = (i + 1) & (kRingSize - 1)) {
    StreamBuffer* buffer = ring[i].exchange(nullptr, std::memory_order_acq_rel);
    if (buffer && !buffer->isWindow && cache) cache->pushFree(buffer);
  }
  releaseIndex = write;
}

void StreamSlot::releaseConsumed() {
  const int32_t read = readIndex;
  int32_t i = releaseIndex;
  while (i != read) {
    StreamBuffer* buffer = ring[i].exchange(nullptr, std::memory_order_acq_rel);
    if (buffer && !buffer->isWindow && cache) cache->returnBuffer(buffer);
    i = (i + 1) & (kRingSize - 1);
    releaseIndex = i;
  }
}

bool StreamSlot::appendBuffer(StreamBuffer* buffer) {
  const int32_t write = writeIndex;
  const int32_t next = (write + 1) & (kRingSize - 1);
  // Clearing the entry after the new one must not touch a buffer the reader still holds.
  if (next == releaseIndex) return false;
  ring[next].store(nullptr, std::memory_order_release);
  ring[write].store(buffer, std::memory_order_release);
  writeIndex = next;
  return true;
}

SampleStreamHandle::~SampleStreamHandle() = default;

double SampleStreamHandle::pitchOffset(const SampleStreamHandle* handle) noexcept {
  if (!handle) return 0.0;
  const StreamSlot* slot = handle->slot;
  return slot ? slot->pitchOffset.get() : 0.0;
}

// --- Construction ---------------------------------------------------------------

StreamingEngine::StreamingEngine(double rate, void* owner, double seconds, int32_t voices, bool enabled)
    : bufferSeconds(seconds), sampleRate(rate), streamingEnabled(enabled) {
  streamingVoices = voices;
  (void)owner;
  bufferFrames = std::max(minBufferFrames, static_cast<int32_t>(std::trunc(sampleRate * bufferSeconds)));
  if (!sharedConverter.load(std::memory_order_acquire)) sharedConverter.store(makeBuiltinConverter());
  liveEngines.fetch_add(1, std::memory_order_acq_rel);
  bufferCache = new StreamBufferCache(this);
  for (int32_t i = 0; i < kSlotCount; ++i) slots[i] = new StreamSlot(i, bufferCache);
  for (int32_t i = 0; i < kHandleCount; ++i) {
    handles[i] = new SampleStreamHandle(i);
    pushHandle(handles[i]);
  }
  applyPacingMode();
  for (auto& word : slotMasks) word.store(0, std::memory_order_relaxed);
  start();
}

StreamingEngine::~StreamingEngine() {
  stop();
  // No voice outlives its engine, so the slots voices still hold go too.
  for (StreamSlot* slot : slots) {
    if (slot && slot->owner.load(std::memory_order_acquire) != StreamSlot::kOwnerNone) takeApart(slot);
  }
  delete bufferCache;
  bufferCache = nullptr;
  for (StreamSlot*& slot : slots) {
    delete slot;
    slot = nullptr;
  }
  // Handles still held by a voice are deleted too: a voice never outlives its engine.
  for (SampleStreamHandle*& handle : handles) {
    delete handle;
    handle = nullptr;
  }
  if (liveEngines.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyConverter();
  worker.reset();
}

IntFloatConverter* StreamingEngine::converter() noexcept { return sharedConverter.load(std::memory_order_acquire); }

void StreamingEngine::reloadConverter(const VstPath* folder) {
  if (!folder) return;
  // There is no optional converter module to load: the built-in converter serves.
  if (!sharedConverter.load(std::memory_order_acquire)) sharedConverter.store(makeBuiltinConverter());
}

char* StreamingEngine::converterDescription(char* buffer, int32_t size) {
  (void)size;
  (void)buffer;
  // Description strings live in the optional converter module's resources; the
  // built-in converter (number 0) has none.
  return nullptr;
}

// --- Worker ---------------------------------------------------------------------

void StreamingEngine::applyPacingMode() {
  const int32_t mode = pacingMode;
  if (mode < 0 || mode > 3) return;
  idleSleepMs = kPacing[mode].idle;
  busySleepMs = kPacing[mode].busy;
  perFillSleepMs = kPacing[mode].perFill;
  fillsPerPause = kPacing[mode].fillsPerPause;
}

int32_t StreamingEngine::busyPauseMs(int64_t sweepStart, int64_t now, int32_t busy) {
  return static_cast<int32_t>(std::max<int64_t>(sweepStart + busy - now, 5));
}

void StreamingEngine::sleepUnlessStopping(int32_t milliseconds) {
  // Slept in short steps so that stop and restart requests are seen promptly.
  const int64_t until = plat::sys::steadyMilliseconds() + milliseconds;
  while (keepRunning()) {
    const int64_t left = until - plat::sys::steadyMilliseconds();
    if (left <= 0) return;
    plat::sys::sleepMilliseconds(static_cast<int32_t>(std::min<int64_t>(left, 5)));
  }
}

void StreamingEngine::sweep() {
  // The pool grows here, on the worker, never on the audio thread or at construction.
  if (bufferCache) bufferCache->fitToStreams();
  bool busy = false;
  const int32_t mode = pacingMode;
  int32_t fills = 0;
  const int64_t sweepStart = plat::sys::steadyMilliseconds();
  for (int32_t w = 0; w < kMaskWords; ++w) {
    uint32_t word = slotMasks[w].load(std::memory_order_acquire);
    if (word == 0) continue;
    for (int32_t bit = 0; bit < 32 && word != 0; ++bit) {
      if (word & (1u << bit)) {
        StreamSlot* slot = slots[32 * w + bit];
        SampleStream* stream = slot ? slot->stream.get() : nullptr;
        if (slot && stream && (slot->active || slot->owner.load(std::memory_order_acquire) == StreamSlot::kOwnerRetired)) {
          stream->fill(slot);
          if (!slot->preloaded) busy = true;
          if (mode == 0) {
            plat::sys::sleepMilliseconds(perFillSleepMs);
          } else if (mode == 1) {
            if (fills > fillsPerPause) {
              plat::sys::sleepMilliseconds(perFillSleepMs);
              fills = 0;
            } else {
              ++fills;
            }
          }
          word = slotMasks[w].load(std::memory_order_acquire);
        }
      }
      if (!keepRunning()) return;
    }
  }
  if (mode == 2 && busy) {
    sleepUnlessStopping(busyPauseMs(sweepStart, plat::sys::steadyMilliseconds(), busySleepMs));
  } else {
    sleepUnlessStopping(busy ? busySleepMs : idleSleepMs);
  }
}

int32_t StreamingEngine::run() {
  alive = true;
  // A stop or a restart request may come at any moment, also between the tests below, so the
  // sweep loop tests both itself instead of trusting `running` alone.
  while (restartRequested && !stopping) {
    restartRequested = false;
    applyPacingMode();
    running = true;
    while (keepRunning()) sweep();
  }
  alive = false;
  running = false;
  return 0;
}

void StreamingEngine::startWorker() {
  // A joined thread object cannot run again, so every start gets a fresh one.
  worker.reset();
  worker.emplace(this);
  worker->start("FThread");
}

void StreamingEngine::start() {
  stopping = false;
  restartRequested = true;
  startWorker();
}

void StreamingEngine::stop() {
  stopping = true;
  restartRequested = false;
  running = false;
  if (worker && worker->isStarted()) {
    // The worker checks `running` between slots and reads, so it ends on its own;
    // a thread that is stuck in a read is left to finish it, never cut off.
    if (!worker->waitForEnd(kStopWaitMs)) worker->kill();
    // Slots and buffers are taken apart below, so the worker must be out of its loop
    // first: a read stuck in the file system ends when the system answers.
    for (int32_t i = 0; alive; ++i) {
      if (i == 50) std::fprintf(stderr, "StreamingEngine: still waiting for the streaming worker to stop\n");
      plat::sys::sleepMilliseconds(50);
    }
  }
  for (StreamSlot* slot : slots) {
    // A streamed voice ends instead of waiting for fills; its slot stays its own until it
    // gives it back, so no second voice can be handed a slot the first still reads.
    if (slot && slot->owner.load(std::memory_order_acquire) == StreamSlot::kOwnerVoice && slot->active)
      slot->atEnd = true;
  }
  clearSlotMasks();
  if (bufferCache) bufferCache->resize();
}

void StreamingEngine::setPacingMode(int32_t mode) {
  if (restartRequested || mode == pacingMode) return;
  pacingMode = mode;
  restartRequested = true;
  running = false;
}

// --- Settings -------------------------------------------------------------------

void StreamingEngine::recomputeBufferFrames() {
  if (bufferSeconds >= 60.0) {
    bufferFrames = kWholeRange;
  } else {
    bufferFrames = std::max(minBufferFrames, static_cast<int32_t>(std::trunc(bufferSeconds * sampleRate)));
  }
  if (bufferCache) bufferCache->resize();
}

void StreamingEngine::setBufferSeconds(double seconds) {
  if (seconds == bufferSeconds) return;
  bufferSeconds = seconds;
  recomputeBufferFrames();
}

void StreamingEngine::setSampleRate(double rate) {
  if (rate == 0.0 || rate == sampleRate) return;
  sampleRate = rate;
  recomputeBufferFrames();
}

void StreamingEngine::setMinBufferFrames(int32_t frames) {
  minBufferFrames = frames;
  setBufferSeconds(frames / sampleRate);
}

void StreamingEngine::setBufferBytes(int32_t bytes) {
  stop();
  bufferBytes = bytes;
  if (bufferCache) {
    bufferCache->emptyPool();
    bufferCache->resize();
  }
  start();
}

void StreamingEngine::setStreamingVoices(int32_t count) {
  if (count == streamingVoices) return;
  stop();
  streamingVoices = count;
  if (bufferCache) bufferCache->setStreamingVoices(count);
  start();
}

// --- Slots and handles ----------------------------------------------------------

bool StreamingEngine::isSlotAllocated(int32_t i) const noexcept {
  if (i < 0 || i >= kSlotCount) return false;
  return (slotMasks[i >> 5].load(std::memory_order_acquire) >> (i & 31)) & 1u;
}

StreamSlot* StreamingEngine::allocateSlot(SampleStream* stream) noexcept {
  if (allocatedSlots.load(std::memory_order_acquire) >= kSlotCount) return nullptr;
  int32_t hint = nextSlotHint.load(std::memory_order_acquire) & (kSlotCount - 1);
  // Claim a bit with one read-modify-write so that a slot freed on another thread at
  // the same moment is never lost or handed out twice.
  for (int32_t tries = 0; tries < kMaskWords + 1; ++tries) {
    const int32_t w = hint >> 5;
    uint32_t word = slotMasks[w].load(std::memory_order_acquire);
    while (word != 0xFFFFFFFFu) {
      int32_t bit = hint & 31;
      if (word & (1u << bit)) bit = std::countr_zero(~word);
      const uint32_t claimed = word | (1u << bit);
      if (slotMasks[w].compare_exchange_weak(word, claimed, std::memory_order_acq_rel, std::memory_order_acquire)) {
        const int32_t index = 32 * w + bit;
        StreamSlot* slot = slots[index];
        slot->stream = stream;
        slot->preloaded = stream ? stream->isPreloaded() : true;
        slot->active = false;
        slot->owner.store(StreamSlot::kOwnerVoice, std::memory_order_release);
        allocatedSlots.fetch_add(1, std::memory_order_acq_rel);
        nextSlotHint.store((index + 1) & (kSlotCount - 1), std::memory_order_release);
        return slot;
      }
    }
    hint = ((w + 1) % kMaskWords) * 32;
    nextSlotHint.store(hint, std::memory_order_release);
  }
  return nullptr;
}

void StreamingEngine::freeSlot(StreamSlot* slot) noexcept {
  if (!slot) return;
  slot->active = false;
  slot->owner.store(StreamSlot::kOwnerNone, std::memory_order_release);
  const uint32_t bit = 1u << (slot->index & 31);
  const uint32_t before = slotMasks[slot->index >> 5].fetch_and(~bit, std::memory_order_acq_rel);
  if (before & bit) allocatedSlots.fetch_sub(1, std::memory_order_acq_rel);
}

void StreamingEngine::clearSlotMasks() {
  // A running worker takes apart the slots given back to it; doing it here too would race
  // with a fill inside the same slot.
  if (alive) return;
  for (StreamSlot* slot : slots) {
    if (slot && slot->claimRetired()) takeApart(slot);
  }
}

void StreamingEngine::takeApart(StreamSlot* slot) noexcept {
  slot->returnBuffers();
  slot->released = false;
  SampleStream* stream = slot->stream.exchange(nullptr);
  freeSlot(slot);
  // Last: this may be the final reference to the stream.
  if (stream) stream->decrementRefCount();
}

SampleStreamHandle* StreamingEngine::popHandle() noexcept {
  uint64_t head = freeHandles.load(std::memory_order_acquire);
  while ((head & kHandleIndexMask) != 0) {
    SampleStreamHandle* top = handles[(head & kHandleIndexMask) - 1];
    const int32_t next = top->nextFree.load(std::memory_order_acquire);
    const uint64_t replaced = ((head >> 32) + 1) << 32 | static_cast<uint64_t>(next + 1);
    if (freeHandles.compare_exchange_weak(head, replaced, std::memory_order_acq_rel, std::memory_order_acquire)) {
      top->nextFree.store(-1, std::memory_order_relaxed);
      top->slot = nullptr;
      return top;
    }
  }
  return nullptr;
}

void StreamingEngine::pushHandle(SampleStreamHandle* handle) noexcept {
  if (!handle) return;
  uint64_t head = freeHandles.load(std::memory_order_acquire);
  uint64_t replaced;
  do {
    handle->nextFree.store(static_cast<int32_t>(head & kHandleIndexMask) - 1, std::memory_order_release);
    replaced = ((head >> 32) + 1) << 32 | static_cast<uint64_t>(handle->index + 1);
  } while (!freeHandles.compare_exchange_weak(head, replaced, std::memory_order_acq_rel, std::memory_order_acquire));
}

void StreamingEngine::noteDiskRead(bool begin) noexcept {
  if (begin) {
    diskReads.fetch_add(1, std::memory_order_acq_rel);
    diskActivity = true;
  } else {
    diskReads.fetch_sub(1, std::memory_order_acq_rel);
  }
}

// --- Busy test ------------------------------------------------------------------

bool StreamingEngine::isBusy() const {
  if (pendingLoads() != 0 || diskReads.load(std::memory_order_acquire) != 0) return true;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (!isSlotAllocated(i)) continue;
    StreamSlot* slot = slots[i];
    SampleStream* stream = slot->stream;
    if (slot->active && !slot->preloaded && !slot->released && stream && stream->needsData(slot)) return true;
  }
  return false;
}

bool StreamingEngine::waitUntilFilled(int32_t minMilliseconds) {
  const int32_t limit =
      std::max(minMilliseconds, static_cast<int32_t>(std::trunc(readAheadFrames / sampleRate * 1000.0)));
  const int64_t deadline = plat::sys::steadyMilliseconds() + limit;
  while (plat::sys::steadyMilliseconds() < deadline) {
    if (!isBusy()) return true;
    plat::sys::sleepMilliseconds(1);
  }
  plat::sys::sleepMilliseconds(20);
  return !isBusy();
}
