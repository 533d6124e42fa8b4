// Dates and times: Julian days against Python's date.toordinal() + 1721425,
// calendar rules, local time and daylight saving from the system's zone data
// (reference moments from Python's zoneinfo), text forms in the C locale,
// the COM faces and the archive forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/core/CmDate.h"
#include "framework/core/FBinaryArchive.h"
#include "tests/common/framework/VectorStream.h"

namespace {

// Switches the process's zone for one test and restores it afterwards.
class ScopedZone {
 public:
  // Saves the old value before changing it. The text is copied into previous because setenv may
  // invalidate the pointer that getenv returned. The zone is refreshed last, so that CmTime sees
  // the new TZ.
  explicit ScopedZone(const char* tz) {
    const char* old = std::getenv("TZ");
    hadOld = old != nullptr;
    if (old) previous = old;
    setenv("TZ", tz, 1);
    CmTime::refreshZone();
  }
  // Restores the environment first and refreshes CmTime afterwards; the other way round, later
  // tests would run with this test's zone.
  ~ScopedZone() {
    if (hadOld) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    CmTime::refreshZone();
  }

 private:
  // Tells an unset TZ from one set to an empty text. The two mean different things to the C
  // library, so previous alone is not enough.
  bool hadOld = false;
  std::string previous;
};

// One reference date with its day number and weekday; weekdays run from 1 for Monday to 7 for
// Sunday.
struct JulianCase {
  int day, month, year;
  int32_t julian;
  int weekday;  // Python's isoweekday
};

// date(y, m, d).toordinal() + 1721425 and date.isoweekday() from python3.
const JulianCase kJulianTable[] = {
    {1, 1, 1901, 2415386, 2},  {31, 12, 2006, 2454101, 7}, {1, 1, 2007, 2454102, 1},  {29, 2, 2000, 2451604, 2},
    {5, 3, 1907, 2417640, 2},  {31, 12, 1999, 2451544, 5}, {5, 2, 2037, 2465095, 4},  {1, 1, 1970, 2440588, 4},
    {1, 3, 1600, 2305508, 3},  {29, 2, 2024, 2460370, 4},  {1, 3, 2100, 2488129, 1},  {30, 12, 1899, 2415019, 6},
};

TEST(CmDate, JulianDaysMatchPython) {
  for (const auto& c : kJulianTable) {
    EXPECT_EQ(julianFromDate(c.day, c.month, c.year), c.julian) << c.day << "." << c.month << "." << c.year;
    // Checks the way back as well, since the two conversions are separate functions and could
    // agree with the table in one direction only.
    int32_t d = 0, m = 0, y = 0;
    dateFromJulian(c.julian, d, m, y);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(CmDate(c.julian).getWeekday(), c.weekday) << c.julian;
  }
  // Every day of a long stretch converts back to itself.
  for (int32_t j = 2415386; j < 2465095; j += 13) {
    // The samples lie 13 days apart, from 1 January 1901 up to 5 February 2037. As 13 shares no
    // factor with 7, they fall on each weekday in turn.
    int32_t d, m, y;
    dateFromJulian(j, d, m, y);
    ASSERT_EQ(julianFromDate(d, m, y), j);
  }
}

TEST(CmDate, CalendarRules) {
  // A date that does not exist gives 0. 1900 is divisible by 100 but not by 400, so it has no 29
  // February, while 2000 has one.
  EXPECT_EQ(julianFromDate(29, 2, 1900), 0);
  EXPECT_NE(julianFromDate(29, 2, 2000), 0);
  EXPECT_EQ(julianFromDate(0, 1, 2000), 0);
  EXPECT_EQ(julianFromDate(1, 13, 2000), 0);
  // Small years are offsets from 1900, so 7 means 1907 and not the year 7.
  EXPECT_EQ(julianFromDate(5, 3, 7), julianFromDate(5, 3, 1907));
  EXPECT_EQ(CmDate::constructFromDayOfYear(1, 2007).getJulian(), 2454102);
  EXPECT_EQ(CmDate::constructFromDayOfYear(1, 7).getJulian(), julianFromDate(1, 1, 1907));
  // Day 0 of year 0 is accepted and gives 1 January 1901, the day from which CmTime counts its
  // seconds.
  EXPECT_EQ(CmDate::constructFromDayOfYear(0, 0).getJulian(), 2415386);
  // A day number past the end of the year rolls over: 2007 has 365 days, so day 366 is 1 January
  // 2008.
  EXPECT_EQ(CmDate::constructFromDayOfYear(366, 2007).getJulian(), julianFromDate(1, 1, 2008));
  // 31 days of January, 29 of February in a leap year, and 1 make 61.
  EXPECT_EQ(CmDate(1, 3, 2004).getDayOfYear(), 61);
  // The result is a day of the year and not a Julian day. It depends on the object's own year: 1
  // March is day 61 in 2004 and day 60 in 2005. A month outside 1..12 gives 0.
  EXPECT_EQ(CmDate(1, 1, 2004).firstDayOfMonth(3), 61);
  EXPECT_EQ(CmDate(1, 1, 2005).firstDayOfMonth(3), 60);
  EXPECT_EQ(CmDate(1, 1, 2005).firstDayOfMonth(13), 0);
  // December starts after 334 days in a common year; the 15 in the date plays no part.
  EXPECT_EQ(CmDate(15, 12, 2005).firstDayOfOwnMonth(), 335);
  EXPECT_EQ(daysInMonth(2, 2100), 28);

  EXPECT_EQ(monthFromName("march"), 3);
  EXPECT_EQ(monthFromName("DECEMBER"), 12);
  // Names match in any mix of upper and lower case; an unknown or null name gives 0, which is no
  // valid month or weekday.
  EXPECT_EQ(weekdayFromName("sUnDaY"), 7);
  EXPECT_EQ(weekdayFromName("Caturday"), 0);
  EXPECT_EQ(monthFromName(nullptr), 0);
  EXPECT_STREQ(weekdayName(1), "Monday");
  EXPECT_EQ(weekdayName(8), nullptr);
  EXPECT_STREQ(CmDate(2454102).getMonthName(), "January");
  EXPECT_STREQ(CmDate(2454102).getWeekdayName(), "Monday");
  EXPECT_EQ(CmDate(5, "mAy", 2007).getMonth(), 5);
}

// A setter refuses a change that would make a date that does not exist, and then keeps the old
// date instead of moving to a nearby one.
TEST(CmDate, EditingAndStepping) {
  CmDate leap(29, 2, 2004);
  EXPECT_FALSE(leap.setYear(2007));
  EXPECT_EQ(leap.getJulian(), julianFromDate(29, 2, 2004));
  EXPECT_TRUE(leap.setYear(2008));
  EXPECT_EQ(leap.getYear(), 2008);

  CmDate d(31, 1, 2007);
  // 31 February does not exist, so the month stays January; 31 March does, so month 3 is accepted.
  EXPECT_FALSE(d.setMonth(2));
  EXPECT_FALSE(d.setMonth(0));
  EXPECT_TRUE(d.setMonth(3));
  EXPECT_FALSE(d.setDay(0));
  EXPECT_FALSE(d.setDay(32));
  EXPECT_TRUE(d.setDay(15));
  EXPECT_EQ(d.getJulian(), julianFromDate(15, 3, 2007));

  const CmDate sunday(31, 12, 2006);
  // The result always lies before the date itself: asking a Sunday for the previous Sunday goes
  // back 7 days, not 0, and Monday is 6 days back.
  EXPECT_EQ(sunday.previousWeekday(7).getJulian(), sunday.getJulian() - 7);
  EXPECT_EQ(sunday.previousWeekday(1).getJulian(), sunday.getJulian() - 6);
  EXPECT_EQ(sunday.previousWeekdayByName("saturday").getJulian(), sunday.getJulian() - 1);
  EXPECT_FALSE(sunday.previousWeekday(0).isValid());
  EXPECT_EQ(sunday.addDays(1).getJulian(), 2454102);
  // The difference comes back as a CmDate whose Julian value is simply the number of days between
  // the two.
  EXPECT_EQ(CmDate(2454102).difference(sunday).getJulian(), 1);
}

TEST(CmDate, TodayIsTheLocalDate) {
  ScopedZone zone("Pacific/Kiritimati");  // UTC+14: the local date often differs from UTC's
  CmDate today;
  today.setToday();
  const time_t now = std::time(nullptr);
  tm fields{};
  localtime_r(&now, &fields);
  // The C fields count months from 0 and years from 1900, so both are shifted to what
  // julianFromDate expects.
  const int32_t expected = julianFromDate(fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
  EXPECT_TRUE(today.getJulian() == expected || today.getJulian() == expected + 1);  // midnight between the calls
}

// CmTime stores seconds since 1901 in UTC. The get methods convert to local time, while the raw
// ones read the stored count directly.
TEST(CmTime, LocalTimeFromZoneData) {
  ScopedZone zone("America/New_York");
  // The offset is in seconds and positive west of Greenwich: five hours for New York. It is the
  // standard time offset, without the daylight saving hour.
  EXPECT_EQ(CmTime::zoneOffset(), 18000);
  // Noon on 1 July 2006 is 16:00 UTC; 23:30 that evening is 03:30 UTC on 2 July.
  const CmTime noon = CmTime::constructFromDateAndTime(CmDate(1, 7, 2006), 12, 0, 5);
  // 1 July 2006 is 38532 days after 1 January 1901: 38532 * 86400, plus 16 hours and 5 seconds in
  // UTC, gives 3329222405.
  EXPECT_EQ(noon.getSeconds(), 3329222405u);
  EXPECT_EQ(noon.getHours(), 12);
  EXPECT_EQ(noon.getMinutes(), 0);
  EXPECT_EQ(noon.rawSeconds(), 5);
  EXPECT_EQ(noon.rawHours(), 16);
  EXPECT_TRUE(noon.isDaylightSaving());
  const CmTime late = CmTime::constructFromDateAndTime(CmDate(1, 7, 2006), 23, 30, 0);
  EXPECT_EQ(late.getSeconds(), 3329263800u);
  // The date is the local one. In UTC it is already 2 July, so dividing the raw seconds into days
  // would be off by one.
  EXPECT_EQ(late.getDate().getJulian(), julianFromDate(1, 7, 2006));
  EXPECT_EQ(late.getHours(), 23);
  const CmTime winter = CmTime::constructFromDateAndTime(CmDate(15, 1, 2007), 8, 45, 0);
  EXPECT_FALSE(winter.isDaylightSaving());
  EXPECT_EQ(winter.getHours(), 8);
  EXPECT_EQ(winter.getMinutes(), 45);

  // Takes the day from the first argument and the local clock from the second. No daylight saving
  // change lies between the two days, so the moments are exactly 86400 seconds apart.
  const CmTime moved = CmTime::constructFromDateAndOther(CmDate(2, 7, 2006), noon);
  EXPECT_EQ(moved.getSeconds(), noon.getSeconds() + 86400);
}

// One zone and year with the two moments at which its clocks change.
struct ChangeCase {
  const char* zone;
  int year;
  uint32_t start, end;  // seconds since 1901 UTC, from Python's zoneinfo
};

TEST(CmTime, DaylightSavingChangesFollowTheZone) {
  // The New York rows cover several rules: clocks went forward on 6 January in 1974, on 2 April in
  // 2006 and on 11 March in 2007. One fixed rule cannot pass them all. Berlin adds a zone east of
  // Greenwich.
  const ChangeCase cases[] = {
      {"America/New_York", 1974, 2304140400u, 2329538400u}, {"America/New_York", 1975, 2339823600u, 2360988000u},
      {"America/New_York", 1986, 2692422000u, 2708143200u}, {"America/New_York", 1987, 2722057200u, 2739592800u},
      {"America/New_York", 1991, 2848460400u, 2865996000u}, {"America/New_York", 1993, 2911359600u, 2929500000u},
      {"America/New_York", 2001, 3163561200u, 3181701600u}, {"America/New_York", 2006, 3321414000u, 3339554400u},
      {"America/New_York", 2007, 3351049200u, 3371608800u}, {"Europe/Berlin", 2006, 3320787600u, 3339536400u},
  };
  for (const auto& c : cases) {
    // Created anew in each round, so the previous zone is restored before the next one is set.
    ScopedZone zone(c.zone);
    const CmTime start = CmTime::daylightSavingStart(c.year);
    const CmTime end = CmTime::daylightSavingEnd(c.year);
    EXPECT_EQ(start.getSeconds(), c.start) << c.zone << " " << c.year;
    EXPECT_EQ(end.getSeconds(), c.end) << c.zone << " " << c.year;
    // The period includes its start and excludes its end: the start second is already daylight
    // saving time, the end second is standard time again, and one second earlier the answer flips
    // in both cases.
    EXPECT_TRUE(start.isDaylightSaving());
    EXPECT_FALSE(CmTime(c.start - 1).isDaylightSaving());
    EXPECT_FALSE(end.isDaylightSaving());
    EXPECT_TRUE(CmTime(c.end - 1).isDaylightSaving());
  }
  ScopedZone zone("America/New_York");
  EXPECT_EQ(CmTime::daylightSavingStart(2006).getDate().getWeekday(), 7);
  EXPECT_EQ(CmTime::daylightSavingStart(2006).getHours(), 3);  // 02:00 jumps to 03:00
}

TEST(CmTime, NoDaylightSavingInUtc) {
  ScopedZone zone("UTC");
  EXPECT_EQ(CmTime::zoneOffset(), 0);
  // Weekly samples over some 463 days, so a full year with both summer and winter is covered.
  for (uint32_t s = 3320000000u; s < 3360000000u; s += 86400 * 7) EXPECT_FALSE(CmTime(s).isDaylightSaving());
  // Zero seconds stands for no change in that year.
  EXPECT_EQ(CmTime::daylightSavingStart(2006).getSeconds(), 0u);
  const CmTime t = CmTime::constructFromDateAndTime(CmDate(1, 1, 2007), 12, 30, 15);
  // 38716 days from 1901 to 1 January 2007 give 3345062400 seconds, and 12:30:15 adds 45015.
  EXPECT_EQ(t.getSeconds(), 3345107415u);  // calendar.timegm difference from 1901
}

// A time of day without a date is still stored in UTC, close to the start of the count. The zones
// lie on both sides of Greenwich, and Kolkata's offset includes a half hour, which the minutes
// would show if it were dropped.
TEST(CmTime, TimesOfDayKeepTheirClockInEveryZone) {
  for (const char* tz : {"America/Los_Angeles", "Asia/Tokyo", "Asia/Kolkata", "UTC"}) {
    ScopedZone zone(tz);
    for (int h : {0, 1, 12, 23}) {
      const CmTime t = CmTime::constructTimeOfDay(h, 30, 9);
      // One day is not a wide enough bound: 23:30 in Los Angeles is 31.5 hours in UTC. In Tokyo
      // 00:30 would fall nine hours below its own clock value, and the unsigned count cannot go
      // negative, so it has to be kept in range.
      EXPECT_LT(t.getSeconds(), 2u * 86400) << tz;
      EXPECT_EQ(t.getHours(), h) << tz;
      EXPECT_EQ(t.getMinutes(), 30) << tz;
      EXPECT_EQ(t.rawSeconds(), 9) << tz;
      EXPECT_FALSE(t.isDaylightSaving());
    }
  }
  ScopedZone zone("America/Los_Angeles");
  // 1:30 is 5400 seconds, and the eight hours to UTC add 28800.
  EXPECT_EQ(CmTime::constructTimeOfDay(1, 30, 0).getSeconds(), 5400u + 28800u);
  CmTime now;
  now.setNow();
  // setNow() stores the time of day only; a full present moment would be billions of seconds.
  EXPECT_LT(now.getSeconds(), 2u * 86400);
}

TEST(CmDate, TextFormsInTheCLocale) {
  const CmDate d(31, 1, 2007);
  CmStr text;
  ASSERT_TRUE(d.format(text, CmDate::kShortDate));
  EXPECT_STREQ(text.text(), "01/31/07");
  ASSERT_TRUE(d.format(text, CmDate::kLongDate));
  // Long dates write the day without a leading zero, as the 5 March case below shows too.
  EXPECT_STREQ(text.text(), "Wednesday, 31 January 2007");
  ASSERT_TRUE(CmDate(5, 3, 2007).format(text, CmDate::kLongDate));
  EXPECT_STREQ(text.text(), "Monday, 5 March 2007");
  ASSERT_TRUE(d.format(text, CmDate::kYearMonth));
  EXPECT_STREQ(text.text(), "January 2007");
  // A number that names no form is refused with false.
  EXPECT_FALSE(d.format(text, 3));

  CmDate parsed;
  for (const char* input : {"2007-01-31", "01/31/07", "31 January 2007", "january 31, 2007", "31.01.2007 "}) {
    // Starts from a fresh date each time, so that a failed parse cannot pass on the result of the
    // previous input.
    parsed = CmDate();
    EXPECT_TRUE(parsed.parse(input)) << input;
    EXPECT_EQ(parsed.getJulian(), d.getJulian()) << input;
  }
  EXPECT_FALSE(parsed.parse("2007-02-30"));
  EXPECT_FALSE(parsed.parse("tomorrow"));
  EXPECT_FALSE(parsed.parse(nullptr));
  // None of the failed parses, null included, has changed the date.
  EXPECT_EQ(parsed.getJulian(), d.getJulian());
}

TEST(CmTime, TextFormsInTheCLocale) {
  ScopedZone zone("America/New_York");
  CmTime t;
  // A clock time without a date gives a time of day near the start of the count, like
  // constructTimeOfDay.
  ASSERT_TRUE(t.parse("13:45"));
  EXPECT_LT(t.getSeconds(), 2u * 86400);
  EXPECT_EQ(t.getHours(), 13);
  EXPECT_EQ(t.getMinutes(), 45);
  ASSERT_TRUE(t.parse("2007-01-31 13:45:10"));
  EXPECT_EQ(t.getDate().getJulian(), julianFromDate(31, 1, 2007));
  EXPECT_EQ(t.toUnixTime(), 1170269110);  // 18:45:10 UTC
  CmStr text;
  // The flag adds the seconds; without it the text stops at the minutes.
  EXPECT_TRUE(t.format(text, true));
  EXPECT_STREQ(text.text(), "13:45:10");
  EXPECT_TRUE(t.format(text));
  EXPECT_STREQ(text.text(), "13:45");
  // A date alone means local midnight, so the hour reads 0 although the stored UTC value is four
  // hours later.
  ASSERT_TRUE(t.parse("2007-07-04"));
  EXPECT_EQ(t.getHours(), 0);
  EXPECT_EQ(t.getDate().getJulian(), julianFromDate(4, 7, 2007));
  const uint32_t kept = t.getSeconds();
  EXPECT_FALSE(t.parse("25:99"));
  EXPECT_FALSE(t.parse("noon-ish"));
  // A failed parse must leave the earlier moment in place, whether the numbers are out of range or
  // the text is no time.
  EXPECT_EQ(t.getSeconds(), kept);
}

// The interface is a second view of the same object. A successful queryInterface adds a reference,
// which must be released before the stack object goes out of scope.
TEST(CmDate, ComFaces) {
  CmDate date(31, 1, 2007);
  IDate* face = nullptr;
  ASSERT_EQ(date.queryInterface(IID_IDate, reinterpret_cast<void**>(&face)), S_OK);
  EXPECT_EQ(date.getRefCount(), 2);
  int32_t day = 0, month = 0, year = 0;
  EXPECT_EQ(face->getDay(&day), S_OK);
  EXPECT_EQ(face->getMonth(&month), S_OK);
  EXPECT_EQ(face->getYear(&year), S_OK);
  // Packs the three fields into one number: 31 * 1000000 + 1 * 10000 + 2007.
  EXPECT_EQ(day * 1000000 + month * 10000 + year, 31012007);
  char buffer[128];
  EXPECT_EQ(face->format(CmDate::kYearMonth, buffer), S_OK);
  EXPECT_STREQ(buffer, "January 2007");
  // An unknown form is answered with S_FALSE, which is not a failure code, so callers must compare
  // with S_OK to notice it.
  EXPECT_EQ(face->format(9, buffer), S_FALSE);
  face->release();
  EXPECT_EQ(date.getRefCount(), 1);

  ScopedZone zone("America/New_York");
  CmTime time = CmTime::constructFromDateAndTime(CmDate(1, 7, 2006), 23, 30, 0);
  ITime* timeFace = nullptr;
  ASSERT_EQ(time.queryInterface(IID_ITime, reinterpret_cast<void**>(&timeFace)), S_OK);
  int32_t hours = 0;
  EXPECT_EQ(timeFace->getHours(&hours), S_OK);
  EXPECT_EQ(hours, 23);
  CmDate target;
  IDate* targetFace = nullptr;
  ASSERT_EQ(target.queryInterface(IID_IDate, reinterpret_cast<void**>(&targetFace)), S_OK);
  // The result is written through the interface passed in, so target itself changes; again it is
  // the local date, not the UTC one.
  EXPECT_EQ(timeFace->getDate(targetFace), S_OK);
  EXPECT_EQ(target.getJulian(), julianFromDate(1, 7, 2006));
  targetFace->release();
  EXPECT_EQ(timeFace->getDate(nullptr), E_INVALIDARG);
  // An object that offers no IDate interface is refused just like a null pointer.
  EXPECT_EQ(timeFace->getDate(static_cast<ITime*>(&time)), E_INVALIDARG);
  timeFace->release();
  EXPECT_EQ(date.queryInterface(IID_ITime, reinterpret_cast<void**>(&timeFace)), E_NOINTERFACE);
}

TEST(CmDate, OrderEqualityAndArchives) {
  CmDate a(2454101), b(2454102), b2(2454102);
  CmTime t(100);
  EXPECT_TRUE(b.isEqual(&b2));
  EXPECT_FALSE(b.isEqual(&t));
  EXPECT_EQ(a.compare(&b), -1);
  EXPECT_EQ(b.compare(&a), 1);
  EXPECT_EQ(b.compare(&b2), 0);
  // The hash is the value modulo the table size; 2454102 is a multiple of 7, so this one lands in
  // bucket 0.
  EXPECT_EQ(b.hash(7), 2454102u % 7);
  CmTime early(5), late(0xF0000000u);
  // Read as a signed number, 0xF0000000 would be negative and sort before 5.
  EXPECT_EQ(early.compare(&late), -1);  // unsigned order
  EXPECT_EQ(late.compare(&early), 1);
  EXPECT_TRUE(CmTime(5).isEqual(&early));

  VectorStream stream;
  stream.byteOrder = 1;
  FObjectArchive writer(&stream, true);
  ASSERT_TRUE(b.storeToArchive(writer));
  ASSERT_TRUE(late.storeToArchive(writer));
  // Date and time each take four bytes in the stream's byte order, with nothing before or between
  // them.
  EXPECT_EQ(stream.bytes, ByteBuilder(true).i32(2454102).i32(0xF0000000u).out);
  stream.rewind();
  FObjectArchive reader(&stream, false);
  CmDate d;
  CmTime t2;
  ASSERT_TRUE(d.loadFromArchive(reader));
  ASSERT_TRUE(t2.loadFromArchive(reader));
  EXPECT_EQ(d.getJulian(), 2454102);
  EXPECT_EQ(t2.getSeconds(), 0xF0000000u);
  EXPECT_FALSE(d.loadFromArchive(reader));  // the stream is exhausted
  // A load that fails leaves the earlier value untouched.
  EXPECT_EQ(d.getJulian(), 2454102);
}

}  // namespace
