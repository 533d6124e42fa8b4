// The kernel against the reference on twin voices of one note, and its stages on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/RenderKernel.h"
#include "platform/system/FloatMath.h"
#include "tests/engine/render/RenderReference.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;

namespace {

// ---- Stages -----------------------------------------------------------------------------

TEST(RenderStages, InterpolationWeightsAtTheMidpointAndExactFrames) {
  struct Case {
    int32_t quality;
    std::vector<float> weights;  // of q0..q3 at d = 0.5
  };
  const Case cases[] = {{0, {0.5f, 0.5f, 0.0f, 0.0f}},
                        {1, {0.375f, 0.75f, -0.125f, 0.0f}},
                        {2, {0.3125f, 0.9375f, -0.3125f, 0.0625f}}};
  for (const Case& c : cases) {
    for (int32_t j = 0; j < 4; ++j) {
      float q[4] = {};
      q[j] = 1.0f;
      EXPECT_FLOAT_EQ(render::interpolate(q, 1, 0.5f, c.quality, 0.0f), c.weights[size_t(j)])
          << "quality " << c.quality << " point " << j;
      EXPECT_EQ(render::interpolate(q, 1, 0.5f, c.quality, 0.0f),
                render_reference::interpolate(q, 1, 0.5f, c.quality, 0.0f));
    }
    // At d = 0 the frame itself comes back, with only the offset added.
    const float q[4] = {0.25f, -0.5f, 0.75f, 0.125f};
    EXPECT_EQ(render::interpolate(q, 1, 0.0f, c.quality, 1e-9f), 0.25f + 1e-9f) << c.quality;
  }
  // Channels interleaved: the stride picks one channel's frames.
  const float stereo[8] = {1, 9, 2, 9, 3, 9, 4, 9};
  EXPECT_FLOAT_EQ(render::interpolate(stereo, 2, 0.5f, 0, 0.0f), 1.5f);
}

TEST(RenderStages, SlewMovesByATenthFarAwayAndByTheCurveNear) {
  const float r = 1.0f / (0.05f * 44100.0f);
  EXPECT_FLOAT_EQ(render::slew(2.0f, 0.0f, r), 0.1f);
  EXPECT_FLOAT_EQ(render::slew(-2.0f, 0.0f, r), -0.1f);
  EXPECT_EQ(render::slew(0.5f, 0.5f, r), 0.5f);
  // Within one step it lands on the target.
  EXPECT_EQ(render::slew(0.5f + r / 2, 0.5f, r), 0.5f + r / 2);
  float s = 0.0f;
  for (int32_t i = 0; i < 1000; ++i) {
    const float next = render::slew(1.0f, s, r);
    ASSERT_EQ(next, render_reference::slew(1.0f, s, r));
    ASSERT_GT(next, s);
    s = next;
  }
  EXPECT_NEAR(s, 0.6, 0.05);
}

TEST(RenderStages, DriveSettlesAtThreeAndAThirdEighthsOfTheShapedValueAndTakesEntryZeroForNaN) {
  std::vector<float> table(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = 0.001f * float(i);
  render::CallState cs;
  cs.shaper = table.data();
  const float g = 1.0f;
  cs.driveAccumulatorGain = float(0.025 * g);
  cs.driveDryGain = float(1.0 - g);
  cs.driveShapeGain = float((1.0 - g) + 0.5);
  cs.driveWetGain = float(0.5 * g);
  float acc = 0.0f, x = 0.0f, ref = 0.0f;
  for (int32_t i = 0; i < 20000; ++i) {
    x = render::driveSample(0.25f, cs, acc);
    ASSERT_EQ(x, render_reference::drive(0.25f, table.data(), g, ref));
  }
  const float s = table[size_t(floorToInt(float((0.25 + 1.0) * 2046 + 1)))];
  EXPECT_NEAR(x, 3.375 * s, 1e-4);
  float accNaN = 0.0f;
  render::driveSample(std::numeric_limits<float>::quiet_NaN(), cs, accNaN);
  EXPECT_EQ(accNaN, table[0]);
  float accInf = 0.0f;
  render::driveSample(std::numeric_limits<float>::infinity(), cs, accInf);
  EXPECT_EQ(accInf, table[0]);
}

// Each group entry is the instance of its mode's layout and filter with its row count: the
// table is generated, so a slip in the generation shows as a wrong (layout, filter, N).
template <int32_t Mode, int32_t Rows>
constexpr RenderFunction expectedMember() {
  constexpr render::Layout layout = render::layoutOf(Mode);
  if constexpr (layout == render::Layout::Multi) return nullptr;  // not built yet
  else return &render::renderKernel<render::Kind::Group, layout, render::filterOf(Mode), Rows>;
}

template <int32_t Mode, int32_t... Rows>
void expectGroupMembers(const RenderTable& t, std::integer_sequence<int32_t, Rows...>) {
  const RenderFunction expected[] = {expectedMember<Mode, Rows>()...};
  for (int32_t n = 0; n < RenderTable::kRowCounts; ++n)
    EXPECT_EQ(t.group[Mode][n], expected[n]) << "mode " << Mode << " rows " << n;
}

template <int32_t... Modes>
void expectGroups(const RenderTable& t, std::integer_sequence<int32_t, Modes...>) {
  (expectGroupMembers<Modes>(t, std::make_integer_sequence<int32_t, RenderTable::kRowCounts>{}), ...);
}

TEST(RenderStages, TableHoldsEachMemberOfItsModeAndRowCount) {
  const RenderTable& t = render::kernelRenderTable();
  expectGroups(t, std::make_integer_sequence<int32_t, RenderTable::kFilterModes>{});
  for (RenderFunction f : t.special) EXPECT_NE(f, nullptr);
  EXPECT_TRUE(t.handlesRelease);
  EXPECT_EQ(render::layoutOf(10), render::Layout::Stereo);
  EXPECT_EQ(render::filterOf(7), render::Filter::Svf12);
  EXPECT_EQ(render::filterOf(11), render::Filter::MultiMode);
}

// ---- Through the engine -----------------------------------------------------------------

struct KernelRig : EngineRig {
  explicit KernelRig(int32_t frames, int32_t channels = 1) : EngineRig(16, 2) {
    zone = addZone(0, 127, frames, channels);
    if (!zone) return;
    zone->dcfActive = 0;
    zone->renderFlags = 0;
    zone->dcaEnvActive = 0;
    zone->setDcfBypass(true);
    zone->computeFilterMode();
    render::installKernel(*engine);
    bind();
  }
  Zone* zone = nullptr;
};

TEST(RenderKernel, UnitPitchReproducesTheSampleAcrossRefills) {
  KernelRig rig(2000);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  rig.noteOn(60, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  std::vector<float> sample(700);
  ASSERT_TRUE(v->readStream(sample.data(), 0, 700));
  std::vector<float> left;
  for (int32_t c = 0; c < 7; ++c) {
    rig.block(100);
    left.insert(left.end(), rig.buffers[0].begin(), rig.buffers[0].begin() + 100);
  }
  const float gain = v->levelLeft;
  ASSERT_GT(gain, 0.0f);
  // Frames 128, 256, 384 ... come from refills: a wrong copy or offset shows there.
  for (int32_t i = 0; i < 700; ++i) {
    const float ad = (i / 100) % 2 == 0 ? 1e-9f : -1e-9f;
    ASSERT_EQ(left[size_t(i)], (sample[size_t(i)] + ad) * gain) << i;
  }
}

TEST(RenderKernel, VoiceEndsOnTheCallWhoseRefillPassesTheEnd) {
  KernelRig rig(1000);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  rig.noteOn(60, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  int32_t endedOn = -1;
  for (int32_t c = 0; c < 20 && endedOn < 0; ++c) {
    const int32_t before = v->streamFrame;
    // Still playing between calls means the stream has not reported its end.
    ASSERT_FALSE(v->streamAtEnd()) << "call " << c;
    rig.block(100);
    if (rig.playing() == 0) {
      endedOn = c;
      // The call that ended it is one that refilled the window.
      EXPECT_EQ(v->streamFrame, before + 128);
    }
  }
  // The window runs 130 frames ahead of the voice: the end is heard through, then the voice stops
  // within the next refill.
  ASSERT_GE(endedOn, 9);
  EXPECT_LE(endedOn, 11);
}

TEST(RenderKernel, HighPitchNeverReadsPastTheWindow) {
  // Seven octaves up and more: each advance is held at 128 frames (ASan checks the reads).
  KernelRig rig(100000);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  rig.zone->octave = 12;
  rig.bind();
  rig.noteOn(127, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  rig.block(64);
  EXPECT_EQ(v->frameStep, 128.0f);
  EXPECT_EQ(v->streamFrame, 2 + 63 * 128);
}

TEST(RenderKernel, StereoSampleKeepsItsChannelsApartAndMeasuresASignedPeak) {
  KernelRig rig(3000, 2);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  ASSERT_EQ(rig.zone->filterMode, 3);
  rig.noteOn(60, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  std::vector<float> sample(2 * 50);
  ASSERT_TRUE(v->readStream(sample.data(), 0, 50));
  rig.block(50);
  float peak = 0.0f;
  for (int32_t i = 0; i < 50; ++i) {
    const float ad = 1e-9f;
    ASSERT_EQ(rig.buffers[0][size_t(i)], (sample[size_t(2 * i)] + ad) * v->levelLeft);
    ASSERT_EQ(rig.buffers[1][size_t(i)], (sample[size_t(2 * i + 1)] + ad) * v->levelRight);
    peak = std::max({peak, rig.buffers[0][size_t(i)], rig.buffers[1][size_t(i)]});
  }
  EXPECT_EQ(v->level, peak);
}

}  // namespace

namespace {

TEST(RenderKernel, SendsAddTheOutputsTimesTheirLevelsAtTheVoicesOffset) {
  KernelRig rig(3000);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  const float levels[4] = {0.5f, 0.25f, 0.0f, 1.0f};
  std::copy(levels, levels + 4, rig.zone->sendLevels);
  rig.zone->renderFlags = SamplerVoice::kRenderSends;
  rig.bind();
  rig.noteOn(60, 127, 10);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->modFlags & SamplerVoice::kRenderSends);
  rig.block(64);
  const int32_t n = rig.engine->blockSize;
  for (int32_t s = 0; s < 4; ++s) {
    const float* left = rig.engine->auxBuffer(2 * s, false);
    ASSERT_NE(left, nullptr);
    for (int32_t i = 0; i < 64; ++i) {
      ASSERT_EQ(left[i], levels[s] * rig.buffers[0][size_t(i)]) << s << " " << i;
      ASSERT_EQ(left[n + i], levels[s] * rig.buffers[1][size_t(i)]) << s << " " << i;
    }
  }
  // The note starts at frame 10: nothing before it, something after.
  EXPECT_EQ(rig.buffers[0][5], 0.0f);
  EXPECT_NE(rig.buffers[0][40], 0.0f);
}

}  // namespace

// ---- The block entry around the kernel ----------------------------------------------------

namespace {

TEST(RenderBlockEntry, LateStartAndANoteOffSplitTheBlockAndThePeakDescribesTheLastCall) {
  KernelRig rig(5000);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  rig.engine->suspend();
  rig.engine->setSampleRateAndBlockSize(44100.0, 512);
  rig.engine->resume();
  rig.noteOn(60, 127, 100);
  rig.noteOff(60, 300);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  std::vector<float> sample(412);
  ASSERT_TRUE(v->readStream(sample.data(), 0, 412));
  rig.block(512);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(rig.buffers[0][size_t(i)], 0.0f) << i;
  // Calls of 200 and 212 frames: the offset's sign flips between them.
  const float gain = v->levelLeft;
  for (int32_t i = 0; i < 412; ++i) {
    const float ad = i < 200 ? 1e-9f : -1e-9f;
    ASSERT_EQ(rig.buffers[0][size_t(100 + i)], (sample[size_t(i)] + ad) * gain) << i;
  }
  EXPECT_EQ(v->framesRendered, 412);
  float lastPeak = 0.0f, firstPeak = 0.0f;
  for (int32_t i = 100; i < 300; ++i) firstPeak = std::max({firstPeak, rig.buffers[0][size_t(i)], rig.buffers[1][size_t(i)]});
  for (int32_t i = 300; i < 512; ++i) lastPeak = std::max({lastPeak, rig.buffers[0][size_t(i)], rig.buffers[1][size_t(i)]});
  EXPECT_EQ(v->level, lastPeak);
  EXPECT_NE(firstPeak, lastPeak);
}

TEST(RenderBlockEntry, MarksTheOutputsOfTheSamplesChannels) {
  struct Case {
    int32_t channels;
    std::vector<uint8_t> marks;
  };
  const Case cases[] = {{1, {1, 1, 0, 0, 0, 0}}, {4, {1, 1, 1, 1, 0, 0}}};
  for (const Case& c : cases) {
    EngineRig rig(8, 6);
    Zone* zone = rig.addZone(0, 127, 2000, c.channels);
    if (!zone) GTEST_SKIP() << "sox missing";
    render::installKernel(*rig.engine);
    rig.bind();
    rig.noteOn(60, 100);
    ASSERT_EQ(rig.playing(), 1);
    rig.block(32);
    for (size_t o = 0; o < c.marks.size(); ++o)
      EXPECT_EQ(rig.engine->outputUsed[o], c.marks[o]) << c.channels << " channels, output " << o;
  }
}

TEST(RenderBlockEntry, VoiceWithoutItsStreamEndsUntouched) {
  KernelRig rig(3000);
  if (!rig.zone) GTEST_SKIP() << "sox missing";
  rig.noteOn(60, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  rig.block(32);
  const double level = v->level;
  const float ad = v->antiDenormal;
  v->stream->release(v->streamHandle);
  v->streamHandle = nullptr;
  rig.block(32);
  EXPECT_EQ(rig.playing(), 0);
  EXPECT_EQ(v->framesRendered, 32);
  EXPECT_EQ(v->level, level);
  EXPECT_EQ(v->antiDenormal, ad);
  EXPECT_EQ(rig.peak(0, 32), 0.0f);
}

}  // namespace
