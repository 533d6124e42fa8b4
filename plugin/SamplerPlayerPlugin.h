// Stand-in until the instrument plug-in classes subsystem is built.
// The smallest instrument the entry can hand out: one program, no parameters
// announced, silent output.
#pragma once

#include "plugin/AudioEffectX.h"

class SamplerPlayerPlugin : public AudioEffectX {
 public:
  explicit SamplerPlayerPlugin(audioMasterCallback audioMaster);

  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
};
