// FModule: a module whose library hands out a plug-in factory through "GetPluginFactory".
#pragma once

#include "framework/runtime/FModuleBase.h"
#include "framework/runtime/FPluginFactory.h"

class FModule : public FModuleBase {
 public:
  CM_DECLARE_CLASS(FModule, FModuleBase)

  FModule();
  explicit FModule(const FPath& path);
  // The copy has the information but no factory (it is not loaded).
  FModule(const FModule& other);
  ~FModule() override;

  bool onLoaded() override;
  void onUnloading() override;

  // Loads first when there is no factory yet and `load` is set. No reference is added for the
  // caller: the module owns the factory until it unloads.
  IPluginFactory* getFactory(bool load);
  void setInfo(const PluginFactoryInfo& record);
  const PluginFactoryInfo& getInfo() const { return info; }

 private:
  PluginFactoryInfo info{};
  IPluginFactory* factory = nullptr;
};
