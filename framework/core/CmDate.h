// CmDate and CmTime: a calendar day as a Julian day number and a moment as
// unsigned seconds since 1 January 1901 00:00 universal time, with the
// calendar rules, local-time conversion through the system's time-zone data
// and text forms in the C library's current locale.
//
// Sections: calendar rules; IDate and ITime; CmDate; CmTime.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

// --- Calendar rules (proleptic Gregorian) -----------------------------------
bool isLeapYear(int32_t year);
int32_t daysInMonth(int32_t month, int32_t year);  // 0 for a month outside 1-12
bool isValidDate(int32_t day, int32_t month, int32_t year);
// A year below 100 counts as 1900 + year. 0 for an invalid date.
int32_t julianFromDate(int32_t day, int32_t month, int32_t year);
void dateFromJulian(int32_t julian, int32_t& day, int32_t& month, int32_t& year);
// English names; null outside 1-7 (1 = Monday) and 1-12.
const char* weekdayName(int32_t weekday);
const char* monthName(int32_t month);
// ASCII letters compared without case; 0 when no name matches.
int32_t weekdayFromName(const char* name);
int32_t monthFromName(const char* name);

// The Julian day of 1 January 1901, day 0 of the seconds scale.
inline constexpr int32_t kJulianScaleStart = 2415386;

// --- COM-style faces --------------------------------------------------------
// {C7C3FC58-10D1-4FD0-923D-BFF36627C573}
inline constexpr GUID IID_IDate = {0xC7C3FC58, 0x10D1, 0x4FD0, {0x92, 0x3D, 0xBF, 0xF3, 0x66, 0x27, 0xC5, 0x73}};
// {AB108A08-4C06-492A-B99E-D67943466024}
inline constexpr GUID IID_ITime = {0xAB108A08, 0x4C06, 0x492A, {0xB9, 0x9E, 0xD6, 0x79, 0x43, 0x46, 0x60, 0x24}};

class IDate : public IUnknown {
 public:
  virtual HRESULT getDay(int32_t* day) = 0;
  virtual HRESULT getMonth(int32_t* month) = 0;
  virtual HRESULT getYear(int32_t* year) = 0;
  virtual HRESULT setToday() = 0;
  // UTF-8 into a buffer of 128 bytes, cut to 127 and terminated; 1 when
  // nothing could be formatted.
  virtual HRESULT format(int32_t style, char* buffer) = 0;

 protected:
  ~IDate() = default;
};

class ITime : public IUnknown {
 public:
  virtual HRESULT getHours(int32_t* hours) = 0;
  virtual HRESULT getMinutes(int32_t* minutes) = 0;
  virtual HRESULT getSeconds(int32_t* seconds) = 0;
  virtual HRESULT setNow() = 0;
  // Sets the given date object (any interface of a CmDate) to this moment's
  // local date; E_INVALIDARG for null or another kind of object.
  virtual HRESULT getDate(IUnknown* date) = 0;

 protected:
  ~ITime() = default;
};

// --- CmDate -----------------------------------------------------------------
class CmDate : public CmObject, public IDate {
  CM_DECLARE_CLASS(CmDate, CmObject)

 public:
  enum Style : int32_t { kShortDate = 0, kLongDate = 1, kYearMonth = 2 };

  CmDate() = default;  // no date
  explicit CmDate(int32_t julianDay) : julian(julianDay) {}
  CmDate(int32_t day, int32_t month, int32_t year) : julian(julianFromDate(day, month, year)) {}
  CmDate(int32_t day, const char* month, int32_t year) : julian(julianFromDate(day, monthFromName(month), year)) {}
  CmDate(const CmDate& other) : CmObject(other), IDate(), julian(other.julian) {}
  CmDate& operator=(const CmDate& other) {
    julian = other.julian;
    return *this;
  }
  ~CmDate() override = default;

  // With year 0 the number counts days after 1 January 1901 (0 = that day);
  // otherwise 1 is 1 January of the year (1-100 mean 1901-2000), and larger
  // numbers run on into the next years.
  static CmDate constructFromDayOfYear(int32_t dayNumber, int32_t year);

  int32_t getJulian() const { return julian; }
  void setJulian(int32_t julianDay) { julian = julianDay; }
  bool isValid() const { return julian != 0; }

  int32_t getDay() const;
  int32_t getMonth() const;
  int32_t getYear() const;
  int32_t getWeekday() const { return julian % 7 + 1; }  // 1 = Monday .. 7 = Sunday
  const char* getWeekdayName() const { return weekdayName(getWeekday()); }
  const char* getMonthName() const { return monthName(getMonth()); }
  bool isLeapYear() const { return ::isLeapYear(getYear()); }
  int32_t getDayOfYear() const;  // 1 = 1 January
  int32_t firstDayOfMonth(int32_t month) const;
  int32_t firstDayOfOwnMonth() const { return firstDayOfMonth(getMonth()); }

  // Each answers false and leaves the date alone when the result would not exist.
  bool setDay(int32_t day);
  bool setMonth(int32_t month);
  bool setYear(int32_t year);

  // Today's local date.
  HRESULT setToday() override;

  CmDate addDays(int32_t days) const { return CmDate(julian + days); }
  // A day count in the Julian field, not a calendar date.
  CmDate difference(const CmDate& other) const { return CmDate(julian - other.julian); }
  // The latest earlier date on that weekday (never this one); no date for a
  // weekday outside 1-7.
  CmDate previousWeekday(int32_t weekday) const;
  CmDate previousWeekdayByName(const char* name) const { return previousWeekday(weekdayFromName(name)); }

  // Through strftime in the current LC_TIME locale: the locale's date form,
  // a long form with weekday and month names, or month name and year.
  bool format(CmStr& out, int32_t style = kShortDate) const;
  // Accepts ISO dates (2007-01-31), the locale's date form and the common
  // forms with month names; false, date unchanged, when nothing fits or the
  // day does not exist.
  bool parse(const char* text);

  // COM face.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT getDay(int32_t* day) override;
  HRESULT getMonth(int32_t* month) override;
  HRESULT getYear(int32_t* year) override;
  HRESULT format(int32_t style, char* buffer) override;

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override { return static_cast<uint32_t>(julian) % buckets; }
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // "Julian"; loading answers whether it was there.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  int32_t julian = 0;
};

// --- CmTime -----------------------------------------------------------------
// Values below two days of the scale are times of day: their local time is
// the value minus the zone's standard offset. Every other value is a moment
// whose local time comes from the system's time-zone data (TZ when set).
class CmTime : public CmObject, public ITime {
  CM_DECLARE_CLASS(CmTime, CmObject)

 public:
  CmTime() = default;
  explicit CmTime(uint32_t secondsSince1901) : seconds(secondsSince1901) {}
  CmTime(const CmTime& other) : CmObject(other), ITime(), seconds(other.seconds) {}
  CmTime& operator=(const CmTime& other) {
    seconds = other.seconds;
    return *this;
  }
  ~CmTime() override = default;

  // A local time of day, kept on the first days of the scale.
  static CmTime constructTimeOfDay(int32_t hours, int32_t minutes, int32_t secs);
  // A local wall-clock time on a date; no date gives a time of day.
  static CmTime constructFromDateAndTime(const CmDate& date, int32_t hours, int32_t minutes, int32_t secs);
  static CmTime constructFromDateAndOther(const CmDate& date, const CmTime& other);
  // The moment of a Unix time (seconds since 1970 UTC), clamped into the scale.
  static CmTime fromUnixTime(int64_t unixSeconds);
  int64_t toUnixTime() const;

  // Re-reads the zone (after TZ changed). Done once before the first use.
  static void refreshZone();
  // Seconds to add to local standard time to get universal time.
  static int32_t zoneOffset();
  static bool zoneHasDaylightSaving();

  uint32_t getSeconds() const { return seconds; }
  void setSeconds(uint32_t value) { seconds = value; }

  // The local time of day now, as constructTimeOfDay.
  HRESULT setNow() override;

  int32_t getHours() const;    // local wall-clock hour 0-23
  int32_t getMinutes() const;  // local minute 0-59
  int32_t rawHours() const { return static_cast<int32_t>(seconds % 86400 / 3600); }
  int32_t rawMinutes() const { return static_cast<int32_t>(seconds % 86400 % 3600 / 60); }
  int32_t rawSeconds() const { return static_cast<int32_t>(seconds % 60); }
  // The local calendar date of the moment.
  CmDate getDate() const;

  // Whether local time is daylight-saving time at this moment.
  bool isDaylightSaving() const;
  // The first moment of daylight-saving time in the year, and the first moment
  // after it; a zero time when the zone has no such change that year.
  static CmTime daylightSavingStart(int32_t year);
  static CmTime daylightSavingEnd(int32_t year);

  // The locale's time form (without seconds unless asked). Always true.
  bool format(CmStr& out, bool withSeconds = false) const;
  // A time alone gives a time of day; a date with or without a time gives a
  // moment. False, value unchanged, when nothing fits.
  bool parse(const char* text);

  // COM face.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT getHours(int32_t* hours) override;
  HRESULT getMinutes(int32_t* minutes) override;
  HRESULT getSeconds(int32_t* secs) override;
  HRESULT getDate(IUnknown* date) override;

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override { return seconds % buckets; }
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // "Seconds"; loading answers whether it was there.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  uint32_t seconds = 0;
};
