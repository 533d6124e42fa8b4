// The free number and duration formatters.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/views/values/ValueFormat.h"

namespace {

using namespace valueformat;

TEST(ValueFormatTest, Floats) {
  const struct {
    double value;
    int32_t decimals;
    const char* expected;
  } cases[] = {{2.0, -1, "2"},      {1.25, -1, "1.25"},  {1.5, -1, "1.5"},     {-0.0004, 3, "0.000"},
               {-0.0006, 3, "-0.001"}, {3.14159, 2, "3.14"}, {-2.5, 0, "-2"},     {10.0, -1, "10"},
               {-0.001, -1, "-0"},   {1e300, 2, nullptr}};
  for (const auto& c : cases) {
    char buffer[kBufferSize];
    formatFloat(buffer, c.value, c.decimals);
    if (c.expected)
      EXPECT_STREQ(buffer, c.expected) << c.value << " " << c.decimals;
    else
      EXPECT_LT(std::string(buffer).size(), static_cast<size_t>(kBufferSize)) << "always fits";
  }
  CmStr text;
  EXPECT_STREQ(formatFloat(text, 0.5, 1).text(), "0.5");
}

TEST(ValueFormatTest, DurationsInWords) {
  const struct {
    int64_t seconds;
    bool drop;
    const char* expected;
  } cases[] = {{1, false, "1 second"},
               {60, false, "60 seconds"},
               {61, false, "1 minute, 1 second"},
               {3600, true, "1 hour"},
               {3661, true, "1 hour, 1 minute"},
               {3661, false, "1 hour, 1 minute, 1 second"},
               {90061, false, "25 hours, 1 minute, 1 second"},
               {7200, false, "2 hours"}};
  for (const auto& c : cases) {
    CmStr text;
    EXPECT_STREQ(formatDurationWords(text, c.seconds, c.drop).text(), c.expected) << c.seconds;
  }
}

TEST(ValueFormatTest, SegmentedDurationsAndClock) {
  const struct {
    int64_t seconds;
    bool zeros;
    int32_t unitMode;
    const char* expected;
  } cases[] = {{5, false, 0, "5"},         {5, true, 0, "05"},          {90, false, 0, "1:30"},
               {3725, false, 0, "1:02:05"}, {3725, true, 1, "01:02:05 h"}, {60, false, 2, "1:00 minute"},
               {120, false, 2, "2:00 minutes"}, {7, false, 1, "7 s"}};
  for (const auto& c : cases) {
    char buffer[kBufferSize];
    EXPECT_STREQ(formatDuration(buffer, c.seconds, c.zeros, c.unitMode), c.expected) << c.seconds;
  }
  char buffer[kBufferSize];
  EXPECT_STREQ(formatClock(buffer, 90061, false), "25:01:01");
  EXPECT_STREQ(formatClock(buffer, 5, true), "00:00:05");
  EXPECT_STREQ(durationUnitName(3, true), "");
  EXPECT_STREQ(durationUnitLetter(1), "m");
}

TEST(ValueFormatTest, ScanningAndTruncation) {
  const struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {{"1.5", true, 1.5}, {"  -2", true, -2}, {"+3x", true, 3}, {"abc", false, 0}, {"", false, 0},
               {"1e3", true, 1000}, {".5", true, 0.5}};
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(scanFloat(c.text, value), c.read) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(truncateToInt32(1e12), INT32_MAX);
  EXPECT_EQ(truncateToInt32(-1e12), INT32_MIN);
  EXPECT_EQ(truncateToInt32(-2.9), -2);
}

}  // namespace
