/*
 * Finds one plug-in library beside the program, opens it and stands between it and the host in
 * both directions. Host requests go out through VstPlug::dispatch, while the plug-in's own calls
 * come in through audioMaster, which passes them to the current VstPlugHost by way of a file-level
 * pointer. load and loadEntry both end in open, which runs the entry, checks the record, sends the
 * opening calls and only then lists the plug-in. unload undoes this in reverse, and the library
 * itself is freed by the VstPlug destructor.
 */
#include "host/VstPlugHost.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/core/FMessage.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/system/Module.h"
#include "platform/system/ModulePath.h"

VstTimeInfo programStartTime() {
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  time.tempo = 120.0;
  time.timeSigNumerator = 4;
  time.timeSigDenominator = 4;
  time.smpteFrameRate = 30;
  return time;
}

namespace {
VstPlugHost* plugHostInstance = nullptr;

// The entry receives a bare function pointer with no context argument, so the host is reached
// through plugHostInstance. With no host alive the answer is 0.
intptr_t audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return plugHostInstance ? plugHostInstance->hostCallback(effect, opcode, index, value, ptr, opt) : 0;
}


// Keeps the trailing slash so a leaf can be appended directly: "/opt/a/synth" gives "/opt/a/". A
// path without a slash gives an empty folder, which the host constructor takes as nothing to
// search.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string leafOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only, so "synth.v2.bin" becomes "synth.v2". A name whose only dot comes
// first, such as ".synth", stays whole.
std::string withoutExtension(const std::string& leaf) {
  const size_t dot = leaf.rfind('.');
  return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

bool fileExists(const std::string& path) {
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
    return true;
  }
  return false;
}

void copyText(void* ptr, const char* text) { std::memcpy(ptr, text, std::strlen(text) + 1); }
}  // namespace

// ---- VstPlug

VstPlug::VstPlug(VstPlugHost& host, const char* moduleName) : host(host), name(withoutExtension(moduleName)) {
  if (UController::instance) UController::instance->addIdleReceiver(this);
}

// Whoever drops the last reference also unloads the library, so effect must be cleared before
// that: its record and functions come from the library.
VstPlug::~VstPlug() {
  if (UController::instance) UController::instance->removeIdleReceiver(this);
  if (module) plat::sys::freeModule(module);
}

// Answers 0 without an effect, which lets callers go on using a VstPlug after unload has cleared
// its effect.
intptr_t VstPlug::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect && effect->dispatcher ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

// A plug-in starts out suspended, so the first call sends effMainsChanged with 1. Repeated calls
// send nothing, which keeps on and off strictly alternating.
void VstPlug::resume() {
  if (!suspended) return;
  dispatch(effMainsChanged, 0, 1);
  suspended = false;
}

void VstPlug::suspend() {
  if (suspended) return;
  dispatch(effMainsChanged, 0, 0);
  suspended = true;
}

// Only an answer of exactly 1 counts as yes; 0 and negative answers both give false.
bool VstPlug::canDo(const char* text) { return dispatch(effCanDo, 0, 0, const_cast<char*>(text)) == 1; }

// True means the index was in range, 0 to numPrograms - 1, and the call did not throw; the
// plug-in's own answer is not looked at.
bool VstPlug::setProgram(int32_t index) {
  if (!effect || index < 0 || index >= effect->numPrograms) return false;
  try {
    dispatch(effSetProgram, 0, index);
  } catch (...) {
    return false;
  }
  return true;
}

void VstPlug::setProgramName(int32_t index, const char* text) {
  dispatch(effSetProgramName, index, 0, const_cast<char*>(text));
}

// Trims blanks at both ends and returns the remaining length: "  Warm Pad " gives "Warm Pad" and
// 8, an all-blank name gives an empty string and 0. A negative answer returns -1 and leaves out
// untouched.
int32_t VstPlug::getProgramName(std::string& out) {
  char buffer[128] = {};
  if (dispatch(effGetProgramName, 0, 0, buffer) < 0) return -1;
  buffer[sizeof(buffer) - 1] = 0;
  std::string text(buffer);
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t last = text.find_last_not_of(" \t\r\n");
  out = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  return static_cast<int32_t>(out.size());
}

// Clearing the record first means an output the plug-in does not describe has no flags and no
// label, so callers that ignore the result treat it as mono. The last label byte is zeroed in case
// the plug-in filled the whole field.
bool VstPlug::pinProperties(int32_t index, VstPinProperties& pin) {
  pin = VstPinProperties{};
  const bool answered = dispatch(effGetOutputProperties, index, 0, &pin) != 0;
  pin.label[sizeof(pin.label) - 1] = 0;
  return answered;
}

std::string VstPlug::getOutputName(int32_t index) {
  VstPinProperties pin;
  if (pinProperties(index, pin) && pin.label[0]) return pin.label;
  return "Out " + std::to_string(index);
}

bool VstPlug::isOutputStereo(int32_t index) {
  VstPinProperties pin;
  pinProperties(index, pin);
  return (pin.flags & kVstPinIsStereo) != 0;
}

// The arrangement type counts only when kVstPinUseSpeaker is set; otherwise the stereo flag
// decides between 2 and 1. The ranges must agree with the row lengths in getChannelLabel: type 9
// gives 4 here and has four labels there. Types outside 1 to 15 count as one channel.
int32_t VstPlug::getOutputChannelCount(int32_t index) {
  VstPinProperties pin;
  pinProperties(index, pin);
  if (!(pin.flags & kVstPinUseSpeaker)) return (pin.flags & kVstPinIsStereo) ? 2 : 1;
  const int32_t type = pin.arrangementType;
  if (type >= 1 && type <= 5) return 2;
  if (type >= 6 && type <= 7) return 3;
  if (type >= 8 && type <= 11) return 4;
  if (type >= 12 && type <= 14) return 5;
  if (type == 15) return 6;
  return 1;
}

void VstPlug::getChannelLabel(int32_t output, int32_t channel, std::string& out) {
  // By arrangement type; the last label holds for every higher channel.
  static const char* const kLabels[16][6] = {
      {"M"},
      {"L", "R"},
      {"Ls", "Rs"},
      {"Lc", "Rc"},
      {"Sl", "Sr"},
      {"C", "Lfe"},
      {"L", "R", "C"},
      {"L", "R", "S"},
      {"L", "R", "C", "Lfe"},
      {"L", "R", "Lfe", "S"},
      {"L", "R", "C", "S"},
      {"L", "R", "Ls", "Rs"},
      {"L", "R", "C", "Lfe", "S"},
      {"L", "R", "Lfe", "Ls", "Rs"},
      {"L", "R", "C", "Ls", "Rs"},
      {"L", "R", "C", "Lfe", "Ls", "Rs"},
  };
  VstPinProperties pin;
  pinProperties(output, pin);
  int32_t type = (pin.flags & kVstPinIsStereo) ? 1 : 0;
  if (pin.flags & kVstPinUseSpeaker) {
    type = pin.arrangementType;
    if (type < 0 || type > 15) return;
  }
  const char* const* row = kLabels[type];
  // Unfilled table entries are null, so this stops at the row's last label, and the bound of 6
  // covers the full row. For a stereo row last is 1, so channel 3 gets "R" and channel -1 gets
  // "L".
  int32_t last = 0;
  while (last + 1 < 6 && row[last + 1]) ++last;
  out = row[channel < 0 ? 0 : (channel > last ? last : channel)];
}

void VstPlug::processReplacing(float** inputs, float** outputs, int32_t frames) {
  if (effect && effect->processReplacing) effect->processReplacing(effect, inputs, outputs, frames);
}

void VstPlug::process(float** inputs, float** outputs, int32_t frames) {
  if (effect && effect->process) effect->process(effect, inputs, outputs, frames);
}

// Answers 1 for an "Idle" message even when the plug-in is not called, and 0 for other messages.
int32_t VstPlug::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return 0;
  // A plug-in whose own loop lends the host its wait runs its idle itself meanwhile.
  const bool lent = UController::instance && UController::instance->isServingLentWait();
  if (needsIdleFlag.load() && !lent) dispatch(effIdle);
  return 1;
}

// ---- VstPlugHost

VstPlugHost::VstPlugHost(const char* programPath) {
  plugHostInstance = this;
  std::string program = programPath ? programPath : "";
  if (program.empty() && UController::instance && UController::instance->getModuleFolder() &&
      !UController::instance->getModuleFileName().empty())
    program = std::string(UController::instance->getModuleFolder()) + "/" + UController::instance->getModuleFileName();
  // The address of a function in this code identifies the module whose file path is wanted.
  if (program.empty()) program = plat::sys::moduleFilePath(reinterpret_cast<const void*>(&audioMaster));
  // Set whether or not the file exists, so a failed start can name it: "/opt/Synth.bin" gives
  // "Synth.so".
  expectedName = withoutExtension(leafOf(program)) + ".so";
  const std::string folder = folderOf(program);
  if (!folder.empty() && fileExists(folder + expectedName)) {
    moduleName = expectedName;
    moduleFolder = folder;
    foundCount = 1;
  }
}

VstPlugHost::~VstPlugHost() {
  // Plug-ins may call back while they close, so they are unloaded while plugHostInstance still
  // points here. The pointer is then cleared only if no later host has taken it over.
  unloadAll();
  if (plugHostInstance == this) plugHostInstance = nullptr;
}

VstPlugHost* VstPlugHost::instance() { return plugHostInstance; }

VstPlug* VstPlugHost::findLoaded(const AEffect* effect) const {
  for (int32_t i = 0; effect && i < loadedCount; ++i) {
    if (loaded[i]->effect == effect) return loaded[i];
  }
  return nullptr;
}

// foundCount is 0 or 1, so 0 is the only index that can pass. The symbols are tried in order and
// the first one found wins. Without an entry no VstPlug exists to own the module, so it is freed
// here.
VstPlug* VstPlugHost::load(int32_t foundIndex) {
  if (foundIndex < 0 || foundIndex >= foundCount || loadedCount >= kMaxPlugs) return nullptr;
  loadProblem.clear();
  const std::string file = moduleFolder + moduleName;
  void* module = plat::sys::loadModule(file.c_str());
  // A file that is there but does not load is no missing plug-in: the user is told why.
  if (!module && ::access(file.c_str(), F_OK) == 0) loadProblem = plat::sys::lastLoadError();
  Entry entry = nullptr;
  for (const char* symbol : {"VSTPluginMain", "MAIN", "main"}) {
    if (module && !entry) entry = reinterpret_cast<Entry>(plat::sys::findSymbol(module, symbol));
  }
  if (!entry) {
    if (module) plat::sys::freeModule(module);
    return nullptr;
  }
  return open(entry, module, foundIndex, moduleName.c_str());
}

VstPlug* VstPlugHost::loadEntry(Entry entry, const char* name) {
  if (!entry || loadedCount >= kMaxPlugs) return nullptr;
  // Index -1 keeps the plug-in out of the per-library count arrays, and the null module leaves
  // nothing to free.
  return open(entry, nullptr, -1, name ? name : "");
}

VstPlug* VstPlugHost::open(Entry entry, void* module, int32_t foundIndex, const char* name) {
  auto* plug = new (std::nothrow) VstPlug(*this, name);
  if (!plug) {
    if (module) plat::sys::freeModule(module);
    return nullptr;
  }
  // Handing over the module before the entry runs means that release frees it on each failure path
  // below.
  plug->module = module;
  plug->foundIndex = foundIndex;
  try {
    plug->effect = entry(&audioMaster);
    // Something that is no VST 2.4 plug-in would be driven through a record it does not have.
    if (!plug->effect || plug->effect->magic != kEffectMagic) {
      plug->effect = nullptr;
      plug->release();
      return nullptr;
    }
    // While the entry runs, the plug-in is not yet in loaded, so its request for idle calls
    // reaches only the host-wide flag and is copied from there.
    if (needsIdle.load()) plug->needsIdleFlag = true;
    plug->dispatch(effOpen);
    plug->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plug->dispatch(effSetBlockSize, 0, 1024);
    if (foundIndex >= 0) {
      inputCounts[foundIndex] = plug->effect->numInputs;
      outputCounts[foundIndex] = plug->effect->numOutputs;
      parameterCounts[foundIndex] = plug->effect->numParams;
    }
    plug->receivesMidiFlag = plug->canDo("receiveVstMidiEvent");
  } catch (...) {
    plug->effect = nullptr;
    plug->release();
    return nullptr;
  }
  // Listed only after each opening step has succeeded, so a failed open leaves loaded and
  // loadedCount as they were.
  plug->loadedIndex = loadedCount;
  loaded[loadedCount++] = plug;
  return plug;
}

bool VstPlugHost::unload(VstPlug* plug) {
  int32_t at = 0;
  while (at < loadedCount && loaded[at] != plug) ++at;
  if (!plug || at == loadedCount) return false;
  try {
    // Sent while the plug-in is still listed, so its callbacks during closing find their caller.
    // An exception is swallowed so that the removal still completes.
    plug->dispatch(effClose);
  } catch (...) {
  }
  plug->effect = nullptr;
  // Closes the gap and keeps loadedIndex equal to the position: with three loaded, removing index
  // 1 moves the third to 1.
  for (int32_t i = at; i + 1 < loadedCount; ++i) {
    loaded[i] = loaded[i + 1];
    loaded[i]->loadedIndex = i;
  }
  loaded[--loadedCount] = nullptr;
  plug->release();
  return true;
}

void VstPlugHost::unloadAll() {
  while (loadedCount > 0) unload(loaded[0]);
}

intptr_t VstPlugHost::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt) {
  (void)index;
  (void)opt;
  // Null while a plug-in is still being opened, so the cases below that use caller check it first.
  VstPlug* caller = findLoaded(effect);
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterIdle:
      return idleHandler ? idleHandler(idleContext) : 0;
    case audioMasterWantMidi:
      if (caller) caller->receivesMidiFlag = value != 0;
      return 0;
    case audioMasterGetTime:
      // Hands out the address of the host's own record, not a copy, so the plug-in sees later
      // changes to it and the pointer lasts only as long as the host.
      return reinterpret_cast<intptr_t>(&timeInfo);
    case audioMasterNeedIdle:
      needsIdle = true;
      if (caller) caller->needsIdleFlag = true;
      return 0;
    case audioMasterGetAutomationState:
      return 1;
    case audioMasterGetVendorString:
      if (!ptr) return 0;
      copyText(ptr, kVendor);
      return 1;
    case audioMasterGetProductString:
      if (!ptr) return 0;
      copyText(ptr, kProduct);
      return 1;
    case audioMasterGetVendorVersion:
      return 1000;
    case audioMasterCanDo: {
      const char* text = static_cast<const char*>(ptr);
      if (!text) return 0;
      for (const char* known : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent", ""}) {
        if (std::strcmp(text, known) == 0) return 1;
      }
      return slaveMode && std::strcmp(text, kSlaveCanDo) == 0 ? 1 : 0;
    }
    case audioMasterGetLanguage:
      return 1;
    case audioMasterGetChunkFile:
      if (!ptr || chunkFile.empty()) return 0;
    {
      // The call's record holds 2048 bytes: the path and its zero, cut to fit, and not a byte
      // more, since a plug-in may hand a buffer that ends right after a path of its size.
      const size_t length = std::min(chunkFile.size(), static_cast<size_t>(kChunkFileRecord - 1));
      std::memcpy(ptr, chunkFile.data(), length);
      static_cast<char*>(ptr)[length] = 0;
      return 1;
    }
    default:
      return 0;
  }
}
