// The window controller's values acting on a document window, and the window's messages
// following back into the values.
#include "framework/ui/windows/UWindowController.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;

// The served controller: the window's own, which hands the window's messages on to the
// window controller as an application's controller does.
class ServedController : public FController {
 public:
  // With no window controller linked, lookups find nothing and messages count as unhandled (0), so
  // the object may still be asked before SetUp links it and after TearDown unlinks it.
  UValue* findValue(const char* name) override { return windowValues ? windowValues->findValue(name) : nullptr; }
  int32_t handleMessage(FMessage& message) override { return windowValues ? windowValues->handleMessage(message) : 0; }
  UWindowController* windowValues = nullptr;
};

// Wires the loop under test: a window calls its controller, served, which passes the call on to
// values, while values was built on served and acts on the window it serves.
class WindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // With the idle timer stopped, no timer-driven idle pass runs between a test's own steps.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    served = new ServedController;
    values = new UWindowController(served);
    served->windowValues = values;
  }
  void TearDown() override {
    // The back pointer is a plain one, so it is cleared before values is released; served could
    // otherwise forward a late call to an object that is gone.
    served->windowValues = nullptr;
    values->release();
    served->release();
    controller.reset();
    ui::shutdown();
  }
  UWindow* open(int32_t style) {
    auto* window = new UDocWindow(URect(100, 100, 400, 300), style, "Served");
    // The controller is attached before the window opens, so messages sent during opening already
    // reach it.
    window->setController(served);
    window->open();
    return window;
  }
  // A control's edit: the value changes and its dependents hear of it after the message.
  void edit(const char* name, int32_t value) {
    // The lookup result is used unchecked, so the name must be one of the five the controller
    // offers.
    values->findValue(name)->setValue(value);
    FDependencies::instance->flushDeferredChanges();
  }
  void pump() { controller->processPendingMessages(); }
  std::unique_ptr<UController> controller;
  ServedController* served = nullptr;
  UWindowController* values = nullptr;
};

TEST_F(WindowControllerTest, OffersItsFiveValuesByExactNameAndFindsTheServedWindow) {
  for (const char* name : {"window.minimize", "window.maximize", "window.close", "window.title", "window.opacity"})
    EXPECT_NE(values->findValue(name), nullptr) << name;
  // Matching is case-sensitive and takes the whole name; a prefix or a null name gives null.
  EXPECT_EQ(values->findValue("window.Close"), nullptr);
  EXPECT_EQ(values->findValue("window"), nullptr);
  EXPECT_EQ(values->findValue(nullptr), nullptr);
  EXPECT_EQ(values->getWindow(), nullptr);
  UWindow* window = open(0x1);
  EXPECT_EQ(values->getWindow(), window);
  window->close();
}

TEST_F(WindowControllerTest, ACopySharesTheValuesAndActsOnTheSameWindow) {
  // Style 0x4 is needed for the maximize at the end, because a window without it sets the value
  // back to 0.
  UWindow* window = open(0x1 | 0x4);
  auto* copy = new UWindowController(*values);
  // These are pointer comparisons: the copy must hand out the very same value objects, not equal
  // ones.
  for (const char* name : {"window.minimize", "window.maximize", "window.close", "window.title", "window.opacity"})
    EXPECT_EQ(copy->findValue(name), values->findValue(name)) << name;
  EXPECT_EQ(copy->getWindow(), window);
  copy->release();
  // The original's values outlive the copy and still act on the window.
  edit("window.maximize", 1);
  EXPECT_TRUE(window->isMaximized());
  window->close();
}

TEST_F(WindowControllerTest, CloseActsOnReleaseOnly) {
  UWindow* window = open(0x1);
  UDesktop* desktop = controller->getDesktop();
  // The value works like a button, 1 for pressed and 0 for let go. Pumping while it is held gives
  // a wrongly posted close the chance to arrive before the check.
  edit("window.close", 1);
  pump();
  ASSERT_EQ(desktop->getFrontDocument(), window) << "pressed and held: still open";
  edit("window.close", 0);
  pump();
  // No close call follows, since the window is already closed and its pointer must not be used
  // again.
  EXPECT_EQ(desktop->getFrontDocument(), nullptr) << "released: closed on the next delivery";
}

TEST_F(WindowControllerTest, MaximizeFollowsTheStyleAndTheWindow) {
  UWindow* plain = open(0x1);
  edit("window.maximize", 1);
  EXPECT_FALSE(plain->isMaximized());
  EXPECT_EQ(values->findValue("window.maximize")->getValue(), 0) << "a window without 0x4 sets it back";
  plain->close();

  UWindow* sizable = open(0x1 | 0x4);
  edit("window.maximize", 1);
  EXPECT_TRUE(sizable->isMaximized());
  // The window's own messages come back into the value.
  FMessage restored("MsgWindowMaximized");
  // The message is handed in directly without restoring the window, so only the path from message
  // to value is checked.
  restored.setInt("state", 0);
  EXPECT_EQ(values->handleMessage(restored), 1);
  EXPECT_EQ(values->findValue("window.maximize")->getValue(), 0);
  sizable->close();
}

// Gives 255, fully opaque, both when the attributes can't be read and when the layered style is
// absent, so a window that never became layered reads as opaque.
uint8_t alphaOf(UWindow* window) {
  uint8_t alpha = 255;
  ui::ColorRef key = 0;
  uint32_t flags = 0;
  if (!ui::getLayeredWindowAttributes(window->getHandle(), &key, &alpha, &flags)) return 255;
  return (ui::getWindowLong(window->getHandle(), ui::GWL_EXSTYLE) & ui::WS_EX_LAYERED) ? alpha : 255;
}

TEST_F(WindowControllerTest, OpacityActsOnlyOnALayeredCapableWindow) {
  UWindow::initLayeredWindows();
  ASSERT_TRUE(UWindow::layeredWindowsAvailable());
  UWindow* layered = open(0x1 | 0x20 | 0x40000000);
  edit("window.opacity", 50);
  // Half of 255 is 127.5, which arrives cut down to 127.
  EXPECT_EQ(alphaOf(layered), 127);
  layered->close();
  UWindow* plain = open(0x1);
  // On a layered window 40 would give about 102, so reading 255 shows the value was not applied.
  edit("window.opacity", 40);
  EXPECT_EQ(alphaOf(plain), 255);
  EXPECT_FLOAT_EQ(plain->getOpacity(), 1.0f);
  plain->close();
}

TEST_F(WindowControllerTest, TheTitleFollowsTheWindowsTitleMessages) {
  UWindow* window = open(0x1);
  window->setTitle("Renamed");
  // The message carries the window but no title text, so the new title has to come from the window
  // itself.
  FMessage titled("MsgWindowTitle");
  titled.setObject("Window", window, false);
  EXPECT_EQ(values->handleMessage(titled), 1);
  CmStr text;
  values->findValue("window.title")->toString(text);
  EXPECT_STREQ(text.text(), "Renamed");
  FMessage other("Something");
  // A message the controller does not know returns 0 and is left for others.
  EXPECT_EQ(values->handleMessage(other), 0);
  window->close();
}

}  // namespace
