// SamplerPlayerBase: the player edition's configuration from "vstpluginfo.xml": the outputs it
// starts with, its tuning centre, its name and its MIDI options.
#pragma once

#include "plugin/SamplerPlugin.h"

class SamplerPlayerBase : public SamplerPlugin {
 public:
  SamplerPlayerBase(audioMasterCallback audioMaster, int32_t programs, int32_t parameters,
                    const PluginIdentity& identity);
  ~SamplerPlayerBase() override = default;

  bool getEffectName(char* text) override;
  void resetModel() override;
};
