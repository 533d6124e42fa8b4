// The agreed heap for memory that one module allocates and another frees, and
// the allocator classes that name it at run time.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"


struct IMemoryAllocator : public IUnknown {
  // {306627A6-94D0-4879-828E-0215647EA9A3}
  static constexpr GUID kInterfaceId{0x306627A6, 0x94D0, 0x4879, {0x82, 0x8E, 0x02, 0x15, 0x64, 0x7E, 0xA9, 0xA3}};

  virtual void* allocate(uint32_t size) = 0;
  virtual void* reallocate(void* block, uint32_t size) = 0;
  virtual void free(void* block) = 0;

 protected:
  ~IMemoryAllocator() = default;
};

// The process-wide allocator; valid from load to unload, never counted.
extern IMemoryAllocator* const defaultMemoryAllocator;

// What the id-creator list hands out for IID_IMemoryAllocator: the shared
// allocator itself, with no new reference.
IUnknown* createDefaultMemoryAllocator();

class FAllocator : public CmObject {
 public:
  CM_DECLARE_CLASS(FAllocator, CmObject)
};

class FSharedAllocator : public FAllocator {
 public:
  CM_DECLARE_CLASS(FSharedAllocator, FAllocator)
};

class FLockedAllocator : public FAllocator {
 public:
  CM_DECLARE_CLASS(FLockedAllocator, FAllocator)
};
