// VSTPluginApplication: the framework application of the instrument library, one per process,
// which knows the live plug-in instances so that framework work can give the host idle time.
#pragma once

#include <cstdint>

#include "framework/desk/plugin/UPluginApplication.h"
#include "framework/runtime/CmTArray.h"
#include "plugin/PluginApplication.h"

class AudioEffect;

class VSTPluginApplication : public UPluginApplication, public PluginInstanceList {
 public:
  CM_CLASS_NAME_OPERATIONS(VSTPluginApplication, UPluginApplication)

  // The product name of the edition (may be empty).
  explicit VSTPluginApplication(const char* productName);
  ~VSTPluginApplication() override;

  // The skin folder the instrument's own skin has in the skins folder beside the library.
  static constexpr const char* kSkinName = "Varnix";

  // The skins manager (the skins beside the library, the instrument's own as the default), then
  // the plug-in application's end of start-up.
  void startUp() override;
  // The host's idle (audioMasterIdle) through the first registered instance, and the host's
  // answer; nothing and 0 without one. The library's loops call it while they wait (the window
  // layer lends it their waits), so that a host on the same thread keeps its queue served.
  virtual intptr_t idleHost();
  // What a host that is quitting asks for in its idle answer: the running loops end as Escape
  // would end them (a dialog unanswered, a menu with no choice), and every new one at its first
  // wait while the host keeps asking.
  void endLoopsForTheHost();
  void registerPlugin(AudioEffect* plugin) override;
  void unregisterPlugin(AudioEffect* plugin) override;

  int32_t countPlugins() const { return plugins.count(); }
  AudioEffect* pluginAt(int32_t index) const { return *plugins.at(index); }

 private:
  CmTArray<AudioEffect*> plugins{0, 10};
};

// The library's application, from library initialisation to termination; null otherwise.
VSTPluginApplication* pluginApplication();
