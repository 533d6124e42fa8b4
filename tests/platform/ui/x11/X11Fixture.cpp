/*
 * Runs the X11 back end for a test next to a second X connection, which injects input and observes
 * the result from outside. SetUp opens that connection before it starts the layer, and TearDown
 * shuts the layer down before closing it. Windows made here share one window procedure, which
 * appends each message to a common log before handling it. Tests cause something through the
 * outside connection, pump the message loop until a condition holds, and then search the log. The
 * log, the painter and the size limits are globals, so SetUp resets them for each test.
 */
#include "tests/platform/ui/x11/X11Fixture.h"

#include "tests/platform/ui/x11/X11Pump.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"

namespace x11_test {

std::function<void(Hwnd, Hdc)> painter;
std::optional<MinMaxInfo> limits;

std::vector<Heard>& heard() {
  static std::vector<Heard> log;
  return log;
}

namespace {

// A negative key state means the key is down. Logging comes first, so messages sent while this one
// is handled appear after it in the log.
intptr_t loggerProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  uint8_t held = 0;
  if (getKeyState(VK_SHIFT) < 0) held |= kHeldShift;
  if (getKeyState(VK_CONTROL) < 0) held |= kHeldCtrl;
  if (getKeyState(VK_MENU) < 0) held |= kHeldAlt;
  if (getKeyState(VK_META) < 0) held |= kHeldMeta;
  heard().push_back(Heard{h, msg, w, l, held});
  if (msg == WM_GETMINMAXINFO && limits) {
    auto* info = reinterpret_cast<MinMaxInfo*>(l);
    info->ptMinTrackSize = limits->ptMinTrackSize;
    info->ptMaxTrackSize = limits->ptMaxTrackSize;
    return 0;
  }
  if (msg == WM_PAINT) {
    PaintStruct ps;
    // Runs without a painter too: the begin and end pair validates the window, which would
    // otherwise keep asking to be painted.
    const Hdc hdc = beginPaint(h, ps);
    if (painter) painter(h, hdc);
    endPaint(h, ps);
    return 0;
  }
  return defWindowProc(h, msg, w, l);
}

}  // namespace

void X11Test::SetUp() {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  // The server resets when its last client leaves (the test before us): it may take a moment.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!(other = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(other, nullptr);
  heard().clear();
  painter = nullptr;
  limits.reset();
  ASSERT_TRUE(start(BackendKind::X11));
}

void X11Test::TearDown() {
  shutdown();
  if (other) XCloseDisplay(other);
  // A painter may refer to locals of the finished test, so it must not outlive it.
  painter = nullptr;
}

bool X11Test::start(BackendKind kind) {
  // The class belongs to the running layer, so it is registered again after each init.
  if (!init(kind)) return false;
  WindowClass windowClass;
  windowClass.name = "X11Logger";
  windowClass.proc = &loggerProc;
  windowClass.cursor = Hcursor::fromRaw(IDC_ARROW);
  return registerClass(windowClass);
}

Hwnd X11Test::window(uint32_t style, uint32_t exStyle, const Rect& r, Hwnd parentOrOwner) {
  const Hwnd h = createWindowEx(exStyle, "X11Logger", "x11 test", style, r.left, r.top, r.width(), r.height(), parentOrOwner);
  showWindow(h, SW_SHOW);
  return h;
}

bool X11Test::pumpUntil(const std::function<bool()>& done, uint32_t ms) { return testing_support::pumpX11Until(done, ms); }

bool X11Test::waitViewable(Window xid) {
  // Asks through the outside connection, so it sees what the server has done rather than what our
  // side believes.
  const bool viewable = pumpUntil([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  });
  // The exposure of the mapped window reaches us after the map.
  pumpFor(100);
  x11::sync();
  return viewable;
}

Heard X11Test::clickFromOutside(Hwnd hwnd, Point screen) {
  // Clearing first makes the release and press found below belong to this click.
  heard().clear();
  XTestFakeMotionEvent(other, DefaultScreen(other), screen.x, screen.y, 0);
  XTestFakeButtonEvent(other, 1, True, 0);
  XTestFakeButtonEvent(other, 1, False, 0);
  XSync(other, False);
  EXPECT_TRUE(pumpUntil([&] { return !heardOf(hwnd, WM_LBUTTONUP).empty(); }));
  const std::vector<Heard> down = heardOf(hwnd, WM_LBUTTONDOWN);
  return down.empty() ? Heard{} : down.front();
}

Window X11Test::focusedOtherWindow() {
  const Window theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 900, 600, 100, 100, 0, 0, 0);
  XMapWindow(other, theirs);
  XSync(other, False);
  XSetInputFocus(other, theirs, RevertToParent, CurrentTime);
  // The focus change is at the server now; our side learns of it only by pumping.
  XSync(other, False);
  return pumpUntil([] { return !getActiveWindow(); }) ? theirs : 0;
}

std::vector<Heard> X11Test::heardOf(Hwnd hwnd, uint32_t msg) const {
  std::vector<Heard> out;
  for (const Heard& h : heard()) {
    if (h.hwnd == hwnd && h.msg == msg) out.push_back(h);
  }
  return out;
}

}  // namespace x11_test
