// Samples of three to eight channels: every member of the four multichannel groups against the
// reference on twin voices, and what such a voice writes, sends and measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/render/RenderKernel.h"
#include "tests/engine/render/RenderReference.h"
#include "tests/engine/render/RenderTestRigs.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;
using render_rigs::KernelRig;

namespace render_multichannel_twins {

// ---- Every member of modes 6 to 9 at 3, 4, 6 and 8 channels, and the specials ------------

// A group member, or a special function (by its number) with the zone's mode and rows.
constexpr int32_t kGroup = -1;

struct MemberCase {
  int32_t mode;
  int32_t rows;
  int32_t channels;
  int32_t special = kGroup;
};

void PrintTo(const MemberCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " rows " << c.rows << " channels " << c.channels << " special " << c.special;
}

// Twelve rows over the sources the mono and stereo tables leave out (step envelope, the second
// shaped set, pressure, glide, the last sample through a mod value) and every destination.
constexpr uint8_t kRows[12][3] = {{34, 22, 1}, {2, 23, 5},   {17, 24, 2},  {1, 25, 4},  {11, 26, 7},  {23, 12, 1},
                                  {19, 27, 18}, {13, 28, 3}, {18, 29, 20}, {21, 30, 19}, {16, 31, 5}, {6, 32, 21}};

// The drive keeps members 0 to 2 out of the compact functions; it sounds only where the filter
// is on (mode 6 switches it on mid-note).
void memberZone(Zone* z, const MemberCase& c) {
  switch (c.mode) {
    case 6: z->setDcfBypass(true); break;
    case 7:
      z->filterVendor = 0;
      z->filterDb = 0.2f;
      break;
    case 8:
      z->filterVendor = 0;
      z->filterDb = 0.7f;
      break;
    default: z->filterDb = c.rows % 2 ? 0.7f : 0.2f; break;
  }
  z->filterType = c.rows % 4;
  z->cutoff = 0.45f + 0.02f * float(c.rows);
  z->resonance = 0.6f;
  z->dcfAmount = 0.8f;
  z->setFatness(0.35f, true);
  for (int32_t j = 0; j < c.rows; ++j) z->setRow(j, kRows[j][0], 0.0f, kRows[j][1], 0.0f, kRows[j][2]);
  for (int32_t m = 0; m < 12; ++m) z->modValue[m] = 0.3f + 0.05f * float(m);
  if (c.rows % 3 == 0) z->setSendLevel(1, 0.5f);
}

// The settings that lead a voice start to each special function.
void specialZone(Zone* z, const MemberCase& c) {
  const int32_t s = c.special;
  const bool compact = s == RenderTable::kCompactMultiMode || s == RenderTable::kCompact12dB ||
                       s == RenderTable::kCompact12dBSends || s == RenderTable::kCompactLadder;
  if (s == RenderTable::kCompact12dB || s == RenderTable::kCompact12dBSends || s == RenderTable::kCompactLadder) {
    z->filterVendor = 0;
    z->filterDb = s == RenderTable::kCompactLadder ? 0.7f : 0.2f;
  }
  if (compact) {
    // LFO 1 by a mod value on the cutoff, velocity on the pan.
    z->cutoff = 0.5f;
    z->resonance = 0.6f;
    z->dcfAmount = 0.85f;
    z->filterType = 2;
    z->setRow(0, 1, 0.0f, 22, 0.0f, 1);
    z->setRow(1, 3, 0.0f, 23, 0.0f, 4);
    z->modValue[0] = 0.9f;
    z->modValue[1] = 0.2f;
  }
  if (s == RenderTable::kRaw || s == RenderTable::kRawSends) z->zoneFlags |= Zone::kRawPlay;
  if (s == RenderTable::kRawSends) z->loops[2 * z->loopSet].mode = ZoneLoop::OneShot;
  if (s == RenderTable::kOneRow || s == RenderTable::kOneRowSends) {
    z->setDcfBypass(true);
    z->setRow(0, 3, 0.0f, 22, 0.0f, 18);
    z->modValue[0] = 0.1f;
  }
  if (s == RenderTable::kRawSends || s == RenderTable::kOneRowSends || s == RenderTable::kCompact12dBSends ||
      s == RenderTable::kCompactMultiMode)
    z->setSendLevel(2, 0.5f);
}

// Everything the kernel keeps between frames and calls, equal bit for bit.
void expectSameVoiceState(const SamplerVoice& a, const SamplerVoice& b) {
  ASSERT_EQ(a.state, b.state);
  ASSERT_EQ(a.level, b.level);
  ASSERT_EQ(a.readPosition, b.readPosition);
  ASSERT_EQ(a.streamFrame, b.streamFrame);
  ASSERT_EQ(a.levelLeft, b.levelLeft);
  ASSERT_EQ(a.smoothCoeff, b.smoothCoeff);
  ASSERT_EQ(a.sampleOut, b.sampleOut);
  ASSERT_EQ(a.meterCounter, b.meterCounter);
  ASSERT_EQ(0, std::memcmp(a.fatnessState, b.fatnessState, sizeof a.fatnessState));
  const float sources[][2] = {{a.noiseValue, b.noiseValue},
                              {a.lfo1Value, b.lfo1Value},
                              {a.lfo2Value, b.lfo2Value},
                              {a.env1Value, b.env1Value},
                              {a.ampEnvelopeValue, b.ampEnvelopeValue},
                              {a.stepEnvelopeValue, b.stepEnvelopeValue},
                              {a.pitchModulation, b.pitchModulation},
                              {a.levelModulation, b.levelModulation},
                              {a.levelModulation2, b.levelModulation2},
                              {a.panModulation, b.panModulation},
                              {a.cutoffMod, b.cutoffMod},
                              {a.resonanceMod, b.resonanceMod},
                              {a.attackScaleModulation, b.attackScaleModulation},
                              {a.releaseScaleModulation, b.releaseScaleModulation},
                              {a.svfF, b.svfF},
                              {a.svfQ, b.svfQ},
                              {a.ladderCutoff, b.ladderCutoff},
                              {a.ladderResonance, b.ladderResonance},
                              {a.ladderFeedbackGain, b.ladderFeedbackGain},
                              {a.ladderPole, b.ladderPole},
                              {a.ladderGain, b.ladderGain}};
  for (size_t s = 0; s < std::size(sources); ++s) ASSERT_EQ(sources[s][0], sources[s][1]) << "value " << s;
  ASSERT_EQ(0, std::memcmp(a.modValueSlot, b.modValueSlot, sizeof a.modValueSlot));
  ASSERT_EQ(0, std::memcmp(a.svf, b.svf, sizeof a.svf));
  ASSERT_EQ(0, std::memcmp(a.ladder, b.ladder, sizeof a.ladder));
  for (int32_t f = 0; f < SamplerVoice::kMaxChannels; ++f) {
    const MultiModeFilter &x = a.filters[f], &y = b.filters[f];
    ASSERT_EQ(0, std::memcmp(&x.getState(0), &y.getState(0), sizeof(FilterStateBlock))) << "filter " << f;
    const float values[][2] = {{x.getTargetF(), y.getTargetF()}, {x.getF(), y.getF()},
                               {x.getF2(), y.getF2()},           {x.getD(), y.getD()},
                               {x.getQ(), y.getQ()},             {x.getSmoothing(), y.getSmoothing()},
                               {x.getResonance(), y.getResonance()}};
    for (size_t s = 0; s < std::size(values); ++s) ASSERT_EQ(values[s][0], values[s][1]) << "filter " << f << " value " << s;
    ASSERT_EQ(x.getFlags(), y.getFlags()) << "filter " << f;
  }
}

class RenderMultichannelTwins : public ::testing::TestWithParam<MemberCase> {};

TEST_P(RenderMultichannelTwins, MemberMatchesTheReferenceBitForBit) {
  const MemberCase s = GetParam();
  // Outputs 0..7 for the kernel's voice, 8..15 for its twin; each channel its own tone. Six
  // channels play a short sample, so those voices end within the calls.
  EngineRig rig(64, 16);
  const int32_t frames = s.channels == 6 ? 700 : 3000;
  Zone* kernelZone = rig.addZone(0, 127, frames, s.channels, true);
  Zone* twin = rig.addZone(0, 127, frames, s.channels, true);
  ASSERT_TRUE(kernelZone && twin);
  for (Zone* z : {kernelZone, twin}) {
    if (s.special == kGroup) memberZone(z, s);
    else specialZone(z, s);
    z->output = z == twin ? 8 : 0;
    z->computeRenderFlags();
    if (s.special == kGroup) {
      ASSERT_NE(z->fatnessTable, nullptr);
    }
  }
  ASSERT_EQ(kernelZone->filterMode, s.mode);
  ASSERT_EQ(kernelZone->activeRowCount, s.rows);
  render_rigs::referenceZone = twin;
  rig.engine->suspend();
  rig.engine->setResamplingQuality(s.rows % 4);
  rig.engine->resume();
  rig.engine->setRenderTable(&render_rigs::twinTable());
  rig.bind();
  rig.events({{0xD0, 70, 0, 0}, {0xB0, 1, 90, 0}});
  const int32_t key = 55 + s.rows % 7;
  rig.noteOn(key, 90);
  ASSERT_EQ(rig.playing(), 2);
  auto* a = static_cast<SamplerVoice*>(rig.engine->activeHead);
  auto* b = static_cast<SamplerVoice*>(a->next);
  if (a->zone == twin) std::swap(a, b);
  ASSERT_EQ(a->renderer, s.special == kGroup ? render_rigs::twinTable().group[s.mode][s.rows]
                                             : render_rigs::twinTable().special[s.special]);
  ASSERT_EQ(b->renderer, a->renderer);
  ASSERT_EQ(a->channelCount, s.channels);
  // The ladder of three and more channels starts without feedback.
  for (int32_t c = 0; c < s.channels; ++c) ASSERT_EQ(a->ladder[c].feedback, 0.0f);
  const int32_t calls[] = {1, 20, 32, 33, 256, 20, 33, 1, 256, 256, 32};
  bool heard = false;
  for (size_t c = 0; c < std::size(calls); ++c) {
    // The note-off late: the voices sustain for 650 frames, then end within the release's 5 ms.
    if (c == 9) rig.noteOff(key, 7);
    // Mode 6 reads the bypass at every call: the drive starts on the next one.
    if (c == 3 && s.mode == 6)
      for (Zone* z : {kernelZone, twin}) z->setDcfBypass(false);
    rig.block(calls[c]);
    for (int32_t i = 0; i < calls[c]; ++i) {
      for (int32_t ch = 0; ch < 8; ++ch) {
        ASSERT_EQ(rig.buffers[size_t(ch)][i], rig.buffers[size_t(8 + ch)][i]) << "call " << c << " frame " << i << " channel " << ch;
        if (ch >= s.channels) {
          ASSERT_EQ(rig.buffers[size_t(ch)][i], 0.0f) << "channel " << ch;
        }
      }
      heard = heard || rig.buffers[size_t(s.channels - 1)][i] != 0.0f;
    }
    expectSameVoiceState(*a, *b);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "after call " << c;
      break;
    }
  }
  // The comparison was not between two silences, and both ended (a one-shot plays on past its
  // note-off).
  EXPECT_TRUE(heard);
  if (s.special != RenderTable::kRawSends) {
    EXPECT_EQ(rig.playing(), 0);
  }
  render_rigs::referenceZone = nullptr;
}

std::vector<MemberCase> allMultichannelMembers() {
  std::vector<MemberCase> cases;
  for (const int32_t channels : {3, 4, 6, 8})
    for (int32_t mode = 6; mode <= 9; ++mode)
      for (int32_t rows = 0; rows < RenderTable::kRowCounts; ++rows) cases.push_back({mode, rows, channels});
  // The special functions at six and eight channels (s18's cases cover three and four).
  const MemberCase specials[] = {{9, 0, 0, RenderTable::kRaw},        {9, 0, 0, RenderTable::kRawSends},
                                 {9, 2, 0, RenderTable::kCompactMultiMode}, {7, 2, 0, RenderTable::kCompact12dB},
                                 {7, 2, 0, RenderTable::kCompact12dBSends}, {8, 2, 0, RenderTable::kCompactLadder},
                                 {6, 1, 0, RenderTable::kOneRow},     {6, 1, 0, RenderTable::kOneRowSends}};
  for (const int32_t channels : {6, 8})
    for (MemberCase c : specials) {
      c.channels = channels;
      cases.push_back(c);
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Members, RenderMultichannelTwins, ::testing::ValuesIn(allMultichannelMembers()),
                         [](const auto& info) {
                           const MemberCase& c = info.param;
                           return (c.special == kGroup ? "Mode" + std::to_string(c.mode) + "Rows" + std::to_string(c.rows)
                                                       : "Special" + std::to_string(c.special)) +
                                  "Channels" + std::to_string(c.channels);
                         });

}  // namespace

// ---- What a multichannel voice writes, sends and measures ----------------------------------

namespace render_multichannel_twins {

// The plain member of mode 6 on a sample of `channels` tones, its channels from output 2 on.
struct MultiRig : KernelRig {
  explicit MultiRig(int32_t channels, int32_t frames = 3000) : KernelRig(frames, channels, 8, true) {
    if (!zone) return;
    zone->output = 2;
  }
  // A note at the sample's own rate; null (with a failure) when no voice started.
  SamplerVoice* play() {
    noteOn(60, 127);
    SamplerVoice* v = newest();
    EXPECT_NE(v, nullptr);
    if (v) {
      EXPECT_EQ(v->renderer, render::kernelRenderTable().group[6][0]);
    }
    return v;
  }
  const float* out(int32_t channel) const { return buffers[size_t(2 + channel)].data(); }
};

TEST(RenderMultichannelOutputs, EveryChannelReachesItsOwnOutputAtTheLeftSidesLevel) {
  for (const int32_t channels : {4, 6}) {
    MultiRig rig(channels);
    ASSERT_NE(rig.zone, nullptr);
    // Pan a quarter: the right side's level would be a third of the left's. The drive is set,
    // but the bypassed filter of mode 6 keeps it out.
    rig.zone->pan = 0.25;
    rig.zone->setFatness(0.8f, true);
    ASSERT_NE(rig.zone->fatnessTable, nullptr);
    rig.bind();
    SamplerVoice* v = rig.play();
    ASSERT_NE(v, nullptr);
    std::vector<float> sample(size_t(channels) * 64);
    ASSERT_TRUE(v->readStream(sample.data(), 0, 64));
    rig.block(64);
    ASSERT_GT(v->levelLeft, 0.0f);
    EXPECT_EQ(v->levelLeft, v->blockGainLeft);
    EXPECT_NEAR(v->blockGainLeft, 3.0f * v->blockGainRight, 1e-6f);
    const float ad = -v->antiDenormal;
    for (int32_t c = 0; c < channels; ++c)
      for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(rig.out(c)[i], (sample[size_t(i * channels + c)] + ad) * v->levelLeft) << channels << " " << c << " " << i;
    // Outputs 0 and 1 and those past the last channel stay silent; the channels' are marked.
    for (int32_t o = 0; o < 8; ++o) {
      const bool own = o >= 2 && o < 2 + channels;
      EXPECT_EQ(rig.peak(o, 64) > 0.0f, own) << channels << " output " << o;
      EXPECT_EQ(rig.engine->outputUsed[o] != 0, own) << channels << " output " << o;
    }
  }
}

TEST(RenderMultichannelOutputs, PeakIsTheLargestSignedOutputOfAnyChannelInTheCall) {
  for (const int32_t channels : {4, 6}) {
    MultiRig rig(channels, 20000);
    ASSERT_NE(rig.zone, nullptr);
    SamplerVoice* v = rig.play();
    ASSERT_NE(v, nullptr);
    // Calls of 7 frames: some have their largest magnitude below zero, some their largest
    // value on a channel past the first two; the peak must follow the signed value anyway.
    bool negativeLoudest = false, laterChannel = false;
    for (int32_t call = 0; call < 200; ++call) {
      rig.block(7);
      float loudest = 0.0f, magnitude = 0.0f, firstTwo = 0.0f;
      for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < 7; ++i) {
          const float x = rig.out(c)[i];
          loudest = std::max(loudest, x);
          magnitude = std::max(magnitude, std::fabs(x));
          if (c < 2) firstTwo = std::max(firstTwo, x);
        }
      ASSERT_EQ(v->level, loudest) << channels << " call " << call;
      negativeLoudest = negativeLoudest || magnitude > loudest;
      laterChannel = laterChannel || loudest > firstTwo;
    }
    EXPECT_TRUE(negativeLoudest);
    EXPECT_TRUE(laterChannel);
  }
}

// ---- Reading at the window's end ------------------------------------------------------------

// Window frame k of channel c holds 1000c + k; the frames a reading must not touch are huge.
void rampWindow(SamplerVoice& v, int32_t channels, int32_t first, int32_t last) {
  for (int32_t k = 0; k < SamplerVoice::kBlockFrames + 3; ++k)
    for (int32_t c = 0; c < channels; ++c)
      v.sampleBuffer[k * channels + c] = k >= first && k <= last ? float(1000 * c + k) : 1e6f;
}

TEST(RenderMultichannelReading, FourPointsAt127Point999ReadFrames127To130AndExactly128Refills) {
  MultiRig rig(4);
  ASSERT_NE(rig.zone, nullptr);
  rig.engine->suspend();
  rig.engine->setResamplingQuality(2);
  rig.engine->resume();
  ASSERT_EQ(rig.engine->guardFrames, 3);
  SamplerVoice* v = rig.play();
  ASSERT_NE(v, nullptr);
  rig.block(1);
  const int32_t stream = v->streamFrame;
  // Just below the window's end: no refill, the last four frames of the window.
  rampWindow(*v, 4, 127, 130);
  v->readPosition = 127.999f;
  rig.block(1);
  EXPECT_EQ(v->streamFrame, stream);
  for (int32_t c = 0; c < 4; ++c)
    EXPECT_NEAR(rig.out(c)[0] / v->levelLeft, 1000.0 * c + 127.999, 2e-3) << c;
  // At exactly the end: the refill moves frames 128..130 to the front, and frame 0 plays.
  rampWindow(*v, 4, 128, 130);
  v->readPosition = 128.0f;
  rig.block(1);
  EXPECT_EQ(v->streamFrame, stream + 128);
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(v->sampleBuffer[c], float(1000 * c + 128)) << c;
    EXPECT_NEAR(rig.out(c)[0] / v->levelLeft, 1000.0 * c + 128.0, 2e-3) << c;
  }
  EXPECT_EQ(v->readPosition, 1.0f);
}

// ---- The level's slew and its step -----------------------------------------------------------

TEST(RenderMultichannelLevel, SlewReachesSixTenthsOfAUnitStepAfter1000FramesForEveryChannelAlike) {
  MultiRig rig(4, 40000);
  ASSERT_NE(rig.zone, nullptr);
  SamplerVoice* v = rig.play();
  ASSERT_NE(v, nullptr);
  rig.block(1);
  ASSERT_EQ(v->smoothCoeff, 1.0f / (0.05f * 44100.0f));
  const float target = v->levelLeft;
  ASSERT_GT(target, 0.0f);
  std::vector<float> sample(4 * 6000);
  ASSERT_TRUE(v->readStream(sample.data(), 0, 6000));
  // A unit step below the target, as a change of level between blocks leaves it.
  const float start = target - 1.0f;
  v->levelLeft = start;
  float previous = start;
  int32_t frame = 1, reached = -1;
  while (frame < 6000 && reached < 0) {
    rig.block(250);
    const float ad = -v->antiDenormal;
    for (int32_t i = 0; i < 250; ++i, ++frame) {
      // One level for all four channels, taken from the channel farthest from zero.
      const float* x = &sample[size_t(4 * frame)];
      const int32_t widest = int32_t(std::max_element(x, x + 4, [](float p, float q) { return std::fabs(p) < std::fabs(q); }) - x);
      const float level = rig.out(widest)[i] / (x[widest] + ad);
      for (int32_t c = 0; c < 4; ++c) ASSERT_NEAR(rig.out(c)[i], (x[c] + ad) * level, 1e-6f) << frame << " " << c;
    }
    ASSERT_GE(v->levelLeft, previous);
    ASSERT_LE(v->levelLeft, target);
    previous = v->levelLeft;
    if (frame == 1001) {
      EXPECT_NEAR(v->levelLeft - start, 0.6, 0.05);
    }
    if (v->levelLeft == target) reached = frame;
  }
  EXPECT_GT(reached, 4000);
  EXPECT_LE(reached, 5001);
}

TEST(RenderMultichannelLevel, AJumpOfTwoMovesByATenthAFrameUntilTheCurveTakesOver) {
  MultiRig rig(4, 40000);
  ASSERT_NE(rig.zone, nullptr);
  SamplerVoice* v = rig.play();
  ASSERT_NE(v, nullptr);
  rig.block(1);
  const float target = v->levelLeft;
  v->levelLeft = target - 2.0f;
  // Distances 2.0 .. 1.3 are above 1.2857: eight fixed steps.
  for (int32_t step = 0; step < 8; ++step) {
    const float before = v->levelLeft;
    rig.block(1);
    EXPECT_NEAR(v->levelLeft - before, 0.1f, 1e-6f) << step;
  }
  const float before = v->levelLeft;
  rig.block(1);
  EXPECT_GT(v->levelLeft, before);
  EXPECT_LT(v->levelLeft - before, 0.01f);
}

TEST(RenderMultichannelLevel, ReleaseRefreshSetsTheStepFromWhatRemainsOfTheRelease) {
  struct Case {
    double duration;  // of the sustain point, in tenths of seconds
    double seconds;   // the slew the step spans
  };
  // 0.01 s of release; 1 s, longer than the 0.05 s smoothing; none, which the envelope keeps
  // at its shortest last segment of 5 ms.
  for (const Case& c : {Case{0.001, 0.01}, Case{0.1, 0.05}, Case{0.0, 0.005}}) {
    MultiRig rig(6, 40000);
    ASSERT_NE(rig.zone, nullptr);
    rig.zone->dcaEnvActive = 1;
    for (int32_t p = 2; p < rig.zone->ampEnvelope.getCount(); ++p) rig.zone->ampEnvelope.setDuration(p, p == 2 ? c.duration : 0.0);
    rig.bind();
    SamplerVoice* v = rig.play();
    ASSERT_NE(v, nullptr);
    rig.block(64);
    rig.noteOff(60);
    EXPECT_FLOAT_EQ(v->smoothCoeff, float(1.0 / (0.005 * 44100.0)));
    // The refresh in the next call sets the step whatever it holds.
    v->smoothCoeff = 0.5f;
    rig.block(64);
    EXPECT_FLOAT_EQ(v->smoothCoeff, float(1.0 / (c.seconds * 44100.0))) << c.duration;
  }
}

}  // namespace

// ---- The filters of three and more channels --------------------------------------------------

namespace render_multichannel_twins {

// A four-channel zone of the filter mode through the installed kernel: the drive keeps the
// rowless member from the compact functions.
struct FilterRig : EngineRig {
  FilterRig(int32_t vendor, float db) : EngineRig(16, 8) {
    zone = addZone(0, 127, 20000, 4, true);
    if (!zone) return;
    zone->filterVendor = vendor;
    zone->filterDb = db;
    zone->cutoff = 0.6f;
    zone->resonance = 0.5f;
    zone->setFatness(0.3f, true);
    render::installKernel(*engine);
  }
  SamplerVoice* play(int32_t mode, int32_t rows) {
    zone->computeRenderFlags();
    bind();
    noteOn(60, 127);
    SamplerVoice* v = newest();
    EXPECT_NE(v, nullptr);
    if (v) {
      EXPECT_EQ(v->renderer, render::kernelRenderTable().group[mode][rows]);
    }
    return v;
  }
  Zone* zone = nullptr;
};

TEST(RenderMultichannelFilters, LadderFormsItsCoefficientsOnlyWhenACutoffOrResonanceChanged) {
  FilterRig rig(0, 0.7f);
  ASSERT_NE(rig.zone, nullptr);
  SamplerVoice* v = rig.play(8, 0);
  ASSERT_NE(v, nullptr);
  rig.block(1);
  ASSERT_EQ(v->ladderPole, static_cast<float>(1.0 - 1.4 * double(v->ladderCutoff)));
  // A mark in the pole: a control step that finds the same cutoff and resonance keeps it.
  v->ladderPole = 0.125f;
  rig.block(40);
  EXPECT_EQ(v->meterCounter, 8);
  EXPECT_EQ(v->ladderPole, 0.125f);
  // An edit of the cutoff reaches the coefficients at the next step, 33 frames on.
  v->filterCutoff = v->filterCutoff - 0.05f;
  rig.block(24);
  EXPECT_EQ(v->ladderPole, 0.125f);
  rig.block(1);
  EXPECT_EQ(v->ladderPole, static_cast<float>(1.0 - 1.4 * double(v->ladderCutoff)));
  EXPECT_EQ(v->lastLadderCutoff, v->ladderCutoff);
}

TEST(RenderMultichannelFilters, VendorFiltersTakeTheCutoffEvery33FramesAllAtOnceWithoutGliding) {
  FilterRig rig(1, 0.7f);
  ASSERT_NE(rig.zone, nullptr);
  // LFO 1 at 30 Hz on the cutoff: a new value every frame, which the filters see only at steps.
  rig.zone->lfo1Sync = 0.0f;
  rig.zone->lfo1Frequency = 1.0f;
  rig.zone->setRow(0, 1, 0.0f, 22, 0.0f, 1);
  rig.zone->modValue[0] = 1.0f;
  SamplerVoice* v = rig.play(9, 1);
  ASSERT_NE(v, nullptr);
  std::vector<int32_t> steps;
  float last = 0.0f;
  for (int32_t frame = 0; frame < 120; ++frame) {
    rig.block(1);
    const MultiModeFilter& first = v->filters[0];
    if (frame > 0 && first.getTargetF() != last) steps.push_back(frame);
    last = first.getTargetF();
    for (int32_t c = 0; c < 4; ++c) {
      ASSERT_EQ(v->filters[c].getTargetF(), last) << frame << " " << c;
      ASSERT_EQ(v->filters[c].getF(), last) << frame << " " << c;
    }
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{32, 65, 98}));
  // Four filters, four states: the channels play different tones.
  for (int32_t c = 1; c < 4; ++c)
    EXPECT_NE(std::memcmp(&v->filters[0].getState(0), &v->filters[c].getState(0), sizeof(FilterStateBlock)), 0) << c;
}

}  // namespace

// ---- Channel counts a voice cannot hold ----------------------------------------------------

namespace render_multichannel_twins {

TEST(RenderMultichannelLimits, ASampleOfMoreThanEightChannelsStartsNoVoiceAndTheZoneSaysWhyOnce) {
  EngineRig rig(16, 16);
  Zone* zone = rig.addZone(0, 127, 3000, 10);
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->sampleChannels, 10);
  render::installKernel(*rig.engine);
  rig.bind();
  ASSERT_EQ(rig.instrument.refusals.size(), 1u);
  EXPECT_NE(rig.instrument.refusals[0].find("more than eight channels"), std::string::npos);
  for (int32_t note = 0; note < 3; ++note) {
    rig.noteOn(60 + note, 100);
    rig.block(64);
    EXPECT_EQ(rig.playing(), 0) << note;
    for (int32_t o = 0; o < 16; ++o) ASSERT_EQ(rig.peak(o, 64), 0.0f) << o;
  }
  // Neither the notes nor opening it again repeat the message.
  EXPECT_TRUE(zone->openSample(true));
  EXPECT_EQ(rig.instrument.refusals.size(), 1u);
  // Eight channels play.
  Zone* eight = rig.addZone(0, 127, 3000, 8);
  ASSERT_NE(eight, nullptr);
  zone->startKey = zone->endKey = 0;
  rig.bind();
  rig.noteOn(60, 100);
  rig.block(64);
  EXPECT_EQ(rig.playing(), 1);
  EXPECT_EQ(rig.instrument.refusals.size(), 1u);
}

}  // namespace
