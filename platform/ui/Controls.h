// The layer's own child controls, drawn by the layer on every back end: "Edit", "RichEdit20A"
// (plain text), "Button", "Scrollbar" (with the size grip) and "tooltips_class32". They are
// created with createWindowEx and driven by their messages (ControlConstants.h); callers may
// subclass them through GWL_WNDPROC and callWindowProc.
//
// Edit keeps its text verbatim (CR LF counts two). The rich edit keeps line breaks as one
// character (LF) in every offset; WM_GETTEXT answers them as CR LF, so the text with CR
// removed has the control's offsets.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/WinConstants.h"

namespace plat::ui {

// Whether the rich edit class is there; when switched off (a test switch), creating a
// "RichEdit20A" fails, as with the library missing, and callers take the plain "Edit".
bool richEditAvailable();
void setRichEditAvailable(bool available);

// Scroll bar controls (SB_CTL); answers the position after the change.
int32_t setScrollInfo(Hwnd hwnd, int32_t bar, const ScrollInfo& info, bool redraw);
bool getScrollInfo(Hwnd hwnd, int32_t bar, ScrollInfo& info);
int32_t setScrollPos(Hwnd hwnd, int32_t bar, int32_t pos, bool redraw);
int32_t getScrollPos(Hwnd hwnd, int32_t bar);
bool enableScrollBar(Hwnd hwnd, int32_t bar, uint32_t arrows);

// What a tooltip control shows, for tests and the back ends.
struct TooltipState {
  bool visible = false;
  std::string text;
  Rect rect;  // on the screen
  ColorRef background = 0;
  ColorRef textColor = 0;
};
TooltipState tooltipState(Hwnd tooltip);

}  // namespace plat::ui
