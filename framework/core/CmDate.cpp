// Calendar rules, Julian day conversions, local time through the C library's
// time-zone functions, and locale text forms through strftime/strptime.
#include "framework/core/CmDate.h"

#include <langinfo.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

// Represents a date as one Julian day number and a time as unsigned 32-bit seconds counted from
// the start of 1901 in universal time. Date getters unpack the day number on demand, and the
// setters repack it through julianFromDate, whose answer 0 means that no such date exists. Time
// values below kTimeOfDayLimit are bare times of day and use the cached standard zone offset,
// while larger ones go through the C library's local time rules. ensureZone has to run before that
// cached offset is read. Text is written with strftime and read by trying fixed lists of strptime
// patterns in order.
CM_DEFINE_CLASS(CmDate, CmObject)
CM_DEFINE_CLASS(CmTime, CmObject)

namespace {

// These names stay English whatever the locale is; the upper-case tables are the search keys for
// findName and must keep the same order.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthNamesUpper[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                          "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kWeekdayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kWeekdayNamesUpper[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                           "FRIDAY", "SATURDAY", "SUNDAY"};
const int32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day of the year on which each month begins in a common year; firstDayOfMonth adds the leap day
// from March on.
const int32_t kFirstDayOfMonth[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Seconds from 1 January 1901 to 1 January 1970, both at 00:00 universal time.
constexpr int64_t kScaleToUnix = 2177452800LL;
// A bare time of day can pass one day once the zone offset is added: 23:59:59 with an offset of
// 28800 is stored as 86399 + 28800 = 115199. Two days leave room for that.
constexpr uint32_t kTimeOfDayLimit = 2 * 86400;
// Bounds the text produced by formatFields as well as the input that limitText lets through to the
// parsers.
constexpr size_t kMaxFormatted = 100;

// Answers the position counted from 1, or 0 for a null or unknown name.
int32_t findName(const char* name, const char* const* upperTable, int32_t count) {
  if (!name) return 0;
  CmStr upper(name);
  upper.makeUpper();
  for (int32_t i = count; i > 0; --i)
    if (upper.compare(upperTable[i - 1], kCmCompareDefault) == 0) return i;
  return 0;
}

struct ZoneState {
  // Seconds to add to local standard time to reach universal time, so zones west of Greenwich are
  // positive. The initial value holds only until refreshZone first runs.
  int32_t offset = 28800;
  bool daylight = false;
};

ZoneState& zone() {
  static ZoneState state;
  return state;
}

// Reads the zone once, on first need, even when several threads arrive together. refreshZone must
// not call this function, since it runs inside the call_once.
void ensureZone() {
  static std::once_flag once;
  std::call_once(once, [] { CmTime::refreshZone(); });
}

// Pins instead of wrapping: times before 1901 become 0, and those past the 32-bit range, which
// ends in early February 2037, become the largest value.
uint32_t clampToScale(int64_t value) {
  if (value < 0) return 0;
  if (value > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

bool isLocalDaylight(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  // A negative tm_isdst means that the library does not know, which counts as no daylight time, as
  // does a failed conversion.
  tm fields{};
  return localtime_r(&t, &fields) && fields.tm_isdst > 0;
}

// Local broken-down time of a stored value.
bool localFields(uint32_t value, tm& fields) {
  ensureZone();
  if (value < kTimeOfDayLimit) {
    // Undoes the offset that constructTimeOfDay added, then splits the result with gmtime_r so
    // that no zone rule is applied a second time. With an offset of 28800, a stored 72000 becomes
    // 43200, which is 12:00.
    const time_t t = static_cast<time_t>(static_cast<int64_t>(value) - zone().offset - kScaleToUnix);
    return gmtime_r(&t, &fields) != nullptr;
  }
  const time_t t = static_cast<time_t>(static_cast<int64_t>(value) - kScaleToUnix);
  return localtime_r(&t, &fields) != nullptr;
}

tm fieldsOfDate(int32_t julian) {
  tm fields{};
  int32_t day = 0, month = 0, year = 0;
  dateFromJulian(julian, day, month, year);
  fields.tm_mday = day;
  fields.tm_mon = month - 1;
  fields.tm_year = year - 1900;
  // julian % 7 is 0 on a Monday, which becomes 1 here; a Sunday gives 6 and becomes 0.
  fields.tm_wday = (julian % 7 + 1) % 7;  // tm counts from Sunday
  fields.tm_yday = julian - julianFromDate(1, 1, year);
  fields.tm_isdst = -1;
  return fields;
}

bool formatFields(CmStr& out, const char* pattern, const tm& fields) {
  char buffer[kMaxFormatted + 1];
  const size_t n = std::strftime(buffer, sizeof buffer, pattern, &fields);
  // strftime answers 0 when the text does not fit, and also when it is empty; out is left as it
  // was in both cases.
  if (n == 0) return false;
  return out.assign(buffer, static_cast<int32_t>(n));
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // cannot loop for ever.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// The locale's time pattern, with its seconds field dropped when not wanted.
std::string timePattern(bool withSeconds) {
  std::string pattern = nl_langinfo(T_FMT);
  if (pattern.empty()) pattern = "%H:%M:%S";
  // The shorthand fields are spelled out first, because a seconds field hidden inside %T or %r
  // could not be found and removed below.
  replaceAll(pattern, "%T", "%H:%M:%S");
  replaceAll(pattern, "%r", nl_langinfo(T_FMT_AMPM));
  if (!withSeconds) {
    replaceAll(pattern, ":%S", "");
    replaceAll(pattern, ".%S", "");
  }
  return pattern;
}

// strptime over the whole text (trailing blanks allowed).
bool parseWhole(const char* text, const char* pattern, tm& fields) {
  fields = tm{};
  fields.tm_mday = 0;
  // strptime is content with matching the start of the text, hence the check of what remains:
  // "10:30 PM" matches %H:%M but leaves " PM", so the search moves on to a pattern with %p.
  const char* end = strptime(text, pattern, &fields);
  if (!end) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0;
}

// Order decides ambiguous input: the locale's own form comes before the fixed forms other than
// year-month-day.
const char* const kDatePatterns[] = {"%Y-%m-%d", "%x", "%d %B %Y", "%B %d %Y", "%B %d, %Y", "%d.%m.%Y", "%A, %d %B %Y"};
const char* const kTimePatterns[] = {"%H:%M:%S", "%H:%M", "%X", "%I:%M:%S %p", "%I:%M %p"};

std::string limitText(const char* text) { return std::string(text ? text : "").substr(0, kMaxFormatted); }

bool parseDateText(const std::string& text, tm& fields) {
  for (const char* pattern : kDatePatterns)
    if (parseWhole(text.c_str(), pattern, fields)) return true;
  return false;
}

}  // namespace

// --- Calendar rules ---------------------------------------------------------

bool isLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The answer 0 for a bad month makes every day fail in isValidDate. February 2000 has 28 + 1 = 29
// days, February 1900 has 28.
int32_t daysInMonth(int32_t month, int32_t year) {
  if (month < 1 || month > 12) return 0;
  return kDaysPerMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

bool isValidDate(int32_t day, int32_t month, int32_t year) {
  return day >= 1 && month >= 1 && month <= 12 && day <= daysInMonth(month, year);
}

int32_t julianFromDate(int32_t day, int32_t month, int32_t year) {
  // Short years belong to the 1900s, so 70 means 1970. This also reaches callers such as setYear.
  if (year < 100) year += 1900;
  if (!isValidDate(day, month, year)) return 0;
  // Years are counted from March, which puts the leap day at the very end; January and February
  // become months 10 and 11 of the year before. For 1 January 1970, y = 1969 and m = 10, and the
  // sum is 693960 + 25202 + 306 + 1 + 1721119 = 2440588.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t m = month > 2 ? month - 3 : month + 9;
  return static_cast<int32_t>((y / 100) * 146097 / 4 + ((y % 100) * 1461) / 4 + (153 * m + 2) / 5 + day + 1721119);
}

void dateFromJulian(int32_t julian, int32_t& day, int32_t& month, int32_t& year) {
  // Reverses julianFromDate by peeling off centuries, years, months and days of the March-based
  // calendar. For 2440588, c = 19 and j = 69 give 1969, then d = 307 gives m = 10 and day 1. As m
  // is at least 10, the month becomes 1 and the year 1970.
  int64_t j = 4 * (static_cast<int64_t>(julian) - 1721119) - 1;
  const int64_t c = j / 146097;
  int64_t d = (j - 146097 * c) / 4;
  j = (4 * d + 3) / 1461;
  d = (4 * d + 3 - 1461 * j + 4) / 4;
  const int64_t m = (5 * d - 3) / 153;
  day = static_cast<int32_t>((5 * d - 3 - 153 * m + 5) / 5);
  year = static_cast<int32_t>(100 * c + j);
  if (m < 10) {
    month = static_cast<int32_t>(m + 3);
  } else {
    month = static_cast<int32_t>(m - 9);
    ++year;
  }
}

// Weekdays count from 1 for Monday to 7 for Sunday; any other number gives null.
const char* weekdayName(int32_t weekday) { return weekday >= 1 && weekday <= 7 ? kWeekdayNames[weekday - 1] : nullptr; }
const char* monthName(int32_t month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr; }
int32_t weekdayFromName(const char* name) { return findName(name, kWeekdayNamesUpper, 7); }
int32_t monthFromName(const char* name) { return findName(name, kMonthNamesUpper, 12); }

// --- CmDate -----------------------------------------------------------------

CmDate CmDate::constructFromDayOfYear(int32_t dayNumber, int32_t year) {
  // With year 0 the day number counts from the start of the seconds scale instead of from a year.
  if (year == 0) return CmDate(kJulianScaleStart + dayNumber);
  if (year >= 1 && year <= 100) year += 1900;
  // Adding to 31 December of the year before makes day 1 the first of January. Day 60 of 2024 is
  // 29 February, and numbers beyond the year run on into the next one.
  return CmDate(julianFromDate(31, 12, year - 1) + dayNumber);
}

int32_t CmDate::getDay() const {
  int32_t d, m, y;
  dateFromJulian(julian, d, m, y);
  return d;
}

int32_t CmDate::getMonth() const {
  int32_t d, m, y;
  dateFromJulian(julian, d, m, y);
  return m;
}

int32_t CmDate::getYear() const {
  int32_t d, m, y;
  dateFromJulian(julian, d, m, y);
  return y;
}

int32_t CmDate::getDayOfYear() const { return julian - julianFromDate(31, 12, getYear() - 1); }

int32_t CmDate::firstDayOfMonth(int32_t month) const {
  if (month < 1 || month > 12) return 0;
  return kFirstDayOfMonth[month - 1] + (month >= 3 && isLeapYear() ? 1 : 0);
}

bool CmDate::setDay(int32_t day) {
  int32_t d, m, y;
  dateFromJulian(julian, d, m, y);
  // The day must exist in the current month; otherwise the date stays unchanged and the answer is
  // false.
  const int32_t moved = julianFromDate(day, m, y);
  if (!moved) return false;
  julian = moved;
  return true;
}

bool CmDate::setMonth(int32_t month) {
  int32_t d, m, y;
  dateFromJulian(julian, d, m, y);
  // The day is not shortened to fit: moving 31 January to month 2 is refused.
  const int32_t moved = julianFromDate(d, month, y);
  if (!moved) return false;
  julian = moved;
  return true;
}

bool CmDate::setYear(int32_t year) {
  int32_t d, m, y;
  dateFromJulian(julian, d, m, y);
  // 29 February can only move to another leap year.
  const int32_t moved = julianFromDate(d, m, year);
  if (!moved) return false;
  julian = moved;
  return true;
}

HRESULT CmDate::setToday() {
  ensureZone();
  time_t now = std::time(nullptr);
  tm fields{};
  if (now == static_cast<time_t>(-1) || !localtime_r(&now, &fields)) {
    // Without a usable clock the date falls back to the beginning of Unix time, and should that
    // conversion fail too, to fields set by hand for 1 January 1970.
    now = 1;
    if (!localtime_r(&now, &fields)) fields = tm{1, 0, 0, 1, 0, 70, 0, 0, 0, 0, nullptr};
  }
  julian = julianFromDate(fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
  return S_OK;
}

CmDate CmDate::previousWeekday(int32_t weekday) const {
  if (weekday < 1 || weekday > 7) return CmDate();
  // The step is always 1 to 7 days. From Wednesday (3) to Friday (5) it is (3 - 5 + 7) % 7 = 5;
  // asking for the current weekday gives 0, which becomes a full week.
  int32_t back = (getWeekday() - weekday + 7) % 7;
  if (back == 0) back = 7;
  return CmDate(julian - back);
}

bool CmDate::format(CmStr& out, int32_t style) const {
  const tm fields = fieldsOfDate(julian);
  switch (style) {
    case kShortDate: return formatFields(out, "%x", fields);
    // The dash in %-d, a GNU extension, drops the leading zero of the day.
    case kLongDate: return formatFields(out, "%A, %-d %B %Y", fields);
    case kYearMonth: return formatFields(out, "%B %Y", fields);
    default: return false;
  }
}

bool CmDate::parse(const char* text) {
  tm fields{};
  if (!parseDateText(limitText(text), fields)) return false;
  // Converted into a local first, so text that matches a pattern but names no real date leaves the
  // object untouched.
  const int32_t parsed = julianFromDate(fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
  if (!parsed) return false;
  julian = parsed;
  return true;
}

HRESULT CmDate::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IDate)) {
    // The caller receives a reference of its own and has to release it.
    addRef();
    *object = static_cast<IDate*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT CmDate::getDay(int32_t* day) {
  if (!day) return E_INVALIDARG;
  *day = getDay();
  return S_OK;
}

HRESULT CmDate::getMonth(int32_t* month) {
  if (!month) return E_INVALIDARG;
  *month = getMonth();
  return S_OK;
}

HRESULT CmDate::getYear(int32_t* year) {
  if (!year) return E_INVALIDARG;
  *year = getYear();
  return S_OK;
}

HRESULT CmDate::format(int32_t style, char* buffer) {
  if (!buffer) return E_INVALIDARG;
  // Emptied before formatting, so an unknown style returns S_FALSE with an empty string in the
  // buffer.
  buffer[0] = 0;
  CmStr text;
  if (!format(text, style)) return S_FALSE;
  text.copyTo(buffer, 0, text.length() < 127 ? -1 : 127);
  return S_OK;
}

bool CmDate::isEqual(const CmObject* other) const {
  if (other && other->isKindOf("CmDate")) return static_cast<const CmDate*>(other)->julian == julian;
  return CmObject::isEqual(other);
}

int32_t CmDate::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("CmDate")) return CmObject::compare(other);
  const int32_t theirs = static_cast<const CmDate*>(other)->julian;
  return julian == theirs ? 0 : theirs < julian ? 1 : -1;
}

bool CmDate::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  return stream && stream->writeInt32(julian);
}

bool CmDate::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  // Read into a local so that a failed read keeps the present date.
  int32_t value = 0;
  if (!stream || !stream->readInt32(value)) return false;
  julian = value;
  return true;
}

// --- CmTime -----------------------------------------------------------------

void CmTime::refreshZone() {
  // tzset fills the library's globals: timezone holds the seconds west of Greenwich in standard
  // time, and daylight says whether the zone has daylight-saving rules at all, not whether they
  // apply now.
  tzset();
  zone().offset = static_cast<int32_t>(timezone);
  zone().daylight = daylight != 0;
}

int32_t CmTime::zoneOffset() {
  ensureZone();
  return zone().offset;
}

bool CmTime::zoneHasDaylightSaving() {
  ensureZone();
  return zone().daylight;
}

CmTime CmTime::constructTimeOfDay(int32_t hours, int32_t minutes, int32_t secs) {
  // At 12:00 with an offset of 28800 the value is 43200 + 28800 = 72000. At 00:30 with an offset
  // of -3600 it is -1800, which the added day turns into 84600.
  int64_t value = static_cast<int64_t>(hours) * 3600 + minutes * 60 + secs + zoneOffset();
  // East of Greenwich the early hours fall before the scale starts; the next
  // day keeps them representable with the same time of day.
  if (value < 0) value += 86400;
  return CmTime(clampToScale(value));
}

CmTime CmTime::constructFromDateAndTime(const CmDate& date, int32_t hours, int32_t minutes, int32_t secs) {
  if (!date.isValid()) return constructTimeOfDay(hours, minutes, secs);
  ensureZone();
  tm fields = fieldsOfDate(date.getJulian());
  fields.tm_hour = hours;
  fields.tm_min = minutes;
  fields.tm_sec = secs;
  // Leaves it to mktime to decide whether daylight-saving time applies on that date.
  fields.tm_isdst = -1;
  const time_t t = mktime(&fields);
  return CmTime(clampToScale(static_cast<int64_t>(t) + kScaleToUnix));
}

CmTime CmTime::constructFromDateAndOther(const CmDate& date, const CmTime& other) {
  // Takes only the clock reading from the other time; its own date plays no part.
  return constructFromDateAndTime(date, other.getHours(), other.getMinutes(), other.rawSeconds());
}

CmTime CmTime::fromUnixTime(int64_t unixSeconds) { return CmTime(clampToScale(unixSeconds + kScaleToUnix)); }

int64_t CmTime::toUnixTime() const { return static_cast<int64_t>(seconds) - kScaleToUnix; }

HRESULT CmTime::setNow() {
  ensureZone();
  const time_t now = std::time(nullptr);
  tm fields{};
  if (!localtime_r(&now, &fields)) fields = tm{};
  *this = constructTimeOfDay(fields.tm_hour, fields.tm_min, fields.tm_sec);
  return S_OK;
}

int32_t CmTime::getHours() const {
  tm fields{};
  // Local hour, with the raw value as fallback when the library cannot break the time down.
  return localFields(seconds, fields) ? fields.tm_hour : rawHours();
}

int32_t CmTime::getMinutes() const {
  tm fields{};
  return localFields(seconds, fields) ? fields.tm_min : rawMinutes();
}

CmDate CmTime::getDate() const {
  tm fields{};
  // This fallback counts whole days from the scale's start and applies no zone.
  if (!localFields(seconds, fields)) return CmDate(kJulianScaleStart + static_cast<int32_t>(seconds / 86400));
  return CmDate(julianFromDate(fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900));
}

bool CmTime::isDaylightSaving() const {
  // A bare time of day has no date to which daylight-saving rules could apply.
  if (seconds < kTimeOfDayLimit) return false;
  ensureZone();
  return isLocalDaylight(toUnixTime());
}

namespace {

// The first second of the year's change into (or out of) daylight-saving time.
CmTime findDaylightChange(int32_t year, bool intoDaylight) {
  ensureZone();
  const int32_t firstDay = julianFromDate(1, 1, year);
  if (!firstDay) return CmTime();
  // Begin half a day early so every zone's local new year is covered.
  int64_t at = (static_cast<int64_t>(firstDay) - kJulianScaleStart) * 86400 - kScaleToUnix - 43200;
  // Steps through the year a day at a time and compares the state at both ends of each step.
  bool state = isLocalDaylight(at);
  // Starting half a day early, 367 steps reach 366.5 days past the universal new year, which
  // covers a leap year even in zones far to the west.
  for (int32_t step = 0; step < 367; ++step, at += 86400) {
    const bool next = isLocalDaylight(at + 86400);
    if (next != state && next == intoDaylight) {
      // Halves the day until low and high are one second apart; high is then the first second of
      // the new state.
      int64_t low = at, high = at + 86400;  // state at low differs from state at high
      while (high - low > 1) {
        const int64_t mid = low + (high - low) / 2;
        (isLocalDaylight(mid) == next ? high : low) = mid;
      }
      const CmTime found = CmTime::fromUnixTime(high);
      // The search runs slightly past both ends of the year, so a change that falls in a
      // neighbouring year is rejected here.
      return found.getDate().getYear() == year ? found : CmTime();
    }
    state = next;
  }
  return CmTime();
}

}  // namespace

CmTime CmTime::daylightSavingStart(int32_t year) { return findDaylightChange(year, true); }
CmTime CmTime::daylightSavingEnd(int32_t year) { return findDaylightChange(year, false); }

bool CmTime::format(CmStr& out, bool withSeconds) const {
  tm fields{};
  fields.tm_hour = getHours();
  fields.tm_min = getMinutes();
  fields.tm_sec = rawSeconds();
  // Keeps the day in its valid range for strftime; the date is not meant to appear in the text.
  fields.tm_mday = 1;
  fields.tm_year = 1;
  if (!formatFields(out, timePattern(withSeconds).c_str(), fields)) out.assign(nullptr);
  return true;
}

bool CmTime::parse(const char* text) {
  // Three stages follow: a time alone, a date joined to a time, and a date alone, which means
  // local midnight.
  const std::string limited = limitText(text);
  tm fields{};
  for (const char* pattern : kTimePatterns) {
    if (parseWhole(limited.c_str(), pattern, fields)) {
      *this = constructTimeOfDay(fields.tm_hour, fields.tm_min, fields.tm_sec);
      return true;
    }
  }
  for (const char* datePattern : kDatePatterns) {
    for (const char* timePattern : kTimePatterns) {
      for (const char* separator : {" ", "T"}) {
        // "2024-03-05T14:30" is matched by %Y-%m-%d, the separator T and %H:%M.
        const std::string pattern = std::string(datePattern) + separator + timePattern;
        if (!parseWhole(limited.c_str(), pattern.c_str(), fields)) continue;
        const CmDate date(fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
        // A matching pattern with an impossible date ends the parse; the remaining patterns are
        // not tried.
        if (!date.isValid()) return false;
        *this = constructFromDateAndTime(date, fields.tm_hour, fields.tm_min, fields.tm_sec);
        return true;
      }
    }
  }
  if (!parseDateText(limited, fields)) return false;
  const CmDate date(fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
  if (!date.isValid()) return false;
  *this = constructFromDateAndTime(date, 0, 0, 0);
  return true;
}

HRESULT CmTime::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_ITime)) {
    addRef();
    *object = static_cast<ITime*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT CmTime::getHours(int32_t* hours) {
  if (!hours) return E_INVALIDARG;
  *hours = getHours();
  return S_OK;
}

HRESULT CmTime::getMinutes(int32_t* minutes) {
  if (!minutes) return E_INVALIDARG;
  *minutes = getMinutes();
  return S_OK;
}

HRESULT CmTime::getSeconds(int32_t* secs) {
  if (!secs) return E_INVALIDARG;
  *secs = rawSeconds();
  return S_OK;
}

HRESULT CmTime::getDate(IUnknown* date) {
  if (!date) return E_INVALIDARG;
  void* behind = nullptr;
  const GUID zero{};
  if (date->queryInterface(zero, &behind) != S_OK || !behind) return E_INVALIDARG;
  auto* object = static_cast<CmObject*>(behind);
  // The result is written into the caller's object, so anything but a CmDate is refused before the
  // cast.
  if (!object->isKindOf("CmDate")) return E_INVALIDARG;
  static_cast<CmDate*>(object)->setJulian(getDate().getJulian());
  return S_OK;
}

bool CmTime::isEqual(const CmObject* other) const {
  // Compares the stored values, so a bare 12:00 differs from 12:00 on a given date.
  if (other && other->isKindOf("CmTime")) return static_cast<const CmTime*>(other)->seconds == seconds;
  return CmObject::isEqual(other);
}

int32_t CmTime::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("CmTime")) return CmObject::compare(other);
  const uint32_t theirs = static_cast<const CmTime*>(other)->seconds;
  // Compared rather than subtracted, since an unsigned difference would wrap and lose its sign.
  return seconds == theirs ? 0 : theirs < seconds ? 1 : -1;
}

bool CmDate::storeAttributes(FAttributes& attributes) const { return attributes.setInt64("Julian", julian); }

bool CmDate::loadAttributes(FAttributes& attributes) {
  int32_t value = 0;
  if (!attributes.queryLong("Julian", value)) return false;
  julian = value;
  return true;
}

bool CmTime::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  return stream && stream->writeUInt32(seconds);
}

bool CmTime::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  uint32_t value = 0;
  if (!stream || !stream->readUInt32(value)) return false;
  seconds = value;
  return true;
}

bool CmTime::storeAttributes(FAttributes& attributes) const { return attributes.setInt64("Seconds", seconds); }

bool CmTime::loadAttributes(FAttributes& attributes) {
  uint32_t value = 0;
  // Read as unsigned because later times do not fit a signed 32-bit value: 1 January 1970 is
  // already 2177452800.
  if (!attributes.queryULong("Seconds", value)) return false;
  seconds = value;
  return true;
}
