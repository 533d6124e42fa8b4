// VstPresetItem: the number texts the preset items read and write, independent of the user locale.
#include "support/VstPresetItem.h"

#include <charconv>
#include <cstring>

void VstPresetItem::formatNumber(double value, char* out, int32_t size) {
  if (size <= 0) return;
  const auto result = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
  *(result.ec == std::errc() ? result.ptr : out) = '\0';
}

namespace {
const char* skipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  return text;
}
}  // namespace

bool VstPresetItem::parseNumber(const char* text, double* value) {
  if (!text) return false;
  text = skipBlanks(text);
  if (*text == '+') ++text;
  double parsed = 0.0;
  const auto result = std::from_chars(text, text + std::strlen(text), parsed);
  if (result.ec != std::errc()) return false;
  *value = parsed;
  return true;
}

bool VstPresetItem::parseInteger(const char* text, int32_t* value) {
  if (!text) return false;
  text = skipBlanks(text);
  if (*text == '+') ++text;
  int32_t parsed = 0;
  const auto result = std::from_chars(text, text + std::strlen(text), parsed);
  if (result.ec != std::errc()) return false;
  *value = parsed;
  return true;
}
