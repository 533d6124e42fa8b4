// Tool tips: the collection finds the view whose tip applies, keeps one current view and text,
// tells its listeners, and forgets views that hide or go; the display's "tipValue" follows the
// mouse over its tip view on idle.
#include "framework/ui/windows/controls/UToolTipCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UToolTipDisplay.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/UDocWindow.h"
#include "platform/ui/ControlConstants.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"

namespace {

namespace ui = plat::ui;
using control_test::ControlWindow;

// A view whose tip names the half of it the point lies in, after its own tip.
class HalvesView final : public UView {
 public:
  HalvesView(const URectCoords& frame, const char* tip) : UView(frame, "halves") { setHelpText(tip); }
  void getToolTipText(CmStr& out, const UPointCoords& where) const override {
    out = getToolTip();
    // The point is relative to the view. In a view 100 wide, x 49 is still left and x 50 is right.
    out.append(where.x < getWidth() / 2 ? " left" : " right");
  }
};

UView* tipView(const URectCoords& frame, const char* tip) {
  auto* view = new UView(frame);
  view->setHelpText(tip);
  return view;
}

class TipRecorder final : public UToolTipListener {
 public:
  // Keeps the window, the point and the view of each call in order, so a test can check both how
  // often and with what it was told.
  void tipViewChanged(UWindow* window, const UPointCoords& where, UView* view) override {
    told.push_back({window, where, view});
  }
  void tipCleared() override { ++cleared; }
  struct Told {
    UWindow* window;
    UPointCoords where;
    UView* view;
  };
  std::vector<Told> told;
  int cleared = 0;
};

class ToolTips : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Stops the idle timer, so idle work runs only when a test calls onIdle itself.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    // The collection is one object shared by all tests, so anything an earlier test left in it is
    // cleared before the flags and the recorder are set.
    tips().clear();
    tips().setFlags(UToolTipCollection::kShowTips | UToolTipCollection::kInformListeners);
    tips().addListener(&recorder);
  }
  void TearDown() override {
    // The collection outlives the fixture, so the recorder has to be taken out before it is
    // destroyed. The controller goes next, while the platform layer is still up.
    tips().removeListener(&recorder);
    tips().clear();
    controller.reset();
    ui::shutdown();
  }
  static UToolTipCollection& tips() { return UToolTipCollection::instance(); }
  std::unique_ptr<UController> controller;
  TipRecorder recorder;
};

TEST_F(ToolTips, TheTipViewIsTheDeepestVisibleViewWithATipOfItsOwn) {
  ControlWindow host(URect(100, 100, 400, 300));
  UView* panel = host.add(tipView(URect(10, 10, 210, 110), "panel"));
  // Lies over the first point tested but has no tip, so the search has to fall back to the panel
  // behind it.
  UView* plain = host.add(new UView(URect(10, 10, 60, 60)), panel);
  UView* inner = host.add(tipView(URect(100, 10, 150, 60), "inner"), panel);
  UView* overlapping = host.add(tipView(URect(120, 10, 170, 60), "overlapping"), panel);
  UView* hidden = host.add(tipView(URect(10, 70, 60, 100), "hidden"), panel);
  hidden->hide();
  struct Case {
    const char* what;
    UPointCoords where;
    UView* found;
  };
  // Points are in window coordinates while the frames are relative to the panel at 10,10. So inner
  // spans x 110 to 160 and overlapping 130 to 180: 115 meets only inner, 135 meets both and the
  // one added later wins.
  const Case cases[] = {
      {"a child without a tip gives its parent", {30, 30}, panel},
      {"a child with a tip", {115, 30}, inner},
      {"the later of two siblings", {135, 30}, overlapping},
      {"a hidden view is passed over", {30, 90}, panel},
      {"outside every tip", {300, 150}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tips().findToolTipView(host.window, c.where), c.found);
  }
  (void)plain;
  CmStr text;
  // With no view there is no tip, and the text comes out empty.
  tips().tipTextFor(nullptr, {0, 0}, text);
  EXPECT_TRUE(text.isEmpty());
}

TEST_F(ToolTips, NeighboursWithTheSameTextKeepTheFirstAsCurrent) {
  ControlWindow host(URect(100, 100, 400, 300));
  UView* first = host.add(tipView(URect(10, 10, 60, 60), "Volume"));
  host.add(tipView(URect(60, 10, 110, 60), "Volume"));
  UView* other = host.add(tipView(URect(110, 10, 160, 60), "Pan"));
  tips().mouseMoved(host.window, {20, 20});
  tips().mouseMoved(host.window, {70, 20});
  // The pointer is over the second view by now, but the text is unchanged, so the first view stays
  // current and the listener is not told again.
  EXPECT_EQ(tips().getCurrentView(), first);
  ASSERT_EQ(recorder.told.size(), 1u);
  EXPECT_EQ(recorder.told[0].view, first);
  tips().mouseMoved(host.window, {120, 20});
  EXPECT_EQ(tips().getCurrentView(), other);
  EXPECT_STREQ(tips().getCurrentText().text(), "Pan");
  ASSERT_EQ(recorder.told.size(), 2u);
  // The point handed on is the one given to mouseMoved, in window coordinates, not one relative to
  // the view.
  EXPECT_EQ(recorder.told[1].where.x, 120);
}

TEST_F(ToolTips, ALineFeedBecomesAComma) {
  ControlWindow host(URect(100, 100, 400, 300));
  host.add(tipView(URect(10, 10, 60, 60), "Cutoff\nfrequency"));
  tips().mouseMoved(host.window, {20, 20});
  EXPECT_STREQ(tips().getCurrentText().text(), "Cutoff,frequency");
  // The same place again is the same text: nobody is told twice.
  tips().mouseMoved(host.window, {21, 20});
  EXPECT_EQ(recorder.told.size(), 1u);
}

TEST_F(ToolTips, LeavingEveryTipForgetsTheCurrentOneWithoutTellingListeners) {
  ControlWindow host(URect(100, 100, 400, 300));
  host.add(tipView(URect(10, 10, 60, 60), "Volume"));
  tips().mouseMoved(host.window, {20, 20});
  tips().mouseMoved(host.window, {250, 150});
  EXPECT_EQ(tips().getCurrentView(), nullptr);
  EXPECT_TRUE(tips().getCurrentText().isEmpty());
  // The count stays at the one call for "Volume": leaving is not reported as a change to a null
  // view.
  EXPECT_EQ(recorder.told.size(), 1u);
}

TEST_F(ToolTips, NothingChangesWhileTheTipViewTracksTheMouse) {
  ControlWindow host(URect(100, 100, 400, 300));
  UView* first = host.add(tipView(URect(10, 10, 60, 60), "Volume"));
  UView* second = host.add(tipView(URect(60, 10, 110, 60), "Pan"));
  tips().mouseMoved(host.window, {20, 20});
  // The second view now holds the mouse, as it does during a drag. The move onto it would
  // otherwise make "Pan" current.
  controller->setTrackingView(second);
  tips().mouseMoved(host.window, {70, 20});
  EXPECT_EQ(tips().getCurrentView(), first);
  // The controller outlives this test's window, so it must not keep a tracking view that goes with
  // it.
  controller->setTrackingView(nullptr);
}

TEST_F(ToolTips, AViewThatHidesOrGoesIsForgotten) {
  ControlWindow host(URect(100, 100, 400, 300));
  UView* hiding = host.add(tipView(URect(10, 10, 60, 60), "Volume"));
  UView* going = host.add(tipView(URect(60, 10, 110, 60), "Pan"));
  tips().mouseMoved(host.window, {20, 20});
  // No mouse move follows: hiding alone has to make the collection forget the view.
  hiding->hide();
  EXPECT_EQ(tips().getCurrentView(), nullptr);
  tips().mouseMoved(host.window, {70, 20});
  ASSERT_EQ(tips().getCurrentView(), going);
  host.window->removeSubview(going);
  // Removing the view leaves its reference with the test, and this release gives it up. The
  // collection must not keep a pointer to it after that.
  going->release();
  EXPECT_EQ(tips().getCurrentView(), nullptr);
}

TEST_F(ToolTips, TheControllersMouseMovesLeadTheCollectionOverTheFrontWindowOnly) {
  ControlWindow host(URect(100, 100, 400, 300), "QuillmarkDocWindowClass");
  UView* volume = host.add(tipView(URect(10, 10, 60, 60), "Volume"));
  controller->setToolTipsOption(false);
  // The controller takes screen points. The window starts at 100,100, so this is 20,20 inside it,
  // over the tip view; only the switched-off option keeps the tip from appearing.
  controller->dispatchMouseMove({120, 120});
  EXPECT_EQ(tips().getCurrentView(), nullptr);
  controller->setToolTipsOption(true);
  // One pixel further on than the first move, so it is a real change of place and not a repeat.
  controller->dispatchMouseMove({121, 120});
  EXPECT_EQ(tips().getCurrentView(), volume);
  // A press hides the tips.
  controller->dispatchMouseDown({121, 120});
  EXPECT_EQ(tips().getCurrentView(), nullptr);
}

TEST_F(ToolTips, RefreshAtTheMouseTellsTheListenersTheViewThere) {
  ControlWindow host(URect(100, 100, 400, 300));
  UView* volume = host.add(tipView(URect(10, 10, 60, 60), "Volume"));
  ui::setCursorPos(125, 130);
  // Needs no mouse move: it reads the cursor itself and turns the screen point 125,130 into 25,30
  // in the window at 100,100.
  EXPECT_EQ(tips().refreshAtMouse(host.window), volume);
  ASSERT_EQ(recorder.told.size(), 1u);
  EXPECT_EQ(recorder.told[0].where.x, 25);
  EXPECT_EQ(recorder.told[0].where.y, 30);
  tips().removeListener(&recorder);
  // With the recorder gone there is nobody to tell, and the answer is null even though the mouse
  // is still over the view.
  EXPECT_EQ(tips().refreshAtMouse(host.window), nullptr);
}

TEST_F(ToolTips, TheDisplaysValueFollowsTheMouseOverItsTipViewOnIdle) {
  ControlWindow host(URect(100, 100, 400, 300));
  auto* halves = host.add(new HalvesView(URect(10, 10, 110, 60), "Balance"));
  auto* display = new UToolTipDisplay;
  UValue* shown = display->findValue("tipValue");
  ASSERT_NE(shown, nullptr);
  // The name is matched with its case, so "TipValue" finds nothing.
  EXPECT_EQ(display->findValue("TipValue"), nullptr);
  ui::setCursorPos(120, 120);
  // The cursor and this point agree: screen 120,120 is 20,20 in the window and x 10 in the view,
  // which is left of its middle at 50.
  tips().mouseMoved(host.window, {20, 20});
  CmStr text;
  shown->toString(text);
  EXPECT_STREQ(text.text(), "Balance left");
  EXPECT_TRUE(display->isIdleReceiver());
  // Within the same view the tip changes from place to place.
  ui::setCursorPos(190, 120);
  // No mouse move is sent here. The idle call alone makes the display read the cursor again:
  // screen 190 is x 80 in the view, so the right half answers.
  controller->onIdle(false);
  shown->toString(text);
  EXPECT_STREQ(text.text(), "Balance right");
  // The view going away clears the value and ends the idle polling.
  host.window->removeSubview(halves);
  halves->release();
  // Delivers the pending changes before the value is read.
  control_test::deliverChanges();
  shown->toString(text);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(display->isIdleReceiver());
  display->release();
}

TEST_F(ToolTips, AFilteredDisplayFollowsOnlyItsWindow) {
  ControlWindow mine(URect(100, 100, 300, 300));
  ControlWindow other(URect(400, 100, 600, 300));
  UView* here = mine.add(tipView(URect(10, 10, 60, 60), "Here"));
  other.add(tipView(URect(10, 10, 60, 60), "There"));
  auto* display = new UToolTipDisplay;
  // With a filter set, tips over any other window leave the display without a tip view; without it
  // the move over the other window would have given it one.
  display->setWindowFilter(mine.window);
  tips().mouseMoved(other.window, {20, 20});
  EXPECT_EQ(display->getTipView(), nullptr);
  tips().mouseMoved(mine.window, {20, 20});
  EXPECT_EQ(display->getTipView(), here);
  display->release();
}

// What the window's tooltip control is sent, read through a subclass of its procedure.
struct ToolLog {
  // One kind of entry serves both sorts of message: id, text and rect are filled for tools, color
  // only for the colour messages.
  struct Entry {
    uint32_t msg;
    uintptr_t id;
    std::string text;
    ui::Rect rect;
    uintptr_t color;
  };
  std::vector<Entry> entries;
  // Returns copies in the order they were sent, so index 0 is the first message of that kind.
  std::vector<Entry> of(uint32_t msg) const {
    std::vector<Entry> out;
    for (const Entry& e : entries)
      if (e.msg == msg) out.push_back(e);
    return out;
  }
};
// A window procedure is a plain function with no object of its own, so the log and the procedure
// it replaces are reached through these two globals. With a null log, nothing is recorded.
ToolLog* toolLog = nullptr;
ui::WndProc tooltipProc = nullptr;

intptr_t spyProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (toolLog && (msg == ui::TTM_ADDTOOLA || msg == ui::TTM_DELTOOLA)) {
    const auto* info = reinterpret_cast<const ui::ToolInfo*>(l);
    // The tool info belongs to the sender and is only lent for the message, so its text is copied.
    // A null text is stored as an empty one.
    toolLog->entries.push_back({msg, info->uId, info->lpszText ? info->lpszText : "", info->rect, 0});
  } else if (toolLog && (msg == ui::TTM_SETTIPBKCOLOR || msg == ui::TTM_SETTIPTEXTCOLOR)) {
    toolLog->entries.push_back({msg, 0, "", {}, w});
  }
  // Every message goes on to the real procedure, recorded or not, so the control keeps its true
  // list of tools and can be asked for its count.
  return ui::callWindowProc(tooltipProc, h, msg, w, l);
}

class NativeTips : public ToolTips {
 protected:
  void SetUp() override {
    ToolTips::SetUp();
    UScheme::prepareProcessSchemes();
    doc = new UDocWindow(URect(100, 100, 400, 300), 0, "tips");
    ASSERT_TRUE(doc->open());
    tooltip = doc->getTooltipHandle();
    ASSERT_TRUE(tooltip);
    // Setting the new procedure returns the old one, which the spy needs for passing messages on.
    // This can only happen after open, when the tooltip control exists, and the log is connected
    // last.
    tooltipProc = reinterpret_cast<ui::WndProc>(
        ui::setWindowLong(tooltip, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&spyProc)));
    toolLog = &log;
  }
  void TearDown() override {
    // The spy stays in place while the window closes, so the log is disconnected first and
    // messages sent during the closing are not recorded.
    toolLog = nullptr;
    doc->close();
    // Empties the four scheme slots before the base class shuts the platform layer down.
    for (auto reset : {&UScheme::setCurrent, &UScheme::setMenu, &UScheme::setDialog, &UScheme::setDefault}) reset(nullptr);
    ToolTips::TearDown();
  }
  // Asks the control itself and not the log, so it gives the tools registered now, not the
  // messages sent so far.
  int32_t toolCount() const { return static_cast<int32_t>(ui::sendMessage(tooltip, ui::TTM_GETTOOLCOUNT, 0, 0)); }
  UDocWindow* doc = nullptr;
  ui::Hwnd tooltip;
  ToolLog log;
};

TEST_F(NativeTips, TheToolCoversTheViewsVisiblePartInWindowCoordinatesWithTheSchemesColours) {
  UView* panel = new UView(URect(10, 10, 110, 60));
  doc->addSubview(panel);
  UView* wide = tipView(URect(50, 5, 200, 25), "Cutoff\nfrequency");  // its right part is clipped
  panel->addSubview(wide);
  tips().mouseMoved(doc, {70, 20});
  const auto added = log.of(ui::TTM_ADDTOOLA);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].id, reinterpret_cast<uintptr_t>(wide));
  EXPECT_EQ(added[0].text, "Cutoff,frequency");
  // The view spans 60 to 210 in the window, its own 50 plus the panel's 10, but the panel ends at
  // 110, so the tool ends there too. Vertically it lies wholly inside: 5 + 10 gives 15 and 25 + 10
  // gives 35.
  EXPECT_EQ(added[0].rect.left, 60);
  EXPECT_EQ(added[0].rect.top, 15);
  EXPECT_EQ(added[0].rect.right, 110);
  EXPECT_EQ(added[0].rect.bottom, 35);
  UScheme* scheme = doc->getScheme();
  ASSERT_NE(scheme, nullptr);
  ASSERT_EQ(log.of(ui::TTM_SETTIPBKCOLOR).size(), 1u);
  EXPECT_EQ(log.of(ui::TTM_SETTIPBKCOLOR)[0].color, scheme->getColor(UScheme::kTooltipBack).toColorRef());
  EXPECT_EQ(log.of(ui::TTM_SETTIPTEXTCOLOR)[0].color, scheme->getColor(UScheme::kTooltipFore).toColorRef());
  EXPECT_EQ(toolCount(), 1);
}

TEST_F(NativeTips, MovingToANeighbourWithTheSameTextRegistersNoNewTool) {
  UView* first = tipView(URect(10, 10, 60, 60), "Volume");
  doc->addSubview(first);
  doc->addSubview(tipView(URect(60, 10, 110, 60), "Volume"));
  doc->addSubview(tipView(URect(110, 10, 160, 60), "Pan"));
  tips().mouseMoved(doc, {20, 20});
  tips().mouseMoved(doc, {70, 20});
  EXPECT_EQ(log.of(ui::TTM_ADDTOOLA).size(), 1u);
  EXPECT_TRUE(log.of(ui::TTM_DELTOOLA).empty());
  // Another text takes the old tool out before it registers its own.
  tips().mouseMoved(doc, {120, 20});
  ASSERT_EQ(log.of(ui::TTM_DELTOOLA).size(), 1u);
  // Tools are known by the address of their view, so the one taken out is the first view's, not
  // that of the neighbour the mouse crossed on the way.
  EXPECT_EQ(log.of(ui::TTM_DELTOOLA)[0].id, reinterpret_cast<uintptr_t>(first));
  EXPECT_EQ(log.of(ui::TTM_ADDTOOLA).size(), 2u);
  EXPECT_EQ(toolCount(), 1);
}

TEST_F(NativeTips, HidingOrDestroyingTheTipViewRemovesItsTool) {
  UView* hiding = tipView(URect(10, 10, 60, 60), "Volume");
  UView* going = tipView(URect(60, 10, 110, 60), "Pan");
  doc->addSubview(hiding);
  doc->addSubview(going);
  tips().mouseMoved(doc, {20, 20});
  ASSERT_EQ(toolCount(), 1);
  hiding->hide();
  // The tool goes at once on hiding, without another mouse move, so the control keeps no id of a
  // view that no longer shows.
  EXPECT_EQ(toolCount(), 0);
  tips().mouseMoved(doc, {70, 20});
  ASSERT_EQ(toolCount(), 1);
  doc->removeSubview(going);
  going->release();
  EXPECT_EQ(toolCount(), 0);
}

TEST_F(NativeTips, WithoutTheShowFlagNoToolIsRegisteredButListenersAreTold) {
  doc->addSubview(tipView(URect(10, 10, 60, 60), "Volume"));
  // Takes away only the showing. The flag for informing listeners, set in SetUp, stays on, so the
  // current text and the recorder still follow the mouse.
  tips().setShowTips(false);
  tips().mouseMoved(doc, {20, 20});
  EXPECT_EQ(toolCount(), 0);
  EXPECT_STREQ(tips().getCurrentText().text(), "Volume");
  EXPECT_EQ(recorder.told.size(), 1u);
}

// A window controller that answers "GetToolTip" as told, noting what it was asked.
class TipController final : public FController {
 public:
  UValue* findValue(const char*) override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("GetToolTip")) return 0;
    control = message.getObject("control");
    if (auto* where = dynamic_cast<UPoint*>(message.getObject("where"))) asked = *where;
    // Writes the result whatever the answer will be. Only so can the test show that the text is
    // dropped unless the answer is 1.
    if (auto* result = dynamic_cast<CmString*>(message.getObject("result"))) result->fText = "From the controller";
    return answer;
  }
  int32_t answer = 1;
  CmObject* control = nullptr;
  UPointCoords asked{-1, -1};
};

TEST_F(NativeTips, GetToolTipAnsweredOneGivesTheResultAndAnyOtherAnswerTheViewsOwnTip) {
  // This local name hides the fixture's controller of the same name for the rest of the test.
  auto* controller = new TipController;
  doc->setController(controller);
  auto* knob = new UControl(URect(10, 10, 60, 60), "knob", 0, 0, 10);
  knob->setHelpText("Own tip");
  doc->addSubview(knob);
  struct Case {
    int32_t answer;
    const char* tip;
  };
  // Only exactly 1 counts as an answer. With 0, 2 and -1 the controller's text is thrown away and
  // the control falls back to its own tip.
  for (const Case& c : {Case{1, "From the controller"}, Case{0, "Own tip"}, Case{2, "Own tip"}, Case{-1, "Own tip"}}) {
    SCOPED_TRACE(c.answer);
    controller->answer = c.answer;
    CmStr text;
    knob->getToolTipText(text, {7, 9});
    EXPECT_STREQ(text.text(), c.tip);
  }
  EXPECT_EQ(controller->control, knob);
  // The point given to getToolTipText arrives as it was, 7,9, without being moved by the knob's
  // place at 10,10.
  EXPECT_EQ(controller->asked.x, 7);
  EXPECT_EQ(controller->asked.y, 9);
  // Without a window there is nobody to ask.
  UControl loose(URect(0, 0, 10, 10), "loose", 0, 0, 10);
  loose.setHelpText("Loose");
  CmStr text;
  loose.getToolTipText(text, {1, 1});
  EXPECT_STREQ(text.text(), "Loose");
  // The window lets go of the controller before the test gives up its own reference.
  doc->setController(nullptr);
  controller->release();
}

}  // namespace
