#pragma once
// The framework program around a dialog command: window layer (X11 unless VARNIX_UI=headless),
// drawing, application and file system, for as long as the object lives.
#include <cstdio>

#include "framework/app/UApplication.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

class DialogProgram {
 public:
  DialogProgram() {
    if (!startWindowLayer(true)) return;
    layer = true;
    startDrawing();
    application = new UApplication(UController::kApplicationMode, "VarnixGallery");
    started = application->startWithoutLoop();
    if (!started) std::fprintf(stderr, "the application could not start\n");
  }
  ~DialogProgram() {
    delete application;
    if (!layer) return;
    endDrawing();
    plat::ui::shutdown();
  }
  DialogProgram(const DialogProgram&) = delete;
  DialogProgram& operator=(const DialogProgram&) = delete;
  bool ready() const { return started; }

 private:
  bool layer = false;
  bool started = false;
  FNFileSystem files;
  UApplication* application = nullptr;
};

}  // namespace gallery
