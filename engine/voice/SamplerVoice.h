// SamplerVoice: one zone played for one note: its zone and stream handle, levels, pitch,
// glide, envelopes and LFOs, its voice-group registration, its output routing and the render
// function chosen at start. Start, release, stealing and rendering run on the audio thread;
// waitAndFree runs where the voice is freed.
//
// Sections: render table; the voice's operations (SamplerVoice.cpp: start, routing and
// renderer choice; SamplerVoiceLife.cpp: block entry, release, stealing, finish and free).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/dsp/MultiModeFilter.h"
#include "engine/dsp/MultiPointEnvelope.h"
#include "engine/dsp/NoiseSource.h"
#include "engine/dsp/StepEnvelope.h"
#include "engine/dsp/VoiceLfo.h"
#include "engine/voice/VoiceBase.h"

class SampleStream;

// The last inputs of a pure computation, bit for bit, and what it gave: the same inputs again
// take the result as it stands. `Inputs` has no padding, so its bytes are its values.
template <class Inputs, class Result>
struct LastResult {
  Inputs inputs{};
  Result result{};
  bool valid = false;
  template <class Compute>
  const Result& get(const Inputs& now, Compute&& compute) noexcept {
    if (!valid || std::memcmp(&inputs, &now, sizeof(Inputs)) != 0) {
      inputs = now;
      result = compute();
      valid = true;
    }
    return result;
  }
};
class SampleStreamHandle;
class SamplerEngine;
class VoiceGroupList;
struct VoiceNode;
class Zone;

class SamplerVoice;

// A render function adds `frames` frames of the voice into its bus pointers (already advanced
// to the voice's start within the block) and finishes the voice when its sample or amplitude
// envelope is done. All of one family share these arguments.
using RenderFunction = void (*)(SamplerVoice& voice, float* const* buses, int32_t frames) noexcept;

// The functions a voice chooses from at start: the special cases, and the groups indexed by
// the zone's filter mode and its active row count. An empty entry finishes the voice.
struct RenderTable {
  enum Special : int32_t {
    kRaw = 0, kRawSends, kCompactMultiMode, kCompact12dB, kCompact12dBSends, kCompactLadder, kOneRow, kOneRowSends,
    kSpecialCount
  };
  static constexpr int32_t kFilterModes = 12;
  static constexpr int32_t kRowCounts = 13;
  RenderFunction special[kSpecialCount] = {};
  // Whether the functions run a deferred release themselves (rows and release scale first);
  // otherwise the block entry releases the amplitude envelope before calling them.
  bool handlesRelease = false;
  RenderFunction group[kFilterModes][kRowCounts] = {};
  // The block loop's side-by-side rendering: `hold` takes a whole-block call of the voice into
  // the engine's held voices (false: the caller renders it now, after `renderHeld`), and
  // `renderHeld` renders what is held into its buses in the order it was taken. Null: none.
  bool (*hold)(SamplerVoice& voice, float** outputs, int32_t frames) noexcept = nullptr;
  void (*renderHeld)(SamplerEngine& engine) noexcept = nullptr;
};

// One channel of the 12 dB state-variable filter; `filterTap` picks which field is heard.
struct StateVariableChannel {
  float notch = 0.0f;
  float highPass = 0.0f;
  float bandPass = 0.0f;
  float lowPass = 0.0f;
};

// One channel of the 24 dB ladder: the first stage's last input, the four stage outputs and
// the value the next frame feeds back.
struct LadderChannelState {
  float previousInput = 0.0f;
  float stage[4] = {};
  float feedback = 0.0f;
};

class SamplerVoice : public VoiceBase {
 public:
  static constexpr int32_t kRowCount = 12;
  static constexpr int32_t kSourceSlots = 35;
  static constexpr int32_t kDestinationSlots = 22;
  static constexpr int32_t kMaxChannels = 8;
  static constexpr int32_t kBlockFrames = 128;
  static constexpr int32_t kWaitStepMs = 2;
  static constexpr int32_t kWaitLimitMs = 2000;

  // flags
  static constexpr int32_t kRendered = 0x1;
  static constexpr int32_t kStopRequested = 0x2;
  static constexpr int32_t kInRender = 0x4;
  static constexpr int32_t kLadder = 0x8;
  static constexpr int32_t kMultiMode = 0x10;
  static constexpr int32_t kRawPlay = 0x20;
  static constexpr int32_t kFilterOn = 0x40;
  static constexpr int32_t kFilterEnvelope = 0x80;
  static constexpr int32_t kAmpEnvelope = 0x100;
  static constexpr int32_t kFirstBlock = 0x200;
  static constexpr int32_t kDeferredRelease = 0x400;
  // renderFlags bit: the zone feeds the global effects through the send channels.
  static constexpr uint32_t kRenderSends = 0x800;

  // With a sample buffer of its own from the engine memory pool.
  explicit SamplerVoice(SamplerEngine* engine);
  // On the caller's buffer of sampleBufferFloats() zeros, which the voice keeps but never frees.
  SamplerVoice(SamplerEngine* engine, float* samples) noexcept;
  ~SamplerVoice() override;
  static constexpr uint64_t sampleBufferFloats() noexcept { return uint64_t{kBlockFrames + 3} * kMaxChannels; }
  SamplerVoice(const SamplerVoice&) = delete;
  SamplerVoice& operator=(const SamplerVoice&) = delete;

  // VoiceBase operations: the block entry, start, release, stop for stealing, wait and free.
  void render(float** inputs, float** outputs, int32_t frames, int32_t offset) noexcept override;
  // render in two halves for a caller that runs the render function itself: the entry (false:
  // nothing to render, the call is over) with the voice's bus pointers, and the end.
  bool beginRender(float** outputs, int32_t offset, float** buses) noexcept;
  void endRender(int32_t frames) noexcept;
  void start(int32_t key, double velocityValue) noexcept override;
  bool release(double velocity) noexcept override;
  bool steal() noexcept override { return stopForStealing(); }
  void finishAndWait() noexcept override { waitAndFree(); }
  void setVolume(double value) noexcept override;
  void setPan(double value) noexcept override;
  void setChannelPressure(double value) noexcept override { channelPressure = static_cast<float>(value); }
  // -1..1 and 0..1; only before the release, or with the zone's "Ctrl in Release".
  void setPitchBend(double value) noexcept override;
  void setModWheel(double value) noexcept override;
  // A controller (0..127) that one of the zone's four controller sources listens to.
  void setController(int32_t number, int32_t value) noexcept override;

  // A source value through a zone curve: with a per-row table of 128 16-bit values its entry,
  // else curve function `function` of the shared tables over x x range (clipped to +-range);
  // both offset by 2 x offset - 1.
  static float curve(double x, int32_t function, double offset, double range, const uint16_t* table) noexcept;

  bool stopForStealing() noexcept;
  // Waits (2 ms steps, at most 2 s) until no render is inside the voice, then gives back its
  // stream handle, voice-group node and zone. Safe on the user-interface thread.
  void waitAndFree() noexcept;
  // The renderer's end of the voice: state finished, handle and registration given back;
  // the zone stays bound until the voice is freed.
  void finish() noexcept;
  void updatePitch() noexcept;
  // Cutoff, resonance, compensation and the taps from the zone's filter settings and velocity.
  void updateFilter() noexcept;
  void setBlockSize(int32_t frames) noexcept;
  void setRenderTable(const RenderTable* table) noexcept { renderTable = table; }
  // Every resolved row once, in row order: the rows' destinations cleared, then summed.
  void evaluateRows() noexcept;
  // The mod values the rows read, from the zone's three knobs each.
  void updateModValues() noexcept;
  // Puts the first `channels` ladder records into their start state.
  void resetLadder(int32_t channels, float feedback) noexcept;

  int32_t getFlags() const noexcept { return flags.load(); }
  // The render function's own acknowledgement of a first block or a deferred release. Only
  // the audio thread writes the flags (other threads read them), so a load and a store do.
  void clearFlags(int32_t bits) noexcept { storeFlags(flags.load(std::memory_order_relaxed) & ~bits); }
  bool isRendering() const noexcept { return (flags.load() & kInRender) != 0; }
  // Reads frames of the voice's stream (interleaved, `channelCount` floats a frame).
  bool readStream(float* destination, int32_t frame, int32_t count) noexcept;
  bool streamAtEnd() const noexcept;
  // Beats per minute for the voice's tempo-synced LFOs and envelopes (the instrument's rule).
  double tempo() const noexcept;

  // Fields the render functions read and write.
  SamplerEngine* engine;
  Zone* zone = nullptr;
  SampleStream* stream = nullptr;
  SampleStreamHandle* streamHandle = nullptr;
  VoiceGroupList* voiceGroupList = nullptr;
  VoiceNode* voiceGroupNode = nullptr;
  RenderFunction renderer = nullptr;
  const RenderTable* renderTable = nullptr;
  MultiPointEnvelopeGenerator filterEnvelope;
  MultiPointEnvelopeGenerator ampEnvelope;
  VoiceLfo lfo1;
  VoiceLfo lfo2;
  NoiseSource noise;
  StepEnvelopeGenerator stepEnvelope;
  float* sampleBuffer = nullptr;
  float* outLeft = nullptr;
  float* outRight = nullptr;
  float* sendChannels[kMaxChannels] = {};
  int32_t outputBus[kMaxChannels] = {};
  // The part volume times the channel's controller 7 level (the base's `level` is the voice's
  // loudness that the stealing rules compare).
  double noteLevel = 1.0;
  double spreadAmount = 0.0;
  double spreadRandom = 0.0;
  float endFrame = 0.0f;
  float readPosition = 0.0f;
  float pitchOctaves = 0.0f;
  float levelScale = 1.0f;
  float zoneGain = 1.0f;
  float filterGainLeft = 0.0f;
  float filterGainRight = 0.0f;
  float filterComp = 1.0f;
  float filterCutoff = 0.0f;
  float filterResonance = 0.0f;
  // Per voice channel, which filter value feeds the output: the state-variable low, high, band
  // or notch output, the 24 dB filter's output, or none (the vendor filter, the filter off).
  enum Tap : int8_t { kTapNone = -1, kTapLow = 0, kTapHigh = 1, kTapBand = 2, kTapNotch = 3, kTapLadder = 4 };
  int8_t filterTap[kMaxChannels] = {kTapNone, kTapNone, kTapNone, kTapNone, kTapNone, kTapNone, kTapNone, kTapNone};
  float velocityPow4 = 0.5f;
  float smoothCoeff = 0.0f;
  float channelPressure = 0.0f;
  // Shaped sources, each through its zone curve: key, velocity, pitch bend and wheel (A and B
  // curves each), the release velocity and the zone's four controllers.
  float keySource[2] = {};
  float velocitySource[2] = {};
  float pitchBendSource[2] = {};
  float modWheelSource[2] = {};
  float releaseVelocitySource = 0.0f;
  float controllerValues[4] = {};
  float pitchGlideValue = 0.0f;
  float pitchGlideDistance = 0.0f;
  float pitchGlideStep = 0.0f;
  float pitchGlideSign = 0.0f;
  float levelLeft = 0.0f;
  float levelRight = 0.0f;
  float antiDenormal = 1e-9f;
  // Kept by the render functions from call to call: the call's targets and pitch, the frame
  // sources, the last sample written (a row source) and the drive's feedback.
  float blockGainLeft = 0.0f;
  float blockGainRight = 0.0f;
  // A held note's calls mostly repeat their pitch and level inputs: the table look-up and the
  // level product run only when one changed.
  struct StepInputs {
    float pitch, rateScale;
  };
  struct LevelInputs {
    float outputGain, zoneGain, levelScale, velocityAmount, filterGainLeft, filterGainRight;
    double masterVolume, velocity, pan;
  };
  struct BlockGains {
    float left, right;
  };
  static_assert(sizeof(StepInputs) == 2 * sizeof(float) && sizeof(LevelInputs) == 6 * sizeof(float) + 3 * sizeof(double));
  LastResult<StepInputs, float> lastStep;
  LastResult<LevelInputs, BlockGains> lastGains;
  float basePitch = 0.0f;
  float rateScale = 1.0f;
  float frameStep = 1.0f;
  float noiseValue = 0.0f;
  float lfo1Value = 0.0f;
  float lfo2Value = 0.0f;
  float env1Value = 0.0f;
  float ampEnvelopeValue = 1.0f;
  float stepEnvelopeValue = 0.0f;
  float pitchModulation = 0.0f;
  float levelModulation = 0.0f;
  float levelModulation2 = 0.0f;
  float panModulation = 0.0f;
  float sampleOut = 0.0f;
  float fatnessState[kMaxChannels] = {};
  int32_t streamFrame = 0;
  int32_t framesRendered = 0;
  // Where this call starts within the block: the send channels are the engine's whole blocks.
  int32_t blockOffset = 0;
  // Set by the block entry for the call that takes the note's first-block flag: that call
  // starts the slewed levels at their targets, even when it renders no frame.
  bool firstCall = false;
  uint32_t modFlags = 0;
  // The zone's edit counts this voice's pitch and filter were last computed from.
  uint32_t seenPitchEdits = 0;
  uint32_t seenFilterEdits = 0;
  int32_t loopMode = 0;
  int32_t channelCount = 0;
  int32_t activeRowCount = 0;
  int32_t playedKey = 36;

  // ---- Modulation rows: slots by source and destination number, and the resolved rows ----
  float zeroSource = 0.0f;
  float cutoffMod = 0.0f;
  float resonanceMod = 0.0f;
  float attackScaleModulation = 0.0f;
  float releaseScaleModulation = 0.0f;
  float startOffsetModulation = 0.0f;
  float modValueSlot[kRowCount] = {};
  float* sourceTable[kSourceSlots] = {};
  float* destinationTable[kDestinationSlots] = {};
  float* rowSource[kRowCount] = {};
  float* rowAmount[kRowCount] = {};
  float* rowDestination[kRowCount] = {};
  uint8_t valueSources[2 * kRowCount] = {};
  int32_t valueSourceCount = 0;

  // ---- Filters: per-call values, the control counter, the three filters' state ----------
  float cutoffScale = 1.0f;
  float env1Depth = 0.0f;
  float svfF = 0.0f;
  float svfQ = 1.0f;
  float ladderCutoff = 0.0f;
  float ladderResonance = 0.0f;
  float lastLadderCutoff = 0.0f;
  float lastLadderResonance = 0.0f;
  float ladderPole = 1.0f;
  float ladderGain = 0.0f;
  float ladderFeedbackGain = 0.0f;
  int32_t meterCounter = 0;
  StateVariableChannel svf[kMaxChannels];
  LadderChannelState ladder[kMaxChannels];
  MultiModeFilter filters[kMaxChannels];
  // The key whose per-key count the start raised; -1 when none.
  int32_t countedKey = -1;

 private:
  bool bindZone(int32_t key) noexcept;
  void routeOutputs() noexcept;
  void startGlide(int32_t key) noexcept;
  void shapeSources() noexcept;
  float shaped(int32_t shape, double x) const noexcept;
  bool takesControllers() const noexcept;
  RenderFunction chooseRenderer() const noexcept;
  void giveBackStream() noexcept;
  void buildSlotTables() noexcept;
  void resolveRows() noexcept;
  void prepareFilters() noexcept;
  void applyStartOffset(double& startFrame) noexcept;
  void unregister() noexcept;

  void storeFlags(int32_t value) noexcept { flags.store(value, std::memory_order_release); }

  std::atomic<int32_t> flags{kStopRequested};
  bool ownsSampleBuffer = false;
};
