// The message queue: Windows order, paint synthesis, timers on the fake clock, filters.
#include <functional>
#include <vector>

#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

class QueueTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    a = topLevel(Rect{0, 0, 100, 100}, "A");
    pump();
    heard().clear();
  }
  Hwnd a;
};

TEST_F(QueueTest, SentPostedInputPaintAndTimerComeOutInWindowsOrder) {
  ASSERT_EQ(setTimer(a, 7, 10), 7u);
  plat::ui::sleep(10);                          // the timer is due
  invalidateRect(a, nullptr, false);  // paint
  postMessage(a, WM_USER + 1, 0, 0);  // posted
  headless::moveTo(Point{50, 50});    // input, and a WM_SETCURSOR sent on its arrival
  EXPECT_EQ(getQueueStatus(QS_ALLEVENTS) & 0xFFFF, static_cast<uint32_t>(QS_POSTMESSAGE | QS_MOUSEMOVE | QS_PAINT | QS_TIMER));
  heard().clear();  // the WM_SETCURSOR came while the status was read
  headless::moveTo(Point{51, 50});
  struct Expected {
    const char* kind;
    uint32_t msg;
  };
  const Expected order[] = {
      {"sent", WM_SETCURSOR}, {"posted", WM_USER + 1}, {"input", WM_MOUSEMOVE}, {"input", WM_MOUSEMOVE},
      {"paint", WM_PAINT},    {"timer", WM_TIMER},
  };
  Msg m;
  for (size_t i = 0; i + 1 < std::size(order); ++i) {  // the sent message comes inside the first get
    ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
    dispatchMessage(m);
  }
  ASSERT_EQ(heard().size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(heard()[i].msg, order[i].msg) << "position " << i << " should hold the " << order[i].kind << " message";
  }
}

TEST_F(QueueTest, RegionInvalidatedTwicePaintsOnce) {
  const Rect first{0, 0, 10, 10}, second{20, 20, 30, 30};
  invalidateRect(a, &first, false);
  invalidateRect(a, &second, false);
  Rect pending;
  ASSERT_TRUE(getUpdateRect(a, &pending, false));
  EXPECT_EQ(pending, (Rect{0, 0, 30, 30}));
  pump();
  EXPECT_EQ(messagesOf(a, {WM_PAINT}).size(), 1u);
  EXPECT_FALSE(getUpdateRect(a, &pending, false));
}

TEST_F(QueueTest, TimerDueTwiceWhileNobodyPumpsDeliversOnce) {
  setTimer(a, 1, 10);
  plat::ui::sleep(25);
  pump();
  EXPECT_EQ(messagesOf(a, {WM_TIMER}).size(), 1u);
}

TEST_F(QueueTest, TimerFiresEveryIntervalOnTheFakeClockUntilKilled) {
  const uint32_t start = tickCount();
  setTimer(a, 5, 10);
  EXPECT_EQ(headless::countTimers(), 1u);
  Msg m;
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_TIMER));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.time - start, 10 * n);
  }
  ASSERT_TRUE(killTimer(a, 5));
  EXPECT_EQ(headless::countTimers(), 0u);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(peekMessage(m, Hwnd(), WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_GE(tickCount() - start, 130u);  // empty peeks let time pass
  EXPECT_FALSE(killTimer(a, 5));
}

TEST_F(QueueTest, AThreadTimerComesWithoutAWindowAndOnlyToThreadFilters) {
  ASSERT_EQ(setTimer(Hwnd(), 9, 20), 9u);
  plat::ui::sleep(20);
  Msg m;
  EXPECT_FALSE(peekMessage(m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ASSERT_TRUE(peekMessage(m, HWND_THREAD_ONLY, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(m.hwnd);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_TRUE(killTimer(Hwnd(), 9));
}

namespace {
std::vector<uintptr_t> procTicks;
void countTick(Hwnd, uint32_t msg, uintptr_t id, uint32_t) {
  if (msg == WM_TIMER) procTicks.push_back(id);
}
}  // namespace

// A timer's procedure runs where its message is dispatched; a posted WM_TIMER naming an address
// runs nothing.
TEST_F(QueueTest, ATimerProcedureRunsFromDispatchAndAPostedOneDoesNot) {
  procTicks.clear();
  ASSERT_EQ(setTimer(Hwnd(), 21, 20, &countTick), 21u);
  plat::ui::sleep(20);
  Msg m;
  ASSERT_TRUE(peekMessage(m, HWND_THREAD_ONLY, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.lParam, reinterpret_cast<intptr_t>(&countTick));
  dispatchMessage(m);
  EXPECT_EQ(procTicks, (std::vector<uintptr_t>{21}));

  ASSERT_TRUE(postMessage(Hwnd(), WM_TIMER, 22, reinterpret_cast<intptr_t>(&countTick)));
  ASSERT_TRUE(peekMessage(m, HWND_THREAD_ONLY, WM_TIMER, WM_TIMER, PM_REMOVE));
  ASSERT_EQ(m.wParam, 22u);
  dispatchMessage(m);
  EXPECT_EQ(procTicks.size(), 1u) << "no timer 22 runs with that procedure";
  EXPECT_TRUE(killTimer(Hwnd(), 21));
  m.wParam = 21;
  dispatchMessage(m);
  EXPECT_EQ(procTicks.size(), 1u) << "a stopped timer's procedure is not called";
}

TEST_F(QueueTest, TickCountWrapsAndTimersRunAcrossTheWrap) {
  headless::setTickCount(0xFFFFFFF0u);
  EXPECT_EQ(tickCount(), 0xFFFFFFF0u);
  setTimer(a, 0x7F001234u, 10);  // an address-like id
  Msg m;
  ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
  EXPECT_EQ(m.time, 0xFFFFFFFAu);
  EXPECT_EQ(m.wParam, 0x7F001234u);
  ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
  EXPECT_EQ(m.time, 4u);
  EXPECT_EQ(tickCount(), 4u);
}

TEST_F(QueueTest, QuitComesAfterPostedAndInputAndEndsGetMessage) {
  postQuitMessage(3);
  postMessage(a, WM_USER, 0, 0);
  Msg m;
  ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_USER));
  EXPECT_FALSE(getMessage(m, Hwnd(), 0, 0));
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

// A plug-in's loop lends its waits to its host, whose copy of the layer nobody serves meanwhile:
// at the start of a wait and every 10 ms while it lasts, at an empty peek only inside a loop of
// the layer's own (outside one the host is pumping the plug-in), at a tracking loop's step when
// due, and never from within the lend. What the lend posts ends the wait.
std::vector<uint32_t> lentAt;
std::function<void()> whenLent;
void lend(void*) {
  lentAt.push_back(tickCount());
  if (whenLent) whenLent();
}

TEST_F(QueueTest, ALoopLendsItsWaitsEveryTenMillisecondsButNotOutsideALoopNorFromWithinTheLend) {
  lentAt.clear();
  whenLent = nullptr;
  setLoopLender(&lend, nullptr);
  struct Removed {
    ~Removed() { setLoopLender(nullptr, nullptr); }
  } removed;
  Msg m;
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(peekMessage(m, Hwnd(), 0, 0, PM_REMOVE));
  EXPECT_TRUE(lentAt.empty()) << "an empty peek outside a loop lent";

  const uint32_t start = tickCount();
  setTimer(a, 3, 100);
  ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_TIMER));
  killTimer(a, 3);
  ASSERT_EQ(lentAt.size(), 10u);
  for (size_t i = 0; i < lentAt.size(); ++i) EXPECT_EQ(lentAt[i] - start, i * kLoopLendMs);

  lentAt.clear();
  plat::ui::sleep(kLoopLendMs);
  whenLent = [&] { postMessage(a, WM_USER + 5, 0, 0); };
  ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_USER + 5));
  EXPECT_EQ(lentAt.size(), 1u);

  lentAt.clear();
  // The lend runs a loop of its own, long enough for the next lend: it lends nothing.
  whenLent = [&] {
    LoopScope inner("the lend's own loop");
    plat::ui::sleep(kLoopLendMs);
    peekMessage(m, Hwnd(), 0, 0, PM_REMOVE);
    lendLoopWait();
    Msg posted;
    postMessage(a, WM_USER + 6, 0, 0);
    getMessage(posted, Hwnd(), 0, 0);
  };
  {
    LoopScope outer("a test's loop");
    plat::ui::sleep(kLoopLendMs);
    EXPECT_FALSE(peekMessage(m, Hwnd(), 0, 0, PM_REMOVE));
    EXPECT_EQ(lentAt.size(), 1u);
    whenLent = nullptr;
    plat::ui::sleep(kLoopLendMs);
    lendLoopWait();
    EXPECT_EQ(lentAt.size(), 2u);
    lendLoopWait();  // not due yet
    EXPECT_EQ(lentAt.size(), 2u);
  }
}

struct PeekCase {
  const char* name;
  int filter;  // 0 none, 1 window A, 2 child C, 3 window B, 4 thread messages only
  uint32_t lo, hi, pm;
  uint32_t found;  // 0: nothing
  int foundOn;     // same codes as filter; 0 for a thread message
  uint32_t next;   // what the same filter finds afterwards (0: nothing)
};

class PeekFilterTest : public HeadlessTest, public ::testing::WithParamInterface<PeekCase> {};

TEST_P(PeekFilterTest, FindsAndRemoves) {
  const PeekCase& c = GetParam();
  const Hwnd a = topLevel(Rect{0, 0, 100, 100}, "A");
  const Hwnd windows[] = {Hwnd(), a, child(a, Rect{10, 10, 50, 50}, "C"), topLevel(Rect{200, 0, 300, 100}, "B"), HWND_THREAD_ONLY};
  pump();
  postMessage(windows[1], WM_USER, 0, 0);
  postMessage(windows[2], WM_USER + 1, 0, 0);
  postMessage(windows[3], WM_USER + 2, 0, 0);
  postMessage(Hwnd(), WM_USER + 3, 0, 0);
  invalidateRect(windows[3], nullptr, false);

  Msg m;
  const bool found = peekMessage(m, windows[c.filter], c.lo, c.hi, c.pm);
  EXPECT_EQ(found, c.found != 0);
  if (found) {
    EXPECT_EQ(m.message, c.found);
    EXPECT_EQ(m.hwnd, c.foundOn == 0 ? Hwnd() : windows[c.foundOn]);
  }
  const bool more = peekMessage(m, windows[c.filter], c.lo, c.hi, c.pm & ~PM_REMOVE);
  EXPECT_EQ(more, c.next != 0);
  if (more) {
    EXPECT_EQ(m.message, c.next);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeekFilterTest,
    ::testing::Values(PeekCase{"AnyLeavesIt", 0, 0, 0, PM_NOREMOVE, WM_USER, 1, WM_USER},
                      PeekCase{"AnyRemovesIt", 0, 0, 0, PM_REMOVE, WM_USER, 1, WM_USER + 1},
                      PeekCase{"WindowB", 3, 0, 0, PM_REMOVE, WM_USER + 2, 3, WM_PAINT},
                      PeekCase{"ParentTakesChild", 1, WM_USER + 1, WM_USER + 1, PM_REMOVE, WM_USER + 1, 2, 0},
                      PeekCase{"ChildOnly", 2, 0, 0, PM_REMOVE, WM_USER + 1, 2, 0},
                      PeekCase{"ThreadOnly", 4, 0, 0, PM_REMOVE, WM_USER + 3, 0, 0},
                      PeekCase{"PaintRangeStays", 0, WM_PAINT, WM_PAINT, PM_REMOVE, WM_PAINT, 3, WM_PAINT},
                      PeekCase{"PaintKind", 0, 0, 0, PM_REMOVE | PM_QS_PAINT, WM_PAINT, 3, WM_PAINT},
                      PeekCase{"PostedKind", 3, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE, WM_USER + 2, 3, 0},
                      PeekCase{"NothingInRange", 2, WM_USER + 2, WM_USER + 3, PM_REMOVE, 0, 0, 0}),
    [](const ::testing::TestParamInfo<PeekCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui_test
