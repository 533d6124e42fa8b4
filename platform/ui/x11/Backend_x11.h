// The X11 back end: one Display, used on the UI thread only. Our top-level windows and our
// children inside a host's window are native; their children draw into their surfaces and the
// back end shows the composed tree. The clipboard and drops share this connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Region.h"
#include "platform/ui/Surface.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui::x11 {

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, netWmPing, netWmName, netWmPid, utf8String, netWmWindowType,
      netWmWindowTypeUtility, netWmWindowTypeNormal, netWmWindowTypeDialog, netWmState, netWmStateAbove,
      netWmStateFullscreen, netWmStateMaxVert, netWmStateMaxHorz, motifWmHints, netWmWindowOpacity, netWorkarea, compositor, clipboard, targets,
      text, incr, ourProperty, clipboardManager, saveTargets, xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop,
      xdndFinished, xdndSelection, xdndTypeList, xdndActionCopy, xdndActionMove, xdndActionLink, uriList,
      textPlainUtf8;
};

struct NativeWindow {
  Hwnd hwnd;
  Window xid = 0;
  bool hosted = false;        // a child inside a host's window, or (inner) inside one of ours
  bool inner = false;         // a CS_NATIVECHILD child inside one of our native windows
  bool overrideRedirect = false;
  bool viewable = false;
  bool focusPending = false;  // asked for the input focus before it was viewable
  bool gone = false;          // X destroyed it (with the host's window)
  unsigned long configureSerial = 0;  // ConfigureNotify before this request answers an older one
  Surface frame;              // what the window shows: its tree, composed
  // From its first show until it is first exposed, what is composed into the window is its
  // background as well: the server draws it the moment the window appears, before the program
  // hears of the exposure (an unmapped window keeps nothing drawn into it).
  Pixmap background = 0;
  int backgroundWidth = 0, backgroundHeight = 0;
  bool keepsBackground = false;
  bool exposed = false;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shmAttached = false;
};

// A CLIPBOARD answer too large for one property, sent in pieces as the requestor deletes them.
struct IncrTransfer {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  std::string bytes;
  size_t sent = 0;
};

struct DndState {
  Window source = 0;
  Window target = 0;
  std::vector<Atom> types;
  Point point;
};

class X11Backend final : public Backend {
 public:
  explicit X11Backend(Display* display);
  ~X11Backend() override;
  static std::unique_ptr<X11Backend> open();

  BackendKind kind() const override { return BackendKind::X11; }
  uint64_t now() override;
  void sleep(uint32_t ms) override;
  void readEvents(WindowCore& core) override;
  void idlePeek(WindowCore& core, std::optional<uint64_t> nextDue) override;
  void waitForWork(WindowCore& core, std::optional<uint64_t> nextDue, int wakeFd) override;
  std::vector<MonitorInfo> monitors() override;
  bool foreignWindowRect(uintptr_t nativeId, Rect& rect) override;
  uintptr_t foreignParentId(uintptr_t nativeId) override;
  std::vector<uintptr_t> foreignChildIds(uintptr_t nativeId) override;
  std::string foreignClassName(uintptr_t nativeId) override;
  bool resizeForeignWindow(uintptr_t nativeId, int32_t width, int32_t height) override;
  uintptr_t componentWindowId(WindowCore& core, Hwnd hwnd) override;
  int32_t messageBox(Hwnd, std::string_view, std::string_view, uint32_t) override { return 0; }
  void warpPointer(WindowCore& core, Point screen) override;
  Point pointerPosition(WindowCore& core) override;
  void windowShown(Hwnd h, bool shown) override;
  void windowGeometryChanged(Hwnd h) override;
  void windowStateChanged(Hwnd h) override;
  void windowDestroyed(Hwnd h) override;
  void windowTitleChanged(Hwnd h) override;
  void captureChanged(Hwnd h) override;
  void cursorChanged(Hcursor cursor) override;
  void focusChanged(Hwnd h) override;
  void followPresentModifiers(WindowCore& core) override { followModifiers(core); }
  void present(Hwnd h, const Rect& damage) override;
  void windowShapeChanged(Hwnd h) override;
  bool layeredAvailable() override;
  void clipboardTaken(const Clipboard& board) override;
  bool foreignClipboardOwned() override;
  std::optional<std::string> foreignClipboardText() override;

  Display* display() const { return dpy; }
  // Windows made native from now on present by XPutImage alone (the path of remote displays).
  void disableSharedMemory() { shmAvailable = false; }
  uintptr_t nativeOf(Hwnd h) const;
  // Counts the errors read so far, but those about windows a host destroyed under us.
  void settleErrors();

 private:
  WindowCore& core();
  NativeWindow* nativeOf(Window xid);
  NativeWindow* nativeFor(Hwnd h);
  // The window whose native window shows `h`: itself when native, else the nearest such ancestor.
  WindowRecord* nativeRoot(Hwnd h);
  bool wantsNative(const WindowRecord& w);
  // Where an inner native child sits in its native ancestor's window.
  Point innerPosition(const WindowRecord& w);
  void createNative(WindowRecord& w);
  void setHints(WindowRecord& w, NativeWindow& n);
  void storeTitle(const WindowRecord& w, const NativeWindow& n);
  void setSizeHints(WindowRecord& w, NativeWindow& n);
  void makeImage(NativeWindow& n);
  void dropImage(NativeWindow& n);
  void compose(const WindowRecord& root, NativeWindow& n, const Region& area);
  void putImage(NativeWindow& n, const Rect& area);
  void keepAsBackground(NativeWindow& n, const Rect& area);
  void dropBackground(NativeWindow& n);
  void applyShape(const WindowRecord& w, NativeWindow& n);
  void presentTree(Hwnd h);
  // What the display context drew (drag outlines) lands in our windows' surfaces without damage:
  // while one is open, and once after, every native window is shown anew now and then.
  void presentDisplayDrawing(WindowCore& core);
  Window hostTopLevel(Window xid);
  Window transientFor(const WindowRecord& w);

  void handle(WindowCore& core, XEvent& e);
  void handleKey(WindowCore& core, XKeyEvent& e, bool down);
  // The modifier keys as the display holds them (an event's state, or the pointer's query).
  void followModifiers(WindowCore& core, unsigned int state);
  void followModifiers(WindowCore& core);
  void readModifierMasks();
  bool grabKeysFor(Window xid);
  void releaseFocusGrab();
  void handleConfigure(WindowCore& core, XConfigureEvent& e);
  bool isIconicState(Window xid);
  void handleDestroy(WindowCore& core, Window xid);
  void handleFocusOut(WindowCore& core);
  void focusMovedInside(WindowCore& core, NativeWindow& n);
  void handleLeave(WindowCore& core, XCrossingEvent& e);
  void handleClientMessage(WindowCore& core, XClientMessageEvent& e);

  // ---- selections (Selection_x11.cpp)
  void serveSelection(XSelectionRequestEvent& r);
  void continueIncr(XPropertyEvent& e);
  // At the end our clipboard text goes to a running clipboard manager, else with us.
  void handOverClipboard();
  // Asks the selection's owner for `target` into our property on `requestor` and waits (at most
  // a second for each answer), handling only selection events meanwhile.
  // Answers whether the owner answered at all (`out` set only when it gave the data).
  bool convertSelection(Atom selection, Atom target, Window requestor, Time time, std::optional<std::string>& out);
  bool waitForEvent(XEvent& out, Window requestor, Atom property, bool notify);
  void dndEnter(XClientMessageEvent& e);
  void dndPosition(XClientMessageEvent& e);
  void dndDrop(WindowCore& core, XClientMessageEvent& e);
  void sendClientMessage(Window to, Atom type, long l0, long l1, long l2, long l3, long l4);

  Display* dpy;
  int screen;
  Window rootWindow;
  Visual* visual;
  int depth;
  bool shmAvailable = false;
  int randrEvent = -1;
  bool xkb = false;
  unsigned int numLockMask = 0;
  unsigned int altMask = Mod1Mask;
  unsigned int metaMask = Mod4Mask;  // the Super keys' modifier
  Atoms atoms{};
  std::map<uint64_t, NativeWindow> natives;  // by handle
  std::map<Window, uint64_t> byXid;
  std::set<Window> goneXids;  // destroyed with a host's window; requests on the way may still meet them
  std::map<uint64_t, Cursor> cursors;  // by raw handle: system numbers and created cursors
  Cursor shownCursor = 0;
  std::optional<std::vector<MonitorInfo>> monitorCache;
  // The window whose configure event the core is being told of: its own geometry change goes
  // back to X no more (another window that its WM_SIZE lays out does).
  Hwnd applyingConfigure;
  bool keyboardGrabbed = false;  // for an open popup menu
  // The popup of ours (override-redirect, so the window manager never gives it the focus) that
  // has the layer's focus and takes the keys by a grab wherever the display's focus is.
  Window focusGrab = 0;
  bool displayDrawing = false;
  uint64_t displayPresentedAt = 0;
  bool focusCheck = false;
  Window focusedXid = 0;
  Time lastTime = CurrentTime;

  Window selectionWindow = 0;
  bool clipboardOwned = false;
  std::string clipboardText;
  bool clipboardHasText = false;
  std::vector<IncrTransfer> transfers;
  DndState dnd;
};

}  // namespace plat::ui::x11
