// SamplerPlayerPlugin: the instrument object the library entry hands a host.
// Stand-in until the instrument plug-in classes subsystem is built.
// The smallest instrument the entry can hand out: one program, no parameters
// announced, silent output; it carries the edition's identity and registers
// with the application object as the real one does.
#pragma once

#include "plugin/AudioEffectX.h"
#include "plugin/PluginIdentity.h"

class SamplerPlayerPlugin : public AudioEffectX {
 public:
  SamplerPlayerPlugin(audioMasterCallback audioMaster, const PluginIdentity& identity);
  ~SamplerPlayerPlugin() override;

  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
  bool getEffectName(char* text) override;
  bool getProductString(char* text) override;

 private:
  PluginIdentity identity;
};
