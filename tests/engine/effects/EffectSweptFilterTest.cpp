// Wah pedal and talk box: the filter's rest position, rate floors, modes, the vowel table and its
// wrap, synced displays, and a talk box that recovers from an infinite sample.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/effects/SweptFilters.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

TEST(EffectSweptFilter, WahDefaultsRestAtTheLowestTuning) {
  WahPedal effect;
  effect.setSampleRate(44100.0f);
  EXPECT_FLOAT_EQ(effect.tuning(), 0.1f);
  auto l = noise(44100, 41), r = noise(44100, 42);
  for (int at = 0; at < 44100; at += 256)
    effect.process({l.data() + at, r.data() + at}, std::min(256, 44100 - at), 0.0, nullptr);
  EXPECT_NEAR(effect.tuning(), 1700.0f / 44100.0f, 1e-6f);
  WahPedal slow;
  slow.setSampleRate(8000.0f);
  EXPECT_EQ(slow.currentRate(), 10000.0f);
  EXPECT_FLOAT_EQ(slow.lowestTuning(), 0.17f);
  struct Case {
    float x;
    int mode;
    const char* text;
  } modes[] = {{0.3448f, 0, "Auto Wah"}, {0.345f, 1, "Pedal Wah"}, {0.6896f, 1, "Pedal Wah"}, {0.7f, 2, "Mod Wah"}};
  for (const Case& c : modes) {
    EXPECT_EQ(displayOf(effect, 5, c.x), c.text) << c.x;
    EXPECT_EQ(effect.mode(), c.mode) << c.x;
  }
}

TEST(EffectSweptFilter, TalkBoxVowelTableAndWrap) {
  TalkBox effect;
  effect.setSampleRate(44100.0f);
  EXPECT_EQ(displayOf(effect, 4, 1.0f), "OH");
  EXPECT_EQ(effect.vowelPosition(), 16.0f);
  float f1 = 0, f2 = 0, g1 = 0, g2 = 0;
  TalkBox::formantsAt(16.0f, f1, f2);
  EXPECT_EQ(f1, 450.0f);
  EXPECT_EQ(f2, 680.0f);
  // Entry 18 is entry 0: the tuning is continuous across the wrap, and positions past the table
  // or below 0 wrap into it.
  TalkBox::formantsAt(17.9999f, f1, f2);
  EXPECT_NEAR(f1, 300.0f, 0.01f);
  EXPECT_NEAR(f2, 900.0f, 0.02f);
  for (float a : {0.5f, 7.25f}) {
    TalkBox::formantsAt(a, f1, f2);
    TalkBox::formantsAt(a + 18.0f, g1, g2);
    EXPECT_NEAR(g1, f1, 1e-3f) << a;
    TalkBox::formantsAt(a - 18.0f * 3.0f, g1, g2);
    EXPECT_NEAR(g1, f1, 1e-3f) << a;
    EXPECT_NEAR(g2, f2, 1e-3f) << a;
  }
  EXPECT_EQ(TalkBox::wrapPosition(-std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(TalkBox::wrapPosition(std::nanf("")), 0.0f);
}

TEST(EffectSweptFilter, TalkBoxRecoversFromAnInfiniteSample) {
  TalkBox effect;
  effect.setParameter(5, 0.0f);  // Env Mod 0: the position falls with the logarithm of the envelope
  effect.setSampleRate(44100.0f);
  std::vector<float> l(256, 0.0f), r(256, 0.0f);
  l[3] = std::numeric_limits<float>::infinity();
  effect.process({l.data(), r.data()}, 256, 0.0, nullptr);
  // The next control step restarts the follower and the formant states; from the next block on
  // every sample is finite again and the table position stays inside the table.
  for (int block = 0; block < 100; ++block) {
    auto a = noise(256, 50 + block), b = noise(256, 150 + block);
    effect.process({a.data(), b.data()}, 256, 0.0, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i])) << block;
    EXPECT_GE(effect.tablePosition(), 0.0f);
    EXPECT_LT(effect.tablePosition(), 18.0f);
  }
}

TEST(EffectSweptFilter, NamesAndDisplays) {
  const NameAndDisplay cases[] = {
      {71, -1, 0.0f, "Wah Pedal", ""},   {71, 1, 0.0f, "Sync", "OFF"},       {71, 2, 0.75f, "Rate", "4.47 Hz"},
      {71, 3, 0.5f, "Depth", "   0 %"},  {71, 4, 0.5f, "Pedal", "50 %"},     {71, 6, 1.0f, "Reso", "100 %"},
      {71, 7, 0.0f, "Tracking", "-100 %"}, {71, 8, 0.0f, "", ""},           {72, -1, 0.0f, "TalkBox", ""},
      {72, 3, 0.5f, "Depth", "+0 %"},    {72, 5, 0.0f, "Env Mod", "-100 %"}, {72, 5, 0.5f, "Env Mod", "+0 %"},
      {72, 4, 0.0f, "Vowel", "OO"},      {72, 4, 0.5f, "Vowel", "EH"},       {72, 6, 0.0f, "Env Att", "0 %"},
      {72, 7, 1.0f, "Env Rel", "100 %"},
  };
  expectNamesAndDisplays(cases);
  for (int id : {71, 72}) {
    auto effect = make(id);
    effect->setParameter(1, 1.0f);
    EXPECT_EQ(displayOf(*effect, 2, 0.5f), "1/4") << id;
  }
}
