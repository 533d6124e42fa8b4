// Stand-in until the loadable modules subsystem is built.
// FModuleBase: a loaded module whose use count keeps it loaded while objects it made live.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"

class FModuleBase : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FModuleBase, CmObject)

  FModuleBase() = default;
  FModuleBase(const FModuleBase&) : CmObject() {}

  // Any thread: wrappers of the module's objects are made and destroyed where their users are.
  virtual void retainUse() { useCount.fetch_add(1, std::memory_order_relaxed); }
  virtual void releaseUse() { useCount.fetch_sub(1, std::memory_order_acq_rel); }
  int32_t getUseCount() const { return useCount.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> useCount{0};
};
