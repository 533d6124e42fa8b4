// The bitmap kinds: file, delegated, animated, nine-part, section, film strip and skin bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// A bitmap of a fixed size that records what it is asked to draw ("source -> destination").
class DrawLog : public UBitmap {
 public:
  DrawLog(int32_t w, int32_t h, int* destroyed = nullptr) : UBitmap(w, h), destroyed(destroyed) {}
  ~DrawLog() override {
    // The counter belongs to the test and must outlive the image. It shows when the last reference
    // has gone, which the image itself could no longer report.
    if (destroyed) ++*destroyed;
  }
  int32_t getWidth() override { return size.x; }
  int32_t getHeight() override { return size.y; }
  bool draw(UPhysicalDrawDevice&, const URectCoords& source, const URectCoords& destination, int16_t) override {
    // Only the two rectangles are logged. The device is left untouched and the mode is dropped, so
    // tests on this class check geometry and not pixels.
    draws.push_back(text(source) + " -> " + text(destination));
    return true;
  }
  std::vector<std::string> draws;
  int* destroyed;
};

class BitmapKindsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the schemes and the canvas are made on top of it.
    GraphicsTest::SetUp();
    UScheme::prepareProcessSchemes();
    canvasHolder = std::make_unique<DeviceCanvas>(40, 40);
  }
  void TearDown() override {
    // The canvas goes before the base tears down what it was made on. The handlers are released
    // after every test, also after those that never started one.
    canvasHolder.reset();
    releaseImageHandlers();
    GraphicsTest::TearDown();
  }
  // Made once the headless layer is up.
  std::unique_ptr<DeviceCanvas> canvasHolder;
  DeviceCanvas& canvas() { return *canvasHolder; }
};

TEST_F(BitmapKindsTest, FilmStripFrameGeometry) {
  struct Case {
    int32_t w, h, count;
    bool horizontal;
    int32_t frame;
    int32_t frameW, frameH;
    URectCoords rect;
  };
  // Frames divide the image by whole numbers: 100 / 4 is 25, so frame 3 starts at 75, and 100 / 3
  // is 33, so frame 2 covers 66 to 99. Counts of 0 and -3 both act as one frame that fills the
  // image.
  const std::vector<Case> cases = {
      {100, 20, 4, true, 3, 25, 20, {75, 0, 100, 20}},
      // The last image row belongs to no frame.
      {10, 100, 3, false, 2, 10, 33, {0, 66, 10, 99}},
      {10, 100, 0, false, 0, 10, 100, {0, 0, 10, 100}},
      {10, 100, -3, true, 0, 10, 100, {0, 0, 10, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count));
    CmRef<DrawLog> image(new DrawLog(c.w, c.h));
    CmRef<UFilmStrip> strip(new UFilmStrip(*image, c.count, c.horizontal, 0, 0));
    EXPECT_EQ(strip->getWidth(), c.frameW);
    EXPECT_EQ(strip->getHeight(), c.frameH);
    EXPECT_EQ(text(strip->frameRect(c.frame)), text(c.rect));
    EXPECT_GE(strip->getFrameCount(), 1);
    // The strips were made with an interval of 0, which selects the default.
    EXPECT_EQ(strip->getInterval(), UFilmStrip::kDefaultInterval);
  }
}

TEST_F(BitmapKindsTest, FilmStripDrawsByValueIndexAndCurrentFrame) {
  CmRef<DrawLog> image(new DrawLog(50, 10));
  CmRef<UFilmStrip> strip(new UFilmStrip(*image, 5, true, 40, 2));
  EXPECT_EQ(strip->getInterval(), 40);
  RecordingDrawDevice device;
  // A value from 0 to 1 is scaled by the last frame index, here 4: 0.5 gives frame 2, whose source
  // starts at 20. Values outside the range are held to the ends, so -1 draws frame 0 and 2 draws
  // frame 4.
  for (float v : {0.5f, -1.0f, 2.0f, 0.375f}) strip->drawFrameForValue(device, UPointCoords{5, 6}, v);
  strip->drawFrame(device, UPointCoords{0, 0}, 1);
  EXPECT_EQ(device.calls, (std::vector<std::string>{
                              "drawBitmap 20 0 30 10 -> 5 6 15 16 mode 4", "drawBitmap 0 0 10 10 -> 5 6 15 16 mode 4",
                              "drawBitmap 40 0 50 10 -> 5 6 15 16 mode 4",
                              // 0.375 × 4 = 1.5: halfway selects the higher frame.
                              "drawBitmap 20 0 30 10 -> 5 6 15 16 mode 4", "drawBitmap 10 0 20 10 -> 0 0 10 10 mode 4"}));
  // Drawing by value or by index picks a frame for that call only; the current frame is still the
  // one given to the constructor.
  EXPECT_EQ(strip->getCurrentFrame(), 2);

  // Through draw, the default frame.
  strip->draw(*canvas().device, URectCoords{0, 0, 10, 10}, URectCoords{1, 1, 11, 11}, 4);
  // The source rectangle passed to draw is relative to the current frame. Frame 4 starts at 40, so
  // columns 2 to 5 are read from 42 to 45 of the image.
  strip->selectFrame(4);
  strip->draw(*canvas().device, URectCoords{2, 0, 5, 10}, URectCoords{1, 1, 4, 11}, 4);
  EXPECT_EQ(image->draws, (std::vector<std::string>{"20 0 30 10 -> 1 1 11 11", "42 0 45 10 -> 1 1 4 11"}));
}

// A 24-bit image whose pixel (x, y) is (x, y, 7) as red, green, blue.
CmRef<UDIBitmap> coordinateImage(int32_t w, int32_t h) {
  CmRef<UDIBitmap> dib(new UDIBitmap(UPointCoords{w, h}, 24, nullptr));
  dib->setConstantAlpha(-1);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = dib->getRow(y);
    for (int32_t x = 0; x < w; ++x, p += 3) {
      // The bytes of a 24-bit pixel lie in the order blue, green, red. Each coordinate must fit
      // one byte, so an image wider or taller than 256 would repeat its colours.
      p[0] = 7;
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x);
    }
  }
  // The pixels were written straight into the rows, so the change is announced once, after the
  // last of them.
  dib->sendChange();
  return dib;
}

// The colour that coordinateImage puts at (x, y), in the form the canvas reports: at(110, 60) is
// 0x6E3C07. A pixel read back thus names the image position it came from.
uint32_t at(int32_t x, int32_t y) { return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 7; }

TEST_F(BitmapKindsTest, SectionsShareTheImage) {
  CmRef<UDIBitmap> image = coordinateImage(200, 100);
  CmRef<UBitmapSection> section(new UBitmapSection(*image, URectCoords{100, 50, 140, 90}));
  CmRef<UBitmapSection> other(new UBitmapSection(*image, URectCoords{0, 0, 10, 10}));
  URectCoords bounds;
  EXPECT_EQ(text(section->getBounds(bounds)), "0 0 40 40");
  EXPECT_EQ(section->getWidth(), 40);

  // A part of a section is placed relative to that section: 100 + 10 and 50 + 10 put its corner at
  // (110, 60) of the image, and its last pixel at (119, 69).
  CmRef<UBitmap> part(section->createSubBitmap(URectCoords{10, 10, 20, 20}));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->getWidth(), 10);
  part->draw(*canvas().device, URectCoords{0, 0, 10, 10}, URectCoords{0, 0, 10, 10}, 4);
  EXPECT_EQ(canvas().rgb(0, 0), at(110, 60));
  EXPECT_EQ(canvas().rgb(9, 9), at(119, 69));

  section->draw(*canvas().device, URectCoords{0, 0, 5, 5}, URectCoords{20, 20, 25, 25}, 4);
  EXPECT_EQ(canvas().rgb(20, 20), at(100, 50));
  EXPECT_EQ(canvas().rgb(24, 24), at(104, 54));

  // The colour is stored in the shared image and not in the section, so it also shows through the
  // other section, although their areas do not overlap.
  section->setTransparentColor(UColor(0x00FF00u));
  ASSERT_TRUE(other->hasTransparentColor());
  EXPECT_EQ(other->getTransparentColor()->toRgb(), 0x00FF00u);
  EXPECT_TRUE(image->hasTransparentColor());
}

TEST_F(BitmapKindsTest, KindTests) {
  CmRef<DrawLog> image(new DrawLog(10, 10));
  CmRef<UBitmap> dynamic(new UDynamicBitmap(*image, 0, URectCoords{2, 2, 8, 8}));
  CmRef<UBitmap> animated(new UAnimatedBitmap(*image));
  CmRef<UBitmap> section(new UBitmapSection(*image, URectCoords{0, 0, 5, 5}));
  CmRef<UBitmap> strip(new UFilmStrip(*image, 2, true, 0, 0));
  struct Case {
    UBitmap* bitmap;
    const char* name;
    bool delegated;
  };
  // All four wrap an image, but only the dynamic bitmap and the section are kinds of
  // UDelegatedBitmap. Code that tests for that name will not match an animated bitmap or a film
  // strip.
  for (const Case& c : {Case{dynamic.get(), "UDynamicBitmap", true}, Case{animated.get(), "UAnimatedBitmap", false},
                        Case{section.get(), "UBitmapSection", true}, Case{strip.get(), "UFilmStrip", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.bitmap->getClassName(), c.name);
    EXPECT_TRUE(c.bitmap->isKindOf("UBitmap"));
    EXPECT_TRUE(c.bitmap->isKindOf(c.name));
    EXPECT_EQ(c.bitmap->isKindOf("UDelegatedBitmap"), c.delegated);
  }
}

// An animation with a fixed answer: true claims the drawing, false leaves it to the bitmap. The
// counter shows that it was asked, whichever answer it gave.
class FixedAnimation : public UAnimation {
 public:
  explicit FixedAnimation(bool draws) : UAnimation(nullptr, 100), draws(draws) {}
  bool draw(UDrawDevice&, const URectCoords&, const URectCoords&) override {
    ++calls;
    return draws;
  }
  bool draws;
  int calls = 0;
};

TEST_F(BitmapKindsTest, ClonesAreOfTheirKindAndHoldTheirOwnReferences) {
  int destroyed = 0;
  // Held by a plain pointer, so that the test can give up its own reference below and leave the
  // image to the bitmaps alone.
  auto* image = new DrawLog(30, 30, &destroyed);
  CmRef<FixedAnimation> animation(new FixedAnimation(false));
  std::vector<CmRef<UBitmap>> originals;
  originals.emplace_back(new UDynamicBitmap(*image, 3, URectCoords{10, 10, 20, 20}));
  originals.emplace_back(new UBitmapSection(*image, URectCoords{5, 5, 15, 15}));
  originals.emplace_back(new UFilmStrip(*image, 3, true, 50, 1));
  auto* animated = new UAnimatedBitmap(*image);
  animated->setAnimation(animation.get());
  originals.emplace_back(animated);
  // From here on only the four originals keep the image alive. It must come after all of them are
  // made, or the image could be destroyed while still needed.
  image->release();

  std::vector<CmRef<UBitmap>> clones;
  for (auto& o : originals) {
    clones.emplace_back(static_cast<UBitmap*>(o->clone()));
    EXPECT_STREQ(clones.back()->getClassName(), o->getClassName());
  }
  // If a clone had copied the pointer without taking a reference, the image would be destroyed
  // here and the counter would read 1.
  originals.clear();
  EXPECT_EQ(destroyed, 0);
  // The clones still reach the image and carry the fields over.
  EXPECT_EQ(static_cast<UDynamicBitmap*>(clones[0].get())->getStyle(), 3u);
  EXPECT_EQ(text(static_cast<UBitmapSection*>(clones[1].get())->getSection()), "5 5 15 15");
  auto* strip = static_cast<UFilmStrip*>(clones[2].get());
  EXPECT_EQ(strip->getCurrentFrame(), 1);
  EXPECT_EQ(strip->getInterval(), 50);
  // The clone asks the same animation object as its original did. The answer is false, so this
  // draw also reaches the image's log, which is why the strip's draw is looked up as the last
  // entry below.
  clones[3]->draw(*canvas().device, URectCoords{0, 0, 5, 5}, URectCoords{0, 0, 5, 5}, 4);
  EXPECT_EQ(animation->calls, 1);
  strip->draw(*canvas().device, URectCoords{0, 0, 10, 30}, URectCoords{0, 0, 10, 30}, 4);
  EXPECT_EQ(static_cast<DrawLog&>(strip->getBitmap()).draws.back(), "10 0 20 30 -> 0 0 10 30");
  // With the last holders gone the image is destroyed exactly once, so no reference was leaked or
  // released twice. The strip pointer is dangling after this line.
  clones.clear();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(BitmapKindsTest, AnimatedBitmapLetsItsAnimationDrawFirst) {
  CmRef<DrawLog> image(new DrawLog(10, 10));
  CmRef<UAnimatedBitmap> bitmap(new UAnimatedBitmap(*image));
  const URectCoords r{0, 0, 10, 10};
  bitmap->draw(*canvas().device, r, r, 4);
  CmRef<FixedAnimation> drawing(new FixedAnimation(true)), passing(new FixedAnimation(false));
  bitmap->setAnimation(drawing.get());
  bitmap->draw(*canvas().device, r, r, 4);
  bitmap->setAnimation(passing.get());
  bitmap->draw(*canvas().device, r, r, 4);
  // Three draws, two in the image: the one without an animation and the one whose animation
  // answered false. The animation that answered true took the place of the image.
  EXPECT_EQ(image->draws.size(), 2u);
  EXPECT_EQ(drawing->calls, 1);
  EXPECT_EQ(passing->calls, 1);
  EXPECT_FALSE(bitmap->scaleTo(UPointCoords{5, 5}));
}

// A 30 × 30 image split at 10 and 20.
std::vector<std::string> nineParts(uint32_t style, const URectCoords& destination) {
  CmRef<DrawLog> image(new DrawLog(30, 30));
  CmRef<UDynamicBitmap> bitmap(new UDynamicBitmap(*image, style, URectCoords{10, 10, 20, 20}));
  DeviceCanvas canvas(4, 4);
  bitmap->draw(*canvas.device, URectCoords{0, 0, 30, 30}, destination, 4);
  std::vector<std::string> draws = image->draws;
  // Sorting keeps the order in which the parts are drawn out of the expectations. Repeated tiles
  // stay as separate entries, so their number is still checked.
  std::sort(draws.begin(), draws.end());
  return draws;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The outer rows and columns keep their 10 pixels and the middle takes the rest. At a height of 45
// that leaves 25, filled by tiles of 10, 10 and 5, the last reading only source rows 10 to 15. At
// a width of 40 it leaves 20, two whole tiles. At a height of 20 nothing is left, so the bottom
// row follows the top one directly.
TEST_F(BitmapKindsTest, NinePartLayouts) {
  // At the natural size every part lands in place, unscaled, whatever the style.
  for (uint32_t style : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(nineParts(style, URectCoords{0, 0, 30, 30}),
              sorted({"0 0 10 10 -> 0 0 10 10", "10 0 20 10 -> 10 0 20 10", "20 0 30 10 -> 20 0 30 10",
                      "0 10 10 20 -> 0 10 10 20", "10 10 20 20 -> 10 10 20 20", "20 10 30 20 -> 20 10 30 20",
                      "0 20 10 30 -> 0 20 10 30", "10 20 20 30 -> 10 20 20 30", "20 20 30 30 -> 20 20 30 30"}));
  }
  // "hrepeat" taller: the left and right edges and the centre repeat downward; the last cut.
  EXPECT_EQ(nineParts(1, URectCoords{0, 0, 30, 45}),
            sorted({"0 0 10 10 -> 0 0 10 10", "10 0 20 10 -> 10 0 20 10", "20 0 30 10 -> 20 0 30 10",
                    "0 10 10 20 -> 0 10 10 20", "0 10 10 20 -> 0 20 10 30", "0 10 10 15 -> 0 30 10 35",
                    "10 10 20 20 -> 10 10 20 20", "10 10 20 20 -> 10 20 20 30", "10 10 20 15 -> 10 30 20 35",
                    "20 10 30 20 -> 20 10 30 20", "20 10 30 20 -> 20 20 30 30", "20 10 30 15 -> 20 30 30 35",
                    "0 20 10 30 -> 0 35 10 45", "10 20 20 30 -> 10 35 20 45", "20 20 30 30 -> 20 35 30 45"}));
  // "vrepeat" wider: the top and bottom edges and the centre repeat across.
  EXPECT_EQ(nineParts(2, URectCoords{0, 0, 40, 30}),
            sorted({"0 0 10 10 -> 0 0 10 10", "10 0 20 10 -> 10 0 20 10", "10 0 20 10 -> 20 0 30 10",
                    "20 0 30 10 -> 30 0 40 10", "0 10 10 20 -> 0 10 10 20", "10 10 20 20 -> 10 10 20 20",
                    "10 10 20 20 -> 20 10 30 20", "20 10 30 20 -> 30 10 40 20", "0 20 10 30 -> 0 20 10 30",
                    "10 20 20 30 -> 10 20 20 30", "10 20 20 30 -> 20 20 30 30", "20 20 30 30 -> 30 20 40 30"}));
  // Without a flag the edges and centre stretch; a destination no taller than the outer rows
  // draws no middle row.
  EXPECT_EQ(nineParts(0, URectCoords{0, 0, 40, 20}),
            sorted({"0 0 10 10 -> 0 0 10 10", "10 0 20 10 -> 10 0 30 10", "20 0 30 10 -> 30 0 40 10",
                    "0 20 10 30 -> 0 10 10 20", "10 20 20 30 -> 10 10 30 20", "20 20 30 30 -> 30 10 40 20"}));
}

TEST_F(BitmapKindsTest, NinePartSourceWindowStartsInsideATile) {
  CmRef<DrawLog> image(new DrawLog(30, 30));
  CmRef<UDynamicBitmap> bitmap(new UDynamicBitmap(*image, 2, URectCoords{10, 10, 20, 20}));
  // The middle spans 10 to 30 and starts 4 pixels into its tile, so it is filled by 6 pixels from
  // 14, a whole tile of 10, then the first 4 of the next. The left column lies outside the source
  // window and draws nothing, yet its 10 pixels of destination stay reserved.
  bitmap->draw(*canvas().device, URectCoords{14, 0, 30, 10}, URectCoords{0, 0, 40, 10}, 4);
  EXPECT_EQ(sorted(image->draws), sorted({"14 0 20 10 -> 10 0 16 10", "10 0 20 10 -> 16 0 26 10",
                                          "10 0 14 10 -> 26 0 30 10", "20 0 30 10 -> 30 0 40 10"}));
}

TEST_F(BitmapKindsTest, SkinBitmapFollowsTheDescription) {
  CmRef<DrawLog> knob(new DrawLog(12, 8));
  // Made at start-up, before any skin exists.
  CmRef<USkinBitmap> bitmap(new USkinBitmap("knob"));
  const URectCoords r{0, 0, 12, 8};
  EXPECT_FALSE(bitmap->isValid());
  EXPECT_FALSE(bitmap->draw(*canvas().device, r, r, 4));
  EXPECT_EQ(bitmap->getWidth(), 0);
  // Starts as a rectangle that is not empty, so the check proves that getBounds wrote to it.
  URectCoords bounds{1, 1, 2, 2};
  EXPECT_TRUE(bitmap->getBounds(bounds).isEmpty());
  // Without a resolved bitmap there is nowhere to keep the colour, so the call has no effect.
  bitmap->setTransparentColor(UColor(0x00FF00u));
  EXPECT_FALSE(bitmap->hasTransparentColor());
  {
    SkinStub skin;
    skin.bitmaps["knob"] = knob.get();
    // Filling the table is not enough; the bitmap looks its name up again on this notice. The same
    // holds below, where the entry is removed.
    ISkinLookup::notifyDescriptionChanged();
    EXPECT_TRUE(bitmap->isValid());
    EXPECT_EQ(bitmap->getWidth(), 12);
    EXPECT_TRUE(bitmap->draw(*canvas().device, r, r, 4));
    EXPECT_EQ(knob->draws, std::vector<std::string>{"0 0 12 8 -> 0 0 12 8"});
    // The copy takes over the name as well as the resolved bitmap, and it hears later notices
    // itself: after the entry is removed both turn invalid.
    CmRef<USkinBitmap> copy(static_cast<USkinBitmap*>(bitmap->clone()));
    EXPECT_EQ(copy->getResolved(), knob.get());
    EXPECT_EQ(copy->getName(), "knob");
    skin.bitmaps.clear();
    ISkinLookup::notifyDescriptionChanged();
    EXPECT_FALSE(bitmap->isValid());
    EXPECT_FALSE(copy->isValid());
  }
}

TEST_F(BitmapKindsTest, FileBitmapLoadsThroughTheRegistry) {
  // The handler has to be registered before the first file bitmap is made, as the loading goes
  // through it.
  GDIGraphicHandler::startUp();
  FNPath png((std::string(VARNIX_TEST_DATA) + "/images/rgba_partial.png").c_str(), FPath::kFile);
  CmRef<UBitmapFile> loaded(new UBitmapFile(png));
  EXPECT_TRUE(loaded->peekHandle());
  EXPECT_EQ(loaded->getWidth(), 5);
  EXPECT_EQ(loaded->getHeight(), 3);

  FNPath missing((std::string(VARNIX_TEST_DATA) + "/images/none.png").c_str(), FPath::kFile);
  CmRef<UBitmapFile> absent(new UBitmapFile(missing));
  EXPECT_FALSE(absent->getHandle());
  // Asked a second time on purpose: a failed load must give the same empty answer again.
  EXPECT_FALSE(absent->getHandle());
  EXPECT_EQ(absent->getWidth(), 0);
  // Frames the destination as every bitmap without pixels does.
  absent->draw(*canvas().device, URectCoords{0, 0, 4, 4}, URectCoords{0, 0, 4, 4}, 4);
  // The frame is one pixel wide: the corner is black and the pixel just inside it keeps the white
  // of the canvas.
  EXPECT_TRUE(canvas().isBlack(0, 0));
  EXPECT_EQ(canvas().rgb(1, 1), 0xFFFFFFu);
}

}  // namespace
}  // namespace graphics_test

namespace graphics_test {
namespace {

// What the animations draw in the bitmap's place, without their timers.
TEST_F(BitmapKindsTest, AnimationsDrawInTheBitmapsPlace) {
  CmRef<UBitmap> image(new UBitmap(40, 10));
  CmRef<UFilmStrip> strip(new UFilmStrip(*image, 4, true, 50, 2));
  // The animation begins at the strip's current frame, here 2, and not at the first one.
  UFilmStripAnimation frames(nullptr, *strip);
  EXPECT_EQ(frames.getFrame(), 2);
  RecordingDrawDevice device;
  // The frame is centred in the destination.
  ASSERT_TRUE(frames.draw(device, URectCoords{0, 0, 10, 10}, URectCoords{100, 50, 130, 70}));
  // The source is frame 2 of the strip, from 20 to 30, and not the rectangle passed in. A 10 by 10
  // frame in a destination of 30 by 20 leaves margins of 10 and 5, hence the corner at (110, 55).
  EXPECT_EQ(device.calls, (std::vector<std::string>{"drawBitmap 20 0 30 10 -> 110 55 120 65 mode 4"}));

  // A turn of 0 shows the delegate's own pixels, opaque also when they come without alpha.
  CmRef<UDIBitmap> knob = solidDib(8, 8, 24, 0x3060C0u);
  CmRef<UAnimatedBitmap> animated(new UAnimatedBitmap(*knob));
  CmRef<UAnimation> spin(createAnimation("rotate", nullptr, animated.get()));
  ASSERT_NE(spin.get(), nullptr);
  DeviceCanvas canvas(20, 20);
  ASSERT_TRUE(spin->draw(*canvas.device, URectCoords{0, 0, 8, 8}, URectCoords{4, 4, 12, 12}));
  EXPECT_EQ(canvas.rgb(4, 4), 0x3060C0u);
  // The right and bottom edges are exclusive: 11 is the last pixel drawn, and 12 must still be the
  // white background.
  EXPECT_EQ(canvas.rgb(11, 11), 0x3060C0u);
  EXPECT_EQ(canvas.rgb(12, 12), 0xFFFFFFu);
}

}  // namespace
}  // namespace graphics_test
