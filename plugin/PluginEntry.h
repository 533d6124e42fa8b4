// Library lifetime of the instrument: the entry that hands a host one plug-in
// object per call, the factory, and the once-per-process set-up and tear-down.
#pragma once

#include <cstdint>

#include "plugin/VstTypes.h"

class AudioEffect;

// The steps of VSTPluginMain: a host answering 0 to audioMasterVersion gets null.
AEffect* pluginEntry(audioMasterCallback audioMaster);
// What the Windows library did on process attach; runs once, on the first entry call.
void attachModule(void* moduleAddress);

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
void initializeLibrary();
void terminateLibrary();
bool loadEditionConfiguration();

// Full file name of this library (empty when unknown); static storage.
const char* getModulePath();

bool isLibraryInitialized();
int32_t libraryInitializationRuns();
uint32_t editionFlags();
int32_t pluginUniqueId();
const char* productName();
const char* helpFileName();
const char* contentSetName();
// The skin define the edition asked for ("retail" without a plug-in info file).
const char* editionSkinDefine();
