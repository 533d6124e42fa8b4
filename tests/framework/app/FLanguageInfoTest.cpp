// The language table, the system language from the locale variables and the character functions
// over UTF-8 text.
#include "framework/app/FLanguageInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each sampled row is checked in both directions, from index to code, name and id, and back from
// code and name. The way back from an id is checked separately, because several rows can share one
// id.
TEST(FLanguageInfo, TableAnswersByCodeNameAndId) {
  const struct {
    const char* code;
    const char* name;
    uint16_t id;
    int32_t index;
  } rows[] = {{"us", "English", 0x09, 0},    {"de", "German", 0x07, 1},      {"jp", "Japanese", 0x11, 3},
              {"zh", "Chinese", 0x04, 9},    {"ko", "Korean", 0x12, 17},     {"hr", "Croatian", 0x1A, 24},
              {"ms", "Malay", 0x3E, 48},     {"bp", "Brazilian Portuguese", 0x16, 49}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_STREQ(FLanguageInfo::getCode(row.index), row.code);
    EXPECT_STREQ(FLanguageInfo::getName(row.index), row.name);
    EXPECT_EQ(FLanguageInfo::getLanguageId(row.index), row.id);
    EXPECT_EQ(FLanguageInfo::indexOfCode(row.code), row.index);
    EXPECT_EQ(FLanguageInfo::indexOfName(row.name), row.index);
  }
  // The Japanese code is the table's own; unknown codes and names are English.
  EXPECT_EQ(FLanguageInfo::indexOfCode("ja"), 0);
  EXPECT_EQ(FLanguageInfo::indexOfCode("jp"), 3);
  // Lookups by code and name respect case: "DE" misses although "de" is row 1, and "german" misses
  // "German" in the same way. A miss gives 0, which is also the index of English, so callers
  // cannot tell the two apart.
  EXPECT_EQ(FLanguageInfo::indexOfCode("DE"), 0);
  EXPECT_EQ(FLanguageInfo::indexOfName("german"), 0);
  // By id the first row wins: Serbian and Brazilian Portuguese are never found.
  EXPECT_EQ(FLanguageInfo::indexOfLanguageId(0x1A), 24);
  // Id 0x16 belongs to row 21 and also to row 49, Brazilian Portuguese, so the search stops at 21.
  EXPECT_EQ(FLanguageInfo::indexOfLanguageId(0x16), 21);
  EXPECT_EQ(FLanguageInfo::indexOfLanguageId(0x28), 0);
  // Without the 0x0400 part, 0x0407 leaves 0x07, the id of German in row 1.
  EXPECT_EQ(FLanguageInfo::indexOfLanguageId(0x0407), 1);  // sub-language bits ignored
  // Walks the whole table, so a row added or moved before Japanese, Chinese or Korean shows up
  // here.
  for (int32_t i = 0; i < FLanguageInfo::kLanguageCount; ++i)
    EXPECT_EQ(FLanguageInfo::isAsianLanguage(i), i == 3 || i == 9 || i == 17) << i;
  // The answer depends on the language row as well as the byte: 0xA0 is a lead byte for row 9 but
  // not for row 3, and 0x81 is one for row 3 but not for German.
  EXPECT_TRUE(FLanguageInfo::isLeadByte(3, 0x81));
  EXPECT_FALSE(FLanguageInfo::isLeadByte(3, 0xA0));
  EXPECT_TRUE(FLanguageInfo::isLeadByte(9, 0xA0));
  EXPECT_FALSE(FLanguageInfo::isLeadByte(17, 0xC0));
  EXPECT_FALSE(FLanguageInfo::isLeadByte(1, 0x81));
}

TEST(FLanguageInfo, LocaleVariablesInTheirOrder) {
  // The three values are passed in as arguments, so these cases leave the process environment
  // alone. A null pointer stands for a variable that is not set.
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int32_t index;
  } cases[] = {
      {nullptr, nullptr, "sr_RS.UTF-8", 24},         // Serbian is found as Croatian
      {nullptr, nullptr, "pt_BR.UTF-8", 21},         // Brazilian as Portuguese
      {nullptr, nullptr, "tg_TJ.UTF-8", 0},          // primary id 0x28 is not in the table
      {nullptr, nullptr, "ja_JP.UTF-8", 3},
      {nullptr, nullptr, "nb_NO", 19},
      {nullptr, nullptr, "xx_YY", 0},
      {nullptr, nullptr, "C", 0},
      {nullptr, nullptr, "POSIX", 0},
      {nullptr, nullptr, "C.UTF-8", 0},
      {nullptr, nullptr, nullptr, 0},
      {"fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", 2},  // LC_ALL first
      {nullptr, "de_DE.UTF-8", "it_IT.UTF-8", 1},        // then LC_MESSAGES
      {"", "", "it_IT.UTF-8", 5},                        // empty counts as unset
      {"C", "de_DE.UTF-8", "it_IT.UTF-8", 0},            // a set "C" wins over the rest
  };
  for (const auto& c : cases) {
    // Null values are shown as "-", because building a std::string from a null pointer is
    // undefined.
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + "/" + (c.lcMessages ? c.lcMessages : "-") + "/" +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(FLanguageInfo::languageOfLocale(c.lcAll, c.lcMessages, c.lang), c.index);
  }
}

// The record reads the environment once; a selected language overrides it.
TEST(FLanguageInfo, RecordComputesTheSystemLanguageOnce) {
  const char* saved[] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
  // The text is copied because later setenv and unsetenv calls may invalidate what getenv
  // returned. The saved pointers are used afterwards only to tell an unset variable from an empty
  // one.
  const std::string kept[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  // LC_ALL ranks before LC_MESSAGES, so a value left over from the machine would hide the one set
  // next.
  unsetenv("LC_ALL");
  setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
  FLanguageInfo::resetRecord();
  EXPECT_EQ(FLanguageInfo::getLanguage(), 1);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  // The environment now says French, but the record was filled while it said German, so the answer
  // stays 1 until the record is reset.
  EXPECT_EQ(FLanguageInfo::getSystemLanguage(), 1);
  FLanguageInfo::setLanguage(3);
  EXPECT_EQ(FLanguageInfo::getLanguage(), 3);
  // Selecting Japanese changes getLanguage only; the system language is kept apart from it.
  EXPECT_EQ(FLanguageInfo::getSystemLanguage(), 1);
  FLanguageInfo::resetRecord();
  // The reset drops both the selection 3 and the remembered 1, so the environment is read again
  // and French, index 2, comes out.
  EXPECT_EQ(FLanguageInfo::getLanguage(), 2);
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) setenv(names[i], kept[i].c_str(), 1);
    else unsetenv(names[i]);
  }
  // Without this last reset, the French answer computed above would stay in the record for later
  // tests in the same process.
  FLanguageInfo::resetRecord();
}

TEST(FLanguageInfo, MeasurementOfTheCLocaleIsMetric) {
  const char* saved = std::getenv("LC_ALL");
  const std::string kept = saved ? saved : "";
  // LC_ALL overrides the other locale variables, which keeps the result independent of the
  // machine's own settings.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(FLanguageInfo::getMeasurementSystem(), 1);
  if (saved) setenv("LC_ALL", kept.c_str(), 1);
  else unsetenv("LC_ALL");
}

// "日本\語" and "日本": three-byte characters whose bytes never equal an ASCII character.
constexpr const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC\\\xE8\xAA\x9E";
constexpr const char kTwo[] = "\xE6\x97\xA5\xE6\x9C\xAC";

TEST(FLanguageInfo, CharacterFunctionsWalkWholeSequences) {
  EXPECT_EQ(FLanguageInfo::charCount(kJapanese), 4);
  EXPECT_EQ(FLanguageInfo::charCount(kTwo), 2);
  EXPECT_EQ(FLanguageInfo::charCount(""), 0);
  EXPECT_EQ(FLanguageInfo::charCount("\xE6\x97"), 2);  // a cut sequence counts byte by byte
  // The backslash is character 2 but byte 6, behind two characters of three bytes each; the search
  // returns a pointer to the byte.
  EXPECT_EQ(FLanguageInfo::findChar(kJapanese, '\\'), kJapanese + 6);
  EXPECT_EQ(FLanguageInfo::findLastChar(kJapanese, '\\'), kJapanese + 6);
  EXPECT_EQ(FLanguageInfo::findChar(kJapanese, '\xA5'), nullptr);  // a continuation byte is no character
  EXPECT_EQ(FLanguageInfo::findChar(kTwo, '\\'), nullptr);
  EXPECT_EQ(FLanguageInfo::countChar("a\\b\\", '\\'), 2);

  CmStr out("old");
  // Start and count are in characters, and a count of -1 means up to the end.
  EXPECT_TRUE(FLanguageInfo::subString(kTwo, 1, -1, out));
  EXPECT_STREQ(out.text(), "\xE6\x9C\xAC");
  EXPECT_TRUE(FLanguageInfo::subString(kJapanese, 1, 2, out));
  EXPECT_STREQ(out.text(), "\xE6\x9C\xAC\\");
  // A count past the end is cut down: 9 asked of two characters gives both.
  EXPECT_TRUE(FLanguageInfo::subString(kTwo, 0, 9, out));
  EXPECT_STREQ(out.text(), kTwo);
  // In order: a start at the end, a zero count, a negative count other than -1, empty text, null
  // text and a negative start. Each returns false and still clears the output.
  const struct {
    const char* text;
    int32_t start;
    int32_t count;
  } empty[] = {{kTwo, 2, -1}, {kTwo, 0, 0}, {kTwo, 0, -2}, {"", 0, -1}, {nullptr, 0, -1}, {kTwo, -1, 1}};
  for (const auto& c : empty) {
    out = "old";
    EXPECT_FALSE(FLanguageInfo::subString(c.text, c.start, c.count, out)) << c.start << " " << c.count;
    EXPECT_STREQ(out.text(), "");
  }

  // Room for the longest UTF-8 sequence, four bytes, and the terminating zero.
  char character[5];
  EXPECT_TRUE(FLanguageInfo::getCharAt(kJapanese, 3, character));
  EXPECT_STREQ(character, "\xE8\xAA\x9E");
  EXPECT_TRUE(FLanguageInfo::getCharAt(kJapanese, 2, character));
  EXPECT_STREQ(character, "\\");
  EXPECT_FALSE(FLanguageInfo::getCharAt(kJapanese, 4, character));
  EXPECT_TRUE(FLanguageInfo::isCharAt(kJapanese, 2, '\\'));
  // Whole characters are compared, so the first byte of a three-byte character does not match on
  // its own.
  EXPECT_FALSE(FLanguageInfo::isCharAt(kJapanese, 0, '\xE6'));
  EXPECT_FALSE(FLanguageInfo::isCharAt(kJapanese, 9, '\\'));

  // The constant is an array, so sizeof covers its ten bytes and the terminating zero, and the
  // copy can be written to.
  char text[sizeof kJapanese];
  std::memcpy(text, kJapanese, sizeof text);
  EXPECT_FALSE(FLanguageInfo::setCharAt(text, 1, '/'));  // a three-byte character stays
  EXPECT_TRUE(FLanguageInfo::setCharAt(text, 2, '/'));
  EXPECT_FALSE(FLanguageInfo::setCharAt(text, 4, '/'));
  // Turns the slash set above back into a backslash, which is why the text equals the original
  // again.
  EXPECT_TRUE(FLanguageInfo::replaceChar(text, '/', '\\'));
  EXPECT_STREQ(text, kJapanese);
  EXPECT_FALSE(FLanguageInfo::replaceChar(text, '\xA5', 'x'));
  EXPECT_STREQ(text, kJapanese);

  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // would become part of \x9F.
  char word[] = "Gr\xC3\xBC\xC3\x9F" "e Abc";
  EXPECT_TRUE(FLanguageInfo::toUpperCase(word));
  EXPECT_STREQ(word, "GR\xC3\xBC\xC3\x9F" "E ABC");  // ASCII letters only
  EXPECT_TRUE(FLanguageInfo::toLowerCase(word));
  EXPECT_STREQ(word, "gr\xC3\xBC\xC3\x9F" "e abc");
  EXPECT_FALSE(FLanguageInfo::toLowerCase(nullptr));
}

}  // namespace
