// VSTPluginApplication: the framework application of the instrument library, one per process,
// which knows the live plug-in instances so that framework work can give the host idle time.
#pragma once

#include <cstdint>

#include "framework/desk/plugin/UPluginApplication.h"
#include "framework/runtime/CmTArray.h"

class AudioEffect;

class VSTPluginApplication : public UPluginApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(VSTPluginApplication, UPluginApplication)

  // The product name of the edition (may be empty).
  explicit VSTPluginApplication(const char* productName);
  ~VSTPluginApplication() override;

  // The host's idle (audioMasterIdle) through the first registered instance; nothing without one.
  virtual void idleHost();
  // Every instance registers at the end of its construction and unregisters while it is
  // destroyed. The list does not own them. User-interface thread only.
  virtual void registerPlugin(AudioEffect* plugin);
  virtual void unregisterPlugin(AudioEffect* plugin);

  int32_t countPlugins() const { return plugins.count(); }
  AudioEffect* pluginAt(int32_t index) const { return *plugins.at(index); }

 private:
  CmTArray<AudioEffect*> plugins{0, 10};
};
