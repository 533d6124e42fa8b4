// The counting allocator behind VstPlugObject.
#include "support/VstPlugObject.h"

#include <atomic>
#include <cstdlib>

namespace {
// Relaxed atomics: updated from the UI and audio threads, read only by diagnostics.
std::atomic<int32_t> gLiveObjects{0};
// Counts blocks from operator new, whereas gLiveObjects counts constructions, so objects on the
// stack or inside others make the two differ.
std::atomic<int32_t> gLiveBlocks{0};
std::atomic<uint64_t> gAllocatedBytes{0};
// Stays set after the first failed allocation; nothing here clears it.
std::atomic<bool> gOutOfMemory{false};

// The three words take the 24 bytes directly before the object.
uint64_t* headerWords(const void* object) {
  return reinterpret_cast<uint64_t*>(reinterpret_cast<uintptr_t>(object) - 3 * sizeof(uint64_t));
}
}  // namespace

namespace vst_block {
void* place(void* raw, size_t size) {
  // Adding 128 before rounding down leaves at least 65 bytes in front, enough for the header
  // words: a block at 4112 gives 4240, rounded to 4224, which is 112 bytes in.
  const uintptr_t object = (reinterpret_cast<uintptr_t>(raw) + kHeaderBytes) & ~uintptr_t(kAlignment - 1);
  uint64_t* words = headerWords(reinterpret_cast<void*>(object));
  words[0] = size;
  words[1] = 0;
  words[2] = reinterpret_cast<uintptr_t>(raw);
  return reinterpret_cast<void*>(object);
}
void* rawOf(const void* object) { return reinterpret_cast<void*>(static_cast<uintptr_t>(headerWords(object)[2])); }
uint64_t sizeOf(const void* object) { return headerWords(object)[0]; }
}  // namespace vst_block

VstPlugObject::VstPlugObject() { gLiveObjects.fetch_add(1, std::memory_order_relaxed); }
// Copies must be counted too, because the destructor subtracts one for each object however it was
// made.
VstPlugObject::VstPlugObject(const VstPlugObject& other) : CmObject(other) {
  gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}
VstPlugObject::~VstPlugObject() { gLiveObjects.fetch_sub(1, std::memory_order_relaxed); }

void* VstPlugObject::operator new(size_t size) noexcept {
  // A size this close to the top would wrap when the header is added.
  if (size > SIZE_MAX - vst_block::kHeaderBytes) {
    gOutOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  const size_t total = size + vst_block::kHeaderBytes;
  void* raw = std::malloc(total);
  if (!raw) {
    gOutOfMemory.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  gAllocatedBytes.fetch_add(total, std::memory_order_relaxed);
  return vst_block::place(raw, size);
}

void VstPlugObject::operator delete(void* object) noexcept {
  if (!object) return;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  // The size is read from the header inside the block, so this has to come before free. It takes
  // off what operator new added, 168 bytes for an object of 40.
  gAllocatedBytes.fetch_sub(vst_block::sizeOf(object) + vst_block::kHeaderBytes, std::memory_order_relaxed);
  std::free(vst_block::rawOf(object));
}

int32_t VstPlugObject::liveObjects() { return gLiveObjects.load(std::memory_order_relaxed); }
int32_t VstPlugObject::liveBlocks() { return gLiveBlocks.load(std::memory_order_relaxed); }
uint64_t VstPlugObject::allocatedBytes() { return gAllocatedBytes.load(std::memory_order_relaxed); }
bool VstPlugObject::outOfMemory() { return gOutOfMemory.load(std::memory_order_relaxed); }
