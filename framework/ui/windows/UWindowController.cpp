// UWindowController: a window's caption functions as values for skin controls.
#include "framework/ui/windows/UWindowController.h"

#include <cstring>

#include "framework/core/FMessage.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace {
constexpr uint32_t kMaximizable = UWindow::kMaximizable;
constexpr uint32_t kMinimizable = UWindow::kMinimizable;
constexpr uint32_t kLayeredCapable = UWindow::kLayeredCapable;
}  // namespace

// The controller works in two directions: a control changes a value and `update` turns that into a
// window call, while window messages arrive in `handleMessage` and are written back to the values.
// The destructor releases the references created here; `served` is kept as a plain pointer without
// a reference.
UWindowController::UWindowController(FControllerInterface* served)
    : minimizeValue(new UValue),
      maximizeValue(new UValue),
      closeValue(new UValue),
      titleValue(new UStringValue),
      opacityValue(new UIntValue(0, 100)),
      served(served) {
  // Set before this controller becomes a dependent, so the starting value does not reach `update`.
  opacityValue->setValue(100);
  for (UValue* value : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(titleValue),
                        static_cast<UValue*>(opacityValue)})
    value->addDependent(this);
}

// The controller base is not copied (controllers are not): only the values and the served one.
UWindowController::UWindowController(const UWindowController& other)
    : FController(),
      minimizeValue(other.minimizeValue),
      maximizeValue(other.maximizeValue),
      closeValue(other.closeValue),
      titleValue(other.titleValue),
      opacityValue(other.opacityValue),
      served(other.served) {
  for (UValue* value : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(titleValue),
                        static_cast<UValue*>(opacityValue)}) {
    // The copy shares the value objects with the original, so it takes its own reference to match
    // the release in its destructor.
    value->addRef();
    value->addDependent(this);
  }
}

UWindowController::~UWindowController() {
  for (UValue* value : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(titleValue),
                        static_cast<UValue*>(opacityValue)}) {
    // A value can outlive this controller through a copy's reference, so it must stop notifying it
    // before the release.
    value->removeDependent(this);
    value->release();
  }
}

// The pointer is handed out without an added reference.
UValue* UWindowController::findValue(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "window.minimize") == 0) return minimizeValue;
  if (std::strcmp(name, "window.maximize") == 0) return maximizeValue;
  if (std::strcmp(name, "window.close") == 0) return closeValue;
  if (std::strcmp(name, "window.title") == 0) return titleValue;
  if (std::strcmp(name, "window.opacity") == 0) return opacityValue;
  return nullptr;
}

// Searches the desktop anew on each call, so no window pointer is kept that could go stale. Null
// when no desktop window has the served object as its controller.
UWindow* UWindowController::getWindow() const {
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop || !served) return nullptr;
  CmObject* object = served->getObject();
  return desktop->findWindow(
      [](UWindow* window, void* wanted) {
        FController* own = window->getController();
        // Both sides are compared as `CmObject` pointers, the type that went into the `void*`.
        return own && static_cast<CmObject*>(own) == static_cast<CmObject*>(wanted);
      },
      object);
}

void UWindowController::update(CmObject* changedObject, int32_t code) {
  if (code != 1) return;
  UWindow* window = getWindow();
  if (!window) return;
  const uint32_t style = window->getStyle();
  if (changedObject == minimizeValue) {
    // Buttons act when they are released.
    if (minimizeValue->getValue() == 0 && (style & kMinimizable)) window->minimize(true);
  } else if (changedObject == maximizeValue) {
    // Without the style the value goes back to 0, so the control does not stay switched on.
    if (style & kMaximizable)
      window->maximize(maximizeValue->getValue() != 0);
    else
      maximizeValue->setValue(0);
  } else if (changedObject == closeValue) {
    // Posted, so the window is not closed in the middle of this value's notification.
    if (closeValue->getValue() == 0) UWindow::postClose(window);
  } else if (changedObject == opacityValue) {
    if (style & kLayeredCapable) window->setOpacity(opacityValue->getNormalized());
  }
}

// Answers 1 for the three messages it takes, even when no window was found, and 0 for others.
int32_t UWindowController::handleMessage(FMessage& message) {
  if (message.isMessage("MsgWindowMaximized")) {
    maximizeValue->setValue(static_cast<int32_t>(message.getInt("state")));
    return 1;
  }
  if (message.isMessage("MsgWindowSized")) {
    if (auto* window = dynamic_cast<UWindow*>(message.getObject("Window"))) maximizeValue->setValue(window->isMaximized() ? 1 : 0);
    return 1;
  }
  if (message.isMessage("MsgWindowTitle")) {
    auto* window = dynamic_cast<UWindow*>(message.getObject("Window"));
    // A message without a window falls back to the lookup; if that fails too, the title becomes
    // empty.
    if (!window) window = getWindow();
    titleValue->setText(window && window->getName() ? window->getName() : "");
    return 1;
  }
  return 0;
}
