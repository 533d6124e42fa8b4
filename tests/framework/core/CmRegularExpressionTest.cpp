// Wildcard patterns: the behaviour table, agreement with a direct recursive
// matcher on random inputs, many-star patterns, and the archive form.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "framework/core/CmRegularExpression.h"
#include "framework/core/FBinaryArchive.h"
#include "tests/common/framework/VectorStream.h"

namespace {

// One row of the table: matching `pattern` against `text` in the given case mode must give
// `expected`.
struct MatchCase {
  const char* pattern;
  bool caseSensitive;
  const char* text;
  bool expected;
};

TEST(CmRegularExpression, MatchTable) {
  const MatchCase cases[] = {
      {"*.txt", true, "notes.txt", true},
      {"*.txt", true, ".txt", true},
      {"*.txt", true, "notes.txt2", false},
      {"*.txt", true, "NOTES.TXT", false},
      {"*.txt", false, "NOTES.TXT", true},
      {"a?c", true, "abc", true},
      {"a?c", true, "ac", true},
      {"a?c", true, "abbc", false},
      {"a\\*", true, "a*", true},
      {"a\\*", true, "ab", false},
      {"a\\*", true, "a", false},
      {"*", true, "", true},
      {"*", true, "anything", true},
      {"a*", true, "a", true},
      {"a*?", true, "a", false},  // a star that is not last never matches at the end
      {"a*?", true, "ab", true},
      {"a**b", true, "a**b", true},
      {"a**b", true, "axxb", false},
      {"a**b", false, "A**B", true},
      {"a**b", true, "A**B", false},
      {"\\a\\?", true, "a?", true},
      {"\\a\\?", true, "a", false},
      {"", true, "", true},
      {"", true, "x", false},
      {"x\\", true, "x", true},  // a trailing backslash escapes nothing
      {"x\\", true, "x\\", false},
      {"?", true, "\xC3\xA9", true},  // one UTF-8 character
      {"caf?", false, "CAF\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    CmRegularExpression re(c.pattern, c.caseSensitive);
    EXPECT_EQ(re.matches(c.text), c.expected) << c.pattern << " / " << c.text << " cs=" << c.caseSensitive;
  }
}

TEST(CmRegularExpression, WildcardPatternTest) {
  EXPECT_TRUE(CmRegularExpression::isWildcardPattern(""));
  EXPECT_TRUE(CmRegularExpression::isWildcardPattern(nullptr));
  EXPECT_TRUE(CmRegularExpression::isWildcardPattern("a*b*"));
  // The first star is escaped and counts as a plain character, so only one real star is left and
  // there is no pair.
  EXPECT_TRUE(CmRegularExpression::isWildcardPattern("a\\**"));
  EXPECT_FALSE(CmRegularExpression::isWildcardPattern("a**"));
  EXPECT_FALSE(CmRegularExpression::isWildcardPattern("\\\\**"));  // escaped backslash, then a real pair
}

// The matcher as a direct recursion over the pattern, byte by byte; only for
// short ASCII inputs, where it is fast enough.
bool naiveMatch(const std::string& p, size_t pos, const std::string& t, size_t i, bool fold) {
  for (;;) {
    // A used-up pattern matches only if the text is used up too.
    if (pos >= p.size()) return i == t.size();
    if (p[pos] == '*') {
      // At the end of the text a star matches only as the last pattern character. For "a*?" and
      // "a" the star is at 1 and the last index is 2, so the result is false.
      if (i == t.size()) return pos == p.size() - 1;
      // Tries each length the star can take. The calls with k and k + 1 together cover every place
      // to go on from, from i (star takes nothing) to the end of the text.
      for (size_t k = i; k < t.size(); ++k)
        if (naiveMatch(p, pos + 1, t, k, fold) || naiveMatch(p, pos + 1, t, k + 1, fold)) return true;
      return false;
    }
    // A question mark stands for no character or one, so both continuations are tried.
    if (p[pos] == '?') return naiveMatch(p, pos + 1, t, i, fold) || (i < t.size() && naiveMatch(p, pos + 1, t, i + 1, fold));
    if (p[pos] == '\\') {
      // Moves to the escaped character, which is then compared as plain text below. If nothing
      // follows, the backslash is ignored and only the end of the text can match.
      ++pos;
      if (pos >= p.size()) return i == t.size();
    }
    if (i >= t.size()) return false;
    const char a = fold ? static_cast<char>(std::tolower(p[pos])) : p[pos];
    const char b = fold ? static_cast<char>(std::tolower(t[i])) : t[i];
    if (a != b) return false;
    ++pos;
    ++i;
  }
}

TEST(CmRegularExpression, AgreesWithDirectRecursion) {
  std::mt19937 rng(7);
  // The small alphabets make matches, escapes and case differences frequent. The moduli 6 and 5
  // are the lengths without the closing zero; lengths from 0 to 6 keep the recursion cheap.
  const char patternAlphabet[] = "ab*?\\A";
  const char textAlphabet[] = "abAB*";
  for (int round = 0; round < 4000; ++round) {
    std::string p, t;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) p += patternAlphabet[rng() % 6];
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) t += textAlphabet[rng() % 5];
    const bool fold = rng() % 2;
    CmRegularExpression re(p.c_str(), !fold);
    // Uses matchFrom because matches() takes a pattern with two real stars in a row as plain text,
    // while the recursion treats them as wildcards.
    ASSERT_EQ(re.matchFrom(t.c_str(), 0), naiveMatch(p, 0, t, 0, fold)) << p << " / " << t << " fold=" << fold;
  }
}

TEST(CmRegularExpression, ManyStarsStayCheapAndPatternUnchanged) {
  std::string p;
  // Each star is followed by a letter, so there is no pair of stars and the pattern of 401
  // characters stays a wildcard pattern.
  for (int k = 0; k < 200; ++k) p += "a*";
  p += "b";
  const std::string t(3000, 'a');
  CmRegularExpression re(p.c_str(), true);
  EXPECT_TRUE(re.isWildcardPattern(re.getPattern()));
  // The text has no "b", so the match must fail only after the stars have been tried. Plain
  // recursion over 200 stars would not finish in reasonable time.
  EXPECT_FALSE(re.matches(t.c_str()));
  EXPECT_TRUE(re.matches((t + "b").c_str()));
  EXPECT_EQ(std::string(re.getPattern()), p);
  // Each "a*" takes two characters, so the last of the 200 starts at 199 * 2 = 398. From there
  // "a*b" is matched against "ab".
  EXPECT_TRUE(re.matchFrom("ab", 398));  // from the last "a*" on
}

TEST(CmRegularExpression, ArchiveRoundTripAndCloning) {
  VectorStream stream;
  stream.byteOrder = 1;
  {
    CmRegularExpression re("*.wav", false);
    FObjectArchive archive(&stream, true);
    ASSERT_TRUE(re.storeToArchive(archive));
  }
  // The stored form is the pattern string followed by a 16-bit flag, which is 0 when case is
  // ignored.
  EXPECT_EQ(stream.bytes, ByteBuilder(true).str("*.wav").i16(0).out);
  // The reader uses the same stream, which stands at its end after writing.
  stream.rewind();
  CmRegularExpression loaded;
  FObjectArchive reader(&stream, false);
  ASSERT_TRUE(loaded.loadFromArchive(reader));
  EXPECT_STREQ(loaded.getPattern(), "*.wav");
  EXPECT_FALSE(loaded.isCaseSensitive());
  EXPECT_TRUE(loaded.matches("KICK.WAV"));

  CmObject* copy = loaded.clone();
  ASSERT_NE(copy, nullptr);
  // Matches only if the clone carried over the case setting as well as the pattern.
  EXPECT_TRUE(static_cast<CmRegularExpression*>(copy)->matches("a.Wav"));
  copy->release();

  // The count 20 is followed by a single byte, so reading the string runs out of data.
  VectorStream truncated(ByteBuilder().i32(20).raw({'x'}).out);
  FObjectArchive bad(&truncated, false);
  CmRegularExpression untouched("keep", true);
  EXPECT_FALSE(untouched.loadFromArchive(bad));
  // A failed load must leave the object as it was, with its former pattern.
  EXPECT_STREQ(untouched.getPattern(), "keep");
}

TEST(CmRegularExpression, CreatedByNameIsEmptyAndCaseSensitive) {
  CmObject* object = ClassRegistry::createByName("CmRegularExpression");
  ASSERT_NE(object, nullptr);
  auto* re = static_cast<CmRegularExpression*>(object);
  EXPECT_TRUE(re->isCaseSensitive());
  EXPECT_TRUE(re->matches(""));
  EXPECT_FALSE(re->matches("a"));
  object->release();
}

}  // namespace
