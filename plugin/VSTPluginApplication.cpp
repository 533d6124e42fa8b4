// VSTPluginApplication: the process's application object and its list of live plug-in instances.
#include "plugin/VSTPluginApplication.h"

#include "plugin/AudioEffect.h"

VSTPluginApplication::VSTPluginApplication(const char* productName)
    : UPluginApplication(productName) {}

VSTPluginApplication::~VSTPluginApplication() = default;

void VSTPluginApplication::idleHost() {
  if (plugins.count() == 0) return;
  if (AudioEffect* first = *plugins.at(0)) first->masterIdle();
}

void VSTPluginApplication::registerPlugin(AudioEffect* plugin) {
  if (plugin) plugins.add(plugin);
}

void VSTPluginApplication::unregisterPlugin(AudioEffect* plugin) { plugins.remove(plugin); }
