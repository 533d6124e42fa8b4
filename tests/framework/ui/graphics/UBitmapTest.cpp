// Bitmap drawing modes on both blit paths, the tiling and fitting helpers, collections, and the
// DIB pixel operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UPalette.h"
#include "framework/ui/graphics/UScheme.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// Draws small bitmaps onto a white canvas and reads single pixels back, while the tiling and
// fitting helpers run against a recording device whose calls are compared as text. SetUp fixes the
// default scheme's key colour, and keyedRed and the mode checks both read it through keyColor, so
// picture and expectation agree. Tests may switch the platform's blending functions off to reach
// the software and mask paths; TearDown switches them on again. The DIB tests need no canvas: they
// write bytes into rows and look at the bytes afterwards.
class BitmapTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    UScheme::prepareProcessSchemes();
    // The getter returns a reference, so this assignment changes the scheme itself, and keyed
    // draws later in the test use 0xFF00FF.
    UScheme::getDefault()->getTransparentColor() = UColor(0xFF00FFu);
  }
  void TearDown() override {
    // These switches are not tied to a device or a fixture object, so a test that turned one off
    // would otherwise change the path taken by the tests after it.
    plat::ui::headless::setBlendingFunctions(true, true);
    UPhysicalDrawDevice::releaseScratchBitmaps();
    GraphicsTest::TearDown();
  }
};

// Read at call time, so it gives the test colour only after SetUp has stored it.
uint32_t keyColor() { return UScheme::getDefault()->getTransparentColor().toRgb(); }

// A 4 × 4 DIB of `depth` bits: red, with the key colour at (0, 0).
CmRef<UDIBitmap> keyedRed(int32_t depth) {
  CmRef<UDIBitmap> dib = solidDib(4, 4, depth, 0xFF0000);
  const uint32_t key = keyColor();
  uint8_t* p = dib->getRow(0);
  // Pixel bytes lie in the order blue, green, red, so the key 0xFF00FF is written as FF 00 FF. At
  // 32 bits the fourth byte keeps the alpha that solidDib gave it.
  p[0] = static_cast<uint8_t>(key);
  p[1] = static_cast<uint8_t>(key >> 8);
  p[2] = static_cast<uint8_t>(key >> 16);
  return dib;
}

// Shift 0 takes blue, 8 green and 16 red; the int result lets EXPECT_NEAR work with signed
// differences.
int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// One row of the mode table: how to build the bitmap, the mode to draw it in and what the canvas
// must then show.
struct ModeCase {
  const char* name;
  // A factory and not a bitmap, so that each blit path starts with fresh pixels even if a draw
  // alters the bitmap it is given.
  std::function<CmRef<UBitmap>()> make;
  int16_t mode;
  // Checks the canvas after drawing the bitmap's (0, 0, 4, 4) onto (0, 0, 4, 4).
  std::function<void(const DeviceCanvas&)> check;
};

TEST_F(BitmapTest, DrawModesOnBothBlitPaths) {
  const std::vector<ModeCase> cases = {
      {"no handle frames in colour 0", [] { return CmRef<UBitmap>(new UBitmap(0, 0)); }, 4,
       [](const DeviceCanvas& c) {
         // The far edge of the destination is exclusive, so the frame's last corner is (3, 3), and
         // (1, 1) inside it keeps the canvas white.
         EXPECT_TRUE(c.isBlack(0, 0));
         EXPECT_TRUE(c.isBlack(3, 3));
         EXPECT_EQ(c.rgb(1, 1), 0xFFFFFFu);
       }},
      {"mode 3 keys the default scheme's colour", [] { return CmRef<UBitmap>(keyedRed(24).detach()); }, 3,
       [](const DeviceCanvas& c) {
         // The keyed pixel is skipped, so the white canvas shows through at (0, 0).
         EXPECT_EQ(c.rgb(0, 0), 0xFFFFFFu);
         EXPECT_EQ(c.rgb(1, 1), 0xFF0000u);
       }},
      {"mode 4 copies unkeyed", [] { return CmRef<UBitmap>(keyedRed(24).detach()); }, 4,
       [](const DeviceCanvas& c) {
         EXPECT_EQ(c.rgb(0, 0), keyColor());
         EXPECT_EQ(c.rgb(1, 1), 0xFF0000u);
       }},
      {"mode 8 on 32 bits keys to alpha 0", [] { return CmRef<UBitmap>(keyedRed(32).detach()); }, 8,
       [](const DeviceCanvas& c) {
         // The software formula leaves 254 where alpha is 0.
         for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(c.rgb(0, 0), shift), 255, 2);
       }},
      {"mode 5 on 32 bits: a quarter of the alpha, grey / 11", [] { return CmRef<UBitmap>(keyedRed(32).detach()); }, 5,
       [](const DeviceCanvas& c) {
         // Red at alpha 255 greys to 255 / 11 = 23 at alpha 63, unpremultiplied, over white.
         const int expected = ((255 * (255 - 63)) >> 8) + 23;
         // 255 * 192 >> 8 is 191, plus 23 gives 214. Blue and red must both reach it, which shows
         // that the red has turned grey; the tolerance of 2 leaves room for the paths to round
         // differently.
         EXPECT_NEAR(channel(c.rgb(1, 1), 0), expected, 2);
         EXPECT_NEAR(channel(c.rgb(1, 1), 16), expected, 2);
       }},
      {"mode 5 on 24 bits: alpha 80, grey / 33", [] { return CmRef<UBitmap>(keyedRed(24).detach()); }, 5,
       [](const DeviceCanvas& c) {
         // Here the grey is premultiplied: 255 / 33 = 7 and 7 * 80 >> 8 = 2. White contributes 255
         // * 175 >> 8 = 174, so the expected channel is 176.
         const int grey = 255 / 33, premultiplied = (grey * 80) >> 8;
         EXPECT_NEAR(channel(c.rgb(1, 1), 8), ((255 * (255 - 80)) >> 8) + premultiplied, 2);
       }},
  };
  for (const bool platform : {true, false}) {
    // Both switches move together here, so the second pass uses neither platform function.
    plat::ui::headless::setBlendingFunctions(platform, platform);
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (platform ? " (platform)" : " (software, masks)"));
      // A new canvas for each case, because the checks count on white wherever nothing was drawn.
      DeviceCanvas canvas(8, 8);
      CmRef<UBitmap> bitmap = c.make();
      canvas.device->drawBitmap(bitmap.get(), URectCoords{0, 0, 4, 4}, URectCoords{0, 0, 4, 4}, c.mode);
      c.check(canvas);
    }
  }
}

TEST_F(BitmapTest, AlphaZeroDrawsNothingAndTheMaskedPathDoesNotStretch) {
  DeviceCanvas canvas(8, 8);
  CmRef<UDIBitmap> red = solidDib(4, 4, 24, 0xFF0000);
  // Alpha 0 is a success that leaves the canvas alone, not a failure.
  EXPECT_TRUE(red->alphaBlend(*canvas.device, URectCoords{0, 0, 4, 4}, URectCoords{0, 0, 4, 4}, 0, 4));
  EXPECT_EQ(canvas.rgb(1, 1), 0xFFFFFFu);

  // Only the second switch goes off, which sends the keyed draw in mode 3 through the masks.
  plat::ui::headless::setBlendingFunctions(true, false);
  CmRef<UDIBitmap> keyed = keyedRed(24);
  keyed->getRow(1)[3] = 0xFF;  // (1, 1) blue: shows whether the copy was stretched
  keyed->getRow(1)[4] = 0;
  keyed->getRow(1)[5] = 0;
  canvas.device->drawBitmap(keyed.get(), URectCoords{0, 0, 4, 4}, URectCoords{0, 0, 8, 8}, 3);
  // Stretched by two, (1, 1) would come from the key pixel at (0, 0) and stay white, and (2, 2)
  // would be the blue one. Blue here and red at (2, 2) prove a copy at the original size.
  EXPECT_EQ(canvas.rgb(1, 1), 0x0000FFu);
  EXPECT_EQ(canvas.rgb(2, 2), 0xFF0000u);
  // What lies past the source's edge is cut, not drawn.
  EXPECT_EQ(canvas.rgb(6, 6), 0xFFFFFFu);
  EXPECT_EQ(canvas.rgb(0, 0), 0xFFFFFFu);
}

TEST_F(BitmapTest, HelpersTileFitAndEnd) {
  RecordingDrawDevice device;
  CmRef<UDIBitmap> strip = solidDib(30, 10, 24, 0);
  drawBitmapTiled(device, strip.get(), URectCoords{0, 0, 100, 10}, URectCoords{0, 0, 100, 10});
  ASSERT_EQ(device.calls.size(), 4u);
  // A strip 30 wide repeats at 0, 30, 60 and 90, and the last copy is cut to the 10 columns that
  // are left.
  EXPECT_EQ(device.calls[3], "drawBitmap 0 0 10 10 -> 90 0 100 10 mode 4");

  device.clear();
  CmRef<UDIBitmap> wide = solidDib(200, 100, 24, 0);
  drawBitmapFitted(device, wide.get(), URectCoords{0, 0, 100, 100}, false);
  ASSERT_EQ(device.calls.size(), 1u);
  // The width limits the scale to one half, so the picture becomes 100 × 50 and is centred with
  // (100 - 50) / 2 = 25 rows above it.
  EXPECT_EQ(device.calls[0], "drawBitmap 0 0 200 100 -> 0 25 100 75 mode 4");

  device.clear();
  CmRef<UBitmap> empty(new UBitmap(0, 0));
  // A bitmap of size 0 would advance the tiling by nothing, so the helpers must return before they
  // loop.
  drawBitmapTiled(device, empty.get(), URectCoords{0, 0, 100, 10}, URectCoords{0, 0, 100, 10});
  drawBitmapTiledBoth(device, empty.get(), URectCoords{0, 0, 100, 100}, URectCoords{0, 0, 100, 100});
  drawBitmapTiledMargin(device, URectCoords{0, 0, 100, 100}, empty.get(), URectCoords{2, 2, 2, 2});
  EXPECT_TRUE(device.calls.empty());
  // Margins that leave no middle band: corners and edges once, no endless repetition.
  CmRef<UDIBitmap> small = solidDib(8, 8, 24, 0);
  drawBitmapTiledMargin(device, URectCoords{0, 0, 100, 100}, small.get(), URectCoords{4, 4, 4, 4});
  EXPECT_FALSE(device.calls.empty());
  // Corners, edges and middle make nine pieces at most when none of them repeats.
  EXPECT_LT(device.calls.size(), 10u);
}

TEST_F(BitmapTest, ACollectionSelectsByIndex) {
  UBitmapCollection collection(new UBitmap(4, 4));
  collection.add(new UBitmap(8, 8));
  EXPECT_EQ(collection.count(), 2);
  ASSERT_NE(collection.getCurrent(), nullptr);
  // Index 2 is one past the last entry, yet select accepts it; the result is a collection without
  // a current bitmap.
  EXPECT_TRUE(collection.select(2));
  EXPECT_EQ(collection.getCurrent(), nullptr);
  collection.select(1);
  // The copy takes over the selection and shares the bitmap objects, hence the same pointer.
  UBitmapCollection copy(collection);
  EXPECT_EQ(copy.getCurrent(), collection.at(1));
}

// Resource collections name their module's bitmaps by id and load none of them before use.
TEST_F(BitmapTest, ACollectionOfResourcesHoldsOneBitmapPerIdAndSelectsTheFirst) {
  const auto ids = [](const UBitmapCollection& collection) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < collection.count(); ++i) {
      auto* resource = dynamic_cast<UBitmapResource*>(collection.at(i));
      // An entry of another class shows up as -1, so it cannot pass for a resource id.
      out.push_back(resource ? resource->getId() : -1);
      if (resource) {
        // Checked at every listing, so neither building the collection nor adding to it may start
        // a load.
        EXPECT_FALSE(resource->wasLoadAttempted());
      }
    }
    return out;
  };
  UBitmapCollection run(200, 3, 0);
  EXPECT_EQ(ids(run), (std::vector<int32_t>{200, 201, 202}));
  EXPECT_EQ(run.getCurrent(), run.at(0));
  // The 0 ends the list, so 201 behind it is not taken.
  const int32_t listed[] = {202, 200, 0, 201};
  UBitmapCollection list(listed, 0);
  EXPECT_EQ(ids(list), (std::vector<int32_t>{202, 200}));
  EXPECT_EQ(list.getCurrent(), list.at(0));
  EXPECT_TRUE(list.addResource(250, 0));
  EXPECT_EQ(ids(list), (std::vector<int32_t>{202, 200, 250}));
  UBitmapCollection none(200, 0, 0);
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.getCurrent(), nullptr);
}

// A skin description with one bitmap collection.
class CollectionSkin final : public ISkinLookup {
 public:
  // The collection exists before install makes this skin reachable, and the skin that was
  // installed before is kept for the destructor to put back.
  CollectionSkin() : collection(new UBitmapCollection(new UBitmap(3, 3))) { previous = ISkinLookup::install(this); }
  ~CollectionSkin() { ISkinLookup::install(previous); }
  bool findColor(const char*, UColor&) override { return false; }
  UBitmapCollection* findBitmapCollection(const char* name) override {
    return std::string(name) == "knobs" ? collection.get() : nullptr;
  }
  CmRef<UBitmapCollection> collection;

 private:
  ISkinLookup* previous;
};

TEST_F(BitmapTest, ASkinCollectionResolvesItsNameAtEverySkinLoad) {
  USkinBitmapCollection knobs("knobs");
  EXPECT_FALSE(knobs.isValid());
  // Until its name is resolved the collection has nothing to add to, so it refuses and reads as
  // empty.
  EXPECT_FALSE(knobs.addResource(200, 0));
  EXPECT_EQ(knobs.count(), 0);
  EXPECT_EQ(knobs.getCurrent(), nullptr);
  {
    CollectionSkin skin;
    // The notification makes knobs look its name up again, now in the skin installed above.
    ISkinLookup::notifyDescriptionChanged();
    ASSERT_TRUE(knobs.isValid());
    EXPECT_EQ(knobs.count(), 1);
    EXPECT_EQ(knobs.getCurrent(), skin.collection->at(0));
    USkinBitmapCollection copy(knobs);
    EXPECT_EQ(copy.at(0), skin.collection->at(0));
    EXPECT_TRUE(knobs.addResource(200, 0));
    // The bitmap was added to the skin's own collection, not to a private list in knobs, so the
    // count there goes from 1 to 2.
    EXPECT_EQ(skin.collection->count(), 2);
  }
  // No skin system: the last resolution stays, and the collection is still counted.
  ISkinLookup::notifyDescriptionChanged();
  EXPECT_TRUE(knobs.isValid());
}

// --- DIB pixel work ----------------------------------------------------------------------------------

TEST_F(BitmapTest, DibStridesFollowTheDepth) {
  // Rows are padded to 32 bits: 33 bits need two words, 8 bytes. Likewise 3 × 24 bits are 9 bytes
  // and become 12, and 5 × 4 bits fit into 4.
  EXPECT_EQ(UDIBitmap::strideFor(33, 1), 8);
  EXPECT_EQ(UDIBitmap::strideFor(3, 24), 12);
  EXPECT_EQ(UDIBitmap::strideFor(5, 4), 4);
  UDibPalette palette(2);
  CmRef<UDIBitmap> mono(new UDIBitmap(UPointCoords{33, 2}, 1, &palette));
  EXPECT_EQ(mono->getStride(), 8);
  EXPECT_EQ(mono->getPaletteColorCount(), 2);
  CmRef<UDIBitmap> nopalette(new UDIBitmap(UPointCoords{4, 4}, 8, nullptr));
  // At 8 bits the pixels are palette indices; without a palette no pixel memory is made, so its
  // rows must not be touched.
  EXPECT_EQ(nopalette->getPixels(), nullptr);
}

TEST_F(BitmapTest, KeysPremultiplyingAndFills) {
  CmRef<UDIBitmap> dib(new UDIBitmap(UPointCoords{2, 1}, 32, nullptr));
  EXPECT_TRUE(dib->hasTransparentColor());
  dib->fill(UColor(0xFF0000u));
  // Blue, green, red, alpha: a fill also makes the pixel opaque.
  const uint8_t red[4] = {0, 0, 255, 255};
  EXPECT_EQ(std::memcmp(dib->getRow(0), red, 4), 0);
  // A grey pixel at (1, 0) keys out; red stays opaque.
  uint8_t* p = dib->getRow(0);
  p[4] = p[5] = p[6] = 0x80;
  dib->setTransparentColor(UColor(0x808080u));
  EXPECT_EQ(p[7], 0);
  // Keying sets the alpha to 0 and premultiplies, which takes the grey itself down to 0 as well.
  EXPECT_EQ(p[4], 0);
  EXPECT_EQ(p[3], 255);
  dib->clearTransparentColor();
  EXPECT_EQ(p[7], 255);
  EXPECT_EQ(p[4], 0);  // premultiplying is not undone

  // At alpha 128 each colour comes to about half, rounded down: 200 gives 100 and 50 gives 25,
  // while the alpha byte stays.
  p[0] = 50, p[1] = 100, p[2] = 200, p[3] = 128;
  dib->premultiply();
  EXPECT_EQ(p[0], 25);
  EXPECT_EQ(p[1], 50);
  EXPECT_EQ(p[2], 100);
  EXPECT_EQ(p[3], 128);
}

TEST_F(BitmapTest, RotationAndSubBitmaps) {
  CmRef<UDIBitmap> source(new UDIBitmap(UPointCoords{4, 2}, 24, nullptr));
  source->getRow(1)[0] = 1;  // marks (0, 1)
  CmRef<UDIBitmap> same(new UDIBitmap(UPointCoords{4, 2}, 24, nullptr));
  ASSERT_TRUE(UDIBitmap::rotate(*same, *source, 0.0f));
  EXPECT_EQ(same->getRow(1)[0], 1);
  // A quarter turn of a 4 × 2 picture into a 2 × 4 one: (0, 1) lands at (1, 0).
  CmRef<UDIBitmap> turned(new UDIBitmap(UPointCoords{2, 4}, 24, nullptr));
  // Two pixels of 24 bits are 6 bytes. The value 7 marks what the rotation leaves unwritten.
  for (int32_t y = 0; y < 4; ++y) std::memset(turned->getRow(y), 7, 6);
  ASSERT_TRUE(UDIBitmap::rotate(*turned, *source, static_cast<float>(M_PI / 2)));
  // Byte 3 is the first byte of the second pixel, which is (1, 0).
  EXPECT_EQ(turned->getRow(0)[3], 1);
  EXPECT_EQ(turned->getRow(3)[0], 7);  // maps outside the source: kept
  // The centres of both pictures coincide, not their corners, so the small source lies in the
  // middle and (0, 0) is outside it.
  CmRef<UDIBitmap> big(new UDIBitmap(UPointCoords{10, 10}, 24, nullptr));
  std::memset(big->getRow(0), 9, 30);
  ASSERT_TRUE(UDIBitmap::rotate(*big, *source, 0.0f));
  EXPECT_EQ(big->getRow(0)[0], 9);  // maps outside the source: kept

  CmRef<UDIBitmap> picture = solidDib(20, 20, 24, 0x00FF00);
  picture->getRow(0)[0] = 0x11;
  // The rectangle is clipped to the picture first: -10 to 5 leaves 0 to 5, a 5 × 5 part that
  // starts at the marked pixel.
  CmRef<UBitmap> part(picture->createSubBitmap(URectCoords{-10, -10, 5, 5}));
  ASSERT_NE(part.get(), nullptr);
  EXPECT_EQ(part->getWidth(), 5);
  EXPECT_EQ(part->getHeight(), 5);
  EXPECT_EQ(static_cast<UDIBitmap*>(part.get())->getRow(0)[0], 0x11);
  EXPECT_EQ(picture->createSubBitmap(URectCoords{30, 30, 40, 40}), nullptr);
}

TEST_F(BitmapTest, AFailedImportDrawsTheMissingFrame) {
  std::vector<uint8_t> junk = {'N', 'O', 'P', 'E'};
  VectorStream stream(junk);
  CmRef<UDIBitmap> missing(new UDIBitmap(stream, 24));
  // A constructor has no result to report failure with, so the state is asked for afterwards.
  EXPECT_TRUE(missing->isMissing());
  DeviceCanvas canvas(8, 8);
  // The frame follows the destination, 1 to 7 with 7 exclusive, so its corners are (1, 1) and (6,
  // 6) whatever the source rectangle says.
  canvas.device->drawBitmap(missing.get(), URectCoords{0, 0, 1, 1}, URectCoords{1, 1, 7, 7}, 4);
  EXPECT_TRUE(canvas.isBlack(1, 1));
  EXPECT_TRUE(canvas.isBlack(6, 6));
  EXPECT_EQ(canvas.rgb(3, 3), 0xFFFFFFu);
}

}  // namespace
}  // namespace graphics_test
