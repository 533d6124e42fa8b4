// SamplerInstrument: construction, the model's life, outputs, parameters, names and the host's
// questions.
#include "plugin/SamplerInstrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "engine/dsp/MultiPointEnvelope.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/render/RenderKernel.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FNPath.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/PluginEntry.h"
#include "support/VstMemoryStream.h"
#include "support/VstSystemHelpers.h"

namespace {
// Builds and tears down the sampler's model and answers the host's questions about it. On open,
// the outputs are settled first, then resetModel makes the sample manager, engine, program tree
// and racks, and only then is the editor told; disposeModel undoes this in an order set by who
// uses whom. The part table is the shared link: each part holds a program index, and part
// parameters, MIDI program names and key names all find their program through it. Many calls can
// come while no model exists, so they test the engine or the first program before using it.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Copies what fits of the text, always terminated.
void copyText(char* target, size_t size, const char* text) {
  // The size must be at least 1, as one byte is kept for the ending zero. A null text copies
  // nothing and gives an empty string.
  const size_t n = text ? strnlen(text, size - 1) : 0;
  std::memcpy(target, text ? text : "", n);
  target[n] = 0;
}

// The library's full file name; one buffer for the process, as hosts keep the pointer.
char* libraryFileText() {
  static char text[1024];
  return text;
}
}  // namespace

// Makes no model; that waits for open. The chunk flag starts off here and resetModel turns it on.
// Without a host callback the flags and the id stay unset.
SamplerInstrument::SamplerInstrument(audioMasterCallback audioMaster, int32_t programCount, int32_t parameterCount,
                                     int32_t uniqueId)
    : AudioEffectX(audioMaster, programCount, parameterCount) {
  setBankName("VarnixPlayer");
  if (audioMaster) {
    isSynth(true);
    canProcessReplacing(true);
    programsAreChunks(false);
    setUniqueID(uniqueId);
  }
  setNumInputs(0);
  setNumOutputs(totalOutputs());
}

SamplerInstrument::~SamplerInstrument() {
  // The editor is detached while the model it shows still exists.
  setEditor(nullptr);
  disposeModel();
  delete[] channelMono;
  delete[] busActive;
}

// ---- The model -------------------------------------------------------------------------------

bool SamplerInstrument::openSettings() {
  if (settingsOpen) return false;
  settingsOpen = true;
  char file[1024] = {};
  // getDirectory answers with the library's full file name, not its folder, so the last path
  // element is the file: "/x/Player.so" gives "Player".
  const char* path = static_cast<const char*>(getDirectory());
  if (path && path[0]) {
    const char* slash = std::strrchr(path, '/');
    copyText(file, sizeof file, slash ? slash + 1 : path);
    if (char* dot = std::strrchr(file, '.')) *dot = 0;
  }
  copyText(settingsName, sizeof settingsName, file[0] ? file : "VarnixPlayer");
  return true;
}

bool SamplerInstrument::initializeInstrument() {
  openSettings();
  resetModel();
  suspend();
  return true;
}

// Brings any three counts to a usable set. Each is clamped alone, then the total is reduced to the
// engine's limit by dropping mono outputs first and stereo pairs after them; surround outputs are
// not reduced here.
void SamplerInstrument::setOutputCounts(int32_t mono, int32_t stereo, int32_t surround) {
  monoOutputs = std::clamp(mono, 0, 64);
  stereoOutputs = std::clamp(stereo, 0, 32);
  surroundOutputs = std::clamp(surround, 0, 10);
  while (totalOutputs() > SamplerEngine::kMaxOutputs) {
    if (monoOutputs > 0)
      --monoOutputs;
    else
      --stereoOutputs;
  }
  // At least one stereo pair remains: counts of -3, 0 and 0 clamp to nothing and end as one pair.
  if (totalOutputs() == 0) stereoOutputs = 1;
}

// Reads the stored counts, tells the host the channel number and rebuilds the per-channel and
// per-bus flags. It runs before the model is made and resets every bus to active.
void SamplerInstrument::configureOutputs() {
  openSettings();
  setNumInputs(0);
  VstSettings settings(settingsName);
  // With the editor in device mode the stored counts are left alone and the current ones stay.
  if (mayReadOutputSettings()) {
    int32_t* counts[3] = {&monoOutputs, &stereoOutputs, &surroundOutputs};
    const char* keys[3] = {"numMonoOutputs", "numStereoOutputs", "num51Outputs"};
    int32_t values[3] = {monoOutputs, stereoOutputs, surroundOutputs};
    for (int32_t i = 0; i < 3; ++i) {
      int32_t stored = 0;
      // A key that is missing is written with the current count, so the store is complete
      // afterwards. Found values are only collected here, because setOutputCounts has to limit the
      // three together.
      if (settings.queryInt(keys[i], &stored))
        values[i] = stored;
      else
        settings.setInt(keys[i], *counts[i]);
    }
    setOutputCounts(values[0], values[1], values[2]);
  }
  const int32_t total = totalOutputs();
  char product[kVstMaxProductStrLen + 1] = {};
  char vendor[kVstMaxVendorStrLen + 1] = {};
  getHostProductString(product);
  getHostVendorString(vendor);
  const bool sixteenLimit = same(product, "com.apple.logic.pro") || same(vendor, "Emagic") ||
                            same(product, "Logic") || same(vendor, "FXpansion");
  // Only the number told to the host is cut to 16; the flags below still cover the full total.
  setNumOutputs(total > 16 && sixteenLimit ? 16 : total);

  delete[] channelMono;
  delete[] busActive;
  channelFlagCount = total;
  busCount = stereoOutputs + monoOutputs + surroundOutputs;
  // Sized at least 1 so that the arrays exist even for a count of 0. The trailing parentheses zero
  // the flags, which makes each channel non-mono until marked.
  channelMono = new uint8_t[static_cast<size_t>(std::max(total, 1))]();
  busActive = new uint8_t[static_cast<size_t>(std::max(busCount, 1))];
  std::fill_n(busActive, std::max(busCount, 1), uint8_t{1});
  // Channels lie in the order stereo pairs, monos, surround groups of six. With 2 stereo, 1 mono
  // and 1 surround, channel 4 is the mono one, the group starts at 5, and its third and fourth
  // channels, 7 and 8, are marked mono too.
  int32_t c = 2 * stereoOutputs;
  for (int32_t i = 0; i < monoOutputs; ++i) channelMono[c++] = 1;
  for (int32_t s = 0; s < surroundOutputs; ++s, c += 6) channelMono[c + 2] = channelMono[c + 3] = 1;
}

// An index outside the configured channels answers false, as does a call before the flags are
// made.
bool SamplerInstrument::isOutputMono(int32_t output) const noexcept {
  return output >= 0 && output < channelFlagCount && channelMono && channelMono[output] != 0;
}

int32_t SamplerInstrument::storedDefault(const char* group, const char* key, int32_t fallback) {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* defaults = pool ? pool->getDefaults(group, 0, false) : nullptr;
  // Starts as the fallback, so a missing pool or group needs no case of its own.
  int32_t value = fallback;
  if (defaults) defaults->queryInt(key, value);
  return value;
}

void SamplerInstrument::resetModel() {
  // A host that opens the plug-in twice gets a fresh model, not a second one over the first.
  disposeModel();
  masterGain = 1.0;
  volumeSensitivity = 0.0f;
  // Pedal and note events still queued belong to the old model and would otherwise play on the new
  // one. The loops have no body because pop itself removes the entry.
  for (PedalRequest pedal; pedalRequests.pop(pedal);) {
  }
  PendingNoteEvent dropped;
  while (noteQueue.pop(dropped)) {
  }
  noteCount.store(0, std::memory_order_relaxed);
  timeInfo = nullptr;
  // Replaces the whole set, so options switched on by name before this are lost with the old
  // model.
  options = kEditSelectedZonesOnly | kFullQualityExport | kReceiveMidiController | kEditorOption;
  programsAreChunks(true);

  managerMarker = new VstPlugObject();
  sampleManager = new SampleManager(nullptr, this);
  // The node needs the manager to exist, and the manager learns its root only afterwards, so these
  // steps cannot be swapped.
  root = new ProgramNode(sampleManager, nullptr, "ROOT PATCH");
  sampleManager->setRoot(root);
  sampleManager->setSampleRate(AudioEffect::sampleRate);
  sampleManager->setBlockSize(AudioEffect::blockSize);
  // hardware_concurrency may return 0 when the number is unknown; that case takes mode 2 together
  // with a single core.
  if (StreamingEngine* streaming = sampleManager->getStreamingEngine())
    streaming->setPacingMode(std::thread::hardware_concurrency() < 2 ? 2 : 1);
  // Part p starts on program p, so the first part plays the first program, at full volume and
  // centred.
  for (int32_t p = 0; p < kParts; ++p) {
    partEntries[p].program = p;
    partEntries[p].volume = 1.0f;
    partEntries[p].pan = 0.5f;
    partEntries[p].bus = -1;
  }
  // Before the tree: every node's voice-group lists are made on the engine's voice-node pool
  // (limit 16, steal mode 1), so the group voice limits apply to the programs made here too.
  engine = new SamplerEngine(this, sampleManager, &cEffect, kVoices);
  render::installKernel(*engine);
  engine->setSampleRateAndBlockSize(AudioEffect::sampleRate, AudioEffect::blockSize);
  editReference = new MultiPointEnvelope(32);
  for (ProgramNode*& spare : spareNodes) spare = new ProgramNode(sampleManager, nullptr, nullptr);
  for (int32_t i = 0; i < kPrograms; ++i) {
    programs[i] = root->createChild();
    char name[ProgramNode::kNameSize];
    std::snprintf(name, sizeof name, "Program %d", i + 1);
    // The shown number is one above the index: programs[0] is named "Program 1". createChild may
    // give null, which is why later users of the table test each entry.
    if (programs[i]) programs[i]->setName(name);
  }
  prototypeZone = sampleManager->allocateZone(nullptr);
  globalRack = new EffectRack(4, 0);
  // Each global effect plays into the main outputs until told otherwise.
  for (int32_t s = 0; s < globalRack->slotCount(); ++s) globalRack->setOutputBus(s, 0);
  globalRack->setSampleRate(AudioEffect::sampleRate, AudioEffect::blockSize);
  singleEvents = new VstEvents{};
  engine->setVolumeCurve(storedDefault("General", "Midi Volume Curve", 3));
  // The stored setting says ignore while the engine asks receive, so the value is inverted: the
  // default 0 turns program changes on.
  engine->setReceiveProgramChange(storedDefault("General", "Ignore Midi Program Change", 0) == 0);
  currentPart = 0;
  currentProgram = nullptr;
  currentZoneValue = nullptr;
  // Comes last because the parts are bound to programs and an engine that must already exist.
  bindAllParts();
}

// The sample manager doubles as the sign that a model exists, so a second call, or one on an
// instrument never opened, does nothing.
void SamplerInstrument::disposeModel() {
  if (!sampleManager) return;
  if (engine) {
    // Sound stops and the part maps are emptied before any zone or program they refer to is freed.
    engine->suspend();
    engine->stopAllVoices();
    for (int32_t p = 0; p < kParts; ++p) engine->clearPartMaps(p);
    engine->collectReleasedZones();
  }
  destroyClipboard();
  currentZoneValue = nullptr;
  currentProgram = nullptr;
  stopPreview();
  releaseOwnedPreview();
  for (ProgramNode*& spare : spareNodes) cmRelease(spare);
  delete editReference;
  editReference = nullptr;
  // The prototype zone came from the manager and goes back to it, so this must happen before the
  // manager is deleted.
  if (prototypeZone) sampleManager->freeZone(prototypeZone);
  prototypeZone = nullptr;
  // The programs' voice groups live on the engine's node pool, so the tree goes first.
  cmRelease(root);
  // The programs are children of the root and are not released one by one; only the pointers left
  // here are cleared.
  std::fill(std::begin(programs), std::end(programs), nullptr);
  delete engine;
  engine = nullptr;
  // Deleted after the nodes and the engine, which were all made with a pointer to it.
  delete sampleManager;
  sampleManager = nullptr;
  cmRelease(managerMarker);
  delete globalRack;
  globalRack = nullptr;
  delete chunkStream;
  chunkStream = nullptr;
  delete singleEvents;
  singleEvents = nullptr;
  for (PartEntry& entry : partEntries) {
    delete[] entry.reportedName;
    entry.reportedName = nullptr;
    // No part starts with program -1 after a reset, so the next hasMidiProgramsChanged reports a
    // change for each channel.
    entry.reportedProgram = -1;
  }
}

// The editor is told after the model is complete, and receives the first-open flag before it is
// cleared. The converter library is loaded on the first open only; a later open rebuilds the model
// without it.
void SamplerInstrument::open() {
  configureOutputs();
  initializeInstrument();
  if (InstrumentEditorInterface* editor = getEditorInterface()) editor->pluginOpened(firstOpenPending);
  if (firstOpenPending) {
    firstOpenPending = false;
    VstPath folder;
    const char* path = static_cast<const char*>(getDirectory());
    if (path && path[0] && sampleManager && folder.storeText(path)) {
      // The path names the library file itself, so its parent is the folder to search.
      folder.toParentFolder();
      sampleManager->reloadConverterLibrary(&folder);
    }
  }
}

// Empties programs from an index to the end but keeps the nodes, so pointers to them stay valid. A
// negative start means 0.
void SamplerInstrument::clearProgramsFrom(int32_t first) {
  for (int32_t i = std::max(first, 0); i < kPrograms; ++i) {
    if (!programs[i]) continue;
    // The engine's maps are cleared first, while the zones they refer to still exist.
    if (engine) engine->clearProgramMaps(programs[i]);
    programs[i]->clear(false);
    programs[i]->resetToDefaults(false);
  }
}

// With used set, the result is the last used index plus one, not the number of used programs: if
// only programs 0 and 4 hold something, it is 5. Loops up to it therefore reach every used
// program, with gaps in between.
int32_t SamplerInstrument::countPrograms(bool used) {
  if (!used) return kPrograms;
  int32_t count = 0;
  for (int32_t i = 0; i < kPrograms; ++i)
    if (programs[i] && (programs[i]->getZoneCount() > 0 || programs[i]->getChildCount() > 0)) count = i + 1;
  return count;
}

bool SamplerInstrument::mayReadOutputSettings() {
  InstrumentEditorInterface* editor = getEditorInterface();
  return !editor || editor->getMode() != InstrumentEditorInterface::kDeviceMode;
}

// Reading clears the flag, so one change is reported to one caller only.
bool SamplerInstrument::takeNameChanged() {
  const bool was = nameChanged;
  nameChanged = false;
  return was;
}

void SamplerInstrument::setBankName(const char* name) {
  std::snprintf(bankName, sizeof bankName, "%s", name ? name : "");
}

bool SamplerInstrument::setOptionByName(const char* name, bool on) {
  static constexpr struct {
    const char* name;
    Option option;
  } kNames[] = {{"keyActivatesSample", kKeyActivatesSample},     {"fullQualityExport", kFullQualityExport},
                {"receiveMidiController", kReceiveMidiController}, {"moveOnlyWithShift", kMoveOnlyWithShift},
                {"noteOffVeloToNoteOne", kNoteOffVeloToNoteOne},   {"midiLearn", kMidiLearn},
                {"useGlobalTempo", kUseGlobalTempo}};
  for (const auto& entry : kNames) {
    if (!same(name, entry.name)) continue;
    setOption(entry.option, on);
    // The engine keeps its own copy of this option, so it has to be told as well.
    if (entry.option == kNoteOffVeloToNoteOne && engine) engine->setNoteOffUsesNoteOnVelocity(on);
    return true;
  }
  // Not an option bit: it makes getCurrentProcessLevel answer 4 in place of the host's level, and
  // switching it off hands the question back to the host.
  if (same(name, "Mixdown")) {
    processLevelOverride = on ? 4 : 0;
    return true;
  }
  return false;
}

// ---- Parameters ------------------------------------------------------------------------------

bool SamplerInstrument::isPartParameter(int32_t index, int32_t& part, int32_t& parameter) const {
  if (index < kGlobalParameters || index >= kParameterCount) return false;
  part = (index - kGlobalParameters) / kPartParameters;
  parameter = (index - kGlobalParameters) % kPartParameters;
  return true;
}

void SamplerInstrument::setParameter(int32_t index, float value) noexcept {
  int32_t part = 0;
  int32_t p = 0;
  if (isPartParameter(index, part, p)) {
    // Every zone of the part's program, but those the user excluded from automation.
    applyZoneParameterWith(programAt(partEntries[part].program), p, value, {.skipExcluded = true});
  } else if (index == 0) {
    // The middle value 0.5 is unity gain and 1 doubles the level.
    masterGain = 2.0 * value;
  } else if (index == 1) {
    // A small band around the middle snaps to 0.5, so a knob set near the centre gives exactly no
    // detune: 0.499 becomes 0.5.
    if (value > 0.4975f && value < 0.5025f) value = 0.5f;
    // The range is one sixth of an octave either way: 1.0 gives 1/6, which getParameterDisplay
    // shows as 200 cents.
    if (engine) engine->masterPitch = (value - 0.5) / 3.0;
  } else if (index == 2) {
    volumeSensitivity = value;
  } else {
    // An unknown index leaves before the editor is marked.
    return;
  }
  parameterChanged(index, value);
}

// A part can hold many zones, so one has to speak for them: the program's first zone, then the
// zones below its child nodes in walking order. The first value that is not negative wins, since a
// negative one counts as no answer.
float SamplerInstrument::getParameter(int32_t index) noexcept {
  int32_t part = 0;
  int32_t p = 0;
  if (isPartParameter(index, part, p)) {
    ProgramNode* program = programAt(partEntries[part].program);
    if (!program) return 0.0f;
    if (Zone* zone = program->zoneAt(0)) {
      const float value = zone->getParameter(p);
      if (value >= 0.0f) return value;
    }
    for (int32_t c = 0; c < program->getChildCount(); ++c) {
      ZoneIterator walk(program->childAt(c));
      for (Zone* zone = walk.next(); zone; zone = walk.next()) {
        const float value = zone->getParameter(p);
        if (value >= 0.0f) return value;
      }
    }
    return program->zoneAt(0) ? program->zoneAt(0)->getParameter(p) : 0.0f;
  }
  switch (index) {
    case 0:
      return static_cast<float>(masterGain / 2.0);
    case 1:
      // Reverses setParameter: 0.75 was stored as 1/12, and (1/12 + 2/12) * 3 is 0.75 again.
      // Without an engine the centre is reported.
      return engine ? static_cast<float>((engine->masterPitch + 1.0 / 6.0) * 3.0) : 0.5f;
    case 2:
      return volumeSensitivity;
    default:
      return 0.0f;
  }
}

void SamplerInstrument::reportAutomation(int32_t index, float value) {
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void SamplerInstrument::parameterChanged(int32_t index, float value) noexcept {
  // The host may set parameters on its audio thread: the editor's knobs follow at its next idle.
  if (getEditorInterface()) editorEvents.markParameter(index, value);
}

void SamplerInstrument::getParameterName(int32_t index, char* text) {
  int32_t part = 0;
  int32_t p = 0;
  if (isPartParameter(index, part, p)) {
    Zone::getParameterName(p, text);
    return;
  }
  static constexpr const char* kNames[3] = {"M. Volume", "M. Tune", "Volume Sensitivity"};
  std::strcpy(text, index >= 0 && index < 3 ? kNames[index] : "not Used");
}

void SamplerInstrument::getParameterLabel(int32_t index, char* label) {
  int32_t part = 0;
  int32_t p = 0;
  if (isPartParameter(index, part, p)) {
    Zone::getParameterUnit(p, label);
    return;
  }
  const char* text = "";
  if (index == 0) text = "dB";
  if (index == 1) text = masterTuneCenter > 0.0f ? "Hz" : "Cent";
  if (index == 2) text = "%";
  std::strcpy(label, text);
}

void SamplerInstrument::getParameterDisplay(int32_t index, char* text) {
  int32_t part = 0;
  int32_t p = 0;
  if (isPartParameter(index, part, p)) {
    if (currentZoneValue && part < kParts)
      currentZoneValue->getParameterDisplay(p, text);
    else
      std::strcpy(text, "?");
    return;
  }
  const double value = getParameter(index);
  if (index == 0) {
    // The logarithm of zero is minus infinity, so a near-silent gain gets a fixed text. Otherwise
    // a gain of 1 shows 0.0dB and 2 shows 6.0dB.
    if (masterGain < 1e-7)
      std::snprintf(text, Zone::kParameterTextSize, "-%s dB", "oo");
    else
      std::snprintf(text, Zone::kParameterTextSize, "%1.1fdB", 20.0 * std::log10(masterGain));
  } else if (index == 1) {
    if (masterTuneCenter > 0.0f)
      std::snprintf(text, Zone::kParameterTextSize, "%.1f", masterTuneCenter * std::pow(2.0, (2.0 * value - 1.0) / 12.0));
    else
      std::snprintf(text, Zone::kParameterTextSize, "%d", static_cast<int32_t>(std::round((value - 0.5) * 400.0)));
  } else if (index == 2) {
    std::snprintf(text, Zone::kParameterTextSize, "%d", static_cast<int32_t>(value * 100.0 + 0.5));
  } else {
    std::strcpy(text, "?");
  }
}

// ---- Programs and names ----------------------------------------------------------------------

void SamplerInstrument::setProgram(int32_t program) {
  curProgram = program;
  nameChanged = true;
}

// The host's program name is the name of the whole bank, so renaming the program renames the bank,
// and getProgramName returns that same text for any program number.
void SamplerInstrument::setProgramName(char* name) {
  char text[kBankNameSize + 1] = {};
  if (name) std::strncpy(text, name, kBankNameSize);
  setBankName(text);
  nameChanged = true;
}

void SamplerInstrument::getProgramName(char* name) { std::strcpy(name, bankName); }

bool SamplerInstrument::getEffectName(char* text) {
  std::strcpy(text, ::effectName());
  return true;
}

bool SamplerInstrument::getVendorString(char* text) {
  std::strcpy(text, "Quillmark Media Technologies");
  return true;
}

bool SamplerInstrument::getProductString(char* text) {
  std::strcpy(text, productName());
  return true;
}

int32_t SamplerInstrument::getCurrentProcessLevel() {
  return processLevelOverride != 0 ? processLevelOverride : AudioEffectX::getCurrentProcessLevel();
}

// Returns a buffer shared by all instances in the process, so the pointer stays valid after the
// call. The module path is asked for each time; if that fails, an earlier text is kept, and the
// host is asked only while the buffer is still empty.
void* SamplerInstrument::getDirectory() {
  char* text = libraryFileText();
  if (FNPath* module = getModulePath()) {
    char native[FNPath::kMaxPath] = {};
    if (module->getNativePath(native) && native[0]) copyText(text, 1024, native);
    // getModulePath hands over a new object, which the caller has to release.
    module->release();
  }
  if (!text[0]) {
    if (const char* hostAnswer = static_cast<const char*>(AudioEffectX::getDirectory()))
      copyText(text, 1024, hostAnswer);
  }
  return text;
}

bool SamplerInstrument::setBypass(bool on) {
  bypass = on;
  return false;
}

// Program names can be offered only once the model exists, so that answer changes from -1 to 1
// with open. Any other text gets a plain -1.
int32_t SamplerInstrument::canDo(char* text) {
  if (same(text, "receiveVstEvents") || same(text, "receiveVstMidiEvent")) return 1;
  if (same(text, "midiProgramNames")) return programs[0] ? 1 : -1;
  return -1;
}

namespace {
// Leaves thisProgramIndex alone, because one caller reads its request from it and the other sets
// it first.
void fillMidiProgram(MidiProgramName* record, int32_t index, const char* name) {
  record->midiProgram = static_cast<char>(index);
  record->midiBankMsb = static_cast<char>(255);
  record->midiBankLsb = static_cast<char>(255);
  record->reserved = 0;
  record->parentCategoryIndex = -1;
  record->flags = 0;
  std::snprintf(record->name, kVstMaxNameLen, "%s", name);
}
}  // namespace

int32_t SamplerInstrument::getMidiProgramName(int32_t channel, MidiProgramName* name) {
  if (!name || name->thisProgramIndex < 0 || name->thisProgramIndex > 127 || channel < 0 || channel > 15) return 0;
  char text[kVstMaxNameLen] = {};
  if (programs[0] && programAt(name->thisProgramIndex))
    programAt(name->thisProgramIndex)->getName(text);
  else
    std::snprintf(text, sizeof text, "Prog%d", channel);
  fillMidiProgram(name, name->thisProgramIndex, text);
  // Success returns the number of programs, not the index; 0 tells the host that nothing was
  // filled in.
  return kPrograms;
}

int32_t SamplerInstrument::getCurrentMidiProgram(int32_t channel, MidiProgramName* name) {
  if (channel < 0 || channel > 15 || !programs[0]) return 0;
  const int32_t index = partEntries[channel].program;
  // The record is optional: a host may ask for the index alone.
  if (name) {
    char text[kVstMaxNameLen] = {};
    if (ProgramNode* program = programAt(index)) program->getName(text);
    name->thisProgramIndex = index;
    fillMidiProgram(name, index, text);
  }
  return index;
}

// Compares each channel with what was last reported, index first and name second, and stores the
// new state as it answers. After a reset the first call is true for the index, the second is true
// because no name is stored yet, and the third is false if nothing changed.
bool SamplerInstrument::hasMidiProgramsChanged(int32_t channel) {
  if (channel < 0 || channel > 15) return false;
  PartEntry& entry = partEntries[channel];
  if (entry.program != entry.reportedProgram) {
    entry.reportedProgram = entry.program;
    return true;
  }
  char name[ProgramNode::kNameSize] = {};
  if (ProgramNode* program = programAt(entry.program)) program->getName(name);
  if (!entry.reportedName) {
    entry.reportedName = new (std::nothrow) char[ProgramNode::kNameSize]();
    if (entry.reportedName) std::memcpy(entry.reportedName, name, sizeof name);
    return true;
  }
  if (std::strncmp(entry.reportedName, name, ProgramNode::kNameSize) == 0) return false;
  std::memcpy(entry.reportedName, name, sizeof name);
  return true;
}

// The first zone in the program's own list whose key range holds the key gives the name. With
// zones on 36 to 47 and 40 to 52, key 42 takes the name of whichever comes first.
bool SamplerInstrument::getMidiKeyName(int32_t channel, MidiKeyName* keyName) {
  if (!keyName || !programs[0] || channel < 0 || channel > 15) return false;
  const int32_t index = partEntries[channel].program;
  ProgramNode* program = programAt(index);
  if (!program || keyName->thisKeyNumber < 0 || keyName->thisKeyNumber > 127 || program->getZoneCount() == 0)
    return false;
  for (int32_t i = 0; i < program->getZoneCount(); ++i) {
    Zone* zone = program->zoneAt(i);
    if (zone && zone->startKey <= keyName->thisKeyNumber && keyName->thisKeyNumber <= zone->endKey) {
      std::snprintf(keyName->keyName, kVstMaxNameLen, "%s", zone->name);
      return true;
    }
  }
  return false;
}

int32_t SamplerInstrument::beginLoadBank(VstPatchChunkInfo* info) { return beginLoadProgram(info); }

// Answers 1 to accept, -1 to refuse, and 0 when there is nothing to judge.
int32_t SamplerInstrument::beginLoadProgram(VstPatchChunkInfo* info) {
  if (!info) return 0;
  return acceptsProgramId(info->pluginUniqueID) ? 1 : -1;
}

bool SamplerInstrument::acceptsProgramId(int32_t id) { return acceptsProgramIdOf(id, cEffect.uniqueID); }

// Clearing the low byte ignores the last character of the id, so an instrument with the id 'VsS0'
// also takes programs saved under 'VsS7'. The three fixed ids pass whatever the instrument's own
// id is.
bool SamplerInstrument::acceptsProgramIdOf(int32_t id, int32_t own) {
  return id == vstFourCC('T', 'B', '4', '2') || id == vstFourCC('V', 's', 'S', 'S') ||
         (id & ~0xFF) == (own & ~0xFF) || id == vstFourCC('V', 's', 'S', '0');
}

bool SamplerInstrument::acceptsBankId(int32_t id) { return acceptsBankTag(id); }

bool SamplerInstrument::acceptsBankTag(int32_t id) {
  return id == vstFourCC('V', 'a', 'r', 'n') || id == vstFourCC('T', 'B', '4', '2');
}

// Acts only on its own index code; the value then selects the request. A bus switch carries its
// bus number in the float, so 'DiOB' with 2.0 clears busActive[2]. Bus numbers out of range are
// ignored, and a switch answers 0 either way.
intptr_t SamplerInstrument::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
  (void)value;
  (void)opt;
  if (index == vstFourCC('q', 'k', 'R', 'b')) {
    if (value == vstFourCC('F', 'U', 'I', 'D') && ptr) return supportsClassId(ptr) ? 1 : 0;
    if (value == vstFourCC('L', 'o', 'a', 'd')) return loadFile(static_cast<const char*>(ptr)) ? 1 : 0;
    const bool disable = value == vstFourCC('D', 'i', 'O', 'B');
    if (disable || value == vstFourCC('E', 'n', 'O', 'B')) {
      const int32_t bus = static_cast<int32_t>(opt);
      if (bus >= 0 && bus < busCount && busActive) busActive[bus] = disable ? 0 : 1;
    }
  }
  return 0;
}

// ---- The model's and the engine's requests ----------------------------------------------------

VoiceGroupRecord* SamplerInstrument::createVoiceGroup(int32_t limit) {
  return engine ? engine->createVoiceGroup(limit) : nullptr;
}

// Returns a rack the caller owns and gives back through destroyEffectRack, or null when memory
// runs out. Only a rack with send levels gets its first slot pointed at bus 0 here.
EffectRack* SamplerInstrument::createEffectRack(bool withSendLevels) {
  auto* rack = new (std::nothrow) EffectRack(4, withSendLevels ? 4 : 0);
  if (!rack) return nullptr;
  if (withSendLevels) rack->setOutputBus(0, 0);
  rack->setSampleRate(static_cast<float>(effectiveSampleRate()), AudioEffect::blockSize);
  return rack;
}

void SamplerInstrument::destroyEffectRack(EffectRack* rack) { delete rack; }
bool SamplerInstrument::writeEffectRack(EffectRack* rack, VstFileStream& stream) { return rack && rack->write(stream); }
bool SamplerInstrument::readEffectRack(EffectRack* rack, VstFileStream& stream) { return rack && rack->read(stream); }

void SamplerInstrument::setEffectActive(EffectRack* rack, int32_t slot, bool on) {
  if (!rack) return;
  rack->setSlotActive(slot, on);
  // Has to follow the change, since it takes stock of the effects in use. requestEffectActive only
  // passes the wish to the rack and leaves this step out.
  updateEffectUse();
}

// A missing rack, slot or buffer answers false and writes nothing. A parameter out of range still
// counts as success, with the effect's name and an empty parameter name.
bool SamplerInstrument::describeEffect(EffectRack* rack, int32_t slot, int32_t parameter, char* effectName,
                                       char* parameterName) {
  EffectSlot* effect = rack && slot >= 0 && slot < rack->slotCount() ? rack->slot(slot) : nullptr;
  if (!effect || !effectName || !parameterName) return false;
  // The caller's buffers hold 64 bytes each; longer names are cut.
  const auto put = [](char* out, const char* text) {
    const size_t length = std::min<size_t>(std::strlen(text), 63);
    std::memcpy(out, text, length);
    out[length] = 0;
  };
  put(effectName, effect->typeName());
  parameterName[0] = 0;
  if (parameter >= 0 && parameter < effect->numParameters()) {
    char name[256] = {};
    effect->getParamName(parameter, name);
    // Ends the text before strlen measures it in put, even if the effect filled the whole buffer.
    name[sizeof name - 1] = 0;
    put(parameterName, name);
  }
  return true;
}

void SamplerInstrument::setRackSendLevel(EffectRack* rack, int32_t index, float level) noexcept {
  if (rack) rack->setSendLevel(index, level);
}

void SamplerInstrument::setEffectParameter(EffectRack* rack, int32_t slot, int32_t parameter, float value) {
  if (EffectSlot* effect = rack && slot >= 0 && slot < rack->slotCount() ? rack->slot(slot) : nullptr)
    effect->setParameter(parameter, value);
}

void SamplerInstrument::requestEffectParameter(EffectRack* rack, int32_t slot, int32_t parameter, float value) noexcept {
  if (rack) rack->requestParameter(slot, parameter, value);
}

void SamplerInstrument::requestEffectActive(EffectRack* rack, int32_t slot, bool on) noexcept {
  if (rack) rack->requestActive(slot, on);
}

void SamplerInstrument::clearEffectRack(EffectRack* rack) {
  if (rack) rack->removeAll();
  updateEffectUse();
}

void SamplerInstrument::clearProgramMaps(ProgramNode* topProgram) {
  if (engine) engine->clearProgramMaps(topProgram);
}

void SamplerInstrument::zoneChanged(Zone* zone) {
  // The null test matters: without it, a null zone would match when no zone is current and send a
  // needless message.
  if (zone && zone == currentZoneValue) notifyEditor(InstrumentEditorInterface::kCurrentZoneChanged);
}

ProgramNode* SamplerInstrument::partProgram(int32_t part) {
  return part >= 0 && part < kParts ? programAt(partEntries[part].program) : nullptr;
}

double SamplerInstrument::songPosition() const noexcept {
  double position = 0.0;
  // The tempo itself is dropped; the call is made for the position it writes, which stays 0 if
  // nothing is written.
  getHostTempo(&position);
  return position;
}

void SamplerInstrument::setEffectSampleRate(double rate) { setRackSampleRates(rate); }

// Without an editor the message is dropped, not kept for one that opens later.
void SamplerInstrument::notifyEditor(int32_t message) {
  if (InstrumentEditorInterface* editor = getEditorInterface()) editor->instrumentChanged(message);
}
