// FLanguageInfo: the framework's table of 50 user-interface languages, the process-wide record
// of the system's language and the one the translation table selected, and the text functions
// that cut a text into characters. Narrow text is UTF-8 here, so a character is one whole UTF-8
// sequence in every language; the lead-byte table of the double-byte code pages stays for
// readers of old texts (isLeadByte). User-interface thread.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/ITranslator.h"

class FLanguageInfo {
 public:
  static constexpr int32_t kLanguageCount = 50;
  static constexpr int32_t kEnglish = ITranslator::kEnglish;
  static constexpr int32_t kJapanese = ITranslator::kJapanese;
  static constexpr int32_t kChinese = ITranslator::kChinese;
  static constexpr int32_t kKorean = ITranslator::kKorean;

  FLanguageInfo() = delete;

  // --- The table (the caller passes an index 0-49) ---------------------------------------
  static const char* getCode(int32_t index);
  static const char* getName(int32_t index);
  // Exact comparisons; 0 (English) when not found.
  static int32_t indexOfCode(const char* code);
  static int32_t indexOfName(const char* name);
  // The Windows primary language id (low 10 bits of a LANGID).
  static uint16_t getLanguageId(int32_t index);
  // The first row with the id's low 10 bits, so Serbian and Brazilian Portuguese are never
  // found by id; 0 when none.
  static int32_t indexOfLanguageId(uint16_t id);
  // The drawing code asks the same of its seam, which keeps the rules.
  static bool isAsianLanguage(int32_t index) { return ITranslator::isAsianLanguage(index); }
  // Whether the byte starts a two-byte character in the language's old code page.
  static bool isLeadByte(int32_t index, uint8_t byte) { return ITranslator::isLeadByte(index, byte); }

  // --- The record ----------------------------------------------------------------------------
  // Computed from the locale variables once, then kept.
  static int32_t getSystemLanguage();
  // Only the translation table calls it, after loading.
  static void setLanguage(int32_t index);
  // The selected language, else the system's.
  static int32_t getLanguage();
  // Back to the state at start: the system language is computed again on next demand and no
  // language is selected (tests, and tools that change the environment).
  static void resetRecord();
  // The language the locale variables name: the first of LC_ALL, LC_MESSAGES and LANG that is
  // set and not empty ("C" and "POSIX" are English), its language code mapped to the Windows
  // primary id and looked up by id. Nulls stand for unset variables.
  static int32_t languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
  // The language code of a locale name ("pt_BR.UTF-8" gives "pt") to its primary id; 0 when
  // unknown.
  static uint16_t primaryIdOfLocale(const char* locale);
  // 1 metric, 0 U.S. units, -1 unknown, as the locale's LC_MEASUREMENT says.
  static int32_t getMeasurementSystem();

  // --- Characters: whole UTF-8 sequences --------------------------------------------------
  // The bytes of the character that starts at the text (1 for a broken sequence, 0 at the end).
  static int32_t charLength(const char* text);
  static int32_t charCount(const char* text);
  // Characters [start, start + count) (count -1: to the end) into `out`, true; nothing to copy
  // (count 0 or less other than -1, empty text, start past the end) empties `out`, false.
  static bool subString(const char* text, int32_t start, int32_t count, CmStr& out);
  // Every one-byte character equal to `from` becomes `to`; true when any did.
  static bool replaceChar(char* text, char from, char to);
  // Whether the character at the index is the one-byte character given.
  static bool isCharAt(const char* text, int32_t index, char character);
  // Stores the one-byte character at the index when the character there is one byte long.
  static bool setCharAt(char* text, int32_t index, char character);
  // The whole character at the index, followed by zeros; false past the end.
  static bool getCharAt(const char* text, int32_t index, char (&out)[5]);
  // Searches and counts see one-byte characters only, never a byte inside a longer sequence.
  static const char* findChar(const char* text, char character);
  static const char* findLastChar(const char* text, char character);
  static int32_t countChar(const char* text, char character);
  // ASCII letters only; false for a null text.
  static bool toLowerCase(char* text);
  static bool toUpperCase(char* text);
};
