// The X11 back end on a display: what it shows, the input it turns into messages, a child in
// another connection's window, window hints, and the text other programs read from our clipboard.
#include "tests/platform/ui/x11/X11Fixture.h"
#include "tests/platform/ui/x11/OtherClient.h"
// clang-format off
#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Surface.h"
#include "platform/ui/x11/X11.h"

namespace x11_test {
namespace {

// Fills, frames, a diagonal and an ellipse in the window and its child: nothing left to fonts.
void paintScene(Hwnd h, Hdc hdc) {
  Rect client;
  getClientRect(h, client);
  // The style bit picks the fill, so parent and child differ in colour and a child drawn in the
  // wrong place, or not at all, shows up as differing pixels.
  fillRect(hdc, client, getWindowLong(h, GWL_STYLE) & WS_CHILD ? rgb(20, 120, 200) : rgb(240, 230, 200));
  const Hpen pen = createPen(PS_SOLID, 1, rgb(200, 0, 40));
  // selectObject answers the object it replaces; it is kept so that it can go back before ours is
  // deleted.
  const Hpen oldPen = selectObject(hdc, pen);
  const Hbrush brush = createSolidBrush(rgb(0, 160, 60));
  const Hbrush oldBrush = selectObject(hdc, brush);
  rectangle(hdc, 5, 5, client.right - 5, 30);
  // In the scene's child, 70 x 80, this ellipse runs past the right and bottom edges (to 90, 90),
  // so the picture depends on clipping too. In the 200 x 150 top window it fits whole.
  ellipse(hdc, 10, 40, 90, 90);
  moveToEx(hdc, 0, client.bottom - 1, nullptr);
  lineTo(hdc, client.right, 0);
  // By GDI's rules an object still selected into a context must not be deleted, so the old ones
  // are put back first.
  selectObject(hdc, oldPen);
  selectObject(hdc, oldBrush);
  deleteObject(pen);
  deleteObject(brush);
}

// What makeScene() hands back. Both handles are needed: the top window for the picture, the child
// to show that it has no native window of its own.
struct Scene {
  Hwnd top;
  Hwnd child;
};

// Builds the same picture on whichever back end is running. The painter is set before the windows
// are made, so no paint comes before it, and updateWindow paints parent and child now instead of
// leaving it to a message loop.
Scene makeScene() {
  painter = &paintScene;
  Scene s;
  s.top = X11Test::window(WS_POPUP | WS_CAPTION, 0, Rect{100, 80, 300, 230});
  s.child = X11Test::window(WS_CHILD, 0, Rect{120, 60, 190, 140}, s.top);
  updateWindow(s.top);
  updateWindow(s.child);
  return s;
}

// Draws one scene on the headless back end, keeps its pixels as the reference, then draws it on
// the display by each of two upload paths and compares what the server holds. Only one back end
// runs at a time, so a shutdown stands between any two starts.
TEST_F(X11Test, AWindowShowsWhatItsHeadlessCaptureHolds) {
  shutdown();
  ASSERT_TRUE(start(BackendKind::Headless));
  const Scene headlessScene = makeScene();
  // The surface is read after the headless back end has been shut down, so it has to be taken
  // here, while the window still exists.
  const Surface expected = headless::capture(headlessScene.top);
  shutdown();

  // Each turn starts the back end afresh, so that the switch for shared memory begins from the
  // same state.
  for (const bool sharedMemory : {true, false}) {
    SCOPED_TRACE(sharedMemory ? "XShmPutImage" : "XPutImage");
    ASSERT_TRUE(start(BackendKind::X11));
    // This belongs between start() and makeScene(): the scene paints at once, and a later switch
    // would leave its pixels sent by the other path.
    if (!sharedMemory) x11::disableSharedMemory();
    const Scene scene = makeScene();
    const Window xid = static_cast<Window>(x11::nativeWindowOf(scene.top));
    ASSERT_NE(xid, 0u);
    EXPECT_EQ(x11::nativeWindowOf(scene.child), 0u) << "children draw into their parent's native window";
    // XGetImage on a window that is not viewable is a BadMatch error, so the read has to wait for
    // the map to take effect.
    ASSERT_TRUE(waitViewable(xid));
    // 200 x 150 is the whole top window (300 - 100 by 230 - 80), so the child's pixels at
    // 120..190, 60..140 are compared as well.
    XImage* image = XGetImage(other, xid, 0, 0, 200, 150, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Counted, not expected pixel by pixel: a picture shifted by one would otherwise give up to
    // 30000 separate failures.
    int differing = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 200; ++x) {
        // The mask keeps the 24 colour bits. The top byte carries no colour and may differ between
        // the two images.
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) ++differing;
      }
    }
    XDestroyImage(image);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(x11::errorCount(), 0u);
    shutdown();
  }
}

// Drawing through the context of the empty window handle uses screen coordinates and must reach a
// window of ours that lies under it, before the context is released.
TEST_F(X11Test, WhatTheDisplayContextDrawsShowsOnTheWindowsBelow) {
  painter = [](Hwnd h, Hdc hdc) {
    Rect client;
    getClientRect(h, client);
    fillRect(hdc, client, rgb(255, 255, 255));
  };
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{400, 300, 500, 400});
  updateWindow(h);
  const auto xid = static_cast<Window>(x11::nativeWindowOf(h));
  ASSERT_TRUE(waitViewable(xid));
  // Reads one pixel from the server over the second connection, so it sees what is shown and not
  // what our side believes. A failed read gives 0xDEAD, which is neither of the colours expected
  // below and so fails the check.
  auto pixelAt = [&](int x, int y) {
    XImage* image = XGetImage(other, xid, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long v = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0xDEAD;
    if (image) XDestroyImage(image);
    return v;
  };
  EXPECT_EQ(pixelAt(30, 30), 0xFFFFFFu);
  const Hdc screen = getDC(Hwnd());
  ASSERT_TRUE(screen);
  // The window starts at 400, 300, so this square covers 20..40 both ways in it: 30, 30 lies
  // inside and turns red, 50, 50 lies outside and stays white.
  fillRect(screen, Rect{420, 320, 440, 340}, rgb(255, 0, 0));
  // The context is deliberately still open while the loop runs; a back end that showed the drawing
  // only at releaseDC would fail the next check.
  pumpFor(60);
  x11::sync();
  EXPECT_EQ(pixelAt(30, 30), 0xFF0000u) << "shown while the context is open";
  EXPECT_EQ(pixelAt(50, 50), 0xFFFFFFu);
  releaseDC(Hwnd(), screen);
}

// Two ways to cut a window, a colour key and a region, each checked by the bounding shape the
// server reports, and then the way back to an uncut window.
TEST_F(X11Test, AColourKeyAndARegionCutTheWindowsShape) {
  painter = [](Hwnd h, Hdc hdc) {
    // The left half is painted in exactly the key colour set below and the right half in another,
    // so the cut must run at x = 50.
    fillRect(hdc, Rect{0, 0, 50, 40}, rgb(255, 0, 255));
    fillRect(hdc, Rect{50, 0, 100, 40}, rgb(10, 20, 30));
    (void)h;
  };
  // Made without WS_VISIBLE so that the colour key is in place before the window is first shown
  // and painted.
  const Hwnd keyed = createWindowEx(WS_EX_LAYERED, "X11Logger", "", WS_POPUP, 300, 300, 100, 40, Hwnd());
  ASSERT_TRUE(setLayeredWindowAttributes(keyed, rgb(255, 0, 255), 255, LWA_COLORKEY));
  showWindow(keyed, SW_SHOW);
  updateWindow(keyed);
  const Hwnd cut = window(WS_POPUP, 0, Rect{500, 300, 600, 340});
  ASSERT_TRUE(setWindowRgn(cut, createRectRgn(10, 5, 30, 25), true));
  x11::sync();
  // The shaped part as the server has it: covered pixels and their bounds.
  auto shapeOf = [&](Hwnd h) {
    // Adds up the rectangles' areas and joins their bounds. Checking both tells more than either:
    // an area as large as its bounds means a full rectangle without holes, however many pieces the
    // server splits it into.
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(other, static_cast<Window>(x11::nativeWindowOf(h)), ShapeBounding, &count, &ordering);
    long area = 0;
    // The bounds start inside out, so the first rectangle sets all four sides. An empty shape
    // keeps these values with area 0 and matches none of the results expected below.
    Rect bounds{10000, 10000, -1, -1};
    for (int i = 0; i < count; ++i) {
      area += static_cast<long>(rects[i].width) * rects[i].height;
      // XRectangle holds 16-bit fields; naming int32_t gives std::min and std::max one type for
      // both arguments.
      bounds.left = std::min<int32_t>(bounds.left, rects[i].x);
      bounds.top = std::min<int32_t>(bounds.top, rects[i].y);
      bounds.right = std::max<int32_t>(bounds.right, rects[i].x + rects[i].width);
      bounds.bottom = std::max<int32_t>(bounds.bottom, rects[i].y + rects[i].height);
    }
    // XFree must not be given null, which is what comes back when there are no rectangles.
    if (rects) XFree(rects);
    return std::make_pair(area, bounds);
  };
  // Of 100 x 40 only the right half is left: 50 * 40 = 2000 pixels from x = 50 to 100.
  EXPECT_EQ(shapeOf(keyed), std::make_pair(50L * 40L, Rect{50, 0, 100, 40}));
  EXPECT_EQ(shapeOf(cut), std::make_pair(20L * 20L, Rect{10, 5, 30, 25}));
  // An empty region handle takes the cut away, and the shape is the full 100 x 40 again.
  ASSERT_TRUE(setWindowRgn(cut, Hrgn(), true));
  x11::sync();
  EXPECT_EQ(shapeOf(cut), std::make_pair(100L * 40L, Rect{0, 0, 100, 40}));
  EXPECT_EQ(x11::errorCount(), 0u);
}

// Follows one window through what others do to it: moved, sized, minimized, restored and closed
// over the second connection. Its own setWindowPos in between must be told just once. The steps
// build on each other, so the log is cleared before each part that counts messages.
TEST_F(X11Test, TheServersGeometryCloseAndScreenReachTheWindows) {
  const Hwnd h = createWindowEx(0, "X11Logger", "geometry", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, Hwnd());
  EXPECT_EQ(x11::nativeWindowOf(h), 0u) << "native windows are made at the first show";
  showWindow(h, SW_SHOW);
  const auto xid = static_cast<Window>(x11::nativeWindowOf(h));
  ASSERT_TRUE(waitViewable(xid));

  // Moved and sized by someone else: the window hears it as from setWindowPos.
  heard().clear();
  // Sent over the second connection, so to the back end it is a change it did not ask for.
  XMoveResizeWindow(other, xid, 150, 120, 320, 240);
  // Xlib buffers requests. Without this round trip the move could still sit in our own process
  // while the pump below waits for its effect.
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_SIZE).empty(); }));
  Rect r;
  ASSERT_TRUE(getWindowRect(h, r));
  // Left and top as asked, right and bottom from the size: 150 + 320 = 470 and 120 + 240 = 360.
  EXPECT_EQ(r, (Rect{150, 120, 470, 360}));
  EXPECT_EQ(heardOf(h, WM_SIZE).back().lParam, makeLParam(320, 240));
  ASSERT_FALSE(heardOf(h, WM_MOVE).empty());
  EXPECT_EQ(heardOf(h, WM_MOVE).back().lParam, makeLParam(150, 120));

  // Our own request answers at once, and its answer from the server changes nothing more.
  heard().clear();
  // SWP_NOZORDER makes the empty handle before the coordinates count for nothing.
  ASSERT_TRUE(setWindowPos(h, Hwnd(), 40, 30, 200, 100, SWP_NOZORDER));
  // Checked before any pumping: WM_SIZE comes from inside the call, not from the server's answer.
  EXPECT_EQ(heardOf(h, WM_SIZE).size(), 1u);
  // Time for the server's notice of our own resize to arrive. Were it taken for news, a second
  // WM_SIZE would be counted below.
  pumpFor(100);
  EXPECT_EQ(heardOf(h, WM_SIZE).size(), 1u);
  // The server's own view of the window, to show that the request did reach it and not only our
  // rectangle.
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(other, xid, &a));
  EXPECT_EQ(a.width, 200);
  EXPECT_EQ(a.height, 100);

  const std::vector<MonitorInfo> screens = monitors();
  ASSERT_FALSE(screens.empty());
  // The size belongs to the display these tests run on; with another screen size this check fails.
  EXPECT_EQ(screens.front().rcMonitor, (Rect{0, 0, 1920, 1080}));
  EXPECT_TRUE(screens.front().dwFlags & MONITORINFOF_PRIMARY);
  EXPECT_FALSE(layeredAvailable()) << "no compositor runs on the test's display";

  // A window manager minimizes it (WM_STATE iconic, unmapped) and restores it (mapped).
  heard().clear();
  // WM_STATE is two 32-bit items, the state and an icon window, here none. Xlib takes items of
  // format 32 as an array of long, even where long has 64 bits.
  const long iconic[2] = {IconicState, 0};
  const Atom wmState = XInternAtom(other, "WM_STATE", False);
  // The property is written before the unmap. The server handles one connection's requests in
  // order, so whoever hears of the unmap and then reads the property finds it iconic, which tells
  // minimizing from plain hiding.
  XChangeProperty(other, xid, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(iconic), 2);
  XUnmapWindow(other, xid);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return isIconic(h); }));
  EXPECT_EQ(heardOf(h, WM_SIZE).back().wParam, static_cast<uintptr_t>(SIZE_MINIMIZED));
  // Taking the property away before the map leaves no iconic state to be read when the map is
  // heard.
  XDeleteProperty(other, xid, wmState);
  XMapWindow(other, xid);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !isIconic(h); }));
  EXPECT_EQ(heardOf(h, WM_SIZE).back().wParam, static_cast<uintptr_t>(SIZE_RESTORED));
  EXPECT_TRUE(isWindowVisible(h));

  // The window manager's close button.
  XEvent e{};
  // The close request as ICCCM has it: a client message of type WM_PROTOCOLS whose first item
  // names WM_DELETE_WINDOW.
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the event to the client that made the window, so
  // it reaches the back end whatever events that has selected.
  XSendEvent(other, xid, False, NoEventMask, &e);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !isWindow(h); }));
  EXPECT_EQ(heardOf(h, WM_CLOSE).size(), 1u);
  EXPECT_EQ(x11::errorCount(), 0u);
}

// Runs init() under different values of VARNIX_UI and DISPLAY and looks at which back end came up.
// The environment belongs to the whole process, so it is set for every case and put back at the
// end.
TEST_F(X11Test, TheAutomaticChoiceTakesTheDisplayUnlessToldOtherwise) {
  shutdown();
  // Copied, because the setenv calls below may replace the memory getenv points to. DISPLAY must
  // be set: a string cannot be made from null.
  const std::string display = std::getenv("DISPLAY");
  struct Case {
    const char* ui;       // VARNIX_UI, null: unset
    const char* display;  // DISPLAY, null: the test's
    // What init() must answer.
    bool starts;
    // Whether the X11 back end must be the active one. A case that starts without it must be
    // headless, and one that does not start must leave both inactive.
    bool onX11;
  };
  const Case cases[] = {
      {nullptr, nullptr, true, true},
      {"headless", nullptr, true, false},
      {"x11", nullptr, true, true},
      {nullptr, ":4711", true, false},  // no such display: windows without a screen, not a failure
      {"x11", ":4711", false, false},   // asked for by name: a failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ui ? c.ui : "(unset)") + " on " + (c.display ? c.display : display));
    if (c.ui) setenv("VARNIX_UI", c.ui, 1);
    else unsetenv("VARNIX_UI");
    // Set in every turn, also for cases that use the test's display, since the turn before may
    // have left another value.
    setenv("DISPLAY", c.display ? c.display : display.c_str(), 1);
    EXPECT_EQ(init(), c.starts);
    EXPECT_EQ(x11::isActive(), c.onX11);
    EXPECT_EQ(headless::isActive(), c.starts && !c.onX11);
    shutdown();
  }
  // The loop uses only EXPECT checks, which do not leave the test, so the environment is restored
  // even after a failed case.
  unsetenv("VARNIX_UI");
  setenv("DISPLAY", display.c_str(), 1);
}

// XTest input passes through the server like that of a real device. Screen positions must arrive
// as client positions, and wheel buttons as wheel messages.
TEST_F(X11Test, PointerEventsArriveAsButtonAndWheelMessagesAtClientCoordinates) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(h))));
  // The window starts at 300, 200, so the pointer is at 340 - 300 = 40 and 250 - 200 = 50 in
  // client coordinates, the numbers checked below.
  XTestFakeMotionEvent(other, DefaultScreen(other), 340, 250, 0);
  XTestFakeButtonEvent(other, 1, True, 0);
  XTestFakeButtonEvent(other, 1, False, 0);
  XTestFakeButtonEvent(other, 3, True, 0);
  XTestFakeButtonEvent(other, 3, False, 0);
  // X has no wheel event: a notch up is a press and release of button 4, a notch down one of
  // button 5.
  for (unsigned button : {4u, 5u}) {
    XTestFakeButtonEvent(other, button, True, 0);
    XTestFakeButtonEvent(other, button, False, 0);
  }
  XSync(other, False);
  // The wheel was sent last and events keep their order, so once both notches are heard the button
  // messages are there too.
  ASSERT_TRUE(pumpUntil([&] { return heardOf(h, WM_MOUSEWHEEL).size() == 2; }));
  for (uint32_t msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
    const std::vector<Heard> got = heardOf(h, msg);
    ASSERT_EQ(got.size(), 1u) << std::hex << msg;
    EXPECT_EQ(loWord(static_cast<uintptr_t>(got[0].lParam)), 40u);
    EXPECT_EQ(hiWord(static_cast<uintptr_t>(got[0].lParam)), 50u);
  }
  const std::vector<Heard> wheel = heardOf(h, WM_MOUSEWHEEL);
  // The high word is unsigned; without the cast a notch down would read 65416 and not -120.
  EXPECT_EQ(static_cast<int16_t>(hiWord(wheel[0].wParam)), 120);
  EXPECT_EQ(static_cast<int16_t>(hiWord(wheel[1].wParam)), -120);

  // With the capture the pointer's motion far outside still comes to us.
  setCapture(h);
  heard().clear();
  // From the window's origin this is 1000 - 300 = 700 and 900 - 200 = 700, well outside its 200 x
  // 150.
  XTestFakeMotionEvent(other, DefaultScreen(other), 1000, 900, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] {
    for (const Heard& m : heardOf(h, WM_MOUSEMOVE)) {
      if (loWord(static_cast<uintptr_t>(m.lParam)) == 700u) return true;
    }
    return false;
  }));
  EXPECT_EQ(hiWord(static_cast<uintptr_t>(heardOf(h, WM_MOUSEMOVE).back().lParam)), 700u);
  releaseCapture();
}

// Makes a cursor from the two classic bit masks and reads back what the server shows, as colours
// with alpha, to check the pixels and the hot spot.
TEST_F(X11Test, ACursorMadeFromMasksShowsItsPixelsAndHotSpot) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(h))));
  // The server shows the cursor of the window under the pointer, so the pointer has to be over
  // ours before the cursor is set.
  XTestFakeMotionEvent(other, DefaultScreen(other), 350, 260, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_MOUSEMOVE).empty(); }));
  // Black in the top-left 4 x 4, white in the 4 x 4 beside it, the rest transparent.
  std::vector<uint8_t> andMask(32 * 4, 0xFF), xorMask(32 * 4, 0);
  // One bit a pixel makes 4 bytes a row, so row * 4 is the row's first byte, its highest bit the
  // leftmost pixel. AND 0 with XOR 0 is black, AND 0 with XOR 1 white, AND 1 with XOR 0
  // transparent.
  for (int row = 0; row < 4; ++row) {
    andMask[static_cast<size_t>(row * 4)] = 0x00;  // pixels 0-7 shown
    xorMask[static_cast<size_t>(row * 4)] = 0x0F;  // pixels 4-7 white
  }
  const Hcursor made = createCursor(0, 5, 7, 32, 32, andMask.data(), xorMask.data());
  ASSERT_TRUE(made);
  setCursor(made);
  pumpFor(50);
  // Holds the latest image read. Each try frees the one before, and the last stays for the checks
  // and is freed after them.
  XFixesCursorImage* shown = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    if (shown) XFree(shown);
    shown = XFixesGetCursorImage(other);
    // Width and hot spot together tell our cursor from the one shown before it.
    return shown && shown->width == 32 && shown->xhot == 5;
  }));
  EXPECT_EQ(shown->height, 32);
  EXPECT_EQ(shown->yhot, 7);
  // The pixels are stored row by row as unsigned long, with the 32 bits of ARGB in the low part of
  // each.
  auto pixel = [&](int x, int y) { return static_cast<uint32_t>(shown->pixels[y * shown->width + x]); };
  EXPECT_EQ(pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(pixel(5, 3), 0xFFFFFFFFu);
  // Only the alpha byte matters here: at 0 the pixel does not show, whatever its colour bits say.
  EXPECT_EQ(pixel(20, 20) >> 24, 0u);
  XFree(shown);
  // Another cursor is set first, so that ours is not the current one when it is destroyed.
  setCursor(loadCursor(0, IDC_ARROW));
  destroyCursor(made);
}

// Types each key through the server and checks the whole message: virtual key, extended flag, scan
// code and the character that follows. After the table come the side of a Shift key and a media
// key, which take other paths.
TEST_F(X11Test, KeysGiveTheirVirtualKeysExtendedFlagsAndMessages) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(h))));
  // The server sends keys to the window with the input focus; typed too early, they would go
  // elsewhere.
  ASSERT_TRUE(pumpUntil([&] { return getFocus() == h; }));
  struct Case {
    const char* name;
    // Held around the key; 0 means no modifier.
    KeySym modifier;
    KeySym key;
    uint32_t message;
    uint32_t vk;
    // Tells keys that share a virtual key apart: Home is extended and the keypad's Home is not,
    // while the keypad's Enter is.
    bool extended;
    int charCode;  // the WM_CHAR it gives, -1 none
  };
  const Case cases[] = {
      {"Home", 0, XK_Home, WM_KEYDOWN, VK_HOME, true, -1},
      {"KP_Home", 0, XK_KP_Home, WM_KEYDOWN, VK_HOME, false, -1},
      {"KP_Enter", 0, XK_KP_Enter, WM_KEYDOWN, VK_RETURN, true, '\r'},
      {"Shift+a", XK_Shift_L, XK_a, WM_KEYDOWN, 'A', false, 'A'},
      {"Alt+a", XK_Alt_L, XK_a, WM_SYSKEYDOWN, 'A', false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard().clear();
    const KeyCode key = XKeysymToKeycode(other, c.key);
    // 0 means the display's key map has no key for this symbol, and nothing could be typed.
    ASSERT_NE(key, 0);
    const KeyCode modifier = c.modifier ? XKeysymToKeycode(other, c.modifier) : 0;
    if (modifier) XTestFakeKeyEvent(other, modifier, True, 0);
    XTestFakeKeyEvent(other, key, True, 0);
    XTestFakeKeyEvent(other, key, False, 0);
    if (modifier) XTestFakeKeyEvent(other, modifier, False, 0);
    XSync(other, False);
    // A key typed with Alt comes as a system key both ways, so its release must be looked for
    // under the other message.
    const uint32_t up = c.message == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP;
    ASSERT_TRUE(pumpUntil([&] {
      for (const Heard& m : heard()) {
        if (m.msg == up && m.wParam == c.vk) return true;
      }
      return false;
    }));
    // The modifier is released after the key. This lets its messages come now, so that they do not
    // land in the next case's log.
    pumpFor(20);
    std::optional<Heard> down;
    std::vector<uint32_t> chars;
    for (const Heard& m : heard()) {
      // Takes only the first press of the wanted key. The modifier's own press has another virtual
      // key and is passed over.
      if (m.msg == c.message && m.wParam == c.vk && !down) down = m;
      if (m.msg == WM_CHAR) chars.push_back(static_cast<uint32_t>(m.wParam));
    }
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->hwnd, h);
    EXPECT_EQ((static_cast<uint32_t>(down->lParam) & KF_EXTENDED_BIT) != 0, c.extended);
    // Bits 16 to 23 of lParam hold the scan code.
    EXPECT_EQ((static_cast<uint32_t>(down->lParam) >> 16) & 0xFF, key) << "the scan code is the key code";
    if (c.charCode >= 0) {
      // Compares the whole list, so a character given twice fails as well as a wrong one.
      EXPECT_EQ(chars, std::vector<uint32_t>{static_cast<uint32_t>(c.charCode)});
    } else {
      EXPECT_TRUE(chars.empty());
    }
  }

  // The right Shift is told from the left one, though the scan code is the key code.
  const KeyCode rightShift = XKeysymToKeycode(other, XK_Shift_R);
  ASSERT_NE(rightShift, 0);
  heard().clear();
  XTestFakeKeyEvent(other, rightShift, True, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_KEYDOWN).empty(); }));
  // The message names plain Shift; which side it was is told only by the key state.
  EXPECT_EQ(heardOf(h, WM_KEYDOWN).front().wParam, static_cast<uintptr_t>(VK_SHIFT));
  // A negative value means the key is down, since the top bit of the 16-bit state is set.
  EXPECT_LT(getKeyState(VK_RSHIFT), 0);
  EXPECT_GE(getKeyState(VK_LSHIFT), 0);
  XTestFakeKeyEvent(other, rightShift, False, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_KEYUP).empty(); }));
  EXPECT_GE(getKeyState(VK_RSHIFT), 0);

  // A media key is a command, not a key.
  KeyCode play = XKeysymToKeycode(other, XF86XK_AudioPlay);
  ASSERT_NE(play, 0) << "the display's key map has no play key";
  heard().clear();
  XTestFakeKeyEvent(other, play, True, 0);
  XTestFakeKeyEvent(other, play, False, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_APPCOMMAND).empty(); }));
  const Heard command = heardOf(h, WM_APPCOMMAND).front();
  EXPECT_EQ(getAppCommandLParam(command.lParam), static_cast<uint32_t>(APPCOMMAND_MEDIA_PLAY_PAUSE));
  // The command must replace the key message, not come besides it.
  EXPECT_TRUE(heardOf(h, WM_KEYDOWN).empty());
}

// The input focus is moved with plain X requests, as another program or a window manager would do
// it, and the activation messages must follow in both directions.
TEST_F(X11Test, TheInputFocusMovingToAnotherProgramDeactivatesUsAndBackActivates) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(h))));
  ASSERT_TRUE(pumpUntil([&] { return getActiveWindow() == h; }));
  const Window theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 900, 600, 100, 100, 0, 0, 0);
  XMapWindow(other, theirs);
  // XSetInputFocus on a window that is not viewable is an error, so the map has to be carried out
  // first.
  XSync(other, False);
  heard().clear();
  XSetInputFocus(other, theirs, RevertToParent, CurrentTime);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !getActiveWindow(); }));
  ASSERT_FALSE(heardOf(h, WM_ACTIVATEAPP).empty());
  EXPECT_EQ(heardOf(h, WM_ACTIVATEAPP).back().wParam, 0u);

  heard().clear();
  XSetInputFocus(other, static_cast<Window>(x11::nativeWindowOf(h)), RevertToParent, CurrentTime);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return getActiveWindow() == h; }));
  ASSERT_FALSE(heardOf(h, WM_ACTIVATE).empty());
  // Only "not inactive" is asked for, so activation by a click or by other means both pass.
  EXPECT_NE(loWord(heardOf(h, WM_ACTIVATE).back().wParam), static_cast<uint32_t>(WA_INACTIVE));
  XDestroyWindow(other, theirs);
}

// A modifier whose release another program heard (Alt+F4 closed our window and the focus moved
// on before Alt came up) is up again as soon as the focus comes back or the pointer acts on our
// windows, and one pressed while another program had the focus holds for our click: the key
// state follows the display's, not only the key events that reached us. A key typed with a
// modifier sees it at once.
TEST_F(X11Test, ModifiersFollowTheDisplayAtFocusAndPointerEventsAndReachTheirKey) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  const auto ours = static_cast<Window>(x11::nativeWindowOf(h));
  ASSERT_TRUE(waitViewable(ours));
  ASSERT_TRUE(pumpUntil([&] { return getFocus() == h; }));
  const Window theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 900, 600, 100, 100, 0, 0, 0);
  XMapWindow(other, theirs);
  XSync(other, False);
  const KeyCode alt = XKeysymToKeycode(other, XK_Alt_L), shift = XKeysymToKeycode(other, XK_Shift_L);
  const KeyCode ctrl = XKeysymToKeycode(other, XK_Control_L), letter = XKeysymToKeycode(other, XK_a);
  ASSERT_TRUE(alt && shift && ctrl && letter);
  // Only queues the press and release; the caller's XSync sends them.
  const auto tap = [&](KeyCode key) {
    XTestFakeKeyEvent(other, key, True, 0);
    XTestFakeKeyEvent(other, key, False, 0);
  };
  const auto focusTo = [&](Window w) {
    XSetInputFocus(other, w, RevertToParent, CurrentTime);
    XSync(other, False);
  };
  const auto clickOurs = [&] { return clickFromOutside(h, Point{340, 250}); };

  // Ctrl+A: the letter's key message sees Ctrl held.
  heard().clear();
  XTestFakeKeyEvent(other, ctrl, True, 0);
  tap(letter);
  XTestFakeKeyEvent(other, ctrl, False, 0);
  XSync(other, False);
  // Ctrl's release was sent last, so when it is heard the letter's messages are all in the log.
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_KEYUP).empty() && heardOf(h, WM_KEYUP).back().wParam == VK_CONTROL; }));
  // Without this flag a log with no letter in it would pass, as the loop would check nothing.
  bool sawLetter = false;
  for (const Heard& m : heardOf(h, WM_KEYDOWN)) {
    if (m.wParam != 'A') continue;
    sawLetter = true;
    EXPECT_EQ(m.held, kHeldCtrl);
  }
  EXPECT_TRUE(sawLetter);

  // Alt goes down with us and up with the other program.
  heard().clear();
  XTestFakeKeyEvent(other, alt, True, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_SYSKEYDOWN).empty(); }));
  ASSERT_LT(getKeyState(VK_MENU), 0);
  // The focus moves while Alt is still down, so its release goes to the other program and no key
  // event tells us of it.
  focusTo(theirs);
  ASSERT_TRUE(pumpUntil([&] { return !getActiveWindow(); }));
  XTestFakeKeyEvent(other, alt, False, 0);
  XSync(other, False);
  pumpFor(50);
  // The focus back: a plain letter is a plain key.
  heard().clear();
  focusTo(ours);
  ASSERT_TRUE(pumpUntil([&] { return getActiveWindow() == h; }));
  EXPECT_GE(getAsyncKeyState(VK_MENU), 0) << "Alt is up once the focus is back";
  tap(letter);
  XSync(other, False);
  // Either kind of release ends the wait, so a letter wrongly taken as Alt+letter fails in the
  // next checks at once instead of running out the time.
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_KEYUP).empty() || !heardOf(h, WM_SYSKEYUP).empty(); }));
  EXPECT_TRUE(heardOf(h, WM_SYSKEYDOWN).empty());
  ASSERT_FALSE(heardOf(h, WM_KEYDOWN).empty());
  EXPECT_EQ(heardOf(h, WM_KEYDOWN).front().held, 0);

  // Alt again left down by the other program's release; the focus stays there, and our click is
  // a plain click.
  XTestFakeKeyEvent(other, alt, True, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return getKeyState(VK_MENU) < 0; }));
  focusTo(theirs);
  ASSERT_TRUE(pumpUntil([&] { return !getActiveWindow(); }));
  XTestFakeKeyEvent(other, alt, False, 0);
  XSync(other, False);
  pumpFor(50);
  Heard click = clickOurs();
  EXPECT_EQ(click.msg, static_cast<uint32_t>(WM_LBUTTONDOWN));
  EXPECT_EQ(click.held, 0) << "the click after Alt came up elsewhere";

  // Shift pressed while the other program had the focus holds for our click, and is up after.
  focusTo(theirs);
  pumpFor(50);
  // The other program has the focus, so this press reaches us as no key event; the click must
  // learn of Shift from the display.
  XTestFakeKeyEvent(other, shift, True, 0);
  XSync(other, False);
  click = clickOurs();
  EXPECT_EQ(click.held, kHeldShift);
  // The click must carry Shift both in its own flags and in the key state read while it was
  // handled.
  EXPECT_NE(click.wParam & MK_SHIFT, 0u);
  XTestFakeKeyEvent(other, shift, False, 0);
  XSync(other, False);
  focusTo(theirs);
  pumpFor(50);
  click = clickOurs();
  EXPECT_EQ(click.held, 0);
  EXPECT_EQ(click.wParam & MK_SHIFT, 0u);
  XDestroyWindow(other, theirs);
  XSync(other, False);
}

// The Super keys are Meta: each is a key of its own side, held for our click and for the keys
// typed with it, and one pressed while another program had the focus holds for our click too.
TEST_F(X11Test, TheSuperKeysAreMetaForKeysAndClicks) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  const auto ours = static_cast<Window>(x11::nativeWindowOf(h));
  ASSERT_TRUE(waitViewable(ours));
  ASSERT_TRUE(pumpUntil([&] { return getFocus() == h; }));
  const KeyCode left = XKeysymToKeycode(other, XK_Super_L), right = XKeysymToKeycode(other, XK_Super_R);
  const KeyCode letter = XKeysymToKeycode(other, XK_a);
  ASSERT_TRUE(left && right && letter);
  const auto clickOurs = [&] { return clickFromOutside(h, Point{340, 250}); };

  struct Side {
    KeyCode code;
    uint32_t vk;
  };
  for (const Side& side : {Side{left, VK_LMETA}, Side{right, VK_RMETA}}) {
    heard().clear();
    XTestFakeKeyEvent(other, side.code, True, 0);
    XTestFakeKeyEvent(other, letter, True, 0);
    XTestFakeKeyEvent(other, letter, False, 0);
    XSync(other, False);
    // Super is still held, so the first release heard is the letter's, and both presses are
    // already in the log.
    ASSERT_TRUE(pumpUntil([&] { return !heardOf(h, WM_KEYUP).empty(); })) << side.vk;
    const std::vector<Heard> downs = heardOf(h, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u) << side.vk;
    // The message names the common Meta key for either side; the side's own code shows only in the
    // key state checked below.
    EXPECT_EQ(downs[0].wParam, static_cast<uintptr_t>(VK_META)) << side.vk;
    EXPECT_EQ(downs[1].wParam, static_cast<uintptr_t>('A'));
    EXPECT_EQ(downs[1].held, kHeldMeta) << side.vk;
    EXPECT_LT(getKeyState(side.vk), 0) << "the side is known";
    const Heard click = clickOurs();
    EXPECT_EQ(click.msg, static_cast<uint32_t>(WM_LBUTTONDOWN));
    EXPECT_EQ(click.held, kHeldMeta) << side.vk;
    XTestFakeKeyEvent(other, side.code, False, 0);
    XSync(other, False);
    // Waits on the key state because the clicks and keys before have already filled the log.
    ASSERT_TRUE(pumpUntil([&] { return getKeyState(VK_META) >= 0; })) << side.vk;
    EXPECT_EQ(clickOurs().held, 0) << side.vk;
  }

  // Held down while another program's window had the focus: our click hears it from the display.
  const Window theirs = focusedOtherWindow();
  ASSERT_TRUE(theirs);
  XTestFakeKeyEvent(other, left, True, 0);
  XSync(other, False);
  pumpFor(50);
  EXPECT_EQ(clickOurs().held, kHeldMeta);
  XTestFakeKeyEvent(other, left, False, 0);
  XSync(other, False);
  pumpFor(50);
  EXPECT_EQ(clickOurs().held, 0);
  XDestroyWindow(other, theirs);
  XSync(other, False);
}

// Modifiers held while another client has the keyboard never reach our key state by events;
// following the present modifiers (a host hands us a key it took) takes each of them from the
// display, and their release too.
TEST_F(X11Test, ThePresentModifiersComeFromTheDisplayWhileAnotherClientHasTheKeys) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(h))));
  const Window theirs = focusedOtherWindow();
  ASSERT_TRUE(theirs);
  struct Case {
    KeySym sym;
    uint32_t vk;
  };
  // Both Super keys are asked for under the one code VK_META: either side must count as Meta.
  for (const Case& c : {Case{XK_Shift_L, VK_SHIFT}, Case{XK_Control_L, VK_CONTROL}, Case{XK_Alt_L, VK_MENU},
                        Case{XK_Super_L, VK_META}, Case{XK_Super_R, VK_META}}) {
    const KeyCode code = XKeysymToKeycode(other, c.sym);
    ASSERT_TRUE(code) << c.vk;
    XTestFakeKeyEvent(other, code, True, 0);
    XSync(other, False);
    pumpFor(30);
    // Shows that the press had not reached us by itself; otherwise the call below would prove
    // nothing.
    ASSERT_GE(getKeyState(c.vk), 0) << "no event told us of " << c.vk;
    followPresentModifiers();
    EXPECT_LT(getKeyState(c.vk), 0) << c.vk;
    EXPECT_LT(getAsyncKeyState(c.vk), 0) << c.vk;
    XTestFakeKeyEvent(other, code, False, 0);
    XSync(other, False);
    // No pumping comes between the release and this call, so the call itself has to ask the
    // display.
    followPresentModifiers();
    EXPECT_GE(getKeyState(c.vk), 0) << c.vk;
  }
  XDestroyWindow(other, theirs);
  XSync(other, False);
}

// A popup of ours (override-redirect: the window manager never gives it the focus) that has the
// layer's focus hears Escape while another program's window keeps the display's focus, and lets
// the keyboard go when the focus leaves it and when it goes.
TEST_F(X11Test, APopupWithTheFocusHearsEscapeWhileAnotherWindowHasTheDisplaysFocus) {
  const Window theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 900, 600, 100, 100, 0, 0, 0);
  XMapWindow(other, theirs);
  XSync(other, False);
  const KeyCode escape = XKeysymToKeycode(other, XK_Escape);
  ASSERT_NE(escape, 0);
  // Asks the server whether the keyboard is free by trying to grab it from the second connection:
  // the grab is refused while another client holds one. A grab that succeeds is given back at
  // once, so the probe does not keep the keys itself.
  const auto othersGrab = [&] {
    const bool got = XGrabKeyboard(other, theirs, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    return got;
  };
  const Hwnd owner = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 500, 350});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(owner))));
  // Two ways for the popup to lose the keyboard: in the first round the focus moves to its owner,
  // in the second it is destroyed while it still has the focus.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    XSetInputFocus(other, theirs, RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(pumpUntil([&] { return !getActiveWindow(); }));
    const Hwnd popup = window(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, Rect{320, 220, 420, 300}, owner);
    ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(popup))));
    setFocus(popup);
    // The keys may only be sent once the popup holds the keyboard; before that, Escape would go to
    // the window with the display's focus.
    ASSERT_TRUE(pumpUntil([&] { return !othersGrab(); })) << "the popup holds the keyboard";
    heard().clear();
    XTestFakeKeyEvent(other, escape, True, 0);
    XTestFakeKeyEvent(other, escape, False, 0);
    XSync(other, False);
    ASSERT_TRUE(pumpUntil([&] {
      for (const Heard& m : heardOf(popup, WM_KEYDOWN))
        if (m.wParam == VK_ESCAPE) return true;
      return false;
    })) << "Escape reached the popup";
    if (round == 0) {
      setFocus(owner);  // the focus leaves it
      EXPECT_TRUE(pumpUntil(othersGrab)) << "the keyboard let go when the focus left";
    }
    destroyWindow(popup);
    EXPECT_TRUE(pumpUntil(othersGrab)) << "the keyboard let go with the popup";
  }
  XDestroyWindow(other, theirs);
  XSync(other, False);
}

// Errors that reached the handler the host installed; reset before each use.
int gOtherErrors = 0;
// Stands for the host's error handler. Xlib ignores its result, but returning at all lets the
// program go on, where Xlib's default handler would end it.
int countOtherError(Display*, XErrorEvent*) {
  ++gOtherErrors;
  return 0;
}

// Lives through an editor's stay in a host's window: made as a native child, clicked, typed into,
// left, and destroyed along with the host. Throughout, errors on the host's connection stay the
// host's and our own count stays 0.
TEST_F(X11Test, AChildInAHostsWindowTakesKeysAndGoesWithIt) {
  // The host installed its handler before we started: its errors must still reach it.
  shutdown();
  // Xlib has one error handler for the whole process, so the order counts: it is installed while
  // our back end is down, and the start has to cope with finding it there.
  XSetErrorHandler(&countOtherError);
  gOtherErrors = 0;
  ASSERT_TRUE(start(BackendKind::X11));

  XSetWindowAttributes a{};
  a.background_pixel = 0;
  a.event_mask = FocusChangeMask;
  const Window host = XCreateWindow(other, DefaultRootWindow(other), 600, 300, 400, 300, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWBackPixel | CWEventMask, &a);
  XMapWindow(other, host);
  XSync(other, False);
  const Hwnd parent = foreignWindow(host);
  ASSERT_TRUE(parent);
  EXPECT_TRUE(isForeignWindow(parent));
  const Hwnd editor = window(WS_CHILD, 0, Rect{0, 0, 200, 100}, parent);
  // Unlike a child of one of our own windows, a child in a foreign window has a native window,
  // since there is none of ours to draw into.
  const Window ours = static_cast<Window>(x11::nativeWindowOf(editor));
  ASSERT_NE(ours, 0u);
  ASSERT_TRUE(waitViewable(ours));
  Window rootOut = 0, parentOut = 0, *children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(XQueryTree(other, ours, &rootOut, &parentOut, &children, &count));
  // The list of children belongs to the caller and is null when there are none.
  if (children) XFree(children);
  EXPECT_EQ(parentOut, host);

  // The host starts at 600, 300 and the editor at its corner, so the press lands at 650 - 600 = 50
  // and 340 - 300 = 40.
  XTestFakeMotionEvent(other, DefaultScreen(other), 650, 340, 0);
  XTestFakeButtonEvent(other, 1, True, 0);
  XTestFakeButtonEvent(other, 1, False, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(editor, WM_LBUTTONUP).empty(); }));
  const Heard press = heardOf(editor, WM_LBUTTONDOWN).at(0);
  EXPECT_EQ(loWord(static_cast<uintptr_t>(press.lParam)), 50u);
  EXPECT_EQ(hiWord(static_cast<uintptr_t>(press.lParam)), 40u);
  EXPECT_EQ(getFocus(), editor);
  pumpFor(50);
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(other, &focused, &revert);
  EXPECT_EQ(focused, ours) << "a press on our child takes the input focus";

  const KeyCode b = XKeysymToKeycode(other, XK_b);
  XTestFakeKeyEvent(other, b, True, 0);
  XTestFakeKeyEvent(other, b, False, 0);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !heardOf(editor, WM_KEYUP).empty(); }));
  EXPECT_EQ(heardOf(editor, WM_KEYDOWN).at(0).wParam, static_cast<uintptr_t>('B'));

  // Leaving our editor gives the keys back to the host, whose shortcuts then work.
  XTestFakeMotionEvent(other, DefaultScreen(other), 1500, 900, 0);
  XSync(other, False);
  // The pointer at 1500, 900 is outside the host, which ends at 1000, 600. The focus is asked from
  // the server in every turn, as the change reaches it only while our loop runs.
  ASSERT_TRUE(pumpUntil([&] {
    XGetInputFocus(other, &focused, &revert);
    return focused == host;
  }));
  ASSERT_TRUE(pumpUntil([&] { return !getFocus(); }));

  // The editor's dialogs stay with the host's window.
  const Hwnd dialog = window(WS_POPUP | WS_CAPTION, 0, Rect{620, 320, 820, 420}, editor);
  // The dialog's owner is the editor, but the hint must name the host's window.
  Window transient = 0;
  ASSERT_TRUE(XGetTransientForHint(other, static_cast<Window>(x11::nativeWindowOf(dialog)), &transient));
  EXPECT_EQ(transient, host);
  destroyWindow(dialog);

  // The server destroys a window's children with it, so the editor's native window goes without
  // our having asked.
  XDestroyWindow(other, host);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !isWindow(editor); }));
  EXPECT_EQ(heardOf(editor, WM_DESTROY).size(), 1u);
  // Time for late requests on the destroyed window to come back as errors before they are counted.
  pumpFor(50);
  x11::sync();
  EXPECT_EQ(x11::errorCount(), 0u);

  // An error of the host's own goes to the host's handler, not ours.
  XMapWindow(other, host);
  // The host's window no longer exists, so mapping it is an error. Errors arrive later than their
  // request, and the round trip makes sure this one has been handled before it is counted.
  XSync(other, False);
  EXPECT_EQ(gOtherErrors, 1);
  EXPECT_EQ(x11::errorCount(), 0u);
  shutdown();
  // Null brings back Xlib's default handler. It comes after the shutdown, so nothing our back end
  // does on its way out can undo it.
  XSetErrorHandler(nullptr);
}

// Another program's windows by their WM_CLASS: a page in the host's frame finds the frame's tab
// control, climbs to the host's top-level window (one a window manager manages counts as that,
// inside whatever frame) and sizes what it must; our own windows carry their class too, and the
// id handed for one of them finds it again.
TEST_F(X11Test, AHostsWindowsAreFoundByTheirClassClimbedAndSized) {
  // Makes and maps a window of the other program under a given class. XClassHint wants writable
  // text, hence the string's copy; the class is set before the map, so it is there when the window
  // first shows.
  auto named = [&](Window parent, int x, int y, int w, int h, const char* cls) {
    const Window made = XCreateSimpleWindow(other, parent, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0);
    std::string name = cls;
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(other, made, &hint);
    XMapWindow(other, made);
    return made;
  };
  const Window frame = named(DefaultRootWindow(other), 100, 100, 400, 300, "#32770");
  const Window tab = named(frame, 4, 4, 392, 292, "SysTabControl32");
  // A second child, stacked above the tab control, so the search has to go by class and not by
  // position.
  named(frame, 0, 280, 60, 20, "Button");
  XSync(other, False);

  const Hwnd host = foreignWindow(frame);
  ASSERT_TRUE(host);
  const Hwnd found = findChildWindow(host, "SysTabControl32");
  ASSERT_TRUE(found);
  EXPECT_TRUE(isForeignWindow(found));
  EXPECT_EQ(getClassName(found), "SysTabControl32");
  EXPECT_FALSE(findChildWindow(host, "Edit"));
  EXPECT_EQ(foreignParent(found), host);
  EXPECT_FALSE(foreignParent(host)) << "a child of the root is the host's top-level window";
  Rect r;
  ASSERT_TRUE(getWindowRect(found, r));
  // The frame's 100, 100 and the tab's 4, 4 add up to 104, 104; with 392 x 292 the far corner is
  // 496, 396.
  EXPECT_EQ(r, (Rect{104, 104, 496, 396}));
  // Larger than the frame's 400 x 300 on purpose: the size asked for is not cut to the parent's.
  ASSERT_TRUE(sizeForeignWindow(found, 500, 420));
  XSync(other, False);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(other, tab, &a));
  EXPECT_EQ(a.width, 500);
  EXPECT_EQ(a.height, 420);
  EXPECT_EQ(a.x, 4) << "sized in place";

  // A page of ours in the frame: its class is on the display, and its id finds it again.
  const Hwnd page = window(WS_CHILD, 0, Rect{8, 28, 208, 128}, host);
  const uintptr_t id = componentWindowId(page);
  ASSERT_NE(id, 0u);
  // Must be the very same handle, not a second, foreign one for a window of ours.
  EXPECT_EQ(foreignWindow(id), page);
  XSync(other, False);
  XClassHint hint{nullptr, nullptr};
  ASSERT_TRUE(XGetClassHint(other, static_cast<Window>(id), &hint));
  EXPECT_STREQ(hint.res_class, "X11Logger");
  // Xlib allocates the two strings separately, so each is freed.
  XFree(hint.res_name);
  XFree(hint.res_class);

  // A window manager's frame around a client: the client, which it marks with WM_STATE, is the
  // top-level window.
  const Window decoration = named(DefaultRootWindow(other), 600, 100, 300, 200, "Decoration");
  const Window client = named(decoration, 2, 20, 296, 178, "HostApp");
  const long normal[2] = {NormalState, 0};
  const Atom wmState = XInternAtom(other, "WM_STATE", False);
  XChangeProperty(other, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal), 2);
  const Window inner = named(client, 10, 10, 100, 100, "HostFrame");
  XSync(other, False);
  const Hwnd innerHost = foreignWindow(inner);
  // The climb goes from the inner window to the client and ends there because of WM_STATE, though
  // the decoration lies above it.
  const Hwnd clientHost = foreignParent(innerHost);
  ASSERT_TRUE(clientHost);
  EXPECT_EQ(getClassName(clientHost), "HostApp");
  EXPECT_FALSE(foreignParent(clientHost));

  // Our page goes first, while the frame it sits in still exists.
  destroyWindow(page);
  XDestroyWindow(other, decoration);
  XDestroyWindow(other, frame);
  XSync(other, False);
  pumpFor(50);
  EXPECT_EQ(x11::errorCount(), 0u);
}

// A window resized from outside that lays out a native child in its WM_SIZE: the child's own
// window on the display follows.
Hwnd follower;
intptr_t followProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  // WM_SIZE can come while the parent is being made, before there is a child to lay out; the check
  // covers that and the time after the child is let go.
  if (msg == WM_SIZE && follower)
    setWindowPos(follower, Hwnd(), 0, 0, loWord(static_cast<uintptr_t>(l)), hiWord(static_cast<uintptr_t>(l)),
                 SWP_NOMOVE | SWP_NOZORDER);
  return defWindowProc(h, msg, w, l);
}

TEST_F(X11Test, AChildLaidOutWhileItsParentIsResizedFromOutsideFollowsOnTheDisplay) {
  WindowClass outer;
  outer.name = "FollowParent";
  outer.proc = &followProc;
  WindowClass child;
  child.name = "FollowChild";
  child.proc = &defWindowProc;
  // This style gives the child a native window of its own, which is what the test measures on the
  // server.
  child.style = CS_NATIVECHILD;
  ASSERT_TRUE(registerClass(outer));
  ASSERT_TRUE(registerClass(child));
  const Hwnd top = createWindowEx(0, "FollowParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, Hwnd());
  follower = createWindowEx(0, "FollowChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, top);
  const auto topXid = static_cast<Window>(x11::nativeWindowOf(top));
  const auto childXid = static_cast<Window>(x11::nativeWindowOf(follower));
  ASSERT_TRUE(waitViewable(topXid));
  ASSERT_NE(childXid, 0u);
  XResizeWindow(other, topXid, 320, 260);
  XSync(other, False);
  Rect r;
  // Our own rectangle changes first; the pause after it lets the child's request reach the server
  // before the server is asked.
  ASSERT_TRUE(pumpUntil([&] { return getWindowRect(follower, r) && r.width() == 320; }));
  pumpFor(50);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(other, childXid, &a));
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.height, 260);
  // Cleared before the windows go, so that followProc can no longer touch a destroyed child.
  follower = Hwnd();
  destroyWindow(top);
}

// Reads the properties and attributes a window manager goes by, from the second connection, for
// four kinds of window: a frame, a tool panel, a bare popup and a panel that stays on top.
TEST_F(X11Test, PanelsPopupsLimitsAndTitlesReachTheWindowManagersHints) {
  // Set before any window is made, so that the limits are known when the frame's hints are
  // written.
  limits = MinMaxInfo{};
  limits->ptMinTrackSize = Point{123, 45};
  limits->ptMaxTrackSize = Point{800, 600};
  const Hwnd frame = window(WS_OVERLAPPEDWINDOW, 0, Rect{50, 50, 450, 350});
  const Hwnd panel = window(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, Rect{500, 50, 650, 250}, frame);
  // Tool window and topmost like the panel below, but with no title bar: this one bypasses the
  // window manager, and that one must not.
  const Hwnd popup = window(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, Rect{60, 60, 160, 160});
  // A panel that stays on top, with a title bar: the window manager's to move like any other.
  const Hwnd onTop = window(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                            Rect{90, 110, 430, 450}, frame);
  const Window frameX = static_cast<Window>(x11::nativeWindowOf(frame));
  const Window panelX = static_cast<Window>(x11::nativeWindowOf(panel));
  const Window popupX = static_cast<Window>(x11::nativeWindowOf(popup));
  const Window onTopX = static_cast<Window>(x11::nativeWindowOf(onTop));
  ASSERT_TRUE(frameX && panelX && popupX && onTopX);
  x11::sync();

  // The atoms of a window's atom-list property, as the window manager reads them.
  auto atomsOf = [&](Window xid, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    // Reads at most 8 items. Data of format 32 arrives as an array of long, the size of an Atom,
    // so it can be read as atoms directly. A property that is not there leaves the list empty.
    if (XGetWindowProperty(other, xid, XInternAtom(other, property, False), 0, 8, False, XA_ATOM, &type, &format,
                           &items, &after, &data) == Success && data) {
      atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + items);
      XFree(data);
    }
    return atoms;
  };
  auto transientOf = [&](Window xid) {
    Window transient = 0;
    // 0 stands for a window without the hint.
    return XGetTransientForHint(other, xid, &transient) ? transient : Window(0);
  };
  auto overrideRedirect = [&](Window xid) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(other, xid, &attributes) && attributes.override_redirect;
  };
  // The whole list is compared, so a further type beside the utility one would fail.
  EXPECT_EQ(atomsOf(panelX, "_NET_WM_WINDOW_TYPE"), std::vector<Atom>{XInternAtom(other, "_NET_WM_WINDOW_TYPE_UTILITY", False)});
  EXPECT_EQ(transientOf(panelX), frameX);
  EXPECT_TRUE(overrideRedirect(popupX));
  EXPECT_FALSE(overrideRedirect(frameX));
  EXPECT_FALSE(overrideRedirect(onTopX));
  EXPECT_EQ(transientOf(onTopX), frameX);
  EXPECT_EQ(atomsOf(onTopX, "_NET_WM_STATE"), std::vector<Atom>{XInternAtom(other, "_NET_WM_STATE_ABOVE", False)});

  // The title given when the window is made is the window manager's from the start, and a new one
  // follows.
  auto nameOf = [&](Window xid) {
    char* name = nullptr;
    // "(none)" tells a window without a name from one whose name is wrong.
    std::string out = XFetchName(other, xid, &name) && name ? name : "(none)";
    if (name) XFree(name);
    return out;
  };
  EXPECT_EQ(nameOf(frameX), "x11 test");
  EXPECT_EQ(nameOf(panelX), "x11 test");
  ASSERT_TRUE(setWindowText(panel, "Mapping"));
  x11::sync();
  EXPECT_EQ(nameOf(panelX), "Mapping");

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(other, frameX, &hints, &supplied));
  // Only fields whose flag is set mean anything, so the flags are checked before the numbers.
  ASSERT_TRUE(hints.flags & PMinSize);
  ASSERT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.min_width, 123);
  EXPECT_EQ(hints.min_height, 45);
  EXPECT_EQ(hints.max_width, 800);
  EXPECT_EQ(hints.max_height, 600);
}

// Puts text on our clipboard and reads it as another program would, over the second connection, in
// each form offered, and then a text too long for one plain request.
TEST_F(X11Test, TextWeCopyIsReadByOtherProgramsAsUtf8AndLatin1) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{10, 10, 110, 110});
  ASSERT_TRUE(clipboard().putText(h, "caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(readOurSelection(other, XInternAtom(other, "UTF8_STRING", False)), std::optional<std::string>("caf\xC3\xA9 \xE2\x82\xAC"));
  // In Latin-1 the accented letter is the single byte E9; the euro sign has no place there and
  // becomes a question mark.
  EXPECT_EQ(readOurSelection(other, XA_STRING), std::optional<std::string>("caf\xE9 ?"));
  Atom type = None;
  const std::optional<std::string> targets = readOurSelection(other, XInternAtom(other, "TARGETS", False), &type);
  ASSERT_TRUE(targets.has_value());
  EXPECT_EQ(type, XA_ATOM);
  // The list of targets comes back as raw bytes, so its count is the byte length divided by the
  // size of an Atom.
  std::vector<Atom> offered(targets->size() / sizeof(Atom));
  std::memcpy(offered.data(), targets->data(), offered.size() * sizeof(Atom));
  EXPECT_NE(std::find(offered.begin(), offered.end(), XInternAtom(other, "UTF8_STRING", False)), offered.end());
  EXPECT_NE(std::find(offered.begin(), offered.end(), XA_STRING), offered.end());

  // 307200 bytes are more than the 262140 an X request holds without the big-requests extension
  // (65535 units of 4 bytes).
  std::string large(300 * 1024, 'x');
  // Every 97th byte gets a letter that depends on its position (0 gives a, 97 gives t, 194 gives
  // m), so a piece lost, doubled or out of order changes the text.
  for (size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(clipboard().putText(h, large));
  EXPECT_EQ(readOurSelection(other, XInternAtom(other, "UTF8_STRING", False)), std::optional<std::string>(large));
  EXPECT_EQ(x11::errorCount(), 0u);
}

}  // namespace
}  // namespace x11_test
