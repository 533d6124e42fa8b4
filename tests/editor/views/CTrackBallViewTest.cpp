// The trackball on the input timeline: the Ctrl reset, a third (a fifth) of the travel, the axis
// locks, the secondary pair, the spring back after drags and wheel turns, the loop that waits for
// Shift, and the bend and second input a position stands for.
#include "editor/views/CTrackBallView.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/editor/views/ViewLayerFixture.h"

namespace {

using namespace view_layer_test;

struct Heard {
  double posX, posY, posX2, posY2;
  bool secondary;
  uint32_t tick;
};

class BallLog : public TrackballListener {
 public:
  // Copies the state at the moment of the notice, since the spring back later hides how far a drag
  // went. The tick places the notice on the input timeline.
  void valueChanged(CTrackBallView* view) override {
    heard.push_back(Heard{view->getPosX(), view->getPosY(), view->getPosX2(), view->getPosY2(),
                          view->isSecondaryActive(), CPaintContext::getTicks()});
  }
  std::vector<Heard> heard;
};

class CTrackBallViewTest : public ViewLayerTest {
 protected:
  // 90 × 90 at (30, 20) of the frame; the centre is (75, 65).
  static constexpr URectCoords kBallRect{30, 20, 120, 110};
  static constexpr int32_t kCentreX = 75;
  static constexpr int32_t kCentreY = 65;
  void SetUp() override {
    ViewLayerTest::SetUp();
    ball = add(new CTrackBallView(kBallRect, &log, 0, nullptr, nullptr));
    ball->setAbsolutePosition(true);
    // Just the horizontal springs back, so a test can read the vertical position after a drag, but
    // must reset it before the next.
    ball->setSpringBackX(true);
    drain();
  }
  // Press at `from`, move to `to` in steps, rest there, release.
  static void gesture(ui::Point from, ui::Point to, hl::Button button = hl::Button::Left) {
    hl::moveTo(from);
    hl::press(button);
    // Six moves of 10 ms and the 20 ms rest put the release 80 ms after the press. The division
    // truncates on the way, but step 6 of 6 lands exactly on the target.
    for (int32_t step = 1; step <= 6; ++step) {
      hl::wait(10);
      hl::moveTo(ui::Point{from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6});
    }
    hl::wait(20);
    hl::release(button);
  }
  // A drag from the centre by (dx, dy), with the keys held around it.
  void dragBy(int32_t dx, int32_t dy, std::initializer_list<uint32_t> keys, hl::Button button = hl::Button::Left) {
    for (uint32_t k : keys) hl::keyDown(k);
    hl::wait(10);
    gesture(onScreen(kCentreX, kCentreY), onScreen(kCentreX + dx, kCentreY + dy), button);
    for (uint32_t k : keys) hl::keyUp(k);
    drain();
  }
  BallLog log;
  CTrackBallView* ball = nullptr;
};

TEST_F(CTrackBallViewTest, ACtrlClickTellsThePositionBeforeResetting) {
  ball->setPosX(0.2);
  ball->setPosY(0.8);
  hl::keyDown(ui::VK_CONTROL);
  // The click lies 20 pixels off the centre on both axes, so ending at 0.5 shows a reset and not a
  // move to the click. The reset itself gives no second notice.
  hl::click(onScreen(kCentreX + 20, kCentreY + 20));
  hl::keyUp(ui::VK_CONTROL);
  drain();
  ASSERT_EQ(log.heard.size(), 1u);
  EXPECT_DOUBLE_EQ(log.heard[0].posX, 0.2);
  EXPECT_DOUBLE_EQ(log.heard[0].posY, 0.8);
  EXPECT_DOUBLE_EQ(ball->getPosX(), 0.5);
  EXPECT_DOUBLE_EQ(ball->getPosY(), 0.5);
  EXPECT_TRUE(ball->isDirty());
}

TEST_F(CTrackBallViewTest, TheBallFollowsAThirdOfTheTravelOrAFifthWithShiftWithinTheEdges) {
  struct Case {
    int32_t dy;
    bool shift;
    double wantY;
  };
  // The ball starts at 45 of 90 pixels. 30 / 3 adds 10 for 55/90, with Shift 30 / 5 adds 6 for
  // 51/90; 300 / 3 would pass the edge and stops at 1.
  const Case cases[] = {
      {30, false, (45 + 10) / 90.0},
      {30, true, (45 + 6) / 90.0},
      {-31, false, (45 - 10) / 90.0},  // truncated toward zero
      {300, false, 1.0},
      {-300, false, 0.0},
  };
  for (const Case& c : cases) {
    log.heard.clear();
    ball->setPosY(0.5);
    if (c.shift)
      dragBy(0, c.dy, {ui::VK_SHIFT});
    else
      dragBy(0, c.dy, {});
    ASSERT_GE(log.heard.size(), 2u) << c.dy;
    EXPECT_DOUBLE_EQ(ball->getPosY(), c.wantY) << c.dy << " shift " << c.shift;
    // The spring back is the last word, horizontal only.
    EXPECT_DOUBLE_EQ(log.heard.back().posX, 0.5);
    EXPECT_DOUBLE_EQ(log.heard.back().posY, c.wantY);
    EXPECT_DOUBLE_EQ(ball->getPosX2(), 0.5);
    EXPECT_DOUBLE_EQ(ball->getPosY2(), 0.5);
  }
}

TEST_F(CTrackBallViewTest, AltHoldsTheVerticalAndShiftAltTheHorizontal) {
  dragBy(30, 30, {ui::VK_MENU});
  ASSERT_GE(log.heard.size(), 2u);
  // The spring back has returned the ball by now, so the furthest point has to be taken from the
  // notices.
  double furthestX = 0.5;
  for (const Heard& h : log.heard) {
    EXPECT_DOUBLE_EQ(h.posY, 0.5);
    furthestX = std::max(furthestX, h.posX);
  }
  EXPECT_DOUBLE_EQ(furthestX, (45 + 10) / 90.0);

  log.heard.clear();
  dragBy(30, 30, {ui::VK_SHIFT, ui::VK_MENU});
  ASSERT_GE(log.heard.size(), 2u);
  for (const Heard& h : log.heard) EXPECT_DOUBLE_EQ(h.posX, 0.5);
  EXPECT_DOUBLE_EQ(ball->getPosY(), (45 + 6) / 90.0);
}

TEST_F(CTrackBallViewTest, TheRightButtonMovesTheSecondaryPair) {
  dragBy(-30, 30, {}, hl::Button::Right);
  ASSERT_GE(log.heard.size(), 2u);
  // The last notice is the spring back's, so the one before it is the drag's. The secondary pair
  // stays where the drag left it, X included: -30 / 3 gives 35/90 and 30 / 3 gives 55/90.
  EXPECT_TRUE(log.heard[log.heard.size() - 2].secondary);
  EXPECT_DOUBLE_EQ(ball->getPosX2(), (45 - 10) / 90.0);
  EXPECT_DOUBLE_EQ(ball->getPosY2(), (45 + 10) / 90.0);
  EXPECT_DOUBLE_EQ(ball->getPosX(), 0.5);
  EXPECT_DOUBLE_EQ(ball->getPosY(), 0.5);
  EXPECT_FALSE(ball->isSecondaryActive());
}

TEST_F(CTrackBallViewTest, TheWheelStepsThenSpringsBackHorizontally) {
  struct Case {
    std::vector<uint32_t> keys;
    // Two positive notches lower the vertical from 0.5 to 0.3, but with Alt raise the horizontal
    // to 0.7. Shift here picks the secondary pair, where in a drag it slows the ball. The deltas
    // are not clamped: -20 notches give 20 although the ball stops at 1.
    int32_t notches;
    double heardX, heardY, heardY2, deltaX, deltaY;
  };
  // From the centre, with the layer's step of 0.1.
  const Case cases[] = {
      {{}, 2, 0.5, 0.3, 0.5, 0.0, -2.0},
      {{ui::VK_MENU}, 2, 0.7, 0.5, 0.5, 2.0, 0.0},
      {{ui::VK_SHIFT}, 1, 0.5, 0.5, 0.4, 0.0, -1.0},
      {{}, -20, 0.5, 1.0, 0.5, 0.0, 20.0},  // clamped at the edge
  };
  for (const Case& c : cases) {
    ball->setPosY(0.5);
    ball->setPosX(0.5);
    log.heard.clear();
    for (uint32_t k : c.keys) hl::keyDown(k);
    hl::moveTo(onScreen(kCentreX, kCentreY));
    hl::wait(10);
    hl::wheel(onScreen(kCentreX, kCentreY), c.notches * ui::WHEEL_DELTA);
    hl::wait(10);
    for (uint32_t k : c.keys) hl::keyUp(k);
    drain();
    // One notice per turn, sent before the horizontal returns to 0.5: with Alt it hears 0.7 while
    // getPosX already reads 0.5 below.
    ASSERT_EQ(log.heard.size(), 1u) << c.notches;
    EXPECT_NEAR(log.heard[0].posX, c.heardX, 1e-6) << c.notches;
    EXPECT_NEAR(log.heard[0].posY, c.heardY, 1e-6) << c.notches;
    EXPECT_NEAR(log.heard[0].posY2, c.heardY2, 1e-6) << c.notches;
    EXPECT_DOUBLE_EQ(ball->getDeltaX(), c.deltaX);
    EXPECT_DOUBLE_EQ(ball->getDeltaY(), c.deltaY);
    EXPECT_DOUBLE_EQ(ball->getPosX(), 0.5);
    EXPECT_NEAR(ball->getPosY(), c.heardY, 1e-6);
    EXPECT_FALSE(ball->isSecondaryActive());
    ball->setPosY2(0.5);
  }
}

TEST_F(CTrackBallViewTest, AReleaseWithShiftStillHeldKeepsTheLoopUntilShiftGoes) {
  hl::keyDown(ui::VK_SHIFT);
  const uint32_t start = CPaintContext::getTicks();
  gesture(onScreen(kCentreX, kCentreY), onScreen(kCentreX, kCentreY + 30));
  // The button went up about 80 ms after start and Shift goes up at about 280, so the bounds of 80
  // and 260 below separate the last move from the spring back.
  hl::wait(200);
  hl::keyUp(ui::VK_SHIFT);
  drain();
  ASSERT_GE(log.heard.size(), 2u);
  const Heard& last = log.heard.back();
  const Heard& beforeLast = log.heard[log.heard.size() - 2];
  // Nothing moved between the release and Shift going up; the spring back came after it.
  EXPECT_DOUBLE_EQ(beforeLast.posY, (45 + 6) / 90.0);
  EXPECT_LE(beforeLast.tick, start + 80);
  EXPECT_GE(last.tick, start + 260);
  EXPECT_DOUBLE_EQ(last.posX, 0.5);
}

// The bend is high * 128 + low: 0.5 is 8192 = 64 * 128 + 0. The top is 16383, 127 in both halves,
// which 1.0 shares with the step just below it.
TEST(CTrackBallBend, ThePositionAsFourteenBitBendAndTheSecondInput) {
  struct Case {
    double posX;
    int32_t low, high;
  };
  for (const Case c : {Case{0.0, 0, 0}, Case{0.5, 0, 64}, Case{1.0, 127, 127}, Case{0.25, 0, 32},
                       Case{1.0 - 1.0 / 16384.0, 127, 127}}) {
    const TrackballBend bend = trackballPitchBend(c.posX);
    EXPECT_EQ(bend.low, c.low) << c.posX;
    EXPECT_EQ(bend.high, c.high) << c.posX;
  }
  struct InputCase {
    double posY;
    int32_t want;
  };
  // Runs against the position: 0 gives 127 and 1 gives 0. The middle, 63.5, is cut to 63.
  for (const InputCase c : {InputCase{0.0, 127}, InputCase{0.5, 63}, InputCase{1.0, 0}})
    EXPECT_EQ(trackballSecondInput(c.posY), c.want) << c.posY;
}

}  // namespace
