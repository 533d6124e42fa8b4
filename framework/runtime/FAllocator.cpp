// The shared heap for memory crossing module borders and its allocator classes.
#include "framework/runtime/FAllocator.h"

#include <cstdlib>

namespace {

// One heap for all three operations, so a block may cross modules freely.
class DefaultMemoryAllocator final : public IMemoryAllocator {
 public:
  constexpr DefaultMemoryAllocator() = default;

  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_INVALIDARG;
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, kInterfaceId)) {
      addRef();
      *object = static_cast<IMemoryAllocator*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A static service: counting would let a careless module destroy it.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }

  void* allocate(uint32_t size) override { return std::malloc(size ? size : 1); }
  void* reallocate(void* block, uint32_t size) override { return std::realloc(block, size ? size : 1); }
  void free(void* block) override { std::free(block); }
};

constinit DefaultMemoryAllocator theAllocator;

// One instance of each class lives as long as the library.
FAllocator theFAllocator;
FSharedAllocator theSharedAllocator;
FLockedAllocator theLockedAllocator;

}  // namespace

IMemoryAllocator* const defaultMemoryAllocator = &theAllocator;

IUnknown* createDefaultMemoryAllocator() { return defaultMemoryAllocator; }

CM_DEFINE_CLASS(FAllocator, CmObject)
CM_DEFINE_CLASS(FSharedAllocator, FAllocator)
CM_DEFINE_CLASS(FLockedAllocator, FAllocator)
