// "Button": a push button (default or plain) or an owner-drawn one. A click released over it,
// or Space pressed and released, tells the parent BN_CLICKED.
#include "platform/ui/ControlSupport.h"

namespace plat::ui {

namespace {

// Per-window state, made at WM_CREATE. Mouse and Space presses are tracked apart, but both show
// through `pushed`.
struct ButtonState final : ControlState {
  Hfont font;
  bool pushed = false;     // drawn pressed
  bool tracking = false;   // the mouse holds it
  bool spaceDown = false;
  bool focused = false;
};

uint32_t kindOf(Hwnd h) { return controls::styleOf(h) & BS_TYPEMASK; }

void setPushed(Hwnd h, ButtonState& s, bool pushed) {
  // Repaints only on a change, so a drag within the button does not redraw it at every mouse move.
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  invalidateRect(h, nullptr, false);
}

void clicked(Hwnd h) { controls::notifyParent(h, BN_CLICKED); }

// Needed because the captured mouse also reports positions outside the button.
bool inside(Hwnd h, intptr_t lParam) {
  Rect r;
  getClientRect(h, r);
  return r.contains(Point{getXLParam(lParam), getYLParam(lParam)});
}

void paint(Hwnd h, ButtonState& s, Hdc hdc) {
  Rect r;
  getClientRect(h, r);
  const uint32_t kind = kindOf(h);
  const bool disabled = !isWindowEnabled(h);
  if (kind == BS_OWNERDRAW) {
    DrawItemStruct item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<uint32_t>(getWindowLong(h, GWL_ID));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (s.pushed ? uint32_t{ODS_SELECTED} : 0u) | (s.focused ? uint32_t{ODS_FOCUS} : 0u) | (disabled ? uint32_t{ODS_DISABLED} : 0u);
    item.hwndItem = h;
    item.hDC = hdc;
    item.rcItem = r;
    // The item lives on this stack frame, so the parent must draw during the call and not keep the
    // pointer. Without a parent nothing is drawn.
    if (const Hwnd parent = getParent(h)) sendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<intptr_t>(&item));
    return;
  }
  Hbrush brush;
  if (const Hwnd parent = getParent(h)) {
    // The parent's answer is read as a raw brush handle; a null one selects the system's button
    // colour below.
    brush = Hbrush::fromRaw(static_cast<uint64_t>(sendMessage(parent, WM_CTLCOLORBTN, static_cast<uintptr_t>(hdc.raw()), static_cast<intptr_t>(h.raw()))));
  }
  if (brush) fillRect(hdc, r, brush);
  else fillRect(hdc, r, getSysColor(COLOR_BTNFACE));
  Rect face = r;
  if (kind == BS_DEFPUSHBUTTON) {
    // The default button carries a black outline.
    controls::drawBorder(hdc, r, getSysColor(COLOR_WINDOWFRAME));
    // Keeps the frame inside the outline: a client area of 0,0,80,24 gives a face of 1,1,79,23,
    // and a pushed button's text then goes into 2,2,79,23.
    face = Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  controls::drawFrame3d(hdc, face, s.pushed);
  Rect text = face;
  if (s.pushed) {
    text.left += 1;
    text.top += 1;
  }
  controls::drawCentredText(hdc, text, getWindowText(h), s.font, getSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
}

intptr_t buttonProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == WM_CREATE) return controls::makeState<ButtonState>(h) ? 0 : -1;
  ButtonState* s = controls::stateOf<ButtonState>(h);
  // Messages that arrive while the window has no state get the default handling.
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT:
      invalidateRect(h, nullptr, false);
      return defWindowProc(h, msg, wParam, lParam);
    case WM_SETFONT:
      // Only the handle is kept; nothing here deletes the font.
      s->font = Hfont::fromRaw(static_cast<uint64_t>(wParam));
      if (lParam) invalidateRect(h, nullptr, true);
      return 0;
    case WM_GETFONT: return static_cast<intptr_t>(s->font.raw());
    case BM_SETSTYLE: {
      const uint32_t style = controls::styleOf(h);
      // Replaces the type bits alone, so the window's other style bits survive a switch between
      // plain and default button.
      setWindowLong(h, GWL_STYLE, static_cast<intptr_t>((style & ~BS_TYPEMASK) | (static_cast<uint32_t>(wParam) & BS_TYPEMASK)));
      if (lParam) invalidateRect(h, nullptr, false);
      return 0;
    }
    case BM_GETSTATE: return (s->pushed ? intptr_t{BST_PUSHED} : 0) | (s->focused ? intptr_t{BST_FOCUS} : 0);
    case BM_SETSTATE: setPushed(h, *s, wParam != 0); return 0;
    // Reports a click without showing the button pressed or moving the focus.
    case BM_CLICK: clicked(h); return 0;
    case WM_GETDLGCODE: return DLGC_BUTTON | (kindOf(h) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
      if (getFocus() != h) setFocus(h);
      // With the capture held, moves and the release arrive here even when the pointer has left
      // the button.
      setCapture(h);
      s->tracking = true;
      setPushed(h, *s, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lifts it and dragging back presses it again, while the hold goes
      // on.
      if (s->tracking) setPushed(h, *s, inside(h, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      // Cleared before the capture is released, so a WM_CAPTURECHANGED caused by that finds
      // nothing to cancel.
      s->tracking = false;
      const bool over = inside(h, lParam);
      setPushed(h, *s, false);
      if (getCapture() == h) releaseCapture();
      // Comes last because the parent may destroy this button in its handler; `s` is not used
      // after it. The Space release below keeps the same order.
      if (over) clicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture in the middle of a press cancels it, and no click is reported.
      if (s->tracking) {
        s->tracking = false;
        setPushed(h, *s, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Key repeats while Space is held are skipped, so only the first press counts.
      if (wParam == VK_SPACE && !(lParam & KF_REPEAT_BIT)) {
        s->spaceDown = true;
        setPushed(h, *s, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->spaceDown) {
        s->spaceDown = false;
        setPushed(h, *s, false);
        clicked(h);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      invalidateRect(h, nullptr, false);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Forgets a held Space, so its release after the focus has come back does not count as a
      // click.
      s->spaceDown = false;
      setPushed(h, *s, false);
      return 0;
    case WM_ENABLE: invalidateRect(h, nullptr, false); return 0;
    // Claims the erase as done, since painting fills the whole client area or leaves it to the
    // parent.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return controls::paintWith(h, [&](Hdc hdc) { paint(h, *s, hdc); });
    default: return defWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

namespace controls {

void registerButtonClass(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{"Button", &buttonProc, 0, {}, {}, 0}, 0});
}

}  // namespace controls

}  // namespace plat::ui
