#include "host/app/PendrelCapture.h"

#include "framework/ui/windows/UWindow.h"
#include "host/VstPlugHost.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Png.h"

#ifdef VARNIX_HAVE_X11
#include "platform/ui/x11/X11.h"
#endif

namespace ui = plat::ui;

bool captureEditorWindow(const VstPlug& plug, const std::string& png) {
  auto* window = dynamic_cast<UWindow*>(plug.getEditorWindow());
  if (!window || !window->getHandle()) return false;
  ui::Surface surface;
  if (ui::headless::isActive()) {
    surface = ui::headless::capture(window->getHandle());
  } else {
#ifdef VARNIX_HAVE_X11
    // The whole window (its menu bar too) with the pixels the plug-in drew into its child on a
    // connection of its own.
    if (!ui::x11::captureWindow(ui::x11::nativeWindowOf(window->getHandle()), surface)) return false;
#else
    return false;
#endif
  }
  return !surface.isEmpty() && ui::writePng(surface, png);
}
