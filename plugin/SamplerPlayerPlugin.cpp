// SamplerPlayerPlugin: construction from the library's identity, silent blocks and the names.
// Stand-in until the instrument plug-in classes subsystem is built.
#include "plugin/SamplerPlayerPlugin.h"

#include <cstdio>
#include <cstring>

#include "plugin/VSTPluginApplication.h"

SamplerPlayerPlugin::SamplerPlayerPlugin(audioMasterCallback audioMaster, const PluginIdentity& libraryIdentity)
    : AudioEffectX(audioMaster, 1, 0), identity(libraryIdentity) {
  setUniqueID(identity.uniqueId);
  setNumInputs(0);
  setNumOutputs(2);
  isSynth(true);
  canProcessReplacing(true);
  programsAreChunks(true);
  if (identity.application) identity.application->registerPlugin(this);
}

SamplerPlayerPlugin::~SamplerPlayerPlugin() {
  if (identity.application) identity.application->unregisterPlugin(this);
}

void SamplerPlayerPlugin::processReplacing(float**, float** outputs, int32_t sampleFrames) noexcept {
  if (!outputs || sampleFrames <= 0) return;
  for (int32_t i = 0; i < cEffect.numOutputs; ++i)
    if (outputs[i]) std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
}

bool SamplerPlayerPlugin::getEffectName(char* text) {
  std::snprintf(text, kVstMaxEffectNameLen, "%s", identity.effectName);
  return true;
}

bool SamplerPlayerPlugin::getProductString(char* text) {
  std::snprintf(text, kVstMaxProductStrLen, "%s", identity.productName);
  return true;
}
