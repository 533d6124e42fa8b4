// The colour space on the headless display at several depths: the screen palette of an 8-bit
// display, and bitmaps remapped onto it, including blocks whose header lies about their size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPalette.h"
#include "framework/ui/windows/controller/UColorSpace.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;

// Checks how UColorSpace behaves at each display depth against a headless back end that is started
// and shut down around every test. The tests set the depth first and build the colour space
// afterwards, then read its palette through use counts and colour lookups. Bitmap blocks built by
// hand go through remapBitmap, which answers with a new block or with an empty vector when it
// refuses. The last test takes the same path through bitmap resources and compares the result with
// and without a live colour space.
class ColorSpace : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::init(ui::BackendKind::Headless)); }
  void TearDown() override { ui::shutdown(); }
};

TEST_F(ColorSpace, TrueColourDisplaysHaveNoPalette) {
  struct Case {
    int32_t depth;
    int32_t colors;
  };
  // The count is 2 to the power of the depth for 16 and 24 bits, but 32 bits report -1 instead of
  // a number.
  for (const Case c : {Case{16, 65536}, Case{24, 16777216}, Case{32, -1}}) {
    ui::headless::setDisplayDepth(c.depth);
    // Built inside the loop, so each depth gets a new object and the previous one has gone; after
    // the last round the instance pointer must be null again.
    UColorSpace space;
    EXPECT_EQ(UColorSpace::instance, &space);
    EXPECT_EQ(space.getPalette(), nullptr) << c.depth;
    EXPECT_EQ(space.getColorCount(), c.colors) << c.depth;
    EXPECT_EQ(space.getBitsPerPixel(), c.depth);
    EXPECT_EQ(space.allocateColor(UColor(0x123456)), -1);
    const uint8_t block[64] = {40};
    EXPECT_TRUE(space.remapBitmap(block, sizeof block).empty());
  }
  EXPECT_EQ(UColorSpace::instance, nullptr);
}

TEST_F(ColorSpace, AnEightBitDisplayStartsWithTheTwentySystemColoursInUse) {
  ui::headless::setDisplayDepth(8);
  UColorSpace space;
  const UPalette* palette = space.getPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(space.getColorCount(), 256);
  EXPECT_EQ(palette->getCount(), 256u);
  EXPECT_EQ(palette->getUsedCount(), 20u);
  for (int32_t i = 0; i < 256; ++i) {
    // Ten entries at each end, 0 to 9 and 246 to 255, are held once; the 236 between them are
    // free.
    EXPECT_EQ(palette->getUseCount(i), i < 10 || i > 245 ? 1 : 0) << i;
  }
  EXPECT_EQ(palette->getEntry(0), 0x000000u);
  EXPECT_EQ(palette->getEntry(255), 0xFFFFFFu);
  // The named colours now stand for palette entries; the colour space's end brings them back.
  EXPECT_EQ(UColor::namedColorRef(0) & UColor::kPaletteIndexFlag, UColor::kPaletteIndexFlag);
}

TEST_F(ColorSpace, NamedColoursComeBackWhenThePaletteGoes) {
  // Read before any palette exists, so it is the plain colour that the end of the colour space
  // must restore.
  const uint32_t before = UColor::namedColorRef(0);
  ui::headless::setDisplayDepth(8);
  { UColorSpace space; }
  EXPECT_EQ(UColor::namedColorRef(0), before);
}

// An 8-bit bitmap block: header, table of `tableSize` entries, rows of `width` pixels.
std::vector<uint8_t> bitmapBlock(int32_t width, int32_t height, uint32_t clrUsed, const std::vector<uint32_t>& table,
                                 const std::vector<uint8_t>& pixels, uint32_t sizeImage = 0) {
  ui::BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 8;
  header.biClrUsed = clrUsed;
  header.biSizeImage = sizeImage;
  // Sized from the real table and pixels, while clrUsed and sizeImage go into the header exactly
  // as given. That is what lets a caller build a header that disagrees with its contents.
  std::vector<uint8_t> block(sizeof header + table.size() * 4 + pixels.size());
  std::memcpy(block.data(), &header, sizeof header);
  for (size_t i = 0; i < table.size(); ++i) {
    // RGBQUAD: blue, green, red, reserved.
    block[sizeof header + i * 4 + 0] = static_cast<uint8_t>(table[i]);
    // A table value is 0xRRGGBB, so 0x112233 is stored as 33, 22, 11 in hex; the reserved byte
    // keeps the zero the vector was filled with.
    block[sizeof header + i * 4 + 1] = static_cast<uint8_t>(table[i] >> 8);
    block[sizeof header + i * 4 + 2] = static_cast<uint8_t>(table[i] >> 16);
  }
  // Rows are copied without padding, so the caller must pass rows that already fill a multiple of
  // four bytes.
  std::memcpy(block.data() + sizeof header + table.size() * 4, pixels.data(), pixels.size());
  return block;
}

TEST_F(ColorSpace, ABitmapOfThreeColoursTouchesOnlyThoseThreeEntries) {
  ui::headless::setDisplayDepth(8);
  UColorSpace space;
  UPalette& palette = *space.getPalette();
  // Table: an exact system colour (white), two new colours, and one entry no pixel uses.
  const std::vector<uint32_t> table = {0xFFFFFF, 0x112233, 0x445566, 0x778899};
  const std::vector<uint8_t> pixels = {0, 1, 2, 1, 2, 2, 0, 0};  // 4 x 2, rows already padded
  const std::vector<uint8_t> block = bitmapBlock(4, 2, 4, table, pixels);
  const std::vector<uint8_t> out = space.remapBitmap(block.data(), block.size());
  // The result is a 40-byte header, 256 two-byte table entries and the 8 pixels: 560 bytes.
  ASSERT_EQ(out.size(), 40u + 256 * 2 + pixels.size());

  const int32_t white = palette.findColor(0xFFFFFF);
  const int32_t first = palette.findColor(0x112233);
  const int32_t second = palette.findColor(0x445566);
  EXPECT_EQ(white, 255);
  // One use from the system colours and one from this bitmap. Three pixels are white, so uses are
  // counted per bitmap and not per pixel.
  EXPECT_EQ(palette.getUseCount(white), 2);
  // New colours take the first free entries, right after the ten low system colours.
  EXPECT_EQ(first, 10);
  EXPECT_EQ(second, 11);
  EXPECT_EQ(palette.getUseCount(first), 1);
  EXPECT_EQ(palette.findColor(0x778899), -1);
  // 20 system colours plus the two new ones; white was already there and the unused table entry is
  // not allocated.
  EXPECT_EQ(palette.getUsedCount(), 22u);

  ui::BitmapInfoHeader header;
  std::memcpy(&header, out.data(), sizeof header);
  EXPECT_EQ(header.biClrUsed, 256u);
  for (uint16_t i : {0, 1, 77, 255}) {
    uint16_t entry = 0;
    std::memcpy(&entry, out.data() + 40 + i * 2, sizeof entry);
    // The table holds palette indices instead of colours, and entry i names index i, so a pixel
    // byte is directly a screen palette index.
    EXPECT_EQ(entry, i);
  }
  const auto w = static_cast<uint8_t>(white), a = static_cast<uint8_t>(first), b = static_cast<uint8_t>(second);
  // Table indices 0, 1 and 2 became 255, 10 and 11, with the pixel order unchanged.
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 8, out.end()), (std::vector<uint8_t>{w, a, b, a, b, b, w, w}));
}

TEST_F(ColorSpace, ABlockThatLiesAboutItselfGivesNoBitmap) {
  ui::headless::setDisplayDepth(8);
  UColorSpace space;
  const std::vector<uint32_t> two = {0x010203, 0x040506};
  const std::vector<uint8_t> pixels = {0, 1, 1, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  // With two table entries and four pixels a block is 40 + 8 + 4 = 52 bytes. A claim of 200
  // colours would need 800 bytes of table, three rows of four need 12 pixel bytes where 4 exist,
  // and two rows need 8 where the header says 4.
  std::vector<Case> cases = {
      {"more colours than 8 bits hold", bitmapBlock(4, 1, 300, two, pixels)},
      {"a table past the block's end", bitmapBlock(4, 1, 200, two, pixels)},
      {"an image size past the block's end", bitmapBlock(4, 1, 2, two, pixels, 400)},
      {"an image size short of its rows", bitmapBlock(4, 2, 2, two, pixels, 4)},
      {"rows past the block's end", bitmapBlock(4, 3, 2, two, pixels)},
      {"a pixel beyond its table", bitmapBlock(4, 1, 2, two, {0, 1, 2, 0})},
      {"a header shorter than its own record", bitmapBlock(4, 1, 2, two, pixels)},
      {"a header longer than the block", bitmapBlock(4, 1, 2, two, pixels)},
      {"24-bit pixels", bitmapBlock(4, 1, 2, two, pixels)},
      {"no width", bitmapBlock(0, 1, 2, two, pixels)},
  };
  // Patched by position, so these indices must follow the order of the list. Byte 0 is the low
  // byte of the header size (20 is under 40, 200 is over the block's 52) and byte 14 the low byte
  // of the bit count.
  cases[6].block[0] = 20;
  cases[7].block[0] = 200;
  cases[8].block[14] = 24;
  for (const Case& c : cases) {
    EXPECT_TRUE(space.remapBitmap(c.block.data(), c.block.size()).empty()) << c.what;
  }
  // A refused block must leave no colours allocated, even the one whose first two pixels are valid
  // before the bad index 2.
  EXPECT_EQ(space.getPalette()->getUsedCount(), 20u);
  EXPECT_TRUE(space.remapBitmap(nullptr, 100).empty());
  // A negative height means rows stored top down and is accepted; this also shows that the
  // builder's blocks are refused above for their lies alone.
  const std::vector<uint8_t> honest = bitmapBlock(4, -1, 2, two, pixels);
  EXPECT_FALSE(space.remapBitmap(honest.data(), honest.size()).empty());
}

// Bitmap resources on an 8-bit display: an 8-bit palette image is mapped onto the screen palette
// (its colours allocated there, its section indexing the palette), any other image is decoded as
// it is, and without a colour space the palette image is decoded as it is too.
TEST_F(ColorSpace, BitmapResourcesOfEightBitsAreMappedOntoTheScreenPalette) {
  ui::headless::setDisplayDepth(8);
  // The image shifts this pattern by one each row: row 0 reads entries 0, 1, 2, 3 and row 1 reads
  // 1, 2, 3, 0.
  const uint32_t expected[4] = {0xFF0000, 0x00A000, 0x0000FF, 0xFFFFFF};
  auto pixelsOf = [](UBitmap& bitmap) {
    ui::Image image;
    ui::imageFromBitmap(bitmap.getHandle(), image, false);
    return image;
  };
  auto depthOf = [](UBitmap& bitmap) {
    ui::Bitmap info;
    // A bitmap that cannot be described gives 0, which matches none of the expected depths.
    return ui::getObject(bitmap.getHandle(), info) ? info.bmBitsPixel : 0;
  };
  {
    UColorSpace space;
    CmRef<UBitmapResource> mapped(new UBitmapResource(201, 0));
    ASSERT_TRUE(mapped->getHandle());
    EXPECT_EQ(depthOf(*mapped), 8);
    EXPECT_EQ(mapped->getWidth(), 4);
    EXPECT_EQ(mapped->getHeight(), 2);
    EXPECT_GE(space.getPalette()->findColor(0x00A000), 0) << "the image's own green has an entry";
    const ui::Image image = pixelsOf(*mapped);
    // Must hold before the loop below indexes eight pixels.
    ASSERT_EQ(image.pixels.size(), 8u);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixels[static_cast<size_t>(y * 4 + x)] & 0xFFFFFF, expected[(x + y) % 4]) << x << ", " << y;

    CmRef<UBitmapResource> decoded(new UBitmapResource(202, 0));
    ASSERT_TRUE(decoded->getHandle());
    EXPECT_EQ(depthOf(*decoded), 32) << "an image with alpha keeps it";
    CmRef<UBitmapResource> missing(new UBitmapResource(299, 0));
    EXPECT_FALSE(missing->getHandle());
    // A failed load is remembered, so an empty handle can be told from a resource nobody has tried
    // to load.
    EXPECT_TRUE(missing->wasLoadAttempted());
  }
  // The display is still 8 bits deep here; only the colour space has gone, so its absence alone
  // explains the different depth.
  CmRef<UBitmapResource> plain(new UBitmapResource(201, 0));
  ASSERT_TRUE(plain->getHandle());
  EXPECT_EQ(depthOf(*plain), 24) << "no colour space: decoded as it is";
  EXPECT_EQ(pixelsOf(*plain).pixels[1] & 0xFFFFFF, 0x00A000u);
}

}  // namespace
