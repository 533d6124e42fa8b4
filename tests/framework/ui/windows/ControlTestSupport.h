// What the control, tool-tip and dialog-control tests share: a controller stand-in whose mouse,
// buttons and modifiers the test sets, and a window of the view tree over a layer window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace control_test {

// The deferred changes delivered, as the idle pass does.
inline void deliverChanges() {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}

class ScriptedController final : public UControllerFacade {
 public:
  ScriptedController() { previous = UControllerFacade::install(this); }
  ~ScriptedController() { UControllerFacade::install(previous); }
  ScriptedController(const ScriptedController&) = delete;
  ScriptedController& operator=(const ScriptedController&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UView* getTrackingView() override { return tracking; }
  UPointCoords getMousePosition() override { return mouse; }
  int32_t getMouseEventButtons() override { return eventButtons; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t getCachedModifiers() override { return modifiers; }

  UView* tracking = nullptr;
  UPointCoords mouse;
  int32_t eventButtons = kPrimaryButton;
  int32_t modifiers = 0;

 private:
  UControllerFacade* previous = nullptr;
};

// A framework window at `screen` over a visible layer window, by default of a plain class of its own.
struct ControlWindow {
  static constexpr const char* kClassName = "ControlTestWindow";
  // Another class name takes a class that is registered already (one of the controller's).
  explicit ControlWindow(const URectCoords& screen, const char* className = kClassName) : window(new UWindow(screen)) {
    plat::ui::WindowClass windowClass;
    windowClass.name = kClassName;
    windowClass.proc = &plat::ui::defWindowProc;
    plat::ui::registerClass(windowClass);  // false once it is there
    hwnd = plat::ui::createWindowEx(0, className, "", plat::ui::WS_POPUP | plat::ui::WS_VISIBLE, screen.left, screen.top,
                                    screen.width(), screen.height(), plat::ui::Hwnd());
    window->setHandle(hwnd);
    // A document joins the document plane, whose front the controller takes for the front window.
    inPlane = UController::instance && std::string(className) == "QuillmarkDocWindowClass";
    if (inPlane) UController::instance->addDocWindow(window);
  }
  ~ControlWindow() {
    if (inPlane && UController::instance) UController::instance->removeWindow(window);
    window->release();
    plat::ui::destroyWindow(hwnd);
  }
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;
  template <typename V>
  V* add(V* view, UView* parent = nullptr) {
    (parent ? parent : static_cast<UView*>(window))->addSubview(view);
    return view;
  }
  UWindow* window;
  plat::ui::Hwnd hwnd;
  bool inPlane = false;
};

// Counts the edit brackets a value sends to its controller.
class EditBracketLog final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(EditBracketLog, CmObject)
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    const std::string id = message.getId().text();
    if (id == "BeginEdit") ++begins;
    if (id == "EndEdit") ++ends;
    return 1;
  }
  int32_t begins = 0;
  int32_t ends = 0;
};

// A controls' picture test: the headless layer, the process schemes and a controller.
class ControlLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>();
  }
  void TearDown() override {
    controller.reset();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  std::unique_ptr<UController> controller;
};

}  // namespace control_test
