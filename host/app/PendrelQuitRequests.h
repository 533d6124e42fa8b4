// What asks Pendrel to quit from outside its loop: the time the command line gives, and SIGINT or
// SIGTERM. Both end the run through the application's normal quit, so that the session is saved,
// whatever the loop is doing when they come: a thread waits for them and posts to a hidden window
// of the user-interface thread, which every loop of the program serves (its modal loops among
// them, which the application's quit then ends).
#pragma once

#include <thread>

#include "platform/system/Sync.h"
#include "platform/ui/Window.h"

// Asks for the quit once the time has passed on the wall clock, however busy the loop is (a
// timer of the loop would wait for the loop, and the headless layer's timers keep a clock of
// their own).
class PendrelQuitAfter {
 public:
  explicit PendrelQuitAfter(double seconds);
  ~PendrelQuitAfter();
  PendrelQuitAfter(const PendrelQuitAfter&) = delete;
  PendrelQuitAfter& operator=(const PendrelQuitAfter&) = delete;

 private:
  static intptr_t proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  plat::ui::Hwnd window;
  plat::sys::Event cancelled{true};
  std::thread waiter;
};

// SIGINT and SIGTERM: the handler only writes the signal's number into a pipe; a thread waiting
// on the pipe posts the quit. A second signal, when the first did not end the program, ends it at
// once. The handler stays when this goes: a signal during the shut-down that follows lets it end.
class PendrelQuitOnSignal {
 public:
  PendrelQuitOnSignal();
  ~PendrelQuitOnSignal();
  PendrelQuitOnSignal(const PendrelQuitOnSignal&) = delete;
  PendrelQuitOnSignal& operator=(const PendrelQuitOnSignal&) = delete;

 private:
  static void onSignal(int number);
  static intptr_t proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  int fds[2] = {-1, -1};
  plat::ui::Hwnd window;
  std::thread waiter;
};
