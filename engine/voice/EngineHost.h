// EngineHost: what the sampler engine asks of the instrument that owns it.
#pragma once

#include <cstdint>
#include <utility>

class EffectRack;
class ProgramNode;

// The instrument sits above the engine, so the engine reaches it through this interface; the
// instrument implements it. The defaults let an engine run without an instrument (tests).
// Everything the audio thread calls here is noexcept and must answer without locking or allocating.
class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The rate and block size the engine starts with.
  virtual double sampleRate() const { return 44100.0; }
  virtual int32_t blockSize() const { return 1024; }
  // The instrument's total number of output channels (at least 1), and whether one is mono.
  virtual int32_t outputCount() const noexcept { return 2; }
  virtual bool isOutputMono(int32_t output) const noexcept {
    (void)output;
    return false;
  }
  // The part's own output channel, or -1 when its zones and racks choose.
  virtual int32_t partOutput(int32_t part) const noexcept {
    (void)part;
    return -1;
  }
  virtual double partVolume(int32_t part) const noexcept {
    (void)part;
    return 1.0;
  }
  // 0.5 leaves the pan to the channel's controller 10.
  virtual double partPan(int32_t part) const noexcept {
    (void)part;
    return 0.5;
  }
  // Global parameter "velocity sensitivity", 0..1, and the instrument's master volume.
  virtual double velocitySensitivity() const noexcept { return 1.0; }
  virtual double masterVolume() const noexcept { return 1.0; }
  // The program the instrument binds to the part at start.
  virtual ProgramNode* partProgram(int32_t part) {
    (void)part;
    return nullptr;
  }
  // The editor's keyboard and activity display; called on the audio thread.
  virtual void noteEvent(int32_t channel, int32_t key, int32_t velocity, bool on) noexcept {
    (void)channel;
    (void)key;
    (void)velocity;
    (void)on;
  }
  // A voice of the MIDI channel (0..15) renders in this block: the instrument's activity mask,
  // which the instrument clears before each host block. Audio thread; must not block.
  virtual void channelSounding(int32_t channel) noexcept { (void)channel; }
  // Every controller a part receives, after the engine handled it: the instrument's MIDI learn
  // and controller map. Audio thread.
  virtual void controllerReceived(int32_t channel, int32_t number, int32_t value) noexcept {
    (void)channel;
    (void)number;
    (void)value;
  }
  // What the controller map's targets drive. The plug-in's name of a parameter (128 + n names
  // part parameter n of the first part) into 256 bytes, of which targets keep 99 characters;
  // empty when it has none.
  virtual void targetParameterName(int32_t index, char* text) {
    (void)index;
    *text = 0;
  }
  // Part parameter 0..242 of the program the channel's part plays; from the audio thread.
  virtual void setParameterFromController(int32_t channel, int32_t parameter, float value, int32_t flag) noexcept {
    (void)channel;
    (void)parameter;
    (void)value;
    (void)flag;
  }
  // Quick control target 10000..10007 of that program, through its curve; from the audio thread.
  virtual void setQuickControlFromController(int32_t channel, int32_t target, float value, int32_t flag) noexcept {
    (void)channel;
    (void)target;
    (void)value;
    (void)flag;
  }
  // The editor's pedal display: pedal 0 sustain, 1 sostenuto, 2 soft; audio thread.
  virtual void pedalEvent(int32_t channel, int32_t pedal, bool down) noexcept {
    (void)channel;
    (void)pedal;
    (void)down;
  }
  // The editor's trackball: a pitch bend of the channel (0..16383, 8192 the centre) and the
  // channel's second trackball input (0..127); audio thread.
  virtual void pitchBendEvent(int32_t channel, int32_t value) noexcept {
    (void)channel;
    (void)value;
  }
  virtual void trackballInputEvent(int32_t channel, int32_t index) noexcept {
    (void)channel;
    (void)index;
  }
  // The tempo settings: the instrument's options "useGlobalTempo" and "globalTempo" (BPM), and
  // the tempo of the host's time information for the current block (0 when the host gave none).
  virtual bool useGlobalTempo() const noexcept { return false; }
  virtual double globalTempo() const noexcept { return 120.0; }
  virtual double hostTempo() const noexcept { return 0.0; }
  // Beats per minute for tempo-synced modulators and the effects: the host's, unless the
  // instrument is told to keep its own or the host has none to give. One rule for every user,
  // so it is not for an instrument to override.
  double tempo() const noexcept {
    const double host = hostTempo();
    return useGlobalTempo() || !(host > 0.0) ? globalTempo() : host;
  }
  // The song position in quarter notes.
  virtual double songPosition() const noexcept { return 0.0; }
  // The instrument's three effect switches and its master rack of four global effects.
  virtual bool insertEffectsOn() const noexcept { return false; }
  virtual bool sendEffectsOn() const noexcept { return false; }
  virtual bool globalEffectsOn() const noexcept { return false; }
  virtual EffectRack* masterRack() noexcept { return nullptr; }
  // Option "fullQualityExport": offline blocks render at full speed.
  virtual bool fullQualityExport() const noexcept { return false; }
  // The effects run at the engine's rendering rate; never from the audio thread.
  virtual void setEffectSampleRate(double rate) { (void)rate; }
};

// The audio thread's calls: an override that could throw does not compile.
static_assert(noexcept(std::declval<EngineHost&>().noteEvent(0, 0, 0, true)) &&
              noexcept(std::declval<EngineHost&>().pedalEvent(0, 0, true)) &&
              noexcept(std::declval<EngineHost&>().pitchBendEvent(0, 0)) &&
              noexcept(std::declval<EngineHost&>().trackballInputEvent(0, 0)) &&
              noexcept(std::declval<EngineHost&>().channelSounding(0)) &&
              noexcept(std::declval<EngineHost&>().controllerReceived(0, 0, 0)) &&
              noexcept(std::declval<EngineHost&>().setParameterFromController(0, 0, 0.0f, 0)) &&
              noexcept(std::declval<EngineHost&>().setQuickControlFromController(0, 0, 0.0f, 0)));
static_assert(noexcept(std::declval<EngineHost&>().outputCount()) &&
              noexcept(std::declval<EngineHost&>().isOutputMono(0)) &&
              noexcept(std::declval<EngineHost&>().partOutput(0)) && noexcept(std::declval<EngineHost&>().partVolume(0)) &&
              noexcept(std::declval<EngineHost&>().partPan(0)) &&
              noexcept(std::declval<EngineHost&>().velocitySensitivity()) &&
              noexcept(std::declval<EngineHost&>().masterVolume()));
static_assert(noexcept(std::declval<EngineHost&>().tempo()) && noexcept(std::declval<EngineHost&>().songPosition()) &&
              noexcept(std::declval<EngineHost&>().insertEffectsOn()) &&
              noexcept(std::declval<EngineHost&>().sendEffectsOn()) &&
              noexcept(std::declval<EngineHost&>().globalEffectsOn()) &&
              noexcept(std::declval<EngineHost&>().masterRack()) &&
              noexcept(std::declval<EngineHost&>().fullQualityExport()));
