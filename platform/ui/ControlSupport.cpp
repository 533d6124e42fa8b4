// Helpers of the built-in controls, and their registration in a new core.
#include "platform/ui/ControlSupport.h"

namespace plat::ui {

namespace controls {

// Does nothing for a window without a parent. sendMessage returns only after the parent has
// handled the message, and the parent may destroy the control meanwhile, so callers must look up
// their state again afterwards.
void notifyParent(Hwnd h, uint32_t code) {
  const Hwnd parent = getParent(h);
  if (!parent) return;
  const uintptr_t id = static_cast<uintptr_t>(getWindowLong(h, GWL_ID));
  sendMessage(parent, WM_COMMAND, makeWParam(static_cast<uint32_t>(id), code), static_cast<intptr_t>(h.raw()));
}

// getKeyState sets the top bit of its signed result while the key is held, so a negative value
// means down; the low bit is only the toggle state.
bool shiftDown() { return getKeyState(VK_SHIFT) < 0; }
bool controlDown() { return getKeyState(VK_CONTROL) < 0; }

Hfont fontOr(Hfont font) { return font ? font : getStockFont(DEFAULT_GUI_FONT); }

MeasureContext::MeasureContext(Hfont font) : context(createCompatibleDC(Hdc())) {
  // Without a context, or without metrics, the height of 16 and ascent of 12 from the class stay,
  // so line arithmetic never divides by zero.
  if (!context) return;
  selectObject(context, fontOr(font));
  TextMetric tm;
  if (getTextMetrics(context, tm)) {
    height = tm.tmHeight;
    above = tm.tmAscent;
  }
}

MeasureContext::~MeasureContext() {
  if (context) deleteDC(context);
}

// A failed measurement counts as 0 wide, like empty text.
int32_t MeasureContext::width(std::string_view text) const {
  if (text.empty()) return 0;
  Size s;
  return getTextExtentPoint32(context, text, s) ? s.cx : 0;
}

void drawFrame3d(Hdc hdc, const Rect& r, bool sunken) {
  const ColorRef light = getSysColor(COLOR_BTNHIGHLIGHT);
  const ColorRef dark = getSysColor(COLOR_BTNSHADOW);
  const ColorRef topLeft = sunken ? dark : light;
  const ColorRef bottomRight = sunken ? light : dark;
  fillRect(hdc, Rect{r.left, r.top, r.right, r.top + 1}, topLeft);
  fillRect(hdc, Rect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
  // Drawn after the top and left strips, so the bottom-right colour wins in the shared top-right
  // and bottom-left corners.
  fillRect(hdc, Rect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  fillRect(hdc, Rect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void drawBorder(Hdc hdc, const Rect& r, ColorRef color) {
  fillRect(hdc, Rect{r.left, r.top, r.right, r.top + 1}, color);
  fillRect(hdc, Rect{r.left, r.bottom - 1, r.right, r.bottom}, color);
  fillRect(hdc, Rect{r.left, r.top, r.left + 1, r.bottom}, color);
  fillRect(hdc, Rect{r.right - 1, r.top, r.right, r.bottom}, color);
}

void drawCentredText(Hdc hdc, const Rect& r, std::string_view text, Hfont font, ColorRef color) {
  const Hfont old = selectObject(hdc, fontOr(font));
  Size s;
  getTextExtentPoint32(hdc, text, s);
  setBkMode(hdc, TRANSPARENT);
  setTextColor(hdc, color);
  // Text 40 wide in a rectangle of 100 starts 30 in. Wider text gets a negative offset and
  // overhangs both sides, as nothing clips it here. The font is put back below, the text colour
  // and background mode are not.
  textOut(hdc, r.left + (r.width() - s.cx) / 2, r.top + (r.height() - s.cy) / 2, text);
  selectObject(hdc, old);
}

}  // namespace controls

void registerControlClasses(WindowCore& core) {
  controls::registerEditClasses(core);
  controls::registerButtonClass(core);
  controls::registerScrollbarClass(core);
  controls::registerTooltipClass(core);
  controls::registerMessageBoxClass(core);
  controls::registerMenuClass(core);
}

}  // namespace plat::ui
