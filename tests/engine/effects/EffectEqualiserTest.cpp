// Shelf and parametric equalisers: the closed forms of their gains, modes, tuning and displays
// (their responses are checked against the reference model).
#include <cmath>
#include <vector>

#include "engine/effects/Equalisers.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

TEST(EffectEqualiser, ShelfDefaultsClipAndBassZeroLeavesFivePercent) {
  ShelfEq neutral;
  neutral.setSampleRate(44100.0f);
  std::vector<float> l = {1.5f, -2.0f, 0.25f, 1.0f}, r = {0.5f, 0.0f, -1.0f, 3.0f};
  neutral.process({l.data(), r.data()}, 4, 0.0, nullptr);
  EXPECT_EQ(l, (std::vector<float>{1.0f, -1.0f, 0.25f, 1.0f}));
  EXPECT_EQ(r, (std::vector<float>{0.5f, 0.0f, -1.0f, 1.0f}));

  ShelfEq cut;
  cut.setSampleRate(44100.0f);
  EXPECT_EQ(displayOf(cut, 2, 0.0f), "-12.0 dB");
  l.assign(20000, 0.5f);
  r.assign(20000, 0.5f);
  cut.process({l.data(), r.data()}, 20000, 0.0, nullptr);
  EXPECT_NEAR(l.back(), 0.5f * 0.05f, 1e-5f);
  // The treble coefficient is held to 1.6 at low rates.
  ShelfEq low;
  low.setParameter(3, 1.0f);
  low.setSampleRate(22050.0f);
  EXPECT_EQ(low.trebleCoefficient(), 1.6f);
}

TEST(EffectEqualiser, ParametricModes) {
  ParametricEq defaults;
  defaults.setSampleRate(44100.0f);
  // Gain 2 at -20 dB alone: band 2 runs in band 1's place, a cut of 0.25 octave at 31.25 Hz.
  EXPECT_EQ(defaults.mode(), 1);
  EXPECT_NEAR(defaults.gainTerm(0), 0.45f, 1e-5f);
  EXPECT_NEAR(defaults.tuning(0), 0.300f * 20.0f * 31.25f / 44100.0f, 1e-5f);
  EXPECT_NEAR(defaults.damping(0), 0.5f, 1e-4f);

  ParametricEq flat;
  flat.setParameter(5, 0.5f);
  flat.setSampleRate(44100.0f);
  EXPECT_EQ(flat.mode(), 0);
  auto left = noise(1000, 21), right = noise(1000, 22), l = left, r = right;
  flat.process({l.data(), r.data()}, 1000, 0.0, nullptr);
  EXPECT_EQ(l, left);
  EXPECT_EQ(r, right);
  // A change reaches the bands at the next block: Gain 1 and Gain 2 both away from flat.
  flat.setParameter(2, 0.9f);
  flat.setParameter(5, 0.1f);
  EXPECT_EQ(flat.mode(), 0);
  flat.process({l.data(), r.data()}, 16, 0.0, nullptr);
  EXPECT_EQ(flat.mode(), 2);
  // Only the output gain away from unity: one nearly flat band carries it.
  ParametricEq louder;
  louder.setParameter(5, 0.5f);
  louder.setParameter(0, 0.7f);
  louder.setSampleRate(44100.0f);
  EXPECT_EQ(louder.mode(), 1);
}

TEST(EffectEqualiser, ParametricTuningTable) {
  struct Case {
    float w, width;
    bool boost;
    float value;
  } cases[] = {
      {1.0f, 0.0f, true, 0.312f},  {8.0f, 0.0f, true, 1.849f}, {8.0f, 1.0f, false, 0.460f},
      {0.5f, 0.0f, false, 0.150f}, {2.0f, 0.5f, true, 0.5f * (0.603f + 0.591f)},
      {12.0f, 0.0f, true, 1.849f},  // past 0.4·fs the tuning is that of 20·f/fs = 8
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ParametricEq::tableValue(c.w, c.width, c.boost), c.value, 1e-5f) << c.w << " " << c.width;
  ParametricEq high;
  high.setParameter(2, 1.0f);
  high.setParameter(3, 1.0f);
  high.setSampleRate(32000.0f);
  EXPECT_NEAR(high.tuning(0), 1.849f, 1e-5f);
}

TEST(EffectEqualiser, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {80, -1, 0.0f, "Shelf EQ", ""},      {80, 0, 0.5f, "Output", "+0.0 dB"},     {80, 2, 1.0f, "Bass", "+12.0 dB"},
      {80, 3, 0.25f, "Treble", "-6.0 dB"}, {80, 4, 0.5f, "", ""},                  {80, 1, 0.0f, "", ""},
      {81, -1, 0.0f, "Parametric EQ", ""}, {81, 0, 0.0f, "Output", "-20.0 dB"},    {81, 2, 1.0f, "Gain 1", "+20.0 dB"},
      {81, 3, 0.5f, "Freq 1", "707 Hz"},   {81, 6, 1.0f, "Freq 2", "16.00 kHz"},   {81, 6, 0.0f, "Freq 2", "31 Hz"},
      {81, 4, 0.0f, "Width 1", "0.25 oct"}, {81, 7, 1.0f, "Width 2", "2.00 oct"},  {81, 5, 0.0f, "Gain 2", "-20.0 dB"},
      {81, 8, 0.0f, "", ""},
  };
  expectNamesAndDisplays(cases);
  auto shelf = make(80);
  EXPECT_EQ(shelf->getParameter(6), 0.5f);
}
