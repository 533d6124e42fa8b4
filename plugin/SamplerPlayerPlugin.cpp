// Stand-in until the instrument plug-in classes subsystem is built.
#include "plugin/SamplerPlayerPlugin.h"

#include <cstdio>
#include <cstring>

#include "plugin/PluginEntry.h"
#include "plugin/VSTPluginApplication.h"

SamplerPlayerPlugin::SamplerPlayerPlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 0) {
  initializeLibrary();
  setUniqueID(pluginUniqueId());
  setNumInputs(0);
  setNumOutputs(2);
  isSynth(true);
  canProcessReplacing(true);
  programsAreChunks(true);
  if (VSTPluginApplication* application = pluginApplication()) application->registerPlugin(this);
}

SamplerPlayerPlugin::~SamplerPlayerPlugin() {
  if (VSTPluginApplication* application = pluginApplication()) application->unregisterPlugin(this);
}

void SamplerPlayerPlugin::processReplacing(float**, float** outputs, int32_t sampleFrames) {
  if (!outputs || sampleFrames <= 0) return;
  for (int32_t i = 0; i < cEffect.numOutputs; ++i)
    if (outputs[i]) std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
}

bool SamplerPlayerPlugin::getEffectName(char* text) {
  std::snprintf(text, kVstMaxEffectNameLen, "%s", effectName());
  return true;
}

bool SamplerPlayerPlugin::getProductString(char* text) {
  std::snprintf(text, kVstMaxProductStrLen, "%s", productName());
  return true;
}
