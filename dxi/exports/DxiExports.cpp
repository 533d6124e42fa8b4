// The COM server's four exports of VarnixPlayer.so, beside the VST entry of plugin/exports.
#include "dxi/DxiServer.h"
#include "platform/system/ModulePath.h"

#define DXI_EXPORT extern "C" __attribute__((visibility("default")))

DXI_EXPORT HRESULT DllGetClassObject(const GUID& classId, const GUID& iid, void** object) {
  return dxi::getClassObject(classId, iid, object);
}

DXI_EXPORT HRESULT DllCanUnloadNow() { return dxi::canUnloadNow(); }

DXI_EXPORT HRESULT DllRegisterServer() {
  return dxi::registerServer(sys::moduleFilePath(reinterpret_cast<void*>(&DllRegisterServer)).c_str());
}

DXI_EXPORT HRESULT DllUnregisterServer() { return dxi::unregisterServer(); }
