// VstPlugObject: the counted, 64-byte aligned root of every instrument object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "framework/core/CmObject.h"

// Block layout shared with the engine's memory pool: the object sits on a
// 64-byte boundary 65..128 bytes into a block of size + 128 bytes; the three
// 64-bit words before it hold the asked size, 0 and the raw block address.
namespace vst_block {
inline constexpr size_t kHeaderBytes = 128;
inline constexpr size_t kAlignment = 64;

// Lays out a block over `raw` (size + kHeaderBytes bytes) and returns the object address.
void* place(void* raw, size_t size);
// The raw block address and asked size recorded before an object address.
void* rawOf(const void* object);
uint64_t sizeOf(const void* object);
}  // namespace vst_block

class VstPlugObject : public CmObject {
 public:
  VstPlugObject();
  VstPlugObject(const VstPlugObject& other);
  VstPlugObject& operator=(const VstPlugObject&) = default;
  ~VstPlugObject() override;

  // Null (never an exception) when memory runs out; construction is then skipped.
  static void* operator new(size_t size) noexcept;
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
  static void* operator new(size_t, void* where) noexcept { return where; }
  // The size comes from the block header, so deletion through a base works.
  static void operator delete(void* object) noexcept;
  static void operator delete(void* object, const std::nothrow_t&) noexcept { operator delete(object); }
  static void operator delete(void*, void*) noexcept {}

  // Diagnostic counters of this deliverable; nothing in the system acts on them.
  static int32_t liveObjects();
  static int32_t liveBlocks();
  static uint64_t allocatedBytes();
  static bool outOfMemory();
};
