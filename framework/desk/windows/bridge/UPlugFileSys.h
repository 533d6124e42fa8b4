// UPlugFileSys: the files of a component's skin, read through the component while the skin
// builds its views. Only reading is offered; every path "exists" (the component decides when
// it is read).
#pragma once

#include <cstdint>

#include "framework/runtime/FFileSystem.h"
#include "framework/desk/windows/bridge/PluginControllerInterfaces.h"

class UPlugFileSys : public FFileSystem {
  CM_CLASS_NAME_OPERATIONS(UPlugFileSys, FFileSystem)
  CmObject* clone() const override { return new UPlugFileSys(*this); }

 public:
  // The largest file taken from a component.
  static constexpr int64_t kMaximumFileSize = int64_t{256} << 20;

  // Adopts the caller's reference.
  explicit UPlugFileSys(IPluginFileAccess* access);
  UPlugFileSys(const UPlugFileSys& other);
  ~UPlugFileSys() override;

  // Modes with any bit besides read (1) and share-read (4) give null, as do files the component
  // reports empty, larger than kMaximumFileSize, or fills short of what it reported.
  FStream* openStream(FPath& path, int32_t flags, int32_t* error) override;
  bool closeStream(FStream* stream) override;
  bool exists(FPath& path) override;
  int64_t getStreamSize(FStream* stream) override;
  int64_t getFileSize(FPath& path) override;

 private:
  // The reported size, or -1 when the component does not answer one.
  int64_t reportedSize(const char* name);

  IPluginFileAccess* fileAccess = nullptr;
};
