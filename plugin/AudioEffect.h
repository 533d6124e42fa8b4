// AudioEffect: the VST 2.4 core interface turned into virtual operations of a
// plug-in object. The host holds the object's AEffect record and reaches the
// object through the static callbacks placed in it.
#pragma once

#include <cstdint>

#include "platform/vst/VstTypes.h"
#include "plugin/AEffEditor.h"

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
  virtual ~AudioEffect();

  virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}

  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(int32_t size) { blockSize = size; }

  virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept = 0;
  virtual void processDoubleReplacing(double**, double**, int32_t) noexcept {}

  virtual void setParameter(int32_t, float) noexcept {}
  virtual float getParameter(int32_t) noexcept { return 0.0f; }
  virtual void setParameterAutomated(int32_t index, float value);

  virtual int32_t getProgram() { return curProgram; }
  virtual void setProgram(int32_t program) { curProgram = program; }
  virtual void setProgramName(char*) {}
  virtual void getProgramName(char* name) { *name = 0; }
  virtual void getParameterLabel(int32_t, char* label) { *label = 0; }
  virtual void getParameterDisplay(int32_t, char* text) { *text = 0; }
  virtual void getParameterName(int32_t, char* text) { *text = 0; }
  virtual int32_t getChunk(void**, bool) { return 0; }
  virtual int32_t setChunk(void*, int32_t, bool) { return 0; }

  virtual void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
  virtual void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
  virtual void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
  virtual void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
  virtual void canDoubleReplacing(bool state) { setFlag(effFlagsCanDoubleReplacing, state); }
  virtual void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
  virtual void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }

  virtual AEffEditor* getEditor() { return editor; }
  virtual AEffect* getAeffect() { return &cEffect; }
  virtual float getSampleRate() { return sampleRate; }
  virtual int32_t getBlockSize() { return blockSize; }

  virtual int32_t getMasterVersion();
  virtual int32_t getCurrentUniqueId();
  // The host's answer (kVstIdleEndYourLoops asks the plug-in to end the loops it runs).
  virtual intptr_t masterIdle();

  virtual void dB2string(float value, char* text, int32_t maxLen);
  virtual void Hz2string(float samples, char* text, int32_t maxLen);
  virtual void ms2string(float samples, char* text, int32_t maxLen);
  virtual void float2string(float value, char* text, int32_t maxLen);
  virtual void int2string(int32_t value, char* text, int32_t maxLen);

  virtual void process(float**, float**, int32_t) noexcept {}
  virtual float getVu() { return 0.0f; }
  virtual void hasVu(bool state) { setFlag(effFlagsHasVu, state); }
  virtual void hasClip(bool state) { setFlag(effFlagsHasClip, state); }
  virtual void canMono(bool state) { setFlag(effFlagsCanMono, state); }
  virtual void setRealtimeQualities(int32_t qualities) { cEffect.realQualities = qualities; }
  virtual void setOfflineQualities(int32_t qualities) { cEffect.offQualities = qualities; }
  virtual bool isInputConnected(int32_t input);
  virtual bool isOutputConnected(int32_t output);

  // Takes over the editor (the previous one is deleted) and keeps the
  // editor flag in step with it.
  void setEditor(AEffEditor* newEditor);

  // Host call on this object's record; 0 without a host.
  intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

 protected:
  void setFlag(int32_t flag, bool state) {
    if (state)
      cEffect.flags |= flag;
    else
      cEffect.flags &= ~flag;
  }

  audioMasterCallback audioMaster;
  AEffEditor* editor = nullptr;
  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;
  int32_t numPrograms;
  int32_t numParams;
  int32_t curProgram = 0;
  AEffect cEffect;

 private:
  static intptr_t dispatchEffClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  static float getParameterClass(AEffect* e, int32_t index) noexcept;
  static void setParameterClass(AEffect* e, int32_t index, float value) noexcept;
  static void processClass(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) noexcept;
  static void processClassReplacing(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) noexcept;
  static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int32_t sampleFrames) noexcept;
};

// Copies at most maxLen characters and always terminates at maxLen, so the
// destination must hold maxLen + 1 bytes.
char* vst_strncpy(char* dst, const char* src, int32_t maxLen);
// Appends so that the whole text stays within maxLen characters.
char* vst_strncat(char* dst, const char* src, int32_t maxLen);
