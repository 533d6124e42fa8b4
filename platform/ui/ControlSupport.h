// What the built-in controls share: their state in the window record, notifications to the
// parent, text measuring with the control's font, and the classic 3-D frame.
#pragma once

#include <string_view>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui::controls {

template <typename T>
T* stateOf(Hwnd h) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}

template <typename T>
T* makeState(Hwnd h) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return nullptr;
  w->control = std::make_unique<T>();
  return static_cast<T*>(w->control.get());
}

inline uint32_t styleOf(Hwnd h) { return static_cast<uint32_t>(getWindowLong(h, GWL_STYLE)); }

// WM_COMMAND to the parent: (id, code) and the control.
void notifyParent(Hwnd h, uint32_t code);
bool shiftDown();
bool controlDown();

// A memory context with the font selected, for measuring; freed at the end of the scope.
class MeasureContext {
 public:
  explicit MeasureContext(Hfont font);
  ~MeasureContext();
  MeasureContext(const MeasureContext&) = delete;
  MeasureContext& operator=(const MeasureContext&) = delete;
  int32_t width(std::string_view text) const;
  int32_t lineHeight() const { return height; }
  int32_t ascent() const { return above; }
  Hdc dc() const { return context; }

 private:
  Hdc context;
  int32_t height = 16;
  int32_t above = 12;
};

// Runs a WM_PAINT: `draw` gets the paint context when there is one.
template <typename Draw>
intptr_t paintWith(Hwnd h, Draw&& draw) {
  PaintStruct ps;
  const Hdc hdc = beginPaint(h, ps);
  if (hdc) draw(hdc);
  endPaint(h, ps);
  return 0;
}

// The font a control draws with: the one WM_SETFONT gave it, else the GUI font.
Hfont fontOr(Hfont font);
void drawFrame3d(Hdc hdc, const Rect& r, bool sunken);
// A one-pixel frame inside `r`.
void drawBorder(Hdc hdc, const Rect& r, ColorRef color);
// Centred one-line text.
void drawCentredText(Hdc hdc, const Rect& r, std::string_view text, Hfont font, ColorRef color);

void registerEditClasses(WindowCore& core);
void registerButtonClass(WindowCore& core);
void registerScrollbarClass(WindowCore& core);
void registerTooltipClass(WindowCore& core);
void registerMessageBoxClass(WindowCore& core);
void registerMenuClass(WindowCore& core);
// The menu bar of a window with a menu: draws it into the window's bar surface and shows it.
void paintMenuBar(Hwnd window);
// Runs the menu bar's loop: from a press on the bar (at `screen`), or from the keyboard (F10,
// Alt alone, or Alt and a mnemonic letter `letter`).
void trackMenuBar(Hwnd window, bool fromMouse, Point screen, uint32_t letter);

}  // namespace plat::ui::controls
