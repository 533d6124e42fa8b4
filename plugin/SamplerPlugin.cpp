// SamplerPlugin: the instance count, the shared preset store, the pins and the texts.
#include "plugin/SamplerPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/effects/EffectSlot.h"
#include "engine/effects/VsEffectPreset.h"
#include "engine/model/Zone.h"
#include "engine/voice/VsMidiTargetList.h"
#include "plugin/InstrumentEditorFactory.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/PluginEntry.h"
#include "support/VstPresetStore.h"

namespace {
// Hosts create and delete instances from one thread, so the counts are plain values.
int32_t liveInstances = 0;
// Opened instances that use the controller map: the first reads "controllers.ini", the last
// writes it back when it changed.
int32_t controllerMapUsers = 0;
constexpr const char* kControllerFileName = "controllers.ini";
constexpr const char* kPinPrefix = "Var";
constexpr const char* kSurroundNames[6] = {"LR Front", "LR Front", "Center", "LFE", "LR Rear", "LR Rear"};

// A pin's short label, cut to the host's record.
void shortLabel(VstPinProperties* properties, const char* kind, int32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %s%1d", kPinPrefix, kind, n);
  // One byte less than the host's field is measured, which leaves room for the terminator added
  // below. Stereo pair 3 reads "Var S3".
  const size_t length = strnlen(text, kVstMaxShortLabelLen - 1);
  std::memcpy(properties->shortLabel, text, length);
  properties->shortLabel[length] = 0;
}
}  // namespace

SamplerPlugin::SamplerPlugin(audioMasterCallback audioMaster, int32_t programs, int32_t parameters,
                             const PluginIdentity& libraryIdentity)
    : SamplerInstrument(audioMaster, programs, parameters, libraryIdentity.uniqueId), identity(libraryIdentity) {
  // The process-wide set-up runs on the step from 0 to 1 only; should the count fall back to 0 and
  // rise again, it runs again.
  if (++liveInstances == 1) {
    initializeLibrary();
    EffectTypeList::shared().registerTypes();
    EffectTypeList::shared().setPresetStore(&VstPresetStore::shared());
  }
  if (identity.application) identity.application->registerPlugin(this);
  programsAreChunks(true);
}

SamplerPlugin::~SamplerPlugin() {
  --liveInstances;
  // The two flags tell whether open() took a share of the store and of the map, so an instance
  // that was never opened gives nothing back.
  if (presetsOpened) VstPresetStore::closeShared(this);
  // The count drops only behind the flag test. The last user saves, and the targets can still use
  // this object because its base part outlives the destructor's body.
  if (controllerMapOpened && --controllerMapUsers == 0) {
    PluginParameterTargets targets(*this);
    MidiControllerMap::shared().saveIfChanged(targets);
  }
  if (identity.application) identity.application->unregisterPlugin(this);
}

int32_t SamplerPlugin::instanceCount() { return liveInstances; }

void SamplerPlugin::open() {
  // Read before the base open() runs, so the steps below go by the state on entry whatever that
  // call does to the member.
  const bool first = firstOpenPending;
  SamplerInstrument::open();
  if (first && !presetsOpened) {
    presetsOpened = true;
    VstPresetStore::openShared(this, &SamplerPlugin::registerCategoriesOf);
  }
  if (first && !controllerMapOpened) {
    controllerMapOpened = true;
    // The test uses the count before the increment: the instance that finds 0 loads the map, later
    // ones are only counted.
    if (controllerMapUsers++ == 0) openControllerMap();
  }
  // Comes last, when the preset store and the controller map have been set up.
  if (first) loadDefaultBank();
}

void SamplerPlugin::registerPresetCategories() { registerCategoriesOf(VstPresetStore::shared()); }

void SamplerPlugin::registerCategoriesOf(VstPresetStore& store) {
  store.setRootName("Varnix_Presets");
  static constexpr const char* kNames[8] = {"Envelopes",     "Modulation",     "StepEnvelopes", "Zizoruzer",
                                            "Effects",       "MidiController", "QuickControls", "QuickControlCurves"};
  // The effects' and the controller map's items are the plug-in's; the other categories take
  // the creators the editor's library installed, when it is linked.
  const VstPresetItemFactory kCreators[8] = {nullptr, nullptr, nullptr, nullptr, &createEffectPresetItem,
                                             &createMidiControllerPresetItem, nullptr, nullptr};
  // The index is the category's number and the position in both tables, so a new category has to
  // take the same place in each. Only 4 and 5 bring a creator of their own.
  for (int32_t i = 0; i < 8; ++i)
    store.registerCategory(i, kNames[i], kCreators[i] != nullptr ? kCreators[i] : editorPresetItemFactory(i));
}

void SamplerPlugin::openControllerMap() {
  // The returned path belongs to this method: it is copied and deleted at once, so the later early
  // return cannot leak it.
  VstPath* folder = userDataFolder(this, nullptr);
  if (folder == nullptr) return;
  VstPath file(*folder);
  delete folder;
  if (!file.appendName(kControllerFileName)) return;
  PluginParameterTargets targets(*this);
  MidiControllerMap::shared().loadOrCreate(file, targets);
}

bool SamplerPlugin::getProductName(char* text64) {
  // Writes at most 64 bytes with the terminator. An empty product name leaves an empty text and
  // answers false.
  std::snprintf(text64, 64, "%s", identity.productName);
  return identity.productName[0] != 0;
}

bool SamplerPlugin::getModulePath(char* buffer1024) {
  const char* path = static_cast<const char*>(getDirectory());
  std::snprintf(buffer1024, 1024, "%s", path ? path : "");
  return buffer1024[0] != 0;
}

void SamplerPlugin::getParameterLabel(int32_t index, char* label) { SamplerInstrument::getParameterLabel(index, label); }
void SamplerPlugin::getParameterName(int32_t index, char* text) { SamplerInstrument::getParameterName(index, text); }

bool SamplerPlugin::getProductString(char* text) {
  std::strcpy(text, identity.productName);
  return true;
}

int32_t SamplerPlugin::canDo(char* text) {
  // A question outside this list, or a null text, gets -1, a plain no in VST terms, where 0 would
  // mean unknown.
  for (const char* known : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"})
    if (text && std::strcmp(text, known) == 0) return 1;
  return -1;
}

bool SamplerPlugin::acceptsProgramId(int32_t id) { return SamplerInstrument::acceptsProgramId(id); }
bool SamplerPlugin::acceptsBankId(int32_t id) { return SamplerInstrument::acceptsBankId(id); }

bool SamplerPlugin::string2parameter(int32_t index, char* text) {
  if (index >= kGlobalParameters && index < kParameterCount) {
    // Above the global indices the parts follow in blocks of kPartParameters. The remainder is the
    // parameter within its block; the part's number is dropped, because the value goes to the
    // current zone.
    const int32_t p = (index - kGlobalParameters) % kPartParameters;
    // A null text changes nothing; the answer only says that the index takes text.
    if (!text) return true;
    float value = 0.0f;
    if (!Zone::parseParameterText(p, text, &value)) return false;
    setCurrentZoneParameter(p, value, false);
    return true;
  }
  if (!text) return true;
  const double number = std::atof(text);
  double value = 0.0;
  if (index == 0) {
    // Decibels to a value with 0 dB at one half: 0 gives 0.5, -20 gives 0.05 and about 6.02 gives
    // 1.0.
    value = 0.5 * std::pow(10.0, number * 0.05);
  } else if (index == 1) {
    // With a centre the number is a frequency, and the range spans one semitone each way: for a
    // centre of 440, 440 gives 0.5 and about 466.16 gives 1.0. Without one, -200 to 200 maps to 0
    // to 1, so 0 gives 0.5.
    value = masterTuneCenter > 0.0f ? (12.0 * std::log2(number / masterTuneCenter) + 1.0) / 2.0 : (number + 200.0) / 400.0;
  } else if (index == 2) {
    value = number / 100.0;
  } else {
    return false;
  }
  setParameter(index, static_cast<float>(value));
  return true;
}

bool SamplerPlugin::getOutputProperties(int32_t index, VstPinProperties* properties) {
  const int32_t total = totalOutputs();
  if (!properties || index < 0 || index >= total) return false;
  std::memset(properties, 0, sizeof *properties);
  properties->flags = kVstPinIsActive;
  // Outputs lie in the order stereo pairs, monos, surround buses of six. With 2 stereo and 3 mono
  // outputs, indices 0 to 3 are stereo, 4 to 6 mono, and surround starts at 7.
  const int32_t firstMono = 2 * stereoOutputs;
  const int32_t firstSurround = firstMono + monoOutputs;
  if (index < firstMono) {
    // Both channels of a pair get the same number: indices 2 and 3 are both pair 2.
    const int32_t n = index / 2 + 1;
    std::snprintf(properties->label, kVstMaxLabelLen, "%s Stereo %1d", kPinPrefix, n);
    shortLabel(properties, "S", n);
    properties->flags |= kVstPinIsStereo;
    properties->arrangementType = 1;
  } else if (index < firstSurround) {
    const int32_t n = index - firstMono + 1;
    std::snprintf(properties->label, kVstMaxLabelLen, "%s Mono %1d", kPinPrefix, n);
    shortLabel(properties, "M", n);
    properties->arrangementType = 0;
  } else {
    // k is the channel within its bus and the bus counts from 1. With surround starting at 7,
    // index 14 is k = 1 of bus 2.
    const int32_t k = (index - firstSurround) % 6;
    const int32_t bus = (index - firstSurround) / 6 + 1;
    // Hosts below 2300 get a name for each channel's position; for newer ones all six channels
    // carry the bus label, numbered unless there is exactly one bus.
    if (getMasterVersion() < 2300)
      std::snprintf(properties->label, kVstMaxLabelLen, "%s %s", kPinPrefix, kSurroundNames[k]);
    else if (surroundOutputs == 1)
      std::snprintf(properties->label, kVstMaxLabelLen, "%s 5.1", kPinPrefix);
    else
      std::snprintf(properties->label, kVstMaxLabelLen, "%s 5.1 %d", kPinPrefix, bus);
    // The front and rear channels form pairs; 2 and 3, the centre and the LFE, stay single.
    if (k == 0 || k == 1 || k == 4 || k == 5) properties->flags |= kVstPinIsStereo;
    properties->flags |= kVstPinUseSpeaker;
    properties->arrangementType = 15;
  }
  return true;
}
