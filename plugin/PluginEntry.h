// Library lifetime of the instrument: the entry that hands a host one plug-in
// object per call, the factory, and the once-per-process set-up and tear-down.
#pragma once

#include <cstdint>

#include "platform/vst/VstTypes.h"
#include "plugin/PluginIdentity.h"

class AudioEffect;
class FNPath;
class VSTPluginInfo;

// The steps of VSTPluginMain: a host answering 0 to audioMasterVersion gets null.
AEffect* pluginEntry(audioMasterCallback audioMaster);
// What the Windows library did on process attach; runs once, on the first entry call.
void attachModule(void* moduleAddress);

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
// What a new instrument object carries; the first call initialises the library, so every maker
// of instrument objects (the entry, the DXi server, the standalone host) asks here first.
PluginIdentity libraryIdentity();
// Once per process, before the first plug-in object is made.
void initializeLibrary();
// At unload. Without an initialised library it only clears the start-up and shut-down hook
// lists; the class registry goes with the module (see the exports), never here, since programs
// that link the framework statically keep using theirs.
void terminateLibrary();
// Reads "vstpluginfo.xml" beside the library (or in a direct sub-folder) once per process.
bool loadEditionConfiguration();

// A new path holding the full file name of this library (empty when unknown), for the caller to
// release; null when memory runs out.
FNPath* getModulePath();

bool isLibraryInitialized();
int32_t libraryInitializationRuns();
uint32_t editionFlags();
int32_t pluginUniqueId();
const char* productName();
// The info's effect name when the file was read, else the product name.
const char* effectName();
const char* helpFileName();
const char* contentSetName();
// The skin define the edition asked for ("retail" without a plug-in info file).
const char* editionSkinDefine();
// The process-wide plug-in info; filled by the edition configuration, read-only afterwards.
const VSTPluginInfo& pluginInfo();
