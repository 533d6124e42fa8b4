// FDependencies: the process-wide observer registry behind CmObject's dependents
// operations. Links are kept here, keyed by the observed object's full address; no
// reference is held on either side, so whoever registers a dependent removes it before
// either object dies. No dependent or `updated` hook is ever called with the lock held.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FLock.h"

class FDependencies : public CmObject {
 public:
  CM_DECLARE_CLASS(FDependencies, CmObject)

  static constexpr int32_t kBucketCount = 256;

  // The one manager that receives the calls; null once unloading began.
  static FDependencies* instance;

  FDependencies();
  FDependencies(const FDependencies& other);
  ~FDependencies() override;

  using CmObject::addDependent;
  using CmObject::changed;
  using CmObject::removeDependent;

  bool addDependent(CmObject* object, CmObject* dependent);
  // A dependent that hears the object's deferred changes at once, on the changing thread, while
  // its other dependents still get them from the queue; for a follower that must never see the
  // object stale between a change and the next delivery. `removeDependent` ends it as any other.
  bool addImmediateDependent(CmObject* object, CmObject* dependent);
  // The same through the installed manager; a hub that is not the manager's (a test's recorder)
  // gets an ordinary `addDependent`.
  static void followAtOnce(CmObject* object, CmObject* dependent);
  // Either may be null: a null object removes the dependent everywhere, a null dependent
  // removes all of the object's dependents.
  bool removeDependent(CmObject* object, CmObject* dependent);
  // True when at least one dependent was called.
  bool changed(CmObject* object, int32_t code);
  // Queues one entry per object and code; an object nobody observes gets `updated` at once.
  void deferChanged(CmObject* object, int32_t code);
  // The manager itself defers nothing.
  void deferChanged(int32_t code) override { (void)code; }
  // Null delivers the whole queue.
  void flushDeferredChanges(CmObject* object = nullptr);
  void removePendingFor(CmObject* object);

  int32_t pendingCount();
  bool hasDependents(CmObject* object);

 private:
  struct Entry {
    uintptr_t object;
    CmObject* dependent;
    bool immediate = false;
  };
  // Which of an object's dependents one delivery calls.
  enum class Reach { kAll, kQueued, kImmediate };
  struct Pending {
    CmObject* object;
    int32_t code;
  };
  struct DeliveryRecord;
  // The face the root object forwards to.
  struct Hub final : IDependencyHub {
    FDependencies* owner;
    explicit Hub(FDependencies* manager) : owner(manager) {}
    void addDependent(CmObject* object, CmObject* dependent) override { owner->addDependent(object, dependent); }
    void removeDependent(CmObject* object, CmObject* dependent) override {
      owner->removeDependent(object, dependent);
    }
    void notify(CmObject* object, int32_t code) override { owner->changed(object, code); }
    void defer(CmObject* object, int32_t code) override { owner->deferChanged(object, code); }
  };

  enum class Install { kYes };
  explicit FDependencies(Install);
  friend struct FDependenciesStatic;

  static uint32_t bucketOf(uintptr_t object) { return static_cast<uint32_t>((object >> 12) & 0xFF); }
  // First index of the object's run in its bucket, or the bucket's size. Caller holds the lock.
  size_t firstIndexOf(const std::vector<Entry>& bucket, uintptr_t object) const;
  bool hasEntryLocked(uintptr_t object) const;
  bool isBeingDeliveredLocked(CmObject* object) const;
  bool link(CmObject* object, CmObject* dependent, bool immediate);
  // Calls the dependents the reach names; answers how many were called.
  int32_t deliver(CmObject* object, int32_t code, Reach reach);
  void removePendingLocked(CmObject* object);
  // The part of a removal done under the lock: the links, the running snapshots, the queue.
  bool unlinkDependent(CmObject* object, CmObject* dependent);
  // Delivers a taken entry, or answers false when its object is being notified right now.
  bool deliverOrPostpone(const Pending& entry, std::vector<Pending>& postponed, bool beingDelivered);

  FLock lock{"FLock"};
  std::vector<Entry> buckets[kBucketCount];
  std::deque<Pending> pending;
  std::vector<DeliveryRecord*> deliveryStack;
  Hub hub{this};
  bool installed = false;
};
