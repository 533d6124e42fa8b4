// Rows, filters and the special functions: the kernel against the reference on twin voices,
// the filter stages on impulses and sines, and which function a voice start picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RenderKernel.h"
#include "tests/engine/render/RenderReference.h"
#include "tests/engine/render/RenderTestRigs.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;
using render_rigs::referenceZone;
using render_rigs::twinTable;
using render_reference::FilterStage;
using render_reference::Frame;
using render_reference::Renderer;
using render_reference::Sends;

namespace render_modulation_twins {

// What a case expects a voice start to pick: a special, or the group of the zone's filter mode.
constexpr int32_t kGroup = -1;

struct TwinCase {
  std::string name;
  int32_t channels;
  int32_t key;
  int32_t expected;
  void (*setUp)(Zone*);
  int32_t quality = 1;
  // The amplitude envelope holds its sustain level before the note-off.
  bool sustains = false;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

// ---- Zone settings of the cases ----

void defaultZone(Zone*) {}
void darkMultiMode(Zone* z) {
  z->cutoff = 0.45f;
  z->resonance = 0.6f;
  z->dcfAmount = 0.85f;
  z->filterDb = 0.7f;
  z->filterType = 0;
}
void rowsOnMultiMode(Zone* z) {
  darkMultiMode(z);
  z->filterType = 2;
  // LFO 1 by a mod value on the cutoff; velocity on the pan.
  z->setRow(0, 1, 0.0f, 22, 0.0f, 1);
  z->setRow(1, 3, 0.0f, 23, 0.0f, 4);
  z->modValue[0] = 0.9f;
  z->modValue[1] = 0.2f;
}
void svf(Zone* z) {
  z->filterVendor = 0;
  z->filterDb = 0.2f;
  z->cutoff = 0.5f;
  z->resonance = 0.5f;
  z->dcfAmount = 0.7f;
  z->filterType = 1;
  z->setRow(0, 13, 0.0f, 24, 0.0f, 2);
  z->modValue[2] = 0.6f;
}
void svfSends(Zone* z) {
  svf(z);
  z->filterType = 3;
  z->setSendLevel(0, 0.5f);
  z->setSendLevel(3, 0.25f);
}
// Vendor "Off" at 24 dB runs the state-variable filter everywhere, renderer and set-up alike.
void vendorOff(Zone* z) {
  svf(z);
  z->filterVendor = 2;
  z->filterDb = 0.8f;
}
void ladder(Zone* z) {
  z->filterVendor = 0;
  z->filterDb = 0.7f;
  z->cutoff = 0.55f;
  z->resonance = 0.95f;
  z->dcfAmount = 0.9f;
  // The sample itself on the resonance, through a mod value amount.
  z->setRow(0, 11, 0.0f, 22, 0.0f, 2);
  z->modValue[0] = 0.8f;
}
// Noise keeps these from the compact functions: the group of the filter mode plays them.
void groupMultiMode(Zone* z) {
  rowsOnMultiMode(z);
  z->setRow(2, 17, 0.0f, 25, 0.0f, 1);
  z->modValue[3] = 0.6f;
  z->setRow(3, 2, 0.0f, 26, 0.0f, 5);
  z->modValue[4] = 0.7f;
}
void groupLadder(Zone* z) {
  ladder(z);
  z->setFatness(0.4f, true);
  z->setRow(1, 1, 0.0f, 23, 0.0f, 1);
  z->setRow(2, 14, 0.0f, 27, 0.0f, 3);
  z->setRow(3, 22, 0.0f, 13, 0.0f, 5);
  z->modValue[1] = 0.95f;
  z->modValue[5] = 0.3f;
}
void groupSvf(Zone* z) {
  svf(z);
  z->setRow(1, 17, 0.0f, 23, 0.0f, 1);
  z->modValue[1] = 0.7f;
}
void raw(Zone* z) { z->zoneFlags |= Zone::kRawPlay; }
void rawOneShot(Zone* z) {
  raw(z);
  z->loops[2 * z->loopSet].mode = ZoneLoop::OneShot;
}
void rawOneShotSends(Zone* z) {
  rawOneShot(z);
  z->setSendLevel(2, 0.5f);
}
void oneRow(Zone* z) {
  z->setDcfBypass(true);
  z->setRow(0, 3, 0.0f, 22, 0.0f, 18);
  z->modValue[0] = 0.1f;
}
void oneRowSends(Zone* z) {
  oneRow(z);
  z->setSendLevel(1, 0.75f);
}

// The case's zone with an attack of 1 ms: the envelope sustains from the second call on.
template <void (*SetUp)(Zone*)>
void sustained(Zone* z) {
  SetUp(z);
  z->dcaEnvActive = 1;
  z->ampEnvelope.setDuration(1, 0.0001);
}

class RenderModulationTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(RenderModulationTwins, KernelMatchesTheReferenceBitForBit) {
  const TwinCase s = GetParam();
  // Outputs 0..3 for the kernel's voice, 4..7 for its twin; each channel its own tone.
  EngineRig rig(64, 8);
  Zone* kernelZone = rig.addZone(0, 127, 3000, s.channels, true);
  Zone* twin = rig.addZone(0, 127, 3000, s.channels, true);
  ASSERT_TRUE(kernelZone && twin);
  for (Zone* z : {kernelZone, twin}) {
    s.setUp(z);
    z->output = z == twin ? 4 : 0;
    z->computeRenderFlags();
    // A drive case without its table would compare two undriven voices.
    if (z->fatness > 0.001f) {
      ASSERT_NE(z->fatnessTable, nullptr);
    }
  }
  referenceZone = twin;
  rig.engine->suspend();
  rig.engine->setResamplingQuality(s.quality);
  rig.engine->resume();
  rig.engine->setRenderTable(&twinTable());
  rig.bind();
  // The wheel a quarter up: only raw and one-row voices hear it.
  rig.events({{0xE0, 0, 80, 0}});
  rig.noteOn(s.key, 90);
  ASSERT_EQ(rig.playing(), 2);
  auto* a = static_cast<SamplerVoice*>(rig.engine->activeHead);
  auto* b = static_cast<SamplerVoice*>(a->next);
  if (a->zone == twin) std::swap(a, b);
  ASSERT_EQ(a->renderer, b->renderer);
  // The wheel reached the voices (raw and one-row voices bend with it).
  ASSERT_NE(a->pitchBend, 0.0);
  const RenderFunction expected = s.expected == kGroup
                                      ? twinTable().group[kernelZone->filterMode][kernelZone->activeRowCount]
                                      : twinTable().special[s.expected];
  ASSERT_EQ(a->renderer, expected) << "mode " << kernelZone->filterMode << " rows " << kernelZone->activeRowCount;
  const int32_t calls[] = {1, 20, 32, 33, 256, 20, 33, 1, 256, 256, 32};
  bool heard = false;
  for (size_t c = 0; c < std::size(calls); ++c) {
    if (c == 5) rig.noteOff(s.key, 7);
    if (c == 4 && s.sustains) {
      ASSERT_EQ(a->ampEnvelope.getState(), MultiPointEnvelopeGenerator::Sustaining);
    }
    rig.block(calls[c]);
    for (int32_t i = 0; i < calls[c]; ++i) {
      for (int32_t ch = 0; ch < std::max(2, s.channels); ++ch)
        ASSERT_EQ(rig.buffers[size_t(ch)][i], rig.buffers[size_t(4 + ch)][i]) << "call " << c << " frame " << i << " channel " << ch;
      heard = heard || rig.buffers[0][i] != 0.0f;
    }
    ASSERT_EQ(a->state, b->state) << "call " << c;
    ASSERT_EQ(a->level, b->level) << "call " << c;
    ASSERT_EQ(a->readPosition, b->readPosition);
    ASSERT_EQ(a->levelLeft, b->levelLeft);
    ASSERT_EQ(a->levelRight, b->levelRight);
    ASSERT_EQ(a->smoothCoeff, b->smoothCoeff);
    ASSERT_EQ(a->sampleOut, b->sampleOut);
    ASSERT_EQ(a->meterCounter, b->meterCounter);
    ASSERT_EQ(a->fatnessState[0], b->fatnessState[0]);
    ASSERT_EQ(a->env1Value, b->env1Value);
    ASSERT_EQ(a->lfo1Value, b->lfo1Value);
    ASSERT_EQ(a->cutoffMod, b->cutoffMod);
    ASSERT_EQ(a->resonanceMod, b->resonanceMod);
    ASSERT_EQ(a->panModulation, b->panModulation);
    ASSERT_EQ(0, std::memcmp(a->modValueSlot, b->modValueSlot, sizeof a->modValueSlot));
    ASSERT_EQ(0, std::memcmp(a->svf, b->svf, sizeof a->svf));
    ASSERT_EQ(0, std::memcmp(a->ladder, b->ladder, sizeof a->ladder));
    for (int32_t f = 0; f < SamplerVoice::kMaxChannels; ++f)
      for (int32_t ch = 0; ch < 2; ++ch)
        ASSERT_EQ(0, std::memcmp(&a->filters[f].getState(ch), &b->filters[f].getState(ch), sizeof(FilterStateBlock)));
  }
  // The comparison was not between two silences.
  EXPECT_TRUE(heard);
  referenceZone = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Filtered, RenderModulationTwins,
    ::testing::Values(
        TwinCase{"DefaultMonoUnitPitch", 1, 60, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"DefaultMonoFifthUp", 1, 67, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"DefaultMonoFifthDown", 1, 53, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"DefaultStereoUnitPitch", 2, 60, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"DefaultStereoFifthUp", 2, 67, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"DefaultStereoFifthDown", 2, 53, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"MultiModeSteepWithEnvelope", 2, 64, RenderTable::kCompactMultiMode, darkMultiMode},
        TwinCase{"MultiModeTwoRows", 1, 62, RenderTable::kCompactMultiMode, rowsOnMultiMode, 2},
        TwinCase{"TwelveDbHighPass", 1, 60, RenderTable::kCompact12dB, svf},
        TwinCase{"TwelveDbNotchSends", 2, 58, RenderTable::kCompact12dBSends, svfSends},
        TwinCase{"VendorOffAt24dB", 1, 66, RenderTable::kCompact12dB, vendorOff},
        TwinCase{"LadderMono", 1, 60, RenderTable::kCompactLadder, ladder},
        TwinCase{"LadderStereo", 2, 55, RenderTable::kCompactLadder, ladder, 0},
        TwinCase{"GroupMultiModeMono", 1, 63, kGroup, groupMultiMode},
        TwinCase{"GroupMultiModeStereo", 2, 57, kGroup, groupMultiMode, 2},
        TwinCase{"GroupLadderDrive", 1, 61, kGroup, groupLadder},
        TwinCase{"GroupLadderStereo", 2, 65, kGroup, groupLadder, 3},
        TwinCase{"GroupSvfStereo", 2, 59, kGroup, groupSvf},
        TwinCase{"RawMonoBent", 1, 60, RenderTable::kRaw, raw},
        TwinCase{"RawStereoBent", 2, 67, RenderTable::kRaw, raw},
        TwinCase{"OneRowMono", 1, 60, RenderTable::kOneRow, oneRow},
        TwinCase{"OneRowSendsStereo", 2, 62, RenderTable::kOneRowSends, oneRowSends},
        TwinCase{"DefaultThreeChannels", 3, 60, RenderTable::kCompactMultiMode, defaultZone},
        TwinCase{"MultiModeTwoRowsFourChannels", 4, 67, RenderTable::kCompactMultiMode, rowsOnMultiMode},
        TwinCase{"TwelveDbFourChannels", 4, 53, RenderTable::kCompact12dB, svf},
        TwinCase{"TwelveDbSendsThreeChannels", 3, 60, RenderTable::kCompact12dBSends, svfSends, 2},
        TwinCase{"LadderThreeChannels", 3, 62, RenderTable::kCompactLadder, ladder},
        TwinCase{"RawFourChannels", 4, 60, RenderTable::kRaw, raw},
        TwinCase{"RawSendsThreeChannels", 3, 64, RenderTable::kRawSends, rawOneShotSends},
        TwinCase{"OneRowThreeChannels", 3, 60, RenderTable::kOneRow, oneRow},
        TwinCase{"OneRowSendsFourChannels", 4, 57, RenderTable::kOneRowSends, oneRowSends},
        TwinCase{"GroupMultiModeFourChannels", 4, 63, kGroup, groupMultiMode},
        TwinCase{"GroupLadderThreeChannels", 3, 61, kGroup, groupLadder, 2},
        TwinCase{"GroupSvfFourChannels", 4, 59, kGroup, groupSvf},
        TwinCase{"RawSendsMono", 1, 55, RenderTable::kRawSends, rawOneShotSends},
        TwinCase{"RawSendsStereo", 2, 65, RenderTable::kRawSends, rawOneShotSends, 0},
        TwinCase{"OneRowStereo", 2, 61, RenderTable::kOneRow, oneRow, 2},
        TwinCase{"OneRowSendsMono", 1, 63, RenderTable::kOneRowSends, oneRowSends},
        TwinCase{"VendorOffStereo", 2, 60, RenderTable::kCompact12dB, vendorOff},
        TwinCase{"TwelveDbSendsMono", 1, 66, RenderTable::kCompact12dBSends, svfSends},
        TwinCase{"LadderFourChannels", 4, 58, RenderTable::kCompactLadder, ladder, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A held envelope gives the kernel its level instead of a row: every kind as from the row.
INSTANTIATE_TEST_SUITE_P(
    Sustaining, RenderModulationTwins,
    ::testing::Values(
        TwinCase{"DefaultMono", 1, 60, RenderTable::kCompactMultiMode, sustained<defaultZone>, 1, true},
        TwinCase{"DefaultStereo", 2, 67, RenderTable::kCompactMultiMode, sustained<defaultZone>, 1, true},
        TwinCase{"DefaultThreeChannels", 3, 60, RenderTable::kCompactMultiMode, sustained<defaultZone>, 1, true},
        TwinCase{"MultiModeTwoRows", 1, 62, RenderTable::kCompactMultiMode, sustained<rowsOnMultiMode>, 2, true},
        TwinCase{"TwelveDbSends", 2, 58, RenderTable::kCompact12dBSends, sustained<svfSends>, 1, true},
        TwinCase{"Ladder", 1, 60, RenderTable::kCompactLadder, sustained<ladder>, 1, true},
        TwinCase{"GroupLadderDrive", 1, 61, kGroup, sustained<groupLadder>, 1, true},
        TwinCase{"GroupSvfStereo", 2, 59, kGroup, sustained<groupSvf>, 1, true},
        TwinCase{"Raw", 1, 60, RenderTable::kRaw, sustained<raw>, 1, true},
        TwinCase{"OneRowSends", 2, 62, RenderTable::kOneRowSends, sustained<oneRowSends>, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Every member of the ladder and multi-mode groups -------------------------------------

// Twelve rows over every kind of source and destination: rows feeding mod values that later
// rows read, two rows on the cutoff and on the pitch, the envelope scales.
constexpr uint8_t kMemberRows[12][3] = {{1, 22, 1},  {17, 23, 6},  {2, 24, 5},   {3, 25, 4},
                                        {12, 26, 2}, {22, 27, 3},  {14, 28, 18}, {11, 29, 1},
                                        {13, 30, 20}, {5, 31, 19}, {16, 32, 5},  {7, 33, 17}};

// The drive keeps even the member without rows out of the compact functions.
template <bool Ladder, int32_t N>
void memberZone(Zone* z) {
  if (Ladder) ladder(z);
  else darkMultiMode(z);
  z->setFatness(0.35f, true);
  for (int32_t j = 0; j < 12; ++j) z->setRow(j, 0, 0.0f, 0, 0.0f, 0);
  for (int32_t j = 0; j < N; ++j) z->setRow(j, kMemberRows[j][0], 0.0f, kMemberRows[j][1], 0.0f, kMemberRows[j][2]);
  for (int32_t m = 0; m < 12; ++m) z->modValue[m] = 0.3f + 0.05f * float(m);
}

template <bool Ladder, int32_t... N>
std::vector<TwinCase> groupMembers(int32_t channels, const char* mode, std::integer_sequence<int32_t, N...>) {
  return {TwinCase{std::string(mode) + "Rows" + std::to_string(N), channels, 58 + N % 5, kGroup, &memberZone<Ladder, N>,
                   N % 4}...};
}

std::vector<TwinCase> allMembers() {
  std::vector<TwinCase> cases;
  const auto rows = std::make_integer_sequence<int32_t, RenderTable::kRowCounts>{};
  for (auto list : {groupMembers<false>(1, "Mode11", rows), groupMembers<false>(2, "Mode10", rows),
                    groupMembers<true>(1, "Mode2", rows), groupMembers<true>(2, "Mode5", rows),
                    groupMembers<false>(3, "Mode9", rows), groupMembers<true>(4, "Mode8", rows)})
    cases.insert(cases.end(), list.begin(), list.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(GroupMembers, RenderModulationTwins, ::testing::ValuesIn(allMembers()),
                         [](const auto& info) { return info.param.name; });

// ---- Through the engine ---------------------------------------------------------------------

TEST(RenderDefaultZone, SoundsThroughTheCompactMultiModeFunctionOnBothBuses) {
  for (const int32_t channels : {1, 2}) {
    EngineRig rig(16, 2);
    Zone* zone = rig.addZone(0, 127, 3000, channels);
    ASSERT_NE(zone, nullptr);
    render::installKernel(*rig.engine);
    rig.bind();
    rig.noteOn(60, 100);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->renderer, render::kernelRenderTable().special[RenderTable::kCompactMultiMode]);
    using render::Filter;
    using render::Kind;
    using render::Layout;
    const RenderFunction member = channels == 1 ? &render::renderKernel<Kind::CompactMultiMode, Layout::Mono, Filter::MultiMode, 0>
                                                : &render::renderKernel<Kind::CompactMultiMode, Layout::Stereo, Filter::MultiMode, 0>;
    EXPECT_EQ(render::specialMember(RenderTable::kCompactMultiMode, channels == 1 ? Layout::Mono : Layout::Stereo, 0), member);
    for (int32_t c = 0; c < 4; ++c) {
      rig.block(256);
      EXPECT_GT(rig.peak(0, 256), 0.05f) << channels << " channels, block " << c;
      EXPECT_GT(rig.peak(1, 256), 0.05f) << channels << " channels, block " << c;
    }
    EXPECT_EQ(rig.playing(), 1);
    EXPECT_EQ(rig.engine->outputUsed[0], 1);
    EXPECT_EQ(rig.engine->outputUsed[1], 1);
  }
}

}  // namespace

// ---- Filter stages on constants, impulses and sines ----------------------------------------

namespace render_modulation_twins {

using render::ladderFrame;
using render::svfFrame;

TEST(RenderFilterStages, StateVariableFilterSettlesAtItsDampingForLowPassAndPassesDcThroughTheNotch) {
  struct Case {
    int8_t tap;
    double dcGain;  // times the damping for the low-pass, else plain
  };
  const float F = 0.3f, Q = 0.4f;
  const Case cases[] = {{SamplerVoice::kTapLow, Q}, {SamplerVoice::kTapNotch, 1.0}, {SamplerVoice::kTapHigh, 0.0},
                        {SamplerVoice::kTapBand, 0.0}};
  for (const Case& c : cases) {
    StateVariableChannel s;
    float y = 0.0f;
    for (int32_t i = 0; i < 20000; ++i) y = svfFrame(s, 0.5f, F, Q, c.tap);
    EXPECT_NEAR(y, 0.5 * c.dcGain, 1e-5) << "tap " << int(c.tap);
  }
  // Without damping the input no longer enters: the high-pass is minus the last low-pass, and
  // the state rings on whatever the input.
  StateVariableChannel ring;
  svfFrame(ring, 1.0f, F, Q, SamplerVoice::kTapLow);
  for (int32_t i = 0; i < 50; ++i) {
    const float low = ring.lowPass;
    svfFrame(ring, i % 2 ? 1.0f : -3.0f, F, 0.0f, SamplerVoice::kTapLow);
    ASSERT_EQ(ring.highPass, -low);
  }
}

// The controls through a voice's fields: cutoff and damping clamped as the renderers need.
struct ControlCase {
  float cutoff;
  float cutoffMod;
  float resonance;
  float resonanceMod;
  float svfF;
  float svfQ;
  float ladderCutoff;
  float ladderResonance;
};

TEST(RenderFilterStages, ControlsClampCutoffAndResonance) {
  const ControlCase cases[] = {
      {0.5f, 1.0f, 0.2f, 0.0f, 1.2f, 0.8f, 1.0f, 0.2f},      // cutoff 1.5: 1.2 and 1
      {0.1f, -0.3f, 0.5f, 0.7f, 0.0f, 0.0f, 0.0f, 0.875f},   // below 0; resonance above 1
      {0.25f, 0.25f, -0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f}};  // resonance below 0
  SamplerVoice v(nullptr);
  for (const ControlCase& c : cases) {
    v.filterCutoff = c.cutoff;
    v.cutoffMod = c.cutoffMod;
    v.filterResonance = c.resonance;
    v.resonanceMod = c.resonanceMod;
    v.env1Value = 0.0f;
    v.cutoffScale = 1.0f;
    render::updateSvfControls(v);
    render::updateLadderControls(v);
    EXPECT_FLOAT_EQ(v.svfF, c.svfF);
    EXPECT_FLOAT_EQ(v.svfQ, c.svfQ);
    EXPECT_FLOAT_EQ(v.ladderCutoff, c.ladderCutoff);
    EXPECT_FLOAT_EQ(v.ladderResonance, c.ladderResonance);
  }
}

TEST(RenderFilterStages, LadderPassesDcWithoutFeedbackAndHoldsItsFeedbackGainAtTheLimits) {
  SamplerVoice v(nullptr);
  v.ladderCutoff = 0.4f;
  v.ladderResonance = 0.0f;
  render::updateLadderCoefficients(v);
  EXPECT_EQ(v.ladderFeedbackGain, 0.0f);
  LadderChannelState s;
  s.feedback = 1.0f / 3.0f;
  float y = 0.0f;
  for (int32_t i = 0; i < 5000; ++i) y = ladderFrame(s, 0.7f, v.ladderFeedbackGain, v.ladderPole, v.ladderGain);
  EXPECT_NEAR(y, 0.7, 1e-5);
  // Cutoff 0 at the resonance limit: K = 0.875 x 4.5, and the stages hold their outputs.
  v.ladderCutoff = 0.0f;
  v.ladderResonance = 0.875f;
  render::updateLadderCoefficients(v);
  EXPECT_FLOAT_EQ(v.ladderFeedbackGain, 3.9375f);
  EXPECT_EQ(v.ladderGain, 0.0f);
  EXPECT_EQ(v.ladderPole, 1.0f);
  // Cutoff 1: p = -0.4, g = 1.4 / 1.3.
  v.ladderCutoff = 1.0f;
  render::updateLadderCoefficients(v);
  EXPECT_FLOAT_EQ(v.ladderPole, -0.4f);
  EXPECT_FLOAT_EQ(v.ladderGain, float(1.4 / 1.3));
}

TEST(RenderFilterStages, LadderFeedsBackTheClampedLastStageOfTwoFramesBefore) {
  LadderChannelState s;
  const float K = 2.0f;
  // A last-stage output of 5.0 comes back clamped to 1, two frames later: g = 0, p = 1 holds it.
  s.stage[3] = 5.0f;
  ladderFrame(s, 0.0f, K, 1.0f, 0.0f);
  EXPECT_EQ(s.feedback, 1.0f);
  s.stage[3] = 0.0f;
  ladderFrame(s, 0.0f, K, 1.0f, 0.0f);
  EXPECT_EQ(s.previousInput, -K * 1.0f);
  s.stage[3] = -5.0f;
  ladderFrame(s, 0.0f, K, 1.0f, 0.0f);
  ladderFrame(s, 0.0f, K, 1.0f, 0.0f);
  EXPECT_EQ(s.previousInput, K * 1.0f);
}

TEST(RenderFilterStages, LadderStaysBoundedAtItsResonanceLimit) {
  SamplerVoice v(nullptr);
  for (const float c : {0.05f, 0.3f, 0.7f, 1.0f}) {
    v.ladderCutoff = c;
    v.ladderResonance = 0.875f;
    render::updateLadderCoefficients(v);
    LadderChannelState s;
    s.feedback = 1.0f / 3.0f;
    float peak = 0.0f;
    for (int32_t i = 0; i < 44100; ++i) {
      const float x = float(std::sin(2.0 * M_PI * 220.0 * i / 44100.0));
      const float y = ladderFrame(s, x, v.ladderFeedbackGain, v.ladderPole, v.ladderGain);
      ASSERT_TRUE(std::isfinite(y)) << c;
      peak = std::max(peak, std::fabs(y));
    }
    EXPECT_LT(peak, 20.0f) << "cutoff " << c;
  }
}

// A compact multi-mode voice whose cutoff follows LFO 1 through a row: the vendor filter is
// steered in its first block and on frames 32, 65, 98, each time without a glide.
TEST(RenderFilterStages, MultiModeCutoffIsTheCubeAndControlStepsFallEveryThirtyThreeFramesAcrossCalls) {
  EngineRig rig(16, 2);
  Zone* zone = rig.addZone(0, 127, 3000, 1);
  ASSERT_NE(zone, nullptr);
  zone->cutoff = 0.5f;
  zone->lfo1Frequency = 0.9f;
  zone->setRow(0, 1, 0.0f, 22, 0.0f, 1);
  zone->modValue[0] = 0.6f;
  zone->computeRenderFlags();
  render::installKernel(*rig.engine);
  rig.bind();
  rig.noteOn(60, 127);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->renderer, render::kernelRenderTable().special[RenderTable::kCompactMultiMode]);
  std::vector<int32_t> steps;
  float last = 0.0f;
  // One frame a call: the counter runs on across calls.
  for (int32_t frame = 0; frame < 120; ++frame) {
    {
      rig.block(1);
      const MultiModeFilter& f = v->filters[0];
      if (frame == 0) {
        // The first block: the rows' first value on the base, cubed, in hertz.
        const double x = double(v->filterCutoff) + double(v->cutoffMod);
        MultiModeFilter expected;
        expected.setSampleRate(44100.0f, 1.0f / 44100.0f);
        expected.setCutoff(float(x * x * x * 18000.0));
        EXPECT_EQ(f.getTargetF(), expected.getTargetF());
      } else if (f.getTargetF() != last) {
        steps.push_back(frame);
      }
      // No glide: the coefficient is the target after every step.
      EXPECT_EQ(f.getF(), f.getTargetF()) << frame;
      last = f.getTargetF();
    }
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{32, 65, 98}));
}

}  // namespace

// ---- Which function a voice start picks ------------------------------------------------------

namespace render_modulation_twins {

struct SelectionCase {
  const char* name;
  int32_t channels;
  void (*setUp)(Zone*);
  int32_t expected;  // a special, or kGroup
  int32_t mode;      // for kGroup: the filter mode and rows expected
  int32_t rows;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

void rawSendsLooping(Zone* z) {
  raw(z);
  z->setSendLevel(2, 0.5f);
}
void multiModeAt24dB(Zone* z) { z->filterDb = 0.9f; }
void multiModeSends(Zone* z) { z->setSendLevel(0, 0.3f); }
void ladderTwoRows(Zone* z) {
  ladder(z);
  z->setRow(1, 5, 0.0f, 23, 0.0f, 4);
}
void ladderThreeRows(Zone* z) {
  ladderTwoRows(z);
  z->setRow(2, 6, 0.0f, 24, 0.0f, 3);
}
void withLfo2(Zone* z) { z->setRow(0, 2, 0.0f, 22, 0.0f, 1); }
void withNoise(Zone* z) { z->setRow(0, 17, 0.0f, 22, 0.0f, 1); }
void withDrive(Zone* z) { z->setFatness(0.5f, true); }
void withGlide(Zone* z) { z->glide = 0.2f; }
void oneRowToPan(Zone* z) {
  z->setDcfBypass(true);
  z->setRow(0, 3, 0.0f, 22, 0.0f, 4);
}
void oneRowWithLfo1(Zone* z) {
  z->setDcfBypass(true);
  z->setRow(0, 1, 0.0f, 22, 0.0f, 3);
}
void oneRowOnItsOwnSample(Zone* z) {
  z->setDcfBypass(true);
  z->setRow(0, 11, 0.0f, 22, 0.0f, 3);
}
void oneRowByTheStepEnvelope(Zone* z) {
  z->setDcfBypass(true);
  z->setRow(0, 3, 0.0f, 34, 0.0f, 18);
}
void oneRowOnTheFilterEnvelope(Zone* z) {
  z->setDcfBypass(true);
  z->setRow(0, 12, 0.0f, 22, 0.0f, 3);
  z->modValue[0] = 0.75f;
}
void bypassedNoRows(Zone* z) { z->setDcfBypass(true); }

class RenderSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(RenderSelection, VoiceStartPicksTheFunctionOfTheFirstRuleThatHolds) {
  const SelectionCase s = GetParam();
  EngineRig rig(8, 2);
  Zone* zone = rig.addZone(0, 127, 3000, s.channels);
  ASSERT_NE(zone, nullptr);
  s.setUp(zone);
  zone->computeRenderFlags();
  render::installKernel(*rig.engine);
  rig.bind();
  rig.noteOn(60, 100);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  const RenderTable& t = render::kernelRenderTable();
  if (s.expected == kGroup) {
    EXPECT_EQ(zone->filterMode, s.mode);
    EXPECT_EQ(v->activeRowCount, s.rows);
    EXPECT_EQ(v->renderer, t.group[s.mode][s.rows]);
  } else {
    EXPECT_EQ(v->renderer, t.special[s.expected]);
  }
  // Whatever was picked plays.
  rig.block(64);
  EXPECT_EQ(rig.playing(), 1);
  EXPECT_GT(rig.peak(0, 64), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RenderSelection,
    ::testing::Values(
        SelectionCase{"RawLooping", 1, raw, RenderTable::kRaw, 0, 0},
        SelectionCase{"RawOneShotWithSends", 2, rawOneShotSends, RenderTable::kRawSends, 0, 0},
        SelectionCase{"RawOneShotWithoutSends", 1, rawOneShot, RenderTable::kRaw, 0, 0},
        SelectionCase{"RawLoopingWithSends", 1, rawSendsLooping, RenderTable::kRaw, 0, 0},
        SelectionCase{"DefaultZone", 1, defaultZone, RenderTable::kCompactMultiMode, 0, 0},
        SelectionCase{"MultiModeAt24dB", 2, multiModeAt24dB, RenderTable::kCompactMultiMode, 0, 0},
        SelectionCase{"MultiModeWithSends", 1, multiModeSends, RenderTable::kCompactMultiMode, 0, 0},
        SelectionCase{"TwelveDb", 1, svf, RenderTable::kCompact12dB, 0, 0},
        SelectionCase{"TwelveDbWithSends", 2, svfSends, RenderTable::kCompact12dBSends, 0, 0},
        SelectionCase{"VendorOffAt24dBIsTwelveDb", 1, vendorOff, RenderTable::kCompact12dB, 0, 0},
        SelectionCase{"LadderTwoRows", 2, ladderTwoRows, RenderTable::kCompactLadder, 0, 0},
        SelectionCase{"LadderThreeRows", 2, ladderThreeRows, kGroup, 5, 3},
        SelectionCase{"Lfo2", 1, withLfo2, kGroup, 11, 1},
        SelectionCase{"Noise", 2, withNoise, kGroup, 10, 1},
        SelectionCase{"Drive", 1, withDrive, kGroup, 11, 0},
        SelectionCase{"Glide", 1, withGlide, kGroup, 11, 0},
        SelectionCase{"OneRowOnTheLevel", 1, oneRow, RenderTable::kOneRow, 0, 0},
        SelectionCase{"OneRowWithSends", 2, oneRowSends, RenderTable::kOneRowSends, 0, 0},
        SelectionCase{"OneRowOnThePan", 1, oneRowToPan, kGroup, 0, 1},
        SelectionCase{"OneRowWithLfo1", 1, oneRowWithLfo1, kGroup, 0, 1},
        SelectionCase{"OneRowOnItsOwnSample", 2, oneRowOnItsOwnSample, kGroup, 3, 1},
        SelectionCase{"OneRowByTheStepEnvelope", 1, oneRowByTheStepEnvelope, kGroup, 0, 1},
        SelectionCase{"OneRowOnTheFilterEnvelope", 1, oneRowOnTheFilterEnvelope, kGroup, 0, 1},
        SelectionCase{"BypassedWithoutRows", 2, bypassedNoRows, kGroup, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A filter mode of another channel count than the sample's would read the window in the wrong
// layout: the voice gets no function and ends on its first block without a sound.
TEST(RenderSelection, AGroupOfAnotherLayoutIsRefused) {
  EngineRig rig(8, 2);
  Zone* zone = rig.addZone(0, 127, 3000, 1);
  ASSERT_NE(zone, nullptr);
  withNoise(zone);
  zone->computeRenderFlags();
  ASSERT_EQ(zone->filterMode, 11);
  zone->filterMode = 10;
  render::installKernel(*rig.engine);
  rig.bind();
  rig.noteOn(60, 100);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->renderer, nullptr);
  rig.block(64);
  EXPECT_EQ(rig.playing(), 0);
  EXPECT_EQ(rig.peak(0, 64), 0.0f);
}

// A special function runs the instance of the voice's layout with its row count.
TEST(RenderSelection, SpecialsDispatchToTheirLayoutAndRowCount) {
  using render::Filter;
  using render::Kind;
  using render::Layout;
  using render::renderKernel;
  using render::specialMember;
  EXPECT_EQ(specialMember(RenderTable::kCompactLadder, Layout::Stereo, 2),
            (&renderKernel<Kind::CompactLadder, Layout::Stereo, Filter::Ladder, 2>));
  EXPECT_EQ(specialMember(RenderTable::kCompact12dBSends, Layout::Mono, 1),
            (&renderKernel<Kind::Compact12dBSends, Layout::Mono, Filter::Svf12, 1>));
  EXPECT_EQ(specialMember(RenderTable::kOneRow, Layout::Mono, 1), (&renderKernel<Kind::OneRow, Layout::Mono, Filter::None, 1>));
  EXPECT_EQ(specialMember(RenderTable::kRawSends, Layout::Stereo, 0),
            (&renderKernel<Kind::RawSends, Layout::Stereo, Filter::None, 0>));
  EXPECT_EQ(specialMember(RenderTable::kCompactMultiMode, Layout::Stereo, 1),
            (&renderKernel<Kind::CompactMultiMode, Layout::Stereo, Filter::MultiMode, 1>));
  // Row counts a special never has.
  EXPECT_EQ(specialMember(RenderTable::kRaw, Layout::Mono, 1), nullptr);
  EXPECT_EQ(specialMember(RenderTable::kOneRow, Layout::Stereo, 0), nullptr);
  EXPECT_EQ(specialMember(RenderTable::kCompactLadder, Layout::Mono, 3), nullptr);
}

}  // namespace

// ---- Voice start ---------------------------------------------------------------------------

namespace render_modulation_twins {

// Rows on the start offset read mod values refreshed for this note, not the last note's: a row
// (mod value 1) x (2 x mod value 2 - 1) moves the first frame by (v + 1 for v < 0, else v) x
// the zone's start range.
TEST(RenderVoiceStart, StartOffsetRowsReadFreshModValues) {
  struct Case {
    float source;
    float amount;
    int32_t shift;
  };
  const Case cases[] = {{0.5f, 1.0f, 500}, {0.5f, 0.0f, 500}, {0.5f, 0.5f, 0}, {0.25f, 1.0f, 250}};
  for (const Case& c : cases) {
    EngineRig rig(8, 2);
    Zone* zone = rig.addZone(0, 127, 5000, 1);
    ASSERT_NE(zone, nullptr);
    zone->setStartRange(1000);
    zone->setRow(0, 22, 0.0f, 23, 0.0f, 21);
    zone->modValue[0] = c.source;
    zone->modValue[1] = c.amount;
    zone->computeRenderFlags();
    ASSERT_TRUE(zone->renderFlags & Zone::kRenderStartOffset);
    render::installKernel(*rig.engine);
    rig.bind();
    rig.noteOn(60, 100);
    SamplerVoice* v = rig.newest();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->streamFrame, c.shift + rig.engine->guardFrames) << c.source << " " << c.amount;
  }
}

// Voice start clears every destination, so a note starts unmodulated whatever the last note
// of the voice left; the rows it resolves point at the voice's own slots.
TEST(RenderVoiceStart, RowsResolveToTheVoicesSlotsAndDestinationsStartAtZero) {
  EngineRig rig(1, 2);
  Zone* zone = rig.addZone(0, 127, 5000, 1);
  ASSERT_NE(zone, nullptr);
  zone->setRow(0, 1, 0.0f, 22, 0.0f, 1);
  zone->setRow(2, 17, 0.0f, 0, 0.0f, 4);  // inactive: no amount
  zone->setRow(3, 3, 0.0f, 24, 0.0f, 4);
  render::installKernel(*rig.engine);
  rig.bind();
  rig.noteOn(60, 100);
  SamplerVoice* v = rig.newest();
  ASSERT_NE(v, nullptr);
  v->panModulation = 0.75f;
  v->cutoffMod = -0.5f;
  // The note ends with its sample; the one voice then plays the next note.
  for (int32_t b = 0; b < 40 && rig.playing() > 0; ++b) rig.block(256);
  ASSERT_EQ(rig.playing(), 0);
  rig.noteOn(62, 100);
  ASSERT_EQ(rig.newest(), v);
  EXPECT_EQ(v->activeRowCount, 2);
  EXPECT_EQ(v->rowSource[0], &v->lfo1Value);
  EXPECT_EQ(v->rowAmount[0], &v->modValueSlot[0]);
  EXPECT_EQ(v->rowDestination[0], &v->cutoffMod);
  EXPECT_EQ(v->rowSource[1], &v->velocitySource[0]);
  EXPECT_EQ(v->rowDestination[1], &v->panModulation);
  EXPECT_EQ(v->panModulation, 0.0f);
  EXPECT_EQ(v->cutoffMod, 0.0f);
  EXPECT_EQ(v->valueSourceCount, 2);
}

}  // namespace
