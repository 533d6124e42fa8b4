// The X11 back end on the test's display, with a second connection that plays the host and the
// other program, and a window class that logs what it hears.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace x11_test {

using namespace plat::ui;

struct Heard {
  Hwnd hwnd;
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
  // The modifier keys the layer's key state held while the message was handled.
  uint8_t held = 0;
};
constexpr uint8_t kHeldShift = 1, kHeldCtrl = 2, kHeldAlt = 4, kHeldMeta = 8;

// Every message the class "X11Logger" hears; WM_GETMINMAXINFO takes `limits` when set, and
// WM_PAINT runs `painter` when set (else it validates).
std::vector<Heard>& heard();
extern std::function<void(Hwnd, Hdc)> painter;
extern std::optional<MinMaxInfo> limits;

class X11Test : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Starts the layer on the back end; registers "X11Logger".
  static bool start(BackendKind kind);
  // A visible "X11Logger" window.
  static Hwnd window(uint32_t style, uint32_t exStyle, const Rect& r, Hwnd parentOrOwner = Hwnd());
  // Gets, translates and dispatches what comes for `ms`, or until `done` holds.
  // The default time is a cap that only ends a hung run.
  static bool pumpUntil(const std::function<bool()>& done, uint32_t ms = testing_support::kHungRunMs);
  static void pumpFor(uint32_t ms) { pumpUntil([] { return false; }, ms); }
  // Waits until the X window is viewable and its first exposure has been handled.
  bool waitViewable(Window xid);
  std::vector<Heard> heardOf(Hwnd hwnd, uint32_t msg) const;
  // A left click at the screen point by the other client; the press `hwnd` heard (none: empty).
  Heard clickFromOutside(Hwnd hwnd, Point screen);
  // A window of the other client, given the display's focus once ours have none (0: they kept it).
  Window focusedOtherWindow();

 protected:
  Display* other = nullptr;
};

}  // namespace x11_test
