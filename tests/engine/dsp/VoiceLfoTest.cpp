// The voice LFO over the shared wave tables: waveforms, rates, tempo lock, fades and phase.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/dsp/LfoWaveTables.h"
#include "engine/dsp/VoiceLfo.h"
#include "platform/system/AudioBlockScope.h"

namespace {
class VoiceLfoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { buildLfoWaveTables(); }
};
}  // namespace

TEST_F(VoiceLfoTest, WaveTablesAreUnipolarWithTheirLandmarks) {
  const auto& t = lfoWaveTables().table;
  for (int w = 0; w < LfoWaveTables::kCount; ++w)
    for (int i = 0; i < LfoWaveTables::kLength; ++i) {
      ASSERT_GE(t[w][i], 0.0f) << w << " " << i;
      ASSERT_LE(t[w][i], 1.0f) << w << " " << i;
    }
  EXPECT_EQ(t[0][0], 0.0f);
  EXPECT_EQ(t[0][2048], 1.0f);
  EXPECT_EQ(t[1][2047], 2047.0f / 2048.0f);
  EXPECT_EQ(t[2][2047], 0.0f);
  EXPECT_EQ(t[2][2048], 1.0f);
  EXPECT_EQ(t[4][819], 0.0f);
  EXPECT_EQ(t[4][820], 0.0f);
  EXPECT_FLOAT_EQ(t[4][4095], 0.99945068f);
  EXPECT_EQ(t[5][614], 0.0f);
  EXPECT_EQ(t[5][615], 1.0f);
  EXPECT_EQ(t[6][1228], 0.0f);
  EXPECT_EQ(t[6][1229], 1.0f);
  EXPECT_FLOAT_EQ(t[8][2048], 0.125f);
  EXPECT_FLOAT_EQ(t[9][4095], 1.0f);
}

TEST_F(VoiceLfoTest, SquareAtOneHertz) {
  VoiceLfo lfo;
  lfo.selectWaveform(2);
  lfo.setFreeRate(1.0);
  lfo.start();
  std::vector<float> out(44100);
  {
    plat::sys::AudioBlockScope audio;
    for (int done = 0; done < 44100; done += 100) lfo.fill(out.data() + done, 100);
  }
  // Half a cycle each; the runs' float32 increment may move the edge by a frame.
  int zeros = 0;
  while (out[zeros] == 0.0f) ++zeros;
  EXPECT_NEAR(zeros, 22050, 1);
  for (int i = zeros; i < 44098; ++i) ASSERT_EQ(out[i], 1.0f) << i;
  float next[4];
  lfo.fill(next, 4);
  EXPECT_EQ(next[3], 0.0f);  // the second cycle
}

TEST_F(VoiceLfoTest, SyncedRates) {
  VoiceLfo lfo;
  lfo.setRate(0.5, 120.0, 44100.0);  // k = 7: 0.75 cycles per beat, 1.5 per second
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 4096.0 / 44100.0 * 1.5);
  lfo.setRate(1.0, 120.0, 44100.0);  // k = 14 limited to 13: 4 per beat
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 4096.0 / 44100.0 * 8.0);
  lfo.setRate(0.0, 120.0, 44100.0);
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 4096.0 / 44100.0 * 0.25);
  lfo.setRate(-0.3, 120.0, 44100.0);
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 4096.0 / 44100.0 * 0.25);
  // A negative tempo keeps the stored one; a new rate recomputes the steps.
  lfo.setRate(0.5, -1.0, 22050.0);
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 4096.0 / 22050.0 * 1.5);
  lfo.setTempo(0.0);  // free-running: the rate is in Hz
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 0.5 * 4096.0 / 22050.0);
  lfo.setSampleRateOnly(48000.0);
  EXPECT_DOUBLE_EQ(lfo.getPhaseIncrement(), 0.5 * 4096.0 / 22050.0);
}

namespace {
// An LFO parked where the square wave is 1, so its output is the fade gain.
void parkAtOne(VoiceLfo& lfo) {
  lfo.selectWaveform(2);
  lfo.setRetrigger(0);
  lfo.setFreeRate(3000.0 * 44100.0 / 4096.0);
  float ignored;
  lfo.fill(&ignored, 1);
  lfo.setFreeRate(0.0);
}
}  // namespace

TEST_F(VoiceLfoTest, FadeOutFallsToZeroAndStops) {
  const int fadeFrames = static_cast<int>((0.5 - 0.2) * 2.0 * 44100.0 * 3.0);  // 1.8 s
  VoiceLfo lfo;
  parkAtOne(lfo);
  lfo.setFade(0.2);
  lfo.start();
  EXPECT_EQ(lfo.getFadeFrames(), fadeFrames);
  std::vector<float> out(fadeFrames + 512);
  for (size_t done = 0; done < out.size(); done += 512) lfo.fill(out.data() + done, std::min<int>(512, static_cast<int>(out.size() - done)));
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_NEAR(out[fadeFrames / 2], 0.5f, 1e-4);
  EXPECT_NEAR(out[fadeFrames - 1], 0.0f, 1e-4);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_GE(out[i], 0.0f);
    ASSERT_LE(out[i], 1.0f);
  }
  EXPECT_EQ(out.back(), 0.0f);
  // After the fade-out the phase stands still.
  const double phase = lfo.getPhase();
  lfo.setFreeRate(5.0);
  float more[64];
  lfo.fill(more, 64);
  EXPECT_EQ(more[63], 0.0f);
  EXPECT_EQ(lfo.getPhase(), phase);
}

TEST_F(VoiceLfoTest, FadeInRisesToFullLevel) {
  const int fadeFrames = static_cast<int>((0.8 - 0.5) * 2.0 * 44100.0 * 3.0);
  VoiceLfo lfo;
  parkAtOne(lfo);
  lfo.setFade(0.8);
  lfo.start();
  EXPECT_EQ(lfo.getFadeFrames(), fadeFrames);
  std::vector<float> out(fadeFrames + 100);
  lfo.fill(out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[fadeFrames / 2], 0.5f, 1e-4);
  EXPECT_LT(out[fadeFrames - 1], 1.0f);
  EXPECT_EQ(out[fadeFrames + 50], 1.0f);
}

TEST_F(VoiceLfoTest, NearCentreFadesAreOff) {
  for (double fade : {0.49, 0.51, 0.48, 0.52}) {
    VoiceLfo lfo;
    parkAtOne(lfo);
    lfo.setFade(fade);
    lfo.start();
    EXPECT_EQ(lfo.getFadeFrames(), 0) << fade;
    float v;
    lfo.fill(&v, 1);
    EXPECT_EQ(v, 1.0f) << fade;
  }
  VoiceLfo full;
  full.setFade(0.0);
  full.start();
  EXPECT_EQ(full.getFadeFrames(), 3 * 44100);
}

TEST_F(VoiceLfoTest, RetriggerDecidesWhetherStartResetsThePhase) {
  VoiceLfo first, second;
  second.setRetrigger(0);
  for (VoiceLfo* lfo : {&first, &second}) {
    lfo->setFreeRate(2.0);
    std::vector<float> out(1000);
    lfo->fill(out.data(), 1000);
    lfo->start();
  }
  EXPECT_EQ(first.getPhase(), 0.0);
  EXPECT_GT(second.getPhase(), 0.0);
}

TEST_F(VoiceLfoTest, EveryWaveformStaysInRangeOverManyCycles) {
  for (int w = 0; w < VoiceLfo::kWaveforms; ++w) {
    VoiceLfo lfo;
    lfo.selectWaveform(w);
    EXPECT_EQ(lfo.getWaveform(), w);
    lfo.setFreeRate(37.3);
    std::vector<float> out(10007);
    lfo.fill(out.data(), 10007);
    for (float v : out) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
    }
  }
}

TEST_F(VoiceLfoTest, SteadyRunsFollowThePhase) {
  // Runs of 16 step with the float32 increment, the tail with the float64 one.
  VoiceLfo lfo;
  lfo.selectWaveform(3);
  lfo.setFreeRate(1.0);
  std::vector<float> out(37);
  lfo.fill(out.data(), 37);
  const double inc = 4096.0 / 44100.0;
  const double incFloat = static_cast<float>(inc);
  EXPECT_DOUBLE_EQ(lfo.getPhase(), 32 * incFloat + 5 * inc);
  const auto& ramp = lfoWaveTables().table[3];
  EXPECT_EQ(out[20], ramp[static_cast<int>(20 * incFloat)]);
}

// A second instrument starts while the first one's voices play: its build of the tables must
// leave them as they are, never write them again under the readers.
TEST(ConcurrentLfoWaveTables, AnotherBuildWhileVoicesReadChangesNothing) {
  buildLfoWaveTables();
  const LfoWaveTables* tables = &lfoWaveTables();
  const float before = tables->table[7][1000];
  std::atomic<bool> stop{false};
  std::thread builder([&] {
    while (!stop.load()) buildLfoWaveTables();
  });
  VoiceLfo lfo;
  lfo.selectWaveform(7);
  lfo.setRate(5.0, 0.0, 44100.0);
  lfo.start();
  float block[256];
  for (int i = 0; i < 200; ++i) {
    plat::sys::AudioBlockScope audio;
    lfo.fill(block, 256);
  }
  stop.store(true);
  builder.join();
  EXPECT_EQ(&lfoWaveTables(), tables);
  EXPECT_EQ(tables->table[7][1000], before);
}
