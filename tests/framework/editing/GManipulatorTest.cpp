// Manipulators on the headless input timeline: the direct manipulator's axis constraint and
// clamping, size gestures with their bands and actions, rubber-band selection with Ctrl and Esc,
// lines drawn either way and the string-feedback box.
#include "framework/editing/GManipulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "framework/editing/URubberBand.h"
#include "tests/framework/editing/ToolTestSupport.h"

namespace {

using namespace tool_test;

// Makes the manipulator the test asks for, at the press point.
class MakingTool : public GTool {
 public:
  using Maker = std::function<GManipulator*(GViewer&, const UPointCoords&)>;
  // The maker runs at each press, so every gesture gets a fresh manipulator while the tool itself
  // stays in the viewer.
  explicit MakingTool(Maker maker) : maker(std::move(maker)) {}
  MakingTool(const MakingTool& other) = default;
  GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override { return maker(target, where); }
  Maker maker;
};

// Calls back at every move of a gesture.
class WatchingHook : public GManipulationHook {
 public:
  explicit WatchingHook(std::function<void(GManipulator&, const UPointCoords&)> watch) : watch(std::move(watch)) {}
  void manipulated(GManipulator& manipulator, const UPointCoords& point) override { watch(manipulator, point); }
  std::function<void(GManipulator&, const UPointCoords&)> watch;
};

class GManipulatorGestures : public ToolWindowTest {
 protected:
  // Makes the given maker the viewer's tool in place of the last one. The viewer keeps its own
  // reference, so the one from new is dropped at once.
  void use(MakingTool::Maker maker) {
    viewer->setTool(new MakingTool(std::move(maker)));
    viewer->getTool()->release();
  }
  // The viewer's visible rectangle is (0, 0, 300, 200).
  UPointCoords lastManipulated() const {
    // With nothing recorded, back() would be undefined, so a point that no case expects is
    // returned and the comparison fails instead.
    return viewer->manipulated.empty() ? UPointCoords{-999, -999} : viewer->manipulated.back().point;
  }
};

// One suite per manipulator class, over the same window.
using GDirectManipulatorGestures = GManipulatorGestures;
using GSelectManipulatorGestures = GManipulatorGestures;
using GLineManipulatorGestures = GManipulatorGestures;
using GStringFeedbackManipHookGestures = GManipulatorGestures;

TEST_F(GDirectManipulatorGestures, StartedWithCtrlKeepsTheAxisOfTheLargerMove) {
  // move is the offset from the press at (100, 100), while seen is the absolute point the viewer
  // should be told.
  struct Case {
    UPointCoords move;
    UPointCoords seen;
  };
  // Ending at (110, 103), the pointer has moved further in x, so y stays at the press value and
  // the viewer sees (110, 100). The second case mirrors this for y.
  for (const Case c : {Case{{10, 3}, {110, 100}}, Case{{3, 10}, {100, 110}}}) {
    viewer->manipulated.clear();
    use([](GViewer& v, const UPointCoords& p) {
      return new GDirectManipulator(&v, p, GDirectManipulator::kAxisWithCtrl, nullptr);
    });
    // The halfway point favours the same axis as the end: (10, 3) passes through (105, 101) by
    // integer division.
    gesture({100, 100}, {{100 + c.move.x / 2, 100 + c.move.y / 2}, {100 + c.move.x, 100 + c.move.y}}, {ui::VK_CONTROL});
    EXPECT_EQ(lastManipulated().x, c.seen.x) << c.move.x;
    EXPECT_EQ(lastManipulated().y, c.seen.y) << c.move.x;
    EXPECT_EQ(viewer->manipulated.front().phase, GManipulator::kStart);
    EXPECT_EQ(viewer->manipulated.back().phase, GManipulator::kEnd);
  }
  // Without Ctrl the point moves freely.
  viewer->manipulated.clear();
  // The tool of the last pass is still set, but its new manipulator starts without Ctrl. A
  // constrained drag would have reported y 100 here.
  gesture({100, 100}, {{110, 103}});
  EXPECT_EQ(lastManipulated().y, 103);
}

TEST_F(GDirectManipulatorGestures, ClampsOutsidePointsUnlessTheAxisIsFree) {
  struct Case {
    uint8_t options;
    UPointCoords seen;
  };
  // The pointer ends 40 right of and 30 below the visible rectangle (300 x 200).
  for (const Case c : {Case{0, {300, 200}}, Case{GDirectManipulator::kNoHorizontalClamp, {340, 200}},
                       Case{GDirectManipulator::kNoVerticalClamp, {300, 230}}}) {
    viewer->manipulated.clear();
    // The lambda lives on in the viewer's tool after this pass, so it captures a copy and not the
    // loop variable.
    const uint8_t options = c.options;
    use([options](GViewer& v, const UPointCoords& p) { return new GDirectManipulator(&v, p, options, nullptr); });
    // The clamp lets the right and bottom values themselves through: (340, 230) becomes (300,
    // 200), and each option frees one axis only.
    gesture({250, 150}, {{300, 180}, {340, 230}});
    // Without the cast a uint8_t would print as a character.
    EXPECT_EQ(lastManipulated().x, c.seen.x) << int(c.options);
    EXPECT_EQ(lastManipulated().y, c.seen.y) << int(c.options);
  }
}

class GSizeManipulatorGestures : public GManipulatorGestures {
 protected:
  void SetUp() override {
    GManipulatorGestures::SetUp();
    // The boxes overlap in x from 80 to 100 but not in y, so a press at y 30 can only hit the
    // first one.
    first = viewer->addBox("first", URectCoords{50, 20, 100, 40});
    second = viewer->addBox("second", URectCoords{80, 60, 150, 80});
  }
  Box* first = nullptr;
  Box* second = nullptr;
};

TEST_F(GSizeManipulatorGestures, ALeftEdgeGestureMovesOnlyTheLeftEdgeAndSendsNothingWhenReleasedAtItsStart) {
  viewer->setTool(new GSizeTool(nullptr, GSizeManipulator::kLeft));
  viewer->getTool()->release();
  // The press lies exactly on the left edge. The y movement from 30 to 38 must leave top and
  // bottom alone.
  gesture({50, 30}, {{45, 35}, {30, 38}});
  // Two moves still give one action for the whole gesture. The assert also guards the access to
  // element 0.
  ASSERT_EQ(viewer->interpreted.size(), 1u);
  const Interpreted& sized = viewer->interpreted[0];
  EXPECT_EQ(sized.name, "Size");
  EXPECT_EQ(sized.oldSize, (URectCoords{50, 20, 100, 40}));
  EXPECT_EQ(sized.newSize, (URectCoords{30, 20, 100, 40}));  // the edge follows the pointer's x only
  EXPECT_TRUE(isSelected(first));

  viewer->interpreted.clear();
  // The pointer goes out to x 45 and comes back to 50, so the final size equals the old one and no
  // action is due.
  gesture({50, 30}, {{45, 30}, {50, 30}});
  EXPECT_TRUE(viewer->interpreted.empty());
}

TEST_F(GSizeManipulatorGestures, TheSizeActionCarriesTheObjectTheSizesAndTheLimit) {
  selectBoxes({first, second});
  viewer->setTool(new GSizeTool(nullptr, GSizeManipulator::kRight | GSizeManipulator::kSizeSelection));
  viewer->getTool()->release();
  // The press is 5 left of the right edge, yet the result below is 120 and not 125: the edge goes
  // to the pointer and is not shifted by the distance moved.
  gesture({95, 30}, {{110, 30}, {120, 30}});
  ASSERT_EQ(viewer->interpreted.size(), 1u);
  const Interpreted& sized = viewer->interpreted[0];
  EXPECT_EQ(sized.category, "Edit");
  // Both boxes are selected, but the action names the one under the press and carries a flag for
  // the rest of the selection.
  EXPECT_EQ(sized.object, first);
  EXPECT_TRUE(sized.sizeSelection);
  EXPECT_EQ(sized.newSize, (URectCoords{50, 20, 120, 40}));
  EXPECT_EQ(sized.oldSize, (URectCoords{50, 20, 100, 40}));
  EXPECT_EQ(sized.maxSize, (URectCoords{0, 0, 300, 200}));
}

TEST_F(GSizeManipulatorGestures, HoldingCommonPositionPutsEveryBandAtOneXAndReleasingItRestoresTheDistances) {
  // Binds Ctrl to the common position that the drag below switches on and off.
  auto* set = new GEditModifiers("Size Objects");
  set->setModifier("Common Position", UControllerFacade::kCtrl);
  set->setModifier("Disable Snapping", UControllerFacade::kAlt);
  GEditModifierPool::instance().add(set);
  selectBoxes({first, second});
  std::vector<std::vector<URectCoords>> seen;  // the bands at each move
  use([&seen](GViewer& v, const UPointCoords& p) {
    URectCoords rect;
    // The object under the press supplies the starting rectangle, here the first box with its
    // right edge at 100.
    v.getObjectRect(v.objectAt(p), rect);
    auto* made = new GSizeManipulator(&v, p, GSizeManipulator::kRight | GSizeManipulator::kSizeSelection, rect,
                                      URectCoords{0, 0, 300, 200}, v.objectAt(p));
    made->addHook(new WatchingHook([&seen](GManipulator& m, const UPointCoords&) {
      // Each notice comes before the bands move: it shows where the last pass left them.
      if (m.getPhase() != GManipulator::kStart) seen.push_back(static_cast<GSizeManipulator&>(m).bandRects());
    }));
    return made;
  });
  // Right edges 100 and 150: the second band keeps 50 to the right unless Ctrl is held.
  hl::moveTo(screen({95, 30}));
  // The drag is spelled out step by step because Ctrl has to go down and up again in the middle of
  // it.
  hl::press();
  hl::wait(20);
  hl::moveTo(screen({110, 30}));
  hl::wait(20);
  hl::keyDown(ui::VK_CONTROL);
  hl::wait(20);
  hl::moveTo(screen({115, 30}));
  hl::wait(20);
  hl::keyUp(ui::VK_CONTROL);
  hl::wait(20);
  hl::moveTo(screen({120, 30}));
  hl::wait(20);
  hl::release();
  drain();
  ASSERT_GE(seen.size(), 3u);
  const auto rights = [](const std::vector<URectCoords>& bands) {
    std::vector<int32_t> out;
    // Taking the larger x gives the right edge even if a band has its left and right swapped.
    for (const URectCoords& r : bands) out.push_back(std::max(r.left, r.right));
    return out;
  };
  std::vector<std::vector<int32_t>> steps;
  for (const auto& bands : seen) steps.push_back(rights(bands));
  // Searches all the steps, so the test does not depend on how many notices a move or a key change
  // causes.
  const auto has = [&](std::vector<int32_t> wanted) { return std::find(steps.begin(), steps.end(), wanted) != steps.end(); };
  // The first band is at the pointer and the second 50 further right, 110 + 50 = 160.
  EXPECT_TRUE(has({110, 160}));
  EXPECT_TRUE(has({115, 115})) << testing::PrintToString(steps);  // Ctrl held: one x for every band
  // The last notice shows the bands as the move to 120 left them. The distance of 50 is back
  // although both bands stood at 115 before, so it comes from the start of the drag and not from
  // the previous step.
  EXPECT_EQ(steps.back(), (std::vector<int32_t>{120, 170}));
}

TEST_F(GSelectManipulatorGestures, TogglesWithCtrlAddsWithoutAndEscLeavesTheSelection) {
  Box* inside1 = viewer->addBox("in1", URectCoords{20, 20, 40, 40});
  Box* inside2 = viewer->addBox("in2", URectCoords{50, 20, 70, 40});
  Box* outside = viewer->addBox("out", URectCoords{200, 20, 220, 40});
  use([](GViewer& v, const UPointCoords& p) { return new GSelectManipulator(&v, p, v.getSelection()); });
  selectBoxes({inside1, outside});
  // The band from (10, 10) to (80, 50) encloses both inner boxes. Ctrl flips each of them, and the
  // box at x 200 is not touched.
  gesture({10, 10}, {{50, 30}, {80, 50}}, {ui::VK_CONTROL});
  EXPECT_FALSE(isSelected(inside1));
  EXPECT_TRUE(isSelected(inside2));
  EXPECT_TRUE(isSelected(outside));

  selectBoxes({inside1});
  // The same band without Ctrl only adds, so the first box stays selected where a toggle would
  // have dropped it.
  gesture({10, 10}, {{50, 30}, {80, 50}});
  EXPECT_TRUE(isSelected(inside1));
  EXPECT_TRUE(isSelected(inside2));

  selectBoxes({outside});
  hl::moveTo(screen({10, 10}));
  hl::press();
  hl::wait(20);
  hl::moveTo(screen({80, 50}));
  hl::wait(20);
  // Esc comes while the band still encloses both inner boxes. The release after it must not apply
  // the band, so the selection is the one from before the press.
  hl::key(ui::VK_ESCAPE);
  hl::wait(30);
  hl::release();
  drain();
  EXPECT_TRUE(isSelected(outside));
  EXPECT_FALSE(isSelected(inside1));
  EXPECT_FALSE(isSelected(inside2));
}

TEST_F(GLineManipulatorGestures, SendsTheLeftPointAsStart) {
  struct Case {
    UPointCoords from, to;
  };
  // Both directions must give the same action. The point with the smaller x becomes the start and
  // keeps its own y, so the start is (40, 120) and not the box corner (40, 50).
  for (const Case c : {Case{{200, 50}, {40, 120}}, Case{{40, 120}, {200, 50}}}) {
    viewer->interpreted.clear();
    viewer->setTool(new GLineTool);
    viewer->getTool()->release();
    gesture(c.from, {{120, 80}, c.to});
    ASSERT_EQ(viewer->interpreted.size(), 1u);
    EXPECT_EQ(viewer->interpreted[0].name, "LineManipulation");
    EXPECT_EQ(viewer->interpreted[0].start, (UPointCoords{40, 120}));
    EXPECT_EQ(viewer->interpreted[0].end, (UPointCoords{200, 50}));
  }
  viewer->interpreted.clear();
  // The line ends where it began, and a line without length sends no action.
  gesture({60, 60}, {{70, 70}, {60, 60}});
  EXPECT_TRUE(viewer->interpreted.empty());
}

// Answers a text while the pointer is left of x 150.
class LeftHalfText : public StringFeedbackSource {
 public:
  // Returning false leaves text untouched and means there is nothing to show at this point.
  bool getFeedbackText(GViewer&, const UPointCoords& point, CmStr& text) override {
    if (point.x >= 150) return false;
    text = "x";
    return true;
  }
};

TEST_F(GStringFeedbackManipHookGestures, SitsBesideThePointerAndGoesWithoutText) {
  std::vector<std::pair<UPointCoords, URectCoords>> boxes;  // (pointer in the window, box) per move
  std::vector<bool> shown;
  use([&](GViewer& v, const UPointCoords& p) {
    auto* made = new GDirectManipulator(&v, p, 0, nullptr);
    auto* feedback = new GStringFeedbackManipHook(new LeftHalfText, true);
    made->addHook(feedback);
    // Added after the feedback hook, so that it reads the box already placed for the same move.
    // The pairs of pointer and box rely on that order.
    made->addHook(new WatchingHook([&, feedback](GManipulator& m, const UPointCoords& point) {
      if (m.getPhase() != GManipulator::kMove) return;
      UPointCoords inWindow = point;
      // Converts in place, because the box is compared in window coordinates while the hook
      // receives the viewer's.
      viewer->localToWindow(inWindow);
      boxes.emplace_back(inWindow, feedback->getLastRect());
      shown.push_back(feedback->isShown());
    }));
    return made;
  });
  // The first move, at x 120, has a text and the last, at x 180, has none.
  gesture({100, 100}, {{120, 100}, {180, 100}});
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_TRUE(shown.front());
  EXPECT_EQ(boxes.front().second.left, boxes.front().first.x + 10);
  EXPECT_GT(boxes.front().second.top, boxes.front().first.y);
  EXPECT_FALSE(shown.back());  // right of 150 the source has no text
}

}  // namespace
