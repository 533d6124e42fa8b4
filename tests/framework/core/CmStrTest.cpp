// Narrow text value: editing, searching and comparing in the three compare
// modes, numbers, and the UTF-8 <-> UTF-16 conversions.
#include "framework/core/CmStr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Restores the process-wide compare flag after each test.
class CmStrTest : public ::testing::Test {
 protected:
  // GoogleTest calls TearDown even after a fatal assertion ends a test early, so a test that
  // switches the flag cannot change the results of a later one.
  void SetUp() override { saved = CmStr::isDefaultCaseSensitive(); }
  void TearDown() override { CmStr::setDefaultCaseSensitive(saved); }
  bool saved = true;
};

// A default-constructed string has to answer like "" everywhere: text() gives a readable empty
// string rather than null, and a null argument, in compare() as in the constructor, counts as
// empty text.
TEST_F(CmStrTest, EmptyTextWithAndWithoutBuffer) {
  CmCharString none;
  EXPECT_STREQ(none.text(), "");
  EXPECT_EQ(none.length(), 0);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.compare(""), 0);
  EXPECT_EQ(none.compare(nullptr), 0);
  EXPECT_LT(none.compare("a"), 0);

  none.append("abc");
  EXPECT_STREQ(none.text(), "abc");
  EXPECT_EQ(CmStr(nullptr).length(), 0);
}

struct EditCase {
  const char* name;
  const char* start;
  // Runs one edit on the string and passes on its success flag. Edits that report nothing, such as
  // trim(), are wrapped in a lambda that returns true so they fit the same table.
  std::function<bool(CmStr&)> edit;
  const char* expected;
  bool result;
};

// Positions outside the text are refused with false and must leave the text as it was: "abc" takes
// an insert at 3, its end, but not at 4. Zero counts differ by method: append() of 0 characters
// succeeds, remove() of 0 reports false. Sources inside the string's own buffer are covered too:
// insert(0, text() + 2) on "abcd" must still read "cd" while the text moves, giving "cdabcd",
// whereas appending the string's whole own buffer leaves it unchanged.
TEST_F(CmStrTest, EditTable) {
  const std::vector<EditCase> cases = {
      {"assign count", "zz", [](CmStr& s) { return s.assign("abcdef", 2); }, "ab", true},
      {"assign null", "zz", [](CmStr& s) { return s.assign(nullptr); }, "", true},
      {"assign own interior", "abcdef", [](CmStr& s) { return s.assign(s.text() + 2, 3); }, "cde", true},
      {"assign filled", "", [](CmStr& s) { return s.assignFilled(3, 'q'); }, "qqq", true},
      {"append", "ab", [](CmStr& s) { return s.append("cdef", 2); }, "abcd", true},
      {"append zero", "ab", [](CmStr& s) { return s.append("cd", 0); }, "ab", true},
      {"append own buffer", "ab", [](CmStr& s) { return s.append(s.text()); }, "ab", true},
      {"append self", "ab", [](CmStr& s) { return s.appendString(s); }, "ab", true},
      {"append count past end", "ab", [](CmStr& s) { return s.append("c", 50); }, "abc", true},
      {"append filled", "ab", [](CmStr& s) { return s.appendFilled(2, '-'); }, "ab--", true},
      {"insert at end", "abc", [](CmStr& s) { return s.insert(3, "XY"); }, "abcXY", true},
      {"insert past end", "abc", [](CmStr& s) { return s.insert(4, "XY"); }, "abc", false},
      {"insert negative", "abc", [](CmStr& s) { return s.insert(-1, "XY"); }, "abc", false},
      {"insert middle", "abc", [](CmStr& s) { return s.insertString(1, CmStr("XYZ"), 2); }, "aXYbc", true},
      {"insert own interior", "abcd", [](CmStr& s) { return s.insert(0, s.text() + 2); }, "cdabcd", true},
      {"insert filled", "ac", [](CmStr& s) { return s.insertFilled(1, 3, 'b'); }, "abbbc", true},
      {"replace shorter", "abcdef", [](CmStr& s) { return s.replace(1, 2, "Z"); }, "aZdef", true},
      {"replace longer", "abcdef", [](CmStr& s) { return s.replace(1, 1, "WXYZ"); }, "aWXYZcdef", true},
      {"replace to end", "abcdef", [](CmStr& s) { return s.replaceString(4, -1, CmStr("!")); }, "abcd!", true},
      {"replace beyond", "abc", [](CmStr& s) { return s.replace(2, 2, "Z"); }, "abc", false},
      {"replace filled", "abcdef", [](CmStr& s) { return s.replaceFilled(0, 3, 1, '_'); }, "_def", true},
      {"remove", "abcdef", [](CmStr& s) { return s.remove(1, 2); }, "adef", true},
      {"remove to end", "abcdef", [](CmStr& s) { return s.remove(2); }, "ab", true},
      {"remove beyond", "abcdef", [](CmStr& s) { return s.remove(5, 2); }, "abcdef", false},
      {"remove zero", "abcdef", [](CmStr& s) { return s.remove(1, 0); }, "abcdef", false},
      {"replace char", "a.b.c", [](CmStr& s) { s.replaceChar('.', '/'); return true; }, "a/b/c", true},
      {"lower", "AbC\xC3\x89", [](CmStr& s) { s.makeLower(); return true; }, "abc\xC3\x89", true},
      {"upper", "aBc\xC3\xA9", [](CmStr& s) { s.makeUpper(); return true; }, "ABC\xC3\xA9", true},
      {"trim", " \t\r\n\v\fab c \n", [](CmStr& s) { s.trim(); return true; }, "ab c", true},
      {"trim blanks", "   ", [](CmStr& s) { s.trim(); return true; }, "", true},
      {"alpha letters", "12ab3c4!", [](CmStr& s) { s.trimToAlpha(true); return true; }, "ab3c", true},
      {"alpha alnum", "-12ab3c4!", [](CmStr& s) { s.trimToAlpha(false); return true; }, "12ab3c4", true},
      {"alpha none", "12 34", [](CmStr& s) { s.trimToAlpha(true); return true; }, "", true},
      {"alpha keeps utf8", "(Caf\xC3\xA9 2)", [](CmStr& s) { s.trimNonLetters(true); return true; },
       "Caf\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    CmStr s(c.start);
    // The edit runs here, inside the assertion, so the next line has to follow it. text() is
    // fetched again afterwards because an edit may replace the buffer.
    EXPECT_EQ(c.edit(s), c.result) << c.name;
    EXPECT_STREQ(s.text(), c.expected) << c.name;
  }
}

TEST_F(CmStrTest, ReadingViews) {
  const CmStr s("abcdef");
  // mid() clamps a count that is too large: from 4 only two of the six characters remain. A start
  // at the end gives empty text, and so does a negative start.
  EXPECT_STREQ(s.mid(4, 10).text(), "ef");
  EXPECT_STREQ(s.mid(6).text(), "");
  EXPECT_STREQ(s.mid(-1, 2).text(), "");
  EXPECT_STREQ(s.mid(1, 2).text(), "bc");

  // The range refers to its owner by address, so s has to be alive for as long as r is used.
  CmStrRange r = s.subRange(4, 10);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.owner, &s);
  EXPECT_STREQ(CmStr(r).text(), "ef");
  // Unlike mid(), a start past the end moves back to the last character: 99 becomes 5, and the
  // count 3 shrinks to the single character left there, "f".
  r = s.subRange(99, 3);
  EXPECT_STREQ(CmCharString(r).text(), "f");
  EXPECT_EQ(s.subRange(-5, -1).count, 0);
  EXPECT_EQ(CmStr().subRange(0, 5).count, 0);

  char buffer[16];
  EXPECT_EQ(s.copyTo(buffer), 6);
  EXPECT_STREQ(buffer, "abcdef");
  // The arguments after the buffer are start and count. The result is the number of characters
  // without the terminator, which is written as well: the older "abcdef" now reads as "cde".
  EXPECT_EQ(s.copyTo(buffer, 2, 3), 3);
  EXPECT_STREQ(buffer, "cde");
  EXPECT_EQ(s.copyTo(buffer, 1), 0);  // -1 means the whole length, from 0 only
  // copyTo() refuses instead of clamping: 4 + 3 is 7, one more than the length of 6, so the result
  // is 0.
  EXPECT_EQ(s.copyTo(buffer, 4, 3), 0);
  EXPECT_EQ(s.copyTo(nullptr), 0);

  CmStr owner("xyz");
  // detach() hands the buffer over to the caller and leaves the string empty, so the string no
  // longer frees it. The caller has to release it with free(), as done below, not with delete.
  char* taken = owner.detach();
  EXPECT_STREQ(taken, "xyz");
  EXPECT_TRUE(owner.isEmpty());
  std::free(taken);
}

// Searches and comparisons, with the expected result case-sensitive and
// case-insensitive; mode 0 is run with the default flag both ways.
struct ModeCase {
  const char* name;
  const char* text;
  // Returns a position for the searches and an order for the comparisons, so one table and one
  // check serve both kinds.
  std::function<int32_t(const CmStr&, int32_t mode)> probe;
  int32_t sensitive;
  int32_t insensitive;
  bool signOnly;  // case-insensitive comparisons give a difference, not -1/1
};

// Reduces a difference to -1, 0 or 1. Comparing "_" with "A" case-insensitively sets 95 against
// 97, the code of "a", and any negative result then matches the expected -1.
int32_t signOf(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The rows also fix some edge rules. An empty needle is not found, while searching for character 0
// finds the terminator at index 3 of "abc". compareN() with an explicit count beyond the string's
// own length stops at that length, so "ab" against "abc" with 5 gives 0; with -1 the lengths
// matter and "ab" sorts before "ABC" once case is ignored.
TEST_F(CmStrTest, SearchAndCompareInThreeModes) {
  const std::vector<ModeCase> cases = {
      {"find", "abcabc", [](const CmStr& s, int32_t m) { return s.find("b", -1, m); }, 1, 1, false},
      {"find case", "abcABC", [](const CmStr& s, int32_t m) { return s.find("BC", -1, m); }, 4, 1, false},
      {"find count", "abcabd", [](const CmStr& s, int32_t m) { return s.find("abdx", 3, m); }, 3, 3, false},
      {"find empty needle", "abc", [](const CmStr& s, int32_t m) { return s.find("", -1, m); }, -1, -1, false},
      {"find in empty", "", [](const CmStr& s, int32_t m) { return s.find("a", -1, m); }, -1, -1, false},
      {"find longer", "ab", [](const CmStr& s, int32_t m) { return s.find("abc", -1, m); }, -1, -1, false},
      {"findString", "xABx", [](const CmStr& s, int32_t m) { return s.findString(CmStr("ab"), -1, m); }, -1, 1,
       false},
      {"findLast", "abcabc", [](const CmStr& s, int32_t m) { return s.findLast("b", -1, m); }, 4, 4, false},
      {"findLast whole", "abcabc", [](const CmStr& s, int32_t m) { return s.findLast("abc", -1, m); }, 3, 3,
       false},
      {"findLast same", "ab", [](const CmStr& s, int32_t m) { return s.findLast("ab", -1, m); }, 0, 0, false},
      {"findLast case", "ABcab", [](const CmStr& s, int32_t m) { return s.findLast("AB", -1, m); }, 0, 3, false},
      {"findChar", "abc", [](const CmStr& s, int32_t m) { return s.findChar('B', m); }, -1, 1, false},
      {"findChar terminator", "abc", [](const CmStr& s, int32_t m) { return s.findChar(0, m); }, 3, 3, false},
      {"findLastChar", "aBab", [](const CmStr& s, int32_t m) { return s.findLastChar('B', m); }, 1, 3, false},
      {"findLastChar terminator", "abc", [](const CmStr& s, int32_t m) { return s.findLastChar(0, m); }, 3, 3,
       false},
      {"compare equal", "ABC", [](const CmStr& s, int32_t m) { return s.compare("abc", m); }, -1, 0, true},
      {"compare less", "abc", [](const CmStr& s, int32_t m) { return s.compare("abd", m); }, -1, -1, true},
      {"compare prefix", "abcd", [](const CmStr& s, int32_t m) { return s.compare("ABC", m); }, 1, 1, true},
      {"compare unsigned", "\xC3\xA9", [](const CmStr& s, int32_t m) { return s.compare("z", m); }, 1, 1, true},
      {"compare folds to lower", "_", [](const CmStr& s, int32_t m) { return s.compare("A", m); }, 1, -1, true},
      {"compare empty", "", [](const CmStr& s, int32_t m) { return s.compare("a", m); }, -1, -1, true},
      {"compareString", "Abc", [](const CmStr& s, int32_t m) { return s.compareString(CmStr("abc"), m); }, -1, 0,
       true},
      {"compareN count", "abc", [](const CmStr& s, int32_t m) { return s.compareN("abd", 2, m); }, 0, 0, true},
      {"compareN whole", "abc", [](const CmStr& s, int32_t m) { return s.compareN("abd", -1, m); }, -1, -1, true},
      {"compareN shorter", "ab", [](const CmStr& s, int32_t m) { return s.compareN("ABC", -1, m); }, 1, -1, true},
      {"compareN longer", "abc", [](const CmStr& s, int32_t m) { return s.compareN("ab", -1, m); }, 1, 1, true},
      {"compareN own length", "ab", [](const CmStr& s, int32_t m) { return s.compareN("abc", 5, m); }, 0, 0, true},
      {"compareN empty", "", [](const CmStr& s, int32_t m) { return s.compareN("a", 3, m); }, -1, -1, true},
      {"equalsText", "ABC", [](const CmStr& s, int32_t) { return equalsText(s, "abc") ? 0 : 1; }, 1, 0, false},
  };
  for (const auto& c : cases) {
    const CmStr s(c.text);
    auto check = [&](int32_t mode, int32_t expected, bool signOnly, const char* how) {
      const int32_t got = c.probe(s, mode);
      // Both sides go through signOf() because only the sign is fixed for these rows. The other
      // rows, positions included, have to match exactly.
      if (signOnly) EXPECT_EQ(signOf(got), signOf(expected)) << c.name << " " << how;
      else EXPECT_EQ(got, expected) << c.name << " " << how;
    };
    // equalsText() takes no mode and its probe ignores the argument, so the explicit modes would
    // say nothing about it. It is checked only through the default flag below.
    if (std::string(c.name) != "equalsText") {
      check(kCmCaseSensitive, c.sensitive, false, "mode 1");
      check(kCmCaseInsensitive, c.insensitive, c.signOnly, "mode 2");
      // From the second row on, the flag is still false from the end of the previous row. A
      // sensitive result here therefore shows that an unknown mode does not fall back to the
      // default.
      check(7, c.sensitive, false, "unknown mode");
    }
    // The flag is set explicitly before each check, because mode 0 reads it at the time of the
    // call.
    CmStr::setDefaultCaseSensitive(true);
    check(kCmCompareDefault, c.sensitive, false, "mode 0, sensitive default");
    CmStr::setDefaultCaseSensitive(false);
    check(kCmCompareDefault, c.insensitive, c.signOnly, "mode 0, insensitive default");
  }
}

TEST_F(CmStrTest, OperatorsAndCharacterHelpers) {
  const CmStr a("ab");
  EXPECT_STREQ((a + CmStr("cd")).text(), "abcd");
  EXPECT_STREQ((a + "x").text(), "abx");
  EXPECT_STREQ(("x" + a).text(), "xab");
  EXPECT_STREQ((a + 'c').text(), "abc");
  EXPECT_STREQ(('c' + a).text(), "cab");
  EXPECT_TRUE(a == "ab");
  EXPECT_FALSE(a == "AB");
  EXPECT_EQ(toLowerChar('Q'), 'q');
  EXPECT_EQ(toUpperChar('q'), 'Q');
  // Only ASCII letters change case. A byte such as 0xE9 has to pass through untouched, or bytes
  // inside UTF-8 sequences would be altered.
  EXPECT_EQ(toUpperChar('\xE9'), '\xE9');
  // '[' directly follows 'Z' in ASCII, so this catches a range check that reaches one character
  // too far.
  EXPECT_EQ(toLowerChar('['), '[');
}

// Leading white space and one sign are accepted and parsing stops at the first other character, so
// "  -42xyz" gives -42. A blank after the sign leaves no digits, hence 0 for "- 5". Values out of
// range stop at the nearest limit.
TEST_F(CmStrTest, NumbersUseTheCLocale) {
  struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"", 0},
      {"  -42xyz", -42},
      {"+17", 17},
      {"abc", 0},
      {"\t\n 9", 9},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
      {"- 5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CmStr(c.text).toInt64(), c.value) << c.text;
  // The narrower result saturates too. Keeping just the low 32 bits of 5000000000 would give
  // 705032704 instead.
  EXPECT_EQ(CmStr("5000000000").toInt(), INT32_MAX);
  EXPECT_EQ(CmStr("-12").toInt(), -12);

  CmStr s;
  EXPECT_TRUE(s.printf("%d|%.2f|%s", 7, 1.5, "x"));
  EXPECT_STREQ(s.text(), "7|1.50|x");
}

TEST_F(CmStrTest, PrintfCutsLongResults) {
  const std::string big(5000, 'a');
  CmStr s;
  s.printf("%s", big.c_str());
  // The result is cut to 4095 characters, not refused and not grown to the full 5000.
  EXPECT_EQ(s.length(), 4095);
  EXPECT_EQ(std::string(s.text()), big.substr(0, 4095));

  // A cut inside a two-byte character drops the partial character.
  const std::string accented = std::string(4094, 'a') + "\xC3\xA9";
  // The text has 4094 + 2 = 4096 bytes. A plain cut at 4095 would keep 0xC3 without its second
  // byte, so that byte goes too and 4094 remain.
  s.printf("%s", accented.c_str());
  EXPECT_EQ(s.length(), 4094);
}

// A random edit sequence checked against std::string; appends in a row also
// exercise the buffer's spare capacity.
TEST_F(CmStrTest, EditsMatchAStringModel) {
  // The fixed seed repeats the same sequence on each run, so a reported step number can be
  // reproduced.
  std::mt19937 rng(1234);
  CmStr s;
  std::string model;
  // Gives 0 to n inclusive. The n + 1 also keeps the modulus from being zero when the text is
  // empty.
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 1)); };
  // The pool has 16 characters and the largest offset plus count used below is 5 + 6 = 11, so the
  // model never reads past it.
  const char* pool = "abcdefghijklmnop";
  for (int step = 0; step < 3000; ++step) {
    const int32_t len = static_cast<int32_t>(model.size());
    const int32_t count = pick(6);
    switch (rng() % 6) {
      // Two of the six cases append, which makes runs of appends frequent and lets the text grow.
      case 0:
      case 1:
        s.append(pool, count);
        model.append(pool, static_cast<size_t>(count));
        break;
      case 2: {
        const int32_t at = pick(len);
        s.insert(at, pool + 3, count);
        model.insert(static_cast<size_t>(at), pool + 3, static_cast<size_t>(count));
        break;
      }
      case 3: {
        const int32_t at = pick(len);
        // Limited to what follows the position, so that the string does not refuse an edit that
        // the model carries out.
        const int32_t removed = pick(len - at);
        s.replace(at, removed, pool + 5, count);
        model.replace(static_cast<size_t>(at), static_cast<size_t>(removed), pool + 5, static_cast<size_t>(count));
        break;
      }
      case 4: {
        const int32_t at = pick(len);
        const int32_t removed = pick(len - at);
        if (removed > 0) model.erase(static_cast<size_t>(at), static_cast<size_t>(removed));
        // With 0 characters to remove, remove() returns false and changes nothing, which agrees
        // with the model skipping its erase.
        s.remove(at, removed);
        break;
      }
      default: {
        const int32_t at = pick(len);
        // Splitting and joining has to reproduce the text, so the model stays as it is. When the
        // position equals the length, the second half is empty.
        s = s.mid(0, at) + s.mid(at);
        break;
      }
    }
    // Stops at the first mismatch, since later steps take their positions from the model's length
    // and would no longer be valid for the string.
    ASSERT_EQ(std::string(s.text()), model) << "step " << step;
    if (model.size() > 200) {
      // Shortens both texts so the run keeps passing through small sizes, for example from 203 to
      // 53 characters. The string has to copy first, because erase() changes the model's buffer
      // that the pointer refers to.
      s.assign(model.c_str() + 150);
      model.erase(0, 150);
    }
  }
}

// --- UTF-16 ------------------------------------------------------------------

std::u16string wideOf(const CmStr& s) {
  // One unit per byte plus the terminator is enough: a four-byte character needs two units, and a
  // malformed byte gives at most one U+FFFD.
  std::vector<char16_t> buffer(static_cast<size_t>(s.length()) + 1);
  EXPECT_TRUE(s.toWide(buffer.data()));
  return std::u16string(buffer.data());
}

// The rows separate truncated from invalid input. A valid beginning that breaks off, such as E2
// 82, becomes one U+FFFD as a whole. In ED A0 80, a surrogate, the second byte is already not
// allowed after the first, so each of the three bytes is replaced on its own.
TEST_F(CmStrTest, Utf8ToUtf16) {
  // Expected values are Python's bytes.decode("utf-8", "replace").
  struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
      {"a\xE9" "b", u"a\uFFFDb"},
      {"\xE2\x82", u"\uFFFD"},
      {"\xE2\x82\xACx", u"\u20ACx"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x9F\x8E", u"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(wideOf(CmStr(c.utf8)), c.utf16) << c.utf8;

  const std::u16string pair = u"\U0001F3B9";
  ASSERT_EQ(pair.size(), 2u);
  // 0x1F3B9 - 0x10000 is 0xF3B9. Its upper ten bits, 0x3C, are added to 0xD800, and its lower ten,
  // 0x3B9, to 0xDC00.
  EXPECT_EQ(pair[0], 0xD83C);
  EXPECT_EQ(pair[1], 0xDFB9);

  // The mended widening: 0xE9 alone is not a character, U+00E9 widens to itself.
  char16_t out[8];
  EXPECT_TRUE(CmStr("\xC3\xA9").toUtf16Widened(out));
  EXPECT_EQ(out[0], 0x00E9);
  EXPECT_EQ(out[1], 0);
}

TEST_F(CmStrTest, Utf16BufferLimits) {
  char16_t out[4] = {u'x', u'x', u'x', u'x'};
  const CmStr piano("a\xF0\x9F\x8E\xB9");  // 'a' and a surrogate pair: 3 units

  EXPECT_FALSE(piano.toWide(out, 3));  // no room for the terminator
  // A failed conversion leaves an empty string in the buffer, not a partial one and not the old
  // contents.
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(piano.toWide(out, 4));
  EXPECT_EQ(std::u16string(out), u"a\U0001F3B9");
  EXPECT_FALSE(piano.toWide(nullptr));

  // Widening cuts before a pair that does not fit whole.
  EXPECT_TRUE(piano.toUtf16Widened(out, 3));
  EXPECT_EQ(std::u16string(out), u"a");
  EXPECT_TRUE(CmStr().toUtf16Widened(out, 1));
  EXPECT_EQ(out[0], 0);
  // A capacity of 0 has no room even for the terminator, so this fails, while a capacity of 1 is
  // enough for empty text.
  EXPECT_FALSE(piano.toUtf16Widened(out, 0));
}

TEST_F(CmStrTest, Utf16ToUtf8) {
  CmStr s;
  EXPECT_TRUE(s.assignWide(u"caf\u00E9 \u20AC \U0001F3B9"));
  EXPECT_STREQ(s.text(), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9");
  EXPECT_TRUE(s.assignWide(u"abcdef", 2));
  EXPECT_STREQ(s.text(), "ab");
  EXPECT_TRUE(s.assignWide(nullptr));
  EXPECT_TRUE(s.isEmpty());

  // Unpaired surrogates become U+FFFD.
  const char16_t lone[] = {u'a', 0xD83C, u'b', 0xDFB9, 0};
  EXPECT_TRUE(s.assignWide(lone));
  EXPECT_STREQ(s.text(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  const char16_t cutPair[] = {0xD83C, 0xDFB9, 0};
  // The count ends between the two halves of the pair. The low half lies outside the count and
  // must not be read, so the high half is treated as unpaired.
  EXPECT_TRUE(s.assignWide(cutPair, 1));
  EXPECT_STREQ(s.text(), "\xEF\xBF\xBD");

  // The count of the fixed-field form includes the terminator.
  EXPECT_TRUE(s.assignUtf16Low(u"\u00E9xyz", 3));
  // A count of 3 covers two characters and the terminator, so "y" and "z" are left out. With a
  // count of 1 only the terminator fits and the text becomes empty.
  EXPECT_STREQ(s.text(), "\xC3\xA9x");
  EXPECT_TRUE(s.assignUtf16Low(u"abc", 1));
  EXPECT_TRUE(s.isEmpty());
  EXPECT_TRUE(s.assignUtf16Low(u"\u00E9"));
  EXPECT_STREQ(s.text(), "\xC3\xA9");

  // Round trip of every unit class through both pairs of conversions.
  const std::u16string all = u"A\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF";
  // The characters sit on both sides of each change in UTF-8 length, at 0x7F/0x80, 0x7FF/0x800 and
  // 0xFFFF/0x10000, and next to the surrogate range, at 0xD7FF and 0xE000.
  s.assignWide(all.c_str());
  EXPECT_EQ(wideOf(s), all);
  CmStr back;
  std::vector<char16_t> widened(static_cast<size_t>(s.length()) + 1);
  EXPECT_TRUE(s.toUtf16Widened(widened.data()));
  EXPECT_TRUE(back.assignUtf16Low(widened.data()));
  EXPECT_STREQ(back.text(), s.text());
}

}  // namespace
