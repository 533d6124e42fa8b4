// The cross-hair cursor: its bands and what a move repaints, its drawing on the headless layer,
// and the golden of the cross-hair over a viewer during a size gesture.
#include "framework/editing/UCrossHairCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/framework/editing/ToolTestSupport.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace tool_test;

// Checks the geometry, repainting and drawing of a cross-hair cursor over a viewer. The look lives
// in one shared settings object, so the fixture copies it before a test and puts it back
// afterwards; otherwise a changed width or colour would carry over into the next test. The first
// tests drive a cursor directly and read the rectangles the viewer was asked to invalidate. The
// later ones go through the viewer or a tool and read pixels of a captured window, draining first
// so that the painting has happened.
class UCrossHairCursorTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    saved = UCrossHairCursor::settings();
  }
  void TearDown() override {
    UCrossHairCursor::settings() = saved;
    ToolWindowTest::TearDown();
  }
  // The rectangle has to match exactly: a larger union or a clipped piece of it counts as not
  // invalidated.
  bool wasInvalidated(const URectCoords& rect) const {
    return std::find(viewer->invalidated.begin(), viewer->invalidated.end(), rect) != viewer->invalidated.end();
  }
  // The window's pixels in the viewer's coordinates.
  uint32_t pixel(const ui::Surface& shot, int32_t x, int32_t y) const {
    UPointCoords p{x, y};
    viewer->localToWindow(p);
    return shot.rgbAt(p.x, p.y) & 0xFFFFFF;
  }
  UCrossHairCursor::Settings saved;
};

TEST_F(UCrossHairCursorTest, WidthTwoFillsThreePixelsAndInvalidatesSix) {
  UCrossHairCursor cursor(viewer, false);
  UCrossHairCursor::settings().maskWidth = 2;
  cursor.applyPreferences();
  cursor.moveTo({100, 80});
  URectCoords horizontal, vertical;
  { UCrossHairLines l; cursor.getLineRects(l); horizontal = l.horizontal; vertical = l.vertical; }
  // With the point at (100, 80) and a mask width of 2 the vertical rectangle runs from 100 - 2 to
  // 100 + 4, six pixels across and as tall as the viewer; the horizontal one runs from 80 - 2 to
  // 80 + 4.
  EXPECT_EQ(vertical, (URectCoords{98, 0, 104, 200}));
  EXPECT_EQ(horizontal, (URectCoords{0, 78, 300, 84}));
  viewer->invalidated.clear();
  EXPECT_EQ(cursor.show(), 0);
  EXPECT_EQ(cursor.show(), 1);
  EXPECT_TRUE(wasInvalidated(vertical));
  EXPECT_TRUE(wasInvalidated(horizontal));
}

TEST_F(UCrossHairCursorTest, AHorizontalMoveLeavesTheHorizontalBandAndADiagonalOneRepaintsBoth) {
  UCrossHairCursor cursor(viewer, false);
  cursor.applyPreferences();
  cursor.moveTo({100, 80});
  cursor.show();
  viewer->invalidated.clear();
  // x goes from 100 to 120, so the vertical band must be erased at 98 and drawn at 118, while y
  // stays 80 and leaves the horizontal band's pixels as they are.
  cursor.moveTo({120, 80});
  EXPECT_TRUE(wasInvalidated(URectCoords{98, 0, 104, 200}));
  EXPECT_TRUE(wasInvalidated(URectCoords{118, 0, 124, 200}));
  EXPECT_FALSE(wasInvalidated(URectCoords{0, 78, 300, 84}));
  viewer->invalidated.clear();
  cursor.moveTo({130, 90});
  EXPECT_TRUE(wasInvalidated(URectCoords{0, 78, 300, 84}));
  EXPECT_TRUE(wasInvalidated(URectCoords{0, 88, 300, 94}));
  EXPECT_TRUE(wasInvalidated(URectCoords{128, 0, 134, 200}));
  viewer->invalidated.clear();
  cursor.moveTo({130, 90});  // unchanged: nothing
  EXPECT_TRUE(viewer->invalidated.empty());
}

TEST_F(UCrossHairCursorTest, TheCursorDrawsItsBandsAndLinesAndAVerticalOnlyOneNoHorizontalLine) {
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 2, 0xFF0000, 0x0000FF, 0};
  struct Case {
    bool verticalOnly;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.verticalOnly);
    viewer->showCrossHair({100, 80}, nullptr, c.verticalOnly, true);
    drain();
    const ui::Surface shot = hl::capture(window->getHandle());
    EXPECT_EQ(pixel(shot, 100, 30), 0x0000FFu);  // the vertical line
    EXPECT_EQ(pixel(shot, 99, 30), 0xFF0000u);   // its band: x - 1 ... x + 1
    EXPECT_EQ(pixel(shot, 101, 30), 0xFF0000u);
    // Three pixels are coloured though six are invalidated, so 98 and 102 lie inside the
    // invalidated rectangle and still show the white background.
    EXPECT_EQ(pixel(shot, 98, 30), 0xFFFFFFu);
    EXPECT_EQ(pixel(shot, 102, 30), 0xFFFFFFu);
    EXPECT_EQ(pixel(shot, 200, 80), c.verticalOnly ? 0xFFFFFFu : 0x0000FFu);
    EXPECT_EQ(pixel(shot, 200, 79), c.verticalOnly ? 0xFFFFFFu : 0xFF0000u);
    viewer->hideCrossHair(true);
    drain();
    EXPECT_EQ(pixel(hl::capture(window->getHandle()), 100, 30), 0xFFFFFFu);
  }
}

TEST_F(UCrossHairCursorTest, TheCrossHairFollowsASizeGesture) {
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 2, 0xAAFFAA, 0x000000, 2};
  viewer->addBox("a", URectCoords{40, 40, 120, 70});
  viewer->addBox("b", URectCoords{60, 110, 200, 150});
  ui::Surface during;
  bool captured = false;
  std::vector<bool> shown;
  class CaptureTool : public GSizeTool {
   public:
    using GSizeTool::GSizeTool;
    std::function<void(GManipulator&)> onMove;
    GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override {
      GManipulator* made = GSizeTool::createManipulator(target, where);
      // The watch copies onMove at this moment, so onMove has to be set before the gesture's press
      // makes the manipulator. Without a manipulator there is nothing to hook.
      if (made) made->addHook(new Watch(onMove));
      return made;
    }
    class Watch : public GManipulationHook {
     public:
      explicit Watch(std::function<void(GManipulator&)> f) : f(std::move(f)) {}
      void manipulated(GManipulator& m, const UPointCoords&) override { f(m); }
      std::function<void(GManipulator&)> f;
    };
  };
  auto* tool = new CaptureTool(nullptr, GSizeManipulator::kRight);
  tool->onMove = [&](GManipulator& m) {
    shown.push_back(viewer->getCrossHair() != nullptr);
    if (m.getPhase() == GManipulator::kMove && !captured) {
      UPointCoords at;
      if (viewer->getCrossHairPoint(at) && at.x == 160) {
        // The pending repaint has to run here, inside the hook: once the gesture has ended the
        // cross-hair is hidden and can't be captured any more.
        drain();
        during = hl::capture(window->getHandle());
        captured = true;
      }
    }
  };
  viewer->setTool(tool);
  // This gives up the test's own reference; the viewer keeps the tool alive for the gesture below.
  tool->release();
  gesture({110, 55}, {{140, 55}, {160, 55}, {170, 55}});
  ASSERT_TRUE(captured);
  EXPECT_FALSE(viewer->getCrossHair());  // hidden at the end
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.front());
  UPointCoords origin{0, 0};
  viewer->localToWindow(origin);
  ui::Surface part = ui::Surface::make(viewer->getWidth(), viewer->getHeight(), 32, false, {}, 32);
  for (int32_t y = 0; y < viewer->getHeight(); ++y)
    for (int32_t x = 0; x < viewer->getWidth(); ++x) part.setValue(x, y, during.rgbAt(origin.x + x, origin.y + y) & 0xFFFFFF);
  EXPECT_TRUE(ui_test::matchesGolden(part, "editing/cross_hair_size", 0, 0.0));
}

}  // namespace
