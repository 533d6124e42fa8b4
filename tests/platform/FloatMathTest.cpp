// The floor conversion, the denormal guard and the 15-bit generator.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/system/FloatMath.h"
#include "platform/system/Random15.h"

// Pins down numeric edge cases: floor conversion at the limits of float and int32, flushing of
// denormals within a scope, and the exact sequence of the 15-bit generator. The guard works on the
// thread's SSE control register, so its test compares that register before and after.
TEST(FloatMath, FloorToIntRoundsTowardMinusInfinity) {
  struct Case {
    float in;
    int32_t out;
  } cases[] = {{0.0f, 0},          {-0.0f, 0},           {0.999f, 0},          {1.0f, 1},
               {-0.5f, -1},        {-1.0f, -1},          {-1.0001f, -2},       {5461.3335f, 5461},
               {8388607.5f, 8388607}, {-8388607.5f, -8388608}, {2147483520.0f, 2147483520},
               {-2147483648.0f, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(floorToInt(c.in), c.out) << c.in;
  EXPECT_EQ(floorToInt(-0.25), -1);
  EXPECT_EQ(floorToInt(4095.999999), 4095);
}

// INT32_MIN marks NaN and out-of-range input, but it is also the true result for -2147483648.0f,
// so a caller can't tell the two apart.
TEST(FloatMath, FloorToIntMarksValuesOutsideInt32) {
  EXPECT_EQ(floorToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(floorToInt(2147483648.0f), INT32_MIN);
  EXPECT_EQ(floorToInt(std::numeric_limits<float>::infinity()), INT32_MIN);
  EXPECT_EQ(floorToInt(-std::numeric_limits<float>::infinity()), INT32_MIN);
  EXPECT_EQ(floorToInt(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(floorToInt(1e12), INT32_MIN);
}

TEST(FloatMath, DenormalGuardFlushesInsideAndRestoresAfter) {
  // Volatile keeps the product from being computed at compile time, where the guard would have no
  // effect. Half of FLT_MIN, the smallest normal float, is a denormal.
  volatile float tiny = FLT_MIN;
  volatile float half = 0.5f;
  const unsigned before = _mm_getcsr();
  {
    ScopedDenormalGuard guard;
    const float r = tiny * half;
    EXPECT_EQ(r, 0.0f);
  }
  EXPECT_EQ(_mm_getcsr(), before);
  const float r = tiny * half;
  EXPECT_GT(r, 0.0f);
}

TEST(Random15, FollowsTheClassicSequence) {
  // The first values of the classic generator seeded 1.
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  Random15 generator(1);
  for (int32_t value : expected) EXPECT_EQ(generator.next(), value);
  Random15 other(1);
  // Each bound starts at the opposite end, so only drawn values can bring them to 0 and kMax.
  int32_t lowest = 32767, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int32_t v = other.next();
    lowest = v < lowest ? v : lowest;
    highest = v > highest ? v : highest;
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, Random15::kMax);
  seedRandom15(1);
  EXPECT_EQ(random15(), 41);
  EXPECT_EQ(random15(), 18467);
}
