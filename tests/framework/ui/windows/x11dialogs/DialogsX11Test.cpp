// A modal dialog over a document window on the display: the keyboard reaches the dialog while the
// pointer's clicks on the document are dropped. The test's steps run from a timer inside the
// dialog's own modal loop, as a user's input would arrive.
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace {

namespace ui = plat::ui;

// Counts the presses it takes.
class PressCounter final : public UView {
 public:
  explicit PressCounter(const URectCoords& frame) : UView(frame) {}
  bool mouseDown(const UPointCoords& where) override {
    (void)where;
    ++presses;
    return true;
  }
  int32_t presses = 0;
};

// Each tick takes the next step once the one before has had its effect.
class DialogScript final : public CmObject {
 public:
  DialogScript(Display* other, UWindow* document, UStandardDialog* dialog)
      : other(other), document(document), dialog(dialog) {}
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Timer")) return 0;
    ++ticks;
    if (ticks > 400) {  // 4 s: give up, and let the test see how far it got
      timedOut = true;
      dialog->close();
      return 1;
    }
    switch (step) {
      case 0:
        if (!viewable(dialog->getHandle())) break;
        clickDocument();
        step = 1;
        waitFrom = ticks;
        break;
      case 1:
        // The press has had time to arrive (and be dropped) when a few ticks have passed.
        if (ticks - waitFrom < 10) break;
        key(XK_Escape);
        step = 2;
        break;
      default:
        break;
    }
    return 1;
  }
  bool viewable(ui::Hwnd hwnd) const {
    const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(hwnd));
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  }
  void clickDocument() {
    ui::Point corner{0, 0};
    ui::clientToScreen(document->getHandle(), corner);
    XTestFakeMotionEvent(other, DefaultScreen(other), corner.x + 20, corner.y + 20, 0);
    XTestFakeButtonEvent(other, 1, True, 0);
    XTestFakeButtonEvent(other, 1, False, 0);
    XSync(other, False);
  }
  void key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(other, sym);
    XTestFakeKeyEvent(other, code, True, 0);
    XTestFakeKeyEvent(other, code, False, 0);
    XSync(other, False);
  }
  Display* other;
  UWindow* document;
  UStandardDialog* dialog;
  int32_t ticks = 0, step = 0, waitFrom = 0;
  bool timedOut = false;
};

TEST(DialogsX11, AModalDialogTakesTheKeysWhileClicksOnTheDocumentAreIgnored) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  Display* other = x11_test::openDisplayWhenReady();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ui::init(ui::BackendKind::X11));
  UScheme::prepareProcessSchemes();
  {
    auto controller = std::make_unique<UController>(UController::kApplicationMode);
    auto* document = new UDocWindow(URectCoords{100, 100, 500, 400}, 0, "Document");
    auto* counter = new PressCounter(URectCoords{0, 0, 400, 300});
    document->addSubview(counter);
    ASSERT_TRUE(document->open());
    // Without a dialog the same click reaches the document, so a count of 0 below means dropped.
    DialogScript probe(other, document, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool clicked = false;
    while (counter->presses == 0 && std::chrono::steady_clock::now() < until) {
      if (!clicked && probe.viewable(document->getHandle())) {
        probe.clickDocument();
        clicked = true;
      }
      if (!controller->processNextMessage()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(counter->presses, 1);
    counter->presses = 0;

    auto* dialog = new UStandardDialog(new UView(URectCoords{0, 0, 200, 60}, "Question"), 0, true, "Question");
    // Centred on the 1920-pixel screen, the dialog stays clear of the document, so the click is on
    // the document alone.
    DialogScript script(other, document, dialog);
    UTimer* timer = controller->startTimer(&script, 1, 10);
    ASSERT_NE(timer, nullptr);
    dialog->runModal();
    controller->stopTimer(timer);

    EXPECT_FALSE(script.timedOut);
    EXPECT_EQ(script.step, 2);
    EXPECT_EQ(counter->presses, 0);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_FALSE(dialog->isVisible());
    dialog->release();
    document->close();
  }
  UScheme::releaseProcessSchemes();
  ui::shutdown();
  XCloseDisplay(other);
}

}  // namespace
