// Icon bitmaps: the layer's message icons, icons read from icon files (and files that lie), this
// module's own icons, drawing through the icon's alpha or masks, cut by the clip and never
// stretched, and clones with icons of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/ImageCodec.h"
#include "tests/framework/ui/graphics/CursorFiles.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace {

namespace ui = plat::ui;
using graphics_test::DeviceCanvas;
using graphics_test::DirectoryEntry;

// The tests share two readers: renderedPixel looks into the bitmap an icon was rendered into, and
// DeviceCanvas shows what draw puts on a device. A fresh canvas is white, so a drawn pixel is one
// that is no longer kWhite.
class IconBitmapTest : public graphics_test::GraphicsTest {};

const std::string kFixtures = std::string(VARNIX_TEST_DATA) + "/cursors/";
constexpr uint32_t kGreen = 0x00FF00;  // the key colour the icons are rendered on
constexpr uint32_t kWhite = 0xFFFFFF;

// Converts the whole bitmap on each call and picks one pixel, stored row by row. The top byte is
// masked off so that results compare with 0xRRGGBB constants such as kGreen. Nothing checks x, y
// or the conversion, so the caller must pass a bitmap with a handle and a point inside it.
uint32_t renderedPixel(UBitmap& bitmap, int32_t x, int32_t y) {
  ui::Image image;
  ui::imageFromBitmap(bitmap.getHandle(), image, false);
  return image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFF;
}

TEST_F(IconBitmapTest, TheThreeSystemIconsAreRenderedOnTheKeyColour) {
  // Indexes 0 to 2 have an icon; 3 is the first without one and is tested at the end.
  for (int32_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    CmRef<UIconBitmap> icon(new UIconBitmap(index));
    ASSERT_TRUE(icon->getIcon());
    EXPECT_EQ(icon->getWidth(), 32);
    EXPECT_EQ(icon->getHeight(), 32);
    ASSERT_TRUE(icon->hasTransparentColor());
    EXPECT_EQ(renderedPixel(*icon, 0, 0), kGreen) << "the corner is outside the icon";
    EXPECT_NE(renderedPixel(*icon, 16, 4), kGreen) << "the body is drawn";
    // At a size of its own the icon is scaled to it.
    CmRef<UIconBitmap> small(new UIconBitmap(UPointCoords{16, 16}, index));
    ASSERT_TRUE(small->getIcon());
    EXPECT_EQ(small->getWidth(), 16);
    // The icon handle is asked for its own size, since getWidth alone would only show that the
    // bitmap took the requested 16.
    ui::IconImage image;
    ASSERT_TRUE(ui::getIconImage(small->getIcon(), image));
    EXPECT_EQ(image.width, 16);
  }
  // The three differ from one another.
  CmRef<UIconBitmap> icons[3] = {CmRef<UIconBitmap>(new UIconBitmap(0)), CmRef<UIconBitmap>(new UIconBitmap(1)),
                                 CmRef<UIconBitmap>(new UIconBitmap(2))};
  // Compares the pairs (0,1), (0,2) and (1,2).
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      // Each comparison adds 0 or 1, so this counts unequal pixels among the 1024. More than 20
      // must differ, which a stray edge pixel would not reach.
      int32_t differing = 0;
      for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) differing += renderedPixel(*icons[a], x, y) != renderedPixel(*icons[b], x, y);
      EXPECT_GT(differing, 20) << a << " and " << b;
    }

  // Index 3 has no icon: the size stays as given and drawing frames the destination.
  CmRef<UIconBitmap> none(new UIconBitmap(UPointCoords{16, 16}, 3));
  EXPECT_FALSE(none->getIcon());
  EXPECT_EQ(none->getWidth(), 16);
  EXPECT_FALSE(CmRef<UIconBitmap>(new UIconBitmap(3))->getIcon());
  // With no icon to draw, draw still returns true and leaves a black frame, so the corner pixel
  // turns from white to 0.
  DeviceCanvas canvas(20, 20);
  EXPECT_TRUE(none->draw(*canvas.device, URectCoords{0, 0, 16, 16}, URectCoords{0, 0, 16, 16}, UBitmap::kModeNormal));
  EXPECT_EQ(canvas.rgb(0, 0), 0u);
}

TEST_F(IconBitmapTest, ASmallerDestinationCutsTheIconAndNeverScalesIt) {
  CmRef<UIconBitmap> icon(new UIconBitmap(UIconBitmap::kInformation));
  // The first canvas takes the icon at full size and serves as the reference; the second takes the
  // same source into a destination half as wide and high.
  DeviceCanvas whole(40, 40), cut(40, 40);
  const URectCoords all{0, 0, 32, 32};
  ASSERT_TRUE(icon->draw(*whole.device, all, URectCoords{4, 4, 36, 36}, UBitmap::kModeNormal));
  URectCoords before;
  // The clip is read before and after drawing, because draw must leave the device's clip as it
  // found it even when the destination cuts the icon.
  cut.device->getClipRect(before);
  ASSERT_TRUE(icon->draw(*cut.device, all, URectCoords{4, 4, 20, 20}, UBitmap::kModeNormal));
  URectCoords after;
  cut.device->getClipRect(after);
  EXPECT_EQ((std::vector<int32_t>{after.left, after.top, after.right, after.bottom}),
            (std::vector<int32_t>{before.left, before.top, before.right, before.bottom}))
      << "the device's clip comes back";
  int32_t differing = 0, outside = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // Right and bottom edges are exclusive: the destination 4 to 20 covers pixels 4 to 19.
      const bool inside = x >= 4 && x < 20 && y >= 4 && y < 20;
      // If the icon were squeezed into 16 by 16, its pixels would no longer match the reference at
      // the same positions.
      if (inside) differing += cut.rgb(x, y) != whole.rgb(x, y);
      else outside += cut.rgb(x, y) != kWhite;
    }
  EXPECT_EQ(differing, 0) << "inside, the pixels are the full-size icon's";
  EXPECT_EQ(outside, 0) << "nothing outside the destination";
  // Keeps the test from passing for nothing: the reference must have drawn pixels in the quarter
  // right of and below the cut. Without them a clipped and an unclipped icon would look alike
  // there.
  int32_t pastTheCut = 0;
  for (int32_t y = 20; y < 36; ++y)
    for (int32_t x = 20; x < 36; ++x) pastTheCut += whole.rgb(x, y) != kWhite;
  EXPECT_GT(pastTheCut, 50) << "the full icon reaches past the cut";
  // A source offset moves the icon: drawing from (8, 8) puts the icon's (8, 8) at the destination.
  DeviceCanvas shifted(40, 40);
  // The icon's origin lands at 12 - 8 = 4, the same place as in the reference. Canvas pixel (20,
  // 20) is therefore icon pixel (16, 16) on both canvases.
  icon->draw(*shifted.device, URectCoords{8, 8, 32, 32}, URectCoords{12, 12, 36, 36}, UBitmap::kModeNormal);
  EXPECT_EQ(shifted.rgb(20, 20), whole.rgb(20, 20));
}

TEST_F(IconBitmapTest, IconFilesDrawThroughAlphaOrMasks) {
  const std::string file = kFixtures + "two-icons.ico";
  // Entry 0: a disc with alpha; entry 1: a monochrome diagonal drawn through its AND mask.
  CmRef<UIconBitmap> disc(new UIconBitmap(file.c_str(), 0));
  CmRef<UIconBitmap> diagonal(new UIconBitmap(file.c_str(), 1));
  ASSERT_TRUE(disc->getIcon());
  ASSERT_TRUE(diagonal->getIcon());
  EXPECT_EQ(disc->getWidth(), 16);
  DeviceCanvas canvas(40, 20);
  disc->draw(*canvas.device, URectCoords{0, 0, 16, 16}, URectCoords{0, 0, 16, 16}, UBitmap::kModeNormal);
  // The second icon starts at x = 20, so canvas x minus 20 is the icon's own column.
  diagonal->draw(*canvas.device, URectCoords{0, 0, 16, 16}, URectCoords{20, 0, 36, 16}, UBitmap::kModeNormal);
  EXPECT_EQ(canvas.rgb(8, 8), 0x2060C0u);
  EXPECT_EQ(canvas.rgb(0, 0), kWhite) << "alpha 0 leaves the page";
  // Icon pixels (0, 0) and (1, 1) lie on the diagonal and come out black; (5, 0), checked below at
  // canvas x 25, lies off it.
  EXPECT_EQ(canvas.rgb(20, 0), 0u);
  EXPECT_EQ(canvas.rgb(21, 1), 0u);
  EXPECT_EQ(canvas.rgb(25, 0), kWhite) << "the AND mask keeps the page";
  // Entries past the directory, absent files and this module's own icons.
  EXPECT_FALSE(CmRef<UIconBitmap>(new UIconBitmap(file.c_str(), 2))->getIcon());
  EXPECT_FALSE(CmRef<UIconBitmap>(new UIconBitmap((kFixtures + "absent.ico").c_str(), 0))->getIcon());
  // This file exists but is a cursor file, which the icon constructor does not accept.
  EXPECT_FALSE(CmRef<UIconBitmap>(new UIconBitmap((kFixtures + "two-sizes.cur").c_str(), 0))->getIcon());
  // A null file name selects the icons carried by the module itself. Index 0 gives one and index 3
  // gives none.
  CmRef<UIconBitmap> own(new UIconBitmap(nullptr, 0));
  ASSERT_TRUE(own->getIcon()) << "the module carries the layer's icons";
  EXPECT_EQ(own->getWidth(), 32);
  EXPECT_FALSE(CmRef<UIconBitmap>(new UIconBitmap(nullptr, 3))->getIcon());
  // At a size of its own, a file icon is drawn at that size.
  CmRef<UIconBitmap> sized(new UIconBitmap(UPointCoords{24, 24}, file.c_str(), 0));
  EXPECT_EQ(sized->getWidth(), 24);
  EXPECT_TRUE(sized->getIcon());
}

TEST_F(IconBitmapTest, IconFilesThatLieGiveNoIcon) {
  // The left eight columns are opaque 0x112233 and the right eight are fully transparent. The
  // checks at the end of the test read one pixel from each half.
  auto pixel = [](int32_t x, int32_t) { return x < 8 ? 0xFF112233u : 0u; };
  const std::vector<uint8_t> image = graphics_test::alphaImage(16, 16, pixel);
  // The image starts with a bitmap info header, whose bit count is at byte 14 and whose height is
  // at byte 8. An icon's height field counts the colour rows and the mask rows together, so 16
  // rows are stored as 32 and the 30 below means 15.
  std::vector<uint8_t> sixteenBits = image;
  sixteenBits[14] = 16;
  std::vector<uint8_t> wrongHeight = image;
  wrongHeight[8] = 30;  // 15 rows, not the entry's 16
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // In these entries the value after the image shifts the declared size, by 1 or by -40, and the
  // one after that moves the offset. The first argument of directoryFile is the file type: 1 for
  // icons, 2 for cursors.
  const std::vector<Case> cases = {
      {"size past the end", graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, image, 1}})},
      {"offset past the end", graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, image, 0, 4000}})},
      {"image shorter than its rows", graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, image, -40}})},
      {"16 bits", graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 16, sixteenBits}})},
      {"height not the entry's", graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, wrongHeight}})},
      {"a cursor file", graphics_test::directoryFile(2, {DirectoryEntry{16, 16, 1, 32, image}})},
  };
  for (const Case& c : cases) {
    ui::IconImage out;
    const int32_t count = ui::iconFileCount(c.bytes.data(), c.bytes.size());
    // The count may still include the bad entry, since it is the reader that has to refuse it.
    EXPECT_LE(count, 1) << c.what;
    EXPECT_FALSE(ui::readIconFile(c.bytes.data(), c.bytes.size(), 0, out)) << c.what;
  }
  const std::vector<uint8_t> good = graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, image}});
  // A count larger than the bytes hold is cut to the entries that fit; each is read with bounds.
  const std::vector<uint8_t> counted = graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, image}}, 9000);
  const int32_t fit = ui::iconFileCount(counted.data(), counted.size());
  // A directory has a 6-byte header and 16 bytes per entry. A file of 1000 bytes, for example,
  // would hold at most (1000 - 6) / 16 = 62 entries, whatever count it claims.
  EXPECT_EQ(fit, static_cast<int32_t>((counted.size() - 6) / 16));
  // Starts at 1 because entry 0 is the real one. The others are image bytes taken for directory
  // entries, so reading them may fail or succeed; a success must deliver exactly width times
  // height pixels.
  for (int32_t i = 1; i < fit; ++i) {
    ui::IconImage out;
    if (ui::readIconFile(counted.data(), counted.size(), i, out)) {
      EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * static_cast<size_t>(out.height)) << i;
    }
  }
  // Cuts the valid file at 0, 13, 26 bytes and so on, always short of its full length. Each cut
  // must fail, and the uncut file is read below to show that the cutting was the cause.
  for (size_t cut = 0; cut < good.size(); cut += 13) {
    ui::IconImage out;
    EXPECT_FALSE(ui::readIconFile(good.data(), cut, 0, out)) << cut;
  }
  ui::IconImage out;
  ASSERT_TRUE(ui::readIconFile(good.data(), good.size(), 0, out));
  EXPECT_TRUE(out.hasAlpha);
  EXPECT_EQ(out.pixels[0], 0xFF112233u);
  // Column 8 is the first of the transparent half.
  EXPECT_TRUE(out.transparent(8, 0));
}

TEST_F(IconBitmapTest, AnEntryStoredAsPngReadsAtItsSize) {
  ui::Image picture;
  picture.width = 20;
  picture.height = 20;
  picture.hasAlpha = true;
  // The picture takes premultiplied pixels, so half-transparent red goes in with its red reduced
  // to about 0x80. Reading the icon must undo that and give 0xFF again.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) picture.pixels.push_back(x < 10 ? ui::premultiplyPixel(0x80FF0000) : 0);
  std::string png;
  // The rest of the test relies on the first encoder in the table writing PNG.
  ASSERT_TRUE(ui::encodeImage(ui::imageEncoders()[0].clsid, picture, png));
  const std::vector<uint8_t> image(png.begin(), png.end());
  const std::vector<uint8_t> file = graphics_test::directoryFile(1, {DirectoryEntry{20, 20, 1, 32, image}});
  ui::IconImage out;
  ASSERT_TRUE(ui::readIconFile(file.data(), file.size(), 0, out));
  EXPECT_EQ(out.width, 20);
  EXPECT_TRUE(out.hasAlpha);
  EXPECT_EQ(out.pixels[0] >> 24, 0x80u);
  EXPECT_EQ(out.pixels[0] & 0xFFFFFF, 0xFF0000u) << "the colour comes back unpremultiplied";
  EXPECT_TRUE(out.transparent(15, 3));
  EXPECT_FALSE(out.transparent(3, 3));
  // An entry whose size is not the PNG's is refused.
  const std::vector<uint8_t> wrong = graphics_test::directoryFile(1, {DirectoryEntry{16, 16, 1, 32, image}});
  EXPECT_FALSE(ui::readIconFile(wrong.data(), wrong.size(), 0, out));
}

TEST_F(IconBitmapTest, ClonesHoldAnIconOfTheirOwn) {
  CmRef<UIconBitmap> original(new UIconBitmap(UIconBitmap::kWarning));
  CmRef<UIconBitmap> copy(static_cast<UIconBitmap*>(original->clone()));
  EXPECT_TRUE(copy->isClass("UIconBitmap"));
  ASSERT_TRUE(copy->getIcon());
  EXPECT_NE(copy->getIcon(), original->getIcon());
  // Only the handle's value is kept, so that it can be looked up after its owner is gone.
  const ui::Hicon mine = original->getIcon();
  // Drops the last reference to the original, which destroys its icon. The clone's icon must
  // survive this.
  original = CmRef<UIconBitmap>();
  ui::IconImage image;
  EXPECT_FALSE(ui::getIconImage(mine, image)) << "the original's copy went with it";
  EXPECT_TRUE(ui::getIconImage(copy->getIcon(), image));
  EXPECT_EQ(renderedPixel(*copy, 0, 0), kGreen);
  // From a handle: the bitmap keeps a copy and the caller keeps its own.
  const ui::Hicon shared = ui::loadIcon(0, ui::IDI_QUESTION);
  CmRef<UIconBitmap> fromHandle(new UIconBitmap(shared));
  EXPECT_NE(fromHandle->getIcon(), shared);
  EXPECT_EQ(fromHandle->getWidth(), 32);
  EXPECT_EQ(ui::loadIcon(0, ui::IDI_QUESTION), shared) << "shared icons are loaded once";
  // A shared icon cannot be destroyed by a caller, so the call reports failure.
  EXPECT_FALSE(ui::destroyIcon(shared));
}

}  // namespace
