// The records and COM-style interfaces a loadable module's plug-in factory exchanges with the
// framework. Header-only and free of framework classes, so a module can be built from it alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

// Texts are zero-terminated and padded with zeros.
struct PluginFactoryInfo {
  // Bit 0: the classes may change between loads, so their information is never cached.
  static constexpr uint32_t kClassesUnstable = 1;

  char vendor[64];
  char url[256];
  char email[128];
  uint32_t flags;
};
static_assert(sizeof(PluginFactoryInfo) == 452);
static_assert(offsetof(PluginFactoryInfo, url) == 64 && offsetof(PluginFactoryInfo, email) == 320 &&
              offsetof(PluginFactoryInfo, flags) == 448);

struct PluginClassInfo {
  static constexpr int32_t kManyInstances = 0x7FFFFFFF;

  uint8_t cid[16];  // the id bytes in FUID order
  int32_t cardinality;  // 1: at most one instance
  char category[32];
  char name[64];
};
static_assert(sizeof(PluginClassInfo) == 116);
static_assert(offsetof(PluginClassInfo, cardinality) == 16 && offsetof(PluginClassInfo, category) == 20 &&
              offsetof(PluginClassInfo, name) == 52);

// The plain record extended in place: a record filled through the plain operation is all zero
// past its first 116 bytes.
struct PluginClassInfoEx {
  uint8_t cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t classFlags;
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];

  PluginClassInfo* plain() { return reinterpret_cast<PluginClassInfo*>(this); }
  const PluginClassInfo* plain() const { return reinterpret_cast<const PluginClassInfo*>(this); }
};
static_assert(sizeof(PluginClassInfoEx) == 440);
static_assert(offsetof(PluginClassInfoEx, classFlags) == 116 && offsetof(PluginClassInfoEx, subCategories) == 120 &&
              offsetof(PluginClassInfoEx, vendor) == 248 && offsetof(PluginClassInfoEx, version) == 312 &&
              offsetof(PluginClassInfoEx, sdkVersion) == 376);
static_assert(offsetof(PluginClassInfoEx, name) == offsetof(PluginClassInfo, name));

// Result 0 means done. `createInstance` hands out the asked interface with one reference.
struct IPluginFactory : public IUnknown {
  static constexpr const GUID& kInterfaceId = IID_IPluginFactory;

  virtual HRESULT getFactoryInfo(PluginFactoryInfo* info) = 0;
  virtual int32_t countClasses() = 0;
  virtual HRESULT getClassInfoAt(int32_t index, PluginClassInfo* info) = 0;
  virtual HRESULT createInstance(const uint8_t* cid, const uint8_t* iid, void** object) = 0;

 protected:
  ~IPluginFactory() = default;
};

struct IPluginFactory2 : public IPluginFactory {
  static constexpr const GUID& kInterfaceId = IID_IPluginFactory2;

  virtual HRESULT getClassInfoExAt(int32_t index, PluginClassInfoEx* info) = 0;

 protected:
  ~IPluginFactory2() = default;
};

// The module's exported entry: no arguments, the factory with one reference for the caller.
using GetPluginFactoryProc = IPluginFactory* (*)();
inline constexpr const char* kPluginFactoryEntryName = "GetPluginFactory";
