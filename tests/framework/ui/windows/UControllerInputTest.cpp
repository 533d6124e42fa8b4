// The controller's input side on the headless back end's input timeline: the pump's key routing
// and its native-control and modal filters, mouse enter, move and leave down the view tree, key
// routing order and focus navigation, nested modal loops, double clicks, drags and key releases
// on the fake clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/framework/ui/windows/MessageStep.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

std::string events;
// The modifiers of each key a probe was offered, in order.
std::vector<uint8_t> keyModifiers;

// A view that writes what it is offered into `events` under its name and takes what it is
// told to take.
class Probe : public UView {
 public:
  Probe(const char* tag, URectCoords frame) : UView(frame, tag) {}
  bool mouseEnter(const UPointCoords& p) override { return note("enter", p, takesEnter); }
  bool mouseLeave(const UPointCoords& p) override { return note("leave", p, true); }
  bool mouseMove(const UPointCoords& p) override { return note("move", p, takesMove); }
  bool mouseDown(const UPointCoords& p) override { return note("down", p, true); }
  bool keyDown(const UKeyCode& key) override { return noteKey("kd", key); }
  bool keyUp(const UKeyCode& key) override { return noteKey("ku", key); }
  void focusGained() override { events += std::string(getName()) + ".gained "; }
  void focusLost() override { events += std::string(getName()) + ".lost "; }
  bool takesEnter = false;
  bool takesMove = false;
  bool takesKeys = false;

 private:
  bool note(const char* what, const UPointCoords& p, bool answer) {
    events += std::string(getName()) + "." + what + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
    return answer;
  }
  bool noteKey(const char* what, const UKeyCode& key) {
    events += std::string(getName()) + "." + what + std::to_string(key.virtualKey) + " ";
    keyModifiers.push_back(key.modifiers);
    return takesKeys;
  }
};

// A framework window over a visible layer window of one of the controller's classes, its frame
// on the screen where the layer window is.
struct TestWindow {
  TestWindow(const char* className, URectCoords screen) : window(new UWindow(screen)) {
    hwnd = ui::createWindowEx(0, className, "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left, screen.top, screen.width(),
                              screen.height(), ui::Hwnd());
    window->setHandle(hwnd);
    // Documents and popups join their planes as the kinds do; a modal one joins while it runs.
    const std::string kind = className;
    if (kind == "QuillmarkDocWindowClass") UController::instance->addDocWindow(window);
    if (kind == "QuillmarkPopupWindowClass") UController::instance->addPopup(window);
  }
  ~TestWindow() {
    if (UController::instance) UController::instance->removeWindow(window);
    window->release();
    ui::destroyWindow(hwnd);
  }
  template <typename V>
  V* add(V* view, UView* parent = nullptr) {
    (parent ? parent : window)->addSubview(view);
    return view;
  }
  UWindow* window;
  ui::Hwnd hwnd;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Only the test's own calls run idle passes.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    events.clear();
  }
  void TearDown() override {
    controller.reset();
    ui::shutdown();
  }
  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }
  std::unique_ptr<UController> controller;
};

const URectCoords kDocRect{100, 100, 300, 300};

TEST_F(InputTest, MouseMovesEnterTheFrontmostTakerAndLeaveItWhenThePointerGoes) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  Probe* box = doc.add(new Probe("box", {10, 10, 110, 110}));
  Probe* inner = doc.add(new Probe("inner", {20, 20, 60, 60}), box);
  Probe* other = doc.add(new Probe("other", {120, 10, 170, 60}));
  inner->takesEnter = true;
  other->takesEnter = true;

  // The container refuses, so the walk goes down into it.
  EXPECT_TRUE(controller->dispatchMouseMove({135, 135}));
  EXPECT_EQ(events, "box.enter(25,25) inner.enter(5,5) ");
  EXPECT_EQ(controller->getEnteredView(), inner);
  // Inside the entered view it gets the moves; it does not take them, so it is offered the enter
  // once more on the way down.
  events.clear();
  controller->dispatchMouseMove({136, 137});
  EXPECT_EQ(events, "inner.move(6,7) box.enter(26,27) inner.enter(6,7) ");
  // Out of it and into a sibling of its container: leave, then the sibling.
  events.clear();
  inner->takesMove = true;
  controller->dispatchMouseMove({225, 115});
  EXPECT_EQ(events, "inner.leave(95,-15) other.enter(5,5) ");
  EXPECT_EQ(controller->getEnteredView(), other);
  // Off every window: the entered view is left and forgotten.
  events.clear();
  EXPECT_FALSE(controller->dispatchMouseMove({500, 500}));
  EXPECT_EQ(events, "other.leave(280,390) ");
  EXPECT_EQ(controller->getEnteredView(), nullptr);

  // The idle pass follows the pointer on its own; suspended tracking sees nothing.
  events.clear();
  ui::setCursorPos(135, 135);
  controller->onIdle(false);
  EXPECT_EQ(controller->getEnteredView(), inner);
  EXPECT_FALSE(controller->suspendMouseTracking(true));
  events.clear();
  EXPECT_TRUE(controller->dispatchMouseMove({225, 115}));
  EXPECT_EQ(events, "");
  // Resuming re-dispatches where the pointer is.
  EXPECT_TRUE(controller->suspendMouseTracking(false));
  EXPECT_EQ(events, "inner.move(5,5) ");

  // A press goes to the window in its own coordinates and is remembered on the screen; the
  // window suspends tracking for the press, and resuming it re-dispatches where the pointer is.
  events.clear();
  EXPECT_TRUE(controller->dispatchMouseDown({140, 150}));
  EXPECT_EQ(events, "box.down(30,40) inner.move(5,5) ");
  EXPECT_EQ(controller->getLastMousePosition().x, 140);
  EXPECT_EQ(controller->getLastMousePosition().y, 150);
}

// Mouse messages that reached a window procedure, by window.
std::vector<std::pair<uint64_t, uint32_t>> delivered;
intptr_t recordingProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg >= ui::WM_MOUSEFIRST && msg <= ui::WM_MOUSELAST) delivered.emplace_back(hwnd.raw(), msg);
  if (msg >= ui::WM_KEYFIRST && msg <= ui::WM_KEYLAST) delivered.emplace_back(hwnd.raw(), msg);
  return ui::defWindowProc(hwnd, msg, w, l);
}

TEST_F(InputTest, WithAModalWindowPressesElsewhereAreDroppedAndItsOwnGoThrough) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  TestWindow progress("QuillmarkModalWindowClass", {400, 100, 500, 200});
  Probe* button = progress.add(new Probe("button", {0, 0, 50, 50}));
  button->takesEnter = true;
  ui::setWindowLong(doc.hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&recordingProc));
  ui::setWindowLong(progress.hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&recordingProc));
  delivered.clear();
  controller->beginModalWindow(progress.window);
  EXPECT_FALSE(ui::isWindowEnabled(controller->getFrameWindow()));
  hl::click({150, 150});
  hl::click({420, 120});
  drain();
  for (const auto& [hwnd, msg] : delivered) EXPECT_EQ(hwnd, progress.hwnd.raw()) << std::hex << msg;
  EXPECT_FALSE(delivered.empty());
  // No mouse tracking while it is modal; the press elsewhere finds nobody.
  EXPECT_TRUE(controller->dispatchMouseMove({420, 120}));
  EXPECT_EQ(controller->getEnteredView(), nullptr);
  EXPECT_TRUE(controller->dispatchMouseUp({150, 150}));

  // Ending it re-dispatches the pointer, which rests on its button.
  EXPECT_TRUE(controller->endModalWindow(progress.window));
  EXPECT_EQ(controller->getEnteredView(), button);
  EXPECT_TRUE(ui::isWindowEnabled(controller->getFrameWindow()));
  delivered.clear();
  hl::click({150, 150});
  drain();
  EXPECT_FALSE(delivered.empty());
}

TEST_F(InputTest, KeysForNativeEditControlsAreNeverOfferedToTheViews) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  Probe* field = doc.add(new Probe("field", {0, 0, 50, 20}));
  field->setWantsFocus(true);
  controller->setFocusView(field);
  const ui::Hwnd edit = ui::createWindowEx(0, "Edit", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 40, 100, 20, doc.hwnd);
  ui::setActiveWindow(doc.hwnd);
  ui::setFocus(edit);
  events.clear();
  hl::key('Q');
  drain();
  EXPECT_EQ(events, "");
  EXPECT_EQ(ui::getWindowText(edit), "q");

  ui::setFocus(doc.hwnd);
  hl::key('Q');
  drain();
  EXPECT_EQ(events, "field.kd161 field.ku161 ");
  ui::destroyWindow(edit);
}

TEST_F(InputTest, ReleasingShiftOverAViewOffersItUnderThePointerFirstThenTheFocusView) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  Probe* panel = doc.add(new Probe("panel", {0, 0, 100, 100}));
  doc.add(new Probe("knob", {10, 10, 30, 30}), panel);
  Probe* field = doc.add(new Probe("field", {0, 150, 50, 170}));
  field->setWantsFocus(true);
  controller->setFocusView(field);
  ui::setCursorPos(115, 115);
  events.clear();
  const UKeyCode shift(0, UKeyCode::kShiftKey, 0);
  EXPECT_FALSE(controller->dispatchKeyUp(shift));
  EXPECT_EQ(events, "knob.ku54 panel.ku54 field.ku54 ");
  // A key with a character is no modifier alone: the focus view comes first.
  events.clear();
  controller->dispatchKeyUp(UKeyCode('a', 0, 0));
  EXPECT_EQ(events, "field.ku0 ");
}

TEST_F(InputTest, TabMovesTheFocusButNotWithCtrlHeld) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  Probe* first = doc.add(new Probe("first", {0, 0, 50, 20}));
  Probe* second = doc.add(new Probe("second", {0, 30, 50, 50}));
  Probe* hidden = doc.add(new Probe("hidden", {0, 60, 50, 80}));
  for (Probe* p : {first, second, hidden}) p->setWantsFocus(true);
  hidden->hide();
  ui::setActiveWindow(doc.hwnd);

  const struct {
    UKeyCode key;
    bool moved;
    UView* focus;
  } steps[] = {
      {UKeyCode('\t', UKeyCode::kTab, 0), true, first},  // no focus yet: the front window's first
      {UKeyCode('\t', UKeyCode::kTab, 0), true, second},
      {UKeyCode('\t', UKeyCode::kTab, 0), true, first},  // past the last visible: round again
      {UKeyCode('\t', UKeyCode::kTab, UKeyCode::kCtrl), false, first},
      {UKeyCode('\t', UKeyCode::kTab, UKeyCode::kShift), true, second},
      {UKeyCode(0, UKeyCode::kRightArrow, 0), false, second},  // arrows only between controls
  };
  for (const auto& s : steps) {
    EXPECT_EQ(controller->navigateFocus(s.key), s.moved) << int(s.key.modifiers);
    EXPECT_EQ(controller->getFocusView(), s.focus) << int(s.key.modifiers);
  }
  EXPECT_EQ(doc.window->getFocusView(), second);
  // Taken by the focus navigation, the key never reaches the window.
  events.clear();
  EXPECT_TRUE(controller->dispatchKeyDown(UKeyCode('\t', UKeyCode::kTab, 0)));
  EXPECT_EQ(events, "second.kd2 second.lost first.gained ");
}

TEST_F(InputTest, StopModalEndsOnlyTheInnermostLoop) {
  int calls = 0;
  std::string log;
  MessageStep nester([&] {
    const int call = ++calls;
    if (call == 1) {
      controller->runModal();
      log += "inner ended;";
    } else if (call == 2) {
      log += controller->isFrameDisabled() ? "disabled;" : "enabled;";
      controller->stopModal();
    } else if (call == 4) {
      controller->stopModal();
    }
  });
  UTimer* timer = controller->startTimer(&nester, 1, 10);
  controller->runModal();
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(log, "disabled;inner ended;");
  EXPECT_FALSE(controller->isFrameDisabled());
  EXPECT_TRUE(ui::isWindowEnabled(controller->getFrameWindow()));
  controller->stopTimer(timer);
}

TEST_F(InputTest, AModalLoopOnAWindowShowsItAndHandsTheActivationBackAfterwards) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  TestWindow dialog("QuillmarkModalWindowClass", {400, 100, 500, 200});
  ui::showWindow(dialog.hwnd, ui::SW_HIDE);
  Probe* field = doc.add(new Probe("field", {0, 0, 50, 20}));
  controller->setFocusView(field);
  doc.window->setActive(true);
  const ui::Hwnd mouseOwner = ui::createWindowEx(0, "QuillmarkPopupWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, 600,
                                                 600, 10, 10, ui::Hwnd());
  ui::setCapture(mouseOwner);
  std::string seen;
  MessageStep check([&] {
    seen += ui::isWindowVisible(dialog.hwnd) ? "shown;" : "hidden;";
    seen += (doc.window->getFlags() & UView::kActive) ? "active;" : "inactive;";
    seen += ui::isWindowEnabled(controller->getFrameWindow()) ? "enabled;" : "disabled;";
    seen += ui::getCapture() ? "captured;" : "free;";
    controller->stopModal(dialog.window);
  });
  UTimer* timer = controller->startTimer(&check, 1, 10);
  events.clear();
  EXPECT_TRUE(controller->runModal(dialog.window));
  controller->stopTimer(timer);
  EXPECT_EQ(seen, "shown;inactive;disabled;free;");
  // Afterwards the document window is active again and its focus view is back.
  EXPECT_NE(doc.window->getFlags() & UView::kActive, 0);
  EXPECT_EQ(controller->getActiveWindow(), doc.window);
  EXPECT_EQ(controller->getFocusView(), field);
  EXPECT_TRUE(ui::isWindowEnabled(controller->getFrameWindow()));
  EXPECT_EQ(ui::getCapture(), mouseOwner);
  ui::releaseCapture();
  ui::destroyWindow(mouseOwner);
}

// A window procedure as a framework window's would be: each left press asks for a double click.
std::vector<bool> answers;
intptr_t clickingProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == ui::WM_LBUTTONDOWN) {
    UController* c = UController::instance;
    ui::Point p{static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF)};
    ui::clientToScreen(hwnd, p);
    c->resetDoubleClick();
    c->dispatchMouseDown({p.x, p.y});
    answers.push_back(c->isDoubleClick());
    answers.push_back(c->isDoubleClick());  // decided once: no second wait
  }
  return ui::defWindowProc(hwnd, msg, w, l);
}

TEST_F(InputTest, ASecondPressInTimeAndPlaceIsADoubleClickAndIsTakenFromTheQueue) {
  const struct {
    const char* name;
    uint32_t gap;
    int32_t dx;
    std::vector<bool> expected;
  } cases[] = {
      {"in time", 200, 0, {true, true}},
      {"three pixels off", 200, 3, {true, true}},
      {"too late", 600, 0, {false, false, false, false}},
      {"too far", 200, 4, {false, false, false, false}},
      // A press with Shift held is a press of its own: it is dispatched, not eaten.
      {"with Shift", 200, 0, {false, false, false, false}},
  };
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  ui::setWindowLong(doc.hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&clickingProc));
  for (const auto& c : cases) {
    answers.clear();
    hl::click({150, 150});
    const bool shift = std::string(c.name) == "with Shift";
    hl::wait(c.gap / 2);
    if (shift) hl::keyDown(ui::VK_SHIFT);
    hl::wait(c.gap - c.gap / 2);
    hl::click({150 + c.dx, 150});
    if (shift) hl::keyUp(ui::VK_SHIFT);
    drain();
    EXPECT_EQ(answers, c.expected) << c.name;
    hl::wait(600);
    drain();
  }
}

TEST_F(InputTest, WaitForDragAnswersOnceThePointerLeavesTheSquareAndTheDelayPassed) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  const struct {
    const char* name;
    uint32_t delay;
    int32_t dx;
    uint32_t held;  // ms from the move to the release
    bool expected;
  } cases[] = {
      {"no delay", 0, 3, 50, true},
      {"inside the square", 0, 2, 50, false},
      {"released within the delay", 100, 10, 50, false},
      {"held past the delay", 100, 10, 150, true},
  };
  for (const auto& c : cases) {
    UController::setDragDelay(c.delay);
    hl::moveTo({150, 150});
    hl::press();
    drain();
    ASSERT_NE(controller->getMouseButtons(), 0) << c.name;
    controller->dispatchMouseDown({150, 150});
    hl::wait(20);
    hl::moveTo({150 + c.dx, 150});
    hl::wait(c.held);
    hl::release();
    const uint64_t start = hl::now();
    EXPECT_EQ(controller->waitForDrag(), c.expected) << c.name;
    if (c.expected && c.delay == 0) {
      EXPECT_LT(hl::now() - start, 30u) << c.name;
    }
    drain();
  }
  UController::setDragDelay(0);
}

TEST_F(InputTest, WaitKeyReleaseSwallowsTheKeysRepeatAndStopsAtAnotherKey) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  ui::setActiveWindow(doc.hwnd);
  ui::setFocus(doc.hwnd);
  ui::Msg msg{};
  auto takeFirstKey = [&] {
    while (!ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYDOWN, ui::WM_KEYDOWN, ui::PM_REMOVE)) {
    }
  };

  // Held for 60 ms with a repeat on the way: the repeat goes, the release stays queued.
  hl::keyDown('A');
  hl::wait(30);
  hl::keyDown('A');
  hl::wait(30);
  hl::keyUp('A');
  takeFirstKey();
  const uint64_t start = hl::now();
  EXPECT_TRUE(controller->waitKeyRelease(UKeyCode('A', 'A' + UKeyCode::kCharacterKeyOffset, 0)));
  EXPECT_GE(hl::now() - start, 60u);
  ASSERT_TRUE(ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_NOREMOVE));
  EXPECT_EQ(msg.message, ui::WM_KEYUP);
  drain();

  // Another key ends the wait while the first is still down; its press stays queued.
  hl::keyDown('A');
  hl::wait(30);
  hl::keyDown('B');
  hl::wait(30);
  hl::keyUp('B');
  hl::keyUp('A');
  takeFirstKey();
  const uint64_t again = hl::now();
  EXPECT_TRUE(controller->waitKeyRelease(UKeyCode('a', 0, 0)));
  EXPECT_LT(hl::now() - again, 60u);
  EXPECT_LT(ui::getAsyncKeyState('A'), 0);
  ASSERT_TRUE(ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_NOREMOVE));
  EXPECT_EQ(msg.message, ui::WM_KEYDOWN);
  EXPECT_EQ(msg.wParam, uintptr_t{'B'});
  drain();

  // A named key none of whose keys is held, and a key no layer key gives, find nothing to wait for.
  EXPECT_FALSE(controller->waitKeyRelease(UKeyCode(0, UKeyCode::kEsc, 0)));
  EXPECT_FALSE(controller->waitKeyRelease(UKeyCode(0, UKeyCode::kPlay, 0)));
}

// A window procedure as a framework window's: keys go to the controller first.
intptr_t keyProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg >= ui::WM_KEYFIRST && msg <= ui::WM_KEYLAST) {
    delivered.emplace_back(hwnd.raw(), msg);
    if (UController::instance->handleKeyMessage(hwnd, msg, w, l)) return 0;
  }
  return ui::defWindowProc(hwnd, msg, w, l);
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(InputTest, AKeyTheViewsLeftIsOfferedOnceAndASystemKeyTwice) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  Probe* field = doc.add(new Probe("field", {0, 0, 50, 20}));
  field->setWantsFocus(true);
  controller->setFocusView(field);
  ui::setWindowLong(doc.hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&keyProc));
  ui::setActiveWindow(doc.hwnd);
  ui::setFocus(doc.hwnd);
  auto pressQ = [&](bool alt) {
    events.clear();
    delivered.clear();
    if (alt) hl::keyDown(ui::VK_MENU);
    hl::key('Q');
    if (alt) hl::keyUp(ui::VK_MENU);
    drain();
  };
  auto reachedProc = [](uint32_t msg) {
    for (const auto& d : delivered)
      if (d.second == msg) return true;
    return false;
  };

  // The pump offered it; the window procedure does not offer it again.
  pressQ(false);
  EXPECT_EQ(count(events, "field.kd161 "), 1u) << events;
  EXPECT_TRUE(reachedProc(ui::WM_KEYDOWN));
  // A system key the views left is offered again by the window procedure.
  pressQ(true);
  EXPECT_EQ(count(events, "field.kd161 "), 2u) << events;
  EXPECT_TRUE(reachedProc(ui::WM_SYSKEYDOWN));
  // With mouse tracking suspended a key the views left is dropped.
  controller->suspendMouseTracking(true);
  pressQ(false);
  EXPECT_EQ(count(events, "field.kd161 "), 1u) << events;
  EXPECT_FALSE(reachedProc(ui::WM_KEYDOWN));
  controller->suspendMouseTracking(false);
  // A key a view takes is never dispatched.
  field->takesKeys = true;
  pressQ(false);
  EXPECT_EQ(count(events, "field.kd161 "), 1u) << events;
  EXPECT_FALSE(reachedProc(ui::WM_KEYDOWN));
  EXPECT_FALSE(reachedProc(ui::WM_KEYUP));
}

// A key that a loop other than the controller's dispatches (a native modal loop, a helper's
// wait) reaches the views with its own modifiers, not those of the key before it.
TEST_F(InputTest, AKeyDispatchedByAnotherLoopCarriesItsOwnModifiers) {
  TestWindow doc("QuillmarkDocWindowClass", kDocRect);
  Probe* field = doc.add(new Probe("field", {0, 0, 50, 20}));
  field->setWantsFocus(true);
  field->takesKeys = true;
  controller->setFocusView(field);
  ui::setWindowLong(doc.hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&keyProc));
  ui::setActiveWindow(doc.hwnd);
  ui::setFocus(doc.hwnd);
  const auto otherLoop = [] {
    ui::Msg m{};
    if (!ui::getMessage(m, ui::Hwnd(), 0, 0)) return;
    ui::translateMessage(m);
    ui::dispatchMessage(m);
  };
  struct Case {
    uint32_t modifierKey;  // 0: none
    uint8_t modifiers;
  };
  const Case cases[] = {{ui::VK_CONTROL, UKeyCode::kCtrl}, {0, 0}, {ui::VK_SHIFT, UKeyCode::kShift}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifierKey);
    keyModifiers.clear();
    if (c.modifierKey) hl::keyDown(c.modifierKey);
    hl::keyDown('Q');
    ui_test::drainQueue(otherLoop);
    ASSERT_FALSE(keyModifiers.empty());
    EXPECT_EQ(keyModifiers.back(), c.modifiers);
    hl::keyUp('Q');
    if (c.modifierKey) hl::keyUp(c.modifierKey);
    ui_test::drainQueue(otherLoop);
  }
}

TEST_F(InputTest, TheFocusFollowsTheActivatedWindowAndPopupsAreNeverTheActiveWindow) {
  TestWindow left("QuillmarkDocWindowClass", {0, 0, 90, 90});
  TestWindow right("QuillmarkDocWindowClass", kDocRect);
  TestWindow popup("QuillmarkPopupWindowClass", {400, 400, 450, 450});
  Probe* a = left.add(new Probe("a", {0, 0, 20, 20}));
  Probe* b = right.add(new Probe("b", {0, 0, 20, 20}));
  controller->setFocusView(a);
  controller->setFocusView(b);
  EXPECT_EQ(events, "a.gained a.lost b.gained ");
  EXPECT_EQ(left.window->getFocusView(), a);
  events.clear();
  controller->setActiveWindow(left.window, true);
  EXPECT_EQ(controller->getActiveWindow(), left.window);
  EXPECT_EQ(controller->getFocusView(), a);
  EXPECT_EQ(events, "b.lost a.gained ");
  controller->setActiveWindow(popup.window, true);
  EXPECT_EQ(controller->getActiveWindow(), left.window);
  controller->setActiveWindow(left.window, false);
  EXPECT_EQ(controller->getActiveWindow(), nullptr);
  // The front document window is the front of the document plane, whatever the layer's stacking;
  // a press on one behind brings it forward, which activates it and its focus view.
  ui::bringWindowToTop(left.hwnd);
  EXPECT_TRUE(controller->isFrontWindow(right.window));
  EXPECT_FALSE(controller->isFrontWindow(left.window));
  controller->setFocusView(b);
  controller->dispatchMouseDown({10, 10});
  EXPECT_EQ(controller->getFocusView(), a);
}

// A menu with flags only, counting its references.
class FlagMenu final : public IMenu {
 public:
  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return ++refs; }
  uint32_t release() override { return --refs; }
  HRESULT insertMenuItem(IUnknown*, int32_t) override { return E_NOTIMPL; }
  IMenuItem* addMenuCommand(const char*, const char*, int32_t) override { return nullptr; }
  HRESULT removeMenuItem(IUnknown*) override { return E_NOTIMPL; }
  HRESULT removeAllMenuItems() override { return S_OK; }
  IMenuItem* findItemByTag(int32_t) override { return nullptr; }
  int32_t countItems() override { return 0; }
  IMenuItem* getMenuItem(int32_t) override { return nullptr; }
  int32_t countMenuLeaves() override { return 0; }
  IMenuItem* menuLeafAt(int32_t) override { return nullptr; }
  int32_t indexOfMenuLeaf(IUnknown*) override { return -1; }
  int32_t indexOfItem(IMenuItem*) override { return -1; }
  uint32_t getMenuFlags() override { return flags; }
  HRESULT setMenuFlags(uint32_t f) override {
    flags = f;
    return S_OK;
  }
  uint32_t flags = 0x10;
  uint32_t refs = 1;
};

int menuUpdates = 0;
void countUpdate(IMenu& menu) {
  ++menuUpdates;
  EXPECT_NE(menu.getMenuFlags() & UController::kMenuUpdatePending, 0u);
}

TEST_F(InputTest, AnInvalidatedMenuIsUpdatedOnceAfterTheNextMessage) {
  FlagMenu menu;
  menuUpdates = 0;
  UController::setMenuUpdate(&countUpdate);
  EXPECT_EQ(controller->invalidateMenu(nullptr), nullptr);
  EXPECT_EQ(controller->invalidateMenu(&menu), &menu);
  EXPECT_EQ(controller->invalidateMenu(&menu), &menu);
  EXPECT_EQ(menu.flags, 0x10u | UController::kMenuUpdatePending);
  EXPECT_EQ(menu.refs, 2u);
  ui::postMessage(controller->getFrameWindow(), ui::WM_USER, 0, 0);
  controller->processMessage();
  EXPECT_EQ(menuUpdates, 1);
  EXPECT_EQ(menu.flags, 0x10u);
  EXPECT_EQ(menu.refs, 1u);
  UController::setMenuUpdate(nullptr);
}

TEST_F(InputTest, AnIdleReceiverThatRemovesItselfLeavesThePassWhole) {
  MessageStep first([&] {
    events += 'a';
    controller->removeIdleReceiver(&first);
  });
  MessageStep second([&] { events += 'b'; });
  MessageStep third([&] { events += 'c'; });
  for (CmObject* r : {&first, &second, &third}) controller->addIdleReceiver(r);
  controller->onIdle(false);
  controller->onIdle(false);
  // The pass goes on with the receiver behind the leaver, which is not skipped.
  EXPECT_EQ(events, "abcbc");
  controller->removeIdleReceiver(&second);
  controller->removeIdleReceiver(&third);
}

// An application that refuses the first quit.
class RefusingApplication final : public IApplicationHooks {
 public:
  void startRunning() override { log += "start;"; }
  const char* getTitle() override { return "Tester"; }
  bool mayQuit() override {
    log += "asked;";
    return ++asked > 1;
  }
  bool handleKey(const UKeyCode&) override { return false; }
  int asked = 0;
  std::string log;
};

TEST_F(InputTest, TheMainLoopRunsUntilTheApplicationAgreesToQuit) {
  int calls = 0;
  MessageStep quitter([&] {
    if (++calls % 2 == 0) controller->quit();
  });
  RefusingApplication app;
  UTimer* timer = controller->startTimer(&quitter, 1, 10);
  ui::setTimer(controller->getFrameWindow(), UController::kIdleTimerId, UController::kIdleIntervalMs);
  controller->run(app);
  EXPECT_EQ(app.log, "start;asked;asked;");
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(controller->isQuitting());
  EXPECT_EQ(ui::getWindowText(controller->getFrameWindow()), "Tester");
  EXPECT_EQ(controller->getApplicationHooks(), &app);
  // The idle timer is gone with the loop; the test's own timer stays.
  EXPECT_EQ(hl::countTimers(), 1u);
  controller->stopTimer(timer);
}

int paints = 0;
intptr_t paintingProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == ui::WM_PAINT) ++paints;
  return ui::defWindowProc(hwnd, msg, w, l);
}

TEST_F(InputTest, PaintsAreFlushedAndTheCurrentTicksAreTheLastMessagesTime) {
  TestWindow first("QuillmarkDocWindowClass", {0, 0, 50, 50});
  TestWindow second("QuillmarkDocWindowClass", kDocRect);
  for (const TestWindow* w : {&first, &second})
    ui::setWindowLong(w->hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&paintingProc));
  paints = 0;
  ui::invalidateRect(first.hwnd, nullptr, true);
  ui::invalidateRect(second.hwnd, nullptr, true);
  controller->flushPaintMessages();
  EXPECT_EQ(paints, 2);
  ui::Msg msg{};
  EXPECT_FALSE(ui::peekMessage(msg, ui::Hwnd(), ui::WM_PAINT, ui::WM_PAINT, ui::PM_NOREMOVE));

  EXPECT_EQ(controller->getCurrentTicks(), ui::tickCount());
  ui::postMessage(controller->getFrameWindow(), ui::WM_USER, 0, 0);
  controller->processMessage();
  const uint32_t taken = ui::getMessageTime();
  ui::sleep(40);
  EXPECT_EQ(controller->getCurrentTicks(), taken);
  // A timer message leaves the time as it was.
  UTimer* timer = controller->startTimer(nullptr, 1, 10);
  ui::sleep(20);
  controller->processMessage();
  EXPECT_EQ(controller->getCurrentTicks(), taken);
  controller->stopTimer(timer);
}

}  // namespace
