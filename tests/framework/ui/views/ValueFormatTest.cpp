// The free number and duration formatters.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "framework/core/CmDate.h"
#include "framework/ui/views/values/UFormatedValue.h"
#include "framework/ui/views/values/ValueFormat.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace {

using namespace valueformat;

// Checks the functions that turn numbers and durations into text and back, mostly with tables
// whose rows hold an input and the expected result. The first tests cover the free formatters,
// which write into a caller's buffer or a CmStr. The later ones cover the formats chosen by a type
// code, and UFormatedValue, which shows and reads its number in such a format.
TEST(ValueFormatTest, Floats) {
  // Decimals of -1 trim trailing zeros, so 2.0 gives 2 and 1.25 stays whole. There -0.001 is
  // rounded first and keeps its sign, while with 3 fixed decimals -0.0004 becomes 0.000 without
  // one. The tie -2.5 goes to the even -2. For 1e300 only the length is checked, hence the null
  // text.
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
  // 60 still reads as seconds, and 61 splits into a minute and a second. Zero parts are left out,
  // and hours do not turn into days: 90061 = 25 * 3600 + 60 + 1. With drop set, 3661 loses its
  // seconds.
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
  // 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:02:05. Parts after the first have two digits, and zeros
  // pads only the first. Unit mode 1 adds the letter and 2 the word of the largest unit shown.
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
    // Starts at -1 so that the failing rows prove that 0 is written when no number could be read.
    double value = -1;
    EXPECT_EQ(scanFloat(c.text, value), c.read) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  // Numbers out of range stop at the int32 limits; a plain cast would be undefined behaviour
  // there.
  EXPECT_EQ(truncateToInt32(1e12), INT32_MAX);
  EXPECT_EQ(truncateToInt32(-1e12), INT32_MIN);
  EXPECT_EQ(truncateToInt32(-2.9), -2);
}

}  // namespace

namespace formats_test {
namespace {

using namespace valueformat;

TEST(FormatedValueTest, TypesAndByteSizes) {
  // 1024 still counts as bytes, and 1025 / 1024 rounds to 1.00 KB. GB is the largest unit, so 5 *
  // 1024 GB prints as 5120.00 GB. Bit rates are cut, not rounded: 128999 gives 128.
  const struct {
    int64_t number;
    int32_t type;
    const char* expected;
  } cases[] = {{44100, kFormatSampleRate, "44.100 kHz"},
               {1, kFormatChannels, "Mono"},
               {2, kFormatChannels, "Stereo"},
               {6, kFormatChannels, "6 Channels"},
               {32, kFormatBitDepth, "32 bit float"},
               {24, kFormatBitDepth, "24 bit"},
               {128999, kFormatBitRate, "128 kBit/s"},
               {1024, kFormatByteSize, "1024 Bytes"},
               {1025, kFormatByteSize, "1.00 KB"},
               {3 * 1024 * 1024 + 512 * 1024, kFormatByteSize, "3.50 MB"},
               {5LL * 1024 * 1024 * 1024 * 1024, kFormatByteSize, "5120.00 GB"},
               {3661, kFormatDurationWords, "1 hour, 1 minute"},
               {-9000000000LL, kFormatPlain, "-9000000000"}};
  for (const auto& c : cases) {
    char buffer[kBufferSize] = "";
    EXPECT_STREQ(formatValue(buffer, sizeof buffer, c.number, c.type), c.expected) << c.number << " " << c.type;
    CmStr text;
    EXPECT_STREQ(formatValueToString(text, c.number, c.type).text(), c.expected);
  }
  char buffer[kBufferSize] = "kept";
  EXPECT_STREQ(formatValue(buffer, sizeof buffer, 5, 7), "kept") << "an unknown type writes nothing";
  CmStr kept("kept");
  EXPECT_STREQ(formatValueToString(kept, 5, -2).text(), "kept");
  EXPECT_STREQ(formatSampleRate(buffer, 48000.0f), "48.000 kHz");
  EXPECT_STREQ(formatChannels(buffer, 8), "8 Channels");
  EXPECT_STREQ(formatBitDepth(buffer, 16), "16 bit");
  EXPECT_STREQ(formatBitRate(buffer, 320000), "320 kBit/s");
  EXPECT_STREQ(formatByteSize(buffer, 0), "0 Bytes");
}

TEST(FormatedValueTest, SmallBuffersAndLongTranslations) {
  graphics_test::LanguageStub german(0, 0);
  german.texts["Channels"] = std::string(200, 'K');
  char small[8];
  std::memset(small, '#', sizeof small);
  // The size of 5 includes the terminator, so only the first four characters of the text fit.
  formatValue(small, 5, 6, kFormatChannels);
  EXPECT_STREQ(small, "6 KK");
  EXPECT_EQ(small[5], '#') << "nothing written past the given size";
  CmStr whole;
  formatValueToString(whole, 6, kFormatChannels);
  EXPECT_EQ(whole.length(), 202) << "the text form is not cut";
}

TEST(FormatedValueTest, CopyNames) {
  // An existing number counts up, as from 9 to 10, and runs of spaces shrink to one. Text after
  // the last Copy that is not a number is dropped, as in the row ending in x.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {{"Bass", "Bass Copy"},          {"Bass Copy", "Bass Copy 2"},   {"Bass  Copy 3", "Bass Copy 4"},
               {"Bass Copy   9", "Bass Copy 10"}, {"Copy Copy x", "Copy Copy 2"}, {"BassCopy 3", "BassCopy Copy 4"}};
  for (const auto& c : cases) {
    CmStr name(c.name);
    EXPECT_STREQ(makeCopyName(name).text(), c.expected) << c.name;
  }
  // The copy word comes from the current language, so Kopie is recognised as the mark and the name
  // only gains a number.
  graphics_test::LanguageStub german(0, 0);
  german.texts["Copy"] = "Kopie";
  CmStr name("Bass Kopie");
  EXPECT_STREQ(makeCopyName(name).text(), "Bass Kopie 2");
}

TEST(FormatedValueTest, TimeArithmetic) {
  // Hours, minutes and seconds are what remains below the next larger unit, while durationHours
  // converts the whole span: 5400 / 3600 = 1.5.
  const int64_t s = 2 * 86400 + 5 * 3600 + 7 * 60 + 9;
  EXPECT_EQ(durationDays(s), 2);
  EXPECT_EQ(durationHoursOfDay(s), 5);
  EXPECT_EQ(durationMinutes(s), 7);
  EXPECT_EQ(durationSeconds(s), 9);
  EXPECT_DOUBLE_EQ(durationHours(5400), 1.5);
}

TEST(FormatedValueTest, ValueTextsAndDates) {
  UFormatedValue rate(kFormatSampleRate, 0, 192000);
  rate.setValue(44100);
  EXPECT_EQ(values_test::text(rate), "44.100 kHz");
  rate.editText("48000");
  EXPECT_EQ(rate.getValue(), 48000) << "other formats read numbers";
  CmTime unused;
  EXPECT_FALSE(rate.getTime(unused));

  // The date format replaces the range 0 to 10 with all of int32, because the value holds a moment
  // in seconds. The casts to uint32_t below compare it with CmTime's unsigned count.
  UFormatedValue moment(kFormatDateTime, 0, 10);
  EXPECT_EQ(moment.getMin(), INT32_MIN);
  EXPECT_EQ(moment.getMax(), INT32_MAX);
  const CmTime when = CmTime::constructFromDateAndTime(CmDate(14, 3, 2024), 9, 41, 0);
  setFromTime(moment, when);
  EXPECT_EQ(static_cast<uint32_t>(moment.getValue()), when.getSeconds());
  const std::string shown = values_test::text(moment);
  CmStr date;
  when.getDate().format(date);
  EXPECT_EQ(shown.rfind(date.text(), 0), 0u) << shown;
  // Cleared first, so that the moment read below can only come from the text.
  moment.setValue(0);
  moment.editText(shown.c_str());
  CmTime back;
  ASSERT_TRUE(moment.getTime(back));
  EXPECT_EQ(back.getSeconds(), when.getSeconds()) << "the text reads back as the same moment: " << shown;
  moment.editText("no date at all");
  EXPECT_EQ(back.getSeconds(), static_cast<uint32_t>(moment.getValue()));

  CmRef<CmObject> copy(moment.clone());
  auto* copied = static_cast<UFormatedValue*>(copy.get());
  EXPECT_EQ(copied->getFormatType(), kFormatDateTime);
  EXPECT_STREQ(copied->getClassName(), "UFormatedValue");
  EXPECT_TRUE(copied->isKindOf("UIntValue"));
}

}  // namespace
}  // namespace formats_test
