// Stand-in until the instrument plug-in classes subsystem is built.
#include "plugin/SamplerPlayerPlugin.h"

#include <cstring>

#include "plugin/PluginEntry.h"

SamplerPlayerPlugin::SamplerPlayerPlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 0) {
  initializeLibrary();
  setUniqueID(pluginUniqueId());
  setNumInputs(0);
  setNumOutputs(2);
  isSynth(true);
  canProcessReplacing(true);
  programsAreChunks(true);
}

void SamplerPlayerPlugin::processReplacing(float**, float** outputs, int32_t sampleFrames) {
  if (!outputs || sampleFrames <= 0) return;
  for (int32_t i = 0; i < cEffect.numOutputs; ++i)
    if (outputs[i]) std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
}
