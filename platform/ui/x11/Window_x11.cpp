// The X11 back end's windows: the connection and its error handler, native windows made at the
// first show, their hints, geometry, presentation, cursors, monitors, focus and the pump.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/system/Module.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/x11/X11.h"
#include "platform/ui/x11/Backend_x11.h"
#include "platform/ui/x11/Keyboard_x11.h"

namespace plat::ui {

std::unique_ptr<Backend> makeX11Backend() { return x11::X11Backend::open(); }

namespace x11 {

namespace {

// The error handler is process-wide while connections are many (a host has its own): errors on
// our connection are ours, every other one goes to the handler that was there before us.
std::atomic<Display*> gOurDisplay{nullptr};
XErrorHandler gPreviousHandler = nullptr;
// Errors on our connection (only our UI thread reads it), judged once the events read with them
// are handled: a request that met a window its host had just destroyed is no fault of ours.
struct XErrorRecord {
  XID resource;
  unsigned char code;
};
std::vector<XErrorRecord> gPendingErrors;
uint32_t gOurErrors = 0;

int onXError(Display* d, XErrorEvent* e) {
  if (d == gOurDisplay.load()) {
    gPendingErrors.push_back(XErrorRecord{e->resourceid, e->error_code});
    return 0;
  }
  return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

void installErrorHandler(Display* d) {
  // A host that installs its handler after ours keeps ours in its chain, and may call it after it
  // has unloaded us: from here on this library stays loaded.
  static const bool resident = plat::sys::keepModuleResident(reinterpret_cast<const void*>(&onXError));
  (void)resident;
  const XErrorHandler before = XSetErrorHandler(&onXError);
  if (before != &onXError) gPreviousHandler = before;
  gOurErrors = 0;
  gPendingErrors.clear();
  gOurDisplay.store(d);
}

void removeErrorHandler() {
  gOurDisplay.store(nullptr);
  // Put the earlier handler back unless someone installed theirs after ours: ours then stays in
  // their chain and passes everything on.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != &onXError) XSetErrorHandler(current);
}

bool colourKeyed(const WindowRecord& w) { return (w.exStyle & WS_EX_LAYERED) && (w.layeredFlags & LWA_COLORKEY); }

bool isTooltip(const WindowRecord& w) { return w.cls && w.cls->windowClass.name == "tooltips_class32"; }

const char* cursorName(uint32_t id) {
  switch (id) {
    case IDC_IBEAM: return "xterm";
    case IDC_WAIT: return "watch";
    case IDC_CROSS: return "crosshair";
    case IDC_UPARROW: return "center_ptr";
    // The resize cursors by the cursor themes' size names; the cursor font stands in without a theme.
    case IDC_SIZENWSE: return "size_fdiag";
    case IDC_SIZENESW: return "size_bdiag";
    case IDC_SIZEWE: return "size_hor";
    case IDC_SIZENS: return "size_ver";
    case IDC_SIZEALL: return "fleur";
    case IDC_NO: return "crossed_circle";
    case IDC_HAND: return "hand2";
    case IDC_APPSTARTING: return "left_ptr_watch";
    case IDC_HELP: return "question_arrow";
    default: return "left_ptr";
  }
}

unsigned int fontCursorOf(uint32_t id) {
  switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_HAND: return XC_hand2;
    default: return XC_left_ptr;
  }
}

// A cursor made from masks: X shows a pixel where the mask bit is set, white where the source
// bit is set too. The layer's inverting pixels (AND and XOR both set) show black, since X
// cursors cannot invert. X bitmaps hold the leftmost pixel in the lowest bit of each byte.
Cursor pixmapCursor(Display* dpy, ::Window root, const CursorImage& image) {
  const int32_t stride = (image.width + 7) / 8;
  std::vector<char> source(static_cast<size_t>(stride * image.height), 0);
  std::vector<char> mask(source.size(), 0);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const bool keep = image.bit(image.andMask, x, y), flip = image.bit(image.xorMask, x, y);
      const char bit = static_cast<char>(1 << (x % 8));
      if (!keep || flip) mask[static_cast<size_t>(y * stride + x / 8)] |= bit;
      if (!keep && flip) source[static_cast<size_t>(y * stride + x / 8)] |= bit;
    }
  const unsigned w = static_cast<unsigned>(image.width), h = static_cast<unsigned>(image.height);
  const Pixmap sourceMap = XCreateBitmapFromData(dpy, root, source.data(), w, h);
  const Pixmap maskMap = XCreateBitmapFromData(dpy, root, mask.data(), w, h);
  XColor white{}, black{};
  white.red = white.green = white.blue = 0xFFFF;
  white.flags = black.flags = DoRed | DoGreen | DoBlue;
  const Cursor made = sourceMap && maskMap ? XCreatePixmapCursor(dpy, sourceMap, maskMap, &white, &black,
                                                                 static_cast<unsigned>(image.hotX),
                                                                 static_cast<unsigned>(image.hotY))
                                           : 0;
  if (sourceMap) XFreePixmap(dpy, sourceMap);
  if (maskMap) XFreePixmap(dpy, maskMap);
  return made;
}

}  // namespace

// ---- the connection ----------------------------------------------------------------------

std::unique_ptr<X11Backend> X11Backend::open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  Visual* v = DefaultVisual(d, DefaultScreen(d));
  const int bits = DefaultDepth(d, DefaultScreen(d));
  // Our surfaces hold 0x00RRGGBB: a true-colour screen of that layout shows them unconverted.
  if (v->c_class != TrueColor || (bits != 24 && bits != 32) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
      v->blue_mask != 0xFF) {
    XCloseDisplay(d);
    return nullptr;
  }
  return std::make_unique<X11Backend>(d);
}

X11Backend::X11Backend(Display* display)
    : dpy(display), screen(DefaultScreen(display)), rootWindow(RootWindow(display, screen)),
      visual(DefaultVisual(display, screen)), depth(DefaultDepth(display, screen)) {
  installErrorHandler(dpy);
  struct Named {
    Atom* atom;
    const char* name;
  };
  char compositor[32];
  std::snprintf(compositor, sizeof compositor, "_NET_WM_CM_S%d", screen);
  const Named names[] = {
      {&atoms.wmProtocols, "WM_PROTOCOLS"}, {&atoms.wmDeleteWindow, "WM_DELETE_WINDOW"}, {&atoms.wmState, "WM_STATE"},
      {&atoms.netWmPing, "_NET_WM_PING"}, {&atoms.netWmName, "_NET_WM_NAME"}, {&atoms.netWmPid, "_NET_WM_PID"},
      {&atoms.utf8String, "UTF8_STRING"}, {&atoms.netWmWindowType, "_NET_WM_WINDOW_TYPE"},
      {&atoms.netWmWindowTypeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {&atoms.netWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&atoms.netWmWindowTypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"}, {&atoms.netWmState, "_NET_WM_STATE"},
      {&atoms.netWmStateAbove, "_NET_WM_STATE_ABOVE"}, {&atoms.netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
      {&atoms.netWmStateMaxVert, "_NET_WM_STATE_MAXIMIZED_VERT"}, {&atoms.netWmStateMaxHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {&atoms.motifWmHints, "_MOTIF_WM_HINTS"}, {&atoms.netWmWindowOpacity, "_NET_WM_WINDOW_OPACITY"},
      {&atoms.netWorkarea, "_NET_WORKAREA"}, {&atoms.compositor, compositor}, {&atoms.clipboard, "CLIPBOARD"},
      {&atoms.targets, "TARGETS"}, {&atoms.text, "TEXT"}, {&atoms.incr, "INCR"},
      {&atoms.ourProperty, "VARNIX_SELECTION"},
      {&atoms.clipboardManager, "CLIPBOARD_MANAGER"}, {&atoms.saveTargets, "SAVE_TARGETS"}, {&atoms.xdndAware, "XdndAware"}, {&atoms.xdndEnter, "XdndEnter"},
      {&atoms.xdndPosition, "XdndPosition"}, {&atoms.xdndStatus, "XdndStatus"}, {&atoms.xdndLeave, "XdndLeave"},
      {&atoms.xdndDrop, "XdndDrop"}, {&atoms.xdndFinished, "XdndFinished"},
      {&atoms.xdndSelection, "XdndSelection"}, {&atoms.xdndTypeList, "XdndTypeList"},
      {&atoms.xdndActionCopy, "XdndActionCopy"}, {&atoms.xdndActionMove, "XdndActionMove"},
      {&atoms.xdndActionLink, "XdndActionLink"}, {&atoms.uriList, "text/uri-list"},
      {&atoms.textPlainUtf8, "text/plain;charset=utf-8"},
  };
  for (const Named& n : names) *n.atom = XInternAtom(dpy, n.name, False);

  int major = XkbMajorVersion, minor = XkbMinorVersion;
  xkb = XkbLibraryVersion(&major, &minor) && XkbQueryExtension(dpy, nullptr, nullptr, nullptr, &major, &minor);
  if (xkb) {
    // Held keys repeat as presses alone, so a repeat tells itself from a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
  }
  readModifierMasks();
  shmAvailable = XShmQueryExtension(dpy) != False;
  int randrError = 0;
  if (XRRQueryExtension(dpy, &randrEvent, &randrError)) {
    XRRSelectInput(dpy, rootWindow, RRScreenChangeNotifyMask);
  } else {
    randrEvent = -1;
  }
  XSelectInput(dpy, rootWindow, PropertyChangeMask);
  // The clipboard's owner and the requestor of others' data: never shown.
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  selectionWindow = XCreateWindow(dpy, rootWindow, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
  XFlush(dpy);
}

X11Backend::~X11Backend() {
  handOverClipboard();
  for (auto& [raw, n] : natives) {
    dropImage(n);
    if (!n.gone) XDestroyWindow(dpy, n.xid);
  }
  for (auto& [id, c] : cursors) XFreeCursor(dpy, c);
  if (selectionWindow) XDestroyWindow(dpy, selectionWindow);
  XSync(dpy, False);
  removeErrorHandler();
  XCloseDisplay(dpy);
}

WindowCore& X11Backend::core() { return *ownerCore(); }

uint64_t X11Backend::now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

void X11Backend::sleep(uint32_t ms) {
  XFlush(dpy);
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// ---- the pump ----------------------------------------------------------------------------

void X11Backend::readEvents(WindowCore& c) {
  while (XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
    handle(c, e);
  }
  if (focusCheck) handleFocusOut(c);
  presentDisplayDrawing(c);
  XFlush(dpy);
  settleErrors();
}

void X11Backend::settleErrors() {
  for (const XErrorRecord& e : gPendingErrors) {
    const bool hostTookIt = (e.code == BadWindow || e.code == BadDrawable || e.code == BadMatch) && goneXids.count(e.resource);
    if (!hostTookIt) ++gOurErrors;
  }
  gPendingErrors.clear();
}

void X11Backend::presentDisplayDrawing(WindowCore& c) {
  bool open = false;
  c.contexts.forEach([&](Hdc, const DeviceContext& dc) { open = open || dc.kind == DcKind::Display; });
  if (!open && !displayDrawing) return;
  const uint64_t at = now();
  if (open && displayDrawing && at - displayPresentedAt < 16) return;
  displayDrawing = open;
  displayPresentedAt = at;
  for (auto& [raw, n] : natives) {
    const WindowRecord* w = c.find(n.hwnd);
    if (w && !n.gone && (w->style & WS_VISIBLE)) compose(*w, n, Region(w->windowArea()));
  }
}

void X11Backend::idlePeek(WindowCore&, std::optional<uint64_t>) { XFlush(dpy); }

void X11Backend::waitForWork(WindowCore&, std::optional<uint64_t> nextDue, int wakeFd) {
  XFlush(dpy);
  if (XPending(dpy)) return;
  int timeout = -1;
  if (nextDue) {
    const uint64_t at = now();
    timeout = *nextDue > at ? static_cast<int>(std::min<uint64_t>(*nextDue - at, 60000)) : 0;
  }
  pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  poll(fds, 2, timeout);
}

// ---- native windows ----------------------------------------------------------------------

uintptr_t X11Backend::nativeOf(Hwnd h) const {
  const auto it = natives.find(h.raw());
  return it == natives.end() || it->second.gone ? 0 : it->second.xid;
}

NativeWindow* X11Backend::nativeOf(Window xid) {
  const auto it = byXid.find(xid);
  if (it == byXid.end()) return nullptr;
  const auto n = natives.find(it->second);
  return n == natives.end() ? nullptr : &n->second;
}

NativeWindow* X11Backend::nativeFor(Hwnd h) {
  const auto it = natives.find(h.raw());
  return it == natives.end() ? nullptr : &it->second;
}

bool X11Backend::wantsNative(const WindowRecord& w) {
  if (w.foreign) return false;
  if (!w.isChild()) return true;
  const WindowRecord* parent = core().find(w.parent);
  if (parent && parent->foreign) return true;
  return parent && w.cls && (w.cls->windowClass.style & CS_NATIVECHILD);
}

Point X11Backend::innerPosition(const WindowRecord& w) {
  WindowCore& c = core();
  const WindowRecord* root = nativeRoot(w.parent);
  if (!root) return Point{w.rect.left, w.rect.top};
  const Point at = c.clientOrigin(w);
  const Point base = c.windowOrigin(*root);
  return Point{at.x - base.x, at.y - base.y};
}

uintptr_t X11Backend::componentWindowId(WindowCore& c, Hwnd hwnd) {
  WindowRecord* w = c.find(hwnd);
  if (!w || !wantsNative(*w)) return 0;
  if (!nativeFor(hwnd)) createNative(*w);
  const uintptr_t id = nativeOf(hwnd);
  // A component of our own process that is handed the id (the editor inside a page of ours)
  // finds this window again through foreignWindow, as on the headless back end.
  if (id && (w = c.find(hwnd)) != nullptr) w->nativeId = id;
  return id;
}

WindowRecord* X11Backend::nativeRoot(Hwnd h) {
  WindowCore& c = core();
  for (WindowRecord* w = c.find(h); w; w = w->isChild() ? c.find(w->parent) : nullptr) {
    if (w->foreign) return nullptr;
    if (wantsNative(*w)) return w;
  }
  return nullptr;
}

Window X11Backend::hostTopLevel(Window xid) {
  // The host's window below the root, for plug-in dialogs to stay with it.
  Window at = xid;
  for (int depthLeft = 32; depthLeft > 0; --depthLeft) {
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, at, &rootOut, &parent, &children, &count)) return xid;
    if (children) XFree(children);
    if (parent == rootOut || parent == 0) return at;
    at = parent;
  }
  return at;
}

Window X11Backend::transientFor(const WindowRecord& w) {
  WindowCore& c = core();
  const WindowRecord* owner = c.find(w.owner);
  if (!owner) return 0;
  const Hwnd top = c.root(owner->self);
  const WindowRecord* topRecord = c.find(top);
  if (topRecord && topRecord->foreign) return hostTopLevel(topRecord->nativeId);
  // An editor child in a host: its dialogs belong to the host's top-level.
  for (const WindowRecord* up = owner; up; up = up->isChild() ? c.find(up->parent) : nullptr) {
    if (up->foreign) return hostTopLevel(up->nativeId);
  }
  if (WindowRecord* root = nativeRoot(owner->self)) {
    NativeWindow* n = nativeFor(root->self);
    // An owner that was never shown (the application's hidden frame, which owns the panels)
    // gets an X window that stays unmapped, so the window manager still groups its windows.
    if (!n && !root->isChild()) {
      createNative(*root);
      n = nativeFor(root->self);
    }
    if (n && !n->gone) return n->xid;
  }
  return 0;
}

void X11Backend::createNative(WindowRecord& w) {
  WindowCore& c = core();
  NativeWindow n;
  n.hwnd = w.self;
  n.hosted = w.isChild();
  // Our popups place and stack themselves; a window with a title bar, even one that stays on top,
  // is left to the window manager, so that the user can move it.
  const bool titled = (w.style & WS_CAPTION) == WS_CAPTION;
  n.overrideRedirect = !n.hosted && (isTooltip(w) || ((w.style & WS_POPUP) && !titled && (w.exStyle & WS_EX_TOPMOST) &&
                                                      (w.exStyle & WS_EX_TOOLWINDOW)));
  Window parent = rootWindow;
  Point at{w.rect.left, w.rect.top};
  if (n.hosted) {
    const WindowRecord* up = c.find(w.parent);
    if (up->foreign) {
      parent = static_cast<Window>(up->nativeId);
    } else {
      // Inside one of ours: the native ancestor's window is made first.
      n.inner = true;
      WindowRecord* root = nativeRoot(w.parent);
      if (!root) return;
      if (!nativeFor(root->self)) createNative(*root);
      NativeWindow* above = nativeFor(root->self);
      if (!above || above->gone) return;
      parent = above->xid;
      at = innerPosition(w);
    }
  }
  XSetWindowAttributes a{};
  a.background_pixmap = None;
  a.bit_gravity = NorthWestGravity;
  a.win_gravity = StaticGravity;
  a.override_redirect = n.overrideRedirect ? True : False;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | StructureNotifyMask | FocusChangeMask | (n.hosted && !n.inner ? LeaveWindowMask : 0);
  const unsigned long mask = CWBackPixmap | CWBitGravity | CWWinGravity | CWOverrideRedirect | CWEventMask;
  n.xid = XCreateWindow(dpy, parent, at.x, at.y, static_cast<unsigned>(std::max(w.rect.width(), 1)),
                        static_cast<unsigned>(std::max(w.rect.height(), 1)), 0, depth, InputOutput, visual, mask, &a);
  if (n.hosted && !n.inner) {
    // The host's window tells us when it goes, moves or is resized.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, parent, &attributes)) {
      XSelectInput(dpy, parent, attributes.your_event_mask | StructureNotifyMask);
    }
  }
  const Hwnd h = w.self;
  setHints(w, n);
  if (!c.find(h)) {
    // Its WM_GETMINMAXINFO destroyed it.
    XDestroyWindow(dpy, n.xid);
    return;
  }
  byXid[n.xid] = h.raw();
  NativeWindow& stored = natives[w.self.raw()] = std::move(n);
  // The shared image keeps the address of its segment record: made where the record stays.
  makeImage(stored);
  if (shownCursor) XDefineCursor(dpy, stored.xid, shownCursor);
  compose(w, stored, Region(w.windowArea()));
  windowShapeChanged(w.self);
}

void X11Backend::setHints(WindowRecord& w, NativeWindow& n) {
  const long version = 5;
  XChangeProperty(dpy, n.xid, atoms.xdndAware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
  // Children carry their class too: a component inside our window finds them by it.
  std::string className = w.cls ? w.cls->windowClass.name : std::string("Window");
  XClassHint classHint{className.data(), className.data()};
  XSetClassHint(dpy, n.xid, &classHint);
  if (n.hosted) return;
  Atom protocols[2] = {atoms.wmDeleteWindow, atoms.netWmPing};
  XSetWMProtocols(dpy, n.xid, protocols, 2);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(dpy, n.xid, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  // The native window is not among the made ones yet: its title goes to it directly.
  storeTitle(w, n);
  if (n.overrideRedirect) return;

  const bool panel = (w.exStyle & WS_EX_TOOLWINDOW) != 0;
  const Atom type = panel ? atoms.netWmWindowTypeUtility : w.owner ? atoms.netWmWindowTypeDialog : atoms.netWmWindowTypeNormal;
  XChangeProperty(dpy, n.xid, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
  if (const Window owner = transientFor(w)) XSetTransientForHint(dpy, n.xid, owner);
  if ((w.style & WS_CAPTION) != WS_CAPTION) {
    // No caption: no decorations either.
    const long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(dpy, n.xid, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
  }
  std::vector<Atom> states;
  if (w.exStyle & WS_EX_TOPMOST) states.push_back(atoms.netWmStateAbove);
  if ((w.style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME)) == WS_POPUP) {
    for (const MonitorInfo& m : monitors()) {
      if (m.rcMonitor == w.rect) states.push_back(atoms.netWmStateFullscreen);
    }
  }
  if (!states.empty()) {
    XChangeProperty(dpy, n.xid, atoms.netWmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
  }
  setSizeHints(w, n);
}

void X11Backend::setSizeHints(WindowRecord& w, NativeWindow& n) {
  if (n.hosted || n.overrideRedirect) return;
  WindowCore& c = core();
  MinMaxInfo info = c.defaultMinMax(w);
  const Hwnd h = w.self;
  c.send(h, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  const WindowRecord* still = c.find(h);
  if (!still) return;
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = still->rect.left;
  hints.y = still->rect.top;
  hints.width = still->rect.width();
  hints.height = still->rect.height();
  hints.win_gravity = StaticGravity;
  if (still->style & WS_THICKFRAME) {
    hints.min_width = info.ptMinTrackSize.x;
    hints.min_height = info.ptMinTrackSize.y;
    hints.max_width = info.ptMaxTrackSize.x;
    hints.max_height = info.ptMaxTrackSize.y;
  } else {
    // Without a sizing frame the user does not resize it.
    hints.min_width = hints.max_width = still->rect.width();
    hints.min_height = hints.max_height = still->rect.height();
  }
  XSetWMNormalHints(dpy, n.xid, &hints);
}

void X11Backend::makeImage(NativeWindow& n) {
  const WindowRecord* w = core().find(n.hwnd);
  const int width = std::max(w ? w->rect.width() : 1, 1);
  const int height = std::max(w ? w->rect.height() : 1, 1);
  n.frame = Surface(width, height);
  if (shmAvailable) {
    n.image = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &n.shm,
                              static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (n.image) {
      n.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(n.image->bytes_per_line) * static_cast<size_t>(height), IPC_CREAT | 0600);
      void* at = n.shm.shmid >= 0 ? shmat(n.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (at != reinterpret_cast<void*>(-1)) {
        n.shm.shmaddr = n.image->data = static_cast<char*>(at);
        n.shm.readOnly = False;
        const size_t before = gPendingErrors.size();
        XShmAttach(dpy, &n.shm);
        XSync(dpy, False);
        n.shmAttached = gPendingErrors.size() == before;
        gPendingErrors.resize(before);  // a display that refuses shared memory is no fault
        if (!n.shmAttached) shmdt(at);
      }
      if (n.shm.shmid >= 0) shmctl(n.shm.shmid, IPC_RMID, nullptr);
      if (!n.shmAttached) {
        n.image->data = nullptr;
        XDestroyImage(n.image);
        n.image = nullptr;
      }
    }
  }
  if (!n.image) {
    // No shared memory (a remote display): the frame itself is the image's memory.
    n.image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, reinterpret_cast<char*>(n.frame.bits()),
                           static_cast<unsigned>(width), static_cast<unsigned>(height), 32, n.frame.pitchBytes());
    if (n.image) n.image->byte_order = LSBFirst;
  }
}

void X11Backend::dropImage(NativeWindow& n) {
  if (!n.image) return;
  if (n.shmAttached) {
    XShmDetach(dpy, &n.shm);
    XSync(dpy, False);
    shmdt(n.shm.shmaddr);
    n.shmAttached = false;
  }
  n.image->data = nullptr;  // the frame's or the detached segment's
  XDestroyImage(n.image);
  n.image = nullptr;
}

void X11Backend::compose(const WindowRecord& root, NativeWindow& n, const Region& area) {
  Region clip = area;
  clip.intersect(Rect{0, 0, n.frame.width(), n.frame.height()});
  if (clip.isEmpty()) return;
  for (const Rect& part : clip.rects()) n.frame.fill(part, 0);
  composeWindow(core(), root, n.frame, Point{0, 0}, clip);
  putImage(n, clip.bounds());
  if (colourKeyed(root)) applyShape(root, n);
}

void X11Backend::putImage(NativeWindow& n, const Rect& area) {
  if (n.gone || !n.image) return;
  const Rect r = intersectRects(area, Rect{0, 0, n.frame.width(), n.frame.height()});
  if (r.width() <= 0 || r.height() <= 0) return;
  GC gc = DefaultGC(dpy, screen);
  if (n.shmAttached) {
    const size_t bytes = static_cast<size_t>(r.width()) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      std::memcpy(n.image->data + static_cast<size_t>(y) * static_cast<size_t>(n.image->bytes_per_line) + static_cast<size_t>(r.left) * 4,
                  n.frame.rowBytes(y) + static_cast<size_t>(r.left) * 4, bytes);
    }
    XShmPutImage(dpy, n.xid, gc, n.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
                 static_cast<unsigned>(r.height()), False);
  } else {
    XPutImage(dpy, n.xid, gc, n.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
  }
  if (n.keepsBackground && !n.exposed) keepAsBackground(n, r);
}

// The image's rows for the area are in place (putImage copied them): they go into the background.
void X11Backend::keepAsBackground(NativeWindow& n, const Rect& area) {
  const int width = n.frame.width(), height = n.frame.height();
  if (n.gone || !n.image || width <= 0 || height <= 0) return;
  if (n.background && (n.backgroundWidth != width || n.backgroundHeight != height)) {
    XFreePixmap(dpy, n.background);
    n.background = 0;
  }
  Rect r = intersectRects(area, Rect{0, 0, width, height});
  if (!n.background) {
    n.background = XCreatePixmap(dpy, n.xid, static_cast<unsigned>(width), static_cast<unsigned>(height), static_cast<unsigned>(depth));
    if (!n.background) return;
    n.backgroundWidth = width;
    n.backgroundHeight = height;
    // A new one takes the whole frame: the image holds only the rows put last.
    r = Rect{0, 0, width, height};
    if (n.shmAttached)
      for (int32_t row = 0; row < height; ++row)
        std::memcpy(n.image->data + static_cast<size_t>(row) * static_cast<size_t>(n.image->bytes_per_line),
                    n.frame.rowBytes(row), static_cast<size_t>(width) * 4);
  }
  if (r.width() <= 0 || r.height() <= 0) return;
  GC gc = DefaultGC(dpy, screen);
  if (n.shmAttached)
    XShmPutImage(dpy, n.background, gc, n.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
                 static_cast<unsigned>(r.height()), False);
  else
    XPutImage(dpy, n.background, gc, n.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
  // Set again after each change: the server may have taken a copy of the one before.
  XSetWindowBackgroundPixmap(dpy, n.xid, n.background);
}

void X11Backend::dropBackground(NativeWindow& n) {
  n.keepsBackground = false;
  if (!n.background) return;
  // Back to none: the program draws every exposure from then on, and nothing old shows through
  // while the window grows.
  if (!n.gone) XSetWindowBackgroundPixmap(dpy, n.xid, None);
  XFreePixmap(dpy, n.background);
  n.background = 0;
}

void X11Backend::present(Hwnd h, const Rect& damage) {
  WindowCore& c = core();
  WindowRecord* root = nativeRoot(h);
  const WindowRecord* w = c.find(h);
  if (!root || !w) return;
  NativeWindow* n = nativeFor(root->self);
  if (!n) return;
  const Point at = c.clientOrigin(*w);
  const Point base = c.windowOrigin(*root);
  compose(*root, *n, Region(offsetRect(damage, at.x - base.x, at.y - base.y)));
}

// The window's tree changed (a child shown, hidden, moved or gone): its native window shows it anew.
void X11Backend::presentTree(Hwnd h) {
  WindowRecord* root = nativeRoot(h);
  if (!root) return;
  if (NativeWindow* n = nativeFor(root->self)) compose(*root, *n, Region(root->windowArea()));
}

void X11Backend::windowShown(Hwnd h, bool shown) {
  WindowCore& c = core();
  WindowRecord* w = c.find(h);
  if (!w) return;
  if (!wantsNative(*w)) {
    presentTree(w->isChild() ? w->parent : h);
    return;
  }
  NativeWindow* n = nativeFor(h);
  if (!n && !shown) return;
  if (!n) {
    createNative(*w);
    n = nativeFor(h);
    if (!n) return;
  } else if (shown) {
    setSizeHints(*w, *n);
  }
  if (n->gone) return;
  if (shown && !n->exposed && !n->keepsBackground) {
    // Shown for the first time: what it holds is there when it appears, and what is drawn into it
    // before it is exposed as well.
    n->keepsBackground = true;
    keepAsBackground(*n, Rect{0, 0, n->frame.width(), n->frame.height()});
  }
  if (shown) {
    XMapWindow(dpy, n->xid);
    if (n->overrideRedirect) XRaiseWindow(dpy, n->xid);
  } else {
    XUnmapWindow(dpy, n->xid);
    n->viewable = false;
    if (!n->hosted) {
      // A withdrawn window tells the window manager by a synthetic unmap.
      XEvent e{};
      e.xunmap.type = UnmapNotify;
      e.xunmap.event = rootWindow;
      e.xunmap.window = n->xid;
      XSendEvent(dpy, rootWindow, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
  }
  XFlush(dpy);
}

void X11Backend::windowGeometryChanged(Hwnd h) {
  if (h == applyingConfigure) return;
  WindowCore& c = core();
  WindowRecord* w = c.find(h);
  if (!w || w->foreign) return;
  NativeWindow* n = nativeFor(h);
  if (!n) {
    presentTree(w->isChild() ? w->parent : h);
    return;
  }
  if (n->gone) return;
  n->configureSerial = NextRequest(dpy);
  const Point at = n->inner ? innerPosition(*w) : Point{w->rect.left, w->rect.top};
  XMoveResizeWindow(dpy, n->xid, at.x, at.y, static_cast<unsigned>(std::max(w->rect.width(), 1)),
                    static_cast<unsigned>(std::max(w->rect.height(), 1)));
  if (n->frame.width() != w->rect.width() || n->frame.height() != w->rect.height()) {
    dropImage(*n);
    makeImage(*n);
    if (!(w->style & WS_THICKFRAME)) setSizeHints(*w, *n);
    if ((w = c.find(h)) == nullptr) return;
    compose(*w, *n, Region(w->windowArea()));
  }
}

void X11Backend::windowStateChanged(Hwnd h) {
  const WindowRecord* w = core().find(h);
  NativeWindow* n = nativeFor(h);
  if (!w || !n || n->gone || n->hosted || n->overrideRedirect) return;
  if (w->iconic) {
    XIconifyWindow(dpy, n->xid, screen);
  } else if (w->style & WS_VISIBLE) {
    XMapWindow(dpy, n->xid);
  }
  // The window manager hears of a maximized window; the core has placed it already.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = n->xid;
  e.xclient.message_type = atoms.netWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = w->zoomed ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(atoms.netWmStateMaxVert);
  e.xclient.data.l[2] = static_cast<long>(atoms.netWmStateMaxHorz);
  e.xclient.data.l[3] = 1;
  XSendEvent(dpy, rootWindow, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy);
}

void X11Backend::windowDestroyed(Hwnd h) {
  WindowCore& c = core();
  const WindowRecord* w = c.find(h);
  if (!w || w->foreign) return;  // the host's windows are the host's
  NativeWindow* n = nativeFor(h);
  if (!n) {
    if (w->isChild()) presentTree(w->parent);
    return;
  }
  dropImage(*n);
  dropBackground(*n);
  if (!n->gone) XDestroyWindow(dpy, n->xid);
  if (focusedXid == n->xid) focusedXid = 0;
  if (focusGrab == n->xid) focusGrab = 0;  // the server ended the grab with the window
  byXid.erase(n->xid);
  natives.erase(h.raw());
  XFlush(dpy);
}

void X11Backend::windowTitleChanged(Hwnd h) {
  const WindowRecord* w = core().find(h);
  NativeWindow* n = nativeFor(h);
  if (w && n) storeTitle(*w, *n);
}

void X11Backend::storeTitle(const WindowRecord& w, const NativeWindow& n) {
  if (n.gone || n.hosted) return;
  XChangeProperty(dpy, n.xid, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(w.title.data()), static_cast<int>(w.title.size()));
  XStoreName(dpy, n.xid, w.title.c_str());
}

// The window's region, and with a colour key only the pixels that are not the key: the X
// server shows what lies below through the rest.
void X11Backend::applyShape(const WindowRecord& w, NativeWindow& n) {
  int eventBase = 0, errorBase = 0;
  if (n.gone || !XShapeQueryExtension(dpy, &eventBase, &errorBase)) return;
  std::vector<XRectangle> rects;
  auto add = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rects.push_back(XRectangle{static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(right - left),
                               static_cast<unsigned short>(bottom - top)});
  };
  if (colourKeyed(w) && !n.frame.isEmpty()) {
    const uint32_t key = Surface::pixelOf(w.layeredKey) & 0xFFFFFF;
    for (int32_t y = 0; y < n.frame.height(); ++y) {
      const uint32_t* row = n.frame.row(y);
      for (int32_t x = 0; x < n.frame.width();) {
        if ((row[x] & 0xFFFFFF) == key || !w.inShape(Point{x, y})) {
          ++x;
          continue;
        }
        const int32_t start = x;
        while (x < n.frame.width() && (row[x] & 0xFFFFFF) != key && w.inShape(Point{x, y})) ++x;
        add(start, y, x, y + 1);
      }
    }
  } else if (w.shape) {
    for (const Rect& r : w.shape->rects()) add(r.left, r.top, r.right, r.bottom);
  } else {
    XShapeCombineMask(dpy, n.xid, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  XShapeCombineRectangles(dpy, n.xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

void X11Backend::windowShapeChanged(Hwnd h) {
  const WindowRecord* w = core().find(h);
  NativeWindow* n = nativeFor(h);
  if (!w || !n || n->gone) return;
  applyShape(*w, *n);
  if (n->hosted) return;
  if ((w->exStyle & WS_EX_LAYERED) && (w->layeredFlags & LWA_ALPHA) && w->layeredAlpha < 255) {
    const unsigned long opacity = static_cast<unsigned long>(w->layeredAlpha) * 0x01010101UL;
    XChangeProperty(dpy, n->xid, atoms.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&opacity), 1);
  } else {
    XDeleteProperty(dpy, n->xid, atoms.netWmWindowOpacity);
  }
}

bool X11Backend::layeredAvailable() { return XGetSelectionOwner(dpy, atoms.compositor) != None; }

// ---- input state -------------------------------------------------------------------------

void X11Backend::warpPointer(WindowCore& c, Point screen) {
  XWarpPointer(dpy, None, rootWindow, 0, 0, 0, 0, screen.x, screen.y);
  XFlush(dpy);
  c.rawMotion(screen, now());
}

Point X11Backend::pointerPosition(WindowCore& c) {
  Window rootOut = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(dpy, rootWindow, &rootOut, &child, &rx, &ry, &wx, &wy, &mask)) return c.cursorPos;
  return Point{rx, ry};
}

bool X11Backend::grabKeysFor(Window xid) {
  return XGrabKeyboard(dpy, xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

void X11Backend::releaseFocusGrab() {
  if (!focusGrab) return;
  focusGrab = 0;
  // An open popup menu's grab is the menu's to end.
  if (!keyboardGrabbed) XUngrabKeyboard(dpy, CurrentTime);
  XFlush(dpy);
  focusCheck = true;
}

void X11Backend::captureChanged(Hwnd h) {
  if (keyboardGrabbed) {
    XUngrabKeyboard(dpy, CurrentTime);
    keyboardGrabbed = false;
    focusCheck = true;
    // The popup with the focus keeps its keys.
    if (focusGrab && !grabKeysFor(focusGrab)) focusGrab = 0;
  }
  if (!h) {
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
    return;
  }
  WindowRecord* root = nativeRoot(h);
  NativeWindow* n = root ? nativeFor(root->self) : nullptr;
  if (!n || n->gone || !n->viewable) return;
  XGrabPointer(dpy, n->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
               None, None, CurrentTime);
  // An open popup menu is override-redirect and never has the focus: its keys come by a grab.
  if (root->cls && root->cls->windowClass.name == kPopupMenuClass) keyboardGrabbed = grabKeysFor(n->xid);
  XFlush(dpy);
}

void X11Backend::cursorChanged(Hcursor cursor) {
  Cursor& shown = cursors[cursor.raw()];
  CursorImage image;
  if (!shown && getCursorImage(cursor, image)) shown = pixmapCursor(dpy, rootWindow, image);
  if (!shown) {
    const uint32_t id = static_cast<uint32_t>(cursor.raw());
    shown = XcursorLibraryLoadCursor(dpy, cursorName(id));
    if (!shown) shown = XCreateFontCursor(dpy, fontCursorOf(id));
  }
  if (shown == shownCursor) return;
  shownCursor = shown;
  for (auto& [raw, n] : natives) {
    if (!n.gone) XDefineCursor(dpy, n.xid, shown);
  }
}

void X11Backend::focusChanged(Hwnd h) {
  WindowRecord* root = h ? nativeRoot(h) : nullptr;
  NativeWindow* n = root ? nativeFor(root->self) : nullptr;
  if (focusGrab && (!n || n->gone || n->xid != focusGrab)) releaseFocusGrab();
  if (!n || n->gone || n->xid == focusedXid || n->xid == focusGrab) return;
  if (!n->viewable) {
    n->focusPending = true;
    return;
  }
  if (n->overrideRedirect) {
    // A popup list or slider of ours hears Escape and its keys even while the host's window
    // has the display's focus.
    if (grabKeysFor(n->xid)) focusGrab = n->xid;
    XFlush(dpy);
    return;
  }
  XSetInputFocus(dpy, n->xid, RevertToParent, CurrentTime);
  focusedXid = n->xid;
  XFlush(dpy);
}

// ---- monitors and the host's windows -----------------------------------------------------

std::vector<MonitorInfo> X11Backend::monitors() {
  if (monitorCache) return *monitorCache;
  std::vector<MonitorInfo> out;
  int count = 0;
  if (randrEvent >= 0) {
    if (XRRMonitorInfo* info = XRRGetMonitors(dpy, rootWindow, True, &count)) {
      for (int i = 0; i < count; ++i) {
        const Rect r{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
        out.push_back(MonitorInfo{r, r, info[i].primary ? static_cast<uint32_t>(MONITORINFOF_PRIMARY) : 0u});
      }
      XRRFreeMonitors(info);
    }
  }
  if (out.empty()) {
    const Rect all{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
    out.push_back(MonitorInfo{all, all, MONITORINFOF_PRIMARY});
  }
  // The primary monitor first, as the layer's callers take the first for the main screen.
  std::stable_partition(out.begin(), out.end(), [](const MonitorInfo& m) { return (m.dwFlags & MONITORINFOF_PRIMARY) != 0; });
  if (!(out.front().dwFlags & MONITORINFOF_PRIMARY)) out.front().dwFlags |= MONITORINFOF_PRIMARY;
  // The window manager's work area (one for the desktop) cuts each monitor.
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, rootWindow, atoms.netWorkarea, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success && data) {
    if (format == 32 && items >= 4) {
      const long* v = reinterpret_cast<const long*>(data);
      const Rect work{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[0] + v[2]),
                      static_cast<int32_t>(v[1] + v[3])};
      for (MonitorInfo& m : out) {
        const Rect cut = intersectRects(m.rcMonitor, work);
        if (cut.width() > 0 && cut.height() > 0) m.rcWork = cut;
      }
    }
    XFree(data);
  }
  monitorCache = out;
  return out;
}

namespace {
// Asks X about a host's window that may be gone meanwhile: its errors are no fault of ours.
template <typename Ask>
bool askQuietly(Display* dpy, Ask ask) {
  const size_t before = gPendingErrors.size();
  const bool got = ask();
  XSync(dpy, False);
  if (gPendingErrors.size() == before) return got;
  gPendingErrors.resize(before);
  return false;
}
}  // namespace

bool X11Backend::foreignWindowRect(uintptr_t nativeId, Rect& rect) {
  XWindowAttributes a{};
  if (!askQuietly(dpy, [&] { return XGetWindowAttributes(dpy, static_cast<Window>(nativeId), &a) != 0; })) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, static_cast<Window>(nativeId), rootWindow, 0, 0, &x, &y, &child);
  rect = Rect{x, y, x + a.width, y + a.height};
  return true;
}

uintptr_t X11Backend::foreignParentId(uintptr_t nativeId) {
  Window rootOut = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  const auto xid = static_cast<Window>(nativeId);
  if (!askQuietly(dpy, [&] { return XQueryTree(dpy, xid, &rootOut, &parent, &children, &count) != 0; })) return 0;
  if (children) XFree(children);
  if (parent == 0 || parent == rootOut) return 0;
  // A window the window manager manages is the host's top-level window, whatever frame holds it.
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool managed = askQuietly(dpy, [&] {
    return XGetWindowProperty(dpy, xid, atoms.wmState, 0, 2, False, AnyPropertyType, &type, &format, &items, &after,
                              &data) == Success;
  }) && type != None;
  if (data) XFree(data);
  return managed ? 0 : parent;
}

std::vector<uintptr_t> X11Backend::foreignChildIds(uintptr_t nativeId) {
  Window rootOut = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<uintptr_t> ids;
  if (!askQuietly(dpy, [&] {
        return XQueryTree(dpy, static_cast<Window>(nativeId), &rootOut, &parent, &children, &count) != 0;
      }))
    return ids;
  // X lists children bottom first; the layer's lists are front first.
  for (unsigned int i = count; i > 0; --i) ids.push_back(children[i - 1]);
  if (children) XFree(children);
  return ids;
}

std::string X11Backend::foreignClassName(uintptr_t nativeId) {
  XClassHint hint{nullptr, nullptr};
  std::string name;
  if (askQuietly(dpy, [&] { return XGetClassHint(dpy, static_cast<Window>(nativeId), &hint) != 0; }))
    name = hint.res_class && *hint.res_class ? hint.res_class : hint.res_name ? hint.res_name : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return name;
}

bool X11Backend::resizeForeignWindow(uintptr_t nativeId, int32_t width, int32_t height) {
  return askQuietly(dpy, [&] {
    XResizeWindow(dpy, static_cast<Window>(nativeId), static_cast<unsigned>(std::max(width, 1)),
                  static_cast<unsigned>(std::max(height, 1)));
    return true;
  });
}

// ---- events ------------------------------------------------------------------------------

void X11Backend::handle(WindowCore& c, XEvent& e) {
  if (randrEvent >= 0 && e.type == randrEvent + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&e);
    monitorCache.reset();
    return;
  }
  switch (e.type) {
    case Expose: {
      NativeWindow* n = nativeOf(e.xexpose.window);
      if (n && !n->exposed) {
        n->exposed = true;
        dropBackground(*n);
      }
      if (n) putImage(*n, Rect{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
      return;
    }
    case MotionNotify: {
      // Only the latest of a run of motions matters.
      while (XCheckTypedWindowEvent(dpy, e.xmotion.window, MotionNotify, &e)) {
      }
      lastTime = e.xmotion.time;
      followModifiers(c, e.xmotion.state);
      c.rawMotion(Point{e.xmotion.x_root, e.xmotion.y_root}, now());
      return;
    }
    case ButtonPress:
    case ButtonRelease: {
      lastTime = e.xbutton.time;
      followModifiers(c, e.xbutton.state);
      const Point at{e.xbutton.x_root, e.xbutton.y_root};
      const bool down = e.type == ButtonPress;
      if (NativeWindow* n = nativeOf(e.xbutton.window); n && n->hosted && !n->inner) {
        // The host may have moved its window without telling us: the event tells where ours is.
        if (WindowRecord* w = c.find(n->hwnd)) {
          if (WindowRecord* host = c.find(w->parent)) {
            const Point origin{e.xbutton.x_root - e.xbutton.x - w->rect.left, e.xbutton.y_root - e.xbutton.y - w->rect.top};
            host->rect = offsetRect(host->rect, origin.x - host->rect.left, origin.y - host->rect.top);
          }
        }
      }
      switch (e.xbutton.button) {
        case Button1: c.rawButton(at, 0, down, now()); break;
        case Button2: c.rawButton(at, 2, down, now()); break;
        case Button3: c.rawButton(at, 1, down, now()); break;
        case Button4:
          if (down) c.rawWheel(at, 120, now());
          break;
        case Button5:
          if (down) c.rawWheel(at, -120, now());
          break;
        default: break;
      }
      return;
    }
    case KeyPress:
    case KeyRelease:
      lastTime = e.xkey.time;
      handleKey(c, e.xkey, e.type == KeyPress);
      return;
    case FocusIn: {
      if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab || e.xfocus.detail == NotifyPointer) return;
      NativeWindow* n = nativeOf(e.xfocus.window);
      if (!n) return;
      if (n->inner && (e.xfocus.detail == NotifyVirtual || e.xfocus.detail == NotifyNonlinearVirtual)) {
        focusMovedInside(c, *n);
        return;
      }
      focusedXid = n->xid;
      // Keys pressed or released while another window had the focus never reached us.
      followModifiers(c);
      const WindowRecord* w = c.find(n->hwnd);
      if (w && !n->hosted && c.active != n->hwnd && !(w->style & WS_DISABLED)) c.activate(n->hwnd, WA_ACTIVE, Hwnd());
      return;
    }
    case FocusOut:
      if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) return;
      if (e.xfocus.detail == NotifyInferior) {
        if (NativeWindow* n = nativeOf(e.xfocus.window); n && n->inner) focusMovedInside(c, *n);
        return;
      }
      if (nativeOf(e.xfocus.window)) {
        if (focusedXid == e.xfocus.window) focusedXid = 0;
        focusCheck = true;
      }
      return;
    case LeaveNotify: handleLeave(c, e.xcrossing); return;
    case MappingNotify:
      XRefreshKeyboardMapping(&e.xmapping);
      readModifierMasks();
      return;
    case MapNotify:
      if (NativeWindow* n = nativeOf(e.xmap.window)) {
        n->viewable = true;
        const Hwnd h = n->hwnd;
        if (n->focusPending) {
          n->focusPending = false;
          focusChanged(h);
        }
        // The capture came before the window could be grabbed for (a popup menu's does).
        if (c.capture && c.root(c.capture) == h) captureChanged(c.capture);
        // The window manager restored a window it had minimized.
        if (const WindowRecord* w = c.find(h); w && w->iconic) showWindow(h, SW_RESTORE);
      }
      return;
    case UnmapNotify:
      if (NativeWindow* n = nativeOf(e.xunmap.window)) {
        n->viewable = false;
        if (focusGrab == n->xid) focusGrab = 0;  // the server ended its grab
        const WindowRecord* w = c.find(n->hwnd);
        if (w && !n->hosted && !n->overrideRedirect && (w->style & WS_VISIBLE) && !w->iconic && isIconicState(n->xid)) {
          showWindow(n->hwnd, SW_SHOWMINNOACTIVE);
        }
      }
      return;
    case ConfigureNotify: handleConfigure(c, e.xconfigure); return;
    case DestroyNotify: handleDestroy(c, e.xdestroywindow.window); return;
    case ClientMessage: handleClientMessage(c, e.xclient); return;
    case SelectionRequest: serveSelection(e.xselectionrequest); return;
    case SelectionClear:
      if (e.xselectionclear.selection == atoms.clipboard && e.xselectionclear.window == selectionWindow) clipboardOwned = false;
      return;
    case PropertyNotify:
      if (e.xproperty.window == rootWindow) {
        if (e.xproperty.atom == atoms.netWorkarea) monitorCache.reset();
        return;
      }
      if (e.xproperty.state == PropertyDelete) continueIncr(e.xproperty);
      return;
    default: return;
  }
}

void X11Backend::handleKey(WindowCore& c, XKeyEvent& e, bool down) {
  const KeyCode code = static_cast<KeyCode>(e.keycode);
  KeySym sym = xkb ? XkbKeycodeToKeysym(dpy, code, 0, 0) : XLookupKeysym(&e, 0);
  if (isKeypadSymbol(sym) && numLockMask && (e.state & numLockMask)) {
    // With Num Lock the pad gives its digits.
    const KeySym shifted = xkb ? XkbKeycodeToKeysym(dpy, code, 0, 1) : XLookupKeysym(&e, 1);
    if (isKeypadSymbol(shifted)) sym = shifted;
  }
  if (const std::optional<KeyOfSymbol> key = keyOfSymbol(sym)) {
    c.rawKey(key->vk, key->extended, code, down, now());
    return;
  }
  // A key of another layout without a virtual key: its Latin-1 character as a packet.
  KeySym typed = 0;
  char text[8];
  if (XLookupString(&e, text, sizeof text, &typed, nullptr) == 1) {
    const auto ch = static_cast<unsigned char>(text[0]);
    if (ch >= 0x20) c.rawKey(VK_PACKET, false, ch, down, now());
  } else if (typed >= 0xA0 && typed <= 0xFF) {
    c.rawKey(VK_PACKET, false, static_cast<uint32_t>(typed), down, now());
  }
}

void X11Backend::readModifierMasks() {
  if (!xkb) return;
  numLockMask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
  const unsigned int alt = XkbKeysymToModifiers(dpy, XK_Alt_L) | XkbKeysymToModifiers(dpy, XK_Alt_R);
  altMask = alt ? alt : Mod1Mask;
  const unsigned int super = XkbKeysymToModifiers(dpy, XK_Super_L) | XkbKeysymToModifiers(dpy, XK_Super_R);
  // A keymap that puts Super on Alt's modifier would make every Alt a Meta too.
  metaMask = super && !(super & altMask) ? super : Mod4Mask;
}

void X11Backend::followModifiers(WindowCore& c, unsigned int state) {
  c.rawModifiers((state & ShiftMask) != 0, (state & ControlMask) != 0, (state & altMask) != 0, (state & metaMask) != 0);
}

void X11Backend::followModifiers(WindowCore& c) {
  Window rootOut = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (XQueryPointer(dpy, rootWindow, &rootOut, &child, &rx, &ry, &wx, &wy, &mask)) followModifiers(c, mask);
}

// Whether the window manager keeps the window minimized (ICCCM WM_STATE).
bool X11Backend::isIconicState(Window xid) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(dpy, xid, atoms.wmState, 0, 2, False, atoms.wmState, &type, &format, &items, &after, &data) == Success &&
      data) {
    iconic = format == 32 && items >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
    XFree(data);
  }
  return iconic;
}

void X11Backend::handleConfigure(WindowCore& c, XConfigureEvent& e) {
  NativeWindow* n = nativeOf(e.window);
  if (!n) {
    // A host's window moved or was resized: its record follows (we never move it).
    Hwnd host;
    c.windows.forEach([&](Hwnd h, const WindowRecord& w) {
      if (w.foreign && w.nativeId == e.window) host = h;
    });
    WindowRecord* w = c.find(host);
    Rect r;
    if (w && foreignWindowRect(e.window, r)) {
      w->rect = r;
      w->sizeSurfaces();
    }
    return;
  }
  // Requests of ours still on the way make older answers stale.
  if (e.serial < n->configureSerial || n->gone) return;
  WindowRecord* w = c.find(n->hwnd);
  if (!w) return;
  Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
  if (!n->hosted && !e.send_event && e.event == e.window) {
    // Inside a window manager's frame: the position on the screen is the frame's offset too.
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, n->xid, rootWindow, 0, 0, &x, &y, &child);
    r = Rect{x, y, x + e.width, y + e.height};
  }
  if (r == w->rect) return;
  const Hwnd outer = std::exchange(applyingConfigure, w->self);
  c.moveTo(*w, r, true);
  applyingConfigure = outer;
  if ((n = nativeOf(e.window)) == nullptr) return;
  if (n->frame.width() != e.width || n->frame.height() != e.height) {
    dropImage(*n);
    makeImage(*n);
    if ((w = c.find(n->hwnd)) != nullptr) compose(*w, *n, Region(w->windowArea()));
  }
}

void X11Backend::handleDestroy(WindowCore& c, Window xid) {
  if (NativeWindow* n = nativeOf(xid)) {
    if (n->gone) return;
    n->gone = true;
    goneXids.insert(xid);
    c.destroy(n->hwnd);
    return;
  }
  Hwnd host;
  c.windows.forEach([&](Hwnd h, const WindowRecord& w) {
    if (w.foreign && w.nativeId == xid) host = h;
  });
  if (!host) return;
  // X destroyed our children with the host's window: nothing of theirs may be asked of X again.
  for (auto& [raw, n] : natives) {
    const WindowRecord* w = c.find(n.hwnd);
    if (w && n.hosted && w->parent == host) {
      n.gone = true;
      goneXids.insert(n.xid);
    }
  }
  c.destroy(host);
}

void X11Backend::focusMovedInside(WindowCore& c, NativeWindow& n) {
  // Another client's window inside ours took the focus, as it does when it is clicked: the window
  // hears of it as of a press on a child window.
  const Hwnd h = n.hwnd;
  if (c.find(h)) c.send(h, WM_PARENTNOTIFY, WM_LBUTTONDOWN, 0);
}

void X11Backend::handleFocusOut(WindowCore& c) {
  // While a popup of ours holds the keyboard the keys come to us wherever the focus went; the
  // check comes again when the grab ends.
  if (focusGrab || keyboardGrabbed) return;
  focusCheck = false;
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focused, &revert);
  if (nativeOf(focused)) return;
  for (auto& [raw, n] : natives) {
    if (n.hosted && !n.inner && c.focus && c.isAncestorOrSelf(n.hwnd, c.focus)) {
      // The host took the keys back.
      c.setFocusTo(Hwnd());
      return;
    }
  }
  if (c.active) c.deactivateApplication();
}

// The host's shortcuts keep working: once the pointer leaves our editor, the keys go back to the
// host's window, unless one of our text fields is being edited or a drag is on.
void X11Backend::handleLeave(WindowCore& c, XCrossingEvent& e) {
  NativeWindow* n = nativeOf(e.window);
  if (!n || !n->hosted || n->inner || n->gone || e.mode != NotifyNormal || e.detail == NotifyInferior) return;
  if ((e.state & (Button1Mask | Button2Mask | Button3Mask)) || c.capture || focusedXid != n->xid) return;
  const std::string focusClass = getClassName(c.focus);
  std::string lower(focusClass.size(), ' ');
  std::transform(focusClass.begin(), focusClass.end(), lower.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (lower.find("edit") != std::string::npos) return;
  const WindowRecord* w = c.find(n->hwnd);
  const WindowRecord* host = w ? c.find(w->parent) : nullptr;
  if (!host) return;
  XSetInputFocus(dpy, hostTopLevel(static_cast<Window>(host->nativeId)), RevertToParent, CurrentTime);
  focusedXid = 0;
  XFlush(dpy);
}

void X11Backend::handleClientMessage(WindowCore& c, XClientMessageEvent& e) {
  if (e.message_type == atoms.wmProtocols && e.format == 32) {
    const Atom protocol = static_cast<Atom>(e.data.l[0]);
    if (protocol == atoms.wmDeleteWindow) {
      if (NativeWindow* n = nativeOf(e.window)) c.post(n->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, now());
    } else if (protocol == atoms.netWmPing) {
      XEvent reply{};
      reply.xclient = e;
      reply.xclient.window = rootWindow;
      XSendEvent(dpy, rootWindow, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
    return;
  }
  if (e.message_type == atoms.xdndEnter) dndEnter(e);
  else if (e.message_type == atoms.xdndPosition) dndPosition(e);
  else if (e.message_type == atoms.xdndLeave) dnd = DndState{};
  else if (e.message_type == atoms.xdndDrop) dndDrop(c, e);
}

// ---- what tests ask ----------------------------------------------------------------------

namespace {
X11Backend* running() {
  WindowCore* c = ownerCore();
  return c ? dynamic_cast<X11Backend*>(&c->backend()) : nullptr;
}
}  // namespace

bool isActive() { return running() != nullptr; }

uintptr_t nativeWindowOf(Hwnd hwnd) { return running() ? running()->nativeOf(hwnd) : 0; }

uint32_t errorCount() {
  if (X11Backend* b = running()) b->settleErrors();
  return gOurErrors;
}

void disableSharedMemory() {
  if (X11Backend* b = running()) b->disableSharedMemory();
}

void sync() {
  if (X11Backend* b = running()) XSync(b->display(), False);
}

_XDisplay* connection() { return running() ? running()->display() : nullptr; }

bool captureWindow(uintptr_t nativeId, Surface& out) {
  X11Backend* b = running();
  if (!b || !nativeId) return false;
  Display* d = b->display();
  const auto xid = static_cast<Window>(nativeId);
  XWindowAttributes a{};
  if (!askQuietly(d, [&] { return XGetWindowAttributes(d, xid, &a) != 0; }) || a.map_state != IsViewable) return false;
  XImage* image = nullptr;
  askQuietly(d, [&] {
    image = XGetImage(d, xid, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    return image != nullptr;
  });
  if (!image) return false;
  out = Surface(a.width, a.height);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) out.setValue(x, y, out.encode(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu));
  XDestroyImage(image);
  return true;
}

}  // namespace x11

}  // namespace plat::ui
