/*
 * Maps between rows of a fixed language table, language codes and primary language ids, and cuts
 * UTF-8 text into characters. The system language runs from the locale variables through a
 * language code to a primary id, and from there to the first table row with that id. The result is
 * kept in one process-wide record, where a selected language takes precedence over it. The
 * functions that count, search or index characters all step by charLength and stop when it gives
 * 0, so they agree on where each character starts.
 */
#include "framework/app/FLanguageInfo.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

namespace {

struct LanguageRow {
  const char* code;
  const char* name;
  uint16_t id;
};

// A row's position is its language index, and searches take the first match. Moving rows therefore
// changes the meaning of indices held elsewhere, and could let "sr" answer for 0x1A instead of
// "hr", or "bp" for 0x16 instead of "pt".
constexpr LanguageRow kLanguages[FLanguageInfo::kLanguageCount] = {
    {"us", "English", 0x09},    {"de", "German", 0x07},      {"fr", "French", 0x0C},       {"jp", "Japanese", 0x11},
    {"es", "Spanish", 0x0A},    {"it", "Italian", 0x10},     {"ar", "Arabic", 0x01},       {"bg", "Bulgarian", 0x02},
    {"ca", "Catalan", 0x03},    {"zh", "Chinese", 0x04},     {"cs", "Czech", 0x05},        {"da", "Danish", 0x06},
    {"el", "Greek", 0x08},      {"fi", "Finnish", 0x0B},     {"he", "Hebrew", 0x0D},       {"hu", "Hungarian", 0x0E},
    {"is", "Icelandic", 0x0F},  {"ko", "Korean", 0x12},      {"nl", "Dutch", 0x13},        {"no", "Norwegian", 0x14},
    {"pl", "Polish", 0x15},     {"pt", "Portuguese", 0x16},  {"ro", "Romanian", 0x18},     {"ru", "Russian", 0x19},
    {"hr", "Croatian", 0x1A},   {"sr", "Serbian", 0x1A},     {"sk", "Slovak", 0x1B},       {"sq", "Albanian", 0x1C},
    {"sv", "Swedish", 0x1D},    {"th", "Thai", 0x1E},        {"tr", "Turkish", 0x1F},      {"ur", "Urdu", 0x20},
    {"id", "Indonesian", 0x21}, {"uk", "Ukrainian", 0x22},   {"be", "Belarusian", 0x23},   {"sl", "Slovenian", 0x24},
    {"et", "Estonian", 0x25},   {"lv", "Latvian", 0x26},     {"lt", "Lithuanian", 0x27},   {"fa", "Farsi", 0x29},
    {"vi", "Vietnamese", 0x2A}, {"hy", "Armenian", 0x2B},    {"az", "Azeri", 0x2C},        {"eu", "Basque", 0x2D},
    {"mk", "Macedonian", 0x2F}, {"af", "Afrikaans", 0x36},   {"fo", "Faeroese", 0x38},     {"hi", "Hindi", 0x39},
    {"ms", "Malay", 0x3E},      {"bp", "Brazilian Portuguese", 0x16},
};

// Locale language codes that are not the table's own code of their language, with the primary
// ids the system gives them; the table's codes (but its own "us", "jp", "bp") are the rest.
constexpr struct {
  const char* code;
  uint16_t id;
} kLocaleCodes[] = {
    {"en", 0x09}, {"ja", 0x11}, {"nb", 0x14}, {"nn", 0x14}, {"bs", 0x1A}, {"tg", 0x28}, {"ka", 0x37}, {"sw", 0x41},
};

// Both flags are needed because 0 is a real language, English: a zero index alone cannot tell "not
// computed" or "not selected" from a genuine answer.
struct LanguageRecord {
  int32_t systemLanguage = 0;
  int32_t selectedLanguage = 0;
  bool systemKnown = false;
  bool selected = false;
};
LanguageRecord languageRecord;

// A variable that is set but empty counts as unset.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The byte offset of the character at `index`, or -1 past the end.
int32_t offsetOf(const char* text, int32_t index) {
  // Walks from the start of the text, so the cost grows with the index. For "aéb" and index 2 the
  // steps are 1 and 2 bytes, which gives offset 3.
  if (!text || index < 0) return -1;
  int32_t offset = 0;
  for (int32_t i = 0; i < index; ++i) {
    const int32_t n = FLanguageInfo::charLength(text + offset);
    if (n == 0) return -1;
    offset += n;
  }
  // An index equal to the character count lands on the terminator and is refused too: index 2 of
  // "ab" gives -1.
  return text[offset] ? offset : -1;
}

}  // namespace

const char* FLanguageInfo::getCode(int32_t index) { return kLanguages[index].code; }
const char* FLanguageInfo::getName(int32_t index) { return kLanguages[index].name; }
uint16_t FLanguageInfo::getLanguageId(int32_t index) { return kLanguages[index].id; }

int32_t FLanguageInfo::indexOfCode(const char* code) {
  // The null test sits in the loop condition, so a null code skips the search and falls through to
  // row 0.
  for (int32_t i = 0; code && i < kLanguageCount; ++i)
    if (std::strcmp(kLanguages[i].code, code) == 0) return i;
  return 0;
}

int32_t FLanguageInfo::indexOfName(const char* name) {
  for (int32_t i = 0; name && i < kLanguageCount; ++i)
    if (std::strcmp(kLanguages[i].name, name) == 0) return i;
  return 0;
}

int32_t FLanguageInfo::indexOfLanguageId(uint16_t id) {
  // The bits above the low ten hold the sublanguage and are dropped: 0x0416 becomes 0x16, which
  // finds the "pt" row.
  const uint16_t primary = id & 0x3FF;
  for (int32_t i = 0; i < kLanguageCount; ++i)
    if (kLanguages[i].id == primary) return i;
  return 0;
}

uint16_t FLanguageInfo::primaryIdOfLocale(const char* locale) {
  if (!locale) return 0;
  char code[4] = {};
  size_t n = 0;
  while (n < 3 && locale[n] >= 'a' && locale[n] <= 'z') code[n] = locale[n], ++n;
  // Only codes of two or three lower-case letters pass; a fourth one rejects the name. The
  // buffer's fourth byte is never written, so the code stays terminated.
  if (n < 2 || (locale[n] >= 'a' && locale[n] <= 'z')) return 0;  // "C", "POSIX", ...
  // These codes come first because the table lacks them. An id found here need not have a row:
  // "tg" gives 0x28, which indexOfLanguageId then turns into 0, English.
  for (const auto& entry : kLocaleCodes)
    if (std::strcmp(entry.code, code) == 0) return entry.id;
  for (const LanguageRow& language : kLanguages) {
    // These three are the table's own spellings, not locale language codes, so a locale that
    // starts with "us" is unknown rather than English by accident.
    if (std::strcmp(language.code, "us") == 0 || std::strcmp(language.code, "jp") == 0 ||
        std::strcmp(language.code, "bp") == 0)
      continue;
    if (std::strcmp(language.code, code) == 0) return language.id;
  }
  return 0;
}

int32_t FLanguageInfo::languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  // The first non-empty variable decides even if its language is unknown: LC_ALL "C" with LANG
  // "de_DE" gives English, not German.
  const char* locale = lcAll && *lcAll ? lcAll : lcMessages && *lcMessages ? lcMessages : lang;
  if (!locale || !*locale) return kEnglish;
  const uint16_t id = primaryIdOfLocale(locale);
  return id ? indexOfLanguageId(id) : kEnglish;
}

int32_t FLanguageInfo::getSystemLanguage() {
  if (!languageRecord.systemKnown) {
    languageRecord.systemLanguage = languageOfLocale(variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"));
    languageRecord.systemKnown = true;
  }
  return languageRecord.systemLanguage;
}

void FLanguageInfo::setLanguage(int32_t index) {
  languageRecord.selectedLanguage = index;
  languageRecord.selected = true;
}

int32_t FLanguageInfo::getLanguage() { return languageRecord.selected ? languageRecord.selectedLanguage : getSystemLanguage(); }

void FLanguageInfo::resetRecord() { languageRecord = LanguageRecord{}; }

int32_t FLanguageInfo::getMeasurementSystem() {
  // The empty name takes LC_ALL, LC_MEASUREMENT and LANG in that order.
  locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return -1;
  // This item is a single byte value, not a digit as text, and it belongs to the locale object, so
  // it must be read before freelocale.
  const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
  const int32_t system = value ? value[0] : 0;
  freelocale(locale);
  return system == 1 ? 1 : system == 2 ? 0 : -1;
}

int32_t FLanguageInfo::charLength(const char* text) {
  if (!text || !*text) return 0;
  const auto lead = static_cast<uint8_t>(*text);
  // The lead byte sets the length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A stray
  // continuation byte gives 1, so a walk always advances. The check that follows stops at the
  // terminator, which is no continuation byte, and so never reads beyond the text.
  int32_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  // A sequence cut short, or one whose following bytes are no continuation bytes, is one byte.
  for (int32_t i = 1; i < n; ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 1;
  return n;
}

int32_t FLanguageInfo::charCount(const char* text) {
  int32_t count = 0;
  for (int32_t n; (n = charLength(text)) > 0; text += n) ++count;
  return count;
}

bool FLanguageInfo::subString(const char* text, int32_t start, int32_t count, CmStr& out) {
  out = "";
  if (!text || count == 0 || count < -1) return false;
  const int32_t from = offsetOf(text, start);
  if (from < 0) return false;
  int32_t to = from;
  // A count that reaches past the end is cut there: "aéb" with start 1 and count 5 moves `to` from
  // 1 to 3 to 4 and copies the three bytes of "éb".
  for (int32_t i = 0; count == -1 || i < count; ++i) {
    const int32_t n = charLength(text + to);
    if (n == 0) break;
    to += n;
  }
  out = CmStr(text + from, to - from);
  return true;
}

bool FLanguageInfo::replaceChar(char* text, char from, char to) {
  bool replaced = false;
  for (int32_t n; (n = charLength(text)) > 0; text += n) {
    // The length was taken before the write, so the walk continues over the old text even when
    // `to` is zero.
    if (n == 1 && *text == from) {
      *text = to;
      replaced = true;
    }
  }
  return replaced;
}

bool FLanguageInfo::isCharAt(const char* text, int32_t index, char character) {
  const int32_t at = offsetOf(text, index);
  return at >= 0 && charLength(text + at) == 1 && text[at] == character;
}

bool FLanguageInfo::setCharAt(char* text, int32_t index, char character) {
  const int32_t at = offsetOf(text, index);
  // A zero would cut the text short, and replacing a longer sequence would change its length, so
  // both are refused and the text stays as it was.
  if (at < 0 || charLength(text + at) != 1 || !character) return false;
  text[at] = character;
  return true;
}

bool FLanguageInfo::getCharAt(const char* text, int32_t index, char (&out)[5]) {
  // Four bytes for the longest sequence and one for the terminator.
  std::memset(out, 0, sizeof out);
  const int32_t at = offsetOf(text, index);
  if (at < 0) return false;
  std::memcpy(out, text + at, static_cast<size_t>(charLength(text + at)));
  return true;
}

const char* FLanguageInfo::findChar(const char* text, char character) {
  // A null text has length 0 and ends the loop at once. The terminator is never visited, so
  // searching for a zero character gives null, unlike strchr.
  for (int32_t n; (n = charLength(text)) > 0; text += n)
    if (n == 1 && *text == character) return text;
  return nullptr;
}

const char* FLanguageInfo::findLastChar(const char* text, char character) {
  const char* last = nullptr;
  for (int32_t n; (n = charLength(text)) > 0; text += n)
    if (n == 1 && *text == character) last = text;
  return last;
}

int32_t FLanguageInfo::countChar(const char* text, char character) {
  int32_t count = 0;
  for (int32_t n; (n = charLength(text)) > 0; text += n)
    if (n == 1 && *text == character) ++count;
  return count;
}

bool FLanguageInfo::toLowerCase(char* text) {
  if (!text) return false;
  // Going byte by byte cannot damage longer characters, because every byte of a multi-byte UTF-8
  // sequence is 0x80 or above.
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  return true;
}

bool FLanguageInfo::toUpperCase(char* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  return true;
}
