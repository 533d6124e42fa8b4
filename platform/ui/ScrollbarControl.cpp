// "Scrollbar": arrows, page areas and a thumb, telling the parent WM_VSCROLL or WM_HSCROLL; a
// held arrow or page area repeats after 400 ms, then every 50 ms. With SBS_SIZEGRIP (or
// SBS_SIZEBOX) it is the size grip that resizes its top-level window.
#include <algorithm>

#include "platform/ui/ControlSupport.h"
#include "platform/ui/Controls.h"

namespace plat::ui {

namespace {

// Runs the "Scrollbar" window class and the calls that read and set its range, page and position.
// Input never moves the position by itself: scrollbarProc notifies the parent, which is expected
// to answer with setScrollInfo or setScrollPos. geometryOf derives the pixel layout afresh from
// the ScrollInfo each time, so painting, hit testing and dragging agree. ScrollState carries a
// press from button down to release or loss of capture through its held field, which also steers
// the repeat timer and the track position reported.
constexpr uintptr_t kRepeatTimer = 1;
constexpr uint32_t kFirstRepeatMs = 400;
constexpr uint32_t kRepeatMs = 50;
// Smallest thumb in pixels; a track shorter than this gets no thumb.
constexpr int32_t kMinThumb = 8;

enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct ScrollState final : ControlState {
  ScrollInfo info{28, SIF_ALL, 0, 100, 0, 0, 0};
  uint32_t disabledArrows = 0;  // ESB_ bits
  Part held = Part::None;
  int32_t grabOffset = 0;       // pointer minus thumb start, while dragging the thumb
  Point last;                   // the pointer, client coordinates
};

bool vertical(Hwnd h) { return (controls::styleOf(h) & SBS_VERT) != 0; }
bool isGrip(Hwnd h) { return (controls::styleOf(h) & (SBS_SIZEGRIP | SBS_SIZEBOX)) != 0; }

// The highest position that still shows a full last page. Range 0 to 100 with page 10 gives 100 -
// 9 = 91; page 0 or 1 gives 100. The page is capped first so that the cast to a signed value
// cannot go negative.
int32_t maxPos(const ScrollInfo& i) {
  const int32_t page = static_cast<int32_t>(std::min<uint32_t>(i.nPage, 0x7FFFFFFF));
  return std::max(i.nMin, i.nMax - std::max(page - 1, 0));
}

struct Geometry {
  int32_t length = 0;     // along the bar
  int32_t arrow = 0;
  int32_t thumbStart = 0;
  int32_t thumbLength = 0;
  bool hasThumb = false;
};

Geometry geometryOf(Hwnd h, const ScrollState& s) {
  Rect r;
  getClientRect(h, r);
  Geometry g;
  const bool v = vertical(h);
  g.length = v ? r.height() : r.width();
  const int32_t across = v ? r.width() : r.height();
  // Arrows are square, but on a short bar each shrinks to half the length so that they do not
  // overlap.
  g.arrow = std::min(across, g.length / 2);
  const int32_t track = g.length - 2 * g.arrow;
  const ScrollInfo& i = s.info;
  // 64 bits, since a range across the whole int32_t span would overflow 32.
  const int64_t range = int64_t{i.nMax} - i.nMin + 1;
  // With no room, nothing to scroll or both arrows disabled there is no thumb. This also keeps
  // span below from being 0.
  if (track < kMinThumb || range <= 0 || maxPos(i) <= i.nMin || s.disabledArrows == ESB_DISABLE_BOTH) return g;
  g.hasThumb = true;
  // A bar 200 long and 16 across has a track of 168. Range 0 to 100 with page 10 gives 168 * 10 /
  // 101 = 16; position 45 then starts the thumb at 16 + 152 * 45 / 91 = 91. Without a page the
  // thumb is square, track permitting.
  g.thumbLength = i.nPage ? static_cast<int32_t>(std::max<int64_t>(kMinThumb, track * int64_t{i.nPage} / range)) : std::min(across, track);
  g.thumbLength = std::min(g.thumbLength, track);
  const int64_t span = maxPos(i) - i.nMin;
  g.thumbStart = g.arrow + static_cast<int32_t>((track - g.thumbLength) * int64_t{i.nPos - i.nMin} / span);
  return g;
}

// The arrows are tested first, so they respond even when there is no thumb.
Part partAt(Hwnd h, const ScrollState& s, Point p) {
  const Geometry g = geometryOf(h, s);
  const int32_t at = vertical(h) ? p.y : p.x;
  if (at < g.arrow) return Part::LineUp;
  if (at >= g.length - g.arrow) return Part::LineDown;
  if (!g.hasThumb) return Part::None;
  if (at < g.thumbStart) return Part::PageUp;
  if (at >= g.thumbStart + g.thumbLength) return Part::PageDown;
  return Part::Thumb;
}

void tell(Hwnd h, uint32_t code, int32_t pos = 0) {
  const Hwnd parent = getParent(h);
  if (!parent) return;
  // The position travels in the high word and keeps only 16 bits: 70000 arrives as 4464. A parent
  // with larger ranges reads it through getScrollInfo with SIF_TRACKPOS. The send is synchronous,
  // so changes the parent makes are in place on return.
  sendMessage(parent, vertical(h) ? WM_VSCROLL : WM_HSCROLL, makeWParam(code, static_cast<uint32_t>(pos)), static_cast<intptr_t>(h.raw()));
}

uint32_t codeOf(Part p) {
  switch (p) {
    case Part::LineUp: return SB_LINEUP;
    case Part::LineDown: return SB_LINEDOWN;
    case Part::PageUp: return SB_PAGEUP;
    case Part::PageDown: return SB_PAGEDOWN;
    // Not reached for a repeat or a press, as callers pass only arrows and page areas.
    default: return SB_ENDSCROLL;
  }
}

// A disabled arrow also disables the page area on its side. The thumb would be judged by the right
// or down bit, so callers exclude it beforehand.
bool arrowDisabled(const ScrollState& s, Part p) {
  if (p == Part::LineUp || p == Part::PageUp) return (s.disabledArrows & ESB_DISABLE_LTUP) != 0;
  return (s.disabledArrows & ESB_DISABLE_RTDN) != 0;
}

int32_t trackPosAt(Hwnd h, const ScrollState& s, Point p) {
  const Geometry g = geometryOf(h, s);
  const int32_t travel = g.length - 2 * g.arrow - g.thumbLength;
  if (travel <= 0) return s.info.nPos;
  // The inverse of the thumbStart formula. Subtracting grabOffset keeps the grabbed spot under the
  // pointer, and the clamp lets the pointer run past the ends. With travel 152 and positions 0 to
  // 91, start 76 gives 91 * 76 / 152 = 45.
  const int32_t start = std::clamp((vertical(h) ? p.y : p.x) - s.grabOffset - g.arrow, 0, travel);
  return s.info.nMin + static_cast<int32_t>(int64_t{maxPos(s.info) - s.info.nMin} * start / travel);
}

// The window manager's resize, done by the layer: the top-level follows the pointer until the
// button comes up; Escape puts the old size back.
void runSizeLoop(Hwnd grip, Point startScreen) {
  const Hwnd top = getAncestor(grip, GA_ROOT);
  Rect start;
  if (!top || isForeignWindow(top) || !getWindowRect(top, start)) return;
  WindowCore* core = ownerCore();
  MinMaxInfo limits = core->defaultMinMax(*core->find(top));
  // The window may tighten or widen the limits; they are read only after this synchronous send
  // returns.
  sendMessage(top, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&limits));
  sendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
  setCapture(grip);
  LoopScope scope("the size grip's resize loop");
  Msg m;
  while (getMessage(m, Hwnd(), 0, 0)) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // Measured from the starting size and pointer, not from the last step, so clamping leaves no
      // drift. A window 300 wide with the pointer moved from x = 500 to 540 becomes 340. The
      // release takes this path too, so its position counts.
      const int32_t w = std::clamp(start.width() + m.pt.x - startScreen.x, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
      const int32_t hgt = std::clamp(start.height() + m.pt.y - startScreen.y, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
      setWindowPos(top, Hwnd(), 0, 0, w, hgt, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      setWindowPos(top, Hwnd(), 0, 0, start.width(), start.height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    if (m.message == WM_CAPTURECHANGED) break;
    translateMessage(m);
    dispatchMessage(m);
    // A dispatched handler may have taken the capture, and then the release would never reach this
    // loop.
    if (getCapture() != grip) break;
  }
  if (getCapture() == grip) releaseCapture();
  sendMessage(top, WM_EXITSIZEMOVE, 0, 0);
}

void paint(Hwnd h, const ScrollState& s, Hdc hdc) {
  Rect r;
  getClientRect(h, r);
  fillRect(hdc, r, getSysColor(isGrip(h) ? COLOR_BTNFACE : COLOR_SCROLLBAR));
  if (isGrip(h)) {
    // Three diagonal ridges in the corner.
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t off = 4 + 4 * k;
      for (int32_t i = 0; i < off; ++i) {
        // Each ridge climbs from the bottom edge to the right edge, 4, 8 and 12 pixels long, with
        // the highlight one pixel to the right of the shadow.
        setPixel(hdc, r.right - off + i, r.bottom - 1 - i, getSysColor(COLOR_BTNSHADOW));
        setPixel(hdc, r.right - off + i + 1, r.bottom - 1 - i, getSysColor(COLOR_BTNHIGHLIGHT));
      }
    }
    return;
  }
  const Geometry g = geometryOf(h, s);
  const bool v = vertical(h);
  // Turns a stretch along the bar into a rectangle across its full thickness, for either
  // direction.
  const auto span = [&](int32_t a, int32_t b) { return v ? Rect{r.left, a, r.right, b} : Rect{a, r.top, b, r.bottom}; };
  const Rect up = span(0, g.arrow);
  const Rect down = span(g.length - g.arrow, g.length);
  for (const Rect& arrow : {up, down}) {
    fillRect(hdc, arrow, getSysColor(COLOR_BTNFACE));
    controls::drawFrame3d(hdc, arrow, (s.held == Part::LineUp && arrow == up) || (s.held == Part::LineDown && arrow == down));
  }
  if (g.hasThumb) {
    const Rect thumb = span(g.thumbStart, g.thumbStart + g.thumbLength);
    fillRect(hdc, thumb, getSysColor(COLOR_BTNFACE));
    controls::drawFrame3d(hdc, thumb, false);
  }
}

intptr_t scrollbarProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // -1 makes the creation of the window fail when no state could be made.
  if (msg == WM_CREATE) return controls::makeState<ScrollState>(h) ? 0 : -1;
  ScrollState* s = controls::stateOf<ScrollState>(h);
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  const Point p{getXLParam(lParam), getYLParam(lParam)};
  switch (msg) {
    case WM_LBUTTONDOWN: {
      if (isGrip(h)) {
        Point screen = p;
        // The loop compares against screen positions, because the grip itself moves as the window
        // resizes.
        clientToScreen(h, screen);
        runSizeLoop(h, screen);
        return 0;
      }
      if (!isWindowEnabled(h)) return 0;
      const Part part = partAt(h, *s, p);
      if (part == Part::None || (part != Part::Thumb && arrowDisabled(*s, part))) return 0;
      s->held = part;
      s->last = p;
      setCapture(h);
      if (part == Part::Thumb) {
        const Geometry g = geometryOf(h, *s);
        s->grabOffset = (vertical(h) ? p.y : p.x) - g.thumbStart;
        // Starts at the current position, so a parent asking during the first SB_THUMBTRACK gets a
        // valid value.
        s->info.nTrackPos = s->info.nPos;
        tell(h, SB_THUMBTRACK, s->info.nPos);
      } else {
        tell(h, codeOf(part));
        setTimer(h, kRepeatTimer, kFirstRepeatMs);
      }
      invalidateRect(h, nullptr, false);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->held == Part::None) return 0;
      s->last = p;
      if (s->held == Part::Thumb) {
        const int32_t track = trackPosAt(h, *s, p);
        // Several pixels can map to one position; the parent hears only real changes.
        if (track != s->info.nTrackPos) {
          s->info.nTrackPos = track;
          tell(h, SB_THUMBTRACK, track);
        }
      }
      return 0;
    case WM_TIMER:
      if (wParam != kRepeatTimer) return 0;
      if (s->held == Part::None || s->held == Part::Thumb) {
        killTimer(h, kRepeatTimer);
        return 0;
      }
      // A page area repeats only while the thumb has not reached the pointer.
      if (partAt(h, *s, s->last) == s->held) tell(h, codeOf(s->held));
      // Setting the same timer id again replaces the first, longer delay with the short one.
      setTimer(h, kRepeatTimer, kRepeatMs);
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      const Part was = s->held;
      if (was == Part::None) return 0;
      killTimer(h, kRepeatTimer);
      // The owner reads the track position (SIF_TRACKPOS) while it hears SB_THUMBPOSITION.
      if (was == Part::Thumb) tell(h, SB_THUMBPOSITION, s->info.nTrackPos);
      // Cleared before the capture is released, so a WM_CAPTURECHANGED caused by that finds None
      // and does not send SB_ENDSCROLL twice. It must come after SB_THUMBPOSITION, as
      // getScrollInfo reports the track position only while the thumb is held.
      s->held = Part::None;
      if (msg == WM_LBUTTONUP && getCapture() == h) releaseCapture();
      tell(h, SB_ENDSCROLL);
      invalidateRect(h, nullptr, false);
      return 0;
    }
    case WM_KEYDOWN: {
      // With the focus, keys scroll as the arrows, page areas and ends do.
      if (isGrip(h) || !isWindowEnabled(h)) return 0;
      const bool v = vertical(h);
      // Stands for "nothing to send" here, for arrow keys that run across the bar's direction.
      uint32_t code = SB_ENDSCROLL;
      switch (wParam) {
        case VK_UP: code = v ? SB_LINEUP : SB_ENDSCROLL; break;
        case VK_DOWN: code = v ? SB_LINEDOWN : SB_ENDSCROLL; break;
        case VK_LEFT: code = v ? SB_ENDSCROLL : SB_LINELEFT; break;
        case VK_RIGHT: code = v ? SB_ENDSCROLL : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      if (code != SB_ENDSCROLL) tell(h, code);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END) {
        tell(h, SB_ENDSCROLL);
      }
      return 0;
    // Asks a dialog to leave the arrow keys to this control instead of moving the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return controls::paintWith(h, [&](Hdc hdc) { paint(h, *s, hdc); });
    case WM_SETCURSOR:
      if (isGrip(h)) {
        setCursor(Hcursor::fromRaw(IDC_SIZENWSE));
        return 1;
      }
      return defWindowProc(h, msg, wParam, lParam);
    default: return defWindowProc(h, msg, wParam, lParam);
  }
}

// Only SB_CTL is served; other bar values yield null, which callers answer with 0 or false.
ScrollState* barOf(Hwnd h, int32_t bar) { return bar == SB_CTL ? controls::stateOf<ScrollState>(h) : nullptr; }

}  // namespace

int32_t setScrollInfo(Hwnd h, int32_t bar, const ScrollInfo& in, bool redraw) {
  ScrollState* s = barOf(h, bar);
  if (!s) return 0;
  ScrollInfo& i = s->info;
  if (in.fMask & SIF_RANGE) {
    i.nMin = in.nMin;
    i.nMax = std::max(in.nMin, in.nMax);
  }
  if (in.fMask & SIF_PAGE) i.nPage = in.nPage;
  const auto range = static_cast<uint32_t>(std::min<int64_t>(int64_t{i.nMax} - i.nMin + 1, 0xFFFFFFFF));
  // Range and page are settled before the position, since maxPos depends on both.
  i.nPage = std::min(i.nPage, range);
  if (in.fMask & SIF_POS) i.nPos = in.nPos;
  // Clamped even when no position was passed: at 95, setting page 10 on range 0 to 100 pulls it
  // back to 91.
  i.nPos = std::clamp(i.nPos, i.nMin, maxPos(i));
  // Replaces whatever enableScrollBar had set, in both directions.
  if (in.fMask & SIF_DISABLENOSCROLL) s->disabledArrows = maxPos(i) <= i.nMin ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH;
  if (redraw) invalidateRect(h, nullptr, false);
  return i.nPos;
}

bool getScrollInfo(Hwnd h, int32_t bar, ScrollInfo& out) {
  const ScrollState* s = barOf(h, bar);
  if (!s) return false;
  const uint32_t mask = out.fMask;
  if (mask & SIF_RANGE) {
    out.nMin = s->info.nMin;
    out.nMax = s->info.nMax;
  }
  if (mask & SIF_PAGE) out.nPage = s->info.nPage;
  if (mask & SIF_POS) out.nPos = s->info.nPos;
  // Outside a thumb drag the track position is the position.
  if (mask & SIF_TRACKPOS) out.nTrackPos = s->held == Part::Thumb ? s->info.nTrackPos : s->info.nPos;
  return (mask & SIF_ALL) != 0;
}

int32_t setScrollPos(Hwnd h, int32_t bar, int32_t pos, bool redraw) {
  ScrollState* s = barOf(h, bar);
  if (!s) return 0;
  const int32_t old = s->info.nPos;
  ScrollInfo i;
  i.fMask = SIF_POS;
  i.nPos = pos;
  // Goes through setScrollInfo for the clamping, while the caller gets the position from before
  // the change.
  setScrollInfo(h, bar, i, redraw);
  return old;
}

int32_t getScrollPos(Hwnd h, int32_t bar) {
  const ScrollState* s = barOf(h, bar);
  return s ? s->info.nPos : 0;
}

bool enableScrollBar(Hwnd h, int32_t bar, uint32_t arrows) {
  ScrollState* s = barOf(h, bar);
  // Returns false when the arrows are already in the requested state, so false does not
  // necessarily mean a missing bar.
  if (!s || s->disabledArrows == (arrows & ESB_DISABLE_BOTH)) return false;
  s->disabledArrows = arrows & ESB_DISABLE_BOTH;
  invalidateRect(h, nullptr, false);
  return true;
}

namespace controls {

void registerScrollbarClass(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{"Scrollbar", &scrollbarProc, 0, {}, {}, 0}, 0});
}

}  // namespace controls

}  // namespace plat::ui
