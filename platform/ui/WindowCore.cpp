// The window core's windows: start and end of the layer, classes, creation and destruction,
// the window tree and z-order, geometry, showing, enabling and window data.
#include "platform/ui/WindowCore.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlSupport.h"

namespace plat::ui {

namespace {

// The one core of the process, owned through this raw pointer from init to shutdown. The release
// store in init pairs with the acquire loads, so a thread that sees the pointer also sees a fully
// built core.
std::atomic<WindowCore*> gCore{nullptr};

// Compares names without regard to case. The sizes are compared first because string views need
// not end in a zero, and strncasecmp must not read past either of them.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The procedure of windows that have no behaviour of their own: everything gets the default
// answer.
intptr_t inertProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) { return defWindowProc(h, msg, w, l); }

// Removes the handle wherever it stands and does nothing when it is absent, so callers need not
// check membership.
void eraseHandle(std::vector<Hwnd>& list, Hwnd h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

}  // namespace

// The gate behind the thread rule: the public calls here start with it, and on a foreign thread or
// without a layer they get null and fail before touching any state. ownerThread is atomic because
// adoptOwnerThread can change it while another thread is asking.
WindowCore* ownerCore() {
  WindowCore* core = gCore.load(std::memory_order_acquire);
  if (!core || !pthread_equal(core->ownerThread.load(std::memory_order_acquire), pthread_self())) return nullptr;
  return core;
}

#ifndef VARNIX_HAVE_X11
// Stands in when X11 support is not built. init treats the null like a display that does not open.
std::unique_ptr<Backend> makeX11Backend() { return nullptr; }
#endif

// Gives the core to any thread without the owner check. Apart from its atomic members, what it
// points to belongs to the owner thread.
WindowCore* anyCore() { return gCore.load(std::memory_order_acquire); }

// Takes over both the back end and the descriptor. The classes are pushed straight into the list
// because registerClass would fail here: init stores the core only after this constructor returns,
// so ownerCore() still finds none.
WindowCore::WindowCore(std::unique_ptr<Backend> backend, int fd) : ownerThread(pthread_self()), back(std::move(backend)), wakeFd(fd) {
  cursor = Hcursor::fromRaw(IDC_ARROW);
  // The host's windows and the inert client window of the frame.
  classes.push_back(ClassRecord{WindowClass{"ForeignWindow", &inertProc, 0, {}, {}, 0}, 0});
  // Neither class has a cursor or a background, so defWindowProc erases nothing for their windows
  // and leaves the cursor as it is.
  classes.push_back(ClassRecord{WindowClass{"MDIClient", &inertProc, 0, {}, {}, 0}, 0});
  registerControlClasses(*this);
}

WindowCore::~WindowCore() {
  if (wakeFd >= 0) close(wakeFd);
}

// Settles the back end first, then either compares it with a running layer or builds a new one.
// Nothing is published until both the back end and the wake descriptor exist, so a failed start
// leaves no core behind.
bool init(BackendKind kind) {
  // Unless VARNIX_UI names one, a program with a display shows its windows on it.
  bool fallBack = false;
  // VARNIX_UI wins when it is set and not empty; any value other than "x11" means headless. Only
  // the choice made from DISPLAY sets fallBack, so a back end that was asked for by name is never
  // replaced by another.
  if (kind == BackendKind::Automatic) {
    const char* chosen = std::getenv("VARNIX_UI");
    const char* display = std::getenv("DISPLAY");
    if (chosen && *chosen) {
      kind = std::strcmp(chosen, "x11") == 0 ? BackendKind::X11 : BackendKind::Headless;
    } else {
      kind = display && *display ? BackendKind::X11 : BackendKind::Headless;
      fallBack = true;
    }
  }
  // A second init builds nothing. A caller that left the choice open accepts whichever back end
  // runs, since the first start may itself have fallen back to headless; one that named a back end
  // gets true only if that one is running.
  if (WindowCore* running = gCore.load(std::memory_order_acquire)) {
    const bool sameThread = pthread_equal(running->ownerThread.load(std::memory_order_acquire), pthread_self()) != 0;
    return sameThread && (fallBack || running->back->kind() == kind);
  }
  std::unique_ptr<Backend> backend = kind == BackendKind::X11 ? makeX11Backend() : makeHeadlessBackend();
  // A display that does not open leaves a program that chose none without windows, not dead.
  if (!backend && fallBack) backend = makeHeadlessBackend();
  if (!backend) return false;
  // Non-blocking, so reading it while nothing has been signalled returns at once, and closed on
  // exec so that child programs do not inherit it. If it cannot be made, the back end is freed by
  // its unique_ptr on return.
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return false;
  // The core is published before the clipboard service starts, and shutdown stops that service
  // before it withdraws the core, so both calls run while ownerCore() still answers.
  gCore.store(new WindowCore(std::move(backend), fd), std::memory_order_release);
  serveTextClipboard(true);
  return true;
}

void shutdown() {
  // On the layer's own thread, or on any once no loop of the layer runs: a host that showed the
  // editor from a thread of its own ends the library from another one.
  if (!ownerCore() && !adoptOwnerThread()) return;
  // Asked again because adoptOwnerThread may just have made this thread the owner.
  WindowCore* core = ownerCore();
  if (!core) return;
  serveTextClipboard(false);
  // The pointer is cleared before the delete, so calls made while the core is being torn down
  // already find no layer. The windows hear no WM_DESTROY on this path.
  gCore.store(nullptr, std::memory_order_release);
  delete core;
}

bool isInitialized() { return ownerCore() != nullptr; }

// Changes only the stored thread; windows, timers and messages stay where they are in the core.
// From the store on, ownerCore() turns the old thread away.
bool adoptOwnerThread() {
  WindowCore* core = gCore.load(std::memory_order_acquire);
  if (!core) return false;
  if (pthread_equal(core->ownerThread.load(std::memory_order_acquire), pthread_self())) return true;
  // Only a layer at rest moves: no message loop of the old thread runs.
  if (!core->loopNames.empty()) return false;
  core->ownerThread.store(pthread_self(), std::memory_order_release);
  return true;
}

// A thread that does not own the layer also gets Automatic, just as if nothing were running.
BackendKind runningBackend() {
  const WindowCore* core = ownerCore();
  return core ? core->back->kind() : BackendKind::Automatic;
}

// ---- classes ---------------------------------------------------------------------------

ClassRecord* WindowCore::findClass(std::string_view name) {
  // The instance takes no part, so a name can be registered only once whatever instance it
  // carries, and "Button" finds "BUTTON".
  for (ClassRecord& c : classes) {
    if (sameName(c.windowClass.name, name)) return &c;
  }
  return nullptr;
}

bool registerClass(const WindowClass& windowClass) {
  WindowCore* core = ownerCore();
  // Refuses an empty name, a missing procedure and a name already taken; the existing class is
  // left unchanged.
  if (!core || windowClass.name.empty() || !windowClass.proc || core->findClass(windowClass.name)) return false;
  core->classes.push_back(ClassRecord{windowClass, 0});
  return true;
}

bool unregisterClass(std::string_view name, uintptr_t instance) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  for (auto it = core->classes.begin(); it != core->classes.end(); ++it) {
    // Unlike the lookup by name, removal also needs the instance the class was registered with, so
    // one module cannot remove another's class by name alone.
    if (!sameName(it->windowClass.name, name) || it->windowClass.instance != instance) continue;
    // Windows point directly at their class record, so the record has to outlive them. liveWindows
    // goes up in createWindowEx and createForeign and down at the end of destroy.
    if (it->liveWindows != 0) return false;
    core->classes.erase(it);
    return true;
  }
  return false;
}

// ---- the tree --------------------------------------------------------------------------

Hwnd WindowCore::root(Hwnd h) const {
  // Climbs parents, not owners: a dialog owned by a main window is its own root. A handle that
  // names no window gives null, and a chain whose parent is gone ends at the last window found.
  const WindowRecord* w = find(h);
  while (w && w->isChild()) {
    const WindowRecord* up = find(w->parent);
    if (!up) break;
    h = w->parent;
    w = up;
  }
  return w ? h : Hwnd();
}

// Starts at h itself, so a window counts as its own ancestor. Ownership does not count: a popup is
// not below its owner here.
bool WindowCore::isAncestorOrSelf(Hwnd ancestor, Hwnd h) const {
  for (const WindowRecord* w = find(h); w; w = w->isChild() ? find(w->parent) : nullptr) {
    if (h == ancestor) return true;
    h = w->parent;
  }
  return false;
}

// A child's rectangle counts from its parent's client area, so each level adds the parent's
// position and its client offset. A child at (10, 20) in a top-level window at (100, 50) whose
// client offset is (0, 19) begins at (110, 89) on the screen.
Point WindowCore::windowOrigin(const WindowRecord& w) const {
  Point p{w.rect.left, w.rect.top};
  for (const WindowRecord* up = w.isChild() ? find(w.parent) : nullptr; up;
       up = up->isChild() ? find(up->parent) : nullptr) {
    p.x += up->rect.left + up->clientOffset().x;
    p.y += up->rect.top + up->clientOffset().y;
  }
  return p;
}

// Differs from windowOrigin only by the window's own non-client band; without a band both are the
// same point.
Point WindowCore::clientOrigin(const WindowRecord& w) const {
  const Point p = windowOrigin(w);
  return Point{p.x + w.clientOffset().x, p.y + w.clientOffset().y};
}

// Asks the window how much of its rectangle it keeps for a band such as a menu bar. Answers
// whether the band changed and sends no WM_SIZE itself; its callers see to that.
bool WindowCore::recalcClientInset(Hwnd h) {
  WindowRecord* w = find(h);
  if (!w || w->foreign) return false;
  // The rectangle starts as the whole window in its own coordinates and the procedure shrinks it.
  // For a 200 by 100 window that sets top to 19, the inset becomes (0, 19, 0, 0): four widths of
  // band, not the corners of a rectangle.
  Rect proposed{0, 0, w->rect.width(), w->rect.height()};
  send(h, WM_NCCALCSIZE, 0, reinterpret_cast<intptr_t>(&proposed));
  // The procedure may have destroyed the window, so the record is looked up again before it is
  // written.
  w = find(h);
  if (!w) return false;
  const Rect inset{std::max(proposed.left, 0), std::max(proposed.top, 0),
                   std::max(w->rect.width() - proposed.right, 0), std::max(w->rect.height() - proposed.bottom, 0)};
  const bool changed = !(inset == w->clientInset);
  // A new band moves the client area, so the surfaces are sized anew and the whole client area is
  // marked for erasing and painting.
  if (changed) {
    w->clientInset = inset;
    w->sizeSurfaces();
    w->update.add(w->clientRect());
    w->erasePending = true;
  }
  // The band is drawn again even when its size stayed the same, since the window around it may
  // have been resized.
  if (w->hasClientInset()) send(h, WM_NCPAINT, 1, 0);
  return changed;
}

Rect WindowCore::screenRect(const WindowRecord& w) const {
  const Point o = windowOrigin(w);
  return Rect{o.x, o.y, o.x + w.rect.width(), o.y + w.rect.height()};
}

// One hidden ancestor hides everything below it. Owners are not asked, so a popup can be visible
// while its owner is not.
bool WindowCore::visibleChain(const WindowRecord& w) const {
  for (const WindowRecord* at = &w; at; at = at->isChild() ? find(at->parent) : nullptr) {
    if (!(at->style & WS_VISIBLE)) return false;
  }
  return true;
}

// Walks the top-level windows front to back; the first that takes the point decides, and whatever
// lies behind it is not considered. The result is the deepest child there, or null when no window
// takes the point.
Hwnd WindowCore::hitTest(Point screen, bool* disabledTop) const {
  if (disabledTop) *disabledTop = false;
  for (Hwnd top : topLevels) {
    const WindowRecord* w = find(top);
    if (!w || !(w->style & WS_VISIBLE) || w->iconic || !screenRect(*w).contains(screen)) continue;
    // A click-through window (a tooltip) lets the pointer reach what lies below.
    if (w->exStyle & WS_EX_TRANSPARENT) continue;
    // The shape is tested in the window's own coordinates, so the screen position is taken off
    // first. A point inside the rectangle but outside the shape falls through to the windows
    // behind.
    if (!w->inShape(Point{screen.x - screenRect(*w).left, screen.y - screenRect(*w).top})) continue;
    // A disabled top-level window still covers what lies behind it: it is returned without
    // descending, and disabledTop tells the caller that it takes no input.
    if (w->style & WS_DISABLED) {
      if (disabledTop) *disabledTop = true;
      return top;
    }
    Hwnd at = top;
    // Goes down one level per round: the first child in z-order that takes the point becomes the
    // new `at`, and the search starts again among its children. Hidden and disabled children are
    // passed over, so a click on a disabled button lands on its parent.
    for (bool descended = true; descended;) {
      descended = false;
      for (Hwnd child : find(at)->children) {
        const WindowRecord* c = find(child);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED) || !screenRect(*c).contains(screen)) continue;
        if (!c->inShape(Point{screen.x - screenRect(*c).left, screen.y - screenRect(*c).top})) continue;
        at = child;
        descended = true;
        break;
      }
    }
    return at;
  }
  return Hwnd();
}

// Both lists are kept front first, so bringing a child up means moving it to the start of its
// parent's list. The stacking changes only in the records; no message is sent, so callers may keep
// their record pointers.
void WindowCore::bringToTop(Hwnd h) {
  WindowRecord* w = find(h);
  if (!w) return;
  if (w->isChild()) {
    if (WindowRecord* parent = find(w->parent)) {
      eraseHandle(parent->children, h);
      parent->children.insert(parent->children.begin(), h);
    }
    return;
  }
  // Topmost windows stay in their band above the others; owned windows stay above owners.
  eraseHandle(topLevels, h);
  auto at = topLevels.begin();
  // An ordinary window goes in behind the leading topmost ones: with [tip, p, q] and tip topmost,
  // raising q gives [tip, q, p]. A topmost window goes to the very front.
  if (!(w->exStyle & WS_EX_TOPMOST)) {
    while (at != topLevels.end()) {
      const WindowRecord* other = find(*at);
      if (!other || !(other->exStyle & WS_EX_TOPMOST)) break;
      ++at;
    }
  }
  topLevels.insert(at, h);
  // The owned windows are collected first because each recursive call rearranges topLevels.
  std::vector<Hwnd> owned;
  for (Hwnd other : topLevels) {
    const WindowRecord* o = find(other);
    if (o && o->owner == h) owned.push_back(other);
  }
  // Raised back to front, so they keep their order among themselves: owned windows [a, b] have b
  // raised first and then a, and a ends in front again.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) bringToTop(*it);
}

std::string WindowCore::describe(Hwnd h) const {
  const WindowRecord* w = find(h);
  if (!w) return "no window";
  char raw[32];
  std::snprintf(raw, sizeof raw, "%#llx", static_cast<unsigned long long>(h.raw()));
  return "\"" + w->title + "\" of class \"" + w->cls->windowClass.name + "\" (" + raw + ")";
}

// ---- creation and destruction ----------------------------------------------------------

Hwnd createWindowEx(uint32_t exStyle, std::string_view className, std::string_view title, uint32_t style,
                    int32_t x, int32_t y, int32_t width, int32_t height, Hwnd parentOrOwner, uintptr_t id,
                    uintptr_t instance, void* createParam) {
  WindowCore* core = ownerCore();
  if (!core) return Hwnd();
  ClassRecord* cls = core->findClass(className);
  if (!cls) return Hwnd();
  // WS_CHILD decides how the parent argument is read. A child needs a living parent; for any other
  // window an unknown handle simply means no owner.
  const bool child = (style & WS_CHILD) != 0;
  if (child && !core->find(parentOrOwner)) return Hwnd();
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  const Hwnd h = core->windows.add();
  WindowRecord& w = *core->find(h);
  w.self = h;
  w.cls = cls;
  w.title = std::string(title);
  w.proc = cls->windowClass.proc;
  // Created hidden even when WS_VISIBLE was asked for, so the creation messages arrive first and
  // showWindow at the end makes the real change from hidden to visible.
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle;
  w.id = id;
  w.instance = instance ? instance : cls->windowClass.instance;
  if (child) {
    w.parent = parentOrOwner;
    core->find(parentOrOwner)->children.push_back(h);
  } else {
    // The owner is raised to its top-level window, so a dialog opened from a button is owned by
    // the window that holds the button.
    w.owner = core->root(parentOrOwner);
    core->topLevels.push_back(h);
    core->bringToTop(h);
  }
  // Negative sizes count as 0, which keeps the rectangle from being inverted.
  w.rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w.normal = w.rect;
  w.sizeSurfaces();
  ++cls->liveWindows;
  // Copied out now because the messages below run foreign code that may destroy the window; from
  // there on the record is found again by handle, never through `w`.
  const uintptr_t madeInstance = w.instance;

  if (!child) {
    MinMaxInfo info = core->defaultMinMax(w);
    core->send(h, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  }
  // The title arrives as a view that need not end in a zero, so both strings are copied to give
  // the creation record proper C strings that last until this call returns.
  const std::string name(title), clsName = cls->windowClass.name;
  CreateStruct cs{createParam, madeInstance, id, parentOrOwner, height, width, y, x, style, name.c_str(), clsName.c_str(), exStyle};
  // An answer of -1 from WM_CREATE refuses the creation. The window is then destroyed in the
  // regular way, so its procedure still gets WM_DESTROY and WM_NCDESTROY to release what it had
  // set up.
  if (core->send(h, WM_CREATE, 0, reinterpret_cast<intptr_t>(&cs)) == -1) {
    destroyWindow(h);
    return Hwnd();
  }
  // The band is worked out after WM_CREATE, when the procedure has set up its state, and before
  // the first WM_SIZE.
  core->recalcClientInset(h);
  if (WindowRecord* made = core->find(h)) {
    core->send(h, WM_MOVE, 0, makeLParam(static_cast<uint32_t>(made->rect.left), static_cast<uint32_t>(made->rect.top)));
  }
  if (WindowRecord* made = core->find(h)) {
    core->send(h, WM_SIZE, SIZE_RESTORED, makeLParam(static_cast<uint32_t>(made->rect.width()), static_cast<uint32_t>(made->rect.height())));
  }
  if ((style & WS_VISIBLE) && core->find(h)) showWindow(h, SW_SHOW);
  // Any of the messages above may have ended the window, so the handle is returned only if it
  // still names one.
  return core->find(h) ? h : Hwnd();
}

// Makes a record for a window that belongs to the host, with a class of the given name if there is
// none yet. No creation messages are sent, and it counts as visible from the start.
Hwnd WindowCore::createForeign(uintptr_t nativeId, const Rect& r, std::string_view className, Hwnd parent) {
  ClassRecord* cls = findClass(className);
  if (!cls) {
    classes.push_back(ClassRecord{WindowClass{std::string(className), &inertProc, 0, {}, {}, 0}, 0});
    cls = &classes.back();
  }
  const Hwnd h = windows.add();
  WindowRecord& w = *find(h);
  w.self = h;
  w.cls = cls;
  w.proc = cls->windowClass.proc;
  w.style = WS_VISIBLE;
  w.foreign = true;
  w.nativeId = nativeId;
  w.rect = w.normal = r;
  w.sizeSurfaces();
  ++cls->liveWindows;
  // With a known parent it joins that window's children; otherwise it goes to the back of the
  // top-level list, behind the windows already there.
  if (WindowRecord* up = find(parent)) {
    w.style |= WS_CHILD;
    w.parent = parent;
    up->children.push_back(h);
  } else {
    topLevels.push_back(h);
  }
  return h;
}

Hwnd foreignWindow(uintptr_t nativeId) {
  WindowCore* core = ownerCore();
  if (!core) return Hwnd();
  // A native id maps to one record: a second request gives the same handle rather than another
  // record for the same window.
  Hwnd known;
  // Our own windows carry an id once one was handed to another component (headless only).
  core->windows.forEach([&](Hwnd h, const WindowRecord& w) {
    if (nativeId && w.nativeId == nativeId) known = h;
  });
  if (known) return known;
  Rect r;
  if (!core->back->foreignWindowRect(nativeId, r)) return Hwnd();
  return core->createForeign(nativeId, r, "ForeignWindow");
}

namespace {
// The record of the host's window with this native id (an earlier one, or a new one with the
// class the display gives it); null when the display knows no such window.
Hwnd hostRecord(WindowCore& core, uintptr_t nativeId) {
  // Id 0 means the display named no window, for example no parent above a host's top-level window.
  if (!nativeId) return Hwnd();
  Hwnd known;
  core.windows.forEach([&](Hwnd h, const WindowRecord& w) {
    if (w.nativeId == nativeId) known = h;
  });
  if (known) return known;
  Rect r;
  if (!core.back->foreignWindowRect(nativeId, r)) return Hwnd();
  const std::string className = core.back->foreignClassName(nativeId);
  return core.createForeign(nativeId, r, className.empty() ? "ForeignWindow" : className);
}
}  // namespace

Hwnd foreignParent(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w || !w->foreign) return Hwnd();
  // A parent already recorded answers without asking the display. Otherwise hostRecord looks the
  // parent up or records it; the child's own record stays a top-level one.
  if (w->isChild()) {
    const WindowRecord* up = core->find(w->parent);
    return up && up->foreign ? w->parent : Hwnd();
  }
  return hostRecord(*core, core->back->foreignParentId(w->nativeId));
}

Hwnd findChildWindow(Hwnd parent, std::string_view className) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(parent) : nullptr;
  if (!w) return Hwnd();
  // Recorded children are searched first. Only for a host's window is the display asked as well,
  // and a match found there gets its record on the way out.
  for (Hwnd child : w->children) {
    const WindowRecord* c = core->find(child);
    if (c && c->cls && c->cls->windowClass.name == className) return child;
  }
  if (!w->foreign) return Hwnd();
  for (uintptr_t id : core->back->foreignChildIds(w->nativeId)) {
    if (core->back->foreignClassName(id) == className) return hostRecord(*core, id);
  }
  return Hwnd();
}

// The back end is asked first and the record changes only if it accepts, so a refused request
// leaves the old rectangle in place.
bool sizeForeignWindow(Hwnd h, int32_t width, int32_t height) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w || !w->foreign || width < 0 || height < 0) return false;
  if (!core->back->resizeForeignWindow(w->nativeId, width, height)) return false;
  // The record answers the request at once, as for our own windows; the display's answer
  // follows through its configure events.
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  w->normal = w->rect;
  w->sizeSurfaces();
  return true;
}

uintptr_t componentWindowId(Hwnd hwnd) {
  WindowCore* core = ownerCore();
  if (!core || !core->find(hwnd)) return 0;
  return core->back->componentWindowId(*core, hwnd);
}

bool isForeignWindow(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  return w && w->foreign;
}

// Ends a window and everything that depends on it. Each message can run code that destroys more
// windows, so the record is found again after every step and the rest is dropped if it has gone.
void WindowCore::destroy(Hwnd h) {
  WindowRecord* w = find(h);
  if (!w || w->destroying) return;
  // Marks the window first: a procedure that calls destroyWindow again from WM_DESTROY returns at
  // once instead of starting a second round.
  w->destroying = true;
  // Owned windows go first, then the window and its children hear WM_DESTROY parent first
  // and WM_NCDESTROY children first.
  std::vector<Hwnd> owned;
  for (Hwnd top : topLevels) {
    const WindowRecord* o = find(top);
    if (o && o->owner == h) owned.push_back(top);
  }
  for (Hwnd o : owned) destroy(o);
  if ((w = find(h)) == nullptr) return;
  // Hidden and reported gone before WM_DESTROY, so the procedure already runs as an invisible
  // window.
  w->style &= ~WS_VISIBLE;
  windowGone(h);
  send(h, WM_DESTROY, 0, 0);
  if ((w = find(h)) == nullptr) return;
  // A copy, because each destroyed child takes itself out of the parent's list.
  const std::vector<Hwnd> children = w->children;
  for (Hwnd c : children) destroy(c);
  if ((w = find(h)) == nullptr) return;
  send(h, WM_NCDESTROY, 0, 0);
  if ((w = find(h)) == nullptr) return;
  back->windowDestroyed(h);
  if (w->isChild()) {
    if (WindowRecord* parent = find(w->parent)) eraseHandle(parent->children, h);
  } else {
    eraseHandle(topLevels, h);
  }
  // Timers and queued messages go before the record, so nothing is later delivered for a handle
  // that no longer names a window.
  timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const TimerRecord& t) { return t.hwnd == h; }), timers.end());
  purgeMessages(h);
  --w->cls->liveWindows;
  windows.remove(h);
}

bool destroyWindow(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  // The host's windows are not ours to end, so the request is refused; destroy() itself does not
  // make this check.
  if (!w || w->foreign) return false;
  core->destroy(h);
  return true;
}

bool isWindow(Hwnd h) {
  WindowCore* core = ownerCore();
  return core && core->find(h);
}

// ---- window data -----------------------------------------------------------------------

std::string getClassName(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  return w ? w->cls->windowClass.name : std::string();
}

Hwnd findWindow(std::string_view className, std::optional<std::string_view> title) {
  WindowCore* core = ownerCore();
  if (!core) return Hwnd();
  // Searches top-level windows only, front first, so of several matches the one nearest the user
  // is returned. The class is compared without case, the title exactly.
  for (Hwnd top : core->topLevels) {
    const WindowRecord* w = core->find(top);
    if (!w || !sameName(w->cls->windowClass.name, className)) continue;
    if (title && w->title != *title) continue;
    return top;
  }
  return Hwnd();
}

intptr_t getWindowLong(Hwnd h, int32_t index) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    case GWL_HINSTANCE: return static_cast<intptr_t>(w->instance);
    // For a top-level window this slot holds the owner, for a child the parent, as in the Windows
    // call.
    case GWL_HWNDPARENT: return static_cast<intptr_t>((w->isChild() ? w->parent : w->owner).raw());
    case GWL_ID: return static_cast<intptr_t>(w->id);
    case GWL_STYLE: return static_cast<intptr_t>(w->style);
    case GWL_EXSTYLE: return static_cast<intptr_t>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    default: return 0;
  }
}

intptr_t setWindowLong(Hwnd h, int32_t index, intptr_t value) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return 0;
  // Read before the switch so that the old value can be returned. A refused change answers 0,
  // which looks the same as an old value of 0.
  const intptr_t old = getWindowLong(h, index);
  switch (index) {
    case GWL_WNDPROC:
      // A null procedure would crash the next send, and the host's windows keep their inert one.
      if (!value || w->foreign) return 0;
      w->proc = reinterpret_cast<WndProc>(value);
      break;
    case GWL_HINSTANCE: w->instance = static_cast<uintptr_t>(value); break;
    case GWL_HWNDPARENT: {
      // A top-level window's owner; a child keeps its parent. The window system hears of the
      // owner when the window is first shown.
      const Hwnd owner = Hwnd::fromRaw(static_cast<uint64_t>(value));
      // Refuses children, a window as its own owner, and a handle that names no window; null is
      // accepted and removes the owner.
      if (w->isChild() || owner == h || (owner && !core->find(owner))) return 0;
      w->owner = owner;
      break;
    }
    case GWL_ID: w->id = static_cast<uintptr_t>(value); break;
    case GWL_STYLE: {
      // Visibility and disabling go through showWindow and enableWindow; the tree stays.
      const uint32_t kept = WS_VISIBLE | WS_DISABLED | WS_CHILD;
      // The kept bits come from the present style and the rest from the new value, so setting a
      // style without WS_VISIBLE does not hide the window behind the back end's back.
      w->style = (static_cast<uint32_t>(value) & ~kept) | (w->style & kept);
      break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<uint32_t>(value); break;
    case GWL_USERDATA: w->userData = value; break;
    default: return 0;
  }
  return old;
}

bool setWindowText(Hwnd h, std::string_view text) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  // A control keeps its own text: it hears the request, as its subclass procedures do.
  if (w->control) {
    // The message carries a C string, so the view is copied to get its closing zero.
    const std::string copy(text);
    return core->send(h, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(copy.c_str())) != 0;
  }
  w->title = std::string(text);
  core->back->windowTitleChanged(h);
  return true;
}

std::string getWindowText(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (w && w->control) {
    const intptr_t n = core->send(h, WM_GETTEXTLENGTH, 0, 0);
    // One byte more than the length, for the closing zero that WM_GETTEXT writes: a text of 5
    // bytes gets a buffer of 6. The result is then cut to the count the control reports.
    std::string out(static_cast<size_t>(std::max<intptr_t>(n, 0)) + 1, '\0');
    const intptr_t got = core->send(h, WM_GETTEXT, out.size(), reinterpret_cast<intptr_t>(out.data()));
    out.resize(static_cast<size_t>(std::clamp<intptr_t>(got, 0, n)));
    return out;
  }
  return w ? w->title : std::string();
}

Hwnd getParent(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return Hwnd();
  if (w->isChild()) return w->parent;
  // The owner is given only for popups; an overlapped window answers null even when it has an
  // owner, which GWL_HWNDPARENT would show.
  return (w->style & WS_POPUP) ? w->owner : Hwnd();
}

Hwnd getAncestor(Hwnd h, uint32_t ga) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return Hwnd();
  switch (ga) {
    case GA_PARENT: return w->isChild() ? w->parent : Hwnd();
    case GA_ROOT: return core->root(h);
    case GA_ROOTOWNER: {
      Hwnd at = core->root(h);
      // Climbs from owner to owner as long as the owner is still a window, and stops at the first
      // window without one.
      for (const WindowRecord* r = core->find(at); r && core->find(r->owner); r = core->find(at)) at = r->owner;
      return at;
    }
    default: return Hwnd();
  }
}

Hwnd getWindow(Hwnd h, uint32_t gw) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return Hwnd();
  const std::vector<Hwnd>* siblings = &core->topLevels;
  // The parent is used without a check: destroy() ends the children before the parent's record is
  // removed, so a child's parent is expected to be there.
  if (w->isChild()) siblings = &core->find(w->parent)->children;
  switch (gw) {
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? Hwnd() : w->children.front();
    case GW_HWNDFIRST: return siblings->empty() ? Hwnd() : siblings->front();
    // Lists are front first, so the next window is the one just behind; the last one has none.
    case GW_HWNDNEXT: {
      auto it = std::find(siblings->begin(), siblings->end(), h);
      return (it == siblings->end() || it + 1 == siblings->end()) ? Hwnd() : *(it + 1);
    }
    default: return Hwnd();
  }
}

// ---- geometry --------------------------------------------------------------------------

void WindowCore::moveTo(WindowRecord& w, const Rect& r, bool copyBits) {
  // The handle is kept because `w` may stop being valid once the first message below has been
  // sent.
  const Hwnd h = w.self;
  const bool moved = r.left != w.rect.left || r.top != w.rect.top;
  const bool sized = r.width() != w.rect.width() || r.height() != w.rect.height();
  // Taken before the rectangle changes, since it says which pixels are already painted.
  const Rect oldClient = w.clientRect();
  w.rect = r;
  // `normal` follows only while the window is neither minimized nor maximized, so it always holds
  // the rectangle to return to. showWindow relies on this and sets its flags before it calls here.
  if (!w.iconic && !w.zoomed) w.normal = r;
  if (sized) {
    w.sizeSurfaces();
    // Only a window that keeps a band is asked again: the others keep window = client.
    if (w.hasClientInset() || w.proc != &defWindowProc) recalcClientInset(h);
    WindowRecord* sizedNow = find(h);
    if (!sizedNow) return;
    if (sizedNow->menuBarHeight > 0) controls::paintMenuBar(h);
    // What the old size did not cover needs painting; without copied bits all of it does.
    Region exposed;
    // Growing from 100 by 50 to 120 by 50 with copied bits leaves only the strip from x = 100 to
    // 120 to paint. Shrinking leaves nothing, and then erasePending stays as it was.
    exposed.add(sizedNow->clientRect());
    if (copyBits) exposed.subtract(oldClient);
    for (const Rect& part : exposed.rects()) sizedNow->update.add(part);
    if (!exposed.isEmpty()) sizedNow->erasePending = true;
  }
  // The back end hears of the new rectangle before the window does, so a WM_MOVE or WM_SIZE
  // handler runs with the native window already told.
  if (moved || sized) back->windowGeometryChanged(h);
  if (moved) send(h, WM_MOVE, 0, makeLParam(static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top)));
  // WM_MOVE may have ended the window or changed its state, so WM_SIZE takes its kind and its size
  // from the record as it is now.
  WindowRecord* still = find(h);
  if (sized && still) {
    const uint32_t kind = still->iconic ? SIZE_MINIMIZED : still->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
    const Rect client = still->clientRect();
    send(h, WM_SIZE, kind, makeLParam(static_cast<uint32_t>(client.width()), static_cast<uint32_t>(client.height())));
  }
}

// Applies its parts in a fixed order: z-order, geometry, frame, visibility, activation. The
// z-order step sends no messages; from moveTo on each step checks that the window still exists.
bool setWindowPos(Hwnd h, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t swp) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  // The host owns its windows: asked to move or resize one, it says no.
  if (w->foreign) return (swp & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE) && (swp & SWP_NOZORDER);
  Rect r = w->rect;
  // Moving shifts the whole rectangle and keeps its size; sizing then counts from the new corner,
  // so the two flags work independently.
  if (!(swp & SWP_NOMOVE)) r = offsetRect(r, x - r.left, y - r.top);
  if (!(swp & SWP_NOSIZE)) r = Rect{r.left, r.top, r.left + std::max(cx, 0), r.top + std::max(cy, 0)};
  if (!(swp & SWP_NOZORDER) && !w->isChild()) {
    // The topmost bit is set or cleared before the window is placed, because bringToTop reads it
    // to choose the band.
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    if (after == HWND_BOTTOM) {
      eraseHandle(core->topLevels, h);
      core->topLevels.push_back(h);
    } else if (core->find(after) && after != h) {
      // The window goes directly behind `after`: with [a, b, h] and `after` = a the list becomes
      // [a, h, b]. It is taken out first, so the position found is right for the shortened list.
      eraseHandle(core->topLevels, h);
      auto at = std::find(core->topLevels.begin(), core->topLevels.end(), after);
      core->topLevels.insert(at == core->topLevels.end() ? at : at + 1, h);
    } else {
      core->bringToTop(h);
    }
  } else if (!(swp & SWP_NOZORDER)) {
    core->bringToTop(h);
  }
  core->moveTo(*w, r, !(swp & SWP_NOCOPYBITS));
  // The caller says the frame changed, so the band is asked for again even if the size stayed.
  // WM_SIZE follows only when the band really changed, since only then did the client area.
  if ((swp & SWP_FRAMECHANGED) && core->find(h) && core->recalcClientInset(h)) {
    const WindowRecord* changed = core->find(h);
    const Rect client = changed->clientRect();
    core->back->windowGeometryChanged(h);
    core->send(h, WM_SIZE, SIZE_RESTORED, makeLParam(static_cast<uint32_t>(client.width()), static_cast<uint32_t>(client.height())));
  }
  if ((swp & SWP_SHOWWINDOW) && core->find(h)) showWindow(h, (swp & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if ((swp & SWP_HIDEWINDOW) && core->find(h)) showWindow(h, SW_HIDE);
  // Activation is the default for a visible top-level window; a plain move that should leave the
  // active window alone has to pass SWP_NOACTIVATE.
  if (!(swp & SWP_NOACTIVATE) && core->find(h) && !core->find(h)->isChild() && isWindowVisible(h)) {
    core->activate(h, WA_ACTIVE, Hwnd());
  }
  return true;
}

bool moveWindow(Hwnd h, int32_t x, int32_t y, int32_t cx, int32_t cy, bool repaint) {
  // Keeps the stacking and the active window, so it is a pure change of geometry.
  const bool done = setWindowPos(h, Hwnd(), x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  if (done && repaint) invalidateRect(h, nullptr, true);
  return done;
}

bool getWindowRect(Hwnd h, Rect& out) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  out = core->screenRect(*w);
  return true;
}

bool getClientRect(Hwnd h, Rect& out) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  out = w->clientRect();
  return true;
}

bool getWindowPlacement(Hwnd h, WindowPlacement& out) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  out = WindowPlacement{};
  out.showCmd = w->iconic ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // While minimized or maximized the saved rectangle is reported, so a program that stores it gets
  // the size to restore rather than the full-screen one.
  out.rcNormalPosition = (w->iconic || w->zoomed) ? w->normal : w->rect;
  return true;
}

bool setWindowPlacement(Hwnd h, const WindowPlacement& placement) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w || w->foreign) return false;
  // Only the saved rectangle changes while the window is minimized or maximized; the showWindow
  // below moves the window there if the placement asks for the normal state.
  if (w->iconic || w->zoomed) w->normal = placement.rcNormalPosition;
  else core->moveTo(*w, placement.rcNormalPosition, true);
  if (core->find(h)) showWindow(h, static_cast<int32_t>(placement.showCmd));
  return true;
}

bool screenToClient(Hwnd h, Point& p) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  const Point o = core->clientOrigin(*w);
  p = Point{p.x - o.x, p.y - o.y};
  return true;
}

bool clientToScreen(Hwnd h, Point& p) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  const Point o = core->clientOrigin(*w);
  p = Point{p.x + o.x, p.y + o.y};
  return true;
}

int32_t mapWindowPoints(Hwnd from, Hwnd to, Point* points, uint32_t count) {
  WindowCore* core = ownerCore();
  if (!core) return 0;
  // A handle that names no window leaves its origin at (0, 0), so null stands for the screen.
  Point a, b;
  if (const WindowRecord* w = core->find(from)) a = core->clientOrigin(*w);
  if (const WindowRecord* w = core->find(to)) b = core->clientOrigin(*w);
  const int32_t dx = a.x - b.x, dy = a.y - b.y;
  for (uint32_t i = 0; i < count; ++i) points[i] = Point{points[i].x + dx, points[i].y + dy};
  // Answers the shift itself, dx in the low and dy in the high half. From a client origin of (100,
  // 50) to the screen, (5, 5) becomes (105, 55) and the answer is 0x00320064.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(dx)) | (static_cast<uint32_t>(static_cast<uint16_t>(dy)) << 16));
}

// Windows have no frame here, so the rectangle needs no change.
bool adjustWindowRectEx(Rect&, uint32_t, bool, uint32_t) { return ownerCore() != nullptr; }

Hwnd windowFromPoint(Point screen) {
  WindowCore* core = ownerCore();
  return core ? core->hitTest(screen, nullptr) : Hwnd();
}

bool bringWindowToTop(Hwnd h) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  core->bringToTop(h);
  if (!w->isChild() && !w->foreign && (w->style & WS_VISIBLE)) core->activate(h, WA_ACTIVE, Hwnd());
  return true;
}

// The limits a window gets unless it answers WM_GETMINMAXINFO otherwise: maximized it fills the
// work area of the monitor that holds its centre, or of the first monitor when none does, and it
// may be dragged as large as all monitors together.
MinMaxInfo WindowCore::defaultMinMax(const WindowRecord& w) {
  const std::vector<MonitorInfo> screens = back->monitors();
  Rect work = screens.empty() ? Rect{} : screens.front().rcWork;
  Rect all;
  const Rect at = screenRect(w);
  for (const MonitorInfo& m : screens) {
    if (m.rcMonitor.contains(Point{at.left + at.width() / 2, at.top + at.height() / 2})) work = m.rcWork;
    all = unionRects(all, m.rcMonitor);
  }
  MinMaxInfo info;
  info.ptMaxSize = Point{work.width(), work.height()};
  info.ptMaxPosition = Point{work.left, work.top};
  info.ptMinTrackSize = Point{getSystemMetrics(SM_CXMINTRACK), getSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = Point{all.width(), all.height()};
  return info;
}

// ---- showing and enabling --------------------------------------------------------------

namespace {

// The defaults are offered to the window first, so a procedure can keep its maximized size smaller
// or place it elsewhere.
Rect maximizedRect(WindowCore& core, WindowRecord& w) {
  MinMaxInfo info = core.defaultMinMax(w);
  core.send(w.self, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  return Rect{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
              info.ptMaxPosition.y + info.ptMaxSize.y};
}

}  // namespace

bool showWindow(Hwnd h, int32_t sw) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w || w->foreign) return false;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (sw == SW_HIDE) {
    // Hiding a hidden window does nothing and tells nobody; the return value is the old visibility
    // in either case.
    if (!wasVisible) return false;
    w->style &= ~WS_VISIBLE;
    core->back->windowShown(h, false);
    core->windowGone(h);
    return true;
  }
  const bool minimize = sw == SW_SHOWMINIMIZED || sw == SW_MINIMIZE || sw == SW_SHOWMINNOACTIVE;
  const bool maximize = sw == SW_SHOWMAXIMIZED;
  const bool restore = sw == SW_RESTORE || sw == SW_SHOWNORMAL;
  const bool activates = !(sw == SW_SHOWNA || sw == SW_SHOWNOACTIVATE || sw == SW_SHOWMINNOACTIVE || sw == SW_MINIMIZE);
  w->style |= WS_VISIBLE;
  if (!wasVisible) {
    // Nothing of a window that was hidden can be relied on to be on the screen, so its whole
    // client area is marked for painting.
    w->update.add(w->clientRect());
    w->erasePending = true;
    core->back->windowShown(h, true);
  }
  if (minimize && !w->iconic) {
    // A maximized window already has its rectangle to return to in `normal`; saving the present
    // one would make the full-screen size permanent.
    if (!w->zoomed) w->normal = w->rect;
    w->iconic = true;
    // Minimizing forgets the maximized state, so a later SW_RESTORE goes back to the normal
    // rectangle.
    w->zoomed = false;
    core->send(h, WM_SIZE, SIZE_MINIMIZED, 0);
    if ((w = core->find(h)) != nullptr && core->active == h) core->windowGone(h);
  } else if (maximize && !w->zoomed && !w->isChild()) {
    if (!w->iconic) w->normal = w->rect;
    // The flags are set before moveTo, which then leaves `normal` alone and sends WM_SIZE as
    // SIZE_MAXIMIZED.
    w->iconic = false;
    w->zoomed = true;
    core->moveTo(*w, maximizedRect(*core, *w), true);
  } else if (restore && (w->iconic || w->zoomed)) {
    const bool wasIconic = w->iconic;
    w->iconic = w->zoomed = false;
    // Minimizing leaves `rect` unchanged, so here moveTo would see no difference and send nothing;
    // the window is told directly. A window that was maximized before it was minimized has a
    // different `normal` and goes through moveTo.
    if (wasIconic && w->rect == w->normal) {
      core->send(h, WM_SIZE, SIZE_RESTORED, makeLParam(static_cast<uint32_t>(w->clientRect().width()), static_cast<uint32_t>(w->clientRect().height())));
    } else {
      core->moveTo(*w, w->normal, true);
    }
  }
  const bool stateChanged = (minimize || maximize || restore) && core->find(h);
  if (stateChanged) core->back->windowStateChanged(h);
  w = core->find(h);
  // Children, disabled windows and minimized ones are not activated, whichever command was given.
  if (w && activates && !minimize && !w->isChild() && !(w->style & WS_DISABLED)) {
    core->activate(h, WA_ACTIVE, Hwnd());
  }
  return wasVisible;
}

bool isWindowVisible(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  return w && core->visibleChain(*w);
}

bool isIconic(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  return w && w->iconic;
}

bool isZoomed(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  return w && w->zoomed;
}

bool enableWindow(Hwnd h, bool enable) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Nothing to do when the state already matches: no message is sent, so WM_ENABLE always means a
  // real change.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // A disabled window must not go on receiving keys or a captured mouse, and neither may its
    // children, so focus and capture are taken away from the whole subtree.
    if (core->focus && core->isAncestorOrSelf(h, core->focus)) core->setFocusTo(Hwnd());
    if (core->capture && core->isAncestorOrSelf(h, core->capture)) releaseCapture();
  }
  if (core->find(h)) core->send(h, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool isWindowEnabled(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  // Looks at the window's own flag only; a child of a disabled window still answers true.
  return w && !(w->style & WS_DISABLED);
}

// ---- window procedures -----------------------------------------------------------------

intptr_t WindowCore::send(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const WindowRecord* w = find(h);
  if (!w) return 0;
  // The procedure is read out before the call and the record is not used after it, because the
  // window may be destroyed inside. Callers that go on with the window have to find it again.
  const WndProc proc = w->proc;
  return proc(h, msg, wParam, lParam);
}

intptr_t sendMessage(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  WindowCore* core = ownerCore();
  return core ? core->send(h, msg, wParam, lParam) : 0;
}

intptr_t callWindowProc(WndProc proc, Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (!proc || !ownerCore()) return 0;
  // Calls the given procedure rather than the window's own, so that a subclass procedure can pass
  // a message on to the one it replaced.
  return proc(h, msg, wParam, lParam);
}

intptr_t defWindowProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      destroyWindow(h);
      return 0;
    case WM_PAINT: {
      PaintStruct ps;
      beginPaint(h, ps);
      endPaint(h, ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // With no class background the answer is 0, which tells the painter that the area still has
      // to be erased.
      if (!w->cls->windowClass.background) return 0;
      Rect client = w->clientRect();
      return fillRect(Hdc::fromRaw(static_cast<uint64_t>(wParam)), client, *w->cls->windowClass.background) ? 1 : 0;
    }
    case WM_SETCURSOR:
      // A child's parent may choose first; over the client area the class cursor shows.
      if (w->isChild() && core->send(w->parent, WM_SETCURSOR, wParam, lParam)) return 1;
      // The low word of lParam is the hit-test code; 0 is returned when the cursor was not set, so
      // that a child's request goes on to its own class cursor after the parent declined.
      if (static_cast<int16_t>(loWord(static_cast<uintptr_t>(lParam))) == HTCLIENT && w->cls->windowClass.cursor) {
        setCursor(w->cls->windowClass.cursor);
        return 1;
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->isChild()) {
        const intptr_t parentAnswer = core->send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (parentAnswer) return parentAnswer;
      }
      return MA_ACTIVATE;
    case WM_NCACTIVATE:
      return 1;
    case WM_SYSKEYDOWN:
      // Sent to the top-level window, since the focus is usually on a child. By default SC_CLOSE
      // becomes WM_CLOSE, and that destroys the window unless its procedure steps in.
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) core->send(core->root(h), WM_SYSCOMMAND, SC_CLOSE, 0);
      // F10, or Alt pressed and released alone, takes the keyboard to the menu bar.
      if (wParam == VK_F10 && !(lParam & KF_REPEAT_BIT)) core->send(core->root(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && core->altAlone) {
        // Cleared before the menu opens, so that one press of Alt leads to one SC_KEYMENU.
        core->altAlone = false;
        core->send(core->root(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt and a letter opens the menu bar's entry of that mnemonic.
      if (lParam & KF_ALTDOWN_BIT) core->send(core->root(h), WM_SYSCOMMAND, SC_KEYMENU, static_cast<intptr_t>(wParam));
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<uintptr_t>(HTMENU)) {
        // The halves are signed, since a window on a monitor left of the primary one has negative
        // screen coordinates.
        const Point at{static_cast<int16_t>(loWord(static_cast<uintptr_t>(lParam))), static_cast<int16_t>(hiWord(static_cast<uintptr_t>(lParam)))};
        controls::trackMenuBar(h, true, at, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The mask drops the low four bits, so 0xF062 is still SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
          if (getMenu(h)) controls::trackMenuBar(h, false, Point{}, static_cast<uint32_t>(lParam));
          return 0;
        case SC_CLOSE: core->send(h, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: showWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: showWindow(h, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: showWindow(h, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_GETTEXTLENGTH:
      return static_cast<intptr_t>(w->title.size());
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      // wParam is the buffer size with the closing zero included: "Hello" into 4 bytes stores
      // "Hel" and a zero and answers 3. A size of 0 was turned away above, so the subtraction
      // cannot wrap.
      const size_t n = std::min<size_t>(w->title.size(), wParam - 1);
      w->title.copy(reinterpret_cast<char*>(lParam), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<intptr_t>(n);
    }
    case WM_SETTEXT:
      // A null pointer clears the title.
      w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      core->back->windowTitleChanged(h);
      return 1;
    default:
      return 0;
  }
}

// ---- metrics, colours, monitors, prompts -------------------------------------------------

std::vector<MonitorInfo> monitors() {
  WindowCore* core = ownerCore();
  return core ? core->back->monitors() : std::vector<MonitorInfo>{};
}

int32_t getSystemMetrics(int32_t index) {
  WindowCore* core = ownerCore();
  if (!core) return 0;
  const std::vector<MonitorInfo> screens = core->back->monitors();
  Rect primary, primaryWork, virtualScreen;
  for (const MonitorInfo& m : screens) {
    // The first monitor serves as primary until one with the flag turns up, so the metrics make
    // sense even when none is flagged.
    if ((m.dwFlags & MONITORINFOF_PRIMARY) || primary.isEmpty()) {
      primary = m.rcMonitor;
      primaryWork = m.rcWork;
    }
    virtualScreen = unionRects(virtualScreen, m.rcMonitor);
  }
  switch (index) {
    case SM_CXSCREEN: return primary.width();
    case SM_CYSCREEN: return primary.height();
    case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return primaryWork.width();
    case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return primaryWork.height();
    case SM_XVIRTUALSCREEN: return virtualScreen.left;
    case SM_YVIRTUALSCREEN: return virtualScreen.top;
    case SM_CXVIRTUALSCREEN: case SM_CXMAXTRACK: return virtualScreen.width();
    case SM_CYVIRTUALSCREEN: case SM_CYMAXTRACK: return virtualScreen.height();
    case SM_CMONITORS: return static_cast<int32_t>(screens.size());
    // The sizes from here on are fixed numbers in the classic look, independent of the desktop's
    // own settings.
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CYMENU: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    default: return 0;
  }
}

ColorRef getSysColor(int32_t index) {
  // The classic scheme.
  static constexpr ColorRef kColors[31] = {
      rgb(212, 208, 200), rgb(58, 110, 165),  rgb(10, 36, 106),   rgb(128, 128, 128), rgb(212, 208, 200),
      rgb(255, 255, 255), rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(255, 255, 255),
      rgb(212, 208, 200), rgb(212, 208, 200), rgb(128, 128, 128), rgb(10, 36, 106),   rgb(255, 255, 255),
      rgb(212, 208, 200), rgb(128, 128, 128), rgb(128, 128, 128), rgb(0, 0, 0),       rgb(212, 208, 200),
      rgb(255, 255, 255), rgb(64, 64, 64),    rgb(212, 208, 200), rgb(0, 0, 0),       rgb(255, 255, 225),
      rgb(181, 181, 181), rgb(0, 0, 128),     rgb(166, 202, 240), rgb(192, 192, 192), rgb(10, 36, 106),
      rgb(212, 208, 200)};
  // The table has 31 entries, for indices 0 to 30. The 0 given for anything else is also the value
  // of black.
  if (!ownerCore() || index < 0 || index > 30) return 0;
  return kColors[index];
}

bool systemParametersInfo(uint32_t action, uint32_t param, void* value, uint32_t) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!value) return false;
      const std::vector<MonitorInfo> screens = core->back->monitors();
      Rect work;
      for (const MonitorInfo& m : screens) {
        // The same choice of monitor as in getSystemMetrics: the flagged one, or else the first
        // with a usable work area.
        if ((m.dwFlags & MONITORINFOF_PRIMARY) || work.isEmpty()) work = m.rcWork;
      }
      *static_cast<Rect*>(value) = work;
      return true;
    }
    case SPI_GETSCREENSAVEACTIVE:
      if (!value) return false;
      *static_cast<int32_t*>(value) = core->screenSaverActive ? 1 : 0;
      return true;
    case SPI_SETSCREENSAVEACTIVE:
      // Only remembered: the layer leaves the desktop's screen saver alone.
      core->screenSaverActive = param != 0;
      return true;
    default:
      return false;
  }
}


}  // namespace plat::ui
