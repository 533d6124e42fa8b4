// The keyboard's mouse on the headless input timeline and fake clock: the key menu, the root key
// and the zone selection by button and modifier, the velocity sweep and the run key after key
// while the button stays down, the plain press that follows the pointer, and a keyboard without
// a listener, which only moves its selection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/views/CPaintContext.h"
#include "editor/views/KeyboardView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/editor/views/KeyboardViewFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using namespace keyboard_test;

// The window's top left on the screen; the keyboard fills the window's top at scale 1 from C3.
constexpr int32_t kLeft = 100, kTop = 100;
constexpr int32_t kC3 = 60;

class KeyboardViewMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    own = std::make_unique<UController>(UController::kApplicationMode);
    ui::killTimer(own->getFrameWindow(), UController::kIdleTimerId);
    controller = own.get();
    hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, kLeft, kTop, 700, 200,
                              ui::Hwnd());
    window = new UWindow(URectCoords{kLeft, kTop, kLeft + 700, kTop + 200});
    window->setHandle(hwnd);
    controller->addDocWindow(window);
  }
  void TearDown() override {
    controller->removeWindow(window);
    window->release();
    ui::destroyWindow(hwnd);
    own.reset();
    ui::shutdown();
  }
  KeyboardView* keyboard(KeyboardListener* listener) {
    auto* view = new KeyboardView(URectCoords{0, 0, 600, kOctaveHeight}, listener, nullptr);
    giveImages(*view);
    view->setNavigationState(NavigationState{kC3 / 128.0, 1.0, 1.0, 1.0});
    window->addSubview(view);
    return view;
  }
  // A point of the keyboard on the screen.
  static ui::Point at(int32_t x, int32_t y) { return ui::Point{kLeft + x, kTop + y}; }
  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }
  // The middle of a white key in the lower row, and its velocity there: 127.
  static ui::Point whiteKey(int32_t key, int32_t y = 50) {
    KeyGeometry g;
    g.apply(kC3 / 128.0, 1.0);
    return at(static_cast<int32_t>(g.keyX(key)) + 20, y);
  }

  std::unique_ptr<UController> own;
  UController* controller = nullptr;
  ui::Hwnd hwnd;
  UWindow* window = nullptr;
  RecordingListener listener;
};

// A note lasts its hold on the fake clock, give or take the pump's last step.
void expectHeld(const Call& on, const Call& off, uint64_t hold) {
  const uint64_t held = off.at - on.at;
  EXPECT_GE(held, hold) << on;
  EXPECT_LT(held, hold + 20) << on;
}

TEST_F(KeyboardViewMouseTest, ButtonsAndModifiersChooseTheGesture) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    hl::Button button;
    Call call;
  };
  // D3 (62) at y 13: velocity 13 · 127 / 26 = 63.
  const Case cases[] = {
      {"right button: the key menu", {}, hl::Button::Right, {"menu", 62, 63}},
      {"Alt: the root key", {ui::VK_MENU}, hl::Button::Left, {"root", 62}},
      {"Shift: the key's zones", {ui::VK_SHIFT}, hl::Button::Left, {"select", 62, 0, false, true}},
      {"Shift+Ctrl: added to the selection", {ui::VK_SHIFT, ui::VK_CONTROL}, hl::Button::Left, {"select", 62, 0, true, true}},
      {"Shift+Alt: Alt wins", {ui::VK_SHIFT, ui::VK_MENU}, hl::Button::Left, {"root", 62}},
      // Meta is a Super key: the click reaches the view through its window.
      {"left Super: the key menu", {ui::VK_LMETA}, hl::Button::Left, {"menu", 62, 63}},
      {"right Super with Alt: still the key menu", {ui::VK_RMETA, ui::VK_MENU}, hl::Button::Left, {"menu", 62, 63}},
      {"Meta with Shift and Ctrl: the key menu", {ui::VK_META, ui::VK_SHIFT, ui::VK_CONTROL}, hl::Button::Left,
       {"menu", 62, 63}},
  };
  KeyboardView* view = keyboard(&listener);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener.calls.clear();
    for (uint32_t key : c.keys) hl::keyDown(key);
    hl::click(whiteKey(62, 13), c.button);
    for (uint32_t key : c.keys) hl::keyUp(key);
    drain();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0], c.call);
  }
  EXPECT_EQ(listener.menuAt.x, whiteKey(62).x - kLeft) << "the menu opens at the point";
  EXPECT_EQ(view->getSelectedKey(), -1) << "no gesture here selects";

  // The window lets no press through while a Windows key is down; from a caller of the view's
  // own, a Windows key (with Alt too) still counts as Meta: the key menu.
  for (uint32_t key : {ui::VK_LWIN, ui::VK_RWIN}) {
    listener.calls.clear();
    hl::keyDown(key);
    hl::keyDown(ui::VK_MENU);
    drain();
    {
      CPaintContext context(view);
      const ui::Point point = whiteKey(62, 13);
      view->mousePressed(context, UPointCoords{point.x - kLeft, point.y - kTop});
    }
    hl::keyUp(ui::VK_MENU);
    hl::keyUp(key);
    drain();
    ASSERT_EQ(listener.calls.size(), 1u) << key;
    EXPECT_EQ(listener.calls[0], (Call{"menu", 62, 63})) << key;
  }
}

TEST_F(KeyboardViewMouseTest, CtrlAltSweepsElevenVelocitiesKeyAfterKeyWhileTheButtonIsDown) {
  keyboard(&listener);
  hl::keyDown(ui::VK_CONTROL);
  hl::keyDown(ui::VK_MENU);
  hl::moveTo(whiteKey(kC3));
  hl::press();
  // Let go while the second key sweeps: it still plays all its velocities, the third none.
  hl::wait(11 * 150 + 400);
  hl::release();
  hl::keyUp(ui::VK_MENU);
  hl::keyUp(ui::VK_CONTROL);
  drain();

  const int32_t velocities[] = {1, 12, 25, 38, 50, 63, 76, 88, 101, 114, 126};
  std::vector<Call> expected;
  for (int32_t key : {kC3, kC3 + 1})
    for (int32_t v : velocities) {
      expected.push_back({"play", key, v, true});
      expected.push_back({"play", key, v, false});
    }
  const std::vector<Call> notes = listener.notes();
  ASSERT_EQ(notes, expected);
  for (size_t i = 0; i < notes.size(); i += 2) expectHeld(notes[i], notes[i + 1], 150);
}

TEST_F(KeyboardViewMouseTest, CtrlRunsUpTheKeysAtThePressedVelocityForHalfASecondEach) {
  KeyboardView* view = keyboard(&listener);
  hl::keyDown(ui::VK_CONTROL);
  hl::moveTo(whiteKey(kC3, 13));
  hl::press();
  hl::wait(1200);
  hl::release();
  hl::keyUp(ui::VK_CONTROL);
  drain();
  const std::vector<Call> notes = listener.notes();
  const std::vector<Call> expected = {{"play", 60, 63, true}, {"play", 60, 63, false}, {"play", 61, 63, true},
                                      {"play", 61, 63, false}, {"play", 62, 63, true}, {"play", 62, 63, false}};
  ASSERT_EQ(notes, expected);
  for (size_t i = 0; i < notes.size(); i += 2) expectHeld(notes[i], notes[i + 1], 500);
  EXPECT_EQ(view->getSelectedKey(), 62);
}

TEST_F(KeyboardViewMouseTest, APlainPressPlaysAndFollowsTheKeyAndVelocityUntilTheRelease) {
  KeyboardView* view = keyboard(&listener);
  hl::moveTo(whiteKey(kC3, 50));
  hl::press();
  hl::wait(30);
  hl::moveTo(whiteKey(kC3, 13));  // same key, softer: no new note
  hl::wait(30);
  hl::moveTo(whiteKey(64, 13));
  hl::wait(30);
  hl::moveTo(at(650, 13));  // right of the keyboard: nothing follows
  hl::wait(30);
  hl::release();
  drain();
  const std::vector<Call> expected = {
      {"play", 60, 127, true}, {"play", 60, 63, false}, {"play", 64, 63, true}, {"play", 64, 63, false}};
  EXPECT_EQ(listener.notes(), expected);
  EXPECT_EQ(view->getSelectedKey(), 64);
  EXPECT_EQ(view->getSelectedVelocity(), 63);
}

TEST_F(KeyboardViewMouseTest, WithoutAListenerOnlyTheSelectionMoves) {
  KeyboardView* view = keyboard(nullptr);
  hl::keyDown(ui::VK_CONTROL);  // no run without a listener either
  hl::moveTo(whiteKey(kC3));
  hl::press();
  hl::wait(30);
  hl::moveTo(whiteKey(67, 13));
  hl::wait(30);
  hl::release();
  hl::keyUp(ui::VK_CONTROL);
  drain();
  EXPECT_EQ(view->getSelectedKey(), 67);
  EXPECT_EQ(view->getSelectedVelocity(), 63);
  EXPECT_TRUE(listener.calls.empty());
}

TEST_F(KeyboardViewMouseTest, TheWheelGoesToTheListener) {
  KeyboardView* view = keyboard(&listener);
  CPaintContext context(view);
  EXPECT_TRUE(view->wheelTurned(context, UPointCoords{30, 5}, 2.0f));
  listener.wheelAnswer = false;
  EXPECT_FALSE(view->wheelTurned(context, UPointCoords{30, 5}, -1.0f));
  ASSERT_EQ(listener.calls.size(), 2u);
  EXPECT_EQ(listener.calls[0], (Call{"wheel", 30, 2}));
  view->setKeyListener(nullptr);
  EXPECT_FALSE(view->wheelTurned(context, UPointCoords{30, 5}, 1.0f));
}

}  // namespace
