// A fresh headless window layer per test, with a logging window class and prompt failures
// reported to GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace ui_test {

using namespace plat::ui;

// What a logging window procedure heard.
struct Heard {
  Hwnd hwnd;
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
  uint32_t time;
};

// Every message the class "Logger" hears, in order; its procedure answers as defWindowProc,
// except for the answers a test puts in `answers` by message.
std::vector<Heard>& heard();
std::vector<std::pair<uint32_t, intptr_t>>& answers();
// Only the messages in `wanted`, in order.
std::vector<uint32_t> messagesOf(Hwnd hwnd, const std::vector<uint32_t>& wanted);

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible top-level "Logger" window at the screen rectangle.
  Hwnd topLevel(const Rect& r, const char* title = "");
  Hwnd child(Hwnd parent, const Rect& r, const char* title = "");
  // Gets and dispatches messages (translated) until the queue and the timeline are empty.
  void pump();
};

// Hands the queue to `process` until the timeline is used up and the queue is empty; an empty
// peek moves the clock on.
template <class Process>
void drainQueue(Process process) {
  Msg m{};
  while (headless::pendingEvents() > 0 || peekMessage(m, Hwnd(), 0, 0, PM_NOREMOVE))
    if (peekMessage(m, Hwnd(), 0, 0, PM_NOREMOVE)) process();
}

}  // namespace ui_test
