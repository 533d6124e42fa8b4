// SamplerEngine: the instrument's voice engine: 16 parts, the voices, note handling and
// voice allocation on the MIDI intake, the block loop with its reduced-quality path, and the
// hand-over of user-interface requests to the audio thread.
//
// Sections: construction and configuration (SamplerEngine.cpp); parts, solo and binding
// (SamplerEngineParts.cpp); notes, triggers, pedals and controllers (SamplerEngineNotes.cpp).
//
// Threads. The audio thread runs process and every MIDI and note handler. The user-interface
// thread configures. Anything of the user-interface thread that changes voice lists (stopping
// voices, the all-notes-off of part settings, solo and mute) goes through a fixed-size ring of
// which it is the only producer, and is carried out at the start of the next block; while the
// engine is suspended (no block runs) it is carried out at once. Retuning and refiltering the
// voices of an edited zone is asked for from any thread, the audio thread included (hosts
// automate on it): the zone counts its edits and the next block brings the zone's playing
// voices up to date, so no request is queued, lost or waited for. Buffers are remade only while
// suspended; a new size asked for while running waits for the next resume.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/dsp/MultiPointEnvelope.h"
#include "engine/voice/EngineHost.h"
#include "engine/voice/MidiProcessor.h"
#include "engine/voice/SamplerVoice.h"
#include "engine/voice/VoiceGroupList.h"
#include "platform/system/LockFree.h"

struct AEffect;
class EffectRack;
class ProgramNode;
class SampleManager;
class SamplerPart;
struct ZoneMapNode;
class Zone;

// Whole-block calls of voices the block loop holds to render side by side (the render layer
// fills and empties it): their buses and the rows of their amplitude envelopes, in the order
// taken; kLanes voices of one channel or half as many of two.
struct HeldVoices {
  // The lanes of a modulated call; a call that holds its gains takes twice as many.
  static constexpr int32_t kLanes = 8;
  static constexpr int32_t kSteadyLanes = 2 * kLanes;
  SamplerVoice* voice[kSteadyLanes] = {};
  float* buses[kSteadyLanes][2] = {};
  const float* amp[kSteadyLanes] = {};
  // Modulated calls: each voice's filter envelope row (null while it holds its level), the
  // rows its call took (LFO 1, step envelope, the first of its two outputs; -1 none) and the
  // next free row.
  const float* env1[kLanes] = {};
  int32_t voiceRows[kLanes][3] = {};
  int32_t nextRow = 0;
  int32_t count = 0;
  int32_t frames = 0;
  // Which of the render layer's lane loops the held voices wait for.
  int32_t path = 0;
  // kRows rows of the block size: the envelopes, the frames and the lanes' scratch (modulated
  // calls: each voice's source and output rows).
  static constexpr int32_t kRows = 3 * kLanes;
  static_assert(kRows >= kSteadyLanes, "a held voice's envelope takes a row");
  float* rows = nullptr;
  // Voice-frames rendered side by side since construction (read by the benchmarks).
  uint64_t sideBySideFrames = 0;
};

class SamplerEngine : public MidiProcessor {
 public:
  static constexpr int32_t kParts = 16;
  static constexpr int32_t kVoices = 512;
  static constexpr int32_t kVoiceLimit = 256;
  static constexpr int32_t kMaxOutputs = 64;
  static constexpr int32_t kMainBlocks = 48;
  static constexpr int32_t kSendBlocks = 128;
  static constexpr int32_t kDefaultBlockSize = 1024;
  // Voices made with the engine; the rest of the polyphony is made by the audio thread when the
  // free ones run out, in memory reserved here and untouched until then.
  static constexpr int32_t kWarmVoices = 32;

  SamplerEngine(EngineHost* host, SampleManager* manager, const AEffect* pins, int32_t voiceCount = kVoices);
  ~SamplerEngine() override;
  SamplerEngine(const SamplerEngine&) = delete;
  SamplerEngine& operator=(const SamplerEngine&) = delete;

  // ---- User-interface thread: life cycle and options ----
  // The host's suspend and resume; no block may run while suspended. Resume applies a sample
  // rate and block size asked for while running.
  void suspend() noexcept;
  void resume() noexcept;
  bool isSuspended() const noexcept { return suspended.load(std::memory_order_acquire); }
  // n <= 0 means 1024.
  void setSampleRateAndBlockSize(double rate, int32_t n) noexcept;
  void setQuality(double x) noexcept;
  // User-interface thread (the instrument's idle pass): gives the effects the rate of the export
  // the blocks have seen start or end, which they never change themselves. True when it did.
  bool takeUpExport() noexcept;
  // The rate the effects run at: the rendering rate of the quality, or the full rate of an export.
  double effectRate() const noexcept;
  void setResamplingQuality(int32_t q) noexcept;
  void setSmoothVolume(double milliseconds) noexcept { smoothTime = static_cast<float>(milliseconds / 1000.0); }
  void setNoteOffUsesNoteOnVelocity(bool on) noexcept { noteOffUsesNoteOnVelocity = on ? 1 : 0; }
  void setResetKeySwitchKey(int32_t key) noexcept { resetKeySwitchKey = key; }
  void setReceiveProgramChange(bool on) noexcept { ignoreProgramChange = on ? 0 : 1; }
  void setRenderTable(const RenderTable* table) noexcept;
  // A voice-group list on the instrument's node pool, steal mode 1 (the instrument's answer
  // to the model's request for one).
  VoiceGroupList* createVoiceGroup(int32_t limit);
  VoiceNodePool& getNodePool() noexcept { return nodePool; }
  // The zone references voices gave up; the instrument's idle drops them (a voice never
  // deletes a zone on the audio thread).
  int32_t collectReleasedZones() noexcept;

  // ---- User-interface thread: parts (parts outside 0..15 are ignored) ----
  void setPartChannel(int32_t part, int32_t channel) noexcept;
  void setPartKeyRange(int32_t part, int32_t low, int32_t high) noexcept;
  void setPartVelocityRange(int32_t part, int32_t low, int32_t high) noexcept;
  void setPartTranspose(int32_t part, int32_t semitones) noexcept;
  void setPartMuted(int32_t part, bool on) noexcept;
  void resetPart(int32_t part) noexcept;
  ProgramNode* getPartProgram(int32_t part) const noexcept;
  SamplerPart* getPart(int32_t part) const noexcept { return part >= 0 && part < kParts ? parts[part] : nullptr; }
  bool isSolo(int32_t part) const noexcept;
  void toggleSolo(int32_t part, bool exclusive) noexcept;
  void bindPart(int32_t part, ProgramNode* program, bool force);
  void rebindProgram(ProgramNode* program);
  void refreshKeySwitches(ProgramNode* program) noexcept;
  void clearPartMaps(int32_t part);
  void clearProgramMaps(ProgramNode* program);
  bool startRecordingPlayedZones() noexcept;
  int32_t stopRecordingPlayedZones() noexcept;
  void clearPlayedZones() noexcept;
  // Any thread: the playing voices of the zone take up its pitch (its filter settings) at the
  // start of the next block. Never waits and never fails, however many are asked for.
  void retuneVoicesOfZone(Zone* zone) noexcept;
  void refilterVoicesOfZone(Zone* zone) noexcept;

  // ---- MidiProcessor operations ----
  // From the user-interface thread: queued, and waited for (at most 2 s) while running.
  void stopAllVoices() noexcept override;
  void process(float** inputs, float** outputs, int32_t frames) noexcept override;
  void renderWholeBlock(VoiceBase* voice, float** inputs, float** outputs, int32_t frames) noexcept override;
  void renderHeldVoices() noexcept override;
  void handleEvent(VstMidiEvent* event, int32_t status) noexcept override;
  void noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t offset) noexcept override;
  void noteOff(int32_t channel, int32_t key, int32_t offset, bool forceAll) noexcept override;
  // Audio thread (CC 123 and the like); the user-interface thread queues it (requestAllNotesOff).
  void allNotesOff() noexcept override;
  VoiceBase* makeVoice() noexcept override;
  void processEvents(VstEvents* events) noexcept override;
  void sustainPedal(int32_t channel, int32_t value, int32_t offset) noexcept override;
  void sostenutoPedal(int32_t channel, int32_t value, int32_t offset) noexcept override;
  void softPedal(int32_t channel, int32_t value, int32_t offset) noexcept override;
  // Also shown on the editor's trackball.
  void pitchBend(int32_t channel, int32_t low, int32_t high) noexcept override;
  // The trackball's second input (0..127) of the channel: kept per channel and shown on the
  // editor's trackball.
  void trackballInput(int32_t channel, int32_t index) noexcept;
  int32_t getTrackballInput(int32_t channel) const noexcept {
    return channel >= 0 && channel < kParts ? trackballInputs[channel] : 0;
  }
  void programChange(int32_t channel, int32_t program) noexcept override;
  void controller(int32_t channel, int32_t number, int32_t value, int32_t offset) noexcept override;
  virtual void reset() noexcept;

  // From the user-interface thread: queued like every other voice-list change.
  void requestAllNotesOff() noexcept;

  // ---- Note handling (audio thread) ----
  bool evaluateTriggers(const Zone* zone, int32_t channel, int32_t key, int32_t mode, bool held) const noexcept;
  bool releaseTrigger(int32_t channel, int32_t key, int32_t velocity, int32_t offset) noexcept;
  void releaseQuietestOfZone(const Zone* zone, int32_t channel, int32_t key) noexcept;
  void releaseHeldVoice(VoiceBase* voice, int32_t delay) noexcept;
  void forgetStolenNote(const VoiceBase* voice) noexcept;
  // The voice gives up its zone reference here; dropped by collectReleasedZones.
  void giveBackZone(Zone* zone) noexcept;

  static float pitchToRatio(float octaves) noexcept;

  // Buffers for voices (null when the memory pool had none).
  float* partFxBuffer(int32_t index, bool clear) noexcept;
  float* auxBuffer(int32_t index, bool clear) noexcept;
  // How many output pointers a voice may index in a block: the instrument's outputs that the
  // host's record also has.
  int32_t busCount() const noexcept {
    const int32_t n = outputTotal();
    return pins && pins->numOutputs > 0 && pins->numOutputs < n ? pins->numOutputs : n;
  }
  // What every voice call of a block reads of the host, asked once when the voices of the block
  // start (beginVoiceBlock); a voice rendered outside a block asks the host itself.
  double blockTempo() const noexcept { return inVoiceBlock ? readings.tempo : host->tempo(); }
  double blockMasterVolume() const noexcept { return inVoiceBlock ? readings.masterVolume : host->masterVolume(); }
  int32_t blockBusCount() const noexcept { return inVoiceBlock ? readings.busCount : busCount(); }
  // A voice of `channel` sounds: inside a block the host hears of each channel once, at its end.
  void markSounding(int32_t channel) noexcept;
  void beginVoiceBlock() noexcept;
  void endVoiceBlock() noexcept;
  // Send s (0..3) of a part slot, left; the right follows at + blockSize.
  float* partSendBuffer(int32_t slot, int32_t send, bool clear) noexcept;

  EngineHost* host;
  int32_t trackballInputs[kParts] = {};
  SampleManager* sampleManager;
  double sampleRate = 44100.0;
  double inverseSampleRate = 1.0 / 44100.0;
  double halfPiOverRate = 1.570796327 / 44100.0;
  double masterPitch = 0.0;
  double stepScale = 1.0;
  SharedValue<double> qualityOption{1.0};
  SharedValue<double> requestedSpeed{1.0};
  SharedValue<double> requestedInverseSpeed{1.0};
  double speed = 1.0;
  double appliedSpeed = 1.0;
  // A full-quality export as the blocks see it (audio thread), and as the user-interface thread
  // last applied it to the effects' rate (takeUpExport). The blocks render at full speed only
  // once the effects run at the full rate, so the two never play apart.
  SharedValue<bool> exportWanted{false};
  SharedValue<bool> exportApplied{false};
  double inverseSpeed = 1.0;
  float smoothTime = 0.05f;
  int32_t guardFrames = 2;
  int32_t quality = 1;
  int32_t blockSize = 0;
  int32_t processLevel = 0;
  float* renderBuffers[kMaxOutputs] = {};
  float* renderTargets[kMaxOutputs] = {};
  float* mainBuffer = nullptr;
  HeldVoices held;
  struct BlockReadings {
    double tempo = 120.0;
    double masterVolume = 1.0;
    int32_t busCount = 1;
  };
  BlockReadings readings;
  // Channels 0..63 that sounded in the block so far.
  uint64_t soundingChannels = 0;
  bool inVoiceBlock = false;
  float* sendBuffer = nullptr;
  float* speedBuffer = nullptr;
  float* sendBuffers[kSendBlocks] = {};
  float* env1Buffer = nullptr;
  float* env2Buffer = nullptr;
  float* env2Idle = nullptr;
  float* env1Idle = nullptr;
  float* stepBuffer = nullptr;
  float* modBuffer = nullptr;
  float* partFxBuffers[2 * kParts] = {};
  float* auxBuffers[8] = {};
  SamplerPart* parts[kParts] = {};
  int16_t partsByChannel[kParts][kParts];
  const ZoneMapNode* currentMapping = nullptr;
  // Set while a note starts a zone that takes over a playing voice (legato).
  bool legatoTakeOver = false;
  MultiPointEnvelopeGenerator scratchAmpEnvelope{44100.0};
  MultiPointEnvelopeGenerator scratchFilterEnvelope{44100.0};
  int32_t lastKey[kParts];
  std::atomic<int32_t> currentKeySwitch[kParts];
  std::atomic<int32_t> programOwnerPart[kParts];
  std::atomic<uint8_t> keySwitchTable[kParts][128];
  std::atomic<int32_t> resetKeySwitchKey{0};
  int32_t noteCount[kParts][128] = {};
  uint8_t noteVelocity[kParts][128] = {};
  uint8_t sustainReleasing[kParts] = {};
  int16_t controllerAlias[128];
  uint8_t outputUsed[kMaxOutputs] = {};
  std::atomic<uint8_t> programChanged{0};
  std::atomic<uint8_t> recordPlayedZones{0};
  std::atomic<uint8_t> noteOffUsesNoteOnVelocity{0};
  std::atomic<uint8_t> ignoreProgramChange{0};

  // Counters for tests and the status display.
  int32_t getPlayingVoiceCount() const noexcept { return activeCount; }

 private:
  struct Request {
    enum Kind : int32_t { kNone = 0, kStopAllVoices, kAllNotesOff, kChannelMap };
    int32_t kind = kNone;
  };
  static constexpr int32_t kRequestCapacity = 256;
  static constexpr int32_t kReleasedCapacity = 2048;

  void allocateBuffers(int32_t n) noexcept;
  void freeBuffers() noexcept;
  void makeSpeedBuffer() noexcept;
  void rebuildChannelMap() noexcept;
  void freeAllVoices() noexcept;
  // Audio thread: the voices whose zone was edited since they last looked.
  void takeUpZoneEdits() noexcept;
  // User-interface thread. Carries the request out at once while suspended, else queues it; the
  // ticket it returns is reached by `requestsDone` when the audio thread has carried it out.
  // Inside an audio block a full ring drops the request rather than wait for its own consumer.
  uint32_t submit(const Request& request) noexcept;
  void carryOut(const Request& request) noexcept;
  void drainRequests() noexcept;
  void renderBlock(float** inputs, float** outputs, int32_t frames) noexcept;
  void stretch(float** outputs, int32_t frames, int32_t rendered) noexcept;
  // The part racks (each program once, in the buffers of its lowest part) and the master rack.
  void runPartEffects(float** outputs, int32_t frames, bool inserts, bool sends) noexcept;
  void runGlobalEffects(float** outputs, int32_t frames) noexcept;
  // The output pair a part's signal goes to: its own output, else the rack's first slot's.
  void partOutputPair(int32_t part, const EffectRack* rack, float** outputs, float*& left, float*& right) noexcept;
  int32_t outputTotal() const noexcept;
  void startZoneVoice(int32_t channel, int32_t key, int32_t velocity, int32_t offset, const ZoneMapNode* node,
                      bool legato) noexcept;
  bool anyKeyHeld(int32_t channel, int32_t low, int32_t high) const noexcept;

  // One slot per voice of the polyphony: the voice, then its sample buffer.
  struct VoiceStore {
    uint8_t* memory = nullptr;
    uint64_t bytes = 0;
    int32_t slots = 0;
    int32_t made = 0;
  };
  static uint64_t voiceSlotBytes() noexcept;
  SamplerVoice* placeVoice() noexcept;
  void destroyVoices() noexcept;

  VoiceStore voiceStore;
  VoiceNodePool nodePool;
  const RenderTable* renderTable = nullptr;
  SpscRing<Request, kRequestCapacity> requests;
  SpscRing<Zone*, kReleasedCapacity> releasedZones;
  std::atomic<uint32_t> requestsSubmitted{0};
  std::atomic<uint32_t> requestsDone{0};
  std::atomic<uint32_t> blocksRendered{0};
  std::atomic<bool> zoneEditsPending{false};
  std::atomic<bool> suspended{true};
  double pendingRate = 0.0;
  int32_t pendingBlockSize = 0;
  bool pendingBuffers = false;
};
