// Golden outputs: a few voices rendered once by the reference into tests/data/golden/render,
// which the kernel and the reference must both still give bit for bit. A change of either
// shows here even where the two change alike. VARNIX_UPDATE_GOLDEN=1 writes the files again
// from the reference (then the kernel is still held to the reference).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "engine/render/RenderKernel.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/engine/render/RenderTestRigs.h"
#include "tests/engine/voice/EngineFixtures.h"

using engine_fixtures::EngineRig;
using render_rigs::referenceZone;
using render_rigs::twinTable;

namespace {

constexpr int32_t kGroup = -1;

struct GoldenCase {
  const char* name;
  int32_t channels;
  void (*setUp)(Zone*);
  // The function the voice must start with: a special by number, or the group member.
  int32_t special;
  int32_t mode = 0;
  int32_t rows = 0;
  // The wheel's 14-bit position before the note; -1 leaves it alone.
  int32_t bend = -1;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

void asMade(Zone*) {}
void stereoLadderThreeRows(Zone* z) {
  z->filterVendor = 0;
  z->filterDb = 0.7f;
  z->cutoff = 0.45f;
  z->resonance = 0.6f;
  z->dcfAmount = 0.8f;
  z->setRow(0, 1, 0.0f, 22, 0.0f, 1);
  z->setRow(1, 11, 0.0f, 23, 0.0f, 2);
  z->setRow(2, 17, 0.0f, 24, 0.0f, 6);
  for (int32_t m = 0; m < 12; ++m) z->modValue[m] = 0.3f + 0.05f * float(m);
}
// The drive keeps the vendor filter's voice from the compact function.
void vendorFilterDriven(Zone* z) {
  z->filterDb = 0.2f;
  z->filterType = 1;
  z->cutoff = 0.5f;
  z->resonance = 0.6f;
  z->dcfAmount = 0.8f;
  z->setFatness(0.35f, true);
}
void raw(Zone* z) { z->zoneFlags |= Zone::kRawPlay; }

const GoldenCase kCases[] = {
    {"DefaultZoneMono", 1, asMade, RenderTable::kCompactMultiMode},
    {"DefaultZoneStereo", 2, asMade, RenderTable::kCompactMultiMode},
    {"StereoLadderThreeRows", 2, stereoLadderThreeRows, kGroup, 5, 3},
    {"FourChannelsMode9", 4, vendorFilterDriven, kGroup, 9, 0},
    {"RawBend0", 1, raw, RenderTable::kRaw, 0, 0, 0},
    {"RawBend8192", 1, raw, RenderTable::kRaw, 0, 0, 8192},
    {"RawBend16383", 1, raw, RenderTable::kRaw, 0, 0, 16383},
};

bool updating() {
  const char* update = std::getenv("VARNIX_UPDATE_GOLDEN");
  return update && std::strcmp(update, "1") == 0;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class RenderGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RenderGolden, KernelAndReferenceGiveTheStoredOutput) {
  const GoldenCase c = GetParam();
  // The kernel's voice on outputs 0..3, the reference's on 4..7; the golden keeps the outputs
  // a voice writes (two for one channel).
  constexpr int32_t kTwinOutput = 4;
  const int32_t outputs = std::max(2, c.channels);
  EngineRig rig(64, 8);
  Zone* kernelZone = rig.addZone(0, 127, 20000, c.channels, true);
  Zone* twin = rig.addZone(0, 127, 20000, c.channels, true);
  ASSERT_TRUE(kernelZone && twin);
  for (Zone* z : {kernelZone, twin}) {
    c.setUp(z);
    z->output = z == twin ? kTwinOutput : 0;
    z->computeRenderFlags();
  }
  referenceZone = twin;
  rig.engine->setRenderTable(&twinTable());
  rig.bind();
  if (c.bend >= 0) rig.events({{0xE0, c.bend & 0x7F, c.bend >> 7, 0}});
  rig.noteOn(60, 90);
  ASSERT_EQ(rig.playing(), 2);
  auto* a = static_cast<SamplerVoice*>(rig.engine->activeHead);
  auto* b = static_cast<SamplerVoice*>(a->next);
  if (a->zone == twin) std::swap(a, b);
  const RenderFunction expected = c.special == kGroup ? twinTable().group[c.mode][c.rows] : twinTable().special[c.special];
  ASSERT_EQ(a->renderer, expected);
  ASSERT_EQ(b->renderer, expected);

  // 1024 frames in calls of every length the kernel treats apart; the note-off falls inside
  // the sixth, so the release is heard too.
  const int32_t calls[] = {1, 20, 32, 33, 256, 20, 33, 1, 256, 256, 116};
  sample_files::Float32 kernel{outputs, 44100, {}}, reference{outputs, 44100, {}};
  for (size_t k = 0; k < std::size(calls); ++k) {
    if (k == 5) rig.noteOff(60, 7);
    rig.block(calls[k]);
    for (int32_t i = 0; i < calls[k]; ++i)
      for (int32_t o = 0; o < outputs; ++o) {
        kernel.samples.push_back(rig.buffers[size_t(o)][size_t(i)]);
        reference.samples.push_back(rig.buffers[size_t(kTwinOutput + o)][size_t(i)]);
      }
  }
  referenceZone = nullptr;

  const std::string path = std::string(VARNIX_TEST_DATA) + "/golden/render/" + c.name + ".wav";
  if (updating()) {
    ASSERT_TRUE(sample_files::writeWav(path, reference)) << path;
  }
  sample_files::Float32 golden;
  ASSERT_TRUE(sample_files::readFloatWav(path, golden)) << "no golden output " << path;
  ASSERT_EQ(golden.channels, outputs);
  ASSERT_EQ(golden.samples.size(), reference.samples.size());
  bool heard = false;
  for (size_t s = 0; s < golden.samples.size(); ++s) {
    ASSERT_TRUE(sameBits(reference.samples[s], golden.samples[s]))
        << "reference, frame " << s / size_t(outputs) << " output " << s % size_t(outputs) << ": "
        << reference.samples[s] << " against " << golden.samples[s];
    ASSERT_TRUE(sameBits(kernel.samples[s], golden.samples[s]))
        << "kernel, frame " << s / size_t(outputs) << " output " << s % size_t(outputs) << ": " << kernel.samples[s]
        << " against " << golden.samples[s];
    heard = heard || golden.samples[s] != 0.0f;
  }
  EXPECT_TRUE(heard) << "the golden output is silent";
}

INSTANTIATE_TEST_SUITE_P(Voices, RenderGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
