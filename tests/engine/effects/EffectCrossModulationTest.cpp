// Left-to-right modulation: derived coefficients, the dry sources, the duck's ceiling, Mix at its
// ends, the vocoder's band schedule and its coefficients at low rates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effects/CrossModulation.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// Parameters first, then the rate, which applies them all.
void prepare(ModulateLR& effect, std::initializer_list<std::pair<int, float>> settings, float rate = 44100.0f) {
  for (auto [index, v] : settings) effect.setParameter(index, v);
  effect.setSampleRate(rate);
}

}  // namespace

TEST(EffectCrossModulation, DefaultsAndDerivedValues) {
  ModulateLR effect;
  effect.setSampleRate(44100.0f);
  EXPECT_EQ(effect.mode(), ModulateLR::kEnvMod);
  EXPECT_EQ(effect.thruSource(), 1);
  EXPECT_NEAR(effect.drive(), 10.0f, 1e-3f);
  EXPECT_NEAR(effect.smoothing(), 0.43528f, 1e-5f);
  EXPECT_NEAR(effect.attack(), 0.0034408f, 1e-7f);
  EXPECT_NEAR(effect.bandFollow(), 0.0022533f, 1e-7f);
  EXPECT_NEAR(effect.upperCoefficient(), 0.72562f, 1e-5f);
  EXPECT_NEAR(effect.lowerCoefficient(), 0.58413f, 1e-5f);

  struct Case {
    int index;
    float x;
    int mode;
    int thru;
  } cases[] = {{2, 1.0f, 3, 1}, {2, 0.0f, 0, 1}, {2, 0.52f, 2, 1}, {5, 1.0f, 2, 2}, {5, 0.7f, 2, 2}, {5, 0.3f, 2, 0}};
  for (const Case& c : cases) {
    effect.setParameter(c.index, c.x);
    EXPECT_EQ(effect.mode(), c.mode) << c.index << " " << c.x;
    EXPECT_EQ(effect.thruSource(), c.thru) << c.index << " " << c.x;
  }
  effect.setParameter(3, 1.0f);  // Smooth 1 slows all three coefficients to their floors
  EXPECT_NEAR(effect.smoothing(), 1.0 - std::exp(-200.0 / 44100.0), 1e-7);
  EXPECT_NEAR(effect.attack(), 1.0 - std::exp(-2.0 / 44100.0), 1e-8);
  EXPECT_NEAR(effect.bandFollow(), 1.0 - std::exp(-std::exp(0.6) / 44100.0), 1e-8);
}

TEST(EffectCrossModulation, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {110, -1, 0.0f, "Modulate L->R", ""}, {110, 0, 0.5f, "Mix", "50 %"},         {110, 1, 0.0f, "", ""},
      {110, 2, 0.0f, "Mode", "Ring Mod"},   {110, 2, 0.5f, "Mode", "Env Mod"},     {110, 2, 0.6f, "Mode", "Env Duck"},
      {110, 2, 1.0f, "Mode", "Vocoder"},    {110, 3, 0.25f, "Smooth", "25 %"},     {110, 4, 0.5f, "Drive", "+0.0 dB"},
      {110, 4, 0.0f, "Drive", "-20.0 dB"},  {110, 4, 1.0f, "Drive", "+20.0 dB"},   {110, 5, 0.0f, "Thru", "Left"},
      {110, 5, 0.5f, "Thru", "Stereo"},     {110, 5, 1.0f, "Thru", "Right"},       {110, 6, 0.0f, "", ""},
      {110, 7, 0.0f, "", ""},               {110, 11, 0.0f, "", ""},
  };
  expectNamesAndDisplays(cases);
  // Only the five named parameters reach a slot.
  EffectSlot* slot = new EffectHost(createInsertEffect(110, nullptr, nullptr));
  EXPECT_EQ(slot->numParameters(), 5);
  slot->release();
}

// A silent modulator leaves the ducking envelope rising to 4; at Mix 1 no dry signal is heard.
TEST(EffectCrossModulation, DuckWithASilentModulatorApproachesFourTimesTheCarrier) {
  ModulateLR effect;
  prepare(effect, {{0, 1.0f}, {2, 0.6f}});
  ASSERT_EQ(effect.mode(), ModulateLR::kEnvDuck);
  std::vector<float> l(256), r(256);
  for (int block = 0; block < 60; ++block) {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.25f);
    effect.process({l.data(), r.data()}, 256, 0.0, nullptr);
  }
  EXPECT_NEAR(effect.envelope(), 4.0f, 1e-4f);
  EXPECT_NEAR(l[255], 1.0f, 1e-4f);
  EXPECT_NEAR(r[255], 1.0f, 1e-4f);
  // A modulator at 2/gD closes it: with Drive 0.5 that is 0.2.
  for (int block = 0; block < 400; ++block) {
    std::fill(l.begin(), l.end(), 0.2f);
    std::fill(r.begin(), r.end(), 0.25f);
    effect.process({l.data(), r.data()}, 256, 0.0, nullptr);
  }
  EXPECT_LT(effect.envelope(), 1e-3f);
}

// Mix 0 leaves no wet signal in the first three modes; Thru picks which input each output carries.
TEST(EffectCrossModulation, MixZeroCarriesTheDrySourcesThruChooses) {
  struct Case {
    float thru;
    bool leftFromRight;
    bool rightFromLeft;
  } sources[] = {{0.0f, false, true}, {0.5f, false, false}, {1.0f, true, false}};
  for (float mode : {0.0f, 0.5f, 0.6f}) {
    for (const Case& c : sources) {
      ModulateLR effect;
  prepare(effect, {{0, 0.0f}, {2, mode}, {5, c.thru}});
      auto left = noise(700, 61), right = noise(700, 62), l = left, r = right;
      effect.process({l.data(), r.data()}, 700, 0.0, nullptr);
      EXPECT_EQ(l, c.leftFromRight ? right : left) << mode << " " << c.thru;
      EXPECT_EQ(r, c.rightFromLeft ? left : right) << mode << " " << c.thru;
    }
  }
}

// At Mix 0 the vocoder keeps its first term: the carrier's first difference shaped by band 1's
// envelope, beside the dry signal with its offset.
TEST(EffectCrossModulation, VocoderAtMixZeroKeepsOnlyItsFirstTerm) {
  ModulateLR effect;
  prepare(effect, {{0, 0.0f}, {2, 1.0f}, {4, 0.75f}});
  auto left = noise(600, 63), right = noise(600, 64);
  float eps = 1e-8f, previous = 0.0f, heard = 0.0f;
  for (int f = 0; f < 600; ++f) {
    float l = left[f], r = right[f];
    effect.process({&l, &r}, 1, 0.0, nullptr);
    const float carrier = right[f] + eps;
    const float first = (carrier - previous) * effect.band(1).envelope.state * (0.5f * effect.drive());
    ASSERT_NEAR(l, first + left[f] + eps, 1e-5f) << f;
    ASSERT_NEAR(r, first + carrier, 1e-5f) << f;
    heard = std::max(heard, std::fabs(first));
    previous = carrier;
    eps = -eps;
  }
  EXPECT_GT(heard, 1e-3f);
}

// Band 1 runs every frame and band k + 1 after band k while bit k - 1 of the counter is set:
// all eight on the frame the counter wraps to 127, band 1 alone on its even values.
TEST(EffectCrossModulation, VocoderBandsRunOnTheCounterBits) {
  ModulateLR effect;
  prepare(effect, {{2, 1.0f}});
  auto left = noise(300, 65), right = noise(300, 66);
  for (int f = 0; f < 300; ++f) {
    ModulateLR::Band before[ModulateLR::kBands + 1];
    for (int k = 1; k <= ModulateLR::kBands; ++k) before[k] = effect.band(k);
    float l = left[f], r = right[f];
    effect.process({&l, &r}, 1, 0.0, nullptr);
    const int counter = effect.counter();
    ASSERT_EQ(counter, 127 - f % 128);
    int expected = 1;
    while (expected < ModulateLR::kBands && ((counter >> (expected - 1)) & 1)) ++expected;
    if (counter == 127) {
      ASSERT_EQ(expected, 8);
    }
    if (counter % 2 == 0) {
      ASSERT_EQ(expected, 1);
    }
    for (int k = 1; k <= ModulateLR::kBands; ++k) {
      const bool ran = std::memcmp(&before[k], &effect.band(k), sizeof(ModulateLR::Band)) != 0;
      ASSERT_EQ(ran, k <= expected) << "frame " << f << " counter " << counter << " band " << k;
    }
  }
}

// A new mode takes effect at the next block with its state cleared; choosing the vocoder clears
// the bank too.
TEST(EffectCrossModulation, ModeChangeClearsTheStateAtTheNextBlock) {
  ModulateLR effect;
  prepare(effect, {{2, 1.0f}});
  auto l = noise(512, 67), r = noise(512, 68);
  effect.process({l.data(), r.data()}, 512, 0.0, nullptr);
  ASSERT_NE(effect.band(3).envelope.state, 0.0f);
  effect.setParameter(2, 0.0f);
  effect.setParameter(2, 1.0f);  // back before a block ran: nothing to act on
  std::vector<float> a(1, 0.0f), b(1, 0.0f);
  effect.process({a.data(), b.data()}, 1, 0.0, nullptr);
  EXPECT_NE(effect.band(3).envelope.state, 0.0f);
  effect.setParameter(2, 0.6f);
  effect.process({a.data(), b.data()}, 0, 0.0, nullptr);
  EXPECT_EQ(effect.envelope(), 0.0f);
  effect.setParameter(2, 1.0f);
  effect.process({a.data(), b.data()}, 0, 0.0, nullptr);
  for (int k = 0; k <= ModulateLR::kBands + 1; ++k) {
    const ModulateLR::Band& band = effect.band(k);
    EXPECT_EQ(band.envelope.state, 0.0f) << k;
    EXPECT_EQ(band.output.low, 0.0f) << k;
    EXPECT_EQ(band.modulatorSecond.low, 0.0f) << k;
  }
}

// Below 32 kHz the bands as written amplify by orders of magnitude through their cascaded
// resonances and, below about 18 kHz, grow without bound; the bank keeps its 32 kHz coefficients
// there, and from 32 kHz up the coefficients are as written.
TEST(EffectCrossModulation, VocoderStaysBoundedAtLowRates) {
  for (float rate : {8000.0f, 16000.0f, 22050.0f, 26000.0f, 32000.0f, 44100.0f}) {
    ModulateLR effect;
    prepare(effect, {{0, 1.0f}, {2, 1.0f}, {4, 1.0f}}, rate);
    const float written = 32000.0f / rate;
    EXPECT_FLOAT_EQ(effect.upperCoefficient(), std::min(written, 1.0f)) << rate;
    EXPECT_FLOAT_EQ(effect.lowerCoefficient(), 0.805f * std::min(written, 1.0f)) << rate;
    float peak = 0.0f;
    for (int block = 0; block < 2 * static_cast<int>(rate) / 256; ++block) {
      auto l = noise(256, 70 + block), r = noise(256, 170 + block);
      effect.process({l.data(), r.data()}, 256, 0.0, nullptr);
      for (int i = 0; i < 256; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    }
    // Drive at +20 dB and Mix 1 against full-scale noise: a few hundred at every rate.
    EXPECT_LT(peak, 1000.0f) << rate;
  }
}
