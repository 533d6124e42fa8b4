// Window shapes (setWindowRgn) and layered-window attributes: kept by the window core, shown by the
// back end, honoured by hit testing and the display context.
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

// Each setter stores its values in the WindowRecord and then calls windowShapeChanged so the back
// end can catch up; the getters read only the record. Layered attributes are refused in both
// directions unless the window has WS_EX_LAYERED, and foreign windows take no shape.
bool setWindowRgn(Hwnd hwnd, Hrgn region, bool redraw) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(hwnd) : nullptr;
  if (!w || w->foreign) return false;
  if (region) {
    const RegionObject* r = core->gdi().find<RegionObject>(region);
    if (!r) return false;
    w->shape = r->region;
    // On success the region handle is used up and the caller must not use it again; after a false
    // return it is still the caller's.
    core->gdi().remove(region.raw());
  } else {
    w->shape.reset();
  }
  core->back->windowShapeChanged(hwnd);
  if (redraw) invalidateRect(hwnd, nullptr, true);
  return true;
}

int32_t getWindowRgn(Hwnd hwnd, Hrgn into) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(hwnd) : nullptr;
  RegionObject* r = w ? core->gdi().find<RegionObject>(into) : nullptr;
  // A window without a shape also answers ERROR_REGION and leaves the caller's region as it was.
  if (!r || !w->shape) return ERROR_REGION;
  r->region = *w->shape;
  return r->region.complexity();
}

bool setLayeredWindowAttributes(Hwnd hwnd, ColorRef key, uint8_t alpha, uint32_t flags) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(hwnd) : nullptr;
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return false;
  w->layeredKey = key;
  w->layeredAlpha = alpha;
  // Other bits are dropped, so zero means neither key nor alpha applies.
  w->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
  core->back->windowShapeChanged(hwnd);
  return true;
}

bool getLayeredWindowAttributes(Hwnd hwnd, ColorRef* key, uint8_t* alpha, uint32_t* flags) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(hwnd) : nullptr;
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return false;
  if (key) *key = w->layeredKey;
  if (alpha) *alpha = w->layeredAlpha;
  if (flags) *flags = w->layeredFlags;
  return true;
}

bool layeredAvailable() {
  WindowCore* core = ownerCore();
  return core && core->back->layeredAvailable();
}

}  // namespace plat::ui
