// Pan/tremolo and stereo width: the closed forms of their gains, delays, modes and displays.
#include <cmath>
#include <string>
#include <vector>

#include "engine/effects/StereoImage.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// Runs frames of constant input through the effect in blocks of 256 and returns both outputs.
void steady(InsertEffect& effect, int frames, std::vector<float>& l, std::vector<float>& r, float L = 1.0f,
            float R = 1.0f) {
  l.assign(frames, L);
  r.assign(frames, R);
  for (int at = 0; at < frames; at += 256)
    effect.process({l.data() + at, r.data() + at}, std::min(256, frames - at), 0.0, nullptr);
}

}  // namespace

TEST(EffectStereoImage, TremoloMixZeroKeepsThePhaseStill) {
  PanTremolo effect;
  effect.setSampleRate(44100.0f);
  effect.setParameter(0, 0.0f);
  std::vector<float> l, r;
  steady(effect, 2048, l, r);
  EXPECT_EQ(effect.phase(), 0.0f);
  EXPECT_EQ(l, std::vector<float>(2048, 1.0f));
}

TEST(EffectStereoImage, TremoloPhaseZeroMovesBothChannelsTogetherAndHalfPansThem) {
  PanTremolo tremolo;
  tremolo.setParameter(3, 0.0f);
  tremolo.setSampleRate(44100.0f);
  std::vector<float> l, r;
  steady(tremolo, 44100, l, r);
  EXPECT_EQ(l, r);

  PanTremolo pan;  // defaults: Phase 0.5, half a cycle apart
  pan.setSampleRate(44100.0f);
  steady(pan, 11025 + 256, l, r);
  // A quarter second into the 1 Hz cycle: the left triangle is at 0.5 (4.5·t clipped to 1.3125),
  // the right at 1 - 0.5, so both sit at the clip; at the first step the left gain is near its floor.
  EXPECT_NEAR(pan.leftGain(), 1.0f + 0.5f * (1.3125f - 1.0f), 0.02f);
  EXPECT_NEAR(pan.rightGain(), 1.0f + 0.5f * (1.3125f - 1.0f), 0.02f);
  PanTremolo early;
  early.setSampleRate(44100.0f);
  steady(early, 512, l, r);
  EXPECT_LT(early.leftGain(), 0.7f);
  EXPECT_GT(early.rightGain(), 1.1f);
}

TEST(EffectStereoImage, WidthDefaultsGiveAMonoImage) {
  StereoWidth effect;
  effect.setSampleRate(44100.0f);
  EXPECT_NEAR(effect.outputGain(), 0.5008f, 1e-4f);
  auto left = noise(1000, 11), right = noise(1000, 12), l = left, r = right;
  effect.process({l.data(), r.data()}, 1000, 0.0, nullptr);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_FLOAT_EQ(l[i], effect.outputGain() * (left[i] + right[i]));
    EXPECT_FLOAT_EQ(r[i], l[i]);
  }
}

TEST(EffectStereoImage, WidthAdjustReproducesAndSwapExchanges) {
  for (float mode : {0.0f, 0.26f}) {
    StereoWidth effect;
    effect.setParameter(2, 0.0f);
    for (int i = 4; i <= 6; ++i) effect.setParameter(i, 0.5f);
    effect.setParameter(7, mode);
    effect.setSampleRate(44100.0f);
    auto left = noise(1000, 13), right = noise(1000, 14), l = left, r = right;
    effect.process({l.data(), r.data()}, 1000, 0.0, nullptr);
    const float g = 2.0f * effect.outputGain();
    const bool swap = mode > 0.0f;
    for (int i = 0; i < 1000; ++i) {
      EXPECT_NEAR(l[i], g * (swap ? right[i] : left[i]), 2e-6f) << mode << " " << i;
      EXPECT_NEAR(r[i], g * (swap ? left[i] : right[i]), 2e-6f) << mode << " " << i;
    }
  }
}

TEST(EffectStereoImage, WidthDelayAndModes) {
  StereoWidth effect;
  effect.setSampleRate(44100.0f);
  EXPECT_EQ(displayOf(effect, 2, 1.0f), "8.000 ms");
  EXPECT_EQ(effect.delayFrames(), 705);
  // Haas with unity bands: the right channel is the mid signal 705 frames later.
  for (int i = 4; i <= 6; ++i) effect.setParameter(i, 0.5f);
  effect.setParameter(7, 1.0f);
  std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
  l[0] = 1.0f;
  effect.process({l.data(), r.data()}, 1000, 0.0, nullptr);
  int peak = 0;
  for (int i = 0; i < 1000; ++i)
    if (std::fabs(r[i]) > std::fabs(r[peak])) peak = i;
  EXPECT_EQ(peak, 705);
  EXPECT_NEAR(l[0], effect.outputGain(), 1e-6f);

  struct Case {
    float x;
    int mode;
    const char* text;
  } cases[] = {{0.25f, 0, "Adjust"}, {0.26f, 1, "Swap"}, {0.6f, 2, "Comb"}, {1.0f, 3, "Haas"}};
  for (const Case& c : cases) {
    EXPECT_EQ(displayOf(effect, 7, c.x), c.text) << c.x;
    EXPECT_EQ(effect.mode(), c.mode) << c.x;
  }
}

TEST(EffectStereoImage, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {50, -1, 0.0f, "Pan / Tremolo", ""}, {50, 0, 0.5f, "Mix", "50 %"},       {50, 2, 0.75f, "Rate", "4.47 Hz"},
      {50, 3, 0.5f, "Phase", "180 deg"},   {50, 4, 0.0f, "Shape", "-100 %"},   {50, 1, 0.0f, "", ""},
      {51, -1, 0.0f, "Stereo Width", ""},  {51, 0, 0.5f, "Output", "+0.0 dB"}, {51, 0, 0.0f, "Output", "-12.0 dB"},
      {51, 3, 0.5f, "Width", "100 %"},     {51, 4, 0.5f, "Low", "100 %"},      {51, 5, 0.0f, "Mid", "0 %"},
      {51, 6, 1.0f, "High", "200 %"},      {51, 7, 0.0f, "Mode", "Adjust"},
  };
  expectNamesAndDisplays(cases);
}
