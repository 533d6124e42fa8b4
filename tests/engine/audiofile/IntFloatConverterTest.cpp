// The built-in converter's edge table, its read/write symmetry and its block reads.
#include "engine/audiofile/IntFloatConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audiofile/IntFloatLanes.h"
#include "tests/common/OutsideTools.h"

// The built-in converter between stored samples and floats is checked with hand-worked edge
// values, with round trips, and with block reads held against a per-sample rule. Reads scale by a
// gain and return the address just past the source they consumed; the mono and sum writes return
// the largest magnitude they met. The last part forces one code path at a time with forceLanes:
// the scalar path produces the reference, the path under test must give the same bits. That choice
// lives outside the converter object, so it has to be put back after each test.
TEST(IntFloatConverter, ReadEdges) {
  std::unique_ptr<IntFloatConverter> c(new BuiltinIntFloatConverter);
  EXPECT_EQ(c->descriptionTextId(), 0);
  float out[4];
  const uint8_t u8[] = {0x80, 0x00, 0xFF};
  EXPECT_EQ(c->readU8Mono(u8, out, 3, 1.0f), u8 + 3);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], -1.0f);
  const uint8_t be16[] = {0x80, 0x00, 0x40, 0x00};
  c->readS16BEMono(be16, out, 2, 1.0f);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 0.5f);
  const uint8_t le24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
  float left[1], right[1];
  EXPECT_EQ(c->readS24LESplit(le24, left, right, 1, 1.0f, 0.5f), le24 + 6);
  EXPECT_EQ(left[0], -1.0f);
  EXPECT_EQ(right[0], 0.5f * 8388607.0f / 8388608.0f);
  const int32_t held24[] = {0x00400000};  // a 24-bit value held in 32 bits
  c->readS32LEMono(held24, out, 1, 1.0f, 8);
  EXPECT_EQ(out[0], 0.5f);
  const float same[] = {0.25f, -3.0f};
  c->readF32LEMono(same, out, 2, 1.0f);
  EXPECT_EQ(out[1], -3.0f);
}

TEST(IntFloatConverter, WriteEdges) {
  BuiltinIntFloatConverter c;
  float in[4] = {2.0f, -2.0f, 0.5f, 1.0f};
  int16_t out16[4];
  // The returned peak is taken before clipping: 2.0 comes back although the stored sample stops at
  // 32767. 0.5 x 32768 gives 16384.
  EXPECT_EQ(c.writeS16LEMono(in, out16, 4, 1.0f, 0.0f, 0.0f, false), 2.0f);
  EXPECT_EQ(out16[0], 32767);
  EXPECT_EQ(out16[1], -32768);
  EXPECT_EQ(out16[2], 16384);

  // The ramp reaches the end gain exactly on the last frame.
  float ones[4] = {1, 1, 1, 1};
  float f32[4];
  // 1.0 is the gain on the last frame and 0.25 the step, so the first of four frames gets 1.0 - 3
  // x 0.25 = 0.25. The final true clears the input.
  c.writeF32LEMono(ones, f32, 4, 1.0f, 0.25f, 0.0f, true);
  EXPECT_EQ(f32[0], 0.25f);
  EXPECT_EQ(f32[1], 0.5f);
  EXPECT_EQ(f32[2], 0.75f);
  EXPECT_EQ(f32[3], 1.0f);
  EXPECT_EQ(ones[0], 0.0f);  // cleared as read

  // Three frames: all of them through the remainder.
  float three[3] = {1.0f, -1.0f, 0.0f};
  uint8_t be24[9];
  c.writeS24BEMono(three, be24, 3, 1.0f, 0.0f, 0.0f, false);
  // 1.0 would be 0x800000, one past the largest 24-bit value, and is held at 0x7FFFFF; -1.0 fits
  // exactly.
  const uint8_t expect24[9] = {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0, 0, 0};
  EXPECT_EQ(std::memcmp(be24, expect24, 9), 0);

  float l[2] = {0.5f, -1.0f}, r[2] = {-0.25f, 1.0f};
  uint8_t interleaved[4];
  float peakL = 0.0f;
  // Samples are scaled by 128 and offset by 128: 0.5 gives 192, -0.25 gives 96, and 1.0 would give
  // 256 and is held at 255. The right peak isn't wanted and may be null.
  c.writeU8Interleaved(l, r, interleaved, 2, {1.0f, 0.0f, 1.0f, 0.0f}, &peakL, nullptr, false);
  EXPECT_EQ(interleaved[0], 192);
  EXPECT_EQ(interleaved[1], 96);
  EXPECT_EQ(interleaved[2], 0);
  EXPECT_EQ(interleaved[3], 255);
  EXPECT_EQ(peakL, 1.0f);

  float sum[2];
  // Each input has its own gain: 0.5 x 1 - 0.25 x 2 = 0, then -1 x 1 + 1 x 2 = 1. The peak is that
  // of the sum.
  EXPECT_EQ(c.writeF32LESum(l, r, sum, 2, {1.0f, 0.0f, 2.0f, 0.0f}, 0.0f, false), 1.0f);
  EXPECT_EQ(sum[0], 0.0f);
  EXPECT_EQ(sum[1], 1.0f);
}

TEST(IntFloatConverter, EveryWidthRoundTrips) {
  BuiltinIntFloatConverter c;
  // These values fit even 8 bits exactly, so the bytes can be compared. +1.0 is left out because
  // integer formats clip it.
  float in[5] = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f};
  float back[5];
  // Room for five samples of the widest format, four bytes each.
  uint8_t buffer[20];
  float copy[5];
  // The writers work on a copy; with their last flag false it stays intact for the next width.
  std::memcpy(copy, in, sizeof in);
  c.writeS16BEMono(copy, buffer, 5, 1.0f, 0.0f, 0.0f, false);
  c.readS16BEMono(buffer, back, 5, 1.0f);
  EXPECT_EQ(std::memcmp(in, back, sizeof in), 0);
  c.writeS24LEMono(copy, buffer, 5, 1.0f, 0.0f, 0.0f, false);
  c.readS24LEMono(buffer, back, 5, 1.0f);
  EXPECT_EQ(std::memcmp(in, back, sizeof in), 0);
  c.writeS32BEMono(copy, buffer, 5, 1.0f, 0.0f, 0.0f, false, 0);
  c.readS32BEMono(buffer, back, 5, 1.0f, 0);
  EXPECT_EQ(std::memcmp(in, back, sizeof in), 0);
  c.writeF32BEMono(copy, buffer, 5, 1.0f, 0.0f, 0.0f, false);
  c.readF32BEMono(buffer, back, 5, 1.0f);
  EXPECT_EQ(std::memcmp(in, back, sizeof in), 0);
  c.writeS8Mono(copy, buffer, 5, 1.0f, 0.0f, 0.0f, false);
  c.readS8Mono(buffer, back, 5, 1.0f);
  EXPECT_EQ(std::memcmp(in, back, sizeof in), 0);
}

// The 16-bit reads run eight (mono) and four (split) samples a step plus a remainder: every
// count up to three steps and more, the extremes and odd gains, against the per-sample rule
// gain x (v x 2^-15).
TEST(IntFloatConverter, SixteenBitBlockReadsMatchThePerSampleRuleAtEveryCount) {
  BuiltinIntFloatConverter c;
  // A split read of 27 frames takes 54 samples; the mono read uses the first 27.
  std::vector<int16_t> values(2 * 27);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(int32_t(i * 7919 + 13) % 65536 - 32768);
  values[0] = -32768;
  values[1] = 32767;
  values[5] = -1;
  std::vector<uint8_t> bytes(2 * values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(values[i] & 0xFF);
    // Shifted as unsigned so the sign doesn't spread: -32768 is stored as 00 80.
    bytes[2 * i + 1] = static_cast<uint8_t>(uint16_t(values[i]) >> 8);
  }
  // The product with 2^-15 is exact, so the gain brings the only rounding and results can be
  // compared for equality.
  const auto rule = [](int16_t v, float gain) { return gain * (v * (1.0f / 32768)); };
  for (const float gain : {1.0f, 0.7f, -3.3f, 1e-30f}) {
    // 27 leaves a remainder of three in both cases: 3 x 8 + 3 mono, 6 x 4 + 3 split.
    for (int64_t count = 0; count <= 27; ++count) {
      // One element more than the largest count; 99 can't come out of these gains.
      std::vector<float> out(28, 99.0f), left(28, 99.0f), right(28, 99.0f);
      EXPECT_EQ(c.readS16LEMono(bytes.data(), out.data(), count, gain), bytes.data() + 2 * count);
      // The right side gets half the gain, so mixed-up gains would be noticed.
      EXPECT_EQ(c.readS16LESplit(bytes.data(), left.data(), right.data(), count, gain, 0.5f * gain), bytes.data() + 4 * count);
      for (int64_t i = 0; i < count; ++i) {
        ASSERT_EQ(out[size_t(i)], rule(values[size_t(i)], gain)) << "count " << count << " sample " << i;
        ASSERT_EQ(left[size_t(i)], rule(values[size_t(2 * i)], gain)) << "count " << count << " frame " << i;
        ASSERT_EQ(right[size_t(i)], rule(values[size_t(2 * i + 1)], 0.5f * gain)) << "count " << count << " frame " << i;
      }
      // Nothing past the count is written.
      EXPECT_EQ(out[size_t(count)], 99.0f);
      EXPECT_EQ(left[size_t(count)], 99.0f);
      EXPECT_EQ(right[size_t(count)], 99.0f);
    }
  }
}

// ---- Block reads against the scalar rule ----

namespace {

using MonoRead = const void* (IntFloatConverter::*)(const void*, float*, int64_t, float) noexcept;
using SplitRead = const void* (IntFloatConverter::*)(const void*, float*, float*, int64_t, float, float) noexcept;

struct LaneFormat {
  const char* name;
  // Size of one sample in the source; a split read advances by twice this per frame.
  int32_t bytes;
  MonoRead mono;
  SplitRead split;
};

// The 32-bit integer reads take an extra shift argument, so they don't fit these pointer types.
constexpr LaneFormat kLaneFormats[] = {
    {"S16LE", 2, &IntFloatConverter::readS16LEMono, &IntFloatConverter::readS16LESplit},
    {"S16BE", 2, &IntFloatConverter::readS16BEMono, &IntFloatConverter::readS16BESplit},
    {"S24LE", 3, &IntFloatConverter::readS24LEMono, &IntFloatConverter::readS24LESplit},
    {"S24BE", 3, &IntFloatConverter::readS24BEMono, &IntFloatConverter::readS24BESplit},
    {"F32LE", 4, &IntFloatConverter::readF32LEMono, &IntFloatConverter::readF32LESplit},
    {"F32BE", 4, &IntFloatConverter::readF32BEMono, &IntFloatConverter::readF32BESplit},
};

class IntFloatLanes : public ::testing::TestWithParam<intfloat_lanes::Lanes> {
 protected:
  // AVX2 instructions would crash on a processor without them, so this is settled before the test
  // body runs.
  void SetUp() override {
    if (GetParam() == intfloat_lanes::Lanes::kAvx2)
      VARNIX_REQUIRE(intfloat_lanes::avx2Available(), "this processor has no AVX2");
  }
  // Runs after a failed assertion too, so later tests don't inherit a forced path.
  void TearDown() override { intfloat_lanes::forceLanes(intfloat_lanes::Lanes::kAuto); }
};

// Compares bits: equal NaNs match, while 0 and -0 differ. Both vectors must have the same length,
// as the size comes from the first.
bool sameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// Every format, every count up to several eight-sample steps, sources starting at each byte of a
// word and outputs off their alignment: the same bits (NaNs and extremes included) as the
// per-sample rule, the same end of source, and nothing written past the count.
TEST_P(IntFloatLanes, BlockReadsMatchTheScalarRuleBitForBit) {
  BuiltinIntFloatConverter c;
  // The longest read ends at byte 3 + 41 x 8 = 331, inside these 392.
  std::vector<uint8_t> bytes(4 * 2 * 48 + 8);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, because the low bits of such a generator repeat quickly.
    b = static_cast<uint8_t>(seed >> 24);
  }
  // Full scale both ways at the start of the 24-bit and 16-bit words.
  bytes[3] = 0x80;
  // Bytes 3 to 5 are now 80 00 00, which is -8388608 as the second big-endian 24-bit sample from
  // start 0 and as the first from start 3.
  bytes[4] = bytes[5] = 0;
  for (const LaneFormat& f : kLaneFormats) {
    for (const float gain : {1.0f, 0.7f, -3.3f}) {
      for (int64_t count = 0; count <= 41; ++count) {
        for (int32_t start = 0; start < 4; ++start) {
          SCOPED_TRACE(std::string(f.name) + " count " + std::to_string(count) + " start " + std::to_string(start));
          const uint8_t* source = bytes.data() + start;
          // Sentinels past the count; outputs one float off their vector alignment.
          std::vector<float> want(size_t(count) + 2, 99.0f), got(want), wantL(want), wantR(want), gotL(want), gotR(want);
          // Has to be set again on each pass, since the path under test was forced at the end of
          // the previous one.
          intfloat_lanes::forceLanes(intfloat_lanes::Lanes::kScalar);
          const void* wantEnd = (c.*f.mono)(source, want.data() + 1, count, gain);
          const void* wantSplitEnd = (c.*f.split)(source, wantL.data() + 1, wantR.data() + 1, count, gain, -0.5f * gain);
          intfloat_lanes::forceLanes(GetParam());
          EXPECT_EQ((c.*f.mono)(source, got.data() + 1, count, gain), wantEnd);
          EXPECT_EQ((c.*f.split)(source, gotL.data() + 1, gotR.data() + 1, count, gain, -0.5f * gain), wantSplitEnd);
          EXPECT_EQ(wantEnd, source + count * f.bytes);
          EXPECT_EQ(wantSplitEnd, source + 2 * count * f.bytes);
          ASSERT_TRUE(sameFloats(want, got));
          ASSERT_TRUE(sameFloats(wantL, gotL));
          ASSERT_TRUE(sameFloats(wantR, gotR));
          // Both paths overrunning alike would still compare equal above; the sentinel catches
          // that.
          EXPECT_EQ(got.back(), 99.0f);
          EXPECT_EQ(gotR.back(), 99.0f);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, IntFloatLanes,
                         ::testing::Values(intfloat_lanes::Lanes::kBaseline, intfloat_lanes::Lanes::kAvx2),
                         [](const ::testing::TestParamInfo<intfloat_lanes::Lanes>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names.
                           return std::string(info.param == intfloat_lanes::Lanes::kAvx2 ? "Avx2" : "Baseline");
                         });

}  // namespace
