// The crossfade editor view on the input timeline: bending a fade (its limits, the Shift span,
// the Ctrl reset), dragging points (push, fixed ends, the axis locks and fine mode), the value
// labels the listener sees, and its picture with both fades bent.
#include "editor/views/XFadeEditorView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/model/XFadeEnvelope.h"
#include "platform/ui/Headless.h"
#include "tests/editor/views/ViewLayerFixture.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace view_layer_test;

class LabelLog : public XFadeEditorListener {
 public:
  void valueChanged(XFadeEditorView* view) override {
    char text[32];
    view->valueLabel(text, sizeof text);
    labels.emplace_back(text);
  }
  std::vector<std::string> labels;
};

void shape(XFadeEnvelope& e, std::initializer_list<int> xs, std::initializer_list<int> ys, float in = 0, float out = 0) {
  int32_t i = 0;
  for (int x : xs) e.x[i++] = static_cast<uint8_t>(x);
  i = 0;
  for (int y : ys) e.y[i++] = static_cast<uint16_t>(y);
  e.curveIn = in;
  e.curveOut = out;
}

class XFadeEditorViewTest : public ViewLayerTest {
 protected:
  // 260 × 140 at (20, 20) of the frame: the inner rectangle is (5, 5)-(255, 122) locally.
  static constexpr URectCoords kViewRect{20, 20, 280, 160};
  static constexpr int32_t kInnerLeft = 5;
  static constexpr int32_t kInnerTop = 5;
  static constexpr int32_t kInnerWidth = 250;
  static constexpr int32_t kInnerHeight = 117;

  void make(int32_t flags) {
    view = add(new XFadeEditorView(kViewRect, &log, 0, &envelope, flags));
    drain();
  }
  // Press at `from` (frame coordinates), move by (dx, dy) in steps, rest, release; the keys are
  // held around it.
  void drag(UPointCoords from, int32_t dx, int32_t dy, std::initializer_list<uint32_t> keys = {}) {
    for (uint32_t k : keys) hl::keyDown(k);
    hl::wait(10);
    const ui::Point start = onScreen(from.x, from.y);
    hl::moveTo(start);
    hl::press();
    for (int32_t step = 1; step <= 6; ++step) {
      hl::wait(10);
      hl::moveTo(ui::Point{start.x + dx * step / 6, start.y + dy * step / 6});
    }
    hl::wait(20);
    hl::release();
    for (uint32_t k : keys) hl::keyUp(k);
    drain();
  }
  // A point between the handles of the fade that starts at point `first`, level with the inner middle.
  UPointCoords betweenHandles(int32_t first) const {
    return UPointCoords{(view->pointPosition(first).x + view->pointPosition(first + 1).x) / 2,
                        kViewRect.top + kInnerTop + kInnerHeight / 2};
  }
  // What a handle centre at local x (y) stands for.
  static int32_t positionAt(double localX) { return static_cast<int32_t>((localX - kInnerLeft) / kInnerWidth * 127.0); }
  static int32_t levelAt(double localY) {
    return static_cast<int32_t>((1.0 - (localY - kInnerTop) / kInnerHeight) * 65535.0);
  }
  int32_t localX(int32_t point) const { return view->pointPosition(point).x - kViewRect.left; }
  int32_t localY(int32_t point) const { return view->pointPosition(point).y - kViewRect.top; }

  XFadeEnvelope envelope;
  LabelLog log;
  XFadeEditorView* view = nullptr;
};

TEST_F(XFadeEditorViewTest, BendingAFadeFollowsHalfTheTravelOverHalfTheHeightWithinOneEitherWay) {
  shape(envelope, {0, 60, 80, 127}, {0, 65535, 65535, 0});
  make(0);
  struct Case {
    int32_t dx, dy;
    bool shift;
    float want;
    const char* label;
  };
  // On the rising fade-in right and down bend one way; the span is 70 pixels, 140 with Shift.
  const Case cases[] = {
      {35, 0, false, 0.25f, "2.5"},   {0, 35, false, 0.25f, "2.5"},  {70, 0, true, 0.25f, "2.5"},
      {150, 60, false, 1.0f, "10"},   {-60, -50, false, -0.7857143f, "-7.9"},
      {-60, -70, false, -0.9285714f, "-9.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    envelope.curveIn = 0.0f;
    log.labels.clear();
    if (c.shift)
      drag(betweenHandles(0), c.dx, c.dy, {ui::VK_SHIFT});
    else
      drag(betweenHandles(0), c.dx, c.dy);
    EXPECT_NEAR(envelope.curveIn, c.want, 1e-6);
    ASSERT_FALSE(log.labels.empty());
    EXPECT_EQ(log.labels.back(), c.label);
    EXPECT_EQ(view->getHoveredFade(), -1);
    EXPECT_EQ(envelope.curveOut, 0.0f);
  }
  // Past one it stays at one, and the falling fade-out bends the other way round.
  envelope.curveIn = 0.9f;
  drag(betweenHandles(0), 100, 100);
  EXPECT_EQ(envelope.curveIn, 1.0f);
  drag(betweenHandles(2), 35, 0);
  EXPECT_NEAR(envelope.curveOut, 0.25f, 1e-6);
  drag(betweenHandles(2), 0, 35);
  EXPECT_NEAR(envelope.curveOut, 0.0f, 1e-6);
  drag(betweenHandles(2), -80, 100);
  EXPECT_EQ(envelope.curveOut, -1.0f);
  EXPECT_EQ(log.labels.back(), "-10");
}

TEST_F(XFadeEditorViewTest, ACtrlClickOnAFadeStraightensIt) {
  shape(envelope, {0, 60, 80, 127}, {0, 65535, 65535, 0}, 0.4f, 0.6f);
  make(0);
  hl::keyDown(ui::VK_CONTROL);
  const UPointCoords fadeOut = betweenHandles(2);
  hl::click(onScreen(fadeOut.x, fadeOut.y));
  hl::keyUp(ui::VK_CONTROL);
  drain();
  EXPECT_EQ(envelope.curveOut, 0.0f);
  EXPECT_EQ(envelope.curveIn, 0.4f);
  EXPECT_EQ(log.labels.size(), 1u);
  // A press on the plateau, between two points that are no fade, changes nothing.
  const UPointCoords plateau = betweenHandles(1);
  hl::click(onScreen(plateau.x, plateau.y));
  drain();
  EXPECT_EQ(log.labels.size(), 1u);
}

TEST_F(XFadeEditorViewTest, DraggingAPointPushesItsNeighboursAndTellsItsLevelAndPosition) {
  shape(envelope, {0, 60, 80, 127}, {0, 65535, 65535, 0});
  make(0);
  const int32_t x = localX(1);
  const int32_t y = localY(1);
  drag(view->pointPosition(1), 60, 30);
  const int32_t position = positionAt(x + 60);
  const int32_t level = levelAt(y + 30);
  ASSERT_GT(position, 80);
  EXPECT_EQ(envelope.x[1], position);
  EXPECT_EQ(envelope.x[2], position);  // pushed along
  EXPECT_EQ(envelope.y[1], level);
  EXPECT_EQ(envelope.y[2], level);  // the plateau keeps one level
  EXPECT_EQ(envelope.x[3], 127);
  char want[32];
  std::snprintf(want, sizeof want, "%d - %d", level >> 9, position);
  ASSERT_FALSE(log.labels.empty());
  EXPECT_EQ(log.labels.back(), want);
  EXPECT_EQ(view->getDraggedPoint(), -1);
  EXPECT_EQ(view->getHighlightedPoint(), 1);
}

TEST_F(XFadeEditorViewTest, WithFixedEndsTheEndPointsOnlyChangeTheirLevels) {
  shape(envelope, {0, 40, 100, 127}, {0, 65535, 65535, 0});
  make(XFadeEditorView::kFixedEnds);
  const int32_t y = localY(0);
  drag(view->pointPosition(0), 40, 0);  // sideways: nothing moves
  EXPECT_EQ(envelope.x[0], 0);
  EXPECT_EQ(envelope.y[0], 0);
  drag(view->pointPosition(0), 30, -20);
  EXPECT_EQ(envelope.x[0], 0);
  EXPECT_EQ(envelope.y[0], levelAt(y - 20));
  drag(view->pointPosition(3), -50, -10);
  EXPECT_EQ(envelope.x[3], 127);
  EXPECT_GT(envelope.y[3], 0);
  // The points between the ends still move.
  const int32_t x1 = localX(1);
  drag(view->pointPosition(1), 20, 0);
  EXPECT_EQ(envelope.x[1], positionAt(x1 + 20));
}

TEST_F(XFadeEditorViewTest, CtrlAndAltLockAnAxisAndShiftCountsAFifth) {
  struct Case {
    std::vector<uint32_t> keys;
    double shareX, shareY;
  };
  const Case cases[] = {
      {{}, 1.0, 1.0},
      {{ui::VK_CONTROL}, 1.0, 0.0},
      {{ui::VK_MENU}, 0.0, 1.0},
      {{ui::VK_SHIFT}, 0.2, 0.2},
      {{ui::VK_CONTROL, ui::VK_SHIFT}, 0.2, 0.0},
      {{ui::VK_MENU, ui::VK_SHIFT}, 0.0, 0.2},
  };
  shape(envelope, {0, 30, 110, 127}, {0, 40000, 40000, 0});
  make(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    shape(envelope, {0, 30, 110, 127}, {0, 40000, 40000, 0});
    const int32_t x = localX(1);
    const int32_t y = localY(1);
    for (uint32_t k : c.keys) hl::keyDown(k);
    drag(view->pointPosition(1), 40, 30);
    for (uint32_t k : c.keys) hl::keyUp(k);
    drain();
    EXPECT_EQ(envelope.x[1], c.shareX > 0 ? positionAt(x + 40 * c.shareX) : 30);
    EXPECT_EQ(envelope.y[1], c.shareY > 0 ? levelAt(y + 30 * c.shareY) : 40000);
  }
}

TEST_F(XFadeEditorViewTest, AReadOnlyViewTakesNoPresses) {
  shape(envelope, {0, 60, 80, 127}, {0, 65535, 65535, 0});
  make(XFadeEditorView::kReadOnly);
  drag(view->pointPosition(1), 30, 30);
  drag(betweenHandles(0), 30, 0);
  EXPECT_TRUE(log.labels.empty());
  EXPECT_EQ(envelope.x[1], 60);
  EXPECT_EQ(envelope.curveIn, 0.0f);
}

class XFadeEditorViewPicture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless)); }
  void TearDown() override { plat::ui::shutdown(); }
};

TEST_F(XFadeEditorViewPicture, BothFadesBent) {
  XFadeEnvelope envelope;
  shape(envelope, {10, 50, 80, 120}, {6000, 60000, 60000, 9000}, 0.5f, -0.4f);
  const plat::ui::Surface drawn =
      drawn_view::drawn(new XFadeEditorView(URectCoords{0, 0, 260, 140}, nullptr, 0, &envelope, 0), 0xFFFFFF);
  EXPECT_TRUE(ui_test::matchesGolden(drawn, "xfade_editor/both_fades_bent", 0, 0.0));
}

}  // namespace
