// Sprites over a striped canvas: what each move restores (the recorded blits), how often the
// image is drawn, and that the canvas reads back unchanged once the sprite is hidden, which
// proves every capture took the right pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/USprite.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/FakeDrawTarget.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// An offscreen on a bitmap that also records its bitmap blits as the recording device does.
class RecordingOffscreen final : public UOffscreen {
 public:
  explicit RecordingOffscreen(UBitmap& bitmap) : UOffscreen(bitmap) {}
  void drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode) override {
    blits.push_back(text(source) + " -> " + text(destination) + " mode " + std::to_string(mode));
    UOffscreen::drawBitmap(bitmap, source, destination, mode);
  }
  std::vector<std::string> blits;
};

constexpr int32_t kWidth = 64, kHeight = 40;
constexpr uint32_t kImage = 0xFF0000u;

class SpriteTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    makeCanvas();
  }
  void TearDown() override {
    device = CmRef<RecordingOffscreen>();
    canvas = CmRef<UBitmap>();
    GraphicsTest::TearDown();
  }
  // A fresh striped canvas; the old device goes before its bitmap.
  void makeCanvas() {
    device = CmRef<RecordingOffscreen>();
    canvas = CmRef<UBitmap>(new UBitmap(kWidth, kHeight));
    canvas->getHandle();
    device = CmRef<RecordingOffscreen>(new RecordingOffscreen(*canvas));
    // Every pixel its own colour, so a pixel put back in the wrong place shows.
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        device->setBrush(UBrush(UColor(background(x, y))));
        device->fillRect(URectCoords{x, y, x + 1, y + 1});
      }
    target.device = device.get();
  }
  static uint32_t background(int32_t x, int32_t y) { return 0x000000u | static_cast<uint32_t>(x * 4) << 8 | static_cast<uint32_t>(y * 6); }
  uint32_t rgb(int32_t x, int32_t y) const {
    plat::ui::Image image;
    plat::ui::imageFromBitmap(canvas->peekHandle(), image, false);
    return image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFFu;
  }
  // Pixels that differ from the background, each "x,y".
  std::vector<std::string> changed() const {
    plat::ui::Image image;
    plat::ui::imageFromBitmap(canvas->peekHandle(), image, false);
    std::vector<std::string> out;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if ((image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFFu) != background(x, y))
          out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
  }
  CmRef<USprite> sprite(int32_t flags) {
    // Rectangle (10, 10, 20, 20) held at its top-left corner.
    return CmRef<USprite>(new USprite(
        nullptr, URectCoords{10, 10, 20, 20}, flags,
        [this](UDrawDevice& d, USprite& s) {
          ++draws;
          d.setBrush(UBrush(UColor(kImage)));
          d.fillRect(s.getRect());
        },
        UPointCoords{10, 10}));
  }

  CmRef<UBitmap> canvas;
  CmRef<RecordingOffscreen> device;
  FakeDrawTarget target;
  int32_t draws = 0;
  const URectCoords everywhere{0, 0, kWidth, kHeight};
};

TEST_F(SpriteTest, ShowHideAndPlainMoves) {
  CmRef<USprite> s = sprite(0);
  UDrawPort port(target);
  EXPECT_EQ(s->getHotSpot().x, 0);
  EXPECT_FALSE(s->isShown());

  // Hiding a sprite that is not shown draws nothing.
  s->hide(port);
  EXPECT_TRUE(device->blits.empty());

  s->show(port, everywhere);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(rgb(10, 10), kImage);
  EXPECT_EQ(rgb(19, 19), kImage);
  EXPECT_EQ(rgb(20, 20), background(20, 20));

  // The current position changes nothing.
  s->moveTo(port, s->getPosition());
  EXPECT_TRUE(device->blits.empty());
  EXPECT_EQ(draws, 1);

  // Farther than its size: hidden at the old place, shown at the new one.
  s->moveTo(port, UPointCoords{40, 20});
  EXPECT_EQ(device->blits, (std::vector<std::string>{"0 0 10 10 -> 10 10 20 20 mode 4"}));
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(s->getRect().left, 40);
  EXPECT_EQ(rgb(45, 25), kImage);
  EXPECT_EQ(rgb(15, 15), background(15, 15));

  s->hide(port);
  EXPECT_FALSE(s->isShown());
  EXPECT_TRUE(changed().empty());
}

TEST_F(SpriteTest, FlickerFreeMovesRestoreOnlyWhatTheyLeave) {
  struct Case {
    UPointCoords to;
    std::vector<std::string> restored;
  };
  const std::vector<Case> cases = {
      {{13, 10}, {"0 0 3 10 -> 10 10 13 20 mode 4"}},
      {{7, 10}, {"7 0 10 10 -> 17 10 20 20 mode 4"}},
      // Diagonally: a strip across the full width, then the rest of the rows at the side.
      {{12, 14}, {"0 0 10 4 -> 10 10 20 14 mode 4", "0 4 2 10 -> 10 14 12 20 mode 4"}},
      // Touching edges still count as overlapping: one whole strip, no hide.
      {{20, 10}, {"0 0 10 10 -> 10 10 20 20 mode 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.to));
    makeCanvas();
    CmRef<USprite> s = sprite(USprite::kFlickerFree);
    ASSERT_NE(s->getMoveBuffer(), nullptr);
    UDrawPort port(target);
    s->show(port, everywhere);
    device->blits.clear();
    draws = 0;
    s->moveTo(port, c.to);
    EXPECT_EQ(device->blits, c.restored);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(s->getRect().left, c.to.x);
    EXPECT_EQ(s->getRect().top, c.to.y);
    EXPECT_EQ(rgb(c.to.x, c.to.y), kImage);
    // A second step reuses the exchanged buffers; hiding then leaves the canvas untouched.
    s->moveTo(port, UPointCoords{c.to.x + 1, c.to.y + 1});
    s->hide(port);
    EXPECT_TRUE(changed().empty());
  }
}

TEST_F(SpriteTest, ClippedShowsAndHiddenMoves) {
  CmRef<USprite> s = sprite(USprite::kFlickerFree);
  UDrawPort port(target);
  // A clip that misses the sprite saves and draws nothing, but it counts as shown.
  s->show(port, URectCoords{40, 0, 60, 5});
  EXPECT_TRUE(s->isShown());
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(changed().empty());
  // Hiding it then puts back nothing: nothing was saved.
  s->hide(port);
  EXPECT_TRUE(device->blits.empty());
  EXPECT_TRUE(changed().empty());

  // Shown in part, it saves and restores that part only, and a move hides and shows it whole.
  s = sprite(USprite::kFlickerFree);
  s->show(port, URectCoords{0, 0, 15, 40});
  EXPECT_EQ(rgb(14, 10), kImage);
  EXPECT_EQ(rgb(15, 10), background(15, 10));
  s->moveTo(port, UPointCoords{12, 10});
  EXPECT_EQ(device->blits, (std::vector<std::string>{"0 0 5 10 -> 10 10 15 20 mode 4"}));
  EXPECT_EQ(rgb(21, 19), kImage);
  s->hide(port);
  EXPECT_TRUE(changed().empty());
  device->blits.clear();
  draws = 0;

  // Moved while hidden, a sprite only changes place, and shows at the new place only.
  s = sprite(USprite::kFlickerFree);
  s->moveTo(port, UPointCoords{13, 10});
  s->moveTo(port, UPointCoords{30, 20});
  EXPECT_TRUE(device->blits.empty());
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(s->getRect().left, 30);
  s->show(port, everywhere);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(rgb(30, 20), kImage);
  EXPECT_EQ(rgb(12, 12), background(12, 12));
  s->hide(port);
  EXPECT_TRUE(changed().empty());

  // A clone has buffers of its own.
  CmRef<USprite> copy(static_cast<USprite*>(s->clone()));
  EXPECT_NE(copy->getSaveBuffer(), s->getSaveBuffer());
  EXPECT_EQ(copy->getRect().left, 30);
}

}  // namespace
}  // namespace graphics_test
