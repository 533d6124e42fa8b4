// Bitmap fonts: grids, character sets, both directions, alignment and glyph width entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// A glyph image of a fixed size; the font only asks for its size, the device records the blits.
class GlyphImage : public UBitmap {
 public:
  GlyphImage(int32_t w, int32_t h) : UBitmap(w, h) {}
  int32_t getWidth() override { return size.x; }
  int32_t getHeight() override { return size.y; }
};

struct Fixture {
  Fixture() { device.clip = URectCoords{-1000, -1000, 1000, 1000}; }
  RecordingDrawDevice device;
};

TEST(BitmapFontTest, StandardGridAndCharacterSets) {
  CmRef<GlyphImage> image(new GlyphImage(950, 24));
  CmRef<UBitmapFont> font(createBitmapFont(*image, "standard", 95, 0, 1));
  EXPECT_STREQ(font->getClassName(), "UBitmapFontLR");
  EXPECT_EQ(font->getCellWidth(), 10);
  EXPECT_EQ(font->getCellHeight(), 24);
  Fixture f;
  font->drawText("A", f.device, UPointCoords{3, 4}, 4);
  EXPECT_EQ(f.device.calls, std::vector<std::string>{"drawBitmap 330 0 340 24 -> 3 4 13 28 mode 4"});

  // "?" in the extended set is its last occurrence.
  CmRef<GlyphImage> wide(new GlyphImage(2160, 24));
  CmRef<UBitmapFont> extended(createBitmapFont(*wide, "extended", 216, 0, 0));
  EXPECT_EQ(extended->getGlyphIndex('?'), 204);
  EXPECT_EQ(extended->getGlyphIndex('A'), 33);

  // Capitals have no lower case: nothing is drawn, the text advances two cells.
  CmRef<GlyphImage> caps(new GlyphImage(260, 10));
  CmRef<UBitmapFont> capitals(createBitmapFont(*caps, "capitals", 26, 0, 0));
  Fixture g;
  capitals->drawText("abA", g.device, UPointCoords{0, 0}, 3);
  EXPECT_EQ(g.device.calls, std::vector<std::string>{"drawBitmap 0 0 10 10 -> 20 0 30 10 mode 3"});
}

TEST(BitmapFontTest, DirectionsAndTheBottomToTopGrid) {
  // 2 grid lines of 4 positions, each 6 pixels wide and 40 tall: cells 10 along, 6 across.
  CmRef<GlyphImage> image(new GlyphImage(12, 40));
  CmRef<UBitmapFont> up(createBitmapFont(*image, "abcdefgh", 4, 0, 8));
  EXPECT_STREQ(up->getClassName(), "UBitmapFontBT");
  CmRef<UBitmapFont> mixed(createBitmapFont(*image, "abcdefgh", 4, 0, 9));
  EXPECT_STREQ(mixed->getClassName(), "UBitmapFontLR");
  EXPECT_EQ(up->getCellWidth(), 10);
  EXPECT_EQ(up->getCellHeight(), 6);
  Fixture f;
  up->drawText("af", f.device, UPointCoords{100, 50}, 4);
  EXPECT_EQ(f.device.calls, (std::vector<std::string>{"drawBitmap 0 30 6 40 -> 100 40 106 50 mode 4",
                                                      "drawBitmap 6 20 12 30 -> 100 30 106 40 mode 4"}));
}

TEST(BitmapFontTest, AlignmentClipAndColumns) {
  CmRef<GlyphImage> image(new GlyphImage(100, 10));
  CmRef<UBitmapFont> font(createBitmapFont(*image, "0123456789", 10, 0, 0));
  Fixture f;
  font->drawAligned("0123", f.device, URectCoords{0, 0, 100, 30}, 0x22, 5, 4);
  ASSERT_EQ(f.device.calls.size(), 4u);
  EXPECT_EQ(f.device.calls[0], "drawBitmap 0 0 10 10 -> 55 20 65 30 mode 4");

  // Glyphs outside the clip are skipped; touching counts.
  Fixture g;
  g.device.clip = URectCoords{0, 0, 19, 10};
  font->drawText("000", g.device, UPointCoords{0, 0}, 4);
  EXPECT_EQ(g.device.calls.size(), 2u);
  g.device.clip = URectCoords{0, 0, 20, 10};
  g.device.calls.clear();
  font->drawText("000", g.device, UPointCoords{0, 0}, 4);
  EXPECT_EQ(g.device.calls.size(), 3u);

  // Columns of 0 count as 1 and still draw.
  CmRef<UBitmapFont> single(createBitmapFont(*image, "01", 0, 0, 0));
  EXPECT_EQ(single->getColumns(), 1);
  EXPECT_EQ(single->getCellHeight(), 5);
  Fixture h;
  single->drawText("1", h.device, UPointCoords{0, 0}, 4);
  EXPECT_EQ(h.device.calls, std::vector<std::string>{"drawBitmap 0 5 100 10 -> 0 0 100 5 mode 4"});
}

TEST(BitmapFontTest, CharWidthEntriesAndMeasuring) {
  CmRef<GlyphImage> image(new GlyphImage(950, 24));
  CmRef<UBitmapFont> font(createBitmapFont(*image, "standard", 95, 0, 0));
  font->applyCharWidths("i=0.5,m=14;x = a1b2;j=4");
  EXPECT_EQ(font->getGlyphWidth('i'), 5);
  EXPECT_EQ(font->getGlyphWidth('m'), 14);
  // Characters other than digits and "." are ignored inside the number.
  EXPECT_EQ(font->getGlyphWidth('x'), 12);
  // Not ended: nothing set.
  EXPECT_EQ(font->getGlyphWidth('j'), 10);
  // Bytes without a glyph count with their width.
  EXPECT_EQ(font->measureText("im\x01"), 5 + 14 + 10);

  CmRef<UBitmapFont> given(createBitmapFont(*image, "standard", 95, 7, 0));
  EXPECT_EQ(given->getGlyphWidth('A'), 7);
  CmRef<UBitmapFont> copy(static_cast<UBitmapFont*>(font->clone()));
  EXPECT_EQ(copy->getGlyphWidth('m'), 14);
  EXPECT_EQ(&copy->getBitmap(), image.get());
}

}  // namespace
}  // namespace graphics_test
