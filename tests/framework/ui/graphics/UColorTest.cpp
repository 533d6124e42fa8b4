// Colours: the text form, kinds and packed forms, inversion, named colours and their palette
// remap, HSV and HLS, blending, skin lookups and the stored forms.
#include "framework/ui/graphics/UColor.h"

#include <gtest/gtest.h>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UPalette.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// The tests drive UColor from outside and compare its index and three 16-bit channels, or one of
// its packed, text or stored forms. The index tells the kinds apart: -1 is plain RGB, -2 is
// palette-relative RGB, and a value from 0 up is a palette entry. An 8-bit channel sits in the
// high byte, so 0x80 is held as 0x8000. The helpers expectChannels and formatted carry most
// comparisons. The named colours are one table shared by the whole class, so the test that remaps
// them also puts them back.
class UColorTest : public GraphicsTest {};

struct Channels {
  int16_t index;
  uint16_t red, green, blue;
};

// Comparing the index as well as the channels catches a colour that has the right values but the
// wrong kind. The checks are non-fatal, so one bad colour reports each field that differs.
void expectChannels(const UColor& c, const Channels& want) {
  EXPECT_EQ(c.getIndex(), want.index);
  EXPECT_EQ(c.getRed(), want.red);
  EXPECT_EQ(c.getGreen(), want.green);
  EXPECT_EQ(c.getBlue(), want.blue);
}

// The std::string is built before the local CmStr is destroyed, so callers hold a text of their
// own.
std::string formatted(const UColor& c) {
  CmStr text;
  UColor::format(c, text);
  return text.text();
}

TEST_F(UColorTest, ParsesTheHashFormAndTheInternalNames) {
  struct Case {
    const char* text;
    bool parses;
    Channels result;
  };
  // Seven characters starting with the hash are read as three pairs, each going to the high byte
  // of its channel: "80" gives 0x8000. The other lengths fall through to the name lookup, which
  // fails for them.
  const Case cases[] = {
      {"#ff8000", true, {-1, 0xFF00, 0x8000, 0x0000}},
      {"#FF8000", true, {-1, 0xFF00, 0x8000, 0x0000}},
      {"#fF80aB", true, {-1, 0xFF00, 0x8000, 0xAB00}},
      {"#GG8000", true, {-1, 0, 0, 0}},       // an unscannable pair counts as 0, and so do the rest
      {"#ff800", false, {}},                  // six characters: looked up as a name
      {"#ff80000", false, {}},                // eight characters: the same
      {"red", true, {-1, 0xFF00, 0, 0}},
      {"Red", false, {}},                     // names are case-sensitive
      {"black70", true, {-1, 0x4600, 0x4600, 0x4600}},
      {"", false, {}},
      {"redd", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The starting colour is neither black nor an expected result, so a failed parse that still
    // wrote something would show.
    UColor out(0x123456u);
    EXPECT_EQ(UColor::parse(c.text, out), c.parses);
    // After a failure the expectation is the starting colour itself: 0x123456 unpacks to 0x1200,
    // 0x3400 and 0x5600.
    expectChannels(out, c.parses ? c.result : Channels{-1, 0x1200, 0x3400, 0x5600});
  }
  UColor untouched(0x123456u);
  EXPECT_FALSE(UColor::parse(nullptr, untouched));
}

TEST_F(UColorTest, FormatsNamedColoursByNameAndOthersAsHexDigits) {
  EXPECT_EQ(formatted(UColor::named(UColor::kWhite)), "white");
  EXPECT_EQ(formatted(UColor(0xFFFFFFu)), "white");
  EXPECT_EQ(formatted(UColor(0x123456u)), "#123456");
  // The arguments are 16-bit channels, so 0xFF and 0x80 lie wholly in the low bytes and vanish
  // from the digits. The result is still digits, not a name.
  EXPECT_EQ(formatted(UColor(0xFF, 0x80, 0)), "#000000") << "only the high bytes of the channels count";
  UColor orange;
  ASSERT_TRUE(UColor::parse("#ff8000", orange));
  EXPECT_EQ(formatted(orange), "#FF8000");
  EXPECT_EQ(formatted(UColor::named(UColor::kLightOrange)), "lightorange");
  UColor paletteRgb;
  // The channels equal those of white, but the flag makes the index -2, and that alone keeps the
  // name away.
  paletteRgb.fromColorRef(UColor::kPaletteRgbFlag | 0xFFFFFF);
  EXPECT_EQ(formatted(paletteRgb), "#FFFFFF") << "another kind is no named colour";
}

TEST_F(UColorTest, ColourReferencesGiveTheThreeKinds) {
  struct Case {
    uint32_t ref;
    Channels result;
    uint32_t backToRef;
  };
  // A colour reference is 0x00BBGGRR with the kind in its top byte, so 0x00123456 has red 0x56,
  // held as 0x5600. The flag 0x01 takes the low 16 bits as a signed palette index: 0xFFFF becomes
  // -1, which is the mark of plain RGB, and the way back therefore gives 0.
  const Case cases[] = {
      {0x00123456, {-1, 0x5600, 0x3400, 0x1200}, 0x00123456},
      {0x02123456, {-2, 0x5600, 0x3400, 0x1200}, 0x02123456},
      {0x01000005, {5, 0, 0, 0}, 0x01000005},
      {0x0100FFFF, {-1, 0, 0, 0}, 0x00000000},   // a palette index of 0xFFFF is kind -1
      {0x03123456, {-2, 0x5600, 0x3400, 0x1200}, 0x02123456},  // both flags: palette-relative wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    UColor color;
    color.fromColorRef(c.ref);
    expectChannels(color, c.result);
    EXPECT_EQ(color.toColorRef(), c.backToRef);
  }
  UColor packed(0x123456u);
  EXPECT_EQ(packed.toRgb(), 0x123456u);
  EXPECT_EQ(packed.toColorRef(), 0x563412u) << "the colour reference has red in the low byte";
  UColor index;
  index.fromColorRef(0x01000007);
  // fromColorRef leaves the channels of a palette index at zero, so the packed RGB form is 0
  // whatever the index.
  EXPECT_EQ(index.toRgb(), 0u);
}

TEST_F(UColorTest, EqualityComparesKindsThenChannels) {
  UColor a, b;
  a.fromColorRef(0x02102030);
  b.fromColorRef(0x02102030);
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_FALSE(a.isNotEqual(b));
  b.fromColorRef(0x02102031);
  EXPECT_FALSE(a.isEqual(b));
  EXPECT_TRUE(a.isNotEqual(b));
  // Packed RGB has red in the high byte, so 0x302010 has the same three channels as the reference
  // 0x02102030. The kind is the one difference left.
  UColor rgb(0x302010u);
  EXPECT_FALSE(rgb.isEqual(a)) << "RGB and palette-relative RGB differ";
  UColor index1, index2;
  index1.fromColorRef(0x01000003);
  index2.fromColorRef(0x01000003);
  // The raw values are put in between two identical references: they must not make two colours of
  // index 3 unequal.
  index2.setRaw(1, 2, 3);
  index2.fromColorRef(0x01000003);
  EXPECT_TRUE(index1.isEqual(index2));
  EXPECT_FALSE(a.isEqual(static_cast<const CmObject*>(&b))) << "the object's identity test stays";
}

TEST_F(UColorTest, InvertsPlainRgbOnly) {
  UColor rgb(0x00FF40u);
  rgb.invert();
  EXPECT_EQ(rgb.toRgb(), 0xFF00BFu);
  // The green channel goes from 0xFF00 to exactly 0. A complement of all 16 bits would give
  // 0x00FF, and toRgb would hide that because it drops the low byte.
  EXPECT_EQ(rgb.getGreen(), 0);
  UColor index;
  index.fromColorRef(0x01000009);
  index.invert();
  EXPECT_EQ(index.toColorRef(), 0x01000009u);
  UColor relative;
  // Palette-relative black shows the exemption clearly: inverted, it would turn into white.
  relative.fromColorRef(0x02000000);
  relative.invert();
  EXPECT_EQ(relative.toColorRef(), 0x02000000u);
}

TEST_F(UColorTest, NamedColourNamesAreTranslatedDisplayNames) {
  EXPECT_STREQ(UColor::namedColorName(0), "Black");
  EXPECT_STREQ(UColor::namedColorName(19), "Light Blue");
  EXPECT_STREQ(UColor::namedColorName(32), "Black 70");
  EXPECT_STREQ(UColor::namedColorName(33), "Unknown Color");
  EXPECT_STREQ(UColor::namedColorName(-1), "Unknown Color");
  LanguageStub german(ITranslator::kEnglish, 1);
  // The stub's table is keyed by the English display name. It also holds an entry for the unknown
  // colour, which proves that an index out of range bypasses the translator.
  german.texts = {{"Red", "Rot"}, {"Unknown Color", "Unbekannt"}};
  EXPECT_STREQ(UColor::namedColorName(UColor::kRed), "Rot");
  EXPECT_STREQ(UColor::namedColorName(33), "Unknown Color") << "not translated";
  // The key is the lower-case name that parse accepts. It stays English while the German stub is
  // in place, and an index past the last colour, 32, gives null rather than a fallback text.
  EXPECT_STREQ(UColor::namedColorKey(12), "red");
  EXPECT_EQ(UColor::namedColorKey(33), nullptr);
}

TEST_F(UColorTest, HsvFollowsTheSectorFormulas) {
  struct Case {
    int32_t h, s, v;
    uint32_t rgb;
  };
  // The results fit a hue scaled by 6 / 256. For 170 that is 3.984, so sector 3 with a fraction of
  // 0.984, and q = 255 × 0.016 = 3.98, cut to 3. Since 255 × 6 / 256 stays below 6, the sector
  // cannot run past the last one.
  const Case toRgb[] = {
      {0, 0, 128, 0x808080},  // no saturation: v in every channel
      {0, 255, 255, 0xFF0000},
      {85, 255, 255, 0x01FF00},   // sector 1: q = 255 × (1 - 0.992) truncated
      {170, 255, 255, 0x0003FF},  // sector 3: (p, q, v)
      {255, 255, 255, 0xFF0005},  // the last sector, never a seventh
  };
  for (const Case& c : toRgb) {
    UColor color(0u);
    color.setHsv(c.h, c.s, c.v);
    EXPECT_EQ(color.toRgb(), c.rgb) << c.h << " " << c.s << " " << c.v;
  }
  UColor gray(0u);
  gray.setHsv(0, 0, 128);
  expectChannels(gray, {-1, 0x8000, 0x8000, 0x8000});

  struct Back {
    uint32_t rgb;
    int32_t h, s, v;
  };
  // The way back scales the hue by 255 instead of 256: magenta is 5 / 6 × 255 = 212.5, cut to 212.
  // For 0x804000 the hue is 0.5 / 6 × 255 = 21.25. A colour sent both ways may therefore shift
  // slightly, as 0x00FF00 gives hue 85 and hue 85 gives 0x01FF00.
  const Back fromRgb[] = {
      {0x000000, 0, 0, 0},     {0x808080, 0, 0, 128},     {0xFF0000, 0, 255, 255},
      {0x00FF00, 85, 255, 255}, {0x0000FF, 170, 255, 255}, {0xFF00FF, 212, 255, 255},  // h6 = -1 + 6
      {0x804000, 21, 255, 128},
  };
  for (const Back& c : fromRgb) {
    // The outputs start at -1, which no case expects, so one that is left unwritten fails even
    // where 0 is the answer.
    int32_t h = -1, s = -1, v = -1;
    UColor(c.rgb).getHsv(h, s, v);
    EXPECT_EQ(h, c.h) << std::hex << c.rgb;
    EXPECT_EQ(s, c.s) << std::hex << c.rgb;
    EXPECT_EQ(v, c.v) << std::hex << c.rgb;
  }
}

TEST_F(UColorTest, HlsFollowsFoleyAndVanDam) {
  UColor gray(0u);
  gray.setHls(0, 128, 0);
  expectChannels(gray, {-1, 0x8000, 0x8000, 0x8000});

  struct Case {
    uint32_t rgb;
    int32_t h, l, s;
  };
  // Lightness is the mean of the largest and smallest channel. For 0xFF8080 that is (255 + 128) /
  // 2 = 191.5, cut to 191, and above one half the saturation is 127 / (510 - 383) = 1, so 255.
  // Greys have no spread, hence hue and saturation 0.
  const Case fromRgb[] = {
      {0xFF0000, 0, 127, 255},  // L = 0.5 → 127.5 truncated
      {0x00FF00, 85, 127, 255},
      {0x0000FF, 170, 127, 255},
      {0xFFFFFF, 0, 255, 0},
      {0x000000, 0, 0, 0},
      {0xFF8080, 0, 191, 255},
  };
  for (const Case& c : fromRgb) {
    int32_t h = -1, l = -1, s = -1;
    UColor(c.rgb).getHls(h, l, s);
    EXPECT_EQ(h, c.h) << std::hex << c.rgb;
    EXPECT_EQ(l, c.l) << std::hex << c.rgb;
    EXPECT_EQ(s, c.s) << std::hex << c.rgb;
  }
  // Lightness 127 of 255 is just below one half: m2 = L × 2, red = 254.
  UColor red(0u);
  // This is the lightness getHls gives for pure red, so red sent both ways comes back one step
  // darker.
  red.setHls(0, 127, 255);
  EXPECT_EQ(red.toRgb(), 0xFE0000u);
  UColor white(0u);
  // At full lightness both m1 and m2 are 1, so the hue of 40 has no effect.
  white.setHls(40, 255, 255);
  EXPECT_EQ(white.toRgb(), 0xFFFFFFu);
}

TEST_F(UColorTest, ScalingLightnessLiftsBlackAndStopsAtWhite) {
  struct Case {
    uint32_t rgb;
    float factor;
    uint32_t result;
  };
  // Black needs a rule of its own because a product with 0 stays 0. From the other colours the
  // factor is a plain multiplication with a ceiling of 255.
  const Case cases[] = {
      {0x000000, 1.5f, 0x7F7F7F},  // black: (1.5 - 1) × 255 = 127
      {0x000000, 0.5f, 0x000000},  // no lift below 1
      {0x646464, 1.1f, 0x6E6E6E},  // 100 → 110
      {0xC8C8C8, 2.0f, 0xFFFFFF},  // 400 is cut to 255
      {0x646464, 0.0f, 0x000000},
  };
  for (const Case& c : cases) {
    UColor color(c.rgb);
    color.scaleLightness(c.factor);
    EXPECT_EQ(color.toRgb(), c.result) << std::hex << c.rgb << " × " << c.factor;
  }
}

TEST_F(UColorTest, BlendsChannelByChannelTruncating) {
  const UColor black(0u), white(0xFFFFFFu);
  // The factor is the share of the second colour, and the arithmetic runs on the 16-bit channels:
  // 0xFF00 × 0.5 = 0x7F80. That keeps a low byte which a blend of 8-bit values would lose.
  expectChannels(UColor(black, white, 0.0f), {-1, 0, 0, 0});
  expectChannels(UColor(black, white, 1.0f), {-1, 0xFF00, 0xFF00, 0xFF00});
  expectChannels(UColor(black, white, 0.5f), {-1, 0x7F80, 0x7F80, 0x7F80});
  expectChannels(UColor(white, black, 0.25f), {-1, 0xBF40, 0xBF40, 0xBF40});
  UColor index;
  index.fromColorRef(0x01000004);
  // A blend with a palette index comes out as plain RGB; the index of the operand is not carried
  // over.
  EXPECT_EQ(UColor(index, white, 0.5f).getIndex(), UColor::kRgb);
}

TEST_F(UColorTest, DefaultsAndConstructors) {
  expectChannels(UColor(), {-1, 0, 0, 0});
  // Three arguments are full 16-bit channels and are kept as they are, unlike the single packed
  // argument, whose bytes move to the high halves.
  expectChannels(UColor(0x1234, 0x5678, 0x9ABC), {-1, 0x1234, 0x5678, 0x9ABC});
  expectChannels(UColor::named(UColor::kLightBlue), {-1, 0x9900, 0xC100, 0xFF00});
  expectChannels(UColor::named(99), {-1, 0, 0, 0});  // an unknown index gives black
  UColor copy(UColor::named(UColor::kGold));
  expectChannels(copy, {-1, 0xFF00, 0xCC00, 0x6600});
  // The copy counts its own references from 1 and does not take over a count from its source.
  EXPECT_EQ(copy.getRefCount(), 1);
}

TEST_F(UColorTest, ColoursByNameAskTheSkinAndFallBackToTheNamedIndex) {
  expectChannels(UColor("accent", UColor::kRed), {-1, 0xFF00, 0, 0});  // no skin
  // From here on the lookups find this skin although it is never passed to them.
  SkinStub skin;
  skin.colors["accent"] = UColor(0x102030u);
  expectChannels(UColor("accent", UColor::kRed), {-1, 0x1000, 0x2000, 0x3000});
  expectChannels(UColor("#FFFFFF", UColor::kRed), {-1, 0xFF00, 0, 0});  // the name is not parsed
  expectChannels(UColor(nullptr, UColor::kGreen), {-1, 0, 0xFF00, 0});
}

TEST_F(UColorTest, NamedColoursBecomeIndexesOfTheScreenPalette) {
  UPalette screen(256);
  screen.setEntry(0x000000, 0, 1);
  screen.setEntry(0xFFFFFF, 255, 1);
  screen.setEntry(0xFE0000, 40, 1);
  screen.setEntry(0xA0A0A0, 41, 1);
  // This entry is exactly blue, so if unused entries were considered, the check for blue below
  // would give index 42.
  screen.setEntry(0x0000FF, 42, 0);  // not in use: never chosen
  UColor::remapNamedColors(screen);

  // Red has no exact entry; 0xFE0000 at index 40, which is 0x28, is one step away.
  EXPECT_EQ(UColor::named(UColor::kRed).toColorRef(), 0x01000028u);
  EXPECT_EQ(UColor::named(UColor::kWhite).toColorRef(), 0x010000FFu);
  EXPECT_EQ(UColor::named(UColor::kGray50).toColorRef(), 0x01000029u);
  // Blue differs from black by 255 in total, from the grey at 41 by 160 + 160 + 95 = 415 and from
  // white by 510.
  EXPECT_EQ(UColor::named(UColor::kBlue).toColorRef(), 0x01000000u) << "blue is nearest to black by the channel sum";
  UColor index;
  index.fromColorRef(0x010000FF);
  // The name is found by the index now stored for white, so formatting follows the remapped table,
  // and parsing below does too.
  EXPECT_EQ(formatted(index), "white");
  EXPECT_EQ(formatted(UColor(0xFFFFFFu)), "#FFFFFF") << "RGB colours no longer have names";
  UColor parsed;
  ASSERT_TRUE(UColor::parse("red", parsed));
  EXPECT_EQ(parsed.getIndex(), 40);

  // The remap applies to the class, not to one object, and lasts until this call. Red then reads
  // as a plain reference again, with 0xFF in the low byte.
  UColor::restoreNamedColors();
  EXPECT_EQ(UColor::named(UColor::kRed).toColorRef(), 0x0000FFu);
}

TEST_F(UColorTest, ArchiveKeepsRedBlueGreenAndReadsRgb) {
  UColor color(0x1122, 0x3344, 0x5566);
  // Red 0x1122, blue 0x5566 and green 0x3344 are written in that order, low byte first. With the
  // flag set, the same order is written high byte first.
  EXPECT_EQ(hex(ownArchiveForm(color)), "221166554433");
  EXPECT_EQ(hex(ownArchiveForm(color, true)), "112255663344");

  UColor relative;
  relative.fromColorRef(0x02A0B0C0);
  UColor read;
  ASSERT_TRUE(loadOwnForm(read, ownArchiveForm(relative)));
  // The six bytes have no room for the kind, so a palette-relative colour is read back as plain
  // RGB with the same channels.
  expectChannels(read, {-1, 0xC000, 0xB000, 0xA000});
  UColor big;
  ASSERT_TRUE(loadOwnForm(big, ownArchiveForm(color, true), true));
  EXPECT_TRUE(big.isEqual(color));

  UColor truncated(0x123456u);
  // Three bytes cover red and half of blue. The values must be read in full before the first one
  // is assigned, or red would already have changed.
  EXPECT_FALSE(loadOwnForm(truncated, {0x22, 0x11, 0x66}));
  EXPECT_EQ(truncated.toRgb(), 0x123456u) << "a short read changes nothing";

  CmRef<CmObject> copy = roundTripByClass(color);
  ASSERT_TRUE(copy);
  // This check has to stop the test, because the static cast below relies on the class being
  // right.
  ASSERT_STREQ(copy->getClassName(), "UColor");
  EXPECT_TRUE(static_cast<UColor*>(copy.get())->isEqual(color));
}

TEST_F(UColorTest, AttributesHoldTheChannelsAndLeaveAbsentOnesAlone) {
  UColor color(0xFF00, 0x8000, 0x0100);
  FAttributes attributes;
  ASSERT_TRUE(color.storeAttributes(attributes));
  EXPECT_EQ(attributes.getInt64("Red"), 0xFF00);
  EXPECT_EQ(attributes.getInt64("Green"), 0x8000);
  EXPECT_EQ(attributes.getInt64("Blue"), 0x0100);
  UColor back(0u);
  ASSERT_TRUE(back.loadAttributes(attributes));
  EXPECT_TRUE(back.isEqual(color));

  FAttributes onlyRed;
  onlyRed.setInt64("Red", 0x11234);  // the low 16 bits
  UColor partial;
  partial.fromColorRef(0x01000007);
  // Loading succeeds with two names absent. It writes channels and never the index, so this colour
  // ends up with index 7 and a red value side by side.
  EXPECT_TRUE(partial.loadAttributes(onlyRed));
  EXPECT_EQ(partial.getIndex(), 7) << "the index stays";
  EXPECT_EQ(partial.getRed(), 0x1234);
  EXPECT_EQ(partial.getGreen(), 0);
}

}  // namespace
}  // namespace graphics_test
