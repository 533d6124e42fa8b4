// The VST 2.4 records live in the platform layer, below the engine that reads the host's events
// and pins; the plug-in layer and the code above it keep this name for them.
#pragma once

#include "platform/vst/VstTypes.h"
