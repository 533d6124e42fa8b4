// The X11 tests' message loop: gets, translates and dispatches what comes until `done` holds or
// `ms` have passed; answers `done`. Sleeps briefly only while nothing came.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/ui/Window.h"

namespace testing_support {

inline bool pumpX11Until(const std::function<bool()>& done, uint32_t ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    plat::ui::Msg msg;
    bool any = false;
    while (plat::ui::peekMessage(msg, plat::ui::Hwnd(), 0, 0, plat::ui::PM_REMOVE)) {
      any = true;
      plat::ui::translateMessage(msg);
      plat::ui::dispatchMessage(msg);
      if (done()) return true;
    }
    if (done()) return true;
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

}  // namespace testing_support
