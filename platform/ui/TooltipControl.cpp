// "tooltips_class32": tools are rectangles of windows with a text; the owner relays its mouse
// messages. Hovering over a tool for the initial delay (500 ms) shows its tip below the pointer;
// the tip goes at a press, when the pointer leaves the tool, or after 5 s.
#include <algorithm>

#include "platform/ui/ControlSupport.h"
#include "platform/ui/Controls.h"

namespace plat::ui {

namespace {

// Runs a tip window from relayed mouse messages and three timers. A relayed move is turned into a
// tool index by toolAt, and hoverOver starts the show timer when that index changes. When the
// timer fires with the pointer still on the tool, show copies the text, places the window and
// starts the pop and leave timers, either of which leads to hide. The hover and shown fields are
// indexes into tools, so removing a tool has to renumber them. The state is made at WM_CREATE, and
// messages that find none go to defWindowProc.
constexpr uintptr_t kShowTimer = 1;
constexpr uintptr_t kPopTimer = 2;
constexpr uintptr_t kLeaveTimer = 3;
// While a tip shows, the pointer is polled at this interval, because it can leave the tool's
// window without another move being relayed.
constexpr uint32_t kLeaveCheckMs = 100;
constexpr int32_t kNoTool = -1;

struct Tool {
  uint32_t flags = 0;
  Hwnd hwnd;
  uintptr_t id = 0;
  Rect rect;
  std::string text;
};

struct TipState final : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int32_t hover = kNoTool;   // the tool under the pointer
  int32_t shown = kNoTool;   // the tool whose tip shows
  bool pressed = false;      // a press hid the tip: it stays away until the pointer leaves the tool
  uint32_t initialMs = 500;
  uint32_t popMs = 5000;
  // Caps the tip's text width in pixels; zero or less means no cap.
  int32_t maxWidth = -1;
  ColorRef background = 0;
  ColorRef textColor = 0;
  // A copy of the text on show, which painting uses. It stays after the tip is hidden.
  std::string text;
};

// The text of a tool; the "ask me later" marker (all bits set) gives none, as nobody answers it.
std::string toolText(const char* text) {
  if (!text || reinterpret_cast<uintptr_t>(text) == ~uintptr_t{0}) return {};
  return text;
}

TipState* tipOf(Hwnd h) { return controls::stateOf<TipState>(h); }

// The window and the id together identify a tool; its flags and rectangle play no part.
bool sameTool(const Tool& t, const ToolInfo& info) { return t.hwnd == info.hwnd && t.id == info.uId; }

int32_t findTool(const TipState& s, const ToolInfo& info) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    if (sameTool(s.tools[i], info)) return static_cast<int32_t>(i);
  }
  return kNoTool;
}

// The tool under a point of window `in` (its client coordinates).
int32_t toolAt(const TipState& s, Hwnd in, Point p) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    // With this flag the id is itself a window handle and that window's whole client area is the
    // tool, so rect is not used. Where tools overlap, the one earlier in the list wins.
    if (t.flags & TTF_IDISHWND) {
      Rect r;
      if (Hwnd::fromRaw(t.id) == in && getClientRect(in, r) && r.contains(p)) return static_cast<int32_t>(i);
    } else if (t.hwnd == in && t.rect.contains(p)) {
      return static_cast<int32_t>(i);
    }
  }
  return kNoTool;
}

// Leaves hover and the show timer alone. Callers that must also cancel a tip still waiting stop
// kShowTimer themselves, and as hover stays set, moves inside the same tool do not bring the tip
// back.
void hide(Hwnd h, TipState& s) {
  killTimer(h, kPopTimer);
  killTimer(h, kLeaveTimer);
  s.shown = kNoTool;
  if (isWindowVisible(h)) showWindow(h, SW_HIDE);
}

void show(Hwnd h, TipState& s) {
  if (s.hover == kNoTool || !s.active || s.tools[static_cast<size_t>(s.hover)].text.empty()) return;
  s.shown = s.hover;
  s.text = s.tools[static_cast<size_t>(s.shown)].text;
  Size extent;
  {
    controls::MeasureContext mc{Hfont()};
    extent = Size{mc.width(s.text), mc.lineHeight()};
  }
  if (s.maxWidth > 0) extent.cx = std::min(extent.cx, s.maxWidth);
  Point at;
  getCursorPos(at);
  // The extra 6 and 2 pixels are the margins around the text, which is painted at (3, 1). With the
  // pointer at (100, 100) and a text of 50 by 16, the tip covers 100 to 156 across and 120 to 138
  // down.
  Rect r{at.x, at.y + 20, at.x + extent.cx + 6, at.y + 20 + extent.cy + 2};
  // Kept on the monitor the pointer is on.
  for (const MonitorInfo& m : monitors()) {
    if (!m.rcMonitor.contains(at)) continue;
    if (r.right > m.rcMonitor.right) r = Rect{m.rcMonitor.right - r.width(), r.top, m.rcMonitor.right, r.bottom};
    // Flips the tip above the pointer, since sliding it up could cover the pointer: with the
    // monitor ending at 600, the pointer at 590 and a height of 18, it covers 570 to 588.
    if (r.bottom > m.rcMonitor.bottom) r = Rect{r.left, at.y - 2 - r.height(), r.right, at.y - 2};
  }
  setWindowPos(h, HWND_TOPMOST, r.left, r.top, r.width(), r.height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  invalidateRect(h, nullptr, false);
  setTimer(h, kPopTimer, s.popMs);
  setTimer(h, kLeaveTimer, kLeaveCheckMs);
}

// The pointer moved to `tool` (or off every tool).
void hoverOver(Hwnd h, TipState& s, int32_t tool) {
  // Moves within one tool stop here, so the delay counts from entering the tool and is not
  // restarted by each move.
  if (tool == s.hover) return;
  s.hover = tool;
  s.pressed = false;
  hide(h, s);
  killTimer(h, kShowTimer);
  if (tool != kNoTool && s.active) setTimer(h, kShowTimer, s.initialMs);
}

void relay(Hwnd h, TipState& s, const Msg& m) {
  switch (m.message) {
    case WM_MOUSEMOVE: {
      const int32_t tool = toolAt(s, m.hwnd, Point{getXLParam(m.lParam), getYLParam(m.lParam)});
      hoverOver(h, s, tool);
      return;
    }
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      // Releases are treated like presses. Stopping the show timer matters as much as hiding, or a
      // tip still waiting would appear after the click.
      killTimer(h, kShowTimer);
      hide(h, s);
      s.pressed = true;
      return;
    default: return;
  }
}

// Whether the pointer still lies over the tool that shows.
bool pointerOnTool(const TipState& s, int32_t tool) {
  if (tool == kNoTool) return false;
  const Tool& t = s.tools[static_cast<size_t>(tool)];
  // Must choose the window as toolAt does, because the point is converted to that window's client
  // coordinates before the two are compared.
  const Hwnd in = (t.flags & TTF_IDISHWND) ? Hwnd::fromRaw(t.id) : t.hwnd;
  Point p;
  if (!getCursorPos(p) || !screenToClient(in, p)) return false;
  return toolAt(s, in, p) == tool;
}

intptr_t tooltipProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == WM_CREATE) {
    // Answering -1 to WM_CREATE makes the window's creation fail, so no tip window is left without
    // its state.
    TipState* s = controls::makeState<TipState>(h);
    if (!s) return -1;
    // The tip never takes the pointer from the tool under it.
    setWindowLong(h, GWL_EXSTYLE, getWindowLong(h, GWL_EXSTYLE) | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW);
    s->background = getSysColor(COLOR_INFOBK);
    s->textColor = getSysColor(COLOR_INFOTEXT);
    return 0;
  }
  TipState* s = tipOf(h);
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  const auto* info = reinterpret_cast<const ToolInfo*>(lParam);
  switch (msg) {
    case TTM_ADDTOOLA: {
      if (!info) return 0;
      Tool t{info->uFlags, info->hwnd, info->uId, info->rect, toolText(info->lpszText)};
      // Adding a known tool replaces it in place, which keeps the hover and shown indexes valid.
      const int32_t at = findTool(*s, *info);
      if (at == kNoTool) s->tools.push_back(std::move(t));
      else s->tools[static_cast<size_t>(at)] = std::move(t);
      return 1;
    }
    case TTM_DELTOOLA: {
      const int32_t at = info ? findTool(*s, *info) : kNoTool;
      if (at == kNoTool) return 0;
      // Cleared before the erase, as both indexes would otherwise point at the following tool or
      // past the end.
      if (s->shown == at || s->hover == at) {
        hide(h, *s);
        killTimer(h, kShowTimer);
        s->hover = kNoTool;
      }
      s->tools.erase(s->tools.begin() + at);
      // Indexes after the removed tool move down by one.
      if (s->hover > at) --s->hover;
      if (s->shown > at) --s->shown;
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      const int32_t at = info ? findTool(*s, *info) : kNoTool;
      if (at != kNoTool) s->tools[static_cast<size_t>(at)].rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      const int32_t at = info ? findTool(*s, *info) : kNoTool;
      if (at == kNoTool) return 0;
      s->tools[static_cast<size_t>(at)].text = toolText(info->lpszText);
      // A tip on show paints from its own copy, so that copy is refreshed too; otherwise the new
      // text is picked up at the next show.
      if (s->shown == at) {
        s->text = s->tools[static_cast<size_t>(at)].text;
        invalidateRect(h, nullptr, false);
      }
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<intptr_t>(s->tools.size());
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      if (!s->active) {
        killTimer(h, kShowTimer);
        hide(h, *s);
      }
      return 0;
    case TTM_RELAYEVENT:
      if (lParam) relay(h, *s, *reinterpret_cast<const Msg*>(lParam));
      return 0;
    case TTM_POP:
      killTimer(h, kShowTimer);
      hide(h, *s);
      return 0;
    case TTM_SETTIPBKCOLOR: s->background = static_cast<ColorRef>(wParam); invalidateRect(h, nullptr, false); return 0;
    case TTM_SETTIPTEXTCOLOR: s->textColor = static_cast<ColorRef>(wParam); invalidateRect(h, nullptr, false); return 0;
    case TTM_GETTIPBKCOLOR: return static_cast<intptr_t>(s->background);
    case TTM_GETTIPTEXTCOLOR: return static_cast<intptr_t>(s->textColor);
    case TTM_SETMAXTIPWIDTH: {
      const int32_t old = s->maxWidth;
      s->maxWidth = static_cast<int32_t>(lParam);
      return old;
    }
    case TTM_SETDELAYTIME: {
      const uint32_t ms = static_cast<uint32_t>(loWord(static_cast<uintptr_t>(lParam)));
      // The automatic setting changes both delays: 500 gives 500 ms before the tip and 5000 ms
      // until it goes. The initial delay is never set below 10 ms.
      if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC) s->initialMs = std::max<uint32_t>(ms, 10);
      if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC) s->popMs = wParam == TTDT_AUTOMATIC ? ms * 10 : ms;
      return 0;
    }
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Timers repeat until stopped, so this one is ended first to make it fire once for each
        // hover.
        killTimer(h, kShowTimer);
        if (!s->pressed && pointerOnTool(*s, s->hover)) show(h, *s);
      } else if (wParam == kPopTimer) {
        hide(h, *s);
      } else if (wParam == kLeaveTimer && !pointerOnTool(*s, s->shown)) {
        hide(h, *s);
        // Forgetting the tool makes a return to it count as a change; otherwise hoverOver would
        // stop early and the tip would not come back.
        s->hover = kNoTool;
      }
      return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Reports the background as erased, since painting fills the whole client area itself; erasing
    // first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return controls::paintWith(h, [&](Hdc hdc) {
        Rect r;
        getClientRect(h, r);
        fillRect(hdc, r, s->background);
        controls::drawBorder(hdc, r, s->textColor);
        const Hfont old = selectObject(hdc, controls::fontOr(Hfont()));
        setBkMode(hdc, TRANSPARENT);
        setTextColor(hdc, s->textColor);
        textOut(hdc, 3, 1, s->text);
        // The earlier font goes back into the context before painting ends, so the context is not
        // left holding the tip's font.
        selectObject(hdc, old);
      });
    default: return defWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

// Answers a default record when the window has no tip state. The text can be that of the last tip
// even when visible is false, so callers should test visible first.
TooltipState tooltipState(Hwnd h) {
  TooltipState out;
  const auto* s = tipOf(h);
  if (!s) return out;
  out.visible = isWindowVisible(h) && s->shown != kNoTool;
  out.text = s->text;
  getWindowRect(h, out.rect);
  out.background = s->background;
  out.textColor = s->textColor;
  return out;
}

namespace controls {

void registerTooltipClass(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{"tooltips_class32", &tooltipProc, 0, {}, {}, 0}, 0});
}

}  // namespace controls

}  // namespace plat::ui
