// SamplerPlayerBase: the edition's outputs, tuning centre, name and MIDI options.
#include "plugin/SamplerPlayerBase.h"

#include <cstring>

#include "engine/voice/SamplerEngine.h"
#include "plugin/PluginEntry.h"
#include "plugin/VSTPluginInfo.h"
#include "support/VstSystemHelpers.h"

// Applies what pluginInfo() holds to a new instance: the output counts become defaults in the
// settings and the tuning centre a member, while resetModel sets the MIDI options again after each
// reset.
SamplerPlayerBase::SamplerPlayerBase(audioMasterCallback audioMaster, int32_t programs, int32_t parameters,
                                     const PluginIdentity& libraryIdentity)
    : SamplerPlugin(audioMaster, programs, 0, libraryIdentity) {
  (void)parameters;
  setUniqueID(identity.uniqueId);
  openSettings();
  const VSTPluginInfo& info = pluginInfo();
  VstSettings settings(settingsName);
  const char* keys[3] = {"numMonoOutputs", "numStereoOutputs", "num51Outputs"};
  const int32_t values[3] = {info.numMonoOutputs, info.numStereoOutputs, info.num51Outputs};
  for (int32_t i = 0; i < 3; ++i) {
    int32_t stored = 0;
    // A count the settings already hold wins; the edition's own is written only where the query
    // finds none, and a negative one is not written.
    if (!settings.queryInt(keys[i], &stored) && values[i] >= 0) settings.setInt(keys[i], values[i]);
  }
  masterTuneCenter = static_cast<float>(info.masterTuneCenterHz);
}

bool SamplerPlayerBase::getEffectName(char* text) {
  std::strcpy(text, identity.effectName);
  return true;
}

void SamplerPlayerBase::resetModel() {
  SamplerPlugin::resetModel();
  // Set after the base reset so that these values stand last. The controller option is only
  // switched on here, otherwise it stays as the base left it.
  if (engine) engine->setReceiveProgramChange(false);
  if (pluginInfo().receiveMidiCC > 0) setOption(kReceiveMidiController, true);
}
