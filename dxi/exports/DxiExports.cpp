// The COM server's four exports of VarnixPlayer.so, beside the VST entry of plugin/exports.
#include "dxi/DxiServer.h"
#include "platform/system/ModulePath.h"

#define DXI_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace {
// Filters make their instrument through the library's own VST entry, which also arranges the
// library's end when the host process exits.
void useOwnEntry() {
  static const bool set = (dxi::setInstrumentEntry(&VSTPluginMain), true);
  (void)set;
}
}  // namespace

DXI_EXPORT HRESULT DllGetClassObject(const GUID& classId, const GUID& iid, void** object) {
  useOwnEntry();
  return dxi::getClassObject(classId, iid, object);
}

DXI_EXPORT HRESULT DllCanUnloadNow() { return dxi::canUnloadNow(); }

DXI_EXPORT HRESULT DllRegisterServer() {
  useOwnEntry();
  return dxi::registerServer(plat::sys::moduleFilePath(reinterpret_cast<void*>(&DllRegisterServer)).c_str());
}

DXI_EXPORT HRESULT DllUnregisterServer() {
  useOwnEntry();
  return dxi::unregisterServer();
}
