// Wrapped text with the test fonts (widths measured, never assumed), its aligned drawing, and
// shortening with "..." on a device whose dots are narrower than its letters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// Checks how text is split into lines, measured, placed and shortened. Layout widths that depend
// on the font come from the fixture's width helper, so the same font measures the input and lays
// it out. Drawing and shortening run against devices that override one method each: one records
// where a line goes, the other gives fixed character widths. The current language decides whether
// two bytes form one character, so the double-byte tests install a LanguageStub before the call
// they check.
class UWrappedTextTest : public GraphicsTest {
 protected:
  const UFont font{1, 14, 0, 0, 1.0f};
  int32_t width(const char* text) const { return measureTextWidth(font, text); }
};

std::vector<std::string> linesOf(const UWrappedText& wrapped) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < wrapped.countLines(); ++i) out.emplace_back(wrapped.lineAt(i).text());
  return out;
}

// Records the rectangles lines are placed in.
class LineRecordingDevice : public RecordingDrawDevice {
 public:
  void drawTextInRect(const char* line, const URectCoords& rect, int32_t flags, int32_t margin) override {
    // An entry reads text, left, top, right, bottom, flags, margin: "a 5 12 105 24 1 1" is line a
    // in (5, 12, 105, 24) with flags 1 and margin 1.
    placed.push_back(std::string(line) + " " + text(rect) + " " + std::to_string(flags) + " " + std::to_string(margin));
  }
  std::vector<std::string> placed;
};

// Letters 10 pixels wide, dots 2: shortened candidates are narrower than the text they replace.
class NarrowDotDevice : public RecordingDrawDevice {
 public:
  int32_t getTextWidth(const char* line) override {
    int32_t total = 0;
    // The loop also ends at once for a null line, which then has width 0. As an example,
    // "abc...hij" measures 6 * 10 + 3 * 2 = 66.
    for (const char* c = line; c && *c; ++c) total += *c == '.' ? 2 : 10;
    return total;
  }
};

TEST_F(UWrappedTextTest, BreaksAtWordsAndLineBreaks) {
  // A carriage return and a line feed next to each other, in either order, make one break, while
  // repeated line feeds give empty lines between them. A break at the very end adds no empty line.
  // A word wider than the layout stays whole, and a tab at the start turns into five spaces while
  // one inside the line is kept.
  const struct {
    const char* text;
    const char* widthOf;  // the layout width is this text's width plus `extra`, else `extra`
    int32_t extra;
    std::vector<std::string> expected;
  } cases[] = {
      {"alpha beta gamma", "alpha beta", 5, {"alpha beta", "gamma"}},
      {"unbreakablewordhere", nullptr, 20, {"unbreakablewordhere"}},
      {"one two", "one", 1, {"one", "two"}},
      {"a\r\n\r\nb", nullptr, 1000, {"a", "", "b"}},
      {"a\n\rb", nullptr, 1000, {"a", "b"}},
      {"a\n\n\nb", nullptr, 1000, {"a", "", "", "b"}},
      {"a\rb\n", nullptr, 1000, {"a", "b"}},
      {"\tx\ty", nullptr, 1000, {"     x\ty"}},
      {"", nullptr, 1000, {}},
  };
  for (const auto& c : cases) {
    const int32_t w = (c.widthOf ? width(c.widthOf) : 0) + c.extra;
    const UWrappedText wrapped(c.text, URectCoords{0, 0, w, 10}, font);
    EXPECT_EQ(linesOf(wrapped), c.expected) << c.text;
  }
  // Guards the first case: if the 5 extra pixels were enough for the third word, its expected
  // break would be wrong for reasons unrelated to wrapping.
  ASSERT_GT(width("alpha beta gamma"), width("alpha beta") + 5) << "the third word must not fit";
  EXPECT_EQ(UWrappedText(nullptr, URectCoords{0, 0, 100, 10}, font).countLines(), 0);
}

TEST_F(UWrappedTextTest, HeightsAndSizes) {
  const UWrappedText one("alpha", URectCoords{0, 0, 1000, 10}, font);
  URect extent;
  measureTextExtent(font, "alpha", extent);
  EXPECT_EQ(one.getLineHeight(), extent.height() + 1);
  const int32_t line = one.getLineHeight();
  // The width holds one word at a time, so the three words take three lines.
  EXPECT_EQ(getWrappedTextHeight("alpha beta gamma", width("alpha") + 1, font), 3 * line);
  UPointCoords size;
  EXPECT_TRUE(getWrappedTextSize("alpha beta\ngamma", font, size));
  // No width limits this measurement, so only the explicit break splits the text: the size is that
  // of the longer line and two line heights.
  EXPECT_EQ(size.x, width("alpha beta"));
  EXPECT_EQ(size.y, 2 * line);
  EXPECT_FALSE(getWrappedTextSize("", font, size));
  EXPECT_EQ(UWrappedText("a\n\nbb", URectCoords{0, 0, 1000, 10}, font).getMaxLineWidth(), width("bb"));
}

TEST_F(UWrappedTextTest, DrawsLinesByAlignment) {
  // A font whose lines are 12 pixels high, three of them in a 60-pixel rectangle.
  UFont small = font;
  // The loop leaves the font at the first size that gives the wanted height. If none does, it ends
  // at the last size tried and the assertion below stops the test.
  for (int32_t size = 6; size < 30; ++size) {
    small.setSize(size);
    if (UWrappedText("a", URectCoords{0, 0, 100, 10}, small).getLineHeight() == 12) break;
  }
  ASSERT_EQ(UWrappedText("a", URectCoords{0, 0, 100, 10}, small).getLineHeight(), 12) << "no test font size fits";
  const URectCoords rect{5, 0, 105, 60};
  // Three lines of 12 fill 36 of 60 pixels, so without a vertical flag they start at (60 - 36) / 2
  // = 12. Flag 0x10 starts them at the top, and 0x20 places them from the bottom up, last line
  // first. Those bits are not passed on: 0x11 reaches the device as 1. In the last row the empty
  // line is not drawn but still takes its 12 pixels, so b starts at 24.
  const struct {
    const char* text;
    int32_t flags;
    std::vector<std::string> placed;
  } cases[] = {
      {"a\nb\nc", 1, {"a 5 12 105 24 1 1", "b 5 24 105 36 1 1", "c 5 36 105 48 1 1"}},
      {"a\nb\nc", 0x11, {"a 5 0 105 12 1 1", "b 5 12 105 24 1 1", "c 5 24 105 36 1 1"}},
      {"a\nb\nc", 0x21, {"c 5 48 105 60 1 1", "b 5 36 105 48 1 1", "a 5 24 105 36 1 1"}},
      {"a\nb\nc", 2, {"a 5 12 105 24 2 1", "b 5 24 105 36 2 1", "c 5 36 105 48 2 1"}},
      {"a\r\n\r\nb", 0x10, {"a 5 0 105 12 0 1", "b 5 24 105 36 0 1"}},
  };
  for (const auto& c : cases) {
    LineRecordingDevice device;
    EXPECT_EQ(drawWrappedText(device, c.text, rect, small, c.flags), 36) << c.text;
    EXPECT_EQ(device.placed, c.placed) << c.text << " " << c.flags;
    EXPECT_EQ(device.font.getSize(), small.getSize()) << "the lines are drawn in the layout's font";
  }
}

TEST_F(UWrappedTextTest, DoubleByteLanguagesWrapByCharacter) {
  // Three two-byte characters: the first two fit the width, so a break falls between them.
  const char* text = "\x82\xa0\x82\xa2\x82\xa4";
  const int32_t w = width("\x82\xa0\x82\xa2");
  const std::vector<std::string> whole{text};
  // The text has no blank to break at, so it stays on one line although it is wider than the
  // layout.
  EXPECT_EQ(linesOf(UWrappedText(text, URectCoords{0, 0, w, 10}, font)), whole) << "one word in English";
  LanguageStub japanese(ITranslator::kJapanese, ITranslator::kJapanese);
  const UWrappedText wrapped(text, URectCoords{0, 0, w, 10}, font);
  EXPECT_EQ(linesOf(wrapped), (std::vector<std::string>{"\x82\xa0\x82\xa2", "\x82\xa4"}));
  URect extent;
  measureTextExtent(font, "\x82\xa0\x82\xa2", extent);
  // The line gap is 2 pixels here, against 1 in the English layout of the heights test.
  EXPECT_EQ(wrapped.getLineHeight(), extent.height() + 2);
}

TEST(LeadByteTest, RangesByLanguage) {
  // Neighbouring bytes mark the edges: in Japanese 0x9F still leads and 0xA0 does not, then 0xE0
  // leads again. The byte 0xC0 leads in Chinese but not in Korean, so the ranges cannot be shared.
  const struct {
    int32_t language;
    uint8_t byte;
    bool lead;
  } cases[] = {{ITranslator::kJapanese, 0x81, true},  {ITranslator::kJapanese, 0x9F, true},
               {ITranslator::kJapanese, 0xA0, false}, {ITranslator::kJapanese, 0xE0, true},
               {ITranslator::kJapanese, 0xFD, false}, {ITranslator::kChinese, 0xC0, true},
               {ITranslator::kChinese, 0x80, false},  {ITranslator::kKorean, 0xBF, true},
               {ITranslator::kKorean, 0xC0, false},   {ITranslator::kEnglish, 0x81, false}};
  for (const auto& c : cases) EXPECT_EQ(ITranslator::isLeadByte(c.language, c.byte), c.lead) << c.language;
}

TEST_F(UWrappedTextTest, ElidesAtTheEndOrInTheMiddle) {
  // With mode 0 the last two characters stay and the head shrinks: "abcdefg...kl" is 96 wide and
  // fits 100, while a width of 90 needs "abcdef...kl" at 86. With mode 1 both halves shrink
  // together. True does not mean shortened: it is also the answer when the text already fits or
  // when no candidate does.
  const struct {
    const char* text;
    int32_t width;
    int32_t mode;
    bool answer;
    const char* expected;
  } cases[] = {
      {"abcdefg", 10, 0, false, "abcdefg"},           // under 8 characters: never
      {"abcdefghijkl", 120, 0, true, "abcdefghijkl"},  // fits
      {"abcdefghijkl", 100, 0, true, "abcdefg...kl"},  // first candidate: 7 + ... + 2
      {"abcdefghijkl", 90, 0, true, "abcdef...kl"},
      {"abcdefghijkl", 5, 0, true, "abcdefghijkl"},  // nothing fits
      {"abcdefghij", 70, 1, true, "abc...hij"},      // first candidate: h 5, i 2
      {"abcdefghij", 50, 1, true, "ab...ij"},
      {"abcdefghij", 5, 1, true, "abcdefghij"},  // out of candidates: unchanged
  };
  for (const auto& c : cases) {
    NarrowDotDevice device;
    // elideText changes the string in place, so each case starts from a fresh copy.
    CmStr text(c.text);
    EXPECT_EQ(elideText(device, text, URectCoords{0, 0, c.width, 10}, c.mode), c.answer) << c.text << " " << c.width;
    EXPECT_STREQ(text.text(), c.expected) << c.text << " " << c.width;
  }
}

TEST_F(UWrappedTextTest, ElidingCountsDoubleByteCharacters) {
  // Seven two-byte characters are seven characters in Japanese, fourteen otherwise; a lead byte
  // that ends the text is a character of its own.
  const std::string seven = "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0";
  NarrowDotDevice device;
  CmStr text(seven.c_str());
  // Nothing fits a width of 1, so the answer alone tells how characters were counted: fourteen
  // pass the minimum of eight, seven do not.
  EXPECT_TRUE(elideText(device, text, URectCoords{0, 0, 1, 10}, 1)) << "bytes in English";
  LanguageStub japanese(ITranslator::kJapanese, ITranslator::kJapanese);
  text = seven.c_str();
  EXPECT_FALSE(elideText(device, text, URectCoords{0, 0, 1, 10}, 0));
  text = (seven + "\x82").c_str();
  // The device counts bytes: three pairs, the dots, one pair and the lone byte make 60 + 6 + 30 =
  // 96, which fits 100.
  EXPECT_TRUE(elideText(device, text, URectCoords{0, 0, 100, 10}, 0));
  // Eight characters, head 3 and tail 2: the tail keeps the last pair and the lone lead byte.
  EXPECT_EQ(std::string(text.text()), "\x82\xa0\x82\xa0\x82\xa0...\x82\xa0\x82");
}

}  // namespace
}  // namespace graphics_test
