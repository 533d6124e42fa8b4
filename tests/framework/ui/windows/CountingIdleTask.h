// CountingIdleTask: an idle task from outside the framework that counts its runs (from any
// thread's point of view) and may do one more thing on each.
#pragma once

#include <atomic>
#include <functional>

#include "framework/ui/windows/controller/IController.h"

class CountingIdleTask final : public IIdleTask {
 public:
  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  void onIdleTask() override {
    runs.fetch_add(1);
    if (onRun) onRun();
  }
  std::atomic<int> runs{0};
  std::function<void()> onRun;
};
