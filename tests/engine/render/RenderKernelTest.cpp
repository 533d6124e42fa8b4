// The kernel against the reference on twin voices of one note, and its stages on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/dsp/LfoWaveTables.h"
#include "engine/effects/EffectRack.h"
#include "engine/render/RenderKernel.h"
#include "platform/system/FloatMath.h"
#include "tests/common/TableHash.h"
#include "tests/engine/render/RenderReference.h"
#include "tests/engine/render/RenderTestRigs.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;
using render_rigs::KernelRig;

namespace render_kernel_twins {

// The twin zone plays through the reference, every other through the kernel.
const Zone* referenceZone = nullptr;

template <int32_t Mode>
void twinRender(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  if (v.zone == referenceZone)
    render_reference::renderGroupPlain(v, buses, frames);
  else
    render::kernelRenderTable().group[Mode][0](v, buses, frames);
}

const RenderTable& twinTable() {
  static const RenderTable table = [] {
    RenderTable t;
    t.group[0][0] = twinRender<0>;
    t.group[3][0] = twinRender<3>;
    t.group[6][0] = twinRender<6>;
    return t;
  }();
  return table;
}

int32_t unfilteredMode(int32_t channels) { return channels == 1 ? 0 : (channels == 2 ? 3 : 6); }

struct TwinCase {
  const char* name;
  int32_t channels;
  uint32_t renderFlags;
  int32_t quality;
  float fatness;
  bool filterEnvelope;
  int32_t key;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

// Zone settings that make the plain group member the voice's choice.
void makePlain(Zone* z, const TwinCase& s, int32_t output) {
  z->dcfActive = 0;
  z->activeRowCount = 0;
  z->renderFlags = s.renderFlags;
  z->filterEnvNeeded = s.filterEnvelope ? 1 : 0;
  z->output = output;
  z->glide = 0.0f;
  if (s.fatness > 0.0f) z->setFatness(s.fatness, true);
  // A synced step envelope of four steps, so its values move within the calls.
  z->stepEnvelope.setStepCount(4);
  z->stepEnvelope.setDenominator(16);
  for (int32_t i = 0; i < 4; ++i) *z->stepEnvelope.getLevel(i) = 0.25 * i;
  z->lfo1Sync = 1.0f;
  z->lfo1Frequency = 0.7f;
  // The unfiltered member by hand: the filter's bypass switch, which selects it in use, also
  // turns the drive off, and the drive is part of what is compared here.
  z->filterMode = unfilteredMode(s.channels);
}

class RenderTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(RenderTwins, KernelMatchesTheReferenceBitForBit) {
  const TwinCase s = GetParam();
  // The kernel's voice plays on outputs from 0, its twin on the outputs after them.
  const int32_t twinOutput = std::max(2, s.channels);
  EngineRig rig(64, 2 * twinOutput);
  Zone* kernelZone = rig.addZone(0, 127, 3000, s.channels, true);
  Zone* twin = rig.addZone(0, 127, 3000, s.channels, true);
  ASSERT_TRUE(kernelZone && twin);
  makePlain(kernelZone, s, 0);
  makePlain(twin, s, twinOutput);
  // A drive case without its table would compare two undriven voices.
  if (s.fatness > 0.0f) {
    ASSERT_NE(kernelZone->fatnessTable, nullptr);
  }
  referenceZone = twin;
  rig.instrument.timeInfoTempo = 133.0;
  rig.engine->suspend();
  rig.engine->setSampleRateAndBlockSize(44100.0, 512);
  rig.engine->setResamplingQuality(s.quality);
  rig.engine->resume();
  rig.engine->setRenderTable(&twinTable());
  rig.bind();
  rig.noteOn(s.key, 90);
  ASSERT_EQ(rig.playing(), 2);
  auto* a = static_cast<SamplerVoice*>(rig.engine->activeHead);
  auto* b = static_cast<SamplerVoice*>(a->next);
  if (a->zone == twin) std::swap(a, b);
  ASSERT_EQ(a->renderer, b->renderer);
  ASSERT_NE(a->renderer, nullptr);
  // The first call renders nothing; the note-off falls inside the seventh.
  const int32_t calls[] = {0, 1, 20, 32, 33, 512, 20, 33, 1, 0, 256, 512, 32};
  for (size_t c = 0; c < std::size(calls); ++c) {
    if (c == 6) rig.noteOff(s.key, 7);
    if (calls[c] == 0) rig.emptyCall({a, b});
    else rig.block(calls[c]);
    for (int32_t ch = 0; ch < twinOutput; ++ch)
      for (int32_t i = 0; i < calls[c]; ++i)
        ASSERT_EQ(rig.buffers[size_t(ch)][size_t(i)], rig.buffers[size_t(twinOutput + ch)][size_t(i)])
            << "call " << c << " output " << ch << " frame " << i;
    ASSERT_EQ(a->state, b->state) << "call " << c;
    ASSERT_EQ(a->level, b->level) << "call " << c;
    ASSERT_EQ(a->readPosition, b->readPosition);
    ASSERT_EQ(a->levelLeft, b->levelLeft);
    ASSERT_EQ(a->levelRight, b->levelRight);
    ASSERT_EQ(a->sampleOut, b->sampleOut);
    for (int32_t ch = 0; ch < s.channels; ++ch) ASSERT_EQ(a->fatnessState[ch], b->fatnessState[ch]);
    ASSERT_EQ(a->env1Value, b->env1Value);
    ASSERT_EQ(a->lfo1Value, b->lfo1Value);
    ASSERT_EQ(a->noiseValue, b->noiseValue);
    ASSERT_EQ(a->stepEnvelopeValue, b->stepEnvelopeValue);
  }
  // Something was heard: the comparison was not between two silences.
  EXPECT_GT(a->level, 0.0);
  referenceZone = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Members, RenderTwins,
    ::testing::Values(TwinCase{"MonoPlain", 1, 0, 1, 0.0f, false, 60}, TwinCase{"StereoPlain", 2, 0, 1, 0.0f, false, 60},
                      TwinCase{"MonoSourcesDriveUp", 1, 0x1 | 0x2 | 0x4 | 0x80, 2, 0.6f, true, 67},
                      TwinCase{"StereoSourcesDriveDown", 2, 0x1 | 0x2 | 0x4 | 0x80, 0, 0.9f, true, 50},
                      TwinCase{"MonoPitchQualityThree", 1, 0x8 | 0x1, 3, 0.0f, false, 72},
                      TwinCase{"StereoPitchDrive", 2, 0x8, 1, 0.3f, true, 61},
                      TwinCase{"StereoPitchFourPoints", 2, 0x8 | 0x1, 2, 0.0f, false, 64},
                      TwinCase{"ThreeChannelsPlain", 3, 0, 1, 0.0f, false, 60},
                      TwinCase{"FourChannelsSourcesDrive", 4, 0x1 | 0x2 | 0x4 | 0x80 | 0x8, 2, 0.7f, true, 66},
                      TwinCase{"FourChannelsLinear", 4, 0x80, 0, 0.0f, true, 55}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Stages -----------------------------------------------------------------------------

TEST(RenderStages, InterpolationWeightsAtTheMidpointAndExactFrames) {
  struct Case {
    int32_t quality;
    std::vector<float> weights;  // of q0..q3 at d = 0.5
  };
  // Only quality 2 takes four points; 3, 4 and -1 take three, like 1.
  const Case cases[] = {{0, {0.5f, 0.5f, 0.0f, 0.0f}},
                        {1, {0.375f, 0.75f, -0.125f, 0.0f}},
                        {2, {0.3125f, 0.9375f, -0.3125f, 0.0625f}},
                        {3, {0.375f, 0.75f, -0.125f, 0.0f}},
                        {4, {0.375f, 0.75f, -0.125f, 0.0f}},
                        {-1, {0.375f, 0.75f, -0.125f, 0.0f}}};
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

// The twelve filter modes: mono, stereo and multichannel each unfiltered, with the 12 dB filter
// and with the ladder, then the vendor filter on multichannel, stereo and mono. The table's
// members are generated from these two functions, so a slip in either plays the wrong member.
TEST(RenderStages, EachFilterModeHasItsLayoutAndFilterAndEveryEntryIsFilled) {
  using render::Filter;
  using render::Layout;
  struct Mode {
    Layout layout;
    Filter filter;
  };
  constexpr Mode kModes[RenderTable::kFilterModes] = {
      {Layout::Mono, Filter::None},       {Layout::Mono, Filter::Svf12},        {Layout::Mono, Filter::Ladder},
      {Layout::Stereo, Filter::None},     {Layout::Stereo, Filter::Svf12},      {Layout::Stereo, Filter::Ladder},
      {Layout::Multi, Filter::None},      {Layout::Multi, Filter::Svf12},       {Layout::Multi, Filter::Ladder},
      {Layout::Multi, Filter::MultiMode}, {Layout::Stereo, Filter::MultiMode}, {Layout::Mono, Filter::MultiMode}};
  const RenderTable& t = render::kernelRenderTable();
  for (int32_t m = 0; m < RenderTable::kFilterModes; ++m) {
    EXPECT_EQ(render::layoutOf(m), kModes[m].layout) << "mode " << m;
    EXPECT_EQ(render::filterOf(m), kModes[m].filter) << "mode " << m;
    for (int32_t n = 0; n < RenderTable::kRowCounts; ++n) EXPECT_NE(t.group[m][n], nullptr) << "mode " << m << " rows " << n;
  }
  for (RenderFunction f : t.special) EXPECT_NE(f, nullptr);
  EXPECT_TRUE(t.handlesRelease);
}

// ---- Through the engine -----------------------------------------------------------------

TEST(RenderKernel, UnitPitchReproducesTheSampleAcrossRefillsAtEveryQuality) {
  // Quality -1 keeps two guard frames for its three points; ASan checks the look-ahead reads.
  struct Case {
    int32_t quality;
    int32_t guard;
  };
  for (const Case& c : {Case{-1, 2}, Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{4, 3}}) {
    KernelRig rig(2000);
    ASSERT_NE(rig.zone, nullptr);
    rig.engine->suspend();
    rig.engine->setResamplingQuality(c.quality);
    rig.engine->resume();
    ASSERT_EQ(rig.engine->guardFrames, c.guard);
    rig.noteOn(60, 127);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    // A new voice has no last sample yet for the rows to read.
    EXPECT_EQ(v->sampleOut, 0.0f);
    std::vector<float> sample(700);
    ASSERT_TRUE(v->readStream(sample.data(), 0, 700));
    std::vector<float> left;
    for (int32_t call = 0; call < 7; ++call) {
      rig.block(100);
      left.insert(left.end(), rig.buffers[0].begin(), rig.buffers[0].begin() + 100);
    }
    const float gain = v->levelLeft;
    ASSERT_GT(gain, 0.0f);
    // Frames 128, 256, 384 ... come from refills: a wrong copy or offset shows there. The
    // four-point weight of frame k is 3 x float(1/3) at d = 0, one rounding away from 1.
    const float tolerance = c.quality == 2 ? 1.2e-7f : 0.0f;
    for (int32_t i = 0; i < 700; ++i) {
      const float ad = (i / 100) % 2 == 0 ? 1e-9f : -1e-9f;
      const float expected = (sample[size_t(i)] + ad) * gain;
      ASSERT_LE(std::fabs(left[size_t(i)] - expected), tolerance * std::fabs(expected))
          << "quality " << c.quality << " frame " << i << ": " << left[size_t(i)] << " for " << expected;
    }
  }
}

TEST(RenderKernel, NonFiniteStepsAdvanceOneFrame) {
  for (const uint32_t flags : {0u, uint32_t(render::kModPitch)}) {
    KernelRig rig(2000);
    ASSERT_NE(rig.zone, nullptr);
    rig.zone->renderFlags = flags;
    rig.bind();
    rig.noteOn(60, 127);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    rig.zone->rateRatio = std::numeric_limits<double>::quiet_NaN();
    rig.block(50);
    EXPECT_EQ(v->frameStep, 1.0f) << flags;
    EXPECT_EQ(v->readPosition, 50.0f) << flags;
  }
}

TEST(RenderKernel, VoiceKeepsTheChannelCountItStartedWith) {
  // The sample reopened with more channels mid-note: the voice reads and marks its own four.
  KernelRig rig(3000, 4, 8, true);
  Zone* zone = rig.zone;
  ASSERT_NE(zone, nullptr);
  rig.noteOn(60, 100);
  rig.block(16);
  zone->sampleChannels = 8;
  rig.block(64);
  ASSERT_EQ(rig.playing(), 1);
  for (int32_t o = 0; o < 8; ++o) {
    EXPECT_EQ(rig.peak(o, 64) > 0.0f, o < 4) << o;
    EXPECT_EQ(rig.engine->outputUsed[o], o < 4 ? 1 : 0) << o;
  }
  zone->sampleChannels = 4;
}

// The scratch rows hold one block, so a longer call would write past them: it plays nothing and
// leaves the voice to the next call, in every build.
TEST(RenderKernel, CallLongerThanTheBlockIsRefused) {
  KernelRig rig(3000);
  ASSERT_NE(rig.zone, nullptr);
  rig.noteOn(60, 127);
  rig.block(64);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  const float position = v->readPosition;
  const int32_t streamFrame = v->streamFrame;
  const int32_t frames = rig.engine->blockSize + 1;
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  float* buses[8] = {left.data(), right.data()};
  {
    plat::sys::AudioBlockScope scope;
    ScopedDenormalGuard denormals;
    render::kernelRenderTable().group[0][0](*v, buses, frames);
  }
  for (int32_t i = 0; i < frames; ++i) ASSERT_EQ(left[size_t(i)] + right[size_t(i)], 0.0f) << i;
  EXPECT_EQ(v->readPosition, position);
  EXPECT_EQ(v->streamFrame, streamFrame);
  EXPECT_EQ(v->state, VoiceBase::kPlaying);
  rig.block(64);
  EXPECT_GT(rig.peak(0, 64), 0.0f);
  EXPECT_NE(v->readPosition, position);
}

TEST(RenderKernel, VoiceEndsOnTheCallWhoseRefillPassesTheEnd) {
  KernelRig rig(1000);
  ASSERT_NE(rig.zone, nullptr);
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
  ASSERT_NE(rig.zone, nullptr);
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
  ASSERT_NE(rig.zone, nullptr);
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

namespace render_kernel_twins {

TEST(RenderKernel, SendsAddTheFirstTwoChannelsTimesTheirLevelsAtTheVoicesOffset) {
  for (const int32_t channels : {1, 4, 6}) {
    KernelRig rig(3000, channels, 8, true);
    Zone* zone = rig.zone;
    ASSERT_NE(zone, nullptr);
    const float levels[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    std::copy(levels, levels + 4, zone->sendLevels);
    zone->renderFlags = SamplerVoice::kRenderSends;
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
        ASSERT_EQ(left[i], levels[s] * rig.buffers[0][size_t(i)]) << channels << " " << s << " " << i;
        ASSERT_EQ(left[n + i], levels[s] * rig.buffers[1][size_t(i)]) << channels << " " << s << " " << i;
      }
    }
    // The note starts at frame 10: nothing before it, something after, on every channel.
    EXPECT_EQ(rig.buffers[0][5], 0.0f);
    for (int32_t c = 0; c < channels; ++c) EXPECT_GT(rig.peak(c, 64), 0.0f) << c;
  }
}

}  // namespace

// ---- The block entry around the kernel ----------------------------------------------------

namespace render_kernel_twins {

TEST(RenderBlockEntry, LateStartAndANoteOffSplitTheBlockAndThePeakDescribesTheLastCall) {
  KernelRig rig(5000);
  ASSERT_NE(rig.zone, nullptr);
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
  const Case cases[] = {{1, {1, 1, 0, 0, 0, 0}}, {3, {1, 1, 1, 0, 0, 0}}, {4, {1, 1, 1, 1, 0, 0}}};
  for (const Case& c : cases) {
    KernelRig rig(2000, c.channels, 6);
    ASSERT_NE(rig.zone, nullptr);
    rig.noteOn(60, 100);
    ASSERT_EQ(rig.playing(), 1);
    rig.block(32);
    ASSERT_EQ(rig.playing(), 1) << "no member for " << c.channels << " channels";
    // The marks are the outputs that received the voice.
    for (size_t o = 0; o < c.marks.size(); ++o) {
      EXPECT_EQ(rig.engine->outputUsed[o], c.marks[o]) << c.channels << " channels, output " << o;
      EXPECT_EQ(rig.peak(int32_t(o), 32) > 0.0f, c.marks[o] == 1) << c.channels << " channels, output " << o;
    }
  }
}

TEST(RenderBlockEntry, AVoiceOnItsPartsBusMarksTheFirstTwoOutputsWhateverItsChannels) {
  KernelRig rig(3000, 4, 6);
  ASSERT_NE(rig.zone, nullptr);
  rig.instrument.effectsOn = true;
  EffectRack* insert = rig.program->getEffectRack(true, true);
  ASSERT_NE(insert, nullptr);
  ASSERT_NE(rig.program->getSendRack(true), nullptr);
  // Mixing to the global effects routes the part through its rack, so its voices play on the
  // part's own pair of buffers.
  rig.zone->output = -1;
  insert->setSendLevel(1, 0.5f);
  rig.bind();
  rig.noteOn(60);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->outLeft, nullptr);
  std::fill(std::begin(rig.engine->outputUsed), std::end(rig.engine->outputUsed), uint8_t(0));
  float* outs[8] = {};
  for (size_t o = 0; o < 6; ++o) outs[o] = rig.buffers[o].data();
  {
    plat::sys::AudioBlockScope block;
    v->render(nullptr, outs, 16, 0);
  }
  for (int32_t o = 0; o < 6; ++o) EXPECT_EQ(rig.engine->outputUsed[o], o < 2 ? 1 : 0) << o;
  // All four channels went to the part's pair, none to the outputs.
  EXPECT_GT(*std::max_element(v->outLeft, v->outLeft + 16), 0.0f);
  EXPECT_EQ(rig.peak(2, 16), 0.0f);
}

TEST(RenderBlockEntry, VoiceWithoutItsStreamEndsUntouched) {
  KernelRig rig(3000);
  ASSERT_NE(rig.zone, nullptr);
  rig.noteOn(60, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  rig.block(32);
  const double level = v->level;
  const float ad = v->antiDenormal;
  EXPECT_EQ(rig.instrument.channelActivity, 1u);
  rig.instrument.channelActivity = 0;
  v->stream->release(v->streamHandle);
  v->streamHandle = nullptr;
  rig.block(32);
  EXPECT_EQ(rig.playing(), 0);
  EXPECT_EQ(rig.instrument.channelActivity, 0u);
  EXPECT_EQ(v->framesRendered, 32);
  EXPECT_EQ(v->level, level);
  EXPECT_EQ(v->antiDenormal, ad);
  EXPECT_EQ(rig.peak(0, 32), 0.0f);
}

}  // namespace

// ---- Sources, tempo, release slew ----------------------------------------------------------

namespace render_kernel_twins {

TEST(RenderSources, SyncedSourcesAndEnvelopesTakeTheInstrumentsTempo) {
  struct Case {
    bool keepGlobal;
    double host;
    double global;
    double expected;
  };
  const Case cases[] = {{false, 140.0, 90.0, 140.0},
                        {false, 0.0, 90.0, 90.0},
                        {true, 140.0, 75.0, 75.0},
                        {false, std::numeric_limits<double>::quiet_NaN(), 60.0, 60.0}};
  for (const Case& c : cases) {
    KernelRig rig(20000);
    ASSERT_NE(rig.zone, nullptr);
    Zone& z = *rig.zone;
    z.renderFlags = render::kModStepEnvelope | render::kModLfo1;
    z.lfo1Sync = 1.0f;
    z.dcaEnvActive = 1;
    z.filterEnvNeeded = 1;
    z.stepEnvelope.setStepCount(4);
    z.stepEnvelope.setSync(true);
    z.stepEnvelope.setDenominator(16);
    for (int32_t i = 0; i < 4; ++i) *z.stepEnvelope.getLevel(i) = 0.2 * (i + 1);
    rig.bind();
    rig.instrument.keepGlobalTempo = c.keepGlobal;
    rig.instrument.timeInfoTempo = c.host;
    rig.instrument.ownTempo = c.global;
    rig.noteOn(60, 127);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tempo(), c.expected);
    // What a step generator of the zone's steps gives at that tempo, from its start.
    StepEnvelopeGenerator oracle(&z.stepEnvelope, 44100.0, c.expected);
    std::vector<float> steps(3 * 256);
    oracle.process(steps.data(), int32_t(steps.size()));
    for (int32_t call = 0; call < 3; ++call) {
      rig.block(256);
      ASSERT_EQ(v->stepEnvelopeValue, steps[size_t(256 * call + 255)]) << c.expected << " call " << call;
    }
    EXPECT_DOUBLE_EQ(v->stepEnvelope.getCycleLength(), 44100.0 / (c.expected / 60.0) * 4.0 / 16.0 * 4.0);
    EXPECT_EQ(v->ampEnvelope.tempo, c.expected);
    EXPECT_EQ(v->filterEnvelope.tempo, c.expected);
  }
}

TEST(RenderSources, DeferredReleaseSlewsOverTheShorterOfTheReleaseAndTheSmoothingTime) {
  struct Case {
    double releaseDuration;  // of the sustain point, in tenths of seconds
    double slewSeconds;
  };
  const Case cases[] = {{0.002, 0.02}, {0.2, 0.05}};
  for (const Case& c : cases) {
    KernelRig rig(40000);
    ASSERT_NE(rig.zone, nullptr);
    rig.zone->dcaEnvActive = 1;
    rig.zone->ampEnvelope.setDuration(2, c.releaseDuration);
    rig.bind();
    rig.noteOn(60, 127);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    rig.block(64);
    rig.noteOff(60);
    // The note-off alone asks for the short slew of a release without envelope.
    EXPECT_FLOAT_EQ(v->smoothCoeff, float(1.0 / (0.005 * 44100.0)));
    rig.block(64);
    EXPECT_FLOAT_EQ(v->smoothCoeff, float(1.0 / (c.slewSeconds * 44100.0))) << c.releaseDuration;
  }
}

// ---- Stages through the engine --------------------------------------------------------------

TEST(RenderKernel, PositionOfExactly128RefillsFirstAndOneBelowDoesNot) {
  KernelRig rig(3000);
  ASSERT_NE(rig.zone, nullptr);
  for (const float start : {128.0f, std::nextafter(128.0f, 0.0f)}) {
    rig.noteOn(60, 127);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    std::vector<float> sample(200);
    ASSERT_TRUE(v->readStream(sample.data(), 0, 200));
    const int32_t before = v->streamFrame;
    v->readPosition = start;
    rig.block(1);
    if (start == 128.0f) {
      EXPECT_EQ(v->streamFrame, before + 128);
      // Buffer index 0 now holds stream frame 128: d is 0, the value exact.
      EXPECT_EQ(rig.buffers[0][0], (sample[128] + v->antiDenormal * -1.0f) * v->levelLeft);
    } else {
      EXPECT_EQ(v->streamFrame, before);
    }
    rig.noteOff(60);
    rig.engine->stopAllVoices();
  }
}

TEST(RenderKernel, ZonePanSharesTheLevelLinearly) {
  struct Case {
    float pan;
    float leftOverRight;  // < 0: the right side is silent
  };
  for (const Case& c : {Case{0.25f, 3.0f}, Case{0.5f, 1.0f}, Case{0.0f, -1.0f}}) {
    KernelRig rig(3000);
    ASSERT_NE(rig.zone, nullptr);
    rig.zone->pan = c.pan;
    rig.noteOn(60, 127);
    rig.block(64);
    for (int32_t i = 10; i < 64; ++i) {
      if (c.leftOverRight < 0.0f) {
        ASSERT_EQ(rig.buffers[1][size_t(i)], 0.0f) << i;
        ASSERT_NE(rig.buffers[0][size_t(i)], 0.0f) << i;
      } else {
        ASSERT_NEAR(rig.buffers[0][size_t(i)], c.leftOverRight * rig.buffers[1][size_t(i)], 1e-6) << c.pan << " " << i;
      }
    }
  }
}

TEST(RenderKernel, PeakIsSignedAndTakenOnEveryFrameOfAShortCall) {
  // A 20-frame call at the start of the sine: all its outputs have the sign of the level.
  for (const float gain : {1.0f, -1.0f}) {
    KernelRig rig(3000);
    ASSERT_NE(rig.zone, nullptr);
    rig.zone->outputGain = gain;
    rig.noteOn(60, 127);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    rig.block(20);
    const float loudest = *std::max_element(rig.buffers[0].begin(), rig.buffers[0].begin() + 20);
    if (gain > 0.0f) {
      EXPECT_GT(loudest, 0.0f);
      EXPECT_EQ(v->level, loudest);
    } else {
      EXPECT_LT(rig.buffers[0][10], 0.0f);
      EXPECT_EQ(v->level, 0.0);
    }
  }
}

}  // namespace

namespace render_kernel_twins {

// What the MXCSR held inside a render call.
uint32_t renderCsr = 0;
void csrRender(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  renderCsr = _mm_getcsr();
  render::kernelRenderTable().group[0][0](v, buses, frames);
}

// However many voices sound, the host is asked for the tempo and the master volume once a block
// and hears of each sounding channel once; a voice rendered outside a block asks it itself.
TEST(RenderBlockEntry, TheHostIsAskedOnceABlockNotOnceAVoice) {
  KernelRig rig(3000);
  ASSERT_NE(rig.zone, nullptr);
  rig.engine->bindPart(3, rig.program, true);
  rig.events({{0x90, 60, 100, 0}, {0x90, 64, 100, 0}, {0x93, 67, 100, 0}, {0x93, 70, 100, 0}});
  ASSERT_EQ(rig.playing(), 4);
  rig.block(32);
  rig.instrument.tempoReads = rig.instrument.masterVolumeReads = rig.instrument.soundingReports = 0;
  rig.instrument.channelActivity = 0;
  rig.block(32);
  EXPECT_EQ(rig.instrument.tempoReads, 1);
  EXPECT_EQ(rig.instrument.masterVolumeReads, 1);
  EXPECT_EQ(rig.instrument.soundingReports, 2);
  EXPECT_EQ(rig.instrument.channelActivity, 1u | (1u << 3));
  rig.instrument.masterVolumeReads = rig.instrument.soundingReports = 0;
  rig.emptyCall({rig.newest()});
  EXPECT_EQ(rig.instrument.masterVolumeReads, 1);
  EXPECT_EQ(rig.instrument.soundingReports, 1);
}

// A call takes the results of the last one only while their inputs are the same: each input of
// the level product and the pitch, changed between blocks, reaches the next block's targets.
TEST(RenderBlockEntry, ACallRecomputesItsTargetsWhenAnInputChanged) {
  struct Case {
    const char* what;
    void (*change)(KernelRig&, SamplerVoice&);
    float left, right;  // factors on the block gains
  };
  const Case cases[] = {
      {"master volume", [](KernelRig& r, SamplerVoice&) { r.instrument.masterLevel = 0.5; }, 0.5f, 0.5f},
      {"zone output gain", [](KernelRig& r, SamplerVoice&) { r.zone->outputGain = 0.5f; }, 0.5f, 0.5f},
      {"voice zone gain", [](KernelRig&, SamplerVoice& v) { v.zoneGain = 0.5f * v.zoneGain; }, 0.5f, 0.5f},
      {"level scale", [](KernelRig&, SamplerVoice& v) { v.levelScale = 0.5f * v.levelScale; }, 0.5f, 0.5f},
      {"left filter gain", [](KernelRig&, SamplerVoice& v) { v.filterGainLeft = 0.5f * v.filterGainLeft; }, 0.5f, 1.0f},
      {"right filter gain", [](KernelRig&, SamplerVoice& v) { v.filterGainRight = 0.25f * v.filterGainRight; }, 1.0f,
       0.25f},
      {"master pitch", [](KernelRig& r, SamplerVoice&) { r.engine->masterPitch = 0.75; }, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KernelRig rig(20000);
    ASSERT_NE(rig.zone, nullptr);
    rig.noteOn(60, 100);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    rig.block(32);
    rig.block(32);
    const float left = v->blockGainLeft, right = v->blockGainRight, step = v->frameStep;
    ASSERT_GT(left, 0.0f);
    ASSERT_GT(right, 0.0f);
    c.change(rig, *v);
    rig.block(32);
    EXPECT_EQ(v->blockGainLeft, c.left * left);
    EXPECT_EQ(v->blockGainRight, c.right * right);
    const float ratio = static_cast<float>(double(SamplerEngine::pitchToRatio(v->basePitch)) * double(v->rateScale));
    EXPECT_EQ(v->frameStep, std::min(ratio, 128.0f));
    if (c.left == 1.0f && c.right == 1.0f) {
      EXPECT_NE(v->frameStep, step);
    }
  }
}

TEST(RenderBlockEntry, MarksItsMidiChannelAndRendersWithDenormalsFlushed) {
  KernelRig rig(3000);
  ASSERT_NE(rig.zone, nullptr);
  RenderTable table;
  table.group[0][0] = csrRender;
  rig.engine->setRenderTable(&table);
  rig.engine->bindPart(3, rig.program, true);
  rig.events({{0x93, 60, 100, 0}});
  ASSERT_EQ(rig.playing(), 1);
  const uint32_t outside = _mm_getcsr();
  constexpr uint32_t flushing = ScopedDenormalGuard::kFlushToZero | ScopedDenormalGuard::kDenormalsAreZero;
  ASSERT_NE(outside & flushing, flushing) << "the test thread already flushes";
  rig.block(32);
  EXPECT_EQ(rig.instrument.channelActivity, 1u << 3);
  EXPECT_EQ(renderCsr & flushing, flushing);
  EXPECT_EQ(_mm_getcsr(), outside);
}

}  // namespace

namespace render_kernel_twins {

using testing_support::hashOf;

TEST(RenderTables, TheShaperAndWaveTablesTheKernelReadsAreUnchanged) {
  EngineRig rig(4, 2);
  Zone* zone = rig.manager.allocateZone(rig.program);
  ASSERT_NE(zone, nullptr);
  // The tree owns the zone from here.
  rig.program->addZone(zone);
  zone->setFatness(1.0f, true);
  ASSERT_NE(zone->fatnessTable, nullptr);
  EXPECT_EQ(hashOf(zone->fatnessTable, 4096), 17266616877987787008ull);
  zone->setFatness(0.37f, true);
  EXPECT_EQ(hashOf(zone->fatnessTable, 4096), 2111887864652774067ull);
  buildLfoWaveTables();
  const LfoWaveTables& waves = lfoWaveTables();
  EXPECT_EQ(hashOf(&waves.table[0][0], size_t(LfoWaveTables::kCount) * LfoWaveTables::kLength), 9480941778445465674ull);
}

}  // namespace
