// MidiProcessor: turns host MIDI into note, controller and program events for
// 16 channels, keeps the channel state voices read at note start, owns the
// voices and runs the per-block voice loop with sample-accurate offsets.
// Everything here runs on the audio thread except the curve requests, which
// are handed over without a lock and applied at the start of the next call.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/voice/VoiceBase.h"
#include "platform/vst/VstTypes.h"

class MidiProcessor {
 public:
  static constexpr int32_t kChannels = 16;
  static constexpr int32_t kMonoStackSize = 15;

  // `pins` is the plug-in's AEffect record, whose input and output counts the block loop reads.
  MidiProcessor(const AEffect* pins, int32_t voiceCount);
  virtual ~MidiProcessor();
  MidiProcessor(const MidiProcessor&) = delete;
  MidiProcessor& operator=(const MidiProcessor&) = delete;

  virtual void setVoiceLimit(int32_t limit) noexcept { voiceLimit = limit; }
  virtual int32_t getVoiceLimit() noexcept { return voiceLimit; }
  virtual void stopAllVoices() noexcept;
  virtual bool takeControllerChanged() noexcept;
  // The last value of a controller on a channel (0 for numbers outside 0..127), for any thread:
  // the audio thread stores each byte whole, and a reader sees a new one at its next look.
  int32_t getControllerValue(int32_t channel, int32_t number) const noexcept {
    if (channel < 0 || channel >= kChannels || number < 0 || number >= 128) return 0;
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(controllerValues[channel][number])).load(std::memory_order_relaxed);
  }
  virtual void addVoice(VoiceBase* voice) noexcept;
  // Counts `count` voices more that are made only when the free list runs dry (makeVoice), so a
  // polyphony nobody plays costs no memory. They are taken in the order the engine makes them,
  // after every freed voice, just as voices added up front would be.
  void reserveVoices(int32_t count) noexcept;
  // Audio thread, from allocateVoice: one reserved voice, or null when none can be made. Never
  // allocates or waits.
  virtual VoiceBase* makeVoice() noexcept { return nullptr; }
  virtual void processEvents(VstEvents* events) noexcept;
  virtual void process(float** inputs, float** outputs, int32_t frames) noexcept;
  virtual void processReplacing(float** inputs, float** outputs, int32_t frames) noexcept;
  virtual void resetVoiceCursor() noexcept { voiceCursor = 0; }
  virtual VoiceBase* nextActiveVoice() noexcept;
  virtual int32_t getChannelProgram(int32_t channel) noexcept;
  virtual void handleEvent(VstMidiEvent* event, int32_t status) noexcept;
  virtual void parseByte(uint8_t byte, int32_t offset) noexcept;
  virtual void noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t offset) noexcept;
  virtual VoiceBase* startVoice(int32_t channel, int32_t key, int32_t velocity, int32_t offset, bool atHead) noexcept;
  virtual void noteOff(int32_t channel, int32_t key, int32_t offset, bool allMatching) noexcept;
  virtual void allNotesOff() noexcept;
  virtual void channelNotesOff(int32_t channel, bool immediately) noexcept;
  virtual void pitchBend(int32_t channel, int32_t low, int32_t high) noexcept;
  virtual void modWheel(int32_t channel, int32_t value) noexcept;
  virtual void channelVolume(int32_t channel, int32_t value) noexcept;
  virtual void channelPan(int32_t channel, int32_t value) noexcept;
  virtual void programChange(int32_t channel, int32_t program) noexcept;
  virtual void sustainPedal(int32_t channel, int32_t value, int32_t offset) noexcept;
  virtual void sostenutoPedal(int32_t channel, int32_t value, int32_t offset) noexcept;
  virtual void softPedal(int32_t channel, int32_t value, int32_t offset) noexcept;
  virtual void portamentoSwitch(int32_t channel, int32_t value, int32_t offset) noexcept;
  virtual void controller(int32_t channel, int32_t number, int32_t value, int32_t offset) noexcept;
  virtual void channelPressure(int32_t channel, int32_t value) noexcept;
  virtual VoiceBase* allocateVoice(int32_t channel, int32_t key, bool atHead) noexcept;
  virtual void freeVoice(VoiceBase* voice) noexcept;
  // The voice loop's call of a voice for the whole block: an engine may hold it to render it
  // beside others; renderHeldVoices then renders what it holds, in the order taken. The loop
  // calls that before any other render and at its end, so the buses get every voice in order.
  virtual void renderWholeBlock(VoiceBase* voice, float** inputs, float** outputs, int32_t frames) noexcept {
    voice->render(inputs, outputs, frames, 0);
  }
  virtual void renderHeldVoices() noexcept {}
  virtual void setMonoMode(int32_t channel, bool on) noexcept;
  virtual void setReleaseVelocity(double velocity) noexcept { releaseVelocity = velocity; }

  // May be called from the user-interface thread: the request is taken over
  // by the audio thread at the start of its next processEvents or process.
  void setVelocityCurve(int32_t channel, int32_t type, const uint8_t* table) noexcept;
  void setVolumeCurve(int32_t type) noexcept;
  // Applies waiting curve requests; the audio thread calls it (before the
  // audio runs, anyone may).
  void applyPendingCurves() noexcept;

  struct MonoStack {
    uint8_t count = 0;
    uint8_t entries[kMonoStackSize][2] = {};
  };

  struct KeyMask {
    uint64_t bits[2] = {0, 0};
    void set(int32_t key) noexcept { bits[key >> 6] |= uint64_t{1} << (key & 63); }
    void clear(int32_t key) noexcept { bits[key >> 6] &= ~(uint64_t{1} << (key & 63)); }
    bool test(int32_t key) const noexcept { return (bits[key >> 6] >> (key & 63)) & 1; }
    void clearAll() noexcept { bits[0] = bits[1] = 0; }
  };

  double channelVolumes[kChannels];
  double channelPans[kChannels];
  double channelPitchBends[kChannels];
  double channelModWheels[kChannels];
  double channelPanRandomDepths[kChannels];
  double lastVolume = 0.0;
  double lastPan = 0.5;
  double releaseVelocity = 0.0;
  double noteDetune = 0.0;
  double softPedalFactor = 0.85;

  VoiceBase* freeHead = nullptr;
  VoiceBase* activeHead = nullptr;
  VoiceBase* activeTail = nullptr;
  VoiceBase* lastStarted = nullptr;

  const AEffect* pins;
  int32_t voiceTotal;
  // Of voiceTotal, the voices not made yet.
  int32_t unmadeVoices = 0;
  int32_t activeCount = 0;
  int32_t eventOffset = 0;
  int32_t voiceCursor = 0;
  int32_t lastProgram = 0;
  uint32_t programChangeMask = 0;
  int32_t voiceLimit = 0;
  int32_t sampleClock = 1000;

  KeyMask heldKeys[kChannels];
  KeyMask sostenutoKeys[kChannels];
  uint8_t controllerValues[kChannels][128];
  uint16_t channelPrograms[kChannels];
  uint16_t channelBanks[kChannels];
  uint16_t channelExtras[kChannels];
  MonoStack monoStacks[kChannels];

  uint8_t monoMode[kChannels];
  uint8_t sustainEnabled[kChannels];
  uint8_t sustainDown[kChannels];
  uint8_t sostenutoEnabled[kChannels];
  uint8_t sostenutoDown[kChannels];
  uint8_t softPedalEnabled[kChannels];
  uint8_t softPedalDown[kChannels];
  uint8_t portamentoOn[kChannels];

  uint8_t keyOverlap = 0;
  uint8_t controllerChanged = 0;
  uint8_t multiChannel = 1;
  uint8_t stealMode = 0;
  uint8_t splitKey = 60;
  uint8_t maxBelowSplit = 3;
  uint8_t parserChannel = 0;

  // Written by the audio thread when it takes a new curve; the editor reads it through
  // getVelocityCurveType.
  int32_t velocityCurveTypes[kChannels];
  int32_t getVelocityCurveType(int32_t channel) const noexcept {
    return channel >= 0 && channel < kChannels ? __atomic_load_n(&velocityCurveTypes[channel], __ATOMIC_RELAXED) : 0;
  }
  uint8_t velocityCurves[kChannels][128];

  double linearTable[128];
  double volumeCurve[128];
  int32_t volumeCurveType = 0;

  uint16_t runningStatus = 0;
  uint16_t firstDataByte = 0;
  uint16_t hasFirstDataByte = 0;

 protected:
  void linkAtHead(VoiceBase* voice) noexcept;
  void linkAtTail(VoiceBase* voice) noexcept;
  void unlink(VoiceBase* voice) noexcept;
  void releaseVoice(VoiceBase* voice) noexcept;
  VoiceBase* chooseVoiceToSteal() noexcept;
  int32_t mapVelocity(int32_t channel, int32_t velocity) const noexcept;
  void applyVolumeCurve(int32_t type) noexcept;
  static void buildVelocityCurve(uint8_t* curve, int32_t type, const uint8_t* table) noexcept;

 private:
  // Lock-free hand-over of curve requests: 0 idle, 1 being written, 2 ready,
  // 3 being taken by the audio thread.
  struct VelocityRequest {
    std::atomic<int32_t> state{0};
    int32_t type = 0;
    uint8_t table[128] = {};
  };
  VelocityRequest velocityRequests[kChannels];
  std::atomic<int32_t> pendingVolumeCurve{-1000};
};
