// The delays.
#include "engine/effects/Delays.h"

#include <cmath>
#include <cstdio>

namespace {

using effect_display::percent;

// Balance, Delay and (for the stereo delay) Feedback print through the types' own displays.
constexpr InsertEffect::ParameterTable kDelayTable = {
    {"Mix", kParamMix, 0.5f, "%.0f %%", percent},
    {nullptr, kParamSync, 0.0f},
    {"Delay", kParamRate, 0.5f},
    {nullptr, kParamFeedback, 0.5f, "%.0f %%", percent},
    {"Balance", kParamNone, 0.5f},
    {nullptr, kParamHfDamp, 1.0f},
};

// Feedback starts at 0.75 because its scale is bipolar here: StereoDelay::setParameter turns that
// into 0.495, while 0.5 would mean none.
constexpr InsertEffect::ParameterTable kStereoDelayTable = {
    {"Mix", kParamMix, 0.5f, "%.0f %%", percent},
    {nullptr, kParamSync, 0.0f},
    {"Delay", kParamRate, 0.5f},
    {nullptr, kParamFeedback, 0.75f},
    {"Balance", kParamNone, 0.5f},
    {nullptr, kParamHfDamp, 1.0f},
};

// Halving an over-long note is bounded, so an infinite beat cannot hang the editor or the audio
// thread; what no halving fits takes the whole line.
constexpr int kMaxHalvings = 64;

}  // namespace

// The free time's full scale in seconds. DelayEffect also sizes its line from it, whereas
// StereoDelay repeats its 1.5 when preparing the line, so those two numbers must change together.
SyncedDelay::SyncedDelay(const char* label, const ParameterTable& table, float freeSeconds) : seconds(freeSeconds) {
  describe(label, table);
}

// The host calls this from the audio thread when its tempo changes; the taps are recomputed
// without storing the Delay value again, so a concurrent edit of it is never overwritten.
void SyncedDelay::setBeatLength(float, float beatsPerFrame) noexcept {
  // Frames per beat: 120 beats per minute at 44100 Hz give 22050.
  beatLength = 1.0f / beatsPerFrame;
  computeTaps();
}

// Derives both taps from the Sync, Delay and Balance values and the line length. It must run again
// whenever one of these or the beat length changes.
void SyncedDelay::computeTaps() {
  const int32_t len = lineFrames();
  const float last = static_cast<float>(len - 1);
  float t;
  if (value(1) > 0.5f) {
    t = beatLength / syncDivisionValue(1.0f - value(2));
    // Halving keeps a synced time on a simple fraction of the chosen note: with a last frame of
    // 66590, a note of 88200 frames becomes 44100.
    for (int i = 0; i < kMaxHalvings && t > last; ++i) t *= 0.5f;
    if (t > last) t = last;
  } else {
    const float d = value(2);
    // The square gives short times more of the control's travel: 0.5 yields about a quarter of the
    // line. The 0.001 keeps the time above zero.
    fraction = 0.001f + 0.999f * d * d;
    t = fraction * last;
  }
  const int32_t limit = len > 0 ? len - 1 : 0;
  const float b = value(4);
  // Balance only ever shortens one side, to half at the extremes, so neither tap can outgrow t. At
  // 0.75 the left tap keeps t and the right one gets 0.75 t; at 0.5 both are equal.
  if (b > 0.5f) {
    delayL = fx::boundedTrunc(t, limit);
    delayR = fx::boundedTrunc(t * (1.5f - b), limit);
  } else {
    delayR = fx::boundedTrunc(t, limit);
    delayL = fx::boundedTrunc(t * (b + 0.5f), limit);
  }
}

void SyncedDelay::setParameter(int32_t index, float x) noexcept {
  // Goes first because computeTaps reads the parameters back through value(). Feedback, index 3,
  // is left to the derived classes, which scale it differently.
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 1:
    case 2:
    case 4: computeTaps(); break;
    case 5: damp = x >= 0.98f ? 1.0f : fx::dampingCoefficient(x, 5000.0, 95000.0, sampleRate); break;
    default: break;
  }
}

void SyncedDelay::freeDisplay(char* text) const {
  std::snprintf(text, kTextSize, "%.3f s", static_cast<double>(fraction) * seconds);
}

void SyncedDelay::getParamDisplay(int32_t index, char* text) {
  const float x = value(index < 0 || index >= kParameterCount ? 0 : index);
  if (index == 2) {
    if (value(1) > 0.5f)
      syncDivisionName(text, 1.0f - x);
    else
      freeDisplay(text);
    return;
  }
  if (index == 4) {
    // Prints the same factors that computeTaps applies, so the two must stay in step: 0.25 shows
    // "L x 0.75".
    if (x < 0.5f)
      std::snprintf(text, kTextSize, "L x %.2f", static_cast<double>(x) + 0.5);
    else
      std::snprintf(text, kTextSize, "R x %.2f", 1.5 - static_cast<double>(x));
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

DelayEffect::DelayEffect() : DelayEffect("Delay", 1.51f) {}

DelayEffect::DelayEffect(const char* label, float maxSeconds) : SyncedDelay(label, kDelayTable, maxSeconds) {}

LongDelay::LongDelay() : DelayEffect("Long Delay", 4.01f) {}

void DelayEffect::setSampleRate(float rate) noexcept {
  storeRate(rate);
  write = 0;
  state = {};
  // With no beat length known, synced taps come out as 0 until setBeatLength supplies one. The
  // line is prepared before the refresh because the taps depend on its length.
  beatLength = 0.0f;
  fraction = 0.0f;
  line.prepare(static_cast<int32_t>(rate * seconds));
  refreshParameters();
}

void DelayEffect::setParameter(int32_t index, float x) noexcept {
  SyncedDelay::setParameter(index, x);
  // Stays below 1, so the repeats die away even at full feedback.
  if (index == 3) feedback = 0.995f * x;
}

void DelayEffect::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  const int32_t dl = delayL, dr = delayR;
  int32_t tapL = line.wrap(write + dl), tapR = line.wrap(write + dr);
  // The longer tap feeds the line, so the repeats follow the full time t while the tap shortened
  // by Balance is only heard.
  const bool feedLeft = dl > dr;
  const fx::WetDry mix = fx::WetDry::of(wet, 1.0f);
  const float fb = feedback, c = damp, eps = denormalOffset;
  float* d = line.data();
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    const float vL = d[tapL], vR = d[tapR];
    const float vF = feedLeft ? vL : vR;
    io.left[f] = mix.dry * L + mix.wet * vL;
    io.right[f] = mix.dry * R + mix.wet * vR;
    // Written after both taps are read, since the new sample contains their feedback.
    d[write] = state.run(fb * vF + 0.5f * (L + R), c) + eps;
    write = line.step(write);
    tapL = line.step(tapL);
    tapR = line.step(tapR);
  }
  denormalOffset = -denormalOffset;
}

StereoDelay::StereoDelay() : SyncedDelay("Stereo Delay", kStereoDelayTable, 1.5f) {}

void StereoDelay::setSampleRate(float rate) noexcept {
  storeRate(rate);
  write = 0;
  fraction = 0.0f;
  stateL = {};
  stateR = {};
  line.prepare(static_cast<int32_t>(1.5f * rate));
  refreshParameters();
}

void StereoDelay::setParameter(int32_t index, float x) noexcept {
  SyncedDelay::setParameter(index, x);
  // The sign selects the routing and the magnitude the amount: 0 gives -0.99, 0.5 gives 0 and 1
  // gives 0.99.
  if (index == 3) feedback = 1.98f * x - 0.99f;
}

void StereoDelay::getParamDisplay(int32_t index, char* text) {
  if (index != 3) {
    SyncedDelay::getParamDisplay(index, text);
    return;
  }
  const double x = value(3);
  if (x < 0.5)
    std::snprintf(text, kTextSize, "R/L %.0f%%", 200.0 * (0.5 - x));
  else
    std::snprintf(text, kTextSize, "L/R %.0f%%", 200.0 * (x - 0.5));
}

void StereoDelay::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  int32_t tapL = line.wrap(write + delayL), tapR = line.wrap(write + delayR);
  const float fb = feedback, a = std::fabs(fb), c = damp, eps = denormalOffset;
  const bool straight = fb > 0.0f;
  const fx::WetDry mix = fx::WetDry::of(wet, 1.0f);
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    const float vL = line.frame(tapL)[0], vR = line.frame(tapR)[1];
    // The swap applies to the outputs as well as the feedback. With crossed routing a left input
    // is first heard on the right, is written back to the right channel and then returns on the
    // left, so the echoes alternate sides. A feedback of exactly 0 also counts as crossed.
    const float sourceL = straight ? vL : vR, sourceR = straight ? vR : vL;
    float* pair = line.frame(write);
    pair[0] = stateL.run(L + a * sourceL, c) + eps;
    pair[1] = stateR.run(R + a * sourceR, c) + eps;
    io.left[f] = mix.wet * sourceL + mix.dry * L;
    io.right[f] = mix.wet * sourceR + mix.dry * R;
    write = line.step(write);
    tapL = line.step(tapL);
    tapR = line.step(tapR);
  }
  denormalOffset = -denormalOffset;
}
