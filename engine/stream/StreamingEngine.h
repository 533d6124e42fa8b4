// StreamingEngine: the disk streaming engine of one instrument, with its 1024 stream
// slots, the handles voices hold on them, and the worker thread that fills them.
//
// Threads: the audio thread allocates slots and handles and reads rings; the worker
// fills rings and frees released slots; the user-interface thread builds, configures
// and stops the engine. Everything they share is atomic; nothing here locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/stream/StreamBufferCache.h"
#include "framework/core/FThread.h"
#include "platform/system/LockFree.h"
#include "support/VstPlugObject.h"

class IntFloatConverter;
class SampleStream;
class StreamingEngine;
class VstPath;

// One voice's streaming state. The ring holds buffers in play order; the worker
// writes entries, `writeIndex` and `releaseIndex`, the reader writes `readIndex`.
class StreamSlot : public VstPlugObject {
 public:
  static constexpr int32_t kRingSize = 64;

  StreamSlot(int32_t index, StreamBufferCache* cache);
  ~StreamSlot() override;

  // Starts the ring over at `source` (a stream window), for a voice opening the stream.
  void reset(const StreamBuffer* source, int32_t channels, bool reverse) noexcept;
  // Gives every ring buffer not yet released back to the cache's free list. Never
  // resizes the pool, so the audio thread may call it.
  void returnBuffers() noexcept;
  // Worker: publishes a filled buffer; false (the buffer is not taken) while the ring
  // is full up to the first entry not yet given back.
  bool appendBuffer(StreamBuffer* buffer);
  // Worker: hands consumed entries back to the cache.
  void releaseConsumed();
  StreamBuffer* ringAt(int32_t i) const noexcept { return ring[i & (kRingSize - 1)].load(std::memory_order_acquire); }

  SharedValue<double> pitchOffset{0.0};
  std::atomic<StreamBuffer*> ring[kRingSize] = {};
  StreamBuffer* window = nullptr;
  StreamBufferCache* cache;
  SharedValue<SampleStream*> stream{nullptr};
  int32_t index;
  SharedValue<int32_t> playPosition{0};
  SharedValue<int32_t> fillPosition{0};
  SharedValue<int32_t> loopOffset{0};
  // The timeline frame at which this slot's loop fill started counting: 0 for a slot
  // opened at the play start, the voice's loop offset for a slot it moved to when it
  // left the sustain loop. Loop fills count from here, independent of reader wraps.
  SharedValue<int32_t> fillBase{0};
  SharedValue<int32_t> currentLoop{0};
  SharedValue<int32_t> loopCount{0};
  SharedValue<int32_t> writeIndex{0};
  SharedValue<int32_t> readIndex{0};
  SharedValue<int32_t> releaseIndex{0};
  SharedValue<bool> released{false};
  SharedValue<bool> leaveLoop{false};
  SharedValue<bool> atEnd{false};
  SharedValue<bool> ramOneShot{false};
  SharedValue<bool> active{false};
  SharedValue<bool> loopStreaming{false};
  SharedValue<bool> inCrossfade{false};
  SharedValue<bool> looping{false};
  SharedValue<bool> wrapped{false};
  SharedValue<bool> preloaded{true};
  // Reads of this slot's voice that found its data not yet filled, since the slot was last set up.
  std::atomic<int32_t> underruns{0};
  // Who has the slot. A voice holds it from allocation until it gives it back; the given-back
  // slot is then taken apart by exactly one side, the worker or (while no worker runs) the
  // engine's stop, which wins it with one compare-and-swap. The slot's reference to its
  // stream goes with the take-apart, so it is dropped once and never while a voice reads.
  enum Owner : int32_t { kOwnerNone = 0, kOwnerVoice = 1, kOwnerRetired = 2, kOwnerClosing = 3 };
  std::atomic<int32_t> owner{kOwnerNone};
  bool claimRetired() noexcept {
    int32_t expected = kOwnerRetired;
    return owner.compare_exchange_strong(expected, kOwnerClosing, std::memory_order_acq_rel);
  }
  // The stream's block generation when the ring's first entry was copied from one of
  // its windows; a later generation means that block may be gone.
  SharedValue<uint32_t> blockGeneration{0};
};

// What a voice holds while it plays a stream.
class SampleStreamHandle : public VstPlugObject {
 public:
  explicit SampleStreamHandle(int32_t index) : index(index) {}
  ~SampleStreamHandle() override;
  // The pitch offset (octaves) of the loop the handle's slot plays; 0 without slot.
  static double pitchOffset(const SampleStreamHandle* handle) noexcept;

  SharedValue<StreamSlot*> slot{nullptr};
  const int32_t index;
  std::atomic<int32_t> nextFree{-1};
};

class StreamingEngine : public VstPlugObject {
 public:
  static constexpr int32_t kSlotCount = 1024;
  static constexpr int32_t kMaskWords = kSlotCount / 32;
  static constexpr int32_t kHandleCount = kSlotCount + 1;
  static constexpr int32_t kWholeRange = 1000000000;
  static constexpr int32_t kDefaultBufferBytes = 98304;
  static constexpr int32_t kStopWaitMs = 5000;

  StreamingEngine(double sampleRate, void* owner, double bufferSeconds, int32_t streamingVoices,
                  bool streamingEnabled);
  ~StreamingEngine() override;

  void start();
  // Stops the worker cooperatively and detaches every streaming slot from its stream.
  void stop();

  void setPacingMode(int32_t mode);
  int32_t getPacingMode() const { return pacingMode; }
  void setBufferSeconds(double seconds);
  void setSampleRate(double rate);
  void setMinBufferFrames(int32_t frames);
  void setBufferBytes(int32_t bytes);
  void setStreamingVoices(int32_t count);
  int32_t getReadAheadFrames() const noexcept { return readAheadFrames; }
  void setReadAheadFrames(int32_t frames) { readAheadFrames = frames; }

  // Audio thread (and worker for freeSlot).
  StreamSlot* allocateSlot(SampleStream* stream) noexcept;
  void freeSlot(StreamSlot* slot) noexcept;
  SampleStreamHandle* popHandle() noexcept;
  void pushHandle(SampleStreamHandle* handle) noexcept;
  void noteDiskRead(bool begin) noexcept;

  bool isBusy() const;
  // Returns as soon as nothing is left to fill (true), or after the time limit, at least
  // minMilliseconds, with whether the worker caught up by then.
  bool waitUntilFilled(int32_t minMilliseconds);
  int32_t pendingLoads() const { return loadWrite - loadRead; }

  // Status.
  int32_t getBufferFrames() const noexcept { return bufferFrames; }
  double getBufferSeconds() const { return bufferSeconds; }
  double getSampleRate() const { return sampleRate; }
  int32_t getStreamingVoices() const { return streamingVoices; }
  int32_t getBufferBytes() const { return bufferBytes; }
  bool isStreamingEnabled() const noexcept { return streamingEnabled; }
  StreamBufferCache* getBufferCache() const { return bufferCache; }
  int32_t freeBufferCount() const { return bufferCache ? bufferCache->freeCount() : 0; }
  int32_t preloadBlockCount() const { return bufferCache ? bufferCache->blockCount() : 0; }
  int64_t preloadBytes() const { return bufferCache ? bufferCache->blockBytes() : 0; }
  int64_t streamBufferBytes() const { return bufferCache ? bufferCache->streamBufferBytes() : 0; }
  bool takeOutOfBuffers() { return bufferCache && bufferCache->takeOutOfBuffers(); }
  bool isOutOfBuffers() const { return bufferCache && bufferCache->isOutOfBuffers(); }
  bool takeDiskActivity() { return diskActivity.exchange(false); }
  bool takeUnderrun() { return underrun.exchange(false); }
  void setUnderrun() noexcept { underrun = true; }
  // Audio thread: the slot's voice read past what the worker had filled.
  void noteUnderrun(StreamSlot* slot) noexcept {
    setUnderrun();
    underrunCount.fetch_add(1, std::memory_order_relaxed);
    slot->underruns.fetch_add(1, std::memory_order_relaxed);
  }
  // Every such read since the engine was made.
  int64_t getUnderrunCount() const noexcept { return underrunCount.load(std::memory_order_relaxed); }
  int32_t getAllocatedSlots() const { return allocatedSlots.load(std::memory_order_acquire); }
  bool isSlotAllocated(int32_t index) const noexcept;
  StreamSlot* slotAt(int32_t index) const noexcept { return slots[index]; }
  bool isAlive() const { return alive; }
  int32_t getDiskReads() const { return diskReads.load(std::memory_order_acquire); }

  // Pacing values the current mode applied.
  int32_t getIdleSleepMs() const { return idleSleepMs; }
  int32_t getBusySleepMs() const { return busySleepMs; }
  int32_t getPerFillSleepMs() const { return perFillSleepMs; }
  int32_t getFillsPerPause() const { return fillsPerPause; }
  // Mode 2's pause after a sweep that served streaming slots.
  static int32_t busyPauseMs(int64_t sweepStart, int64_t now, int32_t busySleepMs);

  // Takes apart the slots voices gave back, unless the worker runs (then they are its own);
  // slots a voice still holds are never touched. Used at stop and when the plug-in resumes.
  void clearSlotMasks();

  // The process-wide sample converter (the built-in one; no optional module exists).
  static IntFloatConverter* converter() noexcept;
  void reloadConverter(const VstPath* folder);
  char* converterDescription(char* buffer, int32_t size);

  // The worker's body.
  int32_t run();

 private:
  class Worker : public FThread {
   public:
    explicit Worker(StreamingEngine* engine) : engine(engine) {}
    int32_t run() override { return engine->run(); }

   private:
    StreamingEngine* engine;
  };

  void applyPacingMode();
  // Returns the slot's buffers, drops its stream reference and frees it; the caller won the
  // slot (claimRetired) or no voice can read it any more.
  void takeApart(StreamSlot* slot) noexcept;
  void startWorker();
  void sweep();
  void recomputeBufferFrames();
  void sleepUnlessStopping(int32_t milliseconds);
  bool keepRunning() const { return running && !stopping && !restartRequested; }

  std::optional<Worker> worker;
  double bufferSeconds;
  double sampleRate;
  int32_t minBufferFrames = 32768;
  int32_t loadWrite = 0;
  int32_t loadRead = 0;
  StreamSlot* slots[kSlotCount] = {};
  std::atomic<uint32_t> slotMasks[kMaskWords] = {};
  StreamBufferCache* bufferCache = nullptr;
  SampleStreamHandle* handles[kHandleCount] = {};
  // Tagged head of the free handle list: high 32 bits a counter against ABA, low 32
  // bits the handle index + 1 (0: empty).
  std::atomic<uint64_t> freeHandles{0};
  std::atomic<int32_t> nextSlotHint{0};
  SharedValue<int32_t> bufferFrames{0};
  std::atomic<int32_t> allocatedSlots{0};
  SharedValue<int32_t> streamingVoices{0};
  std::atomic<int32_t> diskReads{0};
  SharedValue<int32_t> pacingMode{2};
  // Written by the worker when it (re)enters its loop, read by the status display.
  SharedValue<int32_t> idleSleepMs{80};
  SharedValue<int32_t> busySleepMs{25};
  SharedValue<int32_t> perFillSleepMs{0};
  SharedValue<int32_t> fillsPerPause{0};
  SharedValue<int32_t> bufferBytes{kDefaultBufferBytes};
  SharedValue<int32_t> readAheadFrames{kDefaultBufferBytes};
  SharedValue<bool> diskActivity{false};
  SharedValue<bool> underrun{false};
  std::atomic<int64_t> underrunCount{0};
  bool streamingEnabled;
  SharedValue<bool> restartRequested{false};
  SharedValue<bool> running{false};
  // Set by stop, cleared by start; the worker never clears it, so a stop cannot be undone by
  // the worker's own "running" store of a restart it was just beginning.
  SharedValue<bool> stopping{false};
  SharedValue<bool> alive{false};
};
