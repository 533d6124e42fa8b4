// The window kinds on the display, read back from another connection: a document window paints
// its views, and each kind carries its hints (a popup override-redirect, a panel a utility window
// transient for its owner, a window without a caption no decorations, a full-screen window the
// full-screen state, a resizable window its limits in WM_NORMAL_HINTS).
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UFullScreenWindow.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/x11/X11Pump.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/framework/ui/windows/X11WindowFixture.h"

namespace {

namespace ui = plat::ui;

// These tests open framework windows and then ask the X server about them through the separate
// connection `other`, so an assertion sees what the server holds and not the framework's own copy.
// Since the windows reach the server asynchronously, the tests pump events until a condition holds
// before they read. Hints go through property() and hasAtom(), rectangles through
// serverGeometry(). In the drag test a second thread plays the user while the test's thread pumps,
// and PressTellingSizer's `taken` flag links the two.
class FilledView final : public UView {
 public:
  FilledView(const URectCoords& frame, uint32_t rgb) : UView(frame), rgb(rgb) {}
  bool draw(const URectCoords& update) override {
    {
      // The inner block ends the port's life before UView::draw runs, so this port is gone when
      // the base class draws.
      UDrawPort port(*this);
      port.setBrush(UBrush(UColor(rgb)));
      port.fillRect(getSizeRect());
    }
    return UView::draw(update);
  }
  uint32_t rgb;
};

class WindowsX11 : public x11_window_test::X11WindowTest {
 protected:
  // The atoms of a property of type ATOM, or the longs of any 32-bit property.
  std::vector<long> property(Window xid, const char* name, Atom type) const {
    // Stays empty when the property is missing, has another type or is not in 32-bit format, so
    // callers can test for absence with empty().
    std::vector<long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(other, name, False);
    // The length of 64 counts 32-bit units, so at most 64 values come back and a longer property
    // is cut there.
    if (XGetWindowProperty(other, xid, atom, 0, 64, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      // Xlib hands out format 32 data as an array of C long, even where long has 64 bits; reading
      // it as int32_t would split the values there.
      const auto* values = reinterpret_cast<const long*>(data);
      out.assign(values, values + count);
    }
    // Xlib allocated the buffer, so it is freed even when the format was not the one wanted.
    if (data) XFree(data);
    return out;
  }
  bool hasAtom(Window xid, const char* name, const char* value) const {
    const Atom wanted = XInternAtom(other, value, False);
    for (long a : property(xid, name, XA_ATOM))
      if (static_cast<Atom>(a) == wanted) return true;
    return false;
  }

  // The window's rectangle on the root window as the server has it.
  URectCoords serverGeometry(const UWindow* window) const {
    XWindowAttributes a{};
    // On failure a default rectangle comes back, which the callers' comparison with an expected
    // rectangle then rejects.
    if (!XGetWindowAttributes(other, xidOf(window), &a)) return URectCoords{};
    int x = 0, y = 0;
    Window child = 0;
    // The x and y in the attributes are relative to the parent, which a window manager may have
    // replaced with its frame. Translating the window's own origin to the root gives the true
    // screen position.
    XTranslateCoordinates(other, xidOf(window), DefaultRootWindow(other), 0, 0, &x, &y, &child);
    return URectCoords{x, y, x + a.width, y + a.height};
  }

};

TEST_F(WindowsX11, ADocumentWindowPaintsItsViews) {
  auto* window = new UDocWindow(URect(100, 100, 300, 220), UWindow::kOpacityStored, "painted");
  window->addSubview(new FilledView(URect(10, 10, 60, 40), 0x3060A0));
  window->addSubview(new FilledView(URect(100, 20, 180, 100), 0xE0C040));
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(pumpUntil([&] { return viewable(window); }));
  uint32_t seen[2] = {0, 0};
  // A window can be viewable before its views are painted, so this is polled until both colours
  // appear. The two samples lie inside the views: (20, 20) in the one spanning 10..60 by 10..40,
  // (150, 50) in the one spanning 100..180 by 20..100.
  const auto paintedNow = [&] {
    XImage* image = XGetImage(other, xidOf(window), 0, 0, 200, 120, AllPlanes, ZPixmap);
    if (!image) return false;
    // The mask keeps the 24 colour bits and drops whatever the server puts in the byte above them.
    seen[0] = static_cast<uint32_t>(XGetPixel(image, 20, 20)) & 0xFFFFFF;
    seen[1] = static_cast<uint32_t>(XGetPixel(image, 150, 50)) & 0xFFFFFF;
    XDestroyImage(image);
    return seen[0] == 0x3060A0 && seen[1] == 0xE0C040;
  };
  EXPECT_TRUE(pumpUntil(paintedNow)) << std::hex << seen[0] << " " << seen[1];
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

TEST_F(WindowsX11, EachKindCarriesItsHints) {
  auto* popup = new UPopupWindow(URect(40, 40, 140, 90), 0, nullptr);
  auto* panel = new UPanel(URect(60, 60, 200, 160), UWindow::kOpacityStored, "tools");
  auto* frameless = new UDocWindow(URect(300, 100, 500, 200), UWindow::kResizable, "frameless");
  auto* captioned = new UDocWindow(URect(300, 300, 500, 400), UWindow::kOpacityStored, "captioned");
  auto* full = new UFullScreenWindow(0);
  const std::vector<UWindow*> all{popup, panel, frameless, captioned, full};
  for (UWindow* w : all) ASSERT_TRUE(w->open());
  // The hints are read by window id, so every window must have one first; a zero id would make the
  // requests below fail.
  ASSERT_TRUE(pumpUntil([&] {
    for (UWindow* w : all)
      if (!xidOf(w)) return false;
    return true;
  }));
  XSync(other, False);

  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(other, xidOf(popup), &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  ASSERT_TRUE(XGetWindowAttributes(other, xidOf(captioned), &attributes));
  EXPECT_FALSE(attributes.override_redirect);

  EXPECT_TRUE(hasAtom(xidOf(panel), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"));
  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(other, xidOf(panel), &owner));
  EXPECT_NE(owner, 0u);
  EXPECT_TRUE(hasAtom(xidOf(captioned), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"));

  // The Motif hints property uses its own name as its type, so the same atom is passed for both.
  const Atom motif = XInternAtom(other, "_MOTIF_WM_HINTS", False);
  const std::vector<long> hints = property(xidOf(frameless), "_MOTIF_WM_HINTS", motif);
  // Fatal on purpose, as elements 0 and 2 are read next: the flags and the decorations.
  ASSERT_GE(hints.size(), 3u);
  EXPECT_EQ(hints[0] & 2, 2);  // decorations given
  EXPECT_EQ(hints[2], 0);      // and none
  EXPECT_TRUE(property(xidOf(captioned), "_MOTIF_WM_HINTS", motif).empty());

  EXPECT_TRUE(hasAtom(xidOf(full), "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"));
  EXPECT_FALSE(hasAtom(xidOf(captioned), "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"));

  XSizeHints size{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(other, xidOf(frameless), &size, &supplied));
  // The flags tell which fields of the hints are filled in, so each limit is checked together with
  // its flag.
  EXPECT_TRUE(size.flags & PMinSize);
  EXPECT_EQ(size.min_width, UWindow::kMinWidth);
  EXPECT_EQ(size.min_height, UWindow::kMinHeight);
  EXPECT_TRUE(size.flags & PMaxSize);
  EXPECT_GE(size.max_width, size.min_width);

  EXPECT_EQ(ui::x11::errorCount(), 0u);
  for (UWindow* w : all) w->close();
}

// A sizer that says when it has read where the press was: a move reads it before mouseDown
// returns, a resize before its tracking loop's first idle round.
class PressTellingSizer final : public UWindowSizer {
 public:
  bool mouseDown(UWindow* window) override {
    // Set before the base call because a resize runs its tracking loop inside it; IdleAfterPress
    // needs to see the press while that call is still under way.
    entered = true;
    const bool handled = UWindowSizer::mouseDown(window);
    // Covers the move, where the base call returns without waiting for an idle round.
    taken = true;
    return handled;
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> taken{false};
};

class IdleAfterPress final : public CmObject {
 public:
  explicit IdleAfterPress(PressTellingSizer& sizer) : sizer(sizer) {}
  int32_t handleMessage(FMessage&) override {
    // Idle rounds before the press are ignored. The first one after it means the resize loop is
    // running and has read its starting point.
    if (sizer.entered) sizer.taken = true;
    return 1;
  }
  PressTellingSizer& sizer;
};

TEST_F(WindowsX11, TheServersGeometryFollowsTheWindowSizersResizeAndMove) {
  auto* sizer = new PressTellingSizer;
  UWindow::setWindowSizer(sizer);
  IdleAfterPress idle(*sizer);
  controller->addIdleReceiver(&idle);
  // Steps are pointer positions on the screen, and expected is the final frame. In the minimum
  // case the pointer goes from 302 to 480, which would put the left edge at 478; with the right
  // edge fixed at 500 it stops at 500 - 80 = 420. The move shifts by (50, 30), so 300, 300 becomes
  // 350, 330.
  struct Case {
    const char* name;
    uint32_t style;
    std::vector<XPoint> steps;
    URectCoords expected;
  } cases[] = {
      // 3 px inside the bottom-right corner, then 60 by 40 px out.
      {"resize", UWindowSizer::kNoFrame | UWindow::kResizable, {{497, 447}, {512, 457}, {527, 467}, {557, 487}},
       URectCoords{300, 300, 560, 490}},
      // The left edge stops at the minimum width (80).
      {"resize to the minimum", UWindowSizer::kNoFrame | UWindow::kResizable, {{302, 380}, {400, 380}, {480, 380}},
       URectCoords{420, 300, 500, 450}},
      {"move", UWindow::kClientMovable, {{400, 380}, {420, 390}, {450, 410}}, URectCoords{350, 330, 550, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* window = new UDocWindow(URectCoords{300, 300, 500, 450}, c.style, "sized");
    ASSERT_TRUE(window->open());
    ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(window); }));
    // The steps are absolute, so a window placed elsewhere would be missed by the press; the case
    // stops here in that event.
    ASSERT_TRUE(serverGeometry(window).isEqual(URectCoords{300, 300, 500, 450}));
    // Both flags must be cleared before the thread starts, or it would find `taken` still set from
    // the case before.
    sizer->entered = false;
    sizer->taken = false;
    std::thread user = x11_window_test::dragOnTheDisplay(c.steps, &sizer->taken);
    // Pumping goes on here while the other thread drags. The wait also requires the capture to be
    // gone, so the frame is judged after tracking has ended and not as it passes the target.
    const bool followed = testing_support::pumpX11Until(
        [&] { return window->getFrame().isEqual(c.expected) && ui::getCapture() == ui::Hwnd(); });
    // Joined before any check, since destroying a joinable thread would terminate the program.
    user.join();
    EXPECT_TRUE(followed) << window->getFrame().left << "," << window->getFrame().top << ","
                          << window->getFrame().right << "," << window->getFrame().bottom;
    // The framework's frame may change before the server has carried out the request, so the
    // server's rectangle gets a wait of its own.
    EXPECT_TRUE(testing_support::pumpX11Until([&] { return serverGeometry(window).isEqual(c.expected); }))
        << serverGeometry(window).left << "," << serverGeometry(window).top << "," << serverGeometry(window).right
        << "," << serverGeometry(window).bottom;
    EXPECT_EQ(ui::x11::errorCount(), 0u);
    window->close();
    // The condition is never true, so this pumps for its whole time limit and lets the closing be
    // handled before the next case opens a window.
    testing_support::pumpX11Until([] { return false; }, 50);
  }
  // The receiver lives on this function's stack and must be off the controller's list before it
  // goes out of scope.
  controller->removeIdleReceiver(&idle);
  sizer->release();
}

}  // namespace
