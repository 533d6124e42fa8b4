// The enhancer: bypass below 34 kHz, coefficients, displays and its stability edge.
#include <cmath>
#include <vector>

#include "engine/effects/Enhancer.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

TEST(EffectEnhancer, BypassBelow34kHzAndDepthZeroAddsOnlyTheOffset) {
  Enhancer low;
  low.setSampleRate(32000.0f);
  auto left = noise(500, 31), right = noise(500, 32), l = left, r = right;
  low.process({l.data(), r.data()}, 500, 0.0, nullptr);
  EXPECT_EQ(l, left);
  EXPECT_EQ(r, right);

  Enhancer flat;
  flat.setParameter(0, 0.0f);
  flat.setParameter(3, 0.0f);
  flat.setSampleRate(44100.0f);
  EXPECT_FALSE(flat.bypassed());
  l = left;
  r = right;
  flat.process({l.data(), r.data()}, 500, 0.0, nullptr);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(l[i], left[i] + 1e-8f) << i;
    EXPECT_EQ(r[i], right[i] + 1e-8f) << i;
  }
}

TEST(EffectEnhancer, DefaultsAndDisplays) {
  Enhancer effect;
  effect.setSampleRate(44100.0f);
  EXPECT_NEAR(effect.trebleGain(), 0.6487f, 1e-4f);
  EXPECT_FLOAT_EQ(effect.trebleCoefficient(), 37500.0f / 44100.0f);
  EXPECT_FLOAT_EQ(effect.trebleDamping(), 0.9f);
  EXPECT_NEAR(effect.bassGain(), 1.2255f, 1e-4f);
  EXPECT_FLOAT_EQ(effect.bassCoefficient(), 400.0f / 44100.0f);
  const NameAndDisplay cases[] = {
      {85, -1, 0.0f, "Enhancer", ""},      {85, 0, 0.5f, "Hi Depth", "+9.0 dB"}, {85, 2, 0.5f, "Hi Tune", "7 kHz"},
      {85, 3, 1.0f, "Lo Depth", "+18.0 dB"}, {85, 4, 0.0f, "Lo Tune", "40 Hz"},   {85, 1, 0.0f, "", ""},
      {85, 5, 0.3f, "", "30 %"},
  };
  expectNamesAndDisplays(cases);
}

// Between 34 kHz and about 40.3 kHz a Hi Tune near 1 would put the treble filter past its
// stability edge; the coefficient is held below it and the output stays bounded.
TEST(EffectEnhancer, HighTuneStaysStableFrom34To40kHz) {
  for (float rate : {34000.0f, 36000.0f, 38000.0f, 40000.0f, 40300.0f, 44100.0f}) {
    Enhancer effect;
    effect.setParameter(2, 1.0f);
    effect.setParameter(0, 1.0f);
    effect.setSampleRate(rate);
    const float f = effect.trebleCoefficient(), q = effect.trebleDamping();
    EXPECT_LE(f * f + 2.0f * f * q, 3.9001f) << rate;
    float peak = 0.0f;
    for (int block = 0; block < static_cast<int>(rate) * 2 / 256; ++block) {
      auto l = noise(256, 33 + block), r = noise(256, 900 + block);
      effect.process({l.data(), r.data()}, 256, 0.0, nullptr);
      for (int i = 0; i < 256; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    }
    EXPECT_LT(peak, 50.0f) << rate;
  }
  // Where the filter was stable the coefficient is the one the setting asks for.
  Enhancer usual;
  usual.setParameter(2, 1.0f);
  usual.setSampleRate(44100.0f);
  EXPECT_FLOAT_EQ(usual.trebleCoefficient(), 60000.0f / 44100.0f);
}
