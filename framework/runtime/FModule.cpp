// Modules that hand out a plug-in factory: loading the entry and asking the factory.
#include "framework/runtime/FModule.h"

#include <cstring>

CM_DEFINE_CLASS(FModule, FModuleBase)

FModule::FModule() = default;

FModule::FModule(const FPath& path) : FModuleBase(path) {}

FModule::FModule(const FModule& other) : FModuleBase(other), info(other.info) {}

// The factory must go before the base frees the library that holds its code.
FModule::~FModule() { unload(); }

bool FModule::onLoaded() {
  void* entry = getProcAddress(kPluginFactoryEntryName);
  if (!entry) return false;
  factory = reinterpret_cast<GetPluginFactoryProc>(entry)();
  return factory != nullptr;
}

void FModule::onUnloading() {
  if (!factory) return;
  factory->release();
  factory = nullptr;
}

IPluginFactory* FModule::getFactory(bool loadIfNeeded) {
  if (!factory && loadIfNeeded) load();
  return factory;
}

void FModule::setInfo(const PluginFactoryInfo& record) { std::memcpy(&info, &record, sizeof info); }
