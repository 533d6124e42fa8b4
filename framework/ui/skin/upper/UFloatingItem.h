// Floating items of extended custom view settings: an item with the style "floating" shows its
// view in a window of its own, a panel that remembers its place (and its size when sizable)
// under "<settings>\<item>\Floating". UFloatingItemController is the floating view's controller:
// it reaches the settings' values, answers "isFloatingItem" and hands out the window's own
// values as "floating" (UFloatingWindowController). User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/windows/UWindowController.h"

class UExtCustomSettingsItem;
class UExtCustomViewSettings;
class UFloatingItemController;
struct UCustomViewSettingsHooks;

class UFloatingWindowController : public UWindowController {
 public:
  CM_CLASS_NAME_OPERATIONS(UFloatingWindowController, UWindowController)
  explicit UFloatingWindowController(UFloatingItemController* owner);
  UFloatingItemController* getOwner() const { return owner; }

 private:
  UFloatingItemController* owner;  // not counted: the owner holds this controller
};

// Everything it does not answer itself goes to the settings' controller face.
class UFloatingItemController : public CmObject, public FControllerForwarder {
  CM_DECLARE_CLASS_NAME(UFloatingItemController, CmObject)

 public:
  // Becomes a dependent of the settings and targets their controller face.
  explicit UFloatingItemController(UExtCustomViewSettings* settings);
  ~UFloatingItemController() override;

  UExtCustomViewSettings* getSettings() const { return settings; }
  UFloatingWindowController* getWindowController() const { return windowController; }
  // The window the floating view lives in, or null.
  UWindow* getWindow() const;

  // Settings being destroyed (code 2): forget them and post "closeWindow" to the window.
  void update(CmObject* sender, int32_t code) override;

  // Counted here: the floating view holds its controller.
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  int32_t handleMessage(FMessage& message) override;
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;

 private:
  UExtCustomViewSettings* settings;
  UFloatingWindowController* windowController;
};

// The floating items' part of the settings' hooks (opening, closing, closing all).
void installFloatingItemHooks(UCustomViewSettingsHooks& hooks);
