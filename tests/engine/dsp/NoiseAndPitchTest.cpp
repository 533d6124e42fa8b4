// The shared noise tables, their readers and the pitch tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/dsp/NoiseSource.h"
#include "engine/dsp/NoiseTableReader.h"
#include "engine/dsp/NoiseTables.h"
#include "engine/dsp/PitchTables.h"
#include "platform/system/AudioBlockScope.h"
#include "platform/system/Random15.h"
#include "tests/common/TableHash.h"

using testing_support::hashOf;

// Checks the noise tables, the two classes that read them, and the pitch ratio lookup against
// values worked out independently. A local generator seeded with 1 replays the draws behind the
// noise tables, and hashes then pin whole tables bit for bit. The reader tests compare output with
// the table entries, which shows where each reader starts and what it does at the table's ends.
// The pitch tests tie table indices to octaves.
TEST(NoiseTables, AreBuiltFromTheirOwnGeneratorSeededOne) {
  // Other users of the shared generator must not change the tables.
  seedRandom15(12345);
  random15();
  const NoiseTables& t = NoiseTables::get();
  Random15 oracle(1);
  for (int i = 0; i < NoiseTables::kLength; ++i)
    ASSERT_EQ(t.source[i], static_cast<float>(oracle.next() / 32767.0)) << i;
  EXPECT_FLOAT_EQ(t.source[0], 41.0f / 32767.0f);
  double previous = 0.0;
  // The oracle carries on from the source loop, so the white table takes the second kLength draws
  // of one sequence. Building the tables in another order would change both.
  for (int i = 0; i < NoiseTables::kLength; ++i) {
    const float w = static_cast<float>(oracle.next() / 16383.5 - 1.0);
    ASSERT_EQ(t.white[i], w) << i;
    // The sum is rounded to float before it is fed back; keeping it in double would drift from the
    // stored entries.
    previous = static_cast<float>(0.44999998807907104 * w + 0.75 * previous);
    ASSERT_EQ(t.filtered[i], static_cast<float>(previous)) << i;
  }
  for (int i = 0; i < NoiseTables::kLength; ++i) {
    ASSERT_GE(t.source[i], 0.0f);
    ASSERT_LE(t.source[i], 1.0f);
    ASSERT_GE(t.white[i], -1.0f);
    ASSERT_LE(t.white[i], 1.0f);
  }
  EXPECT_EQ(hashOf(t.source, NoiseTables::kLength), 12869929214727534691ull);
  EXPECT_EQ(hashOf(t.white, NoiseTables::kLength), 3564770267544738612ull);
  EXPECT_EQ(hashOf(t.filtered, NoiseTables::kLength), 10424457378864578306ull);
}

TEST(NoiseSource, FillWrapsAtTheTableEnd) {
  NoiseSource source;
  std::vector<float> out(20000);
  {
    plat::sys::AudioBlockScope audio;
    source.fill(out.data(), 20000);
  }
  const float* table = NoiseTables::get().source;
  // 20000 frames are one full table of 16384 plus 3616 from its start, so the position ends at
  // 3616.
  EXPECT_EQ(std::memcmp(out.data(), table, 16384 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(out.data() + 16384, table, 3616 * sizeof(float)), 0);
  EXPECT_EQ(source.getPosition(), 3616);
  float next[3];
  source.fill(next, 3);
  EXPECT_EQ(next[0], table[3616]);
  EXPECT_EQ(next[2], table[3618]);
}

TEST(NoiseTableReader, ReadsBackwardThenForward) {
  NoiseTableReader reader;
  const NoiseTables& t = NoiseTables::get();
  EXPECT_EQ(reader.next(), t.white[16383]);
  EXPECT_EQ(reader.next(), t.white[16382]);
  // Two reads are done, so these 16382 more end on index 0. The next read gives index 0 again
  // before the direction turns upward.
  for (int i = 2; i < 16384; ++i) reader.next();
  EXPECT_EQ(reader.next(), t.white[0]);
  EXPECT_EQ(reader.next(), t.white[1]);
  NoiseTableReader filtered;
  filtered.selectTable(true);
  EXPECT_EQ(filtered.next(), t.filtered[16383]);
  // Switching tables keeps the position: one filtered read at 16383 is followed by white entry
  // 16382.
  filtered.selectTable(false);
  EXPECT_EQ(filtered.next(), t.white[16382]);
}

TEST(PitchTables, HoldPowersOfTwoInThirdsOf16384) {
  const PitchTables& p = PitchTables::get();
  EXPECT_EQ(p.up[0], 1.0f);
  EXPECT_EQ(p.down[0], 1.0f);
  EXPECT_EQ(p.up[16384], 8.0f);  // 3 octaves exactly
  EXPECT_FLOAT_EQ(p.up[65535], static_cast<float>(std::exp2(3.0 * 65535 / 16384)));
  for (int i = 1; i < PitchTables::kLength; ++i) {
    ASSERT_GE(p.up[i], p.up[i - 1]);
    ASSERT_EQ(p.down[i], 1.0f / p.up[i]);
  }
  EXPECT_EQ(hashOf(p.up, PitchTables::kLength), 11702881165113664005ull);
  EXPECT_EQ(hashOf(p.down, PitchTables::kLength), 15493296543859613715ull);
}

// The index is octaves * 16384 / 3, truncated and limited to 65535, with the sign choosing up or
// down. 11.9998 gives 65534.9, so 65534; 0.00019 gives 1.04, so 1. NaN yields ratio 1.
TEST(PitchTables, PitchToRatioEdgeValues) {
  const PitchTables& p = PitchTables::get();
  struct Case {
    float octaves;
    float expected;
  } cases[] = {
      {1.0f, p.up[5461]},
      {0.0f, 1.0f},
      {-0.0f, 1.0f},
      {-1.0f, p.down[5461]},
      {13.0f, p.up[65535]},
      {-13.0f, p.down[65535]},
      {12.0f, p.up[65535]},  // 65536 steps: the last entry
      {11.9998f, p.up[65534]},
      {0.0001f, p.up[0]},
      {0.00019f, p.up[1]},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f},
      {std::numeric_limits<float>::infinity(), p.up[65535]},
      {-std::numeric_limits<float>::infinity(), p.down[65535]},
  };
  for (const Case& c : cases) EXPECT_EQ(pitchToRatio(c.octaves), c.expected) << c.octaves;
  // One octave falls at 5461.33, and entry 5461 holds 2^0.99994, slightly under 2.
  EXPECT_NE(pitchToRatio(1.0f), 2.0f);
  EXPECT_NEAR(pitchToRatio(1.0f), std::exp2(0.99994), 1e-5);
}
