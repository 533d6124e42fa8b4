// Windows, handles, geometry, metrics and the owner-thread rule.
#include "tests/platform/ui/HeadlessFixture.h"

#include <thread>

namespace ui_test {
namespace {

TEST_F(HeadlessTest, StaleHandlesAnswerNone) {
  const Hwnd w = topLevel(Rect{10, 10, 110, 60}, "first");
  ASSERT_TRUE(w);
  EXPECT_EQ(headless::countWindows(), 1u);
  EXPECT_EQ(getClassName(w), "Logger");
  ASSERT_TRUE(destroyWindow(w));
  EXPECT_EQ(headless::countWindows(), 0u);
  const Hwnd reused = topLevel(Rect{0, 0, 10, 10}, "second");
  ASSERT_TRUE(reused);
  EXPECT_NE(reused, w);  // same slot, newer generation
  EXPECT_FALSE(isWindow(w));
  EXPECT_EQ(getWindowText(w), "");
  // The slot is in use again, but a message to the old handle must not reach the new window, and
  // its text must not show through it.
  EXPECT_FALSE(postMessage(w, WM_USER, 0, 0));
  EXPECT_EQ(getWindowText(reused), "second");
}

TEST_F(HeadlessTest, GeometryIsSentAtOnceAndReadsBackTheRequest) {
  const Hwnd w = topLevel(Rect{10, 10, 110, 60});
  const Hwnd c = child(w, Rect{5, 6, 25, 16});
  // Drops the messages of creation, so only those of the move below are looked at.
  heard().clear();
  ASSERT_TRUE(setWindowPos(w, Hwnd(), 30, 40, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE));
  // No messages are pumped in between, so both must have been sent during the call itself, the
  // move before the size.
  EXPECT_EQ(messagesOf(w, {WM_MOVE, WM_SIZE}), (std::vector<uint32_t>{WM_MOVE, WM_SIZE}));
  for (const Heard& h : heard()) {
    if (h.msg == WM_MOVE) {
      EXPECT_EQ(h.lParam, makeLParam(30, 40));
    }
    if (h.msg == WM_SIZE) {
      EXPECT_EQ(h.wParam, static_cast<uintptr_t>(SIZE_RESTORED));
      EXPECT_EQ(h.lParam, makeLParam(200, 100));
    }
  }
  Rect r;
  ASSERT_TRUE(getWindowRect(w, r));
  // Position plus size: 30 + 200 and 40 + 100.
  EXPECT_EQ(r, (Rect{30, 40, 230, 140}));
  ASSERT_TRUE(getClientRect(w, r));
  EXPECT_EQ(r, (Rect{0, 0, 200, 100}));
  ASSERT_TRUE(getWindowRect(c, r));
  // The child keeps its place (5, 6) in the parent and its size of 20 by 10, so it moves along to
  // (35, 46).
  EXPECT_EQ(r, (Rect{35, 46, 55, 56}));
  Point p{40, 50};
  ASSERT_TRUE(screenToClient(c, p));
  // The point less the child's screen position: 40 - 35 and 50 - 46.
  EXPECT_EQ(p, (Point{5, 4}));
  Rect frame{1, 2, 3, 4};
  adjustWindowRectEx(frame, WS_OVERLAPPEDWINDOW, true, 0);  // no frame: unchanged
  EXPECT_EQ(frame, (Rect{1, 2, 3, 4}));
  // Maximized to the work area, restored to the old rectangle.
  headless::setMonitors({MonitorInfo{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 740}, MONITORINFOF_PRIMARY}});
  // The work area is 28 pixels shorter than the monitor, so filling the whole monitor by mistake
  // would show.
  showWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(isZoomed(w));
  getWindowRect(w, r);
  EXPECT_EQ(r, (Rect{0, 0, 1024, 740}));
  showWindow(w, SW_RESTORE);
  getWindowRect(w, r);
  EXPECT_EQ(r, (Rect{30, 40, 230, 140}));
}

TEST_F(HeadlessTest, HostWindowsRefuseMovesResizesAndDestruction) {
  const Hwnd frame = headless::hostWindow(Rect{100, 100, 900, 700}, "HostFrame");
  // The rectangle is relative to the parent, which puts the client at (100, 120) on the screen.
  const Hwnd client = headless::hostWindow(Rect{0, 20, 800, 600}, "MDIClient", frame);
  const Hwnd editor = child(client, Rect{10, 20, 110, 70});
  ASSERT_TRUE(editor);
  EXPECT_EQ(getClassName(frame), "HostFrame");
  EXPECT_EQ(getParent(editor), client);
  EXPECT_EQ(getParent(client), frame);
  // Looking up a native id gives back the handle already known for it; an id that belongs to no
  // window gives none.
  EXPECT_EQ(foreignWindow(headless::nativeIdOf(frame)), frame);
  EXPECT_FALSE(foreignWindow(0x1234));
  EXPECT_FALSE(setWindowPos(frame, Hwnd(), 0, 0, 10, 10, SWP_NOZORDER));
  EXPECT_FALSE(destroyWindow(client));
  EXPECT_TRUE(isForeignWindow(client));
  Rect r;
  getWindowRect(editor, r);
  // The client's screen position plus the editor's place in it: 100 + 10 and 120 + 20, then 100 by
  // 50 in size.
  EXPECT_EQ(r, (Rect{110, 140, 210, 190}));
  EXPECT_EQ(windowFromPoint(Point{150, 150}), editor);
  // This point is outside the editor but inside the client, so the host's window answers.
  EXPECT_EQ(windowFromPoint(Point{500, 500}), client);
  EXPECT_EQ(headless::countWindows(), 1u);  // the host's windows are not ours
}

// A page inside a host's frame finds the frame's tab control by its class, climbs the host's
// windows to its top-level one and sizes them: the one resize of a host's window the layer makes.
TEST_F(HeadlessTest, AHostsWindowsAreFoundByClassClimbedAndSizedInPlace) {
  const Hwnd top = headless::hostWindow(Rect{100, 100, 900, 700}, "HostApp");
  const Hwnd frame = headless::hostWindow(Rect{10, 20, 410, 320}, "#32770", top);
  const Hwnd tab = headless::hostWindow(Rect{4, 4, 396, 296}, "SysTabControl32", frame);
  const Hwnd page = child(frame, Rect{8, 28, 388, 288});
  EXPECT_EQ(findChildWindow(frame, "SysTabControl32"), tab);
  EXPECT_EQ(findChildWindow(frame, "Logger"), page) << "our own children are found the same way";
  EXPECT_FALSE(findChildWindow(frame, "Button"));
  EXPECT_EQ(foreignParent(tab), frame);
  EXPECT_EQ(foreignParent(frame), top);
  EXPECT_FALSE(foreignParent(top)) << "the climb ends at the host's top-level window";
  EXPECT_FALSE(foreignParent(page)) << "ours have parents of their own";

  // Larger than the 400 by 300 frame around it: the size is taken as given and not cut to the
  // parent.
  ASSERT_TRUE(sizeForeignWindow(tab, 500, 410));
  Rect r;
  getWindowRect(tab, r);
  // The corner stays at 100 + 10 + 4 and 100 + 20 + 4; adding 500 and 410 gives 614 and 534.
  EXPECT_EQ(r, (Rect{114, 124, 614, 534})) << "sized in place";
  // Our own windows are refused here, as is a negative size.
  EXPECT_FALSE(sizeForeignWindow(page, 10, 10));
  EXPECT_FALSE(sizeForeignWindow(tab, -1, 10));
  EXPECT_FALSE(setWindowPos(tab, Hwnd(), 0, 0, 10, 10, SWP_NOZORDER)) << "moves stay refused";
}

TEST_F(HeadlessTest, DestructionOrderAndActivationPassesToTheOwner) {
  const Hwnd owner = topLevel(Rect{0, 0, 100, 100});
  // The last argument makes the first window the popup's owner. Being created visible, the popup
  // becomes active, which the check below relies on.
  const Hwnd popup = createWindowEx(0, "Logger", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner);
  const Hwnd inner = child(popup, Rect{0, 0, 10, 10});
  // Not killed by the test, so it shows whether destroying the window ends its timers.
  setTimer(popup, 3, 20);
  ASSERT_EQ(getActiveWindow(), popup);
  heard().clear();
  ASSERT_TRUE(destroyWindow(popup));
  std::vector<std::pair<Hwnd, uint32_t>> order;
  for (const Heard& h : heard()) {
    // Activation and other messages may come in between; only the two destruction messages are put
    // in order.
    if (h.msg == WM_DESTROY || h.msg == WM_NCDESTROY) order.emplace_back(h.hwnd, h.msg);
  }
  // The popup hears WM_DESTROY while its child still exists, and WM_NCDESTROY once the child is
  // completely gone.
  EXPECT_EQ(order, (std::vector<std::pair<Hwnd, uint32_t>>{
                       {popup, WM_DESTROY}, {inner, WM_DESTROY}, {inner, WM_NCDESTROY}, {popup, WM_NCDESTROY}}));
  EXPECT_EQ(getActiveWindow(), owner);
  EXPECT_EQ(getFocus(), owner);
  EXPECT_EQ(headless::countTimers(), 0u);
  EXPECT_FALSE(isWindow(inner));
}

TEST_F(HeadlessTest, MetricsComeFromTheTableAndTheMonitors) {
  // The second monitor lies to the left of the primary one, so it has negative coordinates.
  // Together they span -1280 to 1920, which is 3200 wide, and the taller one gives the height of
  // 1080.
  headless::setMonitors({MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, MONITORINFOF_PRIMARY},
                         MonitorInfo{Rect{-1280, 0, 0, 1024}, Rect{-1280, 0, 0, 1024}, 0}});
  const std::pair<int32_t, int32_t> table[] = {
      {SM_CXHSCROLL, 16}, {SM_CYCAPTION, 18}, {SM_CYMENU, 19}, {SM_CYDLGFRAME, 3}, {SM_SWAPBUTTON, 0},
      {SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CXFULLSCREEN, 1920}, {SM_CYFULLSCREEN, 1040},
      {SM_XVIRTUALSCREEN, -1280}, {SM_CXVIRTUALSCREEN, 3200}, {SM_CYVIRTUALSCREEN, 1080}, {SM_CMONITORS, 2},
  };
  for (const auto& [index, value] : table) EXPECT_EQ(getSystemMetrics(index), value) << index;
  Rect work;
  // The rectangle is written through the pointer: the primary monitor without the 40 rows outside
  // its work area.
  ASSERT_TRUE(systemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(getDoubleClickTime(), 500u);
  EXPECT_EQ(getSysColor(COLOR_BTNFACE), rgb(212, 208, 200));
  EXPECT_EQ(monitors().size(), 2u);
}

TEST_F(HeadlessTest, CursorsSubclassingAndWindowData) {
  WindowClass windowClass;
  windowClass.name = "Pointed";
  windowClass.proc = &defWindowProc;
  windowClass.cursor = loadCursor(0, IDC_IBEAM);
  ASSERT_TRUE(registerClass(windowClass));
  // A name can be registered once; the second try is refused and the first class stays in use.
  EXPECT_FALSE(registerClass(windowClass));
  const Hwnd w = createWindowEx(0, "pointed", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, Hwnd());  // names ignore case
  ASSERT_TRUE(w);
  headless::moveTo(Point{50, 50});
  // The cursor is checked after the pump, once the messages of the pointer's move have been
  // handled.
  pump();
  EXPECT_EQ(getCursor(), loadCursor(0, IDC_IBEAM));
  EXPECT_EQ(findWindow("POINTED"), w);
  setWindowLong(w, GWL_USERDATA, 1234);
  EXPECT_EQ(getWindowLong(w, GWL_USERDATA), 1234);
  const intptr_t old = setWindowLong(w, GWL_WNDPROC, reinterpret_cast<intptr_t>(&defWindowProc));
  // The call returns the procedure it replaced, which a subclass needs in order to pass messages
  // on.
  EXPECT_EQ(old, reinterpret_cast<intptr_t>(&defWindowProc));
  EXPECT_FALSE(unregisterClass("Pointed"));  // a window of it lives
  destroyWindow(w);
  // The same call succeeds once the last window of the class is gone.
  EXPECT_TRUE(unregisterClass("Pointed"));
}

}  // namespace
}  // namespace ui_test

// A host that shows the editor from a thread of its own ends the library from another one: the
// layer that thread took over ends there once no loop of it runs, and starts again afterwards.
TEST(WindowLayer, EndsFromAnotherThreadOnceTheThreadThatTookItOverIsDone) {
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  // Plain variables will do: they are written in the thread and read after join, which orders the
  // two. The checks on them also stay in the test's own thread.
  bool adopted = false;
  bool madeThere = false;
  std::thread editorThread([&] {
    // Comes first, as windows may be made only by the thread that owns the layer.
    adopted = plat::ui::adoptOwnerThread();
    const plat::ui::Hwnd host = plat::ui::headless::hostWindow(plat::ui::Rect{0, 0, 100, 100}, "HostFrame");
    madeThere = static_cast<bool>(host);
  });
  // The shutdown below depends on this: the owning thread has ended, so no loop of it can still
  // run.
  editorThread.join();
  ASSERT_TRUE(adopted);
  EXPECT_TRUE(madeThere);
  EXPECT_FALSE(plat::ui::isInitialized()) << "the layer is the other thread's";
  // Called from a thread that does not own the layer. The init after it shows that it took effect.
  plat::ui::shutdown();
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless)) << "the old layer is gone";
  EXPECT_EQ(plat::ui::headless::countWindows(), 0u);
  // There is no fixture here to clean up, so the test ends the layer it started last.
  plat::ui::shutdown();
}
