// SamplerPlayerPlugin: the instrument object the library entry hands a host.
#pragma once

#include "plugin/SamplerPlayerBase.h"

class SamplerPlayerPlugin : public SamplerPlayerBase {
 public:
  SamplerPlayerPlugin(audioMasterCallback audioMaster, const PluginIdentity& identity);
  // The editor goes first: it detaches itself from the instrument it watches.
  ~SamplerPlayerPlugin() override;
};
