// FServiceHost and the file dialogs' owner window.
#include "framework/app/FServiceHost.h"

#include <cstring>

#include "framework/app/UApplication.h"
#include "framework/core/FUID.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/platform/UController.h"

namespace {
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }
}  // namespace

FServiceHost& FServiceHost::instance() {
  static FServiceHost host;
  return host;
}

HRESULT FServiceHost::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  struct Answer {
    const GUID* id;
    IUnknown* part;
  };
  const Answer answers[] = {
      {&IID_IUnknown, this},        {&kFirstHostId, this},  {&kSecondHostId, &second},
      {&kThirdHostId, &third},      {&kFourthHostId, this}, {&kFifthHostId, &fourth},
  };
  for (const Answer& a : answers) {
    if (!isEqualGUID(iid, *a.id)) continue;
    a.part->addRef();
    *object = a.part;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

const char* FServiceHost::getApplicationName() {
  return UApplication::instance != nullptr ? orEmpty(UApplication::instance->getName()) : "";
}

const char* FServiceHost::getApplicationTextA() {
  return UApplication::instance != nullptr ? orEmpty(UApplication::instance->getTextA()) : "Uninitialized";
}

const char* FServiceHost::getApplicationTextB() {
  return UApplication::instance != nullptr ? orEmpty(UApplication::instance->getTextB()) : "";
}

HRESULT FServiceHost::getModuleFolder(char** buffer) {
  if (buffer == nullptr || *buffer == nullptr) return S_OK;
  (*buffer)[0] = '\0';
  const char* folder = UController::instance != nullptr ? UController::instance->getModuleFolder() : "";
  FNPath path(folder, FPath::kFolder);
  char text[FNPath::kMaxPath];
  // A text that would not fit the caller's buffer is given as the empty text.
  if (path.getNativePath(text, sizeof text) && std::strlen(text) < kFolderBufferSize) std::strcpy(*buffer, text);
  return S_OK;
}

HRESULT FServiceHost::getParentWindow(void** window) {
  if (window == nullptr) return S_OK;
  // Mode 0 runs as mode 1: no deliverable has a shown frame to parent windows to.
  *window = nullptr;
  return S_OK;
}

void* fileDialogOwner() {
  // The windows layer has no application window of its own yet; the frame window stands in.
  UController* controller = UController::instance;
  return controller != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(controller->getFrameWindow().raw())) : nullptr;
}
