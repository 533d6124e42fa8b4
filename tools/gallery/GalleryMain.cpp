// VarnixGallery: shows what the UI layers draw. Sub-commands come first (GalleryCommand.h); else
//   --list                          the page names, one a line
//   --page NAME --png FILE          the page rendered headless, written as PNG
//   --page NAME                     the page in an X11 window until it is closed
//   --page NAME --x11 --png FILE    rendered in an X11 window and read back
//   --page NAME --capture FILE      the framework program's window (X11 unless VARNIX_UI=headless)
//                                   written after its first complete paint
//   --image FILE --png OUT          FILE through the image handlers in five modes
//   --page NAME --host [--capture FILE]  the page as a child window inside another connection's
//                                   X window, which is captured after the first paint
//   --open [--helper PROGRAM] [--mode M] [--in FOLDER] [--preview]  the file selector's dialog,
//                                   the framework's own on a display (GalleryDialogs.cpp)
//   --modal                         a standard dialog with a text edit (GalleryDialogs.cpp)
//   --about [--capture FILE]        the about box, faded in (GalleryAbout.cpp)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryHost.h"
#include "tools/gallery/GalleryPages.h"

namespace ui = plat::ui;

namespace gallery {

void startDrawing() {
  UScheme::prepareProcessSchemes();
  UPhysicalDrawDevice::bindBlendingFunctions();
  UBitmapFileHandler::registerHandler();
  GDIGraphicHandler::startUp();
  UOffscreen::createSharedBitmap();
}

void endDrawing() {
  UOffscreen::deleteSharedBitmap();
  UOffscreen::releaseMeasuringDevice();
  UPhysicalDrawDevice::releaseScratchBitmaps();
  releaseImageHandlers();
  UScheme::releaseProcessSchemes();
}

}  // namespace gallery

namespace {

int mainUsage() {
  std::fprintf(stderr,
               "usage: VarnixGallery --list | --page NAME [--x11] [--png FILE] | --page NAME [--host] --capture FILE |\n"
               "       --image FILE --png OUT | COMMAND ...\n");
  return 2;
}

int renderTo(const gallery::Page& page, const std::string& png) {
  ui::Surface surface;
  if (!gallery::renderPage(page, surface)) {
    std::fprintf(stderr, "could not render page %s\n", page.name.c_str());
    return 1;
  }
  if (!ui::writePng(surface, png)) {
    std::fprintf(stderr, "could not write %s\n", png.c_str());
    return 1;
  }
  return 0;
}

// FILE in modes 4, 3, 5 and 8 and blended at 128, each cell from a fresh import, on mid-grey.
int showImage(const std::string& file, const std::string& png) {
  std::vector<CmRef<UDIBitmap>> cells;
  for (int i = 0; i < 5; ++i) {
    FNPath path(file.c_str(), FPath::kFile);
    CmRef<UDIBitmap> bitmap(new UDIBitmap(path, 24));
    if (bitmap->isMissing()) {
      UGraphicFileHandler* handler = imageHandlerFor(&path.getFileType());
      const char* text = handler ? handler->getErrorText() : nullptr;
      std::printf("%s\n", handler ? (text && *text ? text : "the image could not be read") : "no handler");
      return 1;
    }
    cells.push_back(bitmap);
  }
  const int32_t w = cells[0]->getWidth(), h = cells[0]->getHeight();
  std::printf("size %d %d depth %d\n", w, h, cells[0]->getDepth());
  gallery::Page page{"image", 5 * w + 16, h, [&cells, w, h](UDrawDevice& d) {
                       d.setBrush(UBrush(UColor(0x808080u)));
                       d.fillRect(URectCoords{0, 0, 5 * w + 16, h});
                       const URectCoords whole{0, 0, w, h};
                       const int16_t modes[4] = {4, 3, 5, 8};
                       for (int i = 0; i < 4; ++i) {
                         const int32_t x = i * (w + 4);
                         d.drawBitmap(cells[static_cast<size_t>(i)].get(), whole, URectCoords{x, 0, x + w, h}, modes[i]);
                       }
                       const int32_t x = 4 * (w + 4);
                       d.drawBitmapBlended(cells[4].get(), whole, URectCoords{x, 0, x + w, h}, 128, 4);
                     }};
  return renderTo(page, png);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1)
    if (const gallery::Command* command = gallery::findCommand(argv[1])) return command->run(argc - 1, argv + 1);

  std::string pageName, png, image, capture;
  bool list = false, x11 = false, host = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--list") {
      list = true;
    } else if (arg == "--x11") {
      x11 = true;
    } else if (arg == "--host") {
      host = true;
    } else if (arg == "--capture" && hasValue) {
      capture = argv[++i];
    } else if (arg == "--page" && hasValue) {
      pageName = argv[++i];
    } else if (arg == "--png" && hasValue) {
      png = argv[++i];
    } else if (arg == "--capture" && hasValue) {
      capture = argv[++i];
    } else if (arg == "--host") {
      host = true;
    } else if (arg == "--image" && hasValue) {
      image = argv[++i];
    } else {
      return mainUsage();
    }
  }
  if (list) {
    for (const gallery::Page& p : gallery::pages()) std::printf("%s\n", p.name.c_str());
    return 0;
  }
  const gallery::Page* page = pageName.empty() ? nullptr : gallery::findPage(pageName);
  if (!pageName.empty() && !page) {
    std::fprintf(stderr, "no page %s\n", pageName.c_str());
    return 2;
  }
  if (!page && image.empty()) return mainUsage();
  if (!image.empty() && png.empty()) return mainUsage();
  if ((!capture.empty() || host) && (!page || !png.empty())) return mainUsage();

  // Shown pages, captures, hosted pages and --x11 read-backs need the X server (VARNIX_UI=headless
  // keeps a capture off it); everything else renders headless.
  const bool onX11 = page && (x11 || host || png.empty());
  if (!gallery::startWindowLayer(onX11)) return 1;
  FNFileSystem files;
  gallery::startDrawing();
  int result = 0;
  if (host && page)
    result = gallery::runHosted(*page, capture.empty() ? nullptr : capture.c_str(), &gallery::buildPage);
  else if (!image.empty())
    result = showImage(image, png);
  else if (!capture.empty())
    result = gallery::capturePage(*page, capture);
  else if (!png.empty())
    result = renderTo(*page, png);
  else
    result = gallery::showPage(*page);
  gallery::endDrawing();
  ui::shutdown();
  return result;
}
