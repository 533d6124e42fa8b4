// StreamBufferCache: the streaming engine's pool of ring buffers and its cache of
// preload blocks shared between streams of the same file and range.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/system/LockFree.h"
#include "support/VstPlugObject.h"

class StreamingEngine;
class SampleStream;

// A ring buffer of pool memory, or a window that points into a preload block. Ring
// buffers are filled by the worker before they are published through a slot's
// ring, so their fields need no ordering of their own; windows are changed only
// while their stream is held.
class StreamBuffer : public VstPlugObject {
 public:
  StreamBuffer() = default;
  ~StreamBuffer() override;

  // A buffer that owns `bytes` zeroed bytes; data stays null when they cannot be had. The
  // zeroing is the one pass that commits the pages.
  static StreamBuffer* makeOwning(int32_t bytes);
  static StreamBuffer* makeWindow();

  int32_t frameCount() const { return end - first; }
  bool holds(int32_t frame) const noexcept { return data && first <= frame && frame < end; }
  void clear() {
    data = nullptr;
    first = end = 0;
  }

  std::atomic<StreamBuffer*> next{nullptr};  // free-list link
  StreamBuffer* retiredNext = nullptr;        // retire-list link
  uint8_t* data = nullptr;
  int32_t first = 0;
  int32_t end = 0;  // exclusive
  int32_t capacity = 0;  // bytes of an owning buffer
  bool ownsData = false;
  bool isWindow = false;
};

// Frames of one file kept in RAM. Made and read once on the configuring thread,
// then only read; `ready` publishes the frames.
class PreloadBlock : public VstPlugObject {
 public:
  static constexpr int32_t kMaxPath = 1023;
  PreloadBlock() = default;
  ~PreloadBlock() override;

  PreloadBlock* next = nullptr;
  uint8_t* data = nullptr;
  int32_t framesHeld = 0;  // asked frames + one guard frame
  int64_t byteSize = 0;
  int32_t first = 0;
  int32_t end = 0;  // first + asked frames
  char path[kMaxPath + 1] = {};
  int16_t pathLength = 0;
  SharedValue<bool> ready{false};
};

class StreamBufferCache : public VstPlugObject {
 public:
  static constexpr int32_t kMinVoices = 16;
  static constexpr int32_t kMaxVoices = 512;
  static constexpr int32_t kBuffersPerVoice = 3;
  static constexpr int32_t kDefaultBufferBytes = 98304;
  static constexpr uint64_t kBudgetFloor = 1000000;
  // A budget that a block outgrew: below the floor, so every later block is refused
  // until the sample manager sets a new budget. 0 would mean "no budget" and let the
  // next block through unbounded.
  static constexpr uint64_t kBudgetExhausted = 1;

  explicit StreamBufferCache(StreamingEngine* engine);
  ~StreamBufferCache() override;

  // The pool holds no buffer until a stream needs one: it grows on the worker only, one
  // buffer at a time in `takeBuffer` up to 3 per streaming voice, and ahead of demand in
  // `fitToStreams` to one voice's rings for each stream that streams. It never shrinks below
  // what it grew to while any stream streams, so a busy passage does not pay twice.
  //
  // Shrinks the free list: to the cap (3 per streaming voice) and, once no stream streams
  // or every stream's range is held whole in RAM, to nothing. Never allocates. Worker and
  // user-interface thread; a call while another runs is skipped.
  void resize();
  // Worker, once a sweep: grows towards one voice's rings per streaming stream, or lets the
  // free buffers go once no stream streams.
  void fitToStreams();
  void setStreamingVoices(int32_t count);
  // Configuring thread (or the worker, which may drop a stream's last reference): a stream
  // starts (+1) or stops (-1) needing rings beyond its RAM blocks.
  void countStreamingStream(int32_t delta) noexcept;
  int32_t getStreamingStreams() const noexcept { return streamingStreams.load(std::memory_order_acquire); }
  // Deletes every free buffer (a buffer size change; the lent ones came back at stop).
  void emptyPool();
  int32_t getStreamingVoices() const { return streamingVoices; }

  // Worker: a free buffer, made here while the pool is below its cap, or null (then
  // `outOfBuffers` is raised and the fill is tried again on the next sweep).
  StreamBuffer* takeBuffer();
  void returnBuffer(StreamBuffer* buffer);
  // Puts a buffer back without resizing, so the calling thread never allocates or
  // frees (the audio thread gives back rings this way).
  void pushFree(StreamBuffer* buffer) noexcept;

  // Configuring thread. A shared block of `frames` frames from `first`, read from the
  // stream's file, or null (no path, budget refused, no memory).
  PreloadBlock* findOrCreateBlock(SampleStream* stream, int32_t frames, int32_t first);
  void releaseBlock(PreloadBlock* block);

  // Whether a fill could have a buffer now: a free one, or room to make one.
  bool canProvideBuffer() const;

  int64_t blockBytes() const { return blockBytesTotal; }
  int64_t streamBufferBytes() const;
  int32_t blockCount() const { return blocksListed; }
  int32_t freeCount() const { return freeBuffers.load(std::memory_order_acquire); }
  int32_t totalBuffers() const { return total.load(std::memory_order_acquire); }
  // Buffers taken out of the pool whose memory waits until no pop can still read them.
  int32_t retiredCount() const { return retiredBuffers.load(std::memory_order_acquire); }
  bool takeOutOfBuffers() { return outOfBuffers.exchange(false); }
  // The flag as it stands, for a second reader that must not take it from the first.
  bool isOutOfBuffers() const { return outOfBuffers.get(); }

  // The process-wide preload budget in bytes; 0 means no budget.
  static uint64_t preloadBudget();
  static void setPreloadBudget(uint64_t bytes);

 private:
  StreamBuffer* popFree();
  void deleteFreeBuffers(int32_t limit);
  // A buffer leaves the pool: it goes to the retire list, which `reclaim` frees once no pop
  // is in progress (a pop that read the list's head may still read that buffer's link).
  void retire(StreamBuffer* buffer) noexcept;
  void pushRetired(StreamBuffer* first, StreamBuffer* last) noexcept;
  void reclaim();
  // Makes up to `count` buffers onto the free list while the pool is below the cap.
  void grow(int32_t count);
  // 3 per streaming voice, or 0 while every stream is held whole in RAM.
  int32_t cap() const;
  int32_t engineBufferBytes() const;
  bool takeBudget(int64_t needed);

  StreamingEngine* engine;
  // Tagged head of the free list: low 48 bits the buffer address, high 16 bits a
  // counter that defeats ABA between the worker and the user-interface thread.
  std::atomic<uint64_t> freeHead{0};
  // Pops between their first read of freeHead and their last read of a popped buffer's link.
  // The increment, every access of freeHead by a pop or a delete, and the test in reclaim are
  // sequentially consistent: a pop that saw a buffer at the head is counted when the thread
  // that removed the buffer looks.
  std::atomic<int32_t> poppers{0};
  std::atomic<StreamBuffer*> retired{nullptr};
  std::atomic<int32_t> retiredBuffers{0};
  PreloadBlock* blocks = nullptr;
  int64_t blockBytesTotal = 0;
  std::atomic<int32_t> total{0};
  SharedValue<int32_t> streamingVoices{kMinVoices};
  std::atomic<int32_t> streamingStreams{0};
  int32_t blocksListed = 0;
  std::atomic<int32_t> freeBuffers{0};
  SharedValue<bool> outOfBuffers{false};
  std::atomic<bool> resizing{false};
};
