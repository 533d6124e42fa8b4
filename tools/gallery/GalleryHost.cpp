// --host: a page in a framework child window inside another connection's X window.
#include "tools/gallery/GalleryHost.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"

#ifdef VARNIX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace ui = plat::ui;

namespace gallery {

#ifdef VARNIX_HAVE_X11
namespace {

// The host's side: its own connection, its window, and what the server shows in it.
struct HostConnection {
  Display* display = nullptr;
  Window window = 0;
  ~HostConnection() {
    if (!display) return;
    if (window) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  bool open(int32_t width, int32_t height) {
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    window = XCreateWindow(display, DefaultRootWindow(display), 40, 40, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel,
                           &attributes);
    XStoreName(display, window, "VarnixGallery host");
    XMapWindow(display, window);
    XSync(display, False);
    return window != 0;
  }
  bool viewable(Window xid) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, xid, &attributes) && attributes.map_state == IsViewable;
  }
  bool capture(int32_t width, int32_t height, ui::Surface& out) const {
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    out = ui::Surface(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        out.setValue(x, y, out.encode(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu));
    XDestroyImage(image);
    return true;
  }
};

// Our connection's messages and the idle pass, as the editor's idle runs them inside a host,
// until `done` holds or five seconds have passed.
template <typename Done>
bool pumpUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (UController* controller = UController::instance) controller->processPendingMessages();
    if (done()) return true;
    ui::sleep(5);
  }
  return false;
}

}  // namespace

int runHosted(const Page& page, const char* captureFile, HostedPageBuilder build) {
  if (!ui::x11::isActive()) {
    std::fprintf(stderr, "--host needs the X11 back end (is DISPLAY set?)\n");
    return 1;
  }
  std::unique_ptr<UController> ownController;
  if (!UController::instance) ownController = std::make_unique<UController>(UController::kApplicationMode);
  // A framework program registered the class at its start; a second registration changes nothing.
  UChildWindow::registerChildWindowClass();
  HostConnection host;
  if (!host.open(page.width, page.height) || !pumpUntil([&] { return host.viewable(host.window); })) {
    std::fprintf(stderr, "the host window could not be made\n");
    return 1;
  }
  const ui::Hwnd parent = ui::foreignWindow(host.window);
  auto* child = parent ? new UChildWindow(parent, URectCoords{0, 0, page.width, page.height}, 0, page.name.c_str()) : nullptr;
  int result = 0;
  if (!child || !child->getHandle() || !build(page, *child)) {
    std::fprintf(stderr, "the page could not be shown inside the host window\n");
    result = 1;
  } else {
    const auto ours = static_cast<Window>(ui::x11::nativeWindowOf(child->getHandle()));
    if (!pumpUntil([&] { return ours && host.viewable(ours) && (child->getState() & UWindow::kShown); })) {
      std::fprintf(stderr, "the child window was never painted\n");
      result = 1;
    }
    // What the first paint sent is on the server once our connection is synchronized.
    ui::x11::sync();
    ui::Surface surface;
    if (result == 0 && captureFile) {
      if (!host.capture(page.width, page.height, surface) || !ui::writePng(surface, captureFile)) {
        std::fprintf(stderr, "could not write %s\n", captureFile);
        result = 1;
      } else {
        std::printf("capture %dx%d %s\n", page.width, page.height, captureFile);
      }
    }
  }
  // Closing lets go of the window's own reference.
  if (child) child->close();
  ui::x11::sync();
  return result;
}
#else
int runHosted(const Page&, const char*, HostedPageBuilder) {
  std::fprintf(stderr, "--host needs the X11 build\n");
  return 1;
}
#endif

}  // namespace gallery
