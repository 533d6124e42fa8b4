// EngineMemoryPool: the process-wide allocator of large sample and audio buffers.
#pragma once

#include <atomic>
#include <cstdint>

// Blocks are 64-byte aligned with the same header as VstPlugObject's blocks
// (asked size, 0, raw address in the three 64-bit words before the block), so
// either side can read a block's size. Every page of a new buffer is written
// once so the system commits it here and not later on the audio thread.
class EngineMemoryPool {
 public:
  enum class Kind { Bytes, Floats };
  static constexpr uint64_t kLowMemoryBytes = 1000000;
  static constexpr uint64_t kPageBytes = 4096;
  static constexpr uint8_t kTouchByte = 0xAA;

  // Answers the available physical memory; replaceable so tests can fake it.
  using MemoryProbe = uint64_t (*)();

  // Constant-initialised, so callers from other static constructors find it ready.
  constexpr EngineMemoryPool() = default;
  EngineMemoryPool(const EngineMemoryPool&) = delete;
  EngineMemoryPool& operator=(const EngineMemoryPool&) = delete;

  // The one pool of the process.
  static EngineMemoryPool& pool();

  // frames x width elements; bytes (width = block align) or floats (width = channels).
  void* allocate(int64_t frames, int32_t width, Kind kind);
  uint8_t* allocateBytes(uint64_t count);
  // Zeroed bytes: the zeroing commits every page, so they are not touched first.
  uint8_t* allocateZeroedBytes(uint64_t count);
  void freeBytes(uint8_t* buffer);
  float* allocateFloats(uint64_t count);
  void freeFloats(float* buffer);
  void* allocateRaw(uint64_t n);
  void freeRaw(void* block);
  // Page-aligned zeros the system commits page by page at their first write, for what may never
  // be used in full (the voices of a polyphony nobody plays): untouched pages cost no memory.
  // The one exception to the rule above, so only for memory whose first write is cheap where it
  // happens. Null (and out of memory reported) when the system has no room for the range.
  void* reserveBytes(uint64_t count);
  void releaseReserved(void* block, uint64_t count);
  uint64_t reservedBytes() const { return reserved.load(std::memory_order_relaxed); }

  bool takeOutOfMemory();
  bool isLowMemory() const { return lowMemory.load(std::memory_order_relaxed); }
  void clearLowMemory() { lowMemory.store(false, std::memory_order_relaxed); }
  uint64_t allocatedBytes() const { return bytes.load(std::memory_order_relaxed); }
  int32_t blockCount() const { return blocks.load(std::memory_order_relaxed); }
  int32_t byteBufferCount() const { return byteBuffers.load(std::memory_order_relaxed); }
  int32_t floatBufferCount() const { return floatBuffers.load(std::memory_order_relaxed); }

  uint64_t availablePhysicalMemory() const;
  // Raises the low-memory flag below 1000000 free bytes; never refuses anything.
  bool checkLowMemory();

  MemoryProbe setMemoryProbe(MemoryProbe probe);
  // MemAvailable of /proc/meminfo, else the free pages the system reports.
  static uint64_t systemAvailableMemory();

  // The asked size and raw heap address recorded in a block's header.
  static uint64_t sizeOf(const void* block);
  static void* rawOf(const void* block);

 private:
  static void touchPages(void* buffer, uint64_t count);

  // Relaxed atomics: the UI thread and the streaming worker both allocate, and
  // the values are only read for display and tests.
  std::atomic<int32_t> blocks{0};
  std::atomic<int32_t> byteBuffers{0};
  std::atomic<int32_t> floatBuffers{0};
  std::atomic<uint64_t> bytes{0};
  std::atomic<uint64_t> reserved{0};
  std::atomic<bool> outOfMemory{false};
  std::atomic<bool> lowMemory{false};
  std::atomic<MemoryProbe> probe{&EngineMemoryPool::systemAvailableMemory};
};
