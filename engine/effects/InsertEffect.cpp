// The base effect: parameter storage, the shared parameter types and the tempo-sync divisions.
#include "engine/effects/InsertEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the twelve stored values of an effect and turns them into names, display text and tempo
// divisions. A derived constructor hands its table to describe, which loads the defaults;
// setParameter then stores new values, and the name and display methods read the table first and
// fall back on the shared type codes. refreshParameters replays the stored values through the
// virtual setParameter, which lets a derived class rebuild its coefficients once storeRate has set
// a new rate.
constexpr InsertEffect::ParameterTable kBaseTable = {
    {nullptr, kParamMix, 0.5f}, {nullptr, kParamSync, 0.0f}, {nullptr, kParamRate, 0.5f}, {nullptr, kParamDepth, 0.5f},
};

struct SyncDivision {
  const char* name;
  float perBeat;
};

// The values are the listed decimals, not exact fractions: stored delay times depend on them.
constexpr SyncDivision kDivisions[21] = {
    {"8/4", 0.125f},    {"7/4", 0.142857f},   {"6/4", 0.166667f},  {"5/4", 0.2f},      {"4/4", 0.25f},
    {"3/4", 0.333333f}, {"4/4T", 0.375f},     {"2/4", 0.5f},       {"1/4D", 0.666667f}, {"1/2T", 0.75f},
    {"1/4", 1.0f},      {"1/8D", 1.333333f},  {"1/4T", 1.5f},      {"1/8", 2.0f},      {"1/16D", 2.6666667f},
    {"1/8T", 3.0f},     {"1/16", 4.0f},       {"1/32D", 5.3333335f}, {"1/16T", 6.0f},  {"1/32", 8.0f},
    {"1/64", 16.0f},
};

// The division index of x; -1 for anything that truncates outside the table, NaN included.
int32_t divisionIndex(float x) {
  // The factor stays under 21 so that x = 1 gives 20.9 and so index 20, the last row; 0.5 gives
  // 10.45 and index 10, which is 1/4.
  const double product = static_cast<double>(x) * static_cast<double>(20.9f);
  // Tested before the cast, because converting NaN or an out-of-range value to an integer is
  // undefined. Products between -1 and 0 truncate to 0.
  if (!(product > -1.0 && product < 21.0)) return -1;
  return static_cast<int32_t>(product);
}

}  // namespace

InsertEffect::InsertEffect() { describe("", kBaseTable); }

InsertEffect::~InsertEffect() = default;

void InsertEffect::describe(const char* effectLabel, const ParameterTable& rows) {
  label = effectLabel;
  // Just the pointer is kept, so the rows must outlive the effect, as constants at namespace scope
  // do.
  table = rows;
  for (int32_t i = 0; i < kParameterCount; ++i) {
    parameterType[i] = rows[i].type;
    // Stored directly, not through setParameter, so nothing is derived from the defaults until
    // refreshParameters runs.
    parameterValue[i] = rows[i].defaultValue;
  }
}

void InsertEffect::storeRate(float rate) noexcept {
  // Unchanged on a reset at the same rate, which the audio thread may run (a slot switched on).
  if (rate != sampleRate) {
    sampleRate = rate;
    inverseSampleRate = 1.0f / rate;
  }
  random.seed(1);
}

void InsertEffect::setSampleRate(float) noexcept {}
void InsertEffect::setMode(void*) {}
void InsertEffect::setBeatLength(float, float) noexcept {}
// The base leaves the buffers as they are, so an effect without its own version passes the sound
// through.
void InsertEffect::process(StereoBuffer, int32_t, double, uint8_t*) noexcept {}

void InsertEffect::setParameter(int32_t index, float v) noexcept {
  // Values are stored unclamped. Overrides call this first, as some then read a stored value back
  // with value().
  if (index >= 0 && index < kParameterCount) parameterValue[index] = v;
}

float InsertEffect::getParameter(int32_t index) {
  return index >= 0 && index < kParameterCount ? static_cast<float>(parameterValue[index]) : 0.0f;
}

float InsertEffect::defaultParameter(int32_t index) const {
  return index >= 0 && index < kParameterCount ? table[index].defaultValue : 0.0f;
}

int32_t InsertEffect::parameterTypeAt(int32_t index) const {
  return index >= 0 && index < kParameterCount ? parameterType[index] : kParamNone;
}

const char* InsertEffect::sharedName(int32_t type) {
  static constexpr const char* kNames[] = {"", "Mix", "Sync", "Rate", "Depth", "Delay", "Gain", "Feedback", "Phase",
                                           "HF Damp"};
  return type > 0 && type <= kParamHfDamp ? kNames[type] : "";
}

void InsertEffect::getParamName(int32_t index, char* text) {
  if (index < 0) {
    std::snprintf(text, kTextSize, "%s", label);
    return;
  }
  if (index >= kParameterCount) {
    text[0] = 0;
    return;
  }
  const char* name = table[index].name ? table[index].name : sharedName(parameterType[index]);
  std::snprintf(text, kTextSize, "%s", name);
}

void InsertEffect::sharedDisplay(int32_t type, float v, char* text) {
  const double x = v;
  switch (type) {
    case kParamSync:
      std::snprintf(text, kTextSize, "%s", v > 0.5f ? "ON" : "OFF");
      return;
    case kParamRate:
      // Above the middle the rate reads in hertz and otherwise as a period: 1 gives 20.00 Hz, 0.5
      // gives 1.00 s and 0 gives 20.00 s.
      if (v > 0.5f)
        std::snprintf(text, kTextSize, "%.2f Hz", std::exp((x - 0.5) * 5.9914646f));
      else
        std::snprintf(text, kTextSize, "%.2f s", std::exp((0.5 - x) * 5.9914646f));
      return;
    case kParamDelay:
      std::snprintf(text, kTextSize, "%.1f ms", x * x * 40.0);
      return;
    case kParamGain:
      std::snprintf(text, kTextSize, "%.1f dB", x * 36.0 - 18.0);
      return;
    case kParamPhase:
      std::snprintf(text, kTextSize, "%.0f%s", x * 360.0, "\xC2\xB0");
      return;
    case kParamHfDamp:
      std::snprintf(text, kTextSize, "%.0f %%", effect_display::inversePercent(x));
      return;
    default:
      std::snprintf(text, kTextSize, "%.0f %%", effect_display::percent(x));
      return;
  }
}

void InsertEffect::getParamDisplay(int32_t index, char* text) {
  if (index < 0 || index >= kParameterCount) {
    text[0] = 0;
    return;
  }
  const EffectParameter& row = table[index];
  const float v = parameterValue[index];
  if (row.format && row.shown) {
    std::snprintf(text, kTextSize, row.format, row.shown(v));
    return;
  }
  sharedDisplay(parameterType[index], v, text);
}

void InsertEffect::refreshParameters() noexcept {
  for (int32_t i = 0; i < kParameterCount; ++i) setParameter(i, parameterValue[i]);
}

float InsertEffect::syncDivisionValue(float x) {
  const int32_t index = divisionIndex(x);
  // Index 20 and the -1 of an x outside the table both give 16, the value of 1/64;
  // syncDivisionName tells them apart with an empty name.
  return index >= 0 && index < 20 ? kDivisions[index].perBeat : 16.0f;
}

void InsertEffect::syncDivisionName(char* text, float x) {
  const int32_t index = divisionIndex(x);
  std::snprintf(text, kTextSize, "%s", index >= 0 ? kDivisions[index].name : "");
}

// A draw of 0 gives -1, 16384 gives 0 and 32767 gives just under 1.
float InsertEffect::randomBipolar() { return static_cast<float>(random.next()) * (1.0f / 16384.0f) - 1.0f; }
