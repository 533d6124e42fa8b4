// SamplerPlayerPlugin: one program and the 3920 parameter indices; the player's editor attaches
// here once the editor subsystem exists, and with it the editor flag.
#include "plugin/SamplerPlayerPlugin.h"

SamplerPlayerPlugin::SamplerPlayerPlugin(audioMasterCallback audioMaster, const PluginIdentity& libraryIdentity)
    : SamplerPlayerBase(audioMaster, 1, kParameterCount, libraryIdentity) {}
