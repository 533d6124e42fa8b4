// UWindowHold: a window held by a tracking loop (a drag, a popup's own loop). The loop keeps a
// reference for its whole run, so a window closed under it is not freed while the loop still
// looks at it, and asks `alive` at each step: a host may destroy the native window, and the
// loop must then end.
#pragma once

#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"

class UWindowHold {
 public:
  explicit UWindowHold(UWindow* held) : window(held), handle(held ? held->getHandle() : plat::ui::Hwnd()) {
    if (window) window->addRef();
  }
  ~UWindowHold() {
    if (window) window->release();
  }
  UWindowHold(const UWindowHold&) = delete;
  UWindowHold& operator=(const UWindowHold&) = delete;

  // False once the window was closed or its native window went or was replaced. A window
  // without one (a page drawn off screen) counts as alive.
  bool alive() const {
    if (!window || !handle) return true;
    return window->getHandle() == handle && window->isWindowAlive();
  }
  UWindow* get() const { return window; }

 private:
  UWindow* window;
  plat::ui::Hwnd handle;
};
