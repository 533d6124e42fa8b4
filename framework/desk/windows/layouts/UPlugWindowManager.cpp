// Plug-in window factories: the wrapper factory and the interface object that registers it.
#include "framework/desk/windows/layouts/UPlugWindowManager.h"

#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/desk/windows/layouts/UWindowManager.h"

namespace {

// The cast goes through IPlugWindowManager, so the pointer handed out is the IUnknown of that
// base; null when the allocation fails.
IUnknown* newPlugWindowManager() {
  auto* manager = new (std::nothrow) UPlugWindowManager;
  return manager ? static_cast<IUnknown*>(static_cast<IPlugWindowManager*>(manager)) : nullptr;
}

void registerPlugWindowManager() { registerUidCreator(IID_IPlugWindowManager, &newPlugWindowManager); }
// Load time only queues the function; the creator is registered when the queue runs it.
[[maybe_unused]] const bool plugWindowManagerQueued = addDeferredRegistration(&registerPlugWindowManager);

}  // namespace

// --- UPlugWindowFactory ----------------------------------------------------------------------------

UPlugWindowFactory::UPlugWindowFactory(IPlugWindowFactory* plugFactory) : plug(plugFactory) {
  if (plug) plug->addRef();
}

UPlugWindowFactory::~UPlugWindowFactory() {
  if (plug) plug->release();
}

// A missing plug-in or a null id becomes the empty string, and a layout capture passes over
// windows whose factory id is empty.
const char* UPlugWindowFactory::getFactoryId() const {
  const char* id = plug ? plug->getFactoryId() : nullptr;
  return id ? id : "";
}

bool UPlugWindowFactory::ownsWindow(UWindow& window) { return window.getStorageName() == getFactoryId(); }

bool UPlugWindowFactory::isLayoutWindow(UWindow* window, int32_t context) {
  return plug && plug->isLayoutWindow(window ? static_cast<IUnknown*>(window) : nullptr, context) == 0;
}

UWindow* UPlugWindowFactory::createWindow(int32_t context) {
  IUnknown* made = plug ? plug->createWindow(context) : nullptr;
  CmObject* object = nullptr;
  // The kind check has to precede the downcast below, because static_cast itself verifies nothing.
  if (!made || made->queryInterface(GUID{}, reinterpret_cast<void**>(&object)) != S_OK || !object ||
      !object->isKindOf("UWindow"))
    return nullptr;
  return static_cast<UWindow*>(static_cast<UView*>(object));
}

// The plug-in is asked first: a window it does not count as part of the layout is refused, and the
// capturing layout then drops its state.
bool UPlugWindowFactory::storeWindow(UWindow& window, FAttributes& attributes, int32_t context) {
  return isLayoutWindow(&window, context) && UWindowFactory::storeWindow(window, attributes, context);
}

// --- UPlugWindowManager ----------------------------------------------------------------------------

HRESULT UPlugWindowManager::queryInterface(const GUID& iid, void** object) {
  // Only this interface is answered here; other ids, and a null object pointer, go on to CmObject.
  if (object && isEqualGUID(iid, IID_IPlugWindowManager)) {
    addRef();
    *object = static_cast<IPlugWindowManager*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT UPlugWindowManager::registerFactory(IPlugWindowFactory* factory) {
  if (!factory) return E_INVALIDARG;
  // Construction is the registration: the UWindowFactory constructor adds the new object to the
  // window manager.
  auto* wrapper = new (std::nothrow) UPlugWindowFactory(factory);
  if (!wrapper) return E_OUTOFMEMORY;
  wrapper->release();  // the manager holds it from here
  return S_OK;
}

// Matches by id, not by interface pointer, so another object with the same id removes the factory
// too. A null factory, a null id and an unknown id all answer S_FALSE.
HRESULT UPlugWindowManager::unregisterFactory(IPlugWindowFactory* factory) {
  const char* id = factory ? factory->getFactoryId() : nullptr;
  UWindowManager& manager = UWindowManager::instance();
  UWindowFactory* found = id ? manager.findFactoryById(id) : nullptr;
  return found && manager.removeFactory(found) ? S_OK : S_FALSE;
}
