// SampleStream: one sample file as the voices play it: what of it lives in RAM (head,
// release and loop blocks), its loops with their crossfades, reverse play, the
// handles voices open on it, and (SampleStreamReading.cpp) reading and filling.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/audiofile/AudioFile.h"
#include "engine/stream/StreamBufferCache.h"
#include "engine/stream/StreamingEngine.h"
#include "platform/system/LockFree.h"

// Play positions become frame numbers toward zero, in the stream and in its reading alike.
inline int32_t truncated(double v) { return static_cast<int32_t>(std::trunc(v)); }

// What the stream needs of a zone's loop; the zone fills it from its own loop record.
struct StreamLoopPoints {
  double start = 0.0;
  double end = 0.0;  // first frame after the loop
  int32_t fade = 0;  // crossfade length in frames
  int32_t mode = 0;  // 0 off, 1 continuous, 2 single, 3 one-shot, 4 reverse
  double pitchOffset = 0.0;  // octaves, while the play position is inside the loop
};

// The stream's working copy of one loop.
class StreamLoop : public VstPlugObject {
 public:
  static constexpr int32_t kMaxCrossfade = 49152;
  StreamLoop() = default;
  ~StreamLoop() override;

  void set(const StreamLoopPoints* points, int32_t channels, int32_t index);
  bool hasCrossfade() const { return crossfadeLength > 0 && crossfade; }
  // Where the plain part of the loop ends: the crossfade's start, or the loop's end
  // when there is no usable crossfade buffer.
  double plainEnd() const { return hasCrossfade() ? endRegionStart : end; }
  // The frames the reader compares against, truncated once when the loop is set: the end,
  // where a read wraps (the end region's end with a crossfade) and where the plain part ends.
  int32_t endFrame() const { return frames.end; }
  int32_t wrapFrame() const { return frames.wrap; }
  int32_t plainEndFrame() const { return frames.plainEnd; }

  double start = 0.0;
  double end = 0.0;
  double pitchOffset = 0.0;
  double crossfadeStart = 0.0;
  double endRegionStart = 0.0;
  double endRegionEnd = 0.0;
  int32_t index = 0;
  int32_t length = 0;
  int32_t crossfadeLength = 0;
  float* crossfade = nullptr;
  int32_t mode = 0;
  bool enabled = false;
  bool reverseMarker = false;
  bool playOnceMore = false;
  bool heldInRam = false;

 private:
  void assign(const StreamLoopPoints* points, int32_t channels, int32_t index);
  struct Frames {
    int32_t end = 0, wrap = 0, plainEnd = 0;
  } frames;
};

class SampleStream : public AudioFile {
 public:
  enum Window { kHeadWindow = 0, kReleaseWindow = 1, kLoop0Window = 2, kLoop1Window = 3 };
  static constexpr int32_t kFadeFrames = 64;
  static constexpr int32_t kMaxHeldLoop = 65536;

  SampleStream(StreamingEngine* engine, const VstPath* path);
  ~SampleStream() override;

  using AudioFile::open;
  using AudioFile::release;

  // User-interface thread: configuration, each inside `hold`.
  bool isOpen() const { return AudioFile::isOpen(); }
  void setPlayRange(int32_t first, int32_t last, int32_t extraPreloadFrames, bool force);
  bool setLoop(const StreamLoopPoints* points, int32_t index, int32_t flag);
  void setKeepInMemory(bool on) { keepInMemory = on; }
  // Raises (on) or lowers the busy count; raising waits until no reader or fill is
  // inside the stream, so the caller may then change it freely.
  void hold(bool on);
  void updateFramesPerBuffer();

  // Audio thread (release also on the user-interface thread when a voice is stopped).
  SampleStreamHandle* open() noexcept;
  // Gives the handle back; the slot goes to the worker, which frees it and drops the
  // slot's reference to this stream, so the audio thread never deletes a stream.
  void release(SampleStreamHandle* handle) noexcept;
  // Writes count x channels floats; false when the stream ended or ran dry.
  bool read(SampleStreamHandle* handle, float* destination, int32_t frame, int32_t count) noexcept;
  void leaveSustainLoop(SampleStreamHandle* handle) noexcept;
  bool isAtEnd(const SampleStreamHandle* handle) const noexcept;
  // Tests and benchmarks: every unit by the block search, as before the direct path.
  static void forceBlockPath(bool on) noexcept;
  // Units read straight from one RAM-resident block (audio thread's count).
  uint64_t getDirectUnits() const noexcept { return directUnits.load(std::memory_order_relaxed); }

  // Worker.
  bool fill(StreamSlot* slot);
  bool needsData(StreamSlot* slot) const;

  bool readFromBuffers(StreamSlot* slot, float* destination, int32_t& frame, int32_t count) noexcept;
  StreamBuffer* findBuffer(StreamSlot* slot, int32_t frame) noexcept;
  // Raw file frames into `destination` (count x block align bytes); frames read.
  int64_t readRawFrames(int32_t first, int32_t count, void* destination);

  // State for tests and the status display.
  int32_t getPlayStart() const { return playStart; }
  int32_t getPlayEnd() const { return playEnd; }
  int32_t getPreloadFrames() const { return preloadFrames; }
  bool isPreloaded() const { return preloaded; }
  bool isReverse() const { return reverse; }
  bool getKeepInMemory() const { return keepInMemory; }
  int32_t getStreamingUsers() const { return streamingUsers; }
  const StreamLoop* loop(int32_t index) const { return loops[index & 3]; }
  const StreamBuffer* window(int32_t index) const { return windows[index & 3]; }
  PreloadBlock* getHeadBlock() const { return headBlock; }
  PreloadBlock* getReleaseBlock() const { return releaseBlock; }
  StreamingEngine* getEngine() const { return engine; }

  // Readers and the worker enter before touching the stream's configuration and
  // leave after; entering fails (the caller leaves the stream alone) while held.
  // Inline: a voice enters once a refill.
  bool enter() const noexcept {
    if (users.fetch_add(1, std::memory_order_acquire) < kHoldUnit) return true;
    users.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  void leave() const noexcept { users.fetch_sub(1, std::memory_order_release); }

 private:
  bool updatePreload();
  PreloadBlock* cacheRange(PreloadBlock* block, StreamBuffer* window, double first, double frames);
  void updateLoopBlocks();
  PreloadBlock* cacheLoop(StreamLoop* loop, StreamBuffer* window, PreloadBlock* block);
  void setReverse(bool on);
  bool buildCrossfade(StreamLoop* loop);
  void dropBlock(PreloadBlock*& block, StreamBuffer* window);
  void computeBytesPerSample();
  // Tells the buffer pool whether this stream needs rings, once per change.
  void countStreaming(bool streams);

  // Reading (SampleStreamReading.cpp).
  void convertFrames(float* destination, const uint8_t* data, int32_t frameOffset, int32_t frames) const noexcept;
  void convertReversed(float* destination, const uint8_t* data, int32_t lastFrame, int32_t frames) const noexcept;
  bool readFadeOut(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept;
  bool readDispatch(SampleStreamHandle* handle, float* destination, int32_t pos, int32_t count) noexcept;
  bool readDirect(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept;
  bool readLoop(SampleStreamHandle* handle, float* destination, int32_t pos, int32_t count) noexcept;
  bool readRam(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept;
  bool readReverse(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept;
  bool leaveLoopAt(SampleStreamHandle* handle, float* destination, int32_t pos, int32_t rest) noexcept;
  void fillOne(StreamSlot* slot);
  void fillLoop(StreamSlot* slot, const StreamLoop* loop);
  void fillSequential(StreamSlot* slot, const StreamLoop* loop);
  bool readIntoBuffer(StreamSlot* slot, int32_t first, int32_t end, int32_t rawFrames);
  void freeReleasedSlot(StreamSlot* slot);
  // Hands a slot a voice no longer reads to the worker.
  void retireSlot(StreamSlot* slot) noexcept;
  int32_t channelCount() const noexcept { return getChannels() > 0 ? getChannels() : 1; }

  StreamLoop* loops[4] = {};
  StreamingEngine* engine;
  StreamBuffer* windows[4] = {};
  PreloadBlock* headBlock = nullptr;
  PreloadBlock* releaseBlock = nullptr;
  PreloadBlock* loopBlocks[2] = {};
  int32_t preloadFrames = 0;
  int32_t playStart = -1;
  int32_t playEnd = 0;
  int32_t extraPreloadFrames = 0;
  int32_t lastLength = -1;
  SharedValue<int32_t> streamingUsers{0};
  SharedValue<int32_t> ramUsers{0};
  int32_t framesPerBuffer = 0;
  int32_t bytesPerSample = 2;
  bool preloaded = true;
  bool countedStreaming = false;
  bool reverse = false;
  bool keepInMemory = false;
  // Raised whenever a block is given up: slots may hold a copy of its window.
  SharedValue<uint32_t> blockGeneration{0};
  std::atomic<uint64_t> directUnits{0};
  // Readers and fills inside (low half) and holds (high half): see hold().
  static constexpr uint32_t kHoldUnit = 1u << 16;
  mutable std::atomic<uint32_t> users{0};
};
