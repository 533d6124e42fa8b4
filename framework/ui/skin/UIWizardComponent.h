// UIWizardComponent: a skin wizard of its own offered to other modules through the creator
// registry under the skin-description ids: it loads a skin from a path, from memory or as a
// package in memory, parses skin text, builds template views and shows them in windows of their
// own, and hands out skin bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/InterfaceIds.h"

class FController;
class FControllerInterface;
class UIWizard;
class UWindow;

// The operations in slot order after the three COM ones. Results are 0 for done and 1 for not
// done, E_INVALIDARG for an argument of the wrong kind.
struct IUIWizardComponent : IUnknown {
  // The object must be a framework path (an FNPath).
  virtual HRESULT loadFromPath(IUnknown* path) = 0;
  virtual HRESULT loadFromMemory(int32_t size, const void* data) = 0;
  virtual HRESULT loadPackageFromMemory(int32_t size, const void* data) = 0;
  // Always 0.
  virtual HRESULT parseText(const char* text) = 0;
  // 0 when the dialog was not cancelled; the controller is the component's foreign controller.
  virtual HRESULT runDialog(const char* templateName, IUnknown* controller) = 0;
  // The window's native-window face with a reference for the caller; the window lives until it
  // is closed, at the latest with the component.
  virtual HRESULT openDocumentWindow(const char* templateName, IUnknown* controller, IUnknown** window) = 0;
  virtual HRESULT openPanelWindow(const char* templateName, IUnknown* controller, IUnknown** window) = 0;
  // The view with a reference for the caller.
  virtual HRESULT createView(const char* templateName, IUnknown* controller, IUnknown** view) = 0;
  // The bitmap, borrowed from the description.
  virtual HRESULT getBitmap(const char* name, IUnknown** bitmap) = 0;
  virtual HRESULT wrapView(IUnknown* host, int32_t first, int32_t second, IUnknown** wrapper) = 0;

 protected:
  ~IUIWizardComponent() = default;
};

class UIWizardComponent : public CmObject, public IUIWizardComponent {
  CM_CLASS_NAME_OPERATIONS(UIWizardComponent, CmObject)

 public:
  // The framework's face of a foreign controller, with one reference for the caller; null when
  // it cannot be wrapped. The layer that knows foreign controllers installs it.
  using ControllerWrapper = FController* (*)(IUnknown* foreign);
  static ControllerWrapper setControllerWrapper(ControllerWrapper wrapper);
  // `wrapView`'s work: asks a foreign host for an object by the two numbers and, when a framework
  // view is behind it, answers a new view-protocol wrapper of that view (one reference for the
  // caller) and true. The layer that knows foreign hosts installs it; without one nothing wraps.
  using HostViewWrapper = bool (*)(IUnknown* host, int32_t first, int32_t second, IUnknown** wrapper);
  static HostViewWrapper setHostViewWrapper(HostViewWrapper wrapper);

  UIWizardComponent();
  UIWizardComponent(const UIWizardComponent&) = delete;
  UIWizardComponent& operator=(const UIWizardComponent&) = delete;
  ~UIWizardComponent() override;
  CmObject* clone() const override { return nullptr; }

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  HRESULT loadFromPath(IUnknown* path) override;
  HRESULT loadFromMemory(int32_t size, const void* data) override;
  HRESULT loadPackageFromMemory(int32_t size, const void* data) override;
  HRESULT parseText(const char* text) override;
  HRESULT runDialog(const char* templateName, IUnknown* controller) override;
  HRESULT openDocumentWindow(const char* templateName, IUnknown* controller, IUnknown** window) override;
  HRESULT openPanelWindow(const char* templateName, IUnknown* controller, IUnknown** window) override;
  HRESULT createView(const char* templateName, IUnknown* controller, IUnknown** view) override;
  HRESULT getBitmap(const char* name, IUnknown** bitmap) override;
  HRESULT wrapView(IUnknown* host, int32_t first, int32_t second, IUnknown** wrapper) override;

  UIWizard& getWizard() { return *wizard; }
  // The windows it opened that still exist.
  const std::vector<UWindow*>& getWindows() const { return windows; }
  // A window it opened going away leaves the list.
  void update(CmObject* changedObject, int32_t code) override;

 private:
  HRESULT loadMemory(int32_t size, const void* data, bool package);
  HRESULT openWindow(const char* templateName, IUnknown* controller, IUnknown** window, int32_t mode);

  UIWizard* wizard;
  std::vector<UWindow*> windows;  // not owned; the component is a dependent of each
};
