// The rotary speaker: its rate floor, line, speed table, displays, and the rotor angles that
// stay within one turn when a stopped rotor creeps backward.
#include <cmath>
#include <vector>

#include "engine/effects/RotarySpeaker.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

TEST(EffectRotary, RunsAtLeastAt24kHz) {
  RotarySpeaker effect;
  effect.setSampleRate(22050.0f);
  EXPECT_EQ(effect.currentRate(), 24000.0f);
  EXPECT_EQ(effect.lineLength(), 24);
  EXPECT_FLOAT_EQ(effect.dopplerDepth(), 7.2f);
}

TEST(EffectRotary, SpeedTable) {
  struct Case {
    float rate;
    const char* name;
    float treble, bass;  // target speeds times fs/64 at Hi Spd and Lo Spd 0.5
  } cases[] = {{0.0f, "Stop", 0.0f, 0.0f},   {0.3448f, "Stop", 0.0f, 0.0f}, {0.5f, "Slow", 0.85f, 1.42f},
               {0.6896f, "Slow", 0.85f, 1.42f}, {0.69f, "Fast", 7.5f, 6.63f},  {1.0f, "Fast", 7.5f, 6.63f}};
  for (const Case& c : cases) {
    RotarySpeaker effect;
    effect.setParameter(6, 0.5f);
    effect.setParameter(7, 0.5f);
    effect.setSampleRate(44100.0f);
    EXPECT_EQ(displayOf(effect, 2, c.rate), c.name) << c.rate;
    EXPECT_NEAR(effect.trebleTarget() * 44100.0f / 64.0f, c.treble, 1e-4f) << c.rate;
    EXPECT_NEAR(effect.bassTarget() * 44100.0f / 64.0f, c.bass, 1e-4f) << c.rate;
  }
}

// In Stop a rotor's speed dithers around 0 by its acceleration and the angle creeps backward; at
// Hi Acc 1 the treble coefficient would pass 1 after about half a minute without the lower wrap.
TEST(EffectRotary, StoppedRotorsStayWithinOneTurnForAMinute) {
  RotarySpeaker effect;
  effect.setParameter(0, 1.0f);
  effect.setParameter(2, 0.0f);
  effect.setParameter(8, 1.0f);
  effect.setParameter(9, 1.0f);
  effect.setSampleRate(44100.0f);
  std::vector<float> l(1024), r(1024);
  float peak = 0.0f;
  for (int block = 0; block < 60 * 44100 / 1024; ++block) {
    for (int i = 0; i < 1024; ++i) l[i] = r[i] = 0.25f * std::sin(0.05f * static_cast<float>(block * 1024 + i));
    effect.process({l.data(), r.data()}, 1024, 0.0, nullptr);
    ASSERT_GT(effect.trebleAngle(), -1.0f) << block;
    ASSERT_LE(effect.trebleAngle(), 1.0f) << block;
    ASSERT_GT(effect.bassAngle(), -2.0f) << block;
    ASSERT_LE(effect.bassAngle(), 2.0f) << block;
    for (int i = 0; i < 1024; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
  }
  EXPECT_LT(peak, 4.0f);
}

TEST(EffectRotary, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {55, -1, 0.0f, "Rotary", ""},       {55, 0, 1.0f, "Mix", "100 %"},      {55, 2, 0.5f, "Rate", "Slow"},
      {55, 3, 0.5f, "Dirt", "50 %"},      {55, 4, 0.0f, "Lo/Hi", "200 Hz"},   {55, 5, 1.0f, "Width", "180 deg"},
      {55, 6, 0.0f, "Hi Spd", "-100 %"},  {55, 7, 1.0f, "Lo Spd", "+100 %"},  {55, 8, 0.5f, "Hi Acc", "+0 %"},
      {55, 9, 0.25f, "Lo Acc", "-50 %"},  {55, 10, 1.0f, "Tone", "2600 Hz"},  {55, 1, 0.0f, "", ""},
      {55, 11, 0.0f, "", ""},
  };
  expectNamesAndDisplays(cases);
}
