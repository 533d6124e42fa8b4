// A framework document window on the headless screen for the editor's views, driven by the
// platform controller (the library's own, or one of the test's when a suite before ended it)
// with the input timeline pumped through it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace doc_window {

namespace ui = plat::ui;

struct DocWindow {
  // The window's rectangle on the screen.
  explicit DocWindow(const URectCoords& screen) {
    if (!ui::isInitialized()) {
      EXPECT_TRUE(ui::init(ui::BackendKind::Headless));
    }
    if (!UController::instance) {
      own = std::make_unique<UController>(UController::kApplicationMode);
      // Only the test's own pumping runs idle passes.
      ui::killTimer(own->getFrameWindow(), UController::kIdleTimerId);
    }
    controller = UController::instance;
    EXPECT_NE(controller, nullptr);
    if (!controller) return;
    hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left, screen.top,
                              screen.width(), screen.height(), ui::Hwnd());
    window = new UWindow(screen);
    window->setHandle(hwnd);
    controller->addDocWindow(window);
  }
  ~DocWindow() {
    if (window) {
      drain();
      controller->removeWindow(window);
      window->release();
      ui::destroyWindow(hwnd);
    }
    own.reset();
  }
  DocWindow(const DocWindow&) = delete;
  DocWindow& operator=(const DocWindow&) = delete;

  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }

  std::unique_ptr<UController> own;
  UController* controller = nullptr;
  ui::Hwnd hwnd;
  UWindow* window = nullptr;
};

}  // namespace doc_window
