// StepEnvelope: 2..32 step levels played in a loop at a free or tempo-locked
// rate; and the generator that plays them for a voice with a 5 ms glide.
#pragma once

#include <cstdint>

#include "support/VstPresetItem.h"

class VstFileStream;

class StepEnvelope : public VstPresetItem {
 public:
  static constexpr int32_t kMaxSteps = 32;
  static constexpr uint32_t kFlagAbsolute = 1;
  static constexpr uint32_t kFlagSync = 2;
  static constexpr uint32_t kFlagTriplet = 4;

  explicit StepEnvelope(int32_t stepCount = 16, uint32_t flags = kFlagAbsolute | kFlagSync);

  const char* tagName() const override { return "StepEnvelope"; }
  // A "Step" element beyond the 32 levels is refused.
  bool readElement(const VstXmlElement& element) override;
  bool writeElements(VstXmlElementWriter& writer) const override;

  void setAbsolute(bool on) { flags = on ? (flags | kFlagAbsolute) : (flags & ~kFlagAbsolute); }
  void setSync(bool on) { flags = on ? (flags | kFlagSync) : (flags & ~kFlagSync); }
  void setTriplet(bool on) { flags = on ? (flags | kFlagSync | kFlagTriplet) : (flags & ~kFlagTriplet); }
  bool isAbsolute() const noexcept { return (flags & kFlagAbsolute) != 0; }
  bool isSync() const noexcept { return (flags & kFlagSync) != 0; }
  bool isTriplet() const noexcept { return (flags & kFlagTriplet) != 0; }
  double rateHz() const noexcept { return 0.01 + 29.99 * frequency; }
  void setStepCount(int32_t value);
  int32_t getStepCount() const noexcept { return stepCount; }
  void setDenominator(int32_t value) { denominator = value <= 0 ? 1 : value; }
  int32_t getDenominator() const { return denominator; }
  void setFrequency(double value) { frequency = value; }
  double getFrequency() const { return frequency; }
  uint32_t getFlags() const { return flags; }
  // The level's storage, or null outside 0..stepCount-1.
  double* getLevel(int32_t index) noexcept;
  void copyFrom(const StepEnvelope& other) noexcept;
  bool writeBinary(VstFileStream& stream) const;
  // False on a short read or a stored step count outside 0..32 (the model is then unchanged).
  bool readBinary(VstFileStream& stream);

 protected:
  double levels[kMaxSteps];
  int32_t stepCount;
  uint32_t flags;
  int32_t denominator = 1;
  double frequency = 0.0;
};

class StepEnvelopeGenerator : public StepEnvelope {
 public:
  StepEnvelopeGenerator(const StepEnvelope* model = nullptr, double sampleRate = 44100.0, double tempo = 120.0);

  void setModel(const StepEnvelope* model) noexcept;
  void resetPosition() noexcept { position = 0; }
  void setSampleRate(double rate) noexcept;
  void setTempo(double bpm) noexcept;
  void process(float* buffer, int32_t count) noexcept;

  double getCycleLength() const noexcept { return cycleLength; }
  int32_t getStepLength() const noexcept { return stepLength; }
  float getGlideStep() const noexcept { return glideStep; }
  int32_t getPosition() const noexcept { return position; }

 private:
  void update() noexcept;

  double sampleRate;
  double tempo;
  double cycleLength = -1.0;
  int32_t stepLength = -1;
  float glideStep = 0.0f;
  float currentValue = 0.0f;
  int32_t position = 0;
};
