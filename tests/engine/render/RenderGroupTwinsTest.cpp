// The groups of filter modes 0, 1, 3 and 4 (one and two channels, unfiltered and through the
// state-variable filter): every member against the reference on twin voices, the filter's taps
// and channels through a group voice, the timing of its control steps, the rows' amounts and
// sums, and the drive's floor below -1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RenderKernel.h"
#include "engine/stream/StreamingEngine.h"
#include "platform/system/FloatMath.h"
#include "tests/engine/render/RenderReference.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;

namespace render_group_twins {

constexpr int32_t kModes[] = {0, 1, 3, 4};

// ---- Twins: the reference zone through the reference, the other through the kernel ----

const Zone* referenceZone = nullptr;

template <int32_t Mode, int32_t Rows>
void groupTwin(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  using render_reference::FilterStage;
  if (v.zone == referenceZone)
    render_reference::render(v, buses, frames,
                             {render_reference::Frame::Group, Mode % 3 == 1 ? FilterStage::Svf : FilterStage::None,
                              render_reference::Sends::ByFlag});
  else
    render::kernelRenderTable().group[Mode][Rows](v, buses, frames);
}

template <int32_t Mode, int32_t... Rows>
void fillMode(RenderTable& t, std::integer_sequence<int32_t, Rows...>) {
  ((t.group[Mode][Rows] = &groupTwin<Mode, Rows>), ...);
}

// Only the four groups: a voice start that picks anything else finds no function.
const RenderTable& twinTable() {
  static const RenderTable table = [] {
    RenderTable t;
    const auto rows = std::make_integer_sequence<int32_t, RenderTable::kRowCounts>{};
    fillMode<0>(t, rows);
    fillMode<1>(t, rows);
    fillMode<3>(t, rows);
    fillMode<4>(t, rows);
    t.handlesRelease = true;
    return t;
  }();
  return table;
}

// Twelve rows over every kind of source and destination: two rows on the cutoff and on the
// pitch, a mod value slot written by a later row and read by row 0, the envelope scales.
constexpr uint8_t kRows[12][3] = {{1, 22, 1},   {11, 23, 2},  {17, 24, 6},  {2, 25, 5},
                                  {3, 26, 4},   {12, 27, 3},  {34, 28, 1},  {14, 29, 18},
                                  {13, 30, 20}, {5, 31, 19},  {16, 32, 5},  {22, 33, 17}};

// One member of one group; what else varies is drawn from the row count.
struct MemberCase {
  int32_t mode;
  int32_t rows;
  int32_t channels() const { return mode < 3 ? 1 : 2; }
  bool filtered() const { return mode % 3 == 1; }
  int32_t quality() const { return rows % 3; }
  bool drive() const { return rows % 2 == 0; }
  bool loopPitch() const { return rows % 4 == 3; }
  int32_t key() const { return 54 + (rows * 5) % 15; }
  std::string name() const { return "Mode" + std::to_string(mode) + "Rows" + std::to_string(rows); }
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name(); }

void setUpMember(Zone* z, const MemberCase& c) {
  if (c.filtered()) {
    z->filterVendor = 0;
    z->filterDb = 0.2f;
    z->cutoff = 0.45f;
    z->resonance = 0.7f;
    z->dcfAmount = 0.8f;
    z->filterType = c.rows % 4;
  } else {
    z->setDcfBypass(true);
  }
  // Drive keeps members 0..2 of the filtered groups from the compact functions, glide the
  // others; the unfiltered groups get their drive only once the bypass is lifted mid-note.
  if (c.drive()) z->setFatness(0.45f, true);
  else z->glide = 0.15f;
  for (int32_t j = 0; j < 12; ++j) z->setRow(j, 0, 0.0f, 0, 0.0f, 0);
  for (int32_t j = 0; j < c.rows; ++j) z->setRow(j, kRows[j][0], 0.0f, kRows[j][1], 0.0f, kRows[j][2]);
  for (int32_t m = 0; m < 12; ++m) z->modValue[m] = 0.3f + 0.05f * float(m);
  z->computeRenderFlags();
}

// Every value a call leaves in the voice that the next call or the rows read.
::testing::AssertionResult sameVoice(const SamplerVoice& a, const SamplerVoice& b) {
#define SAME(field) \
  if (std::memcmp(&a.field, &b.field, sizeof a.field) != 0) return ::testing::AssertionFailure() << #field " differs"
  SAME(state);
  SAME(level);
  SAME(readPosition);
  SAME(streamFrame);
  SAME(levelLeft);
  SAME(levelRight);
  SAME(smoothCoeff);
  SAME(sampleOut);
  SAME(meterCounter);
  SAME(basePitch);
  SAME(frameStep);
  SAME(fatnessState);
  SAME(noiseValue);
  SAME(lfo1Value);
  SAME(lfo2Value);
  SAME(env1Value);
  SAME(ampEnvelopeValue);
  SAME(stepEnvelopeValue);
  SAME(pitchGlideValue);
  SAME(pitchModulation);
  SAME(levelModulation);
  SAME(levelModulation2);
  SAME(panModulation);
  SAME(cutoffMod);
  SAME(resonanceMod);
  SAME(attackScaleModulation);
  SAME(releaseScaleModulation);
  SAME(modValueSlot);
  SAME(svfF);
  SAME(svfQ);
  SAME(svf);
#undef SAME
  return ::testing::AssertionSuccess();
}

class RenderGroupTwins : public ::testing::TestWithParam<MemberCase> {};

TEST_P(RenderGroupTwins, KernelMatchesTheReferenceBitForBit) {
  const MemberCase c = GetParam();
  // Outputs 0 and 1 for the kernel's voice, 4 and 5 for its twin; each channel its own tone.
  EngineRig rig(64, 8);
  Zone* kernelZone = rig.addZone(0, 127, 3000, c.channels(), true);
  Zone* twin = rig.addZone(0, 127, 3000, c.channels(), true);
  ASSERT_TRUE(kernelZone && twin);
  for (Zone* z : {kernelZone, twin}) {
    setUpMember(z, c);
    z->output = z == twin ? 4 : 0;
    ASSERT_EQ(z->filterMode, c.mode);
    ASSERT_EQ(z->activeRowCount, c.rows);
    if (c.drive()) {
      ASSERT_NE(z->fatnessTable, nullptr);
    }
  }
  referenceZone = twin;
  rig.engine->suspend();
  rig.engine->setSampleRateAndBlockSize(44100.0, 512);
  rig.engine->setResamplingQuality(c.quality());
  rig.engine->resume();
  rig.engine->setRenderTable(&twinTable());
  rig.bind();
  rig.cc(1, 80);
  rig.noteOn(c.key(), 90);
  ASSERT_EQ(rig.playing(), 2);
  auto* a = static_cast<SamplerVoice*>(rig.engine->activeHead);
  auto* b = static_cast<SamplerVoice*>(a->next);
  if (a->zone == twin) std::swap(a, b);
  ASSERT_EQ(a->renderer, twinTable().group[c.mode][c.rows]);
  ASSERT_EQ(b->renderer, a->renderer);
  const RenderFunction member = a->renderer;
  // A first call of no frames; the note-off falls inside the seventh call.
  const int32_t calls[] = {0, 1, 20, 32, 33, 512, 20, 33, 1, 0, 512, 32};
  constexpr double kLoopPitch = 1.0 / 24.0;
  bool heard = false;
  for (size_t k = 0; k < std::size(calls); ++k) {
    if (k == 6) rig.noteOff(c.key(), 7);
    // Lifting the bypass mid-note: the voice keeps its member and drives from its next call.
    if (k == 3 && c.drive() && !c.filtered())
      for (Zone* z : {kernelZone, twin}) z->setDcfBypass(false);
    if (c.loopPitch() && a->state == VoiceBase::kPlaying) {
      for (SamplerVoice* v : {a, b}) {
        StreamSlot* slot = v->streamHandle ? v->streamHandle->slot.get() : nullptr;
        ASSERT_NE(slot, nullptr);
        slot->pitchOffset.set(kLoopPitch);
      }
    }
    if (calls[k] == 0) rig.emptyCall({a, b});
    else rig.block(calls[k]);
    for (int32_t ch = 0; ch < 2; ++ch)
      for (int32_t i = 0; i < calls[k]; ++i) {
        ASSERT_EQ(rig.buffers[size_t(ch)][size_t(i)], rig.buffers[size_t(4 + ch)][size_t(i)])
            << "call " << k << " output " << ch << " frame " << i;
        heard = heard || rig.buffers[size_t(ch)][size_t(i)] != 0.0f;
      }
    ASSERT_TRUE(sameVoice(*a, *b)) << "call " << k;
    ASSERT_EQ(a->renderer, member);
    if (c.loopPitch() && calls[k] > 0) {
      ASSERT_EQ(a->basePitch, float((kLoopPitch + double(a->pitchOctaves)) + rig.engine->masterPitch)) << "call " << k;
    }
  }
  EXPECT_TRUE(heard);
  // Drive on and off took effect: its accumulator moved only where it was on.
  EXPECT_EQ(a->fatnessState[0] != 0.0f, c.drive());
  referenceZone = nullptr;
}

std::vector<MemberCase> allMembers() {
  std::vector<MemberCase> cases;
  for (const int32_t mode : kModes)
    for (int32_t rows = 0; rows < RenderTable::kRowCounts; ++rows) cases.push_back({mode, rows});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Members, RenderGroupTwins, ::testing::ValuesIn(allMembers()),
                         [](const auto& info) { return info.param.name(); });

// ---- The state-variable filter through a group voice ----------------------------------------

// A group voice of the kernel on a sample of its own (tones or constants); the glide keeps it
// from the compact functions and the amplifier envelope is off, so its gains are its levels.
struct GroupRig : EngineRig {
  template <class SetUp>
  GroupRig(const sample_files::Pcm16& content, SetUp setUp) : EngineRig(16, 2) {
    zone = addZoneOf(content);
    if (!zone) return;
    zone->glide = 0.15f;
    zone->setEnv2Bypass(true);
    setUp(zone);
    zone->computeRenderFlags();
    render::installKernel(*engine);
    bind();
    noteOn(60, 100);
    voice = newest();
  }
  Zone* zone = nullptr;
  SamplerVoice* voice = nullptr;
};

// A constant 0.5 on the left channel and silence on the right, for every tap: the left output
// settles at Q x 0.5 (low-pass), 0 (high- and band-pass) or 0.5 (notch) times the left gain,
// and the right channel's filter sees only the anti-denormal offset.
TEST(RenderGroupFilter, ConstantLeftInputSettlesOnEachTapAndTheSilentRightStaysApart) {
  for (const int32_t type : {0, 1, 2, 3}) {
    GroupRig rig(sample_files::constant(20000, {0.5, 0.0}), [type](Zone* z) {
      z->filterVendor = 0;
      z->filterDb = 0.2f;
      z->cutoff = 0.6f;
      z->resonance = 0.3f;
      z->dcfAmount = 0.5f;
      z->filterType = type;
    });
    ASSERT_NE(rig.zone, nullptr);
    ASSERT_NE(rig.voice, nullptr);
    ASSERT_EQ(rig.voice->renderer, render::kernelRenderTable().group[4][0]);
    for (int32_t k = 0; k < 16; ++k) rig.block(256);
    const SamplerVoice& v = *rig.voice;
    ASSERT_GT(v.svfF, 0.0f);
    ASSERT_GT(v.svfQ, 0.0f);
    ASSERT_LT(v.svfQ, 1.0f);
    // Low-pass, high-pass, band-pass, notch.
    const double expected[4] = {0.5 * double(v.svfQ), 0.0, 0.0, 0.5};
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_NEAR(rig.buffers[0][size_t(i)] / v.levelLeft, expected[type], 1e-5) << "type " << type << " frame " << i;
      ASSERT_LT(std::fabs(rig.buffers[1][size_t(i)]), 1e-7f * v.levelRight) << "type " << type << " frame " << i;
    }
    EXPECT_NEAR(v.svf[0].lowPass, 0.5 * v.svfQ, 1e-5);
    EXPECT_NEAR(v.svf[0].notch, 0.5, 1e-5);
    EXPECT_LT(std::fabs(v.svf[1].lowPass), 1e-7f);
  }
}

// Without a filter (mode 3) the silent right channel carries exactly the anti-denormal offset
// times its gain, and equal channels at the centre come out equal but for the right side's
// level rounding (its call level takes the level factor as a float first).
TEST(RenderGroupFilter, UnfilteredStereoKeepsTheSilentRightAtTheOffsetAndEqualChannelsEqual) {
  GroupRig silentRight(sample_files::constant(20000, {0.5, 0.0}), [](Zone* z) { z->setDcfBypass(true); });
  ASSERT_NE(silentRight.zone, nullptr);
  ASSERT_EQ(silentRight.voice->renderer, render::kernelRenderTable().group[3][0]);
  for (int32_t k = 0; k < 4; ++k) {
    silentRight.block(256);
    const SamplerVoice& v = *silentRight.voice;
    // The offset changes sign after each call; within the call it is constant.
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(std::fabs(silentRight.buffers[1][size_t(i)]), std::fabs(v.antiDenormal) * v.levelRight) << k << " " << i;
      // The left channel: the constant, through the interpolation weights' rounding.
      ASSERT_NEAR(silentRight.buffers[0][size_t(i)] / v.levelLeft, 0.5, 1e-6) << k << " " << i;
    }
  }
  GroupRig equal(sample_files::constant(20000, {0.5, 0.5}), [](Zone* z) { z->setDcfBypass(true); });
  ASSERT_NE(equal.voice, nullptr);
  equal.block(256);
  const SamplerVoice& v = *equal.voice;
  ASSERT_EQ(v.filterGainLeft, v.filterGainRight);
  for (int32_t i = 0; i < 256; ++i) {
    const float left = equal.buffers[0][size_t(i)], right = equal.buffers[1][size_t(i)];
    ASSERT_LE(std::fabs(left - right), std::nextafter(left, 1.0f) - left) << i;
  }
}

// The controls follow the rows only on frames 32, 65, 98, ... of the voice, counted across
// calls from its first block; the unfiltered group leaves the counter where it was.
TEST(RenderGroupFilter, ControlStepsFallOnEveryThirtyThirdFrameAcrossCalls) {
  for (const int32_t channels : {1, 2}) {
    GroupRig rig(sample_files::sine(20000, channels, true), [](Zone* z) {
      z->filterVendor = 0;
      z->filterDb = 0.2f;
      z->cutoff = 0.4f;
      // The voice's own sample on the cutoff moves it every frame.
      z->setRow(0, 11, 0.0f, 22, 0.9f, 1);
    });
    ASSERT_NE(rig.zone, nullptr);
    SamplerVoice& v = *rig.voice;
    ASSERT_EQ(v.renderer, render::kernelRenderTable().group[channels == 1 ? 1 : 4][1]);
    std::vector<int32_t> steps;
    rig.block(20);
    float last = v.svfF;
    for (int32_t frame = 20; frame < 120; ++frame) {
      rig.block(1);
      if (v.svfF != last) steps.push_back(frame);
      last = v.svfF;
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{32, 65, 98})) << channels << " channels";
  }
  GroupRig plain(sample_files::sine(20000, 1, true), [](Zone* z) { z->setDcfBypass(true); });
  ASSERT_NE(plain.zone, nullptr);
  ASSERT_EQ(plain.voice->renderer, render::kernelRenderTable().group[0][0]);
  plain.voice->meterCounter = 7;
  for (int32_t k = 0; k < 5; ++k) plain.block(40);
  EXPECT_EQ(plain.voice->meterCounter, 7);
}

// The frequency and damping from envelope, rows and base, before their limits.
TEST(RenderGroupFilter, EnvelopeDepthAndSpeedScaleTheCutoffBeforeItsLimit) {
  struct Case {
    float dcfAmount;  // the envelope's depth is 2 x amount - 1
    float envelope;
    float cutoffScale;
    float svfF;
  };
  const Case cases[] = {
      {0.5f, 1.0f, 1.0f, 0.3f},   // depth 0: the envelope does nothing
      {0.0f, 0.2f, 1.0f, 0.1f},   // depth -1 lowers by the envelope
      {1.0f, 0.2f, 1.0f, 0.5f},   // depth 1 raises
      {0.5f, 0.0f, 2.0f, 0.6f},   // half speed doubles
      {0.5f, 0.0f, 5.0f, 1.2f},   // ... before the limit
      {0.0f, 0.9f, 1.0f, 0.0f}};  // below 0
  SamplerVoice v(nullptr);
  for (const Case& c : cases) {
    v.filterCutoff = 0.3f;
    v.cutoffMod = 0.0f;
    v.filterResonance = 0.25f;
    v.resonanceMod = 0.0f;
    v.env1Value = c.envelope;
    v.env1Depth = float(2.0 * double(c.dcfAmount) - 1.0);
    v.cutoffScale = c.cutoffScale;
    render::updateSvfControls(v);
    EXPECT_FLOAT_EQ(v.svfF, c.svfF) << c.dcfAmount << " " << c.envelope << " " << c.cutoffScale;
    EXPECT_EQ(v.svfQ, 0.75f);
  }
}

// With a frequency of 0 the integrators hold: low- and band-pass stay constant and the
// high-pass is Q x (x - band) - low.
TEST(RenderGroupFilter, ZeroFrequencyHoldsTheIntegrators) {
  StateVariableChannel s;
  s.bandPass = 0.25f;
  s.lowPass = -0.5f;
  const float Q = 0.6f;
  for (const float x : {0.0f, 1.0f, -0.75f, 0.3f}) {
    const float high = render::svfFrame(s, x, 0.0f, Q, SamplerVoice::kTapHigh);
    EXPECT_EQ(s.bandPass, 0.25f);
    EXPECT_EQ(s.lowPass, -0.5f);
    EXPECT_EQ(high, Q * (x - 0.25f) - -0.5f) << x;
  }
}

// ---- Rows --------------------------------------------------------------------------------

// Rows on the cutoff and the resonance of an unfiltered group change nothing that is heard.
TEST(RenderGroupRows, CutoffAndResonanceRowsAreSilentWithoutAFilter) {
  GroupRig plain(sample_files::sine(20000, 1, true), [](Zone* z) { z->setDcfBypass(true); });
  GroupRig rows(sample_files::sine(20000, 1, true), [](Zone* z) {
    z->setDcfBypass(true);
    z->setRow(0, 22, 0.9f, 23, 1.0f, 1);
    z->setRow(1, 24, 0.7f, 25, 0.2f, 2);
  });
  ASSERT_TRUE(plain.zone && rows.zone);
  ASSERT_EQ(rows.voice->renderer, render::kernelRenderTable().group[0][2]);
  for (int32_t k = 0; k < 4; ++k) {
    plain.block(300);
    rows.block(300);
    ASSERT_NE(rows.voice->cutoffMod, 0.0f);
    for (int32_t ch = 0; ch < 2; ++ch)
      ASSERT_EQ(0, std::memcmp(plain.buffers[size_t(ch)].data(), rows.buffers[size_t(ch)].data(), 300 * sizeof(float)))
          << "block " << k << " channel " << ch;
  }
}

// Mod values as source and amount: the amount is bipolar (0.5 silences, 1 passes, 0 inverts),
// two rows on one destination add, and a level row and a pan row scale the first levels.
TEST(RenderGroupRows, AmountIsBipolarRowsOnOneDestinationAddAndLevelAndPanScaleTheChannels) {
  struct Case {
    float amount;
    bool secondRow;  // a second row adding 0.3 to the cutoff
    float cutoffMod;
  };
  const Case cases[] = {{0.5f, false, 0.0f}, {1.0f, false, 0.8f}, {0.0f, false, -0.8f},
                        {1.0f, true, 1.1f},  {0.0f, true, -0.5f}, {0.5f, true, 0.3f}};
  for (const Case& c : cases) {
    GroupRig rig(sample_files::sine(20000, 2, true), [&c](Zone* z) {
      z->setDcfBypass(true);
      z->setRow(0, 22, 0.8f, 23, c.amount, 1);
      z->setRow(1, 24, 0.25f, 25, 1.0f, 3);   // level A: 1.25
      z->setRow(2, 26, 0.5f, 27, 0.7f, 4);    // pan: 0.4 x 0.5 = 0.2
      if (c.secondRow) z->setRow(3, 28, 0.3f, 29, 1.0f, 1);
    });
    ASSERT_NE(rig.zone, nullptr);
    SamplerVoice& v = *rig.voice;
    ASSERT_EQ(v.renderer, render::kernelRenderTable().group[3][c.secondRow ? 4 : 3]);
    rig.block(1);
    EXPECT_FLOAT_EQ(v.cutoffMod, c.cutoffMod) << c.amount << (c.secondRow ? " two rows" : "");
    EXPECT_FLOAT_EQ(v.levelModulation, 0.25f);
    EXPECT_FLOAT_EQ(v.panModulation, 0.2f);
    // The first levels are set without slewing.
    EXPECT_FLOAT_EQ(v.levelLeft, float(1.25 * 0.8 * double(v.blockGainLeft)));
    EXPECT_FLOAT_EQ(v.levelRight, float(1.25 * 1.2 * double(v.blockGainRight)));
  }
}

// ---- The drive's index below -1 ----------------------------------------------------------

// The index is the floor of (x + 1) x 2046 + 1, of which the low 12 bits count: below -1 it
// rounds down (not toward 0) and wraps to the top of the table.
TEST(RenderGroupDrive, IndexFloorsNegativeValuesAndWrapsTheirLowTwelveBits) {
  struct Case {
    float x;
    int32_t index;
  };
  const Case cases[] = {{-1.0f, 1},       {-0.9995f, 2},    {-1.001f, 4094}, {-1.5f, 3074},
                        {-2.0003f, 2050}, {-3.0f, 5},       {1.0f, 4093},    {1.002f, 1}};
  std::vector<float> table(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = float(i);
  render::CallState cs;
  cs.shaper = table.data();
  cs.driveAccumulatorGain = float(0.025 * 0.5);
  cs.driveDryGain = 0.5f;
  cs.driveShapeGain = 1.0f;
  cs.driveWetGain = 0.25f;
  for (const Case& c : cases) {
    // From an empty accumulator, the accumulator is the entry read.
    float kernel = 0.0f, reference = 0.0f;
    const float y = render::driveSample(c.x, cs, kernel);
    EXPECT_EQ(kernel, float(c.index)) << c.x;
    EXPECT_EQ(y, render_reference::drive(c.x, table.data(), 0.5f, reference)) << c.x;
    EXPECT_EQ(reference, kernel) << c.x;
  }
}

}  // namespace
