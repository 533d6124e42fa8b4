// UDisplayDialogHooks: hands one of the framework's dialogs to the window layer as its provider
// while a controller runs on a display, and takes it back when the controller stops; the
// headless layer keeps its scripted answers. A static object of the library that owns the
// dialog chains itself on at load.
#pragma once

#include "framework/ui/windows/controller/UControllerHooks.h"
#include "platform/ui/Window.h"

class UDisplayDialogHooks final : public UControllerHooks {
 public:
  // Installs the provider (true) or removes it (false).
  using Install = void (*)(bool install);
  explicit UDisplayDialogHooks(Install install) : install(install) { UControllerHooks::chain(this); }
  UDisplayDialogHooks(const UDisplayDialogHooks&) = delete;
  UDisplayDialogHooks& operator=(const UDisplayDialogHooks&) = delete;

  void controllerStarted() override {
    installed = plat::ui::runningBackend() == plat::ui::BackendKind::X11;
    if (installed) install(true);
    UControllerHooks::controllerStarted();
  }
  void controllerStopping() override {
    UControllerHooks::controllerStopping();
    if (installed) install(false);
    installed = false;
  }

 private:
  Install install;
  bool installed = false;
};
