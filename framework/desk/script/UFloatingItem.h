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
  // The window whose controller is the floating item controller itself (whose object is the
  // settings').
  UWindow* getWindow() const override;

 private:
  UFloatingItemController* owner;  // not counted: the owner holds this controller
};

// Everything it does not answer itself goes to the settings' controller face. A counted
// controller, so that the floating view's window takes it as its own.
class UFloatingItemController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(UFloatingItemController, FController)

  // Becomes a dependent of the settings and targets their controller face.
  explicit UFloatingItemController(UExtCustomViewSettings* settings);
  ~UFloatingItemController() override;

  UExtCustomViewSettings* getSettings() const { return settings; }
  UFloatingWindowController* getWindowController() const { return windowController; }
  // The window the floating view lives in, or null.
  UWindow* getWindow() const;

  // Settings being destroyed (code 2): forget them and post "closeWindow" to the window.
  void update(CmObject* sender, int32_t code) override;

  CmObject* getObject() override { return forward.getObject(); }
  int32_t handleMessage(FMessage& message) override;
  UValue* findValue(const char* name) override { return forward.findValue(name); }
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  UView* createView(CmObject* node, void* extra) override { return forward.createView(node, extra); }
  UView* viewCreated(UView* view, CmObject* node) override { return forward.viewCreated(view, node); }
  void viewReady(UView* view, CmObject* node) override { forward.viewReady(view, node); }

 private:
  UExtCustomViewSettings* settings;
  FControllerForwarder forward;
  UFloatingWindowController* windowController;
};

// The floating items' part of the settings' hooks (opening, closing, closing all).
void installFloatingItemHooks(UCustomViewSettingsHooks& hooks);
