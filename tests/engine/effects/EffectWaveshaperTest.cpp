// Distortion, overdrive and bit reduction: their coefficients, shaping curves, quantiser and
// displays (the rendered signals are checked against the reference model).
#include <cmath>
#include <vector>

#include "engine/effects/Waveshapers.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

TEST(EffectWaveshaper, DistortionCoefficientsAndClampedDrive) {
  Distortion effect;
  effect.setSampleRate(44100.0f);
  EXPECT_NEAR(effect.drive(), 31.50f, 0.01f);
  EXPECT_NEAR(effect.toneCoefficient(), 0.011274f, 1e-6f);
  EXPECT_FALSE(effect.toneIsHighPass());
  effect.setParameter(5, 0.5f);
  EXPECT_EQ(effect.toneCoefficient(), 1.0f);
  effect.setParameter(5, 1.0f);
  EXPECT_TRUE(effect.toneIsHighPass());
  EXPECT_NEAR(effect.toneCoefficient(), 0.12587f, 1e-5f);
  // Tone in the middle, full drive, Out 1 and Mix 1: a clamped p gives y = 1 for every bias, so
  // the output is gO = 0.5.
  for (float bias : {0.0f, 0.25f, 0.5f, 1.0f}) {
    Distortion loud;
    loud.setParameter(0, 1.0f);
    loud.setParameter(2, 1.0f);
    loud.setParameter(3, bias);
    loud.setParameter(4, 1.0f);
    loud.setParameter(5, 0.5f);
    loud.setSampleRate(44100.0f);
    std::vector<float> l = {0.5f, 0.9f, -0.5f}, r = {0.2f, 0.3f, -0.9f};
    loud.process({l.data(), r.data()}, 3, 0.0, nullptr);
    EXPECT_NEAR(l[0], 0.5f, 1e-6f) << bias;
    EXPECT_NEAR(l[1], 0.5f, 1e-6f) << bias;
    EXPECT_NEAR(l[2], -0.5f, 1e-6f) << bias;
  }
  struct Shape {
    float p, b, y;
  } shapes[] = {{0.5f, 1.0f, 0.5f}, {0.5f, 0.0f, 0.125f}, {0.5f, 3.0f, 1.25f}, {0.5f, -1.0f, -0.25f}};
  for (const Shape& s : shapes) EXPECT_FLOAT_EQ(fx::cubicShape(s.p, s.b), s.y) << s.b;
}

TEST(EffectWaveshaper, OverdriveCoefficientsAndSoftSquare) {
  Overdrive effect;
  effect.setSampleRate(44100.0f);
  EXPECT_NEAR(effect.drive(), 5.7546f, 1e-4f);
  EXPECT_FLOAT_EQ(effect.biasOffset(), -0.25f);
  EXPECT_NEAR(effect.offsetCoefficient(), 0.0067796f, 1e-7f);
  // The silent input's shape is the bias offset, so a silent input gives silence.
  EXPECT_FLOAT_EQ(Overdrive::shape(0.5f), -0.25f);
  for (float f : {1.01f, 2.0f, -1.5f, 40.0f}) EXPECT_EQ(Overdrive::shape(f), 0.25f) << f;
  EXPECT_FLOAT_EQ(Overdrive::shape(0.9f), (0.81f - 0.5f) - (0.81f - 0.5f) * (0.81f - 0.5f));
  Overdrive quiet;
  quiet.setParameter(4, 1.0f);
  quiet.setParameter(0, 1.0f);
  quiet.setSampleRate(44100.0f);
  std::vector<float> l(500, 0.0f), r(500, 0.0f);
  quiet.process({l.data(), r.data()}, 500, 0.0, nullptr);
  for (float v : l) EXPECT_NEAR(v, 0.0f, 1e-7f);
}

TEST(EffectWaveshaper, BitReductionPeriodQuantiserAndSlew) {
  BitReduction effect;
  effect.setSampleRate(44100.0f);
  EXPECT_EQ(effect.periodFrames(), 7);
  EXPECT_NEAR(effect.rampFactor(), 0.2143f, 1e-4f);
  EXPECT_EQ(effect.shift(), 11);
  EXPECT_NEAR(effect.stepLimit(), 0.004535f, 1e-6f);
  struct Case {
    int index;
    float x;
    int period;
    int shift;
  } cases[] = {{2, 1.0f, 1, 11}, {2, 0.0f, 45, 11}, {3, 1.0f, 45, 16}, {5, 1.0f, 45, 24}, {3, 0.1f, 45, 0}};
  for (const Case& c : cases) {
    effect.setParameter(c.index, c.x);
    EXPECT_EQ(effect.periodFrames(), c.period) << c.index << " " << c.x;
    EXPECT_EQ(effect.shift(), c.shift) << c.index << " " << c.x;
  }
  effect.setParameter(4, 0.96f);
  EXPECT_EQ(effect.stepLimit(), 10.0f);

  // Linear at Depth 0.1: no bit is cleared, but the offsets leave about 0.0001 on a silent input.
  BitReduction offset;
  offset.setParameter(0, 1.0f);
  offset.setParameter(2, 1.0f);
  offset.setParameter(3, 0.1f);
  offset.setParameter(4, 1.0f);
  offset.setSampleRate(44100.0f);
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  offset.process({l.data(), r.data()}, 64, 0.0, nullptr);
  EXPECT_NEAR(l.back(), 0.0001f, 2e-6f);
  // Rate 1, no slew limit, Mix 1: a held value steps 1.5 times toward each new sample, so a
  // constant input of exactly representable steps settles on it after the first overshoot.
  BitReduction held;
  held.setParameter(0, 1.0f);
  held.setParameter(2, 1.0f);
  held.setParameter(3, 1.0f);
  held.setParameter(4, 1.0f);
  held.setSampleRate(44100.0f);
  l.assign(4, 0.25f);
  r.assign(4, 0.25f);
  held.process({l.data(), r.data()}, 4, 0.0, nullptr);
  EXPECT_NEAR(l[0], 0.375f, 1e-4f);
}

TEST(EffectWaveshaper, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {100, -1, 0.0f, "Distortion", ""}, {100, 2, 0.5f, "Drive", "50 %"},  {100, 3, 0.5f, "Bias", "+0 %"},
      {100, 4, 1.0f, "Out", "100 %"},    {100, 5, 0.0f, "Tone", "-100 %"}, {100, 1, 0.0f, "", ""},
      {101, -1, 0.0f, "Overdrive", ""},  {101, 3, 1.0f, "Bias", "+100 %"}, {101, 4, 0.0f, "Out", "0 %"},
      {101, 5, 0.0f, "", ""},            {102, -1, 0.0f, "Bit Reduction", ""}, {102, 2, 0.5f, "Rate", "9450 Hz"},
      {102, 3, 0.5f, "Depth", "11 bit"}, {102, 4, 0.0f, "Slew Rate", "5.000 ms"}, {102, 5, 0.0f, "Mode", "Linear"},
      {102, 5, 0.6f, "Mode", "Compand"}, {102, 0, 0.5f, "Mix", "50 %"},
  };
  expectNamesAndDisplays(cases);
}
