// The X11 tests' message loop: gets, translates and dispatches what comes until `done` holds or
// `ms` have passed; answers `done`. Sleeps briefly only while nothing came. The default time is a
// cap that only ends a hung run: a busy machine may take seconds to deliver what a quiet one
// delivers at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/ui/Window.h"

namespace testing_support {

inline constexpr uint32_t kHungRunMs = 60000;

inline bool pumpX11Until(const std::function<bool()>& done, uint32_t ms = kHungRunMs) {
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
