// Free formatting routines for numbers and durations that values and widgets print with. Numbers
// are always written and read in the C locale: a stored or typed "1.5" must not depend on the
// user's LC_NUMERIC. Unit words go through the translation table.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"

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

// A float from the start of a text as "%f" reads it (leading blanks, sign, digits, point,
// exponent); false and 0 when no number starts there.
bool scanFloat(const char* text, double& value);
// Truncates toward zero into the 32-bit range.
int32_t truncateToInt32(double value);

}  // namespace valueformat
