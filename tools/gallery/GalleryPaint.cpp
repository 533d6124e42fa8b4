// A page in a window. --capture runs the framework program and shows the page in the framework's
// document window. --png, --x11 and a shown page need no controller: a window class of the
// gallery's own paints the tree as a framework window paints (a screen on the paint context, the
// shared offscreen as the window's device, the views through their ports, one block transfer, the
// stale clip afterwards) on white, which the older pages' goldens show.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/app/UApplication.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tools/gallery/GalleryPages.h"

#ifdef VARNIX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace ui = plat::ui;

namespace gallery {
namespace {

// The page as the one view of the window.
class PageView : public UView {
 public:
  // Keeps a reference, not a copy, so the page must outlive the window's views.
  PageView(const Page& page) : UView(URectCoords{0, 0, page.width, page.height}), page(page) {}
  // The update area is ignored: the page's function runs in full at every paint.
  bool draw(const URectCoords&) override {
    UDrawPort port(*this);
    page.draw(port);
    return true;
  }

 private:
  const Page& page;
};

// Lives on the stack of the function that opens the window, while the window's user data points at
// it. It must stay in place as long as messages can reach pageProc.
struct GalleryWindow {
  UWindow root;
  bool painted = false;
};

constexpr const char* kClassName = "VarnixGalleryPage";

void paint(GalleryWindow& window, ui::Hwnd hwnd) {
  ui::PaintStruct ps;
  const ui::Hdc hdc = ui::beginPaint(hwnd, ps);
  UWindow& root = window.root;
  UDrawDevice* retained = root.getDeviceField();
  // The screen and the offscreen below take over the window's device, so the earlier one is held
  // by a reference of its own until it is put back.
  if (retained) retained->addRef();
  const URectCoords area{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  // With nothing to repaint the drawing is skipped, but endPaint and the painted flag still
  // follow.
  if (!area.isEmpty()) {
    auto* screen = new UScreen(root, hdc);
    auto* offscreen = new UOffscreen(root, area);
    const bool buffered = offscreen->ensureContext();
    // Read from the root again, because the device is now the one set up for this paint, not the
    // retained one.
    if (auto* device = dynamic_cast<UPhysicalDrawDevice*>(root.getDeviceField())) device->setClipRect(area);
    {
      // The port is closed by its block before the views open their own. Filling the whole area
      // first gives white wherever a page leaves gaps.
      UDrawPort background(root);
      background.setBrush(UBrush(UColor(0xFFFFFFu)));
      background.fillRect(area);
    }
    root.draw(area);
    // The copy needs both devices, so it comes before their release; they go in the reverse order
    // of their making, and before endPaint gives up the context the screen draws on.
    if (buffered) offscreen->copyTo(screen, nullptr, 0);
    offscreen->release();
    screen->release();
  }
  ui::endPaint(hwnd, ps);
  if (retained) {
    // The old device goes back in place before the extra reference is dropped.
    root.setDrawDevice(retained);
    if (auto* device = dynamic_cast<UPhysicalDrawDevice*>(retained)) device->markClipStale();
    retained->release();
  }
  window.painted = true;
}

intptr_t pageProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t w, intptr_t l) {
  // Null for messages that arrive while the window is still being created, before openWindow
  // stores the pointer; these take the default handling.
  auto* window = reinterpret_cast<GalleryWindow*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  if (msg == ui::WM_PAINT && window) {
    paint(*window, hwnd);
    return 0;
  }
  // The quit message ends the loop in showPage; the default handling still runs afterwards.
  if (msg == ui::WM_DESTROY) ui::postQuitMessage(0);
  return ui::defWindowProc(hwnd, msg, w, l);
}

ui::Hwnd openWindow(GalleryWindow& window, const Page& page) {
  static bool registered = false;
  if (!registered) {
    ui::WindowClass windowClass;
    windowClass.name = kClassName;
    windowClass.proc = &pageProc;
    // A failed registration leaves the flag false, so the next window tries again.
    registered = ui::registerClass(windowClass);
  }
  const ui::Hwnd hwnd = ui::createWindowEx(0, kClassName, page.name, ui::WS_OVERLAPPED | ui::WS_CAPTION | ui::WS_SYSMENU,
                                           40, 40, page.width, page.height, {}, 0);
  if (!hwnd) return hwnd;
  window.root.setFrame(URect(0, 0, page.width, page.height), false);
  // The handle and the user data are set before the views are added: the views join a root that
  // has its window, and pageProc can find the root at the first paint.
  window.root.setHandle(hwnd);
  ui::setWindowLong(hwnd, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(&window));
  buildPage(page, window.root);
  return hwnd;
}

// Until the first complete paint has been presented.
void pumpUntilPainted(GalleryWindow& window, ui::Hwnd hwnd) {
  ui::showWindow(hwnd, ui::SW_SHOW);
  ui::updateWindow(hwnd);
  ui::Msg msg;
  // The rounds are limited so that a window that gets no paint cannot hang the program. No result
  // is returned, so the caller goes on either way; the last loop dispatches what the painting
  // itself queued.
  for (int i = 0; i < 200 && !window.painted; ++i) {
    while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  }
  while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
}

#ifdef VARNIX_HAVE_X11
bool readBack(ui::Hwnd hwnd, int32_t w, int32_t h, ui::Surface& out) {
  // The image is read over a second connection, which has no order with the layer's own; the
  // drawing must have reached the server first.
  ui::x11::sync();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto xid = static_cast<Window>(ui::x11::nativeWindowOf(hwnd));
  XImage* image = xid ? XGetImage(display, xid, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap) : nullptr;
  if (image) {
    out = ui::Surface(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) out.setValue(x, y, out.encode(XGetPixel(image, x, y) & 0xFFFFFFu));
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return image != nullptr;
}
#endif

// The framework's document window of exactly the page's size; it notes its first paint that
// drew the tree (a held paint draws nothing).
class CapturedDocument : public UDocWindow {
 public:
  explicit CapturedDocument(const Page& page) : CapturedDocument(page.width, page.height, page.name.c_str()) {}
  CapturedDocument(int32_t width, int32_t height, const char* title)
      : UDocWindow(URectCoords{40, 40, 40 + width, 40 + height}, UWindow::kCaptionSysMenu, title) {}
  void drawAll(const URectCoords& update) override {
    UDocWindow::drawAll(update);
    // Only noted here; painted waits for endPaint, so that a capture finds the finished picture.
    // Once true, painted stays true through later paints.
    drew = true;
  }
  void endPaint() override {
    UDocWindow::endPaint();
    painted = painted || drew;
  }
  bool drew = false;
  bool painted = false;
};

}  // namespace

bool buildPage(const Page& page, UView& parent) {
  // A page with a build function ignores its draw function, which is why such pages can pass an
  // empty one.
  if (page.build) {
    page.build(parent);
    return true;
  }
  return parent.addSubview(new PageView(page));
}

int capturePage(const Page& page, const std::string& png) {
  // The framework program: the application object makes the controller in mode 1.
  UApplication application(UController::kApplicationMode, "VarnixGallery");
  // Nothing runs the program's message loop here; the function dispatches the messages itself
  // below.
  if (!application.startWithoutLoop()) {
    std::fprintf(stderr, "the application could not start\n");
    return 1;
  }
  ui::Surface surface;
  {
    // The window holds its own reference, which closing it lets go.
    auto* window = new CapturedDocument(page);
    if (!window->getHandle()) {
      // There is no window to close, so the reference from new is given back directly.
      window->release();
      std::fprintf(stderr, "could not open a window for page %s\n", page.name.c_str());
      return 1;
    }
    // The views go in before the window opens, so that its first paint already shows them.
    buildPage(page, *window);
    window->open();
    ui::Msg msg;
    for (int i = 0; i < 2000 && !window->painted; ++i)
      while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
    // Taken while the window still has its handle. The surface is declared outside the block, so
    // the PNG can be written after the window is closed.
    const bool captured = window->painted && captureWindow(window->getHandle(), surface);
    window->close();
    if (!captured) {
      std::fprintf(stderr, "could not capture page %s\n", page.name.c_str());
      return 1;
    }
  }
  return writeCapture(surface, png);
}

int writeCapture(const ui::Surface& surface, const std::string& png) {
  if (!ui::writePng(surface, png)) {
    std::fprintf(stderr, "could not write %s\n", png.c_str());
    return 1;
  }
  std::printf("capture %dx%d %s\n", surface.width(), surface.height(), png.c_str());
  return 0;
}

int showInDocument(UView* content, const char* title, const std::string& png, bool keepOpen,
                   const std::function<void()>& opened) {
  // The window takes the view's size and the view is later moved to the origin: a 200 × 100 view
  // at (40, 30) becomes {0, 0, 200, 100}.
  const int32_t width = content->getWidth();
  const int32_t height = content->getHeight();
  // The window holds its own reference, which closing it lets go.
  auto* window = new CapturedDocument(width, height, title);
  if (!window->getHandle()) {
    window->release();
    // The caller gave its reference away, so this path must release the view too; once added, it
    // is left to the window.
    content->release();
    std::fprintf(stderr, "could not open a window for %s\n", title);
    return 1;
  }
  // Held here as well as by the window, so that its flag can still be read when the window is
  // gone.
  CmRef<WindowClosedWatch> watch(new WindowClosedWatch);
  window->addCloseListener(watch.get());
  content->setFrame(URectCoords{0, 0, width, height}, false);
  window->addSubview(content);
  window->open();
  ui::Msg msg;
  for (int i = 0; i < 2000 && !window->painted; ++i)
    while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  if (!window->painted) {
    window->close();
    std::fprintf(stderr, "%s was never painted\n", title);
    return 1;
  }
  if (opened) opened();
  int result = 0;
  if (!png.empty()) {
    ui::Surface surface;
    // A failed capture changes the result but does not return, so the window is still kept open or
    // closed as asked.
    if (!captureWindow(window->getHandle(), surface) || !ui::writePng(surface, png)) {
      std::fprintf(stderr, "could not capture %s into %s\n", title, png.c_str());
      result = 1;
    } else {
      std::printf("capture %dx%d %s\n", surface.width(), surface.height(), png.c_str());
    }
  }
  if (keepOpen) {
    // Ends when the window is closed, the controller is gone or processMessage answers false.
    while (!watch->closed && UController::instance && UController::instance->processMessage()) {
    }
  }
  // After a close by the user the pointer must not be used again; the watch tells the two cases
  // apart.
  if (!watch->closed) window->close();
  return result;
}

bool renderPage(const Page& page, ui::Surface& out) {
  GalleryWindow window;
  const ui::Hwnd hwnd = openWindow(window, page);
  if (!hwnd) return false;
  pumpUntilPainted(window, hwnd);
  bool ok = false;
  // The page decides when the picture is taken. If it does not call the function, ok stays false
  // and the render counts as failed; with several calls the last one counts.
  if (page.live)
    page.live([&] {
      // Repaints that the gesture has queued are dispatched first, so that the capture shows them.
      ui::Msg msg;
      while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
      ok = captureWindow(hwnd, out);
    });
  else
    ok = captureWindow(hwnd, out);
  // The root lets go of the handle before the window is destroyed and before the root itself goes
  // out of scope.
  window.root.setHandle({});
  ui::destroyWindow(hwnd);
  return ok;
}

namespace {
class GalleryAlertLog final : public IAlertPresenter {
 public:
  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t*) override {
    std::fprintf(stderr, "alert: %s\n", message ? message : "");
    return 1;
  }
  void runModal(CmObject*) override {}
};
}  // namespace

bool startWindowLayer(bool x11) {
  const char* named = std::getenv("VARNIX_UI");
  // With x11 true and VARNIX_UI=headless the result is false; with x11 false and VARNIX_UI=x11 it
  // is true. Unset or another value leaves the argument as it was.
  x11 = (x11 || (named && std::strcmp(named, "x11") == 0)) && !(named && std::strcmp(named, "headless") == 0);
  if (!ui::init(x11 ? ui::BackendKind::X11 : ui::BackendKind::Headless)) {
    std::fprintf(stderr, "the window layer could not start%s\n", x11 ? " on X11 (is DISPLAY set?)" : "");
    return false;
  }
  if (x11) return true;
  // Headless, nobody answers an alert: each is told on stderr and takes its first button.
  static GalleryAlertLog alertLog;
  // The presenter is used long after this function has returned, hence the static object.
  FAlertFromThread::setPresenter(&alertLog);
  ui::setMessageBoxHandler([](ui::Hwnd, std::string_view text, std::string_view, uint32_t type) -> int32_t {
    // A string_view need not end in a zero, so the length is passed along.
    std::fprintf(stderr, "alert: %.*s\n", static_cast<int>(text.size()), text.data());
    // The mask leaves the button set, so an added icon flag does not disturb the match. A plain OK
    // box and OK/Cancel both fall to the default.
    switch (type & ui::MB_TYPEMASK) {
      case ui::MB_YESNO: case ui::MB_YESNOCANCEL: return ui::IDYES;
      case ui::MB_ABORTRETRYIGNORE: return ui::IDABORT;
      case ui::MB_RETRYCANCEL: return ui::IDRETRY;
      default: return ui::IDOK;
    }
  });
  return true;
}

bool captureWindow(ui::Hwnd hwnd, ui::Surface& out) {
  if (ui::headless::isActive()) {
    out = ui::headless::capture(hwnd);
    // An empty surface is how a failed headless capture shows.
    return !out.isEmpty();
  }
#ifdef VARNIX_HAVE_X11
  ui::Rect r;
  // The size comes from the client area, so the frame and caption are left out.
  return ui::getClientRect(hwnd, r) && readBack(hwnd, r.width(), r.height(), out);
#else
  return false;
#endif
}

int showPage(const Page& page) {
  if (page.interactive) return showInteractivePage(page);
  GalleryWindow window;
  const ui::Hwnd hwnd = openWindow(window, page);
  if (!hwnd) return 1;
  ui::showWindow(hwnd, ui::SW_SHOW);
  if (page.live) {
    pumpUntilPainted(window, hwnd);
    // A live page needs its first paint done before its gesture runs. The capture function is
    // empty, as nothing is saved from a shown page.
    page.live([] {});
  }
  ui::Msg msg;
  while (ui::getMessage(msg, {}, 0, 0)) ui::dispatchMessage(msg);
  // The loop ended because the window was destroyed, so the root must drop the dead handle before
  // its own destructor runs.
  window.root.setHandle({});
  return 0;
}

}  // namespace gallery
