#include "host/app/PendrelCapture.h"

#include "framework/ui/windows/UWindow.h"
#include "host/VstPlugHost.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"

#ifdef VARNIX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/x11/X11.h"
#endif

namespace ui = plat::ui;

namespace {
#ifdef VARNIX_HAVE_X11
// The whole window (its menu bar too) with its children's pixels (the plug-in draws into the
// child on a connection of its own), read on a connection of ours once the layer's requests have
// reached the server.
bool readBack(ui::Hwnd hwnd, ui::Surface& out) {
  ui::Rect r;
  if (!ui::getWindowRect(hwnd, r) || r.width() <= 0 || r.height() <= 0) return false;
  ui::x11::sync();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto xid = static_cast<Window>(ui::x11::nativeWindowOf(hwnd));
  XImage* image = xid ? XGetImage(display, xid, 0, 0, static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()),
                                  AllPlanes, ZPixmap)
                      : nullptr;
  if (image) {
    out = ui::Surface(r.width(), r.height());
    for (int32_t y = 0; y < r.height(); ++y)
      for (int32_t x = 0; x < r.width(); ++x) out.setValue(x, y, out.encode(XGetPixel(image, x, y) & 0xFFFFFFu));
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return image != nullptr;
}
#endif
}  // namespace

bool captureEditorWindow(const VstPlug& plug, const std::string& png) {
  auto* window = dynamic_cast<UWindow*>(plug.getEditorWindow());
  if (!window || !window->getHandle()) return false;
  ui::Surface surface;
  if (ui::headless::isActive()) {
    surface = ui::headless::capture(window->getHandle());
  } else {
#ifdef VARNIX_HAVE_X11
    if (!readBack(window->getHandle(), surface)) return false;
#else
    return false;
#endif
  }
  return !surface.isEmpty() && ui::writePng(surface, png);
}
