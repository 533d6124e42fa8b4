// Change notification for objects known only by an interface pointer.
#include "framework/runtime/FPlugDependencies.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "framework/core/CmObject.h"
#include "framework/runtime/FDependencies.h"

namespace {
// Delivers change notifications for objects known by an interface pointer. identityOf turns a
// pointer into a key, and sorted buckets map that key to its dependents. For framework objects,
// changed and deferChanged hand over to the framework's own mechanism; for others, changed runs
// notify at once and deferChanged queues the change until flush. One lock guards the buckets, the
// queue and the list of running snapshots, and it is dropped before update or release is called on
// an outside object, so those calls can come back into the service.
std::atomic<FPlugDependencies*> service{nullptr};
std::mutex serviceLock;
constexpr GUID kZeroId{};
}  // namespace

FPlugDependencies* FPlugDependencies::getInstance() {
  std::lock_guard<std::mutex> hold(serviceLock);
  FPlugDependencies* existingService = service.load();
  if (!existingService) {
    existingService = new FPlugDependencies;
    service.store(existingService);
  }
  return existingService;
}

// Reads the pointer without serviceLock, so asking whether the service exists neither waits nor
// creates it; the acquire load pairs with the store in getInstance, which makes the finished
// object visible.
FPlugDependencies* FPlugDependencies::existing() { return service.load(std::memory_order_acquire); }

void FPlugDependencies::destroyInstance() {
  std::lock_guard<std::mutex> hold(serviceLock);
  // The pointer is cleared before the delete runs, so existing() answers null while the destructor
  // is at work.
  delete service.exchange(nullptr);
}

HRESULT FPlugDependencies::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPlugDependencies)) {
    *object = static_cast<IPlugDependencies*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

CmObject* FPlugDependencies::frameworkObjectOf(IUnknown* object) {
  if (!object) return nullptr;
  void* behind = nullptr;
  // The answer is not released here, so it is handled as a borrowed pointer. It counts as a
  // framework object only after isKindOf confirms it.
  if (object->queryInterface(kZeroId, &behind) == S_OK && behind) {
    auto* framework = static_cast<CmObject*>(behind);
    if (framework->isKindOf("CmObject")) return framework;
  }
  return nullptr;
}

uintptr_t FPlugDependencies::identityOf(IUnknown* object) {
  if (!object) return 0;
  if (CmObject* framework = frameworkObjectOf(object)) return reinterpret_cast<uintptr_t>(framework);
  void* identity = nullptr;
  // Under COM rules an object gives the same IUnknown pointer whichever of its interfaces is
  // asked, so two different interface pointers to one object yield one key. The reference is
  // returned at once, so a key does not keep its object alive.
  if (object->queryInterface(IID_IUnknown, &identity) != S_OK || !identity) return 0;
  static_cast<IUnknown*>(identity)->release();
  return reinterpret_cast<uintptr_t>(identity);
}

size_t FPlugDependencies::firstIndexOf(const std::vector<Entry>& bucket, uintptr_t key) const {
  // Buckets stay sorted by key, so a binary search finds the first entry of a run of equal keys.
  // An absent key yields bucket.size(), which callers test for or use as a loop bound.
  auto it = std::lower_bound(bucket.begin(), bucket.end(), key,
                             [](const Entry& e, uintptr_t k) { return e.key < k; });
  if (it == bucket.end() || it->key != key) return bucket.size();
  return static_cast<size_t>(it - bucket.begin());
}

HRESULT FPlugDependencies::addDependent(IUnknown* object, IPlugDependent* dependent) {
  const uintptr_t key = identityOf(object);
  if (!key || !dependent) return S_FALSE;
  FScopedLock hold(lock);
  // Bits 8 to 11 of the key select the bucket: key 0x12340 shifted right by 8 is 0x123, and its
  // low four bits give bucket 3.
  auto& bucket = buckets[bucketOf(key)];
  // upper_bound places the new entry behind those with the same key, so dependents are notified in
  // the order they were added. Duplicates are not filtered: a dependent added twice is called
  // twice.
  auto it = std::upper_bound(bucket.begin(), bucket.end(), key,
                             [](uintptr_t k, const Entry& e) { return k < e.key; });
  bucket.insert(it, Entry{key, dependent});
  return S_OK;
}

HRESULT FPlugDependencies::removeDependent(IUnknown* object, IPlugDependent* dependent) {
  const uintptr_t key = identityOf(object);
  if (!key) return S_FALSE;
  std::vector<IUnknown*> toRelease;
  {
    FScopedLock hold(lock);
    // A running notification skips a dependent removed meanwhile.
    for (auto* snapshot : running)
      std::replace(snapshot->begin(), snapshot->end(), dependent, static_cast<IPlugDependent*>(nullptr));
    auto& bucket = buckets[bucketOf(key)];
    size_t first = firstIndexOf(bucket, key);
    for (size_t i = first; i < bucket.size() && bucket[i].key == key; ++i) {
      if (bucket[i].dependent == dependent) {
        // One matching registration is erased per call, so a dependent added twice needs two
        // removals.
        bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    first = firstIndexOf(bucket, key);
    // With the last dependent of this key gone, its queued changes have no receiver. They are
    // dropped here, and their references are collected for release after the lock is given up.
    if (first == bucket.size()) {
      for (auto it = pending.begin(); it != pending.end();) {
        if (it->key == key) {
          toRelease.push_back(it->held);
          it = pending.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (IUnknown* held : toRelease) held->release();
  return S_OK;
}

HRESULT FPlugDependencies::changed(IUnknown* object, int32_t code) {
  if (CmObject* framework = frameworkObjectOf(object)) {
    framework->changed(code);
    return S_OK;
  }
  const uintptr_t key = identityOf(object);
  if (!key) return S_FALSE;
  notify(key, code);
  return S_OK;
}

HRESULT FPlugDependencies::deferChanged(IUnknown* object, int32_t code) {
  if (CmObject* framework = frameworkObjectOf(object)) {
    if (FDependencies::instance) FDependencies::instance->deferChanged(framework, code);
    return S_OK;
  }
  const uintptr_t key = identityOf(object);
  if (!key) return S_FALSE;
  FScopedLock hold(lock);
  const auto& bucket = buckets[bucketOf(key)];
  // A change without dependents is not queued but still answers S_OK. A repeated key and code pair
  // is merged with the one already waiting.
  if (firstIndexOf(bucket, key) == bucket.size()) return S_OK;
  for (const Pending& p : pending)
    if (p.key == key && p.code == code) return S_OK;
  // The queued reference keeps the object alive, so its address cannot pass to a new object while
  // the key waits.
  object->addRef();
  pending.push_back(Pending{key, code, object});
  return S_OK;
}

bool FPlugDependencies::notify(uintptr_t key, int32_t code) {
  if (!key) return false;
  std::vector<IPlugDependent*> snapshot;
  {
    FScopedLock hold(lock);
    const auto& bucket = buckets[bucketOf(key)];
    for (size_t i = firstIndexOf(bucket, key); i < bucket.size() && bucket[i].key == key; ++i)
      snapshot.push_back(bucket[i].dependent);
    if (snapshot.empty()) return false;
    // Registering the snapshot lets removeDependent blank slots in it during the loop. It lives on
    // this stack frame, so it must leave running before the function returns.
    running.push_back(&snapshot);
  }
  bool called = false;
  for (size_t i = 0; i < snapshot.size(); ++i) {
    IPlugDependent* dependent;
    {
      // Each slot is read under the lock because removeDependent may write to it from inside an
      // earlier update or from another thread.
      FScopedLock hold(lock);
      dependent = snapshot[i];
    }
    if (!dependent) continue;
    dependent->update(reinterpret_cast<IUnknown*>(key), code);
    called = true;
  }
  FScopedLock hold(lock);
  running.erase(std::find(running.begin(), running.end(), &snapshot));
  return called;
}

bool FPlugDependencies::hasDependents(uintptr_t key) {
  FScopedLock hold(lock);
  const auto& bucket = buckets[bucketOf(key)];
  return firstIndexOf(bucket, key) < bucket.size();
}

void FPlugDependencies::flush() {
  for (;;) {
    Pending entry{0, 0, nullptr};
    {
      FScopedLock hold(lock);
      if (pending.empty()) return;
      // The entry leaves the queue before its dependents run, so an update that defers the same
      // change again queues a new entry. This loop handles that one too, and ends once the queue
      // is empty.
      entry = pending.front();
      pending.pop_front();
    }
    notify(entry.key, entry.code);
    entry.held->release();
  }
}

int32_t FPlugDependencies::pendingCount() {
  FScopedLock hold(lock);
  return static_cast<int32_t>(pending.size());
}
