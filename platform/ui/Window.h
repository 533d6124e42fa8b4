// The window layer's calls, in the shape of the Windows calls the window code makes: classes
// and windows, the message queue, timers, input state, activation, focus, capture, painting,
// metrics and monitors, message boxes.
//
// Thread: `init`'s thread owns every window. `postMessage` may be called from any thread;
// every other call made from another thread fails (null, 0 or false) and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WinConstants.h"

namespace plat::ui {

enum class BackendKind {
  // VARNIX_UI=headless|x11; when unset, X11 where DISPLAY is set (headless if it does not
  // open), else headless
  Automatic,
  Headless,
  X11,
};

// Starts the layer on the calling thread with the back end asked for; true also when it
// already runs on this thread with that back end.
bool init(BackendKind kind = BackendKind::Automatic);
// Ends the layer: every window, timer and context is dropped without messages.
void shutdown();
bool isInitialized();
// Makes the calling thread the layer's owner, with every window, timer and message it has: a
// plug-in whose host shows editors from a thread of its own. Only while no message loop runs;
// true also when the caller owns it already. The old thread's calls fail from then on.
bool adoptOwnerThread();
// The back end the layer runs on; Automatic while it does not run.
BackendKind runningBackend();

// ---- Classes and windows -------------------------------------------------------------
struct WindowClass {
  std::string name;
  WndProc proc = nullptr;
  uint32_t style = 0;
  Hcursor cursor;                       // shown over the client area by defWindowProc
  std::optional<ColorRef> background;   // erases the client area in defWindowProc
  uintptr_t instance = 0;
};
bool registerClass(const WindowClass& windowClass);
bool unregisterClass(std::string_view name, uintptr_t instance = 0);

// With WS_CHILD `parentOrOwner` is the parent and (x, y) counts from its client area;
// otherwise it is the owner and (x, y) is on the screen. Windows have no frame: the window
// rectangle is the client rectangle. CW_USEDEFAULT is taken for x and width.
Hwnd createWindowEx(uint32_t exStyle, std::string_view className, std::string_view title,
                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                    Hwnd parentOrOwner, uintptr_t id = 0, uintptr_t instance = 0,
                    void* createParam = nullptr);
bool destroyWindow(Hwnd hwnd);
bool isWindow(Hwnd hwnd);
// The host's window with this native id (class "ForeignWindow"): it answers its rectangle
// and refuses to move, resize or be destroyed. Null when the back end knows no such window.
Hwnd foreignWindow(uintptr_t nativeId);
// The id another component is handed for one of our windows, to put its own windows into: the
// X window id on X11 (0 until the window has a native window of its own: see CS_NATIVECHILD),
// on the headless back end a number that foreignWindow turns back into the window. 0 for none.
uintptr_t componentWindowId(Hwnd hwnd);
bool isForeignWindow(Hwnd hwnd);
// The host's window that holds the host's window `hwnd` (a foreign window too), as the display
// tells it; null at the host's top-level window and for windows of ours.
Hwnd foreignParent(Hwnd hwnd);
// The first child of `parent` of the class; for a host's window also the children the display
// knows, whose class is their WM_CLASS on X11. Null when there is none.
Hwnd findChildWindow(Hwnd parent, std::string_view className);
// Sizes a host's window, keeping its position: the one window of the host the layer sizes,
// where a page must grow the host's frame around it. False for windows of ours.
bool sizeForeignWindow(Hwnd hwnd, int32_t width, int32_t height);

std::string getClassName(Hwnd hwnd);
Hwnd findWindow(std::string_view className, std::optional<std::string_view> title = std::nullopt);
intptr_t getWindowLong(Hwnd hwnd, int32_t index);
intptr_t setWindowLong(Hwnd hwnd, int32_t index, intptr_t value);  // answers the old value
intptr_t callWindowProc(WndProc proc, Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
intptr_t defWindowProc(Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
intptr_t sendMessage(Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

bool setWindowText(Hwnd hwnd, std::string_view text);
std::string getWindowText(Hwnd hwnd);
Hwnd getParent(Hwnd hwnd);  // the parent of a child, the owner of a popup
Hwnd getAncestor(Hwnd hwnd, uint32_t ga);
Hwnd getWindow(Hwnd hwnd, uint32_t gw);

bool showWindow(Hwnd hwnd, int32_t sw);  // answers whether it was visible before
bool isWindowVisible(Hwnd hwnd);          // the window and all its ancestors
bool isIconic(Hwnd hwnd);
bool isZoomed(Hwnd hwnd);
bool enableWindow(Hwnd hwnd, bool enable);  // answers whether it was disabled before
bool isWindowEnabled(Hwnd hwnd);

// Geometry answers the request at once; WM_MOVE and WM_SIZE are sent before it returns.
bool setWindowPos(Hwnd hwnd, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t swp);
bool moveWindow(Hwnd hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, bool repaint);
bool getWindowRect(Hwnd hwnd, Rect& out);  // screen coordinates
bool getClientRect(Hwnd hwnd, Rect& out);  // (0, 0, width, height)
bool getWindowPlacement(Hwnd hwnd, WindowPlacement& out);
bool setWindowPlacement(Hwnd hwnd, const WindowPlacement& placement);
bool screenToClient(Hwnd hwnd, Point& p);
bool clientToScreen(Hwnd hwnd, Point& p);
int32_t mapWindowPoints(Hwnd from, Hwnd to, Point* points, uint32_t count);
// Without a frame the window rectangle is the client rectangle.
bool adjustWindowRectEx(Rect& r, uint32_t style, bool menu, uint32_t exStyle);
Hwnd windowFromPoint(Point screen);
bool bringWindowToTop(Hwnd hwnd);

// ---- Message queue -------------------------------------------------------------------
// Order: sent, posted, input, WM_QUIT, WM_PAINT, WM_TIMER. The filter takes the window and
// its children (null: every window and thread messages; HWND_THREAD_ONLY: thread messages).
bool getMessage(Msg& msg, Hwnd hwnd, uint32_t lo, uint32_t hi);  // false for WM_QUIT
bool peekMessage(Msg& msg, Hwnd hwnd, uint32_t lo, uint32_t hi, uint32_t pm);
bool translateMessage(const Msg& msg);
intptr_t dispatchMessage(const Msg& msg);
bool postMessage(Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);  // any thread
void postQuitMessage(int32_t code);
uint32_t getQueueStatus(uint32_t flags);
uint32_t getMessageTime();
Point getMessagePos();

// Names the loop the calling code runs, for the headless watchdog's report.
class LoopScope {
 public:
  explicit LoopScope(const char* name);
  ~LoopScope();
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;
};

// A plug-in's copy of this layer shares the user-interface thread with its host's copy, whose
// queue nobody serves while a loop of the plug-in's runs (a dialog, a menu, a drag): the host's
// windows would not repaint, its timers and posts would wait. A loop lends its waits instead:
// `lend` is called while a getMessage waits, when a peek finds the queue empty inside a
// LoopScope, and at each lendLoopWait (a tracking loop's step), at most every kLoopLendMs and
// never from within itself. Null removes it.
using LoopLender = void (*)(void* context);
inline constexpr uint32_t kLoopLendMs = 10;
void setLoopLender(LoopLender lend, void* context);
void lendLoopWait();

// ---- Time and timers -----------------------------------------------------------------
// Any id; an interval below 10 ms counts as 10. A timer due several times while nobody
// pumps delivers one WM_TIMER. Without a window the timer belongs to the calling thread and its
// WM_TIMER carries no window. Answers the id, 0 on failure.
uintptr_t setTimer(Hwnd hwnd, uintptr_t id, uint32_t ms);
// The same with a procedure: its WM_TIMER carries the procedure in lParam, and dispatchMessage
// calls it (for a timer that still runs with it) instead of a window procedure.
uintptr_t setTimer(Hwnd hwnd, uintptr_t id, uint32_t ms, TimerProc proc);
bool killTimer(Hwnd hwnd, uintptr_t id);
uint32_t tickCount();  // wraps after 2^32 ms
void sleep(uint32_t ms);
uint32_t getDoubleClickTime();

// ---- Input state ---------------------------------------------------------------------
Hwnd setCapture(Hwnd hwnd);  // answers the previous capture window
bool releaseCapture();
Hwnd getCapture();
bool getCursorPos(Point& out);
bool setCursorPos(int32_t x, int32_t y);  // the window under the pointer gets WM_MOUSEMOVE
Hcursor loadCursor(uintptr_t instance, uint32_t id);
Hcursor setCursor(Hcursor cursor);  // answers the previous cursor
Hcursor getCursor();
int16_t getKeyState(uint32_t vk);       // as of the message being handled
int16_t getAsyncKeyState(uint32_t vk);  // as of now
bool getKeyboardState(uint8_t state[256]);
// Takes the modifier keys (Shift, Ctrl, Alt, Meta) as the display holds them now into the key
// state: for a key message another client of the display took from its own queue and handed to
// us (a host offering its keys to a page of ours), whose keys our state never heard.
void followPresentModifiers();

// ---- Activation and focus ------------------------------------------------------------
Hwnd setActiveWindow(Hwnd hwnd);
Hwnd getActiveWindow();
bool setForegroundWindow(Hwnd hwnd);
Hwnd getForegroundWindow();
Hwnd setFocus(Hwnd hwnd);
Hwnd getFocus();

// ---- Painting ------------------------------------------------------------------------
bool invalidateRect(Hwnd hwnd, const Rect* rect, bool erase);
bool validateRect(Hwnd hwnd, const Rect* rect);
bool getUpdateRect(Hwnd hwnd, Rect* rect, bool erase);
bool updateWindow(Hwnd hwnd);  // a pending WM_PAINT is sent at once
Hdc beginPaint(Hwnd hwnd, PaintStruct& ps);
bool endPaint(Hwnd hwnd, const PaintStruct& ps);
Hdc getDC(Hwnd hwnd);
// The whole window in window coordinates, the non-client band outside the client area included.
Hdc getWindowDC(Hwnd hwnd);
bool releaseDC(Hwnd hwnd, Hdc hdc);
// A solid fill in the context's client coordinates, clipped to its paint area.
bool fillRect(Hdc hdc, const Rect& rect, ColorRef color);

// ---- Metrics, colours, monitors --------------------------------------------------------
int32_t getSystemMetrics(int32_t index);
ColorRef getSysColor(int32_t index);
std::vector<MonitorInfo> monitors();
bool systemParametersInfo(uint32_t action, uint32_t param, void* value, uint32_t winIni);

// ---- Prompts -------------------------------------------------------------------------
// Answers IDOK, IDCANCEL, IDYES ...; 0 when no answer can be had.
int32_t messageBox(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type);

}  // namespace plat::ui
