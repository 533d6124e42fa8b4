// Menus on the display: a popup menu and a window's menu bar chosen with the X pointer and keys,
// and the popup's picture against its headless one.
#include "tests/platform/ui/x11/X11Fixture.h"
// clang-format off
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ui/Headless.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Surface.h"
#include "platform/ui/x11/X11.h"
#include "tests/platform/ui/MenuFixture.h"

namespace x11_test {
namespace {

using menu_test::editMenu;
using menu_test::menuBar;

// The pointer moves first because a button event takes place wherever the pointer is. XSync waits
// for the server only, not for our handling of the click, so this can be called from a popup
// listener on the very thread that must handle it.
void clickAt(Display* display, Point p) {
  XTestFakeMotionEvent(display, DefaultScreen(display), p.x, p.y, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
}

// The key goes to whichever client holds the grab or the focus. No modifier is pressed, so it
// suits only symbols that need none.
void typeKey(Display* display, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XSync(display, False);
}

// The pixels whose channels differ by more than `delta`.
int32_t differingPixels(const Surface& a, const Surface& b, int32_t delta) {
  // Both surfaces are read at a's coordinates, so b must be at least as large. A pixel counts once
  // however many channels differ, and the limit is exclusive: with delta 8, 0x10 against 0x18
  // passes and 0x10 against 0x19 counts.
  int32_t n = 0;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int32_t>((p >> shift) & 0xFF) - static_cast<int32_t>((q >> shift) & 0xFF)) > delta) {
          ++n;
          break;
        }
      }
    }
  }
  return n;
}

// Input that never reaches a menu's loop would leave it open: after the time-out another thread
// posts it two Escapes (a menu bar's popup, then the bar), so the test fails instead of hanging.
class EscapeUnlessDone {
 public:
  EscapeUnlessDone(Hwnd owner, uint32_t ms)
      : watcher([this, owner, ms] {
          std::unique_lock<std::mutex> lock(mutex);
          // The predicate covers a destructor that sets done before the wait begins, as well as
          // wake-ups without cause. The result is false only if the time ran out with done still
          // unset.
          if (!wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; }))
            for (int i = 0; i < 2; ++i) postMessage(owner, WM_KEYDOWN, VK_ESCAPE, 0);
        }) {}
  ~EscapeUnlessDone() {
    {
      // Changing done under the mutex keeps the change from falling between the watcher's check
      // and its sleep, where the notification would be lost.
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    wake.notify_all();
    watcher.join();
  }

 private:
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  // Must stay the last member: the thread starts during construction and uses the mutex, the
  // condition and done at once, so they have to be initialised before it.
  std::thread watcher;
};

constexpr Point kPopupAt{340, 260};
// Copy is the popup's fifth row, below a separator.
constexpr int32_t kCopyY = kPopupAt.y + kMenuFrame + 3 * kMenuItemHeight + kMenuSeparatorHeight + kMenuItemHeight / 2;

TEST_F(X11Test, APopupMenuIsClickedWithXTestAndShowsItsHeadlessPicture) {
  // SetUp has started the X11 back end; it has to go before the headless one can be started to
  // draw the reference picture.
  shutdown();
  ASSERT_TRUE(start(BackendKind::Headless));
  Surface expected;
  {
    const Hmenu menu = editMenu();
    // trackPopupMenu returns only when the menu has closed, so the picture is taken from the
    // listener, which then ends the menu itself.
    setPopupListener([&](Hwnd popup) {
      expected = headless::capture(popup);
      endMenu();
    });
    trackPopupMenu(menu, TPM_RETURNCMD, kPopupAt.x, kPopupAt.y, Hwnd());
    setPopupListener(nullptr);
    destroyMenu(menu);
  }
  shutdown();
  ASSERT_FALSE(expected.isEmpty());

  ASSERT_TRUE(start(BackendKind::X11));
  const Hwnd owner = window(WS_POPUP | WS_CAPTION, 0, Rect{300, 200, 600, 450});
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(owner))));
  const Hmenu menu = editMenu();
  Surface shown;
  setPopupListener([&](Hwnd popup) {
    const auto xid = static_cast<Window>(x11::nativeWindowOf(popup));
    // Leaving without a click keeps the menu open; the watchdog's Escapes then end it and the test
    // fails on the command.
    if (!xid || !waitViewable(xid)) return;
    XImage* image = XGetImage(other, xid, 0, 0, static_cast<unsigned>(expected.width()), static_cast<unsigned>(expected.height()), AllPlanes, ZPixmap);
    if (image) {
      shown = Surface(expected.width(), expected.height());
      // The server's pixels are cut to their 24 colour bits and encoded as the surface stores
      // them, so that both pictures can be compared by value.
      for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x) shown.setValue(x, y, shown.encode(XGetPixel(image, x, y) & 0xFFFFFFu));
      XDestroyImage(image);
    }
    clickAt(other, Point{kPopupAt.x + 40, kCopyY});
  });
  {
    // Lives only as long as the tracking call, so that no Escape is posted to the owner later on.
    EscapeUnlessDone watchdog(owner, 5000);
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, kPopupAt.x, kPopupAt.y, owner), 103);
  }
  setPopupListener(nullptr);
  ASSERT_FALSE(shown.isEmpty());
  // Up to one pixel in a hundred may differ by more than 8 in a channel: a picture of 200 by 150
  // would be allowed 300 such pixels.
  EXPECT_LE(differingPixels(shown, expected, 8), shown.width() * shown.height() / 100);
  pumpFor(50);
  EXPECT_TRUE(heardOf(owner, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(heardOf(owner, WM_LBUTTONUP).empty());

  // Keys reach the popup by its grab while another program's window has the input focus.
  const Window elsewhere = XCreateSimpleWindow(other, DefaultRootWindow(other), 1200, 700, 100, 100, 0, 0, 0);
  XMapWindow(other, elsewhere);
  XSync(other, False);
  // X refuses the input focus to a window that is not viewable, so the map has to take effect
  // first.
  ASSERT_TRUE(pumpUntil([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(other, elsewhere, &a) && a.map_state == IsViewable;
  }));
  XSetInputFocus(other, elsewhere, RevertToParent, CurrentTime);
  XSync(other, False);
  pumpFor(100);
  setPopupListener([&](Hwnd popup) {
    if (!waitViewable(static_cast<Window>(x11::nativeWindowOf(popup)))) return;
    // All three keys are sent before the menu's loop handles the first; they wait in the
    // connection's queue and are taken in order.
    for (KeySym k : {XK_Down, XK_Down, XK_Return}) typeKey(other, k);
  });
  {
    EscapeUnlessDone watchdog(owner, 5000);
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, kPopupAt.x, kPopupAt.y, owner), 102);
  }
  setPopupListener(nullptr);
  XDestroyWindow(other, elsewhere);
  XSync(other, False);
  destroyMenu(menu);
  EXPECT_EQ(x11::errorCount(), 0u);
}

TEST_F(X11Test, AMenuBarsEntryAndItsPopupAreClickedWithXTest) {
  const Rect frame{300, 200, 600, 450};
  const Hwnd owner = window(WS_POPUP | WS_CAPTION, 0, frame);
  const Hmenu bar = menuBar();
  ASSERT_TRUE(setMenu(owner, bar));
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(owner))));
  Rect client;
  getClientRect(owner, client);
  // The bar is cut from the client area, while the window's outer frame keeps its size.
  EXPECT_EQ(client.height(), frame.height() - kMenuBarHeight);
  heard().clear();
  // File's popup opens below the bar; Open is its second row.
  const Point open{frame.left + 30, frame.top + kMenuBarHeight + kMenuFrame + kMenuItemHeight + kMenuItemHeight / 2};
  // Set before the first click, because the popup opens inside the pump below and the second click
  // must come from within its loop.
  setPopupListener([&](Hwnd popup) {
    if (waitViewable(static_cast<Window>(x11::nativeWindowOf(popup)))) clickAt(other, open);
  });
  // Only queues the click; the bar reacts once pumpUntil dispatches it. With frame.left at 300
  // this is x = 305, inside the first entry.
  clickAt(other, Point{frame.left + 5, frame.top + kMenuBarHeight / 2});
  {
    EscapeUnlessDone watchdog(owner, 5000);
    EXPECT_TRUE(pumpUntil([&] { return !heardOf(owner, WM_COMMAND).empty(); }));
  }
  ASSERT_FALSE(heardOf(owner, WM_COMMAND).empty());
  setPopupListener(nullptr);
  EXPECT_EQ(heardOf(owner, WM_COMMAND).front().wParam, 201u);
  EXPECT_TRUE(heardOf(owner, WM_LBUTTONDOWN).empty());  // both clicks were the menu's
  destroyMenu(bar);
  EXPECT_EQ(x11::errorCount(), 0u);
}

}  // namespace
}  // namespace x11_test
