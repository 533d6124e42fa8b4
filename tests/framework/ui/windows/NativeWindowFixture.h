// What the native window tests share: the headless layer with the controller, schemes and the
// shared offscreen; a controller that records the window messages it gets and answers some;
// views that record presses and wheel turns and fill themselves in one colour.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace native_window_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Every message id it is sent, in order, with the answers it was told to give.
class SpyController final : public FController {
 public:
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
  int32_t handleMessage(FMessage& message) override {
    std::string id = message.getId().text();
    if (message.isMessage("MsgWindowMaximized")) id += "(" + std::to_string(message.getInt("state")) + ")";
    if (message.isMessage("MsgWindowOnActivate")) id += "(" + std::to_string(message.getInt("State")) + ")";
    if (message.isMessage("MsgWindowSized") && message.getObject("OldSize")) id += "(old)";
    seen.push_back(id);
    if (journal) {
      auto* window = dynamic_cast<UView*>(message.getObject("Window"));
      journal->push_back(std::string(message.getId().text()) + ":" + (window ? window->getName() : ""));
    }
    const auto it = answers.find(message.getId().text());
    return it == answers.end() ? 0 : it->second;
  }
  // The ids seen that are among `wanted`, in order.
  std::vector<std::string> only(const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const std::string& s : seen) {
      const std::string bare = s.substr(0, s.find('('));
      for (const std::string& w : wanted)
        if (bare == w) out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> seen;
  std::map<std::string, int32_t> answers;
  // When set, also "id:window title" for every message, shared between spies.
  std::vector<std::string>* journal = nullptr;
};

// The scheme's push button for dialogs that need their OK and Cancel buttons, whatever class the
// widgets register for it: `UScheme::setControlCreator(UScheme::kTextButton, &makeSchemeButton)`.
class SchemeButton final : public UControl {
 public:
  SchemeButton(const URectCoords& frame, const char* title, UValue* value) : UControl(frame, title, value) {}
};

inline UView* makeSchemeButton(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  (void)style;
  return new SchemeButton(frame, title, value);
}

// Fills itself in one colour; records presses and the wheel distances it takes.
class ColourView : public UView {
 public:
  ColourView(const URectCoords& frame, uint32_t rgb, const char* name = nullptr) : UView(frame, name), rgb(rgb) {}
  bool draw(const URectCoords& update) override {
    ++draws;
    {
      UDrawPort port(*this);
      port.setBrush(UBrush(UColor(rgb)));
      port.fillRect(getSizeRect());
    }
    return UView::draw(update);
  }
  bool mouseDown(const UPointCoords& where) override {
    presses.push_back(where);
    return true;
  }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Wheel")) return UView::handleMessage(message);
    wheel.push_back(static_cast<int32_t>(message.getInt("Distance")));
    return takesWheel ? 1 : 0;
  }
  uint32_t rgb;
  int32_t draws = 0;
  bool takesWheel = false;
  std::vector<UPointCoords> presses;
  std::vector<int32_t> wheel;
};

class NativeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    // A test program that also hosts the plug-in library keeps the schemes the library installed.
    ownsSchemes = UScheme::getDefault() == nullptr;
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Only the test's own calls run idle passes.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UOffscreen::createSharedBitmap();
    UWindow::options() = UWindow::Options();
  }
  void TearDown() override {
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    if (ownsSchemes) UScheme::releaseProcessSchemes();
    ui::shutdown();
  }
  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }
  std::unique_ptr<UController> controller;
  bool ownsSchemes = true;
};

// The headless layer with a real controller on the fake clock (only the test's own calls run idle
// passes), the schemes, the shared offscreen and a framework window over a visible layer window
// at the rectangle given; the layer's failures fail the test and every scripted answer must have
// been used by the end.
class HeadlessWindowTest : public ::testing::Test {
 protected:
  void startUi(const URectCoords& rect) {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    hl::setFailureReporter([](const std::string& text) { ADD_FAILURE() << text; });
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UOffscreen::createSharedBitmap();
    window = new UWindow(rect);
    hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, rect.left, rect.top,
                              rect.width(), rect.height(), ui::Hwnd());
    window->setHandle(hwnd);
    // A document of the document plane, whose front the controller takes for the front window.
    controller->addDocWindow(window);
  }
  // The window goes first (a test may need its subsystem still running while its views go).
  void closeWindow() {
    if (window && controller) controller->removeWindow(window);
    if (window) std::exchange(window, nullptr)->release();
    if (hwnd) ui::destroyWindow(std::exchange(hwnd, ui::Hwnd()));
  }
  void stopUi() {
    closeWindow();
    EXPECT_TRUE(hl::checkAnswersUsed());
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    hl::setFailureReporter(nullptr);
    ui::shutdown();
  }
  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }
  std::unique_ptr<UController> controller;
  UWindow* window = nullptr;
  ui::Hwnd hwnd;
};

// With the process-wide window sizer the application would make, gone again afterwards.
class SizerWindowTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    sizer = new UWindowSizer;
    UWindow::setWindowSizer(sizer);
  }
  void TearDown() override {
    drain();
    sizer->release();
    EXPECT_EQ(UWindow::getWindowSizer(), nullptr);
    NativeWindowTest::TearDown();
  }
  UWindowSizer* sizer = nullptr;
};

// The two captures have the same size and pixels.
inline bool sameSurface(const ui::Surface& a, const ui::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x)
      if ((a.rgbAt(x, y) & 0xFFFFFF) != (b.rgbAt(x, y) & 0xFFFFFF)) return false;
  return true;
}

}  // namespace native_window_test
