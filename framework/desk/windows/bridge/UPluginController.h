// UPluginController: the controller a skin binds its controls to, over a component's controller
// interface: values wrap the component's parameters, sub-controllers its sub-controllers,
// "Preset" the preset list of its kind, custom views the views it makes; commands, apply and
// state go to it. A delegate (a framework controller) is asked first for values and last for
// views and messages. createPluginView builds a component's whole user interface.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/desk/windows/bridge/PluginControllerInterfaces.h"

class FAttributes;
class UPluginValue;
class UPresetListController;

class UPluginController : public FController {
  CM_CLASS_NAME_OPERATIONS(UPluginController, FController)

 public:
  // Retains the component's controller.
  explicit UPluginController(IUnknown* pluginController);
  ~UPluginController() override;

  // Retains the new delegate and lets go of the old one.
  void setDelegate(FControllerInterface* delegate);
  FControllerInterface* getDelegate() const { return delegate; }

  // No reference added: the controller keeps what it made for as long as it lives.
  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  // `node` is a UViewElement; any other node is an element without rectangle or texts.
  UView* createView(CmObject* node, void* extra) override;
  int32_t handleMessage(FMessage& message) override;

  // The component's state in new attributes (the caller's), or null.
  FAttributes* getState();
  bool setState(CmObject* state);

 private:
  class StateFace;
  class PresetFace;

  IUnknown* pluginController = nullptr;
  std::vector<UPluginValue*> values;  // one reference each
  FControllerInterface* delegate = nullptr;
  PresetFace* presetController = nullptr;
  std::map<std::string, UPluginController*> subControllers;  // one reference each
  StateFace* stateFace = nullptr;  // the preset list's target
};

// The framework view of a component object: built from the description and controller its
// IPluginDescriptionSource gives (through the installed description builder), or a base view
// around the native view its IPluginViewSource makes. Null when it offers neither or fails.
UView* createPluginView(IUnknown* object, int32_t index, FControllerInterface* delegate);
