// The multi-mode filter against its difference equations: coefficients, responses, limits and blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/dsp/MultiModeFilter.h"
#include "platform/system/AudioBlockScope.h"

namespace {
using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr float kRate = 44100.0f;

MultiModeFilter makeFilter(int type, bool steep, float cutoff, float resonance) {
  MultiModeFilter f;
  f.setSampleRate(kRate, 1.0f / kRate);
  f.setType(type);
  f.setSteep(steep ? 1 : 0);
  f.setCutoff(cutoff);
  f.setResonance(resonance);
  f.resetSmoothing();
  return f;
}

// The analytic response of the filter's difference equations at angle w,
// with coefficients derived here from the cutoff and resonance alone.
cd expectedResponse(int type, bool steep, double cutoff, double resonance, double w) {
  const double F = static_cast<float>(2.0 * std::sin(kPi * cutoff / kRate));
  const double q = std::pow(1.0 - resonance, 4.0);
  const double D = q * (2.0 - F);
  const cd z1 = std::exp(cd(0.0, -w));  // z^-1
  double G0;
  if (type == 1 || type == 3) G0 = (4.0 - F * F) / 4.0;
  else if (type == 2) G0 = (2.0 - F) / 2.0;
  else G0 = 0.5;
  if (steep && (type == 1 || type == 3)) G0 *= G0;
  const double G = 0.36 * G0;
  auto svfDenominator = [&](double f, double d) {
    return (1.0 - z1) * (1.0 - z1) + d * f * z1 * (1.0 - z1) + f * f * z1;
  };
  const cd A = svfDenominator(F, D);
  cd h;
  switch (type) {
    case 0: h = G * F * F * (1.0 + z1) * (1.0 + z1) / A; break;
    case 1: h = G * (1.0 - z1) * (1.0 - z1) / A; break;
    case 2: h = G * F * (1.0 - z1) * (1.0 + z1) / A; break;
    default: h = (G + 0.18 * z1 + 0.09 * z1 * z1) * ((1.0 - z1) * (1.0 - z1) + F * F) / A; break;
  }
  if (!steep) return h;
  double F2 = F, D2 = 2.0 - F;
  if ((type == 1 || type == 3) && F > 1.0) F2 = D2 = 1.0;
  const cd A2 = svfDenominator(F2, D2);
  const double b1 = 2.0 * (1.0 - F2), b2 = -(1.0 - F2) * (1.0 - F2);
  const cd recursion = 1.0 - b1 * z1 - b2 * z1 * z1;
  switch (type) {
    case 0: return h * (0.5 * F * F + F * F * z1 + 0.5 * F * F * z1 * z1) / recursion;
    case 1: return h * G0 * (1.0 - z1) * (1.0 - z1) / A2;
    case 2: return h * (F * G0 - F * G0 * z1 * z1) / recursion;
    default: return h * (G0 + 0.5 * z1 + 0.25 * z1 * z1) * ((1.0 - z1) * (1.0 - z1) + F2 * F2) / A2;
  }
}
}  // namespace

TEST(MultiModeFilter, CutoffCoefficientAndItsLimit) {
  MultiModeFilter f;
  EXPECT_NEAR(f.getTargetF(), 0.14236, 5e-6);  // 1000 Hz at the default 44100 Hz
  EXPECT_EQ(f.getF(), f.getTargetF());
  f.setSampleRate(kRate, 1.0f / kRate);
  f.setCutoff(1000.0f);
  EXPECT_NEAR(f.getTargetF(), 0.14236, 5e-6);
  f.setCutoff(40000.0f);  // limited to 0.41 x 44100 = 18081 Hz
  EXPECT_NEAR(f.getTargetF(), 1.9208, 5e-4);
  f.resetSmoothing();
  float x = 0.0f;
  f.processMono(x);
  EXPECT_EQ(f.getF(), f.getTargetF());
  f.setCutoff(-5.0f);
  EXPECT_EQ(f.getTargetF(), 0.0f);
  f.setCutoff(std::nanf(""));
  EXPECT_EQ(f.getTargetF(), 0.0f);
}

TEST(MultiModeFilter, ResonanceMapsToDamping) {
  MultiModeFilter f;
  f.setResonance(-1.0f);
  EXPECT_EQ(f.getQ(), 1.0f);
  f.setResonance(0.5f);
  EXPECT_EQ(f.getQ(), 0.0625f);
  f.setResonance(3.0f);
  EXPECT_EQ(f.getResonance(), 1.0f);
  EXPECT_EQ(f.getQ(), 0.0f);
  float x = 0.0f;
  f.processMono(x);
  EXPECT_EQ(f.getD(), 0.0f);
}

TEST(MultiModeFilter, NoGlideAfterResetSmoothingAndGlideWithout) {
  MultiModeFilter f = makeFilter(0, false, 1000.0f, 0.0f);
  float x = 0.0f;
  for (int i = 0; i < 64; ++i) f.processMono(x);
  f.setCutoff(5000.0f);
  f.resetSmoothing();
  f.processMono(x);
  EXPECT_EQ(f.getF(), f.getTargetF());

  // Without the reset F moves a fraction `smoothing` of the distance per update.
  MultiModeFilter g = makeFilter(0, false, 1000.0f, 0.0f);
  g.processMono(x);
  const float before = g.getF();
  g.setCutoff(1100.0f);
  const float smoothing = g.getSmoothing();
  EXPECT_GT(smoothing, 0.008f);
  EXPECT_LT(smoothing, 0.0081f);
  for (int i = 0; i < 31; ++i) g.processMono(x);
  EXPECT_EQ(g.getF(), before);  // the next update is due on the 32nd frame after
  g.processMono(x);
  EXPECT_EQ(g.getF(), before + (g.getTargetF() - before) * smoothing);
  EXPECT_LT(g.getF(), g.getTargetF());
}

TEST(MultiModeFilter, SettledCoefficientsAreNotRecomputed) {
  MultiModeFilter f = makeFilter(0, false, 1000.0f, 0.0f);
  float x = 0.0f;
  f.processMono(x);
  EXPECT_TRUE(f.getFlags() & MultiModeFilter::kFlagSmoothing);
  // A tiny change stays inside the settle band, so F keeps its value.
  f.setCutoff(1000.1f);
  for (int i = 0; i < 100; ++i) f.processMono(x);
  EXPECT_NE(f.getF(), f.getTargetF());
  // After a reset the first frame recomputes even when F equals targetF.
  f.reset();
  EXPECT_FALSE(f.getFlags() & MultiModeFilter::kFlagSmoothing);
  f.processMono(x);
  EXPECT_EQ(f.getF(), f.getTargetF());
}

// A control step that leaves cutoff and resonance as they are keeps the coefficients; one that
// follows a change of type or slope, or a reset that overwrote the second stage's coefficient,
// must not. Each filter, steered from another history, runs exactly like a fresh one.
TEST(MultiModeFilter, SteeringAfterAnyHistoryGivesAFreshFiltersCoefficients) {
  struct Case {
    const char* what;
    int fromType;
    bool fromSteep;
    int type;
    bool steep;
    float cutoff;
  };
  const Case cases[] = {
      {"same low-pass", 0, false, 0, false, 3000.0f},
      {"low-pass to high-pass", 0, false, 1, false, 3000.0f},
      {"flat to steep high-pass above unity", 1, false, 1, true, 15000.0f},
      {"same steep high-pass above unity", 1, true, 1, true, 15000.0f},
      {"same steep band reject above unity", 3, true, 3, true, 15000.0f},
      {"band-pass to low-pass", 2, true, 0, true, 3000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MultiModeFilter steered = makeFilter(c.fromType, c.fromSteep, c.cutoff, 0.3f);
    float x = 0.0f;
    steered.processMono(x);
    steered.setType(c.type);
    steered.setSteep(c.steep ? 1 : 0);
    steered.setCutoff(c.cutoff);
    steered.setResonance(0.3f);
    steered.resetSmoothing();
    MultiModeFilter fresh = makeFilter(c.type, c.steep, c.cutoff, 0.3f);
    for (int i = 0; i < 100; ++i) {
      float a = i == 0 ? 0.5f : 0.0f, b = a;
      steered.processMono(a);
      fresh.processMono(b);
      ASSERT_EQ(a, b) << i;
      if (i % 40 == 39) {
        steered.resetSmoothing();
        fresh.resetSmoothing();
      }
    }
    EXPECT_EQ(steered.getF2(), fresh.getF2());
    EXPECT_EQ(steered.getD2(), fresh.getD2());
    EXPECT_EQ(steered.getD(), fresh.getD());
    EXPECT_EQ(steered.getG(), fresh.getG());
  }
}

// The filter keeps its last holding answer: asked again after a change of its settings, or
// about another cutoff or resonance, it must answer as a filter of the same history that was
// never asked before.
TEST(MultiModeFilter, HoldsCoefficientsAnswersForTheSettingsAndSteeringAskedNow) {
  // Steered to 1000 Hz at resonance 0.3 and run until its updates settle.
  const auto settled = [] {
    MultiModeFilter f = makeFilter(0, true, 1000.0f, 0.3f);
    float x = 0.0f;
    for (int i = 0; i < 200; ++i) f.processMono(x);
    return f;
  };
  struct Case {
    const char* what;
    void (*change)(MultiModeFilter&);
    float hz, resonance;
    bool holds;
  };
  const Case cases[] = {
      {"asked again", [](MultiModeFilter&) {}, 1000.0f, 0.3f, true},
      {"another cutoff asked", [](MultiModeFilter&) {}, 2000.0f, 0.3f, false},
      {"another resonance asked", [](MultiModeFilter&) {}, 1000.0f, 0.5f, false},
      {"cutoff moved since", [](MultiModeFilter& f) { f.setCutoff(1500.0f); }, 1000.0f, 0.3f, false},
      // Settled updates leave the damping as it was computed; the step steers the resonance back.
      {"resonance moved since", [](MultiModeFilter& f) { f.setResonance(0.6f); }, 1000.0f, 0.3f, true},
      {"resonance moved and asked", [](MultiModeFilter& f) { f.setResonance(0.6f); }, 1000.0f, 0.6f, false},
      {"type changed since", [](MultiModeFilter& f) { f.setType(1); }, 1000.0f, 0.3f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MultiModeFilter asked = settled();
    ASSERT_TRUE(asked.holdsCoefficients(1000.0f, 0.3f));
    c.change(asked);
    MultiModeFilter fresh = settled();
    c.change(fresh);
    EXPECT_EQ(fresh.holdsCoefficients(c.hz, c.resonance), c.holds);
    EXPECT_EQ(asked.holdsCoefficients(c.hz, c.resonance), c.holds);
  }
}

TEST(MultiModeFilter, ImpulseResponsesMatchTheDifferenceEquations) {
  const float cutoffs[] = {200.0f, 1000.0f, 5000.0f, 15000.0f};
  const float resonances[] = {0.0f, 0.3f, 0.6f};
  const double probes[] = {50.0, 300.0, 1000.0, 3000.0, 8000.0, 16000.0};
  const int kFrames = 32768;
  for (int type = 0; type < 4; ++type) {
    for (bool steep : {false, true}) {
      for (float cutoff : cutoffs) {
        for (float resonance : resonances) {
          MultiModeFilter f = makeFilter(type, steep, cutoff, resonance);
          const double amplitude = 0.01;  // small enough that the band clamp never acts
          std::vector<double> response(kFrames);
          for (int i = 0; i < kFrames; ++i) {
            float x = i == 0 ? static_cast<float>(amplitude) : 0.0f;
            f.processMono(x);
            response[i] = x / amplitude;
          }
          for (double hz : probes) {
            const double w = 2.0 * kPi * hz / kRate;
            cd measured = 0.0;
            for (int i = 0; i < kFrames; ++i) measured += response[i] * std::exp(cd(0.0, -w * i));
            const cd expected = expectedResponse(type, steep, cutoff, resonance, w);
            // float32 state and coefficients: within 0.5 % of the peak gain, plus a floor.
            EXPECT_NEAR(std::abs(measured), std::abs(expected), 0.005 * std::abs(expected) + 2e-4)
                << "type " << type << " steep " << steep << " cutoff " << cutoff << " res " << resonance << " at "
                << hz;
          }
        }
      }
    }
  }
}

TEST(MultiModeFilter, ResponsesHaveTheirShape) {
  auto gainAt = [](int type, bool steep, double hz) {
    return std::abs(expectedResponse(type, steep, 1000.0, 0.0, 2.0 * kPi * hz / kRate));
  };
  EXPECT_GT(gainAt(0, false, 50), 10 * gainAt(0, false, 10000));
  EXPECT_GT(gainAt(1, false, 10000), 10 * gainAt(1, false, 50));
  EXPECT_GT(gainAt(2, false, 1000), 5 * gainAt(2, false, 50));
  EXPECT_GT(gainAt(2, false, 1000), 5 * gainAt(2, false, 15000));
  EXPECT_LT(gainAt(3, false, 1000), 0.1 * gainAt(3, false, 50));
  EXPECT_LT(gainAt(0, true, 10000), gainAt(0, false, 10000) * 0.1);
}

TEST(MultiModeFilter, FullResonanceRingsWithinTheClamp) {
  MultiModeFilter f = makeFilter(2, false, 2000.0f, 1.0f);
  for (int i = 0; i < 20000; ++i) {
    float x = (i % 100) < 50 ? 1.0f : -1.0f;
    f.processMono(x);
    ASSERT_LE(std::fabs(f.getState(0).s[3]), 1.0f);
  }
  EXPECT_EQ(f.getD(), 0.0f);
}

TEST(MultiModeFilter, NegativeCutoffDecaysToSilence) {
  MultiModeFilter f = makeFilter(0, false, 1000.0f, 0.0f);
  float x = 0.0f;
  for (int i = 0; i < 2000; ++i) f.processMono(x = 0.5f);
  EXPECT_GT(std::fabs(x), 0.1f);
  f.setCutoff(-100.0f);
  EXPECT_EQ(f.getTargetF(), 0.0f);
  for (int i = 0; i < 100000; ++i) f.processMono(x = 0.0f);
  EXPECT_LT(std::fabs(x), 1e-6f);
  EXPECT_LT(f.getF(), 0.0002f);
}

TEST(MultiModeFilter, SteepHighPassAboveUnityRunsTheSecondStageAtItsLimit) {
  MultiModeFilter f = makeFilter(1, true, 15000.0f, 0.0f);
  float x = 0.0f;
  f.processMono(x);
  EXPECT_GT(f.getF(), 1.0f);
  EXPECT_EQ(f.getF2(), 1.0f);
  EXPECT_EQ(f.getD2(), 1.0f);
  MultiModeFilter g = makeFilter(1, false, 15000.0f, 0.0f);
  g.processMono(x);
  EXPECT_EQ(g.getF2(), g.getF());
}

TEST(MultiModeFilter, SteepBandPassIgnoresALeftOverA1) {
  // A low-pass leaves a1 = F^2; the band-pass response must not depend on it.
  MultiModeFilter a = makeFilter(0, true, 3000.0f, 0.2f);
  float x = 0.0f;
  a.processMono(x);
  a.setType(2);
  a.resetSmoothing();
  MultiModeFilter b = makeFilter(2, true, 3000.0f, 0.2f);
  for (int i = 0; i < 500; ++i) {
    float u = i == 0 ? 0.1f : 0.0f, v = u;
    a.processMono(u);
    b.processMono(v);
    ASSERT_EQ(u, v) << i;
  }
}

TEST(MultiModeFilter, StereoCountsOneFrameAndBlocksMatchFrames) {
  MultiModeFilter frames = makeFilter(3, true, 800.0f, 0.4f);
  MultiModeFilter blocks = makeFilter(3, true, 800.0f, 0.4f);
  std::vector<float> left(300), right(300);
  for (int i = 0; i < 300; ++i) {
    left[i] = std::sin(i * 0.05f);
    right[i] = std::cos(i * 0.11f);
  }
  std::vector<float> l2 = left, r2 = right;
  {
    plat::sys::AudioBlockScope audio;
    for (int i = 0; i < 300; ++i) {
      if (i == 40) frames.setCutoff(3000.0f);
      frames.processStereo(left[i], right[i]);
    }
    blocks.processBlockStereo(l2.data(), r2.data(), 40);
    blocks.setCutoff(3000.0f);
    blocks.processBlockStereo(l2.data() + 40, r2.data() + 40, 260);
  }
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(left[i], l2[i]) << i;
    ASSERT_EQ(right[i], r2[i]) << i;
  }
  EXPECT_EQ(frames.getF(), blocks.getF());
  EXPECT_EQ(blocks.getFrameCounter(), 300);
}
