// VarnixGallery --about [--capture FILE]: the about box of the framework program: the box with
// the application's name (no picture), its version against the bottom-right edge and the info
// line against the bottom-left one, faded in. With --capture the window is written to FILE once it
// is opaque, "capture WIDTHxHEIGHT FILE" printed and the box closed; else it stays until clicked
// (dragging moves it). Runs on X11 unless VARNIX_UI=headless.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/app/UApplication.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/desk/windows/dialogs/UAboutDialog.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace {

namespace ui = plat::ui;

int aboutUsage() {
  std::fprintf(stderr, "usage: VarnixGallery --about [--capture FILE]\n");
  return 2;
}

// Paints what is pending; answers whether anything came.
bool aboutPumpPending() {
  ui::Msg msg;
  bool any = false;
  while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) {
    any = true;
    ui::translateMessage(msg);
    ui::dispatchMessage(msg);
  }
  return any;
}

int showAbout(UAboutDialog& about, const std::string& capture) {
  about.show();
  if (capture.empty()) {
    if (ui::headless::isActive()) return 0;  // nobody to click it
    ui::Msg msg;
    while (about.isWindowAlive() && ui::getMessage(msg, {}, 0, 0)) {
      ui::translateMessage(msg);
      ui::dispatchMessage(msg);
    }
    return 0;
  }
  for (int i = 0; i < 200 && aboutPumpPending(); ++i) {
  }
  about.redraw(true);
  ui::Surface surface;
  const bool captured = gallery::captureWindow(about.getHandle(), surface);
  about.close();
  if (!captured) {
    std::fprintf(stderr, "could not capture the about box\n");
    return 1;
  }
  return gallery::writeCapture(surface, capture);
}

int runAbout(int argc, char** argv) {
  std::string capture;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc)
      capture = argv[++i];
    else
      return aboutUsage();
  }
  if (!gallery::startWindowLayer(true)) return 1;
  gallery::startDrawing();
  int result = 1;
  {
    FNFileSystem files;
    UApplication application(UController::kApplicationMode, "VarnixGallery");
    application.setTexts("1.0", "");
    if (application.startWithoutLoop()) {
      UScheme::loadProcessDefaults();
      // No picture resource: the box with the application's name.
      auto* about = new UAboutDialog(true, "About VarnixGallery", 0, true);
      const std::string version = std::string("Version ") + application.getInfoText();
      about->addLabelAtEdge(version.c_str(), nullptr, ULabel::kRight | ULabel::kBottom, 10, 5);
      about->setInfoLabel(about->addLabelAtEdge("", nullptr, ULabel::kLeft | ULabel::kBottom, 10, 5));
      about->setInfoText("Initializing: Gallery");
      result = showAbout(*about, capture);
      about->release();
    } else {
      std::fprintf(stderr, "the application could not start\n");
    }
  }
  gallery::endDrawing();
  ui::shutdown();
  return result;
}

const gallery::CommandRegistration aboutCommand("--about", &runAbout);

}  // namespace
