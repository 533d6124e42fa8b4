// VoiceBase: what the MIDI intake drives on a voice, the voice's copy of its
// channel's state at note start, and its linear pan with optional random pan.
#pragma once

#include <cstdint>

class MidiProcessor;

class VoiceBase {
 public:
  explicit VoiceBase(int32_t channel = 0);
  virtual ~VoiceBase();

  virtual void render(float** inputs, float** outputs, int32_t frames, int32_t offset) noexcept;
  virtual void setOwner(MidiProcessor* processor) noexcept { owner = processor; }
  // The base version ignores both arguments. With velocity-scaled pan, the velocity field must be
  // set before this call, since the gains are computed from it.
  virtual void start(int32_t key, double velocityValue) noexcept;
  virtual bool release(double velocity) noexcept;
  virtual bool steal() noexcept;
  virtual void finishAndWait() noexcept;
  virtual void setVolume(double value) noexcept;
  virtual void setPan(double value) noexcept;
  virtual void setPitchBend(double) noexcept {}
  virtual void setModWheel(double) noexcept {}
  virtual void setController(int32_t, int32_t) noexcept {}
  virtual void setChannelPressure(double) noexcept {}
  virtual void setPanRandomDepth(double depth) noexcept;
  // Records the flag and nothing more; ending the note is the job of release().
  virtual void setReleased(bool state) noexcept { released = state ? 1 : 0; }
  virtual void setSustained(bool state) noexcept { sustained = state ? 1 : 0; }
  virtual void setStartOffset(int32_t frames) noexcept { startOffset = frames; }
  virtual void setStopOffset(int32_t frames) noexcept { stopOffset = frames; }

  void configurePan(bool enabled, bool scaleByVelocity, bool random) noexcept;

  // SamplerVoice renders only in kPlaying; a block entered in another state finishes the voice
  // instead.
  enum State : int32_t { kFree = 0, kPlaying = 1, kFinished = 2 };

  double volume = 0.75;
  // 0 is fully left, 1 fully right. The law is linear, so without velocity scaling the two gains
  // add up to volume: 0.375 each at the defaults.
  double pan = 0.5;
  double velocity = 0.5;
  double pitchBend = 0.0;
  double modWheel = 0.0;
  // While panEnabled is 0 the base class never recomputes these two, so they keep the values they
  // have.
  double leftGain = 0.5;
  double rightGain = 0.5;
  double panRandomDepth = 0.0;
  double noiseValue = 0.0;
  double releaseVelocity = 0.0;
  double detune = 0.0;
  // Compared by the level-based steal modes of VoiceGroupList, where the lowest loses.
  // SamplerVoice resets it to 0 at the start of a block it renders.
  double level = 1.0;

  // Reader over the shared white-noise table: downwards from the last entry,
  // mirrored on each pass through the start.
  struct NoiseReader {
    // One past the last entry, because next() decrements before it reads.
    int32_t index = kNoiseSize;
    bool mirrored = false;
    double next() noexcept;
  };
  static constexpr int32_t kNoiseSize = 16384;
  static const double* noiseTable() noexcept;
  NoiseReader noise;

  // Separate from the links in VoiceNode, which VoiceGroupList uses for its own order.
  VoiceBase* next = nullptr;
  VoiceBase* previous = nullptr;
  MidiProcessor* owner = nullptr;

  int32_t startOffset = 0;
  int32_t stopOffset = 0;
  int32_t extraValue = 0;
  int32_t velocityValue = 0;
  int32_t startTime = 0;
  int32_t serial = 0;

  uint8_t key = 54;
  uint8_t program = 0;
  uint8_t bank = 0;
  uint8_t channel;

  int32_t state = kFree;

  uint8_t released = 0;
  uint8_t stolen = 0;
  uint8_t panEnabled = 0;
  uint8_t panScaledByVelocity = 0;
  uint8_t randomPan = 0;
  uint8_t sustained = 0;
  uint8_t noteOffPending = 0;
  uint8_t sostenutoHeld = 0;

 protected:
  void computeGains() noexcept;
};
