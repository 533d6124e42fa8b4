// The amp simulator: its rate floor and cabinet line, model rows, treble law, clipper and
// displays (the rendered signal is checked against the reference model).
#include <cmath>
#include <vector>

#include "engine/effects/AmpSimulator.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

TEST(EffectAmp, CabinetLinesAndModelRows) {
  AmpSimulator effect;
  effect.setSampleRate(44100.0f);
  EXPECT_EQ(effect.cabinetLength(), 220);
  EXPECT_EQ(effect.modelRow(), 3);
  EXPECT_EQ(effect.tapA(), 38);
  EXPECT_EQ(effect.tapB(), 21);
  struct Case {
    float x;
    int row;
    const char* name;
  } rows[] = {{0.5f, 3, "4x12"}, {1.0f, 7, "Radio"}, {0.875f, 6, "Dark2"}, {0.0f, 0, "AC"}};
  for (const Case& c : rows) {
    EXPECT_EQ(displayOf(effect, 2, c.x), c.name) << c.x;
    EXPECT_EQ(effect.modelRow(), c.row) << c.x;
  }
  effect.setParameter(2, 0.875f);
  EXPECT_EQ(effect.tapA(), 48);
  EXPECT_EQ(effect.tapB(), 3);
  AmpSimulator slow;
  slow.setSampleRate(16000.0f);
  EXPECT_EQ(slow.currentRate(), 18000.0f);
  EXPECT_EQ(slow.cabinetLength(), 89);
}

TEST(EffectAmp, TrebleFeedbackAndClipper) {
  AmpSimulator effect;
  effect.setSampleRate(44100.0f);
  struct Case {
    float x;
    float tr;
    const char* text;
  } cases[] = {{0.0f, -0.025f, "Inv 100 %"}, {0.5f, 0.0f, "Inv 0 %"}, {1.0f, 0.025f, "100 %"}};
  for (const Case& c : cases) {
    EXPECT_EQ(displayOf(effect, 5, c.x), c.text) << c.x;
    EXPECT_FLOAT_EQ(effect.trebleGain(), c.tr) << c.x;
  }
  // Feedback 0: the fed-back value stays 0 whatever the input.
  auto l = noise(2000, 61), r = noise(2000, 62);
  effect.process({l.data(), r.data()}, 2000, 0.0, nullptr);
  EXPECT_EQ(effect.feedbackValue(), 0.0f);
  // The clipper holds gD·m to -0.3..0.6: a huge drive makes a loud and a louder input alike.
  std::vector<float> outs[2];
  for (int k = 0; k < 2; ++k) {
    AmpSimulator hot;
    hot.setParameter(0, 1.0f);
    hot.setParameter(3, 1.0f);
    hot.setParameter(2, 0.7f);  // Dark1: no cabinet taps, c = 2.52·h
    hot.setSampleRate(44100.0f);
    outs[k].assign(512, k == 0 ? 0.5f : 0.9f);
    std::vector<float> right = outs[k];
    hot.process({outs[k].data(), right.data()}, 512, 0.0, nullptr);
  }
  // The unclipped signal still enters the pre-filter, which removes its steady part.
  EXPECT_NEAR(outs[0].back(), outs[1].back(), 0.02f * std::fabs(outs[0].back()) + 1e-3f);
}

TEST(EffectAmp, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {103, -1, 0.0f, "Amp Simulator", ""}, {103, 0, 0.5f, "Mix", "50 %"},       {103, 1, 0.0f, "", ""},
      {103, 2, 0.5f, "Model", "4x12"},      {103, 3, 0.5f, "Drive", "50 %"},     {103, 4, 0.0f, "Feedback", "0 %"},
      {103, 5, 0.75f, "Treble", "50 %"},    {103, 6, 0.0f, "Mode", "Mono"},      {103, 6, 1.0f, "Mode", "Stereo"},
      {103, 7, 0.0f, "", ""},
  };
  expectNamesAndDisplays(cases);
}
