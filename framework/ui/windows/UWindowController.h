// UWindowController: offers a window's caption functions to skin controls as named values:
// "window.minimize", "window.maximize", "window.close" (buttons that act when released),
// "window.title" and "window.opacity" (percent). It serves the window whose controller is the
// controller object it was made for, found on the desktop each time it is needed, and follows the
// window's maximize, size and title messages.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/FValueTable.h"

class FMessage;
class UIntValue;
class UStringValue;
class UValue;
class UWindow;

class UWindowController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(UWindowController, FController)

  // `served` is the controller of the window these values belong to (not retained: the window's
  // controller outlives the controls bound to these values).
  explicit UWindowController(FControllerInterface* served = nullptr);
  // Shares the original's values and serves the same controller.
  UWindowController(const UWindowController& other);
  UWindowController& operator=(const UWindowController&) = delete;
  ~UWindowController() override;

  // One of the five names, exactly; else null.
  UValue* findValue(const char* name) override;
  // "MsgWindowMaximized", "MsgWindowSized" and "MsgWindowTitle" update the values (1); others 0.
  int32_t handleMessage(FMessage& message) override;
  // A value a control changed acts on the window, while the window exists.
  void update(CmObject* changedObject, int32_t code) override;

  // The desktop window whose controller is the served one, or null.
  virtual UWindow* getWindow() const;
  void setServedController(FControllerInterface* controller) { served = controller; }

 private:
  UValue* minimizeValue;
  UValue* maximizeValue;
  UValue* closeValue;
  UStringValue* titleValue;
  UIntValue* opacityValue;
  FControllerInterface* served;
};
