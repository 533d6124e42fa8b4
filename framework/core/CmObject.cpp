// The root object's shared operations.
#include "framework/core/CmObject.h"

#include <cstdint>

// Implements the root object's default behaviour: interface lookup, ordering and hashing by
// address, atomic reference counting and change notification. Dependency calls go through one
// process-wide hub pointer, read afresh on each call, and adding or removing dependents does
// nothing while it is null. Counting and serials are atomic, and the last release deletes the
// object.
constinit ClassInfo CmObject::classInfo{"CmObject", nullptr, &cm::createInstance<CmObject>,
                                        static_cast<uint16_t>(sizeof(CmObject)), 0};
namespace {
[[maybe_unused]] const ClassInfo* const cmEnrolled_CmObject = ClassInfo::enroll(&CmObject::classInfo);

std::atomic<IDependencyHub*> dependencyHub{nullptr};

bool isZeroId(const GUID& iid) {
  const auto* b = reinterpret_cast<const uint8_t*>(&iid);
  for (size_t i = 0; i < sizeof(GUID); ++i)
    if (b[i]) return false;
  return true;
}
}  // namespace

IDependencyHub* getDependencyHub() { return dependencyHub.load(std::memory_order_acquire); }
void setDependencyHub(IDependencyHub* hub) { dependencyHub.store(hub, std::memory_order_release); }

HRESULT CmObject::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  // The caller must not release this pointer, since no reference was added for it.
  if (isZeroId(iid)) {
    *object = this;  // the object behind any interface, without a new reference
    return S_OK;
  }
  if (isEqualGUID(iid, IID_IUnknown)) {
    addRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

int32_t CmObject::compare(const CmObject* other) const {
  const auto self = reinterpret_cast<uintptr_t>(this);
  const auto them = reinterpret_cast<uintptr_t>(other);
  if (self == them) return 0;
  // Null is address 0, so it orders below every object: compare(nullptr) gives 1.
  return them < self ? 1 : -1;
}

uint32_t CmObject::hash(uint32_t buckets) const {
  // buckets must not be 0. Address 0x1230 with 10 buckets: 0x123 is 291, giving bucket 1.
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(this) >> 4) % buckets);
}

uint32_t CmObject::nextSerial() noexcept {
  static std::atomic<uint32_t> made{0};
  return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CmObject::incrementRefCount() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t CmObject::decrementRefCount() {
  // Acquire-release ordering makes other threads' writes before their releases visible to the
  // thread that deletes.
  const int32_t old = refCount.fetch_sub(1, std::memory_order_acq_rel);
  if (old == 1) {
    delete this;
    return 0;
  }
  // Computed from the old value because another thread may already have deleted the object.
  return old - 1;
}

void CmObject::addDependent(CmObject* dependent) {
  if (IDependencyHub* hub = getDependencyHub()) hub->addDependent(this, dependent);
}

void CmObject::removeDependent(CmObject* dependent) {
  if (IDependencyHub* hub = getDependencyHub()) hub->removeDependent(this, dependent);
}

void CmObject::changed(int32_t code) {
  if (IDependencyHub* hub = getDependencyHub()) hub->notify(this, code);
  updated();
}

void CmObject::deferChanged(int32_t code) {
  if (IDependencyHub* hub = getDependencyHub()) {
    // With a hub, updated() is not called here, unlike in changed().
    hub->defer(this, code);
    return;
  }
  updated();
}
