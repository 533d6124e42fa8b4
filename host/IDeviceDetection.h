// The faces of a device-detection component: the plug-in base every component module offers and
// the detection itself.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

inline constexpr GUID IID_IDeviceDetection = guidFromWords(0xCD115F16, 0xAD8243A5, 0xA355A7CB, 0xAFBD5D0C);
inline constexpr GUID IID_IPluginBase = guidFromWords(0x22888DDC, 0x156E45AE, 0x8358B348, 0x08190625);

// Initialised with the host's context before use, terminated after.
class IPluginBase : public IUnknown {
 public:
  virtual HRESULT initialize(IUnknown* context) = 0;
  virtual HRESULT terminate() = 0;

 protected:
  ~IPluginBase() = default;
};

struct DeviceDetectionInfo {
  const char* category = nullptr;
  const char* name = nullptr;
  const char* subCategory = nullptr;
};

class IDeviceDetection : public IUnknown {
 public:
  virtual HRESULT detect() = 0;
  virtual HRESULT getInformation(DeviceDetectionInfo* info) = 0;

 protected:
  ~IDeviceDetection() = default;
};
