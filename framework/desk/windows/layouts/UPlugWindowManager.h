// The door through which a plug-in registers window factories of its own with the window
// manager: UPlugWindowManager, made by interface id, wraps each plug-in factory interface in a
// UPlugWindowFactory that forwards the factory operations to the plug-in.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/desk/windows/layouts/UWindowLayout.h"
#include "platform/com/ComTypes.h"

// Implemented by the plug-in. isLayoutWindow answers 0 for yes; createWindow answers an
// interface of a window that holds its own reference (the framework adds none and releases none).
class IPlugWindowFactory : public IUnknown {
 public:
  virtual const char* getFactoryId() = 0;
  virtual HRESULT isLayoutWindow(IUnknown* window, int32_t context) = 0;
  virtual IUnknown* createWindow(int32_t context) = 0;

 protected:
  ~IPlugWindowFactory() = default;
};

class IPlugWindowManager : public IUnknown {
 public:
  virtual HRESULT registerFactory(IPlugWindowFactory* factory) = 0;
  virtual HRESULT unregisterFactory(IPlugWindowFactory* factory) = 0;

 protected:
  ~IPlugWindowManager() = default;
};

class UPlugWindowFactory : public UWindowFactory {
  CM_CLASS_NAME_OPERATIONS(UPlugWindowFactory, UWindowFactory)

 public:
  CmObject* clone() const override { return nullptr; }  // a registration, never copied
  explicit UPlugWindowFactory(IPlugWindowFactory* plugFactory);
  UPlugWindowFactory(const UPlugWindowFactory&) = delete;
  ~UPlugWindowFactory() override;

  const char* getFactoryId() const override;
  bool ownsWindow(UWindow& window) override;
  bool isLayoutWindow(UWindow* window, int32_t context) override;
  UWindow* createWindow(int32_t context) override;
  bool storeWindow(UWindow& window, FAttributes& attributes, int32_t context) override;

 private:
  IPlugWindowFactory* plug;  // one reference
};

class UPlugWindowManager : public CmObject, public IPlugWindowManager {
  CM_CLASS_NAME_OPERATIONS(UPlugWindowManager, CmObject)

 public:
  CmObject* clone() const override { return nullptr; }
  UPlugWindowManager() = default;
  UPlugWindowManager(const UPlugWindowManager&) = delete;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // 0 once a factory wraps the interface (null: E_INVALIDARG).
  HRESULT registerFactory(IPlugWindowFactory* factory) override;
  // 0 when the manager's factory of that id was found and removed, else 1.
  HRESULT unregisterFactory(IPlugWindowFactory* factory) override;
};
