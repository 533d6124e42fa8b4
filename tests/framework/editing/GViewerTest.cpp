// The viewer base: which Edit commands it offers, drops turned into "Move" and "Duplicate"
// actions, presses handed to manipulators, the tool told of the modifier keys; and the selection
// list. Presses, drags and keys run on the headless input timeline.
#include "framework/editing/GViewer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/CmString.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GManipulator.h"
#include "framework/editing/GTool.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/GViewerDragFeedback.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

// Comparing coordinates as text makes a failed check print them in readable form.
std::string text(const UPointCoords& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string text(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// What one "Interpret" carried.
struct Interpreted {
  std::string category;
  std::string name;
  int64_t lightCopy = 0;
  // Kept apart from the value, because an absent "LightCopy" must be told from one that is 0.
  bool hasLightCopy = false;
  // This field and the two below keep their defaults when the action has no such argument or one
  // of another type.
  UPointCoords origin;
  UPointCoords destination;
  URectCoords packSize;
};

class RecordingViewer : public GViewer {
 public:
  RecordingViewer(const URectCoords& frame, const char* label) : GViewer(frame, nullptr) { setName(label); }
  int32_t handleMessage(FMessage& message) override {
    // The id is noted before any choice is made, so the list also holds "ManipulatorFinished" and
    // whatever else reaches the viewer.
    messages.push_back(message.getId().text());
    // Only "Interpret" is answered here; "CanInterpret" and the rest go on to GViewer, whose
    // answers are under test.
    if (!message.isMessage("Interpret")) return GViewer::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action) return 0;
    // The arguments are copied out, so the record does not depend on how long the action lives.
    Interpreted seen;
    seen.category = action->category().text();
    seen.name = action->name().text();
    seen.hasLightCopy = action->hasArgument("LightCopy");
    seen.lightCopy = action->getInt64Argument("LightCopy");
    if (auto* p = dynamic_cast<UPoint*>(action->getObjectArgument("Origin"))) seen.origin = *p;
    if (auto* p = dynamic_cast<UPoint*>(action->getObjectArgument("Destination"))) seen.destination = *p;
    if (auto* r = dynamic_cast<URect*>(action->getObjectArgument("Pack Size"))) seen.packSize = *r;
    interpreted.push_back(seen);
    // The test chooses the answer to play success or refusal of the edit: a drop answered with 0
    // ends as UDragPack::kNothing.
    return interpretAnswer;
  }
  bool mouseMove(const UPointCoords& where) override {
    ++moves;
    return GViewer::mouseMove(where);
  }
  bool acceptManipulator(GManipulator&) override { return acceptsManipulator; }
  // The dragged selection's rectangle the drag feedback measures from.
  bool getSelectionBounds(GSelection&, URectCoords& out) override {
    out = selectionBounds;
    return !selectionBounds.isEmpty();
  }

  URectCoords selectionBounds;
  int32_t interpretAnswer = 1;
  bool acceptsManipulator = false;
  int32_t moves = 0;
  std::vector<std::string> messages;
  std::vector<Interpreted> interpreted;
};

// Answers a manipulator that records where the nested search sent the press.
class PickingViewer : public RecordingViewer {
 public:
  using RecordingViewer::RecordingViewer;
  GManipulator* manipulatorAt(GTool&, const UPointCoords& where) override {
    // The point arrives in this viewer's own coordinates. asked stays empty in a viewer that the
    // search passed over.
    asked = where;
    auto* made = new GNullManipulator(false);
    // The manipulator carries the viewer that made it, so a test can read the search's choice from
    // getViewer().
    made->setViewer(this);
    return made;
  }
  std::optional<UPointCoords> asked;
};

// A manipulator without a gesture: track() writes to the log and at once returns the outcome it
// was built with. It keeps only a pointer to the tool's log, so it must not run after the tool is
// gone.
class CompletingManipulator : public GManipulator {
 public:
  CompletingManipulator(GViewer* target, int32_t flags, bool completes, std::vector<std::string>& log)
      : GManipulator(target, {}, static_cast<uint32_t>(flags)), completes(completes), log(&log) {}
  bool track() override {
    log->push_back("track");
    return completes;
  }
  bool completes;
  std::vector<std::string>* log;
};

class RecordingTool : public GTool {
 public:
  GManipulator* createManipulator(GViewer& target, const UPointCoords&) override {
    // With makes off there is no manipulator for the press, and mouseDown() has to answer false.
    return makes ? new CompletingManipulator(&target, manipulatorFlags, completes, log) : nullptr;
  }
  bool finishManipulation(GManipulator&) override {
    log.push_back("finish");
    return finishAnswer;
  }
  int32_t getSelectionKinds() const override { return kinds; }
  bool makes = true;
  bool completes = true;
  bool finishAnswer = true;
  int32_t manipulatorFlags = 0;
  int32_t kinds = 0;
  std::vector<std::string> log;
};

class RecordingEditController : public GEditController {
 public:
  // Notes both ends of a manipulation, so a test can see that the hook switched on is also
  // switched off.
  void manipulationHook(bool starting) override { log.push_back(starting ? "hook on" : "hook off"); }
  std::vector<std::string> log;
};

class GViewerTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // The converters start before the window and its viewer exist. TearDown() shuts them down only
    // after the window has closed and its messages are handled.
    ASSERT_TRUE(UConverter::startUp());
    window = new UDocWindow(URectCoords{100, 100, 500, 400}, 0, "Viewers");
    viewer = new RecordingViewer({10, 10, 310, 210}, "viewer");
    window->addSubview(viewer);
    window->open();
    drain();
  }
  void TearDown() override {
    // The clipboard is one instance for the process, so an object left in it would change whether
    // the next test is offered "Paste".
    UClipboard::instance().removeAll();
    window->close();
    drain();
    UConverter::shutDown();
    NativeWindowTest::TearDown();
  }
  ui::Point screenOf(UPointCoords p) const {
    viewer->localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  int32_t canInterpret(const char* category, const char* name) {
    FMessage message("CanInterpret");
    GAction action(category, name);
    // The action is a local of this function, so the message must not be used beyond this call.
    message.setObject("Action", &action, false);
    return viewer->handleMessage(message);
  }
  // A pack that starts at the viewer's local point, with the drag rectangle given.
  UDragPack* packFrom(UPointCoords start, const URectCoords& dragRect, int32_t options = 0, bool pressed = false) {
    hl::moveTo(screenOf(start));
    // The press comes after the pointer is in place and before the pack is made, so a drag that
    // runs in full begins with the button held at its start.
    if (pressed) hl::press();
    drain();
    auto* pack = new UDragPack(new CmString("dragged"), viewer, options);
    pack->at(0)->release();
    pack->setDragRectangle(dragRect);
    // The feedback measures from these bounds and the drop from the pack's drag rectangle. Both
    // get the same rectangle, so that their grab offsets start from the same corner.
    viewer->selectionBounds = dragRect;
    return pack;
  }
  UDocWindow* window = nullptr;
  RecordingViewer* viewer = nullptr;
};

TEST_F(GViewerTest, CanInterpretOffersTheEditCommandsTheSelectionAndClipboardAllow) {
  // Without an action the question is answered with -1, which differs from the 0 for a command
  // that is not offered. The 0 for the bare "Interpret" below comes from RecordingViewer itself.
  FMessage without("CanInterpret");
  EXPECT_EQ(viewer->handleMessage(without), -1);
  FMessage other("Interpret");
  EXPECT_EQ(viewer->handleMessage(other), 0);

  struct Case {
    const char* category;
    const char* name;
    int32_t empty;      // empty selection and clipboard
    int32_t selected;   // one selected object
    int32_t clipboard;  // also an object in the clipboard
  };
  const Case cases[] = {
      {"File", "Copy", 0, 0, 0},          {"Edit", "Select All", 1, 1, 1}, {"Edit", "Copy", 0, 1, 1},
      {"Edit", "Cut", 0, 1, 1},           {"Edit", "Delete", 0, 1, 1},     {"Edit", "Select None", 0, 1, 1},
      {"Edit", "Paste", 0, 0, 1},         {"Edit", "Undo", 0, 0, 0},
  };
  CmString selected("row");
  auto* copied = new CmString("copied");
  // The stages build on each other: the selected object is still there in stage 2, when the
  // clipboard gets one as well. "Paste" is offered only then, while "Select All" needs neither.
  // "Copy" under "File" stays at 0 throughout, so the category counts as much as the name.
  for (int32_t stage = 0; stage < 3; ++stage) {
    if (stage == 1) {
      ASSERT_TRUE(viewer->getSelection()->add(&selected));
    }
    if (stage == 2) {
      ASSERT_TRUE(UClipboard::instance().add(copied));
    }
    for (const Case& c : cases) {
      const int32_t expected = stage == 0 ? c.empty : stage == 1 ? c.selected : c.clipboard;
      EXPECT_EQ(canInterpret(c.category, c.name), expected) << c.category << "/" << c.name << " stage " << stage;
    }
  }
  // The selected string is a local of this test, while the viewer lives on into TearDown(), so it
  // is taken out of the selection first.
  viewer->getSelection()->removeAll();
  copied->release();  // the clipboard holds its own
}

// Alt turns the move into a "Duplicate". Shift adds "LightCopy" only together with Alt; alone it
// still moves. When the viewer answers 0, the drop reports kNothing, whichever of the two commands
// was sent.
TEST_F(GViewerTest, ADropOfTheViewersOwnPackBecomesAMoveOrADuplicateByTheModifiersHeld) {
  struct Case {
    std::vector<uint32_t> keys;
    int32_t answer;  // the viewer's answer to the "Interpret"
    const char* name;
    bool lightCopy;
    int32_t result;
  };
  const Case cases[] = {
      {{ui::VK_MENU}, 1, "Duplicate", false, UDragPack::kCopied},
      {{ui::VK_SHIFT, ui::VK_MENU}, 1, "Duplicate", true, UDragPack::kCopied},
      {{ui::VK_CONTROL, ui::VK_MENU}, 1, "Duplicate", false, UDragPack::kCopied},  // Ctrl only constrains
      {{}, 1, "Move", false, UDragPack::kMoved},
      {{ui::VK_SHIFT}, 1, "Move", false, UDragPack::kMoved},
      {{}, 0, "Move", false, UDragPack::kNothing},
      {{ui::VK_MENU}, 0, "Duplicate", false, UDragPack::kNothing},
  };
  for (const Case& c : cases) {
    viewer->interpreted.clear();
    viewer->interpretAnswer = c.answer;
    UDragPack* pack = packFrom({50, 30}, {40, 10, 90, 40});
    // The keys go down after the pack exists and stay down during drop(), so the modifiers that
    // count are those held at the drop, not those at the start of the drag.
    for (uint32_t key : c.keys) hl::keyDown(key);
    drain();
    EXPECT_EQ(viewer->drop({70, 60}, pack), c.result) << c.name << " answer " << c.answer;
    // Released before the checks, since a failing ASSERT_EQ ends the test and would leave the keys
    // held.
    for (uint32_t key : c.keys) hl::keyUp(key);
    drain();
    ASSERT_EQ(viewer->interpreted.size(), 1u);
    const Interpreted& seen = viewer->interpreted.front();
    EXPECT_EQ(seen.category, "Edit");
    EXPECT_EQ(seen.name, c.name);
    // The absence is checked too: a plain duplicate must carry no "LightCopy" at all, not even one
    // of 0.
    EXPECT_EQ(seen.hasLightCopy, c.lightCopy);
    if (c.lightCopy) {
      EXPECT_EQ(seen.lightCopy, 1);
    }
    EXPECT_EQ(text(seen.packSize), "40,10,90,40");
    pack->release();
  }
}

TEST_F(GViewerTest, ADropOfAnotherViewsPackIsNotTheViewersToInterpret) {
  UView* other = new UView(URectCoords{320, 10, 390, 80});
  window->addSubview(other);
  hl::moveTo(ui::Point{450, 150});
  drain();
  // The second argument is the view the pack comes from. As it is not the viewer, drop() answers 0
  // and sends no "Interpret".
  auto* pack = new UDragPack(nullptr, other, 0);
  EXPECT_EQ(viewer->drop({20, 20}, pack), 0);
  EXPECT_TRUE(viewer->interpreted.empty());
  pack->release();
}

// Without flags only x is corrected by the grab: the origin is (50 - 10, 30) and a drop at (70,
// 60) goes to (60, 60). With kDropRelativeBothAxes y is corrected as well, giving (40, 10) and
// (60, 40). A drop at y 5 would come out at 5 - 20 = -15 and is held at 0.
TEST_F(GViewerTest, DropPositionsAreMeasuredFromTheGrabPoint) {
  struct Case {
    uint32_t viewerFlags;
    UPointCoords dropAt;
    UPointCoords origin;
    UPointCoords destination;
  };
  // Started at (50, 30) with the drag rectangle's corner at (40, 10): the grab offset is (10, 20).
  const Case cases[] = {
      {0, {70, 60}, {40, 30}, {60, 60}},
      {GViewer::kDropRelativeBothAxes, {70, 60}, {40, 10}, {60, 40}},
      {GViewer::kDropRelativeBothAxes, {70, 5}, {40, 10}, {60, 0}},  // never above the top
  };
  for (const Case& c : cases) {
    viewer->interpreted.clear();
    viewer->setViewerFlags(c.viewerFlags);
    UDragPack* pack = packFrom({50, 30}, {40, 10, 90, 40});
    EXPECT_EQ(viewer->drop(c.dropAt, pack), UDragPack::kMoved);
    ASSERT_EQ(viewer->interpreted.size(), 1u);
    EXPECT_EQ(text(viewer->interpreted[0].origin), text(c.origin)) << c.viewerFlags;
    EXPECT_EQ(text(viewer->interpreted[0].destination), text(c.destination)) << c.viewerFlags;
    pack->release();
  }
  viewer->setViewerFlags(0);
}

// A move of (60, 8) is mostly horizontal, so the destination keeps the origin's y and only x
// grows, by 60. A move of (6, 70) is mostly vertical, so x is kept and the 6 pixels sideways are
// lost.
TEST_F(GViewerTest, AConstrainedDragKeepsTheOriginsCoordinateAcrossItsDirection) {
  struct Case {
    UPointCoords moveBy;
    uint32_t packFlag;
  };
  const Case cases[] = {{{60, 8}, UDragPack::kHorizontal}, {{6, 70}, UDragPack::kVertical}};
  for (const Case& c : cases) {
    viewer->interpreted.clear();
    UDragPack* pack = packFrom({50, 30}, {40, 10, 90, 40}, UDragPack::kAlwaysConstrain, true);
    const ui::Point start = screenOf({50, 30});
    // The whole gesture, release included, is laid down before doDragDrop() is entered, because
    // that call returns only with the drag's result and leaves no place to add input.
    hl::moveTo(ui::Point{start.x + c.moveBy.x / 2, start.y + c.moveBy.y / 2});
    hl::moveTo(ui::Point{start.x + c.moveBy.x, start.y + c.moveBy.y});
    hl::release();
    EXPECT_EQ(pack->doDragDrop(), UDragPack::kMoved);
    drain();
    EXPECT_TRUE(pack->getFlags() & c.packFlag);
    ASSERT_EQ(viewer->interpreted.size(), 1u);
    const Interpreted& seen = viewer->interpreted[0];
    if (c.packFlag == UDragPack::kHorizontal) {
      EXPECT_EQ(seen.destination.y, seen.origin.y);
      EXPECT_EQ(seen.destination.x, seen.origin.x + c.moveBy.x);
    } else {
      EXPECT_EQ(seen.destination.x, seen.origin.x);
      // No viewer flags are set, so the vertical position is the pointer's own: it starts at 30
      // and ends at 30 + 70 = 100.
      EXPECT_EQ(seen.destination.y, 30 + c.moveBy.y);
    }
    pack->release();
  }
}

// A mouse move is sent when a modifier key changes the tool's word while the pointer is over the
// viewer. Shift down, Ctrl down and Shift up make 3; the repeated Shift, the character key and Alt
// with the pointer outside add none.
TEST_F(GViewerTest, ModifierKeysReachTheToolAndMoveItOnceWhileTheMouseIsOver) {
  auto* tool = new RecordingTool;
  viewer->setTool(tool);
  // The viewer keeps the tool, so the reference from new can go, and the pointer stays usable
  // while the tool is set.
  tool->release();
  hl::moveTo(screenOf({40, 40}));
  drain();
  const UKeyCode shift(0, UKeyCode::kShiftKey, UKeyCode::kShift);
  // Bringing the pointer in may already have counted moves, so the count starts afresh here.
  viewer->moves = 0;
  viewer->keyDown(shift);
  EXPECT_EQ(viewer->moves, 1);
  EXPECT_EQ(tool->getModifiers(), UKeyCode::kShift);
  viewer->keyDown(shift);  // held: the word does not change
  EXPECT_EQ(viewer->moves, 1);
  viewer->keyDown(UKeyCode(0, UKeyCode::kCtrlKey, UKeyCode::kCtrl));
  EXPECT_EQ(tool->getModifiers(), UKeyCode::kShift | UKeyCode::kCtrl);
  viewer->keyUp(shift);
  EXPECT_EQ(tool->getModifiers(), UKeyCode::kCtrl);
  EXPECT_EQ(viewer->moves, 3);
  viewer->keyDown(UKeyCode('a', 0, 0));  // a key with a character is no modifier
  EXPECT_EQ(viewer->moves, 3);

  hl::moveTo(ui::Point{480, 380});  // outside the viewer
  drain();
  viewer->keyDown(UKeyCode(0, UKeyCode::kAltKey, UKeyCode::kAlt));
  // The word is kept up to date with the pointer outside as well; only the mouse move is left out.
  EXPECT_EQ(tool->getModifiers(), UKeyCode::kCtrl | UKeyCode::kAlt);
  EXPECT_EQ(viewer->moves, 3);
}

// With no tool the press is turned down and not even a "ManipulatorFinished" arrives. mouseEnter()
// still answers true, but leaves the controller's cursor and its owner as they were.
TEST_F(GViewerTest, AViewerWithoutToolIgnoresPressesAndLeavesTheCursor) {
  UCursor* before = controller->getCursor();
  UView* ownerBefore = controller->getCursorOwner();
  EXPECT_FALSE(viewer->mouseDown({20, 20}));
  EXPECT_TRUE(viewer->mouseEnter({20, 20}));
  EXPECT_EQ(controller->getCursor(), before);
  EXPECT_EQ(controller->getCursorOwner(), ownerBefore);
  EXPECT_TRUE(viewer->messages.empty());
}

TEST_F(GViewerTest, APressRunsTheToolsManipulatorAndTellsTheViewerItFinished) {
  auto* tool = new RecordingTool;
  viewer->setTool(tool);
  tool->release();
  // The viewer reaches this controller through the unit it is added to, and the manipulation hook
  // is called on it.
  auto* controllerOfUnit = new RecordingEditController;
  auto* unit = new GEditUnitController(controllerOfUnit);
  ASSERT_TRUE(unit->addView(viewer));
  EXPECT_EQ(viewer->getEditController(), controllerOfUnit);

  struct Case {
    bool completes;
    bool viewerAccepts;
    bool toolFinishes;
    int32_t manipulatorFlags;
    bool result;
    std::vector<std::string> toolLog;
    std::vector<std::string> hookLog;
  };
  // When track() fails, the tool is not asked to finish, yet the press counts as handled. When it
  // succeeds and the viewer accepts the manipulator, the tool is left out as well. Only after a
  // refusal by the viewer does the tool finish, and its answer becomes the result. The hook runs
  // only in the case with kUsesManipulationHook.
  const Case cases[] = {
      {false, false, false, 0, true, {"track"}, {}},
      {true, true, false, 0, true, {"track"}, {}},
      {true, false, true, GManipulator::kUsesManipulationHook, true, {"track", "finish"}, {"hook on", "hook off"}},
      {true, false, false, 0, false, {"track", "finish"}, {}},
  };
  for (const Case& c : cases) {
    tool->log.clear();
    controllerOfUnit->log.clear();
    viewer->messages.clear();
    tool->completes = c.completes;
    tool->finishAnswer = c.toolFinishes;
    tool->manipulatorFlags = c.manipulatorFlags;
    viewer->acceptsManipulator = c.viewerAccepts;
    EXPECT_EQ(viewer->mouseDown({30, 30}), c.result) << c.completes << c.viewerAccepts << c.toolFinishes;
    EXPECT_EQ(tool->log, c.toolLog);
    EXPECT_EQ(controllerOfUnit->log, c.hookLog);
    // Exactly one message is expected whatever the outcome, a failed track() included.
    EXPECT_EQ(viewer->messages, std::vector<std::string>{"ManipulatorFinished"});
  }
  tool->makes = false;
  EXPECT_FALSE(viewer->mouseDown({30, 30}));

  // The viewer is taken out before the unit is released, so it is not left with a unit that is
  // gone.
  EXPECT_TRUE(unit->removeView(viewer));
  EXPECT_EQ(viewer->getEditUnit(), nullptr);
  unit->release();
  controllerOfUnit->release();
}

TEST_F(GViewerTest, ManipulatorAtPicksTheNestedViewerWithTheFewestAncestors) {
  // Inside the viewer: a plain view holding a viewer, and a viewer holding another; all meet (60, 60).
  UView* plain = new UView(URectCoords{20, 20, 200, 200});
  // In the outer viewer's coordinates deep starts at (20 + 10, 20 + 10) = (30, 30) and inner at
  // shallow's corner, (30, 35). Both contain (60, 60), but each has one ancestor more than
  // shallow.
  auto* deep = new PickingViewer({10, 10, 150, 150}, "deep");
  plain->addSubview(deep);
  auto* shallow = new PickingViewer({30, 35, 180, 180}, "shallow");
  auto* inner = new PickingViewer({0, 0, 100, 100}, "inner");
  shallow->addSubview(inner);
  viewer->addSubview(plain);
  viewer->addSubview(shallow);
  RecordingTool tool;
  GManipulator* made = viewer->manipulatorAt(tool, {60, 60});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getViewer(), shallow);
  ASSERT_TRUE(shallow->asked.has_value());
  // The point was converted for the chosen viewer: (60 - 30, 60 - 35).
  EXPECT_EQ(text(*shallow->asked), "30,25");
  EXPECT_FALSE(deep->asked.has_value());
  EXPECT_FALSE(inner->asked.has_value());
  // The caller owns the manipulator it was handed and has to release it.
  made->release();
  // No nested viewer covers (5, 5), and the search does not fall back on the tool, although this
  // one would make a manipulator.
  EXPECT_EQ(viewer->manipulatorAt(tool, {5, 5}), nullptr);
}

TEST_F(GViewerTest, ANewToolOfAnotherSelectionKindReplacesTheSelection) {
  CmString object("row");
  GSelection* first = viewer->getSelection();
  ASSERT_TRUE(first->add(&object));
  // The extra reference keeps the old list alive, so it can still be examined after setTool() has
  // replaced it.
  first->addRef();
  auto* tool = new RecordingTool;
  tool->kinds = GTool::kRegionSelections;
  viewer->setTool(tool);
  EXPECT_TRUE(first->isEmpty());
  EXPECT_NE(viewer->getSelection(), first);
  EXPECT_EQ(tool->getViewer(), viewer);
  EXPECT_TRUE(viewer->acceptsFocus());
  first->release();

  ASSERT_TRUE(viewer->getSelection()->add(&object));
  auto* keeping = new RecordingTool;
  keeping->kinds = GTool::kObjectSelections;
  viewer->setTool(keeping);  // the list is an object selection: it stays
  EXPECT_EQ(viewer->getSelection()->count(), 1);
  // The replaced tool loses its viewer. The reference from new is held until after this check, so
  // the tool can still be asked.
  EXPECT_EQ(tool->getViewer(), nullptr);
  tool->release();
  keeping->release();
  viewer->getSelection()->removeAll();
}

TEST_F(GViewerTest, AViewerShownInsideAnEditFrameJoinsItsUnitAndNestedViewersShareIt) {
  CmRef<GEditController> edits(new GEditController);
  auto* unit = new GEditUnitController;
  ASSERT_TRUE(edits->addUnit(unit));
  auto* frame = new GEditFrame(URectCoords{320, 10, 390, 280}, unit);
  UView* plain = new UView(URectCoords{0, 0, 70, 270});  // the frame need not be the direct parent
  frame->addSubview(plain);
  auto* outer = new RecordingViewer({0, 0, 70, 200}, "outer");
  auto* inner = new RecordingViewer({0, 0, 60, 100}, "inner");
  outer->addSubview(inner);
  plain->addSubview(outer);
  auto* beside = new RecordingViewer({0, 0, 50, 50}, "beside");  // outside every frame
  window->addSubview(beside);
  // This viewer is in the open window but has no edit frame above it, so being shown gives it no
  // unit.
  EXPECT_EQ(beside->getEditUnit(), nullptr);

  // Adding the frame to the open window shows the viewers inside it, and with that the outer one
  // joins the unit.
  window->addSubview(frame);
  EXPECT_EQ(outer->getEditUnit(), unit);
  EXPECT_EQ(inner->getEditUnit(), unit);
  EXPECT_EQ(outer->getEditController(), edits.get());
  EXPECT_TRUE(unit->hasView(outer));
  EXPECT_FALSE(unit->hasView(inner)) << "a nested viewer takes the unit of the viewer around it";

  // Hidden and shown again: the viewer leaves the unit and joins it once more.
  frame->hide();
  EXPECT_FALSE(unit->hasView(outer));
  EXPECT_EQ(outer->getEditUnit(), nullptr);
  frame->show();
  EXPECT_TRUE(unit->hasView(outer));
  // One entry: showing the frame again neither doubles the outer viewer nor adds the nested one.
  EXPECT_EQ(unit->getViews().size(), 1u);

  // Taking the frame out of the window ends the membership just as hiding it does, while the frame
  // and its viewers are still alive.
  window->removeSubview(frame);
  EXPECT_FALSE(unit->hasView(outer));
  frame->release();
  window->removeSubview(beside);
  beside->release();
}

TEST_F(GViewerTest, DraggingTheViewersOwnPackIntoItAttachesAFeedbackThatKnowsTheViewer) {
  UDragPack* pack = packFrom({50, 30}, {40, 10, 90, 40});
  EXPECT_TRUE(viewer->dragEnter({50, 30}, pack));
  auto* feedback = dynamic_cast<GViewerDragFeedback*>(pack->getFeedback());
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->getViewer(), viewer);
  // The start is (10, 20) away from the rectangle's corner, but without kDropRelativeBothAxes the
  // vertical part of the grab is 0.
  EXPECT_EQ(text(feedback->getGrabOffset()), "10,0");  // rows: the vertical position is the pointer's
  EXPECT_TRUE(viewer->dragOver({55, 30}, pack));
  EXPECT_TRUE(viewer->dragLeave({55, 30}, pack));
  pack->release();
}

// --- Selection list ------------------------------------------------------------------------------

class SelectionWatcher : public GViewer {
 public:
  void update(CmObject* changedObject, int32_t code) override {
    // Only code 1 sent for the viewer's own selection counts as a change; other updates are passed
    // over.
    if (changedObject == getSelection() && code == 1) ++changes;
  }
  int32_t changes = 0;
};

TEST(GSelectionList, AddsEachObjectOnceAndRemovesOnlyWhatItHolds) {
  GSelectionList list;
  CmString a("a"), b("b"), absent("c");
  EXPECT_TRUE(list.add(&a));
  EXPECT_FALSE(list.add(&a));
  EXPECT_FALSE(list.add(nullptr));
  EXPECT_TRUE(list.add(&b));
  EXPECT_EQ(list.count(), 2);
  EXPECT_FALSE(list.remove(&absent));
  EXPECT_EQ(list.count(), 2);
  // The call answers false and leaves the list as it is, even though position 0 is occupied.
  EXPECT_FALSE(list.removeAt(0));  // never by position
  EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(list.remove(&a));
  EXPECT_EQ(list.count(), 1);
  EXPECT_FALSE(list.contains(&a));
  EXPECT_TRUE(list.contains(&b));
  EXPECT_EQ(list.getKind(), GSelection::kObjects);
  EXPECT_EQ(a.getRefCount(), 1);  // held without references

  // The copy takes over the entries and is independent from then on: its notification is on, and
  // emptying the first list does not touch it.
  GSelectionList copy(list);
  EXPECT_EQ(copy.count(), 1);
  EXPECT_TRUE(copy.contains(&b));
  EXPECT_TRUE(copy.isNotifying());
  list.removeAll();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(copy.count(), 1);
}

// Notification is a switch and not a counter: two calls of setNotify(false) are undone by one
// setNotify(true). The add and the remove made in between arrive as one update, taking the count
// from 1 to 2. Switching on once more, with nothing new to report, leaves it at 2.
TEST(GSelectionList, ChangesReachTheViewerOnlyWhileNotifyingAndABatchReportsOnce) {
  auto* watcher = new SelectionWatcher;
  GSelection* selection = watcher->getSelection();
  CmString a("a"), b("b");
  selection->add(&a);
  EXPECT_EQ(watcher->changes, 1);
  selection->setNotify(false);
  selection->add(&b);
  selection->remove(&a);
  EXPECT_EQ(watcher->changes, 1);
  selection->setNotify(false);
  selection->setNotify(true);
  EXPECT_EQ(watcher->changes, 2);
  selection->setNotify(true);
  EXPECT_EQ(watcher->changes, 2);
  watcher->release();
}

}  // namespace
}  // namespace native_window_test
