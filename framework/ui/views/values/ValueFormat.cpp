// Number and duration texts in the C locale.
#include "framework/ui/views/values/ValueFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/ui/graphics/ITranslator.h"

namespace valueformat {
namespace {

const char* translated(const char* key) { return ITranslator::get().translate(key); }

// Fixed decimals without the locale; `buffer` holds kBufferSize bytes.
void writeFixed(char* buffer, double value, int32_t decimals) {
  if (!std::isfinite(value)) {
    std::snprintf(buffer, kBufferSize, "%s", std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    return;
  }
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
  if (decimals < 0) {
    writeFixed(buffer, value, 2);
    const size_t length = std::strlen(buffer);
    if (length >= 3 && buffer[length - 3] == '.') {
      if (buffer[length - 1] == '0') {
        buffer[length - 1] = 0;
        if (buffer[length - 2] == '0') buffer[length - 3] = 0;
      }
    }
    return buffer;
  }
  if (decimals > 30) decimals = 30;
  if (value < 0 && -value * std::pow(10.0, decimals) < 0.5) value = 0;
  writeFixed(buffer, value, decimals);
  return buffer;
}

CmStr& formatFloat(CmStr& text, double value, int32_t decimals) {
  char buffer[kBufferSize];
  text = formatFloat(buffer, value, decimals);
  return text;
}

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
  const long long h = seconds / 3600;
  const long long m = (seconds % 3600) / 60;
  const long long r = seconds % 60;
  int32_t unit = 2;
  long long count = r;
  int n = 0;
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
  if (unitMode != 0 && n > 0 && n < kBufferSize) {
    const char* name = unitMode == 2 ? durationUnitName(unit, count == 1) : durationUnitLetter(unit);
    std::snprintf(buffer + n, static_cast<size_t>(kBufferSize - n), " %s", name);
  }
  return buffer;
}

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

bool scanFloat(const char* text, double& value) {
  value = 0;
  if (!text) return false;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  if (*text == '+' && text[1] != '-') ++text;
  const char* end = text + std::strlen(text);
  double read = 0;
  const auto result = std::from_chars(text, end, read, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = (*text == '-') ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (result.ec != std::errc()) return false;
  value = read;
  return true;
}

int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace valueformat
