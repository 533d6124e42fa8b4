// A page that takes input, shown in the framework program's document window: the controller
// routes the pointer and the keys to its views, so a user can click, Shift-click and type there.
// Runs until the window is closed.
#include <cstdio>

#include "framework/app/UApplication.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
int32_t WindowClosedWatch::handleMessage(FMessage& message) {
  if (message.isMessage("WindowClosed")) closed = true;
  return 0;
}

int showInteractivePage(const Page& page) {
  UApplication application(UController::kApplicationMode, "VarnixGallery");
  if (!application.startWithoutLoop()) {
    std::fprintf(stderr, "the application could not start\n");
    return 1;
  }
  // The window holds its own reference, which closing it lets go.
  auto* window = new UDocWindow(URectCoords{40, 40, 40 + page.width, 40 + page.height}, UWindow::kCaptionSysMenu,
                                page.name.c_str());
  if (!window->getHandle()) {
    window->release();
    std::fprintf(stderr, "could not open a window for page %s\n", page.name.c_str());
    return 1;
  }
  CmRef<WindowClosedWatch> watch(new WindowClosedWatch);
  window->addCloseListener(watch.get());
  buildPage(page, *window);
  window->open();
  while (!watch->closed && UController::instance && UController::instance->processMessage()) {
  }
  if (!watch->closed) window->close();
  return 0;
}

}  // namespace gallery
