// Number and duration texts in the C locale.
#include "framework/ui/views/values/ValueFormat.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/CmDate.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/values/UValue.h"

namespace valueformat {
namespace {

const char* translated(const char* key) { return ITranslator::get().translate(key); }

// Fixed decimals without the locale; `buffer` holds kBufferSize bytes.
void writeFixed(char* buffer, double value, int32_t decimals) {
  // Non-finite values get fixed words here: a NaN prints as "nan" whatever its sign bit, while an
  // infinity keeps its sign.
  if (!std::isfinite(value)) {
    std::snprintf(buffer, kBufferSize, "%s", std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    return;
  }
  // One byte is held back because std::to_chars writes no terminator; the last line adds it at
  // `end`. A value such as 1e300 does not fit in fixed form and comes out as "1.000000e+300".
  auto [end, error] = std::to_chars(buffer, buffer + kBufferSize - 1, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    // Too long for the buffer: the exponent form still names the number.
    end = std::to_chars(buffer, buffer + kBufferSize - 1, value, std::chars_format::scientific, 6).ptr;
  }
  *end = 0;
}

}  // namespace

char* formatFloat(char* buffer, double value, int32_t decimals) {
  if (!buffer) return buffer;
  // Two decimals are written first and then trimmed from the right: "2.50" becomes "2.5", "2.00"
  // becomes "2", and "2.05" stays, because the tenths digit is looked at only after a zero has
  // been dropped behind it.
  if (decimals < 0) {
    writeFixed(buffer, value, 2);
    const size_t length = std::strlen(buffer);
    // Requiring the point three places from the end keeps "inf", "nan" and the exponent form from
    // being trimmed.
    if (length >= 3 && buffer[length - 3] == '.') {
      if (buffer[length - 1] == '0') {
        buffer[length - 1] = 0;
        if (buffer[length - 2] == '0') buffer[length - 3] = 0;
      }
    }
    return buffer;
  }
  // With 30 decimals and the point taking 31 of the 63 usable characters, 32 remain for the sign
  // and the integer digits; longer numbers go to writeFixed's exponent form.
  if (decimals > 30) decimals = 30;
  // Tests in advance whether the digits would all round to zero. With two decimals -0.004 scales
  // to 0.4 and prints as "0.00", while -0.006 scales to 0.6 and keeps its sign as "-0.01".
  if (value < 0 && -value * std::pow(10.0, decimals) < 0.5) value = 0;
  writeFixed(buffer, value, decimals);
  return buffer;
}

CmStr& formatFloat(CmStr& text, double value, int32_t decimals) {
  char buffer[kBufferSize];
  text = formatFloat(buffer, value, decimals);
  return text;
}

// Singular and plural are separate translation keys, so no ending is ever added to a translated
// word. An unknown unit gives an empty string, not null, so the result can go straight to "%s".
const char* durationUnitName(int32_t unit, bool singular) {
  switch (unit) {
    case 0:
      return translated(singular ? "hour" : "hours");
    case 1:
      return translated(singular ? "minute" : "minutes");
    case 2:
      return translated(singular ? "second" : "seconds");
    default:
      return "";
  }
}

// Unlike the words, the letters do not pass through the translator.
const char* durationUnitLetter(int32_t unit) {
  switch (unit) {
    case 0:
      return "h";
    case 1:
      return "m";
    case 2:
      return "s";
    default:
      return "";
  }
}

char* formatDuration(char* buffer, int64_t seconds, bool leadingZeros, int32_t unitMode) {
  if (!buffer) return buffer;
  // long long matches "%lld" whichever type int64_t stands for on the platform.
  const long long h = seconds / 3600;
  const long long m = (seconds % 3600) / 60;
  const long long r = seconds % 60;
  int32_t unit = 2;
  long long count = r;
  int n = 0;
  // The largest non-zero field decides the layout, the unit and the count that later picks
  // singular or plural. 3725 seconds split into 1, 2 and 5 and print as "1:02:05", with " hour" in
  // mode 2; 65 seconds give "1:05", with " m" in mode 1.
  if (h > 0) {
    n = std::snprintf(buffer, kBufferSize, leadingZeros ? "%.2lld:%.2lld:%.2lld" : "%lld:%.2lld:%.2lld", h, m, r);
    unit = 0;
    count = h;
  } else if (m > 0) {
    n = std::snprintf(buffer, kBufferSize, leadingZeros ? "%.2lld:%.2lld" : "%lld:%.2lld", m, r);
    unit = 1;
    count = m;
  } else {
    n = std::snprintf(buffer, kBufferSize, leadingZeros ? "%.2lld" : "%lld", r);
  }
  // snprintf returns the length it wanted, not what it stored, so n is checked against the buffer
  // before it serves as an offset for the unit.
  if (unitMode != 0 && n > 0 && n < kBufferSize) {
    const char* name = unitMode == 2 ? durationUnitName(unit, count == 1) : durationUnitLetter(unit);
    std::snprintf(buffer + n, static_cast<size_t>(kBufferSize - n), " %s", name);
  }
  return buffer;
}

// All three fields are printed even when the hours are zero, unlike in formatDuration: 65 seconds
// give "0:01:05", and 90000 seconds give "25:00:00".
char* formatClock(char* buffer, int64_t seconds, bool leadingZeros) {
  if (!buffer) return buffer;
  const long long h = seconds / 3600;
  const long long m = (seconds % 3600) / 60;
  const long long r = seconds % 60;
  std::snprintf(buffer, kBufferSize, leadingZeros ? "%.2lld:%.2lld:%.2lld" : "%lld:%.2lld:%.2lld", h, m, r);
  return buffer;
}

CmStr& formatDurationWords(CmStr& text, int64_t seconds, bool dropSecondsWithHours) {
  char piece[kBufferSize];
  // The limit includes 60 itself, which reads "60 seconds"; 61 is the first count to be split,
  // into "1 minute, 1 second".
  if (seconds <= 60) {
    std::snprintf(piece, sizeof piece, "%d %s", static_cast<int>(seconds), durationUnitName(2, seconds == 1));
    text = piece;
    return text;
  }
  const long long h = seconds / 3600;  // days included
  const long long m = (seconds % 3600) / 60;
  long long s = seconds % 60;
  text = "";
  if (h > 0) {
    // The seconds must be cleared before the comma test below. 3605 then reads "1 hour" without a
    // trailing comma, and 3725 reads "1 hour, 2 minutes".
    if (dropSecondsWithHours) s = 0;
    std::snprintf(piece, sizeof piece, "%lld %s", h, durationUnitName(0, h == 1));
    text.append(piece);
    if (m != 0 || s != 0) text.append(", ");
  }
  if (m > 0) {
    std::snprintf(piece, sizeof piece, "%lld %s", m, durationUnitName(1, m == 1));
    text.append(piece);
    if (s != 0) text.append(", ");
  }
  if (s > 0) {
    std::snprintf(piece, sizeof piece, "%lld %s", s, durationUnitName(2, s == 1));
    text.append(piece);
  }
  return text;
}

namespace {

// The number with a unit after one blank, the number in fixed decimals.
CmStr& fixedWithUnit(CmStr& text, double number, int32_t decimals, const char* unit) {
  char digits[kBufferSize];
  writeFixed(digits, number, decimals);
  text.printf("%s %s", digits, unit);
  return text;
}

// 44100 Hz reads "44.100 kHz".
CmStr& sampleRateText(CmStr& text, double hertz) { return fixedWithUnit(text, hertz / 1000.0, 3, translated("kHz")); }

CmStr& channelsText(CmStr& text, int64_t count) {
  if (count == 1)
    text = translated("Mono");
  else if (count == 2)
    text = translated("Stereo");
  else
    text.printf("%" PRId64 " %s", count, translated("Channels"));
  return text;
}

CmStr& bitDepthText(CmStr& text, int64_t bits) {
  if (bits == 32)
    text = translated("32 bit float");
  else
    text.printf("%" PRId64 " %s", bits, translated("bit"));
  return text;
}

// Integer division drops the remainder: 127999 bit/s shows as 127.
CmStr& bitRateText(CmStr& text, int64_t bitsPerSecond) {
  text.printf("%" PRId64 " %s", bitsPerSecond / 1000, translated("kBit/s"));
  return text;
}

// Divides by 1024 until the number is at most 1024 or GB is reached, so exactly 1024 stays "1024
// Bytes", 1536 becomes "1.50 KB", and anything beyond GB grows in that unit. `unit` counts from 1,
// hence the index `unit - 1`.
CmStr& byteSizeText(CmStr& text, double bytes) {
  static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB"};
  int32_t unit = 1;
  while (bytes > 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  const char* name = translated(kUnits[unit - 1]);
  // Undivided bytes are printed whole; the larger units get two decimals.
  if (unit == 1) {
    text.printf("%lld %s", static_cast<long long>(bytes), name);
    return text;
  }
  return fixedWithUnit(text, bytes, 2, name);
}

CmStr& dateTimeText(CmStr& text, int64_t seconds) {
  const CmTime time(static_cast<uint32_t>(seconds));
  CmStr date;
  CmStr clock;
  time.getDate().format(date, CmDate::kShortDate);
  time.format(clock, false);
  text.printf("%s %s", date.text(), clock.text());
  return text;
}

// False for a type without a format.
bool formattedText(CmStr& text, int64_t number, int32_t type) {
  switch (type) {
    case kFormatPlain: text.printf("%" PRId64, number); return true;
    case kFormatSampleRate: sampleRateText(text, static_cast<double>(number)); return true;
    case kFormatChannels: channelsText(text, number); return true;
    case kFormatBitDepth: bitDepthText(text, number); return true;
    case kFormatBitRate: bitRateText(text, number); return true;
    case kFormatByteSize: byteSizeText(text, static_cast<double>(number)); return true;
    case kFormatDateTime: dateTimeText(text, number); return true;
    case kFormatDurationWords: formatDurationWords(text, number, true); return true;
    default: return false;
  }
}

// snprintf cuts a long text and still terminates it; a null buffer or a zero size writes nothing.
char* copyInto(char* buffer, size_t size, const CmStr& text) {
  if (!buffer || size == 0) return buffer;
  std::snprintf(buffer, size, "%s", text.text());
  return buffer;
}

}  // namespace

// The text is built in full first, so an unknown type returns before a byte of the buffer is
// touched.
char* formatValue(char* buffer, size_t size, int64_t number, int32_t type) {
  CmStr text;
  if (!buffer || !formattedText(text, number, type)) return buffer;
  return copyInto(buffer, size, text);
}

CmStr& formatValueToString(CmStr& text, int64_t number, int32_t type) {
  CmStr made;
  if (formattedText(made, number, type)) text = made;
  return text;
}

namespace {
// One row of the formats into a buffer of kBufferSize bytes.
template <class Number, CmStr& (*row)(CmStr&, Number)>
char* rowInto(char* buffer, Number number) {
  CmStr text;
  return copyInto(buffer, kBufferSize, row(text, number));
}
}  // namespace

char* formatSampleRate(char* buffer, float hertz) { return rowInto<double, sampleRateText>(buffer, hertz); }
char* formatBitDepth(char* buffer, int32_t bits) { return rowInto<int64_t, bitDepthText>(buffer, bits); }
char* formatBitRate(char* buffer, int64_t bitsPerSecond) { return rowInto<int64_t, bitRateText>(buffer, bitsPerSecond); }
char* formatChannels(char* buffer, int32_t count) { return rowInto<int64_t, channelsText>(buffer, count); }
char* formatByteSize(char* buffer, double bytes) { return rowInto<double, byteSizeText>(buffer, bytes); }

void setFromTime(UValue& value, const CmTime& time) { value.setValue(static_cast<int32_t>(time.getSeconds())); }

CmStr& makeCopyName(CmStr& name) {
  const char* word = translated("Copy");
  // The last occurrence counts, so an earlier "Copy" inside the name stays part of the head.
  const int32_t at = name.findLast(word);
  if (at < 0) {
    CmStr made;
    made.printf("%s %s", name.text(), word);
    name = made;
    return name;
  }
  const int32_t wordLength = static_cast<int32_t>(std::strlen(word));
  int32_t headEnd = at;
  while (headEnd > 0 && name.text()[headEnd - 1] == ' ') --headEnd;
  // Glued to what precedes it, the word stays in the head.
  if (headEnd == at) headEnd = at + wordLength;
  // A bare word counts as copy 1, which makes "Bass Copy" into "Bass Copy 2".
  long number = 1;
  // `after` points into the name's own characters, so `name` may be reassigned only after the
  // number has been read and the new text made.
  const char* after = name.text() + at + wordLength;
  while (*after == ' ') ++after;
  // A sign counts only with a digit behind it. The cast is needed because std::isdigit is
  // undefined for negative char values, which UTF-8 bytes can be.
  if (std::isdigit(static_cast<unsigned char>(*after)) ||
      ((*after == '-' || *after == '+') && std::isdigit(static_cast<unsigned char>(after[1]))))
    number = std::strtol(after, nullptr, 10);
  CmStr made;
  // In "Bass Copy 2" the word is at 5, the head ends at 4 and the number 2 becomes 3. strtol stops
  // at LONG_MAX, which is kept as it is because adding one would overflow. The temporary head
  // lives until printf returns.
  made.printf("%s %s %ld", CmStr(name.text(), headEnd).text(), word, number < LONG_MAX ? number + 1 : number);
  name = made;
  return name;
}

// `value` is cleared first, so each failing return leaves 0. Text after the number is ignored:
// "1.5 dB" reads as 1.5.
bool scanFloat(const char* text, double& value) {
  value = 0;
  if (!text) return false;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // std::from_chars rejects a leading plus, so it is skipped here. Before a minus it stays,
  // otherwise "+-5" would read as -5.
  if (*text == '+' && text[1] != '-') ++text;
  const char* end = text + std::strlen(text);
  double read = 0;
  const auto result = std::from_chars(text, end, read, std::chars_format::general);
  // from_chars leaves `read` unchanged in this case, so the result is set by hand: "1e999" gives
  // HUGE_VAL and "-1e999" its negative.
  if (result.ec == std::errc::result_out_of_range) {
    value = (*text == '-') ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (result.ec != std::errc()) return false;
  value = read;
  return true;
}

// Converting a NaN or an out-of-range double to an integer is undefined, so those cases are
// settled before the cast. In range, -1.9 becomes -1.
int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace valueformat
