// Wah pedal and talk box.
#include "engine/effects/SweptFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::bipolarPercent;

// Two filters sweep under a pedal or vowel setting, an input follower and an oscillator. Both
// effects accumulate input level per frame, and once per 32 frames turn it into an envelope,
// advance the phase and retune; the per-channel filters then run on those tunings. When synced,
// the phase is recomputed from the song position at the start of a block, and setBeatLength
// supplies the step used inside it.
constexpr InsertEffect::ParameterTable kWahTable = {
    {"Mix", kParamMix, 0.5f},
    {"Sync", kParamSync, 0.0f},
    {"Rate", kParamRate, 0.5f},
    {"Depth", kParamDepth, 0.5f, "%4.0f %%", bipolarPercent},
    {"Pedal", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Mode", kParamNone, 0.0f},
    {"Reso", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Tracking", kParamNone, 0.0f, "%4.0f %%", bipolarPercent},
};

constexpr InsertEffect::ParameterTable kTalkBoxTable = {
    {"Mix", kParamMix, 0.5f},
    {"Sync", kParamSync, 0.0f},
    {"Rate", kParamRate, 0.5f},
    {"Depth", kParamDepth, 0.5f, "%+.0f %%", bipolarPercent},
    {"Vowel", kParamNone, 0.0f},
    {"Env Mod", kParamNone, 0.0f, "%+.0f %%", bipolarPercent},
    {"Env Att", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Env Rel", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
};

constexpr const char* kWahModes[] = {"Auto Wah", "Pedal Wah", "Mod Wah"};
// Name n belongs to formant entry 2n: a Vowel of 0.5 gives table position 8 and the name at index
// 4, EH.
constexpr const char* kVowels[] = {"OO", "OU", "AH", "AA", "EH", "EE", "ER", "UH", "OH"};

// Entry 18 repeats entry 0, so the tuning is continuous across the wrap.
constexpr float kFormants[19][2] = {
    {300, 900},  {350, 800},  {410, 800},  {540, 850},  {700, 940},  {780, 1090}, {880, 1400},
    {650, 1700}, {550, 1750}, {410, 2020}, {300, 2450}, {300, 2020}, {360, 1760}, {440, 1350},
    {520, 1030}, {550, 880},  {450, 680},  {300, 770},  {300, 900},
};

// This is 32 turns of 2π. It serves as the factor for a 32-frame step in radians, and also as a
// wrap distance that leaves the cosine unchanged.
constexpr float kSweepCycle = 201.06194f;  // 64π

float cubed(float v) { return v * v * v; }

// Synced displays name the division; free ones the rate.
void rateDisplay(const SweepRate& sweep, float x, char* text) {
  if (sweep.synced)
    InsertEffect::syncDivisionName(text, x);
  else
    std::snprintf(text, InsertEffect::kTextSize, "%.2f Hz", static_cast<double>(sweep.rate));
}

}  // namespace

void SweepRate::set(float sync, float x, float unitsPerCycle, float stepScale) {
  // The synced and free values are both computed whichever is active, so process can choose
  // between them by the flag alone.
  synced = sync > 0.5f;
  perBeat = unitsPerCycle * InsertEffect::syncDivisionValue(x);
  rate = fx::modulationRate(x);
  freeStep = rate * stepScale;
}

WahPedal::WahPedal() { describe("Wah Pedal", kWahTable); }

void WahPedal::setSampleRate(float rate) noexcept {
  const float fs = std::max(rate, 10000.0f);
  storeRate(fs);
  counter = {};
  sum = envelope = phase = 0.0f;
  // Until setBeatLength supplies a new value, a synced phase stays still within a block and moves
  // only with the song position.
  sweep.beatsPerStep = 0.0f;
  channels[0] = channels[1] = {};
  split = 8000.0f / fs;
  fMin = 1700.0f / fs;
  fRange = 13200.0f / fs;
  smoothing = 1500.0f / fs;
  F = 0.1f;
  refreshParameters();
}

// Converts beats per frame to beats per 32-frame control step; the interval must match the counter
// in process.
void WahPedal::setBeatLength(float, float beatsPerFrame) noexcept { sweep.beatsPerStep = 32.0f * beatsPerFrame; }

void WahPedal::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    case 1:
    // Sync and Rate determine the sweep together, so a change to either reads both stored values.
    case 2: sweep.set(value(1), value(2), fx::kTwoPi, inverseSampleRate * kSweepCycle); break;
    case 3: depth = 3.0f * x - 1.5f; break;
    case 4: pedal = x * x; break;
    case 5: modeIndex = fx::boundedTrunc(2.9f * x, 2); break;
    // Less damping means more resonance: the range runs from 0.415 down to 0.015.
    case 6: damping = 0.415f - 0.4f * x; break;
    case 7:
      // Tracking has three roles: how far the level changes the free sweep's speed, how fast the
      // Auto Wah envelope falls, and where a synced sweep starts in its cycle.
      tracking = 3.0f * x - 1.5f;
      trackingRelease = fx::onePoleCoefficient(4000.0 * x * x + 50.0, sampleRate);
      syncOffset = fx::kTwoPi * (x - 0.5f) + 4.5f;
      break;
    default: break;
  }
}

void WahPedal::getParamDisplay(int32_t index, char* text) {
  if (index == 2) return rateDisplay(sweep, value(2), text);
  if (index == 5) {
    std::snprintf(text, kTextSize, "%s", kWahModes[fx::boundedTrunc(2.9f * value(5), 2)]);
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

void WahPedal::process(StereoBuffer io, int32_t frames, double songPosition, uint8_t*) noexcept {
  const float m = mix, g = 1.0f - m * m, q = damping, pd = pedal, dep = depth, tg = tracking;
  const int32_t mode = modeIndex;
  const float c = mode == 0 ? static_cast<float>(trackingRelease) : 0.1f * smoothing;
  const bool synced = sweep.synced;
  float step = sweep.freeStep;
  if (synced) {
    const float perBeat = sweep.perBeat;
    // Taking the remainder in double before narrowing keeps the phase precise late in a long song,
    // and a jump in the song moves the sweep with it.
    phase = static_cast<float>(std::fmod(songPosition * perBeat, 2.0 * M_PI)) - 3.14159265f + syncOffset;
    step = sweep.beatsPerStep * perBeat;
  }
  if (!std::isfinite(phase)) phase = 0.0f;
  for (int32_t f = 0; f < frames; ++f) {
    if (counter.tick(32)) {
      // The added 0.1 keeps the logarithm finite in silence, where the level comes to about -1.
      const float level = std::log(sum + 0.1f) + 1.3f;
      // Rises at once, but otherwise decays towards 0 rather than towards the negative level of
      // silence.
      envelope = level > envelope ? level : envelope - c * envelope;
      // An infinite input would leave the follower infinite or undefined for ever.
      if (!std::isfinite(envelope)) envelope = 0.0f;
      // A loud input can double the free sweep's speed or halve it; a synced sweep must keep to
      // the beat.
      const float d = synced ? 1.0f : std::clamp(1.0f + tg * envelope, 0.5f, 2.0f);
      phase += d * step;
      if (phase > kSweepCycle) phase -= kSweepCycle;
      float at = pd;
      if (mode == 0) at = pd + dep * envelope;
      // Clamping the cosine flattens its peaks, so the sweep rests at both ends. Mode 1 matches
      // neither test and follows the pedal alone.
      if (mode == 2) at = pd + dep * std::clamp(-std::cos(phase), -0.5f, 0.5f);
      at = std::clamp(at, 0.0f, 1.0f);
      // Gliding towards the target avoids jumps in tuning; at 48000 Hz about 3 percent of the gap
      // closes per step.
      F += (fMin + fRange * at - F) * smoothing;
      sum = 0.0f;
    }
    const float L = io.left[f], R = io.right[f];
    float* outs[2] = {io.left + f, io.right + f};
    const float ins[2] = {L, R};
    for (int ch = 0; ch < 2; ++ch) {
      Channel& s = channels[ch];
      // s.input is a low-pass of the halved input, and the remainder above it excites the
      // resonator. The low part bypasses the resonance and is scaled by g, which reaches 0 at full
      // mix.
      const float in = 0.5f * ins[ch] - s.input + denormalOffset;
      s.input += split * in;
      s.b1 = fx::softLimitPositive(s.b1);
      s.b1 += F * s.b2;
      // Uses the b1 just updated; taking the old value would change the damping of the resonance
      // and could make it unstable.
      s.b2 -= F * (in + s.b1 + q * s.b2);
      *outs[ch] = ins[ch] + m * (g * s.input + 4.0f * s.b1 - ins[ch]);
    }
    // L and R are copies taken before the outputs were written, so the follower measures the dry
    // input even though the buffer is processed in place.
    sum += (L + R) * (L + R);
  }
  denormalOffset = -denormalOffset;
}

TalkBox::TalkBox() { describe("TalkBox", kTalkBoxTable); }

void TalkBox::setSampleRate(float rate) noexcept {
  // The second formant filter is unstable below about 8 kHz.
  const float fs = std::max(rate, 10000.0f);
  storeRate(fs);
  // Has to be set before the refresh, because the sweep and envelope coefficients in setParameter
  // are computed from it.
  radiansPerSample = fx::kTwoPi / fs;
  counter = {};
  k1 = k2 = sum = envelope = phase = position = 0.0f;
  sweep.beatsPerStep = 0.0f;
  channels[0] = channels[1] = {};
  refreshParameters();
}

void TalkBox::setBeatLength(float, float beatsPerFrame) noexcept { sweep.beatsPerStep = 32.0f * beatsPerFrame; }

void TalkBox::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  const float w = radiansPerSample;
  switch (index) {
    case 0: mix = x; break;
    case 1:
    case 2: sweep.set(value(1), value(2), 2.0f, w * 10.0f); break;
    // The cube gives fine control near the centre and keeps the sign: 0.6 moves the position by
    // 0.1 entries, 1.0 by 12.5.
    case 3: oscillatorDepth = 100.0f * cubed(x - 0.5f); break;
    case 4: vowel = 16.0f * x; break;
    case 5: envelopeDepth = 100.0f * cubed(x - 0.5f); break;
    // The corner falls from 126 Hz at 0 to 1 Hz at 1, so higher settings respond more slowly.
    case 6: attack = 1.0f - std::exp(-(125.0f * (1.0f - x) * (1.0f - x) + 1.0f) * w); break;
    case 7: release = 1.0f - std::exp(-(125.0f * (1.0f - x) * (1.0f - x) + 1.0f) * w); break;
    default: break;
  }
}

void TalkBox::getParamDisplay(int32_t index, char* text) {
  if (index == 2) return rateDisplay(sweep, value(2), text);
  if (index == 4) {
    std::snprintf(text, kTextSize, "%s", kVowels[fx::boundedTrunc(8.9f * value(4), 8)]);
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

float TalkBox::wrapPosition(float a) {
  // fmod gives what adding 18 while below 0 gives for finite positions, without a loop that a
  // non-finite position could keep running.
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, 18.0f);
  return a < 0.0f ? a + 18.0f : a;
}

void TalkBox::formantsAt(float a, float& f1, float& f2) {
  a = wrapPosition(a);
  // Adding 18 to a tiny negative position can round to exactly 18. The cap then gives entry 17
  // with a fraction of 1, which reads the repeated last entry and stays inside the table.
  const int32_t n = std::min(static_cast<int32_t>(a), 17);
  const float fr = a - static_cast<float>(n);
  // Position 8.5 lies halfway between entries 8 and 9, giving 480 and 1885 Hz.
  f1 = kFormants[n][0] + fr * (kFormants[n + 1][0] - kFormants[n][0]);
  f2 = kFormants[n][1] + fr * (kFormants[n + 1][1] - kFormants[n][1]);
}

void TalkBox::process(StereoBuffer io, int32_t frames, double songPosition, uint8_t*) noexcept {
  float step = sweep.freeStep;
  if (sweep.synced) {
    const float perBeat = sweep.perBeat;
    phase = static_cast<float>(std::fmod(songPosition * perBeat, 2.0)) - 0.5f;
    step = sweep.beatsPerStep * perBeat;
  }
  if (!std::isfinite(phase)) phase = 0.0f;
  const float m = mix, gw = 0.5f * m, gd = 1.0f - m * m;
  const float cA = attack, cR = release, vp = vowel, em = envelopeDepth, dp = oscillatorDepth;
  for (int32_t f = 0; f < frames; ++f) {
    if (counter.tick(32)) {
      // Attack applies while the level is above the envelope and release while it is below.
      envelope += (sum - envelope) * (envelope < sum ? cA : cR);
      // An infinite sample resets the follower, so the table position stays defined.
      if (!std::isfinite(envelope)) envelope = 0.0f;
      sum = 0.0f;
      phase += step;
      if (phase > 1.0f) phase -= 2.0f;
      // In silence the logarithm and 2.3 cancel almost exactly, so the envelope leaves the vowel
      // where it was set. The absolute phase forms a triangle from 0 to 1, so the oscillator
      // shifts the vowel to one side, chosen by the sign of its depth.
      position = wrapPosition(vp + em * (std::log(envelope + 0.1f) + 2.3f) + dp * std::fabs(phase));
      float f1 = 0.0f, f2 = 0.0f;
      formantsAt(position, f1, f2);
      k1 = f1 * radiansPerSample;
      k2 = f2 * radiansPerSample;
      // A non-finite sample leaves the formant states undefined for ever; they restart from rest.
      for (Channel& s : channels)
        if (!std::isfinite(s.a1 + s.a2 + s.b1 + s.b2)) s = {};
    }
    const float xs[2] = {io.left[f] + denormalOffset, io.right[f] + denormalOffset};
    float* outs[2] = {io.left + f, io.right + f};
    for (int ch = 0; ch < 2; ++ch) {
      Channel& s = channels[ch];
      const float x = xs[ch];
      s.a1 += k1 * s.a2;
      s.a2 -= k1 * (s.a1 + 0.07f * s.a2 - x);
      s.b1 += k2 * s.b2;
      // This is the negated high-pass of the second filter. Subtracting it from a1 adds that
      // high-pass to the low-pass of the first filter, so both formant peaks reach the output.
      const float nh = s.b1 + 0.07f * s.b2 - x;
      s.b2 -= k2 * nh;
      *outs[ch] = gw * (s.a1 - nh) + gd * x;
    }
    sum += std::fabs(xs[0] + xs[1]);
  }
  denormalOffset = -denormalOffset;
}
