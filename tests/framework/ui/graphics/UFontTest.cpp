// Fonts: the family table, the logical font under the system and interface languages, the
// descriptor's equality, order and archive form with its legacy face, and measuring text without
// a view against the window layer's own measurements.
#include "framework/ui/graphics/UFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "framework/core/ClassInfo.h"
#include "framework/ui/graphics/URect.h"
#include "platform/ui/Gdi.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

using plat::ui::LogFont;

// Checks how a font description becomes the logical font handed to the window layer, and how its
// owning variant, the descriptor, is compared and stored. A UFont holds a family number, size and
// style, and toLogFont() combines them with the current languages. UFontDesc carries a family code
// and its own face name instead, and goes through archives in both byte orders. The measuring
// functions at the end are held against values taken directly from a memory context.
class UFontTest : public GraphicsTest {};

TEST_F(UFontTest, LogicalFontsFollowStyleFamilyAndLanguage) {
  struct Case {
    const char* what;
    int32_t family;
    int32_t size;
    int16_t style;
    int32_t systemLanguage, uiLanguage;
    int32_t weight;
    uint8_t italic, underline, strikeOut, charSet, pitchAndFamily, quality;
    const char* face;
  };
  const int32_t en = ITranslator::kEnglish, jp = ITranslator::kJapanese, ru = ITranslator::kRussian;
  // A family code splits into two bytes: Wingdings has 0x250, so 0x50 becomes the pitch and family
  // and 2 the character set. A set given that way wins over the languages; for the other families
  // the system language is asked first, then the interface language. Style 14 is 2 + 4 + 8,
  // italic, underline and strike-out without bold, so the weight stays 400.
  const Case cases[] = {
      {"bold Wingdings", 5, 14, UFont::kBold, en, en, 700, 0, 0, 0, 2, 0x50, 3, "Wingdings"},
      {"symbol sets stay on Japanese systems", 5, 14, UFont::kBold, jp, ru, 700, 0, 0, 0, 2, 0x50, 3, "Wingdings"},
      {"Arial", 1, 12, 0, en, en, 400, 0, 0, 0, 0, 0x22, 4, "Arial"},
      {"Arial on a Japanese system", 1, 12, 0, jp, en, 400, 0, 0, 0, 128, 0x22, 4, "Arial"},
      {"Arial with a Russian interface", 1, 12, 0, en, ru, 400, 0, 0, 0, 204, 0x22, 4, "Arial"},
      {"the system language comes first", 1, 12, 0, jp, ru, 400, 0, 0, 0, 128, 0x22, 4, "Arial"},
      {"italic, underline, strike-out", 3, 9, 14, en, en, 400, 1, 1, 1, 0, 0x30, 4, "Courier New"},
      {"an unknown family is System", 7, 16, 0, en, en, 400, 0, 0, 0, 0, 0x20, 4, "System"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stub has to exist before the font is built and converted, so that both steps run under
    // this row's languages.
    LanguageStub languages(c.systemLanguage, c.uiLanguage);
    const UFont font(c.family, c.size, c.style, 0, 1.0f);
    LogFont lf;
    font.toLogFont(lf);
    // A negative height asks for the character height rather than the cell height, so size 14
    // becomes -14.
    EXPECT_EQ(lf.lfHeight, -c.size);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfOrientation, 0);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(lf.lfItalic, c.italic);
    EXPECT_EQ(lf.lfUnderline, c.underline);
    EXPECT_EQ(lf.lfStrikeOut, c.strikeOut);
    EXPECT_EQ(lf.lfCharSet, c.charSet);
    EXPECT_EQ(lf.lfPitchAndFamily, c.pitchAndFamily);
    EXPECT_EQ(lf.lfOutPrecision, 1);
    EXPECT_EQ(lf.lfClipPrecision, 2);
    EXPECT_EQ(lf.lfQuality, c.quality);
    EXPECT_STREQ(lf.lfFaceName, c.face);
  }
}

TEST_F(UFontTest, DefaultsFamiliesAndFaces) {
  UFont font;
  EXPECT_EQ(font.getSize(), 12);
  EXPECT_EQ(font.getStyle(), 0);
  EXPECT_EQ(font.getMode(), 0);
  EXPECT_EQ(font.getFamilyCode(), 0);
  EXPECT_FALSE(font.hasFace());
  EXPECT_EQ(font.getFaceName(), nullptr);
  LogFont lf;
  // A font without a face returns null from getFaceName(), yet its logical font gets an empty
  // string.
  font.toLogFont(lf);
  EXPECT_STREQ(lf.lfFaceName, "");

  const char* const faces[] = {"System", "Arial", "Helv", "Courier New", "Times New Roman", "Wingdings"};
  const int16_t codes[] = {0x20, 0x22, 0x22, 0x30, 0x12, 0x250};
  // Both arrays are indexed by family number, so a new family needs an entry in each, or this loop
  // reads past their ends.
  for (int32_t i = 0; i < UFont::kFamilyCount; ++i) {
    font.setFamily(i);
    EXPECT_STREQ(font.getFaceName(), faces[i]);
    EXPECT_EQ(font.getFamilyCode(), codes[i]);
  }
  font.setFamily(-1);
  EXPECT_STREQ(font.getFaceName(), "System");

  // addStyle() adds its bit to those already set; setting the second style must not drop the
  // first.
  font.addStyle(UFont::kBold);
  font.addStyle(UFont::kUnderline);
  EXPECT_EQ(font.getStyle(), UFont::kBold | UFont::kUnderline);

  // A font of the logical-font family names the block's face and copies the block whole.
  LogFont block;
  block.lfHeight = 20;
  block.lfWeight = 600;
  std::strcpy(block.lfFaceName, "Liberation Serif");
  font.setLogFont(&block);
  EXPECT_STREQ(font.getFaceName(), "Liberation Serif");
  LogFont copied;
  font.toLogFont(copied);
  // The block's 20 comes through unchanged, where the font's own default size would have given
  // -12.
  EXPECT_EQ(copied.lfHeight, 20);
  EXPECT_EQ(copied.lfWeight, 600);

  UFont other;
  other.assign(font);
  EXPECT_EQ(other.getFamilyCode(), UFont::kLogFontFamily);
  // assign() hands over the face pointer itself, so both fonts refer to the same data and that
  // data must outlive them both.
  EXPECT_EQ(other.getFace(), font.getFace());
}

TEST_F(UFontTest, DescriptorsOwnTheirFaceAndCompareItByteForByte) {
  char name[] = "Arial";
  UFontDesc arial(0x22, name);
  name[0] = 'X';
  EXPECT_STREQ(arial.getFaceName(), "Arial") << "the descriptor keeps its own copy";
  EXPECT_EQ(arial.getSize(), 12);
  EXPECT_EQ(arial.getScale(), 1.0f);
  UFontDesc copy(arial);
  // Unlike assign() between plain fonts, copying a descriptor duplicates the name into a buffer of
  // its own.
  EXPECT_NE(copy.getFace(), arial.getFace());
  EXPECT_STREQ(copy.getFaceName(), "Arial");

  const UFontDesc lower(0x22, "arial");
  // Equality respects case here, while the font table's findFont() ignores it.
  EXPECT_FALSE(arial.isEqual(&lower));
  EXPECT_TRUE(arial.isEqual(&copy));
  const UFont plain(1, 12, 0, 0, 1.0f);
  EXPECT_TRUE(arial.isEqual(&plain)) << "any font with that face";
  const UColor notAFont;
  EXPECT_FALSE(arial.isEqual(&notAFont));
  EXPECT_FALSE(arial.isEqual(nullptr));

  EXPECT_EQ(arial.compare(&lower), -1) << "'A' orders before 'a'";
  EXPECT_EQ(lower.compare(&arial), 1);
  EXPECT_EQ(arial.compare(&copy), 0);
  // Null and objects that are not fonts give -1, never 0, so a result of 0 still means equal
  // faces.
  EXPECT_EQ(arial.compare(&notAFont), -1);
  EXPECT_EQ(arial.compare(nullptr), -1);

  // Creation by class name passes no arguments, so the descriptor must start with a usable empty
  // face rather than a null one.
  CmRef<CmObject> empty(ClassRegistry::createByName("UFontDesc"));
  ASSERT_TRUE(empty);
  EXPECT_STREQ(static_cast<UFontDesc*>(empty.get())->getFaceName(), "");
  EXPECT_TRUE(empty->isKindOf("UFont"));
}

TEST_F(UFontTest, DescriptorArchiveHoldsFamilyCodeAndName) {
  const UFontDesc desc(0x250, "Wingdings");
  // The code 0x250 is a 32-bit value with the low byte first, then comes the length 10, which is
  // nine letters plus the terminating zero, then the text.
  EXPECT_EQ(hex(ownArchiveForm(desc)), "50020000" "0A000000" "57696E6764696E677300");
  CmRef<CmObject> back = roundTripByClass(desc, true);
  ASSERT_TRUE(back);
  auto* read = static_cast<UFontDesc*>(back.get());
  EXPECT_STREQ(read->getName(), "Wingdings");
  // Loading replaces the name buffer, so the face pointer has to follow it; otherwise it would
  // still refer to the old name.
  EXPECT_EQ(read->getFace(), read->getName());
  EXPECT_EQ(read->getFamilyCode(), 0x250);

  // Only the low 16 bits of the stored family code count.
  ByteBuilder high;
  high.i32(0x12340022).str("Arial");
  UFontDesc masked;
  ASSERT_TRUE(loadOwnForm(masked, high.out));
  EXPECT_EQ(masked.getFamilyCode(), 0x22);

  // The logical-font family would read the name as a logical-font block: refused, font kept.
  for (const int32_t code : {-1, 0x0000FFFF, 0x7FFFFFFF}) {
    ByteBuilder logical;
    logical.i32(static_cast<uint32_t>(code)).str("Short");
    // The three codes differ as 32-bit values but share 0xFFFF in their low 16 bits, so the
    // refusal has to look at the masked code. The descriptor starts with a face so that a partial
    // overwrite would show.
    UFontDesc refused(0x22, "Kept");
    EXPECT_FALSE(loadOwnForm(refused, logical.out)) << code;
    EXPECT_STREQ(refused.getFaceName(), "Kept") << code;
    EXPECT_EQ(refused.getFamilyCode(), 0x22) << code;
  }

  UFontDesc truncated(0x22, "Kept");
  // The length promises nine bytes but only one follows. The load fails, and the old name must
  // survive it.
  EXPECT_FALSE(loadOwnForm(truncated, {0x22, 0, 0, 0, 9, 0, 0, 0, 'A'}));
  EXPECT_STREQ(truncated.getName(), "Kept");
}

TEST_F(UFontTest, TheLegacyNotationFaceReadsUnderItsNewName) {
  for (bool big : {false, true}) {
    ByteBuilder b(big);
    b.i32(0).str(UFontDesc::kLegacyFace);
    UFontDesc desc;
    ASSERT_TRUE(loadOwnForm(desc, b.out, big));
    EXPECT_STREQ(desc.getName(), "Quillmark Notat Legacy");
    EXPECT_STREQ(desc.getFaceName(), "Quillmark Notat Legacy");
  }
  ByteBuilder other;
  // A similar but longer name stays as it is: the replacement applies to the legacy face alone,
  // not to names that resemble it.
  other.i32(0).str("Quillmark Notation 2");
  UFontDesc kept;
  ASSERT_TRUE(loadOwnForm(kept, other.out));
  EXPECT_STREQ(kept.getName(), "Quillmark Notation 2");
}

TEST_F(UFontTest, MeasuringWithoutAViewMatchesTheWindowLayer) {
  EXPECT_EQ(measureTextWidth(UFont(1, 14, 0, 0, 1.0f), nullptr), 0);

  // The layer's own answers for the same logical font on a memory context are the oracle.
  const UFont arial(1, 14, UFont::kBold, 0, 1.0f);
  LogFont lf;
  arial.toLogFont(lf);
  const plat::ui::Hdc dc = plat::ui::createCompatibleDC({});
  const plat::ui::Hfont made = plat::ui::createFontIndirect(lf);
  const plat::ui::Hfont old = plat::ui::selectObject(dc, made);
  plat::ui::Size extent;
  ASSERT_TRUE(plat::ui::getTextExtentPoint32(dc, "Measured text", extent));
  plat::ui::TextMetric tm;
  ASSERT_TRUE(plat::ui::getTextMetrics(dc, tm));
  // The old font goes back into the context first, because a font must not be deleted while it is
  // still selected.
  plat::ui::selectObject(dc, old);
  plat::ui::deleteObject(made);
  plat::ui::deleteDC(dc);
  // A real width is required here, so that two failed measurements of zero cannot pass as a match.
  ASSERT_GT(extent.cx, 50);

  EXPECT_EQ(measureTextWidth(arial, "Measured text"), extent.cx);
  // Starting from 1, 2, 3, 4 shows that the measurement sets all four sides, including left and
  // top to 0.
  URect rect(1, 2, 3, 4);
  measureTextExtent(arial, "Measured text", rect);
  EXPECT_TRUE(rect.isEqual(URectCoords{0, 0, extent.cx, tm.tmHeight}));
  FontMetrics metrics;
  measureFontMetrics(arial, metrics);
  EXPECT_EQ(metrics.height, tm.tmHeight);
  EXPECT_EQ(metrics.ascent, tm.tmAscent);
  EXPECT_EQ(metrics.descent, tm.tmDescent);
  EXPECT_EQ(metrics.leading, tm.tmExternalLeading);

  // A font without a face leaves the device's font as it is.
  EXPECT_EQ(measureTextWidth(UFont(), "Measured text"), extent.cx);
  // This has to stay after the faceless font: that one matched because bold Arial 14 was the last
  // font measured. Measuring size 7 in between would change its result.
  EXPECT_LT(measureTextWidth(UFont(1, 7, 0, 0, 1.0f), "Measured text"), extent.cx);
}

}  // namespace
}  // namespace graphics_test
