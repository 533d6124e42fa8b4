// PluginEntry: the entry's steps, the edition configuration and the library's start and end.
#include "plugin/PluginEntry.h"

#include <cstdio>
#include <new>
#include <string>

#include "framework/core/FInitializer.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FZlibCompressor.h"
#include "framework/runtime/FNPath.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginApplication.h"
#include "plugin/PluginLibraryExtension.h"
#include "plugin/SamplerPlayerPlugin.h"
#include "plugin/VSTPluginInfo.h"
#include "platform/system/ModulePath.h"

namespace {
// One copy per process; the host creates plug-in objects from one thread, so
// the once-flags are plain values.
struct LibraryState {
  bool moduleAttached = false;
  bool libraryInitialized = false;
  int32_t initializationRuns = 0;
  bool editionConfigured = false;
  uint32_t editionFlags = 0;
  int32_t uniqueId = vstFourCC('V', 's', 'S', '0');
  const char* productName = "VarnixPlayer";
  const char* helpFileName = "VarnixPlayer_Manual.pdf";
  const char* contentSetName = "Noname";
  const char* skinDefine = "";
  char modulePath[4096] = {};
  PluginInstanceList* application = nullptr;
};

LibraryState& library() {
  static LibraryState state;
  return state;
}

// Filled by load-time registrations only; read at library start and end.
PluginLibraryExtension*& extensions() {
  static PluginLibraryExtension* first = nullptr;
  return first;
}

void stopExtensions(const PluginLibraryExtension* from) {
  if (!from) return;
  stopExtensions(from->next);
  if (from->stop) from->stop();
}

PluginApplicationHooks& applicationHooks() {
  static PluginApplicationHooks hooks;
  return hooks;
}

VSTPluginInfo& editionInfo() {
  static VSTPluginInfo info;
  return info;
}

void storeModule(const void* address) {
  LibraryState& lib = library();
  const std::string path = plat::sys::moduleFilePath(address);
  if (!path.empty()) std::snprintf(lib.modulePath, sizeof lib.modulePath, "%s", path.c_str());
}

bool readPluginInfo(VSTPluginInfo& info) {
  FNPath* module = getModulePath();
  if (!module) return false;
  FNPath folder(*module);
  module->release();
  return folder.ascend() && info.loadPluginInfo(folder);
}
}  // namespace

void attachModule(void* moduleAddress) {
  LibraryState& lib = library();
  if (lib.moduleAttached) return;
  lib.moduleAttached = true;
  storeModule(moduleAddress);
  // The COM class table of the DXi server is prepared here once that server
  // exists; its preparation starts with the edition configuration.
  loadEditionConfiguration();
}

AEffect* pluginEntry(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  attachModule(reinterpret_cast<void*>(&pluginEntry));
  AudioEffect* effect = createEffectInstance(audioMaster);
  return effect ? effect->getAeffect() : nullptr;
}

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new (std::nothrow) SamplerPlayerPlugin(audioMaster, libraryIdentity());
}

PluginIdentity libraryIdentity() {
  initializeLibrary();
  const LibraryState& lib = library();
  return PluginIdentity{lib.uniqueId, lib.productName, effectName(), lib.application};
}

bool loadEditionConfiguration() {
  LibraryState& lib = library();
  if (lib.editionConfigured) return true;
  lib.editionConfigured = true;
  // Both guard themselves, so a host that also made them run first loses nothing.
  registerZlibCompressor();
  FResourceArchive::registerTypes();
  VSTPluginInfo& info = editionInfo();
  const bool read = readPluginInfo(info);
  info.loaded = read;
  if (read) {
    lib.editionFlags |= 1u;
    lib.uniqueId = info.uniqueID;
    // The texts live in the process-wide info, which nothing changes after this.
    lib.productName = info.effectAppName.text();
    lib.skinDefine = info.skinDefine.text();
    if (!info.helpFileName.isEmpty()) lib.helpFileName = info.helpFileName.text();
  } else {
    lib.editionFlags &= ~1u;
    lib.skinDefine = "retail";
  }
  return read;
}

void initializeLibrary() {
  LibraryState& lib = library();
  if (lib.libraryInitialized) return;
  lib.libraryInitialized = true;
  ++lib.initializationRuns;
  // A plug-in object made without the entry (the DXi server, the standalone
  // host) still finds its module here.
  attachModule(reinterpret_cast<void*>(&initializeLibrary));
  loadEditionConfiguration();
  // The application object comes through the hooks the player's application library installs,
  // the content file system and the browser's settings through the extensions started below (the
  // browser library adds its own), so this entry links neither the UI nor the browser.
  if (applicationHooks().start) lib.application = applicationHooks().start(lib.productName);
  // Archives this process writes carry their compression engine and the wide directory.
  FResourceArchive::setWriteVersion(3);
  lib.contentSetName = "Varnix Content";
  for (const PluginLibraryExtension* extension = extensions(); extension; extension = extension->next)
    if (extension->start) extension->start();
}

void terminateLibrary() {
  LibraryState& lib = library();
  if (!lib.libraryInitialized) {
    // Loaded but never used: nothing of the start was made, and no hook may run later.
    FPreInitializer::clearList();
    FInitializer::clearList();
    FPostInitializer::clearList();
    FTerminator::clearList();
    return;
  }
  stopExtensions(extensions());
  // Ending the application shuts the framework down, which runs the terminators.
  if (applicationHooks().end) applicationHooks().end(lib.application);
  lib.application = nullptr;
  lib.libraryInitialized = false;
}

void addPluginLibraryExtension(PluginLibraryExtension* extension) {
  if (!extension) return;
  PluginLibraryExtension** at = &extensions();
  while (*at) at = const_cast<PluginLibraryExtension**>(&(*at)->next);
  extension->next = nullptr;
  *at = extension;
}

FNPath* getModulePath() {
  LibraryState& lib = library();
  if (!lib.modulePath[0]) storeModule(reinterpret_cast<void*>(&getModulePath));
  return new (std::nothrow) FNPath(lib.modulePath, FPath::kFile);
}

bool isLibraryInitialized() { return library().libraryInitialized; }
int32_t libraryInitializationRuns() { return library().initializationRuns; }
uint32_t editionFlags() { return library().editionFlags; }
int32_t pluginUniqueId() { return library().uniqueId; }
const char* productName() { return library().productName; }
const char* effectName() {
  const VSTPluginInfo& info = editionInfo();
  return info.loaded ? info.effectName.text() : library().productName;
}
const char* helpFileName() { return library().helpFileName; }
const char* contentSetName() { return library().contentSetName; }
const char* editionSkinDefine() { return library().skinDefine; }
const VSTPluginInfo& pluginInfo() { return editionInfo(); }
PluginInstanceList* pluginInstanceList() { return library().application; }
void setPluginApplicationHooks(const PluginApplicationHooks& hooks) { applicationHooks() = hooks; }
