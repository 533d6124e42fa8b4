// Free formatting routines for numbers and durations that values and widgets print with. Numbers
// are always written and read in the C locale: a stored or typed "1.5" must not depend on the
// user's LC_NUMERIC. Unit words go through the translation table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/CmStr.h"

class CmTime;
class UValue;

namespace valueformat {

// Room that every routine here needs at most.
inline constexpr int32_t kBufferSize = 64;

// decimals >= 0: fixed decimals, a negative number that rounds to zero printed without a minus
// sign. decimals < 0: two decimals with trailing zeros (and then the point) dropped.
char* formatFloat(char* buffer, double value, int32_t decimals);
CmStr& formatFloat(CmStr& text, double value, int32_t decimals);

// h:mm:ss, m:ss or s (two-digit fields with leading zeros); unit mode 2 appends the largest
// unit's word, any other non-zero mode its letter.
char* formatDuration(char* buffer, int64_t seconds, bool leadingZeros, int32_t unitMode);
// h:mm:ss with hours not limited to a day.
char* formatClock(char* buffer, int64_t seconds, bool leadingZeros);
// "1 hour, 1 minute, 1 second"; 60 seconds or less in seconds only.
CmStr& formatDurationWords(CmStr& text, int64_t seconds, bool dropSecondsWithHours);

// Units 0 hours, 1 minutes, 2 seconds; empty for other units.
const char* durationUnitName(int32_t unit, bool singular);
const char* durationUnitLetter(int32_t unit);

// The formats of audio-file and library properties (UFormatedValue's types).
enum FormatType : int32_t {
  kFormatPlain = -1,       // the integer
  kFormatSampleRate = 0,   // Hz, shown in kHz with three decimals
  kFormatChannels = 1,     // "Mono", "Stereo", else "<n> Channels"
  kFormatBitDepth = 2,     // "<n> bit"; 32 is "32 bit float"
  kFormatBitRate = 3,      // bit/s, shown in whole kBit/s
  kFormatByteSize = 4,     // bytes, in the largest unit up to GB
  kFormatDateTime = 5,     // a time's seconds: date and time of day without seconds
  kFormatDurationWords = 6 // seconds in words, seconds dropped when hours are shown
};

// The number in the format, cut to `size` bytes with its terminator. An unknown type leaves the
// buffer as it is.
char* formatValue(char* buffer, size_t size, int64_t number, int32_t type);
// The same into a text of any length; an unknown type leaves the text as it is.
CmStr& formatValueToString(CmStr& text, int64_t number, int32_t type);

// The single rows of the formats, into buffers of kBufferSize bytes.
char* formatSampleRate(char* buffer, float hertz);
char* formatBitDepth(char* buffer, int32_t bits);
char* formatBitRate(char* buffer, int64_t bitsPerSecond);
char* formatChannels(char* buffer, int32_t count);
char* formatByteSize(char* buffer, double bytes);

// A seconds count cut into calendar units.
inline int64_t durationDays(int64_t seconds) { return seconds / 86400; }
inline int64_t durationHoursOfDay(int64_t seconds) { return (seconds % 86400) / 3600; }
inline int64_t durationMinutes(int64_t seconds) { return (seconds % 3600) / 60; }
inline int64_t durationSeconds(int64_t seconds) { return seconds % 60; }
inline double durationHours(int64_t seconds) { return static_cast<double>(seconds) / 3600.0; }

// Sets an integer value to the time's seconds.
void setFromTime(UValue& value, const CmTime& time);

// The name of a duplicate: "Bass" becomes "Bass Copy", "Bass Copy" becomes "Bass Copy 2" and
// "Bass Copy 2" becomes "Bass Copy 3" (with "Copy" in the user's language). A word glued to the
// text before it stays part of that text: "BassCopy" becomes "BassCopy Copy 2".
CmStr& makeCopyName(CmStr& name);

// A float from the start of a text as "%f" reads it (leading blanks, sign, digits, point,
// exponent); false and 0 when no number starts there.
bool scanFloat(const char* text, double& value);
// Truncates toward zero into the 32-bit range.
int32_t truncateToInt32(double value);

}  // namespace valueformat
