// VoiceLfo: a voice's low-frequency oscillator over the shared wave tables,
// free-running in Hz or locked to the tempo, with an optional fade in or out.
#pragma once

#include <cstdint>

#include "support/VstPlugObject.h"

class VoiceLfo : public VstPlugObject {
 public:
  static constexpr int32_t kTableLength = 4096;
  static constexpr int32_t kWaveforms = 10;
  static constexpr double kSyncRatios[14] = {0.125, 0.1666666666666, 0.25, 0.3333333333333, 0.375,
                                             0.5,   0.6666666666666, 0.75, 1.0,             1.333333333333,
                                             1.5,   2.0,             3.0,  4.0};

  VoiceLfo();
  ~VoiceLfo() override;

  virtual void start() noexcept;
  virtual void setSampleRateOnly(double rate) noexcept { sampleRate = rate; }
  // A negative tempo keeps the stored one; a sample rate of 0 keeps the stored one.
  virtual void setRate(double rate, double tempo, double sampleRate) noexcept;
  virtual double getRate() const noexcept { return rate; }
  virtual void selectWaveform(int32_t index) noexcept;
  virtual int32_t getWaveform() const noexcept { return waveform; }
  virtual void setFade(double value) noexcept { fade = value; }
  virtual double getFade() const noexcept { return fade; }
  virtual void setTempo(double bpm) noexcept { setRate(rate, bpm, 0.0); }
  virtual void setRetrigger(int32_t value) noexcept { retrigger = value; }
  virtual void fill(float* buffer, int32_t count) noexcept;
  // fill for several oscillators at once, each into its own row, every one's values and state
  // as its own fill leaves them: those that run without a fade side by side (their phases are
  // independent chains), the others one by one.
  static constexpr int32_t kMaxTogether = 8;
  static void fillTogether(VoiceLfo* const* lfos, float* const* rows, int32_t count, int32_t frames) noexcept;

  void setFreeRate(double hz) noexcept {
    rate = hz;
    tempo = 0.0;
    phaseIncrement = hz * stepsPerFrame;
  }
  void storeRate(double value) noexcept { rate = value; }

  double getPhase() const { return phase; }
  double getPhaseIncrement() const { return phaseIncrement; }
  double getGain() const { return gain; }
  int32_t getFadeFrames() const { return fadeFrames; }

 private:
  double sampleRate = 44100.0;
  double rate = 3.0;
  double phase = 0.0;
  double phaseIncrement = 3.0 * 4096.0 / 44100.0;
  double stepsPerFrame = 4096.0 / 44100.0;
  double fade = 0.5;
  double fadeStep = 0.0;
  double gain = 1.0;
  double tempo = 0.0;
  const float* tables[kWaveforms];
  const float* currentTable;
  int32_t waveform = 0;
  int32_t fadeFrames = 0;
  int32_t retrigger = 1;

  void wrapPhase() noexcept;
};
