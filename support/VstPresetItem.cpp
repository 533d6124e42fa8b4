// VstPresetItem: the number texts the preset items read and write, independent of the user locale.
#include "support/VstPresetItem.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

// Converts numbers to text and back with the charconv functions, which ignore the locale, and
// gathers the attributes of one XML element. Numbers are written into slots inside
// VstPresetAttributes while texts are kept as pointers, and both fill parallel name and value
// arrays. The write call hands these arrays to the writer in the order of the add calls, unless
// too many were added.
void VstPresetItem::formatNumber(double value, char* out, int32_t size) {
  if (size <= 0) return;
  // The last byte is held back because to_chars writes no terminator; a number that does not fit
  // leaves an empty text.
  const auto result = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
  *(result.ec == std::errc() ? result.ptr : out) = '\0';
}

namespace {
const char* skipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  return text;
}

template <typename T>
bool parseAs(const char* text, T* value) {
  if (!text) return false;
  // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first.
  text = skipBlanks(text);
  if (*text == '+') ++text;
  T parsed{};
  // Parsing stops at the first character that does not fit, so "12abc" gives 12, and "3.7" read as
  // an integer gives 3.
  const auto result = std::from_chars(text, text + std::strlen(text), parsed);
  if (result.ec != std::errc()) return false;
  *value = parsed;
  return true;
}
}  // namespace

bool VstPresetItem::parseNumber(const char* text, double* value) { return parseAs(text, value); }

bool VstPresetItem::parseInteger(const char* text, int32_t* value) { return parseAs(text, value); }

bool VstPresetItem::parseFloat(const char* text, float* value) { return parseAs(text, value); }

bool VstPresetItem::readAttribute(const VstXmlElement& element, const char* name, int32_t* field) {
  return parseInteger(element.getAttribute(name), field);
}

bool VstPresetItem::readAttribute(const VstXmlElement& element, const char* name, float* field) {
  return parseFloat(element.getAttribute(name), field);
}

// ---- VstPresetAttributes ----

char* VstPresetAttributes::nextNumber(const char* name) {
  if (used == kMaxAttributes) {
    // The 17th attribute sets this for good, and write then refuses the whole element instead of
    // leaving one out.
    overflow = true;
    return nullptr;
  }
  names[used] = name;
  // Points into this object's own numbers array, so the value is valid only as long as this object
  // is.
  values[used] = numbers[used];
  return numbers[used++];
}

VstPresetAttributes& VstPresetAttributes::add(const char* name, int32_t value) {
  if (char* text = nextNumber(name)) std::snprintf(text, sizeof numbers[0], "%d", static_cast<int>(value));
  return *this;
}

VstPresetAttributes& VstPresetAttributes::add(const char* name, float value) {
  if (char* text = nextNumber(name)) VstPresetItem::formatNumber(value, text, sizeof numbers[0]);
  return *this;
}

VstPresetAttributes& VstPresetAttributes::addText(const char* name, const char* text) {
  if (used == kMaxAttributes) {
    overflow = true;
    return *this;
  }
  names[used] = name;
  values[used++] = text != nullptr ? text : "";
  return *this;
}

bool VstPresetAttributes::write(VstXmlElementWriter& writer, const char* element) const {
  return !overflow && writer.writeElement(element, used, names, values);
}
