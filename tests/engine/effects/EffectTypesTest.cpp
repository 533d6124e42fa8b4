// What every effect type shares (pass-through at Mix 0, hostile values, names) and the closed
// forms of each type: line lengths, taps, heads and displays.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/effects/Delays.h"
#include "engine/effects/EffectFactory.h"
#include "engine/effects/Modulation.h"
#include "engine/effects/Reverbs.h"
#include "engine/effects/TapeDelay.h"
#include "platform/system/AudioBlockScope.h"
#include "tests/common/AllocationTrap.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

const int kWithoutLine[] = {40, 50, 71, 72, 81, 85, 90, 91, 92, 95, 100, 101, 102, 103, 110};
const int kTypeIds[] = {1, 5, 6, 10, 11, 12, 13, 20, 23, 30, 40, 50, 51, 55, 71, 72, 80, 81, 85, 90, 91, 92, 95, 100, 101, 102, 103, 110};

// Runs the effect over an impulse on the left input, in blocks of 256, and returns both outputs.
struct Response {
  std::vector<float> left, right;
};
Response impulse(InsertEffect& effect, int frames, float rightToo = 0.0f, int at0 = 0) {
  Response r{std::vector<float>(frames), std::vector<float>(frames)};
  r.left[at0] = 1.0f;
  r.right[at0] = rightToo;
  for (int at = 0; at < frames; at += 256) {
    const int n = std::min(256, frames - at);
    effect.process({r.left.data() + at, r.right.data() + at}, n, 0.0, nullptr);
  }
  return r;
}

// Above the denormal offsets the recursive paths carry.
int firstNonZero(const std::vector<float>& v, int from = 0) {
  for (int i = from; i < static_cast<int>(v.size()); ++i)
    if (std::fabs(v[i]) > 1e-4f) return i;
  return -1;
}

}  // namespace

TEST(EffectTypes, MixZeroPassesTheInput) {
  for (int id : kTypeIds) {
    if (id == 40 || id == 72) continue;  // the phaser's and talk box's dry paths carry their offset
    if (id == 51 || (id >= 80 && id <= 95)) continue;  // index 0 is a gain, not a mix
    auto effect = make(id);
    effect->setParameter(0, 0.0f);
    auto left = noise(1000, 1), right = noise(1000, 2);
    auto l = left, r = right;
    effect->process({l.data(), r.data()}, 1000, 0.0, nullptr);
    EXPECT_EQ(l, left) << id;
    EXPECT_EQ(r, right) << id;
  }
  for (int id : {40, 72}) {
    auto effect = make(id);
    effect->setParameter(0, 0.0f);
    auto left = noise(500, 3), l = left, r = left;
    effect->process({l.data(), r.data()}, 500, 0.0, nullptr);
    for (int i = 0; i < 500; ++i) EXPECT_NEAR(l[i], left[i], 1e-7f) << id;
  }
}

TEST(EffectTypes, BeforeTheFirstRateNothingChanges) {
  for (int id : kTypeIds) {
    // Hold no line and are always prepared before use: their gains and coefficients are set by
    // the first rate (the tremolo's gains start at 0, the parametric equaliser derives its bands
    // at the first block).
    if (std::find(std::begin(kWithoutLine), std::end(kWithoutLine), id) != std::end(kWithoutLine)) continue;
    std::unique_ptr<InsertEffect> effect(createInsertEffect(id, nullptr, nullptr));
    auto left = noise(64, 4), l = left, r = left;
    effect->process({l.data(), r.data()}, 64, 0.0, nullptr);
    EXPECT_EQ(l, left) << id;
    EXPECT_EQ(r, left) << id;
  }
}

TEST(EffectTypes, HostileValuesTemposAndRatesGiveFiniteOutput) {
  EffectTypeList& types = registeredTypes();
  const float values[] = {-1.0f, 1.5f, NAN, 0.0f, 1.0f};
  const double tempos[] = {0.0, NAN, 1e9, 120.0};
  const float rates[] = {0.0f, 8000.0f, 384000.0f, 1e9f};
  for (int t = 0; t < types.count(); ++t) {
    for (float rate : rates) {
      EffectSlot* slot = types.createAt(t);
      slot->setSampleRate(rate, 256);
      slot->setActive(true);
      for (float v : values) {
        for (int p = 0; p < slot->numParameters(); ++p) slot->setParameter(p, v);
        for (double tempo : tempos) {
          auto l = noise(256, 5), r = noise(256, 6);
          l[0] = 1e4f;
          slot->process({l.data(), r.data()}, 256, tempo, 0.0);
          for (int i = 0; i < 256; ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                << types.nameAt(t) << " rate " << rate << " value " << v << " tempo " << tempo << " at " << i;
          }
        }
      }
      slot->release();
    }
  }
}

// What a host may do on the audio thread, for every type through its slot: blocks of changing
// size, tempo changes (which reach setBeatLength), every parameter moved to 0, to 1 and back to
// its default (the slot takes NaN as the default) between blocks, the mode switches that clear
// states inside process among them.
TEST(EffectTypes, ProcessAndParametersAllocateNothingInsideAnAudioBlock) {
  EffectTypeList& types = registeredTypes();
  ASSERT_EQ(types.count(), 28);
  const int trapBefore = testing_support::allocationTrapHits();
  const std::vector<float> sourceL = noise(512, 21), sourceR = noise(512, 22);
  std::vector<float> l(512), r(512);
  for (int t = 0; t < types.count(); ++t) {
    EffectSlot* slot = types.createAt(t);
    slot->setSampleRate(44100.0f, 512);
    slot->setActive(true);
    {
      plat::sys::AudioBlockScope block;
      int round = 0;
      for (float v : {0.0f, 1.0f, -1.0f, 0.5f}) {
        for (int p = 0; p < slot->numParameters(); ++p) slot->setParameter(p, v < 0.0f ? NAN : v);
        for (int n : {512, 1, 37, 256}) {
          std::copy(sourceL.begin(), sourceL.begin() + n, l.begin());
          std::copy(sourceR.begin(), sourceR.begin() + n, r.begin());
          slot->process({l.data(), r.data()}, n, 90.0 + 10.0 * round++, 0.0);
        }
      }
    }
    EXPECT_EQ(testing_support::allocationTrapHits(), trapBefore) << types.nameAt(t);
    slot->release();
  }
}

TEST(EffectTypes, AfterTheInputEndsEveryTypeFallsToTrueSilenceAndStaysThere) {
  // A meter after the effect must reach minus infinity once the tail has died away, not hang on
  // the small offsets that keep the recursive paths out of denormal numbers.
  EffectTypeList& types = registeredTypes();
  constexpr int kBlock = 256;
  constexpr int kCapBlocks = 120 * 44100 / kBlock;  // two minutes: only ends a hung tail
  // Longer than any echo's distance, so a gap between echoes does not count as the end.
  constexpr int kStayBlocks = 10 * 44100 / kBlock;
  for (int t = 0; t < types.count(); ++t) {
    SCOPED_TRACE(types.nameAt(t));
    EffectSlot* slot = types.createAt(t);
    slot->setSampleRate(44100.0f, kBlock);
    slot->setActive(true);
    for (int b = 0; b < 20; ++b) {
      auto l = noise(kBlock, 11 + b), r = noise(kBlock, 40 + b);
      slot->process({l.data(), r.data()}, kBlock, 120.0, 0.0);
    }
    auto silent = [&] {
      std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
      slot->process({l.data(), r.data()}, kBlock, 120.0, 0.0);
      return std::all_of(l.begin(), l.end(), [](float v) { return v == 0.0f; }) &&
             std::all_of(r.begin(), r.end(), [](float v) { return v == 0.0f; });
    };
    int stayed = 0;
    for (int blocks = 0; blocks < kCapBlocks && stayed < kStayBlocks; ++blocks) stayed = silent() ? stayed + 1 : 0;
    EXPECT_EQ(stayed, kStayBlocks) << "the output never fell silent for good";
    slot->release();
  }
}

TEST(EffectTypes, NamesOfTheTypes) {
  struct Case {
    int id;
    int index;
    const char* name;
  } cases[] = {
      {1, 1, ""},          {5, 1, ""},          {6, 1, ""},          {1, 3, "Pre Del"},    {1, 6, "Hi EQ"},
      {5, 4, "High EQ"},   {10, 2, "Delay"},    {10, -1, "Delay"},   {12, -3, "Long Delay"}, {12, 4, "Balance"},
      {10, 5, "HF Damp"},  {11, 3, "Feedback"}, {13, 2, "Delay"},    {13, 10, "Vol 3+4"},  {13, 11, ""},
      {20, 1, ""},         {20, 4, "Pre Del"},  {40, 6, "Centre"},   {40, 5, "Stereo"},    {23, 4, "Shimmer"},
      {23, 1, ""},         {30, 4, "Feedback"}, {30, 5, "Pre Del"},  {13, -1, "Tape Delay"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<InsertEffect> effect(createInsertEffect(c.id, nullptr, nullptr));
    EXPECT_EQ(nameOf(*effect, c.index), c.name) << c.id << " " << c.index;
  }
}

TEST(EffectTypes, Displays) {
  struct Case {
    int id;
    int index;
    float v;
    const char* text;
  } cases[] = {
      {1, 2, 1.0f, "10.00 s"}, {1, 3, 0.5f, "100 ms"}, {1, 4, 0.75f, "25 %"},   {5, 2, 0.0f, "0.05 s"},
      {6, 2, 1.0f, "250 ms"},  {10, 4, 0.0f, "L x 0.50"}, {10, 4, 1.0f, "R x 0.50"}, {11, 3, 0.25f, "R/L 50%"},
      {11, 3, 1.0f, "L/R 100%"}, {13, 5, 1.0f, "100.0 %"}, {13, 6, 0.0f, "12.5 %"}, {20, 4, 1.0f, "24.0 ms"},
      {20, 2, 1.0f, "20.00 Hz"}, {40, 5, 0.5f, "180\xC2\xB0"}, {30, 3, 0.5f, "6.00 ms"}, {30, 5, 1.0f, "12.00 ms"},
      {23, 2, 0.5f, "1.00 s"},
  };
  for (const Case& c : cases) {
    auto effect = make(c.id);
    EXPECT_EQ(displayOf(*effect, c.index, c.v), c.text) << c.id << " " << c.index << " " << c.v;
  }
  auto delay = make(10);
  delay->setParameter(2, 1.0f);
  EXPECT_EQ(displayOf(*delay, 2, 1.0f), "1.510 s");
  delay->setParameter(1, 1.0f);
  EXPECT_EQ(displayOf(*delay, 2, 0.5f), "1/4");
  auto tape = make(13);
  EXPECT_EQ(displayOf(*tape, 2, 0.5f), "0.787 s");
}

TEST(HallReverb, LengthsAt44100) {
  HallReverb hall;
  hall.setSampleRate(44100.0f);
  EXPECT_EQ(hall.lineLength(), 4410);
  hall.setParameter(3, 1.0f);
  EXPECT_EQ(hall.predelayFrames(), 17595);
  EXPECT_FLOAT_EQ(hall.baseLength(), 3969.0f);
}

TEST(NonLinearReverb, MultipliersAndTheResetOfTime) {
  NonLinearReverb reverb;
  reverb.setSampleRate(44100.0f);
  reverb.setParameter(2, 0.0f);
  EXPECT_EQ(reverb.multiplier(), 1);
  EXPECT_EQ(reverb.mainLength(), 2520);
  reverb.setParameter(2, 1.0f);
  EXPECT_EQ(reverb.multiplier(), 8);
  EXPECT_EQ(reverb.mainLength(), 20160);
  // A tail is running; setting Time to the value it has clears it at the next block.
  reverb.setParameter(0, 1.0f);
  impulse(reverb, 4096);
  std::vector<float> l(512), r(512);
  reverb.process({l.data(), r.data()}, 512, 0.0, nullptr);
  EXPECT_GE(firstNonZero(l), 0);
  reverb.setParameter(2, 1.0f);
  std::fill(l.begin(), l.end(), 0.0f);
  std::fill(r.begin(), r.end(), 0.0f);
  reverb.process({l.data(), r.data()}, 512, 0.0, nullptr);
  EXPECT_EQ(firstNonZero(l), -1);
  EXPECT_EQ(firstNonZero(r), -1);
}

TEST(NonLinearReverb, EchoesStopAfterTheMainLine) {
  NonLinearReverb reverb;
  reverb.setSampleRate(44100.0f);
  reverb.setParameter(0, 1.0f);
  reverb.setParameter(2, 0.0f);
  reverb.process({nullptr, nullptr}, 0, 0.0, nullptr);  // the Time reset
  const Response r = impulse(reverb, 12000);
  double early = 0.0, late = 0.0;
  for (int i = 0; i < 12000; ++i) (i < 2520 ? early : (i > 6000 ? late : early)) += double(r.left[i]) * r.left[i];
  EXPECT_GT(early, 1e-4);
  EXPECT_LT(late, early * 1e-6);
}

TEST(EarlyReflections, SizeAtTimeZero) {
  EarlyReflections reflections;
  reflections.setSampleRate(44100.0f);
  reflections.setParameter(2, 0.0f);
  EXPECT_FLOAT_EQ(reflections.size(), 10.0f);
}

TEST(DelayEffect, TapsFromDelayBalanceAndSync) {
  DelayEffect delay;
  delay.setSampleRate(44100.0f);
  EXPECT_EQ(delay.lineLength(), 66591);
  struct Case {
    float delayValue;
    float balance;
    int left;
    int right;
  } cases[] = {
      {1.0f, 0.5f, 66590, 66590}, {0.0f, 0.5f, 66, 66}, {1.0f, 0.0f, 33295, 66590}, {1.0f, 1.0f, 66590, 33295},
  };
  for (const Case& c : cases) {
    delay.setParameter(2, c.delayValue);
    delay.setParameter(4, c.balance);
    EXPECT_EQ(delay.delayLeft(), c.left) << c.delayValue << " " << c.balance;
    EXPECT_EQ(delay.delayRight(), c.right) << c.delayValue << " " << c.balance;
  }
  delay.setParameter(4, 0.5f);
  delay.setParameter(1, 1.0f);
  delay.setBeatLength(0.0f, INFINITY);  // no tempo known yet: beat length 0
  EXPECT_EQ(delay.delayLeft(), 0);
  delay.setBeatLength(60.0f, 60.0f / (44100.0f * 60.0f));
  delay.setParameter(2, 1.0f);  // eight beats, halved three times
  EXPECT_EQ(delay.delayLeft(), 44100);
  delay.setParameter(2, 0.0f);  // 1/64
  EXPECT_EQ(delay.delayLeft(), 44100 / 16);
  delay.setBeatLength(0.0f, 0.0f);  // an infinite beat takes the whole line, and returns
  EXPECT_EQ(delay.delayLeft(), 66590);
}

TEST(DelayEffect, EchoAtTheTapWithFeedbackAndUndampedPath) {
  DelayEffect delay;
  delay.setSampleRate(44100.0f);
  delay.setParameter(0, 1.0f);  // wet only: wg 1, dg 0
  delay.setParameter(2, 0.0f);  // 66 frames
  delay.setParameter(3, 0.5f);
  delay.setParameter(5, 0.98f);
  const Response r = impulse(delay, 300);
  EXPECT_EQ(firstNonZero(r.left), 66);
  EXPECT_NEAR(r.left[66], 0.5f, 1e-6f);
  EXPECT_NEAR(r.left[66 + 66], 0.5f * 0.4975f, 1e-6f);
}

TEST(StereoDelay, FeedbackSignsChooseStraightOrCrossed) {
  StereoDelay delay;
  delay.setSampleRate(44100.0f);
  delay.setParameter(0, 1.0f);
  delay.setParameter(2, 0.0f);
  delay.setParameter(3, 0.5f);  // fb 0: crossed, no repeats
  const Response crossed = impulse(delay, 300);
  EXPECT_EQ(firstNonZero(crossed.left), -1);
  EXPECT_GT(std::fabs(crossed.right[firstNonZero(crossed.right)]), 0.5f);
  StereoDelay straight;
  straight.setSampleRate(44100.0f);
  straight.setParameter(0, 1.0f);
  straight.setParameter(2, 0.0f);
  const Response echo = impulse(straight, 300);
  const int first = firstNonZero(echo.left);
  ASSERT_GT(first, 0);
  EXPECT_EQ(firstNonZero(echo.right), -1);
  EXPECT_NEAR(echo.left[first + 66] / echo.left[first], 0.495f, 1e-5f);
}

TEST(TapeDelay, HeadsAtDefaultsAndSynced) {
  TapeDelay tape;
  tape.setSampleRate(44100.0f);
  EXPECT_EQ(tape.lineLength(), static_cast<int>(3.01f * 44100.0f));
  EXPECT_NEAR(tape.baseLength(), 34728.75f, 0.01f);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tape.head(k), 4341) << k;
  tape.setParameter(5, 1.0f);
  EXPECT_EQ(tape.head(0), 34728);
  tape.setParameter(1, 1.0f);
  tape.setBeatLength(60.0f, 60.0f / (44100.0f * 60.0f));
  tape.setParameter(2, 1.0f);  // eight beats
  EXPECT_FLOAT_EQ(tape.baseLength(), 352800.0f);
  EXPECT_EQ(tape.head(1), 11025);  // halved twice to 88200, one eighth of it
  tape.setParameter(2, 0.0f);
  EXPECT_FLOAT_EQ(tape.baseLength(), 44100.0f / 16.0f);
}

TEST(TapeDelay, VolumeZeroKeepsHeadsThreeAndFourOutOfTheOutputs) {
  TapeDelay tape;
  tape.setSampleRate(44100.0f);
  tape.setParameter(0, 1.0f);
  tape.setParameter(3, 1.0f);
  tape.setParameter(6, 0.1f);  // head 2 (left) at trunc(0.2125·B) = 7379, the others at 4341
  // After the wow line's first turn (which reads across its seam) the input reaches the tape
  // within a frame.
  const Response r = impulse(tape, 9000, 0.0f, 300);
  const int right = firstNonZero(r.right), left = firstNonZero(r.left);
  EXPECT_GE(right, 300 + 4341);
  EXPECT_LT(right, 300 + 4341 + 3);
  EXPECT_GT(std::fabs(r.right[right + 1]), 0.02f);
  EXPECT_GE(left, 300 + 7379);
  EXPECT_LT(left, 300 + 7379 + 3);
}

TEST(Chorus, DepthZeroDelaysTheSumByOneFrame) {
  Chorus chorus;
  chorus.setSampleRate(44100.0f);
  chorus.setParameter(3, 0.0f);
  chorus.setParameter(4, 0.0f);
  chorus.setParameter(0, 1.0f);
  auto left = noise(2048, 7), right = noise(2048, 8);
  auto l = left, r = right;
  chorus.process({l.data(), r.data()}, 2048, 0.0, nullptr);
  for (int i = 600; i < 2048; ++i) {
    ASSERT_NEAR(l[i], 0.5f * (left[i - 1] + right[i - 1]), 1e-5f) << i;
    ASSERT_NEAR(r[i], 0.5f * (left[i - 1] + right[i - 1]), 1e-5f) << i;
  }
}

TEST(Chorus, RateLimitsTheDepth) {
  Chorus chorus;
  chorus.setSampleRate(44100.0f);
  chorus.setParameter(2, 1.0f);
  chorus.setParameter(3, 1.0f);
  EXPECT_NEAR(chorus.depthFrames(), 0.5f * 44100.0f * 0.001f, 1e-3f);
  chorus.setParameter(1, 0.0f);  // index 1 sets the rate too
  EXPECT_NEAR(chorus.depthFrames(), 0.5f * 44100.0f * 0.024f, 1e-2f);
}

TEST(Phaser, RaisesLowRatesAndSweepsTheDefaultRange) {
  Phaser phaser;
  phaser.setSampleRate(11025.0f);
  EXPECT_EQ(phaser.currentRate(), 20000.0f);
  phaser.setSampleRate(44100.0f);
  float lo = 1.0f, hi = -1.0f;
  std::vector<float> l(44100 * 2), r(44100 * 2);
  for (int at = 0; at + 32 <= 88200; at += 32) {
    phaser.process({l.data() + at, r.data() + at}, 32, 0.0, nullptr);
    lo = std::min(lo, phaser.coefficient(0));
    hi = std::max(hi, phaser.coefficient(0));
  }
  EXPECT_NEAR(lo, (14.75f * 14.75f * 14.75f + 500.0f) / 44100.0f - 1.0f, 2e-3f);
  EXPECT_NEAR(hi, -0.771f, 2e-3f);
}

TEST(Ensemble, DepthAndEqualSidesWithoutWidth) {
  Ensemble ensemble;
  ensemble.setSampleRate(44100.0f);
  ensemble.setParameter(3, 1.0f);
  EXPECT_NEAR(ensemble.depthSamples(), 220.5f, 1e-3f);
  auto left = noise(4096, 9), l = left, r = noise(4096, 10);
  ensemble.setParameter(0, 1.0f);
  auto rr = r;
  ensemble.process({l.data(), rr.data()}, 4096, 0.0, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(l[i], rr[i]) << i;
}

TEST(Flanger, MixOneInvertsTheDelayedSignal) {
  Flanger flanger;
  flanger.setSampleRate(44100.0f);
  flanger.setParameter(0, 1.0f);
  flanger.setParameter(4, 0.0f);
  flanger.setParameter(3, 0.0f);
  flanger.setParameter(5, 0.0f);  // target distance 0: the tap stays at the write position
  const Response r = impulse(flanger, 512, 1.0f);
  EXPECT_NEAR(r.left[0], -0.5f, 1e-6f);
  EXPECT_NEAR(r.right[0], -0.5f, 1e-6f);
}

TEST(Phaser, StereoHalfPutsTheRightSweepHalfACycleAhead) {
  Phaser phaser;
  phaser.setSampleRate(44100.0f);
  std::vector<float> l(32), r(32);
  phaser.process({l.data(), r.data()}, 32, 0.0, nullptr);  // one control step, glided to its end
  const double inc = 64.0 / 44100.0, depth = 80.0 * 80.0 / 44100.0;
  const double centre = (14.75 * 14.75 * 14.75 + 500.0) / 44100.0 - 1.0;
  EXPECT_NEAR(phaser.coefficient(0), inc * inc * depth + centre, 1e-5);
  EXPECT_NEAR(phaser.coefficient(1), (inc - 1.0) * (inc - 1.0) * depth + centre, 1e-5);
  // Index 1 sets the rate too, until index 2 is set again.
  phaser.setParameter(1, 0.0f);
  phaser.process({l.data(), r.data()}, 32, 0.0, nullptr);
  EXPECT_NEAR(phaser.phase(), inc + 64.0 * 0.05 / 44100.0, 1e-6);
}
