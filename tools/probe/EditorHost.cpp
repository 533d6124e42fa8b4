/*
 * Drives a plug-in's editor from a dedicated GUI thread and plays the user on a second X
 * connection. Public calls that touch the editor become tasks: runThere() queues one, an eventfd
 * wakes the thread's poll, and the caller waits for the result. An open takes a longer way, since
 * makeParent() sends a client message, the loop reads it back and openEditor() then reports
 * through openDone. Clicks, keys and captures bypass that queue and need only the atomic parent id
 * and pointerMutex, so they work while the editor blocks its thread. X errors are counted for the
 * whole process, and each host subtracts its own starting totals.
 */
#include "tools/probe/EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/vst/VstTypes.h"

namespace probe {

namespace {

using Clock = std::chrono::steady_clock;

// The X error handler is one per process, and the instrument's layer chains to the one it found
// for connections other than its own: the host puts its handler in front again once the editor
// is open, counts the errors of its own connection and passes the others on.
std::mutex handlerMutex;
Display* countedDisplay = nullptr;
// Both totals belong to the process and only rise; a host reports the difference from the totals
// it noted, so 7 now against 5 then means 2 errors.
std::atomic<int> countedHostErrors{0};
std::atomic<int> countedOtherErrors{0};
XErrorHandler nextHandler = nullptr;

// Returning 0 swallows the error, where Xlib's default handler would end the process. An error
// handler must not send requests on the display; XGetErrorText only looks the text up.
int countError(Display* display, XErrorEvent* event) {
  if (display == countedDisplay) {
    ++countedHostErrors;
    char message[256] = {};
    XGetErrorText(display, event->error_code, message, sizeof message);
    std::fprintf(stderr, "X error on the host's connection: %s (request %d)\n", message, event->request_code);
    return 0;
  }
  // Counted before passing it on, because the next handler may not return.
  ++countedOtherErrors;
  return nextHandler != nullptr ? nextHandler(display, event) : 0;
}

void installHandler() {
  std::lock_guard<std::mutex> lock(handlerMutex);
  XErrorHandler found = XSetErrorHandler(&countError);
  // When our handler was already in front, nextHandler stays as it is; storing countError there
  // would make it call itself without end. That makes repeated calls harmless.
  if (found != &countError) nextHandler = found;
}

}  // namespace

// Shared by the GUI thread and the callers. Two locks split it: mutex covers the task queue and
// the progress flags, pointerMutex the second connection. They are separate so that input can go
// out while the GUI thread is busy.
struct EditorHost::State {
  AEffect* effect = nullptr;
  Timing timing;

  std::thread thread;
  // Set by the thread itself before it reports ready; runThere() compares against it to recognise
  // a call that already comes from the GUI thread.
  std::thread::id gui;
  // The pointer's own connection (clicks, keys, the screen); any caller's thread, one at a time.
  std::mutex pointerMutex;
  Display* pointer = nullptr;
  // The parent, as the GUI thread last made or destroyed it: read without waiting for that thread.
  std::atomic<unsigned long> shownParent{0};
  int wake = -1;

  std::mutex mutex;
  // One condition serves three waits: ready, openDone and the end of a task in runThere(). Hence
  // notify_all, and a predicate at each wait.
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  bool started = false;
  // The thread has tried to open its display, with or without success; display tells which.
  bool ready = false;
  bool stopping = false;
  bool openDone = false;
  bool openAnswer = false;
  int hostErrorsBefore = countedHostErrors.load();
  int otherErrorsBefore = countedOtherErrors.load();
  std::string error;

  // The GUI thread's own; read by others only through tasks or once it has reported.
  Display* display = nullptr;
  // Nonzero from makeParent() until the close or a refused open. It is this, not opened, that
  // makes open() and setEffect() refuse.
  Window parent = 0;
  Atom openMessage = 0;
  // True only after effEditOpen answered nonzero; idles and effEditClose depend on it.
  bool opened = false;
  ParentOrder order = ParentOrder::kShownBeforeOpen;
  int width = 0;
  int height = 0;
  int childrenAtClose = -1;
  Clock::time_point nextIdle;
  std::atomic<int64_t> idles{0};

  // The pointer's connection with XTest, opened at its first use; pointerMutex held.
  Display* hand() {
    if (pointer == nullptr) pointer = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTest the callers get null, but the connection stays in pointer for the destructor
    // to close.
    if (pointer == nullptr || !XTestQueryExtension(pointer, &event, &error, &major, &minor)) return nullptr;
    return pointer;
  }

  void post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      tasks.push_back(std::move(task));
    }
    // Written after the task is queued, so the woken thread finds it. The eventfd adds up: three
    // posts may leave a count of 3, which one read clears, and the loop takes the whole queue at
    // once.
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
  }

  // Runs `task` on the GUI thread and waits for it.
  void runThere(const std::function<void()>& task) {
    // A call from the GUI thread runs directly; queued, it would wait for a loop that cannot go on
    // until the call returns.
    if (std::this_thread::get_id() == gui) {
      task();
      return;
    }
    bool done = false;
    post([&] {
      task();
      // Locked only after the task has run, so a task may take the mutex itself, as the one in
      // open() does. The references to done and task stay valid because the caller does not leave
      // before done is set.
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
      changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return done; });
  }

  void main() {
    display = XOpenDisplay(nullptr);
    {
      // Reported even when the display failed, otherwise open() would wait forever. The error text
      // is set under the same lock, so it is there when ready is seen.
      std::lock_guard<std::mutex> lock(mutex);
      gui = std::this_thread::get_id();
      ready = true;
      if (display == nullptr) error = std::getenv("DISPLAY") ? "the X display cannot be opened" : "DISPLAY is unset";
      changed.notify_all();
    }
    if (display == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(handlerMutex);
      countedDisplay = display;
    }
    installHandler();
    openMessage = XInternAtom(display, "VARNIX_EDITOR_HOST_OPEN", False);
    for (;;) {
      // The queue is swapped out and run without the lock, so tasks can lock or post; whatever
      // they post waits for the next round.
      std::deque<std::function<void()>> due;
      {
        std::lock_guard<std::mutex> lock(mutex);
        due.swap(tasks);
      }
      for (auto& task : due) task();
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Stopping waits for an empty queue, so tasks queued before the end still run.
        if (stopping && tasks.empty()) break;
      }
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Other events are read and dropped, which keeps the connection's queue from filling.
        if (event.type == ClientMessage && event.xclient.message_type == openMessage) openEditor();
      }
      if (opened && Clock::now() >= nextIdle) {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        ++idles;
        // Counted from the end of the idle, so a slow one is not followed by a burst: with 40 ms
        // between idles, one that takes 30 ms puts the next start 70 ms after its own.
        nextIdle = Clock::now() + std::chrono::milliseconds(timing.idleMs);
      }
      // Without an open editor the poll sleeps until an event or a task comes. With one it sleeps
      // until the next idle, in whole milliseconds: 12.7 ms left gives 12, and an overdue idle
      // gives 0.
      int timeout = -1;
      if (opened)
        timeout = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(nextIdle - Clock::now()).count()));
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
      // Xlib may already have read events into its own queue during an editor call or a sync. The
      // socket is then quiet, and poll would sleep with those events unread.
      if (XPending(display) == 0 && poll(fds, 2, timeout) > 0 && (fds[1].revents & POLLIN)) {
        uint64_t count = 0;
        (void)!read(wake, &count, sizeof count);
      }
    }
    closeEditor();
    // Brings in the late errors of this connection while countError still recognises it.
    XSync(display, False);
    {
      std::lock_guard<std::mutex> lock(handlerMutex);
      // Unhooked only when in front; a handler put before it still chains through it.
      XErrorHandler current = XSetErrorHandler(nextHandler);
      // The current handler can only be learned by replacing it, so a foreign one is put straight
      // back.
      if (current != &countError) XSetErrorHandler(current);
      countedDisplay = nullptr;
    }
    XCloseDisplay(display);
    display = nullptr;
  }

  // The first half of an open: the 1 x 1 parent, and the message that makes the second half run
  // when the loop reads it.
  void makeParent() {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    parent = XCreateWindow(display, DefaultRootWindow(display), 40, 40, 1, 1, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel, &attributes);
    XStoreName(display, parent, "VarnixProbe");
    shownParent = parent;
    if (order == ParentOrder::kShownBeforeOpen) XMapRaised(display, parent);
    // The message passes through the server behind the create and map requests, so in the orders
    // that use this window for the editor the server knows the parent before effEditOpen runs.
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = parent;
    message.xclient.message_type = openMessage;
    message.xclient.format = 32;
    // With an empty event mask the server delivers to the client that created the window, so no
    // event selection is needed for it to come back here.
    XSendEvent(display, parent, False, NoEventMask, &message);
    XFlush(display);
  }

  void openEditor() {
    if (order == ParentOrder::kMadeUnsentAtOpen) {
      // The window that carried the message goes; the parent is made now, and nothing reaches
      // the server before the editor has answered.
      const Window carrier = parent;
      // Xlib assigns window ids on the client's side, so the parent has a usable id while its
      // creation is still in the output buffer.
      XSetWindowAttributes attributes{};
      attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
      parent = XCreateWindow(display, DefaultRootWindow(display), 40, 40, 1, 1, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel, &attributes);
      XStoreName(display, parent, "VarnixProbe");
      shownParent = parent;
      XDestroyWindow(display, carrier);
    }
    const bool answered =
        effect->dispatcher(effect, effEditOpen, 0, reinterpret_cast<intptr_t>(display), reinterpret_cast<void*>(parent),
                           0.0f) != 0;
    installHandler();  // the instrument's layer may have put its own in front of ours
    // Holds the whole GUI thread: no idle and no task runs between the open and the rectangle.
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.settleMs));
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    // A rectangle that was not filled in counts as 0 x 0, and the parent then keeps its size,
    // since X refuses a window of width or height 0. Left 10 and right 650 give a width of 640.
    width = rect != nullptr ? rect->right - rect->left : 0;
    height = rect != nullptr ? rect->bottom - rect->top : 0;
    if (width > 0 && height > 0) XResizeWindow(display, parent, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (order != ParentOrder::kShownBeforeOpen) XMapRaised(display, parent);
    XSync(display, False);
    opened = answered;
    nextIdle = Clock::now();
    // After a refusal the parent goes at once, so that the next open() is not turned away by a
    // leftover window.
    if (!answered) {
      XDestroyWindow(display, parent);
      XSync(display, False);
      parent = 0;
      shownParent = 0;
    }
    // Reported last: when open() wakes, the size, the parent id and opened are already final.
    std::lock_guard<std::mutex> lock(mutex);
    openDone = true;
    openAnswer = answered;
    if (!answered) error = "effEditOpen answered 0";
    changed.notify_all();
  }

  // Counts direct children only; -1 stands for no parent as well as for a failed query.
  int countChildren() {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    const bool known = parent != 0 && XQueryTree(display, parent, &root, &up, &children, &n) != 0;
    if (children != nullptr) XFree(children);
    return known ? static_cast<int>(n) : -1;
  }

  bool closeEditor() {
    if (parent == 0) return false;
    const bool was = opened;
    if (opened) effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    opened = false;
    // The editor's windows go on its own connection: the server may take a moment to get there.
    for (int i = 0; i < 50; ++i) {
      XSync(display, False);
      // Up to 50 looks, 10 ms apart, so about half a second. The last count stays for
      // childWindowsAtClose(), and it has to be taken before the parent is destroyed, because that
      // takes the remaining children with it.
      childrenAtClose = countChildren();
      if (childrenAtClose <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(display, parent);
    XSync(display, False);
    parent = 0;
    shownParent = 0;
    return was;
  }
};

EditorHost::EditorHost(AEffect* effect) : EditorHost(effect, Timing{}) {}

EditorHost::EditorHost(AEffect* effect, Timing timing) : state(new State) {
  state->effect = effect;
  state->timing = timing;
  // Non-blocking, so neither the write in post() nor the read in the loop can hold up its thread.
  state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

EditorHost::~EditorHost() {
  if (state->started) {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->stopping = true;
    }
    // The empty task only wakes the poll, which may be sleeping without a limit; stopping is set
    // before it so that the woken loop sees it. The descriptor is closed only after the join,
    // since the loop polls it.
    state->post([] {});
    state->thread.join();
  }
  if (state->pointer != nullptr) XCloseDisplay(state->pointer);
  if (state->wake >= 0) ::close(state->wake);
}

// Needs a caller other than the GUI thread, because the last wait ends only when that thread's
// loop has read the message.
bool EditorHost::open() {
  State& s = *state;
  if (!s.started) {
    // Stays set for the host's life: later opens reuse the thread, and after a failed display they
    // return false with the first error text still in place.
    s.started = true;
    s.thread = std::thread([&s] { s.main(); });
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return s.ready; });
  }
  if (s.display == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.error.clear();
  }
  bool already = false;
  s.runThere([&] {
    // Checked on the GUI thread, which owns parent. openDone is cleared before makeParent() is
    // posted, so the wait cannot be satisfied by an earlier open.
    already = s.parent != 0;
    if (already) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.openDone = false;
  });
  if (already) return false;
  s.post([&s] { s.makeParent(); });
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.openDone; });
  return s.openAnswer;
}

bool EditorHost::close() {
  if (!state->started || state->display == nullptr) return false;
  bool was = false;
  state->runThere([&] { was = state->closeEditor(); });
  return was;
}

bool EditorHost::isOpen() const {
  if (!state->started || state->display == nullptr) return false;
  bool open = false;
  // Waits its turn on the GUI thread, so it answers only after a menu or dialog running there has
  // ended.
  state->runThere([&] { open = state->opened; });
  return open;
}

bool EditorHost::setEffect(AEffect* effect) {
  bool changed = false;
  auto change = [&] {
    if (state->parent != 0) return;
    state->effect = effect;
    changed = true;
  };
  // Without a running loop nothing would take the task, and no other thread uses these fields, so
  // the change is made here.
  if (state->started && state->display != nullptr)
    state->runThere(change);
  else
    change();
  return changed;
}

void EditorHost::setParentOrder(ParentOrder order) {
  auto change = [&] { state->order = order; };
  if (state->started && state->display != nullptr)
    state->runThere(change);
  else
    change();
}

// The size from the last open; closing does not reset it.
int EditorHost::width() const { return state->width; }
int EditorHost::height() const { return state->height; }

unsigned long EditorHost::parent() const { return state->shownParent.load(); }

bool EditorHost::parentSize(int& width, int& height) {
  bool known = false;
  if (!state->started || state->display == nullptr) return false;
  state->runThere([&] {
    XWindowAttributes attributes{};
    // On failure the caller's width and height stay untouched.
    if (state->parent == 0 || XGetWindowAttributes(state->display, state->parent, &attributes) == 0) return;
    width = attributes.width;
    height = attributes.height;
    known = true;
  });
  return known;
}

int EditorHost::childWindows() {
  int count = -1;
  if (!state->started || state->display == nullptr) return count;
  state->runThere([&] { count = state->countChildren(); });
  return count;
}

// Only the calling thread sleeps, so the GUI thread goes on idling meanwhile.
void EditorHost::run(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool EditorHost::click(int x, int y, int settleMs, int button, int holdMs) {
  int left = 0, top = 0;
  // parentOrigin() takes and releases pointerMutex, which is not recursive; for the same reason
  // the block below ends before clickOnScreen() locks it again. With the parent at (40, 40), a
  // click at (10, 20) lands on (50, 60) of the screen.
  if (!parentOrigin(left, top)) return false;
  {
    // The parent comes to the front first, as a window the user clicks into is.
    std::lock_guard<std::mutex> lock(state->pointerMutex);
    Display* d = state->hand();
    if (d == nullptr) return false;
    XRaiseWindow(d, state->shownParent.load());
  }
  return clickOnScreen(left + x, top + y, settleMs, button, holdMs);
}

bool EditorHost::clickOnScreen(int x, int y, int settleMs, int button, int holdMs) {
  // The pointer is the user's hand, not the host's thread: its events go out on a connection of
  // their own, so a press the editor tracks in a loop of its own (inside an idle of the GUI
  // thread) still sees the release.
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  if (d == nullptr || button < 1 || button > 5) return false;
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  // Each step is synced, so the server has handled it before the pause after it starts.
  XSync(d, False);
  // The pointer rests a moment before the press, as a hand's does.
  run(2 * state->timing.idleMs);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
  XSync(d, False);
  run(holdMs < 0 ? state->timing.idleMs : holdMs);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
  XSync(d, False);
  run(settleMs);
  return true;
}

bool EditorHost::drag(int x0, int y0, int x1, int y1, int steps, int settleMs) {
  int left = 0, top = 0;
  if (!parentOrigin(left, top) || steps < 1) return false;
  // Held for the whole drag, so no other click or key can come between the press and the release.
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  if (d == nullptr) return false;
  XRaiseWindow(d, state->shownParent.load());
  XTestFakeMotionEvent(d, DefaultScreen(d), left + x0, top + y0, CurrentTime);
  XSync(d, False);
  run(2 * state->timing.idleMs);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  run(state->timing.idleMs);
  for (int i = 1; i <= steps; ++i) {
    // Multiplied before dividing, so integer steps do not lose the distance: from 10 to 20 in 8
    // steps gives 11 at the first, 15 at the fourth and exactly 20 at the last.
    XTestFakeMotionEvent(d, DefaultScreen(d), left + x0 + (x1 - x0) * i / steps, top + y0 + (y1 - y0) * i / steps, CurrentTime);
    XSync(d, False);
    run(state->timing.idleMs);
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  run(settleMs);
  return true;
}

bool EditorHost::pressKey(unsigned long keySymbol, const std::vector<unsigned long>& modifiers, int settleMs) {
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  if (d == nullptr) return false;
  std::vector<KeyCode> held;
  // A key symbol yields only the physical key, so a capital letter needs Shift among the
  // modifiers.
  for (unsigned long modifier : modifiers) held.push_back(XKeysymToKeycode(d, static_cast<KeySym>(modifier)));
  const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(keySymbol));
  // Code 0 means the keyboard has no such key. Checked before the first press, so a refused call
  // leaves no key down.
  if (code == 0 || std::find(held.begin(), held.end(), KeyCode{0}) != held.end()) return false;
  for (KeyCode modifier : held) XTestFakeKeyEvent(d, modifier, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XSync(d, False);
  run(state->timing.idleMs);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
  run(settleMs);
  return true;
}

bool EditorHost::focusParent() {
  const Window window = state->shownParent.load();
  if (window == 0) return false;
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  if (d == nullptr) return false;
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XSync(d, False);
  return true;
}

bool EditorHost::parentOrigin(int& x, int& y) {
  const Window window = state->shownParent.load();
  if (window == 0) return false;
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  Window child = 0;
  // Translated to the root rather than read from the window's attributes, whose position is
  // relative to its direct parent and would be wrong inside a window manager's frame.
  return d != nullptr && XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
}

std::vector<EditorHost::ScreenWindow> EditorHost::screenWindows(bool unmapped) {
  std::vector<ScreenWindow> out;
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  if (d == nullptr) return out;
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &n) == 0) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes attributes{};
    // A window whose attributes cannot be read is left out of the list.
    if (XGetWindowAttributes(d, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable && !unmapped) continue;
    ScreenWindow shown;
    shown.id = children[i];
    shown.mapped = attributes.map_state == IsViewable;
    shown.overrideRedirect = attributes.override_redirect != 0;
    shown.x = attributes.x;
    shown.y = attributes.y;
    shown.width = attributes.width;
    shown.height = attributes.height;
    XClassHint hint{};
    // Xlib allocates both strings; the class is copied and both are freed here.
    if (XGetClassHint(d, children[i], &hint) != 0) {
      if (hint.res_class != nullptr) shown.className = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    out.push_back(shown);
  }
  if (children != nullptr) XFree(children);
  return out;
}

bool EditorHost::captureScreen(int x, int y, int width, int height, plat::ui::Surface& out) {
  if (width <= 0 || height <= 0) return false;
  std::lock_guard<std::mutex> lock(state->pointerMutex);
  Display* d = state->hand();
  if (d == nullptr) return false;
  XSync(d, False);
  // The rectangle has to lie within the screen, or the server refuses the request.
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  // Replaced only once the image is there; a failed capture leaves out as it was.
  out = plat::ui::Surface(width, height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      out.setValue(column, row, out.encode(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu));
  XDestroyImage(image);
  return true;
}

bool EditorHost::capture(plat::ui::Surface& out) {
  // Through the hand's connection, so a capture while the editor runs a modal loop still comes.
  int x = 0, y = 0;
  // Takes the size from the last open and reads the screen itself, so a window lying over the
  // parent appears in the picture.
  if (state->width <= 0 || state->height <= 0 || !parentOrigin(x, y)) return false;
  return captureScreen(x, y, state->width, state->height, out);
}

intptr_t EditorHost::onGuiThread(const std::function<intptr_t()>& call) {
  intptr_t result = 0;
  // Without a running GUI thread the call is made on the caller's own thread.
  if (!state->started || state->display == nullptr) return call();
  state->runThere([&] { result = call(); });
  return result;
}

int EditorHost::childWindowsAtClose() const {
  int count = -1;
  if (state->started && state->display != nullptr) state->runThere([&] { count = state->childrenAtClose; });
  return count;
}

std::thread::id EditorHost::guiThread() const { return state->gui; }
int64_t EditorHost::idles() const { return state->idles.load(); }
int EditorHost::hostErrors() const { return countedHostErrors.load() - state->hostErrorsBefore; }
int EditorHost::otherErrors() const { return countedOtherErrors.load() - state->otherErrorsBefore; }
void EditorHost::forgetErrors() {
  // Moves only this host's starting points; the shared totals stay, so other hosts' counts are not
  // disturbed.
  state->hostErrorsBefore = countedHostErrors.load();
  state->otherErrorsBefore = countedOtherErrors.load();
}
// A reference into the host, cleared by the next open() that has a display; copy it to keep it.
const std::string& EditorHost::error() const { return state->error; }

size_t countColours(const plat::ui::Surface& surface) {
  std::vector<uint32_t> colours;
  colours.reserve(static_cast<size_t>(surface.width()) * static_cast<size_t>(surface.height()));
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x) colours.push_back(surface.rgbAt(x, y));
  // Sorting brings equal colours together, as unique drops only neighbours: red, blue, red counts
  // as 2, and an empty surface as 0.
  std::sort(colours.begin(), colours.end());
  return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

}  // namespace probe
