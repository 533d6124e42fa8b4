// DxiVstHost: the VST host the DXi filter plays towards the instrument it created through the
// library's own entry. It answers the instrument's audioMaster calls, keeps the instrument's
// sample rate and block size in step with the stream's format, gives it idle time from one
// process-wide 20 ms timer and names the program that loaded the library as the VST host.
#pragma once

#include <cstdint>

#include "platform/vst/VstTypes.h"

class DxiAutomation;
class DxiPropertyPage;
class VstFileStream;

// What the filter answers for its VST host: musical time, the instrument's MIDI output, the
// filter's can-do texts and whether the host renders offline.
class DxiHostClient {
 public:
  virtual bool fillTimeInfo(int32_t requestFlags, VstTimeInfo& info) = 0;
  virtual bool sendMidiOut(const VstEvents* events) = 0;
  virtual int32_t canDo(const char* text) = 0;
  virtual bool renderingOffline() = 0;

 protected:
  ~DxiHostClient() = default;
};

class DxiVstHost {
 public:
  using Entry = AEffect* (*)(audioMasterCallback);
  static constexpr uint32_t kIdleInterval = 20;

  // The instrument from `entry` with this host behind it; null when the entry gives none.
  static DxiVstHost* create(Entry entry);
  // Suspends and closes the instrument.
  ~DxiVstHost();
  DxiVstHost(const DxiVstHost&) = delete;
  DxiVstHost& operator=(const DxiVstHost&) = delete;

  static intptr_t audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  AEffect* effect() const { return instrument; }
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  void attach(DxiHostClient* filter, DxiAutomation* automation);

  void setSampleRate(float rate);
  void setBlockSize(int32_t size);
  float sampleRate() const { return rate; }
  int32_t blockSize() const { return block; }
  void suspend();
  void resume();
  bool isSuspended() const { return suspended; }

  // The output pins the instrument's outputs make.
  int32_t outputPinCount();
  bool outputPinIsStereo(int32_t pin);
  // The label of the pin's first output (at most 63 characters).
  void outputPinName(int32_t pin, char name[64]);
  // The first instrument output of the pin.
  int32_t outputPinChannel(int32_t pin);

  // The program and bank formats on a stream (switched to big-endian here).
  void writeProgram(VstFileStream& stream);
  bool readProgram(VstFileStream& stream);
  void writeBank(VstFileStream& stream);
  bool readBank(VstFileStream& stream);
  int64_t bankSize();

  // The property page while it exists: it gets the idle's turn and the instrument's requests
  // for another editor size. A page detaches only itself.
  void attachPage(DxiPropertyPage* page) { propertyPage = page; }
  void detachPage(const DxiPropertyPage* page) {
    if (propertyPage == page) propertyPage = nullptr;
  }
  DxiPropertyPage* page() const { return propertyPage; }

  void setChunkFilePath(const char* path);
  const VstTimeInfo& timeInfo() const { return time; }
  VstTimeInfo& timeInfo() { return time; }
  bool needsIdle() const { return idleWanted; }
  int32_t pendingCaptureEnd() const { return captureEnd; }

  // One idle turn of every host: the work of the hosts' timer, whose message (on the thread
  // that made the first host) runs it wherever it is dispatched.
  static void idleAll();
  static int32_t hostCount();

  // The host program's identity as the instrument is told it.
  static const char* vendorName();
  static const char* productName();
  static int32_t vendorVersion();
  // Reads it again from `programPath` (tests; the first host reads /proc/self/exe).
  static void readHostIdentity(const char* programPath);

 private:
  explicit DxiVstHost(AEffect* effect);
  intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  void idle();
  void walkOutputs();
  bool readProgramChecked(VstFileStream& stream, int32_t magic);
  void writeChunk(VstFileStream& stream, int32_t isProgram);
  bool writeHeader(VstFileStream& stream, int32_t chunkMagic, int32_t valueMagic, int32_t count);

  AEffect* instrument;
  DxiHostClient* filter = nullptr;
  DxiPropertyPage* propertyPage = nullptr;
  DxiAutomation* automation = nullptr;
  int32_t captureEnd = -1;
  float rate = 44100.0f;
  int32_t block = -1;
  char chunkFile[1024] = {};
  VstTimeInfo time{};
  bool idleWanted = false;
  bool suspended = true;
  // Pins: first output and whether stereo, from the instrument's output properties.
  static constexpr int32_t kMaxPins = 64;
  int32_t pins = -1;
  int32_t pinFirst[kMaxPins] = {};
  bool pinStereo[kMaxPins] = {};
  char pinNames[kMaxPins][64] = {};
};
