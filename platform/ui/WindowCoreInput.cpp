// The window core's input: raw pointer and key events turned into messages (hit testing,
// capture, mouse activation, cursors), key state, activation and focus.
#include <algorithm>

#include "platform/ui/Cursors.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

// Turns pointer and key events from the back end into queued window messages, and moves
// activation, focus and capture between windows. A button or key event changes asyncKeys at once,
// then finds its target and queues an entry naming the key whose syncKeys state is to follow, so
// the two states can differ while input waits. Sending a message may run code that destroys
// windows or moves the focus, so handles are looked up again after a send before their records are
// used.
constexpr uint32_t kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr uint32_t kButtonDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr uint32_t kButtonUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};

// Zero means the key is no media key here; rawKey relies on that to let it go on as an ordinary
// key message.
uint32_t mediaCommandOf(uint32_t vk) {
  switch (vk) {
    case VK_VOLUME_DOWN: return APPCOMMAND_VOLUME_DOWN;
    case VK_VOLUME_UP: return APPCOMMAND_VOLUME_UP;
    case VK_MEDIA_NEXT_TRACK: return APPCOMMAND_MEDIA_NEXTTRACK;
    case VK_MEDIA_PREV_TRACK: return APPCOMMAND_MEDIA_PREVIOUSTRACK;
    case VK_MEDIA_STOP: return APPCOMMAND_MEDIA_STOP;
    case VK_MEDIA_PLAY_PAUSE: return APPCOMMAND_MEDIA_PLAY_PAUSE;
    default: return 0;
  }
}

// Messages name the generic modifier keys; the key state also keeps the side.
uint32_t genericVk(uint32_t vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    case VK_LMETA: case VK_RMETA: return VK_META;
    default: return vk;
  }
}

// Expects a generic key. Shift and Meta are told apart by scan code, Control and Alt by the
// extended flag: VK_SHIFT with scan 0x36 is the right one, with another scan the left, whatever
// `extended` says.
uint32_t sidedVk(uint32_t vk, bool extended, uint32_t scan) {
  switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    case VK_META: return scan == scanCodeOf(VK_RMETA) ? VK_RMETA : VK_LMETA;
    default: return vk;
  }
}

// Bit 0x80 is "held", bit 0x01 the toggle. From 0x00 a press gives 0x81, an auto-repeat keeps
// 0x81, the release gives 0x01, and the next press and release give 0x80 and 0x00.
void applyKey(uint8_t state[256], uint32_t vk, bool down) {
  vk &= 0xFF;
  // Must run before the held bit is set below: the old bit is what tells a new press from an
  // auto-repeat.
  if (down && !(state[vk] & 0x80)) state[vk] ^= 0x01;  // toggled at each press
  state[vk] = static_cast<uint8_t>(down ? (state[vk] | 0x80) : (state[vk] & ~0x80));
}

// x goes in the low word and y in the high one. Negative values survive as 16-bit patterns: x = -5
// is stored as 0xFFFB, so a receiver must read the words as signed.
intptr_t packPoint(Point p) { return makeLParam(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)); }

}  // namespace

// ---- key state -------------------------------------------------------------------------

void WindowCore::setAsyncKey(uint32_t vk, bool down) { applyKey(asyncKeys, vk, down); }
void WindowCore::setSyncKey(uint32_t vk, bool down) { applyKey(syncKeys, vk, down); }

// Reads the asynchronous state, which rawButton updates before it calls this: a left press
// therefore carries MK_LBUTTON itself, and its release does not.
uint32_t WindowCore::mouseKeyFlags() const {
  uint32_t mk = 0;
  if (asyncKeys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (asyncKeys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (asyncKeys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (asyncKeys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (asyncKeys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

// The held bit becomes the sign bit, so a held key reads as negative: state 0x81 gives 0x8001. Off
// the owner thread, or for a key above 0xFF, the answer is 0.
int16_t getKeyState(uint32_t vk) {
  WindowCore* core = ownerCore();
  if (!core || vk > 0xFF) return 0;
  const uint8_t s = core->syncKeys[vk];
  return static_cast<int16_t>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

// Reports the state as of the last raw event, ahead of messages still queued. The toggle bit is
// left out, so the result is 0x8000 or 0.
int16_t getAsyncKeyState(uint32_t vk) {
  WindowCore* core = ownerCore();
  if (!core || vk > 0xFF) return 0;
  return static_cast<int16_t>((core->asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

void followPresentModifiers() {
  if (WindowCore* core = ownerCore()) core->back->followPresentModifiers(*core);
}

bool getKeyboardState(uint8_t state[256]) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  std::copy_n(core->syncKeys, 256, state);
  return true;
}

// ---- raw pointer events ----------------------------------------------------------------

bool WindowCore::inMenuBar(const WindowRecord& w, Point screen) const {
  if (w.menuBarHeight <= 0) return false;
  const Point o = windowOrigin(w);
  // Only the height is compared, since the callers here pass a point that hitTest already placed
  // on the window. With the window at y 100 and a bar of 20, rows 100 to 119 belong to the bar.
  return screen.y >= o.y && screen.y < o.y + w.menuBarHeight;
}

void WindowCore::rawMotion(Point screen, uint64_t time) {
  // Numbered before anything is sent: if the WM_SETCURSOR handler lets another event in, this one
  // keeps, say, 7 and the later one gets 8, so queueInput can still put them in order.
  const uint64_t arrival = ++rawArrivals;
  cursorPos = screen;
  bool disabled = false;
  const Hwnd target = capture ? capture : hitTest(screen, &disabled);
  const WindowRecord* w = find(target);
  if (!w || w->foreign) return;
  // With a capture, the pointer shape is left to the holder and no hit test is made, so `disabled`
  // stays false and the menu bar is not considered.
  if (!capture) {
    // A disabled window hears where the pointer is and nothing else.
    const int32_t hit = disabled ? HTNOWHERE : HTCLIENT;
    send(target, WM_SETCURSOR, static_cast<uintptr_t>(target.raw()), makeLParam(static_cast<uint32_t>(hit), WM_MOUSEMOVE));
    if (disabled || !(w = find(target))) return;
    if (inMenuBar(*w, screen)) return;  // the bar is the layer's, not the window's
  }
  // Under capture the pointer may be outside the client area, so these coordinates can be negative
  // or exceed its size.
  const Point o = clientOrigin(*w);
  queueInput(target, WM_MOUSEMOVE, mouseKeyFlags(), packPoint(Point{screen.x - o.x, screen.y - o.y}), time, screen, 0, false,
             arrival);
}

void WindowCore::rawButton(Point screen, int button, bool down, uint64_t time) {
  // Guards the three-entry tables below; a rejected button changes no state and takes no arrival
  // number.
  if (button < 0 || button > 2) return;
  const uint64_t arrival = ++rawArrivals;
  cursorPos = screen;
  // Done before the target is known, so a release over no window of ours still clears the held
  // bit.
  setAsyncKey(kButtonVk[button], down);
  altAlone = false;
  const uint32_t msg = down ? kButtonDown[button] : kButtonUp[button];
  bool disabled = false;
  const Hwnd target = capture ? capture : hitTest(screen, &disabled);
  const WindowRecord* w = find(target);
  if (!w || w->foreign) return;
  // A capture holder gets the button directly: no activation, no WM_SETCURSOR and no menu bar
  // test.
  if (!capture) {
    if (disabled) {
      send(target, WM_SETCURSOR, static_cast<uintptr_t>(target.raw()), makeLParam(static_cast<uint32_t>(HTNOWHERE), msg));
      return;
    }
    bool eaten = false;
    const Hwnd top = root(target);
    if (down && top != active) {
      // The answer decides two things separately: whether to activate and whether to drop the
      // press. MA_ACTIVATEANDEAT does both, MA_NOACTIVATEANDEAT only drops it, and MA_NOACTIVATE
      // does neither, so the press is queued without activation.
      const intptr_t answer = send(target, WM_MOUSEACTIVATE, static_cast<uintptr_t>(top.raw()), makeLParam(HTCLIENT, msg));
      if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && find(top)) activate(top, WA_CLICKACTIVE, Hwnd());
      eaten = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
    }
    if (!find(target)) return;
    if (down && isForeignWindow(top)) focusHostedWindow(target);
    if (!find(target)) return;
    send(target, WM_SETCURSOR, static_cast<uintptr_t>(target.raw()), makeLParam(HTCLIENT, msg));
    // An eaten press is dropped only here, after WM_SETCURSOR, so the pointer shape is still
    // brought up to date.
    if (eaten || !(w = find(target))) return;
    if (inMenuBar(*w, screen)) {
      // A left press on the bar runs the bar's loop, which takes the rest of the click.
      if (down && button == 0)
        queueInput(target, WM_NCLBUTTONDOWN, static_cast<uintptr_t>(HTMENU), packPoint(screen), time, screen, kButtonVk[button], down,
                   arrival);
      return;
    }
  }
  // Also runs under capture. The handlers may destroy windows, so `w` is fetched again before its
  // origin is computed.
  if (down && !notifyParentsOfPress(target, msg, screen)) return;
  if (!(w = find(target))) return;
  const Point o = clientOrigin(*w);
  queueInput(target, msg, mouseKeyFlags(), packPoint(Point{screen.x - o.x, screen.y - o.y}), time, screen, kButtonVk[button], down,
             arrival);
}

// For a button in a panel in a frame, the panel hears first; the frame hears next only if the
// panel lacks WS_EX_NOPARENTNOTIFY too. True also covers the case where nobody had to be told.
bool WindowCore::notifyParentsOfPress(Hwnd target, uint32_t msg, Point screen) {
  // Each of our ancestors hears of a press on a child window, nearest first, until one that
  // asked not to be told; the point is in the hearer's client area.
  for (const WindowRecord* w = find(target); w && w->isChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY);) {
    // The handle is copied because the record `w` points to may be gone after the send.
    const Hwnd parent = w->parent;
    const WindowRecord* up = find(parent);
    if (!up || up->foreign) break;
    const Point o = clientOrigin(*up);
    send(parent, WM_PARENTNOTIFY, msg, packPoint(Point{screen.x - o.x, screen.y - o.y}));
    if (!find(target)) return false;
    // If the parent went during its own notification, find gives null and the loop ends.
    w = find(parent);
  }
  return true;
}

void WindowCore::rawWheel(Point screen, int32_t delta, uint64_t time) {
  const uint64_t arrival = ++rawArrivals;
  cursorPos = screen;
  bool disabled = false;
  const Hwnd target = capture ? capture : hitTest(screen, &disabled);
  const WindowRecord* w = find(target);
  // Wheel input over a disabled window is dropped without the WM_SETCURSOR that motion and buttons
  // send.
  if (!w || w->foreign || disabled) return;
  // The delta is cut to 16 bits before packing so that a negative one does not spill its sign into
  // other bits: -120 becomes 0xFF88 in the high word. The point stays in screen coordinates.
  const uintptr_t wParam = makeWParam(mouseKeyFlags(), static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))));
  queueInput(target, WM_MOUSEWHEEL, wParam, packPoint(screen), time, screen, 0, false, arrival);
}

// Inside a host's window nothing activates our windows: a press gives the keyboard focus to
// our outermost window around the point, as a display gives it to the pressed native window.
void WindowCore::focusHostedWindow(Hwnd target) {
  // Climbs while the parent is a window of our own, stopping below the first foreign one: in host
  // > frame > button, a press on the button yields the frame.
  Hwnd ours = target;
  for (const WindowRecord* w = find(target); w && w->isChild(); w = find(w->parent)) {
    const WindowRecord* up = find(w->parent);
    if (!up || up->foreign) break;
    ours = w->parent;
  }
  // Focus already inside that window stays put, so pressing a button does not take it from a
  // sibling edit field.
  if (!focus || !isAncestorOrSelf(ours, focus)) setFocusTo(ours);
}

// ---- raw key events --------------------------------------------------------------------

void WindowCore::rawKey(uint32_t vk, bool extended, uint32_t scan, bool down, uint64_t time) {
  const uint64_t arrival = ++rawArrivals;
  vk &= 0xFF;
  const uint32_t generic = genericVk(vk);
  // A back end that knows the side (X11's key symbols do) says it; else the scan code tells.
  const uint32_t sided = vk != generic ? vk : sidedVk(generic, extended, scan);
  // Both old states must be read before setAsyncKey: wasDown marks auto-repeat, and altBefore lets
  // Alt's own release still count as made with Alt held.
  const bool wasDown = (asyncKeys[generic] & 0x80) != 0;
  const bool altBefore = (asyncKeys[VK_MENU] & 0x80) != 0;
  setAsyncKey(generic, down);
  if (sided != generic) setAsyncKey(sided, down);
  const bool altNow = (asyncKeys[VK_MENU] & 0x80) != 0;
  const bool ctrl = (asyncKeys[VK_CONTROL] & 0x80) != 0;
  if (down && generic == VK_MENU) {
    // A repeat of Alt leaves the flag alone, and so does a release of any key, so it still stands
    // when Alt comes up. Alt pressed with Ctrl or Shift held does not set it.
    if (!wasDown) altAlone = !ctrl && !(asyncKeys[VK_SHIFT] & 0x80);
  } else if (down) {
    altAlone = false;
  }

  // With neither, the window holding the capture (an open popup menu, which grabbed the keys
  // while another program's window took the focus) hears them.
  const Hwnd target = focus ? focus : active ? active : capture;
  const WindowRecord* w = find(target);
  if (!w || w->foreign) return;
  if (const uint32_t command = mediaCommandOf(generic)) {
    // A media key yields one command per press event; its release is swallowed, and neither
    // reaches the ordinary key messages below.
    if (down) {
      const intptr_t l = makeLParam(mouseKeyFlags(), command | FAPPCOMMAND_KEY);
      queueInput(target, WM_APPCOMMAND, static_cast<uintptr_t>(target.raw()), l, time, cursorPos, 0, false, arrival);
    }
    return;
  }
  // Alt (without Ctrl, which makes it AltGr) and F10 give system keys, as do keys typed
  // while no window has the focus.
  const bool altContext = down ? altNow : altBefore;
  // A press uses Alt's state after the event, a release the state before it, so Alt itself gives
  // WM_SYSKEYDOWN and WM_SYSKEYUP. With a window focused, if Alt is let go before F, F's release
  // is a plain WM_KEYUP.
  const bool system = (altContext && !ctrl) || generic == VK_F10 || !focus;
  const uint32_t msg = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // A release always reports the key as previously down; a press does so only when it repeats.
  const intptr_t l = packKeyLParam(scan, extended, altContext, down ? wasDown : true, !down);
  QueuedMessage& queued = queueInput(target, msg, generic, l, time, cursorPos, generic, down, arrival);
  // The message names the generic key, so the side travels beside it. It is set at once, while the
  // reference into the queue is still good.
  if (sided != generic) queued.stateSide = sided;
}

// Changes both key states together, because no message is queued here that could bring the
// synchronous one up later.
void WindowCore::rawModifiers(bool shift, bool control, bool alt, bool meta) {
  struct Modifier {
    uint32_t generic, left, right;
    bool held;
  };
  const Modifier modifiers[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT, shift},
                                {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, control},
                                {VK_MENU, VK_LMENU, VK_RMENU, alt},
                                {VK_META, VK_LMETA, VK_RMETA, meta}};
  for (const Modifier& m : modifiers) {
    // A modifier that already agrees is skipped, which keeps the side recorded by rawKey.
    if (((asyncKeys[m.generic] & 0x80) != 0) == m.held) continue;
    // Down: a side we never saw pressed counts as the left one. Up: both sides are.
    for (uint32_t vk : {m.generic, m.left, m.right}) {
      if (m.held && vk == m.right) continue;
      setAsyncKey(vk, m.held);
      setSyncKey(vk, m.held);
    }
    if (m.generic == VK_MENU) altAlone = false;
  }
}

// ---- capture and cursor ----------------------------------------------------------------

Hwnd setCapture(Hwnd h) {
  // An unknown handle leaves the capture as it is and returns an empty handle; use releaseCapture
  // to give it up.
  WindowCore* core = ownerCore();
  if (!core || !core->find(h)) return Hwnd();
  const Hwnd old = core->capture;
  if (old == h) return old;
  // Stored before the send, so the old holder's handler already sees the new one through
  // getCapture.
  core->capture = h;
  if (old) core->send(old, WM_CAPTURECHANGED, 0, static_cast<intptr_t>(h.raw()));
  core->back->captureChanged(h);
  return old;
}

bool releaseCapture() {
  WindowCore* core = ownerCore();
  if (!core) return false;
  const Hwnd old = core->capture;
  // Cleared first: a WM_CAPTURECHANGED handler that calls releaseCapture again finds no holder and
  // does not recurse. The call succeeds even when nothing was captured.
  core->capture = Hwnd();
  if (old) {
    core->send(old, WM_CAPTURECHANGED, 0, 0);
    core->back->captureChanged(Hwnd());
  }
  return true;
}

Hwnd getCapture() {
  WindowCore* core = ownerCore();
  return core ? core->capture : Hwnd();
}

// Asks the back end instead of returning cursorPos, which the raw pointer events here set and
// which may lag behind the pointer. `out` is untouched on failure.
bool getCursorPos(Point& out) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  out = core->back->pointerPosition(*core);
  return true;
}

bool setCursorPos(int32_t x, int32_t y) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  core->back->warpPointer(*core, Point{x, y});
  return true;
}

Hcursor loadCursor(uintptr_t instance, uint32_t id) {
  if (instance != 0) return loadModuleCursor(instance, id);
  if (!ownerCore()) return Hcursor();
  switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW:
    case IDC_SIZENWSE: case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL:
    case IDC_NO: case IDC_HAND: case IDC_APPSTARTING: case IDC_HELP:
      // A system cursor's handle is its id, so nothing is loaded; an id outside this list gives an
      // empty handle.
      return Hcursor::fromRaw(id);
    default:
      return Hcursor();
  }
}

Hcursor setCursor(Hcursor cursor) {
  WindowCore* core = ownerCore();
  if (!core) return Hcursor();
  const Hcursor old = core->cursor;
  core->cursor = cursor;
  const Hwnd over = core->capture ? core->capture : core->hitTest(core->cursorPos, nullptr);
  // Recorded even when the cursor is unchanged, since the pointer may have moved to another
  // top-level window; the back end hears only of real changes.
  if (over) core->windowCursors[core->root(over).raw()] = cursor;
  if (old != cursor) core->back->cursorChanged(cursor);
  return old;
}

Hcursor getCursor() {
  WindowCore* core = ownerCore();
  return core ? core->cursor : Hcursor();
}

// ---- activation and focus --------------------------------------------------------------

void WindowCore::activate(Hwnd top, uint32_t how, Hwnd focusTo) {
  if (!find(top) || top == active) return;
  const Hwnd old = active;
  // The old window is told while it is still `active`; the switch comes after, and only if `top`
  // outlived these messages.
  if (old) {
    send(old, WM_NCACTIVATE, 0, 0);
    send(old, WM_ACTIVATE, makeWParam(WA_INACTIVE, isIconic(old) ? 1 : 0), static_cast<intptr_t>(top.raw()));
  }
  if (!find(top)) return;
  active = top;
  // No previous active window means the application itself is coming forward. The list is copied
  // because handlers may create, destroy or reorder top-level windows.
  if (!old) {
    const std::vector<Hwnd> tops = topLevels;
    for (Hwnd t : tops) send(t, WM_ACTIVATEAPP, 1, 0);
  }
  // A handler may have activated another window; that nested activation wins and this one stops.
  if (!find(top) || active != top) return;
  bringToTop(top);
  send(top, WM_NCACTIVATE, 1, 0);
  send(top, WM_ACTIVATE, makeWParam(how, isIconic(top) ? 1 : 0), static_cast<intptr_t>(old.raw()));
  if (active != top || !find(top)) return;
  if (!focusTo) {
    focusTo = top;
    const WindowRecord* w = find(top);
    const Hwnd last = w ? w->lastFocus : Hwnd();
    // The remembered child may since have been destroyed, disabled or moved to another window;
    // then the top-level window itself is the choice.
    const WindowRecord* child = last && last != top ? find(last) : nullptr;
    if (child && !(child->style & WS_DISABLED) && isAncestorOrSelf(top, last)) focusTo = last;
  }
  // If a handler already put the focus inside `top` and no particular child is wanted, it stays
  // there.
  if (!focus || !isAncestorOrSelf(top, focus) || focusTo != top) setFocusTo(focusTo);
}

void WindowCore::deactivateApplication() {
  const Hwnd old = active;
  if (!old) return;
  // Unlike in activate, this is cleared before the messages, so handlers already see no active
  // window. Dropping the focus below leaves lastFocus intact for the next activation.
  active = Hwnd();
  send(old, WM_NCACTIVATE, 0, 0);
  send(old, WM_ACTIVATE, WA_INACTIVE, 0);
  setFocusTo(Hwnd());
  const std::vector<Hwnd> tops = topLevels;
  for (Hwnd t : tops) send(t, WM_ACTIVATEAPP, 0, 0);
}

Hwnd WindowCore::setFocusTo(Hwnd h) {
  const Hwnd old = focus;
  if (old == h) return old;
  focus = h;
  // Only a child is remembered; focusing the top-level window itself keeps the earlier child on
  // record.
  if (h)
    if (WindowRecord* w = find(root(h)); w && w->self != h) w->lastFocus = h;
  if (old) send(old, WM_KILLFOCUS, static_cast<uintptr_t>(h.raw()), 0);
  // Skipped when the WM_KILLFOCUS handler moved the focus elsewhere. For the same reason the back
  // end is given `focus`, not `h`.
  if (h && focus == h) send(h, WM_SETFOCUS, static_cast<uintptr_t>(old.raw()), 0);
  back->focusChanged(focus);
  return old;
}

void WindowCore::windowGone(Hwnd h) {
  // Covers descendants too: hiding a panel takes the capture from a button inside it.
  if (capture && isAncestorOrSelf(h, capture)) {
    const Hwnd old = capture;
    capture = Hwnd();
    send(old, WM_CAPTURECHANGED, 0, 0);
  }
  if (focus && isAncestorOrSelf(h, focus)) setFocusTo(Hwnd());
  if (active != h) return;
  // Activation goes to the owner, else to the next window that can take it.
  const WindowRecord* w = find(h);
  Hwnd next;
  // The owner comes before z-order: closing a dialog returns to its frame even if another window
  // lies in front, provided the frame is visible, enabled and not minimized.
  if (w && w->owner) {
    const WindowRecord* o = find(w->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->iconic) next = w->owner;
  }
  for (size_t i = 0; !next && i < topLevels.size(); ++i) {
    const WindowRecord* t = find(topLevels[i]);
    // `h` may still be in the list, so it is excluded by name; the search runs front to back and
    // takes the first fit.
    if (topLevels[i] != h && t && !t->foreign && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && !t->iconic) next = topLevels[i];
  }
  if (next) activate(next, WA_ACTIVE, Hwnd());
  else deactivateApplication();
}

// Accepts a child and activates its top-level window. The result is the previously active window,
// even if a handler stopped the change.
Hwnd setActiveWindow(Hwnd h) {
  WindowCore* core = ownerCore();
  if (!core) return Hwnd();
  const Hwnd old = core->active;
  const Hwnd top = core->root(h);
  if (!top) return Hwnd();
  core->activate(top, WA_ACTIVE, Hwnd());
  return old;
}

Hwnd getActiveWindow() {
  WindowCore* core = ownerCore();
  return core ? core->active : Hwnd();
}

bool setForegroundWindow(Hwnd h) {
  WindowCore* core = ownerCore();
  const Hwnd top = core ? core->root(h) : Hwnd();
  if (!top) return false;
  core->activate(top, WA_ACTIVE, Hwnd());
  return true;
}

Hwnd getForegroundWindow() { return getActiveWindow(); }

Hwnd setFocus(Hwnd h) {
  WindowCore* core = ownerCore();
  if (!core) return Hwnd();
  // Clearing the focus leaves the active window active.
  if (!h) return core->setFocusTo(Hwnd());
  if (!core->find(h)) return Hwnd();
  // Read before activate, which may move the focus itself.
  const Hwnd old = core->focus;
  const Hwnd top = core->root(h);
  // Passing `h` makes activation focus it directly instead of the child remembered in lastFocus.
  if (top != core->active) core->activate(top, WA_ACTIVE, h);
  // Still needed when `top` was already active, or when `h` is `top` and activate left the focus
  // on one of its children.
  if (core->find(h) && core->focus != h) core->setFocusTo(h);
  return old;
}

Hwnd getFocus() {
  WindowCore* core = ownerCore();
  return core ? core->focus : Hwnd();
}

}  // namespace plat::ui
