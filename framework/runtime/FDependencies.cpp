// The observer registry: links, change notification and the deferred-change queue.
#include "framework/runtime/FDependencies.h"

#include <algorithm>
#include <thread>

#include "framework/runtime/FPlugDependencies.h"

// Keeps the links from observed objects to their dependents and carries change codes along them,
// either at once through `changed` or later through the queue that `deferChanged` fills and
// `flushDeferredChanges` empties. Both ways end in `deliver`, which copies the wanted dependents
// into a record on its own stack, lists that record in `deliveryStack` and calls them one by one
// with the lock released. One lock guards links, queue and records. Removal uses the records to
// blank out dependents not yet called and to wait for one being called on another thread.
CM_DEFINE_CLASS(FDependencies, CmObject)

FDependencies* FDependencies::instance = nullptr;

// The snapshot of one running notification. A small inline buffer serves the usual case
// without allocation; larger runs use the heap, so no dependent is ever skipped.
struct FDependencies::DeliveryRecord {
  static constexpr size_t kInline = 32;
  CmObject* object = nullptr;
  CmObject* inlineSlots[kInline] = {};
  std::vector<CmObject*> heapSlots;
  // Points into this very record unless `fill` switches to the heap, so a copied record would
  // point at the slots of the other one.
  CmObject** slots = inlineSlots;
  size_t count = 0;
  // The dependent whose update runs right now, so a removal on another thread can wait it out.
  CmObject* calling = nullptr;
  std::thread::id thread = std::this_thread::get_id();

  // Counts the matching entries before storing any, so the buffer is chosen once: 32 still fit
  // inline, 33 go to the heap. `first` must be the start of the key's run, because the scan stops
  // at the first entry with another key.
  void fill(const std::vector<Entry>& bucket, size_t first, uintptr_t key, Reach reach) {
    auto reached = [reach](const Entry& e) {
      return reach == Reach::kAll || e.immediate == (reach == Reach::kImmediate);
    };
    size_t last = first;
    size_t wanted = 0;
    for (; last < bucket.size() && bucket[last].object == key; ++last)
      if (reached(bucket[last])) ++wanted;
    if (wanted > kInline) {
      heapSlots.resize(wanted);
      slots = heapSlots.data();
    }
    count = 0;
    for (size_t i = first; i < last; ++i)
      if (reached(bucket[i])) slots[count++] = bucket[i].dependent;
  }
};

// The static manager, built at load and installed as the root object's hub.
struct FDependenciesStatic {
  // The installing constructor is private; this struct reaches it as a friend.
  FDependencies manager{FDependencies::Install::kYes};
};
namespace {
FDependenciesStatic staticManager;
}

FDependencies::FDependencies() = default;

FDependencies::FDependencies(Install) : installed(true) {
  instance = this;
  setDependencyHub(&hub);
}

// Copies links and queue only. `deliveryStack` stays empty, since its records belong to calls
// running on the source, and `installed` stays false, so destroying the copy leaves the root
// object's hub alone.
FDependencies::FDependencies(const FDependencies& other) : CmObject(other) {
  FDependencies& source = const_cast<FDependencies&>(other);
  FScopedLock hold(source.lock);
  for (int32_t i = 0; i < kBucketCount; ++i) buckets[i] = other.buckets[i];
  pending = other.pending;
}

// Clears the global pointers only while they still name this manager, so a hub installed later by
// someone else survives.
FDependencies::~FDependencies() {
  if (instance == this) instance = nullptr;
  if (installed && getDependencyHub() == &hub) setDependencyHub(nullptr);
}

// Relies on each bucket being sorted by object address, which `link` maintains. The bucket's size
// as the answer lets callers start their run loops there and simply do nothing.
size_t FDependencies::firstIndexOf(const std::vector<Entry>& bucket, uintptr_t object) const {
  auto it = std::lower_bound(bucket.begin(), bucket.end(), object,
                             [](const Entry& e, uintptr_t key) { return e.object < key; });
  if (it == bucket.end() || it->object != object) return bucket.size();
  return static_cast<size_t>(it - bucket.begin());
}

bool FDependencies::hasEntryLocked(uintptr_t object) const {
  const auto& bucket = buckets[bucketOf(object)];
  return firstIndexOf(bucket, object) < bucket.size();
}

// Looks at the deliveries of all threads, not just the calling one.
bool FDependencies::isBeingDeliveredLocked(CmObject* object) const {
  for (const DeliveryRecord* record : deliveryStack)
    if (record->object == object) return true;
  return false;
}

bool FDependencies::addDependent(CmObject* object, CmObject* dependent) { return link(object, dependent, false); }

bool FDependencies::addImmediateDependent(CmObject* object, CmObject* dependent) {
  return link(object, dependent, true);
}

void FDependencies::followAtOnce(CmObject* object, CmObject* dependent) {
  if (!object) return;
  // With another hub in place the link has to go through the object, or that hub would not learn
  // of it.
  FDependencies* manager = instance;
  if (manager && getDependencyHub() == &manager->hub)
    manager->addImmediateDependent(object, dependent);
  else
    object->addDependent(dependent);
}

// Duplicates are not filtered: a dependent linked twice is called twice per change, and one
// removal ends both links.
bool FDependencies::link(CmObject* object, CmObject* dependent, bool immediate) {
  if (!object || !dependent) return false;
  const auto key = reinterpret_cast<uintptr_t>(object);
  FScopedLock hold(lock);
  auto& bucket = buckets[bucketOf(key)];
  // Inserting behind the object's existing run keeps the bucket sorted and makes dependents hear a
  // change in the order they were linked. The bucket comes from address bits 12 to 19, so
  // 0x12345678 goes to bucket 0x45.
  auto it = std::upper_bound(bucket.begin(), bucket.end(), key,
                             [](uintptr_t k, const Entry& e) { return k < e.object; });
  bucket.insert(it, Entry{key, dependent, immediate});
  return true;
}

bool FDependencies::removeDependent(CmObject* object, CmObject* dependent) {
  if (!object && !dependent) return false;
  // Unlinking has to come before the wait: once the links and slots are gone no new call to the
  // dependent can begin, so only a call already running is left to wait for.
  const bool removed = unlinkDependent(object, dependent);
  // A dependent is usually destroyed right after it is removed: until an update already running
  // on another thread has returned, it must stay alive. An update on this thread is left to
  // finish by itself (a dependent may remove itself from inside its own update).
  if (dependent) {
    const auto self = std::this_thread::get_id();
    for (;;) {
      {
        // The lock is taken anew for each look, because the delivering thread needs it to move
        // `calling` on.
        FScopedLock hold(lock);
        const bool busy = std::any_of(deliveryStack.begin(), deliveryStack.end(), [&](const DeliveryRecord* r) {
          return r->calling == dependent && r->thread != self && (!object || r->object == object);
        });
        if (!busy) break;
      }
      std::this_thread::yield();
    }
  }
  return removed;
}

bool FDependencies::unlinkDependent(CmObject* object, CmObject* dependent) {
  FScopedLock hold(lock);
  // Deliveries already under way work from snapshots, so erasing the links alone would not stop
  // them from calling the dependent.
  if (dependent) {
    for (DeliveryRecord* record : deliveryStack) {
      if (object && record->object != object) continue;
      for (size_t i = 0; i < record->count; ++i)
        if (record->slots[i] == dependent) record->slots[i] = nullptr;
    }
  }
  if (!object) {
    for (auto& bucket : buckets)
      bucket.erase(std::remove_if(bucket.begin(), bucket.end(),
                                  [&](const Entry& e) { return e.dependent == dependent; }),
                   bucket.end());
    return true;
  }
  const auto key = reinterpret_cast<uintptr_t>(object);
  auto& bucket = buckets[bucketOf(key)];
  const size_t first = firstIndexOf(bucket, key);
  size_t last = first;
  while (last < bucket.size() && bucket[last].object == key) ++last;
  if (!dependent) {
    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(first), bucket.begin() + static_cast<std::ptrdiff_t>(last));
    removePendingLocked(object);
    return true;
  }
  // Moves the entries to keep to the front of the run, in order. For a run A, B, A with A removed,
  // B stays and the two slots from `runEnd` to `last` are erased. Nothing outside the run is
  // touched until that erase.
  auto runEnd = std::remove_if(bucket.begin() + static_cast<std::ptrdiff_t>(first),
                               bucket.begin() + static_cast<std::ptrdiff_t>(last),
                               [&](const Entry& e) { return e.dependent == dependent; });
  // Queued changes wait only for the dependents that hear them from the queue.
  const bool othersRemain = std::any_of(bucket.begin() + static_cast<std::ptrdiff_t>(first), runEnd,
                                        [](const Entry& e) { return !e.immediate; });
  bucket.erase(runEnd, bucket.begin() + static_cast<std::ptrdiff_t>(last));
  if (!othersRemain) removePendingLocked(object);
  return true;
}

void FDependencies::removePendingLocked(CmObject* object) {
  pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.object == object; }),
                pending.end());
}

void FDependencies::removePendingFor(CmObject* object) {
  if (!object) return;
  FScopedLock hold(lock);
  removePendingLocked(object);
}

// Bypasses the queue: queued and immediate dependents alike are called before this returns, and
// entries already pending for the object stay pending.
bool FDependencies::changed(CmObject* object, int32_t code) {
  if (!object) return false;
  int32_t called = deliver(object, code, Reach::kAll);
  if (FPlugDependencies* plug = FPlugDependencies::existing())
    if (plug->notify(reinterpret_cast<uintptr_t>(object), code)) ++called;
  return called > 0;
}

int32_t FDependencies::deliver(CmObject* object, int32_t code, Reach reach) {
  const auto key = reinterpret_cast<uintptr_t>(object);
  DeliveryRecord record;
  record.object = object;
  {
    FScopedLock hold(lock);
    const auto& bucket = buckets[bucketOf(key)];
    const size_t first = firstIndexOf(bucket, key);
    if (first < bucket.size()) record.fill(bucket, first, key, reach);
    // Publishes the address of a local, which lets removals reach the snapshot; the record must
    // therefore be taken out again before this method returns. A dependent linked from here on
    // hears only the next change.
    if (record.count > 0) deliveryStack.push_back(&record);
  }
  int32_t called = 0;
  for (size_t i = 0; i < record.count; ++i) {
    CmObject* dependent;
    {
      // Reading the slot and setting `calling` form one step under the lock. A removal either
      // clears the slot first, and the dependent is skipped, or comes later, sees `calling` and
      // waits.
      FScopedLock hold(lock);  // a removal on another thread clears the slot under this lock
      dependent = record.slots[i];
      record.calling = dependent;
    }
    if (!dependent) continue;
    dependent->update(object, code);
    ++called;
  }
  if (record.count > 0) {
    FScopedLock hold(lock);
    record.calling = nullptr;
    // Another thread may have pushed its record after this one, so the record is searched for
    // rather than popped. `std::next(it).base()` turns the reverse iterator into a forward one to
    // the same element.
    auto it = std::find(deliveryStack.rbegin(), deliveryStack.rend(), &record);
    if (it != deliveryStack.rend()) deliveryStack.erase(std::next(it).base());
  }
  return called;
}

void FDependencies::deferChanged(CmObject* object, int32_t code) {
  if (!object || object == this) return;
  const auto key = reinterpret_cast<uintptr_t>(object);
  bool queued = false;
  bool immediate = false;
  {
    FScopedLock hold(lock);
    const auto& bucket = buckets[bucketOf(key)];
    bool waiting = false;
    // One pass finds out whether the object has immediate dependents, waiting ones or both; with
    // no links the loop starts at the bucket's end and does nothing.
    for (size_t i = firstIndexOf(bucket, key); i < bucket.size() && bucket[i].object == key; ++i)
      (bucket[i].immediate ? immediate : waiting) = true;
    FPlugDependencies* plug = FPlugDependencies::existing();
    if (waiting || (plug && plug->hasDependents(key))) {
      queued = true;
      // Codes 1, 1, 2 for one object leave two entries, and the repeated 1 keeps its earlier place
      // in the queue.
      bool already = false;
      for (const Pending& p : pending)
        if (p.object == object && p.code == code) already = true;
      if (!already) pending.push_back(Pending{object, code});
    }
  }
  if (immediate) deliver(object, code, Reach::kImmediate);
  // A queued change gets its `updated` when it is delivered.
  if (!queued) object->updated();
}

// `beingDelivered` was determined under the lock when the entry was taken. `updated` follows only
// if somebody was really called, and after all of them.
bool FDependencies::deliverOrPostpone(const Pending& entry, std::vector<Pending>& postponed, bool beingDelivered) {
  if (beingDelivered) {
    postponed.push_back(entry);
    return false;
  }
  // The immediate dependents heard this change when it was made.
  int32_t called = deliver(entry.object, entry.code, Reach::kQueued);
  if (FPlugDependencies* plug = FPlugDependencies::existing())
    if (plug->notify(reinterpret_cast<uintptr_t>(entry.object), entry.code)) ++called;
  if (called > 0) entry.object->updated();
  return true;
}

// Takes one entry at a time and looks at the queue afresh, so changes deferred by an update are
// delivered in the same run and entries removed meanwhile are not.
void FDependencies::flushDeferredChanges(CmObject* object) {
  std::vector<Pending> postponed;
  for (;;) {
    Pending entry{nullptr, 0};
    bool busy = false;
    {
      FScopedLock hold(lock);
      auto it = pending.begin();
      if (object)
        while (it != pending.end() && it->object != object) ++it;
      if (it == pending.end()) break;
      entry = *it;
      // Taken out before delivery, so a nested flush or one on another thread cannot deliver the
      // same entry again.
      pending.erase(it);
      busy = isBeingDeliveredLocked(entry.object);
    }
    deliverOrPostpone(entry, postponed, busy);
  }
  // The plug-in side is flushed only with the whole queue, not for a single object.
  if (!object)
    if (FPlugDependencies* plug = FPlugDependencies::existing()) plug->flush();
  // Put back only after the loop; returned earlier, an entry whose object is still being notified
  // would be taken again and again. It waits for a later flush, behind whatever was queued
  // meanwhile.
  if (!postponed.empty()) {
    FScopedLock hold(lock);
    pending.insert(pending.end(), postponed.begin(), postponed.end());
  }
}

int32_t FDependencies::pendingCount() {
  FScopedLock hold(lock);
  return static_cast<int32_t>(pending.size());
}

// Immediate dependents count too; those kept by `FPlugDependencies` do not.
bool FDependencies::hasDependents(CmObject* object) {
  FScopedLock hold(lock);
  return object && hasEntryLocked(reinterpret_cast<uintptr_t>(object));
}
