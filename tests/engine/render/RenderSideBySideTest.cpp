// Voices of the default zone, the 12 dB filter's compact function (steady, and swept with
// rows), the ladder's (with and without its envelope and rows), raw play and one level row
// (one and two channels) rendered side by side in SIMD lanes against the same voices rendered
// one at a time by the kernel: engines with one history, one rendering by the kernel and one forced
// to each path, must agree bit for bit in their buses and in every voice's state after every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/RenderKernel.h"
#include "engine/render/VoiceBatch.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;
using render::SideBySide;

namespace render_side_by_side {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything a call leaves in the voice that a later call or the engine reads.
::testing::AssertionResult sameVoice(const SamplerVoice& a, const SamplerVoice& b) {
  struct Field {
    const char* name;
    bool same;
  };
  const MultiModeFilter& fa = a.filters[0];
  const MultiModeFilter& fb = b.filters[0];
  const Field fields[] = {
      {"state", a.state == b.state},
      {"level", sameBits(a.level, b.level)},
      {"readPosition", sameBits(a.readPosition, b.readPosition)},
      {"streamFrame", a.streamFrame == b.streamFrame},
      {"levelLeft", sameBits(a.levelLeft, b.levelLeft)},
      {"levelRight", sameBits(a.levelRight, b.levelRight)},
      {"smoothCoeff", sameBits(a.smoothCoeff, b.smoothCoeff)},
      {"sampleOut", sameBits(a.sampleOut, b.sampleOut)},
      {"meterCounter", a.meterCounter == b.meterCounter},
      {"ampEnvelopeValue", sameBits(a.ampEnvelopeValue, b.ampEnvelopeValue)},
      {"pitchModulation", sameBits(a.pitchModulation, b.pitchModulation)},
      {"levelModulation", sameBits(a.levelModulation, b.levelModulation)},
      {"levelModulation2", sameBits(a.levelModulation2, b.levelModulation2)},
      {"antiDenormal", sameBits(a.antiDenormal, b.antiDenormal)},
      {"framesRendered", a.framesRendered == b.framesRendered},
      {"flags", a.getFlags() == b.getFlags()},
      {"filter state", std::memcmp(&fa.getState(0), &fb.getState(0), sizeof(FilterStateBlock)) == 0},
      {"right filter state", std::memcmp(&fa.getState(1), &fb.getState(1), sizeof(FilterStateBlock)) == 0},
      {"12 dB states", std::memcmp(a.svf, b.svf, sizeof a.svf) == 0},
      {"12 dB F", sameBits(a.svfF, b.svfF)},
      {"12 dB Q", sameBits(a.svfQ, b.svfQ)},
      {"renderer", a.renderer == b.renderer},
      {"filter F", sameBits(fa.getF(), fb.getF())},
      {"filter D", sameBits(fa.getD(), fb.getD())},
      {"filter G", sameBits(fa.getG(), fb.getG())},
      {"filter target", sameBits(fa.getTargetF(), fb.getTargetF())},
      {"filter smoothing", sameBits(fa.getSmoothing(), fb.getSmoothing())},
      {"filter resonance", sameBits(fa.getQ(), fb.getQ())},
      {"filter flags", fa.getFlags() == fb.getFlags()},
      {"filter countdown", fa.getCountdown() == fb.getCountdown()},
      {"envelope", a.ampEnvelope.getState() == b.ampEnvelope.getState()},
      {"ladder states", std::memcmp(a.ladder, b.ladder, sizeof a.ladder) == 0},
      {"ladder cutoff", sameBits(a.ladderCutoff, b.ladderCutoff)},
      {"ladder resonance", sameBits(a.ladderResonance, b.ladderResonance)},
      {"last ladder cutoff", sameBits(a.lastLadderCutoff, b.lastLadderCutoff)},
      {"last ladder resonance", sameBits(a.lastLadderResonance, b.lastLadderResonance)},
      {"ladder pole", sameBits(a.ladderPole, b.ladderPole)},
      {"ladder gain", sameBits(a.ladderGain, b.ladderGain)},
      {"ladder feedback", sameBits(a.ladderFeedbackGain, b.ladderFeedbackGain)},
      {"env1Value", sameBits(a.env1Value, b.env1Value)},
      {"lfo1Value", sameBits(a.lfo1Value, b.lfo1Value)},
      {"stepEnvelopeValue", sameBits(a.stepEnvelopeValue, b.stepEnvelopeValue)},
      {"panModulation", sameBits(a.panModulation, b.panModulation)},
      {"cutoffMod", sameBits(a.cutoffMod, b.cutoffMod)},
      {"resonanceMod", sameBits(a.resonanceMod, b.resonanceMod)},
      {"mod value slots", std::memcmp(a.modValueSlot, b.modValueSlot, sizeof a.modValueSlot) == 0},
      {"filter envelope", a.filterEnvelope.getState() == b.filterEnvelope.getState()},
      {"lfo1 phase", sameBits(a.lfo1.getPhase(), b.lfo1.getPhase())},
  };
  for (const Field& f : fields)
    if (!f.same) return ::testing::AssertionFailure() << f.name << " differs";
  return ::testing::AssertionSuccess();
}

// Every path the lanes may take here. AVX-512 is the dispatcher's choice only where the processor
// has it, so elsewhere it has nothing to compare; AVX2, which every machine we build for has, is a
// requirement (TwinEngines fails without it, after comparing the baseline).
std::vector<SideBySide> pathsToCompare() {
  std::vector<SideBySide> paths{SideBySide::kBaseline};
  if (render::avx2Available()) paths.push_back(SideBySide::kAvx2);
  if (render::avx512Available()) paths.push_back(SideBySide::kAvx512);
  return paths;
}

const char* pathLabel(SideBySide path) {
  return path == SideBySide::kAvx512 ? "Avx512" : path == SideBySide::kAvx2 ? "Avx2" : "Baseline";
}

// Engines with the same zones and one history: `scalar` renders every voice by the kernel, and
// beside it one engine a path renders with that path forced. The kernel's blocks are made once and
// every path is held against them, rather than made again beside each path. A path that differs is
// reported with where and why, and plays no further (what follows a first difference tells
// nothing new); the others go on, and a case ends once none agrees.
struct TwinEngines {
  struct Path {
    explicit Path(SideBySide path) : path(path) {}
    uint64_t sideBySide() const { return rig.engine->held.sideBySideFrames; }
    const SideBySide path;
    EngineRig rig{64, 2};
    bool agrees = true;
  };

  TwinEngines() {
    if (!render::avx2Available()) ADD_FAILURE() << "this processor has no AVX2";
    for (const SideBySide path : pathsToCompare()) paths.push_back(std::make_unique<Path>(path));
  }
  ~TwinEngines() { render::forceSideBySide(SideBySide::kAuto); }

  // The kernel's engine first, then each path's.
  std::vector<EngineRig*> rigs() {
    std::vector<EngineRig*> all{&scalar};
    for (const auto& p : paths) all.push_back(&p->rig);
    return all;
  }
  size_t indexOf(const EngineRig& rig) {
    const std::vector<EngineRig*> all = rigs();
    return size_t(std::find(all.begin(), all.end(), &rig) - all.begin());
  }
  // The paths that have agreed with the kernel so far.
  std::vector<const Path*> agreeing() const {
    std::vector<const Path*> live;
    for (const auto& p : paths)
      if (p->agrees) live.push_back(p.get());
    return live;
  }

  // The same zone in every engine, set up alike.
  template <class SetUp>
  void addZone(int32_t low, int32_t high, int32_t frames, int32_t channels, SetUp setUp) {
    for (EngineRig* rig : rigs()) {
      Zone* z = rig->addZone(low, high, frames, channels);
      ASSERT_NE(z, nullptr);
      setUp(z);
      z->computeFilterMode();
      z->computeRenderFlags();
    }
  }
  void start() {
    for (EngineRig* rig : rigs()) {
      render::installKernel(*rig->engine);
      rig->bind();
    }
  }
  template <class Events>
  void all(Events events) {
    for (EngineRig* rig : rigs()) events(*rig);
  }
  // One block through each engine, then each path's buses and every voice compared with the
  // kernel's.
  void block(int32_t frames, const std::string& where) {
    render::forceSideBySide(SideBySide::kOff);
    scalar.block(frames);
    for (const auto& p : paths) {
      if (!p->agrees) continue;
      render::forceSideBySide(p->path);
      p->rig.block(frames);
      render::forceSideBySide(SideBySide::kAuto);
      expect(*p, sameAsTheKernel(p->rig, frames), where);
    }
    for (int32_t i = 0; i < frames; ++i) heard = heard || scalar.buffers[0][size_t(i)] != 0.0f;
    ASSERT_FALSE(agreeing().empty()) << where << ": no path agrees with the kernel";
  }
  // A check of each agreeing path's engine; a path it fails for is reported and dropped.
  template <class Check>
  void check(Check check, const std::string& where) {
    for (const auto& p : paths)
      if (p->agrees) expect(*p, check(p->rig), where);
  }

  EngineRig scalar{64, 2};
  std::vector<std::unique_ptr<Path>> paths;
  bool heard = false;

 private:
  static void expect(Path& p, const ::testing::AssertionResult& same, const std::string& where) {
    if (same) return;
    ADD_FAILURE() << pathLabel(p.path) << ", " << where << ": " << same.message();
    p.agrees = false;
  }
  ::testing::AssertionResult sameAsTheKernel(const EngineRig& lanes, int32_t frames) const {
    for (size_t ch = 0; ch < 2; ++ch)
      for (int32_t i = 0; i < frames; ++i)
        if (!sameBits(scalar.buffers[ch][size_t(i)], lanes.buffers[ch][size_t(i)]))
          return ::testing::AssertionFailure() << "bus " << ch << " frame " << i << ": " << scalar.buffers[ch][size_t(i)]
                                               << " against " << lanes.buffers[ch][size_t(i)];
    const VoiceBase* a = scalar.engine->activeHead;
    const VoiceBase* b = lanes.engine->activeHead;
    for (int32_t n = 0; a || b; ++n, a = a->next, b = b->next) {
      if (!a || !b) return ::testing::AssertionFailure() << "the voice lists differ in length";
      const ::testing::AssertionResult same =
          sameVoice(*static_cast<const SamplerVoice*>(a), *static_cast<const SamplerVoice*>(b));
      if (!same) return ::testing::AssertionFailure() << "voice " << n << ": " << same.message();
    }
    return ::testing::AssertionSuccess();
  }
};

void asMade(Zone*) {}

// A voice group that holds 32 voices instead of 16.
void roomFor32(Zone* z) {
  VoiceGroupRecord* record = z->getVoiceLimitRecord();
  ASSERT_NE(record, nullptr);
  record->limit = 32;
}

// The 12 dB filter (its compact function) at each of its taps.
template <int32_t Type>
void stateVariable(Zone* z) {
  z->filterVendor = 0;
  z->filterDb = 0.2f;
  z->filterType = Type;
  z->cutoff = 0.4f + 0.1f * float(Type);
  z->resonance = 0.5f;
}
void raw(Zone* z) { z->zoneFlags |= Zone::kRawPlay; }
// One row on a level (velocity times a value slot), no filter: the one-row function.
template <int32_t Destination>
void levelRow(Zone* z) {
  z->setDcfBypass(true);
  z->modValue[0] = 0.85f;
  z->setRow(0, 3, 0.0f, 22, 0.0f, Destination);
}

// The 24 dB ladder's compact function: alone, swept by its envelope, and as a musician's
// program plays it (envelope row on the cutoff, LFO row on the pitch).
template <bool Envelope>
void ladder(Zone* z) {
  z->filterVendor = 0;
  z->filterDb = 0.7f;
  z->cutoff = 0.45f;
  z->resonance = 0.3f;
  z->dcfAmount = Envelope ? 0.85f : 0.5f;
}
void ladderProgram(Zone* z) {
  ladder<true>(z);
  z->lfo1Frequency = 0.6f;
  z->setRow(0, 12, 0.0f, 22, 0.8f, 1);
  z->setRow(1, 1, 0.0f, 23, 0.7f, 5);
}
// The program with short envelopes: both reach their sustain within the first calls (from
// then on they hold one level a call), each voice at its own frame.
void ladderProgramSustained(Zone* z) {
  ladderProgram(z);
  z->filterEnvelope.setDuration(1, 0.002);
  z->filterEnvelope.setLevel(2, 0.3);
  z->filterEnvelope.update();
  z->ampEnvelope.setDuration(1, 0.003);
  z->ampEnvelope.setLevel(2, 0.6);
  z->ampEnvelope.update();
}
// The default zone with a short amplitude envelope: each voice reaches its sustain at a frame
// of its own, and from then on the lanes take its one level a call instead of a row.
void sustained(Zone* z) {
  z->ampEnvelope.setDuration(1, 0.003);
  z->ampEnvelope.setLevel(2, 0.6);
  z->ampEnvelope.update();
}
// Rows that move the levels and read the frame's own slots: the last sample on level A, the
// amplitude envelope on the pan.
void ladderLevelRows(Zone* z) {
  ladder<false>(z);
  z->setRow(0, 11, 0.0f, 22, 0.9f, 3);
  z->setRow(1, 13, 0.0f, 23, 0.3f, 4);
}
// The 12 dB filter swept by its envelope, LFO 1 on its resonance and the step envelope on
// level B.
void stateVariableSwept(Zone* z) {
  stateVariable<0>(z);
  z->cutoff = 0.3f;
  z->dcfAmount = 0.9f;
  z->setRow(0, 1, 0.0f, 22, 0.75f, 2);
  z->setRow(1, 34, 0.0f, 23, 0.6f, 18);
}

// The 12 dB filter swept by its envelope with LFO 1 on its resonance alone: no row runs every
// frame, so its control steps are made ahead of the frames.
void stateVariableLfo(Zone* z) {
  stateVariable<0>(z);
  z->cutoff = 0.3f;
  z->dcfAmount = 0.9f;
  z->setRow(0, 1, 0.0f, 22, 0.75f, 2);
}

struct LaneZone {
  const char* name;
  void (*setUp)(Zone*);
  int32_t special;
  // The voice counts to play: all of 1..17, or the edges of the lanes' groups.
  bool everyCount;
};

const LaneZone kLaneZones[] = {
    {"default zone", asMade, RenderTable::kCompactMultiMode, true},
    {"default zone sustained", sustained, RenderTable::kCompactMultiMode, false},
    {"12dB low", stateVariable<0>, RenderTable::kCompact12dB, true},
    {"12dB high", stateVariable<1>, RenderTable::kCompact12dB, false},
    {"12dB band", stateVariable<2>, RenderTable::kCompact12dB, false},
    {"12dB notch", stateVariable<3>, RenderTable::kCompact12dB, false},
    {"raw", raw, RenderTable::kRaw, true},
    {"level row", levelRow<3>, RenderTable::kOneRow, true},
    {"second level row", levelRow<18>, RenderTable::kOneRow, false},
    {"ladder", ladder<false>, RenderTable::kCompactLadder, false},
    {"ladder envelope", ladder<true>, RenderTable::kCompactLadder, false},
    {"ladder program", ladderProgram, RenderTable::kCompactLadder, true},
    {"ladder program sustained", ladderProgramSustained, RenderTable::kCompactLadder, true},
    {"ladder level rows", ladderLevelRows, RenderTable::kCompactLadder, false},
    {"12dB LFO on resonance", stateVariableLfo, RenderTable::kCompact12dB, false},
    {"12dB swept", stateVariableSwept, RenderTable::kCompact12dB, false},
};

void PrintTo(const LaneZone& z, std::ostream* os) { *os << z.name; }

// Every voice of the lanes' engine plays the function its zone is meant to pick.
::testing::AssertionResult allPlay(const EngineRig& rig, int32_t special) {
  for (const VoiceBase* v = rig.engine->activeHead; v; v = v->next)
    if (static_cast<const SamplerVoice*>(v)->renderer != render::kernelRenderTable().special[special])
      return ::testing::AssertionFailure() << "a voice plays another function";
  return ::testing::AssertionSuccess();
}

TEST(RenderSideBySide, VoicesEnteringAndLeavingAMixedListMatchTheKernel) {
  TwinEngines twins;
  // Keys 0..71: the default zone, a sample that ends after about 9000 frames at unit pitch.
  twins.addZone(0, 71, 9000, 1, asMade);
  // Keys 72..95: two channels, in groups of their own.
  twins.addZone(72, 95, 20000, 2, [](Zone* z) { z->rootKey = 84; });
  // Keys 96..127: a send, never side by side either.
  twins.addZone(96, 127, 20000, 1, [](Zone* z) {
    z->rootKey = 108;
    z->setSendLevel(1, 0.5f);
  });
  twins.start();
  // Interleaved: mono, stereo, mono, send, mono ... so groups keep being cut.
  const int32_t keys[] = {60, 84, 48, 62, 108, 65, 67, 80, 69, 71, 100, 55, 57, 59, 90, 50};
  twins.all([&](EngineRig& rig) {
    for (const int32_t k : keys) rig.noteOn(k, 110);
  });
  for (int32_t c = 0; c < 24; ++c) {
    const std::string where = "block " + std::to_string(c);
    // A new volume slews every voice for a while (out of the lanes until it settles); a
    // note-off releases with a deferred release and a faster slew; a new note's first call.
    if (c == 3) twins.all([](EngineRig& rig) { rig.cc(7, 70); });
    if (c == 6) twins.all([](EngineRig& rig) { rig.noteOff(48); });
    if (c == 7) twins.all([](EngineRig& rig) { rig.noteOn(64, 90, 17); });
    if (c == 9) twins.all([](EngineRig& rig) { rig.noteOff(65, 300); });
    ASSERT_NO_FATAL_FAILURE(twins.block(c % 3 == 2 ? 300 : 512, where));
  }
  EXPECT_TRUE(twins.heard);
  for (const auto* p : twins.agreeing()) {
    EXPECT_GT(p->sideBySide(), 0u) << pathLabel(p->path);
    // The sample's end came inside a block: the high default-zone voices are gone.
    EXPECT_LT(p->rig.playing(), int32_t(std::size(keys)) + 1) << pathLabel(p->path);
  }
}

TEST(RenderSideBySide, VoicesOfEveryFunctionInOneListMatchTheKernel) {
  TwinEngines twins;
  // Each function on keys of its own; the raw voices' sample ends inside a block.
  twins.addZone(0, 31, 20000, 1, asMade);
  twins.addZone(32, 63, 20000, 1, [](Zone* z) {
    stateVariable<2>(z);
    z->rootKey = 48;
  });
  twins.addZone(64, 95, 9000, 1, [](Zone* z) {
    raw(z);
    z->rootKey = 64;
  });
  twins.addZone(96, 127, 20000, 1, [](Zone* z) {
    levelRow<3>(z);
    z->rootKey = 108;
  });
  twins.start();
  // Interleaved, so the functions keep cutting each other's groups, then runs of one function.
  const int32_t keys[] = {20, 40, 70, 100, 21, 22, 41, 42, 43, 71, 72, 101, 102, 103, 23, 44, 73, 104};
  twins.all([&](EngineRig& rig) {
    for (const int32_t k : keys) rig.noteOn(k, 100);
  });
  for (int32_t c = 0; c < 20; ++c) {
    const std::string where = "block " + std::to_string(c);
    if (c == 4) twins.all([](EngineRig& rig) { rig.noteOff(41); });
    if (c == 6) twins.all([](EngineRig& rig) { rig.noteOn(45, 90, 17); });
    if (c == 8) twins.all([](EngineRig& rig) { rig.noteOff(101, 300); });
    if (c == 10) twins.all([](EngineRig& rig) { rig.cc(7, 80); });
    ASSERT_NO_FATAL_FAILURE(twins.block(c % 3 == 2 ? 300 : 512, where));
  }
  EXPECT_TRUE(twins.heard);
  for (const auto* p : twins.agreeing()) {
    EXPECT_GT(p->sideBySide(), 0u) << pathLabel(p->path);
    // The raw voices' sample ended inside a block.
    EXPECT_LT(p->rig.playing(), int32_t(std::size(keys)) - 3) << pathLabel(p->path);
  }
}

// The lanes add each voice to its own buses: voices of one call on other buses than their
// neighbours' (a second part on the pair the other way round), and on a mono output (both
// sides onto one bus, the left first).
TEST(RenderSideBySide, VoicesOnOtherBusesThanTheirNeighboursAndOnAMonoOutputMatchTheKernel) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "a mono output" : "two parts on their own pairs");
    TwinEngines twins;
    // Off centre, so a voice's two sides differ.
    twins.addZone(0, 127, 20000, 1, [](Zone* z) {
      roomFor32(z);
      z->pan = 0.3;
    });
    twins.start();
    twins.all([&](EngineRig& rig) {
      rig.engine->bindPart(1, rig.program, true);
      if (mono) {
        rig.instrument.monoOutput = 0;
      } else {
        rig.instrument.overriddenPart = 1;
        rig.instrument.overrideOutput = 1;
      }
      // Channels 1 and 2 in turn, 20 voices: both vectors of a group and one more group.
      for (int32_t j = 0; j < 20; ++j) rig.events({{0x90 | (j & 1), 40 + 2 * j, 120 - 2 * j, (j * 13) % 64}});
    });
    for (int32_t c = 0; c < 12; ++c)
      ASSERT_NO_FATAL_FAILURE(twins.block(c % 3 == 2 ? 300 : 512, "block " + std::to_string(c)));
    EXPECT_TRUE(twins.heard);
    for (const auto* p : twins.agreeing()) {
      EXPECT_EQ(p->rig.playing(), 20) << pathLabel(p->path);
      EXPECT_GT(p->sideBySide(), 20u * 4000u) << pathLabel(p->path);
    }
  }
}

TEST(RenderSideBySide, AnEditedCutoffTakesVoicesOutOfTheLanesUntilTheirFilterSettles) {
  TwinEngines twins;
  std::vector<Zone*> zones;  // in the order of twins.rigs()
  twins.addZone(0, 127, 20000, 1, [&](Zone* z) { zones.push_back(z); });
  twins.start();
  twins.all([](EngineRig& rig) {
    for (int32_t k = 50; k < 70; k += 2) rig.noteOn(k, 100);
  });
  for (int32_t c = 0; c < 12; ++c) {
    if (c == 4)
      twins.all([&](EngineRig& rig) {
        Zone* z = zones[twins.indexOf(rig)];
        z->cutoff = 0.6f;
        z->resonance = 0.3f;
        rig.engine->refilterVoicesOfZone(z);
      });
    ASSERT_NO_FATAL_FAILURE(twins.block(c % 2 ? 512 : 129, "block " + std::to_string(c)));
  }
  EXPECT_TRUE(twins.heard);
  for (const auto* p : twins.agreeing()) EXPECT_GT(p->sideBySide(), 0u) << pathLabel(p->path);
}

// Each function's voices alone, on every path.
class RenderSideBySideModes : public ::testing::TestWithParam<LaneZone> {};

TEST_P(RenderSideBySideModes, OneToThirtyTwoVoicesAtPitchRatiosHalfToFourMatchTheKernel) {
  const LaneZone& mode = GetParam();
  // Blocks of different lengths move the control steps to different frames of each call.
  const std::vector<int32_t> firstBlocks = {256, 512, 100, 512, 33, 512, 1, 512, 480};
  for (const int32_t channels : {1, 2})
  for (int32_t voices = 1; voices <= 32; ++voices) {
    // One to three (a voice's lanes, a partial vector), four (a full vector of two channels),
    // eight and nine (a full vector and one more; a full modulated group of two channels while
    // their envelopes hold their levels), sixteen and seventeen (a call of two full vectors, and
    // one more), 24 and 32 (two calls, the second of one and of two vectors).
    const bool listed = voices == 1 || voices == 3 || voices == 4 || voices == 8 || voices == 9 || voices == 16 ||
                        voices == 17 || voices == 24 || voices == 32;
    if (!listed && !(mode.everyCount && voices <= 17)) continue;
    SCOPED_TRACE(std::to_string(channels) + " channels");
    TwinEngines twins;
    // Two voice groups of the program, of 32 voices each; the second's voices off centre.
    twins.addZone(0, 66, 20000, channels, [&](Zone* z) {
      mode.setUp(z);
      roomFor32(z);
    });
    twins.addZone(67, 127, 20000, channels, [&](Zone* z) {
      mode.setUp(z);
      z->voiceGroup = 1;
      z->pan = 0.65;
      roomFor32(z);
    });
    twins.start();
    // A level row's voices slew from the note's start level to the row's for a while first.
    std::vector<int32_t> blocks = firstBlocks;
    const bool slews = mode.special == RenderTable::kOneRow;
    if (slews) blocks.insert(blocks.end(), 4, 512);
    // Keys 48..84 (ratios 0.5..4), each note starting at its own frame, eight notes a block.
    const auto key = [voices](int32_t j) { return 48 + (voices == 1 ? 12 : (36 * j) / (voices - 1)); };
    for (size_t c = 0; c < std::size(blocks); ++c) {
      twins.all([&](EngineRig& rig) {
        for (int32_t j = 8 * int32_t(c); j < voices && j < 8 * int32_t(c + 1); ++j)
          rig.noteOn(key(j), 120 - 3 * j, (j * 37) % 100);
      });
      const std::string where = std::to_string(voices) + " voices, block " + std::to_string(c);
      ASSERT_NO_FATAL_FAILURE(twins.block(blocks[c], where));
      twins.check([&](const EngineRig& rig) { return allPlay(rig, mode.special); }, where);
    }
    EXPECT_TRUE(twins.heard);
    for (const auto* p : twins.agreeing()) {
      EXPECT_EQ(p->rig.playing(), voices) << pathLabel(p->path);
      // Every voice after its first, partial block (and its slew) goes side by side.
      EXPECT_GE(p->sideBySide(), uint64_t(voices) * (slews ? 1500u : 2000u))
          << pathLabel(p->path) << ", " << voices << " voices";
    }
    EXPECT_EQ(twins.scalar.engine->held.sideBySideFrames, 0u);
  }
}

// Calls of 1, 17, 64, 512 and 4096 frames (the engine's block as long as the longest), 13
// voices (one vector of eight lanes and a partial one; of two channels a call of two full
// vectors and one of a full and a partial), and a quality change mid-note: four-point reading
// takes every voice out of the lanes, three-point again brings them back.
TEST_P(RenderSideBySideModes, CallsOfOneTo4096FramesAndAQualityChangeMidNoteMatchTheKernel) {
  const LaneZone& mode = GetParam();
  for (const int32_t frames : {1, 17, 64, 512, 4096})
  for (const int32_t channels : {1, 2}) {
    SCOPED_TRACE(std::to_string(frames) + " frames, " + std::to_string(channels) + " channels");
    TwinEngines twins;
    twins.all([](EngineRig& rig) {
      rig.engine->suspend();
      rig.engine->setSampleRateAndBlockSize(rig.engine->sampleRate, 4096);
      rig.engine->resume();
    });
    twins.addZone(0, 127, 30000, channels, mode.setUp);
    twins.start();
    // Enough calls to pass several control steps and refills: about 8000 frames, and at least
    // a few calls of the longest length.
    const int32_t calls = std::max(6, std::min(8000 / frames, 300));
    const auto play = [&](int32_t from) {
      twins.all([&](EngineRig& rig) {
        for (int32_t j = 0; j < 13; ++j) rig.noteOn(from + 3 * j, 120 - 5 * j, frames > 1 ? (j * 7) % frames : 0);
      });
    };
    play(40);
    for (int32_t c = 0; c < calls; ++c) {
      if (c == calls / 2) twins.all([](EngineRig& rig) { rig.engine->setResamplingQuality(2); });
      if (c == calls / 2 + 2) {
        twins.all([](EngineRig& rig) { rig.engine->setResamplingQuality(3); });
        play(42);
      }
      const std::string where = "call " + std::to_string(c);
      ASSERT_NO_FATAL_FAILURE(twins.block(frames, where));
      if (c == 0) twins.check([&](const EngineRig& rig) { return allPlay(rig, mode.special); }, where);
    }
    EXPECT_TRUE(twins.heard);
    for (const auto* p : twins.agreeing()) EXPECT_GT(p->sideBySide(), 0u) << pathLabel(p->path);
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, RenderSideBySideModes, ::testing::ValuesIn(kLaneZones),
                         [](const ::testing::TestParamInfo<LaneZone>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
