// InsertEffect: the base of every insert effect, with its twelve normalised parameters described
// as one table per type, the shared parameter types and the tempo-sync divisions.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/system/LockFree.h"
#include "platform/system/Random15.h"

// Two sample arrays, left then right, processed in place.
struct StereoBuffer {
  float* left = nullptr;
  float* right = nullptr;
};

// The shared parameter type codes; 0 and unknown codes have no name.
enum EffectParameterType : int32_t {
  kParamNone = 0,
  kParamMix = 1,
  kParamSync = 2,
  kParamRate = 3,
  kParamDepth = 4,
  kParamDelay = 5,
  kParamGain = 6,
  kParamFeedback = 7,
  kParamPhase = 8,
  kParamHfDamp = 9,
};

// One row of a type's parameter table. A null name takes the shared name of the type code; a
// null format takes the shared display of the type code, else the format prints shown(x).
struct EffectParameter {
  const char* name = nullptr;
  int32_t type = kParamNone;
  float defaultValue = 0.0f;
  const char* format = nullptr;
  double (*shown)(double x) = nullptr;
};

class InsertEffect {
 public:
  static constexpr int32_t kParameterCount = 12;
  // Every text buffer handed to the name and display operations holds at least this many bytes.
  static constexpr int32_t kTextSize = 64;
  using ParameterTable = EffectParameter[kParameterCount];

  InsertEffect();
  InsertEffect(const InsertEffect&) = delete;
  InsertEffect& operator=(const InsertEffect&) = delete;
  virtual ~InsertEffect();

  // User-interface thread, never while process runs: sizes and clears the audio state, then
  // applies the stored parameters again.
  virtual void setSampleRate(float rate) noexcept;
  virtual void setMode(void* mode);
  virtual void setBeatLength(float tempo, float beatsPerFrame) noexcept;
  // Audio thread; in place, allocation-free.
  virtual void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept;
  virtual void setParameter(int32_t index, float value) noexcept;
  virtual float getParameter(int32_t index);
  virtual void getParamName(int32_t index, char* text);
  virtual void getParamDisplay(int32_t index, char* text);

  void refreshParameters() noexcept;
  float defaultParameter(int32_t index) const;
  int32_t parameterTypeAt(int32_t index) const;
  float currentRate() const { return sampleRate; }

  static float syncDivisionValue(float x);
  static void syncDivisionName(char* text, float x);
  // The shared display of a type code for the value v.
  static void sharedDisplay(int32_t type, float v, char* text);
  static const char* sharedName(int32_t type);

 protected:
  // Installs a type's label (the name of index -1) and its table of twelve rows.
  void describe(const char* label, const ParameterTable& table);
  // Stores the rate and its inverse, and restarts the random sequence so that a reset effect
  // repeats its drift.
  void storeRate(float rate) noexcept;
  float randomBipolar();
  float value(int32_t index) const { return parameterValue[index]; }

  float sampleRate = 44100.0f;
  float inverseSampleRate = 1.0f / 44100.0f;
  int32_t parameterType[kParameterCount] = {};
  Relaxed<float> parameterValue[kParameterCount];
  float denormalOffset = 1e-8f;

 private:
  const char* label = "";
  const EffectParameter* table = nullptr;
  Random15 random;
};

// Parameter tables print these values.
namespace effect_display {
inline double percent(double x) { return 100.0 * x; }
inline double inversePercent(double x) { return 100.0 * (1.0 - x); }
inline double doublePercent(double x) { return 200.0 * x; }
inline double bipolarPercent(double x) { return 200.0 * x - 100.0; }
// The +-12 dB and +-20 dB gain scales.
inline double decibels24(double x) { return 24.0 * x - 12.0; }
inline double decibels40(double x) { return 40.0 * x - 20.0; }
}  // namespace effect_display
