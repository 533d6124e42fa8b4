// EngineMemoryPool: counted, page-touched blocks from the heap, and the memory probes.
#include "engine/dsp/EngineMemoryPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "support/VstPlugObject.h"

namespace {
// Hands out heap blocks with a size header and keeps running totals of them. The typed allocators
// and frees adjust their own buffer count and pass through allocateRaw and freeRaw, which keep the
// block and byte totals. Reserved ranges go another way, straight to mmap, with a total of their
// own. Failures return null and raise a shared flag that takeOutOfMemory reads and clears.
constinit EngineMemoryPool gPool;
}  // namespace

EngineMemoryPool& EngineMemoryPool::pool() { return gPool; }

void* EngineMemoryPool::allocate(int64_t frames, int32_t width, Kind kind) {
  // Checked before the casts, since -1 would turn into a huge unsigned size.
  if (frames < 0 || width < 0) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  const uint64_t f = static_cast<uint64_t>(frames);
  const uint64_t w = static_cast<uint64_t>(width);
  // Tests by division because a wrapped product could look small; the zero test keeps the division
  // valid. 1000 frames of width 2 ask for 2000 bytes or, as floats, 8000.
  if (w != 0 && f > UINT64_MAX / w) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  if (kind == Kind::Floats) return allocateFloats(f * w);
  return allocateBytes(f * w);
}

void* EngineMemoryPool::allocateRaw(uint64_t n) {
  // A request this close to the top would wrap when the header is added.
  if (n > static_cast<uint64_t>(PTRDIFF_MAX) - vst_block::kHeaderBytes) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  // Through operator new, so the tests' allocation trap sees pool blocks taken on the audio thread.
  void* raw = ::operator new(static_cast<size_t>(n) + vst_block::kHeaderBytes, std::nothrow);
  if (!raw) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  // Counted only once the block exists, so failures leave the totals true.
  blocks.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(n + vst_block::kHeaderBytes, std::memory_order_relaxed);
  return vst_block::place(raw, static_cast<size_t>(n));
}

// Buffers from the typed allocators go back through freeBytes or freeFloats, which lower their own
// count before coming here.
void EngineMemoryPool::freeRaw(void* block) {
  if (!block) return;
  blocks.fetch_sub(1, std::memory_order_relaxed);
  // The size comes from the header, so it must be read before the block is deleted. It removes the
  // same amount allocateRaw added.
  bytes.fetch_sub(vst_block::sizeOf(block) + vst_block::kHeaderBytes, std::memory_order_relaxed);
  ::operator delete(vst_block::rawOf(block));
}

// The range has no header: sizeOf and freeRaw do not apply to it, and the caller must keep the
// count for releaseReserved.
void* EngineMemoryPool::reserveBytes(uint64_t count) {
  if (count == 0) return nullptr;
  if (count > static_cast<uint64_t>(PTRDIFF_MAX)) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  void* block = ::mmap(nullptr, static_cast<size_t>(count), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  reserved.fetch_add(count, std::memory_order_relaxed);
  return block;
}

void EngineMemoryPool::releaseReserved(void* block, uint64_t count) {
  if (!block || count == 0) return;
  ::munmap(block, static_cast<size_t>(count));
  reserved.fetch_sub(count, std::memory_order_relaxed);
}

void EngineMemoryPool::touchPages(void* buffer, uint64_t count) {
  // Volatile keeps the compiler from dropping writes nobody reads. For 10000 bytes they fall at
  // offsets 0, 4096 and 8192, so the buffer does not start out zeroed.
  auto* p = static_cast<volatile uint8_t*>(buffer);
  for (uint64_t offset = 0; offset < count; offset += kPageBytes) p[offset] = kTouchByte;
}

uint8_t* EngineMemoryPool::allocateBytes(uint64_t count) {
  void* a = allocateRaw(count);
  if (!a) return nullptr;
  byteBuffers.fetch_add(1, std::memory_order_relaxed);
  touchPages(a, count);
  return static_cast<uint8_t*>(a);
}

uint8_t* EngineMemoryPool::allocateZeroedBytes(uint64_t count) {
  void* a = allocateRaw(count);
  if (!a) return nullptr;
  byteBuffers.fetch_add(1, std::memory_order_relaxed);
  std::memset(a, 0, static_cast<size_t>(count));
  return static_cast<uint8_t*>(a);
}

void EngineMemoryPool::freeBytes(uint8_t* buffer) {
  if (!buffer) return;
  byteBuffers.fetch_sub(1, std::memory_order_relaxed);
  freeRaw(buffer);
}

float* EngineMemoryPool::allocateFloats(uint64_t count) {
  // Null here means an empty request and leaves the out-of-memory flag alone, whereas
  // allocateBytes makes a real block for a count of 0.
  if (count == 0) return nullptr;
  if (count > UINT64_MAX / sizeof(float)) {
    outOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  void* a = allocateRaw(count * sizeof(float));
  if (!a) return nullptr;
  floatBuffers.fetch_add(1, std::memory_order_relaxed);
  touchPages(a, count * sizeof(float));
  return static_cast<float*>(a);
}

void EngineMemoryPool::freeFloats(float* buffer) {
  if (!buffer) return;
  floatBuffers.fetch_sub(1, std::memory_order_relaxed);
  freeRaw(buffer);
}

// One exchange reads and clears, so a failure raised by another thread in between cannot be lost.
bool EngineMemoryPool::takeOutOfMemory() { return outOfMemory.exchange(false, std::memory_order_relaxed); }

uint64_t EngineMemoryPool::availablePhysicalMemory() const { return probe.load(std::memory_order_relaxed)(); }

bool EngineMemoryPool::checkLowMemory() {
  // The flag stays up when memory recovers, until clearLowMemory lowers it. The result is false
  // either way, so the flag carries the answer.
  if (availablePhysicalMemory() < kLowMemoryBytes) lowMemory.store(true, std::memory_order_relaxed);
  return false;
}

EngineMemoryPool::MemoryProbe EngineMemoryPool::setMemoryProbe(MemoryProbe newProbe) {
  // Null puts the system probe back, so the stored pointer can be called without a test. The
  // previous probe is returned for the caller to restore.
  return probe.exchange(newProbe ? newProbe : &EngineMemoryPool::systemAvailableMemory, std::memory_order_relaxed);
}

uint64_t EngineMemoryPool::systemAvailableMemory() {
  if (FILE* file = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, file)) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(file);
    // The value is in units of 1024 bytes: 2048 becomes 2097152.
    if (found) return static_cast<uint64_t>(kib) * 1024u;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // An unanswered query counts as 0 bytes, which checkLowMemory treats as low.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t EngineMemoryPool::sizeOf(const void* block) { return vst_block::sizeOf(block); }
void* EngineMemoryPool::rawOf(const void* block) { return vst_block::rawOf(block); }
