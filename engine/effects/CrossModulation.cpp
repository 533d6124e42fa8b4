// Left-to-right modulation: ring modulation, envelope modulation, ducking and the vocoder.
#include "engine/effects/CrossModulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::decibels40;

constexpr InsertEffect::ParameterTable kModulateTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Mode", kParamRate, 0.5f},
    {"Smooth", kParamDepth, 0.5f},
    {"Drive", kParamNone, 0.5f, "%+.1f dB", decibels40},
    {"Thru", kParamNone, 0.5f},
    {nullptr, kParamNone, 0.5f},
    {nullptr, kParamNone, 0.5f},
};

constexpr const char* kModeNames[] = {"Ring Mod", "Env Mod", "Env Duck", "Vocoder"};
constexpr const char* kThruNames[] = {"Left", "Stereo", "Right"};

constexpr float kBandDamping = 0.2f;
constexpr float kOutputDamping = 1.0f;
constexpr float kLowestBankRate = 32000.0f;

}  // namespace

ModulateLR::ModulateLR() { describe("Modulate L->R", kModulateTable); }

void ModulateLR::clearBank() {
  for (Band& b : bank) b = Band{};
}

void ModulateLR::setSampleRate(float fs) noexcept {
  storeRate(fs);
  state = {};
  bandCounter = 0;
  clearBank();
  // The band filters are tuned by 32000/fs. Below 32 kHz the eight cascaded resonant bands,
  // each reading the one above at half its rate, pass their resonances on through aliasing: peaks
  // of a few hundred at full drive become tens of thousands at 26 kHz and billions at 22 kHz, and
  // below about 18 kHz the filters are unstable. There the coefficients keep their 32 kHz values;
  // every rate from 32 kHz up is unchanged.
  const float k = 32000.0f / std::max(fs, kLowestBankRate);
  K = k;
  Lc = 0.805f * k;
  refreshParameters();
  previousMode = modeIndex;
}

void ModulateLR::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    case 2: modeIndex = fx::boundedTrunc(3.9f * x, kVocoder); break;
    case 3: {
      const double a = 1.0 - static_cast<double>(x);
      cS = fx::onePoleCoefficient(200000.0 * a * a * a + 200.0, sampleRate);
      cE = fx::onePoleCoefficient(600.0 * a * a + 2.0, sampleRate);
      cV = fx::onePoleCoefficient(std::exp(8.0 * a + 0.6), sampleRate);
      break;
    }
    case 4: driveGain = std::exp(4.6052f * x); break;
    case 5: thru = fx::boundedTrunc(2.9f * x, 2); break;
    default: break;
  }
}

void ModulateLR::getParamDisplay(int32_t index, char* text) {
  switch (index) {
    case 2: std::snprintf(text, kTextSize, "%s", kModeNames[modeIndex]); return;
    case 5: std::snprintf(text, kTextSize, "%s", kThruNames[thru]); return;
    default: InsertEffect::getParamDisplay(index, text); return;
  }
}

// Band 1 every frame; band k + 1 after band k on the frames where bit k - 1 of the counter is
// set, so band k runs once in 2^(k - 1) frames and its filters sit an octave below band k - 1.
void ModulateLR::runBank(float modulator, float carrier) {
  bandCounter = bandCounter - 1 < 0 ? 127 : bandCounter - 1;
  bank[0].modulatorSecond.low = modulator;
  bank[0].carrierSecond.low = carrier;
  const float k = K, lc = Lc, cv = cV;
  for (int32_t b = 1; b <= kBands; ++b) {
    Band& r = bank[b];
    r.modulatorFirst.run(bank[b - 1].modulatorSecond.low, lc, kBandDamping);
    r.modulatorSecond.run(r.modulatorFirst.low, k, kBandDamping);
    r.carrierFirst.run(bank[b - 1].carrierSecond.low, lc, kBandDamping);
    r.carrierSecond.run(r.carrierFirst.low, k, kBandDamping);
    r.envelope.run(std::fabs(r.modulatorSecond.band), cv);
    const float y = r.envelope.state * r.carrierSecond.band - 0.5f * bank[b + 1].output.low;
    r.output.run(y + r.product, lc, kOutputDamping);
    r.product = y;
    if (!((bandCounter >> (b - 1)) & 1)) return;
  }
}

// The frame loop every mode shares: wet(L, R) gives the wet signal, which both outputs carry
// beside the dry source Thru chooses, plus dryOffset.
template <typename Wet>
void ModulateLR::render(StereoBuffer io, int32_t frames, float dryOffset, Wet wet) {
  const float w = mix;
  const float D = 1.0f - w * w;
  const int32_t source = thru;
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    const float W = wet(L, R);
    const float dryL = (source == 2 ? R : L) + dryOffset;
    const float dryR = (source == 0 ? L : R) + dryOffset;
    io.left[f] = W + D * dryL;
    io.right[f] = W + D * dryR;
  }
}

void ModulateLR::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const int32_t m = modeIndex;
  if (m != previousMode) {
    state = {};
    previousMode = m;
    if (m == kVocoder) clearBank();
  }
  const float w = mix, gD = driveGain, eps = denormalOffset;
  const float attackRate = cE, releaseRate = 0.1f * attackRate;
  switch (m) {
    case kRingMod: {
      const float smooth = cS;
      render(io, frames, 0.0f, [&](float L, float R) { return w * gD * R * state.run(L + eps, smooth, smooth); });
      break;
    }
    case kEnvMod:
      render(io, frames, 0.0f,
             [&](float L, float R) { return w * gD * R * state.run(std::fabs(L), attackRate, releaseRate); });
      break;
    case kEnvDuck:
      render(io, frames, 0.0f, [&](float L, float R) {
        float j = 2.0f - std::fabs(gD * L);
        j = j < 0.0f ? 0.0f : j * j;
        return w * R * state.run(j, attackRate, releaseRate);
      });
      break;
    default: {
      const float edge = 0.5f * gD, bands = 0.03f * w * gD;
      render(io, frames, eps, [&](float L, float R) {
        const float carrier = R + eps;
        runBank(L + eps, carrier);
        const float W = (carrier - state.level) * bank[1].envelope.state * edge + bands * bank[1].output.low;
        state.level = carrier;
        return W;
      });
      break;
    }
  }
  denormalOffset = -denormalOffset;
}
