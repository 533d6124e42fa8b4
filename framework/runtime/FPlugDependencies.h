// FPlugDependencies: change notification for objects known only by a COM-style interface
// pointer. Pointers that lead to a framework object go through FDependencies; others are
// keyed by their IUnknown identity. Not reference counted: addRef and release answer 1.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "framework/core/FLock.h"
#include "framework/core/InterfaceIds.h"
#include "framework/core/FUID.h"
#include "platform/com/ComTypes.h"

class CmObject;

// Implemented by observers. The sender is the observed object's key.
struct IPlugDependent : IUnknown {
  virtual void update(IUnknown* sender, int32_t code) = 0;

 protected:
  ~IPlugDependent() = default;
};

struct IPlugDependencies : IUnknown {
  virtual HRESULT addDependent(IUnknown* object, IPlugDependent* dependent) = 0;
  virtual HRESULT removeDependent(IUnknown* object, IPlugDependent* dependent) = 0;
  virtual HRESULT changed(IUnknown* object, int32_t code) = 0;
  virtual HRESULT deferChanged(IUnknown* object, int32_t code) = 0;

 protected:
  ~IPlugDependencies() = default;
};


class FPlugDependencies final : public IPlugDependencies {
 public:
  static constexpr int32_t kBucketCount = 16;

  // Made on first use.
  static FPlugDependencies* getInstance();
  // The service when it exists; null before the first getInstance and after shut-down.
  static FPlugDependencies* existing();
  // The shut-down step: destroys the service.
  static void destroyInstance();

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }

  HRESULT addDependent(IUnknown* object, IPlugDependent* dependent) override;
  HRESULT removeDependent(IUnknown* object, IPlugDependent* dependent) override;
  HRESULT changed(IUnknown* object, int32_t code) override;
  HRESULT deferChanged(IUnknown* object, int32_t code) override;

  // The framework object behind the pointer, or null.
  static CmObject* frameworkObjectOf(IUnknown* object);
  // The key: the framework object, else the IUnknown identity (no reference kept); 0 for
  // a pointer that answers neither.
  static uintptr_t identityOf(IUnknown* object);

  bool notify(uintptr_t key, int32_t code);
  bool hasDependents(uintptr_t key);
  void flush();
  int32_t pendingCount();

 private:
  FPlugDependencies() = default;
  ~FPlugDependencies() = default;

  struct Entry {
    uintptr_t key;
    IPlugDependent* dependent;
  };
  struct Pending {
    uintptr_t key;
    int32_t code;
    IUnknown* held;  // one reference per queued entry
  };
  static uint32_t bucketOf(uintptr_t key) { return static_cast<uint32_t>((key >> 8) & 0xF); }
  size_t firstIndexOf(const std::vector<Entry>& bucket, uintptr_t key) const;

  FLock lock{"FLock"};
  std::vector<Entry> buckets[kBucketCount];
  std::deque<Pending> pending;
  std::vector<std::vector<IPlugDependent*>*> running;  // snapshots of running notifications
};
