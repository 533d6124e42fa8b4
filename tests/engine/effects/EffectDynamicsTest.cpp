// Limiter, compressor, three-band compressor and gate: default figures, static curves and the
// gate's hold (the traces of level steps are checked against the reference model).
#include <cmath>
#include <vector>

#include "engine/effects/Dynamics.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// A square wave of the level on the left, half of it on the right, through the effect in blocks
// of 256; returns the left output.
std::vector<float> square(InsertEffect& effect, float level, int frames) {
  std::vector<float> l(frames), r(frames);
  for (int i = 0; i < frames; ++i) {
    l[i] = (i / 20) % 2 ? level : -level;
    r[i] = 0.5f * l[i];
  }
  for (int at = 0; at < frames; at += 256)
    effect.process({l.data() + at, r.data() + at}, std::min(256, frames - at), 0.0, nullptr);
  return l;
}

}  // namespace

TEST(EffectDynamics, LimiterDefaultsAndCeiling) {
  Limiter effect;
  effect.setSampleRate(44100.0f);
  EXPECT_NEAR(effect.outputGain(), 0.4979f, 1e-4f);
  EXPECT_NEAR(effect.inputGain(), 11.247f, 1e-3f);
  EXPECT_NEAR(effect.attack(), 0.1341f, 1e-4f);
  EXPECT_NEAR(effect.release(), 0.001156f, 1e-6f);
  const std::vector<float> loud = square(effect, 1.0f, 44100);
  EXPECT_NEAR(std::fabs(loud.back()), 0.4979f, 0.002f);
  // Below the ceiling (env at most 1) the gain is gIn·gOut.
  Limiter quiet;
  quiet.setSampleRate(44100.0f);
  const std::vector<float> soft = square(quiet, 0.05f, 2000);
  EXPECT_NEAR(std::fabs(soft.back()), 0.05f * quiet.inputGain() * quiet.outputGain(), 1e-6f);
}

TEST(EffectDynamics, CompressorDefaultsAndStaticCurve) {
  Compressor effect;
  effect.setSampleRate(44100.0f);
  EXPECT_NEAR(effect.threshold(), 0.3012f, 1e-4f);
  EXPECT_FLOAT_EQ(effect.ratioTerm(), 0.15f);
  EXPECT_NEAR(effect.attack(), 0.1679f, 1e-4f);
  EXPECT_NEAR(effect.releaseFactor(), 0.99917f, 1e-5f);
  EXPECT_EQ(displayOf(effect, 2, 0.5f), "-10.0 dB");
  EXPECT_EQ(displayOf(effect, 3, 0.5f), "5.8 : 1");
  // Below the threshold the gain is gOut alone (1 at the default Output).
  const std::vector<float> soft = square(effect, 0.25f, 4000);
  for (int i = 0; i < 4000; ++i) ASSERT_FLOAT_EQ(soft[i], (i / 20) % 2 ? 0.25f : -0.25f) << i;
  // Above it a steady level p settles on gOut/(1 + k·(p/thr - 1)).
  for (float level : {0.4f, 0.6f, 0.9f}) {
    Compressor steady;
    steady.setParameter(3, 1.0f);
    steady.setSampleRate(44100.0f);
    std::vector<float> l(20000, level), r(20000, level);
    steady.process({l.data(), r.data()}, 20000, 0.0, nullptr);
    const float k = steady.ratioTerm(), thr = steady.threshold();
    EXPECT_NEAR(l.back(), level / (1.0f + k * (level / thr - 1.0f)), 1e-4f) << level;
  }
}

TEST(EffectDynamics, MultibandDefaultsAndLowRates) {
  MultibandCompressor effect;
  effect.setSampleRate(44100.0f);
  EXPECT_FLOAT_EQ(effect.strength(), 3.75f);
  EXPECT_NEAR(effect.bandGain(2), 3.3201f, 1e-3f);
  EXPECT_NEAR(effect.bandGain(0), 3.3201f, 1e-3f);
  EXPECT_EQ(effect.bandGain(1), 0.0f);
  EXPECT_EQ(displayOf(effect, 3, 0.5f), "50 : 50");
  EXPECT_EQ(displayOf(effect, 3, 0.25f), "75 : 25");
  MultibandCompressor slow;
  slow.setSampleRate(8000.0f);
  EXPECT_EQ(slow.currentRate(), 10000.0f);
  EXPECT_FLOAT_EQ(slow.highSplit(), 1.8f);
  EXPECT_FLOAT_EQ(slow.lowSplit(), 0.025f);
}

TEST(EffectDynamics, GateDefaultsRangeAndHold) {
  Gate effect;
  effect.setSampleRate(44100.0f);
  EXPECT_EQ(effect.holdFrames(), 2205);
  EXPECT_NEAR(effect.threshold(), 0.1003f, 1e-4f);
  EXPECT_FLOAT_EQ(effect.closedGain(), 0.5f + 1e-10f);
  EXPECT_NEAR(effect.attack(), 0.06536f, 1e-5f);
  EXPECT_NEAR(effect.release(), 0.02456f, 1e-5f);
  EXPECT_EQ(displayOf(effect, 2, 0.5f), "-20.0 dB");
  // 1e-10 vanishes beside a gain of 1 in single precision: Range 1 closes fully, Range 0 leaves
  // the closed gain at the open one.
  effect.setParameter(3, 1.0f);
  EXPECT_LE(effect.closedGain(), 1e-10f);
  effect.setParameter(3, 0.0f);
  EXPECT_GE(effect.closedGain(), effect.openGain());

  // A burst opens the gate; the envelope falls below 70 % of the threshold about 390 frames after
  // it, and the gate stays open for the 2205 frames of the hold after that, then closes.
  Gate hold;
  hold.setParameter(3, 1.0f);
  hold.setSampleRate(44100.0f);
  std::vector<float> l(8000, 0.0f), r(8000, 0.0f);
  for (int i = 0; i < 100; ++i) l[i] = 0.5f;
  std::vector<float> gains;
  for (int at = 0; at < 8000; ++at) {
    hold.process({l.data() + at, r.data() + at}, 1, 0.0, nullptr);
    gains.push_back(hold.gain());
  }
  EXPECT_NEAR(gains[99], hold.openGain(), 2e-3f);
  EXPECT_NEAR(gains[2500], hold.openGain(), 1e-3f);
  EXPECT_LT(gains[3100], 0.01f * hold.openGain());
  int closing = 0;
  while (closing < 7999 && gains[closing + 1] >= gains[closing]) ++closing;
  EXPECT_NEAR(closing, 100 + 390 + 2205, 20);
}

TEST(EffectDynamics, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {90, -1, 0.0f, "Limiter", ""},         {90, 0, 0.5f, "Output", "+0.0 dB"},  {90, 2, 0.5f, "Drive", "+15.0 dB"},
      {90, 3, 0.5f, "Attack", "50 %"},       {90, 4, 0.0f, "Release", "0 %"},     {90, 1, 0.0f, "", ""},
      {91, -1, 0.0f, "Compressor", ""},      {91, 4, 1.0f, "Attack", "100 %"},    {91, 5, 0.2f, "Release", "20 %"},
      {92, -1, 0.0f, "Multiband Comp", ""},  {92, 2, 1.0f, "Drive", "+30.0 dB"},  {92, 4, 0.5f, "Mid", "50 %"},
      {92, 6, 0.0f, "Release", "0 %"},       {92, 1, 0.0f, "", ""},               {95, -1, 0.0f, "Gate", ""},
      {95, 0, 1.0f, "Output", "+20.0 dB"},   {95, 3, 0.5f, "Range", "50 %"},      {95, 2, 0.0f, "Thresh", "-40.0 dB"},
      {95, 1, 0.0f, "", ""},
  };
  expectNamesAndDisplays(cases);
}
