// Stand-in until the plug-in info subsystem is built.
#include "plugin/VSTPluginInfo.h"

bool VSTPluginInfo::load(const char*) { return false; }
