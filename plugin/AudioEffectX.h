// AudioEffectX: the VST 2.4 extensions (dispatcher opcodes 25-79) and the
// wrappers of the host calls. Instruments derive from it.
#pragma once

#include "plugin/AudioEffect.h"

// Gives a plug-in default answers to the extended host queries, plus typed calls back to the host.
// Operations with an inline body are mostly hooks: the dispatcher calls them, and their defaults
// generally mean no or not supported, so a derived class overrides just what it offers. Most of
// those without a body ask the host and return 0, false or null when there is none. The flag
// setters change the record the host reads, so they belong in the derived constructor, before the
// host sees it.
class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);

  // An override must pass the opcodes it does not handle on to this version, or the plug-in loses
  // open, close, programs and the editor.
  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
  void resume() override;

  // Every non-negative index counts as automatable by default; override it to exclude a parameter
  // or an index past the last one.
  virtual bool canParameterBeAutomated(int32_t) { return true; }
  // The text may be null, so an override must test it before parsing.
  virtual bool string2parameter(int32_t, char*) { return false; }
  virtual bool getParameterProperties(int32_t, VstParameterProperties*) { return false; }
  virtual bool beginEdit(int32_t index);
  virtual bool endEdit(int32_t index);
  virtual bool getProgramNameIndexed(int32_t, int32_t, char*) { return false; }
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }
  virtual int32_t beginLoadBank(VstPatchChunkInfo*) { return 0; }
  virtual int32_t beginLoadProgram(VstPatchChunkInfo*) { return 0; }
  virtual bool ioChanged();
  // Returns the stored rate, whether or not the host supplied a new one.
  virtual double updateSampleRate();
  virtual int32_t updateBlockSize();
  virtual int32_t getInputLatency();
  virtual int32_t getOutputLatency();
  virtual bool getInputProperties(int32_t, VstPinProperties*) { return false; }
  virtual bool getOutputProperties(int32_t, VstPinProperties*) { return false; }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement*) { return false; }
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out);
  virtual bool setBypass(bool) { return false; }
  virtual bool setPanLaw(int32_t, float) { return false; }
  // Accepting double precision takes more than returning true: the object must also call
  // canDoubleReplacing(true) and override processDoubleReplacing, whose default leaves the outputs
  // untouched.
  virtual bool setProcessPrecision(int32_t) { return false; }
  virtual int32_t getNumMidiInputChannels() { return 0; }
  virtual int32_t getNumMidiOutputChannels() { return 0; }
  virtual VstTimeInfo* getTimeInfo(int32_t filter);
  virtual int32_t getCurrentProcessLevel();
  virtual int32_t getAutomationState();
  // Runs on the audio thread just before the block the events belong to. An override must also be
  // noexcept, and an exception that escapes it ends the process.
  virtual int32_t processEvents(VstEvents*) noexcept { return 0; }
  virtual int32_t startProcess() { return 0; }
  virtual int32_t stopProcess() { return 0; }
  virtual bool processVariableIo(VstVariableIo*) { return false; }
  // Echoes the count back by default, which the dispatcher returns to the host unchanged.
  virtual int32_t setTotalSampleToProcess(int32_t value) { return value; }
  virtual bool getHostVendorString(char* text);
  virtual bool getHostProductString(char* text);
  virtual int32_t getHostVendorVersion();
  virtual intptr_t hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
  virtual int32_t canHostDo(char* text);
  virtual int32_t getHostLanguage();
  // Also decides what getPlugCategory answers and whether resume asks for MIDI without consulting
  // canDo.
  virtual void isSynth(bool state) { setFlag(effFlagsIsSynth, state); }
  virtual void noTail(bool state) { setFlag(effFlagsNoSoundInStop, state); }
  // Independent of noTail: that call only sets a flag in the record, and this answer stays 0 until
  // overridden.
  virtual int32_t getGetTailSize() { return 0; }
  virtual void* getDirectory();
  // An override writes its text into the buffer and returns true. It must stay within the limit
  // the dispatcher chose for that string.
  virtual bool getEffectName(char*) { return false; }
  virtual bool getVendorString(char*) { return false; }
  virtual bool getProductString(char*) { return false; }
  virtual int32_t getVendorVersion() { return 0; }
  virtual intptr_t vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
  // Answer 1 for yes, -1 for no and 0 for not known. The argument is a capability name to compare,
  // not a buffer to fill.
  virtual int32_t canDo(char*) { return 0; }
  // Stands for version 2.4 of the interface.
  virtual int32_t getVstVersion() { return 2400; }
  virtual int32_t getPlugCategory();
  virtual int32_t getMidiProgramName(int32_t, MidiProgramName*) { return 0; }
  // Returns -1 for no program, the same value the dispatcher gives for bad arguments.
  virtual int32_t getCurrentMidiProgram(int32_t, MidiProgramName*) { return -1; }
  virtual int32_t getMidiProgramCategory(int32_t, MidiProgramCategory*) { return 0; }
  virtual bool hasMidiProgramsChanged(int32_t) { return false; }
  virtual bool getMidiKeyName(int32_t, MidiKeyName*) { return false; }
  virtual bool updateDisplay();
  virtual bool sizeWindow(int32_t width, int32_t height);
  virtual bool openFileSelector(VstFileSelect* select);
  virtual bool closeFileSelector(VstFileSelect* select);
  virtual int32_t getNextShellPlugin(char*) { return 0; }
  // The caller owns the resulting block and must release it with deallocateArrangement, not
  // delete.
  virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, int32_t channels);
  virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
  virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
  virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);
  virtual bool offlineRead(VstOfflineTask* offline, int32_t option, bool readSource);
  virtual bool offlineWrite(VstOfflineTask* offline, int32_t option);
  virtual bool offlineStart(VstAudioFile* files, int32_t numAudioFiles, int32_t numNewAudioFiles);
  virtual int32_t offlineGetCurrentPass();
  virtual int32_t offlineGetCurrentMetaPass();
  virtual bool offlineNotify(VstAudioFile*, int32_t, bool) { return false; }
  virtual bool offlinePrepare(VstOfflineTask*, int32_t) { return false; }
  virtual bool offlineRun(VstOfflineTask*, int32_t) { return false; }
  virtual int32_t offlineGetNumPasses() { return 0; }
  virtual int32_t offlineGetNumMetaPasses() { return 0; }
  // A default argument follows the static type of the call, so an override should repeat the 1 to
  // behave alike through either class.
  virtual void wantEvents(int32_t filter = 1);
  virtual int32_t tempoAt(int32_t position);
  virtual int32_t getNumAutomatableParameters();
  virtual int32_t getParameterQuantization();
  virtual int32_t getNumCategories() { return 1; }
  virtual bool copyProgram(int32_t) { return false; }
  virtual bool needIdle();
  virtual AEffect* getPreviousPlug(int32_t input);
  virtual AEffect* getNextPlug(int32_t output);
  virtual void inputConnected(int32_t, bool) {}
  virtual void outputConnected(int32_t, bool) {}
  virtual int32_t willProcessReplacing();
  virtual void wantAsyncOperation(bool state) { setFlag(effFlagsExtIsAsync, state); }
  virtual void hasExternalBuffer(bool state) { setFlag(effFlagsExtHasBuffer, state); }
  virtual int32_t reportCurrentPosition() { return 0; }
  virtual float* reportDestinationBuffer() { return nullptr; }
  virtual void setOutputSamplerate(float rate);
  virtual VstSpeakerArrangement* getInputSpeakerArrangement();
  virtual VstSpeakerArrangement* getOutputSpeakerArrangement();
  virtual void* openWindow(void* window);
  virtual bool closeWindow(void* window);
  // Stores both values without calling setBlockSize or setSampleRate, so overrides of those two do
  // not run.
  virtual void setBlockSizeAndSampleRate(int32_t size, float rate) {
    blockSize = size;
    sampleRate = rate;
  }
  virtual bool getErrorText(char*) { return false; }
  virtual void* getIcon() { return nullptr; }
  virtual bool setViewPosition(int32_t, int32_t) { return false; }
  virtual int32_t fxIdle() { return 0; }
  virtual bool keysRequired() { return false; }
  virtual bool getChunkFile(void* nativePath);

  // Not virtual, unlike the other host wrappers of this class, so a derived class cannot change
  // how events are sent.
  bool sendVstEventsToHost(VstEvents* events);
};
