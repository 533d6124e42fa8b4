// FModuleBase: one shared library file that is loaded on demand, with a count of the live
// objects it made.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FPath;

class FModuleBase : public CmObject {
 public:
  CM_DECLARE_CLASS(FModuleBase, CmObject)

  FModuleBase() = default;
  // Keeps a clone of `path`.
  explicit FModuleBase(const FPath& path);
  // The copy gets its own path and is not loaded; sharing the handle would free it twice.
  FModuleBase(const FModuleBase& other);
  FModuleBase& operator=(const FModuleBase&) = delete;
  ~FModuleBase() override;

  // Equal to another module with an equal path; anything else only to itself.
  bool isEqual(const CmObject* other) const override;

  // Any thread: wrappers of the module's objects live wherever their users are. The count only
  // counts; nothing unloads the module when it reaches 0, and it may go below 0.
  virtual int32_t retainUse();
  // The new count, or 0 when it is not positive.
  virtual int32_t releaseUse();
  // The file name without extension; empty without a path.
  virtual void getName(CmStr& out) const;
  // Only an absolute native path loads. False, and unloaded again, when the file does not load or
  // `onLoaded` refuses it.
  virtual bool load();
  // Resets the use count too. A module that is not loaded is left alone.
  virtual void unload();
  virtual bool onLoaded() { return true; }
  virtual void onUnloading() {}

  // Null when not loaded or the library has no such entry.
  void* getProcAddress(const char* name) const;

  const FPath* getPath() const { return path; }
  bool isLoaded() const { return handle != nullptr; }
  int32_t getUseCount() const { return useCount.load(std::memory_order_acquire); }

 private:
  FPath* path = nullptr;
  void* handle = nullptr;
  std::atomic<int32_t> useCount{0};
};
