// VstTypes: the VST 2.4 host records, opcode numbers and limits as the 64-bit
// Linux ABI lays them out. Hosts exchange these records by address, so every
// size and offset is fixed and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives a plug-in and its host one shared vocabulary for calling each other. The host reaches the
// plug-in through the function pointers in AEffect, and the plug-in calls back through an
// audioMasterCallback. Both directions send an opcode from their own enum, and the ptr argument
// carries the address of a text buffer or of one of the records below. Audio blocks and parameter
// values have direct entry points instead of opcodes. The code keeps no state: apart from two
// small converters for four-character codes, it consists of declarations and compile-time layout
// checks.
struct AEffect;

using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt);
using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                           float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

constexpr int32_t vstFourCC(char a, char b, char c, char d) {
  // The step through uint8_t matters where char is signed: a character above 0x7F would otherwise
  // sign-extend and overwrite the bytes above its own. Shifting as unsigned keeps a high first
  // character from overflowing a signed int.
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// The four characters of a code, the highest byte first, with a terminator.
inline void vstFourCCText(int32_t code, char (&text)[5]) {
  // Undoes vstFourCC, so 0x56737450 gives "VstP". Working on the unsigned value keeps the shifts
  // well defined for a code whose top bit is set.
  const auto value = static_cast<uint32_t>(code);
  // The shift runs 24, 16, 8, 0, and the cast to char keeps just the low byte of each result.
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(value >> (24 - 8 * i));
  text[4] = 0;
}

// Works out to 0x56737450: 'V' is 0x56, 's' 0x73, 't' 0x74 and 'P' 0x50. As a number it does not
// depend on the byte order in memory.
inline constexpr int32_t kEffectMagic = vstFourCC('V', 's', 't', 'P');

// Member order and types are the binary contract, so a new member can only take bytes from future.
// The compiler pads four bytes after magic and four after flags, because a pointer or intptr_t
// follows each and needs 8-byte alignment.
struct AEffect {
  int32_t magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  // A combination of VstAEffectFlags bits, which the host reads to learn what the plug-in
  // supports.
  int32_t flags;
  intptr_t resvd1;
  intptr_t resvd2;
  // The plug-in's latency in sample frames, which a host uses for delay compensation.
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  // For the plug-in's own use, usually a pointer to the object behind this record, so that the
  // plain C callbacks can find it.
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  AEffectProcessProc processReplacing;
  // Meant for hosts that see effFlagsCanDoubleReplacing in flags.
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};
// The pointers and intptr_t members make these numbers hold for 64-bit builds only; a 32-bit build
// stops here instead of producing a record the host would misread.
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);

// Bits to be combined in AEffect::flags. Bits 6 and 7 have no name here, so the values jump from 1
// << 5 to 1 << 8.
enum VstAEffectFlags : int32_t {
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,
  effFlagsHasVu = 1 << 2,
  effFlagsCanMono = 1 << 3,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsExtIsAsync = 1 << 10,
  effFlagsExtHasBuffer = 1 << 11,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Values count up from the last explicit one, so inserting or removing a name shifts those after
// it. The explicit 25 equals what counting would give after effSetChunk at 24, and pins the second
// group.
enum AEffectOpcodes : int32_t {
  effOpen = 0, effClose, effSetProgram, effGetProgram, effSetProgramName, effGetProgramName, effGetParamLabel,
  effGetParamDisplay, effGetParamName, effGetVu, effSetSampleRate, effSetBlockSize, effMainsChanged, effEditGetRect,
  effEditOpen, effEditClose, effEditDraw, effEditMouse, effEditKey, effEditIdle, effEditTop, effEditSleep,
  effIdentify, effGetChunk, effSetChunk,
  effProcessEvents = 25, effCanBeAutomated, effString2Parameter, effGetNumProgramCategories,
  effGetProgramNameIndexed, effCopyProgram, effConnectInput, effConnectOutput, effGetInputProperties,
  effGetOutputProperties, effGetPlugCategory, effGetCurrentPosition, effGetDestinationBuffer, effOfflineNotify,
  effOfflinePrepare, effOfflineRun, effProcessVarIo, effSetSpeakerArrangement, effSetBlockSizeAndSampleRate,
  effSetBypass, effGetEffectName, effGetErrorText, effGetVendorString, effGetProductString, effGetVendorVersion,
  effVendorSpecific, effCanDo, effGetTailSize, effIdle, effGetIcon, effSetViewPosition, effGetParameterProperties,
  effKeysRequired, effGetVstVersion, effEditKeyDown, effEditKeyUp, effSetEditKnobMode, effGetMidiProgramName,
  effGetCurrentMidiProgram, effGetMidiProgramCategory, effHasMidiProgramsChanged, effGetMidiKeyName,
  effBeginSetProgram, effEndSetProgram, effGetSpeakerArrangement, effShellGetNextPlugin, effStartProcess,
  effStopProcess, effSetTotalSampleToProcess, effSetPanLaw, effBeginLoadBank, effBeginLoadProgram,
  effSetProcessPrecision, effGetNumMidiInputChannels, effGetNumMidiOutputChannels,
};
// Checking the last value catches a name lost or added after the explicit 25; the check of
// effGetVstVersion at 58 narrows down where.
static_assert(effGetNumMidiOutputChannels == 79);
static_assert(effGetVstVersion == 58);

// Opcodes for calls from the plug-in to the host, numbered apart from AEffectOpcodes: 37 is
// audioMasterCanDo here but effGetDestinationBuffer there. Value 5 is left out, hence the explicit
// 6.
enum AudioMasterOpcodes : int32_t {
  audioMasterAutomate = 0, audioMasterVersion, audioMasterCurrentId, audioMasterIdle, audioMasterPinConnected,
  audioMasterWantMidi = 6, audioMasterGetTime, audioMasterProcessEvents, audioMasterSetTime, audioMasterTempoAt,
  audioMasterGetNumAutomatableParameters, audioMasterGetParameterQuantization, audioMasterIOChanged,
  audioMasterNeedIdle, audioMasterSizeWindow, audioMasterGetSampleRate, audioMasterGetBlockSize,
  audioMasterGetInputLatency, audioMasterGetOutputLatency, audioMasterGetPreviousPlug, audioMasterGetNextPlug,
  audioMasterWillReplaceOrAccumulate, audioMasterGetCurrentProcessLevel, audioMasterGetAutomationState,
  audioMasterOfflineStart, audioMasterOfflineRead, audioMasterOfflineWrite, audioMasterOfflineGetCurrentPass,
  audioMasterOfflineGetCurrentMetaPass, audioMasterSetOutputSampleRate, audioMasterGetOutputSpeakerArrangement,
  audioMasterGetVendorString, audioMasterGetProductString, audioMasterGetVendorVersion, audioMasterVendorSpecific,
  audioMasterSetIcon, audioMasterCanDo, audioMasterGetLanguage, audioMasterOpenWindow, audioMasterCloseWindow,
  audioMasterGetDirectory, audioMasterUpdateDisplay, audioMasterBeginEdit, audioMasterEndEdit,
  audioMasterOpenFileSelector, audioMasterCloseFileSelector, audioMasterEditFile, audioMasterGetChunkFile,
  audioMasterGetInputSpeakerArrangement,
};
static_assert(audioMasterGetInputSpeakerArrangement == 49);
static_assert(audioMasterCanDo == 37);

// A plug-in whose loop (a dialog, a menu) keeps the thread calls audioMasterIdle while it waits,
// so that its host's queue is served. Our hosts answer this, not 0, when they are quitting (a
// signal, the time the command line gave): the plug-in then ends its loops as Escape would. A
// value no host answers by chance: hosts are free to answer audioMasterIdle with anything.
inline constexpr intptr_t kVstIdleEndYourLoops = vstFourCC('q', 'k', 'E', 'L');

// Text limits of the host buffers, terminator included.
inline constexpr int32_t kVstMaxProgNameLen = 24;
// Leaves seven visible characters besides the terminator.
inline constexpr int32_t kVstMaxParamStrLen = 8;
inline constexpr int32_t kVstMaxVendorStrLen = 64;
inline constexpr int32_t kVstMaxProductStrLen = 64;
inline constexpr int32_t kVstMaxEffectNameLen = 32;
// This and the two label limits also size arrays inside records below, so changing one moves the
// members that follow and trips the size checks.
inline constexpr int32_t kVstMaxNameLen = 64;
inline constexpr int32_t kVstMaxLabelLen = 64;
inline constexpr int32_t kVstMaxShortLabelLen = 8;

enum VstPlugCategory : int32_t { kPlugCategUnknown = 0, kPlugCategEffect, kPlugCategSynth };
// The value in an event's type member, which tells a reader which record the VstEvent pointer
// really addresses.
enum VstEventTypes : int32_t { kVstMidiType = 1, kVstSysExType = 6 };

// The common head of the event records. Read type first, then cast to the matching record; the
// four leading members sit at the same offsets in each of them.
struct VstEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  char data[16];
};
static_assert(sizeof(VstEvent) == 32);

// Same size as VstEvent, with its own members laid over the 16 bytes of data: midiData at offset
// 24 is data[8] to data[11].
struct VstMidiEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);

// A system-exclusive message, F0 to F7; its bytes belong to the host and stay valid while the
// call that carries the event runs.
struct VstMidiSysexEvent {
  int32_t type;  // kVstSysExType
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  // Length of sysexDump in bytes. Four bytes of padding follow, which puts resvd1 at 24 and
  // sysexDump at 32.
  int32_t dumpBytes;
  intptr_t resvd1;
  char* sysexDump;
  intptr_t resvd2;
};
// At 48 bytes this is larger than a VstEvent, so copying one by sizeof(VstEvent) would stop at
// offset 32, just before the sysexDump pointer.
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32 && sizeof(VstMidiSysexEvent) == 48);

// A header followed by a run of pointers, of which the declared two are just a minimum. Five
// events need 16 + 5 * 8 = 56 bytes, so sizeof is no guide to the real length.
struct VstEvents {
  int32_t numEvents;
  intptr_t reserved;
  VstEvent* events[2];  // the host allocates as many as numEvents
};
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, events) == 16);

// Several members mean something only when their bit is set in flags; check the bit before using
// the value.
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);

// Bits 0 to 3 describe the transport, and bits 8 to 15 say which VstTimeInfo members are filled
// in. kVstCyclePosValid covers both cycle positions, and samplePos and sampleRate have no bit of
// their own.
enum VstTimeInfoFlags : int32_t {
  kVstTransportChanged = 1, kVstTransportPlaying = 1 << 1, kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3, kVstNanosValid = 1 << 8, kVstPpqPosValid = 1 << 9, kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11, kVstCyclePosValid = 1 << 12, kVstTimeSigValid = 1 << 13, kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

enum VstPinPropertiesFlags : int32_t { kVstPinIsActive = 1, kVstPinIsStereo = 1 << 1, kVstPinUseSpeaker = 1 << 2 };

struct VstPinProperties {
  char label[kVstMaxLabelLen];
  int32_t flags;
  int32_t arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);

// The members take six bytes, and the alignment of character rounds the record up to eight.
struct VstKeyCode {
  int32_t character;
  unsigned char virt;
  unsigned char modifier;
};
static_assert(sizeof(VstKeyCode) == 8);

// The order is top, left, bottom, right, not x before y, so initialise by name or with care. Width
// is right - left, and 16-bit edges limit a coordinate to 32767.
struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(ERect) == 8);

struct VstPatchChunkInfo {
  int32_t version;
  int32_t pluginUniqueID;
  int32_t pluginVersion;
  int32_t numElements;
  char future[48];
};
static_assert(sizeof(VstPatchChunkInfo) == 64);

// The members fill the 152 bytes without padding: the four 16-bit ones together take eight, which
// keeps the record a multiple of four.
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[kVstMaxLabelLen];
  int32_t flags;
  int32_t minInteger;
  int32_t maxInteger;
  int32_t stepInteger;
  int32_t largeStepInteger;
  char shortLabel[kVstMaxShortLabelLen];
  int16_t displayIndex;
  int16_t category;
  int16_t numParametersInCategory;
  int16_t reserved;
  char categoryLabel[24];
  char future[16];
};
static_assert(sizeof(VstParameterProperties) == 152);

struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  int32_t type;
  char future[28];
};
static_assert(sizeof(VstSpeakerProperties) == 112);

// Sized by numChannels like VstEvents by numEvents: two channels take 8 + 2 * 112 = 232 bytes,
// while sizeof counts eight speakers. Copying by sizeof could read past a shorter allocation.
struct VstSpeakerArrangement {
  int32_t type;
  int32_t numChannels;
  VstSpeakerProperties speakers[8];  // as many as numChannels
};
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

struct MidiProgramName {
  int32_t thisProgramIndex;
  char name[kVstMaxNameLen];
  char midiProgram;
  char midiBankMsb;
  char midiBankLsb;
  char reserved;
  int32_t parentCategoryIndex;
  int32_t flags;
};
static_assert(sizeof(MidiProgramName) == 80);

// Shares its opening with MidiProgramName but lacks the four single-byte members, hence 76 bytes
// instead of 80.
struct MidiProgramCategory {
  int32_t thisCategoryIndex;
  char name[kVstMaxNameLen];
  int32_t parentCategoryIndex;
  int32_t flags;
};
static_assert(sizeof(MidiProgramCategory) == 76);

struct MidiKeyName {
  int32_t thisProgramIndex;
  int32_t thisKeyNumber;
  char keyName[kVstMaxNameLen];
  int32_t reserved;
  int32_t flags;
};
static_assert(sizeof(MidiKeyName) == 80);

// Input and output lengths are separate because the two may differ; the two pointers at the end
// let the callee report how many samples it really consumed and produced.
struct VstVariableIo {
  float** inputs;
  float** outputs;
  int32_t numSamplesInput;
  int32_t numSamplesOutput;
  int32_t* numSamplesInputProcessed;
  int32_t* numSamplesOutputProcessed;
};
static_assert(sizeof(VstVariableIo) == 40);

// One file type a plug-in offers the host's file selector. Every text starts empty; the Mac
// type holds a four-character code as a 32-bit value followed by a zero byte.
struct VstFileType {
  char name[128];
  char macType[8];
  char dosType[8];
  char unixType[8];
  char mimeType1[128];
  char mimeType2[128];
};
static_assert(sizeof(VstFileType) == 408);
static_assert(offsetof(VstFileType, macType) == 128);
static_assert(offsetof(VstFileType, dosType) == 136);
static_assert(offsetof(VstFileType, unixType) == 144);
static_assert(offsetof(VstFileType, mimeType1) == 152);
static_assert(offsetof(VstFileType, mimeType2) == 280);

enum VstFileSelectCommand : int32_t {
  kVstFileLoad = 0,
  kVstFileSave,
  kVstMultipleFilesLoad,
  kVstDirectorySelect,
};
enum VstFileSelectType : int32_t { kVstFileType = 0 };

// What the plug-in asks of the host's file selector and what the host answers in it. The host
// writes one chosen path into returnPath (sizeReturnPath bytes), or, for several files, points
// returnMultiplePaths at nbReturnPath texts of its own, which it frees in the close call.
struct VstFileSelect {
  // A VstFileSelectCommand value; it decides whether the answer belongs in returnPath or in
  // returnMultiplePaths.
  int32_t command;
  int32_t type;
  int32_t macCreator;
  int32_t nbFileTypes;
  VstFileType* fileTypes;
  char title[1024];
  char* initialPath;
  char* returnPath;
  // Capacity of returnPath, followed by four bytes of padding, as is nbReturnPath, so that the
  // next 8-byte member is aligned.
  int32_t sizeReturnPath;
  char** returnMultiplePaths;
  int32_t nbReturnPath;
  intptr_t reserved;
  char future[116];
};
// The members end at 1096 + 116 = 1212, and 8-byte alignment rounds that up to 1216.
static_assert(sizeof(VstFileSelect) == 1216);
static_assert(offsetof(VstFileSelect, nbFileTypes) == 12);
static_assert(offsetof(VstFileSelect, fileTypes) == 16);
static_assert(offsetof(VstFileSelect, title) == 24);
static_assert(offsetof(VstFileSelect, initialPath) == 1048);
static_assert(offsetof(VstFileSelect, returnPath) == 1056);
static_assert(offsetof(VstFileSelect, sizeReturnPath) == 1064);
static_assert(offsetof(VstFileSelect, returnMultiplePaths) == 1072);
static_assert(offsetof(VstFileSelect, nbReturnPath) == 1080);
static_assert(offsetof(VstFileSelect, reserved) == 1088);

// Records the base layer only passes through by address.
struct VstOfflineTask;
// Left incomplete, so pointers to it compile while sizeof or member access does not.
struct VstAudioFile;
