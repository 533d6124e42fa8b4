// AudioEffectX: the extended dispatcher's opcodes turned into the plug-in object's operations.
#include "plugin/AudioEffectX.h"

#include <cstdlib>
#include <cstring>

#include "platform/system/AudioBlockScope.h"
#include "plugin/HostText.h"

namespace {
// Routes the extended opcodes to virtual operations and wraps requests to the host as typed calls.
// The dispatcher unpacks index, value, ptr and opt into the arguments each operation expects,
// turns yes/no answers into 1 or 0, and leaves any opcode it does not list to the base class. The
// wrappers do the reverse, packing arguments into callHost and casting its integer answer. On
// resume the object asks the host for MIDI, which then arrives through the dispatcher. The speaker
// helpers manage C-allocated blocks whose size depends on the channel count.
intptr_t flag(bool value) { return value ? 1 : 0; }
}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

// Runs when the host switches the plug-in on. A synth always asks for MIDI; another plug-in asks
// only if its canDo answers exactly 1 for receiving it. An override that does not call this
// version has to call wantEvents itself to make that request.
void AudioEffectX::resume() {
  if (!(cEffect.flags & effFlagsIsSynth)) {
    // A writable array, because canDo takes a char* and a string literal cannot be passed as one.
    char text[] = "receiveVstMidiEvent";
    if (canDo(text) != 1) return;
  }
  wantEvents(1);
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents: {
      // The host delivers a block's events on the audio thread, just before the block.
      plat::sys::AudioBlockScope block;
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    }
    case effCanBeAutomated:
      return index >= 0 ? flag(canParameterBeAutomated(index)) : 0;
    case effString2Parameter:
      // A null text is the host asking whether texts are understood: the plug-in answers it.
      return index >= 0 ? flag(string2parameter(index, static_cast<char*>(ptr))) : 0;
    case effGetProgramNameIndexed:
      if (index < 0 || !ptr) return 0;
      {
        HostText text(ptr, kVstMaxProgNameLen);
        // The category travels in value and the program number in index, the reverse of the usual
        // place for the first argument. The category is not range-checked here.
        return flag(getProgramNameIndexed(static_cast<int32_t>(value), index, text.buffer()));
      }
    case effGetInputProperties:
      return index >= 0 && ptr ? flag(getInputProperties(index, static_cast<VstPinProperties*>(ptr))) : 0;
    case effGetOutputProperties:
      return index >= 0 && ptr ? flag(getOutputProperties(index, static_cast<VstPinProperties*>(ptr))) : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effOfflineNotify:
      // value is the number of files and index the start flag. This and the next three operations
      // receive ptr unchecked, so an override must be ready for null.
      return flag(offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<int32_t>(value), index != 0));
    case effOfflinePrepare:
      return flag(offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<int32_t>(value)));
    case effOfflineRun:
      return flag(offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<int32_t>(value)));
    case effProcessVarIo:
      return flag(processVariableIo(static_cast<VstVariableIo*>(ptr)));
    case effSetSpeakerArrangement:
      // A host call has a single pointer slot, so the input arrangement arrives as an address in
      // value and the output arrangement in ptr. Either may be null when it reaches the override.
      return flag(setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                        static_cast<VstSpeakerArrangement*>(ptr)));
    case effIdle:
      return fxIdle();
    case effSetBypass:
      return flag(setBypass(value != 0));
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString: {
      if (!ptr) return 0;
      // The limit depends on which string is asked for, so it is chosen before the buffer object
      // is built.
      int32_t limit = opcode == effGetEffectName ? kVstMaxEffectNameLen : kVstMaxVendorStrLen;
      HostText text(ptr, limit);
      if (opcode == effGetEffectName) return flag(getEffectName(text.buffer()));
      if (opcode == effGetVendorString) return flag(getVendorString(text.buffer()));
      return flag(getProductString(text.buffer()));
    }
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      // Passed on without flag(), because the answer has three meanings: 1 for yes, -1 for no and
      // 0 for not known.
      return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effGetParameterProperties:
      return index >= 0 && ptr ? flag(getParameterProperties(index, static_cast<VstParameterProperties*>(ptr))) : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
      if (!editor) return 0;
      {
        // One keystroke is spread over three arguments: the character in index, the virtual key in
        // value and the modifiers in opt. The modifiers come as a float, so 2.0 is converted to 2
        // and then cut to its low byte.
        VstKeyCode key{};
        key.character = index;
        key.virt = static_cast<unsigned char>(value & 0xFF);
        key.modifier = static_cast<unsigned char>(static_cast<int32_t>(opt) & 0xFF);
        return flag(opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key));
      }
    case effSetEditKnobMode:
      return editor ? flag(editor->setKnobMode(static_cast<int32_t>(value))) : 0;
    case effGetMidiProgramName:
      return index >= 0 && ptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram:
      // Failure is -1 here, unlike the neighbouring opcodes, because 0 is a valid program number.
      return index >= 0 && ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
    case effGetMidiProgramCategory:
      return index >= 0 && ptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged:
      return index >= 0 ? flag(hasMidiProgramsChanged(index)) : 0;
    case effGetMidiKeyName:
      return index >= 0 && ptr ? flag(getMidiKeyName(index, static_cast<MidiKeyName*>(ptr))) : 0;
    case effBeginSetProgram:
      return flag(beginSetProgram());
    case effEndSetProgram:
      return flag(endSetProgram());
    case effGetSpeakerArrangement:
      // Both addresses are checked because the base getSpeakerArrangement writes through them
      // unconditionally.
      if (!value || !ptr) return 0;
      return flag(getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                        static_cast<VstSpeakerArrangement**>(ptr)));
    case effShellGetNextPlugin:
      if (!ptr) return 0;
      {
        HostText text(ptr, kVstMaxProductStrLen);
        // Returns the unique ID of the next plug-in in a shell, not a flag; 0 tells the host the
        // list has ended.
        return getNextShellPlugin(text.buffer());
      }
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetTotalSampleToProcess:
      return setTotalSampleToProcess(static_cast<int32_t>(value));
    case effSetPanLaw:
      return flag(setPanLaw(static_cast<int32_t>(value), opt));
    case effBeginLoadBank:
      // Passed on unchanged, since the host tells 1 (the bank can be loaded), -1 (it cannot) and 0
      // (not supported) apart. The program variant below works the same way.
      return ptr ? beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effBeginLoadProgram:
      return ptr ? beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effSetProcessPrecision:
      return flag(setProcessPrecision(static_cast<int32_t>(value)));
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // Opening, closing, programs, chunks and the editor window are handled there. An opcode
      // added to this switch hides the base handling of the same opcode.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

// Pair with endEdit around a run of setParameterAutomated calls, so the host can treat one knob
// gesture as a single edit.
bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

// Keeps the current rate when the host answers 0 or less, which includes having no host. The field
// is written directly, so an override of setSampleRate is not told; a caller with rate-dependent
// state must refresh it.
double AudioEffectX::updateSampleRate() {
  intptr_t rate = callHost(audioMasterGetSampleRate);
  if (rate > 0) sampleRate = static_cast<float>(rate);
  return sampleRate;
}

// Follows the same rule as updateSampleRate: only a positive answer replaces the stored size, and
// setBlockSize is not called.
int32_t AudioEffectX::updateBlockSize() {
  intptr_t size = callHost(audioMasterGetBlockSize);
  if (size > 0) blockSize = static_cast<int32_t>(size);
  return blockSize;
}

int32_t AudioEffectX::getInputLatency() { return static_cast<int32_t>(callHost(audioMasterGetInputLatency)); }
int32_t AudioEffectX::getOutputLatency() { return static_cast<int32_t>(callHost(audioMasterGetOutputLatency)); }

// Clears both pointers so that a caller who overlooks the false result does not follow stale
// addresses. Neither argument may be null.
bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) {
  *in = nullptr;
  *out = nullptr;
  return false;
}

// filter is a bit mask of the time fields wanted. The returned structure belongs to the host and
// must not be freed; the result can be null, as it is without a host.
VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) {
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int32_t AudioEffectX::getCurrentProcessLevel() {
  return static_cast<int32_t>(callHost(audioMasterGetCurrentProcessLevel));
}
int32_t AudioEffectX::getAutomationState() { return static_cast<int32_t>(callHost(audioMasterGetAutomationState)); }

// No length is passed to the host, so the caller must supply a buffer large enough for the longest
// vendor string.
bool AudioEffectX::getHostVendorString(char* text) {
  return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}
bool AudioEffectX::getHostProductString(char* text) {
  return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}
int32_t AudioEffectX::getHostVendorVersion() { return static_cast<int32_t>(callHost(audioMasterGetVendorVersion)); }
intptr_t AudioEffectX::hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
  return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}
int32_t AudioEffectX::canHostDo(char* text) { return callHost(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0; }
int32_t AudioEffectX::getHostLanguage() { return static_cast<int32_t>(callHost(audioMasterGetLanguage)); }
void* AudioEffectX::getDirectory() { return reinterpret_cast<void*>(callHost(audioMasterGetDirectory)); }

int32_t AudioEffectX::getPlugCategory() {
  return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

// Width goes in index and height in value. A false result means the window was not resized by the
// host, so the editor should keep its old layout.
bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::openFileSelector(VstFileSelect* select) {
  return select && callHost(audioMasterOpenFileSelector, 0, 0, select) != 0;
}
// Expects the same structure that was given to openFileSelector, so the host can release what it
// attached to it.
bool AudioEffectX::closeFileSelector(VstFileSelect* select) {
  return select && callHost(audioMasterCloseFileSelector, 0, 0, select) != 0;
}

// Replaces the block behind the pointer. *arrangement must be null or a block from this function,
// because it is freed before anything else; an uninitialized pointer would be fatal. If allocation
// fails the old block is already gone and the pointer is left null.
bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int32_t channels) {
  if (!arrangement || channels < 0) return false;
  std::free(*arrangement);
  *arrangement = nullptr;
  // Grows with the channel count: 2 channels take 8 + 2 * 112 = 232 bytes. The block has room for
  // only that many speakers, so it must not be copied as a whole structure or indexed past
  // numChannels.
  size_t size = 8 + 112 * static_cast<size_t>(channels);
  // Zeroed memory leaves the type and every speaker entry at zero until the caller fills them.
  void* block = std::calloc(1, size);
  if (!block) return false;
  *arrangement = static_cast<VstSpeakerArrangement*>(block);
  (*arrangement)->numChannels = channels;
  return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
  if (arrangement) {
    // Must stay free, to match calloc. A null block is accepted, and clearing the pointer makes a
    // second call harmless.
    std::free(*arrangement);
    *arrangement = nullptr;
  }
  return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) {
  if (!to || !from) return false;
  to->azimuth = from->azimuth;
  to->elevation = from->elevation;
  to->radius = from->radius;
  to->reserved = from->reserved;
  // Going through vst_strncpy leaves the copied name terminated even if the source fills its whole
  // array.
  vst_strncpy(to->name, from->name, kVstMaxNameLen - 1);
  to->type = from->type;
  std::memcpy(to->future, from->future, sizeof(to->future));
  return true;
}

// Makes a deep copy of from into a new block. from must not be the arrangement *to points at,
// because that block is freed before from is copied.
bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from) {
  if (!from || !to) return false;
  if (!allocateArrangement(to, from->numChannels)) return false;
  (*to)->type = from->type;
  for (int32_t i = 0; i < from->numChannels; ++i) copySpeaker(&(*to)->speakers[i], &from->speakers[i]);
  return true;
}

bool AudioEffectX::offlineRead(VstOfflineTask* offline, int32_t option, bool readSource) {
  // The source/target choice travels in index and the option in value.
  return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}
bool AudioEffectX::offlineWrite(VstOfflineTask* offline, int32_t option) {
  return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}
bool AudioEffectX::offlineStart(VstAudioFile* files, int32_t numAudioFiles, int32_t numNewAudioFiles) {
  // The two counts are swapped relative to the parameter list: new files go in index, all files in
  // value.
  return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, files) != 0;
}
int32_t AudioEffectX::offlineGetCurrentPass() { return callHost(audioMasterOfflineGetCurrentPass) != 0 ? 1 : 0; }
int32_t AudioEffectX::offlineGetCurrentMetaPass() {
  return callHost(audioMasterOfflineGetCurrentMetaPass) != 0 ? 1 : 0;
}

// The host's answer is dropped, so a refusal goes unnoticed here.
void AudioEffectX::wantEvents(int32_t filter) { callHost(audioMasterWantMidi, 0, filter); }
int32_t AudioEffectX::tempoAt(int32_t position) { return static_cast<int32_t>(callHost(audioMasterTempoAt, 0, position)); }
int32_t AudioEffectX::getNumAutomatableParameters() {
  return static_cast<int32_t>(callHost(audioMasterGetNumAutomatableParameters));
}
int32_t AudioEffectX::getParameterQuantization() {
  return static_cast<int32_t>(callHost(audioMasterGetParameterQuantization));
}
bool AudioEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }
// The record returned belongs to another plug-in and may be null.
AEffect* AudioEffectX::getPreviousPlug(int32_t input) {
  return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug, 0, input));
}
AEffect* AudioEffectX::getNextPlug(int32_t output) {
  return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug, 0, output));
}
int32_t AudioEffectX::willProcessReplacing() {
  return static_cast<int32_t>(callHost(audioMasterWillReplaceOrAccumulate));
}
// The rate goes in opt, the only floating-point slot of a host call.
void AudioEffectX::setOutputSamplerate(float rate) { callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, rate); }
VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement() {
  return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}
VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement() {
  return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetOutputSpeakerArrangement));
}
void* AudioEffectX::openWindow(void* window) {
  return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}
bool AudioEffectX::closeWindow(void* window) { return callHost(audioMasterCloseWindow, 0, 0, window) != 0; }
bool AudioEffectX::getChunkFile(void* nativePath) {
  return nativePath && callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  // Success is exactly 1, stricter than the nonzero test of the other wrappers.
  return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}
