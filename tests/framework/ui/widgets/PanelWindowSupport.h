// What the container tests share: the headless layer with its controller, and a document window
// at (100, 100) on the screen with a panel at the top-left of its client that holds the views.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace panel_window_test {

class PanelWindowTest : public native_window_test::NativeWindowTest {
 protected:
  static constexpr int32_t kLeft = 100;
  static constexpr int32_t kTop = 100;
  // A client of width × height with a panel of the panel's size; the controller, when given,
  // hears the window's messages.
  void openPanelWindow(int32_t width, int32_t height, const URectCoords& panelFrame, FController* controller) {
    window = new UDocWindow(URectCoords{kLeft, kTop, kLeft + width, kTop + height}, UWindow::kResizable, "Panel");
    window->addRef();  // closing gives one back
    if (controller) window->setController(controller);
    panel = new UView(panelFrame, "panel");
    window->addSubview(panel);
    window->open();
    drain();
  }
  void TearDown() override {
    if (window && window->getHandle()) window->close();
    if (window) window->release();
    UCursor::releaseShared();
    NativeWindowTest::TearDown();
  }
  // The client point (x, y) on the screen.
  static plat::ui::Point at(int32_t x, int32_t y) { return plat::ui::Point{kLeft + x, kTop + y}; }
  static plat::ui::Point screenOf(UView& view, UPointCoords local) {
    view.localToScreen(local);
    return plat::ui::Point{local.x, local.y};
  }

  UDocWindow* window = nullptr;
  UView* panel = nullptr;
};

}  // namespace panel_window_test
