// The window core shared by every back end: the handle tables, window tree and z-order, the
// message queue, timers, input state, activation, focus and capture.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/GdiObjects.h"
#include "platform/system/Handle.h"
#include "platform/ui/Region.h"
#include "platform/ui/Surface.h"
#include "platform/ui/Window.h"

namespace plat::ui {

// What a built-in control keeps per window, and what the layer's services keep per core; each
// kind derives its own.
struct ControlState {
  virtual ~ControlState() = default;
};

struct ClassRecord {
  WindowClass windowClass;
  size_t liveWindows = 0;
};

struct WindowRecord {
  Hwnd self;
  ClassRecord* cls = nullptr;
  std::string title;
  WndProc proc = nullptr;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uintptr_t id = 0;
  uintptr_t instance = 0;
  intptr_t userData = 0;
  Hwnd parent;  // with WS_CHILD
  Hwnd owner;   // without WS_CHILD
  std::vector<Hwnd> children;  // front first
  Rect rect;    // parent's client coordinates for a child, screen coordinates otherwise
  Rect normal;  // the restored rectangle while minimized or maximized
  bool iconic = false;
  bool zoomed = false;
  bool foreign = false;
  uintptr_t nativeId = 0;
  Region update;
  std::optional<Region> shape;  // setWindowRgn, window coordinates
  uint32_t layeredFlags = 0;    // LWA_COLORKEY, LWA_ALPHA
  ColorRef layeredKey = 0;
  uint8_t layeredAlpha = 255;
  bool erasePending = false;
  // A top-level window with a menu: the bar the layer draws above the client area, and its pixels.
  int32_t menuBarHeight = 0;
  Surface menuBarSurface;
  // The non-client band the window's procedure keeps around its client area (WM_NCCALCSIZE):
  // how far the client area lies inside the window on each side, and the band's pixels (the
  // whole window's size, drawn through getWindowDC); none for most windows.
  Rect clientInset;
  Surface frameSurface;
  bool destroying = false;
  // A top-level window: the child that last had the keyboard focus in it, given back when the
  // window is activated again without a window named to take the focus (as a dialog does).
  Hwnd lastFocus;
  std::unique_ptr<ControlState> control;  // a built-in control's own state

  // The client area's pixels, made at its size the first time anything draws into or reads them:
  // a window that is never painted (the application's hidden frame) holds none.
  Surface& surface() {
    if (!surfaceMade) {
      pixels.resize(clientRect().width(), clientRect().height());
      surfaceMade = true;
    }
    return pixels;
  }
  // Null while nothing drew into the window: it shows as the zeroed pixels it would have.
  const Surface* madeSurface() const { return surfaceMade ? &pixels : nullptr; }

  bool isChild() const { return (style & WS_CHILD) != 0; }
  Rect clientRect() const {
    return Rect{0, 0, std::max(rect.width() - clientInset.left - clientInset.right, 0),
                std::max(rect.height() - menuBarHeight - clientInset.top - clientInset.bottom, 0)};
  }
  bool hasClientInset() const { return clientInset.left || clientInset.top || clientInset.right || clientInset.bottom; }
  // Where the client area starts in window coordinates.
  Point clientOffset() const { return Point{clientInset.left, clientInset.top + menuBarHeight}; }
  // The whole window (window coordinates): the menu bar and the client area below it.
  Rect windowArea() const { return Rect{0, 0, rect.width(), rect.height()}; }
  // Sizes the surfaces to the window's rectangle; client pixels not made yet stay so.
  void sizeSurfaces() {
    if (surfaceMade) pixels.resize(clientRect().width(), clientRect().height());
    menuBarSurface.resize(menuBarHeight > 0 ? rect.width() : 0, menuBarHeight);
    frameSurface.resize(hasClientInset() ? rect.width() : 0, hasClientInset() ? rect.height() : 0);
  }
  // Whether a point of the window (window coordinates) lies inside its shape.
  bool inShape(Point p) const { return !shape || shape->contains(p); }

 private:
  Surface pixels;
  bool surfaceMade = false;
};

struct QueuedMessage {
  Msg msg;
  uint32_t stateVk = 0;    // input: the key or button whose synchronous state follows
  bool stateDown = false;
  uint32_t stateSide = 0;  // the left or right modifier key behind a generic one
  uint64_t arrival = 0;    // input: the raw event it came from, counted from 1
};

struct TimerRecord {
  Hwnd hwnd;
  uintptr_t id = 0;
  uint32_t interval = 10;
  uint64_t due = 0;
  TimerProc proc = nullptr;
};

struct MessageFilter {
  Hwnd hwnd;
  uint32_t lo = 0;
  uint32_t hi = 0;
  uint32_t pm = 0;
};

class WindowCore {
 public:
  WindowCore(std::unique_ptr<Backend> backend, int wakeFd);
  ~WindowCore();

  Backend& backend() { return *back; }
  uint64_t now() { return back->now(); }

  // ---- raw input from the back end (screen coordinates; times of the back end's clock)
  void rawMotion(Point screen, uint64_t time);
  void rawButton(Point screen, int button, bool down, uint64_t time);  // 0 left, 1 right, 2 middle
  void rawWheel(Point screen, int32_t delta, uint64_t time);
  void rawKey(uint32_t vk, bool extended, uint32_t scan, bool down, uint64_t time);
  // The modifier keys as the display says they are held now: a release or press we never heard
  // (the focus was elsewhere) changes the key state, without a key message.
  void rawModifiers(bool shift, bool control, bool alt, bool meta);

  // ---- windows
  WindowRecord* find(Hwnd h) const { return windows.find(h); }
  ClassRecord* findClass(std::string_view name);
  Hwnd root(Hwnd h) const;
  bool isAncestorOrSelf(Hwnd ancestor, Hwnd h) const;
  Point clientOrigin(const WindowRecord& w) const;  // screen position of the client area
  Point windowOrigin(const WindowRecord& w) const;  // screen position of the window (its menu bar)
  Rect screenRect(const WindowRecord& w) const;
  // Whether the point lies on the window's menu bar.
  bool inMenuBar(const WindowRecord& w, Point screen) const;
  bool visibleChain(const WindowRecord& w) const;
  // The deepest visible window at the point, skipping disabled children; `disabledTop` tells
  // that the top-level window there is disabled.
  Hwnd hitTest(Point screen, bool* disabledTop) const;
  // A window of the host's: `rect` is on the screen, or in the parent's client area.
  Hwnd createForeign(uintptr_t nativeId, const Rect& rect, std::string_view className, Hwnd parent = Hwnd());
  void destroy(Hwnd h);
  void bringToTop(Hwnd h);
  void moveTo(WindowRecord& w, const Rect& r, bool copyBits);
  // Asks the window's procedure for its client area (WM_NCCALCSIZE with the window rectangle in
  // window coordinates, which the procedure may shrink); a window with a band then paints it
  // (WM_NCPAINT). Answers whether the client area changed.
  bool recalcClientInset(Hwnd h);
  size_t windowCount() const { return windows.count(); }
  size_t timerCount() const { return timers.size(); }
  std::string describe(Hwnd h) const;

  // ---- messages
  intptr_t send(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l);
  void post(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l, uint64_t time);
  // Queues input of the raw event `arrival` (rawArrivals when it came) in arrival order: a raw
  // event that sends messages before it queues may let later events be read meanwhile.
  QueuedMessage& queueInput(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l, uint64_t time, Point pt, uint32_t vk, bool down,
                            uint64_t arrival);
  bool retrieve(Msg& out, const MessageFilter& filter, bool remove);
  std::optional<uint64_t> nextTimerDue(const MessageFilter& filter) const;
  void drainOtherThreads();
  void postFromOtherThread(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l);
  Hwnd paintCandidate(const MessageFilter& filter) const;
  void purgeMessages(Hwnd h);

  // ---- activation and focus
  void activate(Hwnd top, uint32_t how, Hwnd focusTo);
  void deactivateApplication();
  Hwnd setFocusTo(Hwnd h);
  void focusHostedWindow(Hwnd target);
  // WM_PARENTNOTIFY of a press to the target's ancestors; false when the target went meanwhile.
  bool notifyParentsOfPress(Hwnd target, uint32_t msg, Point screen);
  // The size limits a window starts from before WM_GETMINMAXINFO adjusts them.
  MinMaxInfo defaultMinMax(const WindowRecord& w);
  void windowGone(Hwnd h);  // activation, focus and capture leave a hidden or destroyed window
  uint32_t mouseKeyFlags() const;

  // ---- key state
  void setAsyncKey(uint32_t vk, bool down);
  void setSyncKey(uint32_t vk, bool down);

  // ---- state (owner thread only)
  // Read by every call to tell its thread; moved once by adoptOwnerThread.
  std::atomic<pthread_t> ownerThread;
  std::unique_ptr<Backend> back;
  int wakeFd = -1;
  HandleTable<WindowRecord, Hwnd> windows;
  HandleTable<DeviceContext, Hdc> contexts;
  // Drawing objects and settings, made at the first drawing call.
  GdiState& gdi();
  std::unique_ptr<GdiState> gdiState;
  std::list<ClassRecord> classes;
  std::vector<Hwnd> topLevels;  // front first
  std::deque<QueuedMessage> posted;
  std::deque<QueuedMessage> input;
  uint64_t rawArrivals = 0;  // raw input events so far
  std::vector<TimerRecord> timers;
  bool quitPosted = false;
  int32_t quitCode = 0;
  Hwnd active, focus, capture;
  Hcursor cursor;
  Point cursorPos;
  // The cursor last shown over each top-level window (by raw handle), for inspection.
  std::map<uint64_t, Hcursor> windowCursors;
  uint8_t asyncKeys[256] = {};
  uint8_t syncKeys[256] = {};
  Msg lastMessage;
  std::vector<const char*> loopNames;
  bool screenSaverActive = true;
  // Alt went down and up with no other key or button between: the menu bar's key.
  bool altAlone = false;
  // The clipboard, drag and drop and dialog state, made at first use.
  std::unique_ptr<ControlState> clipboardState, dragState, dialogState;

  // ---- other threads' posts
  std::mutex crossMutex;
  std::vector<QueuedMessage> crossPosted;
};

// Registers the built-in control classes ("Edit", "RichEdit20A", "Button", "Scrollbar",
// "tooltips_class32") in a new core.
void registerControlClasses(WindowCore& core);

// The part of a window placed at `at` that shows inside `clip`: its rectangle cut by its shape.
Region windowShownArea(const WindowRecord& w, Point at, const Region& clip);
// Draws the window's surface and its visible children's, placed at `at` on `target`, inside
// `clip` (the screen a back end shows, or a capture).
void composeWindow(WindowCore& core, const WindowRecord& w, Surface& target, Point at, const Region& clip);

// The running core when called from its owner thread, else null.
WindowCore* ownerCore();
// The running core from any thread; only its cross-thread post may be used there.
WindowCore* anyCore();

}  // namespace plat::ui
