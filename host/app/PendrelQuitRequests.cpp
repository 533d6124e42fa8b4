/*
 * Two watchers turn an outside event, a time passed or a signal, into the application's normal
 * quit. Each has a hidden window and a thread that waits, on an event or on a pipe, and then posts
 * a message to that window; the window's procedure calls requestQuit() from the message loop. The
 * signal handler reaches its pipe through file-level atomics, as a plain function has no object to
 * go by.
 */
#include "host/app/PendrelQuitRequests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/app/PendrelApplication.h"

namespace {

constexpr uint32_t kQuitAfterMessage = plat::ui::WM_USER + 1;
constexpr uint32_t kQuitOnSignalMessage = plat::ui::WM_USER + 2;
// The pipe's byte that ends the waiting thread; a signal writes its own number.
constexpr char kStopWaiting = 0;

std::atomic<int> signalPipe{-1};
std::atomic<bool> signalled{false};

plat::ui::Hwnd hiddenWindow(const char* className, plat::ui::WndProc proc) {
  plat::ui::WindowClass windowClass;
  windowClass.name = className;
  windowClass.proc = proc;
  plat::ui::registerClass(windowClass);
  return plat::ui::createWindowEx(0, windowClass.name, "", plat::ui::WS_POPUP, 0, 0, 1, 1, plat::ui::Hwnd());
}

// Does nothing when no application is running, so a message that comes late is harmless.
void requestQuit(const char* cause) {
  if (PendrelApplication* application = PendrelApplication::running()) application->requestQuit(cause);
}

}  // namespace

PendrelQuitAfter::PendrelQuitAfter(double after) {
  window = hiddenWindow("PendrelQuitAfter", &proc);
  // In milliseconds, a time past what the wait can count being as good as never.
  const auto wait = static_cast<int32_t>(std::min(after * 1000.0, 2147483647.0));
  // Started after the window exists, since the thread posts to it. 1.5 seconds make a wait of
  // 1500; the message goes out only if the wait ends without `cancelled` being set.
  waiter = std::thread([this, wait] {
    if (!cancelled.wait(wait)) plat::ui::postMessage(window, kQuitAfterMessage, 0, 0);
  });
}

// Setting the event first spares the join the rest of the wait; joining before the window goes
// keeps the thread from posting to a destroyed one.
PendrelQuitAfter::~PendrelQuitAfter() {
  cancelled.set();
  waiter.join();
  plat::ui::destroyWindow(window);
}

intptr_t PendrelQuitAfter::proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg != kQuitAfterMessage) return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
  requestQuit("the time --quit-after gave has passed");
  return 0;
}

PendrelQuitOnSignal::PendrelQuitOnSignal() {
  // Without a pipe no handler is installed and no thread started, which the destructor recognises
  // by the thread not being joinable.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  window = hiddenWindow("PendrelQuitOnSignal", &proc);
  // A second signal counts from this watcher's first (a process that watches again, as a test
  // program does, starts afresh).
  signalled.store(false);
  // Stored before the handlers are installed: a signal may arrive right after sigaction().
  signalPipe.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  waiter = std::thread([this] {
    char byte = kStopWaiting;
    while (::read(fds[0], &byte, 1) == 1 && byte != kStopWaiting)
      plat::ui::postMessage(window, kQuitOnSignalMessage, static_cast<uintptr_t>(byte), 0);
  });
}

PendrelQuitOnSignal::~PendrelQuitOnSignal() {
  if (!waiter.joinable()) return;
  const char stop = kStopWaiting;
  // A stop byte lost to an interruption would leave the join waiting for good. The pipe stays open
  // afterwards, because the handler remains installed and writes to it.
  while (::write(fds[1], &stop, 1) < 0 && errno == EINTR) {
  }
  waiter.join();
  plat::ui::destroyWindow(window);
}

void PendrelQuitOnSignal::onSignal(int number) {
  if (signalled.exchange(true)) {
    ::signal(number, SIG_DFL);
    ::raise(number);
    // A signal is blocked while its own handler runs, so the raised one takes effect on return,
    // now with the default action.
    return;
  }
  // The handler may interrupt code that is about to read errno, and write() can change it.
  const int saved = errno;
  const int fd = signalPipe.load();
  if (fd >= 0) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved;
}

intptr_t PendrelQuitOnSignal::proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg != kQuitOnSignalMessage) return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
  // A signal is not the Quit command: no question.
  char cause[64];
  // SIGINT gives "signal INT"; a number without an abbreviation gives "signal ?".
  std::snprintf(cause, sizeof cause, "signal %s", sigabbrev_np(static_cast<int>(wParam)) ? sigabbrev_np(static_cast<int>(wParam)) : "?");
  requestQuit(cause);
  return 0;
}
