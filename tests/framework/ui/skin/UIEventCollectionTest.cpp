// Skin events on the input timeline: the windows hand their mouse to the collection once it is
// switched on; what starts and stops on entering, leaving and clicking; a film-strip animation
// left to finish its run; a destroyed hovered view; and which event texts bind a handler.
#include "framework/ui/skin/UIEventCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Logs "NAME start" and "NAME stop" (with "!" when at once).
class RecordingHandler final : public UIEventHandler {
 public:
  RecordingHandler(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void start() override { log.push_back(name + " start"); }
  void stop(bool immediately) override { log.push_back(name + (immediately ? " stop!" : " stop")); }

 private:
  std::vector<std::string>& log;
  std::string name;
};

class SkinEvents : public native_window_test::HeadlessWindowTest {
 protected:
  // The window lies at (100, 100) on the screen.
  static constexpr URectCoords kWindowRect{100, 100, 400, 300};

  void SetUp() override {
    startUi(kWindowRect);
    installSkinEvents();
  }
  void TearDown() override {
    closeWindow();
    UIEventCollection::instance().clear();
    UIEventCollection::instance().setEnabled(false);
    stopUi();
  }
  // The pointer to (x, y) in the window's coordinates, delivered.
  void moveTo(int32_t x, int32_t y) {
    hl::moveTo(ui::Point{kWindowRect.left + x, kWindowRect.top + y});
    drain();
  }
  void clickAt(int32_t x, int32_t y) {
    hl::moveTo(ui::Point{kWindowRect.left + x, kWindowRect.top + y});
    hl::press();
    hl::wait(20);
    hl::release();
    drain();
  }
  // Lets the controller's timers run for `ms`, one idle pass every 5 ms, as its idle timer would.
  void runFor(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      ui::sleep(5);
      drain();
      controller->onIdle(false);
    }
  }
  UView* addView(UView* parent, const URectCoords& frame, const char* name) {
    auto* view = new UView(frame, name);
    parent->addSubview(view);  // the parent takes the reference
    return view;
  }
  // Handlers for the events of `indexes` that log under "NAME.over", "NAME.out" and so on.
  void record(UView* view, std::initializer_list<int32_t> indexes) {
    static const char* const kNames[] = {"over", "out", "down", "up", "on", "off"};
    for (int32_t i : indexes) {
      const std::string name = std::string(view->getName()) + "." + kNames[i];
      UIEventCollection::instance().setHandler(view, i, new RecordingHandler(log, name));
    }
  }

  std::vector<std::string> log;
};

TEST_F(SkinEvents, LeavingAViewWithOnlyMouseOverLetsItsAnimationFinishTheRun) {
  UView* view = addView(window, URectCoords{10, 10, 50, 30}, "switch");
  auto* pixels = new UDIBitmap(UPointCoords{20, 40}, 24, nullptr);
  auto* strip = new UFilmStrip(*pixels, 4, false, 10, 0);
  auto* animated = new UAnimatedBitmap(*strip);
  auto* animation = new UFilmStripAnimation(view, *strip);
  animation->setFlags(1);  // "repeat": it runs until told to stop
  UIEventCollection::instance().setHandler(view, UIEventCollection::kMouseOver,
                                           new UAnimationExecutor(animation, animated));
  UIEventRecord* events = UIEventCollection::instance().getRecord(view);
  ASSERT_NE(events, nullptr);

  moveTo(20, 20);
  EXPECT_EQ(UIEventCollection::instance().getHoverView(), view);
  EXPECT_TRUE(animation->isRunning());
  EXPECT_EQ(animated->getAnimation(), animation);
  runFor(100);
  EXPECT_GT(animation->getFrame(), 0);
  EXPECT_TRUE(animation->isRunning());  // round and round while the mouse stays

  moveTo(200, 150);
  EXPECT_EQ(UIEventCollection::instance().getHoverView(), window);
  EXPECT_TRUE(animation->isRunning());  // "onMouseout" has nothing: the run goes on
  EXPECT_EQ(events->getActive(), UIEventCollection::instance().getHandler(view, 0));
  runFor(100);
  EXPECT_FALSE(animation->isRunning());
  EXPECT_EQ(animated->getAnimation(), nullptr);
  EXPECT_EQ(events->getActive(), nullptr);
  animated->release();
  strip->release();
  pixels->release();
}

TEST_F(SkinEvents, MovingStraightOntoANeighbourLeavesTheFirstBeforeEnteringTheSecond) {
  UView* first = addView(window, URectCoords{10, 10, 50, 30}, "A");
  UView* second = addView(window, URectCoords{50, 10, 90, 30}, "B");
  UView* plain = addView(window, URectCoords{90, 10, 130, 30}, "plain");
  record(first, {0, 1});
  record(second, {0, 1});
  moveTo(20, 20);
  moveTo(25, 20);  // the same view again fires nothing
  moveTo(60, 20);
  EXPECT_EQ(log, std::vector<std::string>({"A.over start", "A.over stop!", "A.out start", "B.over start"}));
  log.clear();
  moveTo(100, 20);
  EXPECT_EQ(UIEventCollection::instance().getHoverView(), plain);
  EXPECT_EQ(log, std::vector<std::string>({"B.over stop!", "B.out start"}));
}

TEST_F(SkinEvents, AClickOnASwitchInsideAPlainViewFindsTheSwitchsRecord) {
  UView* box = addView(window, URectCoords{10, 10, 110, 60}, "box");
  CmRef<UValue> state(new UValue);
  auto* inner = new USwitch(URectCoords{10, 10, 40, 30}, state.get(), nullptr, USwitchBase::kOnOff);
  inner->setName("sw");
  box->addSubview(inner);
  UView* hidden = addView(window, URectCoords{150, 10, 190, 60}, "hidden");
  record(inner, {2, 3, 4, 5});
  record(hidden, {2, 3});
  hidden->hide();
  clickAt(30, 30);  // inside the switch, 20 px into the box
  // The switch reports its new state through the collection while it handles the press.
  EXPECT_EQ(state->getValue(), 1);
  EXPECT_EQ(log, std::vector<std::string>(
                     {"sw.down start", "sw.down stop!", "sw.on start", "sw.on stop!", "sw.up start"}));
  log.clear();
  // The box alone has no record, and a hidden view is not searched; only leaving the switch
  // (its "onMouseout" is empty) lets its running handler finish.
  clickAt(80, 50);
  clickAt(160, 20);
  EXPECT_EQ(log, std::vector<std::string>({"sw.up stop"}));
}

TEST_F(SkinEvents, ADestroyedHoveredViewTakesTheHoverWithIt) {
  UView* view = addView(window, URectCoords{10, 10, 50, 30}, "A");
  record(view, {0, 1});
  moveTo(20, 20);
  ASSERT_EQ(UIEventCollection::instance().getHoverView(), view);
  window->removeSubview(view);
  view->release();
  EXPECT_EQ(UIEventCollection::instance().getHoverView(), nullptr);
  log.clear();
  moveTo(200, 150);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(UIEventCollection::instance().getHoverView(), window);
}

TEST_F(SkinEvents, TheHooksGoWhenTheCollectionIsSwitchedOff) {
  UView* view = addView(window, URectCoords{10, 10, 50, 30}, "sw");
  record(view, {4, 5});
  ASSERT_NE(UViewHooks::fireSkinEvent, nullptr);
  UViewHooks::fireSkinEvent(*view, UIEventCollection::kSwitchOn);
  UViewHooks::fireSkinEvent(*view, UIEventCollection::kSwitchOff);
  EXPECT_EQ(log, std::vector<std::string>({"sw.on start", "sw.on stop!", "sw.off start"}));
  EXPECT_FALSE(UIEventCollection::instance().fire(window, 4));

  // Switched off, windows keep their mouse and views their events to themselves.
  UIEventCollection::instance().setEnabled(false);
  EXPECT_EQ(UViewHooks::fireSkinEvent, nullptr);
  log.clear();
  record(view, {0});
  moveTo(20, 20);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(UIEventCollection::instance().getHoverView(), nullptr);
}

TEST_F(SkinEvents, ScriptAndInlineTextsBindNothingWithoutAnEngine) {
  UView* view = addView(window, URectCoords{10, 10, 50, 30}, "sw");
  auto* pixels = new UDIBitmap(UPointCoords{20, 20}, 24, nullptr);
  auto* animated = new UAnimatedBitmap(*pixels);
  CmRef<UIDescription> description(new UIDescription);
  const char* const texts[UIEventRecord::kEventCount] = {"rotate", "", "script:flash", "inline:flash()", "nothing",
                                                         nullptr};
  UIEventCollection& events = UIEventCollection::instance();
  // Without an animated bitmap even the animation is left out.
  bindSwitchEvents(*view, texts, description.get(), nullptr);
  EXPECT_FALSE(events.hasEvents(view));

  bindSwitchEvents(*view, texts, description.get(), animated);
  ASSERT_TRUE(events.hasEvents(view));
  auto* executor = dynamic_cast<UAnimationExecutor*>(events.getHandler(view, 0));
  ASSERT_NE(executor, nullptr);
  EXPECT_TRUE(executor->getAnimation()->isKindOf("URotateAnimation"));
  for (int32_t i = 1; i < UIEventRecord::kEventCount; ++i) EXPECT_EQ(events.getHandler(view, i), nullptr) << i;

  // The script layer's binder sees the text after the prefix and whether it is inline code.
  static std::vector<std::string> asked;
  asked.clear();
  setScriptEventBinder([](UView&, UIDescription*, const char* text, bool inlined) -> UIEventHandler* {
    asked.push_back(std::string(inlined ? "inline " : "script ") + text);
    return nullptr;
  });
  bindSwitchEvents(*view, texts, description.get(), animated);
  setScriptEventBinder(nullptr);
  EXPECT_EQ(asked, std::vector<std::string>({"script flash", "inline flash()"}));
  EXPECT_EQ(events.getHandler(view, 2), nullptr);
  animated->release();
  pixels->release();
}

}  // namespace
